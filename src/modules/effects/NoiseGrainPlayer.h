// The noise grain player of the effect chain ("NoiseGrainPlayer"): grains of the residual (noise)
// part of an audio file, four per grain length and voice, mixed against the voice's signal.
#pragma once

#include "processors/data/AudioSampleProcessor.h"
#include "processors/effects/EffectProcessor.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <array>
#include <atomic>
#include <vector>

namespace vezu
{

/** Design: a change of the file or of "GrainSize" asks for a rebuild, which the kill-state
    handler runs on the sample-loading thread: it analyses the file's noise part into grains (one
    per frame of the short transform) and swaps the new list in under the grain lock. Requests
    that come while a rebuild runs are not lost: the rebuild goes round again with the latest
    size. The audio thread only ever tries the lock, and a voice forgets the grains it plays
    once the list was swapped.

    While a voice plays, a grain starts every quarter of the first grain's length; the position
    (chain 0 times "Position", plus chain 1) picks it, never the same one twice in a row, and it
    is read with a jitter of "WhiteNoise" x 10 samples, at the ratio of the module's rate to the
    file's.

    Threads: setAttribute from any thread; applyEffect and startVoice are the audio thread's;
    the rebuild runs on the loading thread (or at once while no audio runs). */
class NoiseGrainPlayer final : public VoiceEffectProcessor,
                               public AudioSampleProcessor,
                               public MultiChannelAudioBuffer::Listener
{
public:
    enum Parameters
    {
        Position = 0,
        Mix,
        WhiteNoise,
        GrainSize,
        numParameters
    };

    enum InternalChains
    {
        TableIndexModulation = 0,
        TableIndexBipolar,
        numInternalChains
    };

    static constexpr int maxVoices = 256;
    static constexpr int numSlots = 8;

    NoiseGrainPlayer (ModuleHost* mc, const juce::String& id, int numVoices);
    ~NoiseGrainPlayer() override;

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("NoiseGrainPlayer");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Noise Grain Player"; }
    juce::String getDescription() const override { return "A granular synthesiser for residual noise playback"; }

    /** The stored values ("GrainSize" 1 ... 6); 0 outside the table. */
    float getAttribute (int index) const override;

    /** 0 for every index. */
    float getDefaultValue (int) const override { return 0.0f; }

    /** What a missing property restores: 1 for "Mix", 6 for "GrainSize", 0 otherwise, what a new
        module starts with: a preset stored before an attribute existed keeps its sound (a mix of
        0 would make it dry-only). */
    float getRestoreFallback (int index) const;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return false; }

    /** Audio thread. */
    void applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override;
    void startVoice (int voiceIndex, const VezuEvent& e) override;

    /** The module tree, the audio file's reference and ranges, then "Position", "Mix",
        "WhiteNoise" and "GrainSize". */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    void bufferWasLoaded() override { requestGrainRebuild(); }
    void bufferWasModified() override { requestGrainRebuild(); }
    void externalDataLinked (DataType t, int index) override;

    /** Any thread: a rebuild with the current file and grain size. */
    void requestGrainRebuild();

    /** The grain list of the last rebuild; read it while no rebuild runs (tests, the editor). */
    int getNumGrains() const noexcept { return numGrains.load(); }
    int getGrainLength() const noexcept { return grainLength.load(); }
    double getGrainPeriod() const noexcept { return grainPeriod.load(); }
    double getPlaybackRatio() const noexcept { return playbackRatio.load(); }

    /** Any thread: a rebuild is under way or waits for the loading thread. */
    bool isRebuildPending() const noexcept { return rebuildScheduled.load(); }

    /** How many rebuilds have finished. */
    int getNumRebuilds() const noexcept { return numRebuilds.load(); }

    /** A grain of the last rebuild (null past the list); read it while no rebuild runs. */
    const juce::AudioBuffer<float>* getGrain (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, (int) grains.size()) ? &grains[(size_t) index] : nullptr;
    }

    using Grains = std::vector<juce::AudioBuffer<float>>;

    /** One grain under way; the audio thread's. */
    struct GrainSlot
    {
        /** Adds the grain to the range; false once it has ended. */
        bool render (juce::AudioSampleBuffer& b, int startSample, int numSamples, double ratio, float gain) noexcept;

        const juce::AudioBuffer<float>* grain = nullptr;
        double readPosition = 0.0, jitter = 0.0;
        juce::Random random;
    };

    /** The grains of one voice; the audio thread's. */
    struct GrainVoice
    {
        void render (juce::AudioSampleBuffer& b, int startSample, int numSamples, double ratio, const Grains& grains,
                     double period, float position, float gain, juce::Random& random) noexcept;
        void clear() noexcept;

        std::array<GrainSlot, numSlots> slots;
        double elapsed = 0.0;
        int lastGrainIndex = -1;
        double lastPeriod = -1.0; // whole periods, as a double: elapsed time grows without end
        float whiteNoise = 0.0f;
        juce::uint32 listGeneration = 0;
    };

protected:
    void applyAttribute (int index, float value) override;

private:
    void rebuildGrains();
    void buildOnce();
    void updatePlaybackRatio();

    std::atomic<float> position{ 0.0f }, mix{ 1.0f }, whiteNoise{ 0.0f };
    std::atomic<int> grainSize{ 6 };

    SimpleReadWriteLock grainLock;
    Grains grains;
    std::atomic<int> numGrains{ 0 }, grainLength{ 0 }, numRebuilds{ 0 };
    std::atomic<double> grainPeriod{ 0.0 }, playbackRatio{ 1.0 }, fileSampleRate{ 0.0 };
    std::atomic<bool> rebuildRequested{ false }, rebuildScheduled{ false };

    // Audio thread state.
    std::vector<GrainVoice> voices;
    int lastStartedVoice = -1;
    // The repeat rule's generator, shared by the module's voices; not the system one, which is
    // no thread-safe object while other threads draw from it.
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (NoiseGrainPlayer)
};

} // namespace vezu
