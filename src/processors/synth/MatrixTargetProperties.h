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

namespace vezu
{
class ModuleHost;
}

namespace vezu::MatrixIds::Helpers
{

class Properties
{
public:
    /** What a new connection of a target starts with. Mode 4 is no mode. The matrix data's
        description names the record MatrixTargetValue (and its fields value and
        valueIsNormalised); the target properties' JSON description names the fields intensity
        and isNormalized, as its keys "Intensity" and "IsNormalized" read. The type takes the
        matrix's name, the fields the JSON form's. */
    struct MatrixTargetValue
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

    const MatrixTargetValue* getInitValue (const juce::String& key) const;

    using RangeWriter = std::function<juce::var (const DualRangeData&)>;
    using RangeReader = std::function<DualRangeData (const juce::var&)>;

    /** "SelectableSources"; "DefaultInitValues" with an entry for every target id the host
        collects, in its order ("Intensity", "IsNormalized" and, for a mode other than 4,
        "Mode" as text: "" for a number that names no mode), the defaults where none is stored;
        "RangeProperties" with the writer's form of each of them that has a record. Entries of
        ids that are no targets (any more) are not written. */
    juce::var toJSON (ModuleHost* host, const RangeWriter& writeRange) const;

    /** Replaces every entry with what the object holds (a missing "SelectableSources" is true,
        a missing "IsNormalized" true, an unknown mode text no mode), then tells the listeners
        with an empty key. An init value that is no object makes an entry with the defaults; every
        range entry becomes a record (one that is neither an object nor a text a default one with
        no mode), so writing the properties back keeps it. */
    void fromJSON (const juce::var& object, const RangeReader& readRange);

    /** "Scale", "Unipolar", "Bipolar"; "" for any other value. */
    static juce::String getModeName (int mode);
    static int getModeFromName (const juce::String& name);

    bool selectableSources = true;
    LambdaBroadcaster<Properties*, juce::String> broadcaster;

private:
    std::map<juce::String, DualRangeData> rangeProperties;
    std::map<juce::String, MatrixTargetValue> initValues;
};

} // namespace vezu::MatrixIds::Helpers
