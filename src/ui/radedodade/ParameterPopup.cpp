/*
 * Keeps one knob per root parameter in step with the network. The knobs are built at construction
 * and replaced as a whole, asynchronously, when the parameter tree reports a change. The timer
 * repaints them and empties the popup once the weak network reference has gone null.
 */
#include "ui/radedodade/ParameterPopup.h"

#include "radedodade/core/PropertyIds.h"
#include "ui/radedodade/ContainerComponent.h"

namespace radedodade
{

ParameterPopup::ParameterPopup (DspNetwork* n)
    : SimpleTimer (n != nullptr ? ContainerComponent::findUpdater (n->getRootNode()) : nullptr, false), network (n)
{
    if (n != nullptr)
        setName (n->getId() + " Parameters");

    rebuild();

    if (auto* root = n != nullptr ? n->getRootNode() : nullptr)
        parameterListener.setCallback (root->getValueTree().getChildWithName (PropertyIds::Parameters),
                                       vezu::valuetree::DeliveryMode::Asynchronous,
                                       [this] (juce::ValueTree, bool) { rebuild(); });

    if (getUpdater() != nullptr)
        start();
}

ParameterPopup::~ParameterPopup()
{
    // Timer and tree callbacks both use the knobs, so both are cut off before the knobs are
    // deleted.
    detachFromUpdater();
    parameterListener.stopListening();
    sliders.clear();
}

void ParameterPopup::rebuild()
{
    sliders.clear();

    auto* n = network.get();

    if (n == nullptr)
        return;

    if (auto* root = n->getRootNode())
        for (int i = 0; i < root->getNumParameters(); ++i)
            addAndMakeVisible (sliders.add (new ParameterSlider (root, i)));

    setSize (juce::jmax (sliders.size(), 2) * 128, 96);
    // setSize lays out only when the size changes: going from one parameter to two stays at 256
    // pixels, and the new knobs would get no bounds without this call.
    resized();
}

void ParameterPopup::resized()
{
    int x = 0;
    auto remaining = juce::jmax (getWidth(), 0);
    const auto h = getHeight() >= 21 ? getHeight() - 20 : 0;

    for (auto* s : sliders)
    {
        // Knobs that no longer fit get the width that is left, down to 0.
        s->setBounds (x, 10, juce::jmin (remaining, 128), h);
        x += s->getWidth();
        remaining -= s->getWidth();
    }

    repaint();
}

void ParameterPopup::paint (juce::Graphics& g)
{
    if (sliders.isEmpty())
    {
        g.setFont (juce::Font (14.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4C));
        g.drawText ("No parameters available", getLocalBounds(), juce::Justification::centred);
    }
}

void ParameterPopup::timerCallback()
{
    if (network != nullptr)
    {
        for (auto* s : sliders)
            s->repaint();

        return;
    }

    sliders.clear();
    stop();
    repaint();
}

} // namespace radedodade
