#include "engine/MainController.h"
#include "engine/AutoSaver.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/ModuleStateManager.h"
#include "engine/PluginBypassHandler.h"
#include "engine/debug/DebugLogger.h"
#include "runtime/threading/AudioThreadMark.h"
#include "engine/ProcessorChangeHandler.h"
#include "engine/SampleManager.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "engine/files/MainControllerXYZHost.h"
#include "engine/files/PooledAudioFileDataProvider.h"
#include "engine/lottie/RLottieManager.h"
#include "engine/keyboard/CustomKeyboardState.h"
#include "pools/pools/PoolCollection.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "runtime/dispatch/RootObject.h"
#include "runtime/dispatch/library/ProcessorHandler.h"
#include "runtime/updaters/PooledUIUpdater.h"

#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <limits>
#include <utility>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

namespace
{
// The last instance constructed; any destructor clears it.
std::atomic<MainController*> currentMainControllerInstance{ nullptr };

juce::CriticalSection& getFallbackLock()
{
    static juce::CriticalSection fallback;
    return fallback;
}

bool holdsMessageManagerLock()
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        return mm->currentThreadHasLockedMessageManager();

    return false;
}
} // namespace

ModuleHost* hostOf (MainController* mc) noexcept
{
    return mc;
}

const ModuleHost* hostOf (const MainController* mc) noexcept
{
    return mc;
}

MainController* controllerOf (ModuleHost* host) noexcept
{
    return dynamic_cast<MainController*> (host);
}

const MainController* controllerOf (const ModuleHost* host) noexcept
{
    return dynamic_cast<const MainController*> (host);
}

MainController::MainController() : ModuleHost (this)
{
    pooledUiUpdater = std::make_unique<PooledUIUpdater>();

    // Its ticks run on the message thread. A host that builds the instance on a thread of its
    // own, beside a message thread the framework runs for it, would have them reach the members
    // below (and the derived class's) while their constructors run: a timer started from its
    // base constructor is called half built. Still until the instance stands; nothing else
    // knows the updater yet, so the message thread's own switch is not needed.
    if (!isMessageThread())
        pooledUiUpdater->suspendTimer (true);

    updateDispatcher = std::make_unique<UpdateDispatcher> (this);
    rootDispatcher = std::make_unique<dispatch::RootObject> (pooledUiUpdater.get());
    processorHandler = std::make_unique<dispatch::library::ProcessorHandler> (*rootDispatcher);
    javascriptThreadPool = std::make_unique<JavascriptThreadPool> (this);
    codeHandler = std::make_unique<CodeHandler>();
    lockFreeDispatcher = std::make_unique<LockFreeDispatcher> (this);
    moduleStateManager = std::make_unique<ModuleStateManager> (this);
    processorChangeHandler = std::make_unique<ProcessorChangeHandler> (rootDispatcher.get());
    processorChangeNotifier = std::make_unique<ProcessorChangeNotifier> (this);
    sampleManager = std::make_unique<SampleManager> (this);
    killStateHandler = std::make_unique<KillStateHandler> (this);
    bypassHandler = std::make_unique<PluginBypassHandler> (this);
    xyzHost = std::make_unique<MainControllerXYZHost> (*this);

    // The project's handler comes first: the expansion handler falls back to it.
    frontendHandler = std::make_unique<FrontendHandler> (this);
    setWebViewRoot (frontendHandler->getRootFolder().getFullPathName());
    expansionHandler = std::make_unique<ExpansionHandler> (this);
    autoSaver = std::make_unique<AutoSaver> (this);
    debugLogger = std::make_unique<DebugLogger> (this);
    userPresetHandler = std::make_unique<UserPresetHandler> (this);
    macroManager = std::make_unique<MacroManager> (*this);
    auto* midiAutomationHandler = getMidiAutomationHandler();
    midiAutomationHandler->setCustomAutomationTarget (userPresetHandler->getCustomAutomationTarget());
    userPresetHandler->addStateManager (midiAutomationHandler);
    userPresetHandler->addStateManager (&midiAutomationHandler->getMPEData());
    userPresetHandler->addStateManager (moduleStateManager.get());
    keyboardMidiInput.ensureSize ((size_t) numPreparedKeyboardEvents * 8);
    keyboardState = std::make_unique<CustomKeyboardState> (this);
    scriptedEngineSettings = std::make_unique<ScriptedEngineSettings>();
    initialiseDefaultFont();

    currentMainControllerInstance.store (this);

    // Listener lists are read on the audio thread; room for the usual few is made here.
    tempoListeners.ensureStorageAllocated (8);
    pulseListeners.ensureStorageAllocated (8);

    startTimer (500);

    javascriptThreadPool->start (*killStateHandler);
    killStateHandler->setScriptingThreadId (javascriptThreadPool->getThreadId());

    // Its ticks read the handlers above, and may come on the message thread while a host builds
    // the controller on its own.
    lockFreeDispatcher->start();
}

void MainController::stopForShutdown (const std::function<void()>& beforeThreadsStop)
{
    // No source delivers any more: the teardown that follows changes modules nobody watches.
    getRootDispatcher().setState (dispatch::DispatchPath(), dispatch::Shutdown);
    notifyShutdown();
    getKillStateHandler().setShutdownState();
    setIsBeingShutDown();
    closeModuleDestructionHook();

    if (beforeThreadsStop)
        beforeThreadsStop();

    getJavascriptThreadPool().stopAndDiscardJobs();
    getSampleManager().stopLoadingThread();
}

void MainController::setMainLookAndFeel (std::unique_ptr<juce::LookAndFeel> laf, GlobalFontReceiver fontReceiver)
{
    // The first one comes with the instance, which hosts build on a thread of their own.
    jassert (mainLookAndFeel == nullptr || juce::MessageManager::existsAndIsLockedByCurrentThread());
    {
        const juce::ScopedLock sl (fontReceiverLock);
        globalFontReceiver = std::move (fontReceiver);
    }
    mainLookAndFeel = std::move (laf);
}

void MainController::setCurrentScriptLookAndFeel (juce::ReferenceCountedObject* laf)
{
    auto previous = exchangeScriptLookAndFeel (laf);

    if (!mainLookFactory.createScriptDriven || isBeingShutDown())
        return;

    // Widgets read the main look while they paint, and a compilation that makes the object has
    // the audio suspended: the look changes on the message thread once that is over. The job
    // holds the replaced object, which paints may still be drawing through, until then.
    lockFreeDispatcher->dispatchJob (&mainLookTarget,
                                     [this, previous] (Dispatchable*)
                                     {
                                         juce::ignoreUnused (previous);
                                         installMainLookAndFeel();
                                         return Dispatchable::Status::OK;
                                     });
}

namespace
{

// The components below c that draw with the look, each subtree's top only.
void collectUsing (juce::Component& c, const juce::LookAndFeel& look,
                   juce::Array<juce::Component::SafePointer<juce::Component>>& found)
{
    if (&c.getLookAndFeel() == &look)
    {
        found.add (&c);
        return;
    }

    for (auto* child : c.getChildren())
        collectUsing (*child, look, found);
}

// Components drawn with the old look are moved to the new one, the top of each subtree first:
// what only inherits follows its parent, what set the old look itself is found on a later pass.
// The passes are bounded: a component that set the old look again whenever it changed would
// otherwise keep the walk going.
void moveComponentsToLook (juce::LookAndFeel& from, juce::LookAndFeel& to, juce::Component* editor)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int pass = 0; pass < 64; ++pass)
    {
        juce::Array<juce::Component::SafePointer<juce::Component>> found;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* top = desktop.getComponent (i))
                collectUsing (*top, from, found);

        if (editor != nullptr)
            collectUsing (*editor, from, found);

        if (found.isEmpty())
            return;

        for (auto& c : found)
            if (c != nullptr)
                c->setLookAndFeel (&to);
    }
}

} // namespace

void MainController::installMainLookAndFeel()
{
    MainLook next;

    // On a release the controller's own description keeps any look of the default's kind; it
    // holds over the look-and-feel summary's, which replaces a script-driven one by a plain one.
    if (getCurrentScriptLookAndFeel() != nullptr)
        next = mainLookFactory.createScriptDriven (*this);
    else if (mainLookAndFeel == nullptr || !mainLookFactory.isDefault (*mainLookAndFeel))
        next = mainLookFactory.createDefault (*this);

    if (next.look == nullptr)
        return;

    auto previous = std::move (mainLookAndFeel);
    auto* installed = next.look.get();
    const auto receiver = next.fontReceiver;
    setMainLookAndFeel (std::move (next.look), std::move (next.fontReceiver));

    // The script may have set the global font before it made the object.
    if (receiver && globalFontChanged)
        receiver (getGlobalFont());

    if (previous != nullptr)
        moveComponentsToLook (*previous, *installed, mainLookFactory.getEditor ? mainLookFactory.getEditor() : nullptr);
}

MainController::~MainController()
{
    // Modules that go from here on (queued removals, the handlers' own) reach no hook.
    closeModuleDestructionHook();

    // Its ticks read the handlers below.
    lockFreeDispatcher->stop();

    currentMainControllerInstance.store (nullptr);

    notifyShutdown();
    clearWebViewData();

    javascriptThreadPool->stopAndDiscardJobs();
    sampleManager->stopLoadingThread();

    // Queued jobs may reach the handlers below; they end while those exist.
    ThreadWithQuasiModalProgressWindow::Holder::cancelAllJobs();

    // Jobs the dispatcher never ran (it refuses while the audio is suspended) go now, while the
    // handlers they may reach exist: a queued removal deletes its module as it goes.
    lockFreeDispatcher->clearQueue();

    masterReference.clear();
    clearRegistrations();

    stopTimer();

    userPresetHandler = nullptr;
    macroManager = nullptr;
    scriptedEngineSettings = nullptr;
    autoSaver = nullptr;
    debugLogger = nullptr;
    expansionHandler = nullptr;
    frontendHandler = nullptr;

    sampleManager = nullptr;
    javascriptThreadPool = nullptr;

    bypassHandler = nullptr;
    killStateHandler = nullptr;
    processorChangeNotifier = nullptr;
    processorChangeHandler = nullptr;
    moduleStateManager = nullptr;
    lockFreeDispatcher = nullptr;
    codeHandler = nullptr;

    processorHandler = nullptr;
    rootDispatcher = nullptr;
    updateDispatcher = nullptr;
    pooledUiUpdater = nullptr;
}

void MainController::addToKeyboardMidiInput (const juce::MidiMessage& m, int)
{
    addToKeyboardPendingEvents (m, juce::Time::getMillisecondCounter());
}

void MainController::addToKeyboardPendingEvents (const juce::MidiMessage& m, juce::uint32 now)
{
    const juce::SpinLock::ScopedLockType sl (keyboardMidiLock);

    // Unsigned: the age stays right when the counter wraps.
    auto age = now - keyboardEpoch;

    if (!keyboardMidiInput.isEmpty() && age > maxKeyboardEventAgeMs)
    {
        if (age <= (juce::uint32) std::numeric_limits<int>::max())
            keyboardMidiInput.clear (0, (int) (age - maxKeyboardEventAgeMs));
        else
            keyboardMidiInput.clear();
    }

    if (keyboardMidiInput.isEmpty())
    {
        keyboardEpoch = now;
        age = 0;
    }

    keyboardMidiInput.addEvent (m, (int) age);
}

juce::MidiBuffer MainController::getKeyboardMidiInput() const
{
    const juce::SpinLock::ScopedLockType sl (keyboardMidiLock);
    return keyboardMidiInput;
}

MainController* MainController::getCurrentInstance()
{
    return currentMainControllerInstance.load();
}

MarkdownDatabaseHolder* MainController::getProjectDocHolder()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (projectDocHolder == nullptr && projectDocHolderFactory)
        projectDocHolder = projectDocHolderFactory (this);

    return projectDocHolder.get();
}

void MainController::timerCallback()
{
    controlUndoManager.beginNewTransaction();
}

MidiControllerAutomationHandler* MainController::getMidiAutomationHandler() noexcept
{
    return macroManager != nullptr ? &macroManager->getMidiControllerAutomationHandler() : nullptr;
}

AudioDebugLog* MainController::getAudioDebugLog() noexcept
{
    return debugLogger.get();
}

juce::CriticalSection& MainController::getAudioLockWithTrace()
{
    // A host that renders on the message thread (offline) renders as the audio thread: no trace.
    if (debugLogger != nullptr && debugLogger->isLogging() && !AudioThreadMark::isCurrentThreadAudio() &&
        juce::MessageManager::existsAndIsCurrentThread() && audioLock.tryEnter())
    {
        audioLock.exit();
        debugLogger->setPendingStackTrace (juce::SystemStats::getStackBacktrace());
    }

    return audioLock;
}

juce::CriticalSection& MainController::getLockForKind (LockHelpers::Type t)
{
    switch (t)
    {
    case LockHelpers::Type::ScriptLock:
        return javascriptThreadPool->getLock();
    case LockHelpers::Type::SampleLock:
        return sampleManager->getSampleLock();
    case LockHelpers::Type::IteratorLock:
        return iteratorLock;
    case LockHelpers::Type::AudioLock:
        return audioLock;
    case LockHelpers::Type::MessageLock:
    case LockHelpers::Type::numLockTypes:
        break;
    }

    return getFallbackLock();
}

juce::CriticalSection& MainController::getCheckedLock (LockHelpers::Type t)
{
    using Reason = LockHelpers::Reason;
    using Type = LockHelpers::Type;

    if (isLockHeldByThisThread (t))
        throw LockHelpers::BadLockException (t, Reason::LockedBySameThread);

    if (t == Type::MessageLock)
        throw LockHelpers::BadLockException (t, Reason::WhyULockMessageThread);

    if (holdsMessageManagerLock() && !isMessageThread())
        throw LockHelpers::BadLockException (t, Reason::MessageThreadIsLocked);

    if (t == Type::IteratorLock)
    {
        if (isLockHeldByThisThread (Type::SampleLock))
            throw LockHelpers::BadLockException (t, Reason::SampleLockWhileIterating);

        return getLockForKind (t);
    }

    for (int later = (int) t + 1; later < LockHelpers::numLockTypes; ++later)
    {
        if (isLockHeldByThisThread ((Type) later))
            throw LockHelpers::BadLockException (t, Reason::PossibleDeadlock);
    }

    return getLockForKind (t);
}

bool MainController::isLockHeldByThisThread (LockHelpers::Type t) const
{
    if (t == LockHelpers::Type::MessageLock)
        return isMessageThread() || holdsMessageManagerLock();

    return killStateHandler->isLockHeldByCurrentThread (t);
}

bool MainController::isEngineActive() const
{
    return killStateHandler->isEngineActive();
}

bool MainController::mayChangeModules() const
{
    auto& ksh = *killStateHandler;

    if (isBeingShutDown() || sampleManager->isNonRealtime() || !ksh.isEngineActive() ||
        ksh.getState() == KillStateHandler::ShutdownComplete)
        return true;

    const bool messageThread = isMessageThread();

    if (holdsMessageManagerLock() && !messageThread)
        return false;

    if (!messageThread)
        return !ksh.voicesAreRunning() || javascriptThreadPool->isCompiling();

    return false;
}

void MainController::writeToConsole (const juce::String& message, int warningLevel, EngineModule* source)
{
    if (codeHandler != nullptr)
        codeHandler->writeToConsole (message, warningLevel, source);
}

void MainController::showMessageWindow (const juce::String& title, const juce::String& message, int iconType)
{
    if (messageWindowFunction)
        messageWindowFunction (title, message, iconType);
    else
        writeToConsole (title + ": " + message, 1);
}

void MainController::deferModuleOperation (EngineModule* module, ModuleOperation op)
{
    processorChangeNotifier->sendChange (module, op == DeleteModule ? ProcessorChangeNotifier::Removed
                                                                    : ProcessorChangeNotifier::Added);
}

bool MainController::killVoicesAndCall (EngineModule* module, const SafeFunctionCall::Function& f,
                                        KillStateTypes::TargetThread target)
{
    return killStateHandler->killVoicesAndCall (module, f, target);
}

bool MainController::dispatchJob (Dispatchable* d, const Dispatchable::Function& f)
{
    return lockFreeDispatcher->dispatchJob (d, f);
}

KillStateTypes::State MainController::getKillState() const noexcept
{
    return killStateHandler->getState();
}

KillStateTypes::TargetThread MainController::getCurrentThread() const noexcept
{
    return killStateHandler->getCurrentThread();
}

bool MainController::isCurrentlyExporting() const noexcept
{
    return killStateHandler->isCurrentlyExporting();
}

bool MainController::isNonRealtime() const noexcept
{
    return sampleManager->isNonRealtime();
}

void MainController::setAudioFileProvider (MultiChannelAudioBuffer& buffer)
{
    buffer.setProvider (new PooledAudioFileDataProvider (this));
    buffer.setXYZHost (xyzHost.get());
}

PoolCollection* MainController::getCurrentPoolCollection()
{
    FileHandlerBase* handler = nullptr;

    if (auto* eh = getExpansionHandler())
        handler = eh->getCurrentExpansion();

    if (handler == nullptr)
        handler = ExpansionHandler::getProjectFileHandler (this);

    return handler != nullptr ? handler->getPoolCollection() : nullptr;
}

SampleMapPool* MainController::getCurrentSampleMapPool() noexcept
{
    return const_cast<SampleMapPool*> (std::as_const (*this).getCurrentSampleMapPool());
}

const SampleMapPool* MainController::getCurrentSampleMapPool() const noexcept
{
    auto* pools = frontendHandler != nullptr ? frontendHandler->getPoolCollection() : nullptr;
    return pools != nullptr ? pools->getSampleMapPool() : nullptr;
}

bool MainController::isLockHeldByCurrentThread (LockHelpers::Type t) const noexcept
{
    return killStateHandler->isLockHeldByCurrentThread (t);
}

void MainController::setLockState (LockHelpers::Type t, bool isLocked) noexcept
{
    killStateHandler->setLockState (t, isLocked);
}

bool MainController::addOutgoingMidiEvent (const VezuEvent& e)
{
    const SimpleReadWriteLock::ScopedWriteLock sl (outgoingMidiLock);

    if (outgoingEventBuffer->isFull())
        return false;

    outgoingEventBuffer->addEvent (e);
    return true;
}

void MainController::setHostProcessingSpec (double sampleRate, int blockSize) noexcept
{
    hostSampleRate.store (sampleRate);
    hostBlockSize.store (blockSize);
}

ScopedSoftBypassDisabler::ScopedSoftBypassDisabler (MainController* mc)
    : ControlledObject (mc), previousState (mc->softBypassEnabled.load())
{
    mc->softBypassEnabled.store (false);
}

ScopedSoftBypassDisabler::~ScopedSoftBypassDisabler()
{
    getMainController()->softBypassEnabled.store (previousState);
}

} // namespace vezu
