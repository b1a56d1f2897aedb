// An audio file shared as complex data: its reference text, the samples a data provider loaded
// for it, the sample range in use and a loop range inside it.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

/** The text form is the file's reference; loading it goes through the data provider (the pool
    of the owning module). Ranges are in samples, end exclusive.

    Threads: loading and range changes on the message or loading thread. Readers that copy the
    samples take getDataLock(); it is never taken on the audio thread. */
class MultiChannelAudioBuffer : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MultiChannelAudioBuffer>;

    /** What a data provider answers for one reference. */
    struct SampleReference : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<SampleReference>;

        bool r = false;
        juce::String errorMessage;
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        juce::Range<int> loopRange;
        juce::String reference;
    };

    class DataProvider : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<DataProvider>;

        ~DataProvider() override = default;

        /** Null (or a reference that is not r) when the reference cannot be loaded. */
        virtual SampleReference::Ptr loadFile (const juce::String& reference) = 0;

        virtual juce::String getAbsolutePath (const juce::String& reference) const { return reference; }
    };

    MultiChannelAudioBuffer() = default;

    void setProvider (DataProvider::Ptr p) { provider = std::move (p); }
    DataProvider* getProvider() const noexcept { return provider.get(); }

    /** Loads the reference through the provider; an empty or unloadable one leaves no samples
        but keeps the reference text. With useUndo and an undo manager the change is undoable.
        False when nothing was loaded for a non-empty reference. */
    bool loadFromReference (const juce::String& reference, bool useUndo = false);

    bool fromBase64String (const juce::String& reference) override { return loadFromReference (reference); }
    juce::String toBase64String() const override;

    /** Takes the samples as loaded data, bypassing the provider. */
    void setLoadedData (const juce::AudioBuffer<float>& samples, double sampleRate, const juce::String& reference);

    /** Clamped to the loaded length (kept as asked while nothing is loaded); the loop range is
        clipped into it. */
    void setRange (juce::Range<int> newRange);

    /** Clipped to the sample range. */
    void setLoopRange (juce::Range<int> newRange, juce::NotificationType n = juce::sendNotificationAsync);

    juce::Range<int> getCurrentRange() const;
    juce::Range<int> getLoopRange() const;
    juce::Range<int> getTotalRange() const;
    double getSampleRate() const;
    juce::String getLastError() const;

    /** Copies the samples of the current range (no channels when nothing is loaded). */
    void copyCurrentRange (juce::AudioBuffer<float>& destination, double& sampleRate) const;

    const juce::CriticalSection& getDataLock() const noexcept { return dataLock; }

private:
    class LoadAction;

    void applyReference (const juce::String& reference, SampleReference::Ptr loaded);
    void contentChanged();

    DataProvider::Ptr provider;

    mutable juce::CriticalSection dataLock;
    juce::String reference;
    juce::String lastError;
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::Range<int> range, loopRange;
};

} // namespace vezu
