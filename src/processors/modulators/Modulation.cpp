/*
 * Carries a modulator's intensity from the thread that sets it to the block being processed, and
 * applies a block of control values to a target buffer. A new intensity is stored in an atomic,
 * and applyTimeModulation hands it to the smoother at the start of its work, so one block works
 * towards one target. prepareToModulate fixes the ramp length, and referToScratch must have
 * supplied memory before values are calculated or applied. Plotters are a side path that a block
 * may skip without changing the sound.
 */
#include "processors/modulators/Modulation.h"

#include "processors/core/Processor.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/realtime/BlockSplitter.h"

#include <cmath>

namespace vezu
{

// Pitch starts at intensity 0, which gives the factor 2^0 = 1. The smoother starts at 0 in every
// mode, so a gain modulation prepared with a ramp fades in from 0 to its intensity of 1.
Modulation::Modulation (int m)
    : mode (m), intensity (m == PitchMode ? 0.0f : 1.0f), bipolar (m == PitchMode || m == PanMode)
{
    modeBroadcaster.sendMessage (juce::dontSendNotification, m);
    intensitySmoother.setCurrentAndTargetValue (0.0f);
}

Modulation::~Modulation() = default;

void Modulation::setMode (int newMode, juce::NotificationType n)
{
    mode.store (newMode);
    modeBroadcaster.sendMessage (n, newMode);
}

void Modulation::setIntensity (float newIntensity)
{
    intensity.store (newIntensity);

    // Displays only ever hear of it later, whatever thread set it.
    intensityBroadcaster.sendMessage (juce::sendNotificationAsync, newIntensity);
}

void Modulation::setIntensityRampLength (int numSamples) noexcept
{
    rampLength = juce::jmax (0, numSamples);
    // The current value is saved because reset() jumps to the old target. Restoring it lets a ramp
    // that was cut off by a new prepare go on without a step.
    const float current = intensitySmoother.getCurrentValue();
    intensitySmoother.reset (rampLength);
    intensitySmoother.setCurrentAndTargetValue (current);

    if (rampLength == 0)
        intensitySmoother.setCurrentAndTargetValue (getIntensity());
    else
        intensitySmoother.setTargetValue (getIntensity());
}

void Modulation::updateIntensityTarget() noexcept
{
    const float x = getIntensity();

    // A NaN never equals the target, so it is taken up like any other change.
    if (!(x == intensitySmoother.getTargetValue()))
    {
        if (rampLength > 0)
            intensitySmoother.setTargetValue (x);
        else
            intensitySmoother.setCurrentAndTargetValue (x);
    }
}

namespace
{
// Attaching and detaching plotters is rare and on the message thread; the audio thread only
// try-reads, so it skips a block while a plotter is exchanged instead of writing into one that
// is going away.
SimpleReadWriteLock& getPlotterLock()
{
    // One lock serves all modulations, so exchanging the plotter of one can make others skip a
    // block of plotting too.
    static SimpleReadWriteLock lock;
    return lock;
}
} // namespace

void Modulation::setPlotter (ModulationPlotter* p)
{
    {
        const SimpleReadWriteLock::ScopedWriteLock sl (getPlotterLock());
        plotter = p;
    }

    // The plotter is told its mode and text function after the write lock is released, which keeps
    // these virtual calls from holding up readers.
    if (p != nullptr)
    {
        p->setModulationMode (getMode());

        if (auto f = getPlotterValueText())
            p->setValueToTextFunction (std::move (f));
    }
}

void Modulation::pushPlotterValues (const float* values, int startSample, int numSamples)
{
    if (numSamples <= 0 || !shouldUpdatePlotter())
        return;

    const SimpleReadWriteLock::ScopedTryReadLock sl (getPlotterLock());

    if (!sl.holdsLock())
        return;

    if (auto* p = plotter.get())
    {
        if (auto* rb = p->getPlotterRingBuffer())
        {
            const float* data[1] = { values + startSample };
            rb->write (data, 1, numSamples);
        }
    }
}

//==============================================================================
void TimeModulation::prepareToModulate (double sampleRate)
{
    modulationSampleRate = sampleRate;
    // At 48000 Hz the ramp takes 2400 samples.
    setIntensityRampLength ((int) std::floor (sampleRate * 0.05));
}

bool TimeModulation::isInitialised()
{
    auto* p = getModulatorProcessor();
    return p != nullptr && p->getSampleRate() != -1.0;
}

void TimeModulation::referToScratch (float* scratch, int length) noexcept
{
    // The buffer copies the pointer out of this local array but not the samples, so the scratch
    // memory has to outlive its use here.
    float* channels[1] = { scratch };
    internalBuffer.setDataToReferTo (channels, 1, length);
}

void TimeModulation::applyTimeModulation (float* target, int startSample, int numSamples) noexcept
{
    if (numSamples <= 0 || internalBuffer.getNumChannels() == 0)
        return;

    internalBuffer.setNotClear();
    // Taken up before the mode is checked, so a mode without a kernel still follows the target,
    // though a running ramp does not advance in it.
    updateIntensityTarget();

    const int m = getMode();

    if (m < GainMode || m > OffsetMode)
        return;

    float* r = internalBuffer.getWritePointer (0) + startSample;
    float* t = target + startSample;

    if (!intensitySmoother.isSmoothing())
    {
        applyMode (m, r, t, intensitySmoother.getTargetValue(), nullptr, numSamples);
        return;
    }

    // A running ramp: the smoother's next values, one per sample, in chunks of a stack array.
    constexpr int chunk = 256;
    float ramp[chunk];

    BlockSplitter::forEachPiece (numSamples, chunk,
                                 [&] (int done, int n)
                                 {
                                     // The chunk is computed from the steps left. With current 0,
                                     // target 1, 4 steps left and n = 6, the ramp reads 0.25, 0.5,
                                     // 0.75, 1, 1, 1.
                                     const int left = intensitySmoother.getNumStepsLeft();
                                     const float current = intensitySmoother.getCurrentValue();
                                     const float target = intensitySmoother.getTargetValue();
                                     const int numRamped = juce::jmin (n, left);
                                     const float step = left > 0 ? (target - current) / (float) left : 0.0f;

                                     for (int i = 0; i < numRamped; ++i)
                                         ramp[i] = current + step * (float) (i + 1);

                                     for (int i = numRamped; i < n; ++i)
                                         ramp[i] = target;

                                     // Moves the smoother past the values just computed, so that
                                     // the next chunk or block continues from there.
                                     intensitySmoother.skip (n);
                                     applyMode (m, r + done, t + done, 1.0f, ramp, n);
                                 });
}

//==============================================================================
void VoiceModulation::allNotesOff()
{
    for (int i = 0; i < numVoices; ++i)
        stopVoice (i);
}

} // namespace vezu
