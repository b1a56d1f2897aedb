// The stereo feedback delay of the effect chain ("Delay"), with times in milliseconds or, while
// "TempoSync" is on, as note values at the main controller's tempo.
#pragma once

#include "engine/TempoListener.h"
#include "processors/effects/EffectProcessor.h"
#include "runtime/math/DelayLine.h"

#include <array>
#include <atomic>

namespace vezu
{

/** One cross-fading line per channel: a new time fades over 1024 samples instead of jumping.
    The millisecond times and the note values are kept apart, one pair each; the time
    attributes read and write the note values while synced and the milliseconds otherwise.
    While synced, a tempo change sets each millisecond time to its note's length, so that
    switching the sync off keeps what was heard.

    Threads: setAttribute from any thread, tempoChanged from the audio thread; both store single
    words and hand the new times to the lines' mailboxes. processEffectRange is the audio thread's. */
class DelayEffect final : public MasterEffectProcessor, public TempoListener
{
public:
    enum Parameters
    {
        DelayTimeLeft = 0,
        DelayTimeRight,
        FeedbackLeft,
        FeedbackRight,
        LowPassFreq,
        HiPassFreq,
        Mix,
        TempoSync,
        numParameters
    };

    static constexpr int lineCapacity = 65536;
    static constexpr int fadeLength = 1024;

    /** Stored note indexes of this value or more are millisecond values left from unsynced use. */
    static constexpr int firstMillisecondIndex = 19;

    DelayEffect (ModuleHost* mc, const juce::String& id);
    ~DelayEffect() override;

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("Delay");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Delay"; }
    juce::String getDescription() const override { return "A stereo delay effect"; }

    /** The times as note indexes while synced, in milliseconds otherwise; "TempoSync" 1 or 0;
        0 outside the table. */
    float getAttribute (int index) const override;

    /** The current value of the two times, the two feedbacks and the two filters, "Mix" 0.5,
        "TempoSync" 1; 0 otherwise. */
    float getDefaultValue (int index) const override;

    /** What a missing property restores: the start values, 300 and 250 ms (note values 6 and 5
        while synced), feedback 0.3, 20000 and 40 Hz and "Mix" 0.5; 0 outside the table.
        Not 0: a preset stored before an attribute existed would lose its echo (no time, a
        low-pass at 20 Hz, a dry-only mix). */
    float getRestoreFallback (int index) const;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return true; }

    /** Audio thread: the tail ran out, or the chain forgets its audio; the next delay-length
        outputs are silent. */
    void clearState() override { clearAudioState(); }
    void clearAudioState() noexcept override;

    /** Audio thread. The first call after construction leaves the audio as it is. */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** Audio thread (or the thread that registers the listener). */
    void tempoChanged (double newTempo) override;

    /** Hands both lines the current times in samples. Any thread. */
    void updateDelayTimes() noexcept;

    /** The module tree and matrix, then the eight attributes. */
    juce::ValueTree exportAsValueTree() const override;

    /** "TempoSync" first (off when missing), so that the times are read in their unit. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The delay the lines run at (the target of a running fade). Audio thread view. */
    int getDelaySamples (int channel) const noexcept { return lines[(size_t) channel].getDelaySamples(); }

protected:
    void applyAttribute (int index, float value) override;

private:
    bool isSynced() const noexcept { return tempoSync.load(); }
    double getTempo() const noexcept;

    std::array<DelayLine, 2> lines{ DelayLine (lineCapacity), DelayLine (lineCapacity) };
    std::array<std::atomic<float>, 2> milliseconds;
    std::array<std::atomic<int>, 2> noteIndexes;
    std::array<std::atomic<float>, 2> feedbacks;
    std::atomic<float> lowPass{ 20000.0f }, hiPass{ 40.0f }, mix{ 0.5f };
    std::atomic<bool> tempoSync{ true };
    std::atomic<double> tempo{ 120.0 };
    bool firstBlock = true;

    JUCE_DECLARE_NON_COPYABLE (DelayEffect)
};

} // namespace vezu
