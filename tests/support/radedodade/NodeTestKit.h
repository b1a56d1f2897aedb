// What the tests of single nodes share: a block of channels to process, a node's parameters
// set by name or all to their defaults, as a network sets them, and a mono and a polyphonic
// network to build nodes in.
#pragma once

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace radedodade::testing
{

/** numChannels channels of numSamples samples of one value, and the process data over them. */
struct ChannelBlock
{
    ChannelBlock (int numChannels, int numSamples, float value = 0.0f)
        : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples, value))
    {
        for (auto& c : data)
            pointers.push_back (c.data());

        d.channels = pointers.data();
        d.numChannels = numChannels;
        d.numSamples = numSamples;
    }

    /** Each sample as sampleAt (channel, index) gives it. */
    template <typename SampleAt>
    ChannelBlock (int numChannels, int numSamples, SampleAt&& sampleAt) : ChannelBlock (numChannels, numSamples)
    {
        for (size_t c = 0; c < data.size(); ++c)
            for (size_t i = 0; i < data[c].size(); ++i)
                data[c][i] = sampleAt ((int) c, (int) i);
    }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    ProcessDataDyn d;
};

/** Every parameter at its default, as a network applies them. */
template <typename Node> void applyDefaultParameters (Node& n)
{
    ParameterDataList list;
    n.createParameters (list);

    for (auto& p : list)
        p.callback.call (p.info.defaultValue);
}

/** The parameter of that id; a test failure when the node has none. */
template <typename Node> void setNodeParameter (Node& n, const juce::String& name, double value)
{
    ParameterDataList list;
    n.createParameters (list);

    for (auto& p : list)
        if (p.info.getId() == name)
            return p.callback.call (value);

    FAIL() << "no parameter " << name;
}

/** A mono and a polyphonic network; nodes built in them get ids of the prefix and a count. */
struct MonoAndPolyNetworks
{
    explicit MonoAndPolyNetworks (const juce::String& idPrefix = "n") : prefix (idPrefix) {}

    std::array<DspNetwork*, 2> both() { return { &mono, &poly }; }

    /** " mono" or " poly", for a trace. */
    juce::String kindOf (const DspNetwork* network) const { return network == &poly ? " poly" : " mono"; }

    /** A node of the path, its tree added to the network first. */
    NodeBase* build (DspNetwork& network, const juce::String& path, bool createPolyIfAvailable = true)
    {
        auto tree = makeNode (prefix + juce::String (++counter), path);
        network.getValueTree().appendChild (tree, nullptr);
        return network.buildNodeFromTree (createPolyIfAvailable, tree, true);
    }

    DspNetwork mono{ juce::ValueTree (PropertyIds::Network) };
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };

private:
    juce::String prefix;
    int counter = 0;
};

} // namespace radedodade::testing
