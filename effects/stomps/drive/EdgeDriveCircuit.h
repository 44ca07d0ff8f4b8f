#pragma once

#include "effects/model/kit/RelaxedValue.h"

namespace qor
{
/**
    The Edgedrive's overdrive circuit, discretised for 96000 Hz and run in double precision: an
    input section, a gain stage set by a fixed gain-pot position, a clipper stage, a coupling
    stage, a second clipper and a tone stage, with a fixed make-up gain. The pot, tone and make-up
    gain glide (0.993 per sample, about 1.5 ms), so a new circuit fades in.

    The coefficients hold for 96000 Hz only and never change. The tone is a relaxed word set by
    the model; everything else belongs to the audio thread.
*/
class EdgeDriveCircuit
{
public:
    EdgeDriveCircuit (float potPosition, float makeupDb) noexcept;

    /** Runs n samples in place; each output is multiplied by gain and, when add is given, the
        matching sample of add is added.  // [audio] */
    void process (float* block, int n, const float* add, float gain) noexcept;

    void setTone (float b) noexcept { tone.store (b); }   // [any]
    float getTone() const noexcept { return tone.load(); } // [any]

    const float potPosition;
    const float makeupDb;

private:
    kit::RelaxedFloat tone { 0.9f };
    double gainNow = 0, toneOutPrev = 0, midPrev1 = 0, midPrev2 = 0, clipPrev = 0;
    double inPrev1 = 0, inPrev2 = 0, gainPrev = 0, potNow = 0, toneNow = 0, prePrev = 0;
};
} // namespace qor
