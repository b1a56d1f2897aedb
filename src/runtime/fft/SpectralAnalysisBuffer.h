// Splits a recording into a tonal, a transient and a noise part that add up to the input.
#pragma once

#include "runtime/fft/RealFft.h"
#include "runtime/threading/NestedProgress.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vezu
{

/** Design: harmonic/percussive separation by median filtering, done twice. Each pass cuts the
    signal into Hann-windowed frames (hop = size / 8), smooths the magnitude spectrogram once
    along time and once along frequency, and turns their ratio into three soft masks (tonal,
    percussive, rest) that always sum to one. A long transform (fine frequency resolution) takes
    out the tonal part; a short one (fine time resolution) splits the slow pass's rest into
    transients and noise. Masked spectra are resynthesised by windowed overlap-add. Whatever
    the masks and the window sum leave over is added to one part at the end, so the parts sum
    to the input exactly.

    Offline: every buffer is allocated per pushBlock(), which runs entirely on the calling
    thread (a background job or the scripting thread), never the audio thread. */
class SpectralAnalysisBuffer
{
public:
    /** Upper and lower edge of a soft step, both within 0 ... 1, upper >= lower. */
    struct Thresholds
    {
        double upper, lower;
    };

    struct Parameters
    {
        int slowFFTOrder = 13;
        int fastFFTOrder = 9;
        double freqResolution = 500.0; // Hz: width of the frequency median
        double timeResolution = 0.2;   // seconds: length of the time median
        bool calculateTransients = true;
        Thresholds slowThreshold{ 0.8, 0.7 };
        Thresholds fastThreshold{ 0.85, 0.75 };

        /** Reads "SlowFFTOrder", "FastFFTOrder" (both limited to 5 ... 15), "FreqResolution",
            "TimeResolution", "CalculateTransients", "SlowTransientTreshold" and
            "FastTransientTreshold"; what is missing keeps its default. A threshold is taken only
            from an array of two finite numbers, each limited to 0 ... 1, the larger first. */
        static Parameters fromVar (const juce::var& object);

        /** The same seven properties; thresholds as [upper, lower]. */
        juce::var toVar() const;
    };

    /** One pass: the short-time spectra of one transform size, their masks and resynthesis. */
    class Analysis
    {
    public:
        enum Mask
        {
            tonal = 0,
            percussive = 1,
            rest = 2
        };

        /** Orders 5 ... 15 (others are limited to that). Plans the transform: not realtime. */
        Analysis (int order, double sampleRate);

        int getSize() const noexcept { return size; }
        int getHop() const noexcept { return hop; }
        int getNumBins() const noexcept { return numBins; }
        int getNumFrames() const noexcept { return numFrames; }

        /** The odd median lengths (in frames, in bins) the separation uses: the nearest integer
            (ties to even), raised by one when even, at least 1. */
        int getTimeMedianLength (double timeResolution) const noexcept;
        int getFrequencyMedianLength (double freqResolution) const noexcept;

        /** Spectra of every whole frame of the signal (none when it is shorter than a frame). */
        void transform (const float* signal, int numSamples);

        /** Median filters the magnitudes and keeps the ratio the masks are made of. */
        void separate (double timeResolution, double freqResolution, Thresholds thresholds);

        /** Overlap-adds the masked frames into target (numSamples long). With frames, frame f's
            windowed output also goes to channel `channel` of frames[firstFrame + f]. */
        void resynthesise (Mask mask, float* target, int numSamples,
                           std::vector<juce::AudioBuffer<float>>* frames = nullptr, int channel = 0,
                           size_t firstFrame = 0);

        /** The mask's value for a ratio of percussive to total magnitude. */
        float getMaskValue (Mask mask, float ratio) const noexcept;

    private:
        int size, hop, numBins, numFrames = 0;
        double sampleRate;
        std::unique_ptr<RealFft> fft;
        std::vector<float> window;
        AlignedFloats frameInput, frameSpectrum;
        std::vector<float> spectrum; // numFrames rows of size + 2 floats (bins 0 ... size / 2)
        std::vector<float> harmonic; // numFrames rows of numBins magnitudes, smoothed over time
        std::vector<float> ratio;    // numFrames rows of numBins: first the magnitudes, then the ratio
        std::vector<float> sequence; // one bin's magnitudes over time
        Thresholds thresholds{ 1.0, 1.0 };
    };

    SpectralAnalysisBuffer (const Parameters& parameters, double sampleRate);

    /** Analyses the whole block and leaves the parts in the results. */
    void pushBlock (const juce::AudioBuffer<float>& input);

    /** 0 tonal, 1 transients, 2 noise (others give the tonal part). The first input-length
        samples of each channel are the part; the rest is padding. */
    const juce::AudioBuffer<float>& getResult (int index) const noexcept;

    /** One buffer per frame of the fast pass (channels x fast size), normalised as the analysis
        saw them. Appended to by every pushBlock(). */
    const std::vector<juce::AudioBuffer<float>>& getNoiseFrames() const noexcept { return noiseFrames; }

    /** Hands the noise frames over (the list is empty afterwards). */
    std::vector<juce::AudioBuffer<float>> takeNoiseFrames() noexcept { return std::move (noiseFrames); }

    /** The normalisation gain of each channel of the last block (0 for a silent channel). */
    const std::vector<float>& getGains() const noexcept { return gains; }

    /** Reports each channel's stages to it from now on (none by default); its answer is not
        looked at, the analysis always runs to its end. The reporter must outlive the calls. */
    void setProgressReporter (NestedProgress* reporter) noexcept { progress = reporter; }

    const Parameters& getParameters() const noexcept { return parameters; }
    const Analysis& getSlowAnalysis() const noexcept { return slow; }
    const Analysis& getFastAnalysis() const noexcept { return fast; }

private:
    Parameters parameters;
    Analysis slow, fast;
    NestedProgress* progress = nullptr;
    std::vector<float> gains;
    std::vector<juce::AudioBuffer<float>> noiseFrames;
    juce::AudioBuffer<float> work, inputCopy;
    juce::AudioBuffer<float> results[3];
};

} // namespace vezu
