/*
 * Exercises the controller as a host would use it: built and destroyed on different threads,
 * rendered from a simulated audio thread, suspended, and shut down in stages. Work sent to other
 * threads comes back through the message loop, so many tests pump that loop before they look at a
 * result. The module tests follow a removed module until its deletion, and the rest covers
 * broadcasts, outgoing MIDI events and the neural networks offered to runtime targets.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

#include "engine/ProcessorChangeHandler.h"
#include "runtime/dispatch/RootObject.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/ControllerFixtures.h"
#include "support/JuceAssertions.h"
#include "support/MessageLoop.h"

namespace vezu::test
{

TEST (MainController, ConstructsAndTearsDownRepeatedlyWithItsThreads)
{
    // Several rounds in one process show up state that a previous instance left behind.
    for (int i = 0; i < 5; ++i)
    {
        HeadlessMainController mc;
        // Declared after the controller and therefore destroyed before it, so no simulated audio
        // outlives the object it renders.
        SimulatedAudioThread audio (mc);

        EXPECT_EQ (MainController::getCurrentInstance(), &mc);
        EXPECT_TRUE (mc.getSampleManager().getGlobalSampleThreadPool().isThreadRunning());
        EXPECT_TRUE (mc.getJavascriptThreadPool().isThreadRunning());
        EXPECT_EQ (mc.getSampleManager().getGlobalSampleThreadPool().getThreadName(), "Sample Loading Thread");
        EXPECT_EQ (mc.getJavascriptThreadPool().getThreadName(), "Javascript Thread");

        audio.render (3);
        EXPECT_EQ (mc.getKillStateHandler().getState(), KillStateHandler::Running);

        // A deferred call in flight when the instance goes away is dropped and ends its ticket.
        mc.getKillStateHandler().killVoicesAndCall (
            &mc.chain, [] (Processor*) { return SafeFunctionCall::OK; }, KillStateHandler::SampleLoadingThread);
    }

    EXPECT_EQ (MainController::getCurrentInstance(), nullptr);
}

// Hosts build the instance, and with it its first look-and-feel, on a thread of their own; only
// a later replacement belongs to the message thread.
TEST (MainController, TheFirstLookAndFeelMayComeFromTheThreadThatBuildsTheInstance)
{
    HeadlessMainController mc;
    // The raw pointer is kept for the comparison below, since ownership moves into the controller.
    auto* first = new juce::LookAndFeel_V4();

    EXPECT_EQ (countJuceAssertions (
                   [&]
                   { runOnOtherThread ([&] { mc.setMainLookAndFeel (std::unique_ptr<juce::LookAndFeel> (first)); }); }),
               0);
    EXPECT_EQ (mc.getGlobalLookAndFeel(), first);

    auto* second = new juce::LookAndFeel_V4();
    // The replacement is made from the message thread, where it must not raise an assertion
    // either.
    EXPECT_EQ (countJuceAssertions ([&] { mc.setMainLookAndFeel (std::unique_ptr<juce::LookAndFeel> (second)); }), 0);
    EXPECT_EQ (mc.getGlobalLookAndFeel(), second);
}

// A host that builds the instance on a thread of its own while the message thread runs: a
// timer started while the controller is being built (a module's, a dispatcher's) is not ticked
// before the constructors are done, so no tick reaches an object half built.
TEST (MainController, BuiltOffTheMessageThreadItsInterfaceTicksWaitUntilItStands)
{
    struct Build
    {
        // The handshake between the two threads: the constructor signals the first event and then
        // waits for the second, which the test signals once it has pumped the loop.
        juce::WaitableEvent timerStarted, finish;
        std::atomic<bool> built{ false };
        std::atomic<int> callsWhileBuilding{ 0 };
    };

    // Static because the local classes below cannot use the test's ordinary local variables, and
    // SlowController is built without arguments.
    static Build* build = nullptr;

    struct Ticker final : PooledUIUpdater::SimpleTimer
    {
        explicit Ticker (PooledUIUpdater* u) : SimpleTimer (u, true) {}

        void timerCallback() override
        {
            // Counts just the calls that arrive before the constructor has finished; later ones do
            // no harm.
            if (!build->built.load())
                ++build->callsWhileBuilding;
        }
    };

    // The base class is complete when ticker is made, so getGlobalUIUpdater() can be called there.
    // The body then holds the most derived constructor open while the message thread runs.
    struct SlowController final : HeadlessMainController
    {
        SlowController() : ticker (getGlobalUIUpdater())
        {
            build->timerStarted.signal();
            build->finish.wait (10000);
            // Comes last in the constructor, so a tick at any earlier moment is counted.
            build->built.store (true);
        }

        Ticker ticker;
    };

    Build b;
    // Set before the thread starts, as the constructor on that thread uses it right away.
    build = &b;
    std::unique_ptr<SlowController> mc;
    std::thread host ([&] { mc = std::make_unique<SlowController>(); });

    // The message thread runs the posted start and ten ticks' time while the constructor waits.
    ASSERT_TRUE (b.timerStarted.wait (10000));
    // Time for about ten ticks. An updater that was already running would have called the ticker
    // several times by now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10 * PooledUIUpdater::tickIntervalMs);
    b.finish.signal();
    host.join();

    EXPECT_EQ (b.callsWhileBuilding.load(), 0);
    // Still until the most derived class lets it tick (the frontend does at the end of its build).
    EXPECT_TRUE (mc->getGlobalUIUpdater()->isSuspended());
    // The controller goes first: its ticker dereferences build, so the pointer has to stay valid
    // until the ticker is gone.
    mc = nullptr;
    build = nullptr;
}

TEST (MainController, TheCurrentInstanceIsTheLastBuiltAndAnyDestructorClearsIt)
{
    auto first = std::make_unique<HeadlessMainController>();
    auto second = std::make_unique<HeadlessMainController>();
    EXPECT_EQ (MainController::getCurrentInstance(), second.get());

    // Even with the first still alive.
    second = nullptr;
    EXPECT_EQ (MainController::getCurrentInstance(), nullptr);

    // A cleared pointer does not stay cleared; the next instance to be built sets it again.
    auto third = std::make_unique<HeadlessMainController>();
    EXPECT_EQ (MainController::getCurrentInstance(), third.get());

    // An older instance going clears it too: never a pointer to an instance that is gone.
    first = nullptr;
    EXPECT_EQ (MainController::getCurrentInstance(), nullptr);

    third = nullptr;
    EXPECT_EQ (MainController::getCurrentInstance(), nullptr);
}

namespace
{
// Collects the lengths in the order they arrive. The macro lets weak references to the object
// become null when it is destroyed.
struct BlockLengths
{
    std::vector<int> values;
    JUCE_DECLARE_WEAK_REFERENCEABLE (BlockLengths)
};

// Counts into a variable outside the object, so the number can still be read after the object has
// been destroyed.
struct ShutdownCounter : public ControlledObject
{
    ShutdownCounter (MainController* mc, int& counter) : ControlledObject (mc, true), calls (counter) {}
    void shutdown() override { ++calls; }
    int& calls;
};
} // namespace

TEST (MainController, RegisteredObjectsSeeTheirShutdownHookOnceUnlessTheyDiedFirst)
{
    HeadlessMainController mc;
    int early = 0, late = 0;

    {
        // Destroyed at the end of this block, before the notification. The controller must have
        // forgotten it by then, or the hook would be called on a dead object.
        ShutdownCounter gone (&mc, early);
    }

    ShutdownCounter alive (&mc, late);
    mc.notifyShutdown();
    // The repeated call must not reach the hook again, which is why the count below is 1 and not
    // 2.
    mc.notifyShutdown();

    EXPECT_EQ (early, 0);
    EXPECT_EQ (late, 1);
}

// The registered objects already find every dispatch source shut down: nothing they change in
// their hook reaches a listener.
TEST (MainController, TheShutdownStopsEveryDispatchSourceBeforeTheObjectsAreTold)
{
    RootChainController mc;
    auto* module = mc.getMainSynthChain();
    ASSERT_EQ (module->getDispatcher().getSourceState(), dispatch::Running);

    // Takes both states inside the hook, because looking after stopForShutdown() would not show
    // the order. They start as Running, so a hook that never ran would fail the checks too.
    struct StateRecorder : public ControlledObject
    {
        StateRecorder (MainController* c, Processor* p) : ControlledObject (c, true), module (p) {}
        void shutdown() override
        {
            rootState = getMainController()->getRootDispatcher().getState();
            moduleState = module->getDispatcher().getSourceState();
        }

        Processor* module;
        dispatch::State rootState = dispatch::Running, moduleState = dispatch::Running;
    } recorder (&mc, module);

    mc.stopForShutdown();

    EXPECT_EQ (recorder.rootState, dispatch::Shutdown);
    EXPECT_EQ (recorder.moduleState, dispatch::Shutdown);
}

TEST (MainController, ABlockOfANewLengthIsSentThroughTheBlockLengthBroadcaster)
{
    RootChainController mc;
    mc.prepareToPlay (44100.0, 256);
    BlockLengths heard;
    // Registered after prepareToPlay(), so what is heard below comes from the rendered blocks.
    mc.blockLengthBroadcaster.addListener (
        &heard, [] (BlockLengths& h, int n) { h.values.push_back (n); }, false);

    juce::MidiBuffer midi;

    // The five blocks give three messages: 256 is new, the second 256 is silent, 128 is new, its
    // repeat is silent, and the return to 256 counts as new. Having prepared with 256 does not
    // silence the first one.
    for (const int n : { 256, 256, 128, 128, 256 })
    {
        juce::AudioSampleBuffer buffer (2, n);
        buffer.clear();
        runOnOtherThread ([&] { mc.renderHostBlock (buffer, midi); });
        // Pumped after each block, so that a length is delivered before the next block can bring
        // another.
        pumpSharedTicks();
    }

    EXPECT_EQ (heard.values, (std::vector<int>{ 256, 128, 256 }));
    mc.blockLengthBroadcaster.removeListener (&heard);
}

TEST (MainController, SoftBypassDisablersRestoreTheValueTheyFound)
{
    HeadlessMainController mc;
    EXPECT_TRUE (mc.shouldUseSoftBypassRamps());

    {
        ScopedSoftBypassDisabler outer (&mc);
        EXPECT_FALSE (mc.shouldUseSoftBypassRamps());

        {
            // Finds the ramps already off and puts back that same value. If it simply switched
            // them on at its end, they would return while the outer guard is still in force.
            ScopedSoftBypassDisabler inner (&mc);
            EXPECT_FALSE (mc.shouldUseSoftBypassRamps());
        }

        EXPECT_FALSE (mc.shouldUseSoftBypassRamps());
    }

    EXPECT_TRUE (mc.shouldUseSoftBypassRamps());
}

TEST (MainController, ShutdownCompletesWithoutStoppingTheHostsMessageLoop)
{
    using KSH = KillStateHandler;

    HeadlessMainController mc;
    SimulatedAudioThread audio (mc);
    audio.render (1);

    // An active voice holds the shutdown back: after two blocks the state is still
    // ShutdownRequested and the chain has not been reset.
    mc.chain.voicesActive = true;
    mc.getKillStateHandler().setShutdownState();
    audio.render (2);
    EXPECT_EQ (mc.getKillStateHandler().getState(), KSH::ShutdownRequested);
    EXPECT_EQ (mc.chain.resets.load(), 0);

    mc.chain.voicesActive = false;
    // With the voices silent one block is enough to complete the shutdown, and the chain is reset
    // exactly once.
    audio.render (1);
    EXPECT_EQ (mc.getKillStateHandler().getState(), KSH::ShutdownComplete);
    EXPECT_EQ (mc.chain.resets.load(), 1);
    // The audio lock must be free after completion, or the teardown that follows could wait for
    // it.
    EXPECT_EQ (mc.getKillStateHandler().getLockHolder (LockHelpers::Type::AudioLock), (int) KSH::Free);

    // A stop message would be posted and handled later, so the loop gets 100 ms before the flag is
    // read. In a plug-in the loop belongs to the host.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    // From here on everything runs synchronously.
    EXPECT_FALSE (mc.getKillStateHandler().voicesAreRunning());
    bool ran = false;
    // Returns true because the function has run before the call returns, even though the loading
    // thread was asked for.
    EXPECT_TRUE (mc.getKillStateHandler().killVoicesAndCall (
        &mc.chain,
        [&] (Processor*)
        {
            ran = true;
            return SafeFunctionCall::OK;
        },
        KSH::SampleLoadingThread));
    EXPECT_TRUE (ran);
}

TEST (MainController, MayChangeModulesFollowsTheAudioState)
{
    HeadlessMainController mc;
    // Before the first block there is no audio to disturb, so modules may be changed from here.
    EXPECT_TRUE (mc.mayChangeModules());

    SimulatedAudioThread audio (mc);
    audio.render (1);

    EXPECT_FALSE (mc.mayChangeModules()); // message thread while audio runs

    // Starts as true so that the expected false has to come from the worker's call.
    bool fromWorker = true;
    runOnOtherThread ([&] { fromWorker = mc.mayChangeModules(); });
    EXPECT_FALSE (fromWorker);

    // Offline rendering lifts the ban although the audio has been running. It is switched off
    // again so that the last step depends on the suspension alone.
    mc.getSampleManager().setNonRealtime (true);
    EXPECT_TRUE (mc.mayChangeModules());
    mc.getSampleManager().setNonRealtime (false);

    const auto ticket = mc.getKillStateHandler().beginSuspension();
    audio.render (2);
    // The worker that was turned away before is allowed now: the suspension has been requested and
    // two blocks have passed since.
    runOnOtherThread ([&] { fromWorker = mc.mayChangeModules(); });
    EXPECT_TRUE (fromWorker);
    mc.getKillStateHandler().endSuspension (ticket);
}

namespace
{
// Reports its own deletion through a flag that belongs to the test. The flag has to outlive the
// module, because the destructor writes to it.
struct RemovableModule : public StandInModule
{
    explicit RemovableModule (bool& deletedFlag) : deleted (deletedFlag) {}
    ~RemovableModule() override { deleted = true; }
    bool& deleted;
};
} // namespace

TEST (ProcessorChangeNotifier, RemovedModulesAreDeletedOnTheMessageThreadOrAtOnceDuringShutdown)
{
    HeadlessMainController mc;
    SimulatedAudioThread audio (mc);
    audio.render (1);

    bool deleted = false;
    auto* module = new RemovableModule (deleted);

    bool fromWorker = false;
    runOnOtherThread (
        [&]
        {
            mc.deferModuleOperation (module, MainController::DeleteModule);
            // Copied right after the call and still on the worker, so it shows whether the
            // deletion took place inside deferModuleOperation().
            fromWorker = deleted;
        });

    EXPECT_FALSE (fromWorker);
    // The module may still be touched here, as the message loop has not run since the request.
    // After the next wait the pointer is dangling.
    EXPECT_TRUE (module->isWaitingForDeletion());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return deleted; }));

    bool deletedAtOnce = false;
    auto* other = new RemovableModule (deletedAtOnce);
    // From here on nobody can count on a later message, so the deletion has to happen within the
    // call.
    mc.setIsBeingShutDown();
    mc.deferModuleOperation (other, MainController::DeleteModule);
    EXPECT_TRUE (deletedAtOnce);
}

TEST (ProcessorChangeNotifier, AModuleRemovedWhileTheAudioStaysSuspendedGoesWithTheInstance)
{
    // Declared outside the block because the module writes to it while the controller is being
    // torn down.
    bool deleted = false;
    {
        HeadlessMainController mc;
        SimulatedAudioThread audio (mc);
        audio.render (1);

        // The host stops rendering during a deferred call: the audio never resumes.
        [[maybe_unused]] const auto ticket = mc.getKillStateHandler().beginSuspension();
        audio.render (2);
        ASSERT_FALSE (mc.getLockFreeDispatcher().isIdle());

        mc.deferModuleOperation (new RemovableModule (deleted), MainController::DeleteModule);
        // The deletion waits like any other job while the audio is suspended; it is neither run
        // nor lost.
        mc.getLockFreeDispatcher().drainQueue();
        EXPECT_FALSE (deleted);
    }

    // The ticket was never given back, so the teardown itself has to delete the module. Otherwise
    // it would leak.
    EXPECT_TRUE (deleted);
}

TEST (ProcessorChangeHandler, DeliversOnlyTheLatestChangeToLiveListeners)
{
    struct Recorder : public ProcessorChangeHandler::Listener
    {
        void moduleListChanged (EngineModule* p, int type) override
        {
            calls.push_back ({ p, type });
            // The root's state is read during the callback, since it is back to Running by the
            // time the test can look. Without a root the entry is false.
            suspended.push_back (root != nullptr && root->getState() == dispatch::Suspended);
        }

        std::vector<std::pair<EngineModule*, int>> calls;
        std::vector<bool> suspended;
        dispatch::RootObject* root = nullptr;
    };

    HeadlessMainController mc;
    StandInModule a, b;
    Recorder listener;
    auto dead = std::make_unique<Recorder>();

    auto& handler = mc.getProcessorChangeHandler();
    listener.root = &mc.getRootDispatcher();
    handler.addProcessorChangeListener (&listener);
    handler.addProcessorChangeListener (dead.get());
    // Destroyed without being removed from the handler, which must then skip it when the message
    // is delivered.
    dead = nullptr;

    // Both messages are sent before the loop runs, so the second replaces the first: one call
    // arrives, with b and TreeCleared, and a is not reported.
    handler.sendProcessorChangeMessage (&a, ProcessorChangeHandler::ProcessorCreated, false);
    handler.sendProcessorChangeMessage (&b, ProcessorChangeHandler::TreeCleared, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Stops the test here if the count is wrong, as the lines below index the first entry.
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].first, &b);
    EXPECT_EQ (listener.calls[0].second, (int) ProcessorChangeHandler::TreeCleared);
    EXPECT_TRUE (listener.suspended[0]) << "notifications wait while the listeners rebuild";
    EXPECT_EQ (mc.getRootDispatcher().getState(), dispatch::Running);
}

} // namespace vezu::test

namespace vezu::test
{

TEST (MainController, OutgoingMidiFromSeveralThreadsStaysInTimestampOrderAndRefusesOverflow)
{
    HeadlessMainController mc;

    // Adds 100 events with time stamps two apart. Started at 0 and at 1, the two threads produce
    // 0, 2, ... 198 and 1, 3, ... 199, so the events have to be interleaved to be in order.
    auto addEvents = [&] (int firstTimeStamp)
    {
        for (int i = 0; i < 100; ++i)
        {
            VezuEvent e (VezuEvent::Type::NoteOn, 60, 100, 1);
            e.setTimeStamp (firstTimeStamp + 2 * i);
            EXPECT_TRUE (mc.addOutgoingMidiEvent (e));
        }
    };

    std::thread other ([&] { addEvents (1); });
    addEvents (0);
    other.join();

    auto& buffer = mc.getOutgoingEventBuffer();
    // All 200 events must have arrived; an unprotected insertion from two threads could lose some.
    ASSERT_EQ (buffer.getNumUsed(), 200);

    for (int i = 1; i < buffer.getNumUsed(); ++i)
        EXPECT_LE (buffer.getEvent (i - 1).getTimeStamp(), buffer.getEvent (i).getTimeStamp());

    // Fills the remaining places, which must all still be accepted, so that the single event after
    // the loop is the first one too many.
    for (int i = buffer.getNumUsed(); i < VezuEventList::capacity; ++i)
        EXPECT_TRUE (mc.addOutgoingMidiEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1)));

    EXPECT_FALSE (mc.addOutgoingMidiEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1)));
}

} // namespace vezu::test

namespace vezu::test
{

TEST (ProcessorChangeNotifier, ModuleChangesRunOnTheLoadingThreadAndFinishOnTheMessageThread)
{
    using KSH = KillStateHandler;

    HeadlessMainController mc;
    SimulatedAudioThread audio (mc);
    audio.render (1);
    // The audio renders by itself from here on, because this thread is busy with the message loop
    // while the loading thread needs the audio to reach its suspended state.
    audio.startFreeRunning();

    bool deleted = false;
    auto* module = new RemovableModule (deleted);

    // Insertion: the function runs on the loading thread, the parent hears of it on the
    // message thread.
    std::atomic<int> insertKind{ -1 };
    // The function only records which thread it runs on. The variable is atomic since it is
    // written there and read here.
    mc.getProcessorChangeNotifier().insertOnLoadingThread (module,
                                                           [&] (Processor*)
                                                           {
                                                               insertKind = mc.getKillStateHandler().getCurrentThread();
                                                               return SafeFunctionCall::OK;
                                                           });

    // The update of the parent arrives after the function has run, so waiting for it also makes
    // insertKind ready to be checked.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return module->parentUpdates.load() == 1; }));
    EXPECT_EQ (insertKind.load(), KSH::SampleLoadingThread);

    // Removal: detached on the loading thread while the audio is held, deleted on the message
    // thread after its delete message.
    std::atomic<int> detachState{ -1 };
    EXPECT_FALSE (mc.getKillStateHandler().callOnLoadingThread (module,
                                                                [&] (Processor*)
                                                                {
                                                                    detachState = mc.getKillStateHandler().getState();
                                                                    return SafeFunctionCall::OK;
                                                                }));

    EXPECT_TRUE (runMessageLoopUntil ([&] { return deleted; }));
    EXPECT_EQ (detachState.load(), KSH::Suspended);
    audio.stopFreeRunning();
}

} // namespace vezu::test

namespace vezu::test
{

TEST (MainController, OffersEveryRegisteredNeuralNetworkToRuntimeTargets)
{
    HeadlessMainController mc;
    auto& networks = mc.getNeuralNetworks();
    auto a = networks.getOrCreate ("amp");
    auto b = networks.getOrCreate ("cab");
    // Asking for a known name returns the existing network, so the list below has two entries and
    // not three.
    EXPECT_EQ (networks.getOrCreate ("amp"), a);

    juce::Array<runtime_target::connection> offered;
    mc.connectRuntimeTargets (
        [&] (bool connect, const runtime_target::connection& c)
        {
            // Sources of other types may be offered through the same callback, so only connections
            // of the network type are collected.
            if (connect && c.getType() == NeuralNetwork::sourceType)
                offered.add (c);
        },
        true);

    ASSERT_EQ (offered.size(), 2);
    // A target finds its network by the hash of the name, and the networks are offered in the
    // order in which they were created.
    EXPECT_EQ (offered[0].getHash(), (int) NeuralNetwork::hashOf ("amp"));
    EXPECT_EQ (offered[0].source, static_cast<runtime_target::source_base*> (a.get()));
    EXPECT_EQ (offered[1].getHash(), (int) NeuralNetwork::hashOf ("cab"));
    EXPECT_EQ (offered[1].source, static_cast<runtime_target::source_base*> (b.get()));

    // A new network is a new empty one until a model is loaded into it.
    EXPECT_EQ (b->getNumInputs(), 0);
    // The cast tells an empty model from a loaded one; having no inputs alone would not show which
    // class is in place.
    EXPECT_NE (dynamic_cast<EmptyModel*> (b->getInstance (0)), nullptr);
}

} // namespace vezu::test
