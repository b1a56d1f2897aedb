// A module that plays or convolves one audio file of the audio-file pool and keeps the file's
// reference and ranges in its own state.
#pragma once

#include "pools/pools/PoolBase.h"
#include "pools/pools/SharedPool.h"
#include "processors/data/ProcessorWithExternalData.h"

namespace vezu
{

/** One audio file (kind 2, index 0). State properties: "FileName", "min", "max", "loopStart",
    "loopEnd". Message or loading thread. */
class AudioSampleProcessor : public PoolBase::Listener, public ProcessorWithSingleStaticExternalData
{
public:
    explicit AudioSampleProcessor (ModuleHost* mc);
    ~AudioSampleProcessor() override;

    juce::String getFileName() const;

    /** Hands the reference to the audio file, which loads it through its data provider. */
    void setLoadedFile (const juce::String& reference);

    MultiChannelAudioBuffer& getBuffer() const
    {
        return *static_cast<MultiChannelAudioBuffer*> (objects.getFirst().get());
    }
    double getSampleRate() const { return getBuffer().getSampleRate(); }

    /** Reloads the file when the pool reloaded its entry. */
    void entryReloaded (const PoolEntryReference& r) override;

    /** Writes the file's reference, its range and its loop range clipped to the range. */
    void saveToValueTree (juce::ValueTree& v) const;

    /** Loads the file and sets its ranges (0 for missing values; an end below the start
        becomes the start). */
    void restoreFromValueTree (const juce::ValueTree& v);

protected:
    /** Listens to the file the slot holds. */
    void listenToSlotFile (MultiChannelAudioBuffer::Listener& l);

    /** After a link put another module's file in the slot: the listener follows that file
        (its loads are the ones to hear). False for other data, or when nothing moved. */
    bool followLinkedSlotFile (DataType t, int index);

    /** For destructors, before the listener's own members go. */
    void stopListeningToSlotFile();

private:
    juce::WeakReference<AudioSampleBufferPool> pool;

    // The slot's file listened to: the slot may hold another module's file since.
    MultiChannelAudioBuffer::Ptr listenedFile;
    MultiChannelAudioBuffer::Listener* fileListener = nullptr;
};

} // namespace vezu
