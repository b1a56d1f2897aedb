// One table set of the wavetable synthesiser: equally long single-cycle tables decoded from a
// "wavetable" tree (raw floats or FLAC, one or two channels), the notes it answers for and the
// frequency band in which it is the right mip-map level of its bank.
//
// Threads: built on the loading thread, read-only afterwards, apart from the pitch ratio and
// playback rate the synth sets while the audio is held.
#pragma once

#include "processors/synth/ModulatorSynthSound.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <bitset>
#include <vector>

namespace vezu
{

class WavetableSound final : public ModulatorSynthSound
{
public:
    /** Never fails: missing properties take their defaults, undecodable data gives no tables. */
    explicit WavetableSound (const juce::ValueTree& wavetableTree);

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int) override { return true; }

    /** The decoded samples of channel 0 ("data") or 1 ("data1"); empty when absent or when a
        compressed blob is no readable FLAC stream. */
    static juce::MemoryBlock readTableData (const juce::ValueTree& wavetableTree, int channel);

    /** Recomputes the per-table peaks and the largest of them. */
    void measureTablePeaks();

    /** False for an empty or damaged set (no table of at least one sample): it plays silence. */
    bool isPlayable() const noexcept { return tableSize > 0 && amount > 0; }

    /** Table k of the channel, tableSize samples. Only for k below amount of a playable set. */
    const float* getTable (int channel, int k) const noexcept
    {
        return wavetables.getReadPointer (stereo ? channel : 0, k * tableSize);
    }

    /** The pitch ratio that plays the root note at the playback rate (1 for no rate). */
    void setPlaybackSampleRate (double rate) noexcept;

    static double noteToFrequency (double note) noexcept { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

    /** Decoded data beyond this many samples per channel is refused (a damaged FLAC length). */
    static constexpr juce::int64 maxSamplesPerChannel = 1 << 24;

    float reversed = 0.0f;
    bool stereo = false;
    juce::int64 memoryUsage = 0;
    juce::int64 storedSize = 0;
    float displayGainDivisor = 1.0f;
    float maximumPeak = 0.0f;
    std::vector<float> tablePeaks;
    double lowestFrequency = 0.0, highestFrequency = 0.0;
    std::bitset<128> midiNotes;
    int rootNote = 0;
    juce::AudioBuffer<float> wavetables;
    juce::AudioBuffer<float> emptyBuffer;
    double sampleRate = 48000.0;
    double pitchRatio = 1.0;
    double playbackSampleRate = 0.0;
    int tableSize = 0;
    int amount = 64;
    bool dynamicPhase = false;

    using Ptr = juce::ReferenceCountedObjectPtr<WavetableSound>;

private:
    JUCE_DECLARE_NON_COPYABLE (WavetableSound)
};

} // namespace vezu
