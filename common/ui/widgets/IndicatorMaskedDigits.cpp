/*
 * Chooses the digit style and scale with which a mask of cells fills a given area. createDigits()
 * has to run before layoutDigits(), which counts the mask's cells, sizes them in units of one
 * digit width and shrinks the height until the rounded total fits. The sizes it leaves in the
 * members, together with currentStyle, are what an owner needs to place and draw the digits.
 */
#include "common/ui/widgets/IndicatorMaskedDigits.h"

namespace cmn
{
namespace
{
constexpr float minimumStyleRatio = 0.75f;
constexpr float narrowCellUnits = 0.1f;

bool isFullCell (juce::juce_wchar c)
{
    return c == ' ' || c == '+' || c == '-' || c == '_';
}

bool isNarrowCell (juce::juce_wchar c)
{
    return c == '.' || c == ':';
}

// The largest style whose ratio is at least 0.75 (the line style when none is), and that ratio.
template <typename RatioOf>
std::pair<int, float> pickStyle (const std::vector<DigitStyle>& styles, RatioOf ratioOf)
{
    // Index 0 is left out of the test because it is the fallback and accepts any ratio. The list
    // must not be empty.
    for (int i = (int) styles.size() - 1; i > 0; --i)
    {
        const auto ratio = ratioOf (styles[(size_t) i]);
        if (ratio >= minimumStyleRatio)
            return { i, ratio };
    }
    return { 0, ratioOf (styles.front()) };
}
} // namespace

void IndicatorMaskedDigits::createDigits (float slantDegrees)
{
    // buildStyles() appends, so without this a second call would leave ten styles.
    digitStyles.clear();
    buildStyles (slantDegrees);
}

juce::Point<int> IndicatorMaskedDigits::layoutDigits (juce::Rectangle<int> area)
{
    // An early return leaves the sizes of the previous layout in the members.
    if (area.getWidth() <= 0 || area.getHeight() <= 0 || digitStyles.empty())
        return {};

    // There is one gap more than there are cells, hence the initial gap. For the mask "--" and a
    // gapRatio of 0.2 the sum is 0.2 + 1.2 + 1.2 = 2.6 units, so a width of 130 gives 50 per
    // digit.
    float units = gapRatio;
    int gaps = 1, full = 0, narrow = 0;
    for (auto c : mask)
    {
        if (isFullCell (c))
        {
            units += 1.0f + gapRatio;
            ++full;
            ++gaps;
        }
        else if (isNarrowCell (c))
        {
            units += narrowCellUnits + gapRatio;
            ++narrow;
            ++gaps;
        }
    }

    const auto width = (float) area.getWidth();
    auto height = (float) area.getHeight();
    const auto unit = width / units;
    int total = 0;

    // Shrink the height a pixel at a time until the cells fit across.
    do
    {
        const auto [digitIndex, digitScale] = pickStyle (digitStyles, [&] (const DigitStyle& s) {
            return juce::jmin (unit / s.bounds.getWidth(), height / s.bounds.getHeight());
        });
        auto& digit = digitStyles[(size_t) digitIndex];
        currentStyle = digitIndex;
        digit.setScale (digitScale);
        digitSize = { digit.bounds.getWidth() * digitScale, digit.bounds.getHeight() * digitScale };

        const auto [dotIndex, dotScale] = pickStyle (digitStyles, [&] (const DigitStyle& s) {
            return juce::jmin (height / s.bounds.getHeight(), unit / s.dotSize.width);
        });
        // This may be the same style as the digit's, in which case its scale is overwritten here.
        auto& dot = digitStyles[(size_t) dotIndex];
        dot.setScale (dotScale);
        dotWidth = dot.dotSize.width * dotScale;

        gapWidth = gapRatio * digitSize.width;
        // Adding 0.5 before rounding keeps the total from falling below the real width.
        total = juce::roundToInt (digitSize.width * (float) full + gapWidth * (float) gaps
                                  + dotWidth * (float) narrow + 0.5f);
        height -= 1.0f;
    } while (height > 0.0f && (float) total > width);

    // Draw at exactly the digit cell's size.
    const auto [finalIndex, finalScale] = pickStyle (digitStyles, [&] (const DigitStyle& s) {
        return juce::jmin (digitSize.width / s.bounds.getWidth(), digitSize.height / s.bounds.getHeight());
    });
    // Needed because the dot's setScale() may have changed the digit style's scale; this restores
    // the one that matches digitSize.
    currentStyle = finalIndex;
    digitStyles[(size_t) finalIndex].setScale (finalScale);

    return { total, juce::roundToInt (digitSize.height + 0.5f) };
}
} // namespace cmn
