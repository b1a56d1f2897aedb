// What the routing nodes that carry audio between places of a network share: the node bases
// (listed as routing nodes), the connection interface of a cable, and the block cable that
// keeps one block (or one frame) per voice for the receives that read it.

#pragma once

#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace radedodade
{

class NodeBase;

namespace routing
{
class receive_base;
}

namespace cable
{

/** The connection interface of a cable. Message thread, except where noted. */
class cable_base
{
public:
    virtual ~cable_base() = default;

    /** What a connected receive was prepared with. */
    virtual void setReceiveSpecs (PrepareSpecs) {}

    /** The send side's preparation (the network's prepare). */
    virtual void prepare (PrepareSpecs) {}

    /** Once, with the node that owns the cable. */
    virtual void initialise (NodeBase*) {}

    virtual void reset() {}

    virtual void connect (routing::receive_base&) {}
    virtual void disconnect (routing::receive_base&) {}

    /** A connected receive is being destroyed. */
    virtual void receiveDeleted (routing::receive_base&) {}

    /** Receives read a cable of their own voice count only. */
    virtual int getNumVoices() const noexcept = 0;
};

/** Per voice up to MaxChannels channels of one block, or one frame. The send writes and the
    receives read at their own position in the same ring (a block long), so a receive placed
    before its send reads the previous block. */
template <int NV, int MaxChannels> class block_base : public cable_base
{
public:
    struct Voice
    {
        juce::HeapBlock<float> buffer;
        size_t capacity = 0;
        std::array<float*, MaxChannels> channels{};
        int length = 0;
        int writePosition = 0;
        int readPosition = 0;
        std::array<float, MaxChannels> frame{};
    };

    int getNumVoices() const noexcept override { return NV; }

    /** Points the receive at this cable (a receive reads a cable of its own voice count only). */
    void connect (routing::receive_base& r) override;

    /** Points the receive back at its own idle cable. */
    void disconnect (routing::receive_base& r) override;

    /** Grows (never shrinks) each addressed voice's buffer to channels x block size, zeroed. */
    void prepareBlocks (const PrepareSpecs& specs);

    /** Zeroes the addressed voices' blocks and frames and rewinds them. */
    void resetBlocks() noexcept;

    /** Audio thread: the block of the rendered voice into the ring. */
    void writeBlock (const ProcessDataDyn& d) noexcept;

    /** Audio thread: gain x the ring into the block; channels the cable lacks get nothing. */
    void addBlock (ProcessDataDyn& d, float gain) noexcept;

    void writeFrame (const float* values, int numValues) noexcept;
    void addFrame (float* values, int numValues, float gain) const noexcept;

    int getNumPreparedChannels() const noexcept { return numPreparedChannels; }

    /** Tests and displays: the first voice. */
    const Voice& getFirstVoice() const noexcept { return const_cast<block_base*> (this)->voices[0]; }

protected:
    PerVoiceData<Voice, NV> voices;
    int numPreparedChannels = 0;
};

} // namespace cable

namespace routing
{

/** Routing node types are listed under "IsPolyphonic" and "IsRoutingNode". */
class base : public mothernode, public polyphonic_base
{
public:
    explicit base (const juce::Identifier& nodeId);
    ~base() override;
};

/** The reading end: it reads its source cable, which is its own idle cable until a send's
    cable connects it. */
class receive_base : public base
{
public:
    receive_base (const juce::Identifier& nodeId, int numVoices);
    ~receive_base() override;

    /** Audio thread reads it once per block. */
    cable::cable_base* getSource() const noexcept { return source.load (std::memory_order_acquire); }
    void setSource (cable::cable_base* c) noexcept { source.store (c, std::memory_order_release); }

    cable::cable_base* getIdleCable() const noexcept { return idle; }
    bool isConnected() const noexcept { return getSource() != idle; }

    virtual float getFeedbackValue() const noexcept = 0;

    /** The receive node's object address, as the interpreted node reports it. */
    void* getNodeObject() const noexcept { return nodeObject; }

    const int numVoices;

protected:
    void setIdleCable (cable::cable_base* c, void* object) noexcept
    {
        idle = c;
        nodeObject = object;
        setSource (c);
    }

private:
    std::atomic<cable::cable_base*> source{ nullptr };
    cable::cable_base* idle = nullptr;
    void* nodeObject = nullptr;
};

/** The writing end: it owns its cable. */
class send_base : public base
{
public:
    explicit send_base (const juce::Identifier& nodeId) : base (nodeId) {}
    ~send_base() override;

    virtual cable::cable_base& getCable() noexcept = 0;
};

class selector_base : public mothernode
{
public:
    ~selector_base() override;
};

} // namespace routing
} // namespace radedodade
