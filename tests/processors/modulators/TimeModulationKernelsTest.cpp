// The time modulation kernels and the modulator chain's block helpers.

#include "processors/modulators/ModulatorChain.h"
#include "processors/modulators/Modulation.h"

#include <gtest/gtest.h>
#include <vector>

namespace vezu
{
namespace
{

// The kernels read the bipolar flag and the scale origin of the modulation they belong to.
struct KernelModulation final : public TimeModulation
{
    // The base class wants a mode, but the tests call each kernel by name or by mode number, so
    // GainMode does not choose what runs.
    KernelModulation() : TimeModulation (Modulation::GainMode) {}

    Processor* getModulatorProcessor() override { return nullptr; }
    void calculateBlock (int, int) override {}
};

TEST (TimeModulationKernels, GainScalesTheDistanceFromTheCentre)
{
    KernelModulation tm;
    float m[3] = { 0.0f, 0.5f, 1.0f };

    float t[3] = { 2.0f, 2.0f, 2.0f };
    // With origin 0 the result is t * m: 2.0 * 0.5 gives 1.0, and the returned 2.0 equals the last
    // sample written.
    EXPECT_FLOAT_EQ (tm.applyGain (m, t, 1.0f, 3), 2.0f);
    EXPECT_FLOAT_EQ (t[0], 0.0f);
    EXPECT_FLOAT_EQ (t[1], 1.0f);

    float unchanged[3] = { 0.3f, 0.3f, 0.3f };
    // Intensity 0 has to cancel the modulation even where m is 0, which would otherwise silence
    // the sample.
    tm.applyGain (m, unchanged, 0.0f, 3);
    EXPECT_FLOAT_EQ (unchanged[0], 0.3f);

    tm.setScaleOrigin (0.5f);
    // A target already at the origin has no distance to scale, so even m = 0 leaves 0.5 instead of
    // pulling it to 0.
    float atCentre[3] = { 0.5f, 0.5f, 0.5f };
    tm.applyGain (m, atCentre, 1.0f, 3);
    EXPECT_FLOAT_EQ (atCentre[0], 0.5f);
    EXPECT_FLOAT_EQ (atCentre[2], 0.5f);

    // An empty block returns the neutral gain 1.0, not a value from t, which still holds 0, 1 and
    // 2.
    EXPECT_FLOAT_EQ (tm.applyGain (m, t, 1.0f, 0), 1.0f);
}

TEST (TimeModulationKernels, BipolarPitchGivesOctavesAroundTheMiddle)
{
    KernelModulation tm;
    tm.setBipolar (true);

    float m[3] = { 0.5f, 1.0f, 0.0f };
    float t[3] = { 1.0f, 1.0f, 1.0f };
    // Bipolar maps m to 2m - 1, and the factor is 2 to that power: 0.5 gives exactly 1, 1.0 gives
    // 2 and 0.0 gives 0.5.
    tm.applyPitch (m, t, 1.0f, 3);

    EXPECT_EQ (t[0], 1.0f);
    EXPECT_FLOAT_EQ (t[1], 2.0f);
    EXPECT_FLOAT_EQ (t[2], 0.5f);
}

TEST (TimeModulationKernels, BipolarCopyOverwritesTheTarget)
{
    KernelModulation tm;
    tm.setBipolar (true);
    tm.setScaleOrigin (0.3f);

    float m[2] = { 0.1f, 0.9f };
    float t[2] = { 5.0f, 5.0f };
    // Neither the old 5.0, the intensity 0.2 nor the origin 0.3 may leave a trace in the result.
    tm.applyCopyOrGain (m, t, 0.2f, 2);
    EXPECT_EQ (t[0], 0.1f);
    EXPECT_EQ (t[1], 0.9f);
}

TEST (TimeModulationKernels, BothAdditiveFormsAgreeWithTheFormulaForEveryBlockLength)
{
    for (bool bipolar : { false, true })
    {
        KernelModulation tm;
        tm.setBipolar (bipolar);

        // Lengths on both sides of 16 and 32 check whole groups of samples as well as leftovers;
        // at 0 the vectors have no elements to touch.
        for (int n : { 0, 1, 15, 16, 17, 33 })
        {
            std::vector<float> m ((size_t) n), r ((size_t) n), a ((size_t) n, 0.25f), b ((size_t) n, 0.25f);

            for (int i = 0; i < n; ++i)
            {
                // Values differ from sample to sample, so an index slip changes the sum.
                m[(size_t) i] = (float) i / 40.0f;
                r[(size_t) i] = 1.0f - (float) i / 50.0f;
            }

            // The ramped forms (intensity 1 with the ramp), then the steady ones (intensity 0.7).
            tm.applyMode (2, m.data(), a.data(), 0.7f, r.data(), n);
            tm.applyMode (4, m.data(), b.data(), 0.7f, r.data(), n);
            // A null ramp makes the intensity argument count. These calls add to what the ramped
            // ones left in a and b.
            tm.applyMode (2, m.data(), a.data(), 0.7f, nullptr, n);
            tm.applyMode (4, m.data(), b.data(), 0.7f, nullptr, n);

            for (int i = 0; i < n; ++i)
            {
                const float v = bipolar ? 2.0f * m[(size_t) i] - 1.0f : m[(size_t) i];
                EXPECT_EQ (a[(size_t) i], b[(size_t) i]) << n << " " << i;
                // For i = 10, unipolar: 0.25 + 0.25 * 0.8 + 0.25 * 0.7 = 0.625; bipolar, v is -0.5
                // and the sum is -0.5.
                EXPECT_FLOAT_EQ (a[(size_t) i], 0.25f + v * 1.0f * r[(size_t) i] + v * 0.7f) << n << " " << i;
            }
        }
    }
}

TEST (TimeModulationKernels, BlendsAndUnknownModes)
{
    float t[2] = { 0.0f, 1.0f };
    // The blend is 1 - intensity + intensity * t, so 0 rises to 0.5 while 1 stays put.
    TimeModulation::blendGain (t, 0.5f, 2);
    EXPECT_FLOAT_EQ (t[0], 0.5f);
    EXPECT_FLOAT_EQ (t[1], 1.0f);

    const float f[2] = { 0.0f, 1.0f };
    float u[2] = { 0.0f, 0.0f };
    // Here the factor sets the depth per sample: 0 gives the neutral 1, and 1 keeps the 0 in u.
    TimeModulation::blendGainWithFactors (u, 1.0f, f, 2);
    EXPECT_FLOAT_EQ (u[0], 1.0f);
    EXPECT_FLOAT_EQ (u[1], 0.0f);

    KernelModulation tm;
    float m[1] = { 0.2f }, v[1] = { 0.4f };
    // A mode without a kernel must leave the target as it was.
    tm.applyMode (5, m, v, 1.0f, nullptr, 1);
    EXPECT_EQ (v[0], 0.4f);
}

TEST (ModulatorChainHelpers, RampFillIsFlatForSmallStepsAndStopsOneStepShortOtherwise)
{
    float flat[3];
    // The target comes before the start value. A change of only 0.005 is skipped, and the whole
    // block takes the target.
    ModulatorChain::fillRamp (flat, 3, 0.505f, 0.5f);
    for (float v : flat)
        EXPECT_FLOAT_EQ (v, 0.505f);

    float ramp[4];
    // The step is (1.0 - 0.0) / 4 = 0.25. The target itself is not written, so a next block
    // starting at 1.0 repeats no sample.
    ModulatorChain::fillRamp (ramp, 4, 1.0f, 0.0f);
    const float expected[4] = { 0.0f, 0.25f, 0.5f, 0.75f };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (ramp[i], expected[i]);
}

} // namespace
} // namespace vezu
