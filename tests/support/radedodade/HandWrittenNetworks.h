// The DSP of the product's five networks written by hand: the same filter, oversampler, delay,
// gain, smoother and tanh code the networks run, called directly, with no containers, node
// wrappers or parameter objects. A test proves each one equal to its network; a benchmark
// measures what the network costs on top.

#pragma once

#include "radedodade/core/ParameterRange.h"
#include "radedodade/nodes/control/Smoothers.h"
#include "radedodade/nodes/core/FixDelay.h"
#include "radedodade/nodes/core/Gain.h"
#include "radedodade/nodes/core/Peak.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/filters/StateVariableEqSubType.h"
#include "dsp/utility/HalfBandOversampler.h"
#include "radedodade/nodes/filters/FilterNodeBase.h"
#include "runtime/math/FloatKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>

namespace radedodade::hand
{

using OnePole = filters::FilterNodeBase<vezu::MultiChannelFilter<vezu::SimpleOnePoleSubType>, 1>;
using SvfEq = filters::FilterNodeBase<vezu::MultiChannelFilter<vezu::StateVariableEqSubType>, 1>;

inline PrepareSpecs specsFor (double sampleRate, int blockSize, int factor = 1)
{
    PrepareSpecs s;
    s.sampleRate = sampleRate * factor;
    s.blockSize = blockSize * factor;
    s.numChannels = 2;
    return s;
}

inline ProcessDataDyn block (float** channels, int numSamples)
{
    ProcessDataDyn d;
    d.channels = channels;
    d.numSamples = numSamples;
    d.numChannels = 2;
    return d;
}

inline void applyTanh (float** channels, int numSamples)
{
    for (int c = 0; c < 2; ++c)
        vezu::FloatKernels::tanh (channels[c], numSamples);
}

inline void setFilter (OnePole& f, double hz, double mode)
{
    f.setFrequency (hz);
    f.setQ (1.0);
    f.setGain (0.0);
    f.setSmoothing (0.01);
    f.setMode (mode);
}

inline void setFilter (SvfEq& f, double hz, double q, double decibels, double mode)
{
    f.setFrequency (hz);
    f.setQ (q);
    f.setGain (decibels);
    f.setSmoothing (0.01);
    f.setMode (mode);
}

/** A control-rate linear ramp that sends its value into a gain's decibel range when it changes,
    as a smoothed parameter connected to a gain's "Gain" does. */
struct RampedGain
{
    RampedGain (double value, double milliseconds, double minDb, double maxDb, double resetDb = 0.0)
        : range (minDb, maxDb, 0.1)
    {
        ramp.smoothingTime = milliseconds;
        target = value;
        gain.setSmoothing (20.0);
        gain.setResetValue (resetDb);
        gain.setGain (range.convertFrom0to1 (value, false));
    }

    void prepare (double sampleRate, int blockSize)
    {
        ramp.prepare (specsFor (sampleRate, blockSize));
        gain.prepare (specsFor (sampleRate, blockSize));
    }

    void reset()
    {
        ramp.setVoices (target, -1);
        ramp.resetVoices (-1);
        sent = ramp.get();
        gain.setGain (range.convertFrom0to1 (sent, false));
        gain.reset();
    }

    void process (float** channels, int numSamples)
    {
        const float v = ramp.advance();

        if (!(v == sent))
        {
            sent = v;
            gain.setGain (range.convertFrom0to1 (v, false));
        }

        auto d = block (channels, numSamples);
        gain.process (d);
    }

    smoothers::linear_ramp<1> ramp;
    core::gain<1> gain;
    ParameterRange range;
    double target;
    float sent = 0.0f;
};

/** "UltraEqs": three state-variable bands (the soft bypasses are all on and pass straight). */
struct UltraEqs
{
    UltraEqs()
    {
        setFilter (low, 60.0, 0.7, 6.0, 2.0);
        setFilter (high, 6000.0, 0.7, 6.0, 3.0);
        setFilter (mid, 500.0, 0.6, -8.0, 4.0);
    }

    void prepare (double sampleRate, int blockSize)
    {
        for (auto* f : { &low, &high, &mid })
        {
            f->prepare (specsFor (sampleRate, blockSize));
            f->reset();
        }
    }

    void process (float** channels, int numSamples)
    {
        auto d = block (channels, numSamples);
        low.process (d);
        high.process (d);
        mid.process (d);
    }

    SvfEq low, high, mid;
};

/** "Preamp": ramped drive, a 4x oversampled shaper (high-pass, tanh, bias, tanh), a high-pass
    that takes out the bias's offset, a low-pass, the ramped level and a peak meter. */
struct Preamp
{
    Preamp()
    {
        setFilter (inputHighPass, 40.0, 1.0);
        setFilter (dcBlock, 20.0, 1.0);
        setFilter (toneLowPass, 8000.0, 0.0);
    }

    void prepare (double sampleRate, int blockSize)
    {
        drive.prepare (sampleRate, blockSize);
        oversampler = std::make_unique<vezu::HalfBandOversampler> (
            2, 2, vezu::HalfBandOversampler::FilterType::polyphaseIir, blockSize);
        inputHighPass.prepare (specsFor (sampleRate, blockSize, 4));
        dcBlock.prepare (specsFor (sampleRate, blockSize));
        toneLowPass.prepare (specsFor (sampleRate, blockSize));
        level.prepare (sampleRate, blockSize);
        meter.prepare (specsFor (sampleRate, blockSize));

        drive.reset();
        oversampler->reset();
        inputHighPass.reset();
        dcBlock.reset();
        toneLowPass.reset();
        level.reset();
        meter.reset();
    }

    void process (float** channels, int numSamples)
    {
        drive.process (channels, numSamples);

        auto* up = oversampler->processSamplesUp (channels, 2, numSamples);
        float* upChannels[] = { up[0], up[1] };
        const int upSamples = numSamples * oversampler->getFactor();
        auto ud = block (upChannels, upSamples);
        inputHighPass.process (ud);
        applyTanh (upChannels, upSamples);
        for (auto* c : upChannels)
            juce::FloatVectorOperations::add (c, 0.02f, upSamples);
        applyTanh (upChannels, upSamples);
        oversampler->processSamplesDown (channels, 2, numSamples);

        auto d = block (channels, numSamples);
        dcBlock.process (d);
        toneLowPass.process (d);
        level.process (channels, numSamples);
        meter.process (d);
    }

    RampedGain drive{ 0.5, 49.1, 0.0, 36.0 };
    // The level fades in from silence after a reset instead of starting at 0 dB.
    RampedGain level{ 0.5, 165.3, -36.0, 0.0, -100.0 };
    std::unique_ptr<vezu::HalfBandOversampler> oversampler;
    OnePole inputHighPass, dcBlock, toneLowPass;
    core::peak meter;
};

/** "PowerAmp": tanh at twice the rate. */
struct PowerAmp
{
    void prepare (double, int blockSize)
    {
        oversampler = std::make_unique<vezu::HalfBandOversampler> (
            2, 1, vezu::HalfBandOversampler::FilterType::polyphaseIir, blockSize);
        oversampler->reset();
    }

    void process (float** channels, int numSamples)
    {
        auto* up = oversampler->processSamplesUp (channels, 2, numSamples);
        float* upChannels[] = { up[0], up[1] };
        applyTanh (upChannels, numSamples * oversampler->getFactor());
        oversampler->processSamplesDown (channels, 2, numSamples);
    }

    std::unique_ptr<vezu::HalfBandOversampler> oversampler;
};

/** "CabMic": the mic distance as a fixed delay, then a low-pass. */
struct CabMic
{
    CabMic()
    {
        delay.setDelayTime (0.5);
        delay.setFadeTimeSamples (512.0);
        setFilter (lowPass, 9000.0, 0.0);
    }

    void prepare (double sampleRate, int blockSize)
    {
        delay.prepare (specsFor (sampleRate, blockSize));
        lowPass.prepare (specsFor (sampleRate, blockSize));
        delay.reset();
        lowPass.reset();
    }

    void process (float** channels, int numSamples)
    {
        auto d = block (channels, numSamples);
        delay.process (d);
        lowPass.process (d);
    }

    core::fix_delay delay;
    OnePole lowPass;
};

/** "Boost": +6 dB, then tanh. */
struct Boost
{
    Boost()
    {
        gain.setSmoothing (20.0);
        gain.setResetValue (0.0);
        gain.setGain (6.0);
    }

    void prepare (double sampleRate, int blockSize)
    {
        gain.prepare (specsFor (sampleRate, blockSize));
        gain.reset();
    }

    void process (float** channels, int numSamples)
    {
        auto d = block (channels, numSamples);
        gain.process (d);
        applyTanh (channels, numSamples);
    }

    core::gain<1> gain;
};

} // namespace radedodade::hand
