#include "ui/widgets/DiVivada.h"

#include <cmath>

namespace vezu
{

namespace
{
juce::NormalisableRange<double> rangeWithCentre (double start, double end, double interval, double centre)
{
    juce::NormalisableRange<double> r (start, end, interval);
    r.skew = std::log (0.5) / std::log ((centre - start) / (end - start));
    return r;
}

const char* suffixForMode (int mode)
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
        return "";
    case DiVivada::NormalizedPercentage:
        return "%";
    default:
        return "";
    }
}
} // namespace

DiVivada::DiVivada (const juce::String& name) : juce::Slider (name)
{
    setMouseDragSensitivity (250);
}

DiVivada::~DiVivada()
{
    setLookAndFeel (nullptr);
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
        return { 0.0, 18.0, 1.0 };
    case Linear:
    case NormalizedPercentage:
        return { 0.0, 1.0, 0.01 };
    case Discrete:
        return { 0.0, 1.0, 1.0 };
    case Pan:
        return { -100.0, 100.0, 1.0 };
    default:
        return { 0.0, 1.0, 0.0 };
    }
}

void DiVivada::setMode (int newMode, juce::NormalisableRange<double> range)
{
    setNormalisableRange (range);

    if (newMode != mode)
    {
        mode = newMode;
        setTextValueSuffix (suffixForMode (mode));
        repaint();
    }

    updateValue();
}

juce::String DiVivada::getTextFromValue (double value)
{
    switch (mode)
    {
    case Frequency:
        return value >= 1000.0 ? juce::String (value / 1000.0, 1) + " kHz" : juce::String ((int) value) + " Hz";
    case Decibel:
        return value <= -100.0 ? juce::String ("-INF dB") : juce::String (value, 1) + " dB";
    case Time:
        return value >= 1000.0 ? juce::String (value / 1000.0, 1) + " s" : juce::String ((int) value) + " ms";
    case Pan:
        return value == 0.0 ? juce::String ("C") : juce::String ((int) std::abs (value)) + (value < 0.0 ? "L" : "R");
    case NormalizedPercentage:
        return juce::String ((int) std::round (value * 100.0)) + "%";
    default:
        return juce::Slider::getTextFromValue (value);
    }
}

void DiVivada::setOwnedLookAndFeel (std::unique_ptr<juce::LookAndFeel> laf)
{
    auto old = std::move (ownedLookAndFeel);
    ownedLookAndFeel = std::move (laf);
    setLookAndFeel (ownedLookAndFeel.get());
}

void DiVivada::valueChanged()
{
    if (isShowingValue() || getSliderStyle() == TwoValueHorizontal)
        return;

    if (!sendValueOnDrag && isMouseButtonDown())
        return;

    forwardToMacro (getValue());

    if (checkLearnMode())
        return;

    setAttribute ((float) getValue());
}

void DiVivada::startedDragging()
{
    // One undo step per drag, back to the value the drag started from.
    beginGesture();
}

void DiVivada::stoppedDragging()
{
    if (!sendValueOnDrag)
        setAttribute ((float) getValue());

    endGesture();
}

} // namespace vezu
