/*
 * Adds whole channels of a block into other channels of the same buffer, following the send
 * targets the routing matrix holds. When the matrix display is on, the peaks are measured before
 * and after the routing and both sets go to the matrix. The routing works in place, so the order
 * of the source channels decides what a send carries.
 */
#include "modules/effects/RouteEffect.h"

namespace vezu
{

RouteEffect::RouteEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    getMatrix().setEditorFlag (1, false);
    completeModulationChains();
}

juce::String RouteEffect::getDescription() const
{
    return "A signal chain tool that allows to duplicate and send the signal to other channels to build AUX signal "
           "paths.";
}

void RouteEffect::storeMatrixPeaks (const juce::AudioSampleBuffer& b, bool isSource) noexcept
{
    // Hidden channels and those beyond the buffer keep 0, so the matrix gets a full set of values
    // whatever the channel count.
    float values[RoutableProcessor::maxChannels] = {};
    const bool clear = b.hasBeenCleared();
    auto& m = getMatrix();

    // Only channels a meter shows are measured.
    for (int c = 0; c < juce::jmin (b.getNumChannels(), (int) RoutableProcessor::maxChannels); ++c)
        values[c] = (clear || !m.isChannelDisplayed (c)) ? 0.0f : b.getMagnitude (c, 0, b.getNumSamples());

    getMatrix().setGainValues (values, isSource);
}

void RouteEffect::renderMasterBlock (juce::AudioSampleBuffer& chainBuffer)
{
    auto& m = getMatrix();
    const bool metering = m.isDisplayEnabled();

    if (metering)
        storeMatrixPeaks (chainBuffer, true);

    const int numChannels = juce::jmin (chainBuffer.getNumChannels(), m.getNumSourceChannels());
    const int numDestinations = juce::jmin (chainBuffer.getNumChannels(), m.getNumDestinationChannels());
    const int numSamples = chainBuffer.getNumSamples();

    for (int source = 0; source < numChannels; ++source)
    {
        const int target = m.getSendForSourceChannel (source);

        // Rejects a negative target as well as one past the buffer or the matrix. With sends 0 to
        // 1 and 1 to 2, channel 2 also receives channel 0.
        if (!juce::isPositiveAndBelow (target, numDestinations))
            continue;

        // A send to the own channel doubles it; the copy behind addFrom must not overlap.
        if (target == source)
            chainBuffer.applyGain (target, 0, numSamples, 2.0f);
        else
            chainBuffer.addFrom (target, 0, chainBuffer.getReadPointer (source), numSamples);

        chainBuffer.setNotClear();
    }

    if (metering)
        storeMatrixPeaks (chainBuffer, false);
}

} // namespace vezu
