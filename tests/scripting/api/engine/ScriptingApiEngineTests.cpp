// The Engine object inside a script module of a headless main controller: its method table,
// the question window's answer on the scripting thread, user preset names that stay in their
// folder, and the settings it clamps.

#include "scripting/processor/ScriptTestModule.h"
#include "engine/MainController.h"
#include "engine/KillStateHandler.h"
#include "engine/MainController.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/SimulatedAudioThread.h"

#include "engine/keyboard/CustomKeyboardState.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "scripting/api/content/ScriptUserInteraction.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "pools/compression/ZCompressor.h"

#include <limits>
#include <set>

namespace vezu::test
{
namespace
{
using ScriptingApi::Engine;

/** Answers every question with the given answer and records what was asked. */
struct AnsweringDesktop final : public ScriptUserInteraction::Desktop
{
    explicit AnsweringDesktop (bool a) : answer (a) {}

    void askOkCancel (const juce::String& title, const juce::String&, std::function<void (bool)> respond) override
    {
        // The title is recorded before the answer goes out, and respond runs inside this call. A
        // wait on the recorded titles can therefore end before the script's callback has run on
        // its own thread.
        questions.add (title);
        respond (answer);
    }

    // Message boxes share the list with the yes/no questions, so a test waits on one list for
    // either kind of window.
    void showMessageBox (const juce::String& title, const juce::String&, int) override { questions.add (title); }
    // Passing true keeps the query part, so the recorded text is the whole address that would have
    // been opened.
    void openUrl (const juce::URL& url) override { opened.add (url.toString (true)); }
    juce::String getClipboardText() override { return {}; }
    void copyToClipboard (const juce::String&) override {}

    bool answer;
    juce::StringArray questions, opened;
};

/** Tells a script which thread runs it: Probe.thread() gives the kill-state thread kind. */
struct ThreadProbe final : public ApiClass
{
    explicit ThreadProbe (ModuleHostFixture& m) : ApiClass (0), mc (m)
    {
        // The lambda captures nothing: the object comes back as its ApiClass base, and the cast is
        // right because the function is added to a ThreadProbe. The thread kind is asked at the
        // time of the call, so the number names the thread that runs the script at that moment.
        addFunction0 (
            "thread", [] (ApiClass* o)
            { return juce::var ((int) static_cast<ThreadProbe*> (o)->mc.getKillStateHandler().getCurrentThread()); });
    }

    juce::Identifier getObjectTypeName() const override { return "Probe"; }
    ModuleHostFixture& mc;
};

// Each test gets its own headless host, a script module with Engine and Probe registered, a preset
// folder holding one factory preset, and a desktop that answers cancel. Work that a script posts
// to another thread shows its effect only once the test runs the message loop.
class ScriptingApiEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer is taken before the move, since the desktop's owner is the user
        // interaction class from then on. The answer false stands for cancel.
        auto d = std::make_unique<AnsweringDesktop> (false);
        desktop = d.get();
        ScriptUserInteraction::setDesktop (std::move (d));

        // This must be set before rebuildEngine() is called, because the Engine and Probe objects
        // belong to one script engine. A test that rebuilds the engine gets new ones through the
        // same function.
        module.onRegister = [this] (VezuJavascriptEngine& e)
        {
            e.registerApiClass (new Engine (&module));
            e.registerApiClass (new ThreadProbe (mc));
        };

        module.rebuildEngine();
        // create() also makes the missing FACTORY folder; the next line then gives the preset its
        // content.
        presetFolder.getFile().getChildFile ("FACTORY/FACTORY.preset").create();
        presetFolder.getFile().getChildFile ("FACTORY/FACTORY.preset").replaceWithText ("<Preset/>");
        mc.getUserPresetHandler().setUserPresetFolder (presetFolder.getFile());
    }

    // This destroys the AnsweringDesktop, so the desktop pointer must not be used after it.
    void TearDown() override { ScriptUserInteraction::setDesktop (nullptr); }

    // Evaluates an expression and returns its value. An error in the code is not checked here, so
    // a test sees a failed expression only through an unexpected value. Use execute() for
    // statements that have to succeed.
    juce::var run (const juce::String& code)
    {
        // Callbacks on the scripting thread write the globals read here, under the script lock.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return module.getScriptEngine()->evaluate (code);
    }

    // Runs statements and fails the test on a script error. The assertion returns from this helper
    // alone: the calling test carries on with its next line.
    void execute (const juce::String& code)
    {
        const auto r = module.getScriptEngine()->execute (code, true);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    // The order of these members matters: the module is built from the host's controller and must
    // be destroyed before it. The registered ThreadProbe also keeps a reference to mc.
    HeadlessModuleHost mc;
    ScriptTestModule module{ mc.controller() };
    // Not owned. It is valid between SetUp() and TearDown().
    AnsweringDesktop* desktop = nullptr;
    juce::TemporaryFile presetFolder{ "presets" };
};

// Walks the whole table of argument count and slot. The number of filled slots and the number of
// different names must both equal numMethods, so a method that is missing, added without raising
// the count or registered twice fails here.
TEST_F (ScriptingApiEngineTest, RegistersEveryMethodInOrderWithinTheSlotTables)
{
    const Engine engine (&module);
    std::set<juce::String> names;
    int total = 0;

    // The upper bound is included, because a method may take exactly maxArguments arguments.
    for (int args = 0; args <= ApiClass::maxArguments; ++args)
    {
        int inTable = 0;

        for (int slot = 0; slot < ApiClass::numSlots; ++slot)
        {
            const auto name = engine.getFunctionName (args, slot);

            if (name.isNull())
                continue;

            ++inTable;
            names.insert (name.toString());
        }

        EXPECT_LE (inTable, ApiClass::numSlots);
        total += inTable;
    }

    EXPECT_EQ (total, Engine::numMethods);
    EXPECT_EQ ((int) names.size(), Engine::numMethods); // no name twice

    // Slots are counted separately for each number of arguments. getProjectInfo and allNotesOff
    // take slots 0 and 1 among the methods without arguments, while setHostBpm starts at 0 again
    // among those with one. Registering a method ahead of these moves them and fails the check.
    const struct
    {
        int args, slot;
        const char* name;
    } slots[] = { { 0, 0, "getProjectInfo" },
                  { 0, 1, "allNotesOff" },
                  { 1, 0, "setHostBpm" },
                  { 4, 0, "getStringWidth" },
                  { 3, 0, "getComplexDataReference" },
                  { 2, 0, "getQuarterBeatsForMilliSecondsWithTempo" } };

    for (const auto& s : slots)
        EXPECT_EQ (engine.getFunctionName (s.args, s.slot).toString(), s.name);
}

TEST_F (ScriptingApiEngineTest, AQuestionAnsweredCancelCallsBackWithFalseOnTheScriptingThread)
{
    // Both variables start at -1, which means the callback has not run. The callback sets thread
    // last, so once thread has changed, answer is set too.
    execute ("var answer = -1; var thread = -1;"
             "Engine.showYesNoWindow('Title', 'Message', function(ok) { answer = ok; thread = Probe.thread(); });");

    ASSERT_TRUE (runMessageLoopUntil ([this] { return (int) run ("thread") != -1; }));
    EXPECT_EQ (desktop->questions, juce::StringArray ("Title"));
    EXPECT_FALSE ((bool) run ("answer"));
    // The check above would also pass for 0 or undefined; the callback has to receive a real bool.
    EXPECT_TRUE (run ("answer").isBool());
    EXPECT_EQ ((int) run ("thread"), (int) KillStateTypes::ScriptingThread);
}

TEST_F (ScriptingApiEngineTest, AnAnswerForARecompiledScriptIsDropped)
{
    execute ("Engine.showYesNoWindow('Title', 'Message', function(ok) { Globals.late = 1; });");
    module.rebuildEngine(); // before the message thread showed the question

    // The result of this wait is left unchecked: the test does not demand that the question is
    // still shown, only that its answer never reaches a script.
    runMessageLoopUntil ([this] { return !desktop->questions.isEmpty(); });
    // Gives a late answer another 100 ms to arrive before the checks look for its effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // With no job left in the pool, nothing can still set the global after the next check has
    // passed.
    EXPECT_EQ (mc.getJavascriptThreadPool().getNumPendingJobs(), 0);
    // The Globals object belongs to the host and not to the script engine, so a callback of the
    // old engine would leave its mark here even after the rebuild.
    EXPECT_FALSE (mc.host()->getScriptCompileBroadcaster().getGlobalVariableObject()->hasProperty ("late"));
}

TEST_F (ScriptingApiEngineTest, WindowsWaitUntilTheHostsStateRestoreIsOver)
{
    auto& ksh = mc.getKillStateHandler();
    ksh.setStateLoadInProgress (true);
    execute ("Engine.showMessageBox('Restored', 'text', 0);");

    // The loop runs for a quarter of a second with the restore still on, so an empty list means
    // the window is held back and not merely slow.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_TRUE (desktop->questions.isEmpty());

    ksh.setStateLoadInProgress (false);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return !desktop->questions.isEmpty(); }));
    EXPECT_EQ (desktop->questions, juce::StringArray ("Restored"));
}

TEST_F (ScriptingApiEngineTest, OnlyWebAddressesAreOpened)
{
    // The accepted address comes first. The wait below ends with it, and the longer run of the
    // message loop after that gives the other three their chance to show up.
    execute ("Engine.openWebsite('https://example.com/a'); Engine.openWebsite('file:///etc/passwd');"
             "Engine.openWebsite('javascript:alert(1)'); Engine.openWebsite('');");

    ASSERT_TRUE (runMessageLoopUntil ([this] { return !desktop->opened.isEmpty(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_EQ (desktop->opened, juce::StringArray ("https://example.com/a"));

    EXPECT_TRUE (mc.drainConsole().isEmpty()) << "the refused addresses show nothing";
}

TEST_F (ScriptingApiEngineTest, AFactoryPresetsRelativeNameReachesThePresetHandler)
{
    auto& handler = mc.getUserPresetHandler();
    const auto factory = presetFolder.getFile().getChildFile ("FACTORY/FACTORY.preset");

    // The name works with and without the extension, and both forms lead to the same file.
    for (const auto* name : { "FACTORY/FACTORY", "FACTORY/FACTORY.preset" })
    {
        const auto loadsBefore = handler.getNumLoadsApplied();
        // Without this reset the second round could pass on the file that the first one loaded.
        handler.setCurrentlyLoadedFile ({});
        execute (juce::String ("Engine.loadUserPreset('") + name + "');");

        // No message loop runs between the call and these checks, so the load has to be finished
        // when loadUserPreset() returns. The counter shows that it happened exactly once.
        EXPECT_EQ (handler.getCurrentlyLoadedFile(), factory) << name;
        EXPECT_EQ (handler.getNumLoadsApplied(), loadsBefore + 1) << name;
        EXPECT_EQ (run ("Engine.getCurrentUserPresetName()").toString(), "FACTORY");
    }
}

// The list keeps the order of the folder search: nothing sorts it.
TEST_F (ScriptingApiEngineTest, TheUserPresetListKeepsTheFolderSearchOrder)
{
    const auto folder = presetFolder.getFile();

    // Padding gives P00 to P11, so sorting by name and by number is the same. P2 would otherwise
    // sort after P10.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE (folder.getChildFile ("Bank/P" + juce::String (i).paddedLeft ('0', 2) + ".preset").create());

    juce::StringArray expected;

    // The expected list comes from the same kind of folder search, with each path made relative
    // and cut before ".preset", as in Bank/P03.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.preset"))
        expected.add (f.getRelativePathFrom (folder).upToFirstOccurrenceOf (".preset", false, false));

    auto sorted = expected;
    sorted.sort (false);
    // If the search happens to return sorted names, a list that was sorted by mistake would look
    // the same, and the test could prove nothing.
    if (expected == sorted)
        GTEST_SKIP() << "this file system's folder search gives sorted names";

    EXPECT_EQ (run ("Engine.getUserPresetList().join('|')").toString(), expected.joinIntoString ("|"));
}

// A name the preset handler refuses is refused by its save, which runs later: the call itself
// reports nothing.
// A later save replaces a pending one: the refusal of the first name must not wait for its save.
TEST_F (ScriptingApiEngineTest, ARefusedNameIsReportedAtTheCallAlsoWhenAnotherSaveFollows)
{
    mc.drainConsole();
    execute ("Engine.saveUserPreset('Bank/ /x'); Engine.saveUserPreset('Kept');");
    // This is checked before the message loop runs, so the report comes from the call itself and
    // not from the delayed save.
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("|").contains ("\"Bank/ /x\" is no user preset name"));

    // The save is delayed; this gives it time to write the second, valid name.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    EXPECT_TRUE (presetFolder.getFile().getChildFile ("Kept.preset").existsAsFile());
}

TEST_F (ScriptingApiEngineTest, PresetNamesThatLeaveTheFolderLoadAndWriteNothing)
{
    auto& handler = mc.getUserPresetHandler();
    // The file really exists beside the preset folder, so a load that followed "../x" would find
    // it and raise the load counter checked below.
    const auto outside = presetFolder.getFile().getParentDirectory().getChildFile ("x.preset");
    outside.replaceWithText ("<Preset/>");

    // The valid name comes last, to show that the refused ones before it do not stop a later save.
    execute ("Engine.loadUserPreset('../x'); Engine.saveUserPreset('../escaped'); Engine.saveUserPreset('Kept');");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    // Saving makes the new preset the current file but does not count as a load, so the counter
    // stays at 0.
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), presetFolder.getFile().getChildFile ("Kept.preset"));
    EXPECT_EQ (handler.getNumLoadsApplied(), 0);
    EXPECT_FALSE (presetFolder.getFile().getParentDirectory().getChildFile ("escaped.preset").exists());
    EXPECT_TRUE (presetFolder.getFile().getChildFile ("Kept.preset").existsAsFile());
    // The missing preset goes to the error report; the preset handler's refusal is shown.
    const auto console = mc.drainConsole();
    EXPECT_FALSE (console.joinIntoString ("|").contains ("doesn't exist"));
    EXPECT_TRUE (console.contains (
        "1:The user preset name \"../escaped\" leads outside the user preset folder: nothing was saved"));
    // The handler refuses such a name itself and returns a failure, also when it is called
    // directly and not through Engine.
    EXPECT_TRUE (handler.savePreset ("../../escaped").failed());

    outside.deleteFile();
}

TEST (ScriptingApiEngine, PresetNamesComeFromEitherKindOfPath)
{
    // The name starts after the last slash or backslash, and one extension is removed from it.
    // "Odd.preset.preset" keeps its first ".preset", and the point in the folder "a.b" does not
    // count.
    const std::pair<const char*, const char*> cases[] = {
        { "/home/u/User Presets/Warm.preset", "Warm" },
        { "C:\\Presets\\Bank\\Warm.preset", "Warm" },
        { "/presets/NoExtension", "NoExtension" },
        { "Odd.preset.preset", "Odd.preset" },
        { "/a.b/Plain", "Plain" },
        { "", "" },
        // A point at the start of the name is the extension's too.
        { "/presets/.preset", "" },
        { "C:\\Presets\\.hidden", "" },
    };

    for (const auto& [path, name] : cases)
        EXPECT_EQ (Engine::getPresetNameFromPath (path), name) << path;
}

TEST (ScriptingApiEngine, TheBuildDateIsDayMonthYearOnEveryDay)
{
    // The compiler's form is month, day, year. A text without that content comes back unchanged,
    // as the rows with question marks and with no text at all show.
    const std::pair<const char*, const char*> cases[] = {
        { "Jan  2 2027", "2 Jan 2027" }, // the compiler pads a one-digit day with a space
        { "Dec 28 2026", "28 Dec 2026" },
        { "??? ?? ????", "??? ?? ????" },
        { "", "" },
    };

    for (const auto& [compilerDate, shown] : cases)
        EXPECT_EQ (Engine::getBuildDateFromCompilerDate (compilerDate), shown) << compilerDate;

    // The project's own date has the same form as a two-digit day's.
    const auto tokens = juce::StringArray::fromTokens (Engine::getBuildDateFromCompilerDate (__DATE__), " ", "");
    // fromTokens() keeps empty tokens, so a padding space left in front of a one-digit day would
    // make four tokens instead of three.
    ASSERT_EQ (tokens.size(), 3);
    EXPECT_GT (tokens[0].getIntValue(), 0);
    EXPECT_EQ (tokens[1].length(), 3);
}

TEST (ScriptedEngineSettings, TheMinimumSampleRateChoosesAPowerOfTwoUpToEight)
{
    // The factor follows from minimum divided by host rate: 144000 / 48000 is 3 and gives 4, while
    // 200000 / 44100 is about 4.5 and gives 4 as well, so the ratio is not always taken up to the
    // next power. 1e6 / 48000 is about 20.8 and stops at 8. A minimum below the host rate, or a
    // host rate of 0, gives 1.
    const struct
    {
        double minimum, hostRate;
        int factor;
    } cases[] = { { 96000, 48000, 2 }, { 144000, 48000, 4 }, { 384000, 48000, 8 }, { 1e6, 48000, 8 },
                  { 44100, 48000, 1 }, { 96000, 0, 1 },      { 200000, 44100, 4 } };

    for (const auto& c : cases)
        EXPECT_EQ (ScriptedEngineSettings::computeOversamplingFactor (c.minimum, c.hostRate), c.factor) << c.minimum;

    ScriptedEngineSettings s;
    // The return value tells whether the oversampling factor changed, here from 1 to 8.
    EXPECT_TRUE (s.setMinimumSampleRate (1e6, 48000));
    // The getter gives the rate really reached, 8 * 48000 = 384000, and not the 1e6 that was asked
    // for.
    EXPECT_EQ (s.getMinimumSampleRate(), 384000.0);
    EXPECT_FALSE (s.setMinimumSampleRate (500000, 48000)); // still 8
    EXPECT_TRUE (s.setMinimumSampleRate (0, 0));           // back to 1
    // Without a host rate the getter gives 1.0 and not 0.
    EXPECT_EQ (s.getMinimumSampleRate(), 1.0);
    EXPECT_EQ (s.getOversamplingFactor(), 1);
}

TEST_F (ScriptingApiEngineTest, SettingsAreClampedAndOverlayMessagesStayCritical)
{
    // The block size is held between 16 and 512: 8 is raised to the lower limit, and 4096 further
    // down is cut to the upper one.
    execute ("Engine.setMaximumBlockSize(8);");
    EXPECT_EQ (mc.getMaximumBlockSize(), 16);
    execute ("Engine.setMaximumBlockSize(4096);");
    EXPECT_EQ (mc.getMaximumBlockSize(), 512);

    // Keys run from 0 to 127. The calls for 128 and -1 lie just outside on either side and must
    // neither fail the script nor colour a key such as 61.
    execute ("Engine.setKeyColour(60, 0xFF112233); Engine.setKeyColour(128, 5); Engine.setKeyColour(-1, 5);");
    EXPECT_EQ (mc.getKeyboardState().getColourForSingleKey (60).getARGB(), 0xFF112233u);
    EXPECT_FALSE (mc.getKeyboardState().isColourDefinedForKey (61));
    auto& settings = mc.host()->getScriptedEngineSettings();

    // The second message is an ordinary one. It must replace neither the state nor the text of the
    // critical message shown before it.
    execute ("Engine.showErrorMessage('broken', true); Engine.showMessage('later');");
    EXPECT_EQ (mc.host()->getOverlayMessageBroadcaster().getCurrentOverlayState(),
               (int) OverlayMessageBroadcaster::CriticalCustomErrorMessage);
    EXPECT_EQ (mc.host()->getOverlayMessageBroadcaster().getOverlayTextMessage(), "broken");

    // The call leaves a request in the engine settings, which is taken from there; no audio block
    // has to run for this check.
    execute ("Engine.allNotesOff();");
    EXPECT_TRUE (settings.consumeAllNotesOffRequest());
}

// The meters of a script: channel 0 is the left one, every other number the right one.
TEST_F (ScriptingApiEngineTest, MasterPeakLevelsGiveTheRightChannelForEveryNumberButZero)
{
    mc.controller()->prepareToPlay (44100.0, 256);
    juce::AudioSampleBuffer buffer (2, 256);
    buffer.clear();
    // The two channels get different peaks, so a swapped or doubled channel cannot go unnoticed.
    buffer.setSample (0, 10, 0.5f);
    buffer.setSample (1, 10, 0.25f);
    juce::MidiBuffer midi;
    mc.controller()->getHostBlockSplitter().processBlock (buffer, midi);

    // The expected values are read from the controller instead of being written as 0.5 and 0.25,
    // so the test does not depend on what the processing does to the level. The two assertions
    // below make sure that the values can tell the channels apart.
    const auto left = (double) mc.controller()->getMainPeakLevel (0);
    const auto right = (double) mc.controller()->getMainPeakLevel (1);
    ASSERT_GT (right, 0.0);
    ASSERT_NE (left, right);

    EXPECT_EQ ((double) run ("Engine.getMasterPeakLevel(0)"), left);

    // 5 and -1 are no channels of a stereo output, yet they give the right level like 1 does.
    for (auto* channel : { "1", "5", "-1" })
        EXPECT_EQ ((double) run (juce::String ("Engine.getMasterPeakLevel(") + channel + ")"), right) << channel;
}

TEST_F (ScriptingApiEngineTest, IsMpeEnabledFollowsTheMpeSwitch)
{
    auto* automation = mc.host()->getMidiAutomationHandler();
    ASSERT_NE (automation, nullptr);
    auto& mpe = automation->getMPEData();

    // The last round switches back from true, so an answer that sticks once MPE was on would fail.
    for (const bool on : { false, true, false })
    {
        mpe.setMpeMode (on);
        const auto answer = run ("Engine.isMpeEnabled()");
        EXPECT_TRUE (answer.isBool());
        EXPECT_EQ ((bool) answer, on);
    }
}

TEST_F (ScriptingApiEngineTest, DataMethodsGiveTheirResultsAndShowOnlyRefusedInput)
{
    // Each row is a call, its result and its console output. A search gives each match followed by
    // its groups, so 'a1b2' yields "a1", "a", "1" and then "b2", "b", "2". The pattern 'x*'
    // matches the empty text at positions 0, 1 and 2 of 'ab', hence three empty strings. Broken
    // patterns and unreadable data give no result and stay silent; the pattern that backtracks too
    // much is the one that is reported.
    const struct
    {
        const char* call;
        const char* json;   // the result as JSON; "undefined" for none
        const char* report; // only refused unsafe input reaches the console
    } cases[] = {
        { "Engine.getRegexMatches('a1b2', '([a-z])([0-9])')", R"(["a1", "a", "1", "b2", "b", "2"])", "" },
        { "Engine.getRegexMatches('abc', 'x')", "undefined", "" },
        { "Engine.getRegexMatches('abc', '(')", "undefined", "" },
        { "Engine.getRegexMatches('ab', 'x*')", R"(["", "", ""])", "" },
        { "Engine.matchesRegex('xbx', 'b')", "true", "" },
        { "Engine.matchesRegex('xbx', '(')", "false", "" },
        { "Engine.matchesRegex('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab', '^(a+)+$')", "false",
          "1:matchesRegex: the pattern needs too much work on this text" },
        { "Engine.uncompressJSON('garbage')", "undefined", "" },
        { "Engine.uncompressJSON('999999999.AAAA')", "undefined", "" },
        { "Engine.decodeBase64ValueTree('12.nonsense')", R"("")", "" },
        { "Engine.isControllerUsedByAutomation(74)", "-1", "" },
        { "Engine.isControllerUsedByAutomation([1, 74])", "-1", "" },
        { "Engine.getExpansionList()", "[]", "" },
        { "Engine.getComplexDataReference('Table', 'Nope', 0)", "undefined", "" },
        { "Engine.getProjectInfo().ProjectName + Engine.getProjectInfo().ProjectVersion", R"("Orvallis1.0.1")", "" },
        { "Engine.getProjectInfo().Company + Engine.getProjectInfo().VEZUBuild", R"("Quorvane4.1.0")", "" },
        { "Engine.getProjectInfo() == Engine.getProjectInfo()", "false", "" },
        { "Engine.getProjectInfo().BuildDate.split(' ').length", "3", "" },
        { "Engine.getSystemStats().NumCpus > 0 && Engine.getSystemStats().OperatingSystem64Bit", "true", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        mc.drainConsole();
        // Both steps empty what the previous row has left, so that a report is counted for its own
        // call.
        mc.consoleLines().clear();
        const auto result = run (c.call);
        // Undefined and void both mean "no result" and are written as one word before the JSON
        // texts are compared.
        EXPECT_EQ (result.isUndefined() || result.isVoid() ? juce::String ("undefined")
                                                           : juce::JSON::toString (result, true),
                   c.json);
        const auto console = mc.drainConsole();
        EXPECT_EQ (console.joinIntoString ("|"), c.report);
    }

    // The properties are copied here. The object they come from is held by the temporary result of
    // run(), which is gone after this line.
    const auto keys = run ("Engine.getSystemStats()").getDynamicObject()->getProperties();
    EXPECT_EQ (keys.size(), 15);
    EXPECT_TRUE (keys.contains ("CpuVendor") && keys.contains ("MemorySizeInMegabytes") &&
                 keys.contains ("isDarkMode"));
    EXPECT_EQ (run ("Engine.getProjectInfo().BuildDate").toString(), Engine::getBuildDateFromCompilerDate (__DATE__));
}

TEST_F (ScriptingApiEngineTest, ALongRegularExpressionSearchEndsAtTheScriptsTimeLimit)
{
    // Far more work than the limit allows: the call itself ends the script, as a loop would.
    module.getScriptEngine()->setMaximumExecutionTime (0.02);
    // Ten doublings turn 10 characters into 10240. The text holds no digit, so the search scans to
    // the end from each start position, roughly 10240 * 10240 / 2 or 52 million steps. The four
    // backslashes become two in the script and one in the pattern.
    const auto r = module.getScriptEngine()->execute ("var text = 'aaaaaaaaaa';\n" +
                                                      juce::String::repeatedString ("text = text + text;\n", 10) +
                                                      "var m = Engine.getRegexMatches(text, '(\\\\w)*?\\\\d');\n");
    EXPECT_TRUE (r.getErrorMessage().contains ("Execution timeout")) << r.getErrorMessage();
}

TEST_F (ScriptingApiEngineTest, CompressedJsonComesBackEqualAndStoredTreesDecodeInEachForm)
{
    execute ("var v = {a: 0.123456789012345, b: [1, 'x', {c: -2}], d: 'text'};"
             "var back = Engine.uncompressJSON(Engine.compressJSON(v));");
    // Fifteen decimal places are compared, so a number shortened on the way through the
    // compression would show.
    EXPECT_EQ (juce::JSON::toString (run ("back"), true, 15), juce::JSON::toString (run ("v"), true, 15));

    juce::ValueTree tree ("Tree");
    tree.setProperty ("a", 1, nullptr);
    tree.appendChild (juce::ValueTree ("Child"), nullptr);

    // Two more stored forms of the same tree: compressed without a dictionary, and the plain
    // stream of the ValueTree.
    juce::MemoryBlock zstdForm, rawForm;
    ASSERT_TRUE (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (tree, zstdForm).wasOk());
    juce::MemoryOutputStream out (rawForm, false);
    tree.writeToStream (out);
    // The stream reserves more memory than it has written. flush() cuts the block to the real
    // size; without it the encoded text could end in surplus bytes.
    out.flush();

    // The decoder is not told which form it gets, so it has to recognise each one from the data
    // and give the same XML.
    for (const auto& form : { ValueTreeConverters::convertValueTreeToBase64 (tree), zstdForm.toBase64Encoding(),
                              rawForm.toBase64Encoding() })
    {
        const auto xml = run ("Engine.decodeBase64ValueTree('" + form + "')").toString();
        EXPECT_TRUE (xml.startsWith ("<?xml")) << xml;
        EXPECT_TRUE (xml.contains ("<Tree a=\"1\">")) << xml;
        EXPECT_TRUE (xml.contains ("<Child/>")) << xml;
    }

    // A stored number that is no finite number has no text form: it reads as 0.
    juce::ValueTree odd ("Tree");
    // These two values go through the plain stream, which stores the double itself, so they really
    // reach the decoder.
    odd.setProperty ("a", std::numeric_limits<double>::quiet_NaN(), nullptr);
    odd.setProperty ("b", std::numeric_limits<double>::infinity(), nullptr);
    juce::MemoryBlock oddForm;
    juce::MemoryOutputStream oddOut (oddForm, false);
    odd.writeToStream (oddOut);
    oddOut.flush();
    const auto xml = run ("Engine.decodeBase64ValueTree('" + oddForm.toBase64Encoding() + "')").toString();
    EXPECT_TRUE (xml.contains ("<Tree a=\"0.0\" b=\"0.0\"/>")) << xml;
}

TEST_F (ScriptingApiEngineTest, JsonFilesAreWrittenInThePresetFolderOnlyForObjects)
{
    const auto folder = presetFolder.getFile();
    // An array and an object are written, and the missing folder "sub" is made on the way. A bare
    // number is not written at all.
    execute ("Engine.dumpAsJSON([1, 2.5], 'list.json'); Engine.dumpAsJSON({a: 'b'}, 'sub/object.json');"
             "Engine.dumpAsJSON(5, 'five.json');");

    EXPECT_EQ (folder.getChildFile ("list.json").loadFileAsString(), "[\n  1,\n  2.5\n]");
    EXPECT_TRUE (folder.getChildFile ("sub/object.json").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("five.json").exists());
    EXPECT_TRUE (mc.drainConsole().isEmpty()) << "the refused number shows nothing";

    EXPECT_EQ (juce::JSON::toString (run ("Engine.loadFromJSON('list.json')"), true), "[1, 2.5]");
    EXPECT_EQ (run ("Engine.loadFromJSON('sub/object.json').a").toString(), "b");

    folder.getChildFile ("broken.json").replaceWithText ("{ not json");

    // In turn a folder, a file that does not exist, a file with broken content and no name at all:
    // each gives no value instead of a script error.
    for (const auto* name : { "sub", "missing.json", "broken.json", "" })
        EXPECT_TRUE (run (juce::String ("Engine.loadFromJSON('") + name + "')").isVoid()) << name;

    // A target that cannot be written stays as it was, and nothing is reported.
    mc.drainConsole();
    // "sub" is a folder by now, so the file cannot be written in its place. The folder and its
    // content must survive the attempt.
    execute ("Engine.dumpAsJSON([3], 'sub');");
    EXPECT_TRUE (folder.getChildFile ("sub").isDirectory());
    EXPECT_TRUE (folder.getChildFile ("sub/object.json").existsAsFile());
    EXPECT_EQ (mc.drainConsole().joinIntoString ("|"), "");
}

// A name with "../" once wrote wherever it led, as preset names no longer do.
TEST_F (ScriptingApiEngineTest, JsonFileNamesThatClimbOutOfThePresetFolderAreRefused)
{
    const auto folder = presetFolder.getFile();
    const auto outside = folder.getSiblingFile ("outside.json");
    // Removes what an interrupted earlier run may have left, since the loop checks that the file
    // does not exist.
    outside.deleteFile();

    // The second name first goes down one level and then up two, so it ends at the same place as
    // the first. Looking at the start of the name would not be enough to notice it.
    for (const auto* name : { "../outside.json", "sub/../../outside.json" })
    {
        SCOPED_TRACE (name);
        mc.consoleLines().clear();
        execute (juce::String ("Engine.dumpAsJSON([1], '") + name + "');");
        EXPECT_FALSE (outside.exists());
        EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains (
            juce::String ("The file name \"") + name + "\" leads outside the user preset folder: nothing was done"));
    }

    // The file now exists and holds valid JSON, so the missing value below can come only from the
    // refusal of the name.
    ASSERT_TRUE (outside.replaceWithText ("[1]"));
    EXPECT_TRUE (run ("Engine.loadFromJSON('../outside.json')").isVoid());
    outside.deleteFile();

    // ".." is allowed as long as the resolved path stays in the folder: this name leads to
    // inside.json in the preset folder itself.
    execute ("Engine.dumpAsJSON([2], 'sub/../inside.json');");
    EXPECT_EQ (folder.getChildFile ("inside.json").loadFileAsString(), "[\n  2\n]");
}

// JSON nested past the reader's limit once overflowed the stack.
TEST_F (ScriptingApiEngineTest, JsonNestedTooDeeplyIsRefusedWithAReport)
{
    const auto deep = juce::String::repeatedString ("[", 100000);
    presetFolder.getFile().getChildFile ("deep.json").replaceWithText (deep);

    mc.consoleLines().clear();
    // The text is one line of opening brackets, so the column equals the depth. 256 levels are
    // allowed, and the bracket at column 257 is the first one refused.
    EXPECT_TRUE (run ("Engine.loadFromJSON('deep.json')").isVoid());
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains (
        "deep.json: line 1, column 257: the JSON nests deeper than 256 levels"));

    // The same text compressed, as a stored value would be.
    juce::MemoryBlock packed;
    ASSERT_TRUE (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (deep, packed).wasOk());
    mc.consoleLines().clear();
    EXPECT_TRUE (run ("Engine.uncompressJSON('" + packed.toBase64Encoding() + "')").isVoid());
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains (
        "Engine.uncompressJSON: line 1, column 257: the JSON nests deeper than 256 levels"));
}

// An undo of another kind of transaction waits for the message thread and is dropped when the
// module that asked for it went meanwhile.
TEST_F (ScriptingApiEngineTest, AnUndoPostedByAModuleThatWentIsDropped)
{
    // Counts how often it is undone. perform() has to return true, or the undo manager would not
    // keep the step.
    struct Step final : juce::UndoableAction
    {
        explicit Step (int& n) : undone (n) {}
        bool perform() override { return true; }
        bool undo() override { return ++undone, true; }
        // Refers to the counter of one round of the loop below. A step left in the history must
        // not be undone after its round; clearUndoHistory() drops it at the start of the next.
        int& undone;
    };

    auto& um = *mc.host()->getControlUndoManager();

    // The round that keeps the module shows that the posted undo does arrive. Without it, a count
    // of 0 in the other round could simply mean that undo does nothing.
    for (const bool deleteFirst : { true, false })
    {
        SCOPED_TRACE (deleteFirst ? "module deleted" : "module kept");
        um.clearUndoHistory();
        int undone = 0;
        // The name makes this a transaction that no script started, so Engine.undo() posts it to
        // the message thread instead of undoing it at once.
        um.beginNewTransaction ("Knob");
        um.perform (new Step (undone));

        auto asker = std::make_unique<ScriptTestModule> (mc.controller());
        asker->onRegister = [&] (VezuJavascriptEngine& e) { e.registerApiClass (new Engine (asker.get())); };
        asker->rebuildEngine();
        ASSERT_TRUE (asker->getScriptEngine()->execute ("Engine.undo();").wasOk());

        // The message loop has not run since the script asked, so the undo is still waiting when
        // the module goes.
        if (deleteFirst)
            asker.reset();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (undone, deleteFirst ? 0 : 1);
        // When the request was dropped, the step is still in the history and can be undone.
        EXPECT_EQ (um.canUndo(), deleteFirst);
    }
}

TEST_F (ScriptingApiEngineTest, ScriptUndoActionsRunOnTheScriptingThreadAndFailuresAreReported)
{
    auto& um = *mc.host()->getControlUndoManager();
    um.clearUndoHistory();

    // While audio runs, jobs from the message thread go to the scripting thread.
    SimulatedAudioThread audio (*mc.host());
    audio.render (1);

    // Runs the code as a scripting-thread job and waits for it.
    const auto onScriptingThread = [this] (const juce::String& code)
    {
        // Both values are shared with the job, not taken from this stack frame: if the wait gives
        // up, a job that runs later still writes to valid memory.
        auto done = std::make_shared<std::atomic<bool>> (false);
        auto error = std::make_shared<juce::String>();
        mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, &module,
                                             [code, done, error] (JavascriptProcessor* p)
                                             {
                                                 *error = p->getScriptEngine()->execute (code).getErrorMessage();
                                                 // This must come after the error text is stored,
                                                 // because the waiting thread reads the text once it
                                                 // sees true.
                                                 done->store (true);
                                                 return juce::Result::ok();
                                             });
        EXPECT_TRUE (runMessageLoopUntil ([done] { return done->load(); }));
        EXPECT_EQ (*error, "") << code;
        return done->load();
    };

    // f notes its argument and its thread at each call. The thread list thus grows with calls of f
    // alone, while calls also receives marks from the scripts below.
    execute ("var calls = []; var threads = []; var ok = false;"
             "function f(isUndo) { calls.push(isUndo); threads.push(Probe.thread()); }");

    // The action runs at once with isUndo false, before performUndoAction() returns, so false
    // stands before the returned true.
    ASSERT_TRUE (onScriptingThread ("ok = Engine.performUndoAction({}, f); calls.push(ok);"));
    EXPECT_EQ (juce::JSON::toString (run ("calls"), true), "[false, true]");
    EXPECT_EQ (um.getUndoDescription(), "%SCRIPT_TRANSACTION%");

    // A script transaction is undone where the script runs: before undo() returns.
    ASSERT_TRUE (onScriptingThread ("Engine.undo(); calls.push('after undo');"));
    EXPECT_EQ (juce::JSON::toString (run ("calls"), true), R"([false, true, true, "after undo"])");

    // Redone from the message thread, the function is queued for the scripting thread. The
    // script's state is only read there while it may still run.
    um.redo();
    // Reads the length of calls through a job on the scripting thread, and gives -1 if the job did
    // not finish in time.
    const auto numCallsOnScriptingThread = [this]
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        auto n = std::make_shared<int> (-1);
        mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, &module,
                                             [done, n] (JavascriptProcessor* p)
                                             {
                                                 *n = (int) p->getScriptEngine()->evaluate ("calls.length");
                                                 done->store (true);
                                                 return juce::Result::ok();
                                             });
        runMessageLoopUntil ([done] { return done->load(); });
        return done->load() ? *n : -1;
    };
    int numCalls = -1;
    // The redo was only queued, so the length is asked again until the fifth entry is there, at
    // most 500 times.
    for (int i = 0; i < 500 && numCalls != 5; ++i)
        numCalls = numCallsOnScriptingThread();
    ASSERT_EQ (numCalls, 5);
    // A redo calls the function with false, just like the first run.
    EXPECT_EQ (juce::JSON::toString (run ("calls[4]"), true), "false");
    // One entry each for the first run, the undo and the redo: all three ran on the scripting
    // thread, although the redo was asked for on the message thread.
    EXPECT_EQ (juce::JSON::toString (run ("threads"), true),
               "[" + juce::String ((int) KillStateTypes::ScriptingThread) + ", " +
                   juce::String ((int) KillStateTypes::ScriptingThread) + ", " +
                   juce::String ((int) KillStateTypes::ScriptingThread) + "]");

    // Clearing from inside an undo leaves the history, quietly; a failing undo function is
    // reported (a script error) and the undo manager goes on.
    mc.drainConsole();
    // The function asks for the clear while its own undo is still running. The step must survive
    // this, so that it can be redone.
    ASSERT_TRUE (
        onScriptingThread ("Engine.performUndoAction({}, function(isUndo) { if (isUndo) Engine.clearUndoHistory(); });"
                           "Engine.undo();"));
    EXPECT_TRUE (um.canRedo());
    EXPECT_TRUE (mc.drainConsole().isEmpty()) << "the refused clear shows nothing";

    // The last push shows that the error inside the undo function does not end the script that
    // called undo().
    ASSERT_TRUE (onScriptingThread ("Engine.performUndoAction({}, function(isUndo) { if (isUndo) undefinedName(); });"
                                    "Engine.undo(); calls.push('went on');"));
    EXPECT_EQ (run ("calls[calls.length - 1]").toString(), "went on");
    EXPECT_FALSE (mc.drainConsole().isEmpty());

    // A step whose function fails is kept out of the history, as a thrown error would keep it:
    // nothing undoes or redoes it later.
    um.clearUndoHistory();
    ASSERT_TRUE (onScriptingThread ("ok = Engine.performUndoAction({}, function(isUndo) { undefinedName(); });"));
    EXPECT_FALSE ((bool) run ("ok"));
    EXPECT_FALSE (um.canUndo());
    EXPECT_FALSE (mc.drainConsole().isEmpty()) << "the failure is reported";

    // A function of a replaced engine is gone: the action does nothing and the manager drops it.
    onScriptingThread ("Engine.performUndoAction({}, function(isUndo) { Globals.undone = isUndo; });");
    module.rebuildEngine();
    um.undo();
    const auto undone = mc.host()->getScriptCompileBroadcaster().getGlobalVariableObject()->getProperty ("undone");
    EXPECT_TRUE (undone.isBool() && !(bool) undone); // done, never undone
    EXPECT_FALSE (um.canUndo());
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{

// The handler offers its two callbacks to the debugger as child elements in a fixed order, pre at
// index 0 and post at index 1. A callback that was never set still takes its place, as an empty
// entry.
TEST_F (ScriptingApiEngineTest, TheUserPresetHandlerShowsItsPreAndPostCallbacksToTheDebugger)
{
    execute ("const var h = Engine.createUserPresetHandler();\n"
             "h.setPreCallback(function(presetData) {});");

    // The raw pointer outlives the temporary result of run() because the script's constant h keeps
    // the object alive.
    auto* d = dynamic_cast<DebugableObjectBase*> (run ("h").getObject());
    ASSERT_NE (d, nullptr);
    ASSERT_EQ (d->getNumChildElements(), 2);

    auto pre = d->getChildElement (0);
    ASSERT_NE (pre, nullptr);
    EXPECT_EQ (pre->getTextForName(), "%PARENT%.preCallback");
    EXPECT_EQ (pre->getType(), 5) << "a callback entry for the live function";

    auto post = d->getChildElement (1);
    ASSERT_NE (post, nullptr);
    EXPECT_EQ (post->getType(), 2) << "an empty entry: no post callback was set";
    // An index past the last child gives nullptr, which lets a caller notice the end.
    EXPECT_EQ (d->getChildElement (2), nullptr);
}

TEST_F (ScriptingApiEngineTest, TheSystemTimeGivesAZoneWestOfUtcAMinusSign)
{
    // The text is copied at once, since the pointer from getenv() may no longer be valid after
    // setenv(). An unset and an empty variable both become an empty text and are restored as
    // unset.
    const auto* previous = std::getenv ("TZ");
    const juce::String saved = previous != nullptr ? previous : "";

    // Half an hour west of UTC: the hours are 0, the sign must still be there.
    setenv ("TZ", "XYZ+0:30", 1);
    tzset();
    const auto withDividers = run ("Engine.getSystemTime(true)").toString();
    const auto without = run ("Engine.getSystemTime(false)").toString();

    // The zone belongs to the whole process, so it is put back before the checks and does not
    // affect other tests.
    if (saved.isEmpty())
        unsetenv ("TZ");
    else
        setenv ("TZ", saved.toRawUTF8(), 1);

    tzset();

    EXPECT_TRUE (withDividers.endsWith ("-00:30")) << withDividers;
    EXPECT_TRUE (without.endsWith ("-0030")) << without;
    // 29 characters are 10 for the date, 1 for the T, 8 for the time, 4 for the milliseconds with
    // their point and 6 for the zone.
    EXPECT_EQ (withDividers.length(), 29) << withDividers;
}

} // namespace vezu::test
