// A rebuild that must not run on the audio thread (it allocates and prepares children): asked
// on the message thread it runs at once, asked elsewhere it only sets a flag that a message
// thread timer takes up at its next tick.

#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace radedodade
{

class DeferredRebuild : private juce::Timer
{
public:
    explicit DeferredRebuild (std::function<void()> rebuildFunction);
    ~DeferredRebuild() override;

    /** Any thread, the audio thread included: on the message thread the rebuild runs now. */
    void request();

    /** Message thread: runs a pending rebuild now. */
    void runPending();

    bool isPending() const noexcept { return pending.load (std::memory_order_acquire); }

private:
    void timerCallback() override { runPending(); }

    std::function<void()> rebuild;
    std::atomic<bool> pending{ false };
};

} // namespace radedodade
