#pragma once

#include "effects/time/modulation/QorTalkBase.h"

namespace qor
{
/** The talking filter: four band-pass filters on the mono mix, one fixed at about 202 Hz and three
    gliding between the formants of two vowels (Vowels picks the pair). With Down on, its default,
    a quiet input rests on vowel A and a hard attack moves towards vowel B. */
class QorTalkMod final : public QorTalkBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00230000;
    static const std::array<ParamDesc, NumParams> kParams;
    static const TalkImage kImage;

    /** One vowel pair: the coefficients of filters 2 to 4 at vowel A and at vowel B. */
    struct VowelPair
    {
        std::array<float, 3> a, b;
    };
    static const std::array<VowelPair, 10> kVowelPairs;

    explicit QorTalkMod (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void applyPosition() override;                          // [chain-update]
};
} // namespace qor
