// The sine, noise and silent sound generators: attributes and the sine's frequency ratio, notes
// rendered at 48 kHz and checked by measured frequency, level and channel content, the sine's
// shaper and display, and the silent synth's voices and channels.

#include "SynthRendering.h"
#include "engine/KillStateHandler.h"
#include "modules/synths/AudioLooper.h"
#include "modules/synths/NoiseAndSilentSynths.h"
#include "modules/synths/SineSynth.h"
#include "modules/synths/SynthModuleTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vezu::test
{
namespace
{

// The same constant prepares the synths and turns the measured cycles into Hz, so the two cannot
// drift apart. Twenty blocks of 512 samples last about 0.21 s at this rate, which holds some 188
// cycles of an 880 Hz tone.
constexpr double rate = 48000.0;
constexpr int soundGeneratorsBlockSize = 512;

double soundGeneratorsMeasureFrequency (const float* x, int n)
{
    return test::measureFrequency (x, n, rate);
}

/** A synth with a gain envelope that opens at once, prepared at 48 kHz. */
template <typename SynthType> struct Rig
{
    Rig()
    {
        registerAudioRoadModuleTypes();
        synth.setGain (1.0f);
        addOpenGainEnvelope (synth, 500.0f);

        synth.prepareToPlay (rate, soundGeneratorsBlockSize);
        mc.getKillStateHandler().tick();
    }

    void set (int index, float value) { synth.setAttribute (index, value, juce::dontSendNotification); }

    /** numBlocks blocks, the event (if any) at the start of the first; both channels. */
    juce::AudioSampleBuffer render (int numBlocks, const VezuEvent* e = nullptr)
    {
        return renderSynthBlocks (synth, numBlocks, soundGeneratorsBlockSize, e);
    }

    // Builds a channel 1 event with velocity 127 for a note on and 0 for a note off. It is static,
    // so a test can make events without constructing a rig for that synth type.
    static VezuEvent note (bool on, int number, uint16_t id)
    {
        VezuEvent e (on ? VezuEvent::Type::NoteOn : VezuEvent::Type::NoteOff, (uint8_t) number, on ? 127 : 0, 1);
        e.setEventId (id);
        return e;
    }

    // The host is declared before the synth because members are built in order and destroyed in
    // reverse: the synth takes the host's pointer in its initialiser and must be gone before the
    // host is.
    BareModuleHost mc;
    SynthType synth{ mc.host(), "synth", 4 };
};

float peakOf (const juce::AudioSampleBuffer& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}

// Compares sample by sample without a tolerance and stops at the first difference. The buffer
// needs two channels; one without samples counts as equal.
bool channelsEqual (const juce::AudioSampleBuffer& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != b.getSample (1, i))
            return false;

    return true;
}

TEST (SoundGenerators, TheLooperAndTheSineAnswerWithTheirOwnHelpRecords)
{
    BareModuleHost mc;
    registerAudioRoadModuleTypes();
    AudioLooper looper (mc.host(), "looper", 1);
    SineSynth sine (mc.host(), "sine", 1);

    // Each row names a module, the enumerator of its first own attribute and the texts expected
    // from there on in order. The last number is the count of line breaks in the description.
    const struct
    {
        Processor* module;
        const char* title;
        int firstIndex;
        juce::StringArray ids, names;
        int descriptionLines;
    } cases[] = {
        { &looper,
          "Audio Loop Player",
          AudioLooper::SyncMode,
          { "SyncMode", "LoopEnabled", "PitchTracking", "RootNote", "SampleStartMod", "Reversed" },
          { "Sync Mode", "Loop Enabled", "Pitch Tracking", "Root Note", "Sample Start modulation", "Reversed" },
          0 },
        { &sine,
          "Sine Wave Generator",
          SineSynth::OctaveTranspose,
          { "OctaveTranspose", "SemiTones", "UseFreqRatio", "CoarseFreqRatio", "FineFreqRatio", "SaturationAmount" },
          { "Octave Transpose", "Semitones", "Use Frequency Ratio", "Coarse Ratio", "Fine Ratio", "Saturation" },
          7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        std::unique_ptr<ProcessorDocumentation> doc (c.module->getDocumentation());
        ASSERT_NE (doc, nullptr);
        EXPECT_EQ (doc->title, c.title);

        // The synth's own four come first, then the module's six.
        ASSERT_EQ (doc->parameters.size(), 4 + c.ids.size());
        EXPECT_EQ (doc->parameters[0].id, juce::Identifier ("Gain"));

        for (int i = 0; i < c.ids.size(); ++i)
        {
            // Two numberings run side by side: the list position is 4 + i, while the attribute
            // index stored in the entry is the module's first enumerator plus i.
            const auto& e = doc->parameters.getReference (4 + i);
            EXPECT_EQ (e.index, c.firstIndex + i);
            EXPECT_EQ (e.id.toString(), c.ids[i]);
            EXPECT_EQ (e.name, c.names[i]);
            EXPECT_TRUE (e.description.isNotEmpty());
        }

        // Keeping only the newline characters and taking the length counts them: none for the
        // looper, seven for the sine.
        EXPECT_EQ (doc->description.retainCharacters ("\n").length(), c.descriptionLines);
    }

    std::unique_ptr<ProcessorDocumentation> sineDoc (sine.getDocumentation());
    EXPECT_TRUE (sineDoc->description.startsWith ("A simple and lightweight sine wave generator."));
    EXPECT_TRUE (sineDoc->description.endsWith ("dirten up the sound.\n"));
}

TEST (SineSynth, AttributesAndTheFrequencyRatio)
{
    Rig<SineSynth> r;
    auto& s = r.synth;

    // The count enumerator lies one past the last attribute and reads as -1, while a negative
    // index reads as 0, so the two ends out of range answer differently.
    EXPECT_EQ (s.getAttribute (SineSynth::numSineSynthParameters), -1.0f);
    EXPECT_EQ (s.getDefaultValue (SineSynth::numSineSynthParameters), -1.0f);
    EXPECT_EQ (s.getAttribute (-1), 0.0f);
    EXPECT_EQ (s.getDefaultValue (SineSynth::CoarseFreqRatio), 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();

    // With the ratio switch off the result is 2 to the power of octave + semitones / 12, so -1 and
    // -12 give 0.25. With it on, coarse and fine are added, where coarse 0 counts as a half (0.5 +
    // 0.1 = 0.6) and -1 as a quarter. NaN ends up like coarse 0: 0.5 + 0.5 = 1.
    const struct
    {
        float octave, semitones, useRatio, coarse, fine;
        double ratio;
    } cases[] = {
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0 },
        { 1.7f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0 }, // truncated
        { 0.0f, 7.0f, 0.0f, 1.0f, 0.0f, std::pow (2.0, 7.0 / 12.0) },
        { -1.0f, -12.0f, 0.0f, 1.0f, 0.0f, 0.25 },
        { 0.0f, 0.0f, 1.0f, 3.0f, 0.5f, 3.5 },
        { 0.0f, 0.0f, 1.0f, 1.0f, 0.25f, 1.25 },
        { 0.0f, 0.0f, 1.0f, 0.0f, 0.1f, 0.6 },
        { 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.25 },
        { 0.0f, 0.0f, 1.0f, nan, 0.5f, 1.0 },
    };

    for (const auto& c : cases)
    {
        // Every row writes all five attributes, so no row depends on what the one before it left
        // behind.
        r.set (SineSynth::OctaveTranspose, c.octave);
        r.set (SineSynth::SemiTones, c.semitones);
        r.set (SineSynth::UseFreqRatio, c.useRatio);
        r.set (SineSynth::CoarseFreqRatio, c.coarse);
        r.set (SineSynth::FineFreqRatio, c.fine);
        EXPECT_NEAR (s.getFrequencyRatio(), c.ratio, 1.0e-6) << c.octave << " " << c.semitones << " " << c.coarse;
    }

    EXPECT_EQ (s.getAttribute (SineSynth::OctaveTranspose), 0.0f);
}

TEST (SineSynth, NotesPlayAtTheirRatioAndKeepItWhileTheySound)
{
    Rig<SineSynth> r;
    r.set (SineSynth::OctaveTranspose, 1.0f);

    // Note 69 is A at 440 Hz, and the octave set above doubles it to 880 Hz.
    auto on = Rig<SineSynth>::note (true, 69, 1);
    auto out = r.render (20, &on);
    EXPECT_NEAR (soundGeneratorsMeasureFrequency (out.getReadPointer (0), out.getNumSamples()), 880.0, 0.5);
    EXPECT_NEAR (peakOf (out, 0), 1.0f, 1.0e-3f);
    EXPECT_TRUE (channelsEqual (out));

    // A new ratio leaves the sounding note; the next note takes it.
    r.set (SineSynth::UseFreqRatio, 1.0f);
    r.set (SineSynth::CoarseFreqRatio, 3.0f);
    r.set (SineSynth::FineFreqRatio, 0.5f);
    // No event is passed, so the first note sounds on. Had it taken the new ratio of 3 + 0.5, it
    // would measure 1540 Hz.
    out = r.render (20);
    EXPECT_NEAR (soundGeneratorsMeasureFrequency (out.getReadPointer (0), out.getNumSamples()), 880.0, 0.5);

    r.synth.killAllVoices();
    // The output of these four blocks is dropped. They give the killed voice about 43 ms to fade,
    // so that the next measurement holds the new note alone.
    r.render (4);
    auto next = Rig<SineSynth>::note (true, 57, 2);
    out = r.render (20, &next);
    EXPECT_NEAR (soundGeneratorsMeasureFrequency (out.getReadPointer (0), out.getNumSamples()), 220.0 * 3.5, 0.5);
}

TEST (SineSynth, TheShaperTakesOneAs0_99AndTheDisplayAs0_999)
{
    // The coefficient is 2k / (1 - k), which has no value at k = 1. With k held at 0.99 it is 1.98
    // / 0.01 = 198.
    EXPECT_NEAR (SineSynthVoice::shaperCoefficient (1.0f), 198.0f, 1.0e-2f);

    Rig<SineSynth> r;
    r.set (SineSynth::SaturationAmount, 1.0f);

    const float* data = nullptr;
    int size = 0;
    float norm = 0.0f;
    r.synth.getWaveformTableValues (0, data, size, norm);
    ASSERT_EQ (size, SineSynth::displaySize);
    EXPECT_EQ (norm, 1.0f);

    // The display's limit of 0.999 gives c = 1998. Index 1 of the table lies at the angle pi / 64,
    // so a full cycle takes 128 entries. There the plain sine is 0.049 and the shaped value about
    // 0.990.
    const float c = 2.0f * 0.999f / 0.001f;
    const float s = std::sin (juce::MathConstants<float>::pi / 64.0f);
    EXPECT_NEAR (data[1], (c + 1.0f) * s / (s * c + 1.0f), 1.0e-4f);
    // Entries 32 and 96 are the quarter and three-quarter points of the cycle. The curve maps 1 to
    // 1 and -1 to -1 whatever the coefficient, so the peaks stay at full level.
    EXPECT_NEAR (data[32], 1.0f, 1.0e-6f);
    EXPECT_NEAR (data[96], -1.0f, 1.0e-6f);

    // The audio path is shaped as well: a sine near full level is squared off.
    auto on = Rig<SineSynth>::note (true, 69, 1);
    auto out = r.render (4, &on);
    int nearFull = 0;

    for (int i = 0; i < out.getNumSamples(); ++i)
        nearFull += std::abs (out.getSample (0, i)) > 0.95f ? 1 : 0;

    // A plain sine spends only about a fifth of its time above 0.95 in magnitude, so more than
    // half of the samples can be reached only through the shaper.
    EXPECT_GT (nearFull, out.getNumSamples() / 2);
}

TEST (SineSynth, StateRestoresTheRatioFromWhatIsThere)
{
    Rig<SineSynth> r;
    // The coarse ratio keeps its default of 1, so this synth plays at 1.25. The copy's 0.75 below
    // therefore shows that a missing property is read as 0 and not replaced by the default.
    r.set (SineSynth::UseFreqRatio, 1.0f);
    r.set (SineSynth::FineFreqRatio, 0.25f);
    r.set (SineSynth::SaturationAmount, 0.3f);

    auto tree = r.synth.exportAsValueTree();
    EXPECT_EQ ((double) tree["CoarseFreqRatio"], 1.0);
    EXPECT_NEAR ((double) tree["SaturationAmount"], 0.3, 1.0e-6);

    // Without "CoarseFreqRatio" the harmonic index reads 0: half the note plus the fine ratio.
    tree.removeProperty ("CoarseFreqRatio", nullptr);
    Rig<SineSynth> copy;
    copy.synth.restoreFromValueTree (tree);
    EXPECT_NEAR (copy.synth.getFrequencyRatio(), 0.75, 1.0e-6);
    EXPECT_NEAR (copy.synth.getAttribute (SineSynth::SaturationAmount), 0.3f, 1.0e-6f);
}

TEST (NoiseSynth, NoiseStaysInRangeOnBothChannelsWithoutPitch)
{
    Rig<NoiseSynth> r;
    EXPECT_TRUE (r.synth.getPitchChain()->isBypassed());
    ASSERT_EQ (r.synth.getNumSounds(), 1);
    EXPECT_NE (dynamic_cast<NoiseSound*> (r.synth.getSound (0).get()), nullptr);

    auto on = Rig<NoiseSynth>::note (true, 60, 1);
    auto out = r.render (8, &on);

    // Noise has no frequency to measure, so its peak over 4096 samples is bounded from both sides:
    // not above full scale, yet close to it.
    EXPECT_LE (peakOf (out, 0), 1.0f);
    EXPECT_GT (peakOf (out, 0), 0.9f);
    EXPECT_TRUE (channelsEqual (out));
}

TEST (SilentSynth, VoicesEndWithoutRingingEffectsAndFollowTheChannelCount)
{
    // The synth is built by hand because a rig would add an envelope to the gain chain, which is
    // expected to be bypassed here.
    BareModuleHost mc;
    SilentSynth synth (mc.host(), "silent", 4);
    synth.prepareToPlay (rate, soundGeneratorsBlockSize);
    mc.getKillStateHandler().tick();

    EXPECT_TRUE (synth.getGainChain()->isBypassed());
    EXPECT_TRUE (synth.getPitchChain()->isBypassed());
    ASSERT_EQ (synth.getNumSounds(), 1);
    EXPECT_NE (dynamic_cast<SilentSound*> (synth.getSound (0).get()), nullptr);

    VezuEventList events;
    auto on = Rig<SilentSynth>::note (true, 60, 1);
    events.addEvent (on);
    juce::AudioSampleBuffer out (2, soundGeneratorsBlockSize);
    // A new JUCE buffer has undefined contents, so without the clear the silence check could read
    // leftovers.
    out.clear();
    synth.renderNextBlock (out, events);

    // The note on was in the block just rendered, so a count of 0 means that its voice ended
    // within that same block.
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
    EXPECT_EQ (out.getMagnitude (0, 0, soundGeneratorsBlockSize), 0.0f);

    // The channel count changes after the synth was prepared, and the buffers of idle voices have
    // to follow too, which is why the loop visits every voice.
    synth.getMatrix().setNumSourceChannels (4);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        EXPECT_EQ (synth.getSynthVoice (i)->getVoiceBuffer().getNumChannels(), 4) << i;
}

TEST (SoundGeneratorTypes, TheCatalogueCreatesThem)
{
    registerSynthModuleTypes();
    BareModuleHost mc;

    // Each string serves twice: as the key for the creator and as the type the new processor must
    // report.
    for (const char* type : { "SineSynth", "Noise", "SilentSynth" })
    {
        std::unique_ptr<Processor> p (ProcessorCreators::create (type, { mc.host(), "s", 4, Modulation::GainMode }));
        ASSERT_NE (p, nullptr) << type;
        EXPECT_EQ (p->getType().toString(), type);
    }
}

} // namespace
} // namespace vezu::test
