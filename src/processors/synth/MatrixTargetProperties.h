// The target properties of the modulation matrix, kept by the global modulator container: the
// range record of each target key (a matrix modulator's target id, or its module id). Listeners
// hear of a change with the changed key, or an empty key when every target may have changed.
//
// Threads: the message or scripting thread.
#pragma once

#include "processors/synth/DualRangeData.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <map>

namespace vezu::MatrixIds::Helpers
{

class Properties
{
public:
    /** Stores the record under the key (replacing one there), then tells the listeners at once
        on the calling thread. */
    void setRangeData (const juce::String& key, const DualRangeData& data);

    /** The record stored under the key, or null. */
    const DualRangeData* getRangeData (const juce::String& key) const;

    int getNumRangeEntries() const noexcept { return (int) rangeProperties.size(); }

    bool selectableSources = true;
    LambdaBroadcaster<Properties*, juce::String> broadcaster;

private:
    std::map<juce::String, DualRangeData> rangeProperties;
};

} // namespace vezu::MatrixIds::Helpers
