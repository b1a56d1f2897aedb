// "routing.matrix": routes each input channel to at most one output channel and one send
// channel, by the routing matrix of its routable-processor base, and feeds the matrix's level
// meters before and after. The matrix is stored in the node property "EmbeddedData" as the
// base-64 text of its compressed tree, written on every change and read back when it changes
// from outside (undo, a loaded network).

#pragma once

#include "processors/routing/RoutableProcessor.h"
#include "radedodade/core/NodeProperty.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <atomic>
#include <cstdint>

namespace vezu
{
class VezuEvent;
class Processor;
} // namespace vezu

namespace radedodade::routing
{

class dynamic_matrix : public vezu::RoutableProcessor, public mothernode
{
public:
    static constexpr int NumVoices = 1;
    static constexpr int maxChannels = 16;

    /** Blocks of more channels pass unchanged (the matrix still meters up to maxChannels). */
    static constexpr int maxRoutedChannels = 8;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A dynamic routing matrix for any arbitrary channel routing"; }

    dynamic_matrix();
    ~dynamic_matrix() override;

    /** Takes the host module, the default routing, then binds "EmbeddedData" (restoring what
        it holds). Message thread. */
    void initialise (NodeBase* node);

    /** Both channel counts of the matrix follow the prepared channel count. */
    void prepare (PrepareSpecs specs);

    void reset() noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void createParameters (ParameterDataList&) {}

    /** Audio thread: meters, routing of 1 ... 8 channels, meters. */
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { routeFrame (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { routeFrame (f.data(), 2); }

    void numSourceChannelsChanged() override { update(); }
    void numDestinationChannelsChanged() override { update(); }
    void connectionChanged() override { update(); }

    /** The tables the audio thread routes by: -1 for none. */
    int getTarget (int channel) const noexcept { return targets[(size_t) channel].load (std::memory_order_relaxed); }
    int getSend (int channel) const noexcept { return sends[(size_t) channel].load (std::memory_order_relaxed); }

    NodePropertyT<juce::String>& getEmbeddedData() noexcept { return embeddedData; }

private:
    void update();
    void restore (const juce::String& text);
    void routeFrame (float* frame, int numChannels) const noexcept;
    void feedMeters (const ProcessDataDyn& d, bool isSource) noexcept;

    std::array<std::atomic<int8_t>, maxChannels> targets;
    std::array<std::atomic<int8_t>, maxChannels> sends;
    NodePropertyT<juce::String> embeddedData;
    juce::UndoManager* undoManager = nullptr;
    vezu::Processor* hostProcessor = nullptr;
    bool updating = false;
    bool restoring = false;
};

} // namespace radedodade::routing
