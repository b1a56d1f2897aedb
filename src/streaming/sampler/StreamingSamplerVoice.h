// Renders one streamed sample at a variable speed: reads through its loader, interpolates
// linearly, crossfades into the release material on a release start and reports the sample's end.
#pragma once

#include "streaming/sampler/SampleLoader.h"
#include "streaming/stretch/TimeStretcher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vezu
{

class StreamingSamplerVoice : public juce::SynthesiserVoice
{
public:
    // Highest speed while streaming: the loader's buffers hold eight blocks.
    static constexpr double maxStreamingPitchFactor = 8.0;

    explicit StreamingSamplerVoice (SampleThreadPool* pool);
    ~StreamingSamplerVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Sizes the loader for eight blocks and the voice's own conversion scratch; not the audio thread.
    void prepareToPlay (double sampleRate, int blockSize);

    // The owner's shared scratch: sized ahead, for reads across a buffer boundary and release
    // crossfades. A block that needs more reads only what fits.
    void setTemporaryVoiceBuffers (zevu::ZevuSampleBuffer* voiceBuffer, juce::AudioBuffer<float>* stretchBuffer);
    void setLoaderBufferSize (int numSamples);

    void setPitchFactor (int midiNote, int rootNote, StreamingSamplerSound* sound, double globalPitchFactor);
    void setSampleStartModValue (int numSamples) noexcept { startOffset = numSamples; }

    // Set before each block: source samples the block steps over, and optionally a per-sample
    // pitch (indexed like the output buffer).
    void setBlockAdvance (double sourceSamples) noexcept { blockAdvance = sourceSamples; }
    void setPitchValues (const float* values) noexcept { pitchArray = values; }

    // After startNote: the sample starts this many source samples later.
    void setStartDelay (double sourceSamples) noexcept { position = -std::abs (sourceSamples); }

    void resetVoice();

    // True when the release crossfade will start with the next block.
    bool triggerReleaseStart();

    // Sample-loading thread, as the loader's job.
    void runDeferredPreRoll();

    // Time stretching. Not the audio thread: enabling makes or drops the engine.
    void setTimeStretchEnabled (bool shouldStretch, const juce::String& engineId = {});
    bool isTimeStretchEnabled() const noexcept { return timeStretcher.isEnabled() && !stretcherSwitchedOff.load(); }
    // Output-to-input speed, held in [1/16, 2].
    void setStretchRatio (double ratio) noexcept;
    double getStretchRatio() const noexcept { return stretchRatio.load(); }
    void setTonality (double newTonality) noexcept { tonality = juce::jlimit (0.0, 1.0, newTonality); }
    // 2: the pre-roll runs at once on the audio thread; 3: as a job of the loading thread.
    void setPreRollMode (int mode) noexcept { preRollMode = mode; }
    // Told (true, index) when a pre-roll is deferred and (false, index) when it is done.
    void setStartCallback (std::function<void (bool, int)> callback) { startCallback = std::move (callback); }

    /** While a deferred pre-roll runs on the loading thread, the place where it was asked for. */
    double getPosition() const noexcept
    {
        if (loader.getPendingVoice() == this)
            return positionAtPreRollRequest;

        // Keeps the compiler from reading the position before the check (as a select of both).
        std::atomic_signal_fence (std::memory_order_acquire);
        return position;
    }
    double getPitchFactor() const noexcept { return pitchFactor; }
    bool isActive() const noexcept { return active != 0; }
    SampleLoader& getLoader() noexcept { return loader; }
    void setVoiceIndex (int index) noexcept { voiceIndex = index; }

private:
    void interpolate (const SampleLoader::ReadRange& range, float* left, float* right, int numSamples,
                      double startPosition, double ratio, const float* pitch);
    // True when it applied the release gain.
    bool crossfadeIntoRelease (SampleLoader::ReadRange& range, double fraction, double advance);

    void preRoll();

    int active = 0;
    int voiceIndex = -1;
    std::function<void (bool, int)> startCallback;
    bool stretcherNeedsStart = false;
    // Set on the audio thread when a start finds no pre-roll mode it can use.
    std::atomic<bool> stretcherSwitchedOff{ false };
    int releaseFadeLength = 0;
    double releaseFadeRemaining = 0.0;
    bool releaseStartPending = false;
    float releaseGain = 1.0f;
    double tonality = 0.0;
    int preRollMode = 3;
    double blockAdvance = 0.0;
    zevu::ZevuSampleBuffer* tempVoiceBuffer = nullptr;
    juce::AudioBuffer<float>* stretchBuffer = nullptr;
    TimeStretcher timeStretcher{ false };
    // Set by the audio thread, also while a deferred pre-roll reads it on the loading thread.
    std::atomic<double> stretchRatio{ 1.0 };
    const float* pitchArray = nullptr;
    double position = 0.0;
    double positionAtPreRollRequest = 0.0;
    double pitchFactor = 1.0;
    double startPitchFactor = 1.0;
    int startOffset = 0;
    StreamingSamplerSound* currentSound = nullptr;
    zevu::ZevuSampleBuffer& getTemporaryBuffer() noexcept;

    juce::AudioBuffer<float> conversionScratch, ownStretchBuffer, preRollScratch;
    // Used when the owner's shared buffer is missing or of the other kind.
    zevu::ZevuSampleBuffer ownFloatBuffer{ true, 2, 0 }, ownInt16Buffer{ false, 2, 0 };
    SampleLoader loader;

    JUCE_DECLARE_NON_COPYABLE (StreamingSamplerVoice)
};

} // namespace vezu
