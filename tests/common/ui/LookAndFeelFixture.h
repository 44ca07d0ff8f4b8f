#pragma once

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace qor::test
{
/** The four look-and-feels of the program. */
enum class LookAndFeelKind
{
    Base,
    Standard,
    Dark,
    Product
};

inline constexpr std::array<LookAndFeelKind, 4> allLookAndFeelKinds { LookAndFeelKind::Base,
                                                                      LookAndFeelKind::Standard,
                                                                      LookAndFeelKind::Dark,
                                                                      LookAndFeelKind::Product };

const char* nameOf (LookAndFeelKind kind);

/** A new look-and-feel of the kind, its colour scheme derived as the service object does. */
std::unique_ptr<cmn::BaseLookAndFeel> makeLookAndFeel (LookAndFeelKind kind);

/** Makes a look-and-feel JUCE's default for its lifetime, then restores the previous default. */
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel);
    ~ScopedDefaultLookAndFeel();

private:
    juce::WeakReference<juce::LookAndFeel> previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLookAndFeel)
};

/** Holds one look-and-feel of each kind; makeDefault() makes one the default for the test and
    the previous default comes back when the test ends. */
class LookAndFeelTest : public ::testing::Test
{
public:
    cmn::BaseLookAndFeel& get (LookAndFeelKind kind);
    cmn::BaseLookAndFeel& makeDefault (LookAndFeelKind kind);

protected:
    void TearDown() override;

private:
    std::array<std::unique_ptr<cmn::BaseLookAndFeel>, 4> lookAndFeels { makeLookAndFeel (LookAndFeelKind::Base),
                                                                        makeLookAndFeel (LookAndFeelKind::Standard),
                                                                        makeLookAndFeel (LookAndFeelKind::Dark),
                                                                        makeLookAndFeel (LookAndFeelKind::Product) };
    std::unique_ptr<ScopedDefaultLookAndFeel> defaultScope;
};

/** A look-and-feel test with the standard look as the default and a 300 x 200 window on the
    desktop at (100, 100) to put components in. Menus and modal components left open by a test
    are closed before the window goes. */
class OnScreenTest : public LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    juce::Component window;

    void SetUp() override;
    void TearDown() override;
};
} // namespace qor::test
