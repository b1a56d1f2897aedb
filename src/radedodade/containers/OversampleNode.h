// The oversampling containers: each block is up-sampled by 1, 2, 4, 8 or 16 with the framework's
// half-band oversampler, the children process the longer block at the raised rate, and the
// result is down-sampled back. OversampleNode<-1> ("container.oversample") takes its factor
// from its "Oversampling" parameter. The half-band filters are juce::dsp::Oversampling's at its
// normal quality without integer latency; HalfBandOversampler runs them, the same samples bit
// for bit in a faster walk. The container reports no latency for them.
//
// The oversampler is built on the preparing thread or, for a factor or filter change, on the
// message, scripting or loading thread that made it (a change that arrives on another thread,
// modulation on the audio thread included, only stores a request for the message thread), and
// swapped in together with the children's new
// preparation under the network's write lock: the audio thread skips at most that short swap
// and keeps the old oversampler until then.

#pragma once

#include "radedodade/containers/DeferredRebuild.h"
#include "radedodade/containers/OnePoleChildren.h"
#include "radedodade/core/NodeContainer.h"

#include "dsp/utility/HalfBandOversampler.h"

#include <atomic>
#include <memory>

namespace radedodade
{

class InterpretedNode;

class OversampleBase : public SerialNode
{
public:
    OversampleBase (DspNetwork* network, juce::ValueTree data, int fixedFactor);
    ~OversampleBase() override;

    juce::String getNodeDescription() const override { return "Processes the child nodes with a higher samplerate"; }

    bool hasFixedParameters() const override { return true; }
    ParameterDataList createInternalParameterList() override;

    /** An empty component in place of the macro toolbar. */
    std::unique_ptr<juce::Component> createMacroToolbar() override { return std::make_unique<juce::Component>(); }
    int getMacroToolbarWidth() const override { return 0; }

    double getSampleRateForChildren() const override;
    int getBlockSizeForChildren() const override;

    /** IllegalFrameCall for frame processing, SampleRateMismatch off the network's rate,
        IllegalPolyphony in a polyphonic network. */
    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView&) override {}
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

    /** Audio thread: process(), then first and second (filters that would filter the block next,
        in its chain) over the result, inside the down-sampler's output loop; the same samples as
        running the three one after the other. False, with nothing done, where it cannot: bypassed,
        no oversampler, FIR filters, a block longer than prepared or more channels than prepared. */
    bool processThen (ProcessDataDyn& data, one_pole_children::Filter& first, one_pole_children::Filter& second);

    /** Prepares again at the normal or the raised rate. Message or scripting thread. */
    void setBypassed (bool shouldBeBypassed) override;

    /** The factor the children are prepared for (1 while bypassed). */
    int getFactorInUse() const noexcept { return factorInUse; }
    bool hasOversampler() const noexcept { return oversampler != nullptr; }

    /** Message thread: applies a factor or filter change that came from another thread. */
    void applyPendingChanges() { rebuilder.runPending(); }

    /** A factor or filter change from another thread waits for the message thread. */
    bool isRebuildPending() const noexcept { return rebuilder.isPending(); }

    /** The timer that applies such changes on the message thread; suspended, they wait. */
    vezu::SuspendableTimer& getRebuildTimer() noexcept { return rebuilder.getTimer(); }

private:
    using Oversampler = vezu::HalfBandOversampler;

    static void setOversamplingFactor (void* obj, double value);
    static void setFilterType (void* obj, double value);

    void requestChange();
    void rebuild();
    static std::unique_ptr<Oversampler> createOversampler (const PrepareSpecs& specs, int factor, int filterType);
    void findOnePoleHead();
    void processRaised (ProcessDataDyn& piece, Oversampler& os, bool fuseHead,
                        one_pole_children::Filter* thenFirst = nullptr,
                        one_pole_children::Filter* thenSecond = nullptr);

    // A first child that is a one-pole filter node runs inside the up-sampler's output loop
    // (apart while the signal display records its peaks). Set in prepare; used only while it is
    // still the first child.
    InterpretedNode* onePoleHead = nullptr;

    const int fixedFactor;
    std::atomic<int> requestedFactor, requestedFilterType{ (int) Oversampler::FilterType::polyphaseIir };
    std::atomic<bool> preparing{ false };

    // Written under the network's write lock; read by the audio thread.
    int factorInUse, filterTypeInUse = (int) Oversampler::FilterType::polyphaseIir;
    bool preparedBypassed = false;
    int preparedBlockSize = 0, preparedChannels = 0;
    std::unique_ptr<Oversampler> oversampler, prebuilt;

    DynamicSerialProcessor obj;
    DeferredRebuild rebuilder{ getRootNetwork(), [this] { rebuild(); } };
};

template <int Factor> class OversampleNode : public OversampleBase
{
public:
    OversampleNode (DspNetwork* network, juce::ValueTree data) : OversampleBase (network, data, Factor) {}
};

} // namespace radedodade
