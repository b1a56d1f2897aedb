/*
 * Watches the gap between audio blocks: bumpWatchDog stamps the time of a block, and the timer
 * compares the age of that stamp with a limit and broadcasts a change of state. Without listeners
 * both return early, so nothing is stamped or checked.
 */
#include "engine/PluginBypassHandler.h"
#include "engine/MainController.h"

namespace vezu
{

using BypassHandler = PluginBypassHandler;

BypassHandler::PluginBypassHandler (MainController* mc)
    : ControlledObject (mc), SimpleTimer (mc->getGlobalUIUpdater(), mc->getGlobalUIUpdater() != nullptr)
{
}

BypassHandler::~PluginBypassHandler() = default;

void BypassHandler::bumpWatchDog() noexcept
{
    if (bypassBroadcaster.getNumListeners() == 0)
        return;

    // The flag bypassed is cleared just below, so the timer would see no change; this second flag
    // makes it report the return all the same.
    if (bypassed.load())
        reactivated.store (true);

    bypassed.store (false);
    lastBlockTime.store (juce::Time::getApproximateMillisecondCounter());
}

void BypassHandler::checkBypassState()
{
    if (bypassBroadcaster.getNumListeners() == 0)
        return;

    const auto now = juce::Time::getApproximateMillisecondCounter();
    const auto sampleRate = getMainController()->getOriginalSamplerate();

    if (sampleRate == 0.0)
        return;

    if (reactivated.exchange (false))
    {
        bypassed.store (false);
        bypassBroadcaster.sendMessage (juce::sendNotificationSync, false);
        return;
    }

    const auto blockSize = getMainController()->getOriginalBufferSize();
    // Ten block lengths in milliseconds: 512 samples at 44100 Hz give 116, so a gap of 117 ms
    // counts as stopped.
    const auto threshold = (juce::uint32) juce::roundToInt ((double) blockSize / sampleRate * 10000.0);
    const bool stopped = threshold < now - lastBlockTime.load();

    if (stopped == bypassed.load())
        return;

    bypassed.store (stopped);
    bypassBroadcaster.sendMessage (juce::sendNotificationSync, stopped);
}

} // namespace vezu
