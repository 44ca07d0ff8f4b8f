#pragma once

#include "effects/stomps/eq/QorShelvingHighEq.h"

namespace qor
{
/** The de-emphasis stage a chain may carry after its other effects: the high shelf with a -4.5 dB default, the reciprocal of the emphasis stage. */
class QorShelvingHighEqDeEmphasis final : public QorShelvingHighEq
{
public:
    static constexpr std::int32_t kTypeId = 0x00500400;
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorShelvingHighEqDeEmphasis (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
