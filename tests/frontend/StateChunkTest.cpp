// The host state chunk: what a save carries back through a restore into another instance, and
// the chunks and values a restore refuses.

#include "FrontendTestSupport.h"

#include "engine/userpresets/UserPresetHandler.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/content/ScriptingContent.h"

namespace
{

using namespace vezu;

// Saves processor state as a chunk, restores it into the same or another instance, and compares
// either the chunk saved afterwards or the values the processor reports. The helpers turn a
// processor into bytes, bytes into a tree and a tree back into bytes, so a test can edit a saved
// state or build one from nothing. Later tests replace the interface script to connect macros and
// follow them through a restore. Each test declares its settings folder before its processors, so
// the folder is deleted only after they are gone.
struct PresetFolder
{
    PresetFolder() { folder.createDirectory(); }
    ~PresetFolder() { folder.deleteRecursively(); }

    // The name is chosen while the members are initialised, before the constructor's body creates
    // the folder. Choosing it creates nothing.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvallis-presets", "", false);
};

// The raw bytes, so that two saves can also be compared byte for byte and not only as trees.
juce::MemoryBlock stateChunkStateOf (FrontendProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// Bytes that hold no readable tree give an invalid tree, which has no type, properties or
// children.
juce::ValueTree treeOf (const juce::MemoryBlock& b)
{
    return juce::ValueTree::readFromData (b.getData(), b.getSize());
}

// Takes the same entry point as a host's restore. That call returns nothing, so tests read the
// outcome from getLastStateRestoreResult afterwards.
void stateChunkRestore (FrontendProcessor& p, const juce::ValueTree& v)
{
    juce::MemoryOutputStream out;
    v.writeToStream (out);
    p.setStateInformation (out.getData(), (int) out.getDataSize());
}

} // namespace

TEST (StateChunk, TheWriterOrderAndEveryValueComeBackInASecondInstance)
{
    test::ScopedSettingsFolder settings;
    PresetFolder presets;
    auto a = test::createProductProcessor();
    auto b = test::createProductProcessor();

    // Both instances share one preset folder: the chunk names the preset relative to it, and the
    // second instance must resolve that name to the same file.
    for (auto* p : { a.get(), b.get() })
        p->getUserPresetHandler().setUserPresetFolder (presets.folder);

    // This file is never written. Only its path is saved and restored, and the controls' values
    // don't come from it.
    const auto presetFile = presets.folder.getChildFile ("FACTORY/Warm.preset");
    a->getUserPresetHandler().setCurrentlyLoadedFile (presetFile);
    a->setTempoOverride (96.0);
    // Channels changed the way the channel panel and scripts change them: on the main chain.
    a->getRootChain().setAllChannelsEnabled (false);
    // With every channel off and channel 3 on, the mask is 1 << 3 = 8. Bit 0 stands for all
    // channels and bit n for channel n, so a bit 0 left set would make the mask 9.
    a->getRootChain().setMidiChannelEnabled (3, true);
    a->getMidiAutomationHandler()->getMPEData().setMpeMode (true);

    // The program number is set by editing a saved chunk and restoring it into the same instance.
    // The next save must then write 2 by itself, which shows that a restore keeps the number.
    auto changed = treeOf (stateChunkStateOf (*a));
    changed.setProperty ("Program", 2, nullptr);
    stateChunkRestore (*a, changed);
    ASSERT_TRUE (a->getLastStateRestoreResult().wasOk());

    const auto saved = treeOf (stateChunkStateOf (*a));
    ASSERT_TRUE (saved.hasType ("ControlData"));
    // The path is stored relative to the preset folder and with a forward slash.
    EXPECT_EQ (saved["UserPreset"].toString(), "FACTORY/Warm.preset");
    EXPECT_EQ (saved["Version"].toString(), "1.0.1");
    EXPECT_EQ ((int) saved["Program"], 2);

    // Children in the writer's order: automation, interface values, MPE data.
    juce::StringArray types;
    for (const auto& c : saved)
        types.add (c.getType().toString());
    EXPECT_EQ (types.joinIntoString (","), "MidiAutomation,InterfaceData,MPEData");

    stateChunkRestore (*b, saved);
    ASSERT_TRUE (b->getLastStateRestoreResult().wasOk());
    // Saving the second instance again must give an equivalent tree. The checks after it ask the
    // objects themselves, so a value that is merely carried along without taking effect would
    // still be noticed.
    EXPECT_TRUE (treeOf (stateChunkStateOf (*b)).isEquivalentTo (saved));
    EXPECT_EQ (b->getUserPresetHandler().getCurrentlyLoadedFile(), presetFile);
    EXPECT_EQ (b->getTempoOverride(), 96.0);
    EXPECT_EQ (b->getMidiChannelSetting(), 1 << 3);
    // The setting and the main chain each report the mask, and the restore has to bring both to 8.
    EXPECT_EQ (b->getRootChain().exportChannelsToBits(), 1 << 3);
    EXPECT_TRUE (b->getMidiAutomationHandler()->getMPEData().isMpeEnabled());

    // Missing pieces: the tempo override and MPE data return to their defaults, the channel
    // setting stays.
    stateChunkRestore (*b, juce::ValueTree ("ControlData"));
    EXPECT_EQ (b->getTempoOverride(), -1.0);
    EXPECT_EQ (b->getMidiChannelSetting(), 1 << 3);
    EXPECT_FALSE (b->getMidiAutomationHandler()->getMPEData().isMpeEnabled());
}

// With the editor closed the interface timers are suspended; a restore wakes them for its
// duration (a script's preset pre-callback runs then, and its timers with it) and asks for the
// suspension again after it.
TEST (StateChunk, ARestoreRunsThePresetListenersWithTheInterfaceTimersAwake)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* updater = p->getGlobalUIUpdater();
    // Brings the timers to their state without an editor first. If they were awake already, the
    // listener's finding would say nothing about the restore.
    p->updateSuspendState();
    ASSERT_TRUE (updater->isSuspended()) << "no editor is open";

    struct Listener final : public UserPresetHandler::Listener
    {
        explicit Listener (PooledUIUpdater& u) : updater (u) {}
        void presetChanged (const juce::File&) override {}
        void presetListUpdated() override {}

        // Called with the tree about to be loaded. It records the type and the timers' state at
        // that moment and returns the tree as it came, so the load goes on unchanged.
        juce::ValueTree prePresetLoad (const juce::ValueTree& preset, const juce::File&) override
        {
            seen.add (preset.getType().toString() + (updater.isSuspended() ? " suspended" : " awake"));
            return preset;
        }

        PooledUIUpdater& updater;
        juce::StringArray seen;
    } listener (*updater);

    // The listener lives on this test's stack, so it is removed again right after the restore,
    // before the processor can outlive it.
    p->getUserPresetHandler().addListener (&listener);
    stateChunkRestore (*p, treeOf (stateChunkStateOf (*p)));
    p->getUserPresetHandler().removeListener (&listener);

    ASSERT_TRUE (p->getLastStateRestoreResult().wasOk());
    // The joined text has a single entry, so the restore called the listener exactly once.
    EXPECT_EQ (listener.seen.joinIntoString (","), "ControlData awake");
    EXPECT_FALSE (updater->isSuspended()) << "the suspension comes back later, not at once";

    p->updateSuspendState();
    EXPECT_TRUE (updater->isSuspended()) << "the restore asked for the suspension again";
}

TEST (StateChunk, BytesThatAreNoControlDataTreeChangeNothingAndAreReported)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    // A tempo away from the default of -1 makes the state distinguishable: a refused restore that
    // had already reset the tempo would change the saved bytes.
    p->setTempoOverride (140.0);
    const auto before = stateChunkStateOf (*p);

    juce::MemoryBlock junk (4096);
    // The fixed seed gives the same junk in every run, so a failure can be repeated.
    juce::Random (7).fillBitsRandomly (junk.getData(), junk.getSize());

    juce::MemoryOutputStream otherTree;
    juce::ValueTree ("Preset").writeToStream (otherTree);

    // Three ways to be wrong: bytes without structure, a well-formed tree of another type, and a
    // single byte.
    const juce::MemoryBlock cases[] = { junk, otherTree.getMemoryBlock(), juce::MemoryBlock (1) };

    for (const auto& c : cases)
    {
        p->setStateInformation (c.getData(), (int) c.getSize());
        EXPECT_TRUE (p->getLastStateRestoreResult().failed());
        // The state is compared after every case, so a case that changes something is caught at
        // once and not hidden by the next one.
        EXPECT_EQ (stateChunkStateOf (*p), before);
    }

    // A null pointer with size zero must be reported as a failure too, and not pass as an empty
    // state.
    p->setStateInformation (nullptr, 0);
    EXPECT_TRUE (p->getLastStateRestoreResult().failed());

    // Too long to be ours: refused before it is parsed.
    int program = 0;
    // One byte over the limit, the smallest size that must be refused. The call goes to
    // restoreStateFromChunk directly, which returns its result and takes the program number by
    // reference.
    const juce::MemoryBlock huge (MainController::maxStateChunkSize + 1);
    EXPECT_TRUE (p->restoreStateFromChunk (huge.getData(), huge.getSize(), program).failed());
    EXPECT_EQ (stateChunkStateOf (*p), before);
}

TEST (StateChunk, NonFiniteTemposAndForeignMaskBitsAreNoOverridesAndPresetPathsStayInsideTheFolder)
{
    test::ScopedSettingsFolder settings;
    PresetFolder presets;
    auto p = test::createProductProcessor();
    p->getUserPresetHandler().setUserPresetFolder (presets.folder);

    // One restored tempo and channel mask with the values the processor must report afterwards.
    struct Case
    {
        juce::var tempo;
        double expectedTempo;
        int mask;
        int expectedMask;
    };

    // Non-finite tempos become -1, the value for no override, while finite ones pass as they are,
    // even 1.0e9 and -5. Of a mask, the magnitude's bits 0 to 16 count: (1 << 17) | 4 loses bit 17
    // and leaves 4, which is channel 2, and 0x7fff0000 leaves 0x10000, which is channel 16.
    const Case cases[] = {
        { 120.0, 120.0, 1, 1 },
        { std::numeric_limits<double>::quiet_NaN(), -1.0, (1 << 17) | 4, 4 },
        { std::numeric_limits<double>::infinity(), -1.0, -2, 2 }, // the magnitude: channel 1
        { 90.0, 90.0, -5, 5 },                                    // all channels and channel 2
        { 1.0e9, 1.0e9, 0x7fff0000, 0x10000 },
        { 1500.0, 1500.0, 2, 2 },
        { -5.0, -5.0, 2, 2 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree v ("ControlData");
        v.setProperty ("HostTempo", c.tempo, nullptr);
        v.setProperty ("MidiChannelFilterData", c.mask, nullptr);
        stateChunkRestore (*p, v);
        EXPECT_EQ (p->getTempoOverride(), c.expectedTempo) << c.tempo.toString();
        EXPECT_EQ (p->getMidiChannelSetting(), c.expectedMask) << c.mask;

        // The main chain filters by the same mask.
        auto& chain = p->getRootChain();
        // A channel passes if bit 0 is set or its own bit is. Mask 5 has bits 0 and 2, so all
        // sixteen pass; mask 4 lets only channel 2 through.
        for (int channel = 1; channel <= 16; ++channel)
            EXPECT_EQ (chain.isMidiChannelEnabled (channel),
                       (c.expectedMask & 1) != 0 || (c.expectedMask & (1 << channel)) != 0)
                << c.mask << " " << channel;
    }

    const auto inside = presets.folder.getChildFile ("FACTORY/FACTORY.preset");
    // Each stored text with the file it must give. Paths that climb out of the folder, also by way
    // of a subfolder, absolute paths elsewhere, a drive path and a folder wildcard all give the
    // empty file.
    const std::pair<const char*, juce::File> paths[] = {
        { "FACTORY/FACTORY.preset", inside },
        { "../../x.preset", {} },
        { "FACTORY/../../x.preset", {} },
        { "/etc/passwd", {} },
        { "C:\\x.preset", {} },
        { "{PROJECT_FOLDER}x.preset", {} },
    };

    for (const auto& [text, expected] : paths)
    {
        // Each case starts from a loaded file, so an empty result shows that the restore cleared
        // it. Otherwise the empty file left by the case before would satisfy the check.
        p->getUserPresetHandler().setCurrentlyLoadedFile (inside);
        juce::ValueTree v ("ControlData");
        v.setProperty ("UserPreset", text, nullptr);
        stateChunkRestore (*p, v);
        EXPECT_EQ (p->getUserPresetHandler().getCurrentlyLoadedFile(), expected) << text;
    }

    // An absolute path inside the folder is kept.
    juce::ValueTree v ("ControlData");
    v.setProperty ("UserPreset", inside.getFullPathName(), nullptr);
    stateChunkRestore (*p, v);
    EXPECT_EQ (p->getUserPresetHandler().getCurrentlyLoadedFile(), inside);
}

TEST (StateChunk, MacrosDrivenByTheInterfaceTravelWithTheChunkAndThePreset)
{
    test::ScopedSettingsFolder settings;
    auto a = test::createProductProcessor();
    auto b = test::createProductProcessor();
    auto& rootA = a->getRootChain();
    auto& rootB = b->getRootChain();

    EXPECT_FALSE (treeOf (stateChunkStateOf (*a)).getChildWithName (MacroControlBroadcaster::macroControlsId).isValid())
        << "without interface macros the chunk carries none";
    EXPECT_FALSE (a->getUserPresetHandler()
                      .createUserPreset()
                      .getChildWithName (MacroControlBroadcaster::macroControlsId)
                      .isValid());

    // Both instances need the switch: the saving one to write its macros, and the restoring one to
    // take them in. Before it, neither the chunk nor a preset has a macro child.
    for (auto* root : { &rootA, &rootB })
        root->setUsingFrontendMacros (true);

    // The macro at index 1 drives the main chain's own gain over 0 to 0.5. A macro value runs from
    // 0 to 127, so 63.5 is the middle and gives a gain of 0.25.
    rootA.addControlledParameter (1, rootA.getId(), ModulatorSynth::Gain, "Gain", {}, { 0.0, 0.5 });
    rootA.getMacroControlData (1)->setValue (63.5f);
    rootA.getMacroControlData (1)->setMacroName ("Named by the script");

    const auto saved = treeOf (stateChunkStateOf (*a));
    // The macros are the last child, behind the ones written without them.
    ASSERT_EQ (saved.getChild (saved.getNumChildren() - 1).getType(), MacroControlBroadcaster::macroControlsId);

    const auto preset = a->getUserPresetHandler().createUserPreset();
    EXPECT_TRUE (preset.getChildWithName (MacroControlBroadcaster::macroControlsId).isValid());

    // The pointer is taken before the restore and read after it, so the restore has to update this
    // macro in place and not put a new one there.
    auto* macro = rootB.getMacroControlData (1);
    const auto nameBefore = macro->getMacroName();

    stateChunkRestore (*b, saved);
    ASSERT_TRUE (b->getLastStateRestoreResult().wasOk());

    EXPECT_EQ (macro->getCurrentValue(), 63.5f);
    EXPECT_EQ (rootB.getMacroIndexForParameter (&rootB, ModulatorSynth::Gain), 1);
    // The gain was never set on this instance. Reaching 0.25 needs the connection, its range and
    // the macro's value to arrive, and the value to be applied.
    EXPECT_NEAR (rootB.getAttribute (ModulatorSynth::Gain), 0.25f, 1.0e-6f);
    EXPECT_EQ (macro->getMacroName(), nameBefore) << "the script names interface macros, not the chunk";
}

namespace
{

// The product's interface script replaced by one that names the macros and makes a macro
// handler, then runs the extra code.
JavascriptMidiProcessor* useMacroInterface (FrontendProcessor& p, const juce::String& extra)
{
    // The extra code comes last, so it can use the handler mh. Callers check the result for null
    // before they use it.
    return test::replaceInterfaceScript (p,
                                         "Content.makeFrontInterface(1000, 600);\n"
                                         "Engine.setFrontendMacros([\"Level\", \"Two\", \"Three\", \"Four\", \"Five\", "
                                         "\"Six\", \"Seven\", \"Eight\"]);\n"
                                         "const var mh = Engine.createMacroHandler();\n" +
                                             extra);
}

// The input gain as its processor reports it. Without that processor the answer is -1000, far
// outside the connected range of -24 to 12, so a comparison fails cleanly instead of reading
// through null.
float inputGain (FrontendProcessor& p)
{
    auto* input = ProcessorHelpers::findProcessorById (&p.getRootChain(), "Input");
    return input != nullptr ? input->getAttribute (input->getParameterIndexForIdentifier ("Gain")) : -1000.0f;
}

} // namespace

// The interface script connects the "Input" gain to macro 1 through its macro handler; the gain
// follows the macro, and a saved state gives the connection to an instance whose script made none.
TEST (StateChunk, AnInterfaceMacroConnectionDrivesTheInputGainAndComesBackWithTheState)
{
    test::ScopedSettingsFolder settings;
    auto a = test::createProductProcessor();
    auto b = test::createProductProcessor();

    // Index 0 is the first macro, named "Level" by the script. Only this instance connects it; the
    // other gets the same script without the connection.
    auto* uiA = useMacroInterface (
        *a, "mh.setMacroDataFromObject([{\"MacroIndex\": 0, \"Processor\": \"Input\", \"Attribute\": \"Gain\","
            " \"FullStart\": -24, \"FullEnd\": 12, \"Start\": -24, \"End\": 12}]);\n");
    auto* uiB = useMacroInterface (*b, {});
    ASSERT_TRUE (uiA != nullptr && uiB != nullptr);

    // Evaluated inside the interface's own script engine, where mh lives. As text, the lists of
    // two instances can be compared directly.
    const auto listed = [] (JavascriptMidiProcessor* ui)
    { return ui->getScriptEngine()->evaluate ("trace(mh.getMacroDataObject())").toString(); };

    EXPECT_TRUE (listed (uiA).contains ("\"Input\"")) << listed (uiA);
    EXPECT_EQ (listed (uiB), "[]");

    auto* macroA = a->getRootChain().getMacroControlData (0);
    // Gain is -24 + value / 127 * 36, so 63.5 gives -24 + 18 = -6. The middle value comes last
    // because the state saved next must hold a gain that is neither end of the range.
    const std::pair<float, float> sweep[] = { { 0.0f, -24.0f }, { 127.0f, 12.0f }, { 63.5f, -6.0f } };

    for (const auto& [value, gain] : sweep)
    {
        macroA->setValue (value);
        EXPECT_NEAR (inputGain (*a), gain, 1.0e-3f) << value;
    }

    stateChunkRestore (*b, treeOf (stateChunkStateOf (*a)));
    ASSERT_TRUE (b->getLastStateRestoreResult().wasOk());
    EXPECT_EQ (listed (uiB), listed (uiA));
    EXPECT_NEAR (inputGain (*b), -6.0f, 1.0e-3f);

    // Moving the second instance's macro shows that the restored connection is live and did not
    // just copy a gain, and that the first instance stays at -6.
    b->getRootChain().getMacroControlData (0)->setValue (127.0f);
    EXPECT_NEAR (inputGain (*b), 12.0f, 1.0e-3f);
    EXPECT_NEAR (inputGain (*a), -6.0f, 1.0e-3f) << "the instances share no macro";
}
