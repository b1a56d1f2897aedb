// Sliders as targets of the global modulator container's matrix: the connection a target id
// makes, the targets it keeps in step with the matrix data, the value it computes from the
// sources' values (sent by a running container through its modulators' global cables) and the
// modulation range the slider shows.

#include "../../processors/modulators/TestModulators.h"
#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/content/ScriptSliderMatrix.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{
using ScriptSliderMatrixContent = ScriptingApi::Content;
using ScriptSliderMatrixSlider = ScriptSliderMatrixContent::ScriptSlider;
using Cable = ScriptSliderMatrixSlider::MatrixCableConnection;

// The slider's control callback copies its value into the script variable lastValue, the only
// trace of a callback that these tests read. compile() declares the variable with -1, a value
// outside 0 ... 1, so -1 means that no callback has run yet.
const juce::String scriptSliderMatrixCallbacks = scriptCallbacksWithOnControl ("lastValue = value;");

/** A constant modulator the container lists as a source. */
class Source final : public TimeVariantModulator
{
public:
    Source (ModuleHost* mc, const juce::String& id) : TimeVariantModulator (mc, id, Modulation::GainMode) {}

    juce::Identifier getType() const override { return "TestSource"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    void handleVezuEvent (const VezuEvent&) override {}
    // Writes only the n samples from start, all at the present value. Tests change value between
    // blocks, or before they start the audio thread, so a plain float is enough.
    void calculateBlock (int start, int n) override
    {
        juce::FloatVectorOperations::fill (getCalculatedValues() + start, value, n);
    }

    float value = 1.0f;

protected:
    void applyAttribute (int, float) override {}
};

// Builds a note-on with its own event id. Voice-start sources send at a note-on, so a test that
// needs the velocity source passes one of these to render().
VezuEvent noteOn (juce::uint16 id)
{
    VezuEvent e (VezuEvent::Type::NoteOn, 60, 100, 1);
    e.setEventId (id);
    return e;
}

// Holds the host, the script module and the modulation sources. The usual order is addContainer(),
// compile(), then prepare() if blocks are rendered. Connections may be made before or after
// compile(), because the slider reads existing matrix rows and also follows later changes.
struct ScriptSliderMatrix : ::testing::Test
{
    // Has to run before compile() if the script's target id is to make a connection. The order of
    // the add calls fixes the source indices that connect() takes: lfo is 0, env is 1 and vel is
    // 2.
    void addContainer()
    {
        container = new GlobalModulatorContainer (mc.host(), "gmc", 4);
        mc.root().getHandler()->add (container, nullptr);

        lfo = new Source (mc.host(), "lfo");
        container->getGainChain()->getHandler()->add (lfo, nullptr);
        container->getGainChain()->getHandler()->add (new Source (mc.host(), "env"), nullptr);
        velocity = new TestVoiceStartModulator (mc.host(), "vel", 4, Modulation::GainMode, 1.0f);
        container->getGainChain()->getHandler()->add (velocity, nullptr);
    }

    /** The container renders a block (on this thread), with the events given. */
    void render (std::initializer_list<VezuEvent> events = {})
    {
        VezuEventList list;

        for (const auto& e : events)
            list.addEvent (e);

        out.clear();
        container->renderNextBlock (out, list);
    }

    // Needed before the first render(). Tests that push values with sendValue() bypass the
    // container's rendering and do without it.
    void prepare()
    {
        container->prepareToPlay (44100.0, blockSize);
        mc.getKillStateHandler().tick();
    }

    // Puts the declaration of lastValue ahead of the test's own code and the callbacks, which
    // refer to it. The script must create a slider named Knob, as the lookup below goes by that
    // name. The function returns void because the ASSERT macros require it.
    void compile (const juce::String& onInit)
    {
        ASSERT_TRUE (
            module.splitScriptIntoCallbacks ("var lastValue = -1;\n" + onInit + "\n" + scriptSliderMatrixCallbacks));
        module.compileScript();
        ASSERT_TRUE (module.getLastResult().wasOk()) << module.getLastResult().getErrorMessage();
        knob = dynamic_cast<ScriptSliderMatrixSlider*> (module.getContent()->getComponent ("Knob"));
        ASSERT_NE (knob, nullptr);
    }

    // Null if the slider has no connection or one of another type. Setting a different target id
    // replaces the connection, so a pointer kept from an earlier call must not be used after that.
    Cable* cable() const { return dynamic_cast<Cable*> (knob->getMatrixConnection()); }

    // The returned tree is a handle to the row inside the matrix data, not a copy. Setting a
    // property on it later edits the live matrix, and a connected slider reacts at once.
    juce::ValueTree connect (const juce::String& target, int source, int mode, double intensity)
    {
        auto c = ModulationMatrixHelpers::getOrCreateConnection (container->getMatrixData(), mc.host(), target, source);
        c.setProperty (MatrixIds::Mode, mode, nullptr);
        c.setProperty (MatrixIds::Intensity, intensity, nullptr);
        return c;
    }

    double lastValue()
    {
        // The scripting thread may be running a callback.
        LockHelper sl (mc.host(), LockHelpers::Type::ScriptLock);
        return (double) module.getScriptEngine()->evaluate ("lastValue");
    }

    /** True once the script's callback saw the value (it may run through the message loop). */
    bool scriptSaw (double expected)
    {
        // lastValue keeps the result of the last callback, so this proves a new callback only if
        // the expected value differs from the one before. The tolerance leaves room for the
        // smoothing of the sources.
        return pumpUntil ([&] { return std::abs (lastValue() - expected) < 1e-3; });
    }

    /** Renders until the smoothed output of the sources has settled. */
    void renderSettled (std::initializer_list<VezuEvent> events = {})
    {
        // The events go into the first block only, so a note starts once. The 100 empty blocks
        // after it add 6400 samples, about 145 ms at 44.1 kHz.
        render (events);

        for (int i = 0; i < 100; ++i)
            render();
    }

    // Declared before module, which is built from its controller. Members are destroyed in reverse
    // order, so the host outlives the script processor.
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    GlobalModulatorContainer* container = nullptr;
    Source* lfo = nullptr;
    TestVoiceStartModulator* velocity = nullptr;
    ScriptSliderMatrixSlider* knob = nullptr;
    // Used for prepareToPlay() and for the output buffer, and it is also the distance a display
    // buffer's write index moves per block.
    static constexpr int blockSize = 64;
    juce::AudioSampleBuffer out{ 2, blockSize };
};

TEST_F (ScriptSliderMatrix, WithoutAContainerTheTargetIdIsOnlyStored)
{
    compile (R"(const var k = Content.addKnob("Knob", 0, 0); k.set("matrixTargetId", "cutoff");)");
    EXPECT_EQ (knob->getPropertyValue ("matrixTargetId").toString(), "cutoff");
    EXPECT_EQ (knob->getMatrixConnection(), nullptr);
    EXPECT_EQ (knob->getModulationPopupData(), nullptr);
    EXPECT_EQ (knob->getMatrixTargetInfo (0).range.end, 1.0);
    EXPECT_EQ (knob->getMatrixDisplayBuffer (0, 0), nullptr);
}

TEST_F (ScriptSliderMatrix, ATargetIdMakesACableConnectionThatFollowsTheMatrix)
{
    addContainer();
    // These rows exist before the script runs, so the new connection has to collect them itself.
    // Their order matters below: row 0 is the lfo, row 1 the one for "other" and row 2 the
    // placeholder.
    connect ("cutoff", 0, MatrixIds::Scale, 0.5);
    connect ("other", 1, MatrixIds::Scale, 0.5);
    connect ("cutoff", -1, MatrixIds::Scale, 0.5); // a placeholder is no target

    compile (R"(const var k = Content.addKnob("Knob", 0, 0);
                k.set("min", 0); k.set("max", 200); k.set("stepSize", 1); k.set("mode", "Discrete");
                k.set("matrixTargetId", "cutoff");)");

    auto* c = cable();
    ASSERT_NE (c, nullptr);
    auto* popup = dynamic_cast<GlobalContainerMatrixModulationPopupData*> (knob->getModulationPopupData());
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getTargetId(), "cutoff");
    EXPECT_EQ (c->getSourceIds(), juce::StringArray ({ "lfo", "env", "vel" }));
    // Only row 0 counts: row 1 belongs to another target id and row 2 has the source index -1.
    ASSERT_EQ (c->getAllTargets().size(), 1);
    EXPECT_EQ (c->getScaleTargets().size(), 1);
    EXPECT_NE (knob->getModulationQuery(), nullptr);

    // The placeholder given a source becomes a target; a changed mode moves it to the add list.
    auto placeholder = container->getMatrixData().getChild (2);
    placeholder.setProperty (MatrixIds::SourceIndex, 2, nullptr);
    EXPECT_EQ (c->getAllTargets().size(), 2);
    placeholder.setProperty (MatrixIds::Mode, MatrixIds::Bipolar, nullptr);
    EXPECT_EQ (c->getScaleTargets().size(), 1);
    EXPECT_EQ (c->getAddTargets().size(), 1);

    // Re-targeted and removed connections leave; a new one of the target arrives.
    container->getMatrixData().getChild (1).setProperty (MatrixIds::TargetId, "cutoff", nullptr);
    EXPECT_EQ (c->getAllTargets().size(), 3);
    placeholder.setProperty (MatrixIds::TargetId, "elsewhere", nullptr);
    EXPECT_EQ (c->getAllTargets().size(), 2);
    auto matrix = container->getMatrixData();
    // Drops the lfo row. Of the three targets, the placeholder left with its new id and the lfo
    // goes here, so the env row that was moved over from "other" is the one that stays.
    matrix.removeChild (0, nullptr);
    EXPECT_EQ (c->getAllTargets().size(), 1);

    // A connection that loses its source is removed by the container, and its target with it.
    auto lost = connect ("cutoff", 0, MatrixIds::Scale, 0.5);
    EXPECT_EQ (c->getAllTargets().size(), 2);
    lost.setProperty (MatrixIds::SourceIndex, -1, nullptr);
    // The handle still refers to the removed row, so it can be asked for its parent, which is now
    // gone.
    EXPECT_FALSE (lost.getParent().isValid());
    EXPECT_EQ (c->getAllTargets().size(), 1);

    // The argument is a source index. Source 1 (env) has the remaining row, in Scale mode, while
    // source 0 has no row for this target any more and so reports the mode -1.
    const auto info = knob->getMatrixTargetInfo (1);
    EXPECT_EQ (info.processor.get(), &module);
    EXPECT_EQ (info.componentIndex, 0);
    EXPECT_EQ (info.mode, "Discrete");
    EXPECT_EQ (info.range.end, 200.0);
    EXPECT_EQ (info.targetMode, MatrixIds::Scale);
    EXPECT_EQ (knob->getMatrixTargetInfo (0).targetMode, -1);

    // The same id keeps the connection, another replaces it, an empty one drops it.
    knob->setScriptObjectPropertyWithChangeMessage ("matrixTargetId", "cutoff");
    EXPECT_EQ (cable(), c);
    knob->setScriptObjectPropertyWithChangeMessage ("matrixTargetId", "other");
    ASSERT_NE (cable(), nullptr);
    EXPECT_EQ (cable()->getTargetId(), "other");
    // The row first made for "other" now belongs to "cutoff", so the new connection starts without
    // targets.
    EXPECT_EQ (cable()->getAllTargets().size(), 0);
    knob->setScriptObjectPropertyWithChangeMessage ("matrixTargetId", "");
    EXPECT_EQ (knob->getMatrixConnection(), nullptr);
    EXPECT_EQ (knob->getModulationPopupData(), nullptr);

    // A slider made from stored properties that name a target connects at once.
    ScriptSliderMatrixSlider stored (
        *module.getContent(), "Stored",
        juce::ValueTree ("Component",
                         { { "type", "ScriptSlider" }, { "id", "Stored" }, { "matrixTargetId", "cutoff" } }));
    ASSERT_NE (dynamic_cast<Cable*> (stored.getMatrixConnection()), nullptr);
    EXPECT_EQ (stored.getMatrixConnection()->getTargetId(), "cutoff");

    // A modulated parameter is offered as a matrix target under its parameter name.
    knob->connectToModulatedParameter ("gmc", "Balance");
    popup = dynamic_cast<GlobalContainerMatrixModulationPopupData*> (knob->getModulationPopupData());
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getTargetId(), "Balance");

    // Any other parameter shows through the module's own query for it.
    container->getGainChain()->getHandler()->add (new SimpleEnvelope (mc.host(), "simple", 4, Modulation::GainMode),
                                                  nullptr);

    struct Case
    {
        const char* module;
        const char* parameter;
        bool hasQuery;
    };

    // Rows with and without a query alternate, so a query left over from the row before would show
    // up as a failure. Both the slider and the script processor's entry for its index have to
    // follow each change.
    for (const auto& c : { Case{ "simple", "Attack", true }, Case{ "simple", "Release", false },
                           Case{ "simple", "NoSuchParameter", false }, Case{ "gmc", "GainModulation", true },
                           Case{ "nowhere", "Attack", false } })
    {
        knob->connectToModulatedParameter (c.module, c.parameter);
        EXPECT_EQ (knob->getModulationQuery() != nullptr, c.hasQuery) << c.module << " " << c.parameter;
        EXPECT_EQ (knob->getContent().getScriptProcessor()->getInterfaceQueryFunction (knob->getIndex()) != nullptr,
                   c.hasQuery)
            << c.module << " " << c.parameter;
    }
}

TEST_F (ScriptSliderMatrix, SourceValuesModulateTheSlidersValueThroughItsControlCallback)
{
    addContainer();
    compile (R"(const var k = Content.addKnob("Knob", 0, 0); k.setValue(0.5);
                k.set("matrixTargetId", "cutoff");)");

    auto scale = connect ("cutoff", 0, MatrixIds::Scale, 0.5);
    auto add = connect ("cutoff", 1, MatrixIds::Bipolar, 0.25);
    auto* c = cable();
    ASSERT_NE (c, nullptr);
    ASSERT_EQ (c->getAllTargets().size(), 2);
    auto scaleTarget = c->getScaleTargets()[0];
    auto addTarget = c->getAddTargets()[0];

    // Second row: 0.5 * (0.5 * 0 + 0.5) = 0.25, and the bipolar source at 0.5 adds 0.25 * (2 * 0.5
    // - 1) = 0. In the inverted row a source of 1 acts as 0, which gives 0.25 again. The last row
    // shows that the source itself is held at 1: with 3.0 the product would be 1.0, still inside
    // the range, yet 0.5 is expected.
    struct Row
    {
        double scaleSource, addSource;
        bool inverted;
        double expected;
    };

    // value = 0.5 * (0.5 * s + 0.5) + 0.25 * (2 * a - 1), held at 0 ... 1
    for (const auto& row : { Row{ 1.0, 0.5, false, 0.5 }, Row{ 0.0, 0.5, false, 0.25 }, Row{ 1.0, 1.0, false, 0.75 },
                             Row{ 0.0, 0.0, false, 0.0 }, Row{ 1.0, 0.5, true, 0.25 }, Row{ 3.0, 0.5, false, 0.5 } })
    {
        scale.setProperty (MatrixIds::Inverted, row.inverted, nullptr);
        // Each send recalculates the slider's value, so after this one the result still rests on
        // the scale source of the row before. It is compared only once both have been sent.
        addTarget->sendValue (row.addSource);
        scaleTarget->sendValue (row.scaleSource);
        EXPECT_DOUBLE_EQ (c->getLastValue(), row.expected) << row.scaleSource << " " << row.addSource;
        // Read without pumping messages: on this thread the control callback has already run when
        // sendValue() returns.
        EXPECT_DOUBLE_EQ (lastValue(), row.expected);
    }

    // Intensities are held at -1 ... 1; an aux source scales the intensity.
    scale.setProperty (MatrixIds::Inverted, false, nullptr);
    add.setProperty (MatrixIds::Intensity, 4.0, nullptr);
    EXPECT_EQ (addTarget->intensity, 1.0);
    add.setProperty (MatrixIds::Intensity, 0.25, nullptr);
    add.setProperty (MatrixIds::AuxIndex, 2.0, nullptr);
    add.setProperty (MatrixIds::AuxIntensity, 1.0, nullptr);
    // The aux source has sent nothing yet and counts as 0, so 0.25 * 0 leaves no intensity. After
    // it sends 0.5 the result is 0.25 * 0.5 = 0.125.
    EXPECT_DOUBLE_EQ (addTarget->getEffectiveIntensity(), 0.0);
    addTarget->sendAuxValue (0.5);
    EXPECT_DOUBLE_EQ (addTarget->getEffectiveIntensity(), 0.125);
    add.setProperty (MatrixIds::AuxIndex, -1.0, nullptr); // the container resets the aux intensity
    EXPECT_DOUBLE_EQ (addTarget->getEffectiveIntensity(), 0.25);
}

TEST_F (ScriptSliderMatrix, ARunningContainerFeedsItsModulatorsThroughCablesIntoTheControlCallback)
{
    addContainer();
    compile (R"(const var k = Content.addKnob("Knob", 0, 0); k.setValue(0.8);
                k.set("matrixTargetId", "cutoff");)");
    prepare();

    // Every source of the container sends into the cable of its id.
    auto* c = cable();
    ASSERT_NE (c, nullptr);
    // There is one cable per source, in source order, although the matrix has no rows yet. Cables
    // depend on the container's modulators and not on the connections.
    ASSERT_EQ (c->getCables().size(), 3);
    EXPECT_EQ (c->getCables()[2]->id.toString(), "vel");
    EXPECT_EQ (container->getNumCableConnections(), 3);

    auto scale = connect ("cutoff", 0, MatrixIds::Scale, 1.0);
    ASSERT_EQ (c->getAllTargets().size(), 1);
    auto* scaleTarget = c->getAllTargets()[0].get();
    ASSERT_NE (scaleTarget, nullptr);
    EXPECT_EQ (scaleTarget->getCable(), c->getCables()[0]);
    EXPECT_FALSE (scaleTarget->isVoiceStartSource());

    struct Row
    {
        float lfo;
        double expected;
    };

    // value = 0.8 * lfo with the full intensity
    for (const auto& row : { Row{ 1.0f, 0.8 }, Row{ 0.5f, 0.4 }, Row{ 0.0f, 0.0 }, Row{ 0.25f, 0.2 } })
    {
        lfo->value = row.lfo;
        renderSettled();
        EXPECT_NEAR (c->getLastValue(), row.expected, 1e-3) << row.lfo;
        EXPECT_TRUE (scriptSaw (row.expected)) << row.lfo;
    }

    // A voice-start source sends its value at each note-on, through a unipolar add target.
    scale.setProperty (MatrixIds::Intensity, 0.0, nullptr);
    auto add = connect ("cutoff", 2, MatrixIds::Unipolar, -0.5);
    ASSERT_EQ (c->getAddTargets().size(), 1);
    auto* addTarget = c->getAddTargets()[0].get();
    ASSERT_NE (addTarget, nullptr);
    EXPECT_TRUE (addTarget->isVoiceStartSource());
    // Set before the note-on, since a voice-start source passes its value on only at that moment.
    velocity->value = 0.5f;
    render ({ noteOn (1) });
    // With the intensity at 0 the scale factor is 1 whatever the lfo does, so only the add target
    // moves the value: -0.5 * 0.5 = -0.25, which gives 0.55.
    EXPECT_NEAR (c->getLastValue(), 0.8 - 0.25, 1e-3);
    EXPECT_TRUE (scriptSaw (0.8 - 0.25));

    // Without its connections the slider hears nothing more from the sources.
    auto matrix = container->getMatrixData();
    matrix.removeChild (add, nullptr);
    matrix.removeChild (scale, nullptr);
    EXPECT_EQ (c->getAllTargets().size(), 0);
    // The condition is never met, so this pumps for the whole time limit. Callbacks that are
    // already posted run now and cannot overwrite the -1 that is written next as a marker.
    pumpUntil ([] { return false; }, 100);
    {
        LockHelper sl (mc.host(), LockHelpers::Type::ScriptLock);
        module.getScriptEngine()->evaluate ("lastValue = -1;");
    }
    lfo->value = 0.75f;
    renderSettled ({ noteOn (2) });
    // Gives a callback posted by the render time to arrive. Without this wait the marker could
    // look untouched merely because the message had not run yet.
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (lastValue(), -1.0);

    // Neither does a slider whose target id went, although the container keeps its cables.
    connect ("cutoff", 0, MatrixIds::Scale, 1.0);
    // No block is rendered between connecting and this check: a new target takes up the value its
    // cable already holds, here the settled 0.75, for a result of 0.6.
    EXPECT_TRUE (scriptSaw (0.8 * 0.75));
    knob->setScriptObjectPropertyWithChangeMessage ("matrixTargetId", "");
    pumpUntil ([] { return false; }, 100);
    {
        LockHelper sl (mc.host(), LockHelpers::Type::ScriptLock);
        module.getScriptEngine()->evaluate ("lastValue = -1;");
    }
    lfo->value = 0.5f;
    renderSettled();
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (lastValue(), -1.0);
    EXPECT_EQ (container->getNumCableConnections(), 3);
}

TEST_F (ScriptSliderMatrix, OnAnAudioThreadTheValueWaitsForTheMessageThreadAndFillsTheDisplayBuffer)
{
    addContainer();
    compile (R"(const var k = Content.addKnob("Knob", 0, 0); k.setValue(1.0);
                k.set("matrixTargetId", "cutoff");)");
    prepare();
    connect ("cutoff", 0, MatrixIds::Scale, 0.5);
    connect ("cutoff", 2, MatrixIds::Scale, 0.5);

    auto* display = dynamic_cast<SimpleRingBuffer*> (knob->getMatrixDisplayBuffer (0, 0));
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getNumSamples(), 44110);
    EXPECT_NE (knob->getMatrixDisplayBuffer (2, 0), display);
    // Source 1 has no connection to this target and therefore no plot.
    EXPECT_EQ (knob->getMatrixDisplayBuffer (1, 0), nullptr);

    lfo->value = 0.0f;
    renderSettled ({ noteOn (1) }); // the smoothed source settles; what blocks need is sized
    // Both start at -1, so the checks for 0 fail if the counted block never ran.
    int allocations = -1, frees = -1;
    bool audioThreadSeen = false;
    const auto writeIndex = display->getWriteIndex();

    std::thread audio (
        [&]
        {
            // Makes the host report this thread as the audio thread, which selects the path that
            // defers the script callback. Registering stays outside the counter's scope, so only
            // the block itself is measured.
            mc.getKillStateHandler().registerAudioThread();
            audioThreadSeen = mc.host()->getCurrentThread() == KillStateTypes::AudioThread;
            {
                ScopedAllocationCounter counter;
                render();
                allocations = counter.getCount();
                frees = counter.getFreeCount();
            }
            mc.getKillStateHandler().unregisterAudioThread();
        });
    // The results are plain variables written by the other thread, so they may be read only after
    // the join.
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);

    // 1.0 * (0.5 * 0 + 0.5) * (0.5 * 1 + 0.5), called back on the message thread.
    EXPECT_TRUE (audioThreadSeen);
    EXPECT_NEAR (cable()->getLastValue(), 0.5, 1e-6);
    EXPECT_TRUE (scriptSaw (0.5));

    // The continuous source's contribution went into its plot for the block.
    EXPECT_EQ (display->getWriteIndex(), (writeIndex + blockSize) % display->getNumSamples());
    // The plot holds the factor the target contributes, 0.5 * 0 + 0.5 = 0.5, and not the raw
    // source value of 0. The index is that of the last sample written, wrapped at the end of the
    // ring.
    EXPECT_FLOAT_EQ (display->getWriteBuffer().getSample (0, (writeIndex + blockSize - 1) % display->getNumSamples()),
                     0.5f);

    // The voice-start source's plot is written by the display timer, not the audio thread.
    auto* voiceStartDisplay = dynamic_cast<SimpleRingBuffer*> (knob->getMatrixDisplayBuffer (2, 0));
    ASSERT_NE (voiceStartDisplay, nullptr);
    EXPECT_EQ (cable()->getScaleTargets()[1]->displayValue.load(), 1.0);
}

TEST_F (ScriptSliderMatrix, ASliderThatDrivesAModuleParameterSetsItOnTheAudioThreadItself)
{
    addContainer();
    compile (R"(const var k = Content.addKnob("Knob", 0, 0);
                k.set("processorId", "Master Chain"); k.set("parameterId", "Gain");
                k.set("matrixTargetId", "cutoff"); k.setValue(0.8);)");
    prepare();
    connect ("cutoff", 0, MatrixIds::Scale, 1.0);

    const auto gain = mc.root().getParameterIndexForIdentifier ("Gain");
    ASSERT_NE (gain, -1);
    // Two different levels are settled first, so the path that sets a changed gain has already run
    // before the block whose allocations are counted.
    lfo->value = 0.5f;
    renderSettled();
    lfo->value = 0.25f;
    renderSettled();
    int allocations = -1;

    std::thread audio (
        [&]
        {
            mc.getKillStateHandler().registerAudioThread();
            {
                ScopedAllocationCounter counter;
                render();
                // Allocations and frees are added up, so a single check for 0 covers both.
                allocations = counter.getCount() + counter.getFreeCount();
            }
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();

    // 0.8 * 0.25, set before the block returned.
    EXPECT_EQ (allocations, 0);
    EXPECT_NEAR (mc.root().getAttribute (gain), 0.2f, 1e-4f);
}

TEST_F (ScriptSliderMatrix, TheQueryReportsTheModulationRange)
{
    addContainer();
    compile (R"(const var k = Content.addKnob("Knob", 0, 0); k.set("matrixTargetId", "cutoff");)");

    auto* query = dynamic_cast<ModulationDisplayValue::QueryFunction*> (knob->getModulationQuery());
    ASSERT_NE (query, nullptr);
    const juce::NormalisableRange<double> range (0.0, 1.0);

    // Without targets: not active, the slider's own value.
    auto d = query->getDisplayValue (nullptr, 0.4, range);
    EXPECT_FALSE (d.active);
    EXPECT_DOUBLE_EQ (d.normalisedValue, 0.4);
    EXPECT_DOUBLE_EQ (d.scaleValue, 0.4);

    connect ("cutoff", 0, MatrixIds::Scale, 0.5);
    connect ("cutoff", 1, MatrixIds::Unipolar, 0.25);
    cable()->getScaleTargets()[0]->sendValue (1.0);
    cable()->getAddTargets()[0]->sendValue (1.0);

    d = query->getDisplayValue (nullptr, 0.4, range);
    EXPECT_TRUE (d.active);
    EXPECT_DOUBLE_EQ (d.scaleValue, 0.4);
    EXPECT_DOUBLE_EQ (d.addValue, 0.25);
    // The limits come from the sources at their extremes. At 0 the scale target gives 0.4 * 0.5 =
    // 0.2 and the unipolar one adds nothing; at 1 they give 0.4 * 1 + 0.25 = 0.65.
    EXPECT_DOUBLE_EQ (d.modulationMin, 0.2);
    EXPECT_DOUBLE_EQ (d.modulationMax, 0.65);

    // A query that outlives its connection answers the default.
    knob->setScriptObjectPropertyWithChangeMessage ("matrixTargetId", "");
    d = query->getDisplayValue (nullptr, 0.4, range);
    EXPECT_FALSE (d.active);
    // Differs from the inactive answer above: a connection without targets reports the slider's
    // own 0.4, while a query without a connection reports the neutral factor 1.0.
    EXPECT_DOUBLE_EQ (d.scaleValue, 1.0);
}

TEST_F (ScriptSliderMatrix, TheScriptProcessorHandsOutTheQueryBoundToTheProcessorItReads)
{
    addContainer();
    compile (R"(const var k = Content.addKnob("Knob", 0, 0); k.set("matrixTargetId", "cutoff");)");
    connect ("cutoff", 0, MatrixIds::Scale, 0.5);
    cable()->getScaleTargets()[0]->sendValue (1.0);

    const juce::NormalisableRange<double> range (0.0, 1.0);
    auto registered = module.getChainOutputQuery (0);
    ASSERT_NE (registered, nullptr);
    // The module hands out a wrapper and not the slider's own function, so that the query is tied
    // to a processor's lifetime.
    EXPECT_NE (dynamic_cast<ProcessorWithScriptingContent::InterfaceQueryFunction*> (registered.get()), nullptr);
    EXPECT_TRUE (registered->getDisplayValue (nullptr, 0.4, range).active) << "forwards while the processor lives";

    // Bound to a processor that goes away: the neutral value, and a drag moves nothing.
    auto* slider = dynamic_cast<ModulationDisplayValue::QueryFunction*> (knob->getModulationQuery());
    // Belongs to no chain, so the test alone decides when it is destroyed. It need not be the
    // processor that is modulated, as the wrapper just forwards to the slider's function while
    // this one lives.
    auto gone = std::make_unique<Source> (mc.host(), "gone");
    ModulationDisplayValue::QueryFunction::Ptr bound (
        new ProcessorWithScriptingContent::InterfaceQueryFunction (gone.get(), slider));
    EXPECT_TRUE (bound->getDisplayValue (nullptr, 0.4, range).active);
    // Deletes the processor while the wrapper is still held. The slider's function and its target
    // remain, so the change to an inactive answer comes from the lost processor alone.
    gone = nullptr;

    const auto d = bound->getDisplayValue (nullptr, 0.4, range);
    EXPECT_FALSE (d.active);
    EXPECT_EQ (d.normalisedValue, 0.0);
    EXPECT_EQ (d.scaleValue, 1.0);
    EXPECT_EQ (d.addValue, 0.0);
    EXPECT_EQ (d.modulationMin, 0.0);
    EXPECT_EQ (d.modulationMax, 0.0);
    EXPECT_EQ (d.lastModValue, 0.0);
    EXPECT_FALSE (bound->onDrag (nullptr, true, 0.1));

    // No function empties the entry.
    module.registerInterfaceQueryFunction (0, &module, nullptr);
    EXPECT_EQ (module.getChainOutputQuery (0), nullptr);
}

} // namespace
} // namespace vezu::test
