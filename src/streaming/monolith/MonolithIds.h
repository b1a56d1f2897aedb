// The identifier families of sample maps: the group manager's layer tree, the properties of one
// sample and the monolith metadata of a map. Each unit that includes this gets its own constants
// with the same spellings, so they compare equal everywhere.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::GroupLayerIds
{

static const juce::Identifier Layers ("Layers");
static const juce::Identifier Layer ("Layer");
static const juce::Identifier type ("type");
// Identifiers compare by exact spelling, case included, so the lower-case id below is a different
// key from SampleIds::ID.
static const juce::Identifier id ("id");
static const juce::Identifier tokens ("tokens");
static const juce::Identifier ignorable ("ignorable");
static const juce::Identifier cached ("cached");
// The string itself is the key looked up in the tree, so correcting its spelling would stop
// existing data from matching.
static const juce::Identifier purgable ("purgable");
static const juce::Identifier fader ("fader");
static const juce::Identifier slotIndex ("slotIndex");
static const juce::Identifier sourceType ("sourceType");
static const juce::Identifier isChromatic ("isChromatic");
static const juce::Identifier toggle_sample_preview ("toggle_sample_preview");

} // namespace vezu::GroupLayerIds

namespace vezu::SampleIds
{

// In this order: the position of an id is its property index.
static const juce::Identifier Unused ("Unused");
// Index 1 in the full list, but 0 in the list for scripts, which drops Unused. An index is
// meaningful only together with the list it came from.
static const juce::Identifier ID ("ID");
static const juce::Identifier FileName ("FileName");
static const juce::Identifier Root ("Root");
// The key pair runs high then low (4 and 5), while the velocity pair below runs low then high (6
// and 7). Code that works by index must not assume one order for both.
static const juce::Identifier HiKey ("HiKey");
static const juce::Identifier LoKey ("LoKey");
static const juce::Identifier LoVel ("LoVel");
static const juce::Identifier HiVel ("HiVel");
static const juce::Identifier RRGroup ("RRGroup");
static const juce::Identifier Volume ("Volume");
static const juce::Identifier Pan ("Pan");
static const juce::Identifier Normalized ("Normalized");
// Left out of the script list, so ids after it are two places lower there: Pitch is 13 in the full
// list and 11 for scripts.
static const juce::Identifier NormalizedPeak ("NormalizedPeak");
static const juce::Identifier Pitch ("Pitch");
static const juce::Identifier SampleStart ("SampleStart");
static const juce::Identifier SampleEnd ("SampleEnd");
static const juce::Identifier SampleStartMod ("SampleStartMod");
static const juce::Identifier LoopStart ("LoopStart");
static const juce::Identifier LoopEnd ("LoopEnd");
static const juce::Identifier LoopXFade ("LoopXFade");
static const juce::Identifier LoopEnabled ("LoopEnabled");
static const juce::Identifier ReleaseStart ("ReleaseStart");
static const juce::Identifier LowerVelocityXFade ("LowerVelocityXFade");
static const juce::Identifier UpperVelocityXFade ("UpperVelocityXFade");
static const juce::Identifier SampleState ("SampleState");
static const juce::Identifier Reversed ("Reversed");
// This and the two table ids after it are also kept from scripts, which moves NumQuarters from 29
// to 24.
static const juce::Identifier GainTable ("GainTable");
static const juce::Identifier PitchTable ("PitchTable");
static const juce::Identifier LowPassTable ("LowPassTable");
static const juce::Identifier NumQuarters ("NumQuarters");

// Written by hand and not derived from the list, so adding or removing an id means changing this
// number, the declarations and getFullList together.
static constexpr int numProperties = 30;

/** All 30 ids in declaration order. */
static inline const juce::Array<juce::Identifier>& getFullList()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Inserting an id anywhere but at the end renumbers those after it.
    static const juce::Array<juce::Identifier> ids{ Unused,
                                                    ID,
                                                    FileName,
                                                    Root,
                                                    HiKey,
                                                    LoKey,
                                                    LoVel,
                                                    HiVel,
                                                    RRGroup,
                                                    Volume,
                                                    Pan,
                                                    Normalized,
                                                    NormalizedPeak,
                                                    Pitch,
                                                    SampleStart,
                                                    SampleEnd,
                                                    SampleStartMod,
                                                    LoopStart,
                                                    LoopEnd,
                                                    LoopXFade,
                                                    LoopEnabled,
                                                    ReleaseStart,
                                                    LowerVelocityXFade,
                                                    UpperVelocityXFade,
                                                    SampleState,
                                                    Reversed,
                                                    GainTable,
                                                    PitchTable,
                                                    LowPassTable,
                                                    NumQuarters };
    return ids;
}

/** The 25 ids scripts offer, whose positions scripts use as property indexes: the full list
    without the internal ones. */
static inline const juce::Array<juce::Identifier>& getAllIds()
{
    // The lambda runs once, on the first call; later calls return the finished list.
    static const juce::Array<juce::Identifier> ids = []
    {
        // auto drops the reference and const, so this is a copy and the removals below leave the
        // full list intact.
        auto offered = getFullList();

        // Removal closes the gap and keeps the order of the rest. Each id occurs once in the list,
        // so removing the first match is enough. Adding an id to this set shifts the script
        // indexes of the ids behind it.
        for (const auto& internal : { Unused, NormalizedPeak, GainTable, PitchTable, LowPassTable })
            offered.removeFirstMatchingValue (internal);

        return offered;
    }();

    return ids;
}

} // namespace vezu::SampleIds

namespace vezu::MonolithIds
{

// MonolithFileReference takes the number of parts from here; a map without the property reads as
// 0, which means the files are not split.
static const juce::Identifier MonolithSplitAmount ("MonolithSplitAmount");
static const juce::Identifier MonolithSplitIndex ("MonolithSplitIndex");
// Takes precedence over the map's ID as the base of the file names. Slashes in it become
// underscores, so "Keys/Main" gives "Keys_Main.ch1".
static const juce::Identifier MonolithReference ("MonolithReference");
static const juce::Identifier MonolitSplitParts ("MonolitSplitParts"); // spelled so; nothing uses it
static const juce::Identifier MonolithLength ("MonolithLength");
static const juce::Identifier MonolithOffset ("MonolithOffset");
// Same spelling as SampleIds::FileName, so either constant finds the same property. Code that
// pulls in both namespaces has to qualify the name, as it does for ID.
static const juce::Identifier FileName ("FileName");
static const juce::Identifier SampleRate ("SampleRate");

// The map's own properties these files are named and found by.
static const juce::Identifier ID ("ID");
// MonolithFileReference reports a monolith only when this property equals 2; a missing property
// reads as 0 and so does not count as one.
static const juce::Identifier SaveMode ("SaveMode");

} // namespace vezu::MonolithIds
