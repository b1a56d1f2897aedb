// The base of every voice of a sound generator. Concrete voices only write their samples into
// the voice buffer; this base applies the gain and pitch fades of the event that started the
// voice, the sound collector's fade-out, the kill fade the voice limit uses, adds the buffer to
// the synth's and ends the voice once its gain envelope and voice effects are done.
//
// Threads: everything here runs on the audio thread, except the kill factor, which the synth's
// kill-fade law may write from any thread.
#pragma once

#include "runtime/events/VezuEvent.h"
#include "runtime/realtime/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <limits>

namespace vezu
{

class ModulatorSynth;

class ModulatorSynthVoice : public juce::SynthesiserVoice
{
public:
    explicit ModulatorSynthVoice (ModulatorSynth* ownerSynth);
    ~ModulatorSynthVoice() override;

    bool canPlaySound (juce::SynthesiserSound* s) override { return s != nullptr; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioSampleBuffer& output, int startSample, int numSamples) override;

    /** Writes the voice's samples into the voice buffer from startSample. */
    virtual void calculateBlock (int startSample, int numSamples) = 0;

    /** Not on the audio thread: the voice buffer only grows. */
    virtual void prepareToPlay (double sampleRate, int blockSize);
    virtual void deactivate();
    virtual void resetVoice();
    virtual void checkRelease();

    /** Called by the synth before the voice starts: gain and detune of the event. */
    void setStartEvent (const VezuEvent& e);
    const VezuEvent& getCurrentEvent() const noexcept { return currentEvent; }

    /** Moves the start of the voice's own copy of its event later by the samples (saturating). */
    void addToStartOffset (int samples) noexcept
    {
        currentEvent.setStartOffset ((uint16_t) juce::jlimit (0, 65535, (int) currentEvent.getStartOffset() + samples));
    }

    /** Stops the voice in every chain of the synth that holds voice modulators, then in the
        effect chain. */
    void stopVoiceInChains();

    /** Time 0 jumps; otherwise a linear ramp over floor (rate * seconds) samples. */
    void setVolumeFade (double fadeTimeSeconds, float targetGain);
    void setPitchFade (double fadeTimeSeconds, double targetPitchFactor);

    /** A fade-out to 0 over fadeSeconds once the voice uptime passes start (values <= 0 never). */
    void setCrossfadeOut (double start, double fadeSeconds) noexcept
    {
        fadeOutStart = start;
        fadeTime = fadeSeconds;
    }

    /** Multiplies both channels of the voice buffer by per-sample values, or by the constant
        when there are none and it is not 1. */
    void applyGainModulation (const float* values, float constant, int startSample, int numSamples) noexcept;

    /** Marks the voice for the kill fade; it ends once its level falls under 0.001. */
    void killVoice() noexcept { killPending = true; }
    bool isBeingKilled() const noexcept { return killPending; }

    /** Scales the range by the falling kill level, one step per sample. */
    void applyKillFade (int startSample, int numSamples) noexcept;
    float getKillLevel() const noexcept { return killLevel; }
    void setKillFadeFactor (float f) noexcept { killFactor.store (f, std::memory_order_relaxed); }

    int getVoiceIndex() const noexcept { return voiceIndex; }
    bool isActive() const noexcept { return active; }
    bool isReleased() const noexcept { return released; }
    double getVoiceUptime() const noexcept { return voiceUptime; }
    void setVoiceUptime (double u) noexcept { voiceUptime = u; }

    double getStartTime() const noexcept { return startTime; }
    void setStartTime (double t) noexcept { startTime = t; }

    float getGainFadeValue() const noexcept { return gainFadeValue; }
    double getPitchFadeRatio() const noexcept { return pitchFadeRatio; }
    int getTransposeAmount() const noexcept { return transposeAmount; }

    float* getVoiceBufferWritePointer (int channel, int sample) noexcept
    {
        return voiceBuffer.getWritePointer (channel, sample);
    }
    juce::AudioSampleBuffer& getVoiceBuffer() noexcept { return voiceBuffer; }

    // Pitch step ----------------------------------------------------------------------------------

    double getPitchStep() const noexcept { return uptimeDelta; }
    void multiplyPitchStep (double factor) noexcept { uptimeDelta *= factor; }
    void applyPitchFadeToStep() noexcept { uptimeDelta = startUptimeDelta * pitchFadeRatio; }
    void saveStartPitchStep() noexcept { startUptimeDelta = uptimeDelta; }

    /** The block's step: start step * chain constant * fade ratio (1 while a pitch fade runs,
        which applyPitchFade then brings in sample by sample). */
    void computePitchStep (double chainConstant) noexcept
    {
        uptimeDelta = startUptimeDelta * chainConstant * (isPitchFadeRunning() ? 1.0 : pitchFadeRatio);
    }
    bool isPitchFadeRunning() const noexcept { return pitchRamp.isRamping(); }

    /** Multiplies the pitch values of the range by the running pitch fade, one step per sample.
        Returns false when no fade runs. */
    bool applyPitchFade (float* pitchValues, int numSamples) noexcept;

    void setPerVoiceGain (float g) noexcept { perVoiceGain = g; }
    void setPerVoicePitch (double p) noexcept { perVoicePitch = (double) (float) p; }
    float getPerVoiceGain() const noexcept { return perVoiceGain; }
    double getPerVoicePitch() const noexcept { return perVoicePitch; }

    ModulatorSynth* getOwnerSynth() const noexcept { return ownerSynth; }

protected:
    double uptimeDelta = 0.0;
    double startUptimeDelta = 0.0;
    double voiceUptime = 0.0;
    juce::AudioSampleBuffer voiceBuffer{ 2, 0 };

private:
    const int voiceIndex;
    int transposeAmount = 0;
    float perVoiceGain = 1.0f;
    double perVoicePitch = 1.0;

    double pitchFadeRatio = 1.0;
    LinearRamp<double> pitchRamp;
    float gainFadeValue = 1.0f;
    LinearRamp<float> gainRamp;

    bool active = false;
    float killLevel = 1.0f;
    std::atomic<float> killFactor{ 0.5f };
    bool killPending = false;

    double fadeOutStart = -1.0;
    double fadeTime = 0.0;

    VezuEvent currentEvent;
    bool released = false;
    double startTime = std::numeric_limits<double>::max();
    ModulatorSynth* ownerSynth;
};

} // namespace vezu
