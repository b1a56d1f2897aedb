/*
 * Turns voice audio into shaped audio in pieces: applyEffect splits a render and processChunk
 * builds one gain per sample, drives the signal, runs the mode's curve, compensates the level and
 * filters out DC where needed. Attribute setters store into atomics, which the audio thread reads
 * once per piece, so a change takes effect at the next piece. Ramps, oversamplers and filters
 * belong to a voice, while the shapers and their two curve tables are shared by all voices.
 * prepareToPlay has to run with a valid sample rate before the first render, because it sizes the
 * oversamplers and sets up the ramps and filters. The message thread draws the same shapers into a
 * separate display buffer.
 */
#include "modules/effects/PolyshapeFX.h"
#include "runtime/realtime/BlockSplitter.h"

#include "modules/effects/EffectAttributeState.h"
#include "modules/effects/ShaperModes.h"
#include "processors/modulators/ModulationQueries.h"

#include <cmath>

namespace vezu
{

namespace
{
// Length of a drive glide after a change, 2205 samples at 44.1 kHz.
constexpr double polyshapeFXRampSeconds = 0.05;
// Bounds both the gain array on the stack in processChunk and the block size the oversamplers are
// prepared for, so no piece may be longer.
constexpr int chunkLength = VoiceEffectProcessor::chunkSize;

// 6 dB gives about 1.995. At -100 dB and below the result is exactly 0, and NaN lands there too
// because the comparison fails.
float polyshapeFXDecibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

// Truncates toward zero, so 2.9 becomes 2. NaN and huge values, whose conversion to int would be
// undefined, become -1, which getShaper answers with null.
int wholeNumber (float v) noexcept
{
    return std::abs (v) < 1.0e9f ? (int) v : -1;
}
} // namespace

namespace
{
// Used for both the mode names and the shapers, so that the two stay in step.
const std::initializer_list<int> polyshapeFXModes = { shaping::LinearMode,     shaping::AtanMode,
                                                      shaping::SinMode,        shaping::AsinhMode,
                                                      shaping::TanCosMode,     shaping::Chebichev1Mode,
                                                      shaping::Chebichev2Mode, shaping::Chebichev3Mode,
                                                      shaping::CurveMode,      shaping::AsymetricalCurveMode };
} // namespace

const juce::StringArray& PolyshapeFX::getModeNames()
{
    static const juce::StringArray names = shaping::getModeNames (shaping::numModes, polyshapeFXModes);
    return names;
}

PolyshapeFX::PolyshapeFX (ModuleHost* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor (mc, id, numVoices), ProcessorWithStaticExternalData (mc, 2, 0)
{
    using namespace shaping;

    for (const char* name : { "Drive", "Mode", "Oversampling", "Bias" })
        parameterNames.add (name);

    addModulationChain ("Drive Modulation", Modulation::GainMode);
    completeModulationChains();
    getBufferedChain (DriveModulation)->setDetectConstantBlocks (true);

    // applyEffect and startVoice check the voice index against this size, so a voice beyond it
    // passes unshaped.
    voices.resize ((size_t) juce::jlimit (0, maxVoices, numVoices));

    for (auto& v : voices)
    {
        // Two channels and two doubling stages, hence a factor of 2 x 2 = 4.
        v.oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false);
        v.dcFilter = std::make_unique<MultiChannelFilter<SimpleOnePoleSubType>>();
        // The smoother holds D - 1, so 0 stands for unity drive.
        v.drive.setCurrentAndTargetValue (0.0f);
    }

    // The callback builds just the two shapers that read this module's own tables and returns null
    // for the other modes.
    createShapers (shapers, shaping::numModes, polyshapeFXModes,
                   [this] (int m) -> ShaperBase*
                   {
                       if (m == shaping::CurveMode)
                           return new PolytableShaper (getCurveTable (0));

                       if (m == shaping::AsymetricalCurveMode)
                           return new PolytableAsymetricalShaper (getCurveTable (1));

                       return nullptr;
                   });

    polyUpdater.startTimer (50);
}

PolyshapeFX::~PolyshapeFX()
{
    polyUpdater.stopTimer();
}

SampleLookupTable* PolyshapeFX::getCurveTable (int index) const
{
    auto* self = const_cast<PolyshapeFX*> (this);
    return juce::isPositiveAndBelow (index, self->getNumDataObjects (DataType::Table))
               ? dynamic_cast<SampleLookupTable*> (self->getTable (index))
               : nullptr;
}

shaping::ShaperBase* PolyshapeFX::getShaper (int m) const noexcept
{
    // getUnchecked does no bounds check of its own, and the stored mode can be any whole number.
    return juce::isPositiveAndBelow (m, (int) shaping::numModes) ? shapers.getUnchecked (m) : nullptr;
}

float PolyshapeFX::getAttribute (int index) const
{
    switch (index)
    {
    case Drive:
    {
        const float d = driveGain.load();
        // A gain of 0 has no finite logarithm, so it reads as the -100 dB floor; 0.5 reads as
        // about -6.02 dB.
        return d > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (d)) : -100.0f;
    }
    case Mode:
        return (float) mode.load();
    case Oversampling:
        return oversampling.load() ? 1.0f : 0.0f;
    case Bias:
        return bias.load();
    default:
        return 0.0f;
    }
}

float PolyshapeFX::getDefaultValue (int index) const
{
    return (index == Drive || index == Mode) ? 1.0f : 0.0f;
}

float PolyshapeFX::getRestoreFallback (int index) const
{
    return index == Mode ? 1.0f : 0.0f;
}

void PolyshapeFX::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Drive:
        driveGain.store (polyshapeFXDecibelsToGain (value));
        break;
    case Mode:
        mode.store (wholeNumber (value));
        break;
    case Oversampling:
        oversampling.store (value > 0.5f);
        break;
    case Bias:
        bias.store (value);
        break;
    default:
        break;
    }
}

void PolyshapeFX::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceEffectProcessor::prepareToPlay (sampleRate, blockSize);

    // Written as a negation so that a NaN rate is turned away as well as zero and negative ones.
    if (!(sampleRate > 0.0))
        return;

    const float target = driveGain.load() - 1.0f;

    for (auto& v : voices)
    {
        v.drive.reset (sampleRate, polyshapeFXRampSeconds);
        // Jumps to the present drive, so playback does not open with a glide.
        v.drive.setCurrentAndTargetValue (target);

        // The voice renders at most one chunk at a time.
        v.oversampler->initProcessing ((size_t) chunkLength);
        v.oversampler->reset();

        v.dcFilter->setFrequency (dcFrequency);
        v.dcFilter->setSampleRate (sampleRate);
        v.dcFilter->setMode (1);
        v.dcFilter->setNumChannels (2);
        v.dcFilter->reset();
    }
}

void PolyshapeFX::startVoice (int voiceIndex, const VezuEvent& e)
{
    VoiceEffectProcessor::startVoice (voiceIndex, e);

    // A reused voice would otherwise begin its new note inside the ramp left over from the last
    // one.
    if (juce::isPositiveAndBelow (voiceIndex, (int) voices.size()))
        voices[(size_t) voiceIndex].drive.setCurrentAndTargetValue (driveGain.load (std::memory_order_relaxed) - 1.0f);
}

void PolyshapeFX::applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (!juce::isPositiveAndBelow (voiceIndex, (int) voices.size()) || b.getNumChannels() == 0 || numSamples <= 0)
        return;

    // With a bias even silent input can yield signal, so the buffer must not keep JUCE's clear
    // flag, which lets later calls skip its content.
    b.setNotClear();

    BlockSplitter::forEachPiece (numSamples, chunkLength,
                                 [&] (int done, int n) { processChunk (voiceIndex, b, startSample + done, n); });
}

// Works in place on at most chunkLength samples. The gains are computed once, before the channel
// loops, so the smoother advances once per sample however many channels there are.
void PolyshapeFX::processChunk (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int n) noexcept
{
    auto& voice = voices[(size_t) voiceIndex];
    const float d = driveGain.load (std::memory_order_relaxed) - 1.0f;

    // A new target ramps from the value reached so far, so a change in mid-glide makes no jump.
    if (voice.drive.getTargetValue() != d)
        voice.drive.setTargetValue (d);

    // G = 1 + (D - 1) m.
    float gains[chunkLength];
    const auto* chain = getBufferedChain (DriveModulation);

    // A null pointer means the chain has one value for the whole piece, which then fills the
    // array.
    if (const float* m = chain->getReadPointer (startSample))
        juce::FloatVectorOperations::copy (gains, m, n);
    else
        juce::FloatVectorOperations::fill (gains, chain->getConstantValue(), n);

    if (voice.drive.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            gains[i] *= voice.drive.getNextValue();
    }
    else
    {
        // Once the ramp has ended, current and target value are equal, so one multiplication
        // covers the piece.
        juce::FloatVectorOperations::multiply (gains, voice.drive.getTargetValue(), n);
    }

    // With D = 3 and m = 0.5 the array held 2 x 0.5 = 1 and now holds G = 2.
    juce::FloatVectorOperations::add (gains, 1.0f, n);

    // Read once, so that the drive formula, the curve and the filter decision agree within the
    // piece even if another thread changes the mode.
    const int m = mode.load (std::memory_order_relaxed);
    const float offset = bias.load (std::memory_order_relaxed);
    const int numChannels = juce::jmin (2, b.getNumChannels());
    float* channels[2] = { b.getWritePointer (0, startSample),
                           numChannels > 1 ? b.getWritePointer (1, startSample) : nullptr };

    for (int c = 0; c < numChannels; ++c)
    {
        float* x = channels[c];

        // For x = 0.5, G = 2 and a bias of 0.1, these two modes feed 1.1 to the curve, the others
        // 0.6 x 3 = 1.8.
        if (m == shaping::SinMode || m == shaping::TanCosMode)
        {
            for (int i = 0; i < n; ++i)
                x[i] = x[i] * gains[i] + offset;
        }
        else
        {
            for (int i = 0; i < n; ++i)
                x[i] = (x[i] + offset) * (gains[i] + 1.0f);
        }
    }

    // A mode without a shaper skips the curve, but the drive above and the compensation below
    // still apply.
    if (auto* shaper = getShaper (m))
    {
        if (oversampling.load (std::memory_order_relaxed))
        {
            // The block only refers to the channel pointers, so processSamplesDown writes the
            // result straight back into the buffer.
            juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) n);
            auto up = voice.oversampler->processSamplesUp (block);
            shaper->processBlock (up.getChannelPointer (0), numChannels > 1 ? up.getChannelPointer (1) : nullptr,
                                  (int) up.getNumSamples());
            voice.oversampler->processSamplesDown (block);
        }
        else
        {
            shaper->processBlock (channels[0], channels[1], n);
        }
    }

    // Uses the same per-sample G as the drive, so the level follows modulation and ramps: G = 10
    // divides by 1.3162, G = 0 by 1.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < n; ++i)
            channels[c][i] /= 1.0f + compensationFactor * gains[i];

    if (offset != 0.0f || m == shaping::AsymetricalCurveMode)
    {
        auto& filter = *voice.dcFilter;

        if (filter.getNumChannels() != numChannels)
            filter.setNumChannels (numChannels);

        FilterBlock block (b, startSample, n);
        filter.process (block);
    }
}

void PolyshapeFX::getWaveformTableValues (int, const float*& data, int& numValues, float& normalisation)
{
    const float d = driveGain.load();
    const auto* chain = getModulationChain (DriveModulation);
    // A chain without active members drives with 1, as the voices do.
    const float c = (chain != nullptr && chain->isActive()) ? chain->getDisplayValue() : 1.0f;
    const float a = 1.0f + (d - 1.0f) * c;
    const int m = mode.load();

    // Runs from -a at index 0 through 0 at index 256 to just below a at index 511.
    for (int i = 0; i < displaySize; ++i)
        displayCurve[(size_t) i] = ((float) i / (float) displaySize * 2.0f - 1.0f) * a;

    // The scratch array serves as the second channel; its content is not used afterwards.
    if (auto* s = getShaper (m))
        s->processBlock (displayCurve.data(), displayScratch.data(), displaySize);

    // The caller gets a pointer into a member array, which the next call overwrites.
    data = displayCurve.data();
    numValues = displaySize;
    normalisation =
        m == shaping::AtanMode ? 1.0f / std::atan (a) : (m == shaping::AsinhMode ? 1.0f / std::asinh (a) : 1.0f);
}

juce::ValueTree PolyshapeFX::exportAsValueTree() const
{
    auto v = VoiceEffectProcessor::exportAsValueTree();

    if (auto* t = getCurveTable (0))
        v.setProperty ("Curve", t->toBase64String(), nullptr);

    if (auto* t = getCurveTable (1))
        v.setProperty ("AsymetricalCurve", t->toBase64String(), nullptr);

    EffectAttributeState::exportAttributes (*this, v, { Drive, Mode, Oversampling });
    return v;
}

void PolyshapeFX::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceEffectProcessor::restoreFromValueTree (v);

    if (auto* t = getCurveTable (0))
        t->fromBase64String (v.getProperty ("Curve").toString());

    if (auto* t = getCurveTable (1))
        t->fromBase64String (v.getProperty ("AsymetricalCurve").toString());

    // Missing properties take getRestoreFallback instead of getDefaultValue, since the two differ
    // for the drive.
    EffectAttributeState::restoreAttributes (*this, v, { Drive, Mode, Oversampling },
                                             [this] (int i) { return getRestoreFallback (i); });
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
PolyshapeFX::getChainOutputQuery (int index) const
{
    if (index == Drive)
        return new ModulatorChain::GetModulationOutput<DriveModulation>();

    return nullptr;
}

} // namespace vezu
