/*
 * Turns a JUCE slider into the control for one processor attribute. Once setup has bound the two,
 * user changes pass through valueChanged to the module, while the drag callbacks bracket them with
 * a host gesture and one undo step. A mode number selects range, suffix and text conversion
 * together, and modeValues keeps one value per mode. A press has to get past modifier actions and
 * the global modulator check before the slider sees it, and toolkitPress carries that outcome to
 * the drag and the release. Hovering, or dropping a modulation source, asks for the popup.
 */
#include "ui/widgets/DiVivada.h"
#include "runtime/text/TextReaders.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/converters/TempoSyncer.h"
#include "runtime/gui/ComponentTreeSearch.h"
#include "ui/look/CustomColourIds.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/widgets/SliderHoverPopup.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>
#include <utility>

namespace vezu
{

namespace
{
// Only the skew depends on the centre; limits and interval pass through, so the Frequency range
// still runs from 20 to 20000 in steps of 1.
juce::NormalisableRange<double> rangeWithCentre (double start, double end, double interval, double centre)
{
    juce::NormalisableRange<double> r (start, end, interval);
    r.skew = RangeSkew::fromMiddle (start, end, centre);
    return r;
}

} // namespace

DiVivada::DiVivada (const juce::String& name) : juce::Slider (name)
{
    // The pointer travels 250 pixels to cross the whole range.
    setMouseDragSensitivity (250);
    setColour (itemColour1Id, juce::Colour (0x66333333));
    setColour (itemColour2Id, juce::Colour (0xfb111111));
    setColour (bgColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x8090ffb1));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
    // Stays 0 until a modulation drag reaches the slider: entering sets 2, leaving sets 1.
    getProperties().set ("modulationDragState", 0);
}

DiVivada::~DiVivada()
{
    // The slider does not own its look and feel, so it must let go before the ownedLookAndFeel
    // member is destroyed.
    setLookAndFeel (nullptr);
    modUpdater.reset();

    if (hoverPopup != nullptr)
    {
        if (auto* parent = hoverPopup->getParentComponent())
            parent->removeChildComponent (hoverPopup.get());

        hoverPopup.reset();
    }
}

// May be called again for another processor or attribute: the updater is rebuilt and the
// remembered mode values are zeroed, so nothing from the earlier connection is shown. With a null
// processor or index -1 the slider gets no reset value and no modulation query.
void DiVivada::setup (Processor* p, int attributeIndex, const juce::String& newName)
{
    modUpdater =
        std::make_unique<ModUpdater> (*this, p != nullptr ? p->getModuleHost()->getGlobalUIUpdater() : nullptr);
    modeValues.fill (0.0);
    MacroControlledObject::setup (p, attributeIndex, newName);

    GlobalVezuLookAndFeel::applyMainLookAndFeel (p != nullptr ? p->getMainController() : nullptr, *this);

    // Only a double click resets: no modifier turns a plain click into a reset.
    if (p != nullptr && attributeIndex != -1)
        setDoubleClickReturnValue (true, (double) p->getDefaultValue (attributeIndex), juce::ModifierKeys());

    if (p != nullptr && attributeIndex != -1)
        modUpdater->setQuery (p->getChainOutputQuery (attributeIndex));
}

// Kind 0 closes the popup and calls the updater's timer callback by hand, so the display need not
// wait for the next tick; kind 1 opens the popup; other kinds do nothing.
void DiVivada::refreshModulationDisplay (int kind)
{
    if (kind == 0)
    {
        deleteHoverPopup();

        if (modUpdater != nullptr)
            modUpdater->timerCallback();

        repaint();
    }
    else if (kind == 1)
    {
        showHoverPopup (true);
    }
}

void DiVivada::mouseEnter (const juce::MouseEvent& e)
{
    showHoverPopup (true);
    juce::Slider::mouseEnter (e);
}

void DiVivada::mouseExit (const juce::MouseEvent&)
{
    // The popup's own timer closes it once the pointer left both.
    if (hoverPopup != nullptr)
        hoverPopup->setKeepOpen (false);
}

void DiVivada::focusLost (FocusChangeType cause)
{
    deleteHoverPopup();
    juce::Slider::focusLost (cause);
}

namespace
{
bool isModulationDrag (const juce::var& description)
{
    return description["Type"].toString() == "ModulationDrag";
}
} // namespace

bool DiVivada::isInterestedInDragSource (const SourceDetails& details)
{
    // Before the first setup there is no updater and drags are refused. The enter and exit
    // handlers ask this too, so a foreign drag cannot change the drag state.
    return modUpdater != nullptr && isModulationDrag (details.description);
}

void DiVivada::itemDragEnter (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
    {
        getProperties().set ("modulationDragState", 2);
        repaint();
    }
}

void DiVivada::itemDragExit (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
    {
        getProperties().set ("modulationDragState", 1);
        repaint();
    }
}

void DiVivada::itemDropped (const SourceDetails& details)
{
    const auto sourceIndex = (int) details.description["SourceIndex"];

    // The attribute of this slider becomes the target and the dragged source is named by its
    // index; without a processor no connection is made.
    if (auto* p = getProcessor())
        p->addModulationConnection (getAttributeIndex(), sourceIndex);

    showHoverPopup (true);
}

juce::String DiVivada::getSuffixForMode (int mode, float panValue)
{
    switch (mode)
    {
    case DiVivada::Frequency:
        return " Hz";
    case DiVivada::Decibel:
        return " dB";
    case DiVivada::Time:
        return " ms";
    case DiVivada::Pan:
        return panValue > 0.0f ? "R" : "L";
    case DiVivada::NormalizedPercentage:
        return "%";
    default:
        return "";
    }
}

juce::NormalisableRange<double> DiVivada::getRangeForMode (int m)
{
    switch (m)
    {
    case Frequency:
        return rangeWithCentre (20.0, 20000.0, 1.0, 1500.0);
    case Decibel:
        return rangeWithCentre (-100.0, 0.0, 0.1, -18.0);
    case Time:
        return rangeWithCentre (0.0, 20000.0, 1.0, 1000.0);
    case TempoSync:
        // Whole steps, because the value is an index into the tempo list and not a time: 0 to 18
        // gives 19 choices.
        return { 0.0, 18.0, 1.0 };
    case Linear:
    case NormalizedPercentage:
        return { 0.0, 1.0, 0.01 };
    case Discrete:
        return { 0.0, 1.0, 1.0 };
    case Pan:
        return { -100.0, 100.0, 1.0 };
    default:
        // An interval of 0 means no snapping, so unknown modes run continuously from 0 to 1.
        return { 0.0, 1.0, 0.0 };
    }
}

void DiVivada::setMode (int newMode)
{
    if (newMode == mode)
        return;

    mode = newMode;
    setTextValueSuffix (getSuffixForMode (mode, (float) modeValues[(size_t) Pan]));
    // The range must change before the remembered value is shown, because setValue clamps to the
    // current range: going from Linear to Frequency, a remembered 440 would end up as 1 if the
    // range were still 0 to 1.
    setNormalisableRange (getRangeForMode (mode));
    showRememberedValueOfMode();
    repaint();
}

void DiVivada::setModeWithRange (int newMode, juce::NormalisableRange<double> range)
{
    // Applied even when the mode stays the same, so a caller can change just the range; the value
    // is then updated in both cases.
    setNormalisableRange (range);

    if (newMode != mode)
    {
        mode = newMode;
        setTextValueSuffix (getSuffixForMode (mode, (float) modeValues[(size_t) Pan]));
        showRememberedValueOfMode();
        repaint();
    }

    updateValue();
}

// The mode is a plain int, so it is checked against the array before use. Setting without
// notification keeps valueChanged from running: restoring a value here does not write to the
// module.
void DiVivada::showRememberedValueOfMode()
{
    // Back in a mode, the slider shows what it last showed there.
    if (juce::isPositiveAndBelow (mode, (int) modeValues.size()))
        setValue (modeValues[(size_t) mode], juce::dontSendNotification);
}

juce::String DiVivada::getTextFromValue (double value)
{
    switch (mode)
    {
    case Frequency:
        return ValueToTextConverter::frequencyToText (value);
    case TempoSync:
        return ValueToTextConverter::tempoSyncToText (value);
    case Pan:
        return ValueToTextConverter::panToText (value);
    case NormalizedPercentage:
        return ValueToTextConverter::normalizedPercentageToText (value);
    default:
        return juce::Slider::getTextFromValue (value);
    }
}

double DiVivada::getValueFromText (const juce::String& text)
{
    switch (mode)
    {
    case Frequency:
        // Typed kilohertz become hertz: 2.5 kHz gives 2.5 * 1000 = 2500, while 440 Hz stays 440.
        return readDoubleValue (text) * (text.contains ("kHz") ? 1000.0 : 1.0);
    case TempoSync:
        return (double) TempoSyncer::getTempoIndex (text);
    case NormalizedPercentage:
        // The slider holds a fraction and the text shows percent, so typing 50 gives 0.5.
        return readDoubleValue (text) / 100.0;
    default:
        return juce::Slider::getValueFromText (text);
    }
}

// The conversions are plain function pointers and the step and suffix are copied, so the result
// does not refer back to this slider. It describes the current mode only and has to be fetched
// again after a mode change. Modes without a case, such as Decibel, carry just step and suffix.
ValueToTextConverter DiVivada::getValueToTextConverter() const
{
    ValueToTextConverter c;
    c.active = true;
    c.stepSize = getInterval();
    c.suffix = getTextValueSuffix();

    switch (mode)
    {
    case Frequency:
        c.valueToText = &ValueToTextConverter::frequencyToText;
        c.textToValue = &ValueToTextConverter::textToFrequency;
        break;
    case Time:
        c.valueToText = &ValueToTextConverter::timeToText;
        c.textToValue = &ValueToTextConverter::textToTime;
        break;
    case TempoSync:
        c.valueToText = &ValueToTextConverter::tempoSyncToText;
        c.textToValue = &ValueToTextConverter::textToTempoSync;
        break;
    case Pan:
        c.valueToText = &ValueToTextConverter::panToText;
        c.textToValue = &ValueToTextConverter::textToPan;
        break;
    case NormalizedPercentage:
        c.valueToText = &ValueToTextConverter::normalizedPercentageToText;
        c.textToValue = &ValueToTextConverter::textToNormalizedPercentage;
        break;
    default:
        break;
    }

    return c;
}

// Walks from the processor over its host and main synth chain to the first modulator container. A
// missing link anywhere gives false, so an unconnected slider stays draggable.
bool DiVivada::isDrivenByGlobalModulator() const
{
    auto* p = getProcessor();
    auto* host = p != nullptr ? p->getModuleHost() : nullptr;
    auto* root = host != nullptr ? host->getMainSynthChain() : nullptr;
    auto* container = root != nullptr ? ModulationMatrixHelpers::getFirstContainer (root) : nullptr;
    return container != nullptr && container->findModulatorForParameter (p, getAttributeIndex()) != nullptr;
}

void DiVivada::mouseDown (const juce::MouseEvent& e)
{
    // True only while the slider itself has taken the press. Clearing it first means that a press
    // used up by a modifier action, or refused for a driven parameter, sends no drag or release to
    // the slider.
    toolkitPress = false;

    if (hoverPopup != nullptr && !hoverPopup->isKeptOpen())
        deleteHoverPopup();

    if (performModifierAction (e, false, true))
        return;

    // A press connects the attribute to a learning macro, before any value changes.
    checkLearnMode();

    // A parameter a global modulator drives is not dragged by hand.
    if (isDrivenByGlobalModulator())
        return;

    toolkitPress = true;
    juce::Slider::mouseDown (e);
    startTouch (e.getPosition());
}

void DiVivada::mouseDrag (const juce::MouseEvent& e)
{
    updateTouch (e.getPosition());

    if (!toolkitPress || performModifierAction (e, false, false) || !isEnabled())
        return;

    // A disabled parent blocks dragging even when the slider itself is enabled.
    if (auto* parent = getParentComponent(); parent == nullptr || parent->isEnabled())
        juce::Slider::mouseDrag (e);
}

void DiVivada::mouseUp (const juce::MouseEvent& e)
{
    abortTouch();
    showHoverPopup (true);

    // Reads and clears the flag in one step, so it is false after the release whichever way this
    // method returns.
    if (!std::exchange (toolkitPress, false) || performModifierAction (e, false, false))
        return;

    juce::Slider::mouseUp (e);
}

void DiVivada::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The table decides what a double click does; the toolkit's own reset does not run.
    performModifierAction (e, true, true);
}

void DiVivada::setValueFromTextBox (double v)
{
    // Without notification, so valueChanged does not write the same number a second time; the next
    // line is the single write, with undo.
    setValue (v, juce::dontSendNotification);
    setAttributeWithUndo ((float) v, false, 0.0f);
}

void DiVivada::setOwnedLookAndFeel (std::unique_ptr<juce::LookAndFeel> laf)
{
    // The old object has to outlive the switch: it is destroyed at the end of this method, after
    // the slider points at the new one.
    auto old = std::move (ownedLookAndFeel);
    ownedLookAndFeel = std::move (laf);
    setLookAndFeel (ownedLookAndFeel.get());
}

void DiVivada::valueChanged()
{
    // Values that are merely being shown must not travel back to the module.
    if (isShowingValue() || getSliderStyle() == TwoValueHorizontal)
        return;

    // With sending on drag switched off, steps are held back while the button is down, and
    // stoppedDragging delivers the final value.
    if (!sendValueOnDrag && isMouseButtonDown())
        return;

    forwardToMacro (getValue());

    // A change consumed by macro learning ends here: it is neither remembered for the mode nor
    // written to the attribute.
    if (checkLearnMode())
        return;

    // Remembered at once: a mode switch before the attribute's notification comes back would
    // otherwise restore the value from before the change.
    if (juce::isPositiveAndBelow (mode, (int) modeValues.size()))
        modeValues[(size_t) mode] = getValue();

    // Every step reaches the module at once and without undo; the drag's end records the step.
    if (auto* p = getProcessor())
        p->setAttribute (getAttributeIndex(), (float) getValue(), juce::sendNotificationAsync);
}

void DiVivada::startedDragging()
{
    // Taken before the drag moves the value, since valueChanged overwrites the attribute at each
    // step. A drag from 0.2 over 0.5 to 0.7 writes 0.5 and 0.7 without undo, then stoppedDragging
    // records one step from 0.2 to 0.7.
    dragStartValue = getValue();
    beginHostGesture();
}

void DiVivada::stoppedDragging()
{
    // Closes the gesture opened in startedDragging; the two calls must stay paired.
    endHostGesture();

    // One undo step per drag, back to the value the drag started from.
    setAttributeWithUndo ((float) getValue(), true, (float) dragStartValue);
}

bool callForEachSliderRecursive (juce::Component* c, const std::function<bool (DiVivada&)>& f)
{
    // Adapts the pointer callback of callRecursive to one taking a reference; the bool from f is
    // passed on unchanged.
    return callRecursive<DiVivada> (c, [&f] (DiVivada* s) { return f (*s); });
}

} // namespace vezu
