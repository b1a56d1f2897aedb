/*
 * Draws a parameter knob from its slider's displayed value and runs the text box that switches
 * between the knob's name and its value. Drawing turns the value into a proportion, which an
 * active external modulation replaces. The label picks its text by asking where the mouse is, so
 * updateText has to run again when that may have changed. An open text editor blocks these updates
 * through updatesEnabled until the edit ends.
 */
#include "ui/radedodade/ParameterKnobLookAndFeel.h"

#include "radedodade/core/Parameter.h"
#include "ui/radedodade/ParameterSlider.h"

#include <cmath>

namespace radedodade
{

namespace
{

// Children of the knob count too, so the value stays visible while the mouse is over the text box.
// A touch source counts only while it drags, since a lifted finger leaves its last position
// behind.
bool knobLabelHovered (juce::Component& c)
{
    for (auto& s : juce::Desktop::getInstance().getMouseSources())
    {
        if (s.isTouch() && !s.isDragging())
            continue;

        auto* under = s.getComponentUnderMouse();

        if (under == &c || c.isParentOf (under))
            return true;
    }

    return false;
}

} // namespace

double ParameterKnobLookAndFeel::getKnobProportion (double value, double start, double end, double skew)
{
    // For a range of 0 to 100 with skew 0.5, the value 25 gives 0.25 ^ 0.5 = 0.5. An empty range
    // with the value on it gives 0 / 0, and a value below start can give a fractional power of a
    // negative number: both are NaN, which jlimit lets through and the isnormal test turns into 0.
    const auto p = juce::jlimit (0.0, 1.0, std::pow ((value - start) / (end - start), skew));
    return std::isnormal (p) ? p : 0.0;
}

juce::Rectangle<int> ParameterKnobLookAndFeel::getKnobArea (int width, int height)
{
    // A 128 x 76 knob gets the square at x = 40, y = 3. A height below 48 moves it up by half the
    // shortfall, so 40 gives y = -1.
    return { (width - 48) / 2, (juce::jmin (height, 48) - 48) / 2 + 3, 48, 48 };
}

juce::Font ParameterKnobLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (14.0f);
}

void ParameterKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                                 juce::Slider& s)
{
    auto* knob = dynamic_cast<ParameterSlider*> (&s);
    auto* p = knob != nullptr ? knob->getParameter() : nullptr;

    if (p == nullptr)
        return;

    const auto v = knob->getDisplayedValue();
    const auto proportion = getKnobProportion (v, s.getMinimum(), s.getMaximum(), s.getSkewFactor());
    const auto bipolar = -s.getMinimum() == s.getMaximum();
    const auto area = getKnobArea (s.getWidth(), s.getHeight()).toFloat();

    vezu::ModulationDisplayValue display;
    display.normalisedValue = proportion;

    if (knob->getExternalModulationSlot() != -1)
    {
        // This overwrites the whole struct, so the knob's own proportion has to be put back when
        // the modulation turns out to be inactive.
        display = vezu::ModulationDisplayValue::fromProperties (s.getProperties());

        if (!display.active)
            display.normalisedValue = proportion;
    }

    const auto highlighted = knobLabelHovered (s) || p->isAutomated();
    const auto pressed = s.isMouseButtonDown (false) && s.isMouseOver (false);
    const auto enabled = s.isEnabled() && (s.getParentComponent() == nullptr || s.getParentComponent()->isEnabled());

    drawArcKnob (g, area, bipolar, highlighted, pressed, enabled, display);
}

juce::Label* ParameterKnobLookAndFeel::createSliderTextBox (juce::Slider& s)
{
    auto* l = new SliderLabel (s);
    l->editReportsChange = false;
    l->setJustificationType (juce::Justification::centred);
    l->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const auto text = s.findColour (juce::Slider::textBoxTextColourId);
    l->setColour (juce::Label::textColourId, text);
    l->setColour (juce::TextEditor::textColourId, text);
    l->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    l->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    l->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    l->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x8090FFB1));
    l->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF90FFB1));
    l->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xFF90FFB1));
    return l;
}

//==============================================================================
ParameterKnobLookAndFeel::SliderLabel::SliderLabel (juce::Slider& owner) : slider (&owner)
{
    juce::Component::SafePointer<SliderLabel> safeThis (this);
    // The name is read once the message loop runs, so a name given to the slider after
    // construction is still picked up. Label or slider may be deleted by then, hence the safe
    // pointers.
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (auto* l = safeThis.getComponent())
                if (auto* s = l->slider.getComponent())
                    l->setText (s->getName(), juce::dontSendNotification);
        });
}

void ParameterKnobLookAndFeel::SliderLabel::updateText()
{
    if (!updatesEnabled)
        return;

    auto* s = slider.getComponent();

    if (s == nullptr)
        return;

    juce::String text;

    if (knobLabelHovered (*s))
    {
        auto* knob = dynamic_cast<ParameterSlider*> (s);

        // A knob on an external modulation slot keeps the text it has while hovered.
        if (knob != nullptr && knob->getExternalModulationSlot() != -1)
            return;

        auto* p = knob != nullptr ? knob->getParameter() : nullptr;

        // Catches up a slider that lags behind its parameter, without notification so that merely
        // showing the value does not count as a change.
        if (p != nullptr && p->getValue() != s->getValue())
            s->setValue (p->getValue(), juce::dontSendNotification);

        text = s->getTextFromValue (p != nullptr && !s->isEnabled() ? p->getValue() : s->getValue());
    }
    else
    {
        text = s->getName();
    }

    setText (text, juce::dontSendNotification);
    repaint();
}

void ParameterKnobLookAndFeel::SliderLabel::mouseEnter (const juce::MouseEvent& e)
{
    juce::Label::mouseEnter (e);
    updateText();
}

void ParameterKnobLookAndFeel::SliderLabel::mouseExit (const juce::MouseEvent& e)
{
    juce::Label::mouseExit (e);
    // Moving from the label onto the knob still counts as hovering, so the text is decided afresh
    // and not simply set back to the name.
    updateText();
}

void ParameterKnobLookAndFeel::SliderLabel::resized()
{
    juce::Label::resized();

    // Label::setText closes an open editor, so a resize during an edit must leave the text alone.
    if (getCurrentTextEditor() == nullptr)
        if (auto* s = slider.getComponent())
            setText (s->getName(), juce::dontSendNotification);
}

void ParameterKnobLookAndFeel::SliderLabel::editorShown (juce::TextEditor* editor)
{
    updatesEnabled = false;
    vezu::NiceLabel::editorShown (editor);

    if (editor == nullptr)
        return;

    editor->setJustification (juce::Justification::centred);

    if (auto* s = slider.getComponent())
        editor->setText (s->getTextFromValue (s->getValue()), juce::dontSendNotification);

    editor->selectAll();
    editor->setBounds (getLocalBounds());
}

void ParameterKnobLookAndFeel::SliderLabel::editorAboutToBeHidden (juce::TextEditor* editor)
{
    vezu::NiceLabel::editorAboutToBeHidden (editor);

    // Return, Escape and a click elsewhere all end the edit: left false, the label would stop
    // following the knob's value after an abandoned edit.
    updatesEnabled = true;
}

void ParameterKnobLookAndFeel::SliderLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    vezu::NiceLabel::textEditorReturnKeyPressed (editor);
    updatesEnabled = true;
}

} // namespace radedodade
