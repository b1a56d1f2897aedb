// Engine.playBuffer through the main controller's preview player, rendered block by block as a
// host would, and Engine.renderAudio's replacement of a running render.

#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "scripting/processor/ScriptTestModule.h"
#include "scripting/support/ScriptCallRecorder.h"

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/engine/AudioRenderer.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"

#include <mutex>

namespace vezu::test
{

namespace
{
using Recorder = ScriptCallRecorder;

class EngineRenderAndPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mc.prepareToPlay (44100.0, 512);
        module.onRegister = [this] (VezuJavascriptEngine& e)
        {
            e.registerApiClass (new ScriptingApi::Engine (&module));
            e.registerNativeObject ("Buffer", juce::var (new VariantBuffer::Factory()));
            e.registerApiClass (recorder.get());
        };
        module.rebuildEngine();
        execute ("function onPosition(isPlaying, progress) { Rec.add('position', isPlaying, progress); }"
                 "function onPosition2(isPlaying, progress) { Rec.add('position2', isPlaying, progress); }"
                 "function onRender(obj) { Rec.add('render', obj.finished, obj.progress); }"
                 "function onRender2(obj) { Rec.add('render2', obj.finished, obj.progress); }"
                 "function filled(numSamples, value) { var b = Buffer.create(numSamples); "
                 "  for (i = 0; i < numSamples; i++) b[i] = value; return b; }");
    }

    /** Twenty notes 4410 samples apart, in "messages". */
    void createMessages()
    {
        execute ("var messages = [];"
                 "for (i = 0; i < 20; i++) { var m = Engine.createMessageHolder(); m.setType(1);"
                 "  m.setNoteNumber(60); m.setVelocity(100); m.setTimestamp(i * 4410); messages.push(m); }");
    }

    /** Whether the render reporting to fn called back once with its end, within a guard that
        only a render waiting for good reaches. */
    bool finishes (const char* fn)
    {
        return runMessageLoopUntil (
            [&]
            {
                const auto calls = recorder->get (fn);
                return !calls.empty() && (bool) calls.back().a;
            },
            20000);
    }

    /** Under the script lock, as the scripting thread runs a script: the callbacks' jobs wait
        for it, and never run between two statements of one script. */
    void execute (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        const auto r = module.getScriptEngine()->execute (code, true);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    /** One host block on this thread (the audio thread meanwhile), then the message loop. */
    juce::AudioSampleBuffer renderBlock()
    {
        juce::AudioSampleBuffer buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        mc.renderHostBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        return buffer;
    }

    RootChainHost mc;
    ScriptTestModule module{ mc.controller() };
    juce::ReferenceCountedObjectPtr<Recorder> recorder{ new Recorder() };
};
} // namespace

TEST_F (EngineRenderAndPreview, OneBufferPlaysOnBothSidesReportsItsProgressAndThenItsEnd)
{
    execute ("Engine.playBuffer(filled(44100, 0.5), onPosition, 0);");
    ASSERT_EQ (mc.host()->getPreviewPosition(), 0);

    const auto first = renderBlock();
    EXPECT_FLOAT_EQ (first.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (first.getSample (1, 511), 0.5f);
    EXPECT_EQ (mc.host()->getPreviewPosition(), 512) << "a rate of 0 plays at the engine's rate";

    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            renderBlock();
            const auto calls = recorder->get ("position");
            return !calls.empty() && !(bool) calls.back().a;
        },
        20000));

    const auto calls = recorder->get ("position");
    ASSERT_GE (calls.size(), 2u);
    double last = -1.0;

    for (size_t i = 0; i + 1 < calls.size(); ++i)
    {
        EXPECT_TRUE ((bool) calls[i].a);
        EXPECT_GE ((double) calls[i].b, last);
        EXPECT_LT ((double) calls[i].b, 1.0);
        last = (double) calls[i].b;
    }

    EXPECT_EQ ((double) calls.back().b, 1.0);
    EXPECT_EQ (mc.host()->getPreviewPosition(), -1);

    const auto after = renderBlock();
    EXPECT_EQ (after.getMagnitude (0, 512), 0.0f) << "nothing plays once the buffer ended";
    EXPECT_EQ (recorder->get ("position").size(), calls.size()) << "the end is the last report";
}

TEST_F (EngineRenderAndPreview, BuffersBeyondTheSecondAreNotReadAndARateBelowTheEnginesPlaysSlower)
{
    execute ("Engine.playBuffer([filled(4000, 0.25), filled(4000, 0.5), filled(4000, 1.0)], onPosition, 22050);");
    const auto block = renderBlock();
    EXPECT_FLOAT_EQ (block.getSample (0, 100), 0.25f);
    EXPECT_FLOAT_EQ (block.getSample (1, 100), 0.5f);
    EXPECT_EQ (mc.host()->getPreviewPosition(), 256);
}

// A value without a buffer only stops: a script ends its preview so.
TEST_F (EngineRenderAndPreview, AValueWithoutABufferStopsTheRunningPreviewWhoseJobTellsItsEnd)
{
    for (auto* code : { "Engine.playBuffer([], onPosition2, 0);", "Engine.playBuffer('text', onPosition2, 0);",
                        "Engine.playBuffer(Buffer.create(0), onPosition2, 0);" })
    {
        SCOPED_TRACE (code);
        execute ("Engine.playBuffer(filled(44100, 0.5), onPosition, 0);");
        renderBlock();
        ASSERT_GT (mc.host()->getPreviewPosition(), 0);
        const auto reportsBefore = recorder->get ("position").size();

        execute (code);
        EXPECT_TRUE (mc.isPreviewFading());

        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                renderBlock();
                const auto calls = recorder->get ("position");
                return calls.size() > reportsBefore && !(bool) calls.back().a;
            },
            20000));

        EXPECT_EQ ((double) recorder->get ("position").back().b, 1.0);
        EXPECT_EQ (renderBlock().getMagnitude (0, 512), 0.0f);
        EXPECT_TRUE (recorder->get ("position2").empty()) << "nothing played, nothing reports";
    }
}

TEST_F (EngineRenderAndPreview, ASecondBufferStopsTheFirstWhoseJobEndsWithoutAFinalReport)
{
    execute ("Engine.playBuffer(filled(44100, 0.5), onPosition, 0);");
    renderBlock();
    execute ("Engine.playBuffer(filled(2000, 0.25), onPosition2, 0);");
    EXPECT_FLOAT_EQ (renderBlock().getSample (0, 0), 0.25f);

    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            renderBlock();
            const auto calls = recorder->get ("position2");
            return !calls.empty() && !(bool) calls.back().a;
        },
        20000));

    for (const auto& c : recorder->get ("position"))
        EXPECT_TRUE ((bool) c.a) << "the replaced job never reports an end";
}

TEST (EngineRender, ThreeHundredMessagesFillAListOf256AndOneOf44)
{
    // No block size yet: the render is set up but not started, so its lists stay to be read.
    RootChainHost mc;
    ScriptTestModule module{ mc.controller() };
    module.rebuildEngine();
    juce::Array<juce::var> messages;

    for (int i = 0; i < 300; ++i)
    {
        auto* holder = new ScriptingObjects::ScriptingMessageHolder (&module);
        VezuEvent e (VezuEvent::Type::NoteOn, 60, 100, 1);
        e.setTimeStamp (i * 10);
        holder->setMessage (e);
        messages.add (juce::var (holder));
    }

    messages.insert (7, juce::var ("skipped"));
    AudioRenderer renderer (&module, messages, juce::var());
    EXPECT_EQ (renderer.getEventListSizes(), (std::vector<int>{ 256, 44 }));
    EXPECT_FALSE (renderer.isThreadRunning());
}

TEST_F (EngineRenderAndPreview, ARenderReplacedByASecondCallNeverCallsBack)
{
    execute ("var messages = [];"
             "for (i = 0; i < 20; i++) { var m = Engine.createMessageHolder(); m.setType(1);"
             "  m.setNoteNumber(60); m.setVelocity(100); m.setTimestamp(i * 4410); messages.push(m); }"
             "Engine.renderAudio(messages, onRender);"
             "Engine.renderAudio(messages, onRender2);");

    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            const auto calls = recorder->get ("render2");
            return !calls.empty() && (bool) calls.back().a;
        },
        120000)); // a hang guard: a loaded sanitizer run renders slowly

    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_TRUE (recorder->get ("render").empty());
    const auto calls = recorder->get ("render2");
    EXPECT_EQ (std::count_if (calls.begin(), calls.end(), [] (auto& c) { return (bool) c.a; }), 1);
    EXPECT_EQ ((double) calls.back().b, 1.0);
}

// No host calls in here: no live block comes to move the audio to its suspension. A render may
// wait for one only while blocks come, or it never starts.
TEST_F (EngineRenderAndPreview, ARenderAfterTheHostStoppedCallingFinishes)
{
    renderBlock();
    createMessages();
    execute ("Engine.renderAudio(messages, onRender);");
    EXPECT_TRUE (finishes ("render"));
}

// The interleaving of a busy machine: the first render has rendered a block (the engine runs from
// then on) before the second call replaces it.
TEST_F (EngineRenderAndPreview, ARenderReplacedAfterItsFirstBlockLetsTheSecondFinish)
{
    createMessages();
    execute ("Engine.renderAudio(messages, onRender);");
    const auto& ksh = mc.host()->getKillStateHandler();

    for (int i = 0; i < 10000 && !ksh.isEngineActive(); ++i)
        juce::Thread::sleep (1);

    ASSERT_TRUE (ksh.isEngineActive());
    execute ("Engine.renderAudio(messages, onRender2);");
    EXPECT_TRUE (finishes ("render2"));
    EXPECT_EQ (ksh.getNumPendingTickets(), 0);
}

} // namespace vezu::test
