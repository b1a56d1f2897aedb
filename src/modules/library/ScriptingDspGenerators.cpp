/*
 * Generates harmonics, noise or a sine sample by sample, from phases and gains that carry over
 * between blocks. Parameter calls set targets, and the sample loops step the ramps towards them,
 * so changes spread over many samples. Ramp lengths are counted in samples, so preparing with a
 * new rate recomputes them and puts running ramps at their targets. The harmonics overwrite their
 * output, the sine adds to it, and the noise does one or the other depending on the channel count.
 */
#include "modules/library/ScriptingDspGenerators.h"

#include <cmath>
#include <iterator>

namespace vezu::ScriptingDsp
{

namespace
{
const char* const noiseNames[] = { "Gain" };
const char* const sineNames[] = { "ResetPhase", "Frequency", "Phase", "Amplitude", "GlideTime" };
static_assert (std::size (sineNames) == SineGenerator::numParameters);

// Ramp lengths in seconds, as single-precision constants: 0.02 gives 881 samples at 44.1 kHz.
constexpr float shortRampSeconds = 0.02f;
constexpr float noiseRampSeconds = 0.2f;

// Whole samples; a negative, NaN or far too long time gives none.
int stepsFor (double sampleRate, float seconds) noexcept
{
    // Rounding down shows in the results: 0.02f lies just below 0.02, so 44100 Hz gives 881.99998
    // and thus 881, while 0.2f lies just above 0.2 and gives 8820.
    const auto n = std::floor (sampleRate * (double) seconds);
    // NaN fails the first comparison, and the upper bound keeps the cast within the int range.
    return n > 0.0 && n < 2147483647.0 ? (int) n : 0;
}
} // namespace

// AdditiveSynthesiser ----------------------------------------------------------------------------

AdditiveSynthesiser::AdditiveSynthesiser()
{
    // Per sample at every rate.
    for (auto& g : gains)
        g.setFactors (0.999f, 0.001f);
}

void AdditiveSynthesiser::prepareToPlay (double, int) {}

// Reports the target, not the gliding value, so a script reads back what it set at once.
float AdditiveSynthesiser::getParameter (int index) const
{
    return index >= 0 && index < numHarmonics ? gains[index].getTarget() : 0.0f;
}

void AdditiveSynthesiser::setParameter (int index, float newValue)
{
    if (index >= 0 && index < numHarmonics)
        gains[index].setTarget (newValue);
}

void AdditiveSynthesiser::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;

    auto* out = data[0];

    for (int i = 0; i < numSamples; ++i)
    {
        for (auto& g : gains)
            g.next();

        // The phase step is fixed per sample, so the pitch follows the sample rate: 0.03 radians
        // is about 210.6 Hz at 44.1 kHz and 229.2 Hz at 48 kHz.
        const auto phi = (float) phase;
        phase += phaseIncrement;

        float sum = 0.0f;

        // Harmonic k runs at k + 1 times the phase, so index 0 is the fundamental.
        for (int k = 0; k < numHarmonics; ++k)
            sum += gains[k].getCurrent() * std::sin ((float) (k + 1) * phi);

        out[i] = sum;
    }

    if (numChannels == 2)
        juce::FloatVectorOperations::copy (data[1], out, numSamples);
}

// NoiseGenerator ---------------------------------------------------------------------------------

NoiseGenerator::NoiseGenerator() : NamedParameterModule (noiseNames), rampSteps (stepsFor (44100.0, shortRampSeconds))
{
    random.setSeedRandomly();
    gain.setValueWithoutRamp (0.0f);
    gain.setTargetAndRampLength (1.0f, rampSteps, 1.0);
}

void NoiseGenerator::prepareToPlay (double sampleRate, int)
{
    rampSteps = stepsFor (sampleRate, noiseRampSeconds);
    // Read before the jump, so a ramp still under way, such as the first fade-in, ends at its
    // final value.
    const auto target = gain.getTarget();
    gain.setValueWithoutRamp (target);
    gain.setTargetAndRampLength (target, rampSteps, 1.0);
}

void NoiseGenerator::setParameter (int, float newValue)
{
    gain.setTargetAndRampLength (newValue, rampSteps, 1.0);
}

float NoiseGenerator::nextRandom() noexcept
{
    const auto r = random.nextFloat();
    // Keeps the draw below 1, so that 2r - 1 never reaches 1 and the upper end of the noise range
    // stays open.
    return r >= 1.0f ? 0.9999999f : r;
}

void NoiseGenerator::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        // One draw and one ramp step per sample: both channels of a stereo pair receive the same
        // noise.
        const float v = (2.0f * nextRandom() - 1.0f) * gain.advance();

        if (numChannels == 2)
        {
            data[0][i] += v;
            data[1][i] += v;
        }
        else
            data[0][i] = v;
    }
}

// SineGenerator ----------------------------------------------------------------------------------

SineGenerator::SineGenerator() : NamedParameterModule (sineNames)
{
    amplitude.setValueWithoutRamp (1.0f);
    increment.setValueWithoutRamp (getIncrementTarget());
}

// Radians per sample: 220 Hz at 44.1 kHz gives about 0.0313.
double SineGenerator::getIncrementTarget() const noexcept
{
    return (double) frequency / sampleRate * juce::MathConstants<double>::twoPi;
}

// Without a glide time the increment jumps even when a glide was allowed.
void SineGenerator::updateIncrement (bool jump) noexcept
{
    if (jump || glideSamples <= 0)
        increment.setValueWithoutRamp (getIncrementTarget());
    else
        increment.setTargetAndRampLength (getIncrementTarget(), glideSamples, 1.0);
}

void SineGenerator::setParameter (int index, float newValue)
{
    switch (index)
    {
    case ResetPhase:
        phase = 0.0;
        break;
    case Frequency:
        frequency = newValue;
        updateIncrement (false);
        break;
    case Phase:
        // Added only when the sine is evaluated, so the running phase is untouched and a change
        // shifts the wave at once, without a ramp.
        phaseOffset = newValue;
        break;
    case Amplitude:
        amplitude.setTargetAndRampLength (newValue, amplitudeSteps, 1.0);
        break;
    case GlideTime:
        glideTime = newValue;

        // Before the first prepare only the time is stored, and prepareToPlay converts it.
        // Afterwards a new time also ends a glide in progress by jumping to its target frequency.
        if (prepared)
        {
            glideSamples = stepsFor (sampleRate, glideTime);
            updateIncrement (true);
        }
        break;
    default:
        break;
    }
}

void SineGenerator::prepareToPlay (double newSampleRate, int)
{
    // The rate must be stored first, since the step counts and the increment below are derived
    // from it. The phase is left as it was.
    sampleRate = newSampleRate;
    prepared = true;
    amplitudeSteps = stepsFor (sampleRate, shortRampSeconds);
    amplitude.setValueWithoutRamp (amplitude.getTarget());
    updateIncrement (true);
    glideSamples = stepsFor (sampleRate, glideTime);
}

void SineGenerator::processBlock (float** data, int numChannels, int numSamples)
{
    if (numChannels < 1)
        return;

    const bool stereo = numChannels == 2;

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = amplitude.advance();
        const auto s = (float) std::sin (phase + phaseOffset) * a;
        data[0][i] += s;

        if (stereo)
            data[1][i] += s;

        // Only the step size glides while the phase keeps accumulating, so a frequency change
        // causes no jump in the waveform.
        phase += increment.advance();
    }

    if (stereo)
        juce::FloatVectorOperations::copy (data[1], data[0], numSamples);
}

} // namespace vezu::ScriptingDsp
