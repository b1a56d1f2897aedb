// The inline editors of data slots: the slot's current data object in the editor component of
// its kind (table, slider pack, audio file, filter graph, ring-buffer display), a small slot
// button whose menu switches the slot between its own object and the host's external ones, and
// a dashed frame with the slot number "#n" while an external object is used.
//
// A slot may switch its object on any thread (a script, undo, the menu); the editor only stores
// the new object then and rebuilds on the message thread. Everything else: message thread.
#pragma once

#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/core/Oscillators.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/look/ExternalDataIcons.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"
#include "ui/look/UiColours.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/displays/ComplexUiLaf.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

#include <mutex>

namespace radedodade
{
class ModulationSourceBaseComponent;
}

namespace radedodade::analyse::ui
{
class simple_osc_display;
class simple_fft_display;
class simple_gon_display;
} // namespace radedodade::analyse::ui

namespace radedodade::data::ui::pimpl
{

class editor_base : public RadedodadeExtraComponent<data::pimpl::dynamic_base>,
                    public vezu::ComplexDataUIBase::SourceListener
{
public:
    /** Registers with the slot's source announcer. */
    editor_base (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater);
    ~editor_base() override;
};

/** Everything of the slot editors that does not depend on the editor component's class. */
class slot_editor : public editor_base, public juce::Button::Listener
{
public:
    static constexpr int menuEditProperties = 9000;
    static constexpr int menuShowInBigPopup = 9001;   // offered, but it opens nothing here
    static constexpr int nodeTableDisplaySetting = 3; // given to every table editor it shows
    /** The frame and slot number of a shared slot: the engine's first interface colour. */
    static juce::Colour getFrameColour()
    {
        return juce::Colour (vezu::UiColours::first).withAlpha ((juce::uint8) 0xe6);
    }

    /** "Table", "SliderPack", "AudioFile", "Filter", "DisplayBuffer" by the object's class, else
        empty. */
    static juce::String getKindName (const vezu::ComplexDataUIBase* d);

    ~slot_editor() override;

    /** The menu texts: "Embedded", one per external slot of the kind, "Add new external ...". */
    juce::StringArray getSlotMenuItems() const;

    /** The slot menu, its items ticked by the slot's index. */
    juce::PopupMenu createSlotMenu() const;

    /** The slot button's click: the menu at the button, its choice applied once it closes. */
    void showSlotMenu();

    /** What choosing menu item r does (0: nothing). */
    void performSlotMenuResult (int r);

    /** The slot button's state follows the slot's index. */
    void updateSlotButton();

    /** Replaces the editor component for the current data object (nothing without one). */
    virtual void recreateEditorComponent() = 0;

    juce::Component* getEditorComponent() const noexcept { return editorComponent.get(); }
    juce::Component* getDragSource() const noexcept { return dragSource.get(); }
    vezu::VezuShapeButton& getSlotButton() noexcept { return slotButton; }
    complex_ui_laf& getLookAndFeelOfData() noexcept { return laf; }
    const juce::Path& getFrameOutline() const noexcept { return outlinePath; }

    /** The object the editor shows (or will, after the posted rebuild). */
    vezu::ComplexDataUIBase* getCurrentData() const;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    /** Any thread: keeps the new object for the rebuild it posts. */
    void onSourceChanged (vezu::ComplexDataUIBase* oldSource, vezu::ComplexDataUIBase* newSource) override;

    /** Opens the properties of the ring buffer as JSON next to target (500 x 400). Applied
        values go to the buffer's property object only: the slot's tree is not written, so they
        are not saved with the network (the row editor stores its choices). Nothing outside a
        floating tile. */
    static juce::Component* showPropertyEditor (vezu::SimpleRingBuffer& rb, juce::Component& target);

    /** The value the JSON popup applies, written as the popup does. */
    static void applyProperties (vezu::SimpleRingBuffer& rb, const juce::var& properties);

protected:
    slot_editor (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater, bool withDragSource);

    /** The common part of the rebuild: the component takes the data, its look and the updater. */
    void installEditorComponent (juce::Component* c, vezu::ComplexDataUIBase* d);

    /** The size of the editor component's kind (its defined size, or 512 x 130). */
    void setInitialSize();

    /** The dashed frame around the editor component's bounds (none without a component). */
    void updateFrameOutline();

    // First, so that it outlives the slot button drawn through it.
    complex_ui_laf laf;

    diza::ExternalDataIconFactory pathFactory;
    vezu::VezuShapeButton slotButton;
    juce::Path outlinePath;
    vezu::PooledUIUpdater* updater;

    std::unique_ptr<juce::Component> editorComponent;
    std::unique_ptr<juce::Component> dragSource;
    float lastDisplayScale = 1.0f;

private:
    const juce::String kindName;

    // Written by whichever thread switched the slot, read on the message thread.
    mutable std::mutex dataLock;
    juce::WeakReference<vezu::ComplexDataUIBase> shownData;

    JUCE_DECLARE_WEAK_REFERENCEABLE (slot_editor)
};

/** One member of the family: DynamicType the slot class, DataType the object class,
    ComponentType the editor component, hasDragHandle with a modulation drag source. */
template <class DynamicType, class DataType, class ComponentType, bool hasDragHandle> class editorT : public slot_editor
{
public:
    editorT (vezu::PooledUIUpdater* updater, data::pimpl::dynamic_base* slot);
    ~editorT() override;

    void recreateEditorComponent() override;
};

using table_editor = editorT<data::pimpl::table, vezu::Table, vezu::TableEditor, false>;
using table_editor_with_mod = editorT<data::pimpl::table, vezu::Table, vezu::TableEditor, true>;
using sliderpack_editor = editorT<data::dynamic::sliderpack, vezu::SliderPackData, vezu::SliderPack, false>;
using sliderpack_editor_with_mod = editorT<data::dynamic::sliderpack, vezu::SliderPackData, vezu::SliderPack, true>;
using audiofile_editor =
    editorT<data::dynamic::audiofile, vezu::MultiChannelAudioBuffer, vezu::XYZMultiChannelAudioBufferEditor, false>;
using audiofile_editor_with_mod =
    editorT<data::dynamic::audiofile, vezu::MultiChannelAudioBuffer, vezu::XYZMultiChannelAudioBufferEditor, true>;
using filter_editor = editorT<data::pimpl::filter, vezu::FilterDataObject, vezu::FilterGraph, false>;
using displaybuffer_editor =
    editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::RingBufferComponentBase, false>;
using displaybuffer_editor_with_mod =
    editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::RingBufferComponentBase, true>;
using ahdsr_editor = editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::AhdsrGraph, false>;
using flex_ahdsr_editor = editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::FlexAhdsrGraph, false>;
using osc_display_editor =
    editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, vezu::OscillatorDisplayProvider::osc_display, false>;
using simple_osc_editor =
    editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, analyse::ui::simple_osc_display, false>;
using simple_fft_editor =
    editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, analyse::ui::simple_fft_display, false>;
using simple_gon_editor =
    editorT<data::dynamic::displaybuffer, vezu::SimpleRingBuffer, analyse::ui::simple_gon_display, false>;

/** A row of combo boxes, one per property of the display buffer's property object, each
    offering "1" and "2"; a choice is written into the slot's tree, which hands it to the buffer
    and keeps it with the network. */
class RingBufferPropertyEditor : public juce::Component
{
public:
    class Item;

    /** No items when the slot's data object has no property object. context is kept for the
        embedder. */
    RingBufferPropertyEditor (data::dynamic::displaybuffer* slot, void* context);
    ~RingBufferPropertyEditor() override;

    /** The items left to right, each at its own width while there is room. */
    void resized() override;

    int getNumItems() const noexcept { return items.size(); }
    Item* getItem (int index) const noexcept { return items[index]; }
    void* getContext() const noexcept { return context; }

private:
    juce::WeakReference<data::dynamic::displaybuffer> slot;
    void* context = nullptr;
    juce::OwnedArray<Item> items;
};

/** The property's name on the left, its combo box on the right. */
class RingBufferPropertyEditor::Item : public juce::Component, public juce::ComboBox::Listener
{
public:
    Item (data::dynamic::displaybuffer* slot, const juce::Identifier& id, const juce::StringArray& choices,
          const juce::String& currentValue);
    ~Item() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Writes the chosen text into the slot's tree. */
    void comboBoxChanged (juce::ComboBox*) override;

    const juce::Identifier& getPropertyId() const noexcept { return id; }
    juce::ComboBox& getComboBox() noexcept { return comboBox; }

private:
    int getLabelWidth() const;

    juce::Font font;
    juce::Identifier id;
    vezu::RadedodadeComboBoxLookAndFeel comboLookAndFeel;
    juce::ComboBox comboBox;
    juce::WeakReference<data::dynamic::displaybuffer> slot;
};

/** The editor of the slot's kind (filters never with a drag source); null for other kinds. */
juce::Component* createSlotEditor (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater,
                                   bool withDragSource);

/** Makes nodes with data slots, and compiled nodes with data, show these editors. */
void registerDataSlotEditors();

} // namespace radedodade::data::ui::pimpl
