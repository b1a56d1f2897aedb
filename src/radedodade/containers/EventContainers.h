// Serial containers that change what reaches their children: no_midi keeps events away,
// midichain cuts the block at its events and hands each event on at its position, offline never
// runs its children in the audio path, and sidechain gives its children a second, silent set of
// channels.

#pragma once

#include "radedodade/core/NodeContainer.h"

#include <vector>

namespace radedodade
{

class NoMidiChainNode : public SerialNode
{
public:
    NoMidiChainNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "Prevents child nodes from processing MIDI events"; }

    void process (ProcessDataDyn& d) override { obj.process (d); }
    void processFrame (FrameView& f) override { obj.processFrame (f); }
    void handleVezuEvent (vezu::VezuEvent&) override {}
    void reset() override { obj.reset(); }

private:
    DynamicSerialProcessor obj;
};

class MidiChainNode : public SerialNode
{
public:
    MidiChainNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "Sends MIDI events to child nodes"; }
    juce::Colour getContainerColour() const override { return juce::Colour (0xffc65638); }

    /** IllegalFrameCall for frame processing, SampleRateMismatch off the network's rate. */
    void prepare (PrepareSpecs specs) override;

    /** Children on the pieces between events, each event handed on at its position; bypassed,
        the whole block at once. */
    void process (ProcessDataDyn& d) override;
    void processFrame (FrameView& f) override { obj.processFrame (f); }
    void handleVezuEvent (vezu::VezuEvent& e) override { obj.handleVezuEvent (e); }
    void reset() override { obj.reset(); }

private:
    DynamicSerialProcessor obj;
};

class OfflineChainNode : public SerialNode
{
public:
    OfflineChainNode (DspNetwork* network, juce::ValueTree data);

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void handleVezuEvent (vezu::VezuEvent&) override {}
    void reset() override { obj.reset(); }

private:
    DynamicSerialProcessor obj;
};

class SidechainNode : public SerialNode
{
public:
    SidechainNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override
    {
        return "Creates a empty audio by duplicating the channel amount for sidechain routing.";
    }

    /** The children are prepared for twice the channels. */
    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& d) override;
    void processFrame (FrameView&) override {}
    void handleVezuEvent (vezu::VezuEvent& e) override { obj.handleVezuEvent (e); }
    void reset() override { obj.reset(); }
    int getNumChannelsToProcess() const override { return 2 * NodeBase::getNumChannelsToProcess(); }

private:
    void processPiece (ProcessDataDyn& d);

    DynamicSerialProcessor obj;
    std::vector<float> sideBuffer;
    int preparedBlockSize = 0;
};

} // namespace radedodade
