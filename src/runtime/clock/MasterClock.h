// The main controller's transport clock: host or internal transport, position and grid ticks.
#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

/** Decides block by block whether the transport comes from the host or from the internal
    clock that scripts start and stop, and reports grid ticks of a tempo-sync note value.

    Setters and start/stop requests come from the scripting or message thread; the block steps
    run on the audio thread. Requests only store values (atomically) that the next block step
    applies, so no lock is taken. The clock's own description names it MasterClock; the
    script namespaces' summary calls the main controller's one its TransportClock.
*/
class MasterClock
{
public:
    enum class SyncModes
    {
        Inactive = 0,
        ExternalOnly,
        InternalOnly,
        PreferInternal,
        PreferExternal,
        SyncInternal,
        numSyncModes
    };

    enum class State
    {
        Stopped = 0,
        InternalClockPlay,
        ExternalClockPlay
    };

    using PositionInfo = juce::AudioPlayHead::CurrentPositionInfo;

    /** What a block step found. */
    struct GridInfo
    {
        bool change = false;              ///< a grid tick or a start falls into this block
        bool firstGridInPlayback = false; ///< the first tick after a start or a requested re-sync
        bool resync = false;              ///< the host position jumped
        uint16_t timestamp = 0;           ///< sample offset of the tick in the block
        int gridIndex = 0;
    };

    static constexpr int noGrid = 19;

    // Setters: any thread.
    void setSyncMode (SyncModes newMode) noexcept { syncMode = newMode; }
    SyncModes getSyncMode() const noexcept { return syncMode; }
    void setStopInternalClockOnExternalStop (bool shouldStop) noexcept { stopInternalClockOnExternalStop = shouldStop; }
    void setLinkBpmToSyncMode (bool shouldLink) noexcept { linkBpmToSyncMode = shouldLink; }
    /** The next grid tick is marked as the first one. */
    void setNextGridIsFirst() noexcept { waitingForFirstGrid = true; }
    void setClockGrid (bool enabled, int newGridIndex) noexcept;
    void setBpm (double newBpm) noexcept;
    void setGridTolerance (double quarters) noexcept { gridTolerance = quarters; }

    /** Audio thread or while audio is suspended. */
    void prepareToPlay (double newSampleRate, int newBlockSize) noexcept;

    /** Back to the stopped, inactive state; tempo, sample rate, block size, grid length,
        tolerance and the two option flags stay. */
    void reset() noexcept;

    bool isPlaying() const noexcept;
    State getState() const noexcept { return state; }
    bool allowExternalSync() const noexcept { return syncMode != SyncModes::InternalOnly; }
    bool isInternalClockMode() const noexcept;
    bool shouldCreateInternalInfo (const PositionInfo& hostInfo) const noexcept;
    double getBpmToUse (double hostBpm, double internalBpm) const noexcept;

    double getBpm() const noexcept { return bpm; }
    bool isGridEnabled() const noexcept { return gridEnabled; }
    int getSamplesPerGrid() const noexcept { return samplesPerGrid; }

    /** The grid's note value in quarters: its tempo-sync table entry, a quarter past the table. */
    double getGridQuarters() const noexcept;
    int64_t getUptime() const noexcept { return uptime; }

    /** A start or stop request; applied by the next block step. False when refused. */
    bool changeState (int timestamp, bool internal, bool startPlaying) noexcept;

    /** Audio thread: the step that follows the host transport. */
    GridInfo processAndCheckGrid (int numSamples, const PositionInfo& hostInfo) noexcept;

    /** Audio thread: the step of the internal clock. */
    GridInfo updateFromExternalPlayback (int numSamples, const PositionInfo& info) noexcept;

    /** Audio thread: a position record made from the clock's own state. */
    PositionInfo createInternalPlayHead() const noexcept;

    /** Audio thread: a host that stopped stops the clock and the target position. */
    void checkHostStop (PositionInfo& target, const PositionInfo& hostInfo) noexcept;

private:
    void updateGridLength() noexcept;
    static bool isInternalMode (SyncModes m) noexcept;

    std::atomic<double> gridTolerance{ 0.0 };
    std::atomic<bool> gridEnabled{ false };
    std::atomic<int> gridIndex{ noGrid };
    std::atomic<SyncModes> syncMode{ SyncModes::Inactive };
    std::atomic<int64_t> uptime{ 0 };
    int samplesToNextGrid = 0;
    std::atomic<int> samplesPerGrid{ 1 };
    int gridCount = 0;
    std::atomic<int> blockSize{ 512 };
    std::atomic<bool> internalClockShouldPlay{ false };
    std::atomic<bool> stopInternalClockOnExternalStop{ false };
    bool hostWasPlaying = false;
    std::atomic<bool> linkBpmToSyncMode{ false };
    std::atomic<double> sampleRate{ 44100.0 };
    std::atomic<double> bpm{ 120.0 };
    std::atomic<int> pendingTimestamp{ 0 };
    std::atomic<State> state{ State::Stopped };
    std::atomic<State> nextState{ State::Stopped };
    std::atomic<bool> waitingForFirstGrid{ false };
};

} // namespace vezu
