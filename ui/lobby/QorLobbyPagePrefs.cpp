/*
 * Builds a column of preference rows and binds the switches to the application's settings. Each
 * switch gets a reader and a writer function: the reader looks its key up with a default, and the
 * writer sets the key and saves the file at once. The numbering, template and language rows bring
 * their own controls and are only placed and named here. resized() then stacks the rows from the
 * top, and its order of calls is the order on screen.
 */
#include "ui/lobby/QorLobbyPagePrefs.h"

#include "common/app/AppBase.h"
#include "common/app/TestControlNames.h"
#include "common/core/VendorSiteFinder.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
namespace
{
bool readPreference (const char* key, bool fallback)
{
    auto* app = cmn::AppBase::getInstance();
    // Without a running application the switch shows its default.
    return app != nullptr ? app->getSettings()->getBoolValue (key, fallback) : fallback;
}

void storePreference (const char* key, bool on)
{
    // Without a running application the change is dropped silently.
    if (auto* app = cmn::AppBase::getInstance())
    {
        auto* settings = app->getSettings();
        settings->setValue (key, on);
        settings->saveIfNeeded();
    }
}

/** A switch row bound to a settings key; the getter's fallback is the key's default. */
std::function<bool()> preferenceReader (const char* key, bool fallback)
{
    // Captures the pointer, not a copy of the text, so the key must outlive the row. The keys
    // passed here are string constants, which do.
    return [key, fallback] { return readPreference (key, fallback); };
}

std::function<void (bool)> preferenceWriter (const char* key)
{
    return [key] (bool on) { storePreference (key, on); };
}

void makeCaption (cmn::AppLabel& label)
{
    if (const auto* lf = cmn::getAppLookAndFeel())
        label.setFont (lf->boldFont);
    label.setJustificationType (juce::Justification::centredLeft);
    // The caption lets clicks through to the page behind it.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

QorLobbyPagePrefs::QorLobbyPagePrefs (cmn::LobbyViewBase* owningView, int id, QorBackupNameTemplate::Store storeTemplate)
    : QorLobbyPagePrefs (owningView, id, std::move (storeTemplate), cmn::VendorSiteFinder::getProcessInstance())
{
}

QorLobbyPagePrefs::QorLobbyPagePrefs (cmn::LobbyViewBase* owningView, int id, QorBackupNameTemplate::Store storeTemplate,
                                      const cmn::VendorSiteFinder& vendorSite)
    : cmn::LobbyPageBase (TRANS ("Preferences"), owningView, id),
      generalLabel ({}, TRANS ("General:")),
      languagePrefs (cmn::LanguagePrefs::downloadAddressFor (vendorSite.getBaseWithoutWaiting())),
      preventScreensaverSwitch (TRANS ("Prevent Screensaver while running"), preferenceReader (preventScreensaverKey, false),
                                [] (bool on) {
                                    // The desktop first, so that the screen saver follows the switch at once.
                                    juce::Desktop::setScreenSaverEnabled (! on);
                                    // The setting holds "prevent", the opposite of the flag the
                                    // desktop takes: switching on stores true and passes false
                                    // above.
                                    storePreference (preventScreensaverKey, on);
                                }),
      checkUpdatesSwitch (TRANS ("Check for updates on startup"), preferenceReader (checkUpdatesKey, true), preferenceWriter (checkUpdatesKey)),
      autoSaveSwitch (TRANS ("Auto save changes"), preferenceReader (autoSaveKey, false), preferenceWriter (autoSaveKey)),
      backupTemplate (std::move (storeTemplate)),
      effectsLabel ({}, TRANS ("Effects:")),
      tooltipsSwitch (TRANS ("Show tooltips"), preferenceReader (tooltipsKey, true), preferenceWriter (tooltipsKey)),
      splitterBypassSwitch (TRANS ("Show splitter bypass switch"), preferenceReader (splitterBypassKey, false), preferenceWriter (splitterBypassKey))
{
    makeCaption (generalLabel);
    makeCaption (effectsLabel);

    // In the order they show from the top.
    for (auto* child : std::initializer_list<juce::Component*> { &generalLabel, &languagePrefs, &preventScreensaverSwitch,
                                                                 &checkUpdatesSwitch, &numberingFormat, &autoSaveSwitch,
                                                                 &backupTemplate, &effectsLabel, &tooltipsSwitch,
                                                                 &splitterBypassSwitch })
        addAndMakeVisible (child);

    // The test names go on the control inside each row, not on the row, so that tests reach the
    // part that is operated.
    cmn::TestControlNames::set (preventScreensaverSwitch.getSwitch(), "prefs-prevent-screensaver");
    cmn::TestControlNames::set (checkUpdatesSwitch.getSwitch(), "prefs-check-updates");
    cmn::TestControlNames::set (autoSaveSwitch.getSwitch(), "prefs-auto-save");
    cmn::TestControlNames::set (tooltipsSwitch.getSwitch(), "prefs-show-tooltips");
    cmn::TestControlNames::set (splitterBypassSwitch.getSwitch(), "prefs-splitter-bypass");
    cmn::TestControlNames::set (numberingFormat.getComboBox(), "prefs-numbering-format");
    cmn::TestControlNames::set (backupTemplate.getEditor(), "prefs-backup-template");
    cmn::TestControlNames::set (languagePrefs.getLanguageBox(), "prefs-language");
}

QorLobbyPagePrefs::~QorLobbyPagePrefs() = default;

void QorLobbyPagePrefs::resized()
{
    const int uh = cmn::getLookAndFeelUnitHeight(), uw = cmn::getLookAndFeelUnitWidth();
    const auto n = [] (double x) { return juce::roundToInt (x); };
    const int rowHeight = n (1.7 * uh); // also the left indent
    const int top = n (0.6 * uh);
    const int gap = n (0.4 * uh);
    const int lift = n (0.1 * uh);
    // The caption width has a floor of eight row heights. With units of 20 high and 10 wide a row
    // is 34 high, so the caption gets max (226, 272) = 272 and a row 1.75 times that, 476.
    const int captionWidth = juce::jmax (n (22.6 * uw), 8 * rowHeight);
    const int rowWidth = juce::jmax (0, n (1.75 * captionWidth));

    // Every step takes what it asks for, or what is left of the page: on a short page the last
    // rows get no height instead of overlapping.
    int rest = juce::jmax (0, getHeight() - 2 * top);
    int y = top;
    // Grants at most what is left and moves y by that. On a page 100 high with a unit height of
    // 20, 76 is available; the heading, two gaps and a lift use 52, the language row gets the last
    // 24, and all rows after it get 0.
    const auto take = [&rest, &y] (int size) {
        const int s = juce::jmin (rest, size);
        rest -= s;
        y += s;
        return s;
    };
    // Places one row and uses up its height. The top is read first because take() moves y, and
    // arguments are evaluated in no fixed order.
    const auto place = [&] (juce::Component& c, int width, int height) {
        const int rowTop = y;
        c.setBounds (rowHeight, rowTop, width, take (height));
    };

    place (generalLabel, captionWidth, rowHeight);
    take (gap);
    take (gap);
    take (lift);
    place (languagePrefs, rowWidth, rowHeight);
    take (gap);
    place (preventScreensaverSwitch, rowWidth, rowHeight);
    // No gap before this row, so it sits directly under the screen saver switch.
    place (checkUpdatesSwitch, rowWidth, rowHeight);
    take (gap);
    take (lift);
    place (numberingFormat, rowWidth, rowHeight);
    take (gap);
    place (autoSaveSwitch, rowWidth, rowHeight);
    take (gap);
    take (lift);
    place (backupTemplate, rowWidth, rowHeight);
    // A whole empty row sets the effects apart from the general preferences.
    take (rowHeight);
    place (effectsLabel, captionWidth, rowHeight);
    take (gap);
    place (tooltipsSwitch, rowWidth, rowHeight);
    take (gap);
    // Placed last, so it is the first to shrink. With a unit height of 20 the steps add up to 444,
    // and with the two margins of 12 the page must be 468 high to show each row in full.
    place (splitterBypassSwitch, rowWidth, rowHeight);
}
} // namespace qor
