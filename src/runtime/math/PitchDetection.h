// The fundamental frequency of recorded audio: an estimator that looks for a repeating distance
// between the signal's peaks and troughs at up to six halved resolutions (accepting a period once
// two neighbouring resolutions agree), and a tracker that smooths a series of estimates.
//
// The constants assume 44100 Hz: the raw estimates are in Hz at that rate, and the callers that
// know their rate (detectPitch, detectPitchOverWindows) scale by it. Not for the audio thread:
// every estimate allocates its work arrays.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace diza
{
struct ExternalData;
}

namespace vezu
{

struct PitchDetection
{
    /** The smoothing state of a series of estimates. */
    struct PitchTracker
    {
        double prevPitch = -1.0; // the last accepted pitch, -1 for none
        int confidence = -1;     // 0 ... 5; -1 right after initialisation
    };

    static void initTracker (PitchTracker& t) noexcept;

    /** The raw frequency of numSamples (floored to a power of two) from start, in Hz at 44100 Hz;
        0 when no period was found. */
    static double computeWaveletPitch (const float* samples, int start, int numSamples);

    /** The smoothed frequency of the series after this estimate; 0 when there is none. */
    static double trackPitch (PitchTracker& t, double pitch) noexcept;

    static double computePitch (PitchTracker& t, const float* samples, int start, int numSamples)
    {
        return trackPitch (t, computeWaveletPitch (samples, start, numSamples));
    }

    /** The median of the estimates of half-overlapping windows (three periods of 50 Hz, as a
        power of two) over the samples; 0 when they are no longer than one window, or for a rate
        no window length exists for (0, negative, above 2.205 MHz). */
    static double detectPitchOverWindows (const float* samples, int numSamples, double sampleRate);

    /** The same over a data record at its own rate: channel 0 of audio files and display
        buffers, the values of the other kinds; 0 for a record without values to read. */
    static double detectPitchOverWindows (const diza::ExternalData& record);

    /** One estimate over the range (channels 0 and 1 mixed when there are exactly two), in Hz at
        the sample rate; 0 when none was found. */
    static double detectPitch (const juce::AudioBuffer<float>& buffer, int start, int numSamples, double sampleRate);

    /** The window of detectPitchOverWindows: 4096 at 44100 and 48000 Hz, 8192 at 96000 Hz; 0 for
        a rate without one. */
    static int getWindowLength (double sampleRate) noexcept;

    // Integer helpers.
    static int bitCount (int v) noexcept;
    static bool isPowerOfTwo (int v) noexcept;
    static int ceilPowerOfTwo (int v) noexcept;
    static int floorPowerOfTwo (int v) noexcept;
};

} // namespace vezu
