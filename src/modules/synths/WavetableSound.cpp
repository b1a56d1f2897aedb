/*
 * Turns one value tree into a bank of equally long tables held end to end in a single buffer. The
 * constructor does nearly all the work: it reads or decodes the sample bytes, then derives the
 * table length, the peaks, the mapped notes and their frequency range. Later calls only query the
 * note set or set the pitch ratio, which depends on the table length and root note found there.
 */
#include "modules/synths/WavetableSound.h"

#include "pools/pools/FlacChunkDecoder.h"
#include "runtime/text/TextReaders.h"

#include <cstring>

namespace vezu
{

namespace
{
const juce::Identifier dataId ("data");
const juce::Identifier data1Id ("data1");
const juce::Identifier useCompressionId ("useCompression");
const juce::Identifier reversedId ("reversed");
const juce::Identifier amountId ("amount");
const juce::Identifier sampleRateId ("sampleRate");
const juce::Identifier rootId ("Root");
const juce::Identifier noteNumberId ("noteNumber");
const juce::Identifier wavetableSoundLoKeyId ("LoKey");
const juce::Identifier wavetableSoundHiKeyId ("HiKey");
const juce::Identifier dynamicPhaseId ("dynamic_phase");

juce::int64 storedBytesOf (const juce::var& v)
{
    if (auto* mb = v.getBinaryData())
        return (juce::int64) mb->getSize();

    return 0;
}

// Clamps to one step beyond the MIDI range on both sides, so a bad note stays recognisable instead
// of turning into 0 or 127: 300 gives 128, which the range checks reject. Clamping before the cast
// also keeps huge values from overflowing the int.
int clampedNote (const juce::var& v) noexcept
{
    const auto d = readDoubleOf (v);
    return std::isfinite (d) ? (int) juce::jlimit (-1.0, 128.0, d) : -1;
}
} // namespace

WavetableSound::WavetableSound (const juce::ValueTree& v)
{
    stereo = v.hasProperty (data1Id);
    reversed = (int) v.getProperty (reversedId, false) != 0 ? 1.0f : 0.0f;

    const auto left = readTableData (v, 0);
    // The left channel alone sets the length of both channels.
    const auto numSamples = (int) (left.getSize() / sizeof (float));
    const int numChannels = stereo ? 2 : 1;

    wavetables.setSize (numChannels, numSamples);
    wavetables.clear();
    memoryUsage = (juce::int64) numChannels * numSamples * (juce::int64) sizeof (float);

    // Counts the bytes as held in the tree, compressed or not, whereas memoryUsage counts the
    // decoded floats.
    storedSize = storedBytesOf (v.getProperty (dataId));

    if (stereo)
        storedSize += storedBytesOf (v.getProperty (data1Id));

    if (numSamples > 0)
    {
        std::memcpy (wavetables.getWritePointer (0), left.getData(), (size_t) numSamples * sizeof (float));

        if (stereo)
        {
            const auto right = readTableData (v, 1);
            // A longer right channel is cut and a shorter one ends in the silence cleared above:
            // with 4096 samples left and 4000 right, the last 96 stay zero.
            const auto n = juce::jmin (numSamples, (int) (right.getSize() / sizeof (float)));

            if (n > 0)
                std::memcpy (wavetables.getWritePointer (1), right.getData(), (size_t) n * sizeof (float));
        }
    }

    const auto amountValue = readDoubleOf (v.getProperty (amountId, 64));
    amount = std::isfinite (amountValue) ? (int) juce::jlimit (-1.0, 1.0e9, amountValue) : 0;

    const auto rate = readDoubleOf (v.getProperty (sampleRateId, 48000.0));
    sampleRate = std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;

    midiNotes.reset();
    rootNote = clampedNote (v.hasProperty (rootId) ? v.getProperty (rootId) : v.getProperty (noteNumberId, 0));

    // The root is mapped even when it lies outside the LoKey to HiKey range.
    if (juce::isPositiveAndBelow (rootNote, 128))
        midiNotes.set ((size_t) rootNote);

    if (v.hasProperty (wavetableSoundLoKeyId))
    {
        // A LoKey above 127 becomes 128 and a missing HiKey becomes -1; either way the loop below
        // does not run.
        const int lo = juce::jmax (0, clampedNote (v.getProperty (wavetableSoundLoKeyId)));
        const int hi = juce::jmin (127, clampedNote (v.getProperty (wavetableSoundHiKeyId, -1)));

        for (int n = lo; n <= hi; ++n)
            midiNotes.set ((size_t) n);
    }

    dynamicPhase = (bool) v.getProperty (dynamicPhaseId, false);

    // Whole division: 131072 samples in 64 tables give 2048 each, and a remainder at the end
    // belongs to no table. More tables than samples give 0.
    tableSize = amount >= 1 ? numSamples / amount : 0;

    // Without a table of at least one sample nothing is ever read; no peak per claimed table.
    if (tableSize == 0)
        amount = juce::jmax (0, juce::jmin (amount, numSamples));

    emptyBuffer.setSize (1, tableSize);
    emptyBuffer.clear();

    // Needs the final tableSize and amount, so it must follow the steps above.
    measureTablePeaks();
    pitchRatio = 1.0;

    int lowNote = -1, highNote = -1;

    for (int n = 0; n < 128; ++n)
    {
        if (midiNotes[(size_t) n])
        {
            if (lowNote < 0)
                lowNote = n;

            highNote = n;
        }
    }

    // Only the outermost mapped notes count; gaps between them are ignored. With no note mapped,
    // both lookups get -1.
    lowestFrequency = noteToFrequency (lowNote);
    highestFrequency = juce::jmax (noteToFrequency (highNote), lowestFrequency);
}

bool WavetableSound::appliesToNote (int midiNoteNumber)
{
    return juce::isPositiveAndBelow (midiNoteNumber, 128) && midiNotes[(size_t) midiNoteNumber];
}

// Returns the samples as bytes of native floats, or an empty block when decoding fails. Each
// compressed property holds its own stream, of which only the first channel is used.
juce::MemoryBlock WavetableSound::readTableData (const juce::ValueTree& v, int channel)
{
    const auto stored = v.getProperty (channel == 0 ? dataId : data1Id);
    juce::MemoryBlock blob;

    // An empty block has no data pointer: copying it would hand memcpy a null source.
    if (auto* mb = stored.getBinaryData(); mb != nullptr && mb->getSize() > 0)
        blob = *mb;

    if (!(bool) v.getProperty (useCompressionId, false))
    {
        // Little-endian floats as stored; a trailing partial float is dropped.
        blob.setSize (blob.getSize() / sizeof (float) * sizeof (float));

        if constexpr (juce::ByteOrder::isBigEndian())
        {
            auto* words = static_cast<juce::uint32*> (blob.getData());

            for (size_t i = 0; i < blob.getSize() / sizeof (float); ++i)
                words[i] = juce::ByteOrder::swapIfBigEndian (words[i]);
        }

        return blob;
    }

    // The sizes the stream claims are checked before anything is allocated.
    juce::AudioBuffer<float> decoded;

    if (blob.isEmpty() || !decodeFlacChunk (blob.getData(), blob.getSize(), decoded, 2 * maxSamplesPerChannel) ||
        decoded.getNumChannels() < 1)
        return {};

    juce::MemoryBlock result ((size_t) decoded.getNumSamples() * sizeof (float));

    if (decoded.getNumSamples() > 0)
        std::memcpy (result.getData(), decoded.getReadPointer (0), result.getSize());

    return result;
}

void WavetableSound::measureTablePeaks()
{
    maximumPeak = 0.0f;
    // Zero-length tables get no peak entries, so the loop below is skipped.
    tablePeaks.assign ((size_t) (tableSize > 0 ? amount : 0), 0.0f);

    for (int k = 0; k < (int) tablePeaks.size(); ++k)
    {
        float peak = 0.0f;

        // The louder channel decides, giving one peak per table for both.
        for (int c = 0; c < wavetables.getNumChannels(); ++c)
            peak = juce::jmax (peak, wavetables.getMagnitude (c, k * tableSize, tableSize));

        tablePeaks[(size_t) k] = peak;

        if (peak != 0.0f && peak > maximumPeak)
            maximumPeak = peak;
    }

    displayGainDivisor = 1.0f;
}

void WavetableSound::setPlaybackSampleRate (double rate) noexcept
{
    playbackSampleRate = rate;

    // Table samples to advance per output sample: at 48000 Hz a root of 440 Hz has a period of
    // about 109.1 samples, so a 2048-sample table gives about 18.8. A rate of zero or less is
    // stored but leaves the former ratio in place.
    if (rate > 0.0)
        pitchRatio = (double) tableSize / (rate / noteToFrequency (rootNote));
}

} // namespace vezu
