// The repitch container: each block is resampled to n / factor samples (factor 0.5 ... 2), the
// children process the shorter or longer signal, and the result is resampled back to n, so
// that whatever the children do to pitch and time is scaled by the factor. One or two
// channels; other channel counts pass unchanged.
//
// The factor and the interpolation arrive as requests (atomics) that the audio thread takes up
// at the start of its next block: a change never waits for the audio thread nor makes it skip
// a block, also when a connection sets it on the audio thread inside the children.

#pragma once

#include "radedodade/core/NodeContainer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace radedodade
{

class RepitchNode : public SerialNode
{
public:
    /** The "Interpolation" values, as the container's own description numbers them (0 is
        cubic); the template instances' summary counts the other way (0 none, 2 cubic), but the
        parameter is the container's. */
    enum Interpolation
    {
        Cubic = 0,
        Linear,
        None
    };

    RepitchNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override
    {
        return "Resamples the audio signal and processes its child nodes with a different sample rate";
    }

    bool hasFixedParameters() const override { return true; }
    ParameterDataList createInternalParameterList() override;

    /** Twice the block size plus three: a factor of 0.5 gives the children 2 n samples. */
    int getBlockSizeForChildren() const override;

    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView&) override {}
    void processMonoFrame (MonoFrame&) override {}
    void processStereoFrame (StereoFrame&) override {}
    void handleVezuEvent (vezu::VezuEvent& e) override { obj.handleVezuEvent (e); }
    void reset() override;

    /** The container cannot be bypassed. */
    void setBypassed (bool) override {}

    double getRepitchFactor() const noexcept { return factor.load (std::memory_order_relaxed); }
    int getRequestedInterpolation() const noexcept { return requestedInterpolation.load (std::memory_order_relaxed); }

    /** The length the children get for a block of n samples at the factor. */
    static int getChildLength (int numSamples, double factor) noexcept;

private:
    /** One resampling step of one channel: the three interpolators and the one in use. */
    struct Resampler
    {
        void select (int newKind) noexcept;
        void reset() noexcept;

        /** False (nothing written) for a kind outside 0 ... 2. */
        bool process (double speedRatio, const float* input, float* output, int numOut, int numIn) noexcept;

        int kind = Cubic;
        juce::CatmullRomInterpolator cubic;
        juce::LinearInterpolator linear;
        juce::ZeroOrderHoldInterpolator hold;
    };

    static void setRepitchFactor (void* obj, double value);
    static void setInterpolation (void* obj, double value);

    /** Audio thread: a new interpolation selects and clears the state of that kind. */
    void applyInterpolationRequest() noexcept;

    // Down-sampling of channel 1 and 2, then up-sampling of channel 1 and 2.
    std::array<Resampler, 4> resamplers;

    std::atomic<double> factor{ 1.0 };
    std::atomic<int> requestedInterpolation{ Cubic };
    int interpolationInUse = Cubic;

    DynamicSerialProcessor obj;
    std::vector<float> workBuffer;
};

} // namespace radedodade
