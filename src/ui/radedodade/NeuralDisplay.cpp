/*
 * Shows one line of text about the network a neural node is connected to, beside a selector for
 * its model. The timer callback composes the text and stores it; paint draws the stored string and
 * does not query the network itself. The constructor runs the callback once by hand, so the text
 * is set before the first tick.
 */
#include "ui/radedodade/NeuralDisplay.h"

#include "ui/look/RadedodadeComboBoxLookAndFeel.h"
#include "ui/radedodade/displays/NeuralComp.h"

namespace radedodade::math
{

neural_base::display::display (neural_base* o, vezu::PooledUIUpdater* updater)
    : SimpleTimer (updater, false), object (o)
{
    if (o != nullptr && o->getNode() != nullptr)
    {
        selector = std::make_unique<NeuralComp> (o->getNode(), updater);
        addAndMakeVisible (*selector);
    }

    setSize (256, 32);
    timerCallback();
    start();
}

neural_base::display::~display()
{
    detachFromUpdater();
}

void neural_base::display::registerFactory()
{
    neural_base::displayFactory = [] (neural_base* o, vezu::PooledUIUpdater* u) -> juce::Component*
    { return new display (o, u); };
}

void neural_base::display::timerCallback()
{
    juce::String t ("No network");

    if (auto* o = dynamic_cast<neural_base*> (object.get()))
    {
        if (auto* n = o->getConnectedNetwork())
        {
            int numInputs = 0, numOutputs = 0;

            // A model being loaded holds the lock: show the last state until the next tick.
            if (!n->tryGetSizes (numInputs, numOutputs))
                return;

            t = n->getId().toString() + ": ";
            // Both sizes at zero count as "no model loaded"; an id of "net" with 2 inputs and 1
            // output reads "net: 2 in, 1 out".
            t += numInputs == 0 && numOutputs == 0
                     ? juce::String ("no model loaded")
                     : juce::String (numInputs) + " in, " + juce::String (numOutputs) + " out";
        }
    }

    if (t != text)
    {
        text = t;
        repaint();
    }
}

void neural_base::display::resized()
{
    // At the initial 256 x 32, the selector gets 128 x 22 and the text the other 128 x 22. The
    // inner jmin keeps the height from going negative below 10 pixels.
    if (selector != nullptr)
        selector->setBounds (0, 0, juce::jmin (getWidth(), 128), getHeight() - juce::jmin (getHeight(), 10));
}

void neural_base::display::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().withHeight (getHeight() - juce::jmin (getHeight(), 10));

    if (selector != nullptr)
        area.removeFromLeft (selector->getWidth());

    vezu::RadedodadeComboBoxLookAndFeel::drawDarkBackground (g, area.toFloat(), true);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (juce::Font (14.0f));
    g.drawText (text, area, juce::Justification::centred, true);
}

} // namespace radedodade::math
