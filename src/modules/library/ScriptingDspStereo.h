// Stereo modules of the "core" script DSP library: a mid/side width control, a first-order
// allpass per channel and a pseudo-stereo widener built from both.
#pragma once

#include "modules/library/ScriptingDspModule.h"
#include "runtime/realtime/LinearRamp.h"

namespace vezu::ScriptingDsp
{

/** Width 1 leaves a stereo pair as it is, 0 makes it mono; other channel counts pass. */
class MidSideEncoder final : public NamedParameterModule
{
public:
    MidSideEncoder();

    void prepareToPlay (double, int) override {}
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int index) const override { return index == 0 ? width : 0.0f; }
    void setParameter (int index, float newValue) override;

private:
    float width = 1.0f;
};

/** y = s - c x, s = y c + x per channel, with c below 0.999. A stereo block ramps each
    coefficient to its new value over about 0.3 seconds of blocks; a mono block takes
    "DelayLeft" as it is. */
class Allpass final : public NamedParameterModule
{
public:
    enum Parameters
    {
        DelayLeft = 0,
        DelayRight,
        SmoothingTime,
        numParameters
    };

    static constexpr float rampSeconds = 0.3f;

    Allpass();

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int index) const override;
    void setParameter (int index, float newValue) override;

private:
    static void process (float* channel, int numSamples, float coefficient, float& state) noexcept;

    float values[2] = { 0.0f, 0.0f };
    LinearRamp<float> ramps[2];
    float states[2] = { 0.0f, 0.0f };
    double blocksPerSecond = 0.0;
};

/** Three slowly modulated allpass pairs decorrelate the channels ("PseudoStereoAmount"), then
    the mid/side encoder sets the width. Stereo blocks only. */
class StereoWidener final : public NamedParameterModule
{
public:
    enum Parameters
    {
        Width = 0,
        PseudoStereoAmount,
        numParameters
    };

    StereoWidener();

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int index) const override;
    void setParameter (int index, float newValue) override;

private:
    float width = 0.5f;
    float amount = 0.0f;
    float centres[6] = {};
    float depth = 0.0f;
    double sampleRate = 44100.0;
    double time = 0.0;
    Allpass allpasses[3];
    MidSideEncoder encoder;
};

} // namespace vezu::ScriptingDsp
