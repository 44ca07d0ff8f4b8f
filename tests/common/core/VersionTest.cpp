/*
 * Checks the fixed product fields of a default-made Version, the parsing of version text into
 * three numbers, and the optional build suffix. The suffix source is static state shared by all
 * Version objects and is read when one is constructed, so the suffix test makes a new object after
 * each change.
 */
#include "common/core/Version.h"

#include <gtest/gtest.h>

namespace
{
TEST (Version, FieldsAfterConstruction)
{
    const cmn::Version v;
    EXPECT_EQ (v.companyName, "Morvik");
    EXPECT_EQ (v.productName, "Vantrel Dravo");
    EXPECT_EQ (v.applicationName, "Vantrel Dravo");
    EXPECT_EQ (v.productTitle, "Vantrel Dravo");
    EXPECT_EQ (v.versionText, "1.4.0");
    EXPECT_EQ (v.major, 1);
    EXPECT_EQ (v.minor, 4);
    EXPECT_EQ (v.patch, 0);
    EXPECT_TRUE (v.notice.contains ("Morvik"));
}

struct TextCase
{
    const char* text;
    cmn::Version::Numbers expected;
};

class VersionText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (VersionText, ParsesTheLeadingIntegersOfTheNonEmptyParts)
{
    EXPECT_EQ (cmn::Version::parseNumbers (GetParam().text), GetParam().expected) << GetParam().text;
}

// Points and commas separate parts. An empty part is skipped, so "1..5" gives 1, 5, 0, but a part
// without digits counts as 0, so "1.x.2" gives 1, 0, 2. Text after the digits is dropped, missing
// numbers are 0, and a fourth part is ignored.
INSTANTIATE_TEST_SUITE_P (Texts, VersionText,
                          ::testing::Values (TextCase { "1.4.0", { 1, 4, 0 } },
                                             TextCase { "2.10", { 2, 10, 0 } },
                                             TextCase { "3", { 3, 0, 0 } },
                                             TextCase { "1..5", { 1, 5, 0 } },
                                             TextCase { "1.x.2", { 1, 0, 2 } },
                                             TextCase { " 7 , 8 . 9 .10", { 7, 8, 9 } },
                                             TextCase { "4.2b.1", { 4, 2, 1 } },
                                             TextCase { ".. , .", { 0, 0, 0 } },
                                             TextCase { "", { 0, 0, 0 } },
                                             TextCase { "-1.+2.3", { -1, 2, 3 } }));

juce::String testSuffix() { return "beta"; }

TEST (Version, BuildSuffixComesFromTheInstalledSourceOnly)
{
    // The check below needs a start without a source, so one left installed elsewhere stops the
    // test here.
    ASSERT_EQ (cmn::Version::getBuildSuffixSource(), nullptr);
    EXPECT_TRUE (cmn::Version().buildSuffix.isEmpty());

    cmn::Version::setBuildSuffixSource (testSuffix);
    EXPECT_EQ (cmn::Version().buildSuffix, "beta");

    // Removes the shared source again, so later Version objects have no suffix.
    cmn::Version::setBuildSuffixSource (nullptr);
    EXPECT_TRUE (cmn::Version().buildSuffix.isEmpty());
}
} // namespace
