/*
 * Keeps a table of channel connections and one of sends, derives the owner's four cached channels
 * from the first, and measures peaks for displays. A connection edit takes the write lock, changes
 * a table, refreshes the cache, calls the owner's connectionChanged and sends a change message, in
 * that order, so the callback finds the new channels. Peak updates only try for the lock and give
 * way to an edit. Entries beyond the source count stay in the tables unread, and count again if
 * the count grows before they are cleared.
 */
#include "processors/routing/RoutableProcessor.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

namespace
{
// Equals -90 dB. Smoothed peaks below it become exactly 0, as a decay by a constant factor would
// otherwise trail on.
constexpr float silenceThreshold = 3.1622776e-5f; // 10^-4.5

const juce::Identifier numSourceChannelsId ("NumSourceChannels");

juce::Identifier routableProcessorChannelId (int i)
{
    return juce::Identifier ("Channel" + juce::String (i));
}
juce::Identifier sendId (int i)
{
    return juce::Identifier ("Send" + juce::String (i));
}

// 0 and negative counts become 1 and 40 becomes 16, which keeps loops up to a count inside the
// channel arrays.
int limitCount (int n) noexcept
{
    return n < 2 ? 1 : juce::jmin (n, RoutableProcessor::maxChannels);
}

/** Restored destinations: anything the channel arrays cannot hold means "not connected". */
int sanitiseDestination (int d) noexcept
{
    return juce::isPositiveAndBelow (d, RoutableProcessor::maxChannels) ? d : -1;
}
} // namespace

const juce::Identifier RoutableProcessor::MatrixData::typeId ("RoutingMatrix");

// The matrix is the last data member declared, so the cached channels exist before its constructor
// writes them through resetToDefault. The connectionChanged call made there reaches the empty base
// version, because the derived owner is not constructed yet.
RoutableProcessor::RoutableProcessor() : matrix (this) {}

RoutableProcessor::~RoutableProcessor()
{
    // Weak references to this object turn null here, before its members are destroyed.
    masterReference.clear();
}

RoutableProcessor::MatrixData::MatrixData (RoutableProcessor* o) : SafeChangeBroadcaster (juce::String()), owner (o)
{
    // The class gives these counters no initial value, so they are set before any use.
    for (auto& c : displayCounters)
        c.store (0);

    for (int i = 0; i < maxChannels; ++i)
        channelConnections[i] = sendConnections[i] = -1;

    resetToDefault();
}

RoutableProcessor::MatrixData::~MatrixData()
{
    masterReference.clear();
}

bool RoutableProcessor::MatrixData::isOwnerRootChain() const
{
    auto* module = owner->getOwnerModule();

    if (module == nullptr)
        return false;

    auto* mc = module->getModuleHost();
    // The cast makes both sides Processor pointers, so the comparison is of the same base object.
    // A missing module, host or main chain counts as not being the root.
    return mc != nullptr && mc->getMainSynthChain() != nullptr &&
           static_cast<Processor*> (mc->getMainSynthChain()) == module;
}

void RoutableProcessor::MatrixData::setNumSourceChannels (int n)
{
    // Capped before the comparison, so asking for 20 channels when there are already 16 changes
    // nothing.
    n = juce::jmin (n, maxChannels);

    if (n == numSourceChannels)
        return;

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        numSourceChannels = limitCount (n);
        refreshRouting();
    }

    // Called after the lock is released, whereas connectionChanged, reached through
    // refreshRouting, runs while it is held.
    owner->numSourceChannelsChanged();
}

void RoutableProcessor::MatrixData::setNumDestinationChannels (int n)
{
    n = juce::jmin (n, maxChannels);

    if (n != numDestinationChannels)
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        numDestinationChannels = limitCount (n);
        refreshRouting();
    }

    // Runs even when the count stayed the same, unlike the callback for the source count.
    owner->numDestinationChannelsChanged();
}

int RoutableProcessor::MatrixData::countConnected (const int* list) const noexcept
{
    int n = 0;

    for (int i = 0; i < numSourceChannels; ++i)
        if (list[i] != -1)
            ++n;

    return n;
}

bool RoutableProcessor::MatrixData::addToList (int* list, int source, int destination, bool allowRootException)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);

    // The root chain may connect to destination 1 even while the destination count is 1; for other
    // owners the count decides.
    const bool destinationOk = juce::isPositiveAndBelow (destination, numDestinationChannels) ||
                               (allowRootException && (destination == 0 || destination == 1) && isOwnerRootChain());

    if (!juce::isPositiveAndBelow (source, numSourceChannels) || !destinationOk)
        return false;

    list[source] = destination;

    // In pair mode a third connection replaces the one of equal parity. With 0 to 0 and 1 to 1 in
    // place, adding 2 to 2 drops source 0 and leaves sources 1 and 2. Giving a connected source
    // another destination does not raise the count, so nothing is dropped.
    if (numAllowedConnections == 2 && countConnected (list) > 2)
    {
        for (int i = 0; i < numSourceChannels; ++i)
            if (i != source && (i % 2) == (source % 2))
                list[i] = -1;
    }

    refreshRouting();
    return true;
}

bool RoutableProcessor::MatrixData::removeFromList (int* list, int source, int destination)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);

    if (!juce::isPositiveAndBelow (source, numSourceChannels) ||
        !juce::isPositiveAndBelow (destination, numDestinationChannels))
        return false;

    list[source] = -1;

    // Pair mode refills the gap with the default entry of the same parity. With sources 0 and 3
    // connected, removing 3 leaves one, so source 1 is connected to 1. Removing 0 from the default
    // routing therefore puts it straight back.
    if (numAllowedConnections == 2 && countConnected (list) < 2)
    {
        const int parity = source % 2;

        if (parity < numSourceChannels)
            list[parity] = parity;
    }

    refreshRouting();
    return true;
}

bool RoutableProcessor::MatrixData::addConnection (int s, int d)
{
    // Only channel connections get the root chain's exception; sends must fit the destination
    // count.
    return addToList (channelConnections, s, d, true);
}
bool RoutableProcessor::MatrixData::removeConnection (int s, int d)
{
    return removeFromList (channelConnections, s, d);
}
bool RoutableProcessor::MatrixData::addSendConnection (int s, int d)
{
    return addToList (sendConnections, s, d, false);
}
bool RoutableProcessor::MatrixData::removeSendConnection (int s, int d)
{
    return removeFromList (sendConnections, s, d);
}

void RoutableProcessor::MatrixData::resetToDefault()
{
    // Under the writer: the audio thread routes from these arrays and writes the peaks under a
    // try-reader, so an unlocked reset would race with it and could render a half-reset matrix.
    SimpleReadWriteLock::ScopedWriteLock sl (lock);

    for (int i = 0; i < maxChannels; ++i)
    {
        channelConnections[i] = -1;
        sendConnections[i] = -1;
        sourceGainValues[i] = 0.0f;
        destinationGainValues[i] = 0.0f;
    }

    // Written whatever the counts are. With a single source channel, entry 1 is stored but not
    // read.
    channelConnections[0] = 0;
    channelConnections[1] = 1;
    refreshRouting();
}

void RoutableProcessor::MatrixData::clearAllConnections()
{
    // Under the writer, as every connection change: connections change from the message and the
    // scripting thread, and the peak updates read under a try-reader; an unlocked clear would race
    // with both.
    SimpleReadWriteLock::ScopedWriteLock sl (lock);

    for (int i = 0; i < maxChannels; ++i)
        channelConnections[i] = sendConnections[i] = -1;

    refreshCachedChannels();
    owner->connectionChanged();
    sendAsyncChangeMessage();
}

// Each connection goes through addConnection, so range checks and pair rules apply. In pair mode
// with four sources and four destinations, 10000 ends with only 2 to 2 and 3 to 3, since each
// later channel displaces the earlier one of its parity. With free connections, 10004 folds four
// sources onto destinations 0, 1, 0, 1.
void RoutableProcessor::MatrixData::applyPreset (int code)
{
    clearAllConnections();

    for (int i = 0; i < numSourceChannels; ++i)
    {
        switch (code)
        {
        case 10000:
            addConnection (i, i);
            break;
        case 10001:
            if (i < 2)
                addConnection (i, i);
            break;
        case 10002:
            if (i == 2 || i == 3)
                addConnection (i, i);
            break;
        case 10003:
            if (i == 4 || i == 5)
                addConnection (i, i);
            break;
        case 10004:
            addConnection (i, i % 2);
            break;
        default:
            break;
        }
    }
}

int RoutableProcessor::MatrixData::getConnectionForSourceChannel (int source) const noexcept
{
    if (!juce::isPositiveAndBelow (source, numSourceChannels))
        return -1;

    // A stored destination beyond the present count is reported as -1 but kept, so it shows again
    // once the count grows.
    const int d = channelConnections[source];
    return d < numDestinationChannels ? d : -1;
}

int RoutableProcessor::MatrixData::getSendForSourceChannel (int source) const noexcept
{
    if (!juce::isPositiveAndBelow (source, numSourceChannels))
        return -1;

    const int d = sendConnections[source];
    return d < numDestinationChannels ? d : -1;
}

void RoutableProcessor::MatrixData::refreshCachedChannels()
{
    int ls = -1, rs = -1, ld = -1, rd = -1;

    // Pair mode takes the first connected source as left and the last as right; with a single
    // connection both sides share it. The search starts from the present cached values, so an
    // empty table leaves them as they were.
    if (numAllowedConnections == 2)
    {
        ls = owner->getLeftSourceChannel();
        ld = owner->getLeftDestinationChannel();
        rs = owner->getRightSourceChannel();
        rd = owner->getRightDestinationChannel();

        for (int i = 0; i < numSourceChannels; ++i)
        {
            if (channelConnections[i] != -1)
            {
                ls = i;
                ld = channelConnections[i];
                break;
            }
        }

        for (int i = numSourceChannels - 1; i >= 0; --i)
        {
            if (channelConnections[i] != -1)
            {
                rs = i;
                rd = channelConnections[i];
                break;
            }
        }
    }
    else
    {
        // With free connections the first two connected sources become left and right, and a side
        // that finds none is set to -1.
        int found = 0;

        for (int i = 0; i < numSourceChannels && found < 2; ++i)
        {
            if (channelConnections[i] == -1)
                continue;

            if (found++ == 0)
            {
                ls = i;
                ld = channelConnections[i];
            }
            else
            {
                rs = i;
                rd = channelConnections[i];
            }
        }
    }

    owner->leftSourceChannel.store (ls);
    owner->rightSourceChannel.store (rs);
    owner->leftDestinationChannel.store (ld);
    owner->rightDestinationChannel.store (rd);
}

// Call with the write lock held: it reads the table, and the cache must be stored before the owner
// is told.
void RoutableProcessor::MatrixData::refreshRouting()
{
    refreshCachedChannels();
    owner->connectionChanged();
    sendAsyncChangeMessage();
}

void RoutableProcessor::MatrixData::setGainValues (const float* values, bool isSource) noexcept
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A failed try skips this update and keeps the old peaks, so the audio thread does not wait.
    // The second test lets a thread that holds the write lock itself carry on.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return;

    const int count = isSource ? numSourceChannels : numDestinationChannels;
    auto* target = isSource ? sourceGainValues : destinationGainValues;

    for (int i = 0; i < count; ++i)
    {
        // This case needs its own branch: in the formula below a fall factor of 1 would keep the
        // old peak forever.
        if (riseFactor == 1.0f && fallFactor == 1.0f)
        {
            target[i] = values[i];
            continue;
        }

        const float o = target[i];
        const float v = values[i];
        const float f = v > o ? riseFactor : fallFactor;
        // The factor weighs the larger of the two values. A rise factor of 1 jumps to the new peak
        // at once, while a fall factor of 0.97 keeps 97 percent of the old one: from 1 with silent
        // input the next values are 0.97 and 0.9409, and 0 is reached after about 340 updates.
        float r = juce::jmin (o, v) * (1.0f - f) + juce::jmax (o, v) * f;

        if (r < silenceThreshold)
            r = 0.0f;

        target[i] = r;
    }
}

void RoutableProcessor::MatrixData::setGainValuesFromBuffers (const juce::AudioSampleBuffer& source,
                                                              const juce::AudioSampleBuffer* destination,
                                                              bool useDestination) noexcept
{
    // With no channel on display nothing is measured, and the stored peaks stay as they are.
    if (!displayEnabled.load())
        return;

    float values[maxChannels] = {};

    auto measure = [this, &values] (const juce::AudioSampleBuffer& b, int numSamples)
    {
        // Channels that no display shows are passed on as 0, so their peaks decay while others are
        // measured. A buffer marked as cleared needs no scan.
        for (int i = 0; i < juce::jmin (b.getNumChannels(), (int) maxChannels); ++i)
            values[i] =
                (displayCounters[i].load() > 0 && !b.hasBeenCleared()) ? b.getMagnitude (i, 0, numSamples) : 0.0f;
    };

    // Both buffers are measured over the shorter length, so neither is read past its end.
    const int numSamples = destination != nullptr ? juce::jmin (source.getNumSamples(), destination->getNumSamples())
                                                  : source.getNumSamples();

    measure (source, numSamples);
    setGainValues (values, true);

    if (useDestination && destination != nullptr)
    {
        // The destination may have fewer channels than the source; without this, source peaks
        // would remain in the surplus entries.
        std::fill (std::begin (values), std::end (values), 0.0f);
        measure (*destination, numSamples);
    }

    // Without a destination buffer to measure, the source peaks are stored for the destination
    // too.
    setGainValues (values, false);
}

float RoutableProcessor::MatrixData::getGainValue (int channel, bool isSource) const noexcept
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A 0 can therefore also mean that the lock was busy.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return 0.0f;

    if (!juce::isPositiveAndBelow (channel, isSource ? numSourceChannels : numDestinationChannels))
        return 0.0f;

    return isSource ? sourceGainValues[channel] : destinationGainValues[channel];
}

void RoutableProcessor::MatrixData::increaseDisplayCounter (int channel, bool shouldIncrease) noexcept
{
    if (!juce::isPositiveAndBelow (channel, (int) maxChannels))
        return;

    auto& c = displayCounters[channel];
    // Stops at 0, so one lowering too many does not cancel out a later raise.
    c.store (juce::jmax (0, c.load() + (shouldIncrease ? 1 : -1)));

    // The overall switch is worked out from all counters, so it stays on until the last displayed
    // channel is gone.
    bool anyPositive = false;

    for (auto& d : displayCounters)
        anyPositive = anyPositive || d.load() > 0;

    displayEnabled.store (anyPositive);
}

void RoutableProcessor::MatrixData::setDisplayedChannels (juce::Array<int>& channels, bool shouldIncrease) noexcept
{
    for (const int c : channels)
        increaseDisplayCounter (c, shouldIncrease);

    // With the list empty, lowering it a second time changes no counter.
    channels.clearQuick();
}

bool RoutableProcessor::MatrixData::isChannelDisplayed (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) maxChannels) && displayCounters[channel].load() > 0;
}

void RoutableProcessor::MatrixData::setPeakFactors (float rise, float fall) noexcept
{
    // The audio thread's peak update reads both under the read lock.
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    riseFactor = juce::jlimit (0.0f, 1.0f, rise);
    fallFactor = juce::jlimit (0.0f, 1.0f, fall);
}

void RoutableProcessor::MatrixData::setOwnerProcessor (RoutableProcessor* newOwner)
{
    // The cast gives null when the owner has no module or the module is not routable; the present
    // owner then stays.
    if (newOwner == nullptr)
        newOwner = dynamic_cast<RoutableProcessor*> (owner->getOwnerModule());

    // The matrix always has an owner: its renderers and channel caches go through it.
    if (newOwner != nullptr)
        owner = newOwner;

    // Runs even if the owner stayed the same, and fills the cached channels of whichever owner is
    // now set.
    resetToDefault();
}

void RoutableProcessor::MatrixData::setTargetProcessor (Processor* p)
{
    targetProcessor = p;
}
Processor* RoutableProcessor::MatrixData::getTargetProcessor() const
{
    // The reference is weak, so this returns null once the target has been deleted.
    return targetProcessor.get();
}

juce::ValueTree RoutableProcessor::MatrixData::exportAsValueTree() const
{
    juce::ValueTree v (typeId);
    // The destination count is not stored. Entries are written as they stand in the tables,
    // including destinations beyond the present count.
    v.setProperty (numSourceChannelsId, numSourceChannels, nullptr);

    for (int i = 0; i < numSourceChannels; ++i)
    {
        v.setProperty (routableProcessorChannelId (i), channelConnections[i], nullptr);
        v.setProperty (sendId (i), sendConnections[i], nullptr);
    }

    return v;
}

void RoutableProcessor::MatrixData::restoreFromValueTree (const juce::ValueTree& v)
{
    if (!v.hasType (typeId))
        return;

    // Clearing comes first, so a channel without a property in the tree stays at -1. The source
    // count follows, because it limits the loop below.
    clearAllConnections();
    setNumSourceChannels ((int) v.getProperty (numSourceChannelsId, 2));

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);

        // Entries are written directly, not through addConnection, so neither the pair rule nor
        // the present destination count filters them. One lock spans the whole loop and the
        // refresh, so other lock holders do not meet a half-restored table.
        for (int i = 0; i < numSourceChannels; ++i)
        {
            if (v.hasProperty (routableProcessorChannelId (i)))
                channelConnections[i] = sanitiseDestination ((int) v.getProperty (routableProcessorChannelId (i)));

            if (v.hasProperty (sendId (i)))
                sendConnections[i] = sanitiseDestination ((int) v.getProperty (sendId (i)));
        }

        refreshRouting();
    }
}

} // namespace vezu
