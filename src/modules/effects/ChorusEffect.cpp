/*
 * Subtracts a delayed copy from the dry signal, with one delay line per channel but one phase and
 * one write index shared by both. Attribute changes land in atomic values, updateParameters()
 * turns them into increment, base delay, depth and feedback, and processEffectRange() loads that
 * set once per block. Lines, phase and last outputs are touched by the audio thread alone while it
 * renders, so setters request a phase restart through a flag. The increment depends on the sample
 * rate, which is why prepareToPlay() derives everything again.
 */
#include "modules/effects/ChorusEffect.h"

#include "modules/effects/EffectAttributeState.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr float startValues[ChorusEffect::numParameters] = { 0.3f, 0.43f, 0.3f, 1.0f };
constexpr int mask = ChorusEffect::lineLength - 1;

// The longest delay the interpolation can read inside the line. Written so that NaN gives 0.
inline float limitDelay (float d) noexcept
{
    // The interpolation also reads one sample beyond the whole delay. At 2046 that second read is
    // 2047 samples back, the oldest in the line; at 2047 it would wrap round to the sample just
    // written.
    constexpr float longest = (float) (ChorusEffect::lineLength - 2);
    return d > 0.0f ? (d < longest ? d : longest) : 0.0f;
}
} // namespace

ChorusEffect::ChorusEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    completeModulationChains();

    for (const char* name : { "Rate", "Width", "Feedback", "Delay" })
        parameterNames.add (name);

    // The chains sized the notification source before the names were there.
    updateNumAttributes();

    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i].store (startValues[i]);

    updateParameters();
}

ProcessorDocumentation* ChorusEffect::getDocumentation() const
{
    auto* d = new ProcessorDocumentation();
    d->addParameter ({ 0, "Rate", "Rate", "The rate of the chorus", {} });
    d->addParameter ({ 1, "Width", "Width", "The stereo width of the chorus", {} });
    d->addParameter ({ 2, "Feedback", "Feedback", "The feedback amount of the chorus", {} });
    d->addParameter ({ 3, "Delay", "Delay", "The delay amount of the chorus", {} });
    return d;
}

float ChorusEffect::getAttribute (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? values[(size_t) index].load() : 1.0f;
}

float ChorusEffect::getRestoreFallback (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? startValues[index] : 1.0f;
}

void ChorusEffect::applyAttribute (int index, float value)
{
    if (juce::isPositiveAndBelow (index, (int) numParameters))
        values[(size_t) index].store (value);

    if (index == Feedback)
        resetPhase.store (true);

    updateParameters();
}

void ChorusEffect::updateParameters() noexcept
{
    // Before the first prepareToPlay() no rate may be set, and the constructor already comes
    // through here; the fallback keeps the division finite.
    const double sampleRate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const float rate = values[Rate].load();
    const float width = values[Width].load();
    const float share = values[Delay].load();

    // Below 0.01 the LFO stands still, at its centre.
    if (rate < 0.01f)
    {
        increment.store (0.0f);
        resetPhase.store (true);
    }
    else
    {
        // The mapping is exponential: 0.3 gives 10^-1.1, about 0.08 Hz, and 1 gives 10 Hz. One
        // cycle takes the phase from -1 to 1, a span of 2, hence the factor 2 in the increment.
        const double rateHz = std::pow (10.0, 3.0 * (double) rate - 2.0);
        increment.store ((float) (2.0 * rateHz / sampleRate));
    }

    // Width acts squared: 0.43 gives about 370 samples. Delay then splits this range into a fixed
    // and a swept part whose sum is the range again; at 1 all of it is swept.
    const float range = width * width * maxRange;
    baseDelay.store (range - range * share);
    depth.store (range * share);
    // 0.5 means no feedback, 0 gives -0.95 and 1 gives 0.95, so within 0 ... 1 the loop gain stays
    // below 1.
    feedback.store (values[Feedback].load() * 1.9f - 0.95f);
}

ChorusEffect::Derived ChorusEffect::getDerivedValues() const noexcept
{
    return { increment.load(), baseDelay.load(), depth.load(), feedback.load() };
}

void ChorusEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);
    updateParameters();
}

// Phase and write index may stay where they are: a zeroed line reads the same from any position.
void ChorusEffect::clearAudioState() noexcept
{
    for (auto& l : lines)
        l.fill (0.0f);

    lastOutputs.fill (0.0f);
}

void ChorusEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    const int numChannels = juce::jmin (2, b.getNumChannels());

    if (numSamples <= 0 || numChannels == 0)
        return;

    if (resetPhase.exchange (false))
        phase = 0.0f;

    const auto d = getDerivedValues();
    const float dryLevel = 1.0f - wetLevel;
    float* channels[2] = { b.getWritePointer (0, startSample),
                           numChannels > 1 ? b.getWritePointer (1, startSample) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        phase += d.increment;

        if (phase > 1.0f)
            phase -= 2.0f;

        // The index runs backwards, so older samples lie at higher indexes and a delay is added to
        // it. The mask turns -1 into 2047, which works only for a power-of-two length.
        writeIndex = (writeIndex - 1) & mask;

        // The parabola is 0 at both ends of the phase and 1 in its middle, so the delay moves
        // between baseDelay and baseDelay + depth without a jump where the phase wraps.
        const float delay = limitDelay ((1.0f - phase * phase) * d.depth + d.baseDelay);
        const int whole = (int) delay;
        const float frac = delay - (float) whole;
        const int j = (writeIndex + whole) & mask;
        const int k = (j + 1) & mask;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& line = lines[(size_t) c];
            const float x = channels[c][i];
            // Written before the read below, so that a delay of 0 finds the current sample.
            line[(size_t) writeIndex] = d.feedback * lastOutputs[(size_t) c] + x;

            const float y = line[(size_t) j] + (line[(size_t) k] - line[(size_t) j]) * frac;
            lastOutputs[(size_t) c] = y;
            channels[c][i] = x * dryLevel - y * wetLevel;
        }
    }

    // Both memories go together, by the left one's level.
    if (!(std::abs (lastOutputs[0]) > 1.0e-10f))
        lastOutputs.fill (0.0f);
}

juce::ValueTree ChorusEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, { Rate, Width, Feedback, Delay });
    return v;
}

void ChorusEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, { Rate, Width, Feedback, Delay },
                                             [this] (int i) { return getRestoreFallback (i); });
}

} // namespace vezu
