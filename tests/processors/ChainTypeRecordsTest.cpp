#include "processors/chains/ChainTypeRecords.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

TEST (ChainTypeRecords, ContainersAnswerTheirTypeNameAndDescription)
{
    struct Case
    {
        const ChainTypeRecord& record;
        const char* type;
        const char* name;
        const char* description;
    };

    const Case cases[] = {
        { ChainTypeRecords::modulatorChain, "ModulatorChain", "Modulator Chain", "chain" },
        { ChainTypeRecords::midiProcessorChain, "MidiProcessorChain", "Midi Processor Chain", "chain" },
        { ChainTypeRecords::effectChain, "EffectChain", "FX Chain", "chain" },
        { ChainTypeRecords::synthChain, "SynthChain", "Container", "A container for other Sound generators." },
        { ChainTypeRecords::synthGroup, "SynthGroup", "Synthesiser Group",
          "A container for other Sound generators that allows FM and other additional synthesis types." },
        { ChainTypeRecords::midiPlayer, "MidiPlayer", "MIDI Player", "A player for MIDI sequences." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (c.record.getType(), juce::Identifier (c.type));
        EXPECT_EQ (c.record.getName(), juce::String (c.name));
        EXPECT_EQ (c.record.getDescription(), juce::String (c.description));
        EXPECT_NE (c.record.getType(), juce::Identifier (juce::String (c.type).toLowerCase()));
    }
}

} // namespace
} // namespace vezu
