/*
 * Routes channels inside a block or frame by a matrix that gives a source channel a target and a
 * send, and keeps that matrix as text in a node property. update exports the matrix to the text
 * and copies the routing into arrays of atomics, while restore turns text back into a matrix. The
 * updating and restoring flags stop these two from triggering each other. process and routeFrame
 * work in place and add up sources that meet on one channel.
 */
#include "radedodade/nodes/routing/RoutingMatrix.h"

#include "pools/compression/ValueTreeFileHelpers.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/PropertyIds.h"

#include <cmath>

namespace radedodade::routing
{

juce::Identifier dynamic_matrix::getNodeTypeId()
{
    static const juce::Identifier id ("matrix");
    return id;
}

dynamic_matrix::dynamic_matrix() : embeddedData (PropertyIds::EmbeddedData, juce::String())
{
    for (auto& t : targets)
        t.store (-1);

    for (auto& s : sends)
        s.store (-1);

    update();
}

dynamic_matrix::~dynamic_matrix()
{
    // The matrix tells its owner of changes while it goes; nothing is written from here on.
    updating = true;
}

void dynamic_matrix::initialise (NodeBase* node)
{
    if (node == nullptr)
        return;

    hostProcessor = InterpretedNodeCore::findHostProcessor (*node);
    getMatrix().setTargetProcessor (hostProcessor);

    if (auto* network = node->getRootNetwork())
        undoManager = network->getUndoManager();

    // The defaults come before the property is linked, so they do not replace a stored routing;
    // the callback is set before initialise so that text arriving with the link can reach restore.
    getMatrix().resetToDefault();

    embeddedData.setAdditionalCallback ([this] (const juce::Identifier&, const juce::var& v)
                                        { restore (v.toString()); });
    embeddedData.initialise (node);
}

void dynamic_matrix::prepare (PrepareSpecs specs)
{
    getMatrix().setNumSourceChannels (specs.numChannels);
    getMatrix().setNumDestinationChannels (specs.numChannels);
}

void dynamic_matrix::update()
{
    // Setting the property can call back into restore; with the flag up, both methods return at
    // once and the write does not loop.
    if (updating)
        return;

    const juce::ScopedValueSetter<bool> svs (updating, true);
    auto& m = getMatrix();

    // A restore applies the stored text: writing it back in pieces would only add undo steps.
    if (!restoring)
        embeddedData.setValue (vezu::ValueTreeFileHelpers::toCompressedBase64 (m.exportAsValueTree()), undoManager);

    for (int i = 0; i < maxChannels; ++i)
    {
        const bool inRange = i < m.getNumSourceChannels();
        targets[(size_t) i].store ((int8_t) (inRange ? m.getConnectionForSourceChannel (i) : -1));
        sends[(size_t) i].store ((int8_t) (inRange ? m.getSendForSourceChannel (i) : -1));
    }
}

void dynamic_matrix::restore (const juce::String& text)
{
    if (updating || text.isEmpty())
        return;

    const auto tree = vezu::ValueTreeFileHelpers::fromBase64Text (text);

    // Text that holds no matrix changes nothing (and stays as it is).
    if (!tree.hasType (vezu::RoutableProcessor::MatrixData::typeId))
        return;

    // The flag covers the explicit update as well: the arrays follow the new matrix but the text
    // is left alone.
    const juce::ScopedValueSetter<bool> svs (restoring, true);
    getMatrix().restoreFromValueTree (tree);
    update();
}

void dynamic_matrix::routeFrame (float* frame, int numChannels) const noexcept
{
    // The copy lets a channel be overwritten while others still need its input, as in a swap of 0
    // and 1. It holds maxChannels values, so numChannels must not exceed that.
    float input[maxChannels];

    for (int c = 0; c < numChannels; ++c)
    {
        input[c] = frame[c];
        frame[c] = 0.0f;
    }

    // Targets outside the frame would write past it: they are left out.
    for (int c = 0; c < numChannels; ++c)
    {
        const int t = getTarget (c);
        const int s = getSend (c);

        if (juce::isPositiveAndBelow (t, numChannels))
            frame[t] += input[c];

        // A send adds on top of the targets: inputs 0.2 and 0.3 that both target channel 0, with
        // no sends, leave 0.5 and 0.
        if (juce::isPositiveAndBelow (s, numChannels))
            frame[s] += input[c];
    }
}

void dynamic_matrix::feedMeters (const ProcessDataDyn& d, bool isSource) noexcept
{
    float values[maxChannels] = {};

    for (int c = 0; c < juce::jmin (d.numChannels, (int) maxChannels); ++c)
    {
        const auto r = juce::FloatVectorOperations::findMinAndMax (d.channels[c], d.numSamples);
        values[c] = juce::jmax (std::abs (r.getStart()), std::abs (r.getEnd()));
    }

    getMatrix().setGainValues (values, isSource);
}

void dynamic_matrix::process (ProcessDataDyn& d) noexcept
{
    // The source meters read the channels now, because routing replaces their samples below.
    feedMeters (d, true);

    const int numChannels = d.numChannels;

    // Blocks with more channels than this pass through unrouted, though both meters are still fed.
    if (numChannels >= 1 && numChannels <= maxRoutedChannels)
    {
        int t[maxRoutedChannels], s[maxRoutedChannels];

        for (int c = 0; c < numChannels; ++c)
        {
            t[c] = getTarget (c);
            s[c] = getSend (c);

            // Checked once per block, so that the sample loop only has to test for -1 and stays
            // inside output.
            if (!juce::isPositiveAndBelow (t[c], numChannels))
                t[c] = -1;

            if (!juce::isPositiveAndBelow (s[c], numChannels))
                s[c] = -1;
        }

        float input[maxRoutedChannels];
        float output[maxRoutedChannels];

        for (int i = 0; i < d.numSamples; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                input[c] = d.channels[c][i];
                output[c] = 0.0f;
            }

            for (int c = 0; c < numChannels; ++c)
            {
                if (t[c] != -1)
                    output[t[c]] += input[c];

                if (s[c] != -1)
                    output[s[c]] += input[c];
            }

            for (int c = 0; c < numChannels; ++c)
                d.channels[c][i] = output[c];
        }
    }

    feedMeters (d, false);
}

} // namespace radedodade::routing
