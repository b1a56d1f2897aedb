// What the tests of single nodes share: a block of channels to process, and a node's
// parameters set by name or all to their defaults, as a network sets them.
#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <gtest/gtest.h>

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

} // namespace radedodade::testing
