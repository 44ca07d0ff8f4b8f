/*
 * Checks the parts of the share form that need no window: the placing of its buttons, the table of
 * services and the addresses built from it. Layout results are compared with numbers worked out
 * for unit 16. Addresses are parsed back with juce::URL, so a test compares what a receiving site
 * would read and not just the escaped text. The cases share no state and can run in any order.
 */
#include "online/ui/SocialShareForm.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Form = cmn::SocialShareForm;

// Finds a table entry by its exact name. An unknown name records a failure and yields the first
// entry, because a reference has to refer to something; the test goes on but is already marked as
// failed.
const Form::SocialNetwork& shareService (const juce::String& name)
{
    for (const auto& network : Form::socialNetworks())
        if (network.name == name)
            return network;
    ADD_FAILURE() << "no service " << name;
    return Form::socialNetworks().front();
}

/** The parameters of an address as a browser would read them. */
std::vector<std::pair<juce::String, juce::String>> queryOf (const juce::String& address)
{
    const juce::URL url (address);
    std::vector<std::pair<juce::String, juce::String>> parameters;
    for (int i = 0; i < url.getParameterNames().size(); ++i)
        parameters.emplace_back (url.getParameterNames()[i], url.getParameterValues()[i]);
    return parameters;
}

TEST (SocialShareFormLayout, ThirtyButtonsAtUnit16GiveTheFullForm)
{
    const int u = 16;
    EXPECT_EQ (Form::formWidthFor (u), 676);
    EXPECT_EQ (Form::cancelSizeFor (u), juce::Point<int> (87, 29));
    const auto layout = Form::computeLayout (676, u, 30, Form::cancelSizeFor (u));
    ASSERT_EQ (layout.buttons.size(), 30u);
    const int rowY[] = { 26, 102, 178, 254 };
    for (int i = 0; i < 30; ++i)
    {
        // Eight buttons make a row, 76 pixels from one to the next. Button 29 falls in row 3,
        // column 5, so it is expected at x = 118 + 5 * 76 = 498 and y = 254.
        const int row = i / 8, column = i % 8;
        const int firstX = row < 3 ? 39 : 118; // the last row of 6 is centred
        EXPECT_EQ (layout.buttons[(size_t) i], juce::Rectangle<int> (firstX + 76 * column, rowY[row], 60, 60)) << "button " << i;
    }
    // Cancel is centred in the form: (676 - 87) / 2 = 294.5, which drops to 294. Its bottom is 347
    // + 29 = 376, and 20 pixels below that give the height of 396.
    EXPECT_EQ (layout.cancel, juce::Rectangle<int> (294, 347, 87, 29));
    EXPECT_EQ (layout.height, 396);
}

TEST (SocialShareFormLayout, FewerButtonsCloseUpAndCentreTheLastRow)
{
    const int u = 16;
    struct Case { int buttons; int lastRowCount; int lastRowX; int height; };
    // The height changes by 76 with each row: 29 buttons still need four rows, 24 need three and 1
    // needs one. A full last row starts at 39 like the others; a single button starts at 23 + 269
    // + 16 = 308.
    for (auto c : { Case { 29, 5, 156, 396 }, Case { 24, 8, 39, 396 - 76 }, Case { 1, 1, 23 + (630 - 16 - 76) / 2 + 16, 396 - 3 * 76 } })
    {
        const auto layout = Form::computeLayout (676, u, c.buttons, Form::cancelSizeFor (u));
        ASSERT_EQ ((int) layout.buttons.size(), c.buttons);
        // The index of the last row's first button, for example 29 - 5 = 24.
        const auto& first = layout.buttons[(size_t) (c.buttons - c.lastRowCount)];
        EXPECT_EQ (first.getX(), c.lastRowX) << c.buttons << " buttons";
        EXPECT_EQ (layout.buttons.back().getX(), c.lastRowX + 76 * (c.lastRowCount - 1)) << c.buttons << " buttons";
        EXPECT_EQ (layout.height, c.height) << c.buttons << " buttons";
        EXPECT_EQ (layout.cancel.getBottom() + 20, layout.height);
    }

    // Without buttons or Cancel the height is where the rows end.
    EXPECT_EQ (Form::computeLayout (676, u, 0, {}).height, 10 + 13);
    // A narrow form never gives negative sizes.
    for (const auto& bounds : Form::computeLayout (100, u, 30, Form::cancelSizeFor (u)).buttons)
        EXPECT_GE (bounds.getWidth(), 0);
}

TEST (SocialShareFormServices, ThirtyServicesEachWithItsAlphabeticalIconAndAnAddressForBothValues)
{
    const auto& networks = Form::socialNetworks();
    ASSERT_EQ (networks.size(), 30u);
    EXPECT_EQ (networks.front().name, "GMail");
    EXPECT_EQ (networks.back().name, "Douban");

    juce::StringArray sorted;
    for (const auto& network : networks)
        sorted.add (network.name);
    sorted.sortNatural();
    std::set<juce::String> hosts;
    for (const auto& network : networks)
    {
        // Icons are numbered from 1 in the natural sort order of the names, while the table has an
        // order of its own. A new service therefore shifts the icon number of each one sorted
        // after it.
        EXPECT_EQ (network.imageResource, sorted.indexOf (network.name) + 1) << network.name;
        EXPECT_TRUE (network.addressTemplate.contains ("{url}")) << network.name;
        const juce::URL address (network.makeShareAddress ("T", "https://forum.test/t/1"));
        EXPECT_TRUE (address.getScheme() == "https" || address.getScheme() == "http") << network.name;
        EXPECT_TRUE (address.getParameterValues().contains ("https://forum.test/t/1")) << network.name;
        hosts.insert (address.getDomain());
    }
    EXPECT_EQ (shareService ("FlipBoard").addressTemplate, shareService ("Buffer").addressTemplate);
    EXPECT_TRUE (shareService ("Skype").makeShareAddress ("My preset", "u").contains ("text=My%20preset"));
    EXPECT_TRUE (shareService ("SurfingBird").makeShareAddress ("My preset", "u").contains ("description=My%20preset"));
    EXPECT_EQ (hosts.size(), 29u) << "one host per service, FlipBoard's being Buffer's";
}

TEST (SocialShareFormServices, TheTextAndTheAddressArriveWholeWhateverTheyHold)
{
    const auto& twitter = shareService ("Twitter");
    // The page address has its own ?, & and =. Unescaped, its "&x=1" would be read as a further
    // parameter of the share address.
    const juce::String page = "https://forum.test/forums/threads/my-preset.12/?page=2&x=1";
    const auto address = twitter.makeShareAddress ("My preset", page);
    EXPECT_TRUE (address.startsWith ("https://twitter.com/intent/tweet?url=https%3A%2F%2Fforum.test")) << address;
    EXPECT_TRUE (address.endsWith ("&text=My%20preset")) << address;
    EXPECT_EQ (queryOf (address), (std::vector<std::pair<juce::String, juce::String>> { { "url", page }, { "text", "My preset" } }));

    struct Case { const char* text; };
    // Each text holds something that could break the address: & and = could start a parameter, %
    // an escape and # a fragment, and + can be read as a space. The {url} inside a text must stay
    // as it is and not be filled in as a placeholder.
    for (auto c : { Case { "Rock & Roll" }, Case { "a=b&url=https://elsewhere.test" }, Case { "100% {url} #1 +2" },
                    Case { "Grüße \"crunch\"" } })
    {
        // CharPointer_UTF8 is needed for the umlaut case, because juce::String takes a plain char
        // pointer as ASCII.
        const auto parameters = queryOf (twitter.makeShareAddress (juce::CharPointer_UTF8 (c.text), page));
        EXPECT_EQ (parameters, (std::vector<std::pair<juce::String, juce::String>> { { "url", page }, { "text", juce::CharPointer_UTF8 (c.text) } }))
            << c.text;
    }
}
} // namespace
