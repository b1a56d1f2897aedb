// A polyphonic test node for the script modules that run a network per voice ("project.gate"): it
// writes 1.0 while its voice is on and, in the block after the voice's note-off, asks the host to
// end the voice (every voice when its "ResetAll" property is set). It records the events it gets,
// each with the voice it got them in, and the resets of its voices. Beside it "project.constant"
// writes its "Value" property into every sample.
#pragma once

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodeFactory.h"
#include "runtime/events/VezuEvent.h"

#include <array>
#include <vector>

namespace vezu::test
{

struct VoiceGate : public radedodade::NodeBase
{
    VoiceGate (radedodade::DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) { events.reserve (1024); }

    int voice() const { return getRootNetwork()->getPolyHandler()->getVoiceIndex(); }

    bool isProcessingVezuEvent() const override { return true; }

    void handleVezuEvent (VezuEvent& e) override
    {
        if (events.size() < events.capacity())
            events.push_back ({ e, voice() });

        const auto v = voice();

        if (!juce::isPositiveAndBelow (v, (int) on.size()))
            return;

        if (e.isNoteOn())
            on[(size_t) v] = true;
        else if (e.isNoteOff() && on[(size_t) v])
            ending[(size_t) v] = true;
    }

    void process (radedodade::ProcessDataDyn& d) override
    {
        const auto v = voice();

        if (!juce::isPositiveAndBelow (v, (int) on.size()) || !on[(size_t) v])
            return;

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::fill (d.channels[c], 1.0f, d.numSamples);

        if (!ending[(size_t) v])
            return;

        on[(size_t) v] = ending[(size_t) v] = false;
        auto* handler = getRootNetwork()->getPolyHandler();

        if ((bool) data.getProperty ("ResetAll"))
        {
            if (auto* r = handler->voiceResetter.get())
                r->onVoiceReset (true, -1);
        }
        else
        {
            handler->sendVoiceResetMessage();
        }
    }

    void processFrame (radedodade::FrameView&) override {}

    void reset() override
    {
        const auto v = voice();

        if (juce::isPositiveAndBelow (v, (int) on.size()))
        {
            on[(size_t) v] = ending[(size_t) v] = false;
            ++numResets[(size_t) v];
        }
    }

    struct Seen
    {
        VezuEvent event;
        int voice;
    };

    std::vector<Seen> events;
    std::array<bool, 256> on{}, ending{};
    std::array<int, 256> numResets{};
};

struct ConstantNode : public radedodade::NodeBase
{
    ConstantNode (radedodade::DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) {}

    void process (radedodade::ProcessDataDyn& d) override
    {
        const auto v = (float) (double) data.getProperty ("Value");

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::fill (d.channels[c], v, d.numSamples);
    }

    void processFrame (radedodade::FrameView&) override {}
    void reset() override {}
};

struct VoiceGateFactory : public radedodade::NodeFactory
{
    explicit VoiceGateFactory (radedodade::DspNetwork* n) : NodeFactory (n)
    {
        const Item gate{ [] (radedodade::DspNetwork* net, juce::ValueTree d) -> radedodade::NodeBase*
                         { return new VoiceGate (net, d); },
                         "gate" };
        const Item constant{ [] (radedodade::DspNetwork* net, juce::ValueTree d) -> radedodade::NodeBase*
                             { return new ConstantNode (net, d); },
                             "constant" };

        for (auto* list : { &monoNodes, &polyNodes })
        {
            Items::add (*list, gate);
            Items::add (*list, constant);
        }
    }

    juce::Identifier getId() const override { return "project"; }
};

/** Registers the gate as the "project" family for its lifetime. */
struct ScopedVoiceGateFactory
{
    ScopedVoiceGateFactory()
    {
        radedodade::NodeFactory::registerFamily ("project", [] (radedodade::DspNetwork* n)
                                                 { return std::make_unique<VoiceGateFactory> (n); });
    }

    ~ScopedVoiceGateFactory() { radedodade::NodeFactory::unregisterFamily ("project"); }
};

} // namespace vezu::test
