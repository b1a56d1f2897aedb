// "fx.pitch_shift": the signal is resampled by "FreqRatio" (which changes pitch and length), and
// a time stretcher per voice brings it back to the block's length, so only the pitch changes.
// One or two channels are processed (a one-channel block on its one channel); frames pass.
//
// Threads: "FreqRatio" may be set on any thread (it reaches the voice being rendered, or every
// voice outside voice rendering); process on the audio thread, which only tries the stretcher's
// lock; prepare and reset under the network's lock (they wait for the stretcher's).

#pragma once

#include "streaming/stretch/TimeStretcher.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <atomic>
#include <vector>

namespace radedodade::fx
{

template <int NV> class pitch_shift : public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr double minRatio = 0.25;
    static constexpr double maxRatio = 4.0;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A pitch shifting node using the signalsmith timestretcher"; }

    struct State
    {
        std::atomic<double> ratio{ 1.0 };

        // The read position of the next block's first output, relative to its first sample.
        double position = 0.0;
        float lastSamples[2] = { 0.0f, 0.0f };
        vezu::TimeStretcher stretcher{ true };
    };

    pitch_shift();

    void prepare (PrepareSpecs specs);
    void reset();
    void process (ProcessDataDyn& d) noexcept;

    /** 0 and values that are not finite are ignored; the rest is kept and, once prepared,
        reaches the voices limited to 0.25 ... 4. */
    void setFreqRatio (double v);

    void createParameters (ParameterDataList& list);

    State& getState (int voice) noexcept { return states[voice]; }

    /** The resampling of one channel of n samples at ratio r from position p, the sample before
        the block being last: the number of samples written into out, which holds n / r + 1. */
    static int resample (const float* x, int n, double r, double p, float last, float* out) noexcept;

private:
    bool isPrepared() const noexcept;
    void processChunk (State& s, float* const* channels, int numChannels, int n) noexcept;

    PrepareSpecs lastSpecs;
    int numStretchChannels = 0;
    std::atomic<double> freqRatio{ 1.0 };

    // Two channels of the resampled input (for the smallest ratio), then an output for a
    // channel the stretcher has but the block has not.
    std::vector<float> workBuffer;
    int channelSize = 0;

    PerVoiceData<State, NV> states;
};

extern template class pitch_shift<1>;
extern template class pitch_shift<256>;

} // namespace radedodade::fx
