// How a sampler's voices time-stretch, as the record scripts read and write and the module keeps.
#pragma once

#include "modules/sampler/ModulatorSampler.h"
#include "processors/core/RestorableObject.h"

namespace vezu
{

struct ModulatorSampler::TimestretchOptions : public RestorableObject
{
    enum class Mode
    {
        Disabled = 0,
        VoiceStart,
        TimeVariant,
        TempoSynced,
        numModes
    };

    static const juce::Identifier& getStaticId();
    static const juce::StringArray& getModeNames();

    /** "Tonality", "SkipLatency", "Mode" (empty for a mode outside the names), "NumQuarters",
        "PreferredEngine". */
    juce::var toJSON() const;

    /** Every member from the object, with its default when missing: tonality held to 0..1, a mode
        name that is none of the names stored as -1, quarters as given, an empty engine as none. */
    void fromJSON (const juce::var& v);

    // The module base's own description names the two state operations exportAsValueTree and
    // restoreFromValueTree; the option records' summary calls them exportState and restoreState.
    juce::ValueTree exportAsValueTree() const override;

    /** A tree of another type resets every member. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    int mode = 0;
    double tonality = 0.0;
    bool skipLatency = false;
    double numQuarters = 0.0;
    juce::Identifier preferredEngine;
};

} // namespace vezu
