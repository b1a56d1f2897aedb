// The matrix modulator: settled outputs of its connections by mode, intensity, inversion, scale
// origin, aux source and output range; rows that come, change their source and go (and leave the
// container's target list); the bypass rule once the last connection goes; a polyphonic envelope
// source read per note; rendering without allocation.

#include "modules/synths/AudioLooper.h"
#include "modules/synths/NoiseAndSilentSynths.h"
#include "engine/KillStateHandler.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/modulators/TestModulators.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "modules/modulators/MatrixModulator.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vezu::test
{
namespace
{

// At 1000 Hz one sample lasts one millisecond, so a block of 16 samples covers 16 ms.
constexpr double rate = 1000.0;
constexpr int blockSize = 16;

// Holds a root chain with one container of constant sources. Tests add connections to the
// container's matrix with connect(), and matrix modulators pick them up by target id. settle()
// then renders the container and the modulator in turn and returns one value. The modulators that
// tests hold as locals are destroyed before the fixture's members, so the container outlives them.
struct MatrixModulatorTest : public ::testing::Test
{
    MatrixModulatorTest()
    {
        // The pointer is only borrowed here: the root's handler takes the container, and the
        // fixture never deletes it.
        container = new GlobalModulatorContainer (mc.host(), "gmc", 4);
        mc.root().getHandler()->add (container, nullptr);

        // Slots 0 ... 2: constant sources of 0.5, 1.0 and 0.0.
        for (auto v : { 0.5f, 1.0f, 0.0f })
            container->getGainChain()->getHandler()->add (
                new TestTimeVariantModulator (mc.host(), "src" + juce::String (v), Modulation::GainMode, v), nullptr);

        // Prepared only after the sources are in the chain, so that the call reaches them as well.
        // A test that adds another source has to prepare the container again.
        container->prepareToPlay (rate, blockSize);
    }

    // The modulator stands outside the processor tree and belongs to the caller. It meets the
    // container's rows through its id alone.
    std::unique_ptr<MatrixModulator> create (const juce::String& id = "mm")
    {
        auto m = std::make_unique<MatrixModulator> (mc.host(), id, 4, Modulation::GainMode);
        m->prepareToPlay (rate, blockSize);
        // Without this the smoothing time would stay at its default of 200, and the few short
        // blocks of settle() could end in the middle of a ramp.
        m->setAttribute (MatrixModulator::SmoothingTime, 0.0f, juce::dontSendNotification);
        return m;
    }

    // Appends one row to the container's matrix and returns a handle to the same shared tree, so a
    // later setProperty on the result edits the live connection. An aux index of -1 means no aux
    // source.
    juce::ValueTree connect (const juce::String& target, int source, int mode, double intensity, int aux = -1,
                             double auxIntensity = 0.0, bool inverted = false)
    {
        juce::ValueTree c (MatrixIds::Connection);
        c.setProperty (MatrixIds::TargetId, target, nullptr);
        c.setProperty (MatrixIds::SourceIndex, source, nullptr);
        c.setProperty (MatrixIds::Mode, mode, nullptr);
        c.setProperty (MatrixIds::Intensity, intensity, nullptr);
        c.setProperty (MatrixIds::AuxIndex, aux, nullptr);
        c.setProperty (MatrixIds::AuxIntensity, auxIntensity, nullptr);
        c.setProperty (MatrixIds::Inverted, inverted, nullptr);
        // Appended last, so that a listener of the matrix sees the row with all its properties in
        // place.
        container->getRuntimeSource().getMatrixData().appendChild (c, nullptr);
        return c;
    }

    /** The last value of voice 0 after a few blocks of the container and the modulator. */
    float settle (MatrixModulator& m, int numBlocks = 4)
    {
        // The fill of -9 lies outside every value expected here, so a block that writes nothing
        // cannot pass for a result.
        std::vector<float> out ((size_t) blockSize, -9.0f);

        for (int b = 0; b < numBlocks; ++b)
        {
            // The container goes first: the modulator reads the values its sources have just
            // rendered for this block.
            renderContainer();
            // The voice has to be current and the scratch buffer set before calculateBlock runs.
            // Clearing the voice afterwards leaves no voice selected for the next caller.
            m.setCurrentVoice (0);
            m.referToScratch (out.data(), blockSize);
            m.calculateBlock (0, blockSize);
            m.clearCurrentVoice();
        }

        // Only the final sample counts, so a ramp in the earlier samples or blocks does not
        // disturb the comparison.
        return out.back();
    }

    // Renders one container block without events: no note starts or stops, and the voices already
    // playing move on by 16 samples.
    void renderContainer()
    {
        VezuEventList list;
        juce::AudioSampleBuffer b (2, blockSize);
        b.clear();
        container->renderNextBlock (b, list);
    }

    RootChainHost mc;
    GlobalModulatorContainer* container = nullptr;
};

// Each case builds a fresh modulator, gives it one connection and compares the settled value with
// a result worked out by hand.
TEST_F (MatrixModulatorTest, SettledOutputsFollowTheCombiningFormulas)
{
    using M = MatrixIds::ModeValue;

    // Scale multiplies by 1 - intensity + intensity * source: half intensity and a source of 0.5
    // give 1 - 0.5 + 0.25 = 0.75. Unipolar adds intensity * source, so 0.5 + 0.25 * 1 = 0.75.
    // Bipolar first spreads the source to -1 ... 1, so 0.5 + 0.5 * 1 = 1.
    const struct
    {
        const char* what;
        int mode;
        double intensity;
        // With midOrigin the scaling pulls towards 0.5 instead of 0: a value of 1 and a source of
        // 0.5 give 0.5 + 0.5 * 0.5 = 0.75.
        bool inverted, midOrigin;
        // Slot numbers in the container's gain chain: 0 gives 0.5, 1 gives 1.0 and 2 gives 0.0.
        // Slots 5 and 16 hold no source and must leave the value as it is.
        int source, aux;
        // The aux source scales the intensity in the same way as Scale does the value. An aux of 0
        // at 0.5 turns an intensity of 1 into 0.5, and a source of 0.5 then adds 0.25.
        double auxIntensity;
        float value;
        // Maps the 0 ... 1 result onto -1 ... 1 at the very end, so a result of 0 comes out as -1
        // and a result of 1 stays 1.
        bool bipolarOutput;
        float expected;
    } cases[] = {
        { "scale by a half", M::Scale, 1.0, false, false, 0, -1, 0.0, 1.0f, false, 0.5f },
        { "scale at half intensity", M::Scale, 0.5, false, false, 0, -1, 0.0, 1.0f, false, 0.75f },
        { "scale around the middle", M::Scale, 1.0, false, true, 0, -1, 0.0, 1.0f, false, 0.75f },
        { "inverted full source scales to 0", M::Scale, 1.0, true, false, 1, -1, 0.0, 1.0f, false, 0.0f },
        { "unipolar adds", M::Unipolar, 0.25, false, false, 1, -1, 0.0, 0.5f, false, 0.75f },
        { "unipolar subtracts with a negative intensity", M::Unipolar, -0.5, false, false, 1, -1, 0.0, 0.75f, false,
          0.25f },
        { "bipolar from the middle", M::Bipolar, 0.5, false, false, 1, -1, 0.0, 0.5f, false, 1.0f },
        { "bipolar into a -1 ... 1 output", M::Bipolar, 0.5, false, false, 1, -1, 0.0, 0.5f, true, 1.0f },
        { "a zero source through -1 ... 1", M::Scale, 1.0, false, false, 2, -1, 0.0, 1.0f, true, -1.0f },
        { "the aux source halves the intensity", M::Unipolar, 1.0, false, false, 0, 2, 0.5, 0.0f, false, 0.25f },
        { "a full aux source keeps it", M::Unipolar, 1.0, false, false, 0, 1, 1.0, 0.0f, false, 0.5f },
        { "an empty slot contributes nothing", M::Scale, 1.0, false, false, 5, -1, 0.0, 1.0f, false, 1.0f },
        { "no slot 16 exists", M::Unipolar, 1.0, false, false, 16, -1, 0.0, 0.5f, false, 0.5f },
        { "no mode contributes nothing", M::NoMode, 1.0, false, false, 0, -1, 0.0, 0.8f, false, 0.8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = create();
        auto d = m->getRangeData();
        d.useMidPositionAsZero = c.midOrigin;
        d.outputRange = DualRangeData::Range ({ c.bipolarOutput ? -1.0 : 0.0, 1.0 });
        m->setRangeData (d);
        m->setAttribute (MatrixModulator::Value, c.value, juce::dontSendNotification);

        auto connection = connect ("mm", c.source, c.mode, c.intensity, c.aux, c.auxIntensity, c.inverted);
        ASSERT_EQ (m->getNumItems(), 1);
        EXPECT_NEAR (settle (*m), c.expected, 1.0e-5f);

        // The matrix is shared by all cases and each modulator is called "mm", so a row left
        // behind would still name the next case's modulator as its target.
        container->getRuntimeSource().getMatrixData().removeChild (connection, nullptr);
        EXPECT_EQ (m->getNumItems(), 0);
    }
}

TEST_F (MatrixModulatorTest, RowsComeChangeTheirSourceAndGo)
{
    auto& source = container->getRuntimeSource();
    auto m = create();
    // A bystander that no connection names. It must still have no rows at the end.
    auto other = create ("other");
    m->setAttribute (MatrixModulator::Value, 1.0f, juce::dontSendNotification);
    // The custom id replaces the module id as the target, which is why the connection to "mm"
    // below finds nobody.
    m->setCustomId ("Cutoff");
    EXPECT_EQ (m->getTargetId(), "Cutoff");
    EXPECT_EQ (m->getParameterName (MatrixModulator::Value), "Cutoff");

    // Only connections of the target make rows.
    connect ("mm", 0, MatrixIds::Scale, 1.0);
    EXPECT_EQ (m->getNumItems(), 0);
    EXPECT_EQ (source.getNumTargets(), 0);

    // A row without a source is not evaluated; once it names one it scales.
    auto c = connect ("Cutoff", -1, MatrixIds::Scale, 1.0);
    // A row that arrives with the source -1 is kept and counted, though it has no effect yet.
    // Setting -1 on an existing row later on removes it instead.
    ASSERT_EQ (m->getNumItems(), 1);
    EXPECT_EQ (source.getNumTargets(), 1);
    // There is one display buffer per row, and an index past the last row yields null.
    EXPECT_EQ (m->getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer), 1);
    EXPECT_NE (m->getDisplayBuffer (0), nullptr);
    EXPECT_EQ (m->getDisplayBuffer (1), nullptr);
    EXPECT_FLOAT_EQ (settle (*m), 1.0f);

    c.setProperty (MatrixIds::SourceIndex, 0, nullptr);
    EXPECT_NEAR (settle (*m), 0.5f, 1.0e-5f);

    // Re-sourced to the zero source; then to an adding mode.
    c.setProperty (MatrixIds::SourceIndex, 2, nullptr);
    // Scaling by a source of 0 at full intensity gives 1 * 0 = 0.
    EXPECT_NEAR (settle (*m), 0.0f, 1.0e-5f);
    // The three properties change one by one and nothing is rendered in between, so only the final
    // combination is measured: 1 - 0.25 * 1 = 0.75.
    c.setProperty (MatrixIds::Mode, (int) MatrixIds::Unipolar, nullptr);
    c.setProperty (MatrixIds::SourceIndex, 1, nullptr);
    c.setProperty (MatrixIds::Intensity, -0.25, nullptr);
    EXPECT_NEAR (settle (*m), 0.75f, 1.0e-5f);

    // The drag moves the intensity by a third of its delta, through the connection.
    m->offsetIntensities (true, 0.0f);
    m->offsetIntensities (false, 3.0f);
    // The factor is 0.333 and not an exact third: -0.25 + 3 * 0.333 = 0.749. The tolerance is
    // tight enough to tell this from 0.75.
    EXPECT_NEAR ((double) c[MatrixIds::Intensity], 0.749, 1.0e-6);

    // A source index of -1 takes the connection out of the matrix, and the row goes with its
    // place in the container's target list.
    c.setProperty (MatrixIds::SourceIndex, -1, nullptr);
    // The handle keeps the removed tree alive, so it can still be asked for its parent.
    EXPECT_FALSE (c.getParent().isValid());
    EXPECT_EQ (m->getNumItems(), 0);
    EXPECT_EQ (source.getNumTargets(), 0);
    // With no row left the output falls back to the modulator's own value.
    EXPECT_FLOAT_EQ (settle (*m), 1.0f);

    // A deleted modulator leaves no target behind.
    connect ("Cutoff", 0, MatrixIds::Scale, 1.0);
    connect ("Cutoff", 1, MatrixIds::Unipolar, 0.5);
    // The list counts rows and not modulators: two connections to the same id make two targets.
    EXPECT_EQ (source.getNumTargets(), 2);
    // Both connections are still in the matrix at this point, so the targets must go because of
    // the modulator's destruction and not because a row was removed.
    m.reset();
    EXPECT_EQ (source.getNumTargets(), 0);
    EXPECT_EQ (other->getNumItems(), 0);
}

// Two matrix modulators lose their last connection side by side. The one in the pitch chain is
// bypassed, while the one in the gain chain stays on because it is the only active envelope there.
TEST_F (MatrixModulatorTest, TheOnlyGainEnvelopeOfASynthStaysOnWithoutConnections)
{
    auto* synth = new AudioLooper (mc.host(), "looper", 4);
    mc.root().getHandler()->add (synth, nullptr);

    auto* gain = new MatrixModulator (mc.host(), "gainMatrix", 4, Modulation::GainMode);
    synth->getGainChain()->getHandler()->add (gain, nullptr);

    auto* pitchChain = dynamic_cast<ModulatorChain*> (synth->getChildProcessor (ModulatorSynth::PitchChainIndex));
    ASSERT_NE (pitchChain, nullptr);
    auto* pitch = new MatrixModulator (mc.host(), "pitchMatrix", 4, Modulation::PitchMode);
    pitchChain->getHandler()->add (pitch, nullptr);

    // Checks the premise of the test: with another active envelope in the gain chain, the
    // exception for the last one would not apply.
    bool gainHasOtherEnvelope = false;

    for (int i = 0; i < synth->getGainChain()->getHandler()->getNumProcessors(); ++i)
    {
        auto* p = synth->getGainChain()->getHandler()->getProcessor (i);
        gainHasOtherEnvelope =
            gainHasOtherEnvelope || (p != gain && dynamic_cast<EnvelopeModulator*> (p) != nullptr && !p->isBypassed());
    }

    ASSERT_FALSE (gainHasOtherEnvelope);

    // The bypass changes are sent synchronously: a synchronous listener hears them at once.
    struct BypassRecorder : public Processor::BypassListener
    {
        using Processor::BypassListener::BypassListener;
        // Records each call in order, so the comparisons below also catch a notification that
        // comes twice or is left out.
        void bypassStateChanged (Processor*, bool b) override { states.push_back (b); }
        std::vector<bool> states;
    };

    BypassRecorder heard (pitch->getDispatcher().getManager().getRootObject());
    // Registered before the first connection is made. The pitch modulator is already on by then,
    // so connecting it must not be heard as a change.
    pitch->addBypassListener (&heard, dispatch::sendNotificationSync);

    auto a = connect ("gainMatrix", 0, MatrixIds::Scale, 1.0);
    auto b = connect ("pitchMatrix", 0, MatrixIds::Unipolar, 1.0);
    EXPECT_FALSE (gain->isBypassed());
    EXPECT_FALSE (pitch->isBypassed());

    auto& matrix = container->getRuntimeSource().getMatrixData();
    matrix.removeChild (a, nullptr);
    matrix.removeChild (b, nullptr);
    EXPECT_FALSE (gain->isBypassed()) << "the synth's only gain envelope";
    EXPECT_TRUE (pitch->isBypassed());
    EXPECT_EQ (heard.states, std::vector<bool> ({ true }));

    // A new connection turns it on again.
    connect ("pitchMatrix", 1, MatrixIds::Unipolar, 1.0);
    EXPECT_FALSE (pitch->isBypassed());
    EXPECT_EQ (heard.states, std::vector<bool> ({ true, false }));
    // The recorder is a local, while the modulator lives on in the tree, so it has to be taken off
    // before it goes out of scope.
    pitch->removeBypassListener (&heard);
}

/** A polyphonic envelope whose value tells the voice: 0.25 for voice 0, 0.5 for voice 1 ... */
class VoiceEnvelope : public TestEnvelope
{
public:
    VoiceEnvelope (ModuleHost* mc, const juce::String& id, int voices)
        : TestEnvelope (mc, id, voices, Modulation::GainMode, 0.0f)
    {
    }

    void calculateBlock (int startSample, int numSamples) override
    {
        // A negative index, with no voice current, counts as voice 0. For voice 1 the result is
        // 0.25 * (1 + 1) = 0.5.
        juce::FloatVectorOperations::fill (getCalculatedValues() + startSample,
                                           0.25f * (float) (juce::jmax (0, getCurrentVoice()) + 1), numSamples);
    }
};

TEST_F (MatrixModulatorTest, APolyphonicEnvelopeSourceIsReadForEachVoicesNote)
{
    // Slot 3: an envelope of the container, one block per note.
    auto* envelope = new VoiceEnvelope (mc.host(), "env", 4);
    container->getGainChain()->getHandler()->add (envelope, nullptr);
    // The fixture prepared the container before this envelope was added, so it is prepared once
    // more.
    container->prepareToPlay (rate, blockSize);
    mc.getKillStateHandler().tick();

    auto* synth = new SilentSynth (mc.host(), "synth", 4);
    mc.root().getHandler()->add (synth, nullptr);
    auto* m = new MatrixModulator (mc.host(), "poly", 4, Modulation::GainMode);
    synth->getGainChain()->getHandler()->add (m, nullptr);
    m->prepareToPlay (rate, blockSize);
    // This modulator does not come from create(), so the smoothing has to be switched off here
    // too.
    m->setAttribute (MatrixModulator::SmoothingTime, 0.0f, juce::dontSendNotification);
    m->setAttribute (MatrixModulator::Value, 1.0f, juce::dontSendNotification);

    connect ("poly", 3, MatrixIds::Scale, 1.0);
    EXPECT_TRUE (m->hasPolyphonicSources());

    // The container plays notes 1 and 2 on its voices 0 and 1; the synth's voices 2 and 3 play
    // the same notes the other way round.
    auto noteOn = [] (int id, int number)
    {
        // The same id and note number are used on both sides, which lets a synth voice be matched
        // with the container voice playing its note.
        VezuEvent e (VezuEvent::Type::NoteOn, (juce::uint8) number, 100, 1);
        e.setEventId ((juce::uint16) id);
        return e;
    };

    VezuEventList notes;
    notes.addEvent (noteOn (1, 60));
    notes.addEvent (noteOn (2, 64));
    juce::AudioSampleBuffer b (2, blockSize);
    b.clear();
    container->renderNextBlock (b, notes);

    // The synth itself is never rendered here, so its voices get their start events by hand. This
    // has to happen before startVoice, which reads the source through the voice's note.
    synth->getSynthVoice (2)->setStartEvent (noteOn (2, 64));
    synth->getSynthVoice (3)->setStartEvent (noteOn (1, 60));

    std::vector<float> out ((size_t) blockSize);

    // Renders one block of the modulator for the given voice and returns its last sample. The
    // container must have been rendered first, as in settle().
    auto renderVoice = [&] (int voice)
    {
        m->setCurrentVoice (voice);
        m->referToScratch (out.data(), blockSize);
        m->calculateBlock (0, blockSize);
        m->clearCurrentVoice();
        return out.back();
    };

    // Synth voice 2 plays note 2, which is container voice 1, hence 0.5; voice 3 plays note 1,
    // hence 0.25. Looking the envelope up by the synth's own voice index would not give these
    // values.
    EXPECT_NEAR (m->startVoice (2), 0.5f, 1.0e-5f);
    EXPECT_NEAR (m->startVoice (3), 0.25f, 1.0e-5f);

    for (int i = 0; i < 3; ++i)
    {
        renderContainer();
        EXPECT_NEAR (renderVoice (2), 0.5f, 1.0e-5f);
        EXPECT_NEAR (renderVoice (3), 0.25f, 1.0e-5f);
    }

    EXPECT_TRUE (m->isPlaying (2));
    EXPECT_TRUE (m->isPlaying (3));

    // Once the container's note 2 has ended and its slot turned off, the voice reading it ends
    // too; the other plays on.
    envelope->stopVoice (1);

    // The end of the note reaches the modulator through the container's rendering, so a few blocks
    // have to pass before isPlaying is asked.
    for (int i = 0; i < 3; ++i)
        renderContainer();

    EXPECT_FALSE (m->isPlaying (2));
    EXPECT_TRUE (m->isPlaying (3));
    EXPECT_NEAR (renderVoice (3), 0.25f, 1.0e-5f);
}

TEST_F (MatrixModulatorTest, AModulesMatrixSourceConnectsItsValue)
{
    auto m = create();
    // The calls go through the base class, the way a caller that knows no matrix modulators would
    // make them.
    Processor& p = *m;
    auto& matrix = container->getRuntimeSource().getMatrixData();

    // Only the value parameter takes a source, once per source.
    p.connectMatrixSource (MatrixModulator::SmoothingTime, 1);
    EXPECT_EQ (matrix.getNumChildren(), 0);

    p.connectMatrixSource (MatrixModulator::Value, 1);
    // A repeated request for the same source must not add a second row.
    p.connectMatrixSource (MatrixModulator::Value, 1);
    ASSERT_EQ (matrix.getNumChildren(), 1);
    EXPECT_EQ (matrix.getChild (0)[MatrixIds::TargetId].toString(), "mm");
    EXPECT_EQ ((int) matrix.getChild (0)[MatrixIds::SourceIndex], 1);
    EXPECT_EQ (m->getNumItems(), 1);

    // Other modules ignore it; a matrix modulator without a container connects nothing.
    TestTimeVariantModulator plain (mc.host(), "plain", Modulation::GainMode, 1.0f);
    static_cast<Processor&> (plain).connectMatrixSource (0, 1);
    EXPECT_EQ (matrix.getNumChildren(), 1);

    // A second host whose tree has no container, so the modulator in it finds no matrix to write
    // to.
    RootChainHost other;
    MatrixModulator alone (other.host(), "alone", 1, Modulation::GainMode);
    static_cast<Processor&> (alone).connectMatrixSource (MatrixModulator::Value, 0);
    EXPECT_EQ (alone.getContainer(), nullptr);
    EXPECT_EQ (alone.getNumItems(), 0);
}

TEST_F (MatrixModulatorTest, RangesStateAndTheDisplayRange)
{
    auto m = create();
    // A fresh modulator starts at 0, although the default reported for the same parameter is 1.
    // Tests that need a value of 1 therefore set it themselves.
    EXPECT_EQ (m->getAttribute (MatrixModulator::Value), 0.0f);
    EXPECT_EQ (m->getDefaultValue (MatrixModulator::Value), 1.0f);
    EXPECT_EQ (m->getDefaultValue (MatrixModulator::SmoothingTime), 200.0f);

    // The pitch mode turns unipolar and the pan mode bipolar at full intensity.
    MatrixModulator pitch (mc.host(), "p", 4, Modulation::PitchMode), pan (mc.host(), "q", 4, Modulation::PanMode);
    // Set to the opposite of what is expected, so that the checks below pass only if setRangeData
    // really changes them.
    pitch.setBipolar (true);
    pitch.setIntensity (0.3f);
    pitch.setRangeData (DualRangeData());
    pan.setRangeData (DualRangeData());
    EXPECT_FALSE (pitch.isBipolar());
    EXPECT_EQ (pitch.getIntensity(), 1.0f);
    EXPECT_TRUE (pan.isBipolar());
    EXPECT_EQ ((double) pan.getValueRange().getChildWithName ("OutputRange")["min"], 0.0);

    // A stored state brings back the value, the id and the ranges; no smoothing time reads 0.
    auto d = m->getRangeData();
    d.mode = "Frequency";
    d.inputRange = DualRangeData::Range ({ 20.0, 20000.0 });
    m->setRangeData (d);
    m->setCustomId ("Cutoff");
    m->setAttribute (MatrixModulator::Value, 440.0f, juce::dontSendNotification);
    auto v = m->exportAsValueTree();
    v.removeProperty ("SmoothingTime", nullptr);

    // Created under another id, so the target id "Cutoff" can only come from the stored state.
    auto restored = create ("other");
    restored->restoreFromValueTree (v);
    EXPECT_EQ (restored->getTargetId(), "Cutoff");
    EXPECT_EQ (restored->getAttribute (MatrixModulator::Value), 440.0f);
    EXPECT_EQ (restored->getAttribute (MatrixModulator::SmoothingTime), 0.0f);
    EXPECT_EQ (restored->getRangeData().mode, "Frequency");
    EXPECT_EQ (restored->getRangeData().inputRange.range.end, 20000.0);

    // The display range of a half-intensity scale row and a bipolar row.
    auto s = create ("s");
    connect ("s", 0, MatrixIds::Scale, 0.5);
    connect ("s", 1, MatrixIds::Bipolar, 0.25);

    // Past the sources' own intensity ramp, so that each block starts settled.
    settle (*s, 8);
    const auto r = s->getModulationDisplayRange (0.8, { 0.0, 1.0 });
    EXPECT_TRUE (r.active);
    EXPECT_NEAR (r.normalisedValue, 0.8, 1.0e-6);
    // The scale value holds the effect of the scale row alone: a source of 0.5 at half intensity
    // gives the factor 0.75, so 0.8 becomes 0.6. The bipolar row shows only in the minimum and
    // maximum.
    EXPECT_NEAR (r.scaleValue, 0.8 * 0.75, 1.0e-5);
    EXPECT_LE (r.modulationMin, r.modulationMax);
    EXPECT_GE (r.modulationMin, 0.0);
    EXPECT_LE (r.modulationMax, 1.0);

    EXPECT_NE (s->getChainOutputQuery (2), nullptr);
    EXPECT_EQ (s->getChainOutputQuery (0), nullptr);
}

TEST_F (MatrixModulatorTest, OnlyUnipolarAndBipolarRowsWidenTheDisplayRange)
{
    struct Case
    {
        int mode;
        // Unipolar reaches from the value up to value + intensity, 0.5 ... 0.75. Bipolar reaches
        // to both sides, 0.25 ... 0.75.
        double expectedMin, expectedMax;
    };

    // One row of intensity 0.25 over the value 0.5; a row of no known mode only adds its value.
    const Case cases[] = {
        { MatrixIds::Unipolar, 0.5, 0.75 },
        { MatrixIds::Bipolar, 0.25, 0.75 },
        { MatrixIds::NoMode, 0.5, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // The previous case's modulator is already gone, but its row is still in the shared matrix
        // and names the same target "r".
        container->getRuntimeSource().getMatrixData().removeAllChildren (nullptr);
        auto m = create ("r");
        // Slot 2 is the constant 0, so the expected width comes from the intensity and not from
        // the source's present value.
        connect ("r", 2, c.mode, 0.25);
        settle (*m);

        const auto r = m->getModulationDisplayRange (0.5, { 0.0, 1.0 });
        EXPECT_NEAR (r.modulationMin, c.expectedMin, 1.0e-6);
        EXPECT_NEAR (r.modulationMax, c.expectedMax, 1.0e-6);
    }
}

TEST_F (MatrixModulatorTest, BlocksRenderWithoutAllocating)
{
    auto m = create();
    m->setAttribute (MatrixModulator::Value, 1.0f, juce::dontSendNotification);
    connect ("mm", 0, MatrixIds::Scale, 1.0);
    // The second row has an aux source as well, so that path is also covered by the count.
    connect ("mm", 1, MatrixIds::Unipolar, 0.5, 2, 0.5);
    // One block is rendered before counting starts, so whatever is set up on the first pass is not
    // counted.
    settle (*m, 1);

    std::vector<float> out ((size_t) blockSize);
    // Declared after the output vector, whose own allocation must stay out of the count.
    ScopedAllocationCounter allocations;

    // Takes each of the four voices through a whole life of start, block and stop, since starting
    // and stopping must not allocate either.
    for (int voice = 0; voice < 4; ++voice)
    {
        m->startVoice (voice);
        m->setCurrentVoice (voice);
        m->referToScratch (out.data(), blockSize);
        m->calculateBlock (0, blockSize);
        m->clearCurrentVoice();
        m->stopVoice (voice);
    }

    EXPECT_EQ (allocations.getCount(), 0);
    // Frees are checked separately, because releasing memory that was allocated earlier would not
    // show in the first count.
    EXPECT_EQ (allocations.getFreeCount(), 0);
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{

// A matrix modulator in the tree is a matrix target under its target id: the custom id when it
// has one, otherwise its module id.
TEST_F (MatrixModulatorTest, TheMatrixTargetIndexKnowsAModulatorByItsTargetId)
{
    // Unlike the modulators from create(), this one is placed in the tree and belongs to the
    // chain's handler.
    auto* m = new MatrixModulator (mc.host(), "mm", 4, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (m, nullptr);

    struct Case
    {
        const char* customId;
        const char* asked;
        // 0 stands for an empty id, 1 for this modulator and 2 for an id that no target has. Once
        // a custom id is set, the module id "mm" is unknown too and gives 2.
        int expected;
    };

    const Case cases[] = {
        { "", "", 0 }, { "", "mm", 1 }, { "", "Cutoff", 2 }, { "Cutoff", "Cutoff", 1 }, { "Cutoff", "mm", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.customId) + " / " + c.asked);
        // The same modulator is renamed in place, so the lookup has to follow a change of id
        // without the module being added again.
        m->setCustomId (c.customId);
        EXPECT_EQ (mc.host()->getMatrixTargetIndex (c.asked), c.expected);
    }
}

} // namespace vezu::test
