/*
 * Passes a block in place through gate, compressor and limiter, skipping a stage whose switch is
 * off, except that a limiter just switched off runs one more block to fade out. Setters that
 * affect a make-up gain recompute it at once, so the audio path only loads a finished factor. For
 * a stage that runs, process() first calls beginBlock() to take up its settings, then steps
 * through the frames and carries the stage's display value from block to block in an atomic.
 */
#include "dsp/dynamics/DynamicsCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

namespace
{

// Applied once per frame, so the speed of the fall depends on the sample rate: half the value is
// left after about 6931 frames, which is 157 ms at 44.1 kHz.
constexpr double reductionDecay = 0.9999;

/** Runs a stage over the block and returns the display reduction value carried on from
    the one given. */
template <typename Stage>
float runStage (Stage& stage, float* left, float* right, int numSamples, float reduction) noexcept
{
    double held = reduction;
    // Held at 0.5, a frame gain of 0.8 gives 0.8, while one of 0.2 gives 0.49995.
    auto track = [&held] (double g) noexcept { held = g > held ? g : held * reductionDecay; };

    if (right == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double m = left[i];
            track (stage.processFrame (m));
            left[i] = static_cast<float> (m);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double l = left[i];
            double r = right[i];
            track (stage.processFrame (l, r));
            left[i] = static_cast<float> (l);
            right[i] = static_cast<float> (r);
        }
    }

    return static_cast<float> (held);
}

// Overload resolution prefers this plain function to the template, so the compressor gets the
// whole block in one call and reports its gains through the callback. The hold rule must stay the
// same as in the template.
float runStage (DynamicsCompressor& stage, float* left, float* right, int numSamples, float reduction) noexcept
{
    double held = reduction;
    stage.processBlock (left, right, numSamples,
                        [&held] (double g) noexcept { held = g > held ? g : held * reductionDecay; });
    return static_cast<float> (held);
}

// Decibels at or below -100 give a gain of 0, and 6 dB give about 2. Off is stored as a factor of
// 1.
float makeupGainFor (bool on, double decibels) noexcept
{
    return on ? juce::Decibels::decibelsToGain (static_cast<float> (decibels), -100.0f) : 1.0f;
}

void applyGain (float* left, float* right, int numSamples, float gain) noexcept
{
    juce::FloatVectorOperations::multiply (left, gain, numSamples);
    if (right != nullptr)
        juce::FloatVectorOperations::multiply (right, gain, numSamples);
}

} // namespace

void DynamicsCore::reset() noexcept
{
    gate.reset();
    compressor.reset();
    limiter.reset();
}

// The limiter's setSampleRate() sizes its delay memory and then resets itself again; the gate only
// notes the rate and works out its coefficients in its next beginBlock().
void DynamicsCore::prepare (double sampleRate)
{
    reset();

    gate.setSampleRate (sampleRate);
    compressor.setSampleRate (sampleRate);
    limiter.setSampleRate (sampleRate);
}

void DynamicsCore::setCompressorThreshold (double decibels) noexcept
{
    // The stage must hold the new threshold first, because updateMakeupGain() reads it back from
    // there.
    compressor.setThreshold (decibels);
    updateMakeupGain (MakeupStage::compressor);
}

void DynamicsCore::setCompressorRatio (double ratio) noexcept
{
    compressor.setRatio (ratio);
    updateMakeupGain (MakeupStage::compressor);
}

void DynamicsCore::setCompressorMakeup (bool shouldBeOn) noexcept
{
    // Stored before the update, which reads the switch to choose between the computed gain and 1.
    compressorMakeup.store (shouldBeOn);
    updateMakeupGain (MakeupStage::compressor);
}

void DynamicsCore::setLimiterEnabled (bool shouldBeOn) noexcept
{
    // The new state is stored before the switch is flagged, so a block that sees the flag
    // also sees the state it fades to.
    if (limiterEnabled.exchange (shouldBeOn) != shouldBeOn)
        limiterSwitched.store (true);
}

void DynamicsCore::setLimiterThreshold (double decibels) noexcept
{
    limiter.setThreshold (decibels);
    updateMakeupGain (MakeupStage::limiter);
}

void DynamicsCore::setLimiterMakeup (bool shouldBeOn) noexcept
{
    limiterMakeup.store (shouldBeOn);
    updateMakeupGain (MakeupStage::limiter);
}

// Works from the stored settings, so each setter can call it after its own store. The limiter
// gives back what its threshold takes away: -12 dB becomes +12 dB, a factor of about 3.98.
void DynamicsCore::updateMakeupGain (MakeupStage stage) noexcept
{
    if (stage == MakeupStage::compressor)
        compressorMakeupGain.store (
            makeupGainFor (compressorMakeup.load(),
                           DynamicsCompressor::makeupGainDecibels (compressor.getThreshold(), compressor.getRatio())));
    else
        limiterMakeupGain.store (
            makeupGainFor (limiterMakeup.load(), -DynamicsStage::usableDecibels (limiter.getThreshold())));
}

void DynamicsCore::process (float* left, float* right, int numSamples) noexcept
{
    // runStage() and applyGain() test only for null, so a doubled channel would otherwise be
    // processed and amplified twice.
    if (right == left)
        right = nullptr;

    if (gateEnabled.load())
    {
        // runStage() steps through frames only and does not look for changed settings.
        gate.beginBlock();
        gateReduction.store (runStage (gate, left, right, numSamples, gateReduction.load (std::memory_order_relaxed)),
                             std::memory_order_relaxed);
    }

    if (compressorEnabled.load())
    {
        compressor.beginBlock();
        compressorReduction.store (
            runStage (compressor, left, right, numSamples, compressorReduction.load (std::memory_order_relaxed)),
            std::memory_order_relaxed);

        // Applied ahead of the limiter, so a running limiter sees the raised level.
        if (compressorMakeup.load())
            applyGain (left, right, numSamples, compressorMakeupGain.load());
    }

    processLimiter (left, right, numSamples);
}

void DynamicsCore::process (juce::AudioBuffer<float>& view, int startSample, int numSamples) noexcept
{
    // An empty range returns before processLimiter(), so a pending limiter switch keeps its fade
    // for the next block with samples.
    if (view.getNumChannels() < 1 || numSamples <= 0)
        return;

    float* left = view.getWritePointer (0, startSample);
    float* right = view.getNumChannels() > 1 ? view.getWritePointer (1, startSample) : nullptr;
    process (left, right, numSamples);
}

void DynamicsCore::processLimiter (float* left, float* right, int numSamples) noexcept
{
    // The plain load spares the usual block an atomic write. The flag is taken before the state is
    // read, the reverse of the order in which setLimiterEnabled() writes them.
    const bool switched = limiterSwitched.load() && limiterSwitched.exchange (false);
    const bool on = limiterEnabled.load();

    if (!on && !switched)
        return;

    limiter.beginBlock();

    // Whatever the look-ahead still holds is from the last time the limiter ran.
    if (switched && on)
        limiter.reset();

    const float makeup = limiterMakeup.load() ? limiterMakeupGain.load() : 1.0f;
    float reduction = limiterReduction.load (std::memory_order_relaxed);

    if (!switched)
    {
        reduction = runStage (limiter, left, right, numSamples, reduction);
        if (makeup != 1.0f)
            applyGain (left, right, numSamples, makeup);
    }
    else
    {
        // Fade from dry to limited when switched on, back to dry when switched off. The dry
        // frame is taken before the limiter overwrites it, so no scratch block is needed.
        const double wetStart = on ? 0.0 : 1.0;
        // With 4 samples, switching on gives wet shares of 0, 0.25, 0.5 and 0.75, and the next
        // block runs fully wet; switching off gives 1, 0.75, 0.5 and 0.25.
        const double step = (1.0 - 2.0 * wetStart) / juce::jmax (1, numSamples);
        double held = reduction;

        for (int i = 0; i < numSamples; ++i)
        {
            const double wet = wetStart + step * i;
            const double dry = 1.0 - wet;
            double l = left[i];
            double r = right != nullptr ? right[i] : l;
            const double dryL = l;
            const double dryR = r;

            const double g = right != nullptr ? limiter.processFrame (l, r) : limiter.processFrame (l);
            held = g > held ? g : held * reductionDecay;

            // Make-up scales only the limited part, so the dry end of the fade keeps the input's
            // level.
            left[i] = static_cast<float> (l * makeup * wet + dryL * dry);
            if (right != nullptr)
                right[i] = static_cast<float> (r * makeup * wet + dryR * dry);
        }

        reduction = static_cast<float> (held);
    }

    limiterReduction.store (reduction, std::memory_order_relaxed);
}

} // namespace vezu
