// The gate between the audio thread and every other thread of a plug-in instance.
//
// Design: a thread that is about to change something the audio thread reads takes a
// suspension ticket. Once per block the audio thread (tick) sees whether any ticket is
// outstanding: the first block with a ticket is faded from 1 to 0, later blocks are silent and
// not rendered, and the first block after the last ticket ends is faded from 0 to 1. Work that
// must not run while audio renders is handed to killVoicesAndCall, which runs it at once when it
// can, or queues it (with its ticket) for the sample-loading or scripting thread.
//
// The audio thread never waits here: it only try-reads the ticket list and scans fixed arrays.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "control/ModuleHost.h"
#include "control/SafeFunctionCall.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

class EngineModule;
class MainController;

class KillStateHandler : public KillStateTypes
{
public:
    static constexpr int numTicketSlots = 4096;
    static constexpr int maxTickets = numTicketSlots - 1;
    static constexpr int numAudioThreadSlots = 32;
    static constexpr int maxAudioThreads = numAudioThreadSlots - 1;
    static constexpr int defaultWaitTimeoutMs = 1000;
    static constexpr int pollIntervalMs = 20;

    /** Owns one suspension ticket and ends it when it goes. Movable; any thread. */
    class ScopedPendingCall
    {
    public:
        ScopedPendingCall() = default;
        explicit ScopedPendingCall (MainController* mc);
        ~ScopedPendingCall();

        ScopedPendingCall (ScopedPendingCall&& other) noexcept;
        ScopedPendingCall& operator= (ScopedPendingCall&& other) noexcept;

        /** Ends the ticket now. */
        void release();

        /** Exchanges the tickets (and their main controllers) of the two holders. */
        void swap (ScopedPendingCall& other) noexcept
        {
            std::swap (mc, other.mc);
            std::swap (ticket, other.ticket);
        }

        juce::uint16 getTicket() const noexcept { return ticket; }

    private:
        MainController* mc = nullptr;
        juce::uint16 ticket = 0;

        JUCE_DECLARE_NON_COPYABLE (ScopedPendingCall)
    };

    explicit KillStateHandler (MainController* mc);
    ~KillStateHandler();

    // Thread classification and registry ---------------------------------------------------------

    /** Any thread (audio-safe). */
    TargetThread getCurrentThread() const noexcept;

    /** Marks the calling thread as an audio thread until unregisterAudioThread. Does nothing
        on the message thread. Returns whether the thread was added (false when it already was
        one, or was refused). A host's thread is one only for its blocks: see ScopedAudioBlock. */
    bool registerAudioThread() noexcept;
    void unregisterAudioThread() noexcept;

    /** Audio thread: the calling thread counts as an audio thread while a host block runs, and
        no longer once it returns. A host may prime, render offline or validate on its main
        thread and call in from there between blocks, and a one-thread host does everything on
        one: between blocks such a thread may wait, lock and be ducked for like any other. A
        thread registered before the scope (the export thread, a stand-in) stays registered.
        Nested scopes leave the registration to the outermost one. Never allocates or waits. */
    class ScopedAudioBlock
    {
    public:
        explicit ScopedAudioBlock (KillStateHandler& k) noexcept;
        ~ScopedAudioBlock();

    private:
        KillStateHandler& ksh;
        const bool wasMarked;
        bool added = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedAudioBlock)
    };

    /** The offline export thread counts as an audio thread while it is set; 0 clears it. */
    void setAudioExportThread (juce::Thread::ThreadID id) noexcept;
    bool isCurrentlyExporting() const noexcept { return audioExportThreadId.load() != nullptr; }

    /** Whether the calling thread is the offline export thread. */
    bool isExportThread() const noexcept
    {
        const auto id = audioExportThreadId.load();
        return id != nullptr && id == juce::Thread::getCurrentThreadId();
    }

    int getNumRegisteredAudioThreads() const noexcept { return numAudioThreads.load(); }

    /** Set by the main controller once the scripting thread runs. */
    void setScriptingThreadId (juce::Thread::ThreadID id) noexcept { scriptingThreadId.store (id); }

    // Lock holders --------------------------------------------------------------------------------

    /** Records the calling thread kind as the holder (or Free). Any thread. */
    void setLockState (LockHelpers::Type t, bool isLocked) noexcept;
    int getLockHolder (LockHelpers::Type t) const noexcept;

    /** Whether the calling thread itself holds the lock. Several threads share a kind (host
        audio threads, every unknown thread), so the holder's thread is recorded as well. */
    bool isLockHeldByCurrentThread (LockHelpers::Type t) const noexcept;

    // Tickets -------------------------------------------------------------------------------------

    /** Any thread but the audio thread. Returns 0 (no ticket, the audio is not held) when all
        slots are taken: the refusal is asserted and written to the console. */
    juce::uint16 beginSuspension();

    /** Ends a ticket; returns false when it was not outstanding. */
    bool endSuspension (juce::uint16 ticket);

    /** Whether no ticket is outstanding. Never waits (audio-safe). */
    bool isClear() const noexcept;

    int getNumPendingTickets() const noexcept { return numTickets.load(); }

    // Predicates ----------------------------------------------------------------------------------

    bool isEngineActive() const noexcept;
    bool voicesAreRunning() const noexcept;
    State getState() const noexcept { return (State) state.load(); }
    bool isAudioRunning() const noexcept { return voicesAreRunning(); }

    /** Set by the frontend processor for the duration of a host state restore. */
    void setStateLoadInProgress (bool b) noexcept { stateLoadInProgress.store (b); }
    bool isStateLoadInProgress() const noexcept { return stateLoadInProgress.load(); }

    /** Held by a host state restore, and by the message thread while it reads a host parameter's
        value and tells the host of it. Without a host event loop (no editor open) the VST3
        wrapper runs a message thread of its own beside the host's: a value read there just
        before a restore and told just after it would leave the host holding a stale one. A
        restore waits for a telling in flight for a bounded time; the message thread never
        waits, it tells the value later. Never the audio thread. */
    std::recursive_mutex& getHostExchangeLock() noexcept { return hostExchangeLock; }

    /** Any thread: the next block that renders starts the effects afresh (their values at their
        targets, bypass fades at their ends, their tails and memories gone) behind its fade-in. Asked for by a change
       made while the audio is held, whose old sound has already faded out: gliding from it would play a mix of the two
       states that is louder than either. */
    void requestFreshStart() noexcept { freshStartRequested.store (true, std::memory_order_release); }

    /** Audio thread, under the audio lock: whether a fresh start is due; clears the request. */
    bool takeFreshStartRequest() noexcept
    {
        return freshStartRequested.load (std::memory_order_relaxed) &&
               freshStartRequested.exchange (false, std::memory_order_acq_rel);
    }

    void setAudioThreadGuardEnabled (bool b) noexcept { audioThreadGuardEnabled.store (b); }

    // Ducks ---------------------------------------------------------------------------------------

    /** How long the audio may stay ducked at most, and for how long no block means no audio runs. */
    static constexpr int maxDuckMs = 400;
    static constexpr int audioIdleMs = 50;

    /** Any thread, the audio thread too (never waits): many controls change at once. While audio
        runs, the next block fades out and the audio stays silent until every value is in place
        (no ticket, no restore, no scripting job, and the settled check holds, twice in a row);
        then it starts afresh, its smoothers at their targets, and fades in. Returns false (and
        does nothing) when no block ran for audioIdleMs: there is no sound to duck. */
    bool requestDuck() noexcept;

    bool isDucking() const noexcept { return duckHeld.load (std::memory_order_acquire); }

    /** Message thread: what else must hold before a duck ends (the host values handed on). */
    void setDuckSettledCheck (std::function<bool()> f) { duckSettledCheck = std::move (f); }

    /** Whether a block ran within the last withinMs. Any thread. */
    bool isAudioTicking (int withinMs = audioIdleMs) const noexcept;

    /** Host thread: requests a duck and waits (at most a few blocks) until the audio is silent,
        so that what follows changes no sound that plays. Where no silence can come first (the
        caller is the thread that renders, as in a one-thread host, or the audio does not fade
        out in time) the next block does not render what the change put in place: it fades out
        the last block that played. */
    void duckAndWaitForSilence();

    /** Any thread: a duck is asked for, and the values it covers may already be in place before
        the next block (they went in on the asking thread). That block fades out the last one
        heard instead of rendering them. Returns what requestDuck returns. */
    bool requestDuckAfterChange() noexcept;

    /** Audio thread, after tick: whether this block, which does not render, is to fade out the
        last one that did (its values changed before it could fade out itself). */
    bool isFadingOutLastBlock() const noexcept { return fadeOutLastBlockDue.load (std::memory_order_relaxed); }

    // Waiting and deferring -----------------------------------------------------------------------

    /** Sample-loading or scripting thread only (others get false at once). Sleeps in 20 ms polls
        until the voices stopped or the limit (timeout / 20 + 10 polls) is reached; on success
        stores the time waited into *timeoutMs. */
    bool waitForVoicesKilled (int* timeoutMs = nullptr);

    /** What became of a killVoicesAndCall request. */
    enum class CallOutcome
    {
        Ran = 0,      // f ran on the calling thread
        Deferred = 1, // queued for the target thread
        Dropped = 2,  // no such target thread
        TimedOut = 3  // the caller is the target thread, and the audio did not stop: f did not run
    };

    /** Runs f for the module at once when it can, else queues it for the target thread once the
        audio is suspended. Returns true when the call was dealt with on the calling thread (f ran,
        or its wait for the audio timed out and f did not run; the outcome says which); false
        when it was deferred or dropped. Any thread. */
    bool killVoicesAndCall (EngineModule* module, const SafeFunctionCall::Function& f, TargetThread target,
                            CallOutcome* outcome = nullptr);

    /** Removes a module: f detaches it on the sample-loading thread, then the module is handed to
        the processor change notifier, which deletes it on the message thread. */
    bool callOnLoadingThread (EngineModule* module, const SafeFunctionCall::Function& f);

    /** Runs f for the module at once on the scripting thread, else on the sample-loading thread
        with the voices killed; either way the module list listeners hear of the module (kind 1)
        afterwards. Never blocks. */
    void callNowOrOnLoadingThread (EngineModule* module, const SafeFunctionCall::Function& f);

    // Per block (audio thread) --------------------------------------------------------------------

    /** The state machine step; call once per block before anything renders. */
    void tick();

    /** Whether the block renders: false while suspended, except on the audio export thread.
        Audio thread, after tick. */
    bool isBlockRendered() const noexcept;

    /** Applies the state's fade to a rendered block, or silence; returns isBlockRendered. The
        render applies it to its output, so that what the chain adds (a tail) fades as well. */
    bool applyStateToBuffer (juce::AudioSampleBuffer& buffer) const noexcept;

    /** Message thread: the instance is being destroyed. */
    void setShutdownState() noexcept { state.store (ShutdownRequested); }

    // Audio-thread guard handler --------------------------------------------------------------------

    /** What the audio-thread guard reports as an illegal call. */
    enum AudioGuardOperation : int
    {
        ProcessorInsertion = 7,
        ProcessorDestructor,
        ValueTreeOperation,
        SampleCreation,
        SampleDeletion,
        IteratorCreation,
        ScriptCompilation
    };

    bool test() const noexcept;
    void warn (int operationType) const;
    static juce::String getOperationName (int operationType);

private:
    struct ReaderScope;

    bool isClearWhileReading() const noexcept;

    bool containsAudioThread (juce::Thread::ThreadID id) const noexcept;
    bool addAudioThread (juce::Thread::ThreadID id) noexcept;
    void removeAudioThread (juce::Thread::ThreadID id) noexcept;
    void completeShutdown();

    std::atomic<int> lockHolders[LockHelpers::numLockTypes];
    std::atomic<juce::Thread::ThreadID> lockHolderThreads[LockHelpers::numLockTypes];
    std::atomic<bool> audioThreadGuardEnabled{ true };
    std::atomic<bool> initialised{ false };
    std::atomic<bool> stateLoadInProgress{ false };
    std::recursive_mutex hostExchangeLock;
    std::atomic<bool> freshStartRequested{ false };

    // Ends a duck on the message thread: the audio thread's request reaches it through the
    // lock-free updater, which starts a short poll until the values are in place.
    struct DuckEnder final : LockfreeAsyncUpdater, juce::Timer
    {
        static constexpr int pollMs = 5;

        explicit DuckEnder (KillStateHandler& k) : owner (k) {}
        ~DuckEnder() override { stopTimer(); }
        void handleAsyncUpdate() override;
        void timerCallback() override;

        KillStateHandler& owner;
        int settledChecks = 0;
    };

    bool isDuckSettled() const;
    void endDuck() noexcept;

    std::atomic<bool> duckHeld{ false };
    std::atomic<bool> changedBeforeFadeOut{ false };
    std::atomic<bool> fadeOutLastBlockDue{ false };
    std::atomic<juce::Thread::ThreadID> lastTickThread{ nullptr };
    std::atomic<juce::uint32> duckStartMs{ 0 };
    std::atomic<juce::uint32> lastTickMs{ 0 };
    std::atomic<bool> ticked{ false };
    std::function<bool()> duckSettledCheck;
    std::unique_ptr<DuckEnder> duckEnder;

    juce::uint16 pendingTickets[numTicketSlots] = {};
    std::atomic<int> numTickets{ 0 };
    juce::uint16 lastTicket = 0;
    std::atomic<bool> ticketRefusalReported{ false };

    // Guards pendingTickets and its count: the audio thread's tick only tries it.
    mutable SimpleReadWriteLock ticketLock;

    std::atomic<int> state{ Uninitialised };
    MainController* mc;

    std::atomic<juce::Thread::ThreadID> sampleLoadingThreadId{ nullptr };
    std::atomic<juce::Thread::ThreadID> audioExportThreadId{ nullptr };
    std::atomic<juce::Thread::ThreadID> scriptingThreadId{ nullptr };

    // Slots taken and freed by compare-and-swap: every block registers and unregisters its
    // thread, so the registry never waits, and never misses a thread under contention.
    std::atomic<juce::Thread::ThreadID> audioThreads[numAudioThreadSlots];
    std::atomic<int> numAudioThreads{ 0 };
    std::atomic<bool> audioThreadRefusalReported{ false };

    JUCE_DECLARE_NON_COPYABLE (KillStateHandler)
};

} // namespace vezu
