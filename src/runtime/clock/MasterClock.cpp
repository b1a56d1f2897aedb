/*
 * Keeps a musical clock that runs on its own sample count or follows the host's position, and
 * reports where grid lines fall in each audio block. Start and stop requests are only queued, as a
 * next state and a timestamp; the block update applies them and counts samples down to the next
 * line. In the external modes a second per-block step compares the host's play state and quarter
 * position with the clock's and finds the lines crossed. Tempo, sample rate and grid index
 * together give the grid length, so a change to one recomputes it while the grid is on. In the
 * inactive mode requests are refused and both block steps report nothing.
 */
#include "runtime/clock/MasterClock.h"

#include <cmath>
#include <limits>

#include "runtime/converters/TempoSyncer.h"

namespace vezu
{

namespace
{

double tempoOrDefault (double t) noexcept
{
    return t == 0.0 ? 120.0 : t;
}

// Host positions are outside input: a NaN or huge value must not reach a float-to-int cast.
int64_t truncated (double x) noexcept
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0. The bound lies just under the int64 limit of about 9.22e18.
    if (!(std::abs (x) < 9.0e18))
        return 0;

    return (int64_t) x;
}

int truncatedToInt (double x) noexcept
{
    return (int) juce::jlimit<int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                        truncated (x));
}

// Keeps a tick inside the block and the 16-bit range: offset 700 in a 512-sample block becomes
// 511, and an empty block gives 0.
uint16_t offsetInBlock (int64_t offset, int numSamples) noexcept
{
    return (uint16_t) juce::jlimit<int64_t> (0, juce::jlimit (0, 65535, numSamples - 1), offset);
}

} // namespace

bool MasterClock::isInternalMode (SyncModes m) noexcept
{
    return m == SyncModes::InternalOnly || m == SyncModes::PreferInternal || m == SyncModes::SyncInternal;
}

void MasterClock::setClockGrid (bool enabled, int newGridIndex) noexcept
{
    // Set before the update below, which returns early while the grid is off.
    gridEnabled = enabled;
    gridIndex = newGridIndex;

    if (enabled)
        updateGridLength();
}

void MasterClock::setBpm (double newBpm) noexcept
{
    bpm = newBpm;

    if (gridEnabled)
        updateGridLength();
}

void MasterClock::prepareToPlay (double newSampleRate, int newBlockSize) noexcept
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    if (gridEnabled)
        updateGridLength();
}

void MasterClock::updateGridLength() noexcept
{
    if (!gridEnabled)
        return;

    // Never 0: the position lock of SyncInternal takes the remainder by it.
    const auto length = TempoSyncer::getTempoInSamples (bpm, sampleRate, (int) gridIndex);
    // A length below 1 or NaN fails the comparison and becomes 1; fractions are dropped, so
    // 24000.7 gives 24000.
    samplesPerGrid = length >= 1.0 ? truncatedToInt (std::min (length, (double) std::numeric_limits<int>::max())) : 1;
}

double MasterClock::getGridQuarters() const noexcept
{
    // An index past the table (no grid set yet) counts as a quarter.
    return TempoSyncer::getTempoFactor (gridIndex);
}

// Leaves tempo, sample rate, block size and the computed grid length as they are. A sync mode has
// to be set again before the clock reacts to anything.
void MasterClock::reset() noexcept
{
    gridEnabled = false;
    uptime = 0;
    samplesToNextGrid = 0;
    gridCount = 0;
    internalClockShouldPlay = false;
    hostWasPlaying = false;
    pendingTimestamp = 0;
    state = State::Stopped;
    nextState = State::Stopped;
    waitingForFirstGrid = false;
    gridIndex = noGrid;
    syncMode = SyncModes::Inactive;
}

bool MasterClock::isPlaying() const noexcept
{
    const State s = state;
    return s == State::InternalClockPlay || s == State::ExternalClockPlay;
}

bool MasterClock::isInternalClockMode() const noexcept
{
    return isInternalMode (syncMode);
}

bool MasterClock::shouldCreateInternalInfo (const PositionInfo& hostInfo) const noexcept
{
    switch (syncMode.load())
    {
    case SyncModes::InternalOnly:
    case SyncModes::PreferInternal:
    case SyncModes::SyncInternal:
        return true;
    // The internal position stands in only once the host has stopped and the clock has also left
    // external play.
    case SyncModes::PreferExternal:
        return !hostInfo.isPlaying && state != State::ExternalClockPlay;
    default:
        return false;
    }
}

// A missing tempo (0 or below) yields to the other one, and 120 is used when both are missing.
// With host 120 and internal 60, an external mode gives 120 if tempo is linked to the sync mode
// and 60 if not.
double MasterClock::getBpmToUse (double hostBpm, double internalBpm) const noexcept
{
    if (hostBpm <= 0.0)
        return internalBpm > 0.0 ? internalBpm : 120.0;

    if (internalBpm <= 0.0)
        return hostBpm;

    if (linkBpmToSyncMode && !isInternalClockMode())
        return hostBpm;

    return internalBpm;
}

// Returns true when a change was queued; the playing state itself does not move until a block step
// applies it.
bool MasterClock::changeState (int timestamp, bool internal, bool startPlaying) noexcept
{
    const auto mode = syncMode.load();

    if (mode == SyncModes::Inactive)
        return false;

    // Recorded even if the request is refused below, so an internal start made while the host
    // plays can still take effect when the host stops.
    if (internal)
        internalClockShouldPlay = startPlaying;

    const State target =
        !startPlaying ? State::Stopped : (internal ? State::InternalClockPlay : State::ExternalClockPlay);
    const State current = state;

    if (current == target)
        return false;

    // In internal modes the host cannot disturb a running internal clock, and SyncInternal ignores
    // host stops in every state.
    if (isInternalMode (mode))
    {
        if (!internal && current == State::InternalClockPlay)
            return false;

        if (mode == SyncModes::SyncInternal && !internal && !startPlaying)
            return false;
    }

    if ((mode == SyncModes::ExternalOnly || mode == SyncModes::PreferExternal) && internal &&
        current == State::ExternalClockPlay)
        return false;

    pendingTimestamp = timestamp;

    State next = target;

    // A host stop hands over to an internal clock that was asked to play, unless the setting says
    // it stops along with the host.
    if (!internal && !startPlaying && internalClockShouldPlay)
        next = stopInternalClockOnExternalStop ? State::Stopped : State::InternalClockPlay;

    nextState = next;
    return true;
}

MasterClock::GridInfo MasterClock::processAndCheckGrid (int numSamples, const PositionInfo& info) noexcept
{
    GridInfo gi;
    const auto mode = syncMode.load();

    if (mode == SyncModes::Inactive)
        return gi;

    // Always false in internal modes, so these never report lines from the host's position below.
    const bool hostPlays = (mode == SyncModes::ExternalOnly || mode == SyncModes::PreferExternal) && info.isPlaying;
    const double q = getGridQuarters();

    if (hostPlays != (state == State::ExternalClockPlay))
    {
        const bool keepNextState = (!hostPlays && state == State::Stopped) ||
                                   (isInternalMode (mode) && state == State::InternalClockPlay) ||
                                   (mode == SyncModes::SyncInternal && !hostPlays);

        if (!keepNextState)
        {
            pendingTimestamp = 0;
            State next = hostPlays ? State::ExternalClockPlay : State::Stopped;

            if (!hostPlays && internalClockShouldPlay && !stopInternalClockOnExternalStop)
                next = State::InternalClockPlay;

            nextState = next;
        }

        // The host taking over from the internal clock is reported at once, even between two
        // lines. If the position is on a line, the index is replaced below.
        if (mode == SyncModes::PreferExternal && state == State::InternalClockPlay &&
            nextState == State::ExternalClockPlay)
        {
            gi.change = true;
            gi.firstGridInPlayback = true;
            gi.gridIndex = 0;
        }

        state = nextState.load();

        if (state == State::ExternalClockPlay && gridEnabled)
        {
            // Starting on a line reports it at the block's start: position 2.0 with a grid of 0.5
            // quarters is index 4. Otherwise the first line crossed later is marked as the first
            // of the playback.
            if (std::abs (std::fmod (info.ppqPosition, q)) <= gridTolerance)
            {
                gi.change = true;
                gi.firstGridInPlayback = true;
                gi.timestamp = 0;
                gi.gridIndex = truncatedToInt (std::round (info.ppqPosition / q));
                waitingForFirstGrid = false;
            }
            else
            {
                waitingForFirstGrid = true;
            }
        }
    }

    const double samplesPerQuarter = 60.0 / tempoOrDefault (info.bpm) * sampleRate;
    const auto newUptime = truncated (samplesPerQuarter * info.ppqPosition);
    const int64_t previous = uptime;

    // A host that moved back, or ahead by three blocks or more, has jumped: with blocks of 512
    // that is 1536 samples past the last position.
    if (hostPlays && (newUptime < previous || newUptime >= previous + 3 * (int64_t) blockSize))
        gi.resync = true;

    uptime = newUptime;

    if (!hostPlays || !gridEnabled)
        return gi;

    const double ppq = info.ppqPosition;
    const double ppqEnd = ppq + numSamples / samplesPerQuarter;
    const double first = ppq / q, last = ppqEnd / q;
    const auto g0 = truncated (first), g1 = truncated (last);

    // Truncation maps both -0.2 and 0.3 to 0, so the signs are compared too; without that, the
    // line at position 0 would be missed after a pre-roll.
    if (g0 == g1 && ((first < 0.0) == (last < 0.0)))
        return gi;

    // The offset follows the host's tempo, the one its positions are counted in, not the clock's
    // own: with a tempo override the clock keeps the override while the host plays at its own
    // tempo, and the distance to the grid line, measured in the host's quarters, would be placed
    // at the wrong sample, beyond the block's end when the override is the slower tempo (a host
    // at 120 and an override of 60 put a tick found in a 512-sample block up to 1024 samples in).
    // The same holds, for one block, when the host's tempo changes.
    const auto offset = truncated ((double) (float) ((double) g1 * q - ppq) * samplesPerQuarter);

    gi.timestamp = offsetInBlock (offset, numSamples);
    gi.change = true;
    gi.gridIndex = truncatedToInt ((double) g1);

    if (waitingForFirstGrid.exchange (false))
        gi.firstGridInPlayback = true;

    return gi;
}

MasterClock::GridInfo MasterClock::updateFromExternalPlayback (int numSamples, const PositionInfo& info) noexcept
{
    const auto mode = syncMode.load();

    // An internal mode with linked tempo keeps its own tempo; otherwise the host's is adopted,
    // except when it is NaN or infinite.
    if (!(linkBpmToSyncMode && isInternalMode (mode)) && info.bpm != bpm && std::isfinite (info.bpm))
    {
        bpm = info.bpm;

        if (gridEnabled)
            updateGridLength();
    }

    GridInfo gi;

    if (mode == SyncModes::Inactive)
        return gi;

    const int gridLength = samplesPerGrid;

    if (mode == SyncModes::SyncInternal && info.isPlaying)
    {
        const auto locked = truncated (60.0 / tempoOrDefault (info.bpm) * sampleRate * info.ppqPosition);
        uptime = locked;
        // The double remainder keeps negative host positions in range: with a grid of 24000,
        // position -1000 leaves 23000 and so 1000 samples to go. Exactly on a line, a full grid
        // length remains.
        samplesToNextGrid = gridLength - (int) (((locked % gridLength) + gridLength) % gridLength);
    }

    const State next = nextState;

    if (next != state)
    {
        const int pending = pendingTimestamp;
        state = next;
        // Only the part of the block after the change counts: a start at sample 100 of 512 gives
        // an uptime of 412, and with a grid of 24000 the next line is 23588 samples away.
        uptime = numSamples - pending;
        gridCount = 0;

        if (isPlaying() && gridEnabled)
        {
            gi.change = true;
            gi.firstGridInPlayback = true;
            gi.timestamp = offsetInBlock (pending, numSamples);
            gi.gridIndex = 0;
            // Counted from the start of the next block, like every later step counts it.
            samplesToNextGrid = gridLength - (numSamples - pending);
        }

        pendingTimestamp = 0;
    }
    else if (state == State::Stopped)
    {
        uptime = 0;
    }
    else
    {
        uptime += numSamples;
        const int before = samplesToNextGrid;
        samplesToNextGrid -= numSamples;

        // The countdown before the subtraction is the line's offset in this block. A line exactly
        // at the block's end leaves 0 and is reported by the next block at offset 0.
        if (samplesToNextGrid < 0 && gridEnabled)
        {
            ++gridCount;
            gi.change = true;
            gi.gridIndex = gridCount;
            gi.timestamp = offsetInBlock (before, numSamples);
            gi.firstGridInPlayback = waitingForFirstGrid.exchange (false);
            // With 100 samples to go, a block of 512 and a grid of 200, this gives -212 and the
            // correction below 188: the lines at 300 and 500 are skipped and the one at 700 is 188
            // into the next block.
            samplesToNextGrid += gridLength;

            // A grid shorter than a block reports one tick per block; skip the lines it could
            // not report instead of drifting further behind every block.
            if (samplesToNextGrid < 0)
                samplesToNextGrid = gridLength - (-samplesToNextGrid % gridLength);
        }
    }

    return gi;
}

MasterClock::PositionInfo MasterClock::createInternalPlayHead() const noexcept
{
    PositionInfo p;
    p.bpm = bpm;
    p.timeSigNumerator = 4;
    p.timeSigDenominator = 4;
    p.timeInSamples = uptime;

    const auto ms = truncated ((double) uptime * 1000.0 / sampleRate);
    p.ppqPosition = (double) ms / (double) TempoSyncer::getTempoInMilliSeconds (bpm, TempoSyncer::quarterIndex);
    p.isPlaying = state != State::Stopped;
    return p;
}

// Acts only on the change from playing to stopped, so a host that never played does not stop the
// clock. It writes the next state directly, past the refusals of changeState, and so also stops an
// internal clock that ignores host stops there.
void MasterClock::checkHostStop (PositionInfo& target, const PositionInfo& hostInfo) noexcept
{
    if (hostWasPlaying && !hostInfo.isPlaying)
    {
        nextState = State::Stopped;
        target.isPlaying = false;
    }

    // Remembered on every call, since the next call finds the change by comparing with it.
    hostWasPlaying = hostInfo.isPlaying;
}

} // namespace vezu
