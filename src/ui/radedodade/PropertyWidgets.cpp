/*
 * Makes the widget that edits one property of a value tree. createPropertyComponent() picks a
 * colour, slider, choice, toggle or text row from the id, and the row writes through a juce::Value
 * bound to the property and the caller's undo manager. Changes made elsewhere reach the toggle and
 * slider rows through that value or through tree listeners, while the colour row reads it in
 * refresh(). A caller that lists a parameter's properties runs addMissingParameterProperties()
 * first, since only properties that exist can get a row.
 */
#include "ui/radedodade/PropertyWidgets.h"
#include "runtime/text/TextReaders.h"

#include "radedodade/core/ModulationProperties.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/ValueToCodeString.h"
#include "runtime/gui/ComponentTreeSearch.h"
#include "ui/look/UiColours.h"
#include "ui/widgets/ZoomableViewport.h"

#include <cmath>

namespace radedodade
{

namespace
{

constexpr juce::uint32 propertyEditColour = 0xFF90FFB1;

const juce::StringArray& widgetConverterChoices()
{
    static const juce::StringArray names{ "Undefined", "Frequency", "Time", "TempoSync", "Pan", "NormalizedPercentage",
                                          "Decibel",   "Undefined" };
    return names;
}

// The names serve as the stored values too, so the tree holds "Decibel" and not an index.
juce::Array<juce::var> widgetChoiceValues (const juce::StringArray& names)
{
    juce::Array<juce::var> values;

    for (auto& n : names)
        values.add (n);

    return values;
}

// The fallback is for an absent property. One that is present but void, as
// addMissingParameterProperties() adds for the limits, reads as 0.0.
double widgetPropertyOr (const juce::ValueTree& t, const juce::Identifier& id, double fallback)
{
    return t.hasProperty (id) ? (double) t[id] : fallback;
}

} // namespace

//==============================================================================
std::unique_ptr<juce::PropertyComponent> createPropertyComponent (const juce::ValueTree& tree,
                                                                  const juce::Identifier& id, juce::UndoManager* um)
{
    // A ValueTree is a handle to shared data, so this copy edits the same tree; it is needed
    // because getPropertyAsValue() is not const.
    auto t = tree;
    auto value = t.getPropertyAsValue (id, um, true);
    const auto full = id.toString();
    // The network's own description of this factory cuts the id after its first "."; the graph
    // editor's panel says after its last one. The factory is the network's, so its rule holds.
    const auto shortName = full.containsChar ('.') ? full.fromFirstOccurrenceOf (".", false, false) : full;

    // The colour and slider tests compare the whole id, the choice and toggle tests below only the
    // short name. An id such as "x.Value" therefore gets a text row, not a slider.
    if (id == PropertyIds::NodeColour)
        return std::make_unique<ColourSelectorPropertyComponent> (tree, id, um);

    if (id == PropertyIds::MinValue || id == PropertyIds::MaxValue || id == PropertyIds::Value ||
        id == PropertyIds::DefaultValue)
        return std::make_unique<SliderWithLimit> (tree, id, um);

    if (shortName == PropertyIds::ExternalModulation.toString())
        return std::make_unique<juce::ChoicePropertyComponent> (value, full, modulation::getTargetModeNames(),
                                                                widgetChoiceValues (modulation::getTargetModeNames()));

    if (shortName == PropertyIds::TextToValueConverter.toString())
        return std::make_unique<juce::ChoicePropertyComponent> (value, full, widgetConverterChoices(),
                                                                widgetChoiceValues (widgetConverterChoices()));

    static const juce::StringArray toggles{ "SplitSignal", "AllowCompilation", "HasTail", "SuspendOnSilence",
                                            "AllowPolyphonic" };

    // "x.HasTail" is cut to "HasTail" and gets a toggle; "x.y.HasTail" is cut to "y.HasTail" and
    // falls through to the text row.
    if (toggles.contains (shortName))
        return std::make_unique<ToggleButtonPropertyComponent> (tree, id, um);

    // Only the exact id "Comment" gets the long field with several lines; everything else that
    // arrives here is one line of up to 256 characters.
    const auto isComment = full == "Comment";
    return std::make_unique<juce::TextPropertyComponent> (value, full, isComment ? 2048 : 256, isComment);
}

// Values already there are kept, so a second call on the same tree changes nothing. Each default
// added is a change of its own in the undo manager.
void addMissingParameterProperties (juce::ValueTree tree, juce::UndoManager* um)
{
    if (!tree.hasType (PropertyIds::Parameter))
        return;

    const auto addIfMissing = [&] (const juce::Identifier& id, const juce::var& v)
    {
        if (!tree.hasProperty (id))
            tree.setProperty (id, v, um);
    };

    addIfMissing (PropertyIds::MinValue, {});
    addIfMissing (PropertyIds::MaxValue, {});
    addIfMissing (PropertyIds::StepSize, 0.0);
    addIfMissing (PropertyIds::SkewFactor, 1.0);
    addIfMissing (PropertyIds::TextToValueConverter, "Undefined");
    addIfMissing (PropertyIds::Inverted, false);

    // The third ancestor is the network only for a parameter of the node directly below it;
    // parameters of nested nodes do not get this property. A tree with fewer ancestors is fine, as
    // the parent of an invalid tree is again invalid.
    if (tree.getParent().getParent().getParent().hasType (PropertyIds::Network))
        addIfMissing (PropertyIds::ExternalModulation, "Disabled");
}

// Finds the nearest colour on the way up from the tree. A colour with zero alpha counts as not
// set: a node with 0x00000000 inside a container with 0xFF336699 gives 0xFF336699. The result is 0
// when no colour is found.
juce::uint32 getEffectiveNodeColour (const juce::ValueTree& tree)
{
    // The loop ends at the topmost tree without reading it, so a colour stored there has no
    // effect.
    for (auto t = tree; t.getParent().isValid(); t = t.getParent())
        if (t.hasProperty (PropertyIds::NodeColour))
            if (const auto c = getColourFromVar (t[PropertyIds::NodeColour]); c.getAlpha() != 0)
                return c.getARGB();

    return 0;
}

//==============================================================================
ColourSelectorPropertyComponent::ColourComp::ColourComp (ColourSelectorPropertyComponent& p) : parent (p)
{
    addAndMakeVisible (label);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (propertyEditColour));
    label.addListener (this);
    label.setFont (juce::Font (14.0f));
    // One click starts the editing, and losing the focus keeps the typed text instead of dropping
    // it.
    label.setEditable (true, false, false);
}

// Changes only what is shown; writeColour() is the way into the tree.
void ColourSelectorPropertyComponent::ColourComp::setColour (juce::uint32 c)
{
    colour = c;
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label.setColour (juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha (0.5f));
    label.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    // Going through a 64-bit integer keeps the number positive, and the padding keeps the alpha
    // digits: 0x00FF8000 shows as "#00FF8000". Without the notification setting, each refresh
    // would run labelTextChanged() and write the colour back.
    label.setText ("#" + juce::String::toHexString ((juce::int64) c).paddedLeft ('0', 8).toUpperCase(),
                   juce::dontSendNotification);
    repaint();
}

void ColourSelectorPropertyComponent::ColourComp::resized()
{
    label.setBounds (0, 0, juce::jmin (getWidth(), 80), getHeight());
}

void ColourSelectorPropertyComponent::ColourComp::paint (juce::Graphics& g)
{
    // The same split as in resized(): the text has up to 80 pixels and the swatch the rest.
    const auto x = juce::jmin (getWidth(), 80);
    const juce::Rectangle<int> swatch (x, 0, getWidth() - x, getHeight());

    // The pattern shows through a colour that is not opaque.
    g.fillCheckerBoard (swatch.toFloat(), 10.0f, 10.0f, juce::Colour (0xff888888), juce::Colour (0xff444444));
    g.setColour (juce::Colour (colour));
    g.fillRect (swatch);
    g.setColour (juce::Colour (0x80ffffff));
    g.drawRect (swatch, 1);
}

// The label takes the clicks on the text for itself, so the popup opens from the swatch.
void ColourSelectorPropertyComponent::ColourComp::mouseDown (const juce::MouseEvent&)
{
    juce::Component* target = findParentComponentOfClass<vezu::ZoomableViewport>();

    if (target == nullptr)
        target = findParentComponentOfClass<juce::PropertyPanel>();

    // The box expects the area in the coordinates of its parent component, or in screen
    // coordinates when it has none. With neither kind of parent found, it opens on the desktop.
    const auto area = target != nullptr ? target->getLocalArea (getParentComponent(), getBounds()) : getScreenBounds();
    juce::CallOutBox::launchAsynchronously (std::make_unique<Popup> (*this), area, target);
}

void ColourSelectorPropertyComponent::ColourComp::labelTextChanged (juce::Label* l)
{
    // Anything but hex digits is refused: reading it would erase the colour.
    const auto text = l->getText().removeCharacters ("#").trim();

    // Eight digits include the alpha, and shorter input fills up with zeros on the left: "FF0000"
    // is read as 0x00FF0000, which is fully transparent.
    if (text.isEmpty() || text.length() > 8 || !text.containsOnly ("0123456789abcdefABCDEF"))
    {
        // Puts the text of the current colour back into the label.
        setColour (colour);
        return;
    }

    parent.writeColour ((juce::uint32) text.getHexValue64());
}

// Runs while the user drags in the selector, so the tree follows the selection as it changes and
// not just when the popup closes.
void ColourSelectorPropertyComponent::ColourComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* s = dynamic_cast<juce::ColourSelector*> (source))
        parent.writeColour (s->getCurrentColour().getARGB());
}

ColourSelectorPropertyComponent::ColourComp::Popup::Popup (ColourComp& owner)
    : selector (juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showSliders |
                    juce::ColourSelector::showColourspace,
                4, 7)
{
    selector.setLookAndFeel (&laf);
    selector.setColour (juce::ColourSelector::backgroundColourId, juce::Colour (0x00000000));
    selector.setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
    // The current colour is set before the listener is added and without a notification, so
    // opening the popup writes nothing.
    selector.setCurrentColour (juce::Colour (owner.getColour()), juce::dontSendNotification);
    selector.addChangeListener (&owner);
    addAndMakeVisible (selector);

    // Every component of the selector (its sliders) draws in the engine's interface colours.
    const juce::Colour light (vezu::UiColours::first), dark (vezu::UiColours::second);

    // A component looks up its own colours and not its parent's by default, so setting them on the
    // selector alone would not reach the sliders.
    vezu::callRecursive<juce::Component> (
        &selector,
        [&] (juce::Component* c)
        {
            c->setColour (juce::Slider::textBoxTextColourId, light.withAlpha ((juce::uint8) 0xcc));
            c->setColour (juce::Slider::thumbColourId, light.withAlpha ((juce::uint8) 0xcc));
            c->setColour (juce::Slider::trackColourId, light.withAlpha ((juce::uint8) 0x80));
            c->setColour (juce::Slider::backgroundColourId, dark.withAlpha ((juce::uint8) 0x4c));
            return false;
        });

    setSize (300, 300);
}

ColourSelectorPropertyComponent::ColourComp::Popup::~Popup()
{
    // The selector must drop the look and feel before that member is destroyed.
    selector.setLookAndFeel (nullptr);
}

void ColourSelectorPropertyComponent::ColourComp::Popup::resized()
{
    selector.setBounds (getLocalBounds().reduced (10));
}

ColourSelectorPropertyComponent::ColourSelectorPropertyComponent (const juce::ValueTree& tree,
                                                                  const juce::Identifier& id, juce::UndoManager* um)
    : juce::PropertyComponent (id.toString(), 25), comp (*this)
{
    auto t = tree;
    value.referTo (t.getPropertyAsValue (id, um, false));
    addAndMakeVisible (comp);
    // Shows the stored colour for the first time; later calls read it again.
    refresh();
}

// Accepts both ways a colour may be stored. A negative 32-bit integer keeps its bits, so -65536
// gives 0xFFFF0000. A string is read as a decimal number: "4278190080" gives 0xFF000000. Any other
// type gives 0.
juce::uint32 ColourSelectorPropertyComponent::readColour (const juce::var& stored)
{
    if (stored.isInt() || stored.isInt64())
        return (juce::uint32) (juce::int64) stored;

    if (stored.isString())
        return (juce::uint32) stored.toString().getLargeIntValue();

    return 0;
}

void ColourSelectorPropertyComponent::writeColour (juce::uint32 c)
{
    // Stored as a 64-bit integer because a colour with high alpha would turn negative in 32 bits.
    value.setValue ((juce::int64) c);
    comp.setColour (c);
}

void ColourSelectorPropertyComponent::refresh()
{
    comp.setColour (readColour (value.getValue()));
    repaint();
}

//==============================================================================
ToggleButtonPropertyComponent::ToggleButtonPropertyComponent (const juce::ValueTree& tree, const juce::Identifier& id,
                                                              juce::UndoManager* um)
    : juce::PropertyComponent (id.toString(), 25)
{
    addAndMakeVisible (button);
    button.setLookAndFeel (&laf);
    // The button flips its state before it tells its listeners, so buttonClicked() can read the
    // new state from it.
    button.setClickingTogglesState (true);

    auto t = tree;
    value.referTo (t.getPropertyAsValue (id, um, false));
    value.addListener (this);
    button.addListener (this);
    setFromValue (value.getValue());
}

ToggleButtonPropertyComponent::~ToggleButtonPropertyComponent()
{
    // Both listeners and the look and feel are detached while the members they refer to still
    // exist.
    value.removeListener (this);
    button.removeListener (this);
    button.setLookAndFeel (nullptr);
}

void ToggleButtonPropertyComponent::setFromValue (const juce::var& v)
{
    const auto on = (bool) v;
    // Without a notification, so that showing a value does not count as a click and write it back.
    button.setToggleState (on, juce::dontSendNotification);
    button.setButtonText (on ? "Enabled" : "Disabled");
}

void ToggleButtonPropertyComponent::valueChanged (juce::Value& v)
{
    setFromValue (v.getValue());
}

void ToggleButtonPropertyComponent::buttonClicked (juce::Button*)
{
    // Only the tree is written here. The caption follows when the value reports the change, which
    // it does asynchronously, through valueChanged().
    value.setValue (button.getToggleState());
}

//==============================================================================
void SliderWithLimit::SliderWithLimitSetter::Laf::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float,
                                                                    float, juce::Slider::SliderStyle, juce::Slider& s)
{
    const auto w = s.getWidth();
    const auto h = s.getHeight();

    g.fillAll (juce::Colour (0xff393939));
    g.setColour (juce::Colour (0xff333333));
    g.drawRect (s.getLocalBounds(), 1);

    const auto range = s.getRange();
    // An empty range would divide by zero, so it draws as an empty bar.
    const auto p = range.getLength() > 0.0 ? (s.getValue() - range.getStart()) / range.getLength() : 0.0;
    const auto width = (float) juce::jmax (w - 4, 0);
    const auto l = (float) juce::jlimit (0.0, 1.0, p) * width;
    const auto barHeight = (float) juce::jmax (h - 4, 0);

    g.setColour (juce::Colour (0xff646464));

    // With zero inside the range the bar grows from the middle. For -1 to 1 and a width of 104,
    // width is 100 and c is 52: the value 0.5 gives l = 75 and a bar from 52 to 75, while -0.5
    // gives l = 25 and a bar from 25 to 52.
    if (range.getStart() < 0.0 && range.getEnd() > 0.0)
    {
        const auto c = width * 0.5f + 2.0f;

        if (s.getValue() > 0.0)
            g.fillRect (c, 2.0f, l - c, barHeight);
        else
            g.fillRect (l, 2.0f, c - l, barHeight);
    }
    else
    {
        // Otherwise the bar starts at the left edge, inside a border of two pixels.
        g.fillRect (2.0f, 2.0f, l, barHeight);
    }
}

juce::Label* SliderWithLimit::SliderWithLimitSetter::Laf::createSliderTextBox (juce::Slider& s)
{
    auto* l = juce::LookAndFeel_V3::createSliderTextBox (s);
    l->setFont (juce::Font (14.0f));
    return l;
}

SliderWithLimit::SliderWithLimitSetter::SliderWithLimitSetter()
{
    // In this style the text box lies over the bar, so the number is edited in place.
    setSliderStyle (juce::Slider::LinearBar);
    setLookAndFeel (&laf);
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff666666));
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (propertyEditColour));
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (propertyEditColour));
}

SliderWithLimit::SliderWithLimitSetter::~SliderWithLimitSetter()
{
    setLookAndFeel (nullptr);
}

juce::String SliderWithLimit::SliderWithLimitSetter::getTextFromValue (double v)
{
    // getValueFromText() makes the same choice, so text written by the converter is also read by
    // it.
    if (converter.active)
        return converter.getTextForValue (v);

    // Code text ends a whole number with its point ("1."); a user reads "1.0".
    const auto text = valueToCodeString (v, diza::Types::ID::Double);
    return text.endsWithChar ('.') ? text + "0" : text;
}

// Does more than parse: without an active converter it also changes the slider's range and step.
// This has to happen before the return, because the slider then limits the result to its range.
double SliderWithLimit::SliderWithLimitSetter::getValueFromText (const juce::String& text)
{
    if (converter.active)
        return converter.getValueForText (text);

    const auto x = vezu::readDoubleValue (text);

    // A typed number outside the range widens it, with a step fine enough for its decimals.
    auto n = 0;

    // Counts the decimals, four at most. For 0.25, scaled goes 0.25, 2.5, 25 and n ends at 2. The
    // tolerance absorbs the rounding errors of the multiplication.
    for (auto scaled = x; n < 4 && std::abs (scaled - std::round (scaled)) > 1e-9; ++n)
        scaled *= 10.0;

    // One decimal finer than the typed number: 0.25 gives a step of 0.001, a whole number gives
    // 0.1.
    const auto step = std::pow (10.0, -(double) (n + 1));

    // With a range of 0 to 1, typing -3 gives -3 to 1 here, and the call below then reads the new
    // minimum.
    if (x < getMinimum())
        setRange (x, getMaximum(), step);

    // Runs for numbers inside the range too, so the step follows the last typed number. Typing 2.5
    // with a range of 0 to 1 gives 0 to 2.5 with a step of 0.01.
    setRange (getMinimum(), juce::jmax (getMaximum(), x), step);
    return x;
}

SliderWithLimit::SliderWithLimit (const juce::ValueTree& t, const juce::Identifier& id, juce::UndoManager* um)
    : juce::PropertyComponent (id.toString(), 25), tree (t)
{
    addAndMakeVisible (setter);

    // The text is rebuilt here because a new converter changes how the same value reads.
    converterListener.setCallback (tree, { PropertyIds::TextToValueConverter },
                                   vezu::valuetree::AsyncMode::Synchronously,
                                   [this] (const juce::Identifier&, const juce::var& v)
                                   {
                                       setter.converter = vezu::ValueToTextConverter::createForMode (v.toString());
                                       setter.updateText();
                                   });

    // The rows for the two limits do not follow the range: their own value is one of the limits,
    // so an edit would move the range under the slider being used.
    if (id != PropertyIds::MinValue && id != PropertyIds::MaxValue)
    {
        rangeListener.keepLastValuePerProperty (true);
        rangeListener.setCallback (tree, { PropertyIds::MinValue, PropertyIds::MaxValue },
                                   vezu::valuetree::AsyncMode::Synchronously,
                                   [this] (const juce::Identifier&, const juce::var& changed)
                                   {
                                       const auto m = widgetPropertyOr (tree, PropertyIds::MinValue, 0.0);
                                       const auto M = widgetPropertyOr (tree, PropertyIds::MaxValue, 1.0);
                                       // The limit that has just changed, whichever of the two it
                                       // is. When MaxValue goes from 1 to 4 with MinValue at 0, a
                                       // is 0 and b is 4.
                                       const auto c = (double) changed;
                                       const auto a = juce::jmin (m, c);
                                       const auto b = juce::jmax (c, M);
                                       setter.setRange (juce::jmin (a, b), juce::jmax (a, b),
                                                        widgetPropertyOr (tree, PropertyIds::StepSize, 0.01));
                                   });
    }

    const auto v = (double) tree[id];
    // The first range is stretched to hold both zero and the stored value. Limits of 10 and 20
    // with a value of 15 give 0 to 20; a value of 5 without limits gives 0 to 5.
    auto lower = juce::jmin (widgetPropertyOr (tree, PropertyIds::MinValue, 0.0), v, 0.0);
    auto upper = juce::jmax (v, widgetPropertyOr (tree, PropertyIds::MaxValue, 1.0));

    if (lower > upper)
        std::swap (lower, upper);

    setter.setRange (lower, upper, widgetPropertyOr (tree, PropertyIds::StepSize, 0.01));
    // Bound last, since a slider limits its value to its range: bound earlier, a stored 5 could be
    // cut to the default range and written back to the tree.
    setter.getValueObject().referTo (tree.getPropertyAsValue (id, um, true));
}

SliderWithLimit::~SliderWithLimit()
{
    // The callbacks use this object and its setter, so they are stopped before any member is
    // destroyed.
    converterListener.stopListening();
    rangeListener.stopListening();
}

} // namespace radedodade
