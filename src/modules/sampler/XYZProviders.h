// The multi-sample sets an audio-file buffer can load besides single files: a sample map
// ("SampleMap") and an SFZ file ("SFZ"). Their creators are registered process-wide; neither
// loads anything yet, so a reference to one leaves the buffer without samples and says so.
#pragma once

#include "runtime/containers/MultiChannelAudioBuffer.h"

namespace vezu
{

class XYZSampleMapProvider : public MultiChannelAudioBuffer::XYZProviderBase
{
public:
    explicit XYZSampleMapProvider (MultiChannelAudioBuffer::XYZHost& host);

    static juce::Identifier getStaticId() { return "SampleMap"; }
    juce::Identifier getId() const override { return getStaticId(); }

    /** Throws a text naming the reference: sample maps are not loaded yet. */
    bool parse (const juce::String& reference, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override;
    MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return pool.get(); }

    /** Registers the "SampleMap" and "SFZ" creators; ids the registry has are left alone. */
    static void registerCreators();
};

class XYZSFZProvider : public MultiChannelAudioBuffer::XYZProviderBase
{
public:
    explicit XYZSFZProvider (MultiChannelAudioBuffer::XYZHost& host);

    static juce::Identifier getStaticId() { return "SFZ"; }
    juce::Identifier getId() const override { return getStaticId(); }

    /** Throws a text naming the reference: SFZ files are not loaded yet. */
    bool parse (const juce::String& reference, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override;
    MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return pool.get(); }
};

} // namespace vezu
