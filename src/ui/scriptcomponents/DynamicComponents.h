// The on-screen components of a dynamic container: the base every component type derives from
// (it follows its node's properties, shows its value from the values tree, creates the
// components of child nodes through the data's factory and carries out refresh requests), the
// root bound to the whole tree, the value widgets (button, combo box, label, slider) that
// wrap the engine's own widgets, the markdown text box, panels, flex boxes, floating tiles, the
// drag container whose children the user reorders, and the editors of module data.
// Under a style-sheet root each component keeps its sheet, with its node's properties as
// variables.
//
// Threads: message thread only. The trees may change elsewhere; the listeners deliver here.
#pragma once

#include "control/ControlledObject.h"
#include "scripting/content/DynamicContainerData.h"
#include "ui/complexdata/MultiChannelAudioBufferDisplay.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/css/StyleSheet.h"
#include "ui/css/FlexboxViewport.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"
#include "ui/scriptcomponents/BorderPanel.h"
#include "ui/widgets/HiToggleButton.h"
#include "ui/widgets/MultilineLabel.h"
#include "ui/widgets/SliderModifiers.h"
#include "ui/widgets/SubmenuComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace vezu
{

class FilmstripLookAndFeel;
class FloatingTile;

namespace dyncomp
{

/** Gives the factory's entries their component classes (once; later calls do nothing). */
void registerComponentTypes();

class Base : public juce::Component, public juce::ReferenceCountedObject, public NodeView
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Base>;

    /** The JUCE colour ids the four colour properties set on the widget. */
    enum ColourIds
    {
        bgColourId = (int) 0xFF123535,
        itemColourId = (int) 0xFF123533,
        itemColour2Id = (int) 0xFF123534,
        textColourId = (int) 0xFF123536
    };

    Base (Data& data, const juce::ValueTree& node);
    ~Base() override;

    static const juce::Array<juce::Identifier>& getWatchedPropertyIds();
    static const juce::Array<juce::Identifier>& getStyleVariableIds();

    /** Shows a value in the widget without reporting it back. */
    virtual void updateValue (const juce::var& newValue) = 0;
    virtual void childAddedOrRemoved (const juce::ValueTree& child, bool wasAdded);
    virtual void updatePosition (const juce::Identifier&, const juce::var&);
    virtual void addOrRemoveChild (Base* child, bool add);
    virtual void setChildBounds (Base* child, juce::Rectangle<int> bounds);
    virtual void setChildVisible (Base* child, bool visible);

    /** True when the widget is the first child and this component only holds it. */
    virtual bool isWrapper() const = 0;
    virtual void refresh (Data::RefreshType type, bool recursive);
    virtual void updateColours();

    /** The values tree's entry for the id, else the node's "defaultValue", else void. */
    juce::var getValue() const;
    juce::Identifier getId() const { return getIdOf (node); }
    juce::var getPropertyOrDefault (const juce::Identifier& id) const;
    const juce::ValueTree& getNode() const noexcept override { return node; }
    Data& getData() const noexcept { return *data; }

    /** The sheet its style-sheet root gives this component, with the node's properties as
        variables; null outside a root or when no rule applies. */
    simple_css::StyleSheet::Ptr getStyleSheet() const { return styleSheet; }

    /** Writes the bounds into the node's position properties (no undo). */
    void writePositionToData (juce::Rectangle<int> bounds);

    /** What a user edit writes: Data::setValue with the node's "useUndoManager". */
    void writeValue (const juce::var& newValue);

    /** The widget: the first child of a wrapper, else this component. */
    juce::Component* getInnerComponent();

    int getNumDynamicChildren() const noexcept { return children.size(); }
    Base* getDynamicChild (int index) const { return children[index].get(); }

    static juce::var toStyleValue (const juce::Identifier& id, const juce::var& value);

protected:
    /** Component types call it once their widget is the first child. */
    void initialiseWrappedComponent();

    void onPropertyUpdate (const juce::Identifier& id, const juce::var& value);
    void updateStyleVariables (const juce::Identifier&, const juce::var&);

    /** Takes the sheet anew after the widget's selectors or inline style changed. */
    void restyle();
    void addChild (Base* child);

    Data::Ptr data;
    juce::ValueTree node, values;
    simple_css::StyleSheet::Ptr styleSheet;

private:
    valuetree::PropertyListener propertyListener, positionListener, valueListener, styleListener;
    valuetree::ChildListener childListener;
    juce::ReferenceCountedArray<Base> children;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Base)
    JUCE_DECLARE_NON_COPYABLE (Base)
};

/** The component of the tree's root node; its owner sizes it. */
class Root final : public Base
{
public:
    explicit Root (Data& data);

    /** The sheet's background over the whole area; nothing without a sheet. */
    void paint (juce::Graphics& g) override;
    void updateValue (const juce::var&) override {}
    void updatePosition (const juce::Identifier&, const juce::var&) override {}
    bool isWrapper() const override { return false; }
};

/** A component type showing one engine widget as its first child, filling it. */
template <class T> class WrapperBase : public Base
{
public:
    WrapperBase (Data& d, const juce::ValueTree& n) : Base (d, n), widget (n["id"].toString())
    {
        addAndMakeVisible (widget, -1);

        if constexpr (std::is_base_of_v<juce::SettableTooltipClient, T>)
            widget.setTooltip (n["tooltip"].toString());
    }

    ~WrapperBase() override { propertyListener.stopListening(); }

    void resized() override { widget.setBounds (getLocalBounds()); }
    bool isWrapper() const override { return true; }

    virtual void propertyChanged (const juce::Identifier& id, const juce::var& value) = 0;

    T& getWrappedWidget() noexcept { return widget; }

protected:
    /** Follows the ids asynchronously; each arrives once with its current value first. */
    void attachPropertyListener (const juce::Array<juce::Identifier>& ids)
    {
        propertyListener.keepLastValuePerProperty (true);
        propertyListener.setCallback (node, ids, valuetree::DeliveryMode::Asynchronous,
                                      [this] (const juce::Identifier& id, const juce::var& v)
                                      { propertyChanged (id, v); });
    }

    T widget;
    valuetree::PropertyListener propertyListener;
};

class Button final : public WrapperBase<MomentaryToggleButton>
{
public:
    Button (Data& data, const juce::ValueTree& node);

    void updateValue (const juce::var& newValue) override;
    void propertyChanged (const juce::Identifier& id, const juce::var& value) override;

private:
    void clicked();
};

class ComboBox final : public WrapperBase<SubmenuComboBox>
{
public:
    ComboBox (Data& data, const juce::ValueTree& node);

    void updateValue (const juce::var& newValue) override;
    void propertyChanged (const juce::Identifier& id, const juce::var& value) override;
};

class Label final : public WrapperBase<MultilineLabel>,
                    private juce::Timer,
                    private juce::Label::Listener,
                    private juce::TextEditor::Listener
{
public:
    Label (Data& data, const juce::ValueTree& node);
    ~Label() override;

    void updateValue (const juce::var& newValue) override;
    void propertyChanged (const juce::Identifier& id, const juce::var& value) override;

private:
    void timerCallback() override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor& editor) override;
    void editorHidden (juce::Label*, juce::TextEditor& editor) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    juce::String pendingText;

    // What the pause last wrote: editing that ends on it writes nothing more.
    juce::String lastWrittenText;
    bool hasWrittenDuringEdit = false;
};

/** Markdown text whose "height" property follows the rendered text (with the margin and
    padding of the display's sheet under a style-sheet root). */
class TextBox final : public WrapperBase<SimpleMarkdownDisplay>
{
public:
    TextBox (Data& data, const juce::ValueTree& node);
    ~TextBox() override;

    void resized() override;
    void updateValue (const juce::var&) override {}
    void propertyChanged (const juce::Identifier& id, const juce::var& value) override;

    bool isTextPending() const noexcept { return textPending; }
    simple_css::StyleSheet::Ptr getDisplaySheet() const { return displaySheet; }

private:
    /** The display's sheet and markdown style from the root, when there is one. */
    void updateDisplayStyle();

    /** The local area inside the sheet's margin and padding. */
    juce::Rectangle<int> getDisplayArea() const;

    /** The "height" for a text of that height: with a sheet, its margin and padding around it. */
    juce::var getHeightForText (float textHeight) const;

    simple_css::StyleSheet::Ptr displaySheet;

    // A text that arrives before the box has a size is shown at the next resize.
    bool textPending = false;
    bool placingAfterText = false;
};

/** A border panel replaying what the node's graphics object recorded, with the node's "text"
    drawn over it by the component's sheet. */
class Panel final : public Base
{
public:
    Panel (Data& data, const juce::ValueTree& node);
    ~Panel() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override { panel.setBounds (getLocalBounds()); }
    void updateValue (const juce::var&) override {}
    bool isWrapper() const override { return true; }

    BorderPanel& getPanel() noexcept { return panel; }

private:
    // Never given actions: a panel without a graphics object replays nothing.
    DrawActions::Handler ownHandler;
    BorderPanel panel;
};

/** A scrolling box that lays its children out by the flex rules of the sheets (one relayout
    for every batch of additions, removals, visibility and size changes). */
class FlexBox final : public Base, private juce::AsyncUpdater
{
public:
    FlexBox (Data& data, const juce::ValueTree& node);
    ~FlexBox() override;

    void resized() override;
    void updateValue (const juce::var&) override {}
    void addOrRemoveChild (Base* child, bool add) override;
    void setChildBounds (Base* child, juce::Rectangle<int> bounds) override;
    void setChildVisible (Base* child, bool visible) override;
    bool isWrapper() const override { return true; }

    simple_css::FlexboxViewport& getViewport() noexcept { return viewport; }
    bool isRelayoutPending() const noexcept { return juce::AsyncUpdater::isUpdatePending(); }

private:
    void handleAsyncUpdate() override;

    bool styleSheetSet = false;
    simple_css::FlexboxViewport viewport;
};

/** A floating tile built from the JSON object the data holds under the node's id. */
class FloatingTile final : public Base
{
public:
    FloatingTile (Data& data, const juce::ValueTree& node);
    ~FloatingTile() override;

    void lookAndFeelChanged() override;
    void resized() override;

    /** A JSON object builds a new tile; anything else removes it. */
    void updateValue (const juce::var& newValue) override;
    bool isWrapper() const override { return true; }

    vezu::FloatingTile* getTile() const noexcept { return tile.get(); }

private:
    std::unique_ptr<vezu::FloatingTile> tile;
};

/** Stacks its children in one column (or row) and lets the user reorder them by dragging; the
    order, written on release, is its value: each child's slot ("index" plus "min"). */
class DragContainer final : public Base
{
public:
    /** Moves one child with the mouse: along the axis the whole length, across it inside the
        margin. */
    class Dragger final : public juce::MouseListener, public juce::ComponentBoundsConstrainer
    {
    public:
        Dragger (DragContainer& container, Base& child);
        ~Dragger() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        Base* getChild() const { return child.get(); }

    private:
        DragContainer& container;
        juce::WeakReference<Base> child;
        juce::Component::SafePointer<juce::Component> widget;
        juce::ComponentDragger dragger;
    };

    DragContainer (Data& data, const juce::ValueTree& node);
    ~DragContainer() override;

    void paint (juce::Graphics& g) override;
    void resized() override { layoutChildren (false); }

    /** An array of slots the size of the child list reorders the children (without animation). */
    void updateValue (const juce::var& newValue) override;
    void childAddedOrRemoved (const juce::ValueTree& child, bool wasAdded) override;

    bool isWrapper() const override { return false; }

    void setOrder (const std::vector<int>& newOrder, bool force);
    void layoutChildren (bool writePositions);
    void rebuildOrderFromPositions (bool force);

    /** The position in the child list of the child showing that slot; -1 for none. */
    int findChildForIndex (int slot) const;

    /** -1, 0 or 1: how a sorts against b along the axis. */
    int comparePositions (const juce::Component& a, const juce::Component& b) const;

    /** Each child's slot, in the current order. */
    juce::var createOrderValue() const;

    const std::vector<int>& getCurrentOrder() const noexcept { return currentOrder; }
    int getNumDraggers() const noexcept { return draggers.size(); }
    Dragger* getDragger (int index) const { return draggers[index]; }
    juce::Component* getDraggedComponent() const noexcept { return dragged.getComponent(); }
    bool isVertical() const noexcept { return vertical; }
    int getDragMargin() const noexcept { return dragMargin; }

private:
    int getSlotOf (const Dragger& d) const;

    juce::Component::SafePointer<juce::Component> dragged;
    bool vertical = true;
    double animationSpeed = 150.0;
    int dragMargin = 3;
    std::vector<int> currentOrder;
    juce::OwnedArray<Dragger> draggers;
};

/** An editor of a module's table, slider pack or audio file, connected to the object the node's
    "processorId" and "index" name (the values tree is not involved). */
template <class T> class ComplexDataEditor final : public Base
{
public:
    ComplexDataEditor (Data& data, const juce::ValueTree& node);
    ~ComplexDataEditor() override;

    void lookAndFeelChanged() override;
    void resized() override { editor.setBounds (getLocalBounds()); }
    void updateValue (const juce::var&) override {}
    bool isWrapper() const override { return true; }

    T& getEditor() noexcept { return editor; }

private:
    T editor;
    valuetree::PropertyListener connectionListener;
};

extern template class ComplexDataEditor<TableEditor>;
extern template class ComplexDataEditor<SliderPack>;
extern template class ComplexDataEditor<MultiChannelAudioBufferDisplay>;

class Slider final : public Base, public ControlledObject, private juce::Slider::Listener
{
public:
    /** A slider not bound to a module, with the modifier actions of the engine's sliders. */
    class UnconnectedSlider final : public SliderWithShiftTextBox, public juce::Slider
    {
    public:
        explicit UnconnectedSlider (const juce::String& name) : juce::Slider (name) {}

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

    protected:
        juce::Slider& getSlider() override { return *this; }
    };

    Slider (Data& data, const juce::ValueTree& node);
    ~Slider() override;

    static const juce::Array<juce::Identifier>& getWatchedIds();

    void propertyChanged (const juce::Identifier& id, const juce::var& value);

    /** The module named by "processorId" and its parameter, or (none, -1). */
    std::pair<Processor*, int> getConnection() const;

    /** A look-and-feel for the node's filmstrip, or none. */
    std::unique_ptr<FilmstripLookAndFeel> createFilmstrip() const;

    juce::Slider* getSliderWidget() const noexcept { return widget.get(); }

    void lookAndFeelChanged() override;
    void resized() override;
    void updateValue (const juce::var& newValue) override;
    bool isWrapper() const override { return true; }

private:
    void installWidget (std::unique_ptr<juce::Slider> newWidget);
    void applyFilmstrip();
    void sliderValueChanged (juce::Slider*) override;

    valuetree::PropertyListener propertyListener, filmstripListener;
    std::unique_ptr<juce::Slider> widget;
    std::unique_ptr<FilmstripLookAndFeel> filmstrip;
    bool updatingFromData = false;
};

} // namespace dyncomp
} // namespace vezu
