#include "ui/params/QorEffectsTree.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/params/QorEffectsTreeControllerSelector.h"

namespace qor
{
namespace
{
constexpr int effectsTreeIndent = 12;

/** The first binding of the list MIDI controllers drive whose target is target: its slot, or -1
    (also for a binding stored with a negative slot). found tells whether there is one at all. */
int firstSlotOfTarget (QorEffectInfo& effect, int target, bool* found = nullptr)
{
    const juce::ScopedLock lock (effect.ctrlLock2);
    for (const auto& binding : effect.ctrlBindings2)
    {
        if (binding.target == target)
        {
            if (found != nullptr)
                *found = true;
            return binding.slot;
        }
    }
    if (found != nullptr)
        *found = false;
    return -1;
}

bool isControlSlot (int slot) noexcept
{
    return slot >= 0 && slot < QorMidiCtrlManager::numControlSlots;
}

/** Whether a parameter gets a row: it may be bound and shows. */
bool parameterGetsRow (const QorParamInfo* param) noexcept
{
    return param != nullptr && ! param->invisible && param->automatable && param->memoryBlock == nullptr
           && param->type != QorParamInfo::typeMemoryBlock;
}
} // namespace

//==============================================================================
QorEffectsTree::QorEffectsTree (QorEditorManager& manager, std::shared_ptr<QorPresetData> presetToEdit,
                                int initialEffect, int initialRowCode)
    : juce::TreeView (juce::String()), editorManager (manager), preset (std::move (presetToEdit)),
      initialEffectIndex (initialEffect), initialRow (initialRowCode)
{
    updateControllerNames();
}

QorEffectsTree::~QorEffectsTree()
{
    // The view lets go of the rows (and their components) before they are deleted.
    setRootItem (nullptr);
    root.reset();
}

void QorEffectsTree::buildItems()
{
    JUCE_ASSERT_MESSAGE_THREAD
    setRootItem (nullptr);
    root = std::make_unique<TopLevelItem> (*this);
    setMultiSelectEnabled (false);
    setRootItemVisible (false);
    setDefaultOpenness (true);
    setRootItem (root.get());
    setIndentSize (effectsTreeIndent);
    root->rebuildItems();
    preselect();
    setOpaque (true);
}

juce::String QorEffectsTree::makeItemId (int effectIndex, int rowCode)
{
    return juce::String (effectIndex) + "-" + juce::String (rowCode);
}

juce::Array<std::shared_ptr<QorEffectInfo>> QorEffectsTree::getFlattenedChain() const
{
    if (preset == nullptr)
        return {};
    return QorEffectInfoSet::collectEffects (preset->chain, true);
}

void QorEffectsTree::updateControllerNames()
{
    controllerNames.clear();
    if (preset == nullptr)
        return;

    for (const auto& effect : getFlattenedChain())
    {
        if (effect == nullptr)
            continue;

        juce::Array<QorCtrlBinding> bindings;
        {
            const juce::ScopedLock lock (effect->ctrlLock2);
            bindings = effect->ctrlBindings2;
        }
        if (bindings.isEmpty())
            continue;

        const auto firstOf = [&bindings] (int target) -> const QorCtrlBinding* {
            for (const auto& b : bindings)
                if (b.target == target)
                    return &b;
            return nullptr;
        };

        // Only the first binding of a target counts, whatever its slot.
        if (const auto* onOff = firstOf (0); onOff != nullptr && onOff->slot >= 0)
            controllerNames[onOff->slot] = effect->name + " / On/Off";

        for (size_t i = 0; i < effect->parameters.size(); ++i)
        {
            const auto* binding = firstOf ((int) i + 1);
            const auto& param = effect->parameters[i];
            if (binding != nullptr && binding->slot >= 0 && param != nullptr)
                controllerNames[binding->slot] = effect->name + " / " + param->name;
        }
    }
}

void QorEffectsTree::assignController (const std::shared_ptr<QorEffectInfo>& effect, int rowCode, int newSlot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (effect == nullptr)
        return;

    const int target = rowCode + 1;
    const int oldSlot = firstSlotOfTarget (*effect, target);

    // The row's slot goes, with every other target of this effect that slot drove.
    if (isControlSlot (oldSlot))
        effect->removeCtrlBindings (effect->ctrlBindings2, effect->ctrlLock2, oldSlot);

    if (isControlSlot (newSlot))
    {
        // A slot drives one target in the whole preset.
        for (const auto& other : getFlattenedChain())
            if (other != nullptr)
                other->removeCtrlBindings (other->ctrlBindings2, other->ctrlLock2, newSlot);

        const QorCtrlBinding wanted { newSlot, target, 0.0, 1.0 };
        const juce::ScopedLock lock (effect->ctrlLock2);
        auto* existing = std::find_if (effect->ctrlBindings2.begin(), effect->ctrlBindings2.end(),
                                       [target] (const QorCtrlBinding& b) { return b.target == target; });
        if (existing != effect->ctrlBindings2.end())
        {
            // A binding with a slot outside the commands' range is rewritten, never doubled; the
            // target is bound either way, so its mark is set.
            if (! (*existing == wanted))
                *existing = wanted;
            if (auto* param = effect->getParameter (rowCode))
                param->boundByList2 = true;
            else
                effect->onOffBoundByList2 = true;
        }
        else
        {
            effect->addCtrlBinding (effect->ctrlBindings2, effect->ctrlLock2, wanted);
        }
    }

    updateControllerNames();
    refreshSelectors (root.get());
}

void QorEffectsTree::refreshSelectors (juce::TreeViewItem* item)
{
    if (item == nullptr)
        return;

    if (auto* row = dynamic_cast<ParamTreeItem*> (item))
        if (auto* component = row->getComponent())
            component->updateSelector();

    for (int i = 0; i < item->getNumSubItems(); ++i)
        refreshSelectors (item->getSubItem (i));
}

juce::TreeViewItem* QorEffectsTree::findItemById (juce::TreeViewItem* item, const juce::String& id)
{
    if (item == nullptr)
        return nullptr;
    if (item->getUniqueName() == id)
        return item;

    const auto openness = item->getOpenness();
    item->setOpen (true);
    for (int i = 0; i < item->getNumSubItems(); ++i)
        if (auto* found = findItemById (item->getSubItem (i), id))
            return found;

    item->setOpenness (openness);
    return nullptr;
}

void QorEffectsTree::preselect()
{
    auto* found = findItemById (root.get(), makeItemId (initialEffectIndex, initialRow));
    if (found == nullptr || found == root.get())
        return;

    found->setSelected (true, true, juce::dontSendNotification);
    if (dynamic_cast<EffectTreeItem*> (found) != nullptr)
        found->setOpen (true);
}

QorMidiCtrlMappingSet* QorEffectsTree::getMappingSet() const
{
    auto* devices = editorManager.getDeviceManager();
    auto* midi = devices != nullptr ? devices->getMidiCtrlManager() : nullptr;
    return midi != nullptr ? midi->getMappingSet() : nullptr;
}

juce::String QorEffectsTree::getControllersText (int commandId) const
{
    return getControllersText (getMappingSet(), commandId);
}

juce::String QorEffectsTree::getControllersText (const QorMidiCtrlMappingSet* mappings, int commandId)
{
    juce::String text;
    if (mappings == nullptr)
        return text;

    for (const auto& ctrl : mappings->getCtrls (commandId))
    {
        if (text.isNotEmpty())
            text << "; ";
        text << describeCtrl (ctrl);
    }
    return text;
}

juce::String QorEffectsTree::describeCtrl (const QorMidiCtrl& ctrl)
{
    const auto* data = ctrl.message.getRawData();
    const int size = ctrl.message.getRawDataSize();
    const int status = size > 0 ? data[0] : 0;
    const int channel = status < 0xf0 ? (status & 0x0f) + 1 : 0;
    const int number = size > 1 ? data[1] : 0;

    const char* kind = "";
    if (ctrl.mode < 0x10)
        kind = "Kb";
    else if (ctrl.mode < 0x20)
        kind = "Bt";
    else if (ctrl.mode < 0x30)
        kind = "Sw";

    return "ch " + juce::String (channel) + ", # " + juce::String (number) + ", " + kind;
}

void QorEffectsTree::splitTwoLines (const juce::String& text, juce::String& first, juce::String& second)
{
    juce::StringArray pieces;
    pieces.addTokens (text, "\r\n", {});
    for (int i = pieces.size(); --i >= 0;)
        if (pieces[i].trim().isEmpty())
            pieces.remove (i);

    if (pieces.isEmpty())
        return;
    first = pieces[0];
    if (pieces.size() > 1)
        second = pieces[1];
}

void QorEffectsTree::setColumnWidths (int nameWidth, int controllerWidth)
{
    if (nameWidth == nameColumnWidth && controllerWidth == controllerColumnWidth)
        return;
    nameColumnWidth = nameWidth;
    controllerColumnWidth = controllerWidth;
    resized();
    // The rows place their selectors by the columns.
    for (int i = 0; i < getNumRowsInTree(); ++i)
        if (auto* row = dynamic_cast<ParamTreeItem*> (getItemOnRow (i)))
            if (auto* component = row->getComponent())
                component->resized();
}

void QorEffectsTree::followSelection (int effectIndex)
{
    if (auto* centre = editorManager.getCentreEditor())
    {
        if (auto* chain = centre->getChainEditor())
        {
            chain->setSelectedItemIdx (effectIndex, juce::sendNotificationAsync);
            chain->scrollToSelectedItem();
        }
    }
    if (preset != nullptr)
        preset->chainSelection = effectIndex;
}

juce::Image QorEffectsTree::getIconFor (const QorEffectInfo& effect) const
{
    auto* devices = editorManager.getDeviceManager();
    if (devices == nullptr || ! devices->isDeviceOpen())
        return {};
    auto device = devices->getDevice();
    auto catalogue = device != nullptr ? device->getEffectFactory() : nullptr;
    if (catalogue == nullptr)
        return {};
    auto icon = catalogue->getIconStrip (effect.typeId);
    return icon.isValid() ? icon : catalogue->getBlankIcon();
}

int QorEffectsTree::getEffectRowHeight()
{
    return juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
}

int QorEffectsTree::getParamRowHeight()
{
    return juce::roundToInt (getEffectRowHeight() * 1.25);
}

void QorEffectsTree::paint (juce::Graphics& g)
{
    if (auto* lf = cmn::getAppLookAndFeel())
        g.fillAll (lf->findColour (juce::ListBox::backgroundColourId, nullptr));
    else
        g.fillAll (getLookAndFeel().findColour (juce::ListBox::backgroundColourId));
}

//==============================================================================
QorEffectsTree::TopLevelItem::TopLevelItem (QorEffectsTree& owner) : tree (owner) {}

QorEffectsTree::TopLevelItem::~TopLevelItem() = default;

void QorEffectsTree::TopLevelItem::itemOpennessChanged (bool)
{
    tree.resized();
}

void QorEffectsTree::TopLevelItem::rebuildItems()
{
    std::unique_ptr<OpennessRestorer> restorer;
    if (getNumSubItems() > 0)
        restorer = std::make_unique<OpennessRestorer> (*this);

    clearSubItems();
    const auto effects = tree.getFlattenedChain();
    for (int i = 0; i < effects.size(); ++i)
    {
        const auto& effect = effects.getReference (i);
        if (effect == nullptr)
            continue;
        // Rows are open by default: adding one builds its parameter rows at once.
        addSubItem (new EffectTreeItem (tree, effect, tree.getIconFor (*effect), i));
    }
}

void QorEffectsTree::TopLevelItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildItems();
}

//==============================================================================
QorEffectsTree::EffectTreeItem::EffectTreeItem (QorEffectsTree& owner, std::shared_ptr<QorEffectInfo> effectToShow,
                                                juce::Image iconToShow, int index)
    : tree (owner), effect (std::move (effectToShow)), icon (std::move (iconToShow)), flatIndex (index)
{
}

QorEffectsTree::EffectTreeItem::~EffectTreeItem() = default;

juce::String QorEffectsTree::EffectTreeItem::getUniqueName() const
{
    return makeItemId (flatIndex, effectRow);
}

void QorEffectsTree::EffectTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (! isNowOpen)
    {
        clearSubItems();
    }
    else if (getNumSubItems() == 0 && effect != nullptr)
    {
        if (! effect->alwaysOn && effect->typeId != 0)
            addSubItem (new ParamTreeItem (tree, effect, flatIndex, onOffRow));
        for (size_t k = 0; k < effect->parameters.size(); ++k)
            if (parameterGetsRow (effect->parameters[k].get()))
                addSubItem (new ParamTreeItem (tree, effect, flatIndex, (int) k));
    }
    tree.resized();
}

int QorEffectsTree::EffectTreeItem::getItemHeight() const
{
    return getEffectRowHeight();
}

void QorEffectsTree::EffectTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* lf = cmn::getAppLookAndFeel();
    const int unitWidth = cmn::getLookAndFeelUnitWidth();
    const int margin = juce::jmin (width, unitWidth / 2);
    int x = margin;
    int w = width - margin;

    if (icon.isValid())
    {
        const int side = juce::jmin (w, height);
        g.setColour (juce::Colours::black);
        cmn::drawImageFitted (g, icon, juce::Rectangle<int> (margin, 0, side, height).toFloat(),
                              { 0, 0, icon.getWidth() / 2, icon.getHeight() });
        const int gap = juce::jmin (w - side, height / 3);
        x = margin + side + gap;
        w -= side + gap;
    }

    if (effect == nullptr || w <= 0)
        return;
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    g.setFont (lf != nullptr ? lf->boldFont : juce::Font (15.0f, juce::Font::bold));
    g.drawText (effect->name, x, 0, w, height, juce::Justification::centredLeft, true);
}

void QorEffectsTree::EffectTreeItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected)
        tree.followSelection (flatIndex);
}

//==============================================================================
QorEffectsTree::ParamTreeItem::ParamTreeItem (QorEffectsTree& owner, std::shared_ptr<QorEffectInfo> effectOfRow,
                                              int index, int code)
    : tree (owner), effect (std::move (effectOfRow)), flatIndex (index), rowCode (code)
{
}

QorEffectsTree::ParamTreeItem::~ParamTreeItem() = default;

juce::String QorEffectsTree::ParamTreeItem::getUniqueName() const
{
    return makeItemId (flatIndex, rowCode);
}

void QorEffectsTree::ParamTreeItem::itemOpennessChanged (bool)
{
    tree.resized();
}

int QorEffectsTree::ParamTreeItem::getItemHeight() const
{
    return getParamRowHeight();
}

std::unique_ptr<juce::Component> QorEffectsTree::ParamTreeItem::createItemComponent()
{
    auto made = std::make_unique<AssignComponent> (tree, *this);
    component = made.get();
    return made;
}

QorEffectsTree::AssignComponent* QorEffectsTree::ParamTreeItem::getComponent() const
{
    return dynamic_cast<AssignComponent*> (component.getComponent());
}

void QorEffectsTree::ParamTreeItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected)
        tree.followSelection (flatIndex);
}

//==============================================================================
QorEffectsTree::AssignComponent::AssignComponent (QorEffectsTree& owner, ParamTreeItem& row)
    : tree (owner), item (row), effect (row.getEffect()), rowCode (row.getRowCode())
{
    if (effect != nullptr && rowCode >= 0 && (size_t) rowCode < effect->parameters.size())
        parameter = effect->parameters[(size_t) rowCode];

    setComponentID (row.getUniqueName());
    // Clicks beside the selector fall through to the tree, which selects the row.
    setInterceptsMouseClicks (false, true);

    selector = std::make_unique<ControllerSelector> (row);
    updateSelector();
    addAndMakeVisible (*selector);
    selector->addListener (this);
}

QorEffectsTree::AssignComponent::~AssignComponent()
{
    selector->removeListener (this);
}

int QorEffectsTree::AssignComponent::findCurrentSlot() const
{
    return effect != nullptr ? firstSlotOfTarget (*effect, rowCode + 1) : -1;
}

void QorEffectsTree::AssignComponent::updateSelector()
{
    selector->clear (juce::dontSendNotification);
    const int current = findCurrentSlot();

    selector->addItem (TRANS ("(none)"), ControllerSelector::noneId);
    const auto& names = tree.getControllerNames();
    for (int slot = 0; slot < QorMidiCtrlManager::numControlSlots; ++slot)
    {
        auto text = QorMidiCtrlManager::getControlCommandName (slot);
        if (const auto it = names.find (slot); it != names.end())
            text << " - " << it->second;
        text << "\r\n" << tree.getControllersText (QorMidiCtrlManager::firstControlCommand + slot);
        selector->addItem (text, slot + 1);
    }
    selector->setSelectedId (current + 1, juce::dontSendNotification);

    juce::String display;
    if (current >= 0)
    {
        display = QorMidiCtrlManager::getControlCommandName (current);
        // A slot outside the commands' range has no controllers of its own.
        if (isControlSlot (current))
            display << "\r\n" << tree.getControllersText (QorMidiCtrlManager::firstControlCommand + current);
    }
    selector->setDisplayText (display);
}

juce::String QorEffectsTree::AssignComponent::getRowText() const
{
    return parameter != nullptr ? parameter->name : TRANS ("On/Off");
}

void QorEffectsTree::AssignComponent::paint (juce::Graphics& g)
{
    auto* lf = cmn::getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
    // The name column is measured from the window's edge, without the row's indent.
    g.drawFittedText (getRowText(), 4, 0, juce::jmax (0, tree.getNameColumnWidth() - 8), getHeight(),
                      juce::Justification::centredLeft, 1);
}

void QorEffectsTree::AssignComponent::resized()
{
    // The columns are given in the window's coordinates: the tree's own position there is
    // added back, so that a tree without a parent lays out as one at its place in a window.
    const auto origin = tree.getPosition();
    const int x1 = getLocalPoint (&tree, juce::Point<int> (tree.getNameColumnWidth(), 0) - origin).x;
    const int x2 = getLocalPoint (&tree, juce::Point<int> (tree.getNameColumnWidth() + tree.getControllerColumnWidth(), 0)
                                             - origin)
                       .x;
    const int w = getWidth();
    const int left = juce::jmin (w, x1);
    selector->setBounds (left + 4, 0, juce::jmax (0, juce::jmin (w - left, x2 - x1) - 8), getHeight());
}

void QorEffectsTree::AssignComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != selector.get())
        return;
    const int id = selector->getSelectedId();
    if (id == 0)
        return; // no item chosen: the selection was cleared by a refill
    const int newSlot = id == ControllerSelector::noneId ? -1 : id - 1;
    tree.assignController (effect, rowCode, newSlot);
}
} // namespace qor
