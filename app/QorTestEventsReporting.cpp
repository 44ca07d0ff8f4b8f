// The application side of the test lines: the editor page, the transport and the alerts.
#include "common/app/QorTestEvents.h"

#include "common/app/LobbyViewBase.h"
#include "common/app/TestControlNames.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/device/QorDeviceManager.h"
#include "transport/QorTransport.h"
#include "transport/loop/QorAudition.h"
#include "transport/player/QorAudioPlayer.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEditorToolbar.h"
#include "ui/main/QorImpulsesListEditor.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorRightSideBar.h"
#include "ui/main/QorListPageMechanics.h"
#include "ui/main/QorPresetListEditor.h"
#include "ui/main/RecentFileSelector.h"
#include "ui/tools/QorAuditionPopup.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <cstdio>

namespace qor
{
namespace
{
class ReportingAlertPresenter final : public cmn::AlertWindowPresenter
{
public:
    void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) override
    {
        reportAlert (alert);
        cmn::AlertWindowPresenter::present (alert, callback);
    }

    int ask (const Alert& alert) override
    {
        reportAlert (alert);
        return cmn::AlertWindowPresenter::ask (alert);
    }

private:
    static void reportAlert (const Alert& alert)
    {
        // One line: the message's lines joined by " | ", blank ones left out.
        auto lines = juce::StringArray::fromLines (alert.message);
        lines.removeEmptyStrings();
        QorTestEvents::report ("alert " + lines.joinIntoString (" | "));
    }
};

class TransportReporter final : public QorTransport::Listener
{
public:
    void masterLevelChanged (float dB) override { QorTestEvents::report ("master level " + juce::String (juce::roundToInt (dB))); }
    void audioPlaybackStarted() override { QorTestEvents::report ("backing track started"); }
    void audioPlayerDataChanged() override
    {
        auto player = transport != nullptr ? transport->getAudioPlayer() : nullptr;
        if (auto file = player != nullptr ? player->getAudioFile() : nullptr; file != nullptr && file->data.getSize() > 0)
            QorTestEvents::report ("backing track loaded " + file->name);
    }
    void audioPlaybackStopped() override { QorTestEvents::report ("backing track stopped"); }
    void recordingStarted() override { QorTestEvents::report ("recording started"); }
    void recordingStopped() override { QorTestEvents::report ("recording stopped"); }
    void rhythmPlaybackStarted() override
    {
        const auto pattern = QorRhythmPattern::fromPlayer (transport != nullptr ? transport->getRhythmPlayer().get() : nullptr);
        QorTestEvents::report ("rhythm started " + juce::String (pattern.id) + " " + juce::String (pattern.bpm));
    }
    void rhythmPlaybackStopped() override { QorTestEvents::report ("rhythm stopped"); }
    void rhythmPlayerDataChanged() override
    {
        const auto pattern = QorRhythmPattern::fromPlayer (transport != nullptr ? transport->getRhythmPlayer().get() : nullptr);
        QorTestEvents::report ("rhythm pattern " + juce::String (pattern.id) + " " + juce::String (pattern.bpm));
    }

    void looperStarted() override { reportLooper(); }
    void looperStopped() override { reportLooper(); }
    void looperDataChanged() override { reportLooper(); }

    /** The transport followed; its calls only come while it lives. */
    QorTransport* transport = nullptr;

private:
    /** The looper's state and layer count as they are when the notification arrives. */
    void reportLooper() const
    {
        if (auto looper = transport != nullptr ? transport->getLooper() : nullptr)
            QorTestEvents::report ("looper state " + juce::String (looper->getState()) + " layers "
                                   + juce::String ((int) looper->getLayers().size()));
    }
};

/** The visible slider among the component's descendants, or null. */
juce::Slider* findVisibleSlider (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isVisible())
            return slider;
        if (auto* found = findVisibleSlider (*child))
            return found;
    }
    return nullptr;
}

/** The window the reporter has just found showing (not minimised) for the look it takes now. */
const juce::Component* shownWindow = nullptr;

/** Whether the component shows. Within the window found showing, visibility up to it decides,
    without asking the window system once per component whether the window is minimised (a round
    trip to the display each time, which every look would repeat). */
bool shows (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (! p->isVisible())
            return false;
        if (p == shownWindow)
            return true;
    }
    return c.isShowing();
}

/** The first showing descendant of that class, or null. */
template <typename Wanted>
Wanted* findShowing (juce::Component* parent)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildren())
    {
        if (auto* found = dynamic_cast<Wanted*> (child); found != nullptr && shows (*found))
            return found;
        if (auto* found = findShowing<Wanted> (child))
            return found;
    }
    return nullptr;
}

juce::String rectangleText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
         + juce::String (r.getHeight());
}

const char* panelStateName (int state)
{
    switch (state)
    {
        case cmn::BaseDockingPanel::expanded: return "expanded";
        case cmn::BaseDockingPanel::collapsed: return "collapsed";
        case cmn::BaseDockingPanel::hidden: return "hidden";
        default: return "none";
    }
}

/** Follows the editor page on the screen and reports what changed on it, a line per thing, at a
    short interval (only with the test events on). Lines are keyed by their first words, so a
    thing is reported again only when its line differs. */
class ScreenReporter final : private juce::Timer,
                             private juce::MouseListener
{
public:
    static ScreenReporter& get()
    {
        static ScreenReporter reporter;
        return reporter;
    }

    void follow (QorEditorManager& editor)
    {
        page = &editor;
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        startTimer (intervalMs);
    }

    /** The main window's start-up steps have run: "start-up settled" follows at the first look
        that finds the editor page settled. */
    void startUpStepsDone() { startUpDone = true; }

    /** Reports what changed now, whether or not a panel moves, and stops following. */
    void finish()
    {
        reportChanges (true);
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        stopTimer();
    }

private:
    static constexpr int intervalMs = 40;
    static constexpr juce::uint32 menuClickGuardMs = 300;

    struct Line
    {
        juce::String key, text;
    };

    void timerCallback() override { reportChanges (false); }

    // A press and a release reaching a control: a test holds the button down until the program
    // took the press, as a hand does, since a press the program reads only after the release
    // finds the button up again.
    void mouseDown (const juce::MouseEvent& e) override { reportButton ("mouse down ", e); }
    void mouseUp (const juce::MouseEvent& e) override { reportButton ("mouse up ", e); }
    static void reportButton (const juce::String& what, const juce::MouseEvent& e)
    {
        const auto at = e.getScreenPosition();
        QorTestEvents::report (what + juce::String (at.x) + " " + juce::String (at.y));
    }

    static bool panelsMove (QorEditorManager& editor)
    {
        if (auto* animator = cmn::BaseDockingPanel::getSharedAnimator(); animator != nullptr && animator->isAnimating())
            return true;
        for (const cmn::BaseDockingPanel* panel : { (cmn::BaseDockingPanel*) editor.getLeftSideBar(),
                                                    (cmn::BaseDockingPanel*) editor.getRightSideBar(),
                                                    editor.getToolsPanel() })
            if (panel != nullptr && panel->isAnimating())
                return true;
        return editor.getAnimator().isAnimating();
    }

    static void addControl (std::vector<Line>& lines, const juce::String& name, juce::Component* c,
                            juce::Rectangle<int> local = {})
    {
        const auto key = "control " + name;
        if (c == nullptr || ! shows (*c))
            lines.push_back ({ key, key + " none" });
        else
            lines.push_back ({ key, key + " " + rectangleText (local.isEmpty() ? c->getScreenBounds()
                                                                                  : local + c->getScreenPosition()) });
    }

    static void addPanel (std::vector<Line>& lines, std::vector<Line>& states, const juce::String& name,
                          cmn::BaseDockingPanel* panel)
    {
        addControl (lines, name, panel);
        juce::Component* fold = nullptr;
        if (panel != nullptr)
        {
            auto& bar = panel->getPages().getTabbedButtonBar();
            for (auto* button : { bar.collapseButton.get(), bar.expandButton.get() })
                if (button != nullptr && shows (*button))
                    fold = button;
        }
        addControl (lines, name + "-fold", fold);
        if (panel != nullptr)
            states.push_back ({ "panel " + name, "panel " + name + " " + panelStateName (panel->getPanelState())
                                                     + (panel->isOverlapMode() && panel->getPanelState() == cmn::BaseDockingPanel::expanded
                                                            ? " floating"
                                                            : "") });
    }

    /** The text field open on the preset box's name or description or on a preset row (shown
        whether or not it holds the keyboard focus), else the focused field elsewhere. */
    static juce::String editingText (QorEditorManager& editor)
    {
        const auto line = [] (const juce::String& what, juce::Component& field) {
            return "editing " + what + " " + rectangleText (field.getScreenBounds());
        };
        if (auto* info = editor.getPresetInfoEditor())
        {
            if (auto* field = findShowing<juce::TextEditor> (&info->getNameLabel()))
                return line ("preset-name", *field);
            if (auto* field = findShowing<juce::TextEditor> (&info->getDescriptionLabel()))
                return line ("preset-description", *field);
        }
        if (auto* list = editor.getPresetListEditor())
        {
            auto& box = list->getListBox();
            if (auto* field = findShowing<juce::TextEditor> (&box))
            {
                const auto centre = box.getLocalPoint (field, field->getLocalBounds().getCentre());
                return line ("preset-row " + juce::String (box.getRowContainingPosition (centre.x, centre.y)), *field);
            }
        }
        if (auto* focused = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            focused != nullptr && shows (*focused))
            return line ("other", *focused);
        return "editing none";
    }

    /** Who takes the keys typed now: a text field, another part of a window, or nobody (no
        component has the focus, or its window has not the display's input focus). */
    static juce::String keyboardText()
    {
        // What the program has taken note of, not the display's answer: asking the display
        // reads the events before the answer off the connection, where the message loop no
        // longer sees them until more arrive, and the program would then act late on them.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || focused->getPeer() == nullptr || ! juce::Process::isForegroundProcess())
            return "keyboard none";
        return dynamic_cast<juce::TextEditor*> (focused) != nullptr ? "keyboard field" : "keyboard window";
    }

    std::vector<Line> collect (QorEditorManager& editor)
    {
        std::vector<Line> lines, states;
        auto* window = editor.getTopLevelComponent();
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (const auto* display = displays.getDisplayForRect (window->getScreenBounds()))
            states.push_back ({ "display", "display " + rectangleText (display->userArea) });
        states.push_back ({ "window", "window " + rectangleText (window->getScreenBounds()) });

        auto* toolbar = editor.getToolbar();
        auto* meter = toolbar != nullptr ? toolbar->getMeter() : nullptr;
        addControl (lines, "master-level", meter != nullptr ? findVisibleSlider (*meter) : nullptr);
        addControl (lines, "master-meter", meter);

        auto* info = editor.getPresetInfoEditor();
        addControl (lines, "preset-box", info);
        addControl (lines, "preset-box-menu", info != nullptr ? &info->getMenuButton() : nullptr);
        addControl (lines, "preset-name", info != nullptr ? &info->getNameLabel() : nullptr);
        addControl (lines, "bpm-box", editor.getBpmEditor());

        juce::Component *row = nullptr, *rowMenu = nullptr;
        if (auto* list = editor.getPresetListEditor())
            if (auto& box = list->getListBox(); shows (box))
                if ((row = box.getComponentForRowNumber (box.getSelectedRow (0))) != nullptr)
                    rowMenu = QorListPageMechanics::menuButtonOf (row);
        addControl (lines, "preset-row", row);
        addControl (lines, "preset-row-menu", rowMenu);

        auto* impulses = findShowing<QorImpulsesListEditor> (editor.getRightSideBar());
        addControl (lines, "impulse-row", impulses != nullptr ? impulses->getListBox().getComponentForRowNumber (0) : nullptr);

        auto* centre = editor.getCentreEditor();
        addControl (lines, "centre-editor", centre);
        // The items of the chain that its view shows, in chain order, each as much as shows.
        std::vector<juce::Rectangle<int>> chainRows;
        for (int i = 0; centre != nullptr && i < centre->getChainItems().size(); ++i)
            if (const auto bounds = centre->getChainItemBounds (i); ! bounds.isEmpty())
                chainRows.push_back (bounds);
        for (int i = 0; i < juce::jmax ((int) chainRows.size(), reportedChainRows); ++i)
            addControl (lines, "chain-row " + juce::String (i), i < (int) chainRows.size() ? centre : nullptr,
                        i < (int) chainRows.size() ? chainRows[(size_t) i] : juce::Rectangle<int>());
        reportedChainRows = (int) chainRows.size();
        auto* onOff = centre != nullptr ? centre->getEffectOnOffButton() : nullptr;
        addControl (lines, "effect-switch", onOff != nullptr ? &onOff->getSwitch() : nullptr);

        addPanel (lines, states, "left-bar", editor.getLeftSideBar());
        addPanel (lines, states, "right-bar", editor.getRightSideBar());
        addPanel (lines, states, "tools-panel", editor.getToolsPanel());

        juce::Component* impulsesTab = nullptr;
        if (auto* right = editor.getRightSideBar())
        {
            auto& bar = right->getPages().getTabbedButtonBar();
            for (int i = 0; i < bar.getNumTabs(); ++i)
                if (bar.getTabName (i) == "Impulses")
                    impulsesTab = bar.getTabButton (i);
        }
        addControl (lines, "impulses-tab", impulsesTab);

        // The named controls that show (the tools panel's tabs, the tool pages' own). A name met
        // twice (the online browser's centre editor over the editor's own) is the later control's,
        // the one drawn on top: reporting both under one key would alternate them at every look.
        std::map<juce::String, size_t> named;
        cmn::TestControlNames::forEachShowing (editor, [&lines, &named] (const juce::String& name, juce::Component& control) {
            const auto key = "bounds " + name;
            const auto text = key + " " + rectangleText (control.getScreenBounds());
            if (const auto it = named.find (key); it != named.end())
                lines[it->second].text = text;
            else
            {
                named[key] = lines.size();
                lines.push_back ({ key, text });
            }
        });

        states.push_back ({ "preset", editor.isModified() ? "preset modified" : "preset unmodified" });
        if (info != nullptr)
            states.push_back ({ "name", "name " + info->getNameLabel().getText() });
        states.push_back ({ "editing", editingText (editor) });
        states.push_back ({ "keyboard", keyboardText() });
        lines.insert (lines.end(), states.begin(), states.end());
        return lines;
    }

    /** Windows other than the main one that opened since the last look, with their items, and
        a line for each that closed. */
    void reportPopups (juce::Component* mainWindow)
    {
        for (auto it = popups.begin(); it != popups.end();)
            if (it->window.getComponent() == nullptr || ! it->window->isShowing())
            {
                QorTestEvents::report ("popup closed");
                it = popups.erase (it);
            }
            else
                ++it;

        const auto now = juce::Time::getMillisecondCounter();
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent (i);
            if (c == mainWindow || ! c->isShowing()
                || std::any_of (popups.begin(), popups.end(), [c] (const auto& p) { return p.window.getComponent() == c; }))
                continue;
            // A menu's items name themselves to assistive technology; a window's are its buttons.
            const bool menu = c->getName() == "menu";
            popups.push_back ({ c, menu, now });
            QorTestEvents::report (juce::String ("popup ") + (menu ? "menu " : "window ") + rectangleText (c->getScreenBounds()));
        }

        // A menu takes no click in its first quarter second (the release of the click that opened
        // it must not choose an item): its items are reported once it does.
        for (auto& p : popups)
            if (! p.itemsReported && (! p.menu || now - p.seenAt >= menuClickGuardMs))
            {
                reportItems (*p.window, p.menu);
                // Controls without a text that tests aim at (the share form's tiles) by name.
                cmn::TestControlNames::forEachShowing (*p.window, [] (const juce::String& name, juce::Component& control) {
                    QorTestEvents::report ("bounds " + name + " " + rectangleText (control.getScreenBounds()));
                });
                p.itemsReported = true;
            }
    }

    static void reportItems (juce::Component& parent, bool menu)
    {
        for (auto* child : parent.getChildren())
        {
            if (! child->isShowing())
                continue;
            juce::String text;
            if (auto* button = dynamic_cast<juce::Button*> (child))
                text = button->getButtonText();
            else if (auto* handler = menu ? child->getAccessibilityHandler() : nullptr)
                text = handler->getTitle();
            if (text.isNotEmpty())
                QorTestEvents::report ("popup-item " + rectangleText (child->getScreenBounds()) + " " + text);
            else
                reportItems (*child, menu);
        }
    }

    void reportChanges (bool evenWhileMoving)
    {
        auto* editor = dynamic_cast<QorEditorManager*> (page.getComponent());
        if (editor == nullptr || ! editor->isShowing())
            return;
        if (! evenWhileMoving && panelsMove (*editor))
            return;
        shownWindow = editor->getTopLevelComponent();
        const auto lines = collect (*editor);
        shownWindow = nullptr;
        for (const auto& line : lines)
        {
            auto& last = reported[line.key];
            if (last != line.text)
                QorTestEvents::report (last = line.text);
        }
        reportPopups (editor->getTopLevelComponent());
        // After the look's own lines, which then hold the settled screen.
        if (startUpDone && ! settledReported && ! evenWhileMoving && showsCurrentPreset (*editor))
        {
            settledReported = true;
            QorTestEvents::report ("start-up settled");
        }
    }

    /** The editor page has taken in the device's current preset and has no change of it pending
        (true without an open device or a current cell). */
    static bool showsCurrentPreset (QorEditorManager& editor)
    {
        auto* manager = editor.getDeviceManager();
        if (manager == nullptr || ! manager->isDeviceOpen())
            return true;
        const int cell = manager->getCurrentCell();
        return cell < 0 || (editor.getShownCell() == cell && ! editor.isUpdatePending());
    }

    struct Popup
    {
        juce::Component::SafePointer<juce::Component> window;
        bool menu = false;
        juce::uint32 seenAt = 0;
        bool itemsReported = false;
    };

    juce::Component::SafePointer<juce::Component> page;
    std::map<juce::String, juce::String> reported;
    std::vector<Popup> popups;
    int reportedChainRows = 0;
    bool startUpDone = false, settledReported = false;
};
} // namespace

void QorTestEvents::followHistoryWindow (juce::Component& window)
{
    // Deletes itself with the window it watches.
    struct ClosingWatcher : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component& c) override
        {
            c.removeComponentListener (this);
            report ("history window closed");
            delete this;
        }
    };
    window.addComponentListener (new ClosingWatcher());
    // Once the call-out has placed and shown it.
    juce::Component::SafePointer<juce::Component> shown (&window);
    juce::MessageManager::callAsync ([shown] {
        if (auto* w = shown.getComponent())
        {
            cmn::TestControlNames::forEachShowing (*w, [] (const juce::String& name, juce::Component& control) {
                report ("bounds " + name + " " + rectangleText (control.getScreenBounds()));
            });
            report ("history window opened");
        }
    });
}

void QorTestEvents::followQuickStart (juce::Component& bubble, juce::Component& dismissButton)
{
    if (! isEnabled())
        return;
    // Deletes itself with the bubble it watches; says "closed" at the first hiding or at the
    // deletion, whichever comes first (a click outside hides the bubble at once, and it goes
    // later).
    struct ClosingWatcher : juce::ComponentListener
    {
        bool told = false;
        void tell()
        {
            if (! std::exchange (told, true))
                report ("quick start closed");
        }
        void componentVisibilityChanged (juce::Component& c) override
        {
            if (! c.isVisible())
                tell();
        }
        void componentBeingDeleted (juce::Component& c) override
        {
            c.removeComponentListener (this);
            tell();
            delete this;
        }
    };
    bubble.addComponentListener (new ClosingWatcher());
    juce::Component::SafePointer<juce::Component> shown (&bubble), cross (&dismissButton);
    juce::MessageManager::callAsync ([shown, cross] {
        auto* b = shown.getComponent();
        if (b == nullptr || ! b->isShowing())
            return;
        report ("quick start opened " + rectangleText (b->getScreenBounds()));
        if (auto* d = cross.getComponent())
            report ("bounds quick-start dismiss " + rectangleText (d->getScreenBounds()));
    });
}

void QorTestEvents::reportEditorControls (juce::Component& editorPage)
{
    if (! isEnabled())
        return;
    if (auto* editor = dynamic_cast<QorEditorManager*> (&editorPage))
        ScreenReporter::get().follow (*editor);
}

void QorTestEvents::reportLobbyPage (cmn::LobbyViewBase& lobby)
{
    auto* page = lobby.getCurrentLobbyPage();
    if (! isEnabled() || page == nullptr)
        return;
    report ("lobby page " + page->getName());

    auto& list = lobby.getPageList();
    for (int row = 0; row < lobby.getNumPages(); ++row)
    {
        auto* rowPage = lobby.getPage (row);
        const auto area = list.getRowPosition (row, true).getIntersection (list.getLocalBounds());
        if (rowPage != nullptr && ! area.isEmpty() && list.isShowing())
            report ("bounds lobby-row " + rowPage->getName() + " " + rectangleText (list.localAreaToGlobal (area)));
    }
    cmn::TestControlNames::forEachShowing (*page, [] (const juce::String& name, juce::Component& control) {
        report ("bounds " + name + " " + rectangleText (control.getScreenBounds()));
    });
}

void QorTestEvents::startUpStepsDone()
{
    if (isEnabled())
        ScreenReporter::get().startUpStepsDone();
}

void QorTestEvents::reportShutdown()
{
    if (! isEnabled())
        return;
    ScreenReporter::get().finish();
    report ("shutdown");
}

void QorTestEvents::reportPaint (juce::Component& window, juce::Rectangle<int> area)
{
    report ("paint " + rectangleText (window.localAreaToGlobal (area)));
}

void QorTestEvents::followTransport (QorTransport& transport)
{
    // Lives to the end of the process: the transport never outlives it.
    static TransportReporter reporter;
    if (isEnabled())
    {
        reporter.transport = &transport;
        transport.addListener (&reporter);
    }
}

namespace
{
class AuditionReporter final : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (source == audition)
        {
            const auto state = audition->getState();
            QorTestEvents::report (juce::String ("audition state ")
                                   + (state == QorAudition::playing ? "playing" : state == QorAudition::recording ? "recording" : "idle"));
        }
        else if (source != nullptr && source != QorAuditionPopup::getOpenPopup())
        {
            source->removeChangeListener (this);
            QorTestEvents::report ("audition popup closed");
        }
    }

    QorAudition* audition = nullptr;
};

AuditionReporter& auditionReporter()
{
    // Lives to the end of the process: the audition and its popups go before it.
    static AuditionReporter reporter;
    return reporter;
}
} // namespace

void QorTestEvents::followAudition (QorAudition& audition)
{
    if (! isEnabled())
        return;
    auditionReporter().audition = &audition;
    audition.addChangeListener (&auditionReporter());
}

void QorTestEvents::reportAuditionPopup (QorAuditionPopup& popup)
{
    if (! isEnabled())
        return;
    report ("audition popup opened");
    popup.addChangeListener (&auditionReporter());
    // Once the call-out has placed itself.
    juce::Component::SafePointer<QorAuditionPopup> safe (&popup);
    juce::MessageManager::callAsync ([safe] {
        auto* shown = safe.getComponent();
        if (shown == nullptr)
            return;
        report ("bounds audition record " + rectangleText (shown->getRecordButton().getScreenBounds()));
        report ("bounds audition play " + rectangleText (shown->getPlayButton().getScreenBounds()));
        if (auto* callOut = shown->findParentComponentOfClass<cmn::CallOutDialog>())
            if (auto* dismiss = callOut->getDismissButton())
                report ("bounds audition dismiss " + rectangleText (dismiss->getScreenBounds()));
    });
}

void QorTestEvents::reportRecentPicker (RecentFileSelector& picker)
{
    if (! isEnabled())
        return;
    // Once the call-out has placed itself: the rows of the files tab on the screen.
    juce::Component::SafePointer<RecentFileSelector> safe (&picker);
    juce::MessageManager::callAsync ([safe] {
        auto* shown = safe.getComponent();
        if (shown == nullptr || shown->getFilesPage() == nullptr)
            return;
        auto& list = shown->getFilesPage()->getListBox();
        for (int row = 0; row < shown->getNumRowsFor (shown->getFilesPage()); ++row)
            report ("bounds recent row " + juce::String (row) + " "
                    + rectangleText (list.localAreaToGlobal (list.getRowPosition (row, true))));
        report ("recent picker opened");
    });
}

std::unique_ptr<cmn::AlertPresenter> QorTestEvents::createReportingAlertPresenter()
{
    return std::make_unique<ReportingAlertPresenter>();
}
} // namespace qor
