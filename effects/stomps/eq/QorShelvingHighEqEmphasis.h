#pragma once

#include "effects/stomps/eq/QorShelvingHighEq.h"

namespace qor
{
/** The emphasis stage a chain may carry ahead of its other effects: the high shelf with a +4.5 dB default. */
class QorShelvingHighEqEmphasis final : public QorShelvingHighEq
{
public:
    static constexpr std::int32_t kTypeId = 0x00500300;
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorShelvingHighEqEmphasis (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
