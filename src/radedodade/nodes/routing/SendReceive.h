// "routing.send" and "routing.receive": a send writes its signal into its cable, and every
// receive connected to that cable adds it, scaled by its "Feedback", to its own signal. A
// receive placed before its send reads the send's previous block: a feedback path.

#pragma once

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/routing/DynamicCable.h"

namespace vezu
{
class VezuEvent;
class PooledUIUpdater;
} // namespace vezu

namespace radedodade::routing
{

template <int NV, typename CableType> class send : public send_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Send the signal to one or more targets"; }

    send() : send_base (getNodeTypeId()) {}

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return cable::dynamic::createEditor (static_cast<send*> (object), updater);
    }

    cable::cable_base& getCable() noexcept override { return cable; }
    CableType& getDynamicCable() noexcept { return cable; }

    /** The colour of its cable. */
    juce::uint32 getColour() const noexcept { return cable.getColour(); }

    void initialise (NodeBase* node) { cable.initialise (node); }
    void prepare (PrepareSpecs specs) { cable.prepare (specs); }
    void reset() noexcept { cable.reset(); }
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}

    void process (ProcessDataDyn& d) noexcept { cable.writeBlock (d); }
    void processFrame (MonoFrame& f) noexcept { cable.writeFrame (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { cable.writeFrame (f.data(), 2); }

private:
    CableType cable;
};

template <int NV, typename CableType> class receive : public receive_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A signal target for a send node with adjustable feedback"; }

    receive();
    ~receive() override;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return cable::dynamic::createEditor (static_cast<receive*> (object), updater);
    }

    /** Prepares its idle cable, and tells a connected send what this end runs with. */
    void prepare (PrepareSpecs specs);

    /** Clears the cable it reads (the send's, when connected). */
    void reset() noexcept;

    void handleVezuEvent (vezu::VezuEvent&) noexcept {}

    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept;
    void processFrame (StereoFrame& f) noexcept;

    /** Any thread: limited to 0 ... 1, for the rendered voice or all of them. */
    void setFeedback (double value) noexcept;
    float getFeedbackValue() const noexcept override { return feedback.getCurrent().load (std::memory_order_relaxed); }

    void createParameters (ParameterDataList& list);

    const PrepareSpecs& getLastSpecs() const noexcept { return lastSpecs; }

    /** The colour of the send's cable it reads; transparent while it reads its idle cable. */
    juce::uint32 getColour() const noexcept
    {
        if (!isConnected())
            return 0;

        const auto* c = dynamic_cast<const cable::dynamic*> (getSource());
        return c != nullptr ? c->getColour() : 0;
    }

private:
    // Every cable that connects a receive is a block cable of its voice count.
    cable::block_base<NV, 16>* getSourceCable() const noexcept
    {
        return static_cast<cable::block_base<NV, 16>*> (getSource());
    }

    CableType idleCable;
    PerVoiceData<std::atomic<float>, NV> feedback;
    PrepareSpecs lastSpecs;
};

using send1 = send<1, cable::dynamic_cable<1>>;
using send256 = send<256, cable::dynamic_cable<256>>;
using receive1 = receive<1, cable::dynamic_cable<1>>;
using receive256 = receive<256, cable::dynamic_cable<256>>;

} // namespace radedodade::routing
