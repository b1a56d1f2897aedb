#include "ui/radedodade/ParameterKnobLookAndFeel.h"

#include "radedodade/core/Parameter.h"
#include "ui/radedodade/ParameterSlider.h"

#include <cmath>

namespace radedodade
{

namespace
{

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
    const auto p = juce::jlimit (0.0, 1.0, std::pow ((value - start) / (end - start), skew));
    return std::isnormal (p) ? p : 0.0;
}

juce::Rectangle<int> ParameterKnobLookAndFeel::getKnobArea (int width, int height)
{
    return { (width - 48) / 2, (juce::jmin (height, 48) - 48) / 2 + 3, 48, 48 };
}

ParameterKnobLookAndFeel::Kind ParameterKnobLookAndFeel::getKind (const juce::StringArray& valueNames, double start,
                                                                  double end, double interval)
{
    const auto onOff = start == 0.0 && end == 1.0 && interval == 1.0;

    // "Off" / "On" is a switch too; any other pair of names is a choice.
    if (valueNames.size() >= 2 && !(onOff && valueNames.size() == 2 && valueNames[0].equalsIgnoreCase ("off") &&
                                    valueNames[1].equalsIgnoreCase ("on")))
        return Kind::choice;

    if (onOff)
        return Kind::toggle;

    return Kind::knob;
}

juce::Rectangle<float> ParameterKnobLookAndFeel::getToggleArea (int width, int height)
{
    return juce::Rectangle<float> (36.0f, 18.0f).withCentre (getKnobArea (width, height).toFloat().getCentre());
}

juce::Rectangle<float> ParameterKnobLookAndFeel::getChoiceArea (int width, int height)
{
    const auto w = (float) juce::jmax (0, width - 12);
    return juce::Rectangle<float> (w, 22.0f).withCentre (getKnobArea (width, height).toFloat().getCentre());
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
    const auto kind = getKind (p->valueNames, s.getMinimum(), s.getMaximum(), s.getInterval());
    const auto highlighted = knobLabelHovered (s) || p->isAutomated();
    const auto enabled = s.isEnabled() && (s.getParentComponent() == nullptr || s.getParentComponent()->isEnabled());
    const auto alpha = enabled ? 1.0f : 0.5f;

    if (kind == Kind::toggle)
    {
        const auto on = v > 0.5;
        const auto area = getToggleArea (s.getWidth(), s.getHeight());
        const auto radius = area.getHeight() * 0.5f;
        g.setColour (juce::Colour (on ? 0xFF90FFB1 : 0xFF262626).withMultipliedAlpha (on ? 0.75f * alpha : alpha));
        g.fillRoundedRectangle (area, radius);
        g.setColour (juce::Colours::white.withAlpha ((highlighted ? 0.45f : 0.25f) * alpha));
        g.drawRoundedRectangle (area.reduced (0.5f), radius, 1.0f);
        const auto thumb = area.reduced (3.0f).withWidth (area.getHeight() - 6.0f);
        g.setColour (juce::Colour (on ? 0xFFEEEEEE : 0xFF999999).withAlpha (alpha));
        g.fillEllipse (on ? thumb.withX (area.getRight() - 3.0f - thumb.getWidth()) : thumb);
        return;
    }

    if (kind == Kind::choice)
    {
        const auto area = getChoiceArea (s.getWidth(), s.getHeight());
        g.setColour (juce::Colour (0xFF262626).withAlpha (alpha));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (juce::Colours::white.withAlpha ((highlighted ? 0.45f : 0.25f) * alpha));
        g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

        auto text = area.reduced (6.0f, 0.0f);
        const auto arrowArea = text.removeFromRight (8.0f).withSizeKeepingCentre (8.0f, 5.0f);
        juce::Path arrow;
        arrow.addTriangle (arrowArea.getTopLeft(), arrowArea.getTopRight(),
                           arrowArea.getBottomLeft().translated (4.0f, 0.0f));
        g.fillPath (arrow);

        const auto index = (int) v;
        g.setColour (juce::Colours::white.withAlpha (0.9f * alpha));
        g.setFont (juce::Font (13.0f));
        g.drawText (juce::isPositiveAndBelow (index, p->valueNames.size()) ? p->valueNames[index] : juce::String(),
                    text.reduced (2.0f, 0.0f), juce::Justification::centred, true);
        return;
    }

    const auto proportion = getKnobProportion (v, s.getMinimum(), s.getMaximum(), s.getSkewFactor());
    const auto bipolar = -s.getMinimum() == s.getMaximum();
    const auto area = getKnobArea (s.getWidth(), s.getHeight()).toFloat();

    vezu::KnobModulationDisplay display;
    display.normalisedValue = proportion;

    if (knob->getExternalModulationSlot() != -1)
    {
        display = vezu::KnobModulationDisplay::fromProperties (s.getProperties());

        if (!display.modulationActive)
            display.normalisedValue = proportion;
    }

    const auto pressed = s.isMouseButtonDown (false) && s.isMouseOver (false);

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

        if (knob != nullptr && knob->getExternalModulationSlot() != -1)
            return;

        auto* p = knob != nullptr ? knob->getParameter() : nullptr;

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
    updateText();
}

void ParameterKnobLookAndFeel::SliderLabel::resized()
{
    juce::Label::resized();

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

    // Return, Escape and a click elsewhere all end the edit: the label follows hover again.
    updatesEnabled = true;
}

void ParameterKnobLookAndFeel::SliderLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    vezu::NiceLabel::textEditorReturnKeyPressed (editor);
    updatesEnabled = true;
}

} // namespace radedodade
