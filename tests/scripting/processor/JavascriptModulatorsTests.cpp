// The script modulators: the values their scripts or networks give, the arguments their
// callbacks get, the envelope's network voices, and the Modulator object of their scripts.

#include "support/TestPaths.h"
#include "support/ModuleHostFixtures.h"

#include "scripting/interpreter/SpecialData.h"
#include "RootObjectNames.h"
#include "scripting/processor/JavascriptModulators.h"
#include "scripting/processor/ScriptModuleTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/radedodade/TestNodes.h"
#include "VoiceGateNode.h"

#include <array>
#include <functional>
#include <memory>

namespace vezu::test
{
namespace
{
namespace rt = radedodade::testing;
using Type = VezuEvent::Type;

// JUCE returns an empty string for a file it can't open, so a mistyped name raises no failure here
// and only shows later, through what the empty script does.
juce::String loadScript (const juce::String& name)
{
    return juce::File (VEZU_TEST_DATA_DIR).getChildFile ("modulators").getChildFile (name).loadFileAsString();
}

// Returns void because gtest's fatal asserts need that. A failed assert leaves only this helper,
// and the calling test runs on with whatever state the module then has.
void compile (JavascriptProcessor& p, const juce::String& code)
{
    // The order matters: compileScript() takes no code, so it works on the callbacks that the
    // split has just filled.
    ASSERT_TRUE (p.splitScriptIntoCallbacks (code));
    p.compileScript();
    ASSERT_TRUE (p.wasLastCompileOk()) << p.getLastResult().getErrorMessage();
}

// Restores a network the way a saved module would, from a state tree of the form Processor >
// Networks > network. Pass a freshly built tree, since a ValueTree can have only one parent.
void hostNetwork (radedodade::DspNetwork::Holder& holder, juce::ValueTree network)
{
    juce::ValueTree state ("Processor"), networks ("Networks");
    networks.appendChild (network, nullptr);
    state.appendChild (networks, nullptr);
    holder.restoreNetworks (state);
    // Callers use the active network without a null check of their own, so a failed restore is
    // reported here first.
    ASSERT_NE (holder.getActiveNetwork(), nullptr);
}

// A network of one node whose "Value" property is the number it puts out for every sample.
juce::ValueTree constantNetwork (double value)
{
    auto node = rt::makeNode ("c", "project.constant");
    node.setProperty ("Value", value, nullptr);
    return rt::makeNetwork ("net", { node });
}

// The constructor takes no event id, so it is set afterwards. Tests give a note-on and its
// note-off the same id; ids are cut to 16 bits.
VezuEvent javascriptModulatorsMakeEvent (Type type, int number, int value, int id)
{
    VezuEvent e (type, number, value, 1);
    e.setEventId ((juce::uint16) id);
    return e;
}

// Runs in the engine of the last compile, so an expression can read the script's globals and can
// also change the module, as the Modulator.setIntensity call in one test does.
juce::var evaluate (JavascriptProcessor& p, const juce::String& expression)
{
    return p.getScriptEngine()->evaluate (expression);
}

/** One block of a time-variant modulator's raw values (an envelope's for the voice). */
std::array<float, 64> calculate (TimeModulation& m)
{
    std::array<float, 64> scratch;
    // -7 is a marker no script or network here is expected to give, so a sample still holding it
    // was never written. The pending error test relies on this.
    scratch.fill (-7.0f);
    // Must come before calculateBlock(), which takes no buffer: the returned values are read from
    // this array.
    m.referToScratch (scratch.data(), 64);
    m.calculateBlock (0, 64);
    return scratch;
}

// calculateBlock() takes no voice either, so the voice is selected first and the overload above
// does the rest.
std::array<float, 64> calculate (JavascriptEnvelopeModulator& m, int voiceIndex)
{
    m.setCurrentVoice (voiceIndex);
    return calculate (static_cast<TimeModulation&> (m));
}

// gtest builds a new fixture for each test. Members are built in this order and destroyed in
// reverse, so the factories are there before the host and outlive it, and both outlive the modules
// a test declares as locals.
struct ModulatorsTest : public ::testing::Test
{
    ScopedVoiceGateFactory factories;
    HeadlessModuleHost mc;
};
} // namespace

TEST_F (ModulatorsTest, ValuesAndCallbackArgumentsPerTypeScriptAndEvents)
{
    // Voice start: each voice takes what "onVoiceStart" returns; the stop gets 0, not the voice.
    {
        JavascriptVoiceStartModulator m (mc.controller(), "vs", 8, Modulation::GainMode);
        compile (m, loadScript ("voice-start.js"));
        m.prepareToPlay (48000.0, 64);

        const auto noteOn = javascriptModulatorsMakeEvent (Type::NoteOn, 61, 100, 1);
        // The note-on goes in before startVoice(), as the event itself starts no voice: the value
        // for voice 3 is worked out only by the next call.
        m.handleVezuEvent (noteOn);
        EXPECT_FLOAT_EQ (m.startVoice (3), 0.5f);
        // The value returned at the start must also be kept for the voice, so that it can be read
        // again later without running the script.
        EXPECT_FLOAT_EQ (m.getVoiceStartValue (3), 0.5f);
        EXPECT_EQ ((int) evaluate (m, "startedVoice"), 3);

        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOff, 61, 0, 1));
        EXPECT_EQ ((int) evaluate (m, "stopArgument"), 0);

        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::Controller, 1, 10, 0));
        EXPECT_EQ ((int) evaluate (m, "controllers"), 1);
    }

    // Time variant: "processBlock" values pass unclipped; a network's are clipped to 0 ... 1.
    {
        JavascriptTimeVariantModulator m (mc.controller(), "tv", Modulation::GainMode);
        compile (m, loadScript ("time-variant.js"));
        m.prepareToPlay (48000.0, 64);
        // The block size given to the module's prepareToPlay() must reach the script's callback of
        // that name unchanged.
        EXPECT_EQ ((int) evaluate (m, "preparedBlockSize"), 64);

        // Sample 63 is the last of the block, so the buffer was handled to its end. A value of 2
        // lies outside 0 ... 1 and so proves that nothing clipped it.
        EXPECT_FLOAT_EQ (calculate (m)[63], 2.0f);
        EXPECT_FLOAT_EQ (m.getDisplayValue(), 2.0f);

        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOn, 60, 100, 1));
        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOff, 60, 0, 1));
        EXPECT_EQ ((int) evaluate (m, "notesOn"), 1);
        EXPECT_EQ ((int) evaluate (m, "notesOff"), 1);

        // One value above the range, one below and one inside: 2.5 gives 1, -1 gives 0 and 0.25
        // stays. The first entry fixes the element type as a pair of double and float, which the
        // braced entries after it take on.
        for (const auto& [value, expected] : { std::pair{ 2.5, 1.0f }, { -1.0, 0.0f }, { 0.25, 0.25f } })
        {
            SCOPED_TRACE (value);
            // The script stays compiled, yet from here the values come from the network: the
            // expected results differ from the 2 that processBlock gives.
            hostNetwork (m, constantNetwork (value));
            // The network is new in each round and has not seen the earlier prepareToPlay() call,
            // so the module is prepared again.
            m.prepareToPlay (48000.0, 64);
            EXPECT_FLOAT_EQ (calculate (m)[10], expected);
        }
    }
}

TEST_F (ModulatorsTest, APendingCompileErrorKeepsProcessBlockFromRunning)
{
    JavascriptTimeVariantModulator m (mc.controller(), "tv", Modulation::GainMode);
    compile (m, loadScript ("time-variant.js"));
    m.prepareToPlay (48000.0, 64);

    // The error is set by hand while the compiled script stays intact, so only the stored result
    // can hold processBlock back. The marker value then survives in the buffer.
    m.setLastResult (juce::Result::fail ("pending"));
    EXPECT_FLOAT_EQ (calculate (m)[0], -7.0f);

    // Clearing the result is enough to resume, with no new compile or prepareToPlay(), so the
    // result is looked at for each block and not just once.
    m.setLastResult (juce::Result::ok());
    EXPECT_FLOAT_EQ (calculate (m)[0], 2.0f);
}

TEST_F (ModulatorsTest, AnEnvelopeVoicePlaysOnAfterItsNoteOffUntilTheNetworkEndsIt)
{
    JavascriptEnvelopeModulator m (mc.controller(), "env", 4, Modulation::GainMode);
    hostNetwork (m, rt::makeNetwork ("net", { rt::makeNode ("gate", "project.gate") }));
    m.prepareToPlay (48000.0, 64);

    // Voices 0 and 2 leave voice 1 idle, so a mix-up between a voice's index and its position
    // among the active voices would show. Voice 2 gets note 62 with event id 3.
    for (int v : { 0, 2 })
    {
        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOn, 60 + v, 100, v + 1));
        m.startVoice (v);
    }

    EXPECT_EQ (m.getVoiceStack().getNumVoices(), 2);
    EXPECT_FLOAT_EQ (calculate (m, 2)[5], 1.0f);

    // The note-off only rings the voice off; the network ends it in its next block.
    m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOff, 62, 0, 3));
    // Note and id of the event above match those that started voice 2, and voice 0 gets no
    // note-off.
    m.stopVoice (2);
    EXPECT_TRUE (m.isPlaying (2));
    // This block does two things: its sample 5 is still 1, and during it the network reports the
    // voice as finished, which is why isPlaying() turns false only afterwards.
    EXPECT_FLOAT_EQ (calculate (m, 2)[5], 1.0f);
    EXPECT_FALSE (m.isPlaying (2));
    EXPECT_TRUE (m.isPlaying (0));
    EXPECT_EQ (m.getNumActiveVoices(), 1);

    // A reset of all voices empties the voice list.
    m.onVoiceReset (true, -1);
    // Voice 0 was still playing and never got a note-off, so the count falls from 1 to 0 by the
    // reset alone. The index of -1 names no voice, as the flag covers them all.
    EXPECT_EQ (m.getNumActiveVoices(), 0);
    EXPECT_EQ (m.getVoiceStack().getNumVoices(), 0);
}

// The counterpart of the test above: with no network to decide when the sound has ended,
// stopVoice() ends the voice itself and no further block is needed.
TEST_F (ModulatorsTest, WithoutANetworkAStoppedEnvelopeVoiceEndsAtOnce)
{
    JavascriptEnvelopeModulator m (mc.controller(), "env", 4, Modulation::GainMode);
    m.prepareToPlay (48000.0, 64);
    m.startVoice (1);
    EXPECT_TRUE (m.isPlaying (1));
    m.stopVoice (1);
    EXPECT_FALSE (m.isPlaying (1));
}

TEST_F (ModulatorsTest, EnvelopeAttributesFollowTheNetworkPastMonophonicAndRetrigger)
{
    JavascriptEnvelopeModulator env (mc.controller(), "env", 4, Modulation::GainMode);
    EXPECT_EQ (env.getIdentifierForParameterIndex (1).toString(), "Retrigger");
    // With no network the envelope has just its own two attributes, at indices 0 and 1. The first
    // network parameter therefore lands at index 2.
    EXPECT_EQ (env.getNumAttributes(), 2);

    JavascriptTimeVariantModulator tv (mc.controller(), "tv", Modulation::GainMode);

    struct Case
    {
        const char* kind;
        Processor& module;
        // Index of the first network parameter among the module's attributes: 2 for the envelope,
        // 0 for the time variant modulator, which puts none of its own in front.
        int offset;
    };

    const Case cases[] = { { "envelope", env, 2 }, { "time variant", tv, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // A cast across from Processor to another base of the same object. As a reference cast it
        // throws std::bad_cast if the module is no network holder.
        auto& holder = dynamic_cast<radedodade::DspNetwork::Holder&> (c.module);
        auto network = rt::makeNetwork ("net", { rt::makeNode ("gate", "project.gate") });
        // The parameter is put into the node's tree before the network is hosted, since the holder
        // builds its network from that tree.
        juce::ValueTree p (radedodade::PropertyIds::Parameter);
        p.setProperty (radedodade::PropertyIds::ID, "Depth", nullptr);
        p.setProperty (radedodade::PropertyIds::Value, 0.0, nullptr);
        network.getChild (0)
            .getOrCreateChildWithName (radedodade::PropertyIds::Parameters, nullptr)
            .appendChild (p, nullptr);
        hostNetwork (holder, network);

        // The count is checked for the envelope only; for the time variant modulator the test
        // looks just at names, indices and values.
        if (c.offset > 0)
        {
            EXPECT_EQ (c.module.getNumAttributes(), c.offset + 1);
        }

        EXPECT_EQ (c.module.getIdentifierForParameterIndex (c.offset).toString(), "Depth");
        EXPECT_EQ (c.module.getParameterIndexForIdentifier ("Depth"), c.offset);

        // A network that does not forward the controls still takes and gives the values and
        // names; only the envelope's attribute count goes back to the interface's (no controls).
        for (const bool forwards : { true, false })
        {
            SCOPED_TRACE (forwards ? "forwards" : "does not forward");
            holder.getActiveNetwork()->setForwardControlsToParameters (forwards);
            // Each round writes a different value, so the second can't pass on the 0.25 left by
            // the first.
            const auto value = forwards ? 0.25f : 0.75f;
            c.module.setAttribute (c.offset, value, juce::dontSendNotification);
            EXPECT_FLOAT_EQ (c.module.getAttribute (c.offset), value);
            // The network counts its parameters from 0, so the module has to take off its own
            // attributes: envelope attribute 2 is network parameter 0.
            EXPECT_FLOAT_EQ ((float) holder.getActiveNetwork()->getParameterHandler().getParameter (0), value);
            EXPECT_EQ (c.module.getIdentifierForParameterIndex (c.offset).toString(), "Depth");

            if (c.offset > 0)
            {
                // For the envelope this is 2 + 1 = 3 while the controls are forwarded and 2 + 0 =
                // 2 when they are not, although attribute 2 still works.
                EXPECT_EQ (c.module.getNumAttributes(), c.offset + (forwards ? 1 : 0));
            }
        }
    }
}

TEST_F (ModulatorsTest, TheModulatorObjectSetsTheIntensityAndBypassesTheModule)
{
    JavascriptVoiceStartModulator m (mc.controller(), "vs", 8, Modulation::GainMode);
    m.prepareToPlay (48000.0, 64);
    // The script makes its Modulator calls while it is compiled, so intensity and bypass are
    // already changed when this returns.
    compile (m, loadScript ("modulator-api.js"));

    EXPECT_FLOAT_EQ (m.getIntensity(), 0.5f);
    EXPECT_TRUE (m.isBypassed());

    // Builds a variant of the file: everything up to and including its "setBypassed(1)" statement
    // is dropped and the opposite call put in front. The text must match exactly, as JUCE returns
    // an empty string when it isn't found.
    compile (m, "Modulator.setBypassed(0);\n" +
                    loadScript ("modulator-api.js").fromFirstOccurrenceOf ("Modulator.setBypassed(1);", false, false));
    EXPECT_FALSE (m.isBypassed());

    // Both answer undefined.
    EXPECT_TRUE (evaluate (m, "Modulator.setIntensity(0.25)").isUndefined());
    EXPECT_TRUE (evaluate (m, "Modulator.setBypassed(0)").isUndefined());
    EXPECT_FLOAT_EQ (m.getIntensity(), 0.25f);
}

TEST_F (ModulatorsTest, AnEndlessLoopOnTheAudioThreadEndsWithTheTimeoutError)
{
    JavascriptVoiceStartModulator m (mc.controller(), "vs", 8, Modulation::GainMode);
    // Compiling must succeed, so the loop has to sit in a callback and not in the code that runs
    // at compile time.
    compile (m, loadScript ("endless.js"));

    // The void a stopped callback returns is 0.
    EXPECT_FLOAT_EQ (m.startVoice (0), 0.0f);
    // The timeout is stored as the module's last result, replacing the success of the compile.
    EXPECT_TRUE (m.getLastResult().getErrorMessage().contains ("Execution timeout"))
        << m.getLastResult().getErrorMessage();
}

TEST_F (ModulatorsTest, TheModulatorFactoriesCreateTheThreeTypes)
{
    // Has to come before the loop, as create() finds the types by name among the registered ones.
    registerScriptModuleTypes();

    for (const auto* type : { "ScriptVoiceStartModulator", "ScriptTimeVariantModulator", "ScriptEnvelopeModulator" })
    {
        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = type;
        args.numVoices = 8;
        // Pitch mode, where the other tests mostly use gain mode, so the last check shows that the
        // mode is passed on from the arguments.
        args.modulationMode = Modulation::PitchMode;
        std::unique_ptr<Processor> p (ProcessorCreators::create (type, args));
        ASSERT_NE (p, nullptr) << type;
        EXPECT_EQ (p->getType().toString(), type);
        EXPECT_EQ (Modulator::asModulation (p.get())->getMode(), Modulation::PitchMode);
    }
}

TEST_F (ModulatorsTest, VoiceStartAndTimeVariantScriptsSeeTheKeysHeldDown)
{
    struct Case
    {
        const char* id;
        // Creation is put off until the case's turn, so only one of the modules exists at a time.
        std::function<JavascriptContentProcessor*()> create;
        const char* callbacks;
    };

    // The note-off callback reads the count after its key went up.
    const Case cases[] = {
        { "VoiceStart", [&] { return new JavascriptVoiceStartModulator (mc.controller(), "VoiceStart", 8, 0); },
          "var seenAtNoteOff = -1;\n"
          "function onVoiceStart(v) { return 1; }\n"
          "function onVoiceStop(v) { seenAtNoteOff = Synth.getNumPressedKeys(); }\n"
          "function onController() {}\nfunction onControl(n, v) {}\n" },
        { "TimeVariant", [&] { return new JavascriptTimeVariantModulator (mc.controller(), "TimeVariant", 0); },
          "var seenAtNoteOff = -1;\n"
          "function prepareToPlay(s, b) {}\nfunction processBlock(b) {}\nfunction onNoteOn() {}\n"
          "function onNoteOff() { seenAtNoteOff = Synth.getNumPressedKeys(); }\n"
          "function onController() {}\nfunction onControl(n, v) {}\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        std::unique_ptr<JavascriptContentProcessor> script (c.create());
        // Events go in through the Modulator base while the script is reached through the other
        // one; both name the same object, which the unique_ptr owns.
        auto& m = dynamic_cast<Modulator&> (*script);
        compile (*script, c.callbacks);

        // Both helpers ask the script engine anew at each call, so they show the state after the
        // latest event.
        const auto keys = [&] { return (int) evaluate (*script, "Synth.getNumPressedKeys()"); };
        const auto down = [&] (int note)
        { return (bool) evaluate (*script, "Synth.isKeyDown(" + juce::String (note) + ")"); };

        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOn, 60, 100, 1));
        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOn, 64, 100, 2));
        EXPECT_EQ (keys(), 2);
        EXPECT_TRUE (down (60));
        EXPECT_TRUE (down (64));

        // An ignored note is no key.
        auto ignored = javascriptModulatorsMakeEvent (Type::NoteOn, 67, 100, 3);
        // The flag is set before the event is handed over, and the count must stay at 2.
        ignored.setIgnored (true);
        m.handleVezuEvent (ignored);
        EXPECT_EQ (keys(), 2);
        EXPECT_FALSE (down (67));

        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOff, 60, 0, 1));
        EXPECT_EQ (keys(), 1);
        EXPECT_FALSE (down (60));
        EXPECT_TRUE (down (64));
        // Two keys were down and one was released before the callback ran, so it saw 1. The
        // starting value of -1 would mean that it never ran, and 2 that it ran too early.
        EXPECT_EQ ((int) evaluate (*script, "seenAtNoteOff"), 1);

        // Key 64 is still down here, so the count can reach 0 only if this event clears keys that
        // got no note-off.
        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::AllNotesOff, 0, 0, 0));
        EXPECT_EQ (keys(), 0);
        EXPECT_FALSE (down (64));

        // A note-off of a key that is not down never takes the count below 0.
        m.handleVezuEvent (javascriptModulatorsMakeEvent (Type::NoteOff, 72, 0, 9));
        EXPECT_EQ (keys(), 0);
    }
}

TEST (ScriptModulators, EachHasASynthObjectForTheSynthThatHoldsIt)
{
    ScopedVoiceGateFactory factories;
    RootChainHost mc;
    auto* gainChain = mc.root().getGainChain();
    auto* other = new JavascriptVoiceStartModulator (mc.controller(), "Other", 8, Modulation::GainMode);
    // Added before any script is compiled, because each script looks up "Other" by name in its
    // onInit code.
    gainChain->getHandler()->add (other, nullptr);

    // In onInit: module references below the owner work; events and timers, which need a MIDI
    // processor, give their failure results.
    const juce::String onInit = "var found = Synth.getModulator(\"Other\");\n"
                                "var noteId = Synth.addNoteOn(1, 60, 100, 0);\n"
                                "Synth.startTimer(0.5);\n"
                                "var timerRunning = Synth.isTimerRunning();\n";

    struct Case
    {
        const char* id;
        std::function<Processor*()> create;
        const char* callbacks;
    };

    const Case cases[] = {
        { "VoiceStart", [&] { return new JavascriptVoiceStartModulator (mc.controller(), "VoiceStart", 8, 0); },
          "function onVoiceStart(v) { return 1; }\nfunction onVoiceStop(v) {}\nfunction onController() {}\n"
          "function onControl(n, v) {}\n" },
        { "TimeVariant", [&] { return new JavascriptTimeVariantModulator (mc.controller(), "TimeVariant", 0); },
          "function prepareToPlay(s, b) {}\nfunction processBlock(b) {}\nfunction onNoteOn() {}\n"
          "function onNoteOff() {}\nfunction onController() {}\nfunction onControl(n, v) {}\n" },
        { "Envelope", [&] { return new JavascriptEnvelopeModulator (mc.controller(), "Envelope", 8, 0); },
          "function onControl(n, v) {}\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* module = c.create();
        // The module must be in the chain before the compile: the onInit code uses Synth at once,
        // and that object stands for the synth holding the module. Modules of earlier cases stay
        // in the chain, so each has its own id.
        gainChain->getHandler()->add (module, nullptr);
        auto& script = dynamic_cast<JavascriptProcessor&> (*module);
        compile (script, onInit + c.callbacks);

        EXPECT_EQ (evaluate (script, "found.getId()").toString(), "Other");
        EXPECT_EQ ((int) evaluate (script, "noteId"), -1);
        EXPECT_FALSE ((bool) evaluate (script, "timerRunning"));
        EXPECT_EQ ((int) evaluate (script, "Synth.getNumChildSynths()"), 0) << "the root chain holds no synth";
        // Reading the same attribute through the script and from the root chain ties the Synth
        // object to that very synth.
        EXPECT_FLOAT_EQ ((float) evaluate (script, "Synth.getAttribute(0)"), mc.root().getAttribute (0));
    }
}

TEST (ScriptModulators, EachRegistersItsScriptObjectsWithTheSynthObjectLast)
{
    ScopedVoiceGateFactory factories;
    RootChainHost mc;
    auto* gainChain = mc.root().getGainChain();

    struct Case
    {
        const char* id;
        std::function<Processor*()> create;
        const char* callbacks;
        // Expected names in the order of registration, separated by spaces. The envelope adds
        // Settings, FileSystem and Threads between Modulator and Synth.
        const char* names;
        // Expected native objects at the engine's root, which are kept apart from the API classes
        // above. The voice start modulator has Content alone.
        const char* rootObjects;
    };

    const Case cases[] = {
        { "VoiceStart", [&] { return new JavascriptVoiceStartModulator (mc.controller(), "VoiceStart", 8, 0); },
          "function onVoiceStart(v) { return 1; }\nfunction onVoiceStop(v) {}\nfunction onController() {}\n"
          "function onControl(n, v) {}\n",
          "Math Message Engine Console Modulator Synth", "Content" },
        { "TimeVariant", [&] { return new JavascriptTimeVariantModulator (mc.controller(), "TimeVariant", 0); },
          "function prepareToPlay(s, b) {}\nfunction processBlock(b) {}\nfunction onNoteOn() {}\n"
          "function onNoteOff() {}\nfunction onController() {}\nfunction onControl(n, v) {}\n",
          "Math Message Engine Console Modulator Synth", "Content Libraries Buffer" },
        { "Envelope", [&] { return new JavascriptEnvelopeModulator (mc.controller(), "Envelope", 8, 0); },
          "function onControl(n, v) {}\n", "Math Message Engine Console Modulator Settings FileSystem Threads Synth",
          "Content Libraries Buffer" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* module = c.create();
        gainChain->getHandler()->add (module, nullptr);
        auto& script = dynamic_cast<JavascriptProcessor&> (*module);
        compile (script, c.callbacks);

        juce::StringArray names;

        for (auto* a : script.getScriptEngine()->getRootObject()->getSpecialData().apiClasses)
            names.add (a->getObjectTypeName().toString());

        // Comparing the joined names checks the set and the order in one step, so a new object
        // placed after Synth fails here too.
        EXPECT_EQ (names.joinIntoString (" "), c.names);
        EXPECT_EQ (nativeRootObjects (*script.getScriptEngine()), c.rootObjects);
    }
}

} // namespace vezu::test
