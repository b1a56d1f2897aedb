// A switchable filter: eighteen modes over seven filter types, as one filter or one per voice.
#pragma once

#include "dsp/filters/FilterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace vezu
{

/** What every render call passes down: the buffer, the voice (-1 for monophonic use), the
    range and the modulation of frequency, gain and Q. */
using FilterRenderData = FilterBlock;

/** One filter that can be any of eighteen modes (the mode table), built from seven filter types.
    Behind it sits an internal bank of one type and sub-mode: a single filter when the voice count
    is 1, otherwise min (voice count, 256) voice filters plus a spare that renders every voice
    index outside them. A mode that needs another type or sub-mode builds a new internal bank
    from the stored frequency, gain, Q and sample rate, with fresh filter state.

    Design. The audio thread never locks or waits: it marks itself inside the bank (an epoch
    counter, odd while inside) and reads the bank pointer. Under the spin lock it would wait for
    a setter or a rebuild on a thread of lower priority, for as long as that thread is not run. A rebuild allocates the
   new bank first, swaps the pointer under the spin lock (which the setters also take, so a value given during a rebuild
   reaches the new bank), and deletes the old bank outside the lock once the audio thread is no longer inside it.

    Threads: setMode, the value setters and getFilterValues on any thread but the audio thread
    (setMode may allocate and wait for the audio thread to leave the old bank); setSampleRate
    while preparing; render, reset and resetVoice on one audio thread at a time; the display
    calls on any thread. */
class FilterBank
{
public:
    static constexpr int numModes = 18;
    static constexpr int maxVoices = 256;
    static constexpr int noKind = 9;

    /** The biquad design a display draws for a mode. */
    enum class DisplayDesign
    {
        lowPass,  // no Q
        highPass, // no Q
        lowPassWithQ,
        highPassWithQ,
        lowShelf,
        highShelf,
        peak,
        notch,
        bandPass,
        allPass,
        lowPassTwiceQ,
        highPassTwiceQ
    };

    /** A row of the mode table; kind -1 leaves the internal bank as it is. */
    struct ModeEntry
    {
        int kind;
        int subMode;
        DisplayDesign design;
    };

    /** The row of a mode, or nullptr for an index outside 0..17. */
    static const ModeEntry* getModeEntry (int mode) noexcept;

    /** What a voice's filter holds (tests and displays). */
    struct FilterValues
    {
        int kind = noKind;
        int subMode = -1;
        double sampleRate = 0.0, frequency = 0.0, q = 0.0, gain = 0.0;
        int numChannels = 0;
    };

    /** An internal bank: one filter type, one filter or a voice array and a spare. */
    class InternalBankBase
    {
    public:
        explicit InternalBankBase (int k) noexcept : kind (k) {}
        virtual ~InternalBankBase() = default;

        virtual void setSampleRate (double sampleRate) = 0;
        virtual void setMode (int subMode) = 0;
        virtual void setSmoothingTime (double seconds) = 0;
        virtual void setFrequency (double hz) = 0;
        virtual void setQ (double q) = 0;
        virtual void setGain (double gain) = 0;

        /** Audio thread: the voice's filter (or the single one) renders the range in place. */
        virtual void render (FilterRenderData& data) noexcept = 0;
        /** Audio thread: glides snap to their targets, channel state cleared. */
        virtual void resetVoice (int voiceIndex) noexcept = 0;

        virtual int getNumFilters() const noexcept = 0;
        virtual FilterValues getFilterValues (int voiceIndex) const = 0;

        const int kind;
    };

    /** voiceCount 1 builds single filters, any other count voice arrays of
        clamp (voiceCount, 0, 256) filters and a spare. Starts in mode 6 at 44100 Hz. */
    explicit FilterBank (int voiceCount);
    ~FilterBank();

    /** Any thread but the audio thread. An index equal to the stored one does nothing; 11, 16
        and indices outside 0..17 are stored but keep the internal bank. */
    void setMode (int newMode);

    /** Any thread but the audio thread: stored, and passed to the internal bank. */
    void setFrequency (double hz);
    void setGain (double gainFactor);
    void setQ (double q);

    /** While preparing: stored, and passed to the internal bank. */
    void setSampleRate (double sampleRate);

    /** Audio thread: the single filter's state (the spare's in a voice bank). */
    void reset() noexcept;
    /** Audio thread: one voice's filter (the spare for an index outside the voice filters). */
    void resetVoice (int voiceIndex) noexcept;

    /** Audio thread: render a range of the buffer in place; renderVoice picks the filter of
        data.voiceIndex, the spare for an index outside 0..count - 1. */
    void renderMono (FilterRenderData& data) noexcept;
    void renderVoice (FilterRenderData& data) noexcept;

    /** Any thread: values the owner stores at render time for the display. */
    void setDisplayValues (float frequency, float gainFactor, float qFactor) noexcept;
    void setDisplayVoice (int voiceIndex) noexcept { displayVoice.store (voiceIndex, std::memory_order_relaxed); }
    int getDisplayVoice() const noexcept { return displayVoice.load (std::memory_order_relaxed); }

    /** Any thread: the stored mode at the display frequency, Q × display Q, gain × display gain. */
    juce::IIRCoefficients getDisplayCoefficients() const;

    /** The curve a display draws for a mode: rates below 1 count as 44100; f is limited to
        20..sr / 2, q to 0.3..8, gain to 0.01..32; modes outside 0..17 give zero coefficients. */
    static juce::IIRCoefficients makeDisplayCoefficients (int mode, double sampleRate, double frequency, double q,
                                                          double gain);

    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }
    int getKind() const noexcept { return kind.load (std::memory_order_relaxed); }
    int getSubMode() const noexcept { return subMode.load (std::memory_order_relaxed); }
    int getVoiceCount() const noexcept { return voiceCount; }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    double getFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }
    double getQ() const noexcept { return q.load (std::memory_order_relaxed); }
    float getGain() const noexcept { return gain.load (std::memory_order_relaxed); }

    /** Any thread but the audio thread: the filter a voice renders through, and the count of
        voice filters (1 for a single filter). */
    FilterValues getFilterValues (int voiceIndex) const;
    int getNumFilters() const;

private:
    /** Marks the audio thread inside the bank for its lifetime. */
    class AudioScope;

    void rebuildInternalBank (int newKind, int newSubMode);
    std::unique_ptr<InternalBankBase> createInternalBank (int newKind) const;
    void waitForAudioToLeave() const noexcept;

    mutable juce::SpinLock lock;    // guards the bank pointer against a swap; never taken by the audio thread
    juce::CriticalSection modeLock; // one mode change at a time
    std::atomic<int> mode{ 6 };
    std::atomic<double> frequency{ 20000.0 };
    std::atomic<float> gain{ 1.0f };
    std::atomic<double> q{ 1.0 };
    std::atomic<float> displayFrequency{ 1.0f }, displayGain{ 1.0f }, displayQ{ 1.0f };
    std::atomic<int> displayVoice{ -1 };
    std::atomic<double> sampleRate{ 44100.0 };
    const int voiceCount;
    std::atomic<int> kind{ noKind };
    std::atomic<int> subMode{ -1 };

    std::atomic<InternalBankBase*> internalBank{ nullptr };
    std::atomic<uint32_t> audioEpoch{ 0 };

    JUCE_DECLARE_NON_COPYABLE (FilterBank)
};

} // namespace vezu
