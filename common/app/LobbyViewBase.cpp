/*
 * Runs the lobby's frame: a page list, a title band and the one page attached at a time. The list
 * asks the view for its rows and reports selections to selectedRowsChanged, which swaps pages or,
 * for the quit page, leaves the lobby. The Back button, Escape and Backspace all end in
 * buttonClicked, whether a key comes up through the view or from its window by way of WindowKeys.
 * The client has to build the pages before it selects one. The pages array owns them; currentPage
 * is only a pointer into it.
 */
#include "common/app/LobbyViewBase.h"

#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/app/LobbyPageBase.h"
#include "common/app/LobbySheetBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
constexpr juce::uint8 titleAlpha = 0xbf;
constexpr juce::uint8 selectionBarAlpha = 0xbf;
constexpr float rowFontScale = 1.25f;

/** The base font of the program's look-and-feel, or JUCE's 15-pixel font under a plain one. */
juce::Font baseFontOf (const BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}

// Used both to draw the rows and to measure the names in resized(), so the list's width fits the
// text it shows. A 16 pixel base font gives 20 pixel rows of text.
juce::Font rowFont (const BaseLookAndFeel* lf)
{
    const auto font = baseFontOf (lf);
    return font.withHeight (font.getHeight() * rowFontScale);
}

juce::Colour textColourOf (const BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->textColour
                         : juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::textColourId);
}

juce::Colour listBoxBackground()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId);
}
} // namespace

LobbyViewBase::SheetListBox::SheetListBox()
{
    // The view paints the list's side; the rows draw on it.
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
}

bool LobbyViewBase::SheetListBox::keyPressed (const juce::KeyPress& key)
{
    // The list would take Backspace as "delete the selected row"; here it leaves the lobby.
    if (key.isKeyCode (juce::KeyPress::backspaceKey))
        return false;
    // A key refused above is offered by JUCE to the parent components, which is how Backspace gets
    // to the view's keyPressed.
    return juce::ListBox::keyPressed (key);
}

//==============================================================================
/** The keys that reach the view's window while the keyboard focus lies with a component that
    holds the view (or nowhere): they never passed through the view, which takes them as if they
    had. Keys typed inside the view, or in a dialog laid over it, are left alone. */
class LobbyViewBase::WindowKeys final : public juce::KeyListener
{
public:
    explicit WindowKeys (LobbyViewBase& v) : view (v) {}
    ~WindowKeys() override { detach(); }

    /** Listens on the view's window from now on (nothing while the view has none). */
    void follow()
    {
        // A component without a parent is its own top level, so this case means the view is in no
        // window yet.
        auto* top = view.getTopLevelComponent();
        if (top == &view)
            top = nullptr;
        // Hierarchy changes that keep the same window end here, without removing and adding the
        // listener again.
        if (top == window.getComponent())
            return;
        detach();
        window = top;
        if (top != nullptr)
            top->addKeyListener (this);
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        // With the focus on the view or inside it, isParentOf is false and the key is dropped
        // here, because the view has already seen it on its way up to the window. Without this
        // test one key press would be handled twice.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused != nullptr && ! focused->isParentOf (&view))
            return false;
        if (! view.isShowing() || view.isCurrentlyBlockedByAnotherModalComponent())
            return false;
        return view.keyPressed (key);
    }

private:
    void detach()
    {
        if (auto* w = window.getComponent())
            w->removeKeyListener (this);
        window = nullptr;
    }

    LobbyViewBase& view;
    // Becomes null by itself when the window is deleted first, so detach() never touches a dead
    // window.
    juce::Component::SafePointer<juce::Component> window;
};

//==============================================================================
int LobbyViewBase::getRowHeightForUnit (int unitHeight) noexcept
{
    // A unit of 16 gives 44.8, rounded to 45; a unit of 0 gives 1.
    return juce::jmax (1, juce::roundToInt (2.8 * unitHeight));
}

LobbyViewBase::LobbyViewBase() : pageList (std::make_unique<SheetListBox>())
{
    setOpaque (true);
    pageList->setRowHeight (getRowHeightForUnit (getLookAndFeelUnitHeight()));
    pageList->setModel (this);
    addAndMakeVisible (*pageList);
    windowKeys = std::make_unique<WindowKeys> (*this);
}

LobbyViewBase::~LobbyViewBase()
{
    // The key listener goes first, so no window key reaches a view that is being taken down.
    // Clearing the weak references next makes a quit still waiting in the message queue find no
    // view and do nothing.
    windowKeys.reset();
    masterReference.clear();
    // What the audio pages changed is stored before anything of the view goes.
    if (auto* app = AppBase::getInstance(); app != nullptr && ! app->isTornDown() && AppBase::hasAudioDeviceManager())
        app->saveAudioDeviceState();
    appAnimationsPause.reset();
    backButton.reset();
    // Cleared before the array deletes the page it points to.
    currentPage = nullptr;
    pages.clear();
    pageList->setModel (nullptr);
    pageList.reset();
}

void LobbyViewBase::buildPages (int initialPageId, ClientWndBase& client)
{
    // This can't happen in the constructor, where the virtual createPages would not reach the
    // derived class. The layout pass follows because the list's width depends on the names of the
    // pages just added.
    ++pageBuilds;
    createPages (initialPageId, client);
    resized();
}

void LobbyViewBase::setBackButton (std::unique_ptr<juce::Button> button)
{
    // Takes ownership and deletes any earlier button. Null is allowed and leaves the view without
    // one.
    backButton = std::move (button);
    if (backButton != nullptr)
    {
        backButton->addListener (this);
        addAndMakeVisible (*backButton);
        resized();
    }
}

void LobbyViewBase::addExitPage()
{
    pages.add (new LobbyPageBase (TRANS ("Quit"), this, LobbyPageBase::quitPageId));
}

void LobbyViewBase::selectPage (int pageId, int subPageId)
{
    ++selectPageCalls;
    int row = 0;
    bool found = false;
    // The first page with a matching id wins. With ids 5, 7 and -3, asking for 7 selects row 1; an
    // unknown id leaves row 0 and found false, so subPageId is then ignored.
    for (int i = 0; i < pages.size(); ++i)
        if (auto* page = dynamic_cast<LobbyPageBase*> (pages[i]); page != nullptr && page->pageId == pageId)
        {
            row = i;
            found = true;
            break;
        }

    int sub = 0;
    auto* sheet = dynamic_cast<LobbySheetBase*> (pages[row]);
    if (found && subPageId > 0 && sheet != nullptr)
        for (int i = 0; i < sheet->subPages.size(); ++i)
            if (sheet->subPages[i] != nullptr && sheet->subPages[i]->pageId == subPageId)
            {
                sub = i;
                break;
            }

    // The selection change calls selectedRowsChanged, which does the actual page swap. Selecting
    // the quit page's row this way therefore leaves the lobby.
    pageList->selectRow (row, true, true);
    if (sub != 0 && sheet != nullptr)
        sheet->subPageList.selectRow (juce::jmin (sub, sheet->subPages.size()), true, true);
}

void LobbyViewBase::buttonClicked (juce::Button* button)
{
    // The null test matters: without a Back button, keyPressed passes null here, and that would
    // equal the empty backButton.
    if (button != nullptr && button == backButton.get())
        backButtonPressed();
}

void LobbyViewBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected, bool mouseOver)
{
    const auto* lf = getAppLookAndFeel();
    const int bar = juce::roundToInt (0.6 * getLookAndFeelUnitHeight());

    // The hover fill comes before the selection bar, which it would otherwise paint over.
    if (mouseOver && lf != nullptr)
        g.fillAll (lf->buttonOverColour);
    if (selected)
    {
        const auto accent = lf != nullptr ? lf->accentColour : findColour (juce::TextEditor::highlightColourId);
        g.setColour (accent.withAlpha (selectionBarAlpha));
        g.fillRect (0, 0, bar, height);
    }
    if (juce::isPositiveAndBelow (row, getNumRows()) && pages[row] != nullptr)
    {
        g.setColour (textColourOf (lf));
        g.setFont (rowFont (lf));
        g.drawText (pages[row]->getName(), 2 * bar, 0, juce::jmax (0, width - 4 * bar), height,
                    juce::Justification::centredLeft, true);
    }
}

juce::Component* LobbyViewBase::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    // The row components cover the list's own rows, so they carry the rows' cursor.
    auto* component = AppListBoxModel::refreshComponentForRow (row, selected, existing);
    if (component != nullptr)
        component->setMouseCursor (getMouseCursorForRow (row));
    return component;
}

juce::MouseCursor LobbyViewBase::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}

void LobbyViewBase::selectedRowsChanged (int lastRowSelected)
{
    // A cleared selection reports -1 and keeps the current page on show.
    if (! juce::isPositiveAndBelow (lastRowSelected, pages.size()) || pages[lastRowSelected] == nullptr)
        return;

    auto* page = pages[lastRowSelected];
    if (auto* lobbyPage = dynamic_cast<LobbyPageBase*> (page); lobbyPage != nullptr && lobbyPage->pageId == LobbyPageBase::quitPageId)
    {
        juce::WeakReference<LobbyViewBase> weakThis (this);
        // Leaving may delete the view, so it waits until the list has finished its selection
        // callback. The weak reference covers a view that goes before the message is delivered.
        // Returning without touching currentPage means the quit page itself is never shown.
        juce::MessageManager::callAsync ([weakThis] {
            auto* self = weakThis.get();
            if (self == nullptr)
                return;
            self->backButtonPressed();
            // backButtonPressed may have let the view go.
            if (self = weakThis.get(); self == nullptr)
                return;
            if (auto* client = self->findParentComponentOfClass<ClientWndBase>())
                client->handleLobbyExitCmd();
        });
        return;
    }

    if (page == currentPage)
        return;
    if (currentPage != nullptr)
    {
        currentPage->setVisible (false);
        // Detaching does not delete: the pages array still owns the page.
        removeChildComponent (currentPage);
    }
    currentPage = page;
    addAndMakeVisible (currentPage);
    // Pages get their bounds only while attached, so one chosen for the first time has none until
    // this call.
    resized();
    repaint();
    currentPageChanged();
}

void LobbyViewBase::viewSwitchFinished()
{
    if (! isShowing() || ! pageList->isShowing())
        return;
    // JUCE expects a component to be on screen before it grabs the focus, hence the test above.
    pageList->grabKeyboardFocus();
}

void LobbyViewBase::parentHierarchyChanged()
{
    ViewBase::parentHierarchyChanged();
    windowKeys->follow();
}

void LobbyViewBase::lookAndFeelChanged()
{
    // Detached pages follow too, so that they show in the new colours when chosen.
    for (auto* page : pages)
        if (page != nullptr)
            page->sendLookAndFeelChange();
    // New fonts change the measured names and with them the list's width.
    resized();
    repaint();
}

void LobbyViewBase::paintListBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (const auto* lf = getAppLookAndFeel())
        g.setColour (lf->altPanelColour);
    else
        g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (area);
}

void LobbyViewBase::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int listSide = juce::jmin (w, listWidth);
    // The view is opaque, so the two fills together have to cover all of it: 240 and 560 pixels
    // for a list of 240 in a view 800 wide.
    paintListBackground (g, { 0, 0, listSide, h });
    g.setColour (listBoxBackground());
    g.fillRect (listSide, 0, w - listSide, h);

    if (currentPage == nullptr)
        return;
    const auto* lf = getAppLookAndFeel();
    // The same band height as in resized(), so the title ends where the page begins: 60 * 6 / 4 is
    // 90, with text 36 high.
    const int titleH = juce::jmin (h, layoutUnit * 6 / 4);
    const int inset = juce::jmin (w - listSide, layoutUnit / 4);
    auto font = lf != nullptr ? lf->boldFont : juce::Font (15.0f, juce::Font::bold);
    g.setFont (font.withHeight (0.4f * (float) titleH));
    g.setColour (textColourOf (lf).withAlpha (titleAlpha));
    g.drawText (currentPage->getName(), juce::Rectangle<int> (listSide + inset, 0, w - listSide - inset, titleH),
                juce::Justification::centredLeft, true);
}

bool LobbyViewBase::keyPressed (const juce::KeyPress& key)
{
    const bool typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
    // Goes through the same path as a click on the Back button. The view may be gone when the call
    // returns, so nothing after it may use a member.
    if (! typing && (key.isKeyCode (juce::KeyPress::escapeKey) || key.isKeyCode (juce::KeyPress::backspaceKey)))
        buttonClicked (backButton.get());
    // The key travels on to the enclosing components either way.
    return false;
}

void LobbyViewBase::resized()
{
    const int w = getWidth(), h = getHeight();
    const int u = layoutUnit;

    const auto font = rowFont (getAppLookAndFeel());
    float widest = 0.0f;
    for (auto* page : pages)
        if (page != nullptr)
            widest = juce::jmax (widest, font.getStringWidthFloat (page->getName()) + 2.0f * (float) getLookAndFeelUnitHeight());
    // Without pages the previous width stays, 240 at first.
    if (widest > 0.0f)
    {
        auto* lf = getAppLookAndFeel();
        const int scrollbar = lf != nullptr ? lf->getDefaultScrollbarWidth() : getLookAndFeel().getDefaultScrollbarWidth();
        // The names need room for the insets paintListBoxItem draws with. For a 120 pixel name, a
        // unit of 20 and a scrollbar of 10, the list is 120 + 40 + 20 = 180 wide; the row's insets
        // take 48 of that and leave 132 for the text.
        listWidth = juce::jmax (u, juce::roundToInt (widest + 2.0f * (float) scrollbar));
    }

    const int top = juce::jmin (h, u / 4);
    if (backButton != nullptr)
        backButton->setBounds (u / 2, top, u, u);
    // In a view 600 high, top is 15 and the list starts at 15 + 75 = 90, level with the page
    // beside it and clear of the button, which ends at 75.
    const int listTop = top + juce::jmin (h - top, u * 5 / 4);
    pageList->setBounds (0, listTop, listWidth, h - listTop);

    if (currentPage != nullptr)
    {
        const int listSide = juce::jmin (w, listWidth);
        const int titleH = juce::jmin (h, u * 6 / 4);
        // Capped at the space right of the list, so a narrow view gives the page a width of 0 and
        // not a negative one.
        const int gap = juce::jmin (w - listSide, juce::roundToInt (0.75 * getLookAndFeelUnitWidth()));
        currentPage->setBounds (listSide + gap, titleH, w - listSide - gap, h - titleH);
    }
}
} // namespace cmn
