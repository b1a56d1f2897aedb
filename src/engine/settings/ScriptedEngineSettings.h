// Engine-wide values that the interface script may own: the global pitch factor, the all-notes-
// off request, the keyboard's lowest shown key and key colours, and the minimum processing rate
// with the oversampling factor it asks for. Atomics throughout: the audio thread and the
// interface read them while the scripting thread writes.
#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

namespace vezu
{

class ScriptedEngineSettings
{
public:
    static constexpr int numKeys = 128;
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

    int getLowestKeyToDisplay() const noexcept { return lowestKeyToDisplay.load(); }
    void setLowestKeyToDisplay (int key) noexcept { lowestKeyToDisplay.store (key); }

    /** Stores the colour (ARGB) for keys 0 to 127; every call, in range or not, triggers the
        keyboard's refresh (its listeners hear of it later, on the message thread). */
    void setKeyColour (int keyNumber, juce::uint32 argb);
    juce::uint32 getKeyColour (int keyNumber) const noexcept;
    int getNumKeyColourRefreshes() const noexcept { return keyRefreshes.load(); }

    /** Told on the message thread after key colours changed. */
    juce::ChangeBroadcaster keyColourBroadcaster;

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
    struct KeyRefresher : public juce::AsyncUpdater
    {
        explicit KeyRefresher (ScriptedEngineSettings& s) : owner (s) {}
        void handleAsyncUpdate() override { owner.keyColourBroadcaster.sendChangeMessage(); }
        ScriptedEngineSettings& owner;
    };

    std::atomic<double> globalPitchFactor{ 1.0 };
    std::atomic<bool> allNotesOffRequested{ false };
    std::atomic<int> lowestKeyToDisplay{ 0 };
    std::array<std::atomic<juce::uint32>, numKeys> keyColours;
    std::atomic<int> keyRefreshes{ 0 };
    std::atomic<double> minimumSampleRate{ 0.0 };
    std::atomic<int> oversamplingFactor{ 1 };
    KeyRefresher keyRefresher{ *this };

    JUCE_DECLARE_NON_COPYABLE (ScriptedEngineSettings)
};

} // namespace vezu
