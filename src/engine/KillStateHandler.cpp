/*
 * Steps one state value per audio block and lets other threads hold the audio silent, either with
 * numbered tickets or with a duck that ends by itself. tick looks at both and moves the state;
 * isBlockRendered and applyStateToBuffer then turn that state into a rendered, faded or silent
 * block, so tick must come first. Deferred work compares the calling thread's kind with its target
 * to choose between running, waiting and queueing. A duck passes from the requesting thread to a
 * message-thread timer, which ends it once the change has settled or its time is up.
 */
#include "engine/KillStateHandler.h"
#include "engine/MainController.h"

#include "runtime/threading/AudioThreadMark.h"
#include "engine/CodeHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/ProcessorChangeHandler.h"
#include "engine/SampleManager.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <optional>

namespace vezu
{

using KSH = KillStateHandler;

// ScopedPendingCall ---------------------------------------------------------------------------------

KSH::ScopedPendingCall::ScopedPendingCall (MainController* m)
{
    // Before the first block, during a state restore and after shutdown there are no running
    // voices to hold, so the holder stays empty.
    if (m != nullptr && m->getKillStateHandler().isEngineActive())
    {
        ticket = m->getKillStateHandler().beginSuspension();
        // A refused ticket is 0 and leaves mc null, so that release finds nothing to end.
        mc = ticket != 0 ? m : nullptr;
    }
}

KSH::ScopedPendingCall::~ScopedPendingCall()
{
    release();
}

KSH::ScopedPendingCall::ScopedPendingCall (ScopedPendingCall&& other) noexcept : mc (other.mc), ticket (other.ticket)
{
    other.mc = nullptr;
    other.ticket = 0;
}

KSH::ScopedPendingCall& KSH::ScopedPendingCall::operator= (ScopedPendingCall&& other) noexcept
{
    // Without this check a self-move would end its own ticket.
    if (this != &other)
    {
        release();
        mc = other.mc;
        ticket = other.ticket;
        other.mc = nullptr;
        other.ticket = 0;
    }

    return *this;
}

void KSH::ScopedPendingCall::release()
{
    // Ended even while the engine is inactive (a host state restore, say): a ticket left in the
    // list would hold the audio silent for good once the engine is active again.
    if (mc != nullptr && ticket != 0)
        mc->getKillStateHandler().endSuspension (ticket);

    // Cleared so that the destructor does not end the same ticket again after an explicit release.
    mc = nullptr;
    ticket = 0;
}

// Construction ------------------------------------------------------------------------------------

KSH::KillStateHandler (MainController* m) : mc (m)
{
    for (auto& h : lockHolders)
        h.store (Free);

    for (auto& t : lockHolderThreads)
        t.store (nullptr);

    for (auto& t : audioThreads)
        t.store (nullptr);

    // Read once, during construction: the main controller's sample manager and its thread pool
    // must already exist at this point.
    sampleLoadingThreadId.store (mc->getSampleManager().getGlobalSampleThreadPool().getThreadId());
    duckEnder = std::make_unique<DuckEnder> (*this);
}

KSH::~KillStateHandler() = default;

// Threads -----------------------------------------------------------------------------------------

bool KSH::containsAudioThread (juce::Thread::ThreadID id) const noexcept
{
    // Null marks a free slot, so a null id must be turned away before the scan or it would match
    // one.
    if (id == nullptr || numAudioThreads.load() == 0)
        return false;

    for (const auto& slot : audioThreads)
        if (slot.load() == id)
            return true;

    return false;
}

KSH::TargetThread KSH::getCurrentThread() const noexcept
{
    const auto id = juce::Thread::getCurrentThreadId();

    // Registered audio threads come first: a loading or scripting thread that is set as the export
    // thread counts as an audio thread for that time.
    if (containsAudioThread (id))
        return AudioThread;

    // An id that has not been set yet is null and matches no running thread, here and in the
    // scripting check.
    if (id == sampleLoadingThreadId.load())
        return SampleLoadingThread;

    if (id == scriptingThreadId.load())
        return ScriptingThread;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return UnknownThread;

    return mm->isThisTheMessageThread() ? MessageThread : UnknownThread;
}

bool KSH::addAudioThread (juce::Thread::ThreadID id) noexcept
{
    // Only the thread itself (or the export setter, for the export thread) adds an id, so it
    // cannot be added twice between the check and the swap.
    if (id == nullptr || containsAudioThread (id))
        return false;

    // Takes the first free slot by swapping null for the id. When another thread wins a slot, the
    // swap fails and the search moves on, so nobody waits. At most 31 of the 32 slots are filled.
    for (int i = 0; i < maxAudioThreads; ++i)
    {
        juce::Thread::ThreadID expected = nullptr;

        if (audioThreads[i].compare_exchange_strong (expected, id))
        {
            numAudioThreads.fetch_add (1);
            return true;
        }
    }

    if (!audioThreadRefusalReported.exchange (true))
    {
        // Never counted silently: the thread is refused and classified by the other rules.
        jassertfalse;
        mc->getConsoleHandler().writeToConsole ("Too many audio threads: a further audio thread was not registered",
                                                CodeHandler::Error);
    }

    return false;
}

void KSH::removeAudioThread (juce::Thread::ThreadID id) noexcept
{
    if (id == nullptr)
        return;

    for (auto& slot : audioThreads)
    {
        auto expected = id;

        // The swap succeeds only on the slot that holds this id, so the count drops once for a
        // registered thread and not at all for an unknown one.
        if (slot.compare_exchange_strong (expected, nullptr))
        {
            numAudioThreads.fetch_sub (1);
            return;
        }
    }
}

bool KSH::registerAudioThread() noexcept
{
    if (MainController::isMessageThread())
        return false;

    // The mark is set even when the registry already knows or refuses the thread; the return value
    // speaks of the registry alone.
    AudioThreadMark::setCurrentThreadIsAudio (true);
    return addAudioThread (juce::Thread::getCurrentThreadId());
}

void KSH::unregisterAudioThread() noexcept
{
    if (MainController::isMessageThread())
        return;

    AudioThreadMark::setCurrentThreadIsAudio (false);
    removeAudioThread (juce::Thread::getCurrentThreadId());
}

KSH::ScopedAudioBlock::ScopedAudioBlock (KillStateHandler& k) noexcept
    : ksh (k), wasMarked (AudioThreadMark::isCurrentThreadAudio())
{
    // wasMarked was read in the initialiser list, before this call sets the mark, so the
    // destructor can put back what held outside the block.
    added = ksh.registerAudioThread();
}

KSH::ScopedAudioBlock::~ScopedAudioBlock()
{
    if (added)
        ksh.removeAudioThread (juce::Thread::getCurrentThreadId());

    AudioThreadMark::setCurrentThreadIsAudio (wasMarked);
}

void KSH::setAudioExportThread (juce::Thread::ThreadID id) noexcept
{
    const auto previous = audioExportThreadId.load();

    if (previous == id)
        return;

    // The old id leaves before the new one enters, so a finished export thread does not go on
    // counting as an audio thread.
    if (previous != nullptr)
        removeAudioThread (previous);

    audioExportThreadId.store (id);

    if (id != nullptr)
        addAudioThread (id);
}

// Lock holders ------------------------------------------------------------------------------------

void KSH::setLockState (LockHelpers::Type t, bool isLocked) noexcept
{
    const auto index = (int) t;

    if (juce::isPositiveAndBelow (index, LockHelpers::numLockTypes))
    {
        lockHolderThreads[index].store (isLocked ? juce::Thread::getCurrentThreadId() : nullptr);
        lockHolders[index].store (isLocked ? (int) getCurrentThread() : (int) Free);
    }
}

bool KSH::isLockHeldByCurrentThread (LockHelpers::Type t) const noexcept
{
    const auto index = (int) t;

    // A thread can match only an id that it stored itself, so these two separate loads need no
    // lock.
    return juce::isPositiveAndBelow (index, LockHelpers::numLockTypes) && lockHolders[index].load() != Free &&
           lockHolderThreads[index].load() == juce::Thread::getCurrentThreadId();
}

int KSH::getLockHolder (LockHelpers::Type t) const noexcept
{
    const auto index = (int) t;
    return juce::isPositiveAndBelow (index, LockHelpers::numLockTypes) ? lockHolders[index].load() : (int) Free;
}

juce::uint16 KSH::beginSuspension()
{
    juce::uint16 ticket = 0;

    {
        SimpleReadWriteLock::ScopedWriteLock sl (ticketLock);
        const auto num = numTickets.load();

        if (num < maxTickets)
        {
            // 0 means no ticket, so numbering runs from 1 to 65535 and then starts again at 1:
            // after 65534 come 65535, 1 and 2.
            lastTicket = (lastTicket == 0 || lastTicket == 65535) ? (juce::uint16) 1 : (juce::uint16) (lastTicket + 1);
            ticket = lastTicket;
            pendingTickets[num] = ticket;
            numTickets.store (num + 1);
        }
    }

    // Reported after the lock is let go: while another thread writes, isClear answers false, and a
    // slow console write would keep the audio held.
    if (ticket == 0 && !ticketRefusalReported.exchange (true))
    {
        jassertfalse;
        mc->getConsoleHandler().writeToConsole ("Too many suspension tickets: a further ticket was refused",
                                                CodeHandler::Error);
    }

    return ticket;
}

bool KSH::endSuspension (juce::uint16 ticket)
{
    if (ticket == 0)
        return false;

    SimpleReadWriteLock::ScopedWriteLock sl (ticketLock);
    bool found = false;
    const auto num = numTickets.load();

    for (int i = 0; i < num; ++i)
    {
        if (pendingTickets[i] == ticket)
        {
            const auto newNum = num - 1;
            // The last entry fills the gap, which keeps the first numTickets entries in use
            // without shifting the rest. Ending 5 in the list 5, 6, 7 leaves 7, 6; the order does
            // not matter, as only the count decides whether the audio is held.
            pendingTickets[i] = pendingTickets[newNum];
            pendingTickets[newNum] = 0;
            numTickets.store (newNum);
            found = true;
            break;
        }
    }

    // Ending a ticket frees a slot, so a later refusal is worth reporting again.
    if (found)
        ticketRefusalReported.store (false);

    return found;
}

bool KSH::isClearWhileReading() const noexcept
{
    return numTickets.load() == 0;
}

bool KSH::isClear() const noexcept
{
    // Never waits for a writer. If another thread is changing the list the answer is false, as if
    // a ticket were outstanding: the audio is rather held for a block too many than rendered under
    // a new ticket.
    if (ticketLock.tryEnterRead())
    {
        const auto clear = isClearWhileReading();
        ticketLock.exitRead();
        return clear;
    }

    if (ticketLock.writeAccessIsLockedByCurrentThread())
        return isClearWhileReading();

    return false;
}

// Predicates --------------------------------------------------------------------------------------

bool KSH::isEngineActive() const noexcept
{
    // The first tick sets initialised. While this is false killVoicesAndCall runs its job at once
    // on the calling thread, whatever the target. A requested shutdown still counts as active
    // until it completes.
    return initialised.load() && !stateLoadInProgress.load() && state.load() != ShutdownComplete;
}

bool KSH::voicesAreRunning() const noexcept
{
    // Depends on the order of the State values: those before Suspended count as running.
    // Reordering them changes this answer, and the shutdown check in requestDuck relies on the
    // order too.
    return isEngineActive() && state.load() < Suspended;
}

// Waiting and deferring ---------------------------------------------------------------------------

bool KSH::waitForVoicesKilled (int* timeoutMs)
{
    // Takes no ticket itself. The caller must see to it that one is held, as killVoicesAndCall
    // does, or nothing here makes tick stop the voices.
    const auto kind = getCurrentThread();

    if (kind != SampleLoadingThread && kind != ScriptingThread)
        return false;

    if (state.load() == Suspended)
    {
        if (timeoutMs != nullptr)
            *timeoutMs = 0;

        return true;
    }

    const int timeout = timeoutMs != nullptr ? *timeoutMs : defaultWaitTimeoutMs;
    // The extra 10 polls give short limits time for some blocks to pass: the default 1000 ms gives
    // 60 polls, or about 1200 ms, and a limit of 0 still gives 10 polls, or about 200 ms.
    const int maxPolls = timeout / pollIntervalMs + 10;
    int polls = 0;

    while (voicesAreRunning() && polls < maxPolls)
    {
        juce::Thread::sleep (pollIntervalMs);
        ++polls;
    }

    // The loop ends on silence or on the poll limit, so the state is asked again to tell the two
    // apart.
    if (voicesAreRunning())
        return false;

    if (timeoutMs != nullptr)
        *timeoutMs = polls * pollIntervalMs;

    return true;
}

bool KSH::killVoicesAndCall (EngineModule* module, const SafeFunctionCall::Function& f, TargetThread target,
                             CallOutcome* outcome)
{
    auto report = [outcome] (CallOutcome o)
    {
        if (outcome != nullptr)
            *outcome = o;

        // A wait that timed out was dealt with here as well: the caller must not expect the
        // call on another thread.
        return o == CallOutcome::Ran || o == CallOutcome::TimedOut;
    };

    auto runNow = [&]
    {
        f (module != nullptr ? module->getProcessor() : nullptr);
        return report (CallOutcome::Ran);
    };

    if (!isEngineActive())
        return runNow();

    const auto current = getCurrentThread();

    if (!voicesAreRunning() && current == target)
        return runNow();

    // The caller is the target but voices still run: it may sleep here, unlike the audio or
    // message thread, so it waits and runs f itself instead of queueing it.
    if ((current == SampleLoadingThread || current == ScriptingThread) && current == target)
    {
        // The ticket lives until the job has run: released before, the audio could fade back
        // in under it.
        std::optional<ScopedPendingCall> ticket;

        if (voicesAreRunning())
        {
            ticket.emplace (mc);

            // On a timeout the ticket ends with this scope, so the audio may come back although f
            // did not run.
            if (!waitForVoicesKilled())
                return report (CallOutcome::TimedOut);
        }

        return runNow();
    }

    // The job may run after this function has returned, so whatever f refers to must outlive the
    // caller.
    switch (target)
    {
    case SampleLoadingThread:
        mc->getSampleManager().addDeferredFunction (module, f);
        return report (CallOutcome::Deferred);
    case ScriptingThread:
        mc->getJavascriptThreadPool().enqueue (
            JavascriptThreadPool::Task (JavascriptThreadPool::Task::Compilation, module, f));
        return report (CallOutcome::Deferred);
    // These kinds have no queue here. A call for the message thread made while voices run is
    // dropped, even when the caller is the message thread.
    case MessageThread:
    case AudioThread:
    case UnknownThread:
    case Free:
        break;
    }

    return report (CallOutcome::Dropped);
}

bool KSH::callOnLoadingThread (EngineModule* module, const SafeFunctionCall::Function& f)
{
    auto& notifier = mc->getProcessorChangeNotifier();

    // With nothing to detach, the module goes straight to the notifier and the audio is not held.
    if (!f)
    {
        notifier.sendChange (module, ProcessorChangeNotifier::Removed);
        return true;
    }

    // During shutdown f runs on the calling thread at once rather than depending on the loading
    // thread to take up a queued job.
    if (mc->isBeingShutDown())
    {
        f (module != nullptr ? module->getProcessor() : nullptr);
        notifier.sendChange (module, ProcessorChangeNotifier::Removed);
        return true;
    }

    auto* m = mc;
    // The job may run much later, or f may itself delete the module, so it is looked up again
    // through a weak reference after f has run.
    juce::WeakReference<Dispatchable> ref (module);

    auto removeAfterwards = [f, m, ref] (Processor* p)
    {
        auto status = f (p);

        if (auto* target = static_cast<EngineModule*> (ref.get()))
            m->getProcessorChangeNotifier().sendChange (target, ProcessorChangeNotifier::Removed);

        return status;
    };

    return killVoicesAndCall (module, removeAfterwards, SampleLoadingThread);
}

void KSH::callNowOrOnLoadingThread (EngineModule* module, const SafeFunctionCall::Function& f)
{
    auto* m = mc;
    juce::WeakReference<Dispatchable> ref (module);

    auto callAndTell = [f, m, ref] (Processor* p)
    {
        // An empty f counts as success, so the listeners are told of the module even when there is
        // nothing to run.
        const auto status = f != nullptr ? f (p) : SafeFunctionCall::OK;

        if (auto* target = static_cast<EngineModule*> (ref.get()))
            m->getProcessorChangeHandler().sendProcessorChangeMessage (target, ProcessorChangeHandler::ProcessorRemoved,
                                                                       false);

        return status;
    };

    // The scripting thread runs the job whether or not voices are running; no ticket is taken and
    // no wait is made on this path.
    if (getCurrentThread() == ScriptingThread)
        callAndTell (module != nullptr ? module->getProcessor() : nullptr);
    else
        killVoicesAndCall (module, callAndTell, SampleLoadingThread);
}

// Ducks -------------------------------------------------------------------------------------------

bool KSH::isAudioTicking (int withinMs) const noexcept
{
    // The acquire pairs with the release in tick: once ticked reads true, the time of a block has
    // been stored.
    if (!ticked.load (std::memory_order_acquire))
        return false;

    const auto now = (juce::uint32) juce::Time::getMillisecondCounterHiRes();
    // The limit itself is excluded: with 50 ms a block 49 ms ago counts and one 50 ms ago does
    // not. A negative limit is treated as 0 and gives false.
    return now - lastTickMs.load (std::memory_order_relaxed) < (juce::uint32) juce::jmax (0, withinMs);
}

bool KSH::requestDuck() noexcept
{
    if (!isAudioTicking() || state.load() >= ShutdownRequested)
        return false;

    // Only the request that starts the duck stores the time, so maxDuckMs counts from the first of
    // several overlapping requests.
    if (!duckHeld.exchange (true, std::memory_order_acq_rel))
        duckStartMs.store ((juce::uint32) juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);

    // Triggered for a duck already held as well: the handler then starts the settled count again,
    // so the newest change is waited for too.
    duckEnder->triggerAsyncUpdate();
    return true;
}

bool KSH::requestDuckAfterChange() noexcept
{
    // Raised before the duck: the block that sees the duck sees this too.
    changedBeforeFadeOut.store (true, std::memory_order_release);

    if (requestDuck())
        return true;

    // No duck was granted, so the flag is withdrawn; left set, it would make some later, unrelated
    // fade-out replay the last block.
    changedBeforeFadeOut.store (false, std::memory_order_relaxed);
    return false;
}

void KSH::duckAndWaitForSilence()
{
    // No block comes while the thread that renders them is in here (a one-thread host), nor
    // while a block on this thread calls in: the change goes in first, and the next block fades
    // out the last one heard instead of rendering it.
    if (getCurrentThread() == AudioThread || lastTickThread.load() == juce::Thread::getCurrentThreadId())
    {
        requestDuckAfterChange();
        return;
    }

    if (!requestDuck())
        return;

    // This caller keeps the message loop from delivering the update while it sleeps below, so the
    // update is handled now to get the poll timer started.
    if (juce::MessageManager::existsAndIsCurrentThread())
        duckEnder->handleUpdateNowIfNeeded();

    // A few blocks at most: the block under way, then the one that fades out.
    for (int waited = 0; waited < 100 && state.load() != Suspended && isAudioTicking(); ++waited)
        juce::Thread::sleep (1);

    if (state.load() == Running && isAudioTicking())
        changedBeforeFadeOut.store (true, std::memory_order_release);
}

bool KSH::isDuckSettled() const
{
    // While blocks still come, the duck may not end before Suspended is reached; values that
    // settle quickly would otherwise end it before the old sound has faded out.
    if (!isClear() || isStateLoadInProgress() || (state.load() != Suspended && isAudioTicking()))
        return false;

    const auto& pool = mc->getJavascriptThreadPool();

    if (pool.getNumPendingJobs() > 0 || pool.isBusy() || mc->getSampleManager().isPreloading())
        return false;

    if (const auto* root = mc->getMainSynthChain();
        root != nullptr && MasterEffectProcessor::hasPendingChangeBelow (*root))
        return false;

    // Without a check installed, the conditions above are enough.
    return !duckSettledCheck || duckSettledCheck();
}

void KSH::endDuck() noexcept
{
    // Before the duck ends: the block that fades in starts from the new values.
    requestFreshStart();
    changedBeforeFadeOut.store (false, std::memory_order_relaxed);
    // Stored last, with release order: a block that no longer sees the duck also sees the fresh
    // start request and the cleared flag.
    duckHeld.store (false, std::memory_order_release);
}

void KSH::DuckEnder::handleAsyncUpdate()
{
    if (!owner.isDucking())
        return;

    settledChecks = 0;

    // A running timer is left alone, since restarting it with each request would keep putting off
    // its next callback.
    if (!isTimerRunning())
        startTimer (pollMs);
}

void KSH::DuckEnder::timerCallback()
{
    if (!owner.isDucking())
    {
        stopTimer();
        return;
    }

    const auto now = (juce::uint32) juce::Time::getMillisecondCounterHiRes();
    // Ends the duck even if a job never settles. A ticket still outstanding goes on holding the
    // audio, because tick looks at tickets and ducks separately.
    const auto overdue = now - owner.duckStartMs.load (std::memory_order_relaxed) > (juce::uint32) maxDuckMs;

    // Twice in a row: a job that hands on a value may be queued just after the first look.
    settledChecks = owner.isDuckSettled() ? settledChecks + 1 : 0;

    // With polls 5 ms apart, a change that is in place at once ends its duck on the second poll,
    // about 10 ms after the timer starts.
    if (settledChecks >= 2 || overdue)
    {
        settledChecks = 0;
        owner.endDuck();
        stopTimer();
    }
}

// Per block ---------------------------------------------------------------------------------------

void KSH::tick()
{
    // Inside a ScopedAudioBlock the thread is already registered and this changes nothing; a
    // thread that ticks without one stays registered until it is removed explicitly.
    registerAudioThread();
    lastTickThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    // Holds for one block only, so it is cleared before the switch below may set it again.
    fadeOutLastBlockDue.store (false, std::memory_order_relaxed);
    lastTickMs.store ((juce::uint32) juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
    ticked.store (true, std::memory_order_release);

    if (!initialised.load())
    {
        // The swap leaves a shutdown requested before the first block in place. initialised
        // follows the state, so no thread sees an active engine that is still Uninitialised.
        int expected = Uninitialised;
        state.compare_exchange_strong (expected, Running);
        initialised.store (true);
    }

    // When the read lock is obtained it is kept for the whole step, so no ticket can be added or
    // ended between the check and the new state.
    const bool reading = ticketLock.tryEnterRead();

    // One step per block. A ticket taken while Running gives FadingOut, then Suspended; the first
    // block after it ends gives FadingIn, the next Running.
    switch (state.load())
    {
    case Running:
        if (!isClear() || isDucking())
        {
            // What the chain holds now is not the sound that played: it is not rendered, not
            // even faded, and the last block that played fades out in its place.
            const auto changed = changedBeforeFadeOut.exchange (false, std::memory_order_acq_rel);
            fadeOutLastBlockDue.store (changed, std::memory_order_relaxed);
            state.store (changed ? Suspended : FadingOut);
        }
        break;
    // Goes through Suspended even if the ticket has ended meanwhile: the gain stands at 0, and
    // only FadingIn starts from there.
    case FadingOut:
        changedBeforeFadeOut.store (false, std::memory_order_relaxed);
        state.store (Suspended);
        break;
    // Tickets are not looked at here: one taken during the fade-in lets one block play at full
    // level before the next fades out.
    case FadingIn:
        state.store (Running);
        break;
    case Suspended:
        if (isClear() && !isDucking())
            state.store (FadingIn);
        break;
    case ShutdownRequested:
    {
        auto* root = mc->getMainSynthChainModule();

        // Blocks keep rendering while shutdown is requested, so sounding voices can end by
        // themselves first.
        if (root == nullptr || !root->areVoicesActive())
            completeShutdown();

        break;
    }
    default:
        break;
    }

    if (reading)
        ticketLock.exitRead();
}

void KSH::completeShutdown()
{
    // Called from tick on the audio thread, which never waits: while another thread holds the
    // audio lock the shutdown completes with a later block. Recording the lock as held lets the
    // guards further down pass without locking again.
    const juce::ScopedTryLock sl (mc->getAudioLockWithTrace());

    if (!sl.isLocked())
        return;

    setLockState (LockHelpers::Type::AudioLock, true);
    mc->getJavascriptThreadPool().disableSleeping();

    if (auto* root = mc->getMainSynthChainModule())
        root->resetAllVoices();

    setLockState (LockHelpers::Type::AudioLock, false);

    // Shutdown ends here. The message loop belongs to the host: nothing is posted to stop it.
    state.store (ShutdownComplete);
}

bool KSH::isBlockRendered() const noexcept
{
    if (state.load() != Suspended)
        return true;

    // The export thread still gets its blocks while Suspended, and applyStateToBuffer leaves them
    // unchanged. The ramps of FadingOut and FadingIn do apply to it.
    const auto exportId = audioExportThreadId.load();
    return exportId != nullptr && exportId == juce::Thread::getCurrentThreadId();
}

bool KSH::applyStateToBuffer (juce::AudioSampleBuffer& buffer) const noexcept
{
    const auto n = buffer.getNumSamples();

    switch (state.load())
    {
    case Running:
        return true;
    case FadingOut:
        // The ramp spans the whole block, so its length follows the block size: 480 samples at 48
        // kHz fade in 10 ms.
        buffer.applyGainRamp (0, n, 1.0f, 0.0f);
        return true;
    case FadingIn:
        buffer.applyGainRamp (0, n, 0.0f, 1.0f);
        return true;
    case Suspended:
    {
        const auto exportId = audioExportThreadId.load();

        if (exportId != nullptr && exportId == juce::Thread::getCurrentThreadId())
            return true;

        buffer.clear();
        return false;
    }
    default:
        return true;
    }
}

// Audio-thread guard ------------------------------------------------------------------------------

bool KSH::test() const noexcept
{
    // Tells whether the instance is on air with some audio thread registered, not whether the
    // calling thread is one.
    auto* root = mc->getMainSynthChainModule();
    return root != nullptr && root->isOnAir() && numAudioThreads.load() > 0;
}

void KSH::warn (int operationType) const
{
    if (audioThreadGuardEnabled.load())
    {
        // DBG expands to nothing in release builds, where the parameter would otherwise be unused;
        // the message appears in debug builds only.
        juce::ignoreUnused (operationType);
        DBG ("Illegal call in audio thread detected: \n" + getOperationName (operationType));
    }
}

juce::String KSH::getOperationName (int operationType)
{
    switch (operationType)
    {
    case ProcessorInsertion:
        return "Processor insertion";
    case ProcessorDestructor:
        return "Processor destructor";
    case ValueTreeOperation:
        return "ValueTree operation";
    case SampleCreation:
        return "Sample creation";
    case SampleDeletion:
        return "Sample deletion";
    case IteratorCreation:
        return "Iterator creation";
    case ScriptCompilation:
        return "Script compilation";
    default:
        return {};
    }
}

} // namespace vezu
