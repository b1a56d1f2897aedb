#include "ui/radedodade/displays/DataSlotEditor.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/data/OpaqueNodeDataHolder.h"
#include "radedodade/data/SlotEditorFactory.h"
#include "ui/complexdata/AnalyserDisplays.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/complexdata/OscillatorDisplay.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/JSONEditor.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/displays/OpaqueNodeDataEditor.h"

namespace radedodade::data::ui::pimpl
{

namespace
{
using DataKind = diza::ExternalData::DataType;

DataKind slotEditorKindOf (const vezu::ComplexDataUIBase* d)
{
    // First match wins: a slider pack is no table here.
    if (dynamic_cast<const vezu::SliderPackData*> (d) != nullptr)
        return DataKind::SliderPack;
    if (dynamic_cast<const vezu::Table*> (d) != nullptr)
        return DataKind::Table;
    if (dynamic_cast<const vezu::MultiChannelAudioBuffer*> (d) != nullptr)
        return DataKind::AudioFile;
    if (dynamic_cast<const vezu::FilterDataObject*> (d) != nullptr)
        return DataKind::Filter;
    if (dynamic_cast<const vezu::SimpleRingBuffer*> (d) != nullptr)
        return DataKind::DisplayBuffer;

    return DataKind::numDataTypes;
}

diza::ExternalDataHolder* slotEditorHolderOf (data::pimpl::dynamic_base* slot)
{
    auto* n = slot != nullptr ? slot->getOwnerNode() : nullptr;
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    return network != nullptr ? network->getExternalDataHolder() : nullptr;
}
} // namespace

//==============================================================================
editor_base::editor_base (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (slot, updater)
{
    if (slot != nullptr)
        slot->getSourceAnnouncer().addSourceListener (this);
}

editor_base::~editor_base()
{
    if (auto* slot = getObject())
        slot->getSourceAnnouncer().removeSourceListener (this);
}

//==============================================================================
// The name as written ("SliderPack"), not in lower case: the icon factory's own description keys
// its icons by the data types' singular ids, and the inline editors' description names the
// button so; the data slot editors' summary asks for "sliderpack".
juce::String slot_editor::getKindName (const vezu::ComplexDataUIBase* d)
{
    const auto kind = slotEditorKindOf (d);
    return kind == DataKind::numDataTypes ? juce::String() : diza::ExternalData::getDataTypeName (kind, false);
}

slot_editor::slot_editor (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* u, bool withDragSource)
    : editor_base (slot, u),
      slotButton (getKindName (slot != nullptr ? slot->getLinkedData() : nullptr), this, pathFactory), updater (u),
      kindName (getKindName (slot != nullptr ? slot->getLinkedData() : nullptr))
{
    // Made here, so the posted rebuilds of other threads only copy it.
    masterReference.getSharedPointer (this);

    slotButton.setLookAndFeel (&laf);
    addAndMakeVisible (slotButton);
    updateSlotButton();

    {
        const std::lock_guard<std::mutex> sl (dataLock);
        shownData = slot != nullptr ? slot->getLinkedData() : nullptr;
    }

    if (withDragSource)
    {
        dragSource = std::make_unique<ModulationSourceBaseComponent> (u);
        addAndMakeVisible (*dragSource);
    }
}

slot_editor::~slot_editor()
{
    masterReference.clear();
    dragSource = nullptr;
    editorComponent = nullptr;
}

vezu::ComplexDataUIBase* slot_editor::getCurrentData() const
{
    const std::lock_guard<std::mutex> sl (dataLock);
    return shownData.get();
}

void slot_editor::setInitialSize()
{
    if (auto* ds = dynamic_cast<vezu::ComponentWithDefinedSize*> (editorComponent.get()))
    {
        const auto b = ds->getFixedBounds();
        setSize (b.getWidth(), b.getHeight());
    }
    else
    {
        setSize (512, 130);
    }
}

void slot_editor::installEditorComponent (juce::Component* c, vezu::ComplexDataUIBase* d)
{
    editorComponent.reset (c);

    if (c == nullptr)
        return;

    if (auto* eb = dynamic_cast<vezu::ComplexDataUIBase::EditorBase*> (c))
    {
        eb->setComplexDataUIBase (d);
        // Each component its own, dying with it: the node editors' own description gives it so;
        // the network core's summary has the whole data editor share the one its slot button uses.
        eb->setSpecialLookAndFeel (new complex_ui_laf(), true);
    }

    d->setGlobalUIUpdater (updater);
    addAndMakeVisible (*c);
    updateSlotButton();

    if (auto* te = dynamic_cast<vezu::TableEditor*> (c))
        te->setDisplaySetting (nodeTableDisplaySetting);

    if (getWidth() > 0 && getHeight() > 0)
    {
        resized();
        repaint();
    }
}

void slot_editor::updateSlotButton()
{
    auto* slot = getObject();
    const bool external = slot != nullptr && slot->readIndexProperty() != -1 && slot->getSlotTree().isValid();

    if (slotButton.getToggleState() != external)
        slotButton.setToggleStateAndUpdateIcon (external);
}

void slot_editor::onSourceChanged (vezu::ComplexDataUIBase*, vezu::ComplexDataUIBase* newSource)
{
    {
        const std::lock_guard<std::mutex> sl (dataLock);
        shownData = newSource;
    }

    juce::MessageManager::callAsync (
        [safe = juce::WeakReference<slot_editor> (this)]
        {
            if (auto* e = safe.get())
                e->recreateEditorComponent();
        });
}

void slot_editor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int a = juce::jmin (w, 28), r = juce::jmin (h, 28);

    if (dragSource != nullptr && dragSource->isVisible())
    {
        slotButton.setBounds (w - a + 3, h - r + 3, juce::jmax (0, a - 6), juce::jmax (0, r - 6));

        const int d =
            dynamic_cast<ModulationSourceBaseComponent*> (dragSource.get()) != nullptr ? juce::jmin (w - a, 28) : 0;
        dragSource->setBounds (d + 2, h - r + 2, juce::jmax (0, w - a - d - 4), juce::jmax (0, r - 4));

        int above = h - r;
        above -= juce::jmin (above, 10);
        const int t = juce::jmin (above, 3);

        if (editorComponent != nullptr)
            editorComponent->setBounds (0, t, w, above - t);
    }
    else
    {
        const int b = juce::jmin (w - a, 28);
        slotButton.setBounds (w - b + 3, h - r + 3, juce::jmax (0, b - 6), juce::jmax (0, r - 6));

        const int t = juce::jmin (h, 3);

        if (editorComponent != nullptr)
            editorComponent->setBounds (a, t, juce::jmax (0, w - a - b), h - t);
    }

    updateFrameOutline();
}

void slot_editor::updateFrameOutline()
{
    outlinePath.clear();

    if (editorComponent != nullptr)
    {
        juce::Path p;
        p.addRectangle (editorComponent->getBounds().toFloat());
        const float dashes[] = { 3.0f, 2.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (outlinePath, p, dashes, 2);
    }
}

void slot_editor::paintOverChildren (juce::Graphics& g)
{
    auto* slot = getObject();

    if (slot == nullptr || !slot->getSlotTree().isValid())
        return;

    const int index = slot->readIndexProperty();

    if (index == -1)
        return;

    g.setColour (getFrameColour());
    // The default font, not bold: the slot editor's own description gives it so; the editors'
    // summary says bold, which holds only for the AHDSR graph's own overlay.
    g.setFont (juce::Font (14.0f));
    g.fillPath (outlinePath);

    const auto area = editorComponent != nullptr ? editorComponent->getBounds() : juce::Rectangle<int>();
    g.drawText ("#" + juce::String (index + 1), area.reduced (5).withWidth (juce::jmax (0, area.getWidth() - 10)),
                juce::Justification::topLeft, true);
}

void slot_editor::timerCallback()
{
    auto* nc = findParentComponentOfClass<NodeComponent>();

    if (nc == nullptr)
        return;

    auto* n = nc->getNode();
    const auto c = n != nullptr ? n->getColour() : juce::Colours::transparentBlack;

    if (editorComponent != nullptr)
        editorComponent->setColour (0xff123532, c);

    if (dragSource != nullptr)
        dragSource->setColour (1, c);

    const auto s = juce::Component::getApproximateScaleFactorForComponent (this);

    if (s != lastDisplayScale)
    {
        lastDisplayScale = s;

        if (editorComponent != nullptr)
            editorComponent->resized();
    }
}

juce::StringArray slot_editor::getSlotMenuItems() const
{
    juce::StringArray items{ "Embedded" };
    auto* slot = getObject();

    if (auto* holder = slotEditorHolderOf (slot); holder != nullptr && kindName.isNotEmpty())
    {
        const int n = holder->getNumDataObjects (slot->getDataType());

        for (int i = 1; i <= n; ++i)
            items.add ("External " + kindName + " Slot #" + juce::String (i));

        items.add ("Add new external " + kindName);
    }

    return items;
}

juce::PopupMenu slot_editor::createSlotMenu() const
{
    juce::PopupMenu m;
    auto* slot = getObject();
    const int current = slot != nullptr && slot->getSlotTree().isValid() ? slot->readIndexProperty() : -1;
    const auto items = getSlotMenuItems();

    for (int k = 1; k <= items.size(); ++k)
        m.addItem (k, items[k - 1], true, k - 2 == current);

    const auto kind = slot != nullptr ? slot->getDataType() : DataKind::numDataTypes;

    if (kind == DataKind::DisplayBuffer)
    {
        m.addSeparator();
        m.addItem (menuEditProperties, "Edit Properties");
        m.addItem (menuShowInBigPopup, "Show in big popup");
    }
    else if (kind == DataKind::FilterCoefficients)
    {
        m.addSeparator();
        m.addItem (menuShowInBigPopup, "Show in big popup");
    }

    return m;
}

void slot_editor::performSlotMenuResult (int r)
{
    auto* slot = getObject();

    if (r == 0 || r == menuShowInBigPopup || slot == nullptr)
        return;

    if (r == menuEditProperties)
    {
        if (auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (getCurrentData()))
            showPropertyEditor (*rb, slotButton);

        return;
    }

    auto* node = slot->getOwnerNode();
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto tree = slot->getSlotTree();

    if (network == nullptr || !tree.isValid())
        return;

    {
        // The audio thread skips the network's blocks while the slot changes its object.
        const vezu::SimpleReadWriteLock::ScopedWriteLock sl (network->getNetworkLock());
        auto& errors = network->getErrorHandler();
        errors.removeError (node, Error::BufferUsedMultipleTimes);

        try
        {
            tree.setProperty (PropertyIds::Index, r - 2, node->getUndoManager());
        }
        catch (const Error& e)
        {
            errors.addError (node, e);
        }
    }

    if (auto* nc = findParentComponentOfClass<NodeComponent>())
        nc->repaint();
}

void slot_editor::buttonClicked (juce::Button*)
{
    showSlotMenu();
}

void slot_editor::showSlotMenu()
{
    auto m = createSlotMenu();
    auto laf = std::make_shared<vezu::PopupLookAndFeel>();
    m.setLookAndFeel (laf.get());

    // The choice is applied after the menu is gone, with no modal loop inside the click: a
    // modal loop runs the host's events inside it, and the slot (and this editor) may be
    // rebuilt before it returns.
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&slotButton),
                     [safe = juce::WeakReference<slot_editor> (this), laf] (int r)
                     {
                         if (auto* e = safe.get())
                             e->performSlotMenuResult (r);
                     });
}

void slot_editor::applyProperties (vezu::SimpleRingBuffer& rb, const juce::var& properties)
{
    auto* o = properties.getDynamicObject();

    if (o == nullptr || rb.getPropertyObject() == nullptr)
        return;

    for (const auto& p : o->getProperties())
        if (rb.getPropertyObject()->getProperty (p.name) != p.value)
            rb.setProperty (p.name, p.value);
}

juce::Component* slot_editor::showPropertyEditor (vezu::SimpleRingBuffer& rb, juce::Component& target)
{
    auto props = rb.getPropertyObject();

    if (props == nullptr)
        return nullptr;

    auto* tile = target.findParentComponentOfClass<vezu::FloatingTile>();
    auto* root = tile != nullptr ? tile->getRootFloatingTile() : nullptr;

    if (root == nullptr)
        return nullptr;

    auto* o = new juce::DynamicObject();

    for (const auto& id : props->getPropertyList())
        o->setProperty (id, props->getProperty (id));

    auto* editor = new vezu::JSONEditor (juce::var (o));
    editor->makeEditable();
    editor->setName ("Edit Properties");
    editor->setSize (500, 400);
    editor->setCallback (
        [buffer = vezu::SimpleRingBuffer::Ptr (&rb)] (const juce::var& v)
        {
            if (v.getDynamicObject() != nullptr)
                applyProperties (*buffer, v);
        });

    root->showPopupForComponent (editor, &target, { target.getWidth(), target.getHeight() / 2 });
    return editor;
}

//==============================================================================
namespace
{
template <class ComponentType> juce::Component* makeSlotEditorComponent (vezu::ComplexDataUIBase* d)
{
    if constexpr (std::is_same_v<ComponentType, vezu::RingBufferComponentBase>)
    {
        auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (d);
        return rb != nullptr ? vezu::ComplexDataEditors::createEditorFor (rb) : nullptr;
    }
    else if constexpr (std::is_same_v<ComponentType, vezu::FilterGraph>)
    {
        juce::ignoreUnused (d);
        return new vezu::FilterGraph (0);
    }
    else
    {
        juce::ignoreUnused (d);
        return new ComponentType();
    }
}
} // namespace

template <class DynamicType, class DataType, class ComponentType, bool hasDragHandle>
editorT<DynamicType, DataType, ComponentType, hasDragHandle>::editorT (vezu::PooledUIUpdater* u,
                                                                       data::pimpl::dynamic_base* slot)
    : slot_editor (slot, u, hasDragHandle)
{
    recreateEditorComponent();
    setInitialSize();
}

template <class DynamicType, class DataType, class ComponentType, bool hasDragHandle>
editorT<DynamicType, DataType, ComponentType, hasDragHandle>::~editorT() = default;

template <class DynamicType, class DataType, class ComponentType, bool hasDragHandle>
void editorT<DynamicType, DataType, ComponentType, hasDragHandle>::recreateEditorComponent()
{
    auto* d = getCurrentData();

    if (d == nullptr)
        return;

    installEditorComponent (makeSlotEditorComponent<ComponentType> (d), d);
}

template class editorT<data::pimpl::table, vezu::Table, vezu::TableEditor, false>;
template class editorT<data::pimpl::table, vezu::Table, vezu::TableEditor, true>;
template class editorT<data::dynamic::sliderpack, vezu::SliderPackData, vezu::SliderPack, false>;
template class editorT<data::dynamic::sliderpack, vezu::SliderPackData, vezu::SliderPack, true>;
template class editorT<data::dynamic::audiofile, vezu::MultiChannelAudioBuffer, vezu::XYZMultiChannelAudioBufferEditor,
                       false>;
template class editorT<data::dynamic::audiofile, vezu::MultiChannelAudioBuffer, vezu::XYZMultiChannelAudioBufferEditor,
                       true>;
template class editorT<data::pimpl::filter, vezu::FilterDataObject, vezu::FilterGraph, false>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::RingBufferComponentBase, false>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::RingBufferComponentBase, true>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::AhdsrGraph, false>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::FlexAhdsrGraph, false>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer,
                       vezu::OscillatorDisplayProvider::osc_display, false>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, analyse::ui::simple_osc_display, false>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, analyse::ui::simple_fft_display, false>;
template class editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, analyse::ui::simple_gon_display, false>;

//==============================================================================
juce::Component* createSlotEditor (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* u, bool withDragSource)
{
    if (slot == nullptr)
        return nullptr;

    switch (slot->getDataType())
    {
    case DataKind::Table:
        return withDragSource ? static_cast<juce::Component*> (new table_editor_with_mod (u, slot))
                              : new table_editor (u, slot);
    case DataKind::SliderPack:
        return withDragSource ? static_cast<juce::Component*> (new sliderpack_editor_with_mod (u, slot))
                              : new sliderpack_editor (u, slot);
    case DataKind::AudioFile:
        return withDragSource ? static_cast<juce::Component*> (new audiofile_editor_with_mod (u, slot))
                              : new audiofile_editor (u, slot);
    case DataKind::Filter:
        return new filter_editor (u, slot);
    case DataKind::DisplayBuffer:
        return withDragSource ? static_cast<juce::Component*> (new displaybuffer_editor_with_mod (u, slot))
                              : new displaybuffer_editor (u, slot);
    case DataKind::numDataTypes:
    case DataKind::ConstantLookup:
    default:
        return nullptr;
    }
}

//==============================================================================
RingBufferPropertyEditor::RingBufferPropertyEditor (data::dynamic::displaybuffer* s, void* c) : slot (s), context (c)
{
    auto* rb = s != nullptr ? dynamic_cast<vezu::SimpleRingBuffer*> (s->getLinkedData()) : nullptr;
    auto props = rb != nullptr ? rb->getPropertyObject() : nullptr;

    if (props == nullptr)
        return;

    for (const auto& id : props->getPropertyList())
        addAndMakeVisible (
            items.add (new Item (s, id, juce::StringArray ({ "1", "2" }), props->getProperty (id).toString())));
}

RingBufferPropertyEditor::~RingBufferPropertyEditor() = default;

void RingBufferPropertyEditor::resized()
{
    int x = 0;

    for (auto* item : items)
    {
        const auto w = juce::jlimit (0, juce::jmax (0, getWidth() - x), item->getWidth());
        item->setBounds (x, 0, w, getHeight());
        x += w;
    }
}

RingBufferPropertyEditor::Item::Item (data::dynamic::displaybuffer* s, const juce::Identifier& propertyId,
                                      const juce::StringArray& choices, const juce::String& currentValue)
    : font (vezu::EmbeddedTypefaces::getUIFont (false, 14.0f).withHeight (13.0f)), id (propertyId), slot (s)
{
    comboBox.setLookAndFeel (&comboLookAndFeel);
    comboBox.addListener (this);
    comboBox.addItemList (choices, 1);
    comboBox.setText (currentValue, juce::dontSendNotification);
    comboBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xffdadada));
    addAndMakeVisible (comboBox);
    setSize (getLabelWidth() + 70, 28);
}

RingBufferPropertyEditor::Item::~Item()
{
    comboBox.removeListener (this);
    comboBox.setLookAndFeel (nullptr);
}

int RingBufferPropertyEditor::Item::getLabelWidth() const
{
    return juce::roundToInt (font.getStringWidthFloat (id.toString())) + 10;
}

void RingBufferPropertyEditor::Item::resized()
{
    const auto labelWidth = juce::jmin (getLabelWidth(), getWidth());
    comboBox.setBounds (labelWidth + 1, 1, juce::jmax (0, getWidth() - labelWidth - 2),
                        juce::jmax (0, getHeight() - 2));
}

void RingBufferPropertyEditor::Item::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.drawText (id.toString(), 0, 0, juce::jmin (comboBox.getX(), getWidth()), getHeight(),
                juce::Justification::centred, true);
}

void RingBufferPropertyEditor::Item::comboBoxChanged (juce::ComboBox*)
{
    auto* s = slot.get();

    if (s == nullptr)
        return;

    auto tree = s->getSlotTree();
    auto* node = s->getOwnerNode();

    if (tree.isValid())
        tree.setProperty (id, comboBox.getText(), node != nullptr ? node->getUndoManager() : nullptr);
}

void registerDataSlotEditors()
{
    data::pimpl::slot_editor_factory::set (&createSlotEditor);
    OpaqueNodeDataHolder::setEditorFactory (
        [] (OpaqueNodeDataHolder* h, vezu::PooledUIUpdater* u, bool withDragSource) -> juce::Component*
        { return new OpaqueNodeDataHolder::Editor (h, u, withDragSource); });
}

} // namespace radedodade::data::ui::pimpl
