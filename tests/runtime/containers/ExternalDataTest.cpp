// The record through which nodes read complex data: type names and ids, what each kind of object
// gives, block and buffer views, and the holder's record lookup.

#include "runtime/containers/ExternalDataHolder.h"

#include <gtest/gtest.h>

namespace diza
{
namespace
{

using DataType = ExternalData::DataType;

// Each row carries the integer value of a type, its two names, the id of its count and the type
// that its singular name leads back to.
TEST (ExternalData, TypeNamesAndIdsPerKind)
{
    struct Case
    {
        int type;
        const char *singular, *plural, *numId;
        int forSingularId;
    };

    // Values 0 to 4 go from type to name and back. Value 5, the one after DisplayBuffer, has no
    // name and its count id is the bare prefix "Num". Value 6 is irregular: its plural equals its
    // singular, and looking up "ConstantLookup" gives 5 instead of 6.
    const Case cases[] = { { 0, "Table", "Tables", "NumTables", 0 },
                           { 1, "SliderPack", "SliderPacks", "NumSliderPacks", 1 },
                           { 2, "AudioFile", "AudioFiles", "NumAudioFiles", 2 },
                           { 3, "Filter", "Filters", "NumFilters", 3 },
                           { 4, "DisplayBuffer", "DisplayBuffers", "NumDisplayBuffers", 4 },
                           { 5, "", "", "Num", 5 },
                           { 6, "ConstantLookup", "ConstantLookup", "NumConstantLookup", 5 } };

    for (const auto& c : cases)
    {
        const auto t = static_cast<DataType> (c.type);
        EXPECT_EQ (ExternalData::getDataTypeName (t, false), c.singular);
        EXPECT_EQ (ExternalData::getDataTypeName (t, true), c.plural);
        EXPECT_EQ (ExternalData::getNumIdentifier (t).toString(), c.numId);

        // Row 5 has no name to look up, so it is tested in one direction only.
        if (*c.singular != 0)
        {
            EXPECT_EQ ((int) ExternalData::getDataTypeForId (c.singular), c.forSingularId) << c.singular;
        }
    }

    EXPECT_EQ (ExternalData::getDataTypeForId ("Tables"), DataType::numDataTypes) << "plural ids are no kind";

    std::vector<DataType> visited;
    ExternalData::forEachType ([&] (DataType t) { visited.push_back (t); });
    // The walk covers values 0 to 4 and ends at DisplayBuffer, so code that relies on it does not
    // see ConstantLookup.
    EXPECT_EQ (visited.size(), 5u);
    EXPECT_EQ (visited.back(), DataType::DisplayBuffer);
}

TEST (ExternalData, RecordsOfEachKindAndTheirViews)
{
    vezu::SampleLookupTable table;
    vezu::SliderPackData pack;
    vezu::FilterDataObject filter;
    vezu::MultiChannelAudioBuffer audio;

    // juce::AudioBuffer leaves new memory uninitialised, hence the clear. The first sample is then
    // 1 in channel 0 and 2 in channel 1, which tells later which channel a block refers to.
    juce::AudioBuffer<float> samples (2, 100);

    for (int c = 0; c < 2; ++c)
    {
        samples.clear (c, 0, 100);
        samples.setSample (c, 0, (float) c + 1.0f);
    }

    audio.loadBuffer (samples, 48000.0);

    const ExternalData t (&table), p (&pack), f (&filter), a (&audio), none (nullptr);

    EXPECT_EQ (t.dataType, DataType::Table);
    EXPECT_EQ (t.numSamples, vezu::SampleLookupTable::lookupSize);
    EXPECT_EQ (t.numChannels, 1);
    EXPECT_FLOAT_EQ (static_cast<float*> (t.data)[vezu::SampleLookupTable::lookupSize - 1], 1.0f);

    EXPECT_EQ (p.dataType, DataType::SliderPack);
    EXPECT_EQ (p.numSamples, 16);
    // Comparing pointers, not values, shows that the record refers to the pack's own storage.
    EXPECT_EQ (p.data, pack.getCachedData());

    EXPECT_EQ (a.dataType, DataType::AudioFile);
    EXPECT_EQ (a.numChannels, 2);
    EXPECT_EQ (a.numSamples, 100);
    EXPECT_DOUBLE_EQ (a.sampleRate, 48000.0);

    // Audio channels clamp to the last one; filters and empty records refer nothing.
    VariableStorage block;
    // Index 5 in a two-channel record lands on channel 1, whose first sample is 2.
    a.referBlockTo (block, 5);
    ASSERT_EQ (block.blockSize(), 100);
    EXPECT_FLOAT_EQ (block.blockData()[0], 2.0f);
    a.referBlockTo (block, 0);
    EXPECT_FLOAT_EQ (block.blockData()[0], 1.0f);

    // The block still refers to audio channel 0 here, so an empty record has to reset it. If the
    // call just returned, the block would keep showing 100 old samples.
    for (const auto* empty : { &f, &none })
    {
        empty->referBlockTo (block, 0);
        EXPECT_EQ (block.getType(), Types::ID::Block);
        EXPECT_EQ (block.blockSize(), 0);
        EXPECT_EQ (block.blockData(), nullptr);
        EXPECT_EQ (empty->toAudioSampleBuffer().getNumChannels(), 0);
    }

    EXPECT_EQ (f.dataType, DataType::Filter);
    EXPECT_EQ (none.dataType, DataType::numDataTypes);

    const auto view = a.toAudioSampleBuffer();
    EXPECT_EQ (view.getNumChannels(), 2);
    EXPECT_EQ (view.getReadPointer (1), audio.getBuffer().getReadPointer (1)) << "no copy";
    EXPECT_EQ (p.toAudioSampleBuffer().getReadPointer (0), pack.getCachedData());

    // The record follows the range in use.
    audio.setRange ({ 10, 30 });
    // A new record is made after the range change, and its length is 30 - 10 = 20, not the 100
    // samples of the content.
    EXPECT_EQ (ExternalData (&audio).numSamples, 20);
}

TEST (ExternalData, AnEmptyMultiSampleSetHasNoChannelsAndTheDefaultRate)
{
    // Parsing succeeds without adding an item, so the buffer ends up holding a valid set with
    // nothing in it.
    struct EmptySet : public vezu::MultiChannelAudioBuffer::XYZProviderBase
    {
        EmptySet() : XYZProviderBase (new vezu::MultiChannelAudioBuffer::XYZPool()) {}
        juce::Identifier getId() const override { return "EmptySetForTests"; }
        bool parse (const juce::String&, juce::Array<vezu::MultiChannelAudioBuffer::XYZItem>&) override { return true; }
        vezu::MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return pool.get(); }
    };

    struct Host : public vezu::MultiChannelAudioBuffer::XYZHost
    {
        vezu::MultiChannelAudioBuffer::XYZPool::Ptr getXYZPool() override { return pool; }
        vezu::MultiChannelAudioBuffer::XYZPool::Ptr pool{ new vezu::MultiChannelAudioBuffer::XYZPool() };
    };

    vezu::MultiChannelAudioBuffer audio;
    Host host;
    // The host has to be set before the load, because a buffer without one gets no provider.
    audio.setXYZHost (&host);
    // Registration comes after the buffer is made, since the registry lasts no longer than the
    // last buffer. The return type is spelled out so that the lambda yields the base pointer.
    vezu::MultiChannelAudioBuffer::registerXYZProvider (
        "EmptySetForTests", [] (auto&) -> vezu::MultiChannelAudioBuffer::XYZProviderBase* { return new EmptySet(); });
    audio.fromBase64String ("{XYZ::EmptySetForTests}nothing");
    ASSERT_TRUE (audio.isXYZ());

    const ExternalData r (&audio);
    EXPECT_EQ (r.isXYZ, 1);
    EXPECT_EQ (r.numSamples, 0);
    EXPECT_EQ (r.numChannels, 0);
    // No item supplies a rate, so the record falls back to 44100 instead of 0.
    EXPECT_DOUBLE_EQ (r.sampleRate, 44100.0);
}

} // namespace
} // namespace diza
