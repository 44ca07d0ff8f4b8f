/*
 * Draws the two branch buttons, builds the add menu and acts on its answer, and assembles the
 * items palette dialog. The buttons share one frame routine, which leaves the icon colour set in
 * the graphics context for the icon drawn after it. A click on add makes the menu first, since
 * that step reserves the id its handler needs, and the handler runs later, so it holds editor and
 * branch weakly. The dialog likewise can outlast the editor and must be detached from it, after
 * which its reset button and layout work without editor or palette.
 */
#include "common/ui/chain/ChainEditor.h"

#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppLabel.h"

#include <algorithm>

namespace cmn
{
ChainEditor::BranchButton::BranchButton (ChainEditor& owner, const juce::String& name) : juce::Button (name), editor (owner)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Rectangle<float> ChainEditor::BranchButton::paintFrame (juce::Graphics& g, bool isMouseOver, bool isButtonDown,
                                                              bool round)
{
    // Another kind of look-and-feel gives no hover background; the shape below is drawn all the
    // same.
    if (isMouseOver || isButtonDown)
        if (auto* lf = dynamic_cast<BaseLookAndFeel*> (&getLookAndFeel()))
            lf->drawImageButtonBackground (g, *this, false, isMouseOver, isButtonDown);

    const auto bounds = getLocalBounds().toFloat();
    // An eighth off each side leaves the inner 75 %: a button 40 wide gets a box from 5 to 35, 30
    // wide.
    const auto box = bounds.reduced (std::max (0.0f, 0.125f * bounds.getWidth()), std::max (0.0f, 0.125f * bounds.getHeight()));
    const auto frame = editor.getItemFrameColour (false);
    g.setColour (editor.getBackgroundColour());
    if (round)
        g.fillEllipse (box);
    else
        g.fillRect (box);
    g.setColour (frame);
    if (round)
        g.drawEllipse (box, 1.5f);
    else
        g.drawRect (box, 1.0f);

    // Must stay the last colour set here: both paintButton overrides fill their icon without
    // choosing a colour of their own.
    g.setColour (isMouseOver || isButtonDown ? getChainPalette().textColour : frame);
    // A box 30 wide loses 6.6 on each side, which leaves an icon 16.8 wide.
    return box.reduced (0.22f * box.getWidth(), 0.22f * box.getHeight());
}

void ChainEditor::BranchAddItemButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto icon = paintFrame (g, isMouseOver, isButtonDown, true);
    const auto x = icon.getX(), y = icon.getY(), w = icon.getWidth(), h = icon.getHeight();
    // Each arm of the plus is a fifth of the icon thick and starts at 0.4, so it sits in the
    // middle.
    g.fillRect (juce::Rectangle<float> (x + 0.4f * w, y, 0.2f * w, h));
    g.fillRect (juce::Rectangle<float> (x, y + 0.4f * h, w, 0.2f * h));
}

void ChainEditor::BranchOptionsButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto icon = paintFrame (g, isMouseOver, isButtonDown, false);
    // An icon below 2 pixels would make k zero and the divisions below fail, hence the early
    // return.
    const auto n = (int) icon.getWidth();
    if (n < 2)
        return;
    // n / 2 bars rising from left to right, one pixel apart, the last one full height.
    const auto k = n / 2;
    // An icon 16.8 wide and high gives n = 16 and k = 8: bars (16.8 - 8) / 8 = 1.1 wide, each 2.1
    // higher than the one before, the eighth reaching 16.8.
    const auto barWidth = (icon.getWidth() - (float) k) / (float) k;
    const auto step = icon.getHeight() / (float) k;
    auto x = icon.getX();
    for (int i = 1; i <= k; ++i)
    {
        g.fillRect (juce::Rectangle<float> (x, icon.getBottom() - (float) i * step, barWidth, (float) i * step));
        x += barWidth + 1.0f;
    }
}

namespace
{
// Hands back the same raw pointer, so ownership goes on to whoever called the create method.
juce::Button* sizedBranchButton (juce::Button* button, const juce::String& tooltip, juce::Point<int> size)
{
    button->setTooltip (tooltip);
    button->setSize (size.x, size.y);
    return button;
}
} // namespace

juce::Button* ChainEditor::createBranchAddItemButton (ChainBranchComp* branch)
{
    return sizedBranchButton (new BranchAddItemButton (*this), getAddItemTooltip (branch), getBranchButtonSize (branch));
}

juce::Button* ChainEditor::createBranchOptionsButton (ChainBranchComp* branch)
{
    return sizedBranchButton (new BranchOptionsButton (*this), getBranchOptionsTooltip (branch), getBranchButtonSize (branch));
}

juce::PopupMenu ChainEditor::createAddItemMenu (juce::int64& chainItemType)
{
    // The id is taken when the menu is made, not when an entry is chosen. A dismissed menu
    // therefore leaves a gap in the ids, and two menus do not share one.
    chainItemType = (int) ++lastItemId;
    juce::PopupMenu menu;
    menu.addItem (chainItemMenuResult, "Chain item");
    menu.addItem (2, "2-way splitter");
    menu.addItem (3, "3-way splitter");
    menu.addItem (4, "4-way splitter");
    return menu;
}

std::function<void (int)> ChainEditor::makeAddItemMenuHandler (ChainBranchComp* branch, juce::int64 chainItemType)
{
    // The menu answers asynchronously, when the editor or the branch may be deleted already; the
    // safe pointers then read null and the handler does nothing.
    return [editor = juce::Component::SafePointer<ChainEditor> (this), branch = juce::Component::SafePointer<ChainBranchComp> (branch),
            chainItemType] (int result) {
        auto* target = branch.getComponent();
        // JUCE answers 0 for a dismissed menu, which falls below the lowest valid result.
        if (editor == nullptr || target == nullptr || result < chainItemMenuResult || result > 4)
            return;
        // Result 2 gives twoWaySplitter itself, 3 the value one below it and 4 the value two
        // below. The menu's numbers and the splitter constants must keep this descending order.
        const auto type = result == chainItemMenuResult ? chainItemType
                                                        : juce::int64 { ChainItemComp::twoWaySplitter } - (result - 2);
        target->addNewItem (type, -1);
        if (auto& root = editor->rootSegment)
        {
            // The four sizes are not read afterwards; the call is made to lay the tree out with
            // the new item in it.
            int across = 0, preferred = 0, minimum = 0, maximum = 0;
            root->getLayoutSizes (root->isVertical(), across, preferred, minimum, maximum);
        }
    };
}

void ChainEditor::branchAddItemClicked (ChainBranchComp* branch, juce::Button* button)
{
    juce::int64 chainItemType = 0;
    // Has to run before the handler is made, because it fills in chainItemType, which the handler
    // copies.
    auto menu = createAddItemMenu (chainItemType);
    menu.setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    const auto area = button != nullptr ? button->getScreenBounds() : juce::Rectangle<int> (0, 0, 1, 1);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area),
                        makeAddItemMenuHandler (branch, chainItemType));
}
ChainEditor::ItemsPaletteDialog::ItemsPaletteDialog (ChainEditor& owner, std::unique_ptr<ChainItemPaletteComp> itemsPalette)
    : editor (&owner), palette (std::move (itemsPalette)), helpLabel (std::make_unique<AppLabel>())
{
    // With a unit height of 20 the gap is 34 / 2 = 17 and the button height 36.
    const auto u = getLookAndFeelUnitHeight();
    gap = juce::roundToInt (1.7 * u) / 2;
    buttonHeight = juce::roundToInt (1.8 * u);
    setOpaque (true);

    helpLabel->setText (TRANS ("You can drag the items above and drop them onto a chain to add them.") + "\n"
                            + TRANS ("Items on the chain can also be dragged around to change their order, or dragged off the edge to remove them."),
                        juce::dontSendNotification);
    helpLabel->setFont (getChainPalette().baseFont);
    helpLabel->setJustificationType (juce::Justification::centred);
    helpLabel->setInterceptsMouseClicks (false, false);
    resetButton.setButtonText (TRANS ("Reset chain"));
    // The editor pointer is null once detachFromEditor has run, and the button then does nothing.
    resetButton.onClick = [this] {
        if (editor != nullptr)
            editor->resetChain();
    };

    addAndMakeVisible (*palette);
    addAndMakeVisible (*helpLabel);
    addAndMakeVisible (resetButton);
    // Comes after the children are added, as it triggers resized(). The height is the sum of what
    // resized() hands out: a palette 200 high with gap 17 and button height 36 gives 200 + 108 +
    // 51 = 359, and the palette gets its 200 back.
    setSize (std::max (palette->getWidth(), 480), palette->getHeight() + 3 * buttonHeight + 3 * gap);
}

ChainEditor::ItemsPaletteDialog::~ItemsPaletteDialog() = default;

void ChainEditor::ItemsPaletteDialog::detachFromEditor()
{
    editor = nullptr;
    // The palette leaves the child list while it still exists; resized() checks for the null
    // pointer left behind.
    if (palette != nullptr)
        removeChildComponent (palette.get());
    palette.reset();
}

void ChainEditor::ItemsPaletteDialog::paint (juce::Graphics& g)
{
    if (auto* lf = getAppLookAndFeel())
        g.fillAll (lf->panelColour);
    else
        g.fillAll (getChainPalette().canvasColour);
}

void ChainEditor::ItemsPaletteDialog::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto top = std::min (h, gap);
    // Every step takes at most what is left, so rest cannot go negative in a low dialog. The
    // palette is served last and shrinks first.
    auto rest = h - top - std::min (h - top, gap);

    const auto row = std::min (rest, buttonHeight);
    rest -= row;
    const auto buttonWidth = getLookAndFeel().getTextButtonWidthToFitText (resetButton, buttonHeight);
    resetButton.setBounds ((w - buttonWidth) / 2, top + rest + (row - buttonHeight) / 2, buttonWidth, buttonHeight);

    rest -= std::min (rest, gap);
    const auto labelHeight = std::min (rest, 2 * buttonHeight);
    helpLabel->setBounds (0, top + rest - labelHeight, w, labelHeight);
    if (palette != nullptr)
        palette->setBounds (0, top, w, rest - labelHeight);
}

ChainItemPaletteComp* ChainEditor::createItemsPalette()
{
    return new ChainItemPaletteComp (*this);
}

void ChainEditor::showItemsPalette (const juce::String& title, bool pointAtEditor)
{
    if (auto* open = paletteDialog.getComponent())
        closeEnclosingDialog (open, 0);

    std::unique_ptr<ChainItemPaletteComp> palette (createItemsPalette());
    // An earlier dialog has been told to close by now, and edit mode stays as it was.
    if (palette == nullptr || palette->getWidth() == 0 || palette->getHeight() == 0)
        return;

    auto* dialog = new ItemsPaletteDialog (*this, std::move (palette));
    setEditMode (true);
    // Only watches the dialog: the pointer turns null by itself when the dialog is deleted.
    paletteDialog = dialog;
    new CallOutDialog::Callback (title, dialog, pointAtEditor ? getScreenBounds() : juce::Rectangle<int>(), nullptr);
}
} // namespace cmn
