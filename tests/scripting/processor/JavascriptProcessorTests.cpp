/*
 * Checks how a script module compiles: on which thread, what its result callback receives and what
 * the audio does meanwhile. A test builds a headless host, puts a script module on it, sets
 * callback texts and compiles. Until a first block has been rendered the result is there when
 * compileScript returns; afterwards it has to be awaited by running the message loop. Further
 * tests cover the job pool, restored control values, lock statements, code completion, error
 * broadcasting, and the engine as a provider of debug entries.
 */
#include "ScriptTestModule.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/SimulatedAudioThread.h"

#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/VezuSettings.h"

namespace vezu::test
{

using KSH = KillStateHandler;
using SnippetResult = JavascriptProcessor::SnippetResult;

namespace
{
/** Collects the compile results that reach the message thread. */
struct Results
{
    JavascriptProcessor::ResultFunction function()
    {
        // The lambda keeps a pointer to this object, so a Results has to stay in place and outlive
        // each compilation it was handed to. The vector has no lock because it is filled and read
        // on the message thread.
        return [this] (const SnippetResult& r) { results.push_back ({ r.result, r.callbackIndex }); };
    }

    // Runs the message loop instead of blocking, since the results are delivered by that loop.
    // More than n results also satisfy the wait.
    bool waitFor (size_t n)
    {
        return runMessageLoopUntil ([&] { return results.size() >= n; });
    }

    // The int is the index of the failing callback, the number of callbacks after a success, or -1
    // when the compilation was refused.
    std::vector<std::pair<juce::Result, int>> results;
};

/** Renders blocks on the simulated audio thread, one request after the other, until stopped. */
struct BlockRecorder
{
    explicit BlockRecorder (SimulatedAudioThread& a) : audio (a)
    {
        // Started in the constructor's body, not in the initialiser list: the lambda uses stop,
        // lock and blocks, which are declared after driver and would not be constructed yet.
        driver = std::thread (
            [this]
            {
                while (!stop.load())
                {
                    // Rendered before the lock is taken, so a block in progress does not hold up
                    // take().
                    auto b = audio.render (1);
                    const std::lock_guard<std::mutex> lg (lock);
                    blocks.insert (blocks.end(), b.begin(), b.end());
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });
    }

    // The flag has to be set before the join, or the loop would never end. Because this happens in
    // the destructor, a failed ASSERT that leaves the test early still stops the thread.
    ~BlockRecorder()
    {
        stop = true;
        driver.join();
    }

    // Returns a copy, so the caller can search it without a lock while the thread goes on
    // appending.
    std::vector<SimulatedAudioThread::Block> take()
    {
        const std::lock_guard<std::mutex> lg (lock);
        return blocks;
    }

    // Only referenced: the simulated audio thread has to outlive the recorder that drives it.
    SimulatedAudioThread& audio;
    std::thread driver;
    std::atomic<bool> stop{ false };
    std::mutex lock;
    std::vector<SimulatedAudioThread::Block> blocks;
};
} // namespace

TEST (JavascriptProcessor, CompilesAtOnceBeforeTheFirstBlock)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    module.setText (0, "var x = 1;");
    Results results;

    module.compileScript (results.function());

    // Before the first block everything happens on the calling thread, result included.
    ASSERT_EQ (results.results.size(), 1u);
    EXPECT_TRUE (results.results[0].first.wasOk());
    // After a success the index equals the number of callbacks. This module has two, with the
    // indices 0 and 1, so 2 cannot be mistaken for a failing one.
    EXPECT_EQ (results.results[0].second, 2);
    EXPECT_EQ (module.compiledOnThread.load(), KSH::MessageThread);
    EXPECT_TRUE (module.wasLastCompileOk());
    EXPECT_EQ (module.apiRegistrations.load(), 1);
    // Reading the variable back from the engine shows that the script was really run, not just
    // parsed.
    EXPECT_EQ ((int) module.getScriptEngine()->evaluate ("x"), 1);
}

TEST (JavascriptProcessor, CompilesOnTheScriptingThreadWithTheAudioFadedOutAndBack)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    module.setText (0, "var x = 2;");
    SimulatedAudioThread audio (*mc.host());
    // This first block ends the phase in which compilations happen at once on the calling thread.
    audio.render (1);

    Results results;

    {
        // The inner scope ends the recorder, and with it the rendering, before the checks on the
        // module below.
        BlockRecorder recorder (audio);
        // Leaves time for ordinary blocks before the request, so the fade-out starts from audio at
        // full level.
        juce::Thread::sleep (20);
        module.compileScript (results.function());

        ASSERT_TRUE (results.waitFor (1));
        // The result can arrive before the audio is back. Waiting for the running state as well
        // makes sure that the fade-in has taken place before the blocks are copied.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return mc.getKillStateHandler().getState() == KSH::Running; }));
        juce::Thread::sleep (20);

        auto blocks = recorder.take();

        // A block faded from 1 to 0, silent blocks while compiling, a block faded back in.
        auto find = [&] (int state, size_t from)
        {
            for (size_t i = from; i < blocks.size(); ++i)
                if (blocks[i].stateAfter == state)
                    return i;

            // The size stands for "not found". A search that starts there returns it again, so a
            // missing fade-out or silent block carries through to the last search, and one check
            // on its result covers all three.
            return blocks.size();
        };

        const auto out = find (KSH::FadingOut, 0);
        const auto silent = find (KSH::Suspended, out);
        const auto in = find (KSH::FadingIn, silent);
        ASSERT_LT (in, blocks.size());
        EXPECT_FLOAT_EQ (blocks[out].samples.front(), 1.0f);
        // The tolerance accepts a fade whose last sample stops just short of its target.
        EXPECT_NEAR (blocks[out].samples.back(), 0.0f, 0.02f);
        EXPECT_FALSE (blocks[silent].rendered);
        EXPECT_NEAR (blocks[in].samples.front(), 0.0f, 0.02f);
        EXPECT_NEAR (blocks[in].samples.back(), 1.0f, 0.02f);
    }

    EXPECT_TRUE (results.results[0].first.wasOk());
    EXPECT_EQ (results.results[0].second, 2);
    EXPECT_EQ (module.compiledOnThread.load(), KSH::ScriptingThread);
    EXPECT_EQ (module.stateWhileCompiling.load(), KSH::Suspended);
    EXPECT_EQ ((int) module.getScriptEngine()->evaluate ("x"), 2);
}

// Compiles one module per case and compares the reported index with the callback that holds the
// syntax error. With "var a = ;" in onInit the index is 0 even though onNoteOn is fine; with the
// error in onNoteOn it is 1; without an error it is 2, the number of callbacks.
TEST (JavascriptProcessor, AFailingCallbackGivesItsIndexAndSuccessTheCallbackCount)
{
    HeadlessModuleHost mc;

    struct Case
    {
        const char* name;
        juce::String onInit, onNoteOn;
        bool ok;
        int index;
    };

    const Case cases[] = {
        { "all inactive", "", "", true, 2 },
        { "both fine", "var a = 1;", "function onNoteOn()\n{\n\ta = 2;\n}\n", true, 2 },
        { "onInit fails", "var a = ;", "function onNoteOn()\n{\n\ta = 2;\n}\n", false, 0 },
        { "onNoteOn fails", "var a = 1;", "function onNoteOn()\n{\n\ta = ;\n}\n", false, 1 },
    };

    for (auto& c : cases)
    {
        // A new module for each case, so the counter of post-compile calls starts afresh and no
        // earlier result is left over.
        ScriptTestModule module (mc.controller());
        module.setText (0, c.onInit);

        if (c.onNoteOn.isNotEmpty())
            module.setText (1, c.onNoteOn);

        Results results;
        module.compileScript (results.function());
        ASSERT_EQ (results.results.size(), 1u) << c.name;
        EXPECT_EQ (results.results[0].first.wasOk(), c.ok) << c.name;
        EXPECT_EQ (results.results[0].second, c.index) << c.name;
        EXPECT_EQ (module.wasLastCompileOk(), c.ok) << c.name;
        // The post-compile step runs once after a success and is skipped after a failure.
        EXPECT_EQ (module.postCompileCalls.load(), c.ok ? 1 : 0) << c.name;
    }
}

TEST (JavascriptProcessor, CompileTimeoutSettingGivesTheEngineLimitWithItsFloor)
{
    HeadlessModuleHost mc;
    // createTempFile only makes up an unused path and creates nothing there, so the path can serve
    // as a folder.
    const auto folder = juce::File::createTempFile ("settings");
    // Set before the manager is constructed, so that it works in the temporary folder and not in
    // the user's own settings.
    GlobalSettingManager::setSettingsDirectoryForTesting (folder);
    auto settings = std::make_unique<GlobalSettingManager>();
    settings->initialiseSettingsData (mc.controller());
    mc.setGlobalSettings (settings.get());

    // A setting of 1 second is raised to the floor of 2, while 10 lies above the floor and reaches
    // the engine unchanged.
    for (auto [setting, expected] : { std::pair (1.0, 2.0), std::pair (10.0, 10.0) })
    {
        auto group = settings->getSettingsObject()->getSettingsTree().getChild (0);
        group.getOrCreateChildWithName (VezuSettings::Ids::CompileTimeout, nullptr)
            .setProperty (VezuSettings::Ids::value, setting, nullptr);

        // Made and compiled after the setting was written, so the engine whose limit is read
        // belongs to this round's value.
        ScriptTestModule module (mc.controller());
        module.compileScript();
        EXPECT_DOUBLE_EQ (module.getScriptEngine()->getMaximumExecutionTime(), expected) << setting;
    }

    // The host was given a plain pointer to the manager, so it is detached before the manager is
    // deleted. The folder is removed last, when nothing uses it any more.
    mc.setGlobalSettings (nullptr);
    settings.reset();
    GlobalSettingManager::setSettingsDirectoryForTesting ({});
    folder.deleteRecursively();
}

TEST (JavascriptProcessor, ARequestOnTheScriptingThreadWhileVoicesKeepRunningReportsAFailure)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    module.setText (0, "var x = 3;");
    // Compiles at once, because no block has been rendered yet, and so gives the module a working
    // engine that the refused request must leave in place.
    module.compileScript();

    // One block starts the engine; no further block comes, so the voices never stop.
    SimulatedAudioThread audio (*mc.host());
    audio.render (1);

    Results results;
    auto* engineBefore = module.getScriptEngine();

    runOnOtherThread (
        [&]
        {
            // The job runs on the scripting thread and asks for the compilation from there, which
            // is the situation under test.
            mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, &module,
                                                 [&] (JavascriptProcessor* p)
                                                 {
                                                     p->compileScript (results.function());
                                                     // The job itself succeeds; the refusal is reported
                                                     // through the result function alone.
                                                     return juce::Result::ok();
                                                 });
        });

    ASSERT_TRUE (results.waitFor (1));
    EXPECT_TRUE (results.results[0].first.failed());
    // -1 names no callback: no script text was at fault, the compilation never started.
    EXPECT_EQ (results.results[0].second, -1);
    // A refused request keeps the previous engine, so the old script stays usable.
    EXPECT_EQ (module.getScriptEngine(), engineBefore);
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains ("Compilation refused"));
}

TEST (JavascriptProcessor, AControlThatThrowsWhileValuesAreRestoredIsReportedAndTheOthersAreRestored)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    // Three controls, of which the middle one throws with this text. The third shows whether
    // restoring goes on after the exception.
    module.controls = { "", "bad value", "" };

    module.compileScript();
    EXPECT_EQ (module.restored, juce::Array<int> ({ 0, 2 }));
    EXPECT_EQ (module.getLastRestoreErrors(), juce::StringArray ({ "bad value" }));
    // A control that cannot be restored does not turn the compilation into a failure.
    EXPECT_TRUE (module.wasLastCompileOk());
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains ("bad value"));

    // The second compilation saves the values first; after a failed one it does not.
    module.compileScript();
    EXPECT_EQ (module.saves.load(), 1);
    module.setText (0, "var = ;");
    module.compileScript();
    module.setText (0, "var ok = 1;");
    module.compileScript();
    // Compilation one has nothing to save, and two saves (1). Three fails but still follows a
    // success, so it saves (2). Four follows the failure and does not, so the count stays at 2.
    EXPECT_EQ (module.saves.load(), 2);
}

TEST (JavascriptProcessor, JobsForADeletedProcessorAndAfterTheStopFailWithTheirTexts)
{
    HeadlessModuleHost mc;
    auto& pool = mc.getJavascriptThreadPool();
    bool ran = false;
    auto job = [&] (JavascriptProcessor*)
    {
        ran = true;
        return juce::Result::ok();
    };

    auto module = std::make_unique<ScriptTestModule> (mc.controller());
    // The task is built while the module still lives and run after it is gone, as happens to a job
    // that waits in the queue while its processor is deleted.
    JavascriptThreadPool::Task orphan (JavascriptThreadPool::Task::HighPriorityCallback, module.get(), job);
    module = nullptr;
    EXPECT_EQ (pool.runNow (orphan).getErrorMessage(), "Processor deleted");

    ScriptTestModule alive (mc.controller());

    pool.stopAndDiscardJobs();
    // This processor is alive, so the error can only come from the stopped pool.
    JavascriptThreadPool::Task late (JavascriptThreadPool::Task::HighPriorityCallback, &alive, job);
    EXPECT_EQ (pool.runNow (late).getErrorMessage(), "Aborted");
    // Covers both tasks: neither the deleted processor nor the stopped pool let the job function
    // be called.
    EXPECT_FALSE (ran);
}

TEST (JavascriptProcessor, LockStatementsTakeTheMainControllersLocksOnceTheEngineIsLinked)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    juce::Array<bool> heldInside;

    // Whether another thread finds the audio lock taken while the script calls this.
    module.onRegister = [&] (VezuJavascriptEngine& engine)
    {
        // Registered while the engine is being set up, before the script runs, so that the script
        // can call the probe by name.
        engine.registerNativeObject ("probeAudioLock", juce::var (juce::var::NativeFunction (
                                                           [&] (const juce::var::NativeFunctionArgs&)
                                                           {
                                                               bool taken = false;
                                                               // The attempt is made on another thread, since a
                                                               // re-entrant lock would let the thread that already
                                                               // holds it in again and the probe would see it as
                                                               // free.
                                                               runOnOtherThread (
                                                                   [&]
                                                                   {
                                                                       auto& lock = mc.host()->getAudioLockWithTrace();
                                                                       taken = !lock.tryEnter();

                                                                       // A successful attempt has taken the lock and must
                                                                       // give it back on the same thread, or the script's
                                                                       // thread would be shut out.
                                                                       if (!taken)
                                                                           lock.exit();
                                                                   });
                                                               heldInside.add (taken);
                                                               return juce::var();
                                                           })));
    };

    // The first probe runs inside the block with the lock statement, the second after the block
    // has ended, hence the expected true, then false.
    module.setText (0, "{ .lock(4); probeAudioLock(); }\nprobeAudioLock();");
    module.compileScript();

    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    EXPECT_EQ (heldInside, juce::Array<bool> ({ true, false }));
}

TEST (JavascriptProcessor, CompletionRebuildsWhenItsOwnModuleCompilesAndForgetsADeletedOne)
{
    HeadlessModuleHost mc;
    auto own = std::make_unique<ScriptTestModule> (mc.controller());
    ScriptTestModule other (mc.controller());

    completion::TokenProvider provider (*own, mc.controller());
    mcl::TokenCollection collection ({}, false);
    collection.addProvider (&provider);

    other.compileScript();
    // A compilation of another module on the same host must not make this module's completion list
    // stale.
    EXPECT_FALSE (collection.isRebuildPending());
    own->setText (0, "var completeMe = 1;");
    own->compileScript();
    EXPECT_TRUE (collection.isRebuildPending());

    collection.rebuild();
    EXPECT_TRUE (collection.hasValidTokens());
    bool found = false;

    for (auto* t : collection.copyTokens())
        found = found || t->text == "completeMe";

    EXPECT_TRUE (found);

    // The module goes: a later rebuild finds nothing and reads no freed memory.
    own = nullptr;
    collection.requestRebuild();
    collection.rebuild();
    EXPECT_TRUE (provider.shouldAbortRebuild (nullptr));
    // The provider is a local object known to the collection by its address, so it is taken out
    // before either of them is destroyed.
    collection.removeTokenProvider (&provider);
}

TEST (JavascriptProcessor, OwnsItsNetworksAsTheirHolder)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    radedodade::DspNetwork::Holder& holder = module;

    EXPECT_EQ (holder.getHolderScriptProcessor(), &module);
    EXPECT_EQ (holder.getHolderMainController(), mc.controller());
    // Nothing has been restored into the holder yet, so it starts without a network.
    EXPECT_EQ (holder.getNumNetworks(), 0);
}

TEST (JavascriptProcessor, AFailingJobsTextReachesItsProcessorsErrorBroadcaster)
{
    struct Errors
    {
        juce::StringArray texts;
        // Lets the broadcaster refer to the listener weakly instead of owning it.
        JUCE_DECLARE_WEAK_REFERENCEABLE (Errors)
    } errors;

    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    module.errorBroadcaster.addListener (
        &errors, [] (Errors& e, juce::String m) { e.texts.add (m); }, false);

    runOnOtherThread (
        [&]
        {
            mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, &module,
                                                 [] (JavascriptProcessor*) { return juce::Result::fail ("boom"); });
        });

    // The job fails on the scripting thread, but its text reaches the listener through the message
    // loop, so the loop has to run.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return errors.texts.contains ("boom"); }));
    module.errorBroadcaster.removeListener (&errors);
}

TEST (JavascriptProcessor, ItsEngineFeedsTheToolsAndEveryEngineOfTheInstanceSharesOnePreprocessor)
{
    HeadlessModuleHost mc;
    ScriptTestModule module (mc.controller());
    ApiProviderBase::Holder& holder = module;

    module.setText (0, "var shown = 12;");
    Results results;
    module.compileScript (results.function());
    ASSERT_TRUE (module.wasLastCompileOk());

    // This pointer is the engine of the first compilation. The second one below brings a new
    // engine, so neither the pointer nor hasEntry, which captures it, is used after that.
    auto* provider = holder.getProvider();
    ASSERT_EQ (provider, module.getScriptEngine());

    const auto hasEntry = [provider] (const juce::String& name, const juce::String& value)
    {
        // The first entry with the name decides: if its value differs, a later entry of the same
        // name is not considered.
        for (int i = 0; i < provider->getNumEntries(); ++i)
            if (auto e = provider->getEntry (i); e != nullptr && e->getTextForName() == name)
                return e->getTextForValue() == value;

        return false;
    };

    EXPECT_TRUE (hasEntry ("shown", "12"));
    // An index one past the last entry answers null, so a caller may probe it without a range
    // error.
    EXPECT_EQ (provider->getEntry (provider->getNumEntries()), nullptr);

    auto* first = module.getScriptEngine()->getPreprocessor();
    ASSERT_NE (first, nullptr);
    // Called with an empty factory, this returns what the host's slot already holds, here the
    // object the engine uses.
    EXPECT_EQ (mc.host()->obtainScriptPreprocessor ({}).get(), first);

    module.compileScript (results.function());
    EXPECT_EQ (module.getScriptEngine()->getPreprocessor(), first) << "a new engine, the same preprocessor";

    ScriptTestModule other (mc.controller());
    other.compileScript (results.function());
    EXPECT_EQ (other.getScriptEngine()->getPreprocessor(), first);

    // A slot that holds something else leaves engines without a preprocessor.
    HeadlessModuleHost foreign;
    struct Stranger : public juce::ReferenceCountedObject
    {
    };

    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> stranger (new Stranger());
    // The factory fills the still empty slot of this second host with an object that is no
    // preprocessor.
    foreign.host()->obtainScriptPreprocessor ([&] { return stranger.get(); });
    VezuJavascriptEngine engine;
    EXPECT_EQ (engine.getPreprocessor(), nullptr);
    engine.setOwner (nullptr, foreign.controller());
    EXPECT_EQ (engine.getPreprocessor(), nullptr);
    EXPECT_EQ (foreign.host()->obtainScriptPreprocessor ({}).get(), stranger.get());
    // A script without preprocessor needs runs all the same when the engine has none.
    EXPECT_TRUE (engine.execute ("var y = 1;").wasOk());
}

TEST (ScriptEngineAsProvider, BadgesFollowTheEntryTypes)
{
    VezuJavascriptEngine engine;
    ApiProviderBase& provider = engine;

    // The types 5 and 7 share the letter F, and the unknown type 42 falls back to V, the letter of
    // type 1.
    const std::vector<std::pair<int, char>> cases{ { 0, 'R' }, { 1, 'V' }, { 2, 'C' }, { 3, 'I' }, { 4, 'G' },
                                                   { 5, 'F' }, { 6, 'A' }, { 7, 'F' }, { 8, 'N' }, { 42, 'V' } };

    for (const auto& [type, expected] : cases)
    {
        juce::Colour colour;
        char letter = 0;
        provider.getTypeBadge (type, colour, letter);
        EXPECT_EQ (letter, expected) << type;
        EXPECT_EQ (colour.getAlpha(), 0x99) << type;
    }

    juce::Colour red, purple;
    char letter = 0;
    provider.getTypeBadge (0, red, letter);
    provider.getTypeBadge (5, purple, letter);
    EXPECT_NE (red, purple);
    EXPECT_NEAR (red.getBrightness(), 0.8f, 0.01f);

    ASSERT_TRUE (engine.execute ("var o = { a: 1 }; var n = 5;").wasOk());
    // A name that can be evaluated gives "name: value". The plain number 5 and the malformed
    // "nope(" both give an empty text instead of an error.
    EXPECT_EQ (provider.getHoverText ("n"), "n: 5");
    EXPECT_EQ (provider.getHoverText ("5"), "");
    EXPECT_EQ (provider.getHoverText ("nope("), "");

    auto* wrapped = provider.findDebugObject ("o");
    ASSERT_NE (wrapped, nullptr) << "a plain object gets a wrapper that the engine keeps";
    EXPECT_EQ (wrapped->getInstanceName(), "o");
    EXPECT_EQ (provider.findDebugObject (""), nullptr);
}

} // namespace vezu::test
