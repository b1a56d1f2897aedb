// The audio-file source of complex data objects: loads a reference through the audio pool of
// the expansion it names, or else of the project.
#pragma once

#include "control/ControlledObject.h"
#include "pools/pools/SharedPool.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"

namespace vezu
{

class FileHandlerBase;
class PoolReferenceResolver;

/** Message or loading thread. The handler of the last load is remembered for the root folder. */
class PooledAudioFileDataProvider : public MultiChannelAudioBuffer::DataProvider, public ControlledObject
{
public:
    explicit PooledAudioFileDataProvider (MainController* mc);

    /** Null for an empty reference and for one that no pool can load. The loop range comes from
        the file's metadata ("LoopEnabled", "LoopStart", "LoopEnd" inclusive). */
    MultiChannelAudioBuffer::SampleReference::Ptr loadFile (const juce::String& reference) override;

    /** The full path the reference resolves to; empty for an empty text. */
    juce::String getAbsolutePath (const juce::String& reference) const override;

    /** The folder set by the user when it exists, else the audio-file folder of the last
        handler (or of the current expansion, else the project). */
    juce::File getRootDirectory() override;

    /** Loads through one pool: the folders of the resolver first (may be null), then the
        pool's embedded data. Null when neither has the reference. */
    static MultiChannelAudioBuffer::SampleReference::Ptr
    loadFromPool (AudioSampleBufferPool& pool, const PoolReferenceResolver* resolver, const juce::String& reference);
    void setRootDirectory (const juce::File& f) override { rootDirectory = f; }

private:
    FileHandlerBase* getHandlerFor (const juce::String& reference) const;

    juce::File rootDirectory;
    FileHandlerBase* lastHandler = nullptr;
};

} // namespace vezu
