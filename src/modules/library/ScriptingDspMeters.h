// The level meter of the "core" script DSP library.
#pragma once

#include "modules/library/ScriptingDspModule.h"

namespace vezu::ScriptingDsp
{

/** Peak and RMS levels of channels 0 and 1 (parameters 5 to 8, read only); a level rises at
    once and falls by its decay factor per 512 samples at 44.1 kHz. The audio is not changed. */
class PeakMeter final : public NamedParameterModule
{
public:
    enum Parameters
    {
        EnablePeak = 0,
        EnableRMS,
        StereoMode,
        PeakDecayFactor,
        RMSDecayFactor,
        PeakLevelLeft,
        PeakLevelRight,
        RMSLevelLeft,
        RMSLevelRight,
        numParameters
    };

    /** 512 samples at 44.1 kHz, the block the decay factors are given for. */
    static constexpr double referenceBlockSeconds = 0.011609977324263039;

    PeakMeter();

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int index) const override;
    void setParameter (int index, float newValue) override;

private:
    void updateDecays() noexcept;
    static void follow (float& level, float value, float decay) noexcept;

    bool peakEnabled = true;
    bool rmsEnabled = false;
    bool stereoMode = true;
    float peakDecayFactor = 0.3f;
    float rmsDecayFactor = 0.5f;
    float peakLevels[2] = {};
    float rmsLevels[2] = {};
    double blockDuration = 0.0;
    float peakDecay = 0.0f;
    float rmsDecay = 0.0f;
};

} // namespace vezu::ScriptingDsp
