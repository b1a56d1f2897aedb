// Renders a list of timed events through the whole engine faster than real time, on a thread of
// its own, into one buffer per output channel.
//
// Design: the live audio is suspended (a kill-state ticket; the render waits for it only while
// host blocks come) and the render holds the audio lock, so the engine's block processing is
// never entered twice at once; the export thread counts as the audio thread meanwhile and the
// engine runs in non-real-time mode. About 80 ms of silent pre-roll blocks (12 to 128) let
// smoothers settle first, and 50 blocks after the end let tails finish unrecorded. Subclasses
// hear the progress and the finished channels through update().
//
// A renderer is single-use. Deleting it stops a running render within 1000 ms, without the
// final update, with the ticket, the lock and the export-thread registration released and the
// engine back in real-time mode. Subclasses call stopRendering() first in their destructors, as
// the thread calls their update().
#pragma once

#include "control/ControlledObject.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/events/VezuEventList.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vezu
{

class MainController;

class AudioRendererBase : public juce::Thread, public ControlledObject
{
public:
    static constexpr int numFlushBlocks = 50;
    static constexpr int maxChannels = 16;
    static constexpr double progressIntervalMs = 90.0;

    /** How often the render looks whether the live audio is suspended; a host that sent no
        block for as long counts as stopped. */
    static constexpr int suspensionPollMs = 400;

    explicit AudioRendererBase (MainController* mc);
    ~AudioRendererBase() override;

    /** Message or scripting thread, before prepareAndStart: appends an event (its timestamp in
        samples from the start), starting a new list of 256 whenever the current one is full. */
    void addEvent (const VezuEvent& e);

    /** Sizes the render for the main chain and starts the thread. Nothing happens (no thread,
        no update) without events or while the chain has no block size. The renderer's own
        description names it so; the script namespaces' summary calls it prepareRender. */
    void prepareAndStart();

    /** Off: progress after every block, with a short pause only (tests). */
    void setThrottle (bool shouldThrottle) noexcept { throttle = shouldThrottle; }

    /** Silent blocks before the first real one: sampleRate x 0.08 / blockSize, 12 to 128. */
    static int computeNumPreRollBlocks (double sampleRate, int blockSize) noexcept;

    int getNumPreRollBlocks() const noexcept { return numPreRollBlocks; }
    int getRenderLength() const noexcept { return renderLength; }
    int getRequestedLength() const noexcept { return requestedLength; }
    int getNumChannels() const noexcept { return numChannels; }
    int getBlockSize() const noexcept { return blockSize; }

    /** The number of events in each list, in order (until the render cleans up). */
    std::vector<int> getEventListSizes() const;

    /** The rendered channels; complete once update reports finished. */
    const juce::ReferenceCountedArray<VariantBuffer>& getChannels() const noexcept { return channels; }

protected:
    /** Export thread. Progress 0 to 1; finished once, after a completed render, with 1.0. The
        renderer's own description names it update; the widgets' summary calls it callUpdateFunction. */
    virtual void update (bool finished, double progress) = 0;

    /** Stops the thread (at most 1000 ms) and cleans up. */
    void stopRendering();

    void run() override;

private:
    /** False when the thread was asked to stop. */
    bool renderAudio();
    void cleanUp();

    MainController* const mc;
    juce::ReferenceCountedArray<VariantBuffer> channels;
    std::vector<std::unique_ptr<VezuEventList>> eventLists;
    std::atomic<bool> throttle{ true };
    int numPreRollBlocks = 0;
    int renderLength = 0;
    int numChannels = 0;
    int requestedLength = 0;
    float* channelPointers[maxChannels] = {};
    int blockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioRendererBase)
};

} // namespace vezu
