// The process-wide table of tempo-sync note values and their conversions.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** 19 note values from "1/1" down to "1/64T". Index 5 ("1/4") is the fallback for any
    invalid index or name, and a tempo of 0 counts as 120 bpm everywhere.

    The table is constant, so every function may be called from any thread. The runtime's own
    description names the table TempoSyncer; the sampler's summary calls it tempoSyncTable. */
struct TempoSyncer
{
    static constexpr int numTempos = 19;
    static constexpr int quarterIndex = 5;

    /** Kept for the start-up sequence; the table needs no filling. */
    static void initTempoData() noexcept {}

    /** "Invalid" outside 0 ... 18. */
    static juce::String getTempoName (int index);
    /** The index of the exactly matching name, else 5. */
    static int getTempoIndex (const juce::String& name);
    static juce::StringArray getTempoNames();

    /** Length in quarter notes; 1 for an invalid index. */
    static float getTempoFactor (int index) noexcept;

    static float getTempoInMilliSeconds (double bpm, int index) noexcept;
    static double getTempoInSamples (double bpm, double sampleRate, int index) noexcept;
    static double getTempoInSamples (double bpm, double sampleRate, float multiplier) noexcept;
    static float getTempoInHertz (double bpm, int index) noexcept;

    /** The length of a quarter note in samples. Unlike the note values above, any tempo that is
        not above 0 (NaN included) counts as 120 bpm here: it divides, so it must never be 0. */
    static double getSamplesPerQuarter (double bpm, double sampleRate) noexcept;

    /** The index whose length is closest to the time; the lowest index wins a tie. */
    static int getTempoIndexForTime (double bpm, double milliSeconds) noexcept;
};

} // namespace vezu
