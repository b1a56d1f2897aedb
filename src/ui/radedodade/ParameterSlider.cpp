/*
 * Shows one parameter of a DSP node as a rotary knob and keeps it in step with the parameter's
 * value tree. Tree listeners push range, converter, value and default into the slider, and slider
 * changes go back through the parameter or, while an external modulation slot is set, to a
 * modulator chain instead. The connection state decides whether the knob can be turned and whether
 * the timer polls live values. An automated knob is disabled but still handles double clicks,
 * which reveal or remove its connection. The range editor is owned here but lives as a sibling in
 * the parent component, so the knob needs a parent before one can open.
 */
#include "ui/radedodade/ParameterSlider.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "runtime/math/ModulationHelpers.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/MacroPropertyEditor.h"
#include "ui/widgets/ZoomableViewport.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/NodeComponent.h"

#include <cmath>

namespace radedodade
{

namespace
{

// A null node gives a null manager, with which the tree writes still happen but cannot be undone.
juce::UndoManager* knobUndoManager (NodeBase* n)
{
    return n != nullptr ? n->getUndoManager() : nullptr;
}

// "Name" when set, else "ID".
juce::String knobSourceName (const juce::ValueTree& t)
{
    const auto name = t[PropertyIds::Name].toString();
    return name.isNotEmpty() ? name : t[PropertyIds::ID].toString();
}

} // namespace

//==============================================================================
juce::Path ParameterSlider::ParameterIcons::createPath (const juce::String& name) const
{
    // Shapes are laid out in a box of about 100 by 100 units and scaled by whoever paints them. An
    // unknown key leaves the path empty, so nothing is drawn.
    const auto key = getIconKey (name);
    juce::Path p;

    if (key == "range")
    {
        // A bar with a handle at each end.
        p.addRoundedRectangle (0.0f, 40.0f, 100.0f, 20.0f, 6.0f);
        p.addRectangle (0.0f, 20.0f, 12.0f, 60.0f);
        p.addRectangle (88.0f, 20.0f, 12.0f, 60.0f);
    }
    else if (key == "list")
    {
        // Three bullets with their lines.
        for (float y : { 10.0f, 45.0f, 80.0f })
        {
            // The line starts 1 below the bullet's top and is 2 thinner, which centres it: a
            // bullet from 10 to 22 has its line from 11 to 21.
            p.addEllipse (0.0f, y, 12.0f, 12.0f);
            p.addRoundedRectangle (24.0f, y + 1.0f, 76.0f, 10.0f, 3.0f);
        }
    }
    else if (key == "unscaled")
    {
        p.addRectangle (44.0f, 20.0f, 12.0f, 60.0f);
        p.addTriangle (50.0f, 0.0f, 30.0f, 25.0f, 70.0f, 25.0f);
        p.addTriangle (50.0f, 100.0f, 70.0f, 75.0f, 30.0f, 75.0f);
    }

    return p;
}

//==============================================================================
ParameterSlider::RangeButton::RangeButton()
{
    icon = ParameterIcons().createPath ("range");
    setRepaintsOnMouseActivity (true);
}

void ParameterSlider::RangeButton::paint (juce::Graphics& g)
{
    const auto down = isMouseButtonDown (true);
    // Scaling changes the path, so it works on a copy and the stored icon keeps its original
    // proportions.
    auto p = icon;
    vezu::PathFactory::scalePathToArea (p, getLocalBounds().toFloat().reduced (down ? 2.0f : 1.0f));

    // Stays 0, and so invisible, until the mouse is over the knob: 0.05 over the knob, 0.4 over
    // the button itself, 0.6 when it is also pressed.
    float a = 0.0f;

    if (isMouseOver (true))
        a = 0.4f;
    else if (auto* k = getParentComponent(); k != nullptr && k->isMouseOver (true))
        a = 0.05f;

    if (down)
        a += 0.2f;

    g.setColour (juce::Colours::white.withAlpha (a));
    g.fillPath (p);
}

void ParameterSlider::RangeButton::mouseUp (const juce::MouseEvent&)
{
    // False asks for the sticky editor, which does not count as a hover popup when others are
    // closed.
    if (auto* knob = dynamic_cast<ParameterSlider*> (getParentComponent()))
        knob->showRangeEditor (false);
}

//==============================================================================
ParameterSlider::ParameterSlider (NodeBase* n, int index)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow),
      SimpleTimer (ContainerComponent::findUpdater (n), false),
      parameter (n != nullptr ? n->getParameterFromIndex (index) : nullptr), node (n), parameterIndex (index)
{
    // Must come before any call that can lead to resized(), which uses the button without a null
    // check.
    rangeButton = std::make_unique<RangeButton>();
    addAndMakeVisible (*rangeButton);

    // Without a parameter the tree stays invalid. Reads from it give void values, so the name
    // below simply becomes empty.
    if (auto* p = parameter.get())
        parameterTree = p->getTreeData();

    setName (parameterTree[PropertyIds::ID].toString());
    unscaledTarget = parameterTree.isValid() && NodePropertyRegistry::hasEntryForFactoryPath (parameterTree);

    // Only parameters of the network's root node can be offered as learn targets.
    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        learnable = network->getRootNode() == n;

    if (n != nullptr)
        setTooltip (n->getId() + "." + getName());

    setScrollWheelEnabled (false);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 18);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setLookAndFeel (&knobLookAndFeel);
    addListener (this);

    if (parameter == nullptr)
    {
        // A knob without a parameter stays as a disabled placeholder with no tree listeners; the
        // other methods check for the null parameter themselves.
        setEnabled (false);
        return;
    }

    static const juce::Identifier watched[] = { PropertyIds::Connections, PropertyIds::ModulationTargets,
                                                PropertyIds::Nodes };

    // Connections to this parameter can start anywhere in the network, so the listeners watch from
    // the root and onConnectionTreeChanged() filters what arrives.
    auto networkRoot = parameterTree.getRoot();

    for (int i = 0; i < 3; ++i)
    {
        connectionListener[i].setTypeToWatch (watched[i]);
        connectionListener[i].setCallback (networkRoot, vezu::valuetree::DeliveryMode::Asynchronous,
                                           [this] (juce::ValueTree child, bool wasAdded)
                                           { onConnectionTreeChanged (child, wasAdded); });
    }

    // applyRange() reads the whole range again, so it does not matter which of the range
    // properties changed.
    rangeListener.setCallback (parameterTree, getRangePropertyIds (false, RangeIdSet::RadedodadeIds),
                               vezu::valuetree::DeliveryMode::Coalesced,
                               [this] (const juce::Identifier&, const juce::var&) { applyRange(); });

    converterListener.setCallback (parameterTree, { PropertyIds::TextToValueConverter },
                                   vezu::valuetree::DeliveryMode::Asynchronous,
                                   [this] (const juce::Identifier&, const juce::var&) { applyConverter(); });

    // In external modulation mode the slider holds the chain's base value, so changes of the
    // tree's value must not overwrite it.
    valueListener.setCallback (parameterTree, { PropertyIds::Value }, vezu::valuetree::DeliveryMode::Asynchronous,
                               [this] (const juce::Identifier&, const juce::var& v)
                               {
                                   // A knob being dragged keeps the value under the mouse: the
                                   // tree's echo of an earlier drag step would pull it back.
                                   if (externalModulationSlot == -1 && getThumbBeingDragged() == -1)
                                   {
                                       // No notification, or sliderValueChanged() would run for a
                                       // change that came from the tree.
                                       setValue ((double) v, juce::dontSendNotification);
                                       refreshLabel();
                                       repaint();
                                   }
                               });

    // A parameter without a default takes its current value as one. This happens before the
    // default listener is attached, and the result is applied directly below.
    if (!parameterTree.hasProperty (PropertyIds::DefaultValue))
        parameterTree.setProperty (PropertyIds::DefaultValue, parameterTree[PropertyIds::Value], knobUndoManager (n));

    defaultValueListener.setCallback (parameterTree, { PropertyIds::DefaultValue },
                                      vezu::valuetree::DeliveryMode::Asynchronous,
                                      [this] (const juce::Identifier&, const juce::var& v) { applyDefaultValue (v); });

    automatedListener.setCallback (parameterTree, { PropertyIds::Automated },
                                   vezu::valuetree::DeliveryMode::Asynchronous,
                                   [this] (const juce::Identifier&, const juce::var&) { refreshConnectionState(); });

    // The listeners deliver on the message loop's next turn; the knob shows the stored state at once.
    applyRange();
    applyConverter();
    // The range has to be in place first because the slider clamps to it: a stored 20 would be cut
    // to 10 by the slider's initial 0 to 10 range. The default value is checked against the same
    // range.
    setValue ((double) parameterTree[PropertyIds::Value], juce::dontSendNotification);
    applyDefaultValue (parameterTree[PropertyIds::DefaultValue]);
    refreshLabel();
    refreshConnectionState();
}

ParameterSlider::~ParameterSlider()
{
    // Detached first, so that no timer callback reaches a knob that is being taken apart.
    detachFromUpdater();
    removeListener (this);
    // The editor holds a reference to this knob and must go while the knob is still whole.
    rangeEditor = nullptr;
    // JUCE requires a look and feel to be released by its components before it is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ParameterSlider::applyRange()
{
    const auto r = readRangeFromTree (parameterTree, RangeIdSet::RadedodadeIds);
    const auto start = r.range.start;
    // A slider needs its end at or above its start, so a stored 5 to 2 becomes 5 to 5. Code that
    // needs the stored ends reads the tree instead.
    setRange (start, juce::jmax (r.range.end, start), r.range.interval);
    setSkewFactor (r.range.skew, false);
    refreshLabel();

    if (parameterTree.hasProperty (PropertyIds::DefaultValue))
    {
        const auto d = (double) parameterTree[PropertyIds::DefaultValue];

        // Resetting to a default outside the new range would land on a clamped value, so the reset
        // is switched off, for example for a default of 0.5 in a range of 1 to 2.
        if (d < getMinimum() || d > getMaximum())
            setDoubleClickReturnValue (false, getMinimum());
    }

    repaint();
}

void ParameterSlider::applyConverter()
{
    // Value names win over the converter property, which is not even read when the parameter has
    // names.
    if (auto* p = parameter.get(); p != nullptr && !p->valueNames.isEmpty())
    {
        valueConverter = vezu::ValueToTextConverter (p->valueNames);
        updateText();
        refreshLabel();
        return;
    }

    const auto mode = parameterTree[PropertyIds::TextToValueConverter].toString();
    valueConverter = vezu::ValueToTextConverter::createForMode (mode);
    updateText();
    refreshLabel();
}

void ParameterSlider::applyDefaultValue (const juce::var& v)
{
    const auto d = (double) v;

    // The void check matters because a missing default converts to 0, which would pass as a real
    // default in any range containing 0. With a valid one, alt-click resets as well as double
    // click.
    if (!v.isVoid() && d >= getMinimum() && d <= getMaximum())
        setDoubleClickReturnValue (true, d, juce::ModifierKeys::altModifier);
    else
        setDoubleClickReturnValue (false, 0.0);
}

//==============================================================================
void ParameterSlider::refreshConnectionState()
{
    auto* p = parameter.get();
    isAutomated = p != nullptr && p->isAutomated();
    // An automated value belongs to its source, so the knob cannot be turned. The same flag sends
    // double clicks down the connection branch of mouseDoubleClick().
    setEnabled (p != nullptr && !isAutomated);

    juce::String tooltip = (node != nullptr ? node->getId() : juce::String()) + "." + getName();

    if (isAutomated)
    {
        juce::StringArray names;

        // Walks from the connection towards the root and stops at the first ancestor shared with
        // this knob, so the path is relative. Inserting at the front puts the outermost name
        // first: parameter Mod in node lfo reads "lfo.Mod".
        for (auto t = p->getConnectionSourceTree (true); t.isValid(); t = t.getParent())
        {
            if (parameterTree.isAChildOf (t))
                break;

            if (t.hasType (PropertyIds::Parameter) || t.hasType (PropertyIds::Node))
                names.insert (0, knobSourceName (t));
        }

        tooltip << " - connected to: " << names.joinIntoString (".");
    }

    setTooltip (tooltip);
    // Polling is needed only while something other than the user moves the display, so idle knobs
    // cost no timer work.
    setTimerActive (isAutomated || externalModulationSlot != -1);
    repaintParentGraph();
}

void ParameterSlider::onConnectionTreeChanged (const juce::ValueTree& child, bool)
{
    // Adding and removing take the same way, since refreshConnectionState() reads the current
    // state from the parameter. Nodes themselves are never connections and are skipped early.
    if (child.hasType (PropertyIds::Node))
        return;

    if (auto* p = parameter.get(); p != nullptr && p->matchesConnection (child))
        refreshConnectionState();
}

void ParameterSlider::repaintParentGraph()
{
    if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
        g->repaint();
}

void ParameterSlider::setExternalModulationSlot (int slot)
{
    externalModulationSlot = slot;
    // Cleared before the lookup, so a slot of -1 or a failed lookup leaves a null query, which the
    // mouse and timer code treat as no external modulation display.
    modulationQuery = nullptr;
    modulationProcessor = nullptr;

    if (slot != -1)
    {
        auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
        auto* holder = network != nullptr ? network->getParentHolder() : nullptr;

        if (auto* processor =
                dynamic_cast<vezu::Processor*> (holder != nullptr ? holder->getHolderScriptProcessor().get() : nullptr))
        {
            // The query is chosen by the parameter's position among its siblings, while the slot
            // number chooses the chain in findExternalModulationChain().
            const auto index = parameterTree.getParent().indexOf (parameterTree);
            modulationQuery = processor->getChainOutputQuery (index);
            modulationProcessor = processor;
        }
    }

    refreshConnectionState();
}

//==============================================================================
double ParameterSlider::getDisplayedValue() const
{
    // Outside external mode the live parameter value is shown, which under automation can differ
    // from the slider's own value.
    if (auto* p = parameter.get(); p != nullptr && externalModulationSlot == -1)
        return p->getValue();

    return getValue();
}

double ParameterSlider::getValueFromText (const juce::String& text)
{
    auto* p = parameter.get();

    if (p == nullptr)
        return 0.0;

    if (valueConverter.active)
        return valueConverter.getValueForText (text);

    // Names stand for their index: with Off and On, typing "On" gives 1. Other text is parsed as a
    // number by the slider.
    if (const auto index = p->valueNames.indexOf (text); index != -1)
        return (double) index;

    return juce::Slider::getValueFromText (text);
}

juce::String ParameterSlider::getTextFromValue (double value)
{
    auto* p = parameter.get();

    if (p == nullptr)
        return "Empty";

    if (valueConverter.active)
        return valueConverter.getTextForValue (value);

    // The cast drops the fraction, so 1.9 shows the name at index 1. An index outside the list
    // gives an empty string.
    if (!p->valueNames.isEmpty())
        return p->valueNames[(int) value];

    // Narrow ranges get more detail: 1.234 reads 1.23 in a range of 0 to 4 and 1.2 in a range of 0
    // to 100.
    return juce::String (value, getMaximum() - getMinimum() <= 4.0 ? 2 : 1);
}

juce::Label* ParameterSlider::findLabel() const
{
    // The text box is a child label made by the look and feel, so it can be replaced or absent; it
    // is looked up each time and callers check for null.
    for (auto* c : getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            return l;

    return nullptr;
}

void ParameterSlider::refreshLabel()
{
    if (auto* l = dynamic_cast<ParameterKnobLookAndFeel::SliderLabel*> (findLabel()))
        l->updateText();
}

//==============================================================================
void ParameterSlider::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Normally 14 by 14 at an offset of 2. Smaller knobs shrink it, so a width of 10 gives 6, and
    // the lower limit of 0 avoids negative sizes.
    rangeButton->setBounds (2, 2, juce::jmax (0, w < 18 ? w - 4 : 14), juce::jmax (0, h < 18 ? h - 4 : 14));
    juce::Slider::resized();
}

void ParameterSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    const auto w = getWidth(), h = getHeight();

    if (unscaledTarget)
    {
        auto icon = ParameterIcons().createPath ("unscaled");
        const auto side = (float) juce::jmin (w, 10);
        vezu::PathFactory::scalePathToArea (icon, { (float) w - side, 0.0f, side, (float) juce::jmin (h, 10) });
        // The cast selects the overload that takes a byte: 0x66 is 102 of 255, an alpha of 0.4.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.fillPath (icon);
    }

    if (flashAlpha > 0.0f && isAutomated)
    {
        // The ring sits 8.8 inside a 48 pixel square centred across the knob, leaving 48 - 17.6 =
        // 30.4. At a width of 100 the square starts at 26 and the ring at 34.8, so its centre is
        // at 50.
        const auto x = (float) ((w - 48) / 2) + 8.8f;
        const auto y = (float) ((juce::jmin (h, 48) - 48) / 2 + 3) + 8.8f;
        g.setColour (juce::Colours::white.withAlpha (0.7f * flashAlpha));
        g.drawEllipse (x, y, 30.4f, 30.4f, 4.0f);
    }

    if (dragOver)
    {
        g.setColour (juce::Colour (0xFF90FFB1));
        g.drawRect (getLocalBounds(), 1);
    }
}

void ParameterSlider::timerCallback()
{
    if (externalModulationSlot != -1 && modulationQuery != nullptr)
    {
        // The interval is 0 so that the modulated display moves smoothly instead of snapping to
        // the slider's steps.
        const juce::NormalisableRange<double> r (getMinimum(), juce::jmax (getMaximum(), getMinimum()), 0.0,
                                                 getSkewFactor());
        const auto d = modulationQuery->getDisplayValue (modulationProcessor.get(), getValue(), r);

        // Repaints only when a compared field changed. A new field that affects the display must
        // be added here, or its changes will not show.
        if (d.normalisedValue != displayValueCache.normalisedValue || d.scaleValue != displayValueCache.scaleValue ||
            d.addValue != displayValueCache.addValue || d.modulationMin != displayValueCache.modulationMin ||
            d.modulationMax != displayValueCache.modulationMax || d.active != displayValueCache.active ||
            d.lastModValue != displayValueCache.lastModValue)
        {
            displayValueCache = d;
            d.writeToProperties (getProperties());
            repaint();
        }

        return;
    }

    const auto v = getDisplayedValue();

    // A fade still running must go on even when the value rests, so both conditions have to hold
    // before the tick is skipped.
    if (v == lastValue && flashAlpha <= 0.0f)
        return;

    const auto width = juce::jmax (getMaximum(), getMinimum()) - getMinimum();

    // Jumps above 1% of the range flash. Smaller ones leave lastValue alone so that slow drift
    // adds up: in 0 to 10, steps of 0.04 flash on the third, at 0.12. With a width of 0 a changed
    // value divides to infinity and flashes, while an unchanged one gives NaN, compares false and
    // fades.
    if (std::abs (v - lastValue) / width > 0.01)
    {
        flashAlpha = 1.0f;
        lastValue = v;
        refreshLabel();
    }
    else
    {
        // A full flash fades out in 13 ticks, the last one clamped to 0.
        flashAlpha = juce::jmax (0.0f, flashAlpha - 0.08f);
    }

    repaint();
}

//==============================================================================
void ParameterSlider::sliderValueChanged (juce::Slider*)
{
    if (externalModulationSlot != -1)
    {
        if (auto* chain = findExternalModulationChain())
        {
            const auto start = getMinimum();
            const auto end = juce::jmax (getMaximum(), start);
            // The chain takes a position from 0 to 1: 25 in a linear range of 0 to 100 becomes
            // 0.25. An empty range would divide by zero and gives 0 instead.
            const auto normalised = end > start ? juce::NormalisableRange<double> (start, end, 0.0, getSkewFactor())
                                                      .convertTo0to1 (juce::jlimit (start, end, getValue()))
                                                : 0.0;
            chain->setBaseValue ((float) normalised);
        }
    }
    else if (auto* p = parameter.get())
    {
        // Skips the write when the tree already holds this value.
        if ((double) parameterTree[PropertyIds::Value] != getValue())
            p->setValueProperty (getValue());
    }

    refreshLabel();
}

void ParameterSlider::offerToLearnTarget()
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    // The same processor is viewed through two interfaces. A null script makes both casts null, so
    // the check below covers every failed step.
    auto* script = network != nullptr ? network->getScriptProcessor() : nullptr;
    auto* content = dynamic_cast<vezu::ProcessorWithScriptingContent*> (script);
    auto* processor = dynamic_cast<vezu::Processor*> (script);

    if (content == nullptr || processor == nullptr || !content->isInLearnMode())
        return;

    vezu::ProcessorWithScriptingContent::LearnData d;
    d.processorId = processor->getId();
    d.parameterId = getName();
    d.name = getName();
    d.value = getValue();
    d.range = readRangeFromTree (parameterTree, RangeIdSet::RadedodadeIds).range;
    content->handleLearn (d);
}

vezu::ModulatorChain* ParameterSlider::findExternalModulationChain() const
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* holder = network != nullptr ? network->getParentHolder() : nullptr;
    auto* source = holder != nullptr ? holder->getExtraModulatorSource() : nullptr;

    // The bounds check also rejects -1, the value for no slot, and a slot equal to the number of
    // chains.
    if (source == nullptr || !juce::isPositiveAndBelow (externalModulationSlot, source->getNumExtraModulationChains()))
        return nullptr;

    return source->getRegisteredChain (externalModulationSlot);
}

void ParameterSlider::sliderDragStarted (juce::Slider*)
{
    // The label shows the value during a drag and the name again afterwards. No notification is
    // sent, because the slider would take the text for typed input.
    if (auto* l = findLabel())
        l->setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void ParameterSlider::sliderDragEnded (juce::Slider*)
{
    if (auto* l = findLabel())
        l->setText (getName(), juce::dontSendNotification);
}

//==============================================================================
void ParameterSlider::mouseMove (const juce::MouseEvent& e)
{
    // Without the check for an open editor, each mouse move with alt held would build a new one.
    if (e.mods.isAltDown() && rangeEditor == nullptr)
        showRangeEditor (true);
    else
        juce::Slider::mouseMove (e);

    // The button's faint hover state depends on the knob, whose mouse moves do not repaint the
    // button by themselves.
    rangeButton->repaint();
}

void ParameterSlider::mouseEnter (const juce::MouseEvent& e)
{
    refreshLabel();

    if (!isEnabled())
        repaintParentGraph();

    if (e.mods.isAltDown())
        showRangeEditor (true);
    else
        juce::Slider::mouseEnter (e);
}

void ParameterSlider::mouseExit (const juce::MouseEvent& e)
{
    // Set only while showTextBox() runs; an exit arriving during that call must not put the
    // label's text back over the entry.
    if (!textEditGuard)
        refreshLabel();

    if (!isEnabled())
        repaintParentGraph();

    // Closes the hover popup only: a value being typed stays open.
    juce::Slider::mouseExit (e);
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    // The order of these checks decides which gesture wins. A modulation drag comes first and
    // returns, so the slider never starts a drag of its own.
    if (e.mods.isCommandDown() && modulationQuery != nullptr)
    {
        modulationDragStart = e.getPosition();
        modulationQuery->onDrag (modulationProcessor.get(), true, 0.0);
        return;
    }

    // Does not return: in learn mode the click reports the parameter and still acts as a normal
    // click.
    if (learnable)
        offerToLearnTarget();

    if (e.mods.isShiftDown())
    {
        const juce::ScopedValueSetter<bool> guard (textEditGuard, true);
        showTextBox();
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        // The connection editor opens as a modal inside the zoomable viewport; elsewhere a right
        // click does nothing but is still consumed.
        if (findParentComponentOfClass<vezu::ZoomableViewport>() != nullptr && node != nullptr &&
            parameterTree.isValid())
        {
            auto editor = std::make_unique<MacroPropertyEditor> (node.get(), parameterTree, PropertyIds::Connections);
            editor->setName ("Edit Parameter");
            showModalInViewport (this, std::move (editor));
        }

        return;
    }

    if (auto* g = findParentComponentOfClass<DspNetworkGraph>();
        g != nullptr && g->isParameterListMode() && isEnabled())
    {
        // In list mode a click toggles membership instead of turning the knob. Disabled knobs skip
        // this and are stopped by the check below.
        if (auto* p = parameter.get())
            p->setInParameterList (!p->isInParameterList());

        g->repaint();
        return;
    }

    if (isEnabled())
        juce::Slider::mouseDown (e);
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isCommandDown() && modulationQuery != nullptr)
    {
        const auto dx = e.getPosition().x - modulationDragStart.x;
        const auto dy = e.getPosition().y - modulationDragStart.y;
        // Measured from the start of the drag in knob widths, with right and up positive: 30 right
        // and 20 up on a 100 wide knob gives 0.5. The lower limit of 1 avoids a division by zero.
        modulationQuery->onDrag (modulationProcessor.get(), false,
                                 (double) (float) (dx - dy) / (double) juce::jmax (1, getWidth()));
        return;
    }

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void ParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    // The slider saw no mouse down for a modulation drag, so it gets no mouse up either.
    if (!(e.mods.isCommandDown() && modulationQuery != nullptr))
        juce::Slider::mouseUp (e);
}

bool ParameterSlider::isInsideLaterClone() const
{
    auto* n = node.get();
    auto* clone = n != nullptr ? n->findParentCloneNode() : nullptr;

    if (clone == nullptr)
        return false;

    // The first child of the clone container is the one that accepts edits. A knob anywhere inside
    // it gives false, one in the third child gives true.
    const auto first = clone->getValueTree().getChildWithName (PropertyIds::Nodes).getChild (0);
    return !(parameterTree.isAChildOf (first));
}

void ParameterSlider::message (const juce::String& title, const juce::String& text, int iconType)
{
    // A set callback replaces the alert window completely.
    if (showMessage)
        showMessage (title, text, iconType);
    else
        vezu::AlertHelpers::showMessageWindow (title, text, iconType);
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* p = parameter.get();

    if (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()))
    {
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    if (p == nullptr)
        return;

    // Connections are edited on the first clone only; itemDropped() applies the same rule.
    if (isInsideLaterClone())
    {
        message ("Use the first clone", "Double click on the first clone parameter to remove the connection", 0);
        return;
    }

    auto connection = p->getConnectionSourceTree (true);

    if (!connection.isValid())
        return;

    // The nearest node above the connection, and whether it encloses this knob's node.
    juce::ValueTree nearest;

    for (auto t = connection.getParent(); t.isValid(); t = t.getParent())
    {
        if (t.hasType (PropertyIds::Node))
        {
            nearest = t;
            break;
        }
    }

    // When the nearest node also encloses this knob, the source is a parameter of a surrounding
    // container, which can be seen if that container shows its parameters. Otherwise the source is
    // hidden when any node above it is folded.
    const auto fromContainer = nearest.isValid() && parameterTree.isAChildOf (nearest);
    bool visible = true;

    if (fromContainer)
    {
        visible = (bool) nearest[PropertyIds::ShowParameters];
    }
    else
    {
        for (auto t = connection.getParent(); t.isValid(); t = t.getParent())
            if (t.hasType (PropertyIds::Node) && (bool) t[PropertyIds::Folded])
                visible = false;
    }

    auto* um = knobUndoManager (node.get());

    if (visible)
    {
        // An empty description removes the connection. The slider then takes the parameter's value
        // silently, so the removal does not count as a user change.
        p->addConnectionFrom ({});
        setValue (p->getValue(), juce::dontSendNotification);
    }
    else if (fromContainer)
    {
        // A hidden source is only revealed, so the connection survives until a further double
        // click, made with the source in view.
        nearest.setProperty (PropertyIds::ShowParameters, true, um);
    }
    else
    {
        // Every folded level hides the source, so all nodes up to the root are opened.
        for (auto t = connection.getParent(); t.isValid(); t = t.getParent())
            if (t.hasType (PropertyIds::Node))
                t.setProperty (PropertyIds::Folded, false, um);
    }
}

//==============================================================================
bool ParameterSlider::isInterestedInDragSource (const SourceDetails& details)
{
    // Connection descriptions only: node drags and the graph's other drags carry none.
    return parameter != nullptr && details.description.getDynamicObject() != nullptr &&
           details.description.getDynamicObject()->hasProperty (PropertyIds::ID);
}

void ParameterSlider::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void ParameterSlider::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void ParameterSlider::itemDropped (const SourceDetails& details)
{
    // Cleared before the checks, so the outline disappears on the rejected drops too.
    dragOver = false;
    repaint();

    auto* p = parameter.get();

    if (p == nullptr)
        return;

    if (isInsideLaterClone())
    {
        message ("Must connect to first clone", "You need to connect the first clone", 3);
        return;
    }

    auto* sourceBox = details.sourceComponent != nullptr
                          ? details.sourceComponent->findParentComponentOfClass<NodeComponent>()
                          : nullptr;

    // The null check keeps a source without a node box from matching a knob that has none either.
    if (sourceBox != nullptr && sourceBox == findParentComponentOfClass<NodeComponent>())
    {
        message ("Can't assign to itself", "You cannot modulate the node with itself", 3);
        return;
    }

    lastDropResult = p->addConnectionFrom (details.description);
}

void ParameterSlider::showRangeEditor (bool temporary)
{
    if (parameter == nullptr || getParentComponent() == nullptr)
        return;

    if (temporary)
    {
        if (auto* graph = findParentComponentOfClass<DspNetworkGraph>())
        {
            // A named std::function lets the lambda call itself. It walks the live child lists, so
            // closeEditor() must not remove a child on the spot. Sticky editors are left open.
            std::function<void (juce::Component*)> closeTemporary = [&] (juce::Component* c)
            {
                for (auto* child : c->getChildren())
                {
                    if (auto* r = dynamic_cast<RangeComponent*> (child); r != nullptr && r->isTemporary())
                        r->closeEditor (true);

                    closeTemporary (child);
                }
            };

            closeTemporary (graph);
        }
    }

    // Assigning destroys any editor this knob already had, so there is at most one per knob.
    rangeEditor = std::make_unique<RangeComponent> (temporary, *this);
    getParentComponent()->addAndMakeVisible (*rangeEditor);
    // As a sibling in the same parent, the editor covers the knob exactly when it shares both
    // bounds and transform.
    rangeEditor->setBounds (getBounds());
    rangeEditor->setTransform (getTransform());
}

void ParameterSlider::removeRangeEditor()
{
    // Destroys the editor, so this must not be called from inside one of the editor's own
    // callbacks. The knob then returns to full opacity and its normal layout.
    rangeEditor = nullptr;
    setAlpha (1.0f);
    resized();
}

} // namespace radedodade
