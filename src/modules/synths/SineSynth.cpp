/*
 * Plays sines by stepping a position through one shared table, at a speed fixed when a note
 * starts. Attribute changes enter through applyAttribute, which stores the value and, for the
 * pitch attributes, works out one frequency ratio and pushes it to the voices; a voice picks that
 * ratio up in startNote, so a sounding note keeps its tuning. The saturation amount is instead
 * read by the voices block by block. A separate display copy of the shaper coefficient feeds the
 * drawn waveform. State is saved and restored through the same attribute calls, with ownIds
 * supplying the property names.
 */
#include "modules/synths/SineSynth.h"

#include "control/ModuleHost.h"
#include "engine/settings/ScriptedEngineSettings.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier octaveTransposeId ("OctaveTranspose");
const juce::Identifier semiTonesId ("SemiTones");
const juce::Identifier useFreqRatioId ("UseFreqRatio");
const juce::Identifier coarseFreqRatioId ("CoarseFreqRatio");
const juce::Identifier fineFreqRatioId ("FineFreqRatio");
const juce::Identifier saturationAmountId ("SaturationAmount");

// The order must follow the parameter enum from OctaveTranspose on, because saving and restoring
// pair entry i with attribute OctaveTranspose + i: entry 3 is CoarseFreqRatio. The constructor
// appends the names in the same order.
const juce::Identifier* const ownIds[] = { &octaveTransposeId, &semiTonesId,     &useFreqRatioId,
                                           &coarseFreqRatioId, &fineFreqRatioId, &saturationAmountId };

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinity give 0, and the limits keep
// the cast inside the range of an int, outside which its result is undefined.
int sineSynthTruncated (float v) noexcept
{
    return std::isfinite (v) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, v) : 0;
}

// Without a host the factor is 1, which leaves the pitch as it is.
double globalPitchFactorOf (ModulatorSynth& s)
{
    auto* host = s.getModuleHost();
    return host != nullptr ? host->getScriptedEngineSettings().getGlobalPitchFactor() : 1.0;
}
} // namespace

SineSynth::Documentation::Documentation()
{
    title = "Sine Wave Generator";

    juce::String text;

    for (const auto* line :
         { "A simple and lightweight sine wave generator. It can be used to drive a FM Synthesiser, or stacked "
           "together for Additive Synthesis or used as simple enhancement of another sound.",
           "It has two operating modes for the pitch definition :", "", "- **Musical**: in octaves / semitones.",
           "- **Harmonics**: as harmonics compared to the root frequency.Use this mode for additive synthesis(it will "
           "allow to define the harmonic structure of the resulting sound more clearly.)",
           "",
           "> It also has a internal Wave - Shaper effect, that allows to quickly add some harmonics to dirten up the "
           "sound." })
        text << line << "\n";

    setDescription (text);

    addParameter ({ OctaveTranspose,
                    "OctaveTranspose",
                    "Octave Transpose",
                    "If the mode is set to Musical, this defines the coarse frequency.",
                    {} });
    addParameter ({ SemiTones,
                    "SemiTones",
                    "Semitones",
                    "If the mode is set to Musical, this defines the fine frequency in semitones.",
                    {} });
    addParameter ({ UseFreqRatio,
                    "UseFreqRatio",
                    "Use Frequency Ratio",
                    "Toggles between the two modes for the pitch definition.",
                    {} });
    addParameter ({ CoarseFreqRatio,
                    "CoarseFreqRatio",
                    "Coarse Ratio",
                    "If the mode is set to Harmonics, this defines the harmonic index(1 being the root frequency).",
                    {} });
    addParameter ({ FineFreqRatio,
                    "FineFreqRatio",
                    "Fine Ratio",
                    "If the mode is set to Harmonics, this defines the fine frequency(as factor).",
                    {} });
    addParameter ({ SaturationAmount,
                    "SaturationAmount",
                    "Saturation",
                    "The saturation amount for the internal wave shaper.Use this to quickly add some harmonics.",
                    {} });
}

SineSynth::SineSynth (ModuleHost* mc, const juce::String& id, int numVoices) : ModulatorSynth (mc, id, numVoices)
{
    for (const auto* name : ownIds)
        parameterNames.add (*name);

    updateNumAttributes();

    // Each voice's constructor asks this synth for its ratio. The pitch members already hold their
    // initial values here, so the voices start at 2^0 = 1.
    for (int i = 0; i < numVoices; ++i)
        addVoice (new SineSynthVoice (this));

    addSound (new SineWaveSound());
}

SineSynth::~SineSynth() = default;

float SineSynth::getAttribute (int index) const
{
    switch (index)
    {
    case OctaveTranspose:
        return (float) octaveTranspose;
    case SemiTones:
        return (float) semiTones;
    case UseFreqRatio:
        return useFreqRatio ? 1.0f : 0.0f;
    case CoarseFreqRatio:
        return coarseFreqRatio;
    case FineFreqRatio:
        return fineFreqRatio;
    case SaturationAmount:
        return saturationAmount.load();
    default:
        if (index < 0)
            return 0.0f;

        // Indices below the first own attribute belong to the base class; those past the last own
        // one give -1.
        return index < OctaveTranspose ? ModulatorSynth::getAttribute (index) : -1.0f;
    }
}

float SineSynth::getDefaultValue (int index) const
{
    switch (index)
    {
    case OctaveTranspose:
    case SemiTones:
    case UseFreqRatio:
    case FineFreqRatio:
    case SaturationAmount:
        return 0.0f;
    // Harmonic 1 is the root itself, so switching modes on untouched settings leaves the pitch
    // alone.
    case CoarseFreqRatio:
        return 1.0f;
    default:
        if (index < 0)
            return 0.0f;

        return index < OctaveTranspose ? ModulatorSynth::getDefaultValue (index) : -1.0f;
    }
}

// In ratio mode a coarse value above 1 is the harmonic itself, while one below 1 halves the
// frequency per step: 3 with a fine value of 0.01 gives 3.01, 0 gives 2^-1 = 0.5 and -1 gives
// 0.25. NaN falls back to 1. In musical mode one octave and 7 semitones give 2^(19/12), about
// 2.997.
double SineSynth::getFrequencyRatio() const noexcept
{
    if (useFreqRatio)
    {
        const double d = (double) coarseFreqRatio - 1.0;

        if (std::isnan (d))
            return 1.0;

        if (d == 0.0)
            return 1.0 + (double) fineFreqRatio;

        return (d > 0.0 ? (double) coarseFreqRatio : std::pow (2.0, d)) + (double) fineFreqRatio;
    }

    return std::pow (2.0, (double) semiTones / 12.0 + (double) octaveTranspose);
}

void SineSynth::refreshVoiceRatios()
{
    const double r = getFrequencyRatio();

    // The voice list is fixed after construction; each ratio is one atomic store, read when a
    // note starts.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<SineSynthVoice*> (getVoice (i)))
            v->setFrequencyRatio (r);
}

// The pitch cases break out of the switch to reach the ratio refresh at the end. Saturation and
// the base attributes return early, as they do not change the ratio.
void SineSynth::applyAttribute (int index, float value)
{
    switch (index)
    {
    case OctaveTranspose:
        octaveTranspose = sineSynthTruncated (value);
        break;
    case SemiTones:
        semiTones = sineSynthTruncated (value);
        break;
    case UseFreqRatio:
        useFreqRatio = value > 0.5f;
        break;
    case CoarseFreqRatio:
        coarseFreqRatio = value;
        break;
    case FineFreqRatio:
        fineFreqRatio = value;
        break;
    case SaturationAmount:
        saturationAmount.store (value);
        // The cap keeps 1 - a above 0 in the division: 0.5 gives a coefficient of 2, and 1 is
        // drawn as 0.999, giving about 1998. The coefficient is written before the update is
        // triggered, so a redraw that follows finds the new value.
        displaySaturation = juce::jmin (0.999f, value);
        displayShaperCoefficient = 2.0f * displaySaturation / (1.0f - displaySaturation);
        triggerWaveformUpdate();
        return;
    default:
        if (index >= 0 && index < OctaveTranspose)
            ModulatorSynth::applyAttribute (index, value);

        return;
    }

    refreshVoiceRatios();
}

void SineSynth::getWaveformTableValues (int, const float*& data, int& numValues, float& normalisation)
{
    const float c = displayShaperCoefficient;

    for (int i = 0; i < displaySize; ++i)
    {
        const float s = std::sin ((float) i * juce::MathConstants<float>::pi / 64.0f);
        displayTable[(size_t) i] = (c + 1.0f) * s / (std::abs (s) * c + 1.0f);
    }

    data = displayTable.data();
    numValues = displaySize;
    normalisation = 1.0f;
}

juce::ValueTree SineSynth::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    for (int i = 0; i < numSineSynthParameters - OctaveTranspose; ++i)
        v.setProperty (*ownIds[i], (double) getAttribute (OctaveTranspose + i), nullptr);

    return v;
}

// Each value passes through applyAttribute, so the voices receive the restored tuning too. The
// ratio is worked out again after each pitch attribute, so the last pass sees them all. A property
// absent from the tree is applied as 0.
void SineSynth::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);

    for (int i = 0; i < numSineSynthParameters - OctaveTranspose; ++i)
        applyAttribute (OctaveTranspose + i, (float) (double) v.getProperty (*ownIds[i], 0.0));
}

// Voice ----------------------------------------------------------------------------------------

SineSynthVoice::SineSynthVoice (SineSynth* owner) : ModulatorSynthVoice (owner), synth (*owner)
{
    // The synth pushes a ratio only when a pitch attribute is applied, so a new voice has to fetch
    // the current one itself.
    freqRatio.store (owner->getFrequencyRatio());
}

void SineSynthVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);

    voiceUptime = (double) getCurrentEvent().getStartOffset();

    const double rate = getSampleRate();
    const double hz =
        440.0 * std::pow (2.0, (double) (midiNoteNumber + getCurrentEvent().getTransposeAmount() - 69) / 12.0);

    // The step is in table positions per sample: note 69 at 44100 Hz with both factors at 1 moves
    // 440 / 44100, about 0.00998 of the table, per sample. A rate of 0 gives a step of 0 instead
    // of a division by zero.
    uptimeDelta = rate > 0.0 ? hz / rate * (double) SharedSineTable::size * freqRatio.load (std::memory_order_relaxed) *
                                   globalPitchFactorOf (synth)
                             : 0.0;
}

// Renders one channel, shapes it, copies it to the second and only then applies gain and voice
// effects. The shaper's curve depends on level, so it has to see the plain sine: after the gain,
// quiet notes would be bent less than loud ones.
void SineSynthVoice::calculateBlock (int startSample, int numSamples)
{
    const float* table = sineTable.getData();
    const float* pitch = synth.getPitchValuesForVoice();
    float* out = voiceBuffer.getWritePointer (0, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = SharedSineTable::interpolate (table, voiceUptime);
        // The pitch values are indexed from the start of the buffer, whereas out already points at
        // startSample. A null pointer means no modulation, a factor of 1.
        voiceUptime += (pitch != nullptr ? (double) pitch[startSample + i] : 1.0) * uptimeDelta;
    }

    // The index mask wraps the reads, but the position itself must stay within an int: a high
    // note held for a minute would pass 2^31 table units.
    voiceUptime = std::fmod (voiceUptime, (double) SharedSineTable::size);

    // The amount is read once so that the whole block uses one coefficient. At 0 the shaper would
    // return its input unchanged, so the loop is skipped.
    if (const float a = synth.getSaturationAmount(); a != 0.0f)
    {
        const float c = shaperCoefficient (a);

        for (int i = 0; i < numSamples; ++i)
            out[i] = shape (out[i], c);
    }

    voiceBuffer.copyFrom (1, startSample, voiceBuffer, 0, startSample, numSamples);
    applyGainModulation (synth.getVoiceGainValues(), synth.getConstantGainModValue(), startSample, numSamples);

    if (auto* fx = synth.getEffectChain())
        fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

} // namespace vezu
