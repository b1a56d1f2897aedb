// Engine-wide values that the interface script may own: the global pitch factor, the all-notes-
// off request, and the minimum processing rate with the oversampling factor it asks for (key
// colours and the lowest key are the keyboard state's). Atomics throughout: the audio thread
// and the interface read them while the scripting thread writes.
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace vezu
{

class ScriptedEngineSettings
{
public:
    static constexpr double highestMinimumSampleRate = 384000.0;
    static constexpr int maxOversamplingFactor = 8;

    ScriptedEngineSettings();

    /** A frequency ratio applied to every voice (1 by default). */
    double getGlobalPitchFactor() const noexcept { return globalPitchFactor.load(); }
    void setGlobalPitchFactor (double ratio) noexcept { globalPitchFactor.store (ratio); }

    /** Raised by scripts; the audio road takes it with consumeAllNotesOffRequest. */
    void requestAllNotesOff() noexcept { allNotesOffRequested.store (true); }
    bool isAllNotesOffRequested() const noexcept { return allNotesOffRequested.load(); }
    bool consumeAllNotesOffRequest() noexcept { return allNotesOffRequested.exchange (false); }

    /** The oversampling factor (1, 2, 4 or 8) that brings the host rate to the minimum:
        the smallest power of two not below int (minimum / hostRate), at most 8; 1 when that
        quotient is below 2 or the host rate is unknown. */
    static int computeOversamplingFactor (double minimumSampleRate, double hostSampleRate) noexcept;

    /** Stores the minimum limited to 1..384000 and the factor it gives at the host rate; true
        when the factor changed (the oversampling must then be rebuilt). */
    bool setMinimumSampleRate (double minimumSampleRate, double hostSampleRate) noexcept;
    double getMinimumSampleRate() const noexcept { return minimumSampleRate.load(); }
    int getOversamplingFactor() const noexcept { return oversamplingFactor.load(); }

private:
    std::atomic<double> globalPitchFactor{ 1.0 };
    std::atomic<bool> allNotesOffRequested{ false };
    std::atomic<double> minimumSampleRate{ 0.0 };
    std::atomic<int> oversamplingFactor{ 1 };

    JUCE_DECLARE_NON_COPYABLE (ScriptedEngineSettings)
};

} // namespace vezu
