/*
 * Runs each channel through a row of allpass stages and adds the result to the input, which gives
 * notches that move with the sweep position. Attributes are stored as atomics; processEffectRange
 * picks them up once per block, steps the two frequency ramps and gives both phasers the same
 * range and feedback. The samples then go through processStereo, or through processChannel for a
 * one-channel buffer, where the chain sets the allpass coefficient per sample or once per block.
 * prepareToPlay has to come first, since the phasers keep an empty range without a sample rate.
 */
#include "modules/effects/PhaseFX.h"

#include "modules/effects/EffectAttributeState.h"
#include "runtime/converters/ValueToTextConverter.h"

namespace vezu
{

namespace
{
constexpr float phaseFXDefaults[PhaseFX::numParameters] = { 400.0f, 1600.0f, 0.7f, 1.0f };
constexpr double rampSeconds = 0.05;
} // namespace

PhaseFX::PhaseFX (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    addModulationChain ("Phase Modulation", Modulation::CombinedMode);

    for (const char* name : { "Frequency1", "Frequency2", "Feedback", "Mix" })
        parameterNames.add (name);

    editorStateIdentifiers.add ("PhaseModulationChainShown");

    completeModulationChains();

    // The sweep position lives in 0 ... 1; a chain that barely moves is read as one value.
    auto* chain = getBufferedChain (PhaseModulation);
    chain->setClampToUnitRange (true);
    chain->setDetectConstantBlocks (true);

    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i].store (phaseFXDefaults[i]);

    // The function may be called after the effect is gone, so it holds a weak reference instead of
    // a plain pointer. With 400 and 1600 Hz a chain value of 0.5 reads as 1000 Hz, and without the
    // effect as 50%.
    textFunction = [self = juce::WeakReference<Processor> (this)] (float v) -> juce::String
    {
        if (auto* fx = dynamic_cast<PhaseFX*> (self.get()))
        {
            const float f1 = fx->getAttribute (Frequency1);
            const float f2 = fx->getAttribute (Frequency2);
            return ValueToTextConverter::frequencyToText ((double) ((f2 - f1) * v + f1));
        }

        return juce::String (juce::roundToInt (v * 100.0f)) + "%";
    };

    getModulationChain (0)->getModulatorHandler().setTableValueConverter (textFunction);
}

float PhaseFX::getAttribute (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? values[(size_t) index].load() : 1.0f;
}

float PhaseFX::getRestoreFallback (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? phaseFXDefaults[index] : 1.0f;
}

void PhaseFX::applyAttribute (int index, float value)
{
    if (!juce::isPositiveAndBelow (index, (int) numParameters))
        return;

    values[(size_t) index].store (value);

    // getAttribute returns the plain value while the audio thread reads this scaled copy: 0.7 runs
    // as 0.693. A value of 1 thus stays just below a loop gain of 1, at which the feedback would
    // no longer die away.
    if (index == Feedback)
        phaserFeedback.store (value * feedbackScale);
}

float PhaseFX::getCoefficient (float w) noexcept
{
    // Written so that NaN lands on 0 as well.
    w = w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
    // A w of 0 gives 1, 0.25 gives 0.6 and 1 gives 0, so a higher sweep frequency means a smaller
    // coefficient.
    return (1.0f - w) / (1.0f + w);
}

void PhaseFX::Phaser::setRange (float f1, float f2) noexcept
{
    // The rate is -1 until prepareToPlay sets it, and dividing by it would give a negative range.
    if (sampleRate <= 0.0)
        return;

    // At 48 kHz, 400 and 1600 Hz become about 0.017 and 0.067.
    const auto nyquist = (float) (sampleRate * 0.5);
    low = juce::jmin (f1, f2) / nyquist;
    high = juce::jmax (f1, f2) / nyquist;
}

// The last output goes with the stages: left standing, it would feed the old signal into the first
// sample after the clear.
void PhaseFX::Phaser::clear() noexcept
{
    state.fill (0.0f);
    lastOutput = 0.0f;
}

void PhaseFX::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    // The first test is negated so that a NaN rate is refused as well.
    if (!(sampleRate > 0.0) || sampleRate == preparedSampleRate || blockSize <= 0)
        return;

    preparedSampleRate = sampleRate;
    // The ramps step once per block, so their rate is in blocks per second: 48000 / 512 gives
    // 93.75, and 50 ms are about 4.7 blocks.
    rampRate = sampleRate / (double) blockSize;
    frequency1.setTargetAndRampLength (values[Frequency1].load(), rampRate, rampSeconds);
    frequency2.setTargetAndRampLength (values[Frequency2].load(), rampRate, rampSeconds);

    for (auto& p : phasers)
    {
        p.sampleRate = sampleRate;
        p.setRange (frequency1.getValue(), frequency2.getValue());
    }
}

void PhaseFX::clearAudioState() noexcept
{
    for (auto& p : phasers)
        p.clear();
}

// phaserProcess returns the input plus the last stage, so a mix of 1 still contains the input, and
// the notches come from that sum. At a mix of 0 the phaser runs on, which keeps its state current
// for the moment the mix rises.
void PhaseFX::processChannel (Phaser& p, float* samples, const float* positions, float position, int numSamples,
                              float mix) noexcept
{
    const float dry = 1.0f - mix;

    if (positions != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            p.setPhaserPosition (positions[i]);
            samples[i] = p.phaserProcess (samples[i]) * mix + samples[i] * dry;
        }

        return;
    }

    p.setPhaserPosition (position);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = p.phaserProcess (samples[i]) * mix + samples[i] * dry;
}

void PhaseFX::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (numSamples <= 0 || b.getNumChannels() == 0)
        return;

    // New targets start a ramp of the prepared length; the ramps step once per block.
    if (const float t = values[Frequency1].load (std::memory_order_relaxed); !(t == frequency1.getTarget()))
        frequency1.setTargetAndRampLength (t, rampRate, rampSeconds);

    // Only a changed value sets a new target, so a ramp under way isn't started again on every
    // block.
    if (const float t = values[Frequency2].load (std::memory_order_relaxed); !(t == frequency2.getTarget()))
        frequency2.setTargetAndRampLength (t, rampRate, rampSeconds);

    const float f1 = frequency1.advance();
    const float f2 = frequency2.advance();

    const float feedback = phaserFeedback.load (std::memory_order_relaxed);

    for (auto& p : phasers)
    {
        // Both phasers need the same range, because processStereo works out the coefficient on the
        // left one and copies it to the right.
        p.setRange (f1, f2);
        p.feedback = feedback;
    }

    b.setNotClear();

    const auto* chain = getBufferedChain (PhaseModulation);
    // The pointer is null when one value holds for the whole range. Per-sample values rely on the
    // clamp set in the constructor, while the single value is limited here.
    const float* positions = chain->getReadPointer (startSample);
    const float position = juce::jlimit (0.0f, 1.0f, chain->getConstantValue());
    const float mix = values[Mix].load (std::memory_order_relaxed);

    if (b.getNumChannels() == 1)
    {
        // A one-channel view has the left phaser only.
        processChannel (phasers[0], b.getWritePointer (0, startSample), positions, position, numSamples, mix);
        return;
    }

    // Channels past the second are left as they are.
    processStereo (b.getWritePointer (0, startSample), b.getWritePointer (1, startSample), positions, position,
                   numSamples, mix);
}

void PhaseFX::processStereo (float* left, float* right, const float* positions, float position, int numSamples,
                             float mix) noexcept
{
    // Both sides in one loop, so that their stages overlap; they share the coefficient.
    auto& l = phasers[0];
    auto& r = phasers[1];
    const float dry = 1.0f - mix;

    if (positions == nullptr)
    {
        // With one position for the block, the coefficient and its division are worked out once,
        // ahead of the loop.
        l.setPhaserPosition (position);
        r.a = l.a;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (positions != nullptr)
        {
            l.setPhaserPosition (positions[i]);
            r.a = l.a;
        }

        const float x = left[i], y = right[i];
        left[i] = l.phaserProcess (x) * mix + x * dry;
        right[i] = r.phaserProcess (y) * mix + y * dry;
    }
}

juce::ValueTree PhaseFX::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, { Frequency1, Frequency2, Feedback, Mix });
    return v;
}

void PhaseFX::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, { Frequency1, Frequency2, Feedback, Mix },
                                             [this] (int i) { return getRestoreFallback (i); });
}

} // namespace vezu
