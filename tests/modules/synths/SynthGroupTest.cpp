// The synth group: unison factors, voice limits, the FM state rule, the child handler (limit of
// eight, effects, a sampler's voice amount), state, and notes rendered at 48 kHz through sine,
// waveform and constant-output children, checked by measured frequency, level and channels.

#include "SynthRendering.h"
#include "engine/CodeHandler.h"
#include "modules/effects/EmptyFX.h"
#include "modules/effects/StereoEffect.h"
#include "modules/synths/SineSynth.h"
#include "modules/synths/SynthModuleTypes.h"
#include "modules/synths/WaveSynth.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "support/ModuleHostFixtures.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vezu::test
{
namespace
{

constexpr double synthGroupRate = 48000.0;
constexpr int synthGroupBlockSize = 512;
constexpr int groupVoices = 64;

/** A test child whose voices write one value into both channels; it may hold several sounds
    for every note. */
class ConstantSynth final : public ModulatorSynth
{
public:
    // The voice ignores the pitch of its note, so the output depends on the gain alone and sums
    // can be predicted: eight voices of 0.1 give 0.8.
    class Voice final : public ModulatorSynthVoice
    {
    public:
        explicit Voice (ConstantSynth* s) : ModulatorSynthVoice (s), synth (*s) {}

        void calculateBlock (int startSample, int numSamples) override
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (voiceBuffer.getWritePointer (c, startSample), synth.value,
                                                   numSamples);

            // The gain comes after the fill, because the fill overwrites the buffer and would wipe
            // out a gain applied earlier.
            applyGainModulation (synth.getVoiceGainValues(), synth.getConstantGainModValue(), startSample, numSamples);
        }

    private:
        ConstantSynth& synth;
    };

    // It accepts every note and channel, so a synth holding nine of these asks for nine voices on
    // a single note.
    struct Sound final : public juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    // The number of sounds sets how many voices one note asks for, the number of own voices how
    // many there are. Tests vary them separately: nine sounds overfill a slot, while two own
    // voices run out at the third note.
    ConstantSynth (ModuleHost* mc, const juce::String& id, float v, int numSounds = 1, int numOwnVoices = groupVoices)
        : ModulatorSynth (mc, id, numOwnVoices), value (v)
    {
        for (int i = 0; i < numOwnVoices; ++i)
            addVoice (new Voice (this));

        for (int i = 0; i < numSounds; ++i)
            addSound (new Sound());

        // Full gain lets the constant through unscaled. The FM test raises it afterwards to get a
        // larger modulation.
        setGain (1.0f);
    }

    juce::Identifier getType() const override { return "ConstantTestSynth"; }
    juce::String getDescription() const override { return "test"; }

    const float value;
};

/** Stands in for the sampler: its type and its voice amount attribute (6). */
class SamplerStandIn final : public ModulatorSynth
{
public:
    SamplerStandIn (ModuleHost* mc, const juce::String& id, int voices) : ModulatorSynth (mc, id, voices)
    {
        // The base synth's own four attributes take the indices 0 to 3, so these names land on 4,
        // 5 and 6. Leaving one out would move the voice amount away from index 6, which the two
        // overrides below rely on.
        for (auto* name : { "Preload", "BufferSize", "VoiceAmount" })
            parameterNames.add (name);

        updateNumAttributes();
        voiceAmount = voices;
    }

    juce::Identifier getType() const override { return "StreamingSampler"; }
    juce::String getDescription() const override { return "stand-in"; }

    float getAttribute (int index) const override
    {
        return index == 6 ? (float) voiceAmount : ModulatorSynth::getAttribute (index);
    }

    // Holds the constructor's amount until attribute 6 is written, so a test can see whether the
    // group resized the sampler. No voices or sounds are added here, so this synth stays silent.
    int voiceAmount = 0;

protected:
    void applyAttribute (int index, float value) override
    {
        if (index == 6)
            voiceAmount = (int) value;
        else
            ModulatorSynth::applyAttribute (index, value);
    }
};

/** A group with an envelope that opens at once, prepared at 48 kHz. Notes start and stop
    directly (the kill-state handler stays idle, so FM and bypass changes apply at once). */
struct SynthGroupGroupRig
{
    SynthGroupGroupRig()
    {
        registerAudioRoadModuleTypes();
        registerSynthModuleTypes();

        addOpenGainEnvelope (group, 500.0f);

        group.prepareToPlay (synthGroupRate, synthGroupBlockSize);

        // The handler keeps a pointer to this rig and appends to its console list, so it must not
        // outlive either. The destructor takes it out before the members go, and of these the
        // console list is destroyed first.
        mc.getConsoleHandler().setMessageHandler ([this] (int, EngineModule*, const juce::String& text)
                                                  { console.add (text); });
    }

    ~SynthGroupGroupRig() { mc.getConsoleHandler().setMessageHandler (nullptr); }

    template <typename T, typename... Args> T* addChild (Args&&... args)
    {
        // The new child is handed over to the group's handler, which deletes a child it turns
        // down. The returned pointer is therefore good only for children that are accepted; tests
        // of refused ones hold a weak reference instead.
        auto* s = new T (mc.host(), std::forward<Args> (args)...);
        group.getHandler()->add (s, nullptr);
        return s;
    }

    SineSynth* addSine (const juce::String& id, float gain = 1.0f)
    {
        auto* s = addChild<SineSynth> (id, groupVoices);
        s->setGain (gain);
        return s;
    }

    void set (int index, float value) { group.setAttribute (index, value, juce::dontSendNotification); }

    static VezuEvent note (bool on, int number, uint16_t id)
    {
        VezuEvent e (on ? VezuEvent::Type::NoteOn : VezuEvent::Type::NoteOff, (uint8_t) number, on ? 127 : 0, 1);
        e.setEventId (id);
        return e;
    }

    /** As the event handling does it: the chains see the event, then the voices start. */
    void noteOn (int number, uint16_t id)
    {
        const auto e = note (true, number, id);
        group.receiveEvent (e);
        group.handleNoteOn (e);
    }

    // Number and id have to be those of the note on. The chains get the event first here too, so
    // the envelope knows of the release when the voices are told to stop.
    void noteOff (int number, uint16_t id)
    {
        const auto e = note (false, number, id);
        group.receiveEvent (e);
        group.handleNoteOff (e);
    }

    // No event is passed along, since the notes of this rig are started directly and not through
    // the block's event list.
    juce::AudioSampleBuffer render (int numBlocks) { return renderSynthBlocks (group, numBlocks, synthGroupBlockSize); }

    juce::StringArray drainConsole()
    {
        // Messages wait in the handler's queue until this call passes them to the function set in
        // the constructor. The list is then copied and emptied, so each call returns only what was
        // written since the last one.
        mc.getConsoleHandler().drainMessages();
        auto copy = console;
        console.clear();
        return copy;
    }

    BareModuleHost mc;
    ModulatorSynthGroup group{ mc.host(), "group", groupVoices };
    juce::StringArray console;
};

/** Measures after the first block (the random start offsets of unison copies). */
double frequencyOf (const juce::AudioSampleBuffer& b, int channel)
{
    // The buffer must be longer than one block, as the first 512 samples are left out. A render of
    // 12 blocks leaves 5632 samples to measure.
    return measureFrequency (b.getReadPointer (channel, synthGroupBlockSize), b.getNumSamples() - synthGroupBlockSize,
                             synthGroupRate);
}

float synthGroupPeakOf (const juce::AudioSampleBuffer& b, int channel)
{
    return b.getMagnitude (channel, synthGroupBlockSize, b.getNumSamples() - synthGroupBlockSize);
}

// Unlike the two measures above, this one includes the first block, since the channels must match
// there as well.
bool synthGroupChannelsEqual (const juce::AudioSampleBuffer& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != b.getSample (1, i))
            return false;

    return true;
}

// Counts events of every type, so a count of 0 means that the listener was not called at all.
struct SynthGroupCountingListener : public Chain::Handler::Listener
{
    void processorChanged (Chain::Handler::EventType, Processor*) override { ++count; }
    int count = 0;
};

// Factors, limits and the FM rule ------------------------------------------------------------------

TEST (SynthGroupVoice, UnisonoFactorsForEveryCopy)
{
    // Full pan to one side is a gain of the square root of 2 there and 0 on the other side, which
    // keeps the summed power equal to that of the centre, 1 and 1.
    const float r2 = juce::MathConstants<float>::sqrt2;

    // Copy i = n mod N sits at offset o = 2i / (N - 1) - 1. The ratio is 2 to the power of o *
    // detune * mod / 12 and the gain 1 / sqrt(N). The pan is sqrt(2) times the cosine and sine of
    // 45 degrees * (1 + o * spread). For n = 13, N = 4: i = 1, o = -1/3, ratio 0.98093. The same
    // offset at full spread gives 30 degrees, so 1.2247 left and 0.7071 right.
    const struct
    {
        int numUnisono, n;
        double detune;
        float spread, detuneMod, spreadMod;
        float ratio, gain, left, right;
    } cases[] = {
        // One copy: everything 1, whatever the amounts and values say.
        { 1, 0, 1.0, 1.0f, 0.3f, 0.4f, 1.0f, 1.0f, 1.0f, 1.0f },
        { 1, 7, 12.0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        // Two copies a semitone each side, full spread.
        { 2, 0, 1.0, 1.0f, 1.0f, 1.0f, 0.943874f, 0.707107f, r2, 0.0f },
        { 2, 1, 1.0, 1.0f, 1.0f, 1.0f, 1.059463f, 0.707107f, 0.0f, r2 },
        // Three copies: the middle one sits in the centre, exactly.
        { 3, 1, 1.0, 1.0f, 1.0f, 1.0f, 1.0f, 0.57735f, 1.0f, 1.0f },
        { 3, 2, 1.0, 1.0f, 1.0f, 1.0f, 1.059463f, 0.57735f, 0.0f, r2 },
        // Four copies of a later group voice (n = 4v + i).
        { 4, 12, 1.0, 0.0f, 1.0f, 1.0f, 0.943874f, 0.5f, 1.0f, 1.0f },
        { 4, 13, 1.0, 0.0f, 1.0f, 1.0f, 0.980930f, 0.5f, 1.0f, 1.0f },
        { 4, 14, 1.0, 0.0f, 1.0f, 1.0f, 1.019440f, 0.5f, 1.0f, 1.0f },
        { 4, 15, 1.0, 0.0f, 1.0f, 1.0f, 1.059463f, 0.5f, 1.0f, 1.0f },
        { 4, 0, 0.0, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, r2, 0.0f },
        { 4, 1, 0.0, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.224745f, 0.707107f },
        { 4, 2, 0.0, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.707107f, 1.224745f },
        { 4, 3, 0.0, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, r2 },
        // Modulation at 0 takes the detune and the spread away.
        { 4, 0, 1.0, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f },
        { 4, 3, 1.0, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f, r2 },
        { 4, 3, 1.0, 1.0f, 1.0f, 0.0f, 1.059463f, 0.5f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto f = ModulatorSynthGroupVoice::computeUnisonoFactors (c.n, c.numUnisono, c.detune, c.spread,
                                                                        c.detuneMod, c.spreadMod);
        const auto where = "N " + std::to_string (c.numUnisono) + " n " + std::to_string (c.n);

        EXPECT_NEAR (f.detuneRatio, c.ratio, 1.0e-5f) << where;
        EXPECT_NEAR (f.gain, c.gain, 1.0e-5f) << where;
        EXPECT_NEAR (f.leftGain, c.left, 1.0e-5f) << where;
        EXPECT_NEAR (f.rightGain, c.right, 1.0e-5f) << where;

        if (c.numUnisono == 1)
        {
            // A single copy reports modulation values of 1 even where the row passes 0.3 and 0.4.
            // With more copies the values come back as they were given.
            EXPECT_EQ (f.detuneModValue, 1.0f);
            EXPECT_EQ (f.spreadModValue, 1.0f);
        }
        else
        {
            EXPECT_EQ (f.detuneModValue, c.detuneMod);
            EXPECT_EQ (f.spreadModValue, c.spreadMod);
        }

        // No spread is exactly no change of level.
        if (c.spread == 0.0f || c.spreadMod == 0.0f)
        {
            EXPECT_EQ (f.leftGain, 1.0f) << where;
            EXPECT_EQ (f.rightGain, 1.0f) << where;
        }
    }
}

TEST (SynthGroup, VoiceLimitAndChainBypassFollowTheUnisonAmount)
{
    BareModuleHost mc;
    ModulatorSynthGroup g (mc.host(), "g", 256);

    EXPECT_TRUE (g.getDetuneChain()->isBypassed());
    EXPECT_TRUE (g.getSpreadChain()->isBypassed());

    // The value is truncated and held within 1 to 16, and the limit is 256 divided by it without
    // remainder: 3 gives 85, 2.7 counts as 2 and gives 128, 40 counts as 16, and 0 and -3 count as
    // 1.
    const struct
    {
        float value;
        int amount, limit;
    } cases[] = { { 3.0f, 3, 85 },  { 1.0f, 1, 256 }, { 4.0f, 4, 64 },   { 16.0f, 16, 16 },
                  { 0.0f, 1, 256 }, { 2.7f, 2, 128 }, { 40.0f, 16, 16 }, { -3.0f, 1, 256 } };

    for (const auto& c : cases)
    {
        g.setAttribute (ModulatorSynthGroup::UnisonoVoiceAmount, c.value, juce::dontSendNotification);
        EXPECT_EQ (g.getUnisonoVoiceAmount(), c.amount) << c.value;
        EXPECT_EQ (g.getAttribute (ModulatorSynthGroup::UnisonoVoiceAmount), (float) c.amount);
        EXPECT_EQ (g.getVoiceLimit(), c.limit) << c.value;
        // One copy has nothing to detune or spread, so both chains rest. The rows move between 1
        // and larger amounts several times, so the bypass is seen going on and off again.
        EXPECT_EQ (g.getDetuneChain()->isBypassed(), c.amount == 1) << c.value;
        EXPECT_EQ (g.getSpreadChain()->isBypassed(), c.amount == 1) << c.value;
    }
}

TEST (SynthGroup, FmIsSetUpOnlyWithTwoDifferentExistingChildren)
{
    SynthGroupGroupRig r;
    r.addSine ("a");
    r.addSine ("b");

    // Child numbers start at 1, and 0 names none. With two children, 3 is out of range. Fractions
    // are cut off, so 2.9 and 1.2 mean children 2 and 1, and a switch value of 0.6 counts as on.
    const struct
    {
        float enable, carrier, modulator;
        bool correct;
    } cases[] = {
        { 1.0f, 1.0f, 2.0f, true },   { 1.0f, 2.0f, 1.0f, true },  { 1.0f, 1.0f, 1.0f, false },
        { 0.0f, 1.0f, 2.0f, false },  { 1.0f, 0.0f, 2.0f, false }, { 1.0f, 1.0f, 3.0f, false },
        { 1.0f, -1.0f, 2.0f, false }, { 0.6f, 2.9f, 1.2f, true },
    };

    for (const auto& c : cases)
    {
        r.set (ModulatorSynthGroup::EnableFM, c.enable);
        r.set (ModulatorSynthGroup::CarrierIndex, c.carrier);
        r.set (ModulatorSynthGroup::ModulatorIndex, c.modulator);
        EXPECT_EQ (r.group.isFmCorrectlySetup(), c.correct) << c.enable << " " << c.carrier << " " << c.modulator;
        // The modulator is given out only while the whole setup is valid, so callers can test the
        // pointer instead of the rule.
        EXPECT_EQ (r.group.getFmModulator() != nullptr, c.correct);
    }

    // Taking a child away breaks the setup.
    r.set (ModulatorSynthGroup::CarrierIndex, 1.0f);
    r.set (ModulatorSynthGroup::ModulatorIndex, 2.0f);
    ASSERT_TRUE (r.group.isFmCorrectlySetup());
    // Positions start at 0 here, unlike the attribute values, so this removes the second child,
    // the modulator. The carrier is still found afterwards although the setup as a whole is no
    // longer valid.
    r.group.getHandler()->remove (r.group.getChildSynth (1));
    EXPECT_FALSE (r.group.isFmCorrectlySetup());
    EXPECT_NE (r.group.getFmCarrier(), nullptr);
}

// Handler --------------------------------------------------------------------------------------------

TEST (SynthGroup, ANinthChildIsReportedAndDeletedWhileTheGroupStaysUnchanged)
{
    SynthGroupGroupRig r;

    for (int i = 0; i < 8; ++i)
        r.addSine ("s" + juce::String (i));

    ASSERT_EQ (r.group.getNumChildSynths(), 8);
    // Six internal chains come before the children: 6 + 8 = 14, and the first child is processor
    // number 6.
    EXPECT_EQ (r.group.getNumChildProcessors(), 14);
    EXPECT_EQ (r.group.getChildProcessor (6), r.group.getChildSynth (0));
    EXPECT_EQ (r.group.getChildProcessor (ModulatorSynthGroup::DetuneModulation), r.group.getDetuneChain());
    // Empties the console list, so the message looked for below can only come from the ninth
    // child.
    r.drainConsole();

    SynthGroupCountingListener listener;
    r.group.getHandler()->addListener (&listener);

    // The weak reference turns null once its processor is deleted, which is how the test can tell
    // that the handler deleted the child it refused.
    juce::WeakReference<Processor> ninth = new SineSynth (r.mc.host(), "ninth", groupVoices);
    r.group.getHandler()->add (ninth.get(), nullptr);

    EXPECT_EQ (ninth.get(), nullptr);
    EXPECT_EQ (r.group.getNumChildSynths(), 8);
    EXPECT_EQ (listener.count, 0);
    EXPECT_TRUE (r.drainConsole().contains (ModulatorSynthGroup::tooManyChildrenMessage));

    // The listener lives on the stack and is destroyed before the rig, so it has to be taken off
    // the handler first.
    r.group.getHandler()->removeListener (&listener);
}

TEST (SynthGroup, ClearTellsTheListenersOnceAndDeletesEveryChild)
{
    SynthGroupGroupRig r;
    juce::WeakReference<Processor> a = r.addSine ("a");
    juce::WeakReference<Processor> b = r.addSine ("b");

    struct Recorder : public Chain::Handler::Listener
    {
        void processorChanged (Chain::Handler::EventType t, Processor* p) override { events.add ({ t, p }); }
        juce::Array<std::pair<Chain::Handler::EventType, Processor*>> events;
    } recorder;

    r.group.getHandler()->addListener (&recorder);
    r.group.getHandler()->clear();
    r.group.getHandler()->removeListener (&recorder);

    // Two children go but a single event arrives. It carries no processor, so a listener cannot
    // learn from it which children were there. The assert also guards the element access below.
    ASSERT_EQ (recorder.events.size(), 1);
    EXPECT_EQ (recorder.events[0].first, Chain::Handler::Cleared);
    EXPECT_EQ (recorder.events[0].second, nullptr);
    EXPECT_EQ (r.group.getNumChildSynths(), 0);
    EXPECT_EQ (a.get(), nullptr);
    EXPECT_EQ (b.get(), nullptr);
}

TEST (SynthGroup, ChildrenJoinWithTheirMidiChainOffAndLeaveAsTheyWere)
{
    SynthGroupGroupRig r;
    auto* s = r.addSine ("a");

    EXPECT_EQ (s->getGroup(), &r.group);
    // The child's own MIDI chain stays off while it belongs to the group and comes back on when it
    // leaves.
    EXPECT_TRUE (s->isInternalChainDisabled (ModulatorSynth::MidiChainIndex));
    EXPECT_EQ (s->getParentProcessor(), static_cast<Processor*> (&r.group));
    // The group was prepared before the child joined, so the child must take over the rate on
    // joining.
    EXPECT_EQ (s->getSampleRate(), synthGroupRate);

    // With false as the second argument the handler lets go of the child without deleting it. The
    // test then owns it, which is why it deletes it at the end.
    r.group.getHandler()->remove (s, false);
    EXPECT_EQ (s->getGroup(), nullptr);
    EXPECT_FALSE (s->isInternalChainDisabled (ModulatorSynth::MidiChainIndex));
    delete s;
}

TEST (SynthGroup, AJoiningChildLosesItsNonPolyphonicEffectsAndTheUserHearsOfIt)
{
    SynthGroupGroupRig r;
    juce::StringArray windows;
    r.mc.setMessageWindowFunction ([&] (const juce::String& title, const juce::String& text, int)
                                   { windows.add (title + "|" + text); });

    // The child is made by hand because its effects must be in place before it joins. The handler
    // pointer stays usable afterwards, as it belongs to the child's own effect chain.
    auto* s = new SineSynth (r.mc.host(), "a", groupVoices);
    auto* fx = s->getEffectChain()->getHandler();
    fx->add (new EmptyFX (r.mc.host(), "master"), nullptr);
    fx->add (new StereoEffect (r.mc.host(), "poly", groupVoices), nullptr);
    r.group.getHandler()->add (s, nullptr);

    ASSERT_EQ (fx->getNumProcessors(), 1);
    EXPECT_EQ (fx->getProcessor (0)->getId(), "poly");
    // Comparing the whole list checks the title, the text and that exactly one window was shown.
    EXPECT_EQ (windows, juce::StringArray ("Removed non-polyphonic FX|A child of a synth group can only render "
                                           "polyphonic effects"));

    // Its effect chain now offers polyphonic effects only.
    EXPECT_FALSE (s->getEffectChain()->getFactoryType()->allowType ("SimpleGain"));

    // Only polyphonic effects: nothing to remove, nothing said.
    auto* b = new SineSynth (r.mc.host(), "b", groupVoices);
    b->getEffectChain()->getHandler()->add (new StereoEffect (r.mc.host(), "poly", groupVoices), nullptr);
    r.group.getHandler()->add (b, nullptr);
    EXPECT_EQ (b->getEffectChain()->getHandler()->getNumProcessors(), 1);
    EXPECT_EQ (windows.size(), 1);

    // A sampler with an effect is taken as it is, without the voice-amount question.
    int questions = 0;
    // Counts a question and answers no, so a sampler that was asked about would also be missing
    // from the group below.
    r.mc.setOkCancelFunction ([&] (const juce::String&, const juce::String&, int) { return ++questions > 99; });
    // Its 8 voices differ from the group's 64, which would normally raise the question. The effect
    // in its chain is what sets this case apart.
    auto* sampler = new SamplerStandIn (r.mc.host(), "sampler", 8);
    sampler->getEffectChain()->getHandler()->add (new StereoEffect (r.mc.host(), "poly", groupVoices), nullptr);
    r.group.getHandler()->add (sampler, nullptr);
    EXPECT_EQ (questions, 0);
    EXPECT_EQ (r.group.getNumChildSynths(), 3);
}

TEST (SynthGroup, ASamplerWithAnotherVoiceAmountIsAskedAboutOnlyOnTheMessageThread)
{
    SynthGroupGroupRig r;
    int questions = 0;
    bool answer = false;
    // The function reads the answer through a reference, so changing the variable later changes
    // the reply without setting a new function.
    r.mc.setOkCancelFunction (
        [&] (const juce::String& title, const juce::String&, int)
        {
            EXPECT_EQ (title, "Different Voice Amount detected");
            ++questions;
            return answer;
        });

    // Cancelled: not added, deleted, and said so.
    juce::WeakReference<Processor> declined = new SamplerStandIn (r.mc.host(), "declined", 8);
    // This runs on the test's main thread, which counts as the message thread here, so the user
    // can be asked.
    r.group.getHandler()->add (declined.get(), nullptr);
    EXPECT_EQ (questions, 1);
    EXPECT_EQ (declined.get(), nullptr);
    EXPECT_EQ (r.group.getNumChildSynths(), 0);
    EXPECT_EQ (r.drainConsole().size(), 1);

    // OK: resized and added.
    answer = true;
    auto* accepted = new SamplerStandIn (r.mc.host(), "accepted", 8);
    r.group.getHandler()->add (accepted, nullptr);
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (accepted->voiceAmount, groupVoices);
    EXPECT_EQ (r.group.getNumChildSynths(), 1);

    // Off the message thread (a restore) nobody is asked: resized, kept, and said so.
    auto* restored = new SamplerStandIn (r.mc.host(), "restored", 8);
    // The join comes before any check, so the test never reads the counters or the group while the
    // other thread is still at work.
    std::thread loader ([&] { r.group.getHandler()->add (restored, nullptr); });
    loader.join();
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (restored->voiceAmount, groupVoices);
    EXPECT_EQ (r.group.getNumChildSynths(), 2);
    // The list was last emptied before the accepted sampler joined, so a single line also shows
    // that accepting wrote nothing and only the restore was reported.
    EXPECT_EQ (r.drainConsole().size(), 1);

    // The same voice count needs no question.
    r.group.getHandler()->add (new SamplerStandIn (r.mc.host(), "same", groupVoices), nullptr);
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (r.group.getNumChildSynths(), 3);
}

TEST (SynthGroup, ARetriggerForAGoneSamplerCarrierFallsBackToTheGroupsRule)
{
    SynthGroupGroupRig r;
    auto* sampler = r.addChild<SamplerStandIn> ("sampler", groupVoices);
    r.addSine ("b");
    // With this option off, the group's rule is to end every earlier voice of a repeated note.
    r.set (ModulatorSynthGroup::KillSecondVoices, 0.0f);
    r.set (ModulatorSynthGroup::CarrierIndex, 1.0f);
    EXPECT_TRUE (r.group.isCarrierASampler());

    // The sine moves up to first place while the carrier index stays 1, so whether the carrier is
    // a sampler must be worked out anew and not remembered from the removed child.
    r.group.getHandler()->remove (sampler);
    EXPECT_FALSE (r.group.isCarrierASampler());

    // The carrier index now names the sine: without a sampler, a retrigger kills the old voice.
    r.noteOn (60, 1);
    // One block is rendered so that the first note is sounding when it is struck again.
    r.render (1);
    r.noteOn (60, 2);

    int killed = 0;

    for (int i = 0; i < r.group.getNumVoices(); ++i)
        if (auto* v = r.group.getGroupVoice (i); v != nullptr && v->isActive() && v->isBeingKilled())
            ++killed;

    // Exactly one voice may be fading, the first note's. Two would mean that the new note was
    // marked as well.
    EXPECT_EQ (killed, 1);
}

// State and documentation ---------------------------------------------------------------------------

TEST (SynthGroup, StateRoundTripsTheSevenStoredAttributesAndTheChildren)
{
    SynthGroupGroupRig r;
    r.addSine ("a");
    // A child of another type makes the order visible after the restore, when the types are
    // compared by position.
    r.addChild<WaveSynth> ("b", groupVoices);

    r.set (ModulatorSynthGroup::EnableFM, 1.0f);
    r.set (ModulatorSynthGroup::CarrierIndex, 2.0f);
    r.set (ModulatorSynthGroup::ModulatorIndex, 1.0f);
    r.set (ModulatorSynthGroup::UnisonoVoiceAmount, 3.0f);
    r.set (ModulatorSynthGroup::UnisonoDetune, 0.25f);
    r.set (ModulatorSynthGroup::UnisonoSpread, 0.5f);
    r.set (ModulatorSynthGroup::ForceMono, 1.0f);
    r.set (ModulatorSynthGroup::KillSecondVoices, 0.0f);
    ASSERT_TRUE (r.group.isFmCorrectlySetup());

    const auto tree = r.group.exportAsValueTree();
    EXPECT_EQ (tree.getProperty ("Type").toString(), "SynthGroup");
    EXPECT_FALSE (tree.hasProperty ("ForceMono"));
    EXPECT_EQ ((double) tree.getProperty ("UnisonoDetune"), 0.25);

    ModulatorSynthGroup copy (r.mc.host(), "group", groupVoices);
    copy.prepareToPlay (synthGroupRate, synthGroupBlockSize);
    copy.restoreFromValueTree (tree);

    ASSERT_EQ (copy.getNumChildSynths(), 2);
    EXPECT_EQ (copy.getChildSynth (0)->getType().toString(), "SineSynth");
    EXPECT_EQ (copy.getChildSynth (1)->getType().toString(), "WaveSynth");
    EXPECT_EQ (copy.getChildSynth (1)->getGroup(), &copy);

    for (int i = ModulatorSynthGroup::EnableFM; i < ModulatorSynthGroup::numSynthGroupParameters; ++i)
    {
        // This attribute was set to 1 but is not written to the tree, so the copy shows its
        // initial 0. The other attributes must equal those of the source.
        if (i == ModulatorSynthGroup::ForceMono)
            EXPECT_EQ (copy.getAttribute (i), 0.0f);
        else
            EXPECT_EQ (copy.getAttribute (i), r.group.getAttribute (i)) << i;
    }

    EXPECT_TRUE (copy.isFmCorrectlySetup());
    // The limit is 256 / 3 = 85 although this group was made with 64 voices, so it comes from the
    // fixed 256 and not from the constructor's amount.
    EXPECT_EQ (copy.getVoiceLimit(), 85);

    // Missing properties read as 0: a fresh group's kill of second voices and spread go.
    ModulatorSynthGroup bare (r.mc.host(), "bare", groupVoices);
    EXPECT_EQ (bare.getAttribute (ModulatorSynthGroup::KillSecondVoices), 1.0f);
    // The tree holds only the type and the id, so every attribute is read from a missing property.
    // The unison amount also reads 0 and is raised to its minimum of 1.
    juce::ValueTree minimal ("Processor");
    minimal.setProperty ("Type", "SynthGroup", nullptr);
    minimal.setProperty ("ID", "bare", nullptr);
    bare.restoreFromValueTree (minimal);
    EXPECT_EQ (bare.getAttribute (ModulatorSynthGroup::KillSecondVoices), 0.0f);
    EXPECT_EQ (bare.getAttribute (ModulatorSynthGroup::UnisonoSpread), 0.0f);
    EXPECT_EQ (bare.getAttribute (ModulatorSynthGroup::UnisonoVoiceAmount), 1.0f);
}

TEST (SynthGroup, TheCatalogueBuildsItAndItsDocumentationNamesEverything)
{
    SynthGroupGroupRig r;
    // The type index is looked up by name, so the test does not depend on where the group stands
    // in the catalogue. The pointer made from it belongs to the caller.
    ModulatorSynthChainFactoryType f (groupVoices, &r.group);
    std::unique_ptr<Processor> p (f.createProcessor (f.getProcessorTypeIndex ("SynthGroup"), "made"));
    auto* g = dynamic_cast<ModulatorSynthGroup*> (p.get());
    ASSERT_NE (g, nullptr);
    EXPECT_EQ (g->getName(), "Synthesiser Group");
    EXPECT_EQ (g->getVoiceAmount(), groupVoices);
    EXPECT_EQ (g->getNumParameters(), ModulatorSynthGroup::numSynthGroupParameters);
    EXPECT_EQ (g->getIdentifierForParameterIndex (ModulatorSynthGroup::KillSecondVoices).toString(),
               "KillSecondVoices");

    // Containers stay out of a group.
    EXPECT_FALSE (g->getFactoryType()->allowType ("SynthChain"));
    EXPECT_TRUE (g->getFactoryType()->allowType ("SineSynth"));

    std::unique_ptr<ProcessorDocumentation> doc (g->getDocumentation());
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->title, "Synthesiser Group");
    ASSERT_EQ (doc->chains.size(), 6);
    EXPECT_EQ (doc->chains.getLast().name, "Spread mod");

    const auto& last = doc->parameters.getLast();
    // The entry must be last in the list and also carry the index of the last attribute, so a
    // missing or swapped entry would show here.
    EXPECT_EQ (last.index, ModulatorSynthGroup::KillSecondVoices);
    EXPECT_EQ (last.name, "Kill second voices");
}

// Rendering ---------------------------------------------------------------------------------------

TEST (SynthGroup, ChildrenLayerAtTheirGainsAndACarrierIndexWithoutFmPlaysThatChildAlone)
{
    SynthGroupGroupRig r;
    auto* a = r.addSine ("a", 1.0f);
    r.addSine ("b", 0.5f);

    r.noteOn (69, 1);
    auto out = r.render (12);

    // The child voice rendered first computes the children's monophonic envelope blocks.
    EXPECT_GE (a->getFirstRenderedVoice(), 0);
    // Both sines play the same pitch in phase, so their levels simply add: 1 + 0.5 = 1.5.
    EXPECT_NEAR (frequencyOf (out, 0), 440.0, 0.5);
    EXPECT_NEAR (synthGroupPeakOf (out, 0), 1.5f, 2.0e-3f);
    EXPECT_TRUE (synthGroupChannelsEqual (out));
    // The group counts the voices of its children and not its own: one note on two children makes
    // 2.
    EXPECT_EQ (r.group.getNumActiveVoices(), 2);

    // Ends the first note at once, so it adds nothing to the level measured next.
    r.group.resetAllVoices();
    r.set (ModulatorSynthGroup::CarrierIndex, 2.0f);
    r.noteOn (69, 2);
    out = r.render (12);
    EXPECT_NEAR (frequencyOf (out, 0), 440.0, 0.5);
    // The carrier index 2 picks the second child, so only its 0.5 is left of the 1.5 measured
    // before.
    EXPECT_NEAR (synthGroupPeakOf (out, 0), 0.5f, 1.0e-3f);
    EXPECT_EQ (r.group.getNumActiveVoices(), 1);
}

TEST (SynthGroup, UnisonCopiesAreDetunedAndSpreadAcrossTheChannels)
{
    SynthGroupGroupRig r;
    r.addSine ("a");
    r.set (ModulatorSynthGroup::UnisonoVoiceAmount, 2.0f);
    r.set (ModulatorSynthGroup::UnisonoDetune, 1.0f);
    r.set (ModulatorSynthGroup::UnisonoSpread, 1.0f);

    // Fully spread, each channel carries one copy: the lower on the left, the upper on the right.
    r.noteOn (69, 1);
    auto out = r.render (24);
    // One semitone either way from 440 Hz is about 415.3 Hz on the left and 466.2 Hz on the right.
    EXPECT_NEAR (frequencyOf (out, 0), 440.0 * std::pow (2.0, -1.0 / 12.0), 0.5);
    EXPECT_NEAR (frequencyOf (out, 1), 440.0 * std::pow (2.0, 1.0 / 12.0), 0.5);
    // Each copy is scaled by 1 / sqrt(2) for two voices and by sqrt(2) for full pan, so its
    // channel is back at full level.
    EXPECT_NEAR (synthGroupPeakOf (out, 0), 1.0f, 2.0e-3f);
    EXPECT_EQ (r.group.getNumActiveVoices(), 2);

    // A later note takes a later unison count; the one sounding keeps its two copies.
    r.set (ModulatorSynthGroup::UnisonoVoiceAmount, 4.0f);
    EXPECT_EQ (r.group.getNumActiveVoices(), 2);
    r.noteOn (72, 2);
    r.render (1);
    // The first note keeps its two copies and the second starts four, which makes six child voices
    // on one child.
    EXPECT_EQ (r.group.getNumActiveVoices(), 6);

    // Stopping the notes stops every copy; they end with the group's envelope.
    r.noteOff (69, 1);
    r.noteOff (72, 2);
    // Eighty blocks are about 0.85 s, time for the release of the group's envelope to run out.
    r.render (80);
    EXPECT_EQ (r.group.getNumActiveVoices(), 0);
    EXPECT_FALSE (r.group.isActive());
}

TEST (SynthGroup, FmMultipliesTheCarriersPitchByOnePlusTheModulator)
{
    SynthGroupGroupRig r;
    r.addSine ("carrier");
    auto* modulator = r.addChild<ConstantSynth> ("modulator", 0.25f);
    // The output is 2 * 0.25 = 0.5, so with FM the carrier plays at 1 + 0.5 times its pitch, 660
    // Hz for note 69.
    modulator->setGain (2.0f);

    // Without FM the carrier index alone plays the carrier.
    r.set (ModulatorSynthGroup::CarrierIndex, 1.0f);
    r.set (ModulatorSynthGroup::ModulatorIndex, 2.0f);
    r.noteOn (69, 1);
    auto out = r.render (12);
    EXPECT_NEAR (frequencyOf (out, 0), 440.0, 0.5);
    EXPECT_NEAR (synthGroupPeakOf (out, 0), 1.0f, 2.0e-3f);

    // A constant modulator output m at gain g plays the carrier at (1 + g m) times its pitch; the
    // modulator is not heard.
    r.group.resetAllVoices();
    r.set (ModulatorSynthGroup::EnableFM, 1.0f);
    ASSERT_TRUE (r.group.isFmCorrectlySetup());
    r.noteOn (69, 2);
    out = r.render (12);
    EXPECT_NEAR (frequencyOf (out, 0), 440.0 * 1.5, 0.5);
    EXPECT_NEAR (synthGroupPeakOf (out, 0), 1.0f, 2.0e-3f);
    // The display still shows the modulator's level after its gain, although this signal is not
    // added to the output.
    EXPECT_NEAR (modulator->getDisplayValues().outL, 0.5f, 1.0e-6f);
    EXPECT_EQ (r.group.getNumActiveVoices(), 2); // the carrier's voice and the modulator's

    // FM switched off under the note: it renders silence until it ends.
    r.set (ModulatorSynthGroup::EnableFM, 0.0f);
    out = r.render (2);
    EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f);
}

TEST (SynthGroup, ForceMonoFoldsAStereoChildIntoEqualChannels)
{
    SynthGroupGroupRig r;
    auto* w = r.addChild<WaveSynth> ("w", groupVoices);
    w->setGain (1.0f);
    // The two oscillators go to opposite sides and the second gets its own waveform. With the same
    // signal on both sides the channels might be equal, and the stereo check would have nothing to
    // find.
    w->setAttribute (WaveSynth::Pan1, -100.0f, juce::dontSendNotification);
    w->setAttribute (WaveSynth::Pan2, 100.0f, juce::dontSendNotification);
    w->setAttribute (WaveSynth::WaveForm2, 1.0f, juce::dontSendNotification);

    r.noteOn (57, 1);
    auto stereo = r.render (4);
    EXPECT_FALSE (synthGroupChannelsEqual (stereo));
    EXPECT_GT (synthGroupPeakOf (stereo, 0), 0.1f);

    // The stereo note has to be gone before the switch is tested, so that the mono render holds a
    // note started under the new setting.
    r.group.resetAllVoices();
    r.set (ModulatorSynthGroup::ForceMono, 1.0f);
    r.noteOn (57, 2);
    auto mono = r.render (4);
    EXPECT_TRUE (synthGroupChannelsEqual (mono));
    EXPECT_GT (synthGroupPeakOf (mono, 0), 0.1f);
}

TEST (SynthGroup, KillOfSecondVoicesEndsTheOlderOfTwoEarlierVoicesOfANote)
{
    SynthGroupGroupRig r;
    r.addSine ("a");

    // Returns the event ids of the voices that are still active but marked to end, so a test can
    // say which note was chosen and not just how many.
    auto killedVoices = [&r]
    {
        juce::Array<int> ids;

        for (int i = 0; i < r.group.getNumVoices(); ++i)
            if (auto* v = r.group.getGroupVoice (i); v != nullptr && v->isActive() && v->isBeingKilled())
                ids.add (v->getCurrentEvent().getEventId());

        return ids;
    };

    // No audio is rendered between the notes, so their ages are set by hand. The time is written
    // after the note has started, which means that the choice of a voice to end sees only the
    // times of earlier notes.
    auto startAt = [&r] (uint16_t id, double time)
    {
        r.noteOn (60, id);

        for (int i = 0; i < r.group.getNumVoices(); ++i)
            if (auto* v = r.group.getGroupVoice (i); v->isActive() && v->getCurrentEvent().getEventId() == id)
                v->setStartTime (time);
    };

    ASSERT_TRUE (r.group.shouldKillSecondVoices());
    startAt (1, 1.0);
    startAt (2, 2.0);
    // The second note finds just one earlier voice and leaves it sounding, so up to two may
    // overlap.
    EXPECT_TRUE (killedVoices().isEmpty());

    startAt (3, 3.0);
    // The third note finds voices from the times 1.0 and 2.0 and marks the older one, whose event
    // id is 1.
    EXPECT_EQ (killedVoices(), juce::Array<int> ({ 1 }));

    // The marked note fades out and ends; its child voice with it.
    r.render (8);
    EXPECT_EQ (r.group.getNumActiveVoices(), 2);

    // Without the option every earlier voice of the note is marked.
    r.group.resetAllVoices();
    r.set (ModulatorSynthGroup::KillSecondVoices, 0.0f);
    startAt (4, 4.0);
    startAt (5, 5.0);
    // With the option off the second note already marks the first, where the same two steps left
    // both sounding before.
    EXPECT_EQ (killedVoices(), juce::Array<int> ({ 4 }));
}

TEST (SynthGroup, RemovingAChildWhileNotesSoundEndsThemInTheNextBlock)
{
    SynthGroupGroupRig r;
    auto* a = r.addSine ("a");
    r.addSine ("b");
    r.set (ModulatorSynthGroup::UnisonoVoiceAmount, 2.0f);

    r.noteOn (60, 1);
    r.noteOn (64, 2);
    r.render (2);
    // Two notes with two copies each on two children make 2 * 2 * 2 = 8 child voices.
    EXPECT_EQ (r.group.getNumActiveVoices(), 8);

    r.group.getHandler()->remove (r.group.getChildSynth (1));
    EXPECT_EQ (r.group.getNumChildSynths(), 1);
    // Checked before anything is rendered: the voices of the child that stays are stopped by the
    // removal itself, while the group's own voices need the next block to end.
    EXPECT_EQ (a->getNumActiveVoices(), 0);

    r.render (1);
    EXPECT_FALSE (r.group.isActive());

    auto out = r.render (2);
    EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f);

    // The group plays on with the child that is left.
    r.noteOn (60, 3);
    out = r.render (4);
    // One note with two copies on the one remaining child makes 2.
    EXPECT_EQ (r.group.getNumActiveVoices(), 2);
    EXPECT_GT (synthGroupPeakOf (out, 0), 0.5f);
}

TEST (SynthGroup, ASlotHoldsEightChildVoicesAndTheGroupKillsThemAll)
{
    SynthGroupGroupRig r;
    // Nine sounds that accept every note ask for nine voices, one more than a slot can hold, so
    // the ninth must not sound.
    r.addChild<ConstantSynth> ("many", 0.1f, 9);

    r.noteOn (60, 1);
    auto out = r.render (2);
    EXPECT_EQ (r.group.getNumActiveVoices(), 8);
    // Eight voices of 0.1 add up to 0.8, where nine would give 0.9. The sample is the first one of
    // the second block.
    EXPECT_NEAR (out.getSample (0, synthGroupBlockSize), 0.8f, 1.0e-5f);

    r.group.killAllVoices();
    r.render (20);
    EXPECT_EQ (r.group.getNumActiveVoices(), 0);
    // The child is asked as well, since a voice the slot had lost track of would go on sounding
    // there without the group's count showing it.
    EXPECT_EQ (r.group.getChildSynth (0)->getNumActiveVoices(), 0);
}

TEST (SynthGroup, ANoteThatFindsNoFreeChildVoiceEndsTheOtherNotesAndPlays)
{
    SynthGroupGroupRig r;
    // One sound and two own voices, so two held notes use up everything the child has.
    auto* c = r.addChild<ConstantSynth> ("two", 0.1f, 1, 2);

    // The limit promises more voices than the child has, so no room is made beforehand.
    c->setVoiceLimit (64);

    r.noteOn (60, 1);
    r.noteOn (62, 2);
    r.render (1);
    EXPECT_EQ (r.group.getNumActiveVoices(), 2);

    // Both voices are taken, so this note can play only if the others are ended to free one.
    r.noteOn (64, 3);
    auto out = r.render (2);
    EXPECT_EQ (r.group.getNumActiveVoices(), 1);
    // The level is that of a single voice, so nothing of the two ended notes is left at the start
    // of the second block.
    EXPECT_NEAR (out.getSample (0, synthGroupBlockSize), 0.1f, 1.0e-6f);

    int sounding = 0;

    for (int i = 0; i < r.group.getNumVoices(); ++i)
        if (auto* v = r.group.getGroupVoice (i); v != nullptr && v->isActive())
            sounding += v->getCurrentEvent().getEventId() == 3 ? 1 : 100;

    EXPECT_EQ (sounding, 1);
}

} // namespace
} // namespace vezu::test
