// The waveform generator: attributes and frequency ratios, notes rendered at 48 kHz and checked
// by measured frequency, level and channel content, hard sync, the display and the state.

#include "SynthRendering.h"
#include "engine/KillStateHandler.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/synths/SynthModuleTypes.h"
#include "modules/synths/WaveSynth.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vezu::test
{
namespace
{

// One block lasts about 10.7 ms at this rate, so the 20 blocks that play renders by default give
// 10240 samples, roughly 213 ms, to measure.
constexpr double waveSynthRate = 48000.0;
constexpr int waveSynthBlockSize = 512;

double waveSynthMeasureFrequency (const float* x, int n)
{
    return test::measureFrequency (x, n, waveSynthRate);
}

// Holds one four-voice synth and the means to play it. State carries over between calls:
// attributes stay as last written and voices keep sounding, so a test that needs a fresh start
// builds a new rig.
struct WaveSynthRig
{
    WaveSynthRig()
    {
        registerAudioRoadModuleTypes();
        // At unity gain a full-level sine peaks at 1.0, which the level checks below take for
        // granted.
        synth.setGain (1.0f);
        addOpenGainEnvelope (synth, 500.0f);

        // Sines make level and frequency easy to read.
        set (WaveSynth::WaveForm1, 1.0f);
        set (WaveSynth::WaveForm2, 1.0f);
        synth.prepareToPlay (waveSynthRate, waveSynthBlockSize);
        mc.getKillStateHandler().tick();
    }

    void set (int index, float value) { synth.setAttribute (index, value, juce::dontSendNotification); }

    // Continues from wherever the synth is: notes already running go on sounding, and nothing is
    // reset between calls. Use play for a new note.
    juce::AudioSampleBuffer render (int numBlocks, const VezuEvent* e = nullptr)
    {
        return renderSynthBlocks (synth, numBlocks, waveSynthBlockSize, e);
    }

    // Starts a note from silence and returns only its own output. An attribute that is taken up at
    // note start needs a call to this, not to render.
    juce::AudioSampleBuffer play (int note, int numBlocks = 20)
    {
        synth.killAllVoices();
        // These four blocks, about 43 ms, are thrown away so that whatever the killed voices still
        // put out stays out of the returned buffer.
        render (4);
        VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) note, 127, 1);
        // Each note gets its own event ID, counting from 1.
        e.setEventId ((uint16_t) ++nextId);
        return render (numBlocks, &e);
    }

    // The first active voice by index, or null when none sounds, so callers check the result
    // before they use it.
    WaveSynthVoice* playingVoice()
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (auto* v = dynamic_cast<WaveSynthVoice*> (synth.getVoice (i)); v != nullptr && v->isVoiceActive())
                return v;

        return nullptr;
    }

    // The cast is dereferenced directly, so i has to be the index of an existing voice, 0 to 3
    // here.
    WaveSynthVoice& voice (int i) { return *dynamic_cast<WaveSynthVoice*> (synth.getVoice (i)); }

    // Has to stay above synth: members are built in declaration order and synth takes its host
    // from this one. Destruction runs in reverse, so the host also outlives the synth.
    BareModuleHost mc;
    WaveSynth synth{ mc.host(), "wave", 4 };
    int nextId = 0;
};

double waveSynthFrequencyOf (const juce::AudioSampleBuffer& b, int channel)
{
    return waveSynthMeasureFrequency (b.getReadPointer (channel), b.getNumSamples());
}

// The largest absolute sample value over the whole buffer, not an RMS level.
float waveSynthPeakOf (const juce::AudioSampleBuffer& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}

TEST (WaveSynth, AttributeWritesReadBack)
{
    WaveSynthRig r;
    auto& s = r.synth;

    EXPECT_EQ (s.getNumChildProcessors(), 6);
    EXPECT_EQ (s.getChildProcessor (WaveSynth::MixModulation), s.getMixChain());
    EXPECT_EQ (s.getChildProcessor (WaveSynth::Osc2PitchModulation), s.getOsc2PitchChain());
    EXPECT_EQ (s.getChildProcessor (6), nullptr);
    EXPECT_EQ (s.getMixChain()->getColour(), juce::Colour (0xff4d54b3));
    // Out-of-range indices answer differently at the two ends: -1 at or past the parameter count,
    // 0 below zero.
    EXPECT_EQ (s.getAttribute (WaveSynth::numWaveSynthParameters), -1.0f);
    EXPECT_EQ (s.getDefaultValue (WaveSynth::numWaveSynthParameters), -1.0f);
    EXPECT_EQ (s.getAttribute (-1), 0.0f);
    EXPECT_EQ (s.getDefaultValue (-1), 0.0f);
    // The default is -1, though the attribute itself reads back as 0 or 1 once written.
    EXPECT_EQ (s.getDefaultValue (WaveSynth::HardSync), -1.0f);
    EXPECT_EQ (s.getDefaultValue (WaveSynth::WaveForm2), 3.0f);
    EXPECT_EQ (s.getDefaultValue (WaveSynth::Mix), 0.5f);
    EXPECT_EQ (s.getDefaultValue (WaveSynth::EnableSecondOscillator), 1.0f);
    EXPECT_EQ (s.getIdentifierForParameterIndex (WaveSynth::SemiTones2).toString(), "SemiTones2");

    // Whole-number parameters are cut towards zero, not rounded down: -3.9 reads back as -3, and
    // 7.9 as 7. Pulse widths are limited to 0 ... 1, and the switches read back as 0 or 1, with
    // 0.4 counting as off.
    const struct
    {
        int index;
        float written, read;
    } cases[] = {
        { WaveSynth::OctaveTranspose1, 1.7f, 1.0f },
        { WaveSynth::SemiTones2, -3.9f, -3.0f },
        { WaveSynth::Detune1, 12.5f, 12.5f },
        { WaveSynth::Pan2, -40.0f, -40.0f },
        { WaveSynth::Mix, 0.25f, 0.25f },
        { WaveSynth::PulseWidth1, 1.5f, 1.0f },
        { WaveSynth::PulseWidth2, -0.5f, 0.0f },
        { WaveSynth::HardSync, -1.0f, 0.0f },
        { WaveSynth::HardSync, 1.0f, 1.0f },
        { WaveSynth::EnableSecondOscillator, 0.4f, 0.0f },
        { WaveSynth::WaveForm1, 10.0f, 10.0f },
        { WaveSynth::WaveForm2, 7.9f, 7.0f },
        { WaveSynth::Gain, 0.5f, 0.5f },
    };

    // All cases go to the same synth in order, so the last write to each parameter is what the
    // voice checks after the loop see: waveform 10 for oscillator 1 and 7 for oscillator 2.
    for (const auto& c : cases)
    {
        r.set (c.index, c.written);
        EXPECT_EQ (s.getAttribute (c.index), c.read) << c.index << " " << c.written;
    }

    EXPECT_EQ (s.getDefaultValue (WaveSynth::Gain), 0.5f);

    // The voices take the limited pulse widths; an unknown waveform leaves them as they were.
    EXPECT_EQ (r.voice (0).getOscillator (0).getPulseWidth(), 1.0);
    EXPECT_EQ (r.voice (3).getOscillator (1).getPulseWidth(), 0.0);
    EXPECT_EQ (r.voice (0).getOscillator (0).getWaveform(), mf::PolyBLEP::Sine);
    EXPECT_EQ (r.voice (0).getOscillator (1).getWaveform(), mf::PolyBLEP::ModifiedSquare);

    // -1 means that no oscillator waveform belongs to the value. That is so for 10, which is why
    // oscillator 1 above kept the sine set by the rig.
    const struct
    {
        int value, kit;
    } waveforms[] = { { 0, -1 }, { 1, 0 }, { 2, 2 },  { 3, 5 },  { 4, 4 },  { 5, 14 },
                      { 6, 11 }, { 7, 8 }, { 8, 12 }, { 9, 13 }, { 10, -1 } };

    for (auto w : waveforms)
        EXPECT_EQ (WaveSynth::kitWaveformFor (w.value), w.kit) << w.value;
}

TEST (WaveSynth, FrequencyRatios)
{
    WaveSynthRig r;

    // The three offsets add up in the exponent: 2 ^ (octaves + semitones / 12 + cents / 1200). One
    // octave and 12 semitones down give 2 ^ -2 = 0.25, while a semitone up and 100 cents down
    // cancel to 1.
    const struct
    {
        float octaves, semitones, cents;
        double ratio;
    } cases[] = {
        { 1.0f, 0.0f, 0.0f, 2.0 },     { 0.0f, 0.0f, 1200.0f, 2.0 }, { 0.0f, 7.0f, 0.0f, std::pow (2.0, 7.0 / 12.0) },
        { -1.0f, -12.0f, 0.0f, 0.25 }, { 0.0f, 1.0f, -100.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        // All three are written for every case, so nothing is left over from the case before.
        r.set (WaveSynth::OctaveTranspose2, c.octaves);
        r.set (WaveSynth::SemiTones2, c.semitones);
        r.set (WaveSynth::Detune2, c.cents);
        EXPECT_NEAR (r.synth.getFrequencyRatio (1), c.ratio, 1.0e-9);
        // Only oscillator 2 was changed, so oscillator 1 has to stay at its own pitch.
        EXPECT_NEAR (r.synth.getFrequencyRatio (0), 1.0, 1.0e-12);
    }
}

TEST (WaveSynth, WithoutTheSecondOscillatorBothChannelsCarryOscillatorOne)
{
    WaveSynthRig r;
    r.set (WaveSynth::EnableSecondOscillator, 0.0f);
    // With the second oscillator on, these settings would give 880 Hz from oscillator 2 alone.
    // With it off, neither the mix nor oscillator 1's pan may affect the output.
    r.set (WaveSynth::OctaveTranspose2, 1.0f);
    r.set (WaveSynth::Mix, 1.0f);
    r.set (WaveSynth::Pan1, 100.0f);

    auto out = r.play (69);
    EXPECT_NEAR (waveSynthFrequencyOf (out, 0), 440.0, 0.5);
    EXPECT_NEAR (waveSynthPeakOf (out, 0), 1.0f, 1.0e-3f);

    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;

    // Detune 1200 cents doubles oscillator 1 from the next note on.
    r.set (WaveSynth::Detune1, 1200.0f);
    // This goes on with the note already running, which keeps the ratio it started with. The play
    // call after it starts a new note and gets 880 Hz.
    out = r.render (10);
    EXPECT_NEAR (waveSynthFrequencyOf (out, 0), 440.0, 0.5);

    out = r.play (69);
    EXPECT_NEAR (waveSynthFrequencyOf (out, 0), 880.0, 0.5);
}

TEST (WaveSynth, MixChoosesTheOscillatorAndPanPlacesIt)
{
    WaveSynthRig r;
    // An octave between the oscillators lets the measured frequency tell which one is heard: 440
    // Hz for the first, 880 Hz for the second.
    r.set (WaveSynth::OctaveTranspose2, 1.0f);

    r.set (WaveSynth::Mix, 0.0f);
    auto out = r.play (69);
    EXPECT_NEAR (waveSynthFrequencyOf (out, 0), 440.0, 0.5);
    EXPECT_NEAR (waveSynthFrequencyOf (out, 1), 440.0, 0.5);
    EXPECT_NEAR (waveSynthPeakOf (out, 0), 1.0f, 1.0e-3f);

    r.set (WaveSynth::Mix, 1.0f);
    out = r.play (69);
    EXPECT_NEAR (waveSynthFrequencyOf (out, 0), 880.0, 0.5);
    EXPECT_NEAR (waveSynthPeakOf (out, 1), 1.0f, 1.0e-3f);

    // Oscillator 1 hard right: nothing on the left, sqrt 2 on the right.
    r.set (WaveSynth::Mix, 0.0f);
    r.set (WaveSynth::Pan1, 100.0f);
    out = r.play (69);
    EXPECT_LT (waveSynthPeakOf (out, 0), 1.0e-6f);
    EXPECT_NEAR (waveSynthPeakOf (out, 1), 1.414f, 2.0e-3f);

    float left = 0.0f, right = 0.0f;
    // The centre gives a gain of 1 on both sides rather than a reduced one, so a hard pan rises to
    // sqrt 2 on its side.
    WaveSynth::panGains (0.0f, left, right);
    EXPECT_EQ (left, 1.0f);
    EXPECT_EQ (right, 1.0f);
    // Positions beyond the range are limited: -300 acts as hard left.
    WaveSynth::panGains (-300.0f, left, right);
    EXPECT_NEAR (left, 1.41421f, 1.0e-4f);
    EXPECT_NEAR (right, 0.0f, 1.0e-6f);
}

TEST (WaveSynth, HardSyncRestartsOscillatorTwoWhenOscillatorOneWraps)
{
    // A new rig for each pass, so that no phase or sync setting carries over from the unsynced
    // run.
    for (bool sync : { false, true })
    {
        WaveSynthRig r;
        // 702 cents is a ratio of about 1.5. As this is no whole number, a free-running oscillator
        // 2 does not come back to its start at each wrap of oscillator 1, and the two passes can
        // be told apart.
        r.set (WaveSynth::Detune2, 702.0f);
        r.set (WaveSynth::HardSync, sync ? 1.0f : -1.0f);
        r.play (69, 7);

        auto* v = r.playingVoice();
        ASSERT_NE (v, nullptr);

        // Oscillator 2 restarted in the sample oscillator 1 wrapped, k samples ago.
        auto& o1 = v->getOscillator (0);
        auto& o2 = v->getOscillator (1);
        const double p2 = o2.getPhase();
        // Whole samples since the wrap. At 440 Hz the increment is about 0.00917, so a phase of
        // 0.25 gives 27.3, hence k = 27.
        const double k = std::floor (o1.getPhase() / o1.getIncrement());
        // Only the fraction is kept, as oscillator 2 may itself have wrapped since the restart.
        // For k = 27 and an increment of about 0.01375 the phase is about 0.371.
        const double expected = k * o2.getIncrement() - std::floor (k * o2.getIncrement());
        // Compared with sync, so the unsynced pass fails if the phases happen to agree.
        EXPECT_EQ (std::abs (p2 - expected) < 1.0e-6, sync) << k << " " << p2;
    }
}

TEST (WaveSynth, PulseWidthAndHardSyncReachRunningVoicesWhileTheyRender)
{
    WaveSynthRig r;
    r.set (WaveSynth::WaveForm1, 4.0f);
    r.play (60, 2);
    auto* v = r.playingVoice();
    ASSERT_NE (v, nullptr);

    // Written after the note has started and read back with no render in between: the running
    // voice takes the width at once.
    r.set (WaveSynth::PulseWidth1, 0.2f);
    // The expected value is the float 0.2f widened to double; the double literal 0.2 would differ
    // from it.
    EXPECT_DOUBLE_EQ (v->getOscillator (0).getPulseWidth(), 0.2f);

    // A writer on another thread while the audio renders (the sanitiser run catches a race).
    std::atomic<bool> done{ false };
    std::thread writer (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                r.set (WaveSynth::PulseWidth1, (float) (i % 10) / 10.0f);
                r.set (WaveSynth::PulseWidth2, (float) (i % 7) / 7.0f);
                r.set (WaveSynth::HardSync, (float) (i % 2));
                std::this_thread::yield();
            }
        });

    // No ASSERT may stand between the thread's start and its join: it would return early, and
    // destroying a joinable thread ends the program.
    auto out = r.render (30);
    // The writer loops until it sees this flag, so it has to be set before the join, which would
    // otherwise wait forever.
    done.store (true);
    writer.join();

    // Which width applied to which sample depends on thread timing, so only finite values within a
    // wide bound can be expected.
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)) && std::abs (out.getSample (0, i)) <= 2.0f) << i;
}

TEST (WaveSynth, DisplayUsesTheSharedTables)
{
    WaveSynthRig r;
    const auto& t = LfoModulator::getSharedTables();

    // Pointers are compared, so the display has to hand out the shared table itself and not a
    // copy. Several waveforms share a table, and values without a waveform give null and size 0.
    const struct
    {
        int value;
        const float* table;
    } cases[] = {
        { 1, t.sine.data() },          { 2, t.triangle.data() }, { 3, t.saw.data() },    { 4, t.square.data() },
        { 5, t.randomDisplay.data() }, { 6, t.triangle.data() }, { 7, t.square.data() }, { 8, t.saw.data() },
        { 9, t.saw.data() },           { 0, nullptr },           { 12, nullptr }
    };

    for (const auto& c : cases)
    {
        r.set (WaveSynth::WaveForm2, (float) c.value);
        const float* data = nullptr;
        // Starts at a value no result has, so a call that leaves the size unwritten fails the
        // check.
        int size = -1;
        float norm = 0.0f;
        r.synth.getWaveformTableValues (1, data, size, norm);
        EXPECT_EQ (data, c.table) << c.value;
        EXPECT_EQ (size, c.table != nullptr ? 512 : 0);
        EXPECT_EQ (norm, 1.0f);
    }

    // Oscillator 1 stays a sine; displays map the 0 ... 1 tables to -1 ... 1.
    const float* data = nullptr;
    int size = 0;
    float norm = 0.0f;
    r.synth.getWaveformTableValues (0, data, size, norm);
    EXPECT_EQ (data, t.sine.data());
    EXPECT_EQ (r.synth.transformWaveformValue (0.0f), -1.0f);
    EXPECT_EQ (r.synth.transformWaveformValue (1.0f), 1.0f);
}

TEST (WaveSynth, StateRoundTripsAndMissingPropertiesStoreZero)
{
    WaveSynthRig r;
    r.set (WaveSynth::OctaveTranspose2, 2.0f);
    r.set (WaveSynth::Detune1, -30.0f);
    r.set (WaveSynth::WaveForm2, 9.0f);
    r.set (WaveSynth::Pan1, 25.0f);
    r.set (WaveSynth::Mix, 0.75f);
    r.set (WaveSynth::PulseWidth2, 0.3f);
    r.set (WaveSynth::HardSync, 1.0f);
    r.set (WaveSynth::SemiTones1, 5.0f);

    auto tree = r.synth.exportAsValueTree();
    EXPECT_TRUE (tree.toXmlString().contains ("Mix Modulation"));
    EXPECT_TRUE (tree.toXmlString().contains ("Osc2 Pitch Modulation"));

    WaveSynthRig other;
    other.synth.restoreFromValueTree (tree);

    // Starts at the first parameter of the wave synth itself, so those before it, such as the
    // gain, are not compared.
    for (int i = WaveSynth::OctaveTranspose1; i < WaveSynth::numWaveSynthParameters; ++i)
        EXPECT_FLOAT_EQ (other.synth.getAttribute (i), r.synth.getAttribute (i)) << i;

    EXPECT_NEAR (other.synth.getFrequencyRatio (1), 4.0, 1.0e-9);
    // Waveform 9 also has to reach the voices, not just the stored attribute.
    EXPECT_EQ (other.voice (1).getOscillator (1).getWaveform(), mf::PolyBLEP::TrapezoidVariable);

    // A missing property reads as 0. It neither keeps the present value nor falls back to the
    // default, which is 1 for the second oscillator's switch.
    tree.removeProperty ("WaveForm1", nullptr);
    tree.removeProperty ("EnableSecondOscillator", nullptr);
    other.synth.restoreFromValueTree (tree);
    EXPECT_EQ (other.synth.getAttribute (WaveSynth::WaveForm1), 0.0f);
    // 0 is no known waveform, so the voice keeps the sine from the earlier restore although the
    // attribute now reads 0.
    EXPECT_EQ (other.voice (0).getOscillator (0).getWaveform(), mf::PolyBLEP::Sine);
    EXPECT_EQ (other.synth.getAttribute (WaveSynth::EnableSecondOscillator), 0.0f);
}

} // namespace
} // namespace vezu::test
