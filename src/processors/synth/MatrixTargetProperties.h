// The target properties of the modulation matrix, kept by the global modulator container: the
// range record of each target key (a matrix modulator's target id, or its module id) and the
// initial value a new connection of a target starts with. Listeners hear of a change with the
// changed key, or an empty key when every target may have changed.
//
// Threads: the message or scripting thread.
#pragma once

#include "processors/synth/DualRangeData.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <functional>
#include <map>

namespace vezu::MatrixIds::Helpers
{

class Properties
{
public:
    /** What a new connection of a target starts with. Mode 4 is no mode. */
    struct InitValue
    {
        double intensity = 0.0;
        bool isNormalized = true;
        int mode = 4;
    };

    /** Stores the record under the key (replacing one there), then tells the listeners at once
        on the calling thread. */
    void setRangeData (const juce::String& key, const DualRangeData& data);

    /** The record stored under the key, or null. */
    const DualRangeData* getRangeData (const juce::String& key) const;

    int getNumRangeEntries() const noexcept { return (int) rangeProperties.size(); }

    const InitValue* getInitValue (const juce::String& key) const;

    using RangeWriter = std::function<juce::var (const DualRangeData&)>;
    using RangeReader = std::function<DualRangeData (const juce::var&)>;

    /** "SelectableSources", "DefaultInitValues" (per key "Intensity", "IsNormalized", "Mode" as
        text, "" for no mode) and "RangeProperties" (per key the writer's form). */
    juce::var toJSON (const RangeWriter& writeRange) const;

    /** Replaces every entry with what the object holds (a missing "SelectableSources" is true,
        a missing "IsNormalized" true, an unknown mode text no mode), then tells the listeners
        with an empty key. */
    void fromJSON (const juce::var& object, const RangeReader& readRange);

    /** "Scale", "Unipolar", "Bipolar"; "" for any other value. */
    static juce::String getModeName (int mode);
    static int getModeFromName (const juce::String& name);

    bool selectableSources = true;
    LambdaBroadcaster<Properties*, juce::String> broadcaster;

private:
    std::map<juce::String, DualRangeData> rangeProperties;
    std::map<juce::String, InitValue> initValues;
};

} // namespace vezu::MatrixIds::Helpers
