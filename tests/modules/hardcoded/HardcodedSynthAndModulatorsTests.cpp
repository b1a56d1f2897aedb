/*
 * Registers small test nodes in a library and runs them as compiled networks inside a synthesiser,
 * an envelope and a time-variant modulator. A ScopedLibrary has to exist before setEffect looks up
 * a network by its id, since it installs the creator that the lookup depends on. Blocks are then
 * rendered with note events, the oscillator and modulation nodes record what each voice received
 * in the static Seen arrays, and the tests compare those records with the sample values that come
 * out. Further tests take states through export and restore, change the routing while an audio
 * thread renders, and create the modules through their factories.
 */
#include "modules/hardcoded/HardcodedModulators.h"
#include "modules/hardcoded/HardcodedSynthesiser.h"

#include "engine/KillStateHandler.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vezu
{
namespace
{

using radedodade::OpaqueNode;
using radedodade::ParameterRange;

/** What the test networks saw, per voice (written on the rendering thread). */
struct Seen
{
    // The arrays are static and would carry counts from one test into the next, so ScopedLibrary
    // calls this when it is built. A last event of -1 means that the slot has seen nothing yet.
    static void clear()
    {
        for (auto& c : numEvents)
            c = 0;

        for (auto& t : lastEvent)
            t = -1;
    }

    // Slots 0 to 255 are voices and slot 256 collects events handled outside of a voice, hence 257
    // entries. The ints are not atomic, so read them only when no other thread is rendering.
    static inline std::array<int, 257> numEvents{};
    static inline std::array<int, 257> lastEvent{};
};

/** The voice the node is in, -1 outside of voices; voice slot 256 for "all". */
inline int slotOf (const radedodade::PrepareSpecs& s)
{
    // The voice index may be null or negative. Both cases end as slot 256: null gives -1, which is
    // not in 0 to 255. Every result is therefore a valid index into the 257 entries of Seen.
    const int v = s.voiceIndex != nullptr ? s.voiceIndex->getVoiceIndex() : -1;
    return juce::isPositiveAndBelow (v, 256) ? v : 256;
}

/** An oscillator that writes its "Level" (default 0.5) into every channel; a note-off ends its
    voice, as an envelope in the network would. */
template <int NV> struct OscNode
{
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId() { return "osc"; }

    // The specs are kept because handleVezuEvent needs their voice index later, both to pick the
    // slot and to end the voice.
    void prepare (radedodade::PrepareSpecs s) { specs = s; }
    void reset() {}

    // Overwrites the channels with a constant instead of adding to them, so a rendered sample is
    // simply the sum of the levels of the sounding voices.
    void process (radedodade::ProcessDataDyn& d)
    {
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::fill (d.channels[c], level, d.numSamples);
    }

    void handleVezuEvent (VezuEvent& e)
    {
        const auto slot = slotOf (specs);
        ++Seen::numEvents[(size_t) slot];
        Seen::lastEvent[(size_t) slot] = (int) e.getType();

        // The event is recorded before the voice is ended, so the note-off is already in Seen when
        // the reset message goes out.
        if (e.isNoteOff() && specs.voiceIndex != nullptr)
            specs.voiceIndex->sendVoiceResetMessage();
    }

    void setLevel (double v) { level = (float) v; }
    // Has no effect on the sound. The parameter is there for its name, which contains a space and
    // so exercises the sanitised property names in the exported state.
    void setTune (double) {}

    void createParameters (radedodade::ParameterDataList& list)
    {
        // The index passed here is the attribute index the tests use: 0 is the level, 1 the
        // tuning.
        list.add (
            radedodade::createParameterData<&OscNode::setLevel> (*this, 0, "Level", ParameterRange (0.0, 1.0), 0.5));
        list.add (radedodade::createParameterData<&OscNode::setTune> (*this, 1, "Fine Tune", ParameterRange (-1.0, 1.0),
                                                                      0.0));
    }

    radedodade::PrepareSpecs specs;
    float level = 0.5f;
};

/** A modulation network: writes its "Value" (default 0.75) and starts each voice at 0.3; a
    note-off ends the voice. */
template <int NV> struct ModNode : public OscNode<NV>
{
    // This and createParameters hide the base versions by name and are not virtual, so the node
    // has to be created as a ModNode for them to take effect.
    static juce::Identifier getNodeTypeId() { return "mod"; }

    // Supplies the start value of a voice; the mod1 case expects 0.3 back from startVoice.
    bool handleModulation (double& v)
    {
        v = 0.3;
        return true;
    }

    void setValue (double v) { this->level = (float) v; }

    void createParameters (radedodade::ParameterDataList& list)
    {
        // The inherited level starts at 0.5, so a rendered 0.75 shows that the parameter's default
        // was applied to the node.
        list.add (
            radedodade::createParameterData<&ModNode::setValue> (*this, 0, "Value", ParameterRange (0.0, 1.0), 0.75));
    }
};

/** Writes 0.5 and no start value, and never ends a voice. */
template <int NV> struct QuietNode
{
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId() { return "quiet"; }

    void process (radedodade::ProcessDataDyn& d)
    {
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::fill (d.channels[c], 0.5f, d.numSamples);
    }
};

// Each entry can build its node in two variants, one for a single voice and one for 256 voices.
// The ids are the names that setEffect takes.
struct Library : public radedodade::dll::StaticLibraryHostFactory
{
    Library()
    {
        add<OscNode> ("osc", 2);
        add<OscNode> ("osc4", 4);
        add<ModNode> ("mod1", 1);
        add<ModNode> ("mod2", 2);
        add<QuietNode> ("quiet1", 1);
    }

    // Takes the node as a template so that one name yields both T<1> and T<256>. The channel count
    // is captured by value because the entry's functions run after this call has returned.
    template <template <int> class T> void add (const char* id, int numChannels)
    {
        Entry e;
        e.id = id;
        e.monophonic = [numChannels] (OpaqueNode* o) { fill<T<1>> (o, numChannels); };
        e.polyphonic = [numChannels] (OpaqueNode* o) { fill<T<256>> (o, numChannels); };
        addEntry (e);
    }

    template <class T> static void fill (OpaqueNode* o, int numChannels)
    {
        // The node has to be created first, as the parameter count is read from the list it
        // builds: two for an OscNode, one for a ModNode.
        o->create<T>();
        o->numChannels = numChannels;
        o->numParameters = o->getParameterList().size();
    }
};

// Installs the test library for its own lifetime and takes it out again with an empty creator.
// Declare it before anything that loads networks, so that it is also destroyed after them.
struct ScopedLibrary
{
    ScopedLibrary()
    {
        radedodade::dll::setProjectLibraryCreator ([] { return std::make_unique<Library>(); });
        Seen::clear();
    }

    ~ScopedLibrary() { radedodade::dll::setProjectLibraryCreator ({}); }
};

constexpr int blockSize = 256;

VezuEvent note (VezuEvent::Type t, int channel, int eventId)
{
    // Key 60 throughout, with velocity 100 for a note-on and 0 for other types. The event id ties
    // a note-off to its note-on, so both need the same one.
    VezuEvent e (t, 60, t == VezuEvent::Type::NoteOn ? 100 : 0, (uint8_t) channel);
    e.setEventId ((uint16_t) eventId);
    return e;
}

/** One block of the synth with the events; the output's first sample of channel 0. */
float renderBlock (ModulatorSynth& synth, std::initializer_list<VezuEvent> events = {})
{
    VezuEventList list;

    for (const auto& e : events)
        list.addEvent (e);

    // A new buffer has undefined contents. Without the clear, the checks for exactly 0.0 could
    // fail on leftover memory.
    juce::AudioSampleBuffer out (2, blockSize);
    out.clear();
    synth.renderNextBlock (out, list);
    return out.getSample (0, 100);
}

class HardcodedSynthTest : public ::testing::Test
{
protected:
    HardcodedSynthTest()
    {
        // A gain of 1 leaves the levels unscaled, so expected outputs can be written as plain sums
        // of the node's level.
        synth.setGain (1.0f);
        synth.prepareToPlay (44100.0, blockSize);
        mc.getKillStateHandler().tick();
    }

    // Members are destroyed in reverse order, so the synth and its host go before the library that
    // made the network.
    ScopedLibrary library;
    test::BareModuleHost mc;
    HardcodedSynthesiser synth{ mc.controller(), "synth", 8 };
};

TEST_F (HardcodedSynthTest, TheNetworkRendersTheVoicesItStartedAndEndsThem)
{
    // Child indexes and modulation chain indexes are numbered separately. The second extra chain
    // is child 5, the last of six, while the first extra chain is modulation chain 2.
    EXPECT_EQ (synth.getChildProcessor (HardcodedSynthesiser::Extra1ChainIndex), synth.getExtraChain (0)->getChain());
    EXPECT_EQ (synth.getChildProcessor (5), synth.getExtraChain (1)->getChain());
    EXPECT_EQ (synth.getChildProcessor (5)->getId(), "Extra2");
    EXPECT_EQ (synth.getNumChildProcessors(), 6);
    EXPECT_EQ (synth.getModulationChainIndex (0), 2);
    EXPECT_EQ (synth.getModulationChainAt (2), synth.getExtraChain (0)->getChain());
    // Without a network the synth exposes no parameters. Once one is loaded, attribute 0 is the
    // network's first parameter.
    EXPECT_EQ (synth.getNumParameters(), 0);

    ASSERT_TRUE (synth.setEffect ("osc", false));
    EXPECT_EQ (synth.getIdentifierForParameterIndex (0).toString(), "Level");

    // Two notes on two channels: each voice starts in the network with its note-on.
    const auto level =
        renderBlock (synth, { note (VezuEvent::Type::NoteOn, 1, 1), note (VezuEvent::Type::NoteOn, 2, 2) });
    EXPECT_NEAR (level, 1.0f, 1e-4f); // 0.5 from each voice
    EXPECT_EQ (synth.getNumActiveVoices(), 2);
    // The indexes are read from the voice stack, where the voices stand in the order they started:
    // entry 0 belongs to the note on channel 1 and entry 1 to the note on channel 2.
    const auto first = synth.getVoiceStack().voices[0].voiceIndex;
    const auto second = synth.getVoiceStack().voices[1].voiceIndex;
    EXPECT_EQ (Seen::lastEvent[(size_t) first], (int) VezuEvent::Type::NoteOn);

    // A controller on channel 2 reaches only the voice started there.
    auto cc = VezuEvent (VezuEvent::Type::Controller, 1, 64, 2);
    // This is a copy of the whole array, so the counts can be compared after the next block has
    // changed the originals.
    const auto before = Seen::numEvents;
    renderBlock (synth, { cc });
    EXPECT_EQ (Seen::numEvents[(size_t) first], before[(size_t) first]);
    EXPECT_EQ (Seen::numEvents[(size_t) second], before[(size_t) second] + 1);

    // The attribute reaches the network.
    synth.setAttribute (0, 0.25f, juce::dontSendNotification);
    // Both voices still sound, so 0.25 from each gives 0.5.
    EXPECT_NEAR (renderBlock (synth), 0.5f, 1e-4f);

    // All notes off: every recorded voice gets a note-off, and the network ends each of them.
    renderBlock (synth, { VezuEvent (VezuEvent::Type::AllNotesOff, 0, 0, 1) });
    EXPECT_EQ (Seen::lastEvent[(size_t) first], (int) VezuEvent::Type::NoteOff);
    EXPECT_EQ (Seen::lastEvent[(size_t) second], (int) VezuEvent::Type::NoteOff);
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
    EXPECT_EQ (renderBlock (synth), 0.0f);
}

// A voice started while no network was loaded is unknown to the network that loads later. It must
// not begin to sound, and the next block has to end it.
TEST_F (HardcodedSynthTest, ANotePlayedBeforeTheNetworkStaysSilentAfterItLoads)
{
    EXPECT_EQ (renderBlock (synth, { note (VezuEvent::Type::NoteOn, 1, 1) }), 0.0f);

    ASSERT_TRUE (synth.setEffect ("osc", false));
    EXPECT_EQ (renderBlock (synth), 0.0f);
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
}

TEST_F (HardcodedSynthTest, VoiceBuffersFollowTheRoutedChannelsAndTheStateRoundTrips)
{
    auto& m = synth.getMatrix();
    m.setNumSourceChannels (4);
    m.setNumDestinationChannels (4);

    for (int c = 0; c < 4; ++c)
        m.addConnection (c, c);

    ASSERT_TRUE (synth.setEffect ("osc4", false));
    EXPECT_TRUE (synth.doesChannelCountMatch());

    // Covers idle voices as well as sounding ones, since any of them may be started by the next
    // note.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        EXPECT_EQ (synth.getSynthVoice (i)->getVoiceBuffer().getNumChannels(), 4) << i;

    // 0.125 differs from the default of 0.5, so a restore that merely fell back to the default
    // would be noticed.
    synth.setAttribute (0, 0.125f, juce::dontSendNotification);
    const auto state = synth.exportAsValueTree();
    EXPECT_EQ (state["Type"].toString(), "HardcodedSynth");
    EXPECT_EQ (state["Network"].toString(), "osc4");
    EXPECT_NEAR ((double) state["Level"], 0.125, 1e-6);

    // Parameters are stored under their sanitised names only, never under the attribute ids.
    EXPECT_TRUE (state.hasProperty ("FineTune"));
    EXPECT_FALSE (state.hasProperty ("Fine Tune"));
    // Property names become XML attribute names, where a space is not allowed. A stored "Fine
    // Tune" would leave text that does not parse.
    EXPECT_TRUE (juce::XmlDocument::parse (state.toXmlString()) != nullptr);

    // The parent chain gives the restored synth its four destination channels.
    HardcodedSynthesiser restored (mc.controller(), "restored", 8);
    // Only the destination count is set by hand. The four rendered channels checked below have to
    // come from the restored state.
    restored.getMatrix().setNumDestinationChannels (4);
    restored.prepareToPlay (44100.0, blockSize);
    restored.restoreFromValueTree (state);
    EXPECT_EQ (restored.getCurrentEffectId(), "osc4");
    EXPECT_NEAR (restored.getAttribute (0), 0.125f, 1e-6f);
    EXPECT_EQ (restored.getNumChannelsToRender(), 4);
    EXPECT_EQ (restored.getSynthVoice (0)->getVoiceBuffer().getNumChannels(), 4);

    // Back to two channels: the four-channel network is skipped, the buffers follow.
    m.removeConnection (3, 3);
    // The source count is still 4 here, but only channels 0 and 1 remain connected. The buffers
    // therefore follow the connections and not the source count.
    m.removeConnection (2, 2);
    EXPECT_FALSE (synth.doesChannelCountMatch());
    EXPECT_EQ (synth.getSynthVoice (0)->getVoiceBuffer().getNumChannels(), 2);
    EXPECT_EQ (renderBlock (synth, { note (VezuEvent::Type::NoteOn, 1, 1) }), 0.0f);
}

TEST (HardcodedSynthThreads, RoutingChangesResizeTheVoiceBuffersOnlyWhileTheAudioIsHeld)
{
    ScopedLibrary library;
    test::RootChainHost mc (16);
    // The synth is handed to the root chain by raw pointer, and the test does not delete it.
    auto* synth = new HardcodedSynthesiser (mc.controller(), "Compiled", 8);
    synth->setGain (1.0f);
    mc.root().getHandler()->add (synth, nullptr);
    mc.prepareToPlay (44100.0, blockSize);
    ASSERT_TRUE (synth->setEffect ("osc", false));

    std::atomic<bool> done{ false };
    std::atomic<int> blocks{ 0 };

    // The thread uses the locals by reference, so it has to be joined before any of them goes out
    // of scope.
    std::thread audio (
        [&]
        {
            juce::AudioSampleBuffer b (2, blockSize);
            juce::MidiBuffer midi;

            while (!done.load())
            {
                b.clear();
                mc.renderHostBlock (b, midi);
                blocks.fetch_add (1);
            }
        });

    auto& m = synth->getMatrix();

    for (int i = 0; i < 40; ++i)
    {
        // A new note each round, from key 60 to 71 and round again, so that the routing changes
        // meet voices that are in use.
        mc.host()->addToKeyboardMidiInput (juce::MidiMessage::noteOn (1, 60 + i % 12, 1.0f), 0);

        // Even rounds route four channels and odd rounds two. The last round, 39, ends on two.
        const bool four = i % 2 == 0;
        m.setNumSourceChannels (four ? 4 : 2);
        m.setNumDestinationChannels (four ? 4 : 2);

        if (four)
        {
            m.addConnection (2, 2);
            m.addConnection (3, 3);
        }

        // The block in progress may have begun before the change, so two more are awaited. With 10
        // blocks counted, the eleventh may be the old one, but the twelfth has started under the
        // new routing.
        const auto target = blocks.load() + 2;

        while (blocks.load() < target)
            std::this_thread::yield();

        mc.host()->addToKeyboardMidiInput (juce::MidiMessage::noteOff (1, 60 + i % 12), 0);
    }

    done = true;
    // The voice buffer below is read without a lock, which is only sound once the audio thread has
    // finished.
    audio.join();

    // Each of the 40 rounds waits for two further blocks, so at least 80 have been rendered by
    // now.
    EXPECT_GT (blocks.load(), 40);
    EXPECT_EQ (synth->getSynthVoice (0)->getVoiceBuffer().getNumChannels(), synth->getNumChannelsToRender());
}

//==============================================================================
/** A fresh block of the modulator's buffer filled with the sentinel, for one calculateBlock. */
struct Scratch
{
    // Points the modulator at this object's array, so calculateBlock writes straight into it. The
    // object has to stay alive until that call and the checks after it are done.
    explicit Scratch (TimeModulation& m)
    {
        std::fill (values.begin(), values.end(), sentinel);
        m.referToScratch (values.data(), (int) values.size());
    }

    // None of the test nodes writes a negative value, so a sample that still holds this one was
    // not touched.
    static constexpr float sentinel = -7.0f;
    std::array<float, 64> values{};
};

TEST (HardcodedModulators, TheNetworkMakesTheValuesStartsAndEndsTheVoices)
{
    struct Case
    {
        const char* network;
        float startValue;
        bool playingAfterStart;
        bool playingAfterNoteOff;
        float value; // written by calculateBlock; the sentinel when the network is skipped
    };

    const Case cases[] = {
        { "mod1", 0.3f, true, false, 0.75f },              // one channel: runs
        { "mod2", 0.0f, false, false, Scratch::sentinel }, // two channels: skipped
        { "quiet1", 0.0f, true, true, 0.5f },              // no start value, never ends
        { "", 0.0f, false, false, Scratch::sentinel },     // no network
    };

    ScopedLibrary library;
    test::BareModuleHost mc;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.network);

        HardcodedEnvelopeModulator env (mc.controller(), "env", 8, Modulation::GainMode);
        HardcodedTimeVariantModulator lfo (mc.controller(), "lfo", Modulation::GainMode);
        env.prepareToPlay (44100.0, 64);
        lfo.prepareToPlay (44100.0, 64);
        env.setEffect (c.network, false);
        lfo.setEffect (c.network, false);

        const auto on = note (VezuEvent::Type::NoteOn, 1, 5);
        // The note-on comes before startVoice and carries event id 5. The note-off further down
        // uses the same id to find voice 3 again.
        env.handleVezuEvent (on);
        lfo.handleVezuEvent (on);

        EXPECT_FLOAT_EQ (env.startVoice (3), c.startValue);
        EXPECT_EQ (env.isPlaying (3), c.playingAfterStart);

        {
            Scratch s (env);
            // The envelope is polyphonic, so calculateBlock needs to know whose values it renders.
            // The voice is cleared again afterwards to leave no voice selected.
            env.setCurrentVoice (3);
            env.calculateBlock (0, 64);
            env.clearCurrentVoice();
            EXPECT_FLOAT_EQ (s.values[10], c.value);
        }

        {
            Scratch s (lfo);
            // Writes samples 16 to 63, so index 20 lies inside the written range and index 0
            // outside.
            lfo.calculateBlock (16, 48);
            EXPECT_FLOAT_EQ (s.values[20], c.value);
            EXPECT_FLOAT_EQ (s.values[0], Scratch::sentinel); // before the start sample
        }

        env.handleVezuEvent (note (VezuEvent::Type::NoteOff, 1, 5));
        EXPECT_EQ (env.isPlaying (3), c.playingAfterNoteOff);
        EXPECT_EQ (env.getNumActiveVoices(), c.playingAfterNoteOff ? 1 : 0);
    }
}

TEST (HardcodedModulators, TheEnvelopesNetworkParametersFollowItsTwoOwnAttributes)
{
    ScopedLibrary library;
    test::BareModuleHost mc;
    HardcodedEnvelopeModulator env (mc.controller(), "env", 8, Modulation::GainMode);
    ASSERT_TRUE (env.setEffect ("mod1", false));

    // The envelope's own two attributes come first, so network parameter 0 is attribute 2 and the
    // total is 3.
    EXPECT_EQ (env.getNumParameters(), 3);
    EXPECT_EQ (env.getIdentifierForParameterIndex (0).toString(), "Monophonic");
    EXPECT_EQ (env.getIdentifierForParameterIndex (2).toString(), "Value");
    EXPECT_FLOAT_EQ (env.getAttribute (2), 0.75f);

    // A network parameter's default is its current value; the envelope's keep theirs.
    env.setAttribute (2, 0.4f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (env.getAttribute (2), 0.4f);
    EXPECT_FLOAT_EQ (env.getDefaultValue (2), 0.4f);
    EXPECT_FLOAT_EQ (env.getDefaultValue (0), 0.0f);
    EXPECT_FLOAT_EQ (env.getDefaultValue (1), 1.0f);

    // Attribute 0 belongs to the envelope. Setting it must not spill into network parameter 0,
    // which sits at index 2.
    env.setAttribute (0, 1.0f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (env.getAttribute (0), 1.0f);
    EXPECT_FLOAT_EQ (env.getAttribute (2), 0.4f);

    // The network value is stored under its name and comes back.
    const auto state = env.exportAsValueTree();
    EXPECT_NEAR ((double) state["Value"], 0.4, 1e-6);

    HardcodedEnvelopeModulator restored (mc.controller(), "restored", 8, Modulation::GainMode);
    // Restoring loads the network as well as the values, as no setEffect was called on this
    // envelope.
    restored.restoreFromValueTree (state);
    EXPECT_EQ (restored.getCurrentEffectId(), "mod1");
    EXPECT_FLOAT_EQ (restored.getAttribute (2), 0.4f);
    EXPECT_FLOAT_EQ (restored.getAttribute (0), 1.0f);
}

TEST (HardcodedModuleTypes, TheSpacedTypeIdsCreateTheModulatorsAndExportWritesThem)
{
    ScopedLibrary library;
    test::BareModuleHost mc;
    registerHardcodedModuleTypes();

    ModulatorSynthChain owner (mc.host(), "owner", 4);
    ModulatorChainFactoryType factory (4, Modulation::GainMode, &owner);

    // Only the spaced type ids name the modules; the unspaced display names are no types.
    struct Case
    {
        const char* type;
        bool known;
    };

    const Case cases[] = {
        { "Hardcoded Timevariant Modulator", true },
        { "HardcodedTimeVariantModulator", false },
        { "Hardcoded Envelope Modulator", true },
        { "HardcodedEnvelopeModulator", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto index = factory.getProcessorTypeIndex (c.type);
        EXPECT_EQ (index != -1, c.known);
        EXPECT_EQ (factory.allowType (c.type), c.known);

        // An unknown type has index -1, which must not be passed on to createProcessor.
        if (!c.known)
            continue;

        std::unique_ptr<Processor> p (factory.createProcessor (index, "made"));
        ASSERT_NE (p, nullptr);
        // The id that creates a module also has to be the one it reports and exports, or a saved
        // state could not be matched to its type again.
        EXPECT_EQ (p->getType().toString(), c.type);
        EXPECT_EQ (p->exportAsValueTree()["Type"].toString(), c.type);
    }

    ModulatorSynthChainFactoryType synths (4, &owner);
    const auto index = synths.getProcessorTypeIndex ("HardcodedSynth");
    ASSERT_NE (index, -1);
    std::unique_ptr<Processor> s (synths.createProcessor (index, "synth"));
    EXPECT_NE (dynamic_cast<HardcodedSynthesiser*> (s.get()), nullptr);
}

} // namespace
} // namespace vezu
