/*
 * A synth with up to two oscillators per voice, the second of which can be hard-synced to the
 * first. A voice renders the first oscillator into the left channel and the second into the right,
 * applies the gain, then mixes and pans both into a stereo signal. Tuning, waveforms and pulse
 * widths are pushed to the voices when an attribute changes, while mix, pans and sync are fetched
 * as a block renders. Two extra modulation chains, for the mix and the second oscillator's pitch,
 * must follow the base class through preparation, events, voice starts and block rendering.
 */
#include "modules/synths/WaveSynth.h"

#include "control/ModuleHost.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "modules/modulators/LfoModulator.h"
#include "processors/modulators/ModulationQueries.h"

#include <cmath>

namespace vezu
{

namespace
{
// The constructor appends these names to parameterNames in this order, so a name's position ties
// it to an attribute index. Moving one would attach it to another attribute and change the
// property its value is saved under.
const char* const waveSynthOwnIds[] = {
    "OctaveTranspose1", "WaveForm1",   "Detune1",  "Pan1",       "OctaveTranspose2",
    "WaveForm2",        "Detune2",     "Pan2",     "Mix",        "EnableSecondOscillator",
    "PulseWidth1",      "PulseWidth2", "HardSync", "SemiTones1", "SemiTones2"
};

// The stored order of the state, which differs from the attribute order.
const int storedOrder[] = { WaveSynth::OctaveTranspose1,
                            WaveSynth::SemiTones1,
                            WaveSynth::OctaveTranspose2,
                            WaveSynth::SemiTones2,
                            WaveSynth::Detune1,
                            WaveSynth::Detune2,
                            WaveSynth::WaveForm1,
                            WaveSynth::WaveForm2,
                            WaveSynth::Pan1,
                            WaveSynth::Pan2,
                            WaveSynth::Mix,
                            WaveSynth::EnableSecondOscillator,
                            WaveSynth::PulseWidth1,
                            WaveSynth::PulseWidth2,
                            WaveSynth::HardSync };

// Fractions are cut toward zero, so 3.9 selects waveform 3. NaN and infinity give 0, and the
// limits keep the cast within an int.
int waveSynthTruncated (float v) noexcept
{
    return std::isfinite (v) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, v) : 0;
}

// Widths are held to 0 to 1, so 1.4 becomes 1; NaN and infinity become 0.5, the attribute's
// default.
double limitedWidth (float v) noexcept
{
    return std::isfinite (v) ? juce::jlimit (0.0, 1.0, (double) v) : 0.5;
}

// Gives a neutral factor of 1 when there is no host.
double waveSynthGlobalPitchFactorOf (ModulatorSynth& s)
{
    auto* host = s.getModuleHost();
    return host != nullptr ? host->getScriptedEngineSettings().getGlobalPitchFactor() : 1.0;
}

// Uses floor so that negative input also lands in 0 to 1: 2.25 gives 0.25 and -0.25 gives 0.75. A
// value that is not finite gives phase 0.
double fraction (double x) noexcept
{
    return std::isfinite (x) ? x - std::floor (x) : 0.0;
}
} // namespace

WaveSynth::WaveSynth (ModuleHost* mc, const juce::String& id, int numVoices) : ModulatorSynth (mc, id, numVoices)
{
    using Holder = ModulatorChain::BufferedChain;
    mixHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Mix Modulation", Holder::Ordinary, Modulation::CombinedMode });
    osc2PitchHolder = std::make_unique<Holder> (
        Holder::Setup{ this, "Osc2 Pitch Modulation", Holder::Ordinary, Modulation::PitchMode });

    // The voices handle both outcomes: per-sample values when a holder gives a read pointer, or
    // one constant for the block when that pointer is null.
    for (auto* h : { mixHolder.get(), osc2PitchHolder.get() })
        h->setDetectConstantBlocks (true);

    // The mix stage turns the values into 1 - m in place, so every voice needs its own copy.
    mixHolder->setClampToUnitRange (true);
    mixHolder->disableBufferSharing();

    mixChain = mixHolder->getChain();
    osc2PitchChain = osc2PitchHolder->getChain();
    mixChain->setColour (juce::Colour (0xff4d54b3));
    // The chain's base value has to match the Mix attribute from the start; applyAttribute later
    // updates both together.
    mixChain->setBaseValue (mix);

    // Spreads 0 to 1 over -1 to 1, so 0.5 ends up on the zero line.
    setWaveformValueTransform ([] (float v) { return 2.0f * v - 1.0f; });

    for (const auto* name : waveSynthOwnIds)
        parameterNames.add (name);

    updateNumAttributes();

    LfoModulator::getSharedTables();
    editorStateIdentifiers.add ("MixChainShown");

    for (int i = 0; i < numVoices; ++i)
        addVoice (new WaveSynthVoice (this));

    addSound (new WaveSound());
}

WaveSynth::~WaveSynth()
{
    // The voices read the chains' buffers: stop them before the chains go.
    deleteAllVoices();
}

// Attributes -----------------------------------------------------------------------------------

float WaveSynth::getAttribute (int index) const
{
    switch (index)
    {
    case OctaveTranspose1:
        return (float) octaveTranspose1;
    case OctaveTranspose2:
        return (float) octaveTranspose2;
    case WaveForm1:
        return (float) waveForm1;
    case WaveForm2:
        return (float) waveForm2;
    case Detune1:
        return detune1;
    case Detune2:
        return detune2;
    case Pan1:
        return pan1.load();
    case Pan2:
        return pan2.load();
    case Mix:
        return mix;
    case EnableSecondOscillator:
        return enableSecondOscillator.load() ? 1.0f : 0.0f;
    case PulseWidth1:
        return (float) pulseWidth1.load();
    case PulseWidth2:
        return (float) pulseWidth2.load();
    case HardSync:
        return hardSync.load() ? 1.0f : 0.0f;
    case SemiTones1:
        return (float) semiTones1;
    case SemiTones2:
        return (float) semiTones2;
    default:
        if (index < 0)
            return 0.0f;

        // Lower indices belong to the base class, and an index past the last own attribute gives
        // -1.
        return index < OctaveTranspose1 ? ModulatorSynth::getAttribute (index) : -1.0f;
    }
}

float WaveSynth::getDefaultValue (int index) const
{
    switch (index)
    {
    case WaveForm1:
    case WaveForm2:
        // Waveform 3 is the sawtooth, see kitWaveformFor.
        return 3.0f;
    case Mix:
    case PulseWidth1:
    case PulseWidth2:
        return 0.5f;
    case EnableSecondOscillator:
        return 1.0f;
    case HardSync:
        return -1.0f;
    default:
        if (index < 0)
            return 0.0f;

        if (index < OctaveTranspose1)
            return getAttribute (index);

        // Own attributes without a case above, such as the pans, detunes and transpositions,
        // default to 0.
        return index < numWaveSynthParameters ? 0.0f : -1.0f;
    }
}

// Stores the value first and refreshes afterwards, since the refresh methods read the members
// back. Pans, mix and the two switches need no push to the voices, which ask the synth for them.
void WaveSynth::applyAttribute (int index, float value)
{
    switch (index)
    {
    case OctaveTranspose1:
        octaveTranspose1 = waveSynthTruncated (value);
        refreshFrequencyRatio (0);
        break;
    case Detune1:
        detune1 = value;
        refreshFrequencyRatio (0);
        break;
    case SemiTones1:
        semiTones1 = waveSynthTruncated (value);
        refreshFrequencyRatio (0);
        break;
    case OctaveTranspose2:
        octaveTranspose2 = waveSynthTruncated (value);
        refreshFrequencyRatio (1);
        break;
    case Detune2:
        detune2 = value;
        refreshFrequencyRatio (1);
        break;
    case SemiTones2:
        semiTones2 = waveSynthTruncated (value);
        refreshFrequencyRatio (1);
        break;
    case WaveForm1:
        waveForm1 = waveSynthTruncated (value);
        refreshWaveform (0);
        break;
    case WaveForm2:
        waveForm2 = waveSynthTruncated (value);
        refreshWaveform (1);
        break;
    case Pan1:
        pan1.store (value);
        break;
    case Pan2:
        pan2.store (value);
        break;
    case Mix:
        mix = value;
        // The voices use the chain's value while the chain is active and the attribute otherwise,
        // so both have to change together or the balance would jump when modulation is switched
        // on.
        mixChain->setBaseValue (value);
        break;
    case EnableSecondOscillator:
        // Takes effect with the next note, as a voice reads the switch in startNote.
        enableSecondOscillator.store (value > 0.5f);
        break;
    case HardSync:
        hardSync.store (value > 0.5f);
        break;
    case PulseWidth1:
        pulseWidth1.store (limitedWidth (value));
        refreshPulseWidth (0);
        break;
    case PulseWidth2:
        pulseWidth2.store (limitedWidth (value));
        refreshPulseWidth (1);
        break;
    default:
        if (index >= 0 && index < OctaveTranspose1)
            ModulatorSynth::applyAttribute (index, value);

        break;
    }
}

// Adds octaves, semitones and cents in the exponent: one octave with a detune of 100 gives
// 2^(13/12), about 2.119. A transposition high enough to overflow to infinity, or a NaN detune,
// gives 1. Any oscillator index other than 0 selects the second.
double WaveSynth::getFrequencyRatio (int oscillator) const noexcept
{
    const bool first = oscillator == 0;
    const double semitones = first ? semiTones1 : semiTones2;
    const double octaves = first ? octaveTranspose1 : octaveTranspose2;
    const double cents = first ? detune1 : detune2;
    const double r = std::pow (2.0, semitones / 12.0 + octaves + cents / 1200.0);
    return std::isfinite (r) ? r : 1.0;
}

// The voice list is fixed after construction; ratios, waveforms and pulse widths are single
// atomic values in each voice, so no lock is needed to hand them over.
void WaveSynth::refreshFrequencyRatio (int oscillator)
{
    const double r = getFrequencyRatio (oscillator);

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<WaveSynthVoice*> (getVoice (i)))
            v->setFrequencyRatio (oscillator, r);
}

// A number outside 1 to 9 leaves the voices on their previous waveform, since setKitWaveform
// ignores it.
void WaveSynth::refreshWaveform (int oscillator)
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<WaveSynthVoice*> (getVoice (i)))
            v->setKitWaveform (getWaveForm (oscillator), oscillator);

    triggerWaveformUpdate();
}

void WaveSynth::refreshPulseWidth (int oscillator)
{
    const double w = getPulseWidth (oscillator);

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<WaveSynthVoice*> (getVoice (i)))
            v->getOscillator (oscillator).setPulseWidth (w);
}

// Attribute values count from 1: 1 is the sine, 4 the rectangle and 9 the variable trapezoid.
// Values such as 0 or 10 give -1, which callers must check before using the result as a waveform.
int WaveSynth::kitWaveformFor (int value) noexcept
{
    using W = mf::PolyBLEP;
    static constexpr int kit[] = { W::Sine,           W::Triangle,       W::Sawtooth,
                                   W::Rectangle,      W::WhiteNoise,     W::TriangularPulse,
                                   W::ModifiedSquare, W::TrapezoidFixed, W::TrapezoidVariable };
    return value >= 1 && value <= 9 ? kit[value - 1] : -1;
}

// An equal-power pan scaled so that the centre has a gain of 1 on both sides; the squares of the
// two gains add up to 2. Pan 50 gives an angle of 67.5 degrees, so about 0.54 left and 1.31 right,
// and pan 100 gives 0 and 1.41. Values beyond 100 either way are held there, and one that is not
// finite counts as centred.
void WaveSynth::panGains (float pan, float& left, float& right) noexcept
{
    left = right = 1.0f;

    if (pan == 0.0f || !std::isfinite (pan))
        return;

    const float x = juce::jlimit (-1.0f, 1.0f, pan / 100.0f);
    const float angle = (x + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
    left = std::cos (angle) * juce::MathConstants<float>::sqrt2;
    right = std::sin (angle) * juce::MathConstants<float>::sqrt2;
}

// Chains ----------------------------------------------------------------------------------------

Processor* WaveSynth::getChildProcessor (int index)
{
    // Forwards to the const overload so that the lookup exists once. The cast is valid because
    // this overload is called on a non-const synth.
    return const_cast<Processor*> (static_cast<const WaveSynth*> (this)->getChildProcessor (index));
}

const Processor* WaveSynth::getChildProcessor (int index) const
{
    if (index == MixModulation)
        return mixChain;

    if (index == Osc2PitchModulation)
        return osc2PitchChain;

    return ModulatorSynth::getChildProcessor (index);
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction> WaveSynth::getChainOutputQuery (int index) const
{
    // Mix is the one attribute here with a chain output to show; the rest give null.
    if (index == Mix)
        return new ModulatorChain::GetModulationOutput<MixModulation>();

    return nullptr;
}

void WaveSynth::prepareToPlay (double newSampleRate, int blockSize)
{
    ModulatorSynth::prepareToPlay (newSampleRate, blockSize);

    // Stops before the chains and the scratch buffer are sized from an unset rate or an empty
    // block.
    if (newSampleRate == -1.0 || blockSize <= 0)
        return;

    mixHolder->prepareToPlay (newSampleRate, blockSize);
    osc2PitchHolder->prepareToPlay (newSampleRate, blockSize);

    // The scratch buffer only grows, so a smaller block size later keeps the longer one. mixAndPan
    // checks this length before it writes.
    if (tempBuffer.getNumSamples() < blockSize)
        tempBuffer.setSize (2, blockSize, true, true, true);

    tempBuffer.clear();
}

// Works out the part of both chains that the voices share. It covers the same range and has to run
// before the voices ask for their own values with calculateVoiceValues.
void WaveSynth::preVoiceRendering (int startSample, int numSamples)
{
    ModulatorSynth::preVoiceRendering (startSample, numSamples);
    mixHolder->calculateMonophonicValues (startSample, numSamples);
    osc2PitchHolder->calculateMonophonicValues (startSample, numSamples);
}

// Both chains need the events the base class gets, or their modulators would miss notes and
// controllers.
void WaveSynth::receiveEvent (const VezuEvent& e)
{
    ModulatorSynth::receiveEvent (e);
    mixHolder->handleVezuEvent (e);
    osc2PitchHolder->handleVezuEvent (e);
}

// The pitch chain is started even when the second oscillator is off, because the voice decides
// about that later, in startNote.
void WaveSynth::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);
    mixHolder->startVoice (voiceIndex);
    osc2PitchHolder->startVoice (voiceIndex);
}

// Display and state ------------------------------------------------------------------------------

void WaveSynth::getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation)
{
    const auto& t = LfoModulator::getSharedTables();
    normalisation = 1.0f;
    numValues = LfoModulator::tableSize;

    switch (getWaveForm (tableIndex == 1 ? 1 : 0))
    {
    case 1:
        data = t.sine.data();
        break;
    case 2:
    case 6:
        data = t.triangle.data();
        break;
    case 4:
    case 7:
        data = t.square.data();
        break;
    case 5:
        data = t.randomDisplay.data();
        break;
    case 3:
    case 8:
    case 9:
        data = t.saw.data();
        break;
    default:
        data = nullptr;
        numValues = 0;
        break;
    }
}

juce::ValueTree WaveSynth::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    for (int index : storedOrder)
        v.setProperty (getIdentifierForParameterIndex (index), (double) getAttribute (index), nullptr);

    return v;
}

// Goes through applyAttribute so that the voices and the mix chain receive the restored values as
// well. A property absent from the tree is applied as 0, which for a waveform leaves the voices'
// oscillators on the one they had.
void WaveSynth::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);

    for (int index : storedOrder)
        applyAttribute (index, (float) (double) v.getProperty (getIdentifierForParameterIndex (index), 0.0));
}

// Voice ----------------------------------------------------------------------------------------

WaveSynthVoice::WaveSynthVoice (WaveSynth* owner) : ModulatorSynthVoice (owner), synth (*owner)
{
    // Changes are pushed only when an attribute is applied, so a new voice fetches the current
    // tuning, waveforms and widths itself.
    for (int o = 0; o < 2; ++o)
    {
        setFrequencyRatio (o, owner->getFrequencyRatio (o));
        setKitWaveform (owner->getWaveForm (o), o);
        getOscillator (o).setPulseWidth (owner->getPulseWidth (o));
    }
}

void WaveSynthVoice::setKitWaveform (int value, int oscillator) noexcept
{
    if (const int kit = WaveSynth::kitWaveformFor (value); kit >= 0)
        getOscillator (oscillator).setWaveform (kit);
}

void WaveSynthVoice::prepareToPlay (double sampleRate, int blockSize)
{
    // Increments are in cycles per sample, so they shrink as the rate grows: 440 Hz is about
    // 0.00998 at 44100 Hz and 0.00499 at 88200 Hz. The old rate must be read before setSampleRate
    // replaces it, and the guard keeps a rate of 0 out of the division.
    if (sampleRate > 0.0)
    {
        for (auto* o : { &osc1, &osc2 })
        {
            // A sounding note keeps its pitch.
            const double inc = o->getBaseIncrement() * o->getSampleRate() / sampleRate;
            o->setBaseIncrement (inc);
            o->setIncrement (inc);
            o->setSampleRate (sampleRate);
        }
    }

    ModulatorSynthVoice::prepareToPlay (sampleRate, blockSize);
}

void WaveSynthVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);

    // Held for the whole note. Switching the second oscillator on halfway would otherwise sound
    // one whose increment and phase were not set for this note.
    secondOscillatorActive = synth.isSecondOscillatorEnabled();

    const double hz = 440.0 *
                      std::pow (2.0, (double) (midiNoteNumber + getCurrentEvent().getTransposeAmount() - 69) / 12.0) *
                      waveSynthGlobalPitchFactorOf (synth);
    // The note's pitch sits in the oscillators' base increments, so here uptimeDelta is just a
    // factor on top of them and starts at 1.
    uptimeDelta = 1.0;

    const double offset = (double) getCurrentEvent().getStartOffset();

    for (int o = 0; o < (secondOscillatorActive ? 2 : 1); ++o)
    {
        auto& osc = getOscillator (o);
        const double ratio = (o == 0 ? freqRatio1 : freqRatio2).load (std::memory_order_relaxed);
        // Cycles per sample; a rate that is not positive gives a standing oscillator instead of a
        // division by zero.
        const double inc = osc.getSampleRate() > 0.0 ? hz * ratio / osc.getSampleRate() : 0.0;
        osc.setBaseIncrement (inc);
        osc.setIncrement (inc);

        // Where the oscillator would be after the samples the start was moved by: offset samples
        // of inc cycles each. The offset over the rate over the increment has no unit of cycles
        // and would start the note at an unrelated phase.
        osc.setPhase (fraction (offset * inc));
    }
}

// Leaves the first oscillator in the left channel and the second in the right, still unmixed.
// Increments are set once per block when no pitch value varies, and for each sample otherwise.
void WaveSynthVoice::renderOscillators (int startSample, int numSamples) noexcept
{
    const int index = getVoiceIndex();
    auto& pitchHolder = synth.getOsc2PitchHolder();

    if (secondOscillatorActive)
        pitchHolder.calculateVoiceValues (index, startSample, numSamples);

    const float* pitch = synth.getPitchValuesForVoice();
    // Null with the second oscillator active means its chain is constant over the block, and c2
    // carries the value instead.
    const float* pitch2 = secondOscillatorActive ? pitchHolder.getReadPointer (0) : nullptr;
    const double c2 = secondOscillatorActive ? (double) pitchHolder.getConstantValue() : 1.0;
    const double u = (double) (float) uptimeDelta;
    const bool sync = synth.isHardSyncOn();

    float* left = voiceBuffer.getWritePointer (0, startSample);
    float* right = voiceBuffer.getWritePointer (1, startSample);
    const bool perSample = pitch != nullptr || pitch2 != nullptr;

    if (!perSample)
    {
        osc1.setIncrement (u * osc1.getBaseIncrement());

        if (secondOscillatorActive)
            osc2.setIncrement (u * c2 * osc2.getBaseIncrement());
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (perSample)
        {
            const double f1 = pitch != nullptr ? u * (double) pitch[startSample + i] : u;
            osc1.setIncrement (f1 * osc1.getBaseIncrement());

            if (secondOscillatorActive)
            {
                // Builds on f1, so the voice's pitch modulation moves both oscillators while the
                // second chain moves just this one: factors of 2 and 1.5 give 2 for the first and
                // 3 for the second.
                const double f2 = f1 * (pitch2 != nullptr ? (double) pitch2[startSample + i] : c2);
                osc2.setIncrement (f2 * osc2.getBaseIncrement());
            }
        }

        left[i] = osc1.getValue();

        if (!secondOscillatorActive)
        {
            // With one oscillator mixAndPan is not run, so both channels are filled here.
            right[i] = left[i];
            osc1.advance();
            continue;
        }

        right[i] = osc2.getValue();
        osc2.advance();

        // A phase lower than before the step means the first oscillator has wrapped: 0.98 plus
        // 0.05 becomes 0.03. The second has already been advanced, so resetting it here makes its
        // next sample start exactly at phase 0.
        const double before = osc1.getPhase();
        osc1.advance();

        if (sync && osc1.getPhase() < before)
            osc2.setPhase (0.0);
    }
}

void WaveSynthVoice::mixAndPan (int startSample, int numSamples) noexcept
{
    auto& scratch = synth.getMixScratch();

    // Without enough scratch space the method returns before touching the voice buffer, which then
    // keeps one oscillator per channel.
    if (scratch.getNumSamples() < startSample + numSamples)
        return;

    auto& mixHolder = synth.getMixHolder();
    mixHolder.calculateVoiceValues (getVoiceIndex(), startSample, numSamples);

    float* s1 = scratch.getWritePointer (0, startSample);
    float* s2 = scratch.getWritePointer (1, startSample);
    float* left = voiceBuffer.getWritePointer (0, startSample);
    float* right = voiceBuffer.getWritePointer (1, startSample);

    // Both outputs are built from both oscillators, so the sources must be copied before the voice
    // buffer is overwritten.
    juce::FloatVectorOperations::copy (s1, left, numSamples);
    juce::FloatVectorOperations::copy (s2, right, numSamples);

    if (float* perSample = mixHolder.getReadPointer (0) != nullptr ? mixHolder.getWritePointer (startSample) : nullptr)
    {
        float* m = perSample;
        // The order matters, as one buffer serves both gains: the second oscillator takes m, then
        // m is turned into 1 - m in place for the first. With m = 0.25 they get 0.25 and 0.75.
        // Afterwards the holder's buffer no longer contains the mix values.
        juce::FloatVectorOperations::multiply (s2, m, numSamples);
        juce::FloatVectorOperations::multiply (m, -1.0f, numSamples);
        juce::FloatVectorOperations::add (m, 1.0f, numSamples);
        juce::FloatVectorOperations::multiply (s1, m, numSamples);
    }
    else
    {
        auto* chain = synth.getMixChain();
        // An inactive chain supplies no value of its own here, so the Mix attribute is used
        // directly.
        const float m = chain->isActive() ? mixHolder.getConstantValue() : synth.getAttribute (WaveSynth::Mix);
        juce::FloatVectorOperations::multiply (s2, m, numSamples);
        juce::FloatVectorOperations::multiply (s1, 1.0f - m, numSamples);
    }

    float l1, r1, l2, r2;
    WaveSynth::panGains (synth.getPan (0), l1, r1);
    WaveSynth::panGains (synth.getPan (1), l2, r2);

    // The first pair overwrites the voice buffer and the second adds to it. With a mix of 0.5 and
    // both pans centred, each side holds half of each oscillator.
    juce::FloatVectorOperations::multiply (left, s1, l1, numSamples);
    juce::FloatVectorOperations::multiply (right, s1, r1, numSamples);
    juce::FloatVectorOperations::addWithMultiply (left, s2, l2, numSamples);
    juce::FloatVectorOperations::addWithMultiply (right, s2, r2, numSamples);
}

// Gain comes first, while the channels still hold separate oscillators; the effects come last, so
// they work on the finished stereo signal. A voice with one oscillator skips the mix stage, so
// neither the mix value nor its pan affects it.
void WaveSynthVoice::calculateBlock (int startSample, int numSamples)
{
    renderOscillators (startSample, numSamples);
    applyGainModulation (synth.getVoiceGainValues(), synth.getConstantGainModValue(), startSample, numSamples);

    if (secondOscillatorActive)
        mixAndPan (startSample, numSamples);

    if (auto* fx = synth.getEffectChain())
        fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

} // namespace vezu
