// An audio waveform connected to a sampler shows one of its sounds: the sound of the voice that
// started last, or the one "sampleIndex" names; it follows the sounds' range properties, writes a
// dragged range back (keeping the loop inside it) and lets go of a sound the sampler removed.

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/SamplerRig.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/content/ScriptComplexData.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "ui/complexdata/SamplerSoundWaveform.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "support/ScriptedInterface.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace ScriptCreatedComponentWrappers;

// Writes a mono ramp from 0 up to 0.5: with 10000 samples, sample 9999 gets 0.5 * 9999 / 9999. The
// jmax keeps a file of one sample from dividing by zero.
juce::File writeRamp (const juce::File& f, int length)
{
    juce::AudioBuffer<float> b (1, length);

    for (int i = 0; i < length; ++i)
        b.setSample (0, i, 0.5f * (float) i / (float) juce::jmax (1, length - 1));

    writeWavFile (f, b);
    return f;
}

// Drives an edge as the toolkit does: the edge resizes the area, then the area hears the event.
void dragEdge (AudioDisplayComponent::SampleArea& area, bool leftEdge, float distance)
{
    // The area's first two children are its edges, left then right, so this index depends on the
    // order in which they were added.
    auto* edge = area.getChildComponent (leftEdge ? 0 : 1);
    const float x0 = 2.0f;

    // The events are relative to the edge, not to the area. The last argument tells JUCE whether
    // the mouse moved since the press: false for the press itself, true for a drag of some
    // distance.
    auto event = [edge] (float x, float downX)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f },
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, edge, edge,
                                 juce::Time::getCurrentTime(), { downX, 10.0f }, juce::Time::getCurrentTime(), 1,
                                 x != downX);
    };

    // In each phase the edge comes before the area. The other way round, the area would hear a
    // drag while its bounds are still the old ones.
    edge->mouseDown (event (x0, x0));
    area.mouseDown (event (x0, x0));
    edge->mouseDrag (event (x0 + distance, x0));
    area.mouseDrag (event (x0 + distance, x0));
    edge->mouseUp (event (x0 + distance, x0));
    area.mouseUp (event (x0 + distance, x0));
}

// Members are destroyed in reverse order, so the module goes before the host it was built on. The
// sampler pointer is a plain one: the fixture never deletes the sampler itself.
struct SamplerWaveformWrapper : ::testing::Test
{
    SamplerWaveformWrapper()
    {
        folder.createDirectory();
        module.setOwnerSynth (&mc.root());
        module.setParentProcessor (&mc.root());
        sampler = new ModulatorSampler (mc.host(), "Sampler", 4);
        mc.root().getHandler()->add (sampler, nullptr);
        sampler->addDefaultGainEnvelope();
        // With an attack of 0 a started voice is not faded in.
        sampler->getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                                      juce::dontSendNotification);

        // Three sounds of 10000 samples on three key ranges; the middle one loops 500 ... 6000.
        juce::Array<juce::ValueTree> samples;
        // The ranges decide which sound a note picks: 30 falls to sound 0, 60 to sound 1 and 80 to
        // sound 2.
        const int keys[][2] = { { 0, 47 }, { 48, 71 }, { 72, 127 } };

        for (int i = 0; i < 3; ++i)
        {
            auto f = writeRamp (folder.getChildFile ("s" + juce::String (i) + ".wav"), 10000);
            samples.add (SamplerRig::sampleTree (f, { { "Root", keys[i][0] },
                                                      { "LoKey", keys[i][0] },
                                                      { "HiKey", keys[i][1] },
                                                      { "LoVel", 0 },
                                                      { "HiVel", 127 },
                                                      { "RRGroup", 1 },
                                                      { "SampleEnd", 10000 },
                                                      { "LoopStart", i == 1 ? 500 : 0 },
                                                      { "LoopEnd", i == 1 ? 6000 : 10000 },
                                                      { "LoopEnabled", i == 1 } }));
        }

        sampler->loadEmbeddedSampleMap (SamplerRig::mapTree ("map", samples));
        // The map has to be settled before a test body runs, since the tests fetch sounds by index
        // right away.
        SamplerRig::settle (50);
    }

    ~SamplerWaveformWrapper() override
    {
        // The view goes first, while the module and sampler it shows still exist. Left to the
        // member order it would go after the sample folder is deleted.
        ui = nullptr;
        folder.deleteRecursively();
    }

    void compile (const juce::String& onInit)
    {
        compileScript (module, "const var W = Content.addAudioWaveform(\"W\", 0, 0);\n"
                               "W.set(\"width\", 500); W.set(\"height\", 100); W.set(\"processorId\", \"Sampler\");\n" +
                                   onInit);
        // The view is built after the script has run, so that the wrapper for W can be made. Its
        // size equals the waveform's 500 x 100.
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (500, 100);

        sampler->prepareToPlay (44100.0, blockSize);
        sampler->setNonRealtime (true);
        mc.getKillStateHandler().tick();
        wrapper = dynamic_cast<AudioWaveformWrapper*> (ui->getWrapperFor ("W"));
        // Tells a missing wrapper from one of another type: the cast above gives null for both.
        ASSERT_NE (ui->getWrapperFor ("W"), nullptr);
        ASSERT_NE (wrapper, nullptr);
        display = wrapper->getSamplerDisplay();
        ASSERT_NE (display, nullptr);
    }

    void run (const juce::String& statements)
    {
        {
            // The script lock covers the execution alone. It is released before the message loop
            // is pumped, so work done there does not run under it.
            LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
            const auto r = module.getScriptEngine()->execute (statements);
            ASSERT_TRUE (r.wasOk()) << statements << ": " << r.getErrorMessage();
        }

        // A condition that is never true turns pumpUntil into a plain wait, here of 60 ms.
        pumpUntil ([] { return false; }, 60);
    }

    /** Starts the note and renders a few blocks, as the audio thread would. */
    void play (int note, int numBlocks = 4)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            VezuEventList events;

            // The note starts in the first block; the later blocks just let it run.
            if (i == 0)
            {
                VezuEvent e (VezuEvent::Type::NoteOn, note, 127, 1);
                // Counting up gives each note its own event id, so two notes played in one test
                // stay distinct.
                e.setEventId ((juce::uint16) ++eventId);
                events.addEvent (e);
            }

            juce::AudioSampleBuffer b (2, blockSize);
            b.clear();
            sampler->renderNextBlock (b, events);
        }
    }

    /** Pumps the message loop with the audio running (changes that hold the voices need blocks). */
    bool waitFor (std::function<bool()> condition, int ms = 20000)
    {
        return pumpUntil (
            [&]
            {
                // A block is rendered before each look at the condition, so changes that wait for
                // the audio side can go through while the message loop runs.
                mc.getKillStateHandler().tick();
                VezuEventList none;
                juce::AudioSampleBuffer b (2, blockSize);
                b.clear();
                sampler->renderNextBlock (b, none);
                return condition();
            },
            ms);
    }

    bool shows (int soundIndex, int ms = 20000)
    {
        // A negative index waits for the display to show no sound. The wanted sound is looked up
        // once, before the wait, so a later change of the map does not move the target.
        auto* wanted = soundIndex >= 0 ? sampler->getSamplerSound (soundIndex) : nullptr;
        return pumpUntil ([&] { return display->getCurrentSound() == wanted; }, ms);
    }

    // Four blocks of 256 samples at 44100 Hz are about 23 ms of sound.
    static constexpr int blockSize = 256;
    SamplePoolInstaller installer;
    RootChainHost mc;
    // The random part keeps two runs from sharing a folder, which the destructor deletes.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sampler-waveform-" +
                                           juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ModulatorSampler* sampler = nullptr;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;
    AudioWaveformWrapper* wrapper = nullptr;
    SamplerSoundWaveform* display = nullptr;
    int eventId = 0;
};
} // namespace

// Index -1 follows the playback and 0 or more names a sound. The steps build on each other: what
// is shown after one is the starting point of the next.
TEST_F (SamplerWaveformWrapper, FollowsTheLastStartedVoiceOrTheChosenSound)
{
    compile ("W.set(\"sampleIndex\", -1);");
    EXPECT_TRUE (module.getContent()->getComponent ("W")->getOptionsForProperty ("processorId").contains ("Sampler"));
    EXPECT_EQ (display->getName(), "W");
    EXPECT_TRUE (display->isOnInterface());
    EXPECT_TRUE (display->getSampleArea (0)->isAreaEnabled());
    EXPECT_EQ (wrapper->getDisplay(), nullptr);
    EXPECT_EQ (display->getCurrentSound(), nullptr);

    play (60);
    EXPECT_TRUE (shows (1));
    play (30);
    EXPECT_TRUE (shows (0));

    // The voice plays the shown sound: the ruler follows where it reads.
    EXPECT_TRUE (pumpUntil ([&] { return display->getPlaybackPosition() > 0.0; }));

    // A chosen sound ignores the playback; choosing it again does not load it again.
    run ("W.set(\"sampleIndex\", 2);");
    EXPECT_TRUE (shows (2));
    play (60);
    // Nothing is expected to change, so there is no condition to wait for. In following mode note
    // 60 would have brought up sound 1 within this time.
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (display->getCurrentSound(), sampler->getSamplerSound (2));

    // Sound 1 is put in by hand as a marker. If setting the same index 2 again loaded the sound
    // again, sound 2 would come back and replace it.
    display->setSoundToDisplay (sampler->getSamplerSound (1));
    run ("W.set(\"sampleIndex\", 2);");
    EXPECT_EQ (display->getCurrentSound(), sampler->getSamplerSound (1));

    // Past the last sound: nothing once the map changes.
    run ("W.set(\"sampleIndex\", 7);");
    EXPECT_TRUE (shows (-1));

    // Back to following.
    run ("W.set(\"sampleIndex\", -1);");
    play (80);
    EXPECT_TRUE (shows (2));
}

TEST_F (SamplerWaveformWrapper, ADraggedRangeKeepsTheLoopInsideIt)
{
    compile ("W.set(\"sampleIndex\", 1);");
    ASSERT_TRUE (shows (1));
    auto* sound = sampler->getSamplerSound (1);
    auto* area = display->getSampleArea (SamplerSoundWaveform::PlayArea);
    ASSERT_GT (area->getWidth(), 0);

    // Turns a sample position into a pixel, so the drags can be given in samples. At 500 pixels
    // for 10000 samples a pixel is 20 samples, so 1000, 2000 and 5000 fall on whole pixels and the
    // ranges can be compared exactly.
    const auto xOf = [&] (int sample) { return (float) area->getXForSample (sample); };
    dragEdge (*area, true, xOf (1000) - (float) area->getX());
    ASSERT_EQ (area->getSampleRange().getStart(), 1000);
    dragEdge (*area, false, xOf (5000) - (float) area->getRight());
    ASSERT_EQ (area->getSampleRange(), juce::Range<int> (1000, 5000));

    pumpUntil ([] { return false; }, 100);

    // The loop ran from 500 to 6000. With the range now 1000 to 5000 both of its ends lie outside,
    // so each is pulled to the nearer end of the range.
    const struct
    {
        const char* id;
        int value;
    } expected[] = { { "SampleStart", 1000 }, { "SampleEnd", 5000 }, { "LoopStart", 1000 }, { "LoopEnd", 5000 } };

    for (const auto& e : expected)
        EXPECT_EQ ((int) sound->getSampleProperty (e.id), e.value) << e.id;

    // A sound without a loop takes the range alone.
    run ("W.set(\"sampleIndex\", 0);");
    ASSERT_TRUE (shows (0));
    auto* plain = sampler->getSamplerSound (0);
    dragEdge (*area, true, xOf (2000) - (float) area->getX());
    EXPECT_EQ ((int) plain->getSampleProperty (SampleIds::SampleStart), 2000);
}

TEST_F (SamplerWaveformWrapper, RangePropertiesOfTheShownSoundRefreshTheAreas)
{
    compile ("W.set(\"sampleIndex\", 1);");
    ASSERT_TRUE (shows (1));
    auto* fade = display->getSampleArea (SamplerSoundWaveform::LoopCrossfadeArea);
    const auto shownFade = fade->getSampleRange();

    // Changes of another sound, or of other properties, leave the areas as they are.
    fade->setSampleRange ({ 1, 2 });
    // The range { 1, 2 } set above is a marker: a refresh would overwrite it. Neither the fade of
    // sound 0 nor the volume of sound 1 may do so.
    sampler->getSamplerSound (0)->setSampleProperty (SampleIds::LoopXFade, 300);
    sampler->getSamplerSound (1)->setSampleProperty (SampleIds::Volume, -3);
    waitFor ([] { return false; }, 200);
    EXPECT_EQ (fade->getSampleRange(), juce::Range<int> (1, 2));

    sampler->getSamplerSound (1)->setSampleProperty (SampleIds::LoopXFade, 200);
    // The wait needs running audio, so it uses waitFor and not a plain pump.
    EXPECT_TRUE (waitFor ([&] { return fade->getSampleRange() != juce::Range<int> (1, 2); }));
    EXPECT_EQ (fade->getSampleRange().getLength(), 200) << shownFade.getLength();

    // A property row for the display itself.
    run ("W.set(\"enableRange\", false); W.set(\"tooltip\", \"Sound\"); W.set(\"bgColour\", 0xFF102030);");
    EXPECT_FALSE (display->getSampleArea (0)->isAreaEnabled());
    EXPECT_EQ (display->getTooltip(), "Sound");
    EXPECT_EQ (display->findColour (0), juce::Colour (0xff102030));
}

TEST_F (SamplerWaveformWrapper, ARemovedSoundIsLetGo)
{
    compile ("W.set(\"sampleIndex\", -1);");
    play (60);
    ASSERT_TRUE (shows (1));
    // This reference keeps the sound alive after the sampler drops it, so its count can still be
    // read and compared with the one taken while it was shown.
    ModulatorSamplerSound::Ptr removed (sampler->getSamplerSound (1));
    const auto refsWhileShown = removed->getReferenceCount();

    sampler->deleteSound (1);
    EXPECT_TRUE (shows (-1));
    EXPECT_LT (removed->getReferenceCount(), refsWhileShown);

    // A chosen sound goes when the map is cleared.
    run ("W.set(\"sampleIndex\", 0);");
    ASSERT_TRUE (shows (0));
    sampler->clearSampleMap();
    EXPECT_TRUE (pumpUntil ([&] { return display->getCurrentSound() == nullptr; }));
}

} // namespace vezu::test
