// Turning audio into wavetable banks: the options the synthesiser keeps for it, the mip-map step
// that resamples a set of raw single-cycle tables to one "wavetable" tree per note range, and the
// measuring tools that find cycle lengths and periods in the source.
//
// Threads: everything here allocates and may plan transforms; it runs on the loading or the
// scripting thread, never the audio thread.
#pragma once

#include "runtime/fft/RealFft.h"
#include "runtime/fft/SpectralAnalysisBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace vezu
{

/** Receives the errors of a resynthesis (on the loading thread); held weakly. */
struct WeakErrorHandler
{
    virtual ~WeakErrorHandler() { detachErrorHandler(); }
    virtual void handleErrorMessage (const juce::String& message) = 0;

    /** Any thread. Hands the message to the handler while it is alive; a handler that is being
        destroyed meanwhile waits until the delivery is over. */
    static void deliver (const juce::WeakReference<WeakErrorHandler>& handler, const juce::String& message)
    {
        const juce::ScopedLock sl (getDeliveryLock());

        if (auto* h = handler.get())
            h->handleErrorMessage (message);
    }

protected:
    /** Call first in the destructor of a handler whose members the delivery uses. */
    void detachErrorHandler()
    {
        const juce::ScopedLock sl (getDeliveryLock());
        masterReference.clear();
    }

private:
    static juce::CriticalSection& getDeliveryLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    JUCE_DECLARE_WEAK_REFERENCEABLE (WeakErrorHandler)
};

struct WavetableResynthesisOptions
{
    enum PhaseMode
    {
        Resample = 0,
        ZeroPhase,
        StaticPhase,
        DynamicPhase,
        numPhaseModes
    };

    static juce::StringArray getPhaseModeNames() { return { "Resample", "ZeroPhase", "StaticPhase", "DynamicPhase" }; }

    int phaseMode = StaticPhase;
    int mipMapSize = 12;     // semitones per note range
    int cycleMultiplier = 4; // periods per analysis window
    bool useTransientMode = true;
    int numCycles = -1; // -1: derived from the sample length
    bool forceResynthesis = false;
    bool reverseOrder = false;
    bool useLoris = false; // set: the noise removal is skipped
    bool removeNoise = true;
    int rootNote = -1; // -1: detect the pitch
    SpectralAnalysisBuffer::Parameters denoiseSettings;
    juce::WeakReference<WeakErrorHandler> errorHandler;

    juce::var toJSON() const;

    /** Missing keys leave their field unchanged ("UseLoris" is never read); a "NumCycles" other
        than -1 is raised to a power of two and capped at 512. */
    void fromJSON (const juce::var& obj);

    /** The low 32 bits of the 64-bit string hash of the one-line JSON text. */
    int getHash() const;

    static constexpr int maxNumCycles = 512;
};

/** Raw single-cycle tables, all of one length, as handed between the resynthesis, the cache,
    the post-processing and the bank builder. */
struct WavetableTableSet
{
    double sampleRate = 44100.0;
    int numChannels = 1;
    std::vector<juce::AudioBuffer<float>> tables;
    juce::ValueTree bankTree{ "wavetableData" };

    int getTableLength() const noexcept { return tables.empty() ? 0 : tables.front().getNumSamples(); }

    static constexpr juce::uint32 cacheMagic = 0xbeafbeaf;

    /** Magic, table count, then (with tables) the tables one after another as 24-bit FLAC. */
    juce::MemoryBlock toCacheBlob() const;

    /** False (the set unchanged) for a foreign or damaged blob, or a table count that does not
        divide the stored samples into tables of at least one sample. */
    bool fromCacheBlob (const juce::MemoryBlock& blob);

    /** Scales every table by one over the largest absolute sample; a silent set stays as it is. */
    void normalise();
};

struct WavetableWriteOptions
{
    bool reversed = false;
    bool useCompression = false;
    int phaseMode = WavetableResynthesisOptions::StaticPhase;
};

/** One note range being built. */
struct WavetableMipMap
{
    int rootNote = 60;
    int loKey = 0;
    int hiKey = 127;
    juce::AudioBuffer<float> buffer; // channels x (table length x table count)
    int numChannelsToWrite = 1;
    juce::ValueTree bankTree;
    double sampleRate = 48000.0;
    int tableCount = 0;

    /** Samples per period of the note at the rate; rounded: a power of two in 128 ... 2048. */
    static int getTableLength (int noteNumber, double sampleRate, bool roundToPowerOfTwo);

    static WavetableMipMap build (int rootNote, int loKey, int hiKey, const WavetableTableSet& set);

    /** Builds the "wavetable" tree and adds it as the last child of bankTree. */
    juce::ValueTree writeTree (const WavetableWriteOptions& options);

    /** Resamples one table (all its channels, at most two) to the target's table length, written
        from writePosition on. */
    static void resampleTable (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& target,
                               double sampleRate, int rootNote, int writePosition);

    /** Removes the harmonics that would alias when a table of length numSamples plays at the
        root note. A length that is not a power of two FFT size is copied unchanged. */
    static void bandLimit (const float* source, float* output, int numSamples, int rootNote, double sampleRate);
};

/** The measuring tools; all stateless. */
struct WavetableResynthesis
{
    struct Peak
    {
        float position = 0.0f; // lag in samples, refined
        float height = 0.0f;
    };

    /** Normalised autocorrelation of the channel's first n samples for lags minLag ... maxLag;
        empty for a silent window. Lags at or beyond n correlate 0. */
    static std::vector<float> autocorrelate (const juce::AudioBuffer<float>& buffer, int channel, int minLag,
                                             int maxLag, int numSamples);

    /** Local maxima with parabolic refinement, highest first. */
    static std::vector<Peak> findPeaks (const std::vector<float>& values, float lagOffset);

    /** Keeps the first peak and every later one that is no multiple or integer fraction of a
        kept one (within the tolerance). */
    static std::vector<Peak> filterHarmonics (const std::vector<Peak>& sortedPeaks, float tolerance);

    /** The length 2^k (128 ... 2048) of the single cycles a file holds one after another; 0 when
        it holds none. */
    static int detectCycleLength (const juce::AudioBuffer<float>& buffer);

    /** Samples per period of a pitched sound; 0 when none is found. */
    static double detectRootPeriod (const juce::AudioBuffer<float>& buffer, double sampleRate);

    struct Sizes
    {
        int tableCount = 0, fftSize = 0;
    };

    /** Tables (a power of two, 1 ... 512) for windows of periodsPerWindow periods of length
        period, and the FFT size that holds one window. */
    static Sizes getSizes (const juce::AudioBuffer<float>& buffer, double period, int periodsPerWindow);

    /** Cuts the buffer into tables of cycleLength samples (at most two channels); an error text
        when its length is no multiple of the cycle length. */
    static juce::Result splitIntoCycles (const juce::AudioBuffer<float>& buffer, int cycleLength,
                                         std::vector<juce::AudioBuffer<float>>& tables);

    /** Where a resynthesis tells what it is doing: the status texts name the source, the
        progress runs 0 ... 1 over the tables. Either may be empty. */
    struct Reporter
    {
        juce::String sourceName;
        std::function<void (const juce::String&)> status;
        std::function<void (double)> progress;
    };

    /** The resynthesis of a pitched source into tables, or the error to report. */
    static juce::Result resynthesise (const juce::AudioBuffer<float>& source, double sampleRate,
                                      const WavetableResynthesisOptions& options, WavetableTableSet& set,
                                      const Reporter& reporter = {});
};

/** The analysis of one window size: the window, its spectrum and the phases kept from the
    first table. Lives for one load. */
class ResynthInfo
{
public:
    ResynthInfo (const juce::AudioBuffer<float>& source, int tableCount, int fftSize);
    virtual ~ResynthInfo() = default;

    void copyWindow (const juce::AudioBuffer<float>& source, int start);
    double refinePeriod (int channel, double period) const;
    void resampleWindow (const juce::AudioBuffer<float>& source, int channel, int start, double windowLength);
    void resynthesise (bool isFirstTable, int phaseMode);
    void alignStaticPhase (bool isFirstTable, int phaseMode);
    juce::AudioBuffer<float> takeTable() const;

    int cyclesPerWindow = 4;
    int tableCount = 0, fftSize = 0, sourceLength = 0;
    juce::AudioBuffer<float> workBuffer, magnitudes, phases, referencePhases;
    int zeroCrossingOffsets[2] = { 0, 0 };
    double progress = 0.0;

private:
    std::unique_ptr<RealFft> fft;
    std::vector<float> spectrum;
};

} // namespace vezu
