// The core family's generators (oscillator, phasors, FM) and the audio-file nodes (file player,
// recorder), directly and as a network builds them.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/core/CoreDataNodes.h"
#include "runtime/events/VezuEvent.h"
#include "support/radedodade/TestNodes.h"
#include "support/radedodade/NodeTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace radedodade::core
{
namespace
{

// Without a handler, voiceIndex is null, which is how the single-voice tests here prepare their
// nodes.
PrepareSpecs generatorNodeSpecsAt (double sampleRate, int numChannels = 2, PolyHandler* handler = nullptr)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = 64;
    ps.numChannels = numChannels;
    ps.voiceIndex = handler;
    return ps;
}

// The 100 is the velocity, which the StereoSample test reads back.
vezu::VezuEvent noteOn (int note)
{
    return vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, (uint8_t) note, 100, 1);
}

//==============================================================================
TEST (GeneratorNodes, IncrementsFollowFrequencyRatioAndRate)
{
    oscillator<1> osc;
    phasor<1> ramp;
    testing::applyDefaultParameters (osc);
    testing::applyDefaultParameters (ramp);
    osc.prepare (generatorNodeSpecsAt (44100.0));
    ramp.prepare (generatorNodeSpecsAt (44100.0));

    testing::setNodeParameter (osc, "Frequency", 441.0);
    testing::setNodeParameter (ramp, "Frequency", 441.0);
    // The oscillator counts in units of a 2048-entry table: 441 / 44100 * 2048 = 20.48 per sample.
    // The phasor counts in cycles, so the same frequency gives 0.01.
    EXPECT_NEAR (osc.getCurrentVoice().uptimeDelta, 20.48, 1.0e-12);
    EXPECT_NEAR (ramp.getCurrentVoice().uptimeDelta, 0.01, 1.0e-15);

    // The phasor's ratio is limited to 0.001 ... 100 whatever the range says.
    const std::pair<double, double> ratios[] = { { 16.0, 16.0 }, { 0.0, 0.001 }, { 200.0, 100.0 } };

    for (auto [value, expected] : ratios)
    {
        testing::setNodeParameter (ramp, "Freq Ratio", value);
        EXPECT_DOUBLE_EQ (ramp.getCurrentVoice().multiplier, expected) << value;
    }

    // A note-on is a "Frequency" change; prepare applies the kept one at the new rate.
    auto e = noteOn (69);
    osc.handleVezuEvent (e);
    osc.prepare (generatorNodeSpecsAt (88200.0));
    // Note 69 is 440 Hz. At the doubled rate this makes about 10.22 table units per sample; an
    // increment left from the old rate would be twice that.
    EXPECT_NEAR (osc.getCurrentVoice().uptimeDelta, 440.0 / 88200.0 * 2048.0, 1.0e-9);
}

TEST (GeneratorNodes, OscillatorOutputTable)
{
    struct Case
    {
        const char* what;
        int mode;
        double frequency, ratio, gate, gain;
        int numChannels;
        bool sounds;
    };

    // What counts is frequency times ratio against half the rate, 22050 Hz. 11025 * 2 lands
    // exactly on it and still sounds, while 11030 * 2 = 22060 is silent.
    const Case cases[] = {
        { "sine", 0, 441.0, 1.0, 1.0, 1.0, 2, true },
        { "above the rate's half", 0, 30000.0, 1.0, 1.0, 1.0, 2, false },
        { "ratio 2 at a quarter of the rate", 0, 11025.0, 2.0, 1.0, 1.0, 2, true },
        { "ratio 2 above it", 1, 11030.0, 2.0, 1.0, 1.0, 2, false },
        { "gate off", 2, 441.0, 1.0, 0.0, 1.0, 2, false },
        { "gain 0", 3, 441.0, 1.0, 1.0, 0.0, 2, false },
        { "three channels", 1, 441.0, 1.0, 1.0, 1.0, 3, true },
        { "mono", 2, 441.0, 1.0, 1.0, 1.0, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        oscillator<1> osc;
        testing::applyDefaultParameters (osc);
        osc.prepare (generatorNodeSpecsAt (44100.0));
        testing::setNodeParameter (osc, "Mode", c.mode + 0.7); // truncated
        testing::setNodeParameter (osc, "Frequency", c.frequency);
        testing::setNodeParameter (osc, "Freq Ratio", c.ratio);
        testing::setNodeParameter (osc, "Gate", c.gate);
        testing::setNodeParameter (osc, "Gain", c.gain);
        // At half the rate each sample moves on by half a cycle, so a sine starting at phase 0
        // would read zeros only. From an eighth of a cycle it alternates between about 0.71 and
        // -0.71, above the limit of 0.5 used below.
        testing::setNodeParameter (osc, "Phase", 0.125); // off the zero crossings at exactly half the rate
        EXPECT_EQ (osc.getMode(), c.mode);

        // The block is filled with 0.25 because the oscillator adds to its input. Subtracting 0.25
        // later leaves the tone alone, and a silent case must leave the fill as it was.
        testing::ChannelBlock b (c.numChannels, 256, 0.25f);
        osc.process (b.d);

        float peak = 0.0f;

        for (float s : b.data[0])
            peak = juce::jmax (peak, std::abs (s - 0.25f));

        EXPECT_EQ (peak > 0.5f, c.sounds) << peak;

        if (c.numChannels == 2)
        {
            EXPECT_EQ (b.data[0], b.data[1]);
        }

        // With any channel count other than two the tone goes to the first channel alone, so the
        // others must still hold the fill exactly. For mono the loop has nothing to check.
        for (size_t ch = 1; ch < b.data.size() && c.numChannels != 2; ++ch)
            for (float s : b.data[ch])
                ASSERT_EQ (s, 0.25f);
    }
}

TEST (GeneratorNodes, WaveformsAndPhaseOffset)
{
    EXPECT_EQ (waveforms::saw (0.5, 0.01), 0.0f);
    EXPECT_EQ (waveforms::square (0.25, 0.01), 1.0f);
    EXPECT_NEAR (waveforms::triangle (0.25, 1.0e-9), 1.0f, 1.0e-6f);
    EXPECT_NEAR (waveforms::triangle (0.75, 1.0e-9), -1.0f, 1.0e-6f);
    EXPECT_NEAR (waveforms::triangle (0.5, 1.0e-9), 0.0f, 1.0e-6f);

    // The table sine at 441 Hz, a quarter cycle late with "Phase" 0.25.
    oscillator<1> osc;
    testing::applyDefaultParameters (osc);
    osc.prepare (generatorNodeSpecsAt (44100.0, 1));
    testing::setNodeParameter (osc, "Frequency", 441.0);
    testing::setNodeParameter (osc, "Phase", 0.25);
    // A quarter of the 2048 table units is 512, so the voice stores its offset in table units and
    // not in cycles.
    EXPECT_DOUBLE_EQ (osc.getCurrentVoice().phase, 512.0);

    testing::ChannelBlock b (1, 100);
    osc.process (b.d);

    // A sine moved by a quarter cycle is a cosine. At 0.01 cycles per sample the 100 samples cover
    // exactly one cycle, and the tolerance allows for reading a table instead of computing the
    // function.
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR (b.data[0][(size_t) i], std::cos (2.0 * juce::MathConstants<double>::pi * 0.01 * i), 2.0e-5) << i;
}

TEST (GeneratorNodes, PhasesStayWithinOneCycleSoLongNotesKeepTheirPitch)
{
    // A voice 2^32 table units into its note reads as one that is just starting.
    oscillator<1> longNote, fresh;
    fm longFm, freshFm;

    for (auto* o : { &longNote, &fresh })
    {
        testing::applyDefaultParameters (*o);
        o->prepare (generatorNodeSpecsAt (44100.0, 1));
        testing::setNodeParameter (*o, "Frequency", 1000.0);
    }

    for (auto* o : { &longFm, &freshFm })
    {
        testing::applyDefaultParameters (*o);
        o->prepare (generatorNodeSpecsAt (44100.0, 1));
        testing::setNodeParameter (*o, "Frequency", 1000.0);
    }

    // 2^32 is a multiple of 2048, so both voices stand at table position 300. A double holds the
    // large sum exactly, so any difference in the output comes from how the phase is processed.
    longNote.getCurrentVoice().uptime = 4294967296.0 + 300.0;
    fresh.getCurrentVoice().uptime = 300.0;
    longFm.getCurrentVoice().uptime = 4294967296.0 + 300.0;
    freshFm.getCurrentVoice().uptime = 300.0;

    testing::ChannelBlock a (1, 64), b (1, 64), c (1, 64), d (1, 64);
    longNote.process (a.d);
    fresh.process (b.d);
    longFm.process (c.d);
    freshFm.process (d.d);

    for (int i = 0; i < 64; ++i)
    {
        ASSERT_NEAR (a.data[0][(size_t) i], b.data[0][(size_t) i], 1.0e-5f) << i;
        ASSERT_NEAR (c.data[0][(size_t) i], d.data[0][(size_t) i], 1.0e-5f) << i;
    }

    // 1000 Hz moves about 46.4 units per sample, so 64 samples take even a voice that starts at
    // 300 past the table's end, to about 3272. The stored phase has to be wrapped back to stay
    // below 2048.
    EXPECT_LT (longNote.getCurrentVoice().uptime, 2048.0);

    // A large or broken modulation input keeps the FM phase inside the table.
    testing::setNodeParameter (longFm, "Modulator", 1.0);
    testing::ChannelBlock wild (1, 4);
    // The block is both modulation input and output. The values would push the phase far below 0,
    // far above the table and to NaN, and the ordinary last sample shows whether the node
    // recovers.
    wild.data[0] = { -1.0e9f, 3.0e9f, std::numeric_limits<float>::quiet_NaN(), 1.0f };
    longFm.process (wild.d);

    for (float s : wild.data[0])
        EXPECT_TRUE (std::isfinite (s));

    // A NaN fails both comparisons, so this pair also proves that the broken input did not stay in
    // the voice's phase.
    EXPECT_GE (longFm.getCurrentVoice().uptime, 0.0);
    EXPECT_LT (longFm.getCurrentVoice().uptime, 2048.0);
}

TEST (GeneratorNodes, FmKeepsAFrequencySetBeforeItsFirstPrepare)
{
    fm op;
    testing::applyDefaultParameters (op);
    testing::setNodeParameter (op, "Frequency", 441.0); // sample rate still 0
    // With a rate of 0 the increment stays 0 instead of becoming the result of a division by zero.
    // The frequency itself is kept, and the prepare below turns it into 20.48.
    EXPECT_EQ (op.getCurrentVoice().uptimeDelta, 0.0);

    op.prepare (generatorNodeSpecsAt (44100.0, 1));
    EXPECT_NEAR (op.getCurrentVoice().uptimeDelta, 20.48, 1.0e-12);

    // "Gate" off restarts the phase.
    testing::ChannelBlock b (1, 10);
    op.process (b.d);
    EXPECT_GT (op.getCurrentVoice().uptime, 0.0);
    // Checked after the phase has moved, since a voice that had never run would read 0 whether or
    // not the gate restarted it.
    testing::setNodeParameter (op, "Gate", 0.0);
    EXPECT_EQ (op.getCurrentVoice().uptime, 0.0);
}

TEST (GeneratorNodes, PhasorsRampTheFirstChannel)
{
    phasor<1> ramp;
    phasor_fm<1> fmRamp;
    testing::applyDefaultParameters (ramp);
    testing::applyDefaultParameters (fmRamp);
    ramp.prepare (generatorNodeSpecsAt (44100.0));
    fmRamp.prepare (generatorNodeSpecsAt (44100.0));
    testing::setNodeParameter (ramp, "Frequency", 441.0);
    testing::setNodeParameter (fmRamp, "Frequency", 441.0);

    testing::ChannelBlock b (2, 4, 0.5f);
    ramp.process (b.d);
    // The phasor replaces its input: the samples are 0, 0.01, 0.02 and 0.03. Had it added to the
    // fill of 0.5, this would be 0.53.
    EXPECT_FLOAT_EQ (b.data[0][3], 0.03f);
    EXPECT_EQ (b.data[1][3], 0.5f);

    // The FM ramp runs 1 + x times as fast.
    testing::ChannelBlock f (1, 3, 1.0f);
    fmRamp.process (f.d);
    // With an input of 1 the step is 0.01 * (1 + 1) = 0.02, so the third sample is 0.04. Each
    // input sample must be read before the ramp overwrites it.
    EXPECT_FLOAT_EQ (f.data[0][2], 0.04f);

    // Frames change their first sample only, whatever the gate.
    testing::setNodeParameter (ramp, "Gate", 0.0);
    StereoFrame frame{ 0.5f, 0.5f };
    ramp.processFrame (frame);
    EXPECT_NE (frame[0], 0.5f);
    EXPECT_EQ (frame[1], 0.5f);

    // A gate that opens again restarts the ramp; one that stays open does not.
    testing::setNodeParameter (ramp, "Gate", 1.0);
    EXPECT_EQ (ramp.getCurrentVoice().uptime, 0.0);
    ramp.processFrame (frame);
    // The gate is already open here, so writing 1 again is no change from closed to open and the
    // phase must carry on.
    testing::setNodeParameter (ramp, "Gate", 1.0);
    EXPECT_GT (ramp.getCurrentVoice().uptime, 0.0);
}

TEST (GeneratorNodes, NetworkBuildsTheGeneratorsWithTheirDisplay)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };

    struct Case
    {
        const char* path;
        const char* description;
        bool polyphonic;
    };

    // core.fm has no polyphonic entry: the single-voice node serves poly networks too.
    const Case cases[] = {
        { "core.oscillator", "A tone generator with multiple waveforms", true },
        { "core.phasor", "A oscillator that creates a naive ramp from 0...1", true },
        { "core.phasor_fm", "A ramp oscillator with FM modulation from the input signal", true },
        { "core.fm", "A FM oscillator that uses the signal input as FM source", false },
        { "core.file_player", "A simple file player with multiple playback modes", true },
        { "core.recorder", "Record the signal input into a audio file slot", false },
    };

    int counter = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The counter gives each node its own ID, n1 to n6, within the one network.
        auto tree = testing::makeNodeTree ("n" + juce::String (++counter), c.path);
        poly.getValueTree().appendChild (tree, nullptr);
        auto* node = poly.buildNodeFromTree (true, tree, true);
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getNodeDescription(), c.description);
        EXPECT_EQ (node->isPolyphonic(), c.polyphonic);
        // The recorder alone takes no note events; the other five nodes need them for pitch or
        // restart.
        EXPECT_EQ (node->isProcessingVezuEvent(), juce::String (c.path) != "core.recorder");
    }

    // The oscillator's display: one channel of 256 values showing one cycle.
    DspNetwork mono{ juce::ValueTree (PropertyIds::Network) };
    auto tree = testing::makeNodeTree ("osc", "core.oscillator");
    mono.getValueTree().appendChild (tree, nullptr);
    auto* node = mono.buildNodeFromTree (true, tree, true);
    ASSERT_NE (node, nullptr);
    // The unchecked cast to the single-voice type relies on this network being built without the
    // polyphonic flag.
    auto& object = *static_cast<oscillator_node<1>*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
    auto* display = object.slot.getOwnObject();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getPropertyTypeId(), 9000);
    EXPECT_EQ (display->getPropertyObject()->getClassIndex(), 9000);
    EXPECT_EQ (display->getNumChannels(), 1);
    EXPECT_EQ (display->getNumSamples(), 256);

    int length = 4096;
    // The length is passed by reference and corrected in place: 4096 becomes 256, and the return
    // value reports the change.
    EXPECT_TRUE (display->getPropertyObject()->validateInt ("BufferLength", length));
    EXPECT_EQ (length, 256);

    std::vector<float> cycle (256);
    object.node.fillDisplay (cycle.data(), 256);
    // With 256 values for one cycle, index 64 is a quarter of the way and holds the peak, and
    // index 192 holds the trough. At ratio 2 two cycles fit, so the first peak moves to index 32.
    EXPECT_NEAR (cycle[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR (cycle[64], 1.0f, 1.0e-6f);
    EXPECT_NEAR (cycle[192], -1.0f, 1.0e-6f);

    testing::setNodeParameter (object.node, "Freq Ratio", 2.0);
    object.node.fillDisplay (cycle.data(), 256);
    EXPECT_NEAR (cycle[32], 1.0f, 1.0e-6f);

    // A new mode redraws the display through a display-position update of 0.
    display->setDisplayPosition (0.5f);
    testing::setNodeParameter (object.node, "Mode", 2.0);
    EXPECT_EQ (display->getUpdater().getLastDisplayPosition(), 0.0f);
}

//==============================================================================
/** An audio buffer of one or two channels whose sample i holds i (the second channel -i). */
vezu::MultiChannelAudioBuffer::Ptr makeRampFile (int length, double sampleRate, int numChannels = 2)
{
    juce::AudioBuffer<float> b (numChannels, length);

    for (int i = 0; i < length; ++i)
    {
        // Sample values equal their index, so a read between two samples returns its own position.
        // The negated second channel shows up swapped channels.
        b.setSample (0, i, (float) i);

        if (numChannels > 1)
            b.setSample (1, i, -(float) i);
    }

    vezu::MultiChannelAudioBuffer::Ptr file (new vezu::MultiChannelAudioBuffer());
    file->loadBuffer (b, sampleRate);
    return file;
}

// The oscillator's display object forces one channel of 256 values and answers true when it had
// to change the value; other properties pass unchanged with false.
TEST (OscillatorDisplayObject, ValidatingAShapeAnswersTrueWhenTheValueHadToChange)
{
    // Made without a provider, since only the shape check and the class index are tested.
    const vezu::OscillatorDisplayProvider::OscillatorDisplayObject display (nullptr);

    const struct
    {
        const char* id;
        int proposed, result;
        bool changed;
    } cases[] = {
        { "BufferLength", 256, 256, false },
        { "BufferLength", 4096, 256, true },
        { "NumChannels", 1, 1, false },
        { "NumChannels", 2, 1, true },
        { "Other", 5, 5, false },
    };

    for (const auto& c : cases)
    {
        int v = c.proposed;
        EXPECT_EQ (display.validateInt (juce::Identifier (c.id), v), c.changed) << c.id << " " << c.proposed;
        EXPECT_EQ (v, c.result) << c.id << " " << c.proposed;
    }

    EXPECT_EQ (display.getClassIndex(), 9000);
}

TEST (AudioFileNodes, StereoSampleOfASingleFile)
{
    auto file = makeRampFile (1000, 44100.0, 1);
    // The loop end lies past the 1000 samples on purpose, to see it cut back to 1000 while the
    // start stays at 200.
    file->setLoopRange ({ 200, 5000 });
    const diza::ExternalData d (file.get());

    diza::StereoSample s;
    ASSERT_TRUE (d.getSampleForEvent (s, noteOn (70)));
    // A single file has no root note of its own, so the played note serves as root. Root and note
    // being equal, the file plays at its original pitch for any key.
    EXPECT_EQ (s.rootNote, 70.0);
    EXPECT_EQ (s.noteNumber, 70.0);
    EXPECT_EQ (s.velocity, 100);
    EXPECT_EQ (s.left.data, s.right.data); // mono: channel 0 twice
    EXPECT_EQ (s.left.size, 1000);
    EXPECT_EQ (s.loopStart, 200);
    EXPECT_EQ (s.loopEnd, 1000); // clipped to the sample

    // s still holds the views of the file above. A failed lookup must clear them as well as return
    // false, or the caller would be left with a stale sample.
    EXPECT_FALSE (diza::ExternalData().getSampleForEvent (s, noteOn (70)));
    EXPECT_EQ (s.left.data, nullptr);
    EXPECT_EQ (s.rootNote, -1.0);
}

TEST (AudioFileNodes, ReadsStayInsideTheViewForEveryLoopRange)
{
    std::vector<float> values (1000);

    for (int i = 0; i < 1000; ++i)
        values[(size_t) i] = (float) i;

    const diza::StereoSample::ChannelView v{ values.data(), 1000 };

    // The loop 500 ... 1000 is 500 long, and 2500 - 500 is exactly four rounds, so the read lands
    // on the loop start. On the next line, 500 is still before the loop end and is read as it is.
    EXPECT_FLOAT_EQ (sampleread::looped (v, 2500.0, 1000 - 500, 1000), 500.0f); // the last 500 repeat
    EXPECT_FLOAT_EQ (sampleread::looped (v, 500.0, 0, 1000), 500.0f);
    EXPECT_FLOAT_EQ (sampleread::atNormalised (v, 0.5f), 500.0f);
    EXPECT_FLOAT_EQ (sampleread::atNormalised (v, 1.5f), 999.0f);
    EXPECT_FLOAT_EQ (sampleread::atNormalised (v, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // -0.0005 * 1000 = -0.5 has the integer part 0, so the line through samples 0 and 1 is
    // continued backwards to -0.5.
    EXPECT_FLOAT_EQ (sampleread::atNormalised (v, -0.0005f), -0.5f)
        << "within a sample below 0 the first two extrapolate";
    EXPECT_FLOAT_EQ (sampleread::atNormalised (v, -0.002f), 0.0f) << "further below, the first sample";
    EXPECT_FLOAT_EQ (sampleread::atNormalised (v, -1.0e30f), 0.0f);

    struct Case
    {
        int loopStart, loopEnd;
    };

    // Empty, clipped-empty, reversed and out-of-view ranges.
    const Case ranges[] = { { 0, 0 },      { 700, 700 }, { 999, 999 },  { 800, 300 },
                            { 900, 5000 }, { -50, 20 },  { 2000, 3000 } };
    const double positions[] = { -10.0, 0.0, 699.5, 999.9, 1000.0, 12345.6, 1.0e12, 1.0e300 };

    for (const auto& r : ranges)
    {
        for (double p : positions)
        {
            // Positions as the reader's callers limit them before they take the integer part.
            const auto whole = (juce::int64) juce::jlimit (0.0, 1.0e15, p);

            // An interpolated read needs the sample at the position and the one after it, so both
            // indices must fall inside the view, even where the second crosses the loop end.
            for (juce::int64 k : { whole, whole + 1 })
            {
                const int i = sampleread::loopIndex (k, 1000, r.loopStart, r.loopEnd);
                ASSERT_GE (i, 0);
                ASSERT_LT (i, 1000);
            }

            // The samples run from 0 to 999, and a value interpolated between two of them can't
            // leave that range. A result outside it would mean a read beyond the data.
            const float s = sampleread::looped (v, p, r.loopStart, r.loopEnd);
            ASSERT_GE (s, 0.0f);
            ASSERT_LE (s, 999.0f);
        }
    }

    // A loop range 1000 ... 2000 of a longer file.
    std::vector<float> longer (3000);

    for (int i = 0; i < 3000; ++i)
        longer[(size_t) i] = (float) i;

    const diza::StereoSample::ChannelView lv{ longer.data(), 3000 };
    // 2500 is 1500 past the loop start. One round of 1000 leaves 500, giving 1500. Position 500
    // lies before the loop and is read directly, so the part ahead of the loop is still heard.
    EXPECT_FLOAT_EQ (sampleread::looped (lv, 2500.0, 1000, 2000), 1500.0f);
    EXPECT_FLOAT_EQ (sampleread::looped (lv, 500.0, 1000, 2000), 500.0f);
}

TEST (AudioFileNodes, FilePlayerParameters)
{
    file_player<1> player;
    testing::applyDefaultParameters (player);

    testing::setNodeParameter (player, "PlaybackMode", 1.9);
    EXPECT_EQ (player.getPlaybackMode(), 1);

    // The root frequency is limited to 20 ... 8000 Hz, so 10000 becomes 8000, and both 10 and 5
    // become 20.
    const std::pair<double, double> roots[] = {
        { 5000.0, 5000.0 }, { 10000.0, 8000.0 }, { 10.0, 20.0 }, { 5.0, 20.0 }
    };

    for (auto [value, expected] : roots)
    {
        testing::setNodeParameter (player, "RootFrequency", value);
        EXPECT_EQ (player.getRootFrequency(), expected) << value;
    }

    // "MIDI" without data: the increment comes from the note's frequency.
    testing::setNodeParameter (player, "RootFrequency", 440.0);
    testing::setNodeParameter (player, "PlaybackMode", 2.0);
    auto e = noteOn (81);
    player.handleVezuEvent (e);
    // Note 81 is 880 Hz, twice the root of 440 Hz, so the file advances at double speed.
    EXPECT_NEAR (player.getCurrentState().uptimeDelta, 2.0, 1.0e-12);

    // "Static" ignores notes.
    testing::setNodeParameter (player, "PlaybackMode", 0.0);
    // A value that neither the mode nor the note would produce, so any reaction to the event would
    // be visible.
    player.getCurrentState().uptimeDelta = 0.5;
    player.handleVezuEvent (e);
    EXPECT_EQ (player.getCurrentState().uptimeDelta, 0.5);
}

struct FilePlayerNetworkTest : public ::testing::Test
{
    // Builds the player through the network, loads the file into the node's own slot and then
    // prepares at the playback rate. Loading first lets prepare see the file's rate; the reference
    // stays usable while the fixture's network holds the node.
    file_player_node<1>& makePlayer (vezu::MultiChannelAudioBuffer::Ptr file, double rate)
    {
        auto tree = testing::makeNodeTree ("player", "core.file_player");
        network.getValueTree().appendChild (tree, nullptr);
        node = network.buildNodeFromTree (true, tree, true);
        auto& object = *static_cast<file_player_node<1>*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
        object.slot.getOwnObject()->loadBuffer (file->getBuffer(), file->getSampleRate());
        object.prepare (generatorNodeSpecsAt (rate));
        return object;
    }

    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    NodeBase* node = nullptr;
};

TEST_F (FilePlayerNetworkTest, StaticPlaysTheFileAtTheRatioOfTheRates)
{
    auto& object = makePlayer (makeRampFile (48000, 48000.0), 44100.0);
    auto& player = object.node;
    // The rate correction, about 1.088, is kept apart from the voice's increment, which stays 1.
    // Reading the file therefore combines both.
    EXPECT_NEAR (player.getSampleRateRatio(), 48000.0 / 44100.0, 1.0e-12);
    EXPECT_EQ (player.getCurrentState().uptimeDelta, 1.0); // a single file plays at its pitch

    testing::ChannelBlock b (2, 64);
    object.process (b.d);

    for (int i : { 0, 1, 10, 63 })
    {
        // On the ramp file the output is the read position: sample 10 is at about 10.88, between
        // two file samples. The second channel reads the same position with the sign turned.
        EXPECT_NEAR (b.data[0][(size_t) i], i * 48000.0 / 44100.0, 1.0e-3) << i;
        EXPECT_NEAR (b.data[1][(size_t) i], -i * 48000.0 / 44100.0, 1.0e-3) << i;
    }

    // "Gate" off stops the voice where it is; on restarts it.
    testing::setNodeParameter (player, "Gate", 0.0);
    testing::ChannelBlock silent (2, 8, 0.25f);
    object.process (silent.d);
    EXPECT_EQ (silent.data[0][7], 0.25f);
    testing::setNodeParameter (player, "Gate", 1.0);
    EXPECT_EQ (player.getCurrentState().uptime, 0.0);

    // "Signal in": the first channel is the position.
    testing::setNodeParameter (player, "PlaybackMode", 1.0);
    testing::ChannelBlock in (2, 2, 0.5f);
    in.data[0][1] = 2.0f;
    object.process (in.d);
    EXPECT_FLOAT_EQ (in.data[0][0], 24000.0f);
    EXPECT_FLOAT_EQ (in.data[1][0], -24000.0f);
    EXPECT_FLOAT_EQ (in.data[0][1], 47999.0f);
}

TEST_F (FilePlayerNetworkTest, ANewFileLeavesNoVoiceWithTheOldViews)
{
    auto& object = makePlayer (makeRampFile (1000, 44100.0), 44100.0);
    testing::setNodeParameter (object.node, "PlaybackMode", 2.0);
    auto e = noteOn (60);
    object.handleVezuEvent (e);
    // Makes sure the voice really holds a view of the old file, or the empty view expected after
    // the swap would prove nothing.
    ASSERT_EQ (object.node.getCurrentSample().left.size, 1000);

    // A shorter file: the "MIDI" voice waits for its next note and reads nothing meanwhile.
    object.slot.getOwnObject()->loadBuffer (makeRampFile (10, 44100.0)->getBuffer(), 44100.0);
    // The view is dropped during loadBuffer, before any further processing. If it still claimed
    // 1000 samples, the voice would read past data that now has 10.
    EXPECT_EQ (object.node.getCurrentSample().left.size, 0);

    testing::ChannelBlock b (2, 64, 0.25f);
    object.process (b.d);
    EXPECT_EQ (b.data[0][63], 0.25f);

    // The same note, sent again, fetches the sample anew and picks up the new length.
    object.handleVezuEvent (e);
    EXPECT_EQ (object.node.getCurrentSample().left.size, 10);
}

//==============================================================================
TEST (AudioFileNodes, RecorderFillsItsSlotOnceAndStopsAtTheEnd)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    auto tree = testing::makeNodeTree ("rec", "core.recorder");
    network.getValueTree().appendChild (tree, nullptr);
    auto* node = network.buildNodeFromTree (true, tree, true);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getNodeDescription(), "Record the signal input into a audio file slot");

    auto& object = *static_cast<recorder_node*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
    auto& rec = object.node;
    auto* slot = object.slot.getOwnObject();
    EXPECT_EQ (slot->getAvailableXYZProviders().contains ("SampleMap"), false);

    ParameterDataList list;
    rec.createParameters (list);
    EXPECT_EQ (list[0].valueNames, juce::StringArray ({ "On", "Off" })) << "1, which records, shows as \"Off\"";

    rec.prepare (generatorNodeSpecsAt (48000.0));
    testing::setNodeParameter (rec, "RecordingLength", 100.0);
    // Called by hand so that the buffer has its new size before recording starts: 100 ms at 48000
    // Hz is 4800 samples.
    rec.processPendingRequests();
    ASSERT_EQ (rec.getBufferLength(), 4800);
    ASSERT_EQ (rec.getBufferChannels(), 2);

    testing::setNodeParameter (rec, "State", 1.0);
    int counter = 0;

    // 80 blocks are 5120 samples. The buffer is full after 75, so the last five arrive at a full
    // recorder and must neither be written nor change the signal.
    for (int blockIndex = 0; blockIndex < 80; ++blockIndex)
    {
        testing::ChannelBlock b (2, 64);

        for (int i = 0; i < 64; ++i)
        {
            b.data[0][(size_t) i] = (float) counter;
            // The increment belongs in the second assignment, so that both channels get the same
            // count with opposite signs.
            b.data[1][(size_t) i] = (float) -counter++;
        }

        rec.process (b.d);
        EXPECT_EQ (b.data[0][0], (float) (blockIndex * 64)); // passes unchanged
    }

    EXPECT_EQ (rec.getRecordingState(), recorder::Full);
    // Hands the full recording to the slot and goes back to Idle; until then the recorder stays
    // Full.
    rec.processPendingRequests();
    EXPECT_EQ (rec.getRecordingState(), recorder::Idle);

    ASSERT_EQ (slot->getBuffer().getNumSamples(), 4800);
    EXPECT_EQ (slot->getSampleRate(), 48000.0);
    // The last sample holds its own index, so the surplus blocks did not wrap round and overwrite
    // the recording.
    EXPECT_EQ (slot->getBuffer().getSample (0, 4799), 4799.0f);
    EXPECT_EQ (slot->getBuffer().getSample (1, 100), -100.0f);

    // Nothing more is written until "State" goes on again after the hand-over.
    testing::ChannelBlock more (2, 64, 7.0f);
    rec.process (more.d);
    EXPECT_EQ (rec.getWritePosition(), 0);
    // "State" was still 1, yet recording did not resume by itself. Setting it to 1 again is enough
    // to start, without going through 0 first.
    testing::setNodeParameter (rec, "State", 1.0);
    rec.process (more.d);
    EXPECT_EQ (rec.getWritePosition(), 64);
}

TEST (AudioFileNodes, RecorderNeverWritesPastItsBuffer)
{
    // Prepared for one channel and fed three, two and one: the buffer has one channel.
    recorder rec;
    testing::applyDefaultParameters (rec);
    rec.prepare (generatorNodeSpecsAt (1000.0, 1));
    // 10 ms at 1000 Hz, a buffer small enough for one block to overrun.
    testing::setNodeParameter (rec, "RecordingLength", 10.0); // 10 frames
    rec.processPendingRequests();
    ASSERT_EQ (rec.getBufferChannels(), 1);
    ASSERT_EQ (rec.getBufferLength(), 10);

    testing::setNodeParameter (rec, "State", 1.0);
    testing::ChannelBlock three (3, 4, 1.0f), two (2, 4, 1.0f), one (1, 64, 1.0f);
    rec.process (three.d); // other channel counts are ignored
    EXPECT_EQ (rec.getWritePosition(), 0);
    rec.process (two.d);
    // Two channels are accepted although the buffer has one, so the write must be limited to the
    // channels that exist.
    EXPECT_EQ (rec.getWritePosition(), 4);
    StereoFrame f{ 1.0f, 1.0f };
    rec.processFrame (f);
    // The frame brought the position to 5, so 5 of these 64 samples fit. Writing has to stop
    // inside the block and report Full.
    rec.process (one.d);
    EXPECT_EQ (rec.getRecordingState(), recorder::Full);

    // Without a length the recording is full at once.
    recorder empty;
    testing::applyDefaultParameters (empty);
    empty.prepare (generatorNodeSpecsAt (48000.0));
    empty.processPendingRequests();
    testing::setNodeParameter (empty, "State", 1.0);
    testing::ChannelBlock b (2, 4);
    // The first block finds no room at all and must end in Full instead of writing or waiting for
    // samples.
    empty.process (b.d);
    EXPECT_EQ (empty.getRecordingState(), recorder::Full);
}

} // namespace
} // namespace radedodade::core
