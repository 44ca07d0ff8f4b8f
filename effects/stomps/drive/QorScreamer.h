#pragma once

#include "common/dsp/DcBlocker.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>

namespace qor
{
/**
    A mono drive stage: an inverting second-order high-pass whose high-frequency gain follows
    the drive (1.87 at 0, 11.2 at the default, 20.6 at full drive; poles at 663 Hz and 2161 Hz),
    then an asymmetric hard clipper at -0.2514 and +0.4514 and the output coupling, a 10 Hz DC
    blocker that takes away the offset the asymmetric clip makes. In double precision; the drive
    glides with a time constant of about 142 samples.

    prepare designs the filter and the coupling for its rate (limited to 1..192000 Hz) and clears
    only the coupling; before it every filter coefficient is 0 and the output is silence. The
    filter's states run on from construction.
*/
class QorScreamer final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00040000;
    enum Param { Drive, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr double clipLow = -0.2514;
    static constexpr double clipHigh = 0.4514;

    explicit QorScreamer (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The filter's gain towards the Nyquist frequency for a glided drive of 0..1. */
    static double highFrequencyGain (double drive) noexcept;

private:
    kit::RelaxedFloat drive { 0.0f };   // [any] the normalised drive

    // Set by prepare, zero until then.
    double b1 = 0.0, c0 = 0.0, invD0 = 0.0, rateSquaredOverD0 = 0.0;
    // [audio]
    double w1 = 0.0, w2 = 0.0, glidedDrive = 0.0;
    cmn::DcBlocker outputCoupling;
};
} // namespace qor
