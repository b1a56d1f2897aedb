// The convolution engine shared by the convolution effect and the convolution node.
#pragma once

#include "dsp/utility/NonRealtimeProcessor.h"
#include "dsp/convolution/MultithreadedConvolver.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "runtime/math/DelayLine.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/realtime/OnePoleSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

namespace vezu
{

/** Design: one convolver per channel (left, right). A reload shapes the owner's impulse
    response (rate, damping, hi-cut) off the audio thread, builds and warms up two new
    convolvers and leaves them in a mailbox. The audio thread owns the convolvers it plays:
    at the start of a block it takes a waiting pair from the mailbox (a one-attempt spin lock,
    held only for pointer moves) and cross-fades from the old pair over 20 ms. A pair that
    arrives while a fade runs waits until that fade has ended, and a newer pair replaces it,
    so no fade is ever cut short and processing never stops for a swap. A pair that has faded
    out is handed to the background thread, which drops it, so no convolver is freed on the
    audio thread; the first reload starts that thread for this even when the tails are
    computed in place. Processing on/off fades the wet signal over 60 ms.

    Output: dry gain times the input plus half the (pre-delayed) wet signal times wet gain.

    Threads: processConvolution() and resetConvolution() run on the audio thread (reset also
    from prepare while no audio runs). prepareConvolution() and the reload run off the audio
    thread: on the thread that asks synchronously, or the message thread for asynchronous
    requests. Setters may be called from any non-audio thread. */
class ConvolutionEffectBase : public NonRealtimeProcessor, private LockfreeAsyncUpdater
{
public:
    ConvolutionEffectBase();
    ~ConvolutionEffectBase() override;

    /** The audio file that holds the owner's impulse response (the module's own, the node's
        bound one), or null. The reload copies its current range under the file's lock; none,
        or an empty range, fades the wet path to silence. Any thread. The engine's own
        description names it so; the effects' summary calls it getImpulseBuffer. */
    virtual MultiChannelAudioBuffer::Ptr getImpulseData() = 0;
    virtual MultiChannelAudioBuffer::Ptr getImpulseData() const = 0;

    /** Non-audio thread. Grows the work buffers, sets the rate-dependent state and reloads at
        once when the sample rate is above 0. The effects' summary calls it prepareEngine. */
    void prepareConvolution (double newSampleRate, int newBlockSize);

    /** Audio thread (or prepare). Gains jump to their targets, buffers, predelay and
        convolver state cleared; the responses stay. The effects' summary: clearEngineState. */
    void resetConvolution() noexcept;

    /** Audio thread (or prepare): a response waiting in the mailbox plays from now on, without
        the crossfade from the one before; a crossfade under way ends. For a start afresh. */
    void takePendingResponseAtOnce() noexcept;

    /** Any thread: a reload is asked for or running (a response it left in the mailbox is
        the audio thread's to take). */
    bool isReloadPending() const noexcept { return isUpdatePending() || reloadsRunning.load() > 0; }

    /** Audio thread, in place, 1 or 2 channels (more are left untouched). Allocation-free. */
    void processConvolution (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Non-audio thread. sendNotificationSync: cancel a pending asynchronous reload, reload
        now. sendNotification / sendNotificationAsync: one reload on the message thread (now
        when no message manager exists). dontSendNotification: nothing. Ignored until prepared.
        The effects' summary calls it requestReload. */
    void triggerReload (juce::NotificationType notification);

    /** The reload itself; runs on the calling thread. The effects' summary calls it
        rebuildImpulseResponse. */
    void reloadImpulseResponse();

    //==============================================================================
    // Settings of the owners. Non-audio threads.

    /** -100 dB and below is silence. */
    void setDryGainDecibels (float dB) noexcept;
    void setWetGainDecibels (float dB) noexcept;

    /** Linear level the damping curve decays towards; returns true when it changed (the
        caller then requests an asynchronous reload). */
    bool setDampingDecibels (float dB) noexcept;

    /** Returns true when it changed (the caller then requests an asynchronous reload). */
    bool setHiCut (double hz) noexcept;

    /** Milliseconds; at most 4095 samples at 44.1 or 48 kHz, and as long a time at their
        multiples (8191 samples at 88.2 and 96 kHz, and so on up to eight times the rate). */
    void setPredelay (float milliseconds) noexcept;

    /** Sets both predelay lines to the stored predelay at their current sample rate. */
    void updatePredelay() noexcept;

    /** "FFTType" values: 0 to 2 choose the FFTW transforms, anything else our own one. */
    enum FftType : int
    {
        FirstFftwType = 0,
        LastFftwType = 2,
        DefaultFftType = 5 ///< what the engine starts with and stored projects carry
    };

    /** See FftType. Takes effect at the next reload; returns true when it changed. */
    bool setFftType (int newType) noexcept;

    /** Stored for the owner only. */
    void setLatency (int samples) noexcept { latency = samples; }

    /** Switches processing with a 60 ms fade; switching on clears the convolvers first. */
    void setProcessInput (bool shouldProcess) noexcept;

    /** Tails on the background thread when on and not rendering offline. */
    void setUseBackgroundThread (bool shouldUse);

    /** Offline rendering computes tails in place. Named as the interface's own description
        names its operation; the engine's summary calls it nonRealtimeModeChanged. */
    void onNonRealtimeChange (bool isNonRealtime) override;

    float getDryGain() const noexcept { return dryGainValue.load(); }
    float getWetGain() const noexcept { return wetGainValue.load(); }
    float getDamping() const noexcept { return damping.load(); }
    double getHiCut() const noexcept { return hiCut.load(); }
    float getPredelay() const noexcept { return predelayMs.load(); }
    int getFftType() const noexcept { return fftType.load(); }
    int getLatency() const noexcept { return latency; }
    bool isProcessingInput() const noexcept { return processInput.load(); }
    bool isUsingBackgroundThread() const noexcept { return useBackgroundThread; }
    bool isNonRealtime() const noexcept { return nonRealtime; }
    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The thread the active convolvers hand their tails to, or null. Any thread. */
    MultithreadedConvolver::BackgroundThread* getAttachedThread() const noexcept;

    /** The wet signal of the last block (channel 0 and 1), for level meters. */
    const juce::AudioBuffer<float>& getWetBuffer() const noexcept { return wetBuffer; }

    /** The length of the response the convolvers hold after resampling (0 when empty). */
    int getImpulseLength() const noexcept { return impulseLength.load(); }

    MultithreadedConvolver::BackgroundThread& getBackgroundThread() noexcept { return backgroundThread; }

    static constexpr int predelayCapacity = 4096;

    /** How many times predelayCapacity the lines hold, for rates up to eight times 48 kHz. */
    static constexpr int predelayMaxRateFactor = 8;

    /** The power of two (1 to predelayMaxRateFactor) that brings the rate to 48 kHz or below:
        the predelay's longest time and its change fade follow it, so they last as long at
        every rate. With a fixed 4095 samples a room's predelay was cut to a quarter at 192 kHz
        (21 ms) and the same preset sounded different with the host's rate. */
    static int predelayRateFactor (double sampleRate) noexcept;

protected:
    /** A new, empty convolver; attached to the background thread when the switch is on and
        the host is not rendering offline. */
    MultithreadedConvolver::Ptr createConvolver();

    /** Owners call this first in their destructor: no reload may reach a half-destroyed
        owner through getImpulseData(). Thread of the destructor. */
    void stopReloads();

private:
    // Any thread sets the target; the audio thread glides to it.
    struct SmoothedGain
    {
        std::atomic<float> target{ 1.0f };
        OnePoleSmoother<float> smoother;

        SmoothedGain() noexcept;
        void apply (float* const* channels, int numChannels, int numSamples) noexcept;
        void reset() noexcept { smoother.setCurrentAndTarget (target.load()); }
    };

    // The two sides are built, installed and dropped together.
    struct ConvolverPair
    {
        MultithreadedConvolver::Ptr left, right;

        bool isEmpty() const noexcept { return left == nullptr && right == nullptr; }

        void clear() noexcept
        {
            left = nullptr;
            right = nullptr;
        }
    };

    void handleAsyncUpdate() override;
    void prepareState (double newSampleRate, int newBlockSize);
    void applySwitchRequest() noexcept;
    void applyThreadAttachment() noexcept;
    void installPending() noexcept;
    void publishAttachment();
    MultithreadedConvolver::BackgroundThread* getThreadToAttach() noexcept;
    void releaseFading() noexcept;
    void runConvolvers (float* const* in, int numChannels, int numSamples) noexcept;
    static void runPair (const ConvolverPair& pair, bool& inStep, float* const* in, int numChannels, float* const* out,
                         int numSamples) noexcept;
    void processCrossfade (float* const* in, int numChannels, int numSamples) noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples) noexcept;

    MultithreadedConvolver::BackgroundThread backgroundThread;
    std::mutex reloadMutex; // serialises reloads, prepare and attachment (non-audio threads)
    std::atomic<bool> reloadsStopped{ false };
    std::atomic<int> reloadsRunning{ 0 };

    bool useBackgroundThread = false;
    bool nonRealtime = false;
    std::atomic<bool> processInput{ true };
    std::atomic<int> fftType{ DefaultFftType };

    SmoothedGain wetGain;
    SmoothedGain dryGain;

    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> fadeBuffer;
    juce::AudioBuffer<float> inputCopy;

    float crossfadeValue = 0.0f;
    float crossfadeStep = 0.001f;

    // Written by setProcessInput() from another thread, taken up by the next block.
    std::atomic<bool> switchPending{ false };
    std::atomic<bool> requestedEnabled{ true };

    bool resetPending = false;
    bool rampActive = false;
    bool rampUp = false;
    bool processingEnabled = true;
    int rampCounter = 0;

    DelayLine predelayL{ predelayCapacity * predelayMaxRateFactor };
    DelayLine predelayR{ predelayCapacity * predelayMaxRateFactor };

    std::atomic<float> dryGainValue{ 0.0f };
    std::atomic<float> wetGainValue{ 1.0f };
    int latency = 0;
    std::atomic<float> damping{ 1.0f };
    std::atomic<float> predelayMs{ 0.0f };

    // Owned by the audio thread once audio runs.
    ConvolverPair convolvers, fading;

    // A pair with the same response on both sides that has seen the same input on both since
    // it was cleared runs the left one only: the right one's state is then the left one's, and
    // is copied over when the inputs part.
    bool sameResponses = false;
    bool inStep = false;
    bool fadingInStep = false;

    // The mailbox: written by the reload, emptied by the audio thread.
    juce::SpinLock mailboxLock;
    ConvolverPair pending;
    bool pendingSameResponses = false;
    bool pendingSilences = false; // installed without a crossfade
    std::atomic<bool> pendingAvailable{ false };

    std::atomic<double> hiCut{ 20000.0 };
    double sampleRate = 0.0;
    int blockSize = 0;
    std::atomic<bool> prepared{ false };
    std::atomic<int> impulseLength{ 0 };
    std::atomic<MultithreadedConvolver::BackgroundThread*> attachedThread{ nullptr };

    JUCE_DECLARE_NON_COPYABLE (ConvolutionEffectBase)
};

} // namespace vezu
