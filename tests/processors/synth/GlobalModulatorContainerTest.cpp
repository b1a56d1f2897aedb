// The global modulator container: its records per kind of member, the event slots its voices
// keep alive after an envelope stops, the readers, its state and connecting to a source by
// "<container>:<modulator>", and the values it sends into global cables.

#include "../modulators/TestModulators.h"
#include "engine/KillStateHandler.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

VezuEvent note (bool on, juce::uint16 id, int number = 60)
{
    VezuEvent e (on ? VezuEvent::Type::NoteOn : VezuEvent::Type::NoteOff, (juce::uint8) number, 100, 1);
    e.setEventId (id);
    return e;
}

struct GlobalModulatorContainerTest : public ::testing::Test
{
    GlobalModulatorContainerTest()
    {
        container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
        mc.root().getHandler()->add (container, nullptr);

        envelope = new TestEnvelope (mc.host(), "env", 8, Modulation::GainMode, 0.5f);
        lfo = new TestTimeVariantModulator (mc.host(), "lfo", Modulation::GainMode, 0.25f);
        container->getGainChain()->getHandler()->add (envelope, nullptr);
        container->getGainChain()->getHandler()->add (lfo, nullptr);

        container->prepareToPlay (1000.0, 16);
        mc.getKillStateHandler().tick();
    }

    void render (std::initializer_list<VezuEvent> events)
    {
        VezuEventList list;

        for (const auto& e : events)
            list.addEvent (e);

        juce::AudioSampleBuffer out (2, 16);
        out.clear();
        container->renderNextBlock (out, list);
    }

    juce::uint8 slotState (int slot) const { return container->getEnvelopeData()[0].slotStates[(size_t) slot]; }

    RootChainHost mc;
    GlobalModulatorContainer* container = nullptr;
    TestEnvelope* envelope = nullptr;
    TestTimeVariantModulator* lfo = nullptr;
};

TEST_F (GlobalModulatorContainerTest, TheChainIsNamedAndEveryActiveMemberHasARecord)
{
    EXPECT_EQ (container->getGainChain()->getId(), "Global Modulators");
    EXPECT_EQ (container->getEnvelopeData().size(), 1u);
    EXPECT_EQ (container->getTimeVariantData().size(), 1u);
    EXPECT_EQ (container->getEnvelopeIndex (envelope), 0);
    EXPECT_EQ (container->getEnvelopeIndex (lfo), -1);
    EXPECT_EQ (slotState (5), GlobalModulatorContainer::Off);

    const auto members = ProcessorHelpers::collectGlobalModulators (&mc.root());
    ASSERT_EQ (members.size(), 2);
    EXPECT_EQ (members[0].get(), envelope);
}

TEST_F (GlobalModulatorContainerTest, NotesWhoseIdsShareTheLowByteShareASlot)
{
    EXPECT_EQ (GlobalModulatorContainer::getSlotIndex (envelope, note (true, 5)), 5);
    EXPECT_EQ (GlobalModulatorContainer::getSlotIndex (envelope, note (true, 261)), 5);
    EXPECT_EQ (GlobalModulatorContainer::getSlotIndex (envelope, VezuEvent()), -1);

    render ({ note (true, 5) });
    EXPECT_EQ (slotState (5), GlobalModulatorContainer::Playing);

    // A reader in another generator whose note has id 261 reads the block voice 5 wrote.
    const auto* values = container->getEnvelopeValuesForModulator (0, 0, note (true, 261));
    ASSERT_NE (values, nullptr);
    EXPECT_EQ (values, container->getEnvelopeValuesForModulator (0, 0, note (true, 5)));
    EXPECT_FLOAT_EQ (values[15], 0.5f);
    EXPECT_EQ (container->getEnvelopeValuesForModulator (0, 0, note (true, 6)), nullptr);
}

TEST_F (GlobalModulatorContainerTest, AStoppedEnvelopesSlotStaysReadableUntilItTurnsOff)
{
    render ({ note (true, 7) });
    auto* voice = container->getSynthVoice (0);
    ASSERT_TRUE (voice->isActive());

    // The note-off's release check finishes the slot; two more block ends turn it off.
    render ({ note (false, 7) });
    EXPECT_EQ (slotState (7), GlobalModulatorContainer::Tail);
    EXPECT_NE (container->getEnvelopeValuesForModulator (0, 0, note (true, 7)), nullptr);
    EXPECT_TRUE (voice->isActive());

    render ({});
    EXPECT_EQ (slotState (7), GlobalModulatorContainer::Off);
    EXPECT_EQ (container->getEnvelopeValuesForModulator (0, 0, note (true, 7)), nullptr);
    EXPECT_FALSE (voice->isActive());
}

TEST_F (GlobalModulatorContainerTest, TimeVariantAndVoiceStartReaders)
{
    for (int i = 0; i < 4; ++i)
        render ({});

    const auto* values = container->getModulationValuesForModulator (lfo, 0);
    ASSERT_NE (values, nullptr);
    EXPECT_NEAR (values[15], 0.25f, 1e-4f);
    EXPECT_EQ (container->getTimeVariantData()[0].numValidSamples, 16);

    // Bypassed, the block reads 1.0 with no valid samples.
    lfo->setBypassed (true, juce::dontSendNotification);
    render ({});
    EXPECT_EQ (values[0], 1.0f);
    EXPECT_EQ (values[15], 1.0f);
    EXPECT_EQ (container->getTimeVariantData()[0].numValidSamples, 0);

    // Sources without a record read as neutral.
    EXPECT_EQ (container->getModulationValuesForModulator (envelope, 0), nullptr);
    EXPECT_EQ (container->getConstantVoiceValue (lfo, 60), 1.0f);
    EXPECT_EQ (container->getConstantVoiceValue (nullptr, 128), 1.0f);
}

/** Records what a container sends into it, as a global cable would take it. */
struct RecordingSink final : public juce::ReferenceCountedObject, public GlobalCableSink
{
    void sendValue (const void*, double v) noexcept override { values.push_back (v); }
    std::vector<double> values;
};

struct NoSink final : public juce::ReferenceCountedObject
{
};

TEST_F (GlobalModulatorContainerTest, ModulatorsSendTheirValuesIntoCablesOfTheirKind)
{
    auto* velocity = new TestVoiceStartModulator (mc.host(), "vel", 8, Modulation::GainMode, 0.75f);
    container->getGainChain()->getHandler()->add (velocity, nullptr);

    juce::ReferenceCountedObjectPtr<RecordingSink> lfoCable (new RecordingSink()), envCable (new RecordingSink()),
        velCable (new RecordingSink());
    juce::ReferenceCountedObjectPtr<NoSink> noSink (new NoSink());

    EXPECT_TRUE (container->connectToGlobalCable (lfo, lfoCable.get(), true));
    EXPECT_TRUE (container->connectToGlobalCable (lfo, lfoCable.get(), true)); // once per pair
    EXPECT_TRUE (container->connectToGlobalCable (envelope, envCable.get(), true));
    EXPECT_TRUE (container->connectToGlobalCable (velocity, velCable.get(), true));
    EXPECT_FALSE (container->connectToGlobalCable (lfo, noSink.get(), true));
    EXPECT_FALSE (container->connectToGlobalCable (container, velCable.get(), true));
    EXPECT_EQ (container->getNumCableConnections(), 3);

    for (int i = 0; i < 20; ++i)
        render ({});

    // A time-variant source sends once per block (its smoothed value settles on 0.25);
    // nothing plays for the others yet.
    EXPECT_EQ (lfoCable->values.size(), 20u);
    EXPECT_NEAR (lfoCable->values.back(), 0.25, 1e-4);
    EXPECT_TRUE (envCable->values.empty());
    EXPECT_TRUE (velCable->values.empty());
    EXPECT_EQ (container->getNumSamplesInLastBlock(), 16);

    // A note: the voice-start value once, the playing voice's envelope once per block.
    render ({ note (true, 3) });
    render ({});
    ASSERT_EQ (velCable->values.size(), 1u);
    EXPECT_FLOAT_EQ ((float) velCable->values[0], 0.75f);
    ASSERT_EQ (envCable->values.size(), 2u);
    EXPECT_FLOAT_EQ ((float) envCable->values[1], 0.5f);

    // A bypassed envelope sends the neutral value; a removed cable hears nothing more.
    envelope->setBypassed (true, juce::dontSendNotification);
    render ({});
    EXPECT_EQ (envCable->values.back(), 1.0);
    EXPECT_TRUE (container->connectToGlobalCable (nullptr, lfoCable.get(), false));
    EXPECT_EQ (container->getNumCableConnections(), 2);
    render ({});
    EXPECT_EQ (lfoCable->values.size(), 23u);
}

TEST_F (GlobalModulatorContainerTest, TheMatrixDataIsKeptAndAMissingOneIsEmpty)
{
    juce::ValueTree matrix ("MatrixData");
    matrix.appendChild (juce::ValueTree ("Connection"), nullptr);

    auto v = container->exportAsValueTree();
    v.removeChild (v.getChildWithName ("MatrixData"), nullptr);
    v.appendChild (matrix, nullptr);
    container->restoreFromValueTree (v);
    EXPECT_EQ (container->getMatrixData().getNumChildren(), 1);
    EXPECT_EQ (container->exportAsValueTree().getChildWithName ("MatrixData").getNumChildren(), 1);

    v.removeChild (v.getChildWithName ("MatrixData"), nullptr);
    container->restoreFromValueTree (v);
    EXPECT_EQ (container->getMatrixData().getNumChildren(), 0);
}

TEST_F (GlobalModulatorContainerTest, ConnectionTextsResolveOrStayPending)
{
    GlobalModulatorConnection c;

    const struct
    {
        const char* text;
        bool result;
        bool pending;
    } cases[] = {
        { "", true, false },             // nothing to do
        { "gmc:env", true, false },      // connects
        { "", true, false },             // keeps the connection
        { "nothere:env", false, false }, // no container: not reported, and the live one stays
        { "gmc:nope", false, true },     // a container without that module
        { "gmc", false, true },          // no source named
        { "gmc:lfo", true, false },
    };

    for (const auto& t : cases)
    {
        EXPECT_EQ (c.connect (&mc.root(), t.text), t.result) << t.text;
        EXPECT_EQ (c.pendingConnection.isNotEmpty(), t.pending) << t.text;
    }

    EXPECT_EQ (c.source.get(), lfo);
    EXPECT_EQ (c.container.get(), container);

    // A second container with the same id, later in the tree, wins.
    auto* second = new GlobalModulatorContainer (mc.host(), "gmc", 8);
    mc.root().getHandler()->add (second, nullptr);
    auto* env2 = new TestEnvelope (mc.host(), "env", 8, Modulation::GainMode, 1.0f);
    second->getGainChain()->getHandler()->add (env2, nullptr);

    EXPECT_TRUE (c.connect (&mc.root(), "gmc:env"));
    EXPECT_EQ (c.container.get(), second);
    EXPECT_EQ (c.source.get(), env2);
}

/** A network node's side of the connection: the tables it was handed. */
struct TableTarget : public runtime_target::typed_target<radedodade::modulation::SignalSource>
{
    void onValue (const radedodade::modulation::SignalSource& t) override
    {
        table = t;
        ++numTables;
    }

    void onSourceDeleted (runtime_target::source_base*) override { deleted = true; }

    radedodade::modulation::SignalSource table;
    int numTables = 0;
    bool deleted = false;
};

TEST_F (GlobalModulatorContainerTest, NetworksReadOneSlotPerModulatorThroughTheRuntimeSource)
{
    using radedodade::modulation::ModulationSignal;
    auto& source = container->getRuntimeSource();
    EXPECT_EQ (source.getType(), 4);
    EXPECT_EQ (source.getRuntimeHash(), 1);

    // The main controller offers the first container's source to every runtime target.
    juce::Array<runtime_target::connection> offered;
    mc.host()->connectRuntimeTargets ([&] (bool, const runtime_target::connection& c) { offered.add (c); }, true);
    ASSERT_FALSE (offered.isEmpty());
    EXPECT_EQ (offered.getLast().getType(), 4);
    EXPECT_EQ (offered.getLast().getHash(), 1);
    EXPECT_EQ (offered.getLast().source, static_cast<runtime_target::source_base*> (&source));

    // The container itself offers only its own source, with the flag it is given.
    juce::Array<bool> flags;
    container->connectRuntimeTargets (
        [&] (bool connect, const runtime_target::connection& c)
        {
            flags.add (connect);
            EXPECT_EQ (c.source, static_cast<runtime_target::source_base*> (&source));
        },
        false);
    EXPECT_EQ (flags, juce::Array<bool> ({ false }));

    TableTarget target;
    ASSERT_TRUE (source.connectTarget (&target));
    EXPECT_FALSE (source.connectTarget (&target)) << "once";
    EXPECT_EQ (target.numTables, 1);
    EXPECT_EQ (target.table.sampleRate, 1000.0);
    EXPECT_EQ (target.table.blockSize, 16);

    for (int i = 0; i < 4; ++i)
        render ({ note (true, 9) });

    const VezuEvent empty;
    const auto env = target.table.getSignal (0, empty, false);
    const auto tv = target.table.getSignal (1, empty, false);
    EXPECT_EQ (env.kind, ModulationSignal::Envelope);
    EXPECT_EQ (tv.kind, ModulationSignal::TimeVariant);
    ASSERT_TRUE (tv.hasBuffer());
    EXPECT_EQ (*tv.numValues, 16);
    EXPECT_NEAR (tv.data[15], 0.25f, 1e-4f);
    EXPECT_FALSE (target.table.getSignal (2, empty, false).isValid());

    // A voice's envelope block for its note, none for an empty event.
    const auto voice = target.table.getSignal (0, note (true, 9), true);
    ASSERT_TRUE (voice.hasBuffer());
    EXPECT_FLOAT_EQ (voice.data[15], 0.5f);
    EXPECT_FALSE (target.table.getSignal (0, empty, true).isValid());

    // Bypassed, the time-variant slot has no valid samples and readers take the neutral gain.
    lfo->setBypassed (true, juce::dontSendNotification);
    render ({});
    const auto off = target.table.getSignal (1, empty, false);
    EXPECT_FALSE (off.hasBuffer());
    EXPECT_FLOAT_EQ (off.constant, 1.0f);
    lfo->setBypassed (false, juce::dontSendNotification);

    // A new member rebuilds the table; a voice-start slot has a value only for an event.
    auto* vs = new TestVoiceStartModulator (mc.host(), "vs", 8, Modulation::GainMode, 0.75f);
    container->getGainChain()->getHandler()->add (vs, nullptr);
    EXPECT_GT (target.numTables, 1);
    EXPECT_EQ (target.table.getSignal (2, empty, false).kind, ModulationSignal::None);
    render ({ note (true, 3, 64) });
    const auto start = target.table.getSignal (2, note (true, 3, 64), false);
    EXPECT_EQ (start.kind, ModulationSignal::VoiceStart);
    EXPECT_FLOAT_EQ (start.constant, 0.75f);

    EXPECT_TRUE (source.disconnectTarget (&target));
    EXPECT_FALSE (source.disconnectTarget (&target));
    EXPECT_EQ (source.getNumTargets(), 0);
}

TEST_F (GlobalModulatorContainerTest, AVoiceStartSlotReadsTheValueOfTheTransposedNote)
{
    using radedodade::modulation::ModulationSignal;
    auto* vs = new TestVoiceStartModulator (mc.host(), "vs", 8, Modulation::GainMode, 0.75f);
    container->getGainChain()->getHandler()->add (vs, nullptr);

    TableTarget target;
    ASSERT_TRUE (container->getRuntimeSource().connectTarget (&target));
    render ({ note (true, 3, 48) });

    auto e = note (true, 4, 60);
    EXPECT_FLOAT_EQ (target.table.getSignal (2, e, false).constant, 0.0f) << "note 60 never played";

    e.setTransposeAmount (-12);
    const auto transposed = target.table.getSignal (2, e, false);
    EXPECT_EQ (transposed.kind, ModulationSignal::VoiceStart);
    EXPECT_FLOAT_EQ (transposed.constant, 0.75f);

    // Past the record's 128 notes there is no value.
    e.setTransposeAmount (100);
    EXPECT_FALSE (target.table.getSignal (2, e, false).isValid());

    // A source whose last value is -1 is read per note; a note of 128 reads neutral.
    vs->value = -1.0f;
    render ({ note (true, 5, 50) });
    EXPECT_FLOAT_EQ (container->getConstantVoiceValue (vs, 48), 0.75f);
    EXPECT_FLOAT_EQ (container->getConstantVoiceValue (vs, 50), -1.0f);
    EXPECT_FLOAT_EQ (container->getConstantVoiceValue (vs, 128), 1.0f);

    EXPECT_TRUE (container->getRuntimeSource().disconnectTarget (&target));
}

TEST_F (GlobalModulatorContainerTest, AMonophonicEnvelopeIsReadWithItsIntensityByEveryReader)
{
    // One voice makes it monophonic; it takes the chain's third slot.
    auto* mono = new TestEnvelope (mc.host(), "mono", 1, Modulation::GainMode, 0.5f);
    mono->setIntensity (0.5f);
    container->getGainChain()->getHandler()->add (mono, nullptr);
    ASSERT_TRUE (mono->isMonophonicOrSingleVoice());

    TableTarget target;
    ASSERT_TRUE (container->getRuntimeSource().connectTarget (&target));
    render ({ note (true, 9) });
    render ({});

    // Gain mode: 1 - 0.5 + 0.5 * 0.5; the raw envelope value 0.5 is what a reader must not get.
    const auto global = target.table.getSignal (2, VezuEvent(), false);
    const auto voice = target.table.getSignal (2, note (true, 9), true);
    ASSERT_TRUE (global.hasBuffer());
    ASSERT_TRUE (voice.hasBuffer());
    EXPECT_EQ (*global.numValues, 16);

    for (int i : { 0, 15 })
    {
        EXPECT_NEAR (global.data[i], 0.75f, 1e-5f) << i;
        EXPECT_FLOAT_EQ (global.data[i], voice.data[i]) << i;
    }

    EXPECT_TRUE (container->getRuntimeSource().disconnectTarget (&target));
}

/** A voice-start value of the note's velocity. */
class VelocityStartModulator final : public TestVoiceStartModulator
{
public:
    using TestVoiceStartModulator::TestVoiceStartModulator;
    float calculateVoiceStartValue (const VezuEvent& e) override { return (float) e.getVelocity() / 127.0f; }
};

TEST_F (GlobalModulatorContainerTest, EveryNoteOfAChordInOneBlockKeepsItsOwnVoiceStartValue)
{
    auto* vs = new VelocityStartModulator (mc.host(), "vel", 8, Modulation::GainMode);
    container->getGainChain()->getHandler()->add (vs, nullptr);

    const struct
    {
        int number, velocity;
    } chord[] = { { 60, 127 }, { 64, 64 }, { 67, 32 } };

    VezuEventList list;
    juce::uint16 id = 20;

    for (const auto& n : chord)
    {
        VezuEvent e (VezuEvent::Type::NoteOn, (juce::uint8) n.number, (juce::uint8) n.velocity, 1);
        e.setEventId (id++);
        list.addEvent (e);
    }

    juce::AudioSampleBuffer out (2, 16);
    out.clear();
    container->renderNextBlock (out, list);

    for (const auto& n : chord)
        EXPECT_NEAR (container->getConstantVoiceValue (vs, n.number), (float) n.velocity / 127.0f, 1e-6f) << n.number;

    // Taken by a voice, the value is no longer pending.
    EXPECT_FLOAT_EQ (vs->lastNoteOnValue(), -1.0f);
}

TEST_F (GlobalModulatorContainerTest, TheMatrixIsTidiedThroughTheUndoManager)
{
    auto* um = mc.host()->getControlUndoManager();
    auto& matrix = container->getRuntimeSource().getMatrixData();
    juce::ValueTree c (MatrixIds::Connection);
    c.setProperty (MatrixIds::TargetId, "knob", nullptr);
    c.setProperty (MatrixIds::SourceIndex, 0, nullptr);
    c.setProperty (MatrixIds::AuxIndex, 1, nullptr);
    c.setProperty (MatrixIds::AuxIntensity, 0.7, nullptr);
    matrix.appendChild (c, nullptr);

    // Only "No connection" or an empty text removes it; another target keeps it.
    c.setProperty (MatrixIds::TargetId, "other", nullptr);
    EXPECT_EQ (matrix.getNumChildren(), 1);

    // Losing the aux source clears its intensity in the same undoable step.
    um->beginNewTransaction();
    c.setProperty (MatrixIds::AuxIndex, -1, um);
    EXPECT_EQ ((double) c[MatrixIds::AuxIntensity], 0.0);
    EXPECT_EQ (matrix.getNumChildren(), 1);

    um->undo();
    EXPECT_EQ ((double) c[MatrixIds::AuxIntensity], 0.7);
    EXPECT_EQ ((int) c[MatrixIds::AuxIndex], 1);

    um->beginNewTransaction();
    c.setProperty (MatrixIds::TargetId, "No connection", um);
    EXPECT_EQ (matrix.getNumChildren(), 0);
    um->undo();
    ASSERT_EQ (matrix.getNumChildren(), 1);
    EXPECT_EQ (matrix.getChild (0)[MatrixIds::TargetId].toString(), "other");
}

TEST_F (GlobalModulatorContainerTest, TheRuntimeSourcePublishesSixteenSlotsAndTellsItsListeners)
{
    auto& source = container->getRuntimeSource();
    TableTarget target;
    ASSERT_TRUE (source.connectTarget (&target));

    auto filledSlots = [&]
    {
        int n = 0;

        for (const auto& s : target.table.slots)
            n += s.isEmpty() ? 0 : 1;

        return n;
    };

    // Three members fill slots 0 ... 2.
    container->getGainChain()->getHandler()->add (
        new TestVoiceStartModulator (mc.host(), "vs", 8, Modulation::GainMode, 0.5f), nullptr);
    EXPECT_EQ (filledSlots(), 3);
    EXPECT_FALSE (target.table.slots[2].isEmpty());
    EXPECT_TRUE (target.table.slots[3].isEmpty());

    // Past 16 members the rest are not published and index 16 reads nothing.
    for (int i = 0; i < 15; ++i)
        container->getGainChain()->getHandler()->add (
            new TestTimeVariantModulator (mc.host(), "tv" + juce::String (i), Modulation::GainMode, 0.1f), nullptr);

    EXPECT_EQ (container->getGainChain()->getHandler()->getNumProcessors(), 18);
    EXPECT_EQ (filledSlots(), 16);
    EXPECT_FALSE (target.table.getSignal (16, VezuEvent(), false).isValid());

    // Listeners hear of the source when they come and go, and when it is cleared.
    struct Record
    {
        static void told (void* data, bool added, const runtime_target::connection& c)
        {
            auto& r = *static_cast<Record*> (data);
            r.calls.add (added);
            r.last = c;
        }

        juce::Array<bool> calls;
        runtime_target::connection last;
    } a, b;

    source.setConnectionListener (Record::told, &a, true);
    source.setConnectionListener (Record::told, &a, true);
    source.setConnectionListener (Record::told, &b, true);
    EXPECT_EQ (source.getNumConnectionListeners(), 2) << "each once";
    EXPECT_EQ (a.calls, juce::Array<bool> ({ true, true }));
    EXPECT_EQ (a.last.source, static_cast<runtime_target::source_base*> (&source));

    source.setConnectionListener (Record::told, &b, false);
    EXPECT_EQ (b.calls, juce::Array<bool> ({ true, false }));
    EXPECT_EQ (source.getNumConnectionListeners(), 1);

    source.getMatrixData().appendChild (juce::ValueTree ("Connection"), nullptr);
    source.clearConnectionListeners();
    EXPECT_EQ (a.calls.getLast(), false);
    EXPECT_EQ (source.getNumConnectionListeners(), 0);
    EXPECT_EQ (source.getMatrixData().getNumChildren(), 0);

    // A restore from no tree leaves no connections.
    source.getMatrixData().appendChild (juce::ValueTree ("Connection"), nullptr);
    source.restoreMatrixData (juce::ValueTree());
    EXPECT_EQ (container->getMatrixData().getNumChildren(), 0);

    EXPECT_TRUE (source.disconnectTarget (&target));
}

} // namespace
// A network that connects through the container is kept as a listener of its source and told
// when the container goes; a callback without an owner is told once and not kept.
TEST_F (GlobalModulatorContainerTest, ConnectedNetworksAreToldWhenTheContainerGoes)
{
    auto own = std::make_unique<GlobalModulatorContainer> (mc.host(), "alone", 8);
    juce::StringArray told;

    auto keyed = [&told] (const char* name)
    {
        return RuntimeTargetCallback (KeyedRuntimeTargetCallback{
            name, [&told, name] (bool add, const runtime_target::connection& c)
            { told.add (juce::String (name) + (add ? "+" : "-") + (c.source != nullptr ? "" : "?")); } });
    };

    const struct
    {
        const char* name;
        bool withOwner, connect;
        int listeners;
    } steps[] = {
        { "a", true, true, 1 }, { "a", true, true, 1 },  { "plain", false, true, 1 },
        { "b", true, true, 2 }, { "a", true, false, 1 }, { "plain", false, false, 1 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.name) + (step.connect ? " connects" : " disconnects"));
        const auto before = told.size();

        if (step.withOwner)
            own->connectRuntimeTargets (keyed (step.name), step.connect);
        else
            own->connectRuntimeTargets ([&told, step] (bool add, const runtime_target::connection&)
                                        { told.add (juce::String (step.name) + (add ? "+" : "-")); },
                                        step.connect);

        EXPECT_EQ (told.size(), before + 1) << "told at once";
        EXPECT_EQ (own->getRuntimeSource().getNumConnectionListeners(), step.listeners);
    }

    told.clear();
    own = nullptr;
    EXPECT_EQ (told.joinIntoString (","), "b-");
}

// Value listeners go by modulator kind; only voice starts report, once per (modulator, owner).
TEST_F (GlobalModulatorContainerTest, VoiceStartListenersHearTheirModulatorsStarts)
{
    auto* velocity = new TestVoiceStartModulator (mc.host(), "vel", 8, Modulation::GainMode, 0.75f);
    container->getGainChain()->getHandler()->add (velocity, nullptr);
    render ({});

    std::vector<std::pair<Processor*, int>> heard;
    int ownerA = 0, ownerB = 0;
    GlobalModulatorContainer::ValueListener a{ &ownerA, [&] (Processor* m, const VezuEvent& e)
                                               { heard.emplace_back (m, e.getNoteNumber()); } };
    GlobalModulatorContainer::ValueListener b{ &ownerB, a.callback };

    container->addOrRemoveValueListener (velocity, a, true);
    container->addOrRemoveValueListener (velocity, a, true); // listed once
    container->addOrRemoveValueListener (envelope, b, true);
    container->addOrRemoveValueListener (lfo, b, true);
    EXPECT_EQ (container->getNumValueListeners(), 3);

    render ({ note (true, 1, 64) });
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0].first, velocity);
    EXPECT_EQ (heard[0].second, 64);

    // Removing takes the owner's entry out of every kind; the others stay.
    container->addOrRemoveValueListener (velocity, a, false);
    container->addOrRemoveValueListener (lfo, b, false);
    EXPECT_EQ (container->getNumValueListeners(), 1);
    render ({ note (true, 2, 65) });
    EXPECT_EQ (heard.size(), 1u);
}

TEST_F (GlobalModulatorContainerTest, AParameterIsAnsweredByItsFirstConnection)
{
    EXPECT_EQ (container->findModulatorForParameter (lfo, 0), nullptr); // no connections at start

    auto connection = [] (Processor* m, std::vector<std::pair<Processor*, int>> targets)
    {
        auto c = std::make_unique<GlobalModulatorContainer::ParameterConnection>();
        c->modulator = m;

        for (auto& [p, index] : targets)
            c->targets.push_back ({ p, index });

        return c;
    };

    auto& list = container->getParameterConnections();
    auto* gone = new TestTimeVariantModulator (mc.host(), "gone", Modulation::GainMode, 0.5f);
    list.push_back (connection (gone, { { container, 5 } }));
    list.push_back (connection (lfo, { { container, 1 }, { envelope, 2 } }));
    list.push_back (connection (envelope, { { container, 1 }, { container, 5 } }));
    delete gone;

    const struct
    {
        Processor* processor;
        int index;
        Processor* expected;
    } cases[] = {
        { container, 1, lfo },     // the first connection that names it
        { envelope, 2, lfo },      // a later target of the same connection
        { container, 5, nullptr }, // its modulator went: none, not the next one
        { envelope, 1, nullptr },  // the index belongs to another processor
        { nullptr, 1, nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (container->findModulatorForParameter (c.processor, c.index), c.expected) << c.index;

    container->prepareToPlay (1000.0, 32);
    list[1]->kind = 1;
    container->prepareToPlay (1000.0, 32);
    EXPECT_EQ (list[1]->values.getNumSamples(), 32);
    EXPECT_EQ (list[2]->values.getNumSamples(), 1);
}

} // namespace vezu::test
