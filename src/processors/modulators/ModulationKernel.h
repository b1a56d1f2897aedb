// How a block of control values in 0 ... 1 is applied to the buffer a modulated module reads:
// one kernel per way of combining (gain around a scale centre, pitch as a base-2 factor,
// additive, copy) with a steady intensity or a per-sample intensity ramp.
//
// Audio thread; the kernels allocate nothing.
#pragma once

namespace vezu
{

class ModulationKernel
{
public:
    /** Bipolar maps a control value v to 2v - 1. */
    void setBipolar (bool shouldBeBipolar) noexcept { bipolar = shouldBeBipolar; }
    bool isBipolar() const noexcept { return bipolar; }

    /** The value around which the gain kernels scale the target. */
    void setScaleCentre (float c) noexcept { scaleCentre = c; }
    float getScaleCentre() const noexcept { return scaleCentre; }

    /** t = (x m + 1 - x) (t - c) + c; returns the last value written, 1 for an empty block. */
    float applyGain (const float* m, float* t, float x, int n) const noexcept;
    void applyGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** In place: m = m' x (m' the bipolar reading of m). */
    void scalePitch (float* m, float x, int n) const noexcept;
    void scalePitchRamped (float* m, float x, const float* r, int n) const noexcept;

    /** Scales m as pitch, turns it into 2^m and multiplies the target by it. */
    void applyPitch (float* m, float* t, float x, int n) const noexcept;
    void applyPitchRamped (float* m, float* t, float x, const float* r, int n) const noexcept;

    /** t += m' x. */
    void addModulation (const float* m, float* t, float x, int n) const noexcept;
    void addModulationRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** Bipolar: a plain copy of m; otherwise applyGain. */
    void applyCopyOrGain (const float* m, float* t, float x, int n) const noexcept;
    void applyCopyOrGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** t = x t + 1 - x, and with per-sample factors f: t = x f t + 1 - x f. */
    static void blendGain (float* t, float x, int n) noexcept;
    static void blendGainWithFactors (float* t, float x, const float* f, int n) noexcept;

    /** Mode 4: the per-sample form of addModulation; gives identical results. */
    void addModulationPerSample (const float* m, float* t, float x, int n) const noexcept;
    void addModulationPerSampleRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** Picks the kernel of a modulation mode (0 gain, 1 pitch, 2 and 4 additive, 3 copy or gain;
        others do nothing). A null ramp means a steady intensity x. m may be changed in place. */
    void applyMode (int mode, float* m, float* t, float x, const float* ramp, int n) const noexcept;

private:
    float mapped (float v) const noexcept { return bipolar ? 2.0f * v - 1.0f : v; }

    bool bipolar = false;
    float scaleCentre = 0.0f;
};

} // namespace vezu
