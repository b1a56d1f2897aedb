/*
 * Builds a tree of JUCE components from a value tree and keeps the two in step. The creators
 * registered by registerComponentTypes() make a component for a node, and childAddedOrRemoved()
 * adds or drops components as child nodes come and go. Property changes flow from the node through
 * listeners into onPropertyUpdate(), updatePosition() and updateStyleVariables(). Values make a
 * round trip: a widget writes to the data under its node's id, and the value listener brings the
 * stored value back through updateValue(). FlexBox and DragContainer place their children by rules
 * of their own instead of the nodes' coordinates alone.
 */
#include "ui/scriptcomponents/DynamicComponents.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/core/ParameterRange.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "scripting/api/core/VarConversions.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/css/Renderer.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/look/FilmstripLookAndFeel.h"
#include "ui/widgets/DiVivada.h"

#include <algorithm>
#include <utility>

namespace vezu::dyncomp
{

namespace
{
const juce::Array<juce::Identifier> positionIds{ "x", "y", "width", "height" };

// The lambda hands out a raw new object; addChild() puts it into children, which then keeps it
// alive.
template <class T> Factory::Creator creatorFor()
{
    return [] (Data& d, const juce::ValueTree& n) -> Base* { return new T (d, n); };
}
} // namespace

void registerComponentTypes()
{
    static bool done = false;

    // std::exchange() sets the flag and returns its old state, so only the first call registers,
    // however many wrappers are built.
    if (std::exchange (done, true))
        return;

    Factory::registerCreator ("Button", creatorFor<Button>());
    Factory::registerCreator ("ComboBox", creatorFor<ComboBox>());
    Factory::registerCreator ("Label", creatorFor<Label>());
    Factory::registerCreator ("Slider", creatorFor<Slider>());
    Factory::registerCreator ("TextBox", creatorFor<TextBox>());
    Factory::registerCreator ("Panel", creatorFor<Panel>());
    Factory::registerCreator ("Viewport", creatorFor<FlexBox>());
    Factory::registerCreator ("FloatingTile", creatorFor<FloatingTile>());
    Factory::registerCreator ("DragContainer", creatorFor<DragContainer>());
    Factory::registerCreator ("Table", creatorFor<ComplexDataEditor<TableEditor>>());
    Factory::registerCreator ("SliderPack", creatorFor<ComplexDataEditor<SliderPack>>());
    Factory::registerCreator ("AudioFile", creatorFor<ComplexDataEditor<MultiChannelAudioBufferDisplay>>());
}

// Base ----------------------------------------------------------------------------------------

const juce::Array<juce::Identifier>& Base::getWatchedPropertyIds()
{
    // onPropertyUpdate() treats whatever is not "class", "elementStyle", "enabled" or "visible" as
    // a colour, so a new id in this list needs a branch of its own there.
    static const juce::Array<juce::Identifier> ids{ "enabled",  "visible",    "class",       "elementStyle",
                                                    "bgColour", "itemColour", "itemColour2", "textColour" };
    return ids;
}

const juce::Array<juce::Identifier>& Base::getStyleVariableIds()
{
    // updateStyleVariables() writes all of these into the style sheet whichever of them changed,
    // and toStyleValue() converts the four colours among them.
    static const juce::Array<juce::Identifier> ids{ "id",         "type",        "text",       "bgColour",
                                                    "itemColour", "itemColour2", "textColour", "x",
                                                    "y",          "width",       "height" };
    return ids;
}

Base::Base (Data& d, const juce::ValueTree& n) : data (&d), node (n), values (d.getTree (true))
{
    using Mode = valuetree::DeliveryMode;

    // Flags, colours and coordinates often share a value: each property keeps its own last value.
    for (auto* l : { &propertyListener, &positionListener, &styleListener })
        l->keepLastValuePerProperty (true);

    propertyListener.setCallback (node, getWatchedPropertyIds(), Mode::Asynchronous,
                                  [this] (const juce::Identifier& id, const juce::var& v)
                                  { onPropertyUpdate (id, v); });
    positionListener.setCallback (node, positionIds, Mode::Coalesced,
                                  [this] (const juce::Identifier& id, const juce::var& v) { updatePosition (id, v); });
    childListener.setCallback (node, Mode::Asynchronous,
                               [this] (juce::ValueTree child, bool wasAdded)
                               { childAddedOrRemoved (child, wasAdded); });
    styleListener.setCallback (node, getStyleVariableIds(), Mode::Coalesced,
                               [this] (const juce::Identifier& id, const juce::var& v)
                               { updateStyleVariables (id, v); });

    // Each component of the data hears each request and acts only on one made for its own node.
    // refresh() then walks the children itself when the request is recursive.
    data->refreshBroadcaster.addListener (
        this,
        [] (Base& b, juce::ValueTree requestNode, Data::RefreshType type, bool recursive)
        {
            if (requestNode == b.node)
                b.refresh (type, recursive);
        },
        false);

    // Values are stored under the node's id, so a node without one has nothing to follow, and
    // getValue() gives it at most its default.
    if (const auto id = getId(); !id.isNull())
        valueListener.setCallback (values, { id }, Mode::Asynchronous,
                                   [this] (const juce::Identifier&, const juce::var&) { updateValue (getValue()); });
}

// The broadcaster is left and the weak references are cleared before anything else, so neither a
// refresh nor a weak holder reaches the object while its members are taken down.
Base::~Base()
{
    data->refreshBroadcaster.removeListener (this);
    masterReference.clear();
    children.clear();
    styleListener.stopListening();
    childListener.stopListening();
    valueListener.stopListening();
    positionListener.stopListening();
    propertyListener.stopListening();
}

// The stored value wins, then the node's "defaultValue", then void. Slider::installWidget() relies
// on the void result to know that there is no value to show.
juce::var Base::getValue() const
{
    if (const auto id = getId(); !id.isNull() && values.hasProperty (id))
        return values[id];

    if (node.hasProperty ("defaultValue"))
        return node["defaultValue"];

    return {};
}

juce::var Base::getPropertyOrDefault (const juce::Identifier& id) const
{
    return node.hasProperty (id) ? node[id] : getDefaultProperty (id);
}

// Written without an undo manager, so placing children makes no undo steps. The position listener
// takes the changes from here to updatePosition().
void Base::writePositionToData (juce::Rectangle<int> b)
{
    node.setProperty ("x", b.getX(), nullptr);
    node.setProperty ("y", b.getY(), nullptr);
    node.setProperty ("width", b.getWidth(), nullptr);
    node.setProperty ("height", b.getHeight(), nullptr);
}

// Only the data changes here; the widget follows when the value listener calls updateValue(). The
// node's "useUndoManager" flag is passed along with each write.
void Base::writeValue (const juce::var& newValue)
{
    data->setValue (getId(), newValue, (bool) node["useUndoManager"]);
}

juce::Component* Base::getInnerComponent()
{
    // A wrapper whose widget is not added yet answers itself, not null: every caller styles,
    // lays out or repaints the result straight away.
    if (isWrapper() && getNumChildComponents() > 0)
        return getChildComponent (0);

    return this;
}

juce::var Base::toStyleValue (const juce::Identifier& id, const juce::var& value)
{
    if (id == juce::Identifier ("bgColour") || id == juce::Identifier ("itemColour") ||
        id == juce::Identifier ("itemColour2") || id == juce::Identifier ("textColour"))
        return VarConversions::toSerialisableValue ("color", value);

    return value;
}

// To be called once the widget is a child: before that getInnerComponent() returns this component,
// and the id and selectors would land on the wrapper. Class and inline style are applied directly,
// without waiting for the asynchronous listener.
void Base::initialiseWrappedComponent()
{
    getProperties().set ("invisibleParent", true);
    getInnerComponent()->getProperties().set ("id", "#" + node["id"].toString());

    for (const auto* id : { "class", "elementStyle" })
        if (node.hasProperty (id))
            onPropertyUpdate (id, node[id]);
}

void Base::onPropertyUpdate (const juce::Identifier& id, const juce::var& value)
{
    auto* w = getInnerComponent();

    if (id == juce::Identifier ("class"))
    {
        // With "a" present and ".b .a" as the new text, the merged list is ".b", ".a", ".a",
        // because present names get their dot back, and removeDuplicates() leaves ".b", ".a".
        auto selectors = juce::StringArray::fromTokens (value.toString(), " ", "");

        // Classes are only ever added: the present ones join the new ones.
        if (const auto* present = w->getProperties()["class"].getArray())
            for (const auto& c : *present)
                selectors.add ("." + c.toString());

        selectors.trim();
        selectors.removeEmptyStrings (true);
        selectors.removeDuplicates (false);

        // Drops the root's cached sheet of the widget.
        simple_css::setSelectorsOfComponent (w, selectors);
        restyle();
    }
    else if (id == juce::Identifier ("elementStyle"))
    {
        simple_css::setInlineStyle (w, value.toString());
        restyle();
    }
    else if (id == juce::Identifier ("enabled"))
    {
        setEnabled ((bool) value);
    }
    else if (id == juce::Identifier ("visible"))
    {
        // The parent carries out the change, since hiding means different things: a FlexBox has to
        // arrange its other items again, a plain Base just sets the flag.
        if (auto* p = findParentComponentOfClass<Base>())
            p->setChildVisible (this, (bool) value);
        else
            setVisible ((bool) value);
    }
    else if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
    {
        // A colour. Outside a root the JUCE colours follow through the style update.
        if (auto sheet = root->css.getForComponent (this))
        {
            sheet->setPropertyVariable (id, toStyleValue (id, value).toString());
            repaint();
        }
    }
}

void Base::restyle()
{
    // The sheet made after a change of selectors or style has none of the variables yet.
    if (styleSheet != nullptr || simple_css::CSSRootComponent::findRootComponent (this) != nullptr)
        updateStyleVariables ({}, {});
}

// The arguments are ignored, so callers such as restyle() can pass empty ones. The sheet is
// fetched again because changed selectors may lead to a different one; if no root is found, the
// sheet from before stays in use.
void Base::updateStyleVariables (const juce::Identifier&, const juce::var&)
{
    updateColours();

    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
        styleSheet = root->css.getForComponent (this);

    if (styleSheet != nullptr)
        for (const auto& id : getStyleVariableIds())
            styleSheet->setPropertyVariable (id, toStyleValue (id, getPropertyOrDefault (id)).toString());

    repaint();
}

// Runs with or without a style sheet, so widgets outside a CSS root get their colours this way.
void Base::updateColours()
{
    auto* w = getInnerComponent();
    const std::pair<const char*, int> colours[] = { { "bgColour", bgColourId },
                                                    { "itemColour", itemColourId },
                                                    { "itemColour2", itemColour2Id },
                                                    { "textColour", textColourId } };

    for (const auto& [id, colourId] : colours)
        w->setColour (colourId, juce::Colour (VarConversions::toColour (getPropertyOrDefault (id))));
}

// Reads all four coordinates from the node, whichever changed, and leaves the placing to the
// parent. Without a Base among its parents nothing happens, which is why addOrRemoveChild() calls
// this right after adding the child.
void Base::updatePosition (const juce::Identifier&, const juce::var&)
{
    const juce::Rectangle<int> b ((int) node["x"], (int) node["y"], (int) node["width"], (int) node["height"]);

    if (auto* p = findParentComponentOfClass<Base>())
        p->setChildBounds (this, b);
}

void Base::addOrRemoveChild (Base* child, bool add)
{
    auto* holder = getInnerComponent();

    if (add)
    {
        holder->addAndMakeVisible (child);
        child->updatePosition ({}, {});
    }
    else
    {
        holder->removeChildComponent (child);
    }
}

void Base::setChildBounds (Base* child, juce::Rectangle<int> b)
{
    child->setBounds (b);
    // setBounds() calls resized() only when the size changes. This call gives the child a layout
    // pass even if it kept its size, which FlexBox needs to pick up its style sheets and TextBox
    // to lay out a pending text.
    child->resized();
}

void Base::setChildVisible (Base* child, bool visible)
{
    child->setVisible (visible);
}

void Base::addChild (Base* child)
{
    if (child == nullptr)
        return;

    children.add (child);

    // The child has no parent yet, so this compares with the look and feel it finds on its own. If
    // both already agree there is nothing to set, and the child is told by hand so that its
    // lookAndFeelChanged() still runs.
    auto& laf = getLookAndFeel();

    if (&child->getLookAndFeel() == &laf)
        child->sendLookAndFeelChange();
    else
        child->setLookAndFeel (&laf);

    addOrRemoveChild (child, true);
}

void Base::childAddedOrRemoved (const juce::ValueTree& child, bool wasAdded)
{
    if (wasAdded)
    {
        addChild (data->createComponent (child));
        return;
    }

    for (int i = 0; i < children.size(); ++i)
    {
        // ValueTree's == holds for two handles on the same node, not for equal content, so twins
        // with the same properties are kept apart. The child leaves its holder before the list
        // drops its reference, which may delete it.
        if (children[i]->node == child)
        {
            addOrRemoveChild (children[i].get(), false);
            children.remove (i);
            return;
        }
    }
}

void Base::refresh (Data::RefreshType type, bool recursive)
{
    using RT = Data::RefreshType;

    // The value cases show a value through updateValue() and do not store it under the node's id;
    // for a reset without a "defaultValue" that value is void.
    switch (type)
    {
    case RT::repaint:
        getInnerComponent()->repaint();
        break;
    case RT::changed:
        updateValue (getValue());
        break;
    case RT::updateValueFromProcessorConnection:
        break;
    case RT::loseFocus:
        // At most one component has the keyboard focus, so the children have nothing left to do
        // and the recursion is skipped.
        if (auto* f = juce::Component::getCurrentlyFocusedComponent())
            f->giveAwayKeyboardFocus();
        return;
    case RT::resetValueToDefault:
        updateValue (node["defaultValue"]);
        break;
    }

    if (recursive)
        for (auto* c : children)
            c->refresh (type, true);
}

// Root ----------------------------------------------------------------------------------------

Root::Root (Data& d) : Base (d, d.getTree (false))
{
    // Style sheets can address the whole interface as "body"; the transparent default leaves what
    // lies behind visible unless a sheet sets a background.
    simple_css::setCustomTypeSelector (this, "body");
    simple_css::setDefaultInlineStyle (this, "background-color:transparent;");
}

void Root::paint (juce::Graphics& g)
{
    auto* root = simple_css::CSSRootComponent::findRootComponent (this);

    if (styleSheet == nullptr || root == nullptr)
        return;

    simple_css::Renderer r (this, root->stateTracker);
    root->stateTracker.checkChanges (simple_css::CurrentComponentInfo (this), styleSheet, r.getPseudoClassState());
    r.drawBackground (g, getLocalBounds().toFloat(), styleSheet);
}

// Button --------------------------------------------------------------------------------------

Button::Button (Data& d, const juce::ValueTree& n) : WrapperBase (d, n)
{
    widget.onClick = [this] { clicked(); };

    // A momentary button does not toggle on a click, another one does. These settings are read
    // here only, so later changes of the node do not reach the widget.
    const bool momentary = (bool) n["isMomentary"];
    widget.setIsMomentary (momentary);
    widget.setClickingTogglesState (!momentary);
    widget.setTriggeredOnMouseDown ((bool) n["setValueOnClick"]);

    attachPropertyListener ({ "text", "radioGroupId" });
    initialiseWrappedComponent();
}

void Button::propertyChanged (const juce::Identifier& id, const juce::var& value)
{
    if (id == juce::Identifier ("text"))
        widget.setButtonText (value.toString());
    else if (id == juce::Identifier ("radioGroupId"))
        widget.setRadioGroupId ((int) value, juce::dontSendNotification);
}

void Button::updateValue (const juce::var& newValue)
{
    widget.setToggleState ((bool) newValue, juce::dontSendNotification);
}

// Stores the button's own state first, then false for the others in its radio group. The others
// are changed through the data rather than their widgets, so the stored values and the display
// stay in step. Group 0 means no group in JUCE, and then the first step is all.
void Button::clicked()
{
    writeValue (widget.getToggleState());

    const int group = widget.getRadioGroupId();

    if (group == 0)
        return;

    auto* root = findParentComponentOfClass<Root>();

    if (root == nullptr)
        return;

    // Every other button of the group under this root, in tree order.
    std::function<void (juce::Component*)> visit = [&] (juce::Component* c)
    {
        if (auto* b = dynamic_cast<Button*> (c); b != nullptr && b != this && b->widget.getRadioGroupId() == group)
            b->writeValue (false);

        for (auto* child : c->getChildren())
            visit (child);
    };

    visit (root);
}

// ComboBox ------------------------------------------------------------------------------------

ComboBox::ComboBox (Data& d, const juce::ValueTree& n) : WrapperBase (d, n)
{
    widget.setUseCustomPopup ((bool) n["useCustomPopup"]);
    widget.onChange = [this] { writeValue (widget.getSelectedId()); };

    attachPropertyListener ({ "items" });
    // Called directly so that the items exist before the value listener selects one of them by id.
    propertyChanged ("items", n["items"]);
    initialiseWrappedComponent();
}

void ComboBox::propertyChanged (const juce::Identifier& id, const juce::var& value)
{
    if (id != juce::Identifier ("items"))
        return;

    // Read before clear(), which drops the selection, and put back by id, not by text. If the list
    // shrank from five lines to three, a selected id 5 has no item and the box shows no text.
    const int selected = widget.getSelectedId();
    auto lines = juce::StringArray::fromLines (value.toString());
    // Empty lines go before the ids are given: "A", "", "B" gives A the id 1 and B the id 2. A
    // line of spaces stays and takes an id.
    lines.removeEmptyStrings (false);

    widget.clear (juce::dontSendNotification);

    for (int i = 0; i < lines.size(); ++i)
        widget.addItem (lines[i], i + 1);

    widget.setSelectedId (selected, juce::dontSendNotification);
    widget.rebuildPopupMenu();
}

void ComboBox::updateValue (const juce::var& newValue)
{
    widget.setSelectedId ((int) newValue, juce::dontSendNotification);
}

// Label ---------------------------------------------------------------------------------------

Label::Label (Data& d, const juce::ValueTree& n) : WrapperBase (d, n)
{
    widget.addListener (this);

    // Typing is reported by the editor's own listener after a pause, and the end of editing by
    // labelTextChanged. No change callback restarts the pause timer at the end: it would write
    // the final text again, so a script's value callback ran twice for one edit.
    attachPropertyListener ({ "text", "multiline", "editable" });
    initialiseWrappedComponent();
}

Label::~Label()
{
    // The pause timer, an open editor and the widget can each call back into this object, so all
    // three are detached before the members are destroyed.
    stopTimer();

    if (auto* e = widget.getCurrentTextEditor())
        e->removeListener (this);

    widget.removeListener (this);
}

void Label::propertyChanged (const juce::Identifier& id, const juce::var& value)
{
    if (id == juce::Identifier ("text"))
        widget.setText (value.toString(), juce::dontSendNotification);
    else if (id == juce::Identifier ("editable"))
        widget.setEditable ((bool) value, false, false);
    else if (id == juce::Identifier ("multiline"))
        widget.setMultiline ((bool) value);
}

void Label::updateValue (const juce::var& newValue)
{
    // An open editor wins: a value arriving from the data must not replace the text behind it
    // while the user types.
    if (widget.getCurrentTextEditor() == nullptr)
        widget.setText (newValue.toString(), juce::dontSendNotification);
}

void Label::labelTextChanged (juce::Label*)
{
    if (widget.getCurrentTextEditor() != nullptr)
        return;

    const auto text = widget.getText();
    // Typing "abc" and pausing lets the timer store it, so closing the editor with the same text
    // writes nothing more. If the timer is still running, the text is not stored yet: it is
    // written here, and stopTimer() prevents a second write.
    const bool alreadyWritten = hasWrittenDuringEdit && !isTimerRunning() && text == lastWrittenText;

    stopTimer();
    hasWrittenDuringEdit = false;

    if (!alreadyWritten)
        writeValue (text);
}

void Label::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // Each editor that appears is styled anew, because the sheet is looked up for the editor
    // itself and not for the label.
    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
        simple_css::StyleSheet::applyStyleToJuceComponent (root->css.getForComponent (&editor), root, editor,
                                                           simple_css::Renderer::getPseudoClassState (&editor));

    hasWrittenDuringEdit = false;
    editor.addListener (this);
}

void Label::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    editor.removeListener (this);
}

void Label::textEditorTextChanged (juce::TextEditor& editor)
{
    if (!(bool) node["updateEachKey"])
        return;

    // Each key press restarts the 500 ms, so the text is written once typing pauses. Without
    // "updateEachKey" it is written only at the end of editing.
    pendingText = editor.getText();
    startTimer (500);
}

void Label::timerCallback()
{
    stopTimer();
    writeValue (pendingText);
    lastWrittenText = pendingText;
    // The flag is kept only while the editor is open, since labelTextChanged() uses it to
    // recognise a text already stored during this edit.
    hasWrittenDuringEdit = widget.getCurrentTextEditor() != nullptr;
}

// TextBox -------------------------------------------------------------------------------------

TextBox::TextBox (Data& d, const juce::ValueTree& n) : WrapperBase (d, n)
{
    simple_css::setCustomTypeSelector (&widget, "p");
    simple_css::setDefaultInlineStyle (&widget, "width: 100%; height: auto;");
    attachPropertyListener ({ "text" });
    widget.resizeToFit = true;
    initialiseWrappedComponent();
}

TextBox::~TextBox() = default;

void TextBox::propertyChanged (const juce::Identifier& id, const juce::var& value)
{
    if (id != juce::Identifier ("text"))
        return;

    // Without a size there is no width to break lines at. The flag makes resized() take the text
    // from the node once the box has been placed.
    if (getWidth() < 1 || getHeight() < 1)
    {
        textPending = true;
        return;
    }

    // The sheet is fetched here too, not only for a pending text: a box that has its size when
    // the text arrives would be drawn without it. The height written is the final one (with the
    // sheet's margins), so a parent's layout runs once, not for the bare text height and again.
    textPending = false;
    updateDisplayStyle();
    widget.setText (value.toString());
    widget.setBounds (getDisplayArea());

    if (const auto h = widget.getTextHeight(); h > 0.0f)
        node.setProperty ("height", getHeightForText (h), nullptr);
}

void TextBox::updateDisplayStyle()
{
    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
    {
        // This sheet belongs to the inner widget and is held apart from the wrapper's styleSheet;
        // getDisplayArea() takes the margin and padding from it.
        displaySheet = root->css.getForComponent (&widget);
        widget.renderer.setStyleData (root->css.getMarkdownStyleData (&widget));
    }
}

juce::Rectangle<int> TextBox::getDisplayArea() const
{
    if (displaySheet == nullptr)
        return getLocalBounds();

    const auto outer = displaySheet->getArea (getLocalBounds().toFloat(), { "margin", 0 });
    return displaySheet->getArea (outer, { "padding", 0 }).toNearestIntEdges();
}

juce::var TextBox::getHeightForText (float textHeight) const
{
    if (displaySheet == nullptr)
        return (double) textHeight;

    // Adds what margin and padding take up to the text height: a box 40 high with a display area
    // of 20 and a text of 50 becomes 40 - 20 + 50 = 70.
    return juce::roundToInt ((float) getHeight() - (float) getDisplayArea().getHeight() + textHeight);
}

void TextBox::resized()
{
    // Stays pending: every later resize lays the text out again for the new width. The parent
    // placing this box again resizes it once more, from inside this call: that pass only lays out.
    const bool layOutText = textPending && !placingAfterText && getWidth() > 0 && getHeight() > 0;

    if (layOutText)
        updateDisplayStyle();

    const auto area = getDisplayArea();
    widget.setBounds (area);

    if (layOutText)
    {
        widget.setText (node["text"].toString());
        widget.setBounds (area);
    }

    // The height always follows the text laid out at the width the display has now; a text
    // of no height leaves it alone (with a sheet the box would shrink to its margins).
    const auto h = widget.getTextHeight();

    if (h <= 0.0f || (!layOutText && displaySheet == nullptr))
        return;

    // A height the node already has places nothing again: under a parent that lays the box out
    // on every placement, that would start the next layout, and the next.
    const auto newHeight = getHeightForText (h);

    if (node["height"] == newHeight)
        return;

    node.setProperty ("height", newHeight, nullptr);

    if (layOutText)
    {
        const juce::ScopedValueSetter<bool> placing (placingAfterText, true);
        updatePosition ({}, {});
    }
}

// Panel ---------------------------------------------------------------------------------------

namespace
{
DrawActions::Handler* registeredHandlerOr (Data& d, const juce::ValueTree& n, DrawActions::Handler& own)
{
    // Never null: a node without a registered handler gets the caller's own one, so the panel has
    // a handler in both cases.
    auto* h = d.getDrawActionHandler (n);
    return h != nullptr ? h : &own;
}
} // namespace

Panel::Panel (Data& d, const juce::ValueTree& n) : Base (d, n), panel (registeredHandlerOr (d, n, ownHandler))
{
    // Child 0 is where getInnerComponent() looks for a wrapper's widget, so the panel goes in at
    // the back, beneath whatever else is added.
    addAndMakeVisible (panel, 0);

    // Only a graphics object's recording replaces the plain panel look.
    panel.setUsePaintRoutine (d.getDrawActionHandler (n) != nullptr);
    setInterceptsMouseClicks (true, true);
    simple_css::setCustomTypeSelector (&panel, "div");
    initialiseWrappedComponent();
}

Panel::~Panel() = default;

void Panel::paintOverChildren (juce::Graphics& g)
{
    // The text lies above the children and needs both a sheet and a style sheet look and feel;
    // otherwise nothing is drawn here.
    const auto text = node["text"].toString();

    if (text.isEmpty() || styleSheet == nullptr || simple_css::StyleSheetLookAndFeel::of (getLookAndFeel()) == nullptr)
        return;

    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
    {
        simple_css::Renderer r (this, root->stateTracker);
        r.renderText (g, getLocalBounds().toFloat(), text, styleSheet);
    }
}

// FlexBox -------------------------------------------------------------------------------------

FlexBox::FlexBox (Data& d, const juce::ValueTree& n)
    : Base (d, n), viewport (simple_css::Selector (simple_css::SelectorType::ID, n["id"].toString()))
{
    simple_css::setSelectorsOfComponent (&viewport, { ".scriptviewport" });
    addAndMakeVisible (viewport, 0);

    // A flex box inside another one lends it the item of its own sheet.
    initialiseWrappedComponent();
}

FlexBox::~FlexBox()
{
    // Drops an update still queued, which must not run while the object is being destroyed.
    cancelPendingUpdate();
}

// Children become items of the viewport's flex layout instead of plain children of the inner
// component. The update is asynchronous, so adding ten children in a row leads to one
// updateVisibility().
void FlexBox::addOrRemoveChild (Base* child, bool add)
{
    if (add)
        viewport.addFlexItem (*child);
    else
        viewport.removeFlexItem (*child);

    triggerAsyncUpdate();
}

void FlexBox::setChildVisible (Base* child, bool visible)
{
    auto& content = viewport.getContent();

    for (int i = 0; i < content.getNumFlexItems(); ++i)
        if (content.getFlexItem (i) == child)
            content.setFlexChildVisibility (i, visible, !visible);

    triggerAsyncUpdate();
}

void FlexBox::setChildBounds (Base* child, juce::Rectangle<int> b)
{
    // The layout places the child; the node's size is only what it would like.
    simple_css::writeDefaultSize (child, b);
    triggerAsyncUpdate();
}

void FlexBox::handleAsyncUpdate()
{
    viewport.updateVisibility();
}

void FlexBox::resized()
{
    // A CSS root can be found only once the box sits inside one, which is not so in the
    // constructor. The sheets are therefore handed over at the first resize that finds a root, and
    // only then.
    if (!styleSheetSet)
    {
        if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
        {
            viewport.setCSS (root->css);
            styleSheetSet = true;
        }
    }

    // setBounds() with an unchanged size would not lay the content out again, so resized() is then
    // called directly.
    if (viewport.getWidth() == getWidth() && viewport.getHeight() == getHeight())
        viewport.resized();
    else
        viewport.setBounds (getLocalBounds());
}

// FloatingTile --------------------------------------------------------------------------------

FloatingTile::FloatingTile (Data& d, const juce::ValueTree& n) : Base (d, n)
{
    const auto& tiles = d.getFloatingTileData();

    // The first content is looked up under the node's id in the data's tile descriptions; a node
    // without an id starts empty.
    if (const auto id = n["id"].toString(); tiles.isObject() && id.isNotEmpty())
        updateValue (tiles[juce::Identifier (id)]);
}

FloatingTile::~FloatingTile()
{
    tile = nullptr;
}

void FloatingTile::updateValue (const juce::var& newValue)
{
    // A value that is no object, or is an array, removes the present tile, so an undefined entry
    // leaves the component empty.
    if (!newValue.isObject() || newValue.isArray())
    {
        tile = nullptr;
        return;
    }

    tile = std::make_unique<vezu::FloatingTile> (data->getMainController(), nullptr, newValue);
    addAndMakeVisible (*tile, 0);
    simple_css::markAsInvisibleParent (this);
    tile->getProperties().set ("id", "#" + node["id"].toString());

    if (&tile->getLookAndFeel() != &getLookAndFeel())
        tile->setLookAndFeel (&getLookAndFeel());

    resized();
}

void FloatingTile::lookAndFeelChanged()
{
    if (tile == nullptr)
        return;

    auto& laf = getLookAndFeel();

    // Setting the look and feel on the tile alone would not reach components inside it that carry
    // one of their own, so the whole subtree is visited. Components that already resolve to it are
    // left alone.
    std::function<void (juce::Component&)> apply = [&] (juce::Component& c)
    {
        if (&c.getLookAndFeel() != &laf)
            c.setLookAndFeel (&laf);

        for (auto* child : c.getChildren())
            apply (*child);
    };

    apply (*tile);
}

void FloatingTile::resized()
{
    if (tile != nullptr)
        tile->setBounds (getLocalBounds());
}

// DragContainer -------------------------------------------------------------------------------

DragContainer::DragContainer (Data& d, const juce::ValueTree& n) : Base (d, n)
{
    getProperties().set ("id", "#" + n["id"].toString());

    // Read once: later changes of these properties do not move anything.
    vertical = (bool) getPropertyOrDefault ("isVertical");
    // isVoid() tells a 0 set in the node from an absent property: a "dragMargin" of 0 stays 0,
    // none at all gives 3.
    dragMargin = n["dragMargin"].isVoid() ? 3 : (int) n["dragMargin"];
    animationSpeed = n["animationSpeed"].isVoid() ? 150.0 : (double) n["animationSpeed"];
}

DragContainer::~DragContainer()
{
    // Before the base lets the children go: each dragger unregisters from its child.
    draggers.clear();
}

void DragContainer::paint (juce::Graphics& g)
{
    auto* root = simple_css::CSSRootComponent::findRootComponent (this);

    if (styleSheet == nullptr || root == nullptr || simple_css::StyleSheetLookAndFeel::of (getLookAndFeel()) == nullptr)
        return;

    const auto empty = getNumChildComponents() == 0;

    simple_css::Renderer r (this, root->stateTracker);
    // The Empty flag is added by hand and the state is forced, so the renderer and the state
    // tracker work with the same state.
    r.pseudoClassState = simple_css::Renderer::getPseudoClassState (this) | (empty ? (int) simple_css::Empty : 0);
    r.stateIsForced = true;
    root->stateTracker.checkChanges (simple_css::CurrentComponentInfo (this), styleSheet, r.pseudoClassState);

    const auto area = getLocalBounds().toFloat();
    r.drawBackground (g, area, styleSheet);
    r.renderText (g, area, {}, styleSheet);
}

void DragContainer::childAddedOrRemoved (const juce::ValueTree& child, bool wasAdded)
{
    if (wasAdded)
    {
        // Comparing the counts shows whether a component was really added, as addChild() ignores
        // null. Only then does the last child get a dragger; otherwise the previous one would get
        // a second.
        const auto before = getNumDynamicChildren();
        Base::childAddedOrRemoved (child, true);

        if (getNumDynamicChildren() > before)
            if (auto* c = getDynamicChild (getNumDynamicChildren() - 1))
                draggers.add (new Dragger (*this, *c));
    }
    else
    {
        for (int i = 0; i < draggers.size(); ++i)
        {
            auto* c = draggers[i]->getChild();

            if (c == nullptr || c->getNode() == child)
            {
                // The dragger goes before the base releases the child, while there is still a
                // child to take the mouse listener from.
                draggers.remove (i);
                break;
            }
        }

        Base::childAddedOrRemoved (child, false);
    }

    // Children are placed at once when one appears or vanishes; the setter restores the animation
    // speed at the end of the method.
    const juce::ScopedValueSetter<double> noAnimation (animationSpeed, 0.0);
    rebuildOrderFromPositions (true);
    repaint();
}

int DragContainer::getSlotOf (const Dragger& d) const
{
    // The inverse of findChildForIndex(): with "min" 1 a child of index 2 has slot 3, and looking
    // up slot 3 finds index 2 again.
    auto* c = d.getChild();
    return c != nullptr ? (int) c->getPropertyOrDefault ("index") + (int) node["min"] : 0;
}

void DragContainer::updateValue (const juce::var& newValue)
{
    const auto* slots = newValue.getArray();

    if (slots == nullptr)
        return;

    // Translates slots into positions in draggers: with "min" 1 and children of index 0, 1, 2 the
    // value 3, 1, 2 gives the order 2, 0, 1. An unknown slot gives -1, which layoutChildren()
    // skips; a list of another length than draggers is ignored as a whole.
    std::vector<int> newOrder;

    for (const auto& s : *slots)
        newOrder.push_back (findChildForIndex ((int) s));

    if ((int) newOrder.size() != draggers.size())
        return;

    const juce::ScopedValueSetter<double> noAnimation (animationSpeed, 0.0);
    currentOrder = newOrder;
    layoutChildren (true);
}

// Mouse moves come without force, so nothing is laid out until the order really changes. With
// force the layout runs regardless and also writes the positions into the nodes.
void DragContainer::setOrder (const std::vector<int>& newOrder, bool force)
{
    if (!force && newOrder == currentOrder)
        return;

    currentOrder = newOrder;
    layoutChildren (force);
}

// Gives each child in turn the next free stretch, cut to what is left. In a row 206 wide a margin
// of 3 leaves 200, so children 120 and 100 wide get x 3, width 120 and x 123, width 80. Across the
// layout direction a child fills the container. Entries without a child are skipped and take no
// room.
void DragContainer::layoutChildren (bool writePositions)
{
    const auto m = dragMargin;
    auto availableWidth = juce::jmax (0, getWidth() - 2 * m);
    auto availableHeight = juce::jmax (0, getHeight() - 2 * m);
    auto next = juce::Point<int> (m, m);

    for (const auto entry : currentOrder)
    {
        if (!juce::isPositiveAndBelow (entry, draggers.size()))
            continue;

        auto* c = draggers[entry]->getChild();

        if (c == nullptr)
            continue;

        juce::Rectangle<int> slot;

        if (vertical)
        {
            const auto h = juce::jmin (c->getHeight(), availableHeight);
            slot = { m, next.y, availableWidth, h };
            next.y += h;
            availableHeight -= h;
        }
        else
        {
            const auto w = juce::jmin (c->getWidth(), availableWidth);
            slot = { next.x, m, w, availableHeight };
            next.x += w;
            availableWidth -= w;
        }

        // The dragged child follows the mouse, but keeps its slot in the sequence.
        if (c == dragged.getComponent())
            continue;

        if (writePositions)
            c->writePositionToData (slot);

        auto& animator = juce::Desktop::getInstance().getAnimator();

        if (animationSpeed == 0.0)
        {
            // A running animation is stopped first, as it would go on moving the child after
            // setBounds().
            animator.cancelAnimation (c, false);
            c->setBounds (slot);
        }
        else if (c->getBounds() != slot)
        {
            animator.animateComponent (c, slot, 1.0f, 200, false, 1.0, 0.3);
        }
    }
}

// The entries in list match draggers one to one, null ones included, so indexOf() yields positions
// in draggers. Only the sorted copy drops the null entries.
void DragContainer::rebuildOrderFromPositions (bool force)
{
    juce::Array<juce::Component*> list;

    for (auto* d : draggers)
        list.add (d->getChild());

    auto sorted = list;
    sorted.removeAllInstancesOf (nullptr);

    // Stable: the comparison is no strict order for children of different sizes, which an
    // unstable sort may run past the ends on.
    std::stable_sort (sorted.begin(), sorted.end(),
                      [this] (juce::Component* a, juce::Component* b) { return comparePositions (*a, *b) < 0; });

    std::vector<int> newOrder;

    for (auto* c : sorted)
        newOrder.push_back (list.indexOf (c));

    setOrder (newOrder, force);
}

int DragContainer::findChildForIndex (int slot) const
{
    const auto first = (int) node["min"];

    for (int i = 0; i < draggers.size(); ++i)
        if (auto* c = draggers[i]->getChild(); c != nullptr && (int) c->getPropertyOrDefault ("index") == slot - first)
            return i;

    return -1;
}

// Equal sizes compare by their start and different sizes by their centre, unless the larger child
// is a and one of them touches an edge. With a margin of 3 the layout starts at 3, so a child at 0
// was dragged there; checkBounds() allows that. A child 200 wide at 0 thus comes before one 100
// wide at 20, although its centre 100 lies behind the other's 70.
int DragContainer::comparePositions (const juce::Component& a, const juce::Component& b) const
{
    auto compare = [] (int x, int y) { return x < y ? -1 : (x == y ? 0 : 1); };

    const auto extent = vertical ? getHeight() : getWidth();
    const auto posA = vertical ? a.getY() : a.getX(), posB = vertical ? b.getY() : b.getX();
    const auto sizeA = vertical ? a.getHeight() : a.getWidth(), sizeB = vertical ? b.getHeight() : b.getWidth();
    const auto centres = compare (posA + sizeA / 2, posB + sizeB / 2);

    if (sizeA == sizeB)
        return compare (posA, posB);

    if (sizeA < sizeB)
        return centres;

    // The larger child goes first or last when it was dragged against the start or the end.
    if (posA == 0 && posB != 0)
        return -1;

    if (posB == 0 && posA != 0)
        return 1;

    if (posA + sizeA == extent && posB + sizeB != extent)
        return 1;

    return centres;
}

juce::var DragContainer::createOrderValue() const
{
    // Lists the slots in display order, the same form that updateValue() reads back.
    juce::Array<juce::var> value;

    for (const auto entry : currentOrder)
        if (juce::isPositiveAndBelow (entry, draggers.size()) && draggers[entry]->getChild() != nullptr)
            value.add (getSlotOf (*draggers[entry]));

    return value;
}

// Listens to the child and to its first inner component, since a widget covering the child
// receives the mouse events itself. The false leaves components nested deeper out.
DragContainer::Dragger::Dragger (DragContainer& c, Base& b)
    : container (c), child (&b), widget (b.getNumChildComponents() > 0 ? b.getChildComponent (0) : nullptr)
{
    b.addMouseListener (this, false);

    if (widget != nullptr)
        widget->addMouseListener (this, false);
}

DragContainer::Dragger::~Dragger()
{
    if (auto* c = child.get())
        c->removeMouseListener (this);

    if (widget != nullptr)
        widget->removeMouseListener (this);
}

void DragContainer::Dragger::mouseDown (const juce::MouseEvent& e)
{
    auto* c = child.get();

    if (c == nullptr)
        return;

    // From now on layoutChildren() leaves this child's bounds to the mouse. Coming to the front
    // changes only the drawing order; currentOrder refers to draggers, whose sequence stays.
    container.dragged = c;
    c->toFront (false);
    dragger.startDraggingComponent (c, e);
    c->repaint();
}

void DragContainer::Dragger::mouseDrag (const juce::MouseEvent& e)
{
    auto* c = child.get();

    if (c == nullptr || container.dragged.getComponent() != c)
        return;

    // Passing this as the constrainer sends each move through checkBounds(). The order is then
    // derived from where the child lies afterwards.
    dragger.dragComponent (c, e, this);
    container.rebuildOrderFromPositions (false);
}

void DragContainer::Dragger::mouseUp (const juce::MouseEvent&)
{
    auto* c = child.get();

    if (c == nullptr || container.dragged.getComponent() != c)
        return;

    // Cleared first, or layoutChildren() would still skip the child and it would not move into its
    // slot.
    container.dragged = nullptr;
    container.rebuildOrderFromPositions (true);

    // Also when the child went back to its place: the value callback hears of every drop.
    container.writeValue (container.createOrderValue());
    c->repaint();
}

// Clamps position and size on each axis, with the margin only across the layout direction. In a
// vertical container 200 wide a margin of 3 leaves 194: a child 50 wide at x 190 moves to 147, and
// one 300 wide is cut to 194 at x 3.
void DragContainer::Dragger::checkBounds (juce::Rectangle<int>& b, const juce::Rectangle<int>&,
                                          const juce::Rectangle<int>&, bool, bool, bool, bool)
{
    const auto m = container.dragMargin;
    const auto marginX = container.vertical ? m : 0;
    const auto marginY = container.vertical ? 0 : m;

    auto limit = [] (int pos, int size, int extent, int margin, int& newPos, int& newSize)
    {
        const auto available = juce::jmax (0, extent - 2 * margin);
        newPos = juce::jlimit (margin, margin + juce::jmax (0, available - size), pos);
        newSize = juce::jmin (size, available);
    };

    int x = 0, y = 0, w = 0, h = 0;
    limit (b.getX(), b.getWidth(), container.getWidth(), marginX, x, w);
    limit (b.getY(), b.getHeight(), container.getHeight(), marginY, y, h);
    b = { x, y, w, h };
}

// ComplexDataEditor ---------------------------------------------------------------------------

namespace
{
// Declared without a body, so an editor type that lacks a specialisation does not compile.
// dataType goes to findComplexDataForNode() and selector is the editor's class for style sheets.
template <class T> struct EditorKind;

template <> struct EditorKind<TableEditor>
{
    static constexpr int dataType = 0;
    static constexpr const char* selector = ".scripttable";
};

template <> struct EditorKind<SliderPack>
{
    static constexpr int dataType = 1;
    static constexpr const char* selector = ".scriptsliderpack";
};

template <> struct EditorKind<MultiChannelAudioBufferDisplay>
{
    static constexpr int dataType = 2;
    static constexpr const char* selector = ".scriptaudiowaveform";
};
} // namespace

template <class T> ComplexDataEditor<T>::ComplexDataEditor (Data& d, const juce::ValueTree& n) : Base (d, n)
{
    addAndMakeVisible (editor, 0);
    simple_css::setSelectorsOfComponent (&editor, { "#" + n["id"].toString(), EditorKind<T>::selector });
    initialiseWrappedComponent();

    connectionListener.setCallback (
        node, { "processorId", "index" }, valuetree::DeliveryMode::Asynchronous,
        [this] (const juce::Identifier&, const juce::var&) {
            // The delivered value is ignored: either property can change alone, and the lookup
            // needs both, so it starts from the node each time.
            editor.setComplexDataUIBase (findComplexDataForNode (data->getModuleHost(), node, EditorKind<T>::dataType));
        });
}

template <class T> ComplexDataEditor<T>::~ComplexDataEditor()
{
    // Stopped before the members are destroyed, since the callback uses editor.
    connectionListener.stopListening();
}

template <class T> void ComplexDataEditor<T>::lookAndFeelChanged()
{
    editor.setSpecialLookAndFeel (&getLookAndFeel(), false);
}

// The member functions are defined in this source file, so the types in use have to be
// instantiated here. Another editor type needs its own line as well as an EditorKind.
template class ComplexDataEditor<TableEditor>;
template class ComplexDataEditor<SliderPack>;
template class ComplexDataEditor<MultiChannelAudioBufferDisplay>;

// Slider --------------------------------------------------------------------------------------

const juce::Array<juce::Identifier>& Slider::getWatchedIds()
{
    // propertyChanged() has a branch for each of these. "min", "max", "middlePosition" and
    // "stepSize" share the last one, which reads the whole range from the node, so a call with
    // "min" alone refreshes all four.
    static const juce::Array<juce::Identifier> ids{ "min",    "max",   "middlePosition", "stepSize",    "mode",
                                                    "suffix", "style", "showValuePopup", "processorId", "parameterId" };
    return ids;
}

Slider::Slider (Data& d, const juce::ValueTree& n) : Base (d, n), ControlledObject (d.getModuleHost())
{
    propertyListener.keepLastValuePerProperty (true);
    filmstripListener.keepLastValuePerProperty (true);
    propertyListener.setCallback (node, getWatchedIds(), valuetree::DeliveryMode::Asynchronous,
                                  [this] (const juce::Identifier& id, const juce::var& v) { propertyChanged (id, v); });

    // A described filmstrip shows: its properties are followed like the others.
    filmstripListener.setCallback (node, { "filmstripImage", "numStrips", "isVertical", "scaleFactor" },
                                   valuetree::DeliveryMode::Coalesced,
                                   [this] (const juce::Identifier&, const juce::var&) { applyFilmstrip(); });

    // Installs the first widget right away instead of waiting for the asynchronous listener.
    propertyChanged ("processorId", node["processorId"]);
}

Slider::~Slider()
{
    if (widget != nullptr)
    {
        // The widget lets go of its look and feel and is deleted before filmstrip is, as a
        // component must not be left with a look and feel that no longer exists.
        widget->removeListener (this);
        widget->setLookAndFeel (nullptr);
    }

    widget = nullptr;
    filmstrip = nullptr;
    filmstripListener.stopListening();
    propertyListener.stopListening();
}

// Returns a processor with an index from 0 to getNumAttributes() - 1, or null and -1 as soon as
// one step fails. "parameterId" may be a name, which the processor resolves, or a number used as
// it is; an empty name counts as no connection.
std::pair<Processor*, int> Slider::getConnection() const
{
    auto* host = const_cast<Slider*> (this)->getModuleHost();
    auto* root = host != nullptr ? host->getMainSynthChain() : nullptr;
    const auto processorId = node["processorId"].toString();

    if (root == nullptr || processorId.isEmpty())
        return { nullptr, -1 };

    auto* p = ProcessorHelpers::findProcessorById (root, processorId);

    if (p == nullptr)
        return { nullptr, -1 };

    const auto parameter = node["parameterId"];
    int index = -1;

    if (parameter.isString())
        index = parameter.toString().isEmpty() ? -1 : p->getParameterIndexForIdentifier (parameter.toString());
    else
        index = (int) parameter;

    if (index < 0 || index >= p->getNumAttributes())
        return { nullptr, -1 };

    return { p, index };
}

void Slider::propertyChanged (const juce::Identifier& id, const juce::var& value)
{
    if (id == juce::Identifier ("processorId") || id == juce::Identifier ("parameterId"))
    {
        const auto [p, index] = getConnection();
        auto name = node["text"].toString();

        if (name.isEmpty())
            name = node["id"].toString();

        if (p != nullptr)
        {
            auto s = std::make_unique<DiVivada> (node["id"].toString());
            s->setup (p, index, name);
            // installWidget() moves the slider into widget, which keeps it alive, so the raw
            // pointer stays usable afterwards.
            auto* raw = s.get();
            installWidget (std::move (s));

            if (&raw->getLookAndFeel() != &getLookAndFeel() && filmstrip == nullptr)
                raw->setLookAndFeel (&getLookAndFeel());
        }
        else
        {
            installWidget (std::make_unique<UnconnectedSlider> (name));
        }

        propertyChanged ("min", node["min"]);
        return;
    }

    if (widget == nullptr)
        return;

    if (id == juce::Identifier ("suffix"))
    {
        widget->setTextValueSuffix (value.toString());
    }
    else if (id == juce::Identifier ("style"))
    {
        const auto s = value.toString();

        if (s == "Knob")
            widget->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        else if (s == "Horizontal")
            widget->setSliderStyle (juce::Slider::LinearBar);
        else if (s == "Vertical")
            widget->setSliderStyle (juce::Slider::LinearBarVertical);
    }
    else if (id == juce::Identifier ("mode"))
    {
        const auto converter = ValueToTextConverter::createForMode (value.toString());

        if (converter.active)
        {
            // Both functions copy the converter, as the local one ends with this call. An inactive
            // converter clears them, which returns the slider to its own text conversion.
            widget->textFromValueFunction = [converter] (double v) { return converter.getTextForValue (v); };
            widget->valueFromTextFunction = [converter] (const juce::String& t)
            { return converter.getValueForText (t); };
        }
        else
        {
            widget->textFromValueFunction = nullptr;
            widget->valueFromTextFunction = nullptr;
        }
    }
    else if (id == juce::Identifier ("showValuePopup"))
    {
    }
    else
    {
        const auto r = radedodade::readRangeFromTree (node, radedodade::RangeIdSet::ScriptObject);
        const auto start = r.range.start;
        // An end below the start gives an empty range at the start: 10 to 0 becomes 10 to 10.
        widget->setRange (start, std::max (r.range.end, start), r.range.interval);
        widget->setSkewFactor (r.range.skew, false);
    }
}

// Replays the node onto the new widget: the range and the other properties first, then the value,
// because setValue() clips to the range in force. The old widget's value is used only when there
// is neither a stored value nor a default. The listener is added last, so the setup does not write
// to the data.
void Slider::installWidget (std::unique_ptr<juce::Slider> newWidget)
{
    // The replaced widget leaves no listener behind and hands on its value.
    const bool hadWidget = widget != nullptr;
    const double previous = hadWidget ? widget->getValue() : 0.0;

    if (hadWidget)
    {
        widget->removeListener (this);
        widget->setLookAndFeel (nullptr);
        removeChildComponent (widget.get());
    }

    simple_css::setClassesOfComponent (newWidget.get(), { ".scriptslider" }, true);
    newWidget->setDoubleClickReturnValue (true, (double) node["defaultValue"], juce::ModifierKeys::altModifier);
    newWidget->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    GlobalVezuLookAndFeel::setDefaultColours (*newWidget);

    widget = std::move (newWidget);
    addAndMakeVisible (*widget);

    // The two connection ids are left out: for them propertyChanged() would install another widget
    // and come back here without end.
    for (const auto& id : getWatchedIds())
        if (id != juce::Identifier ("processorId") && id != juce::Identifier ("parameterId"))
            propertyChanged (id, getPropertyOrDefault (id));

    const auto v = getValue();

    if (!v.isVoid())
        widget->setValue ((double) v, juce::dontSendNotification);
    else if (hadWidget)
        widget->setValue (previous, juce::dontSendNotification);

    widget->addListener (this);

    if (filmstrip != nullptr)
        widget->setLookAndFeel (filmstrip.get());

    initialiseWrappedComponent();
    resized();
}

std::unique_ptr<FilmstripLookAndFeel> Slider::createFilmstrip() const
{
    const auto reference = node["filmstripImage"].toString();

    if (reference.isEmpty())
        return nullptr;

    const auto image = data->loadImage (reference);
    const bool vertical = node.hasProperty ("isVertical") ? (bool) node["isVertical"] : true;
    const float scale = node.hasProperty ("scaleFactor") ? (float) node["scaleFactor"] : 1.0f;
    const int numStrips = (int) node["numStrips"];

    // An absent "numStrips" reads as 0 and gives no filmstrip, while absent "isVertical" and
    // "scaleFactor" stand for a vertical strip at scale 1.
    if (numStrips <= 0 || !image.isValid())
        return nullptr;

    auto laf = std::make_unique<FilmstripLookAndFeel>();
    laf->setFilmstripImage (image, numStrips, vertical);
    laf->setScaleFactor (scale);
    return laf;
}

void Slider::applyFilmstrip()
{
    // A description that yields no filmstrip leaves the present one in place. Otherwise the widget
    // is switched to the new look before the move at the end deletes the one it was using.
    auto laf = createFilmstrip();

    if (laf == nullptr)
        return;

    if (widget != nullptr)
        widget->setLookAndFeel (laf.get());

    filmstrip = std::move (laf);
}

void Slider::lookAndFeelChanged()
{
    // A filmstrip takes precedence over an inherited look and feel, so a change from the parent
    // does not replace it.
    if (widget != nullptr && filmstrip == nullptr && &widget->getLookAndFeel() != &getLookAndFeel())
        widget->setLookAndFeel (&getLookAndFeel());
}

void Slider::resized()
{
    if (widget != nullptr)
        widget->setBounds (getLocalBounds());
}

void Slider::updateValue (const juce::var& newValue)
{
    if (widget == nullptr)
        return;

    // A connected slider passes the value on to its parameter; the value came from the data,
    // so it is not written back (that would run the value callback once more).
    const bool connected = dynamic_cast<DiVivada*> (widget.get()) != nullptr;
    // The notification is synchronous, so sliderValueChanged() runs while the flag is set; an
    // asynchronous one would arrive after the setter had restored it.
    const juce::ScopedValueSetter<bool> svs (updatingFromData, true);
    widget->setValue ((double) newValue, connected ? juce::sendNotificationSync : juce::dontSendNotification);
}

void Slider::sliderValueChanged (juce::Slider* s)
{
    if (!updatingFromData)
        data->setValue (getId(), s->getValue(), false);
}

// UnconnectedSlider ---------------------------------------------------------------------------

void Slider::UnconnectedSlider::mouseDown (const juce::MouseEvent& e)
{
    // A click used up by a modifier action does not reach the slider, so it starts no drag.
    if (!performModifierAction (e, false, true))
        juce::Slider::mouseDown (e);
}

void Slider::UnconnectedSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The slider's own double-click handling is not called, so what a double click does is left to
    // the modifier actions.
    performModifierAction (e, true, true);
}

} // namespace vezu::dyncomp
