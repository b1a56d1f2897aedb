// The modulator catalogue (type ids and names of the three modulator factories, and what the
// modules that exist say of themselves) and the global modulators that read a container:
// their values, their state and the connection a tree restore makes once the container is there.

#include "../../ModulatorCatalogue.h"
#include "../TestModulators.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/modulators/types/GlobalModulators.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "engine/KillStateHandler.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace vezu::test
{
namespace
{

TEST (ModulatorCatalogue, FactoriesListEveryTypeByIdAndNameAndBuildTheOnesThatExist)
{
    RootChainHost mc;
    auto* owner = &mc.root();

    const auto& voiceStart = catalogue::voiceStartModulators;
    const auto& timeVariant = catalogue::timeVariantModulators;
    const auto& envelope = catalogue::envelopes;

    VoiceStartModulatorFactoryType vs (8, Modulation::GainMode, owner);
    TimeVariantModulatorFactoryType tv (Modulation::GainMode, owner);
    EnvelopeModulatorFactoryType env (8, Modulation::GainMode, owner);

    // What the built modules say of themselves.
    const std::map<juce::String, juce::String> descriptions{
        { "GlobalVoiceStartModulator", "A modulator that connects to a global VoiceStartModulator (eg. Velocity)." },
        { "GlobalStaticTimeVariantModulator",
          "A voice start modulator that connects to a global TimeVariantModulator (eg. LFO)." },
        { "GlobalTimeVariantModulator", "A modulator that connects to a global TimeVariantModulator (eg. LFO)." },
        { "GlobalEnvelopeModulator", "A modulator that connects to a global EnvelopeModulator (eg. AHDSR)." },
        { "SimpleEnvelope", "The most simple envelope (only attack and release)." },
        { "MPEModulator", "A modulator that uses MPE messages to create a polyphonic modulation signal." },
    };

    int built = 0;

    using catalogue::Rows;

    for (auto [factory, rows] : { std::pair<FactoryType*, const Rows*>{ &vs, &voiceStart },
                                  std::pair<FactoryType*, const Rows*>{ &tv, &timeVariant },
                                  std::pair<FactoryType*, const Rows*>{ &env, &envelope } })
    {
        const auto& list = factory->getTypeNames();
        ASSERT_EQ ((size_t) list.size(), rows->size());

        for (int i = 0; i < list.size(); ++i)
        {
            const auto& row = (*rows)[(size_t) i];
            EXPECT_EQ (list[i].type.toString(), row.first);
            EXPECT_EQ (list[i].name, row.second);

            std::unique_ptr<Processor> p (factory->createProcessor (i, "m"));

            if (p == nullptr)
            {
                EXPECT_EQ (descriptions.count (row.first), 0u) << row.first << " is not built";
                continue;
            }

            ++built;
            EXPECT_EQ (p->getType().toString(), row.first);
            EXPECT_EQ (p->getName(), row.second);
            EXPECT_EQ (p->getDescription(), descriptions.at (row.first));
        }
    }

    EXPECT_EQ (built, (int) descriptions.size());
}

/** Renders the note through a container prepared for blocks of 16 at 1 kHz, long enough to pass
    its 50 ms intensity ramp. */
void renderPastTheRamp (GlobalModulatorContainer& container, const VezuEvent& on)
{
    VezuEventList events;
    events.addEvent (on);
    juce::AudioSampleBuffer out (2, 16);

    for (int i = 0; i < 6; ++i)
    {
        out.clear();
        container.renderNextBlock (out, events);
        events.clear();
    }
}

struct GlobalModulatorsTest : public ::testing::Test
{
    GlobalModulatorsTest()
    {
        container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
        mc.root().getHandler()->add (container, nullptr);
        lfo = new TestTimeVariantModulator (mc.host(), "lfo", Modulation::GainMode, 0.25f);
        velocity = new TestVoiceStartModulator (mc.host(), "vel", 8, Modulation::GainMode, 0.75f);
        container->getGainChain()->getHandler()->add (lfo, nullptr);
        container->getGainChain()->getHandler()->add (velocity, nullptr);
        container->prepareToPlay (1000.0, 16);
    }

    /** Plays the note into the container past its 50 ms intensity ramp. */
    void playPastTheRamp (const VezuEvent& on)
    {
        mc.getKillStateHandler().tick();
        renderPastTheRamp (*container, on);
    }

    /** One global modulator of each kind, the voice-start one on the container's velocity and
        the other two on its LFO; the time-variant one prepared for blocks of 16. */
    struct Readers
    {
        explicit Readers (ModuleHost* host)
            : vs (host, "g", 8, Modulation::GainMode), stv (host, "s", 8, Modulation::GainMode),
              tv (host, "t", Modulation::GainMode)
        {
        }

        void connect()
        {
            ASSERT_TRUE (vs.connectToGlobalModulator ("gmc:vel"));
            ASSERT_TRUE (stv.connectToGlobalModulator ("gmc:lfo"));
            ASSERT_TRUE (tv.connectToGlobalModulator ("gmc:lfo"));
            tv.prepareToPlay (1000.0, 16);
            tv.referToScratch (scratch.get(), 16);
        }

        GlobalVoiceStartModulator vs;
        GlobalStaticTimeVariantModulator stv;
        GlobalTimeVariantModulator tv;
        juce::HeapBlock<float> scratch{ 16 };
    };

    /** Plays the note past the ramp, then makes and connects the readers. */
    void connectReaders (const VezuEvent& on)
    {
        playPastTheRamp (on);
        readers = std::make_unique<Readers> (mc.host());
        readers->connect();
    }

    RootChainHost mc;
    GlobalModulatorContainer* container = nullptr;
    TestTimeVariantModulator* lfo = nullptr;
    TestVoiceStartModulator* velocity = nullptr;
    std::unique_ptr<Readers> readers; // after the host: the readers go first
};

TEST_F (GlobalModulatorsTest, UnconnectedModulatorsGiveOneAndConnectedOnesTheirSource)
{
    GlobalVoiceStartModulator vs (mc.host(), "g", 8, Modulation::GainMode);
    GlobalTimeVariantModulator tv (mc.host(), "t", Modulation::GainMode);
    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);

    EXPECT_FLOAT_EQ (vs.calculateVoiceStartValue (on), 1.0f);
    EXPECT_FALSE (vs.connectToGlobalModulator ("nothere:vel"));
    EXPECT_EQ (vs.getPendingConnection(), "nothere:vel");
    EXPECT_TRUE (vs.connectToGlobalModulator ("gmc:vel"));
    EXPECT_EQ (vs.getPendingConnection(), "");
    EXPECT_EQ (vs.getConnectionText(), "gmc:vel");

    // A text naming no container keeps the old connection, does not report it as made and is not
    // kept for later, so a container of that id added later takes nothing over.
    EXPECT_FALSE (vs.connectToGlobalModulator ("other:vel"));
    EXPECT_EQ (vs.getSource(), velocity);
    EXPECT_EQ (vs.getPendingConnection(), "");

    auto* other = new GlobalModulatorContainer (mc.host(), "other", 8);
    mc.root().getHandler()->add (other, nullptr);
    auto* otherVelocity = new TestVoiceStartModulator (mc.host(), "vel", 8, Modulation::GainMode, 0.5f);
    other->getGainChain()->getHandler()->add (otherVelocity, nullptr);
    vs.retryPendingConnection();
    vs.prepareToPlay (1000.0, 16);
    EXPECT_EQ (vs.getSource(), velocity);
    EXPECT_EQ (vs.getContainer(), container);

    // Unconnected, an unmatched text waits for its container.
    struct Step
    {
        const char* text;
        bool ok;
        Modulator* source;
        const char* pending;
    };

    const Step steps[] = {
        { "gmc:nothere", false, nullptr, "gmc:nothere" }, { "missing:vel", false, nullptr, "missing:vel" },
        { "other:vel", true, otherVelocity, "" },         { "missing:vel", false, otherVelocity, "" },
        { "other:lfo", false, nullptr, "other:lfo" },
    };

    for (const auto& step : steps)
    {
        EXPECT_EQ (vs.connectToGlobalModulator (step.text), step.ok) << step.text;
        EXPECT_EQ (vs.getSource(), step.source) << step.text;
        EXPECT_EQ (vs.getPendingConnection(), step.pending) << step.text;
    }

    tv.prepareToPlay (1000.0, 16);
    juce::HeapBlock<float> scratch (16);
    tv.referToScratch (scratch.get(), 16);
    tv.calculateBlock (0, 16);
    EXPECT_FLOAT_EQ (tv.getCalculatedValues()[3], 1.0f);
}

TEST_F (GlobalModulatorsTest, ConnectedModulatorsReadTheContainersValuesAndInvertThem)
{
    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
    ASSERT_NO_FATAL_FAILURE (connectReaders (on));
    auto& vs = readers->vs;
    auto& stv = readers->stv;
    auto& tv = readers->tv;

    const auto tvValue = [&tv]
    {
        tv.calculateBlock (0, 16);
        return tv.getCalculatedValues()[15];
    };

    struct Row
    {
        bool inverted;
        float voiceStart, staticTimeVariant, timeVariant;
    };

    for (const auto& row : { Row{ false, 0.75f, 0.25f, 0.25f }, Row{ true, 0.25f, 0.75f, 0.75f } })
    {
        const auto flag = row.inverted ? 1.0f : 0.0f;

        for (Processor* p : std::initializer_list<Processor*>{ &vs, &stv, &tv })
            p->setAttribute (GlobalModulatorAttributes::Inverted, flag, juce::dontSendNotification);

        EXPECT_NEAR (vs.calculateVoiceStartValue (on), row.voiceStart, 1e-4f) << row.inverted;
        EXPECT_NEAR (stv.calculateVoiceStartValue (on), row.staticTimeVariant, 1e-4f) << row.inverted;
        EXPECT_NEAR (tvValue(), row.timeVariant, 1e-4f) << row.inverted;
    }

    // A source of the wrong kind reads as unconnected.
    ASSERT_TRUE (stv.connectToGlobalModulator ("gmc:vel"));
    EXPECT_FLOAT_EQ (stv.calculateVoiceStartValue (on), 1.0f);
}

TEST_F (GlobalModulatorsTest, TablesShapeTheValuesAndTravelWithTheState)
{
    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
    ASSERT_NO_FATAL_FAILURE (connectReaders (on));
    auto& vs = readers->vs;
    auto& stv = readers->stv;
    auto& tv = readers->tv;

    // A table that halves its input.
    juce::Array<Table::CurvePoint> half;
    half.add ({ 0.0f, 0.0f, 0.5f });
    half.add ({ 1.0f, 0.5f, 0.5f });

    for (GlobalModulator* g : std::initializer_list<GlobalModulator*>{ &vs, &stv, &tv })
        dynamic_cast<SampleLookupTable*> (g->getTable (0))->setPoints (half);

    for (Processor* p : std::initializer_list<Processor*>{ &vs, &stv, &tv })
    {
        p->setAttribute (GlobalModulatorAttributes::UseTable, 1.0f, juce::dontSendNotification);
        p->setAttribute (GlobalModulatorAttributes::Inverted, 1.0f, juce::dontSendNotification);
    }

    // The voice-start kinds invert what the table gives; the block is not inverted.
    EXPECT_NEAR (vs.calculateVoiceStartValue (on), 1.0f - 0.375f, 1e-3f);
    EXPECT_NEAR (stv.calculateVoiceStartValue (on), 1.0f - 0.125f, 1e-3f);
    tv.calculateBlock (0, 16);
    EXPECT_NEAR (tv.getCalculatedValues()[15], 0.125f, 1e-3f);

    // The table travels with the state.
    GlobalVoiceStartModulator copy (mc.host(), "c", 8, Modulation::GainMode);
    copy.restoreFromValueTree (vs.exportAsValueTree());
    EXPECT_TRUE (copy.isUsingTable());
    EXPECT_EQ (copy.getTable (0)->toBase64String(), vs.getTable (0)->toBase64String());
    EXPECT_NEAR (copy.calculateVoiceStartValue (on), 1.0f - 0.375f, 1e-3f);
}

/** A sound generator whose voices only carry their start event. */
class EventSynth final : public ModulatorSynth
{
public:
    struct Voice final : public ModulatorSynthVoice
    {
        using ModulatorSynthVoice::ModulatorSynthVoice;
        void calculateBlock (int, int) override {}
    };

    EventSynth (ModuleHost* mc, int numVoices) : ModulatorSynth (mc, "reader", numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice (new Voice (this));
    }

    juce::Identifier getType() const override { return "TestEventSynth"; }
    juce::String getDescription() const override { return "test"; }
};

/** A time-variant source with a table, as an LFO in a container would be. */
class TableSource final : public TestTimeVariantModulator, public LookupTableProcessor
{
public:
    TableSource (ModuleHost* mc, const juce::String& id)
        : TestTimeVariantModulator (mc, id, Modulation::GainMode, 0.5f), LookupTableProcessor (mc, 1)
    {
    }
};

TEST_F (GlobalModulatorsTest, ATableSourceShowsTheTextsOfItsReaderUntilTheReaderIsGone)
{
    auto* source = new TableSource (mc.host(), "tabled");
    container->getGainChain()->getHandler()->add (source, nullptr);
    auto* table = source->getTable (0);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getYValueText (0.5f), "Not assigned") << "the container's chain";

    auto* reader = new EventSynth (mc.host(), 4);
    mc.root().getHandler()->add (reader, nullptr);
    auto* global = new GlobalTimeVariantModulator (mc.host(), "g", Modulation::GainMode);
    reader->getGainChain()->getHandler()->add (global, nullptr);
    EXPECT_EQ (global->getNumWatchedContainers(), 1);

    ASSERT_TRUE (global->connectToGlobalModulator ("gmc:tabled"));
    const auto readerText = global->getTable (0)->getYValueText (0.5f);
    EXPECT_NE (readerText, "Not assigned");
    EXPECT_EQ (table->getYValueText (0.5f), readerText);

    // Gone, the reader's texts stay registered for a moment (they read plainly then), and the
    // source's own come back after the delay.
    reader->getGainChain()->getHandler()->remove (global);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (table->getYValueText (0.5f), Table::getDefaultTextValue (0.5f));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_EQ (table->getYValueText (0.5f), "Not assigned");

    // A source deleted within the delay takes its clean-up along.
    auto* second = new GlobalTimeVariantModulator (mc.host(), "g2", Modulation::GainMode);
    reader->getGainChain()->getHandler()->add (second, nullptr);
    ASSERT_TRUE (second->connectToGlobalModulator ("gmc:tabled"));
    reader->getGainChain()->getHandler()->remove (second);
    container->getGainChain()->getHandler()->remove (source);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    // The container's chain takes every type, described as taking no globals.
    auto* constrainer = container->getGainChain()->getFactoryType()->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getDescription(), "No global modulators");
    EXPECT_TRUE (constrainer->allowType ("GlobalEnvelopeModulator"));
}

TEST (GlobalEnvelopeModulatorTest, AVoiceReadsTheSlotOfItsEventIdAndFallsBackUnconnected)
{
    RootChainHost mc;
    auto* container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
    mc.root().getHandler()->add (container, nullptr);
    auto* envelope = new TestEnvelope (mc.host(), "env", 8, Modulation::GainMode, 0.5f);
    container->getGainChain()->getHandler()->add (envelope, nullptr);
    auto* reader = new EventSynth (mc.host(), 4);
    mc.root().getHandler()->add (reader, nullptr);
    auto* global = new GlobalEnvelopeModulator (mc.host(), "g", 4, Modulation::GainMode);
    reader->getGainChain()->getHandler()->add (global, nullptr);

    container->prepareToPlay (1000.0, 16);
    global->prepareToPlay (1000.0, 16);
    mc.getKillStateHandler().tick();

    juce::HeapBlock<float> scratch (16);
    global->referToScratch (scratch.get(), 16);
    const auto block = [&] (int voice)
    {
        global->setCurrentVoice (voice);
        global->calculateBlock (0, 16);
        return global->getCalculatedValues()[15];
    };

    // Unconnected: the neutral value, playing from start to stop.
    EXPECT_FLOAT_EQ (global->startVoice (0), 1.0f);
    EXPECT_TRUE (global->isPlaying (0));
    EXPECT_FLOAT_EQ (block (0), 1.0f);
    global->stopVoice (0);
    EXPECT_FALSE (global->isPlaying (0));

    // The container plays a note with id 5; the reader's voice 1 started for id 261 shares slot 5.
    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
    on.setEventId (5);
    renderPastTheRamp (*container, on);

    ASSERT_TRUE (global->connectToGlobalModulator ("gmc:env"));
    VezuEvent shared (VezuEvent::Type::NoteOn, 62, 100, 1);
    shared.setEventId (261);
    reader->getSynthVoice (1)->setStartEvent (shared);
    VezuEvent other (VezuEvent::Type::NoteOn, 64, 100, 1);
    other.setEventId (6);
    reader->getSynthVoice (2)->setStartEvent (other);

    EXPECT_FLOAT_EQ (global->startVoice (1), 0.0f);
    EXPECT_TRUE (global->isPlaying (1));
    EXPECT_NEAR (block (1), 0.5f, 1e-4f);

    // A slot no container note uses reads 0 and does not play.
    global->startVoice (2);
    EXPECT_FALSE (global->isPlaying (2));
    EXPECT_FLOAT_EQ (block (2), 0.0f);

    // Through a table from 0.2 to 0.6, also the empty slot's 0.
    juce::Array<Table::CurvePoint> points;
    points.add ({ 0.0f, 0.2f, 0.5f });
    points.add ({ 1.0f, 0.6f, 0.5f });
    dynamic_cast<SampleLookupTable*> (global->getTable (0))->setPoints (points);
    global->setAttribute (GlobalEnvelopeModulator::UseTable, 1.0f, juce::dontSendNotification);
    EXPECT_NEAR (block (1), 0.4f, 1e-3f);
    EXPECT_NEAR (block (2), 0.2f, 1e-3f);

    // Inverted as the time-variant kind: through the table the values are not, else they are.
    envelope->value = 0.25f;
    VezuEventList noEvents;
    juce::AudioSampleBuffer out (2, 16);
    container->renderNextBlock (out, noEvents);
    global->setAttribute (GlobalEnvelopeModulator::Inverted, 1.0f, juce::dontSendNotification);
    EXPECT_NEAR (block (1), 0.3f, 1e-3f);
    global->setAttribute (GlobalEnvelopeModulator::UseTable, 0.0f, juce::dontSendNotification);
    EXPECT_NEAR (block (1), 0.75f, 1e-4f);
    global->setAttribute (GlobalEnvelopeModulator::UseTable, 1.0f, juce::dontSendNotification);

    // State: the flags after the envelope's own two and the connection.
    EXPECT_EQ (global->getAttribute (GlobalEnvelopeModulator::Inverted), 1.0f);
    EXPECT_EQ (global->getAttribute (GlobalEnvelopeModulator::UseTable), 1.0f);
    EXPECT_EQ (global->getAttribute (GlobalEnvelopeModulator::numTotalParameters), -1.0f);
    const auto state = global->exportAsValueTree();
    EXPECT_EQ (state["Connection"].toString(), "gmc:env");
    EXPECT_TRUE ((bool) state["Inverted"]);
}

TEST (GlobalModulatorRestore, ARestoreConnectsAModulatorThatComesBeforeItsContainer)
{
    // The root's own gain chain is restored before its child synths, the container among them.
    RootChainHost mc;
    auto* container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
    mc.root().getHandler()->add (container, nullptr);
    container->getGainChain()->getHandler()->add (new SimpleEnvelope (mc.host(), "env", 8, Modulation::GainMode),
                                                  nullptr);

    auto* vs = new GlobalVoiceStartModulator (mc.host(), "g", 8, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (vs, nullptr);
    ASSERT_TRUE (vs->connectToGlobalModulator ("gmc:env"));

    const auto tree = mc.root().exportAsValueTree();
    EXPECT_TRUE (tree.toXmlString().contains ("Connection=\"gmc:env\""));

    RootChainHost other;
    const auto result = ModuleStateTree::restore (other.root(), tree);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    GlobalVoiceStartModulator* restored = nullptr;
    ProcessorIterator<GlobalVoiceStartModulator> it (&other.root());

    while (auto* g = it.getNextProcessor())
        restored = g;

    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->isConnected());
    EXPECT_EQ (restored->getPendingConnection(), "");
    EXPECT_EQ (restored->getSource()->getId(), "env");
}

} // namespace
} // namespace vezu::test
