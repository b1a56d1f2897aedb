/*
 * Turns float audio into 16-bit blocks of 4096 samples per channel and reads them back.
 * compressBuffer cuts a buffer into blocks, which are normalised into the shared work array,
 * packed as cycles and written behind four shift bytes and a check word; stereo blocks alternate
 * between the channels. decode walks the same layout: decodeBlock reads cycle headers until 4096
 * samples are reached, and copyCycle hands the samples to the destination. A difference cycle
 * builds on a reference cycle before it, so the cycles of a block must be decoded in stream order.
 * The scratch buffers are members reused from cycle to cycle.
 */
#include "streaming/codec/BlockCoder.h"

#include "streaming/codec/SampleConversion.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zevu
{

// The low half lies between 2 and 65534, so the word is nonzero even when one byte is zero and the
// product vanishes. The product is at most 255 * 255 = 65025 and fits the upper 16 bits. Example:
// low 0x0305 gives 3 * 5 = 15 and the word 0x000F0305.
uint32_t createCheckWord (juce::Random& random) noexcept
{
    const auto low = static_cast<uint32_t> (random.nextInt (65533) + 2);
    const auto high = ((low >> 8) & 255) * (low & 255);
    return (high << 16) | low;
}

// Zero needs its own test because it satisfies the product rule: 0 * 0 == 0.
bool isValidCheckWord (uint32_t word) noexcept
{
    return word != 0 && ((word >> 8) & 255) * (word & 255) == (word >> 16);
}

// A positive fixedCycleLength replaces the length search: a block is cut into four cycles of 1024,
// a power of two that the downsampled form accepts. The struct's defaults differ (search on, limit
// 6, no downsampling), so an encoder without a setOptions call can write other cycles.
EncoderOptions EncoderOptions::getWriterOptions() noexcept
{
    EncoderOptions o;
    o.compress = 1;
    o.fixedCycleLength = 1024;
    o.unused4 = 0;
    o.unused5 = 0;
    o.normalisationMode = 0;
    o.normalisationThreshold = 4;
    o.wholeBlockBitLimit = 4;
    o.useDownsampledCycles = 1;
    return o;
}

// Downsampling -------------------------------------------------------------------------------------

namespace Downsampling
{
namespace
{
// Rounds towards minus infinity, where int division truncates towards zero: -5 / 4 is -1, floorDiv
// (-5, 4) is -2. Expects a positive d.
int floorDiv (int v, int d) noexcept
{
    const int q = v / d;
    return (v % d != 0 && v < 0) ? q - 1 : q;
}

// The non-anchor positions in the order their errors are stored.
template <typename Fn> void forEachErrorPosition (int length, Fn&& fn) noexcept
{
    // Visits 3 * (m - 1) + 2 positions, the number getNumErrors returns: length 32 has m = 8 and
    // gives 21 + 2 = 23 = 32 - 8 - 1. Encoder and decoder both take the order from here, so
    // changing it would scramble stored errors.
    const int m = length / 4;
    int k = 0;

    for (int j = 0; j + 1 < m; ++j)
        for (int i = 1; i <= 3; ++i)
            fn (4 * j + i, k++);

    fn (length - 3, k++);
    fn (length - 2, k++);
}
} // namespace

// Length 32 yields anchors at 0, 4, ..., 28 and 31. The extra last one lets the tail be
// interpolated between two known samples.
void makeAnchors (const int16_t* cycle, int length, int16_t* anchors) noexcept
{
    const int m = length / 4;

    for (int j = 0; j < m; ++j)
        anchors[j] = cycle[4 * j];

    anchors[m] = cycle[length - 1];
}

// The sums are formed in int, so 3 * p + q cannot overflow, and a weighted mean of two 16-bit
// values fits 16 bits again. Source and destination must not overlap, since anchors are still read
// after output has been written.
void upsampleAnchors (const int16_t* a, int length, int16_t* y) noexcept
{
    const int m = length / 4;

    for (int j = 0; j + 1 < m; ++j)
    {
        const int p = a[j], q = a[j + 1];
        // The last seven four-sample gaps (j from m - 8 to m - 2) truncate and the earlier ones
        // round down; at length 32 none rounds down. The two differ for negative sums: 3 * p + q =
        // -5 gives -1 or -2. Stored errors depend on this split, so moving it would alter samples
        // decoded from existing files.
        const bool floorRounding = j < m - 8;
        auto q4 = [floorRounding] (int v) { return floorRounding ? floorDiv (v, 4) : v / 4; };
        auto q2 = [floorRounding] (int v) { return floorRounding ? floorDiv (v, 2) : v / 2; };

        y[4 * j] = static_cast<int16_t> (p);
        y[4 * j + 1] = static_cast<int16_t> (q4 (3 * p + q));
        y[4 * j + 2] = static_cast<int16_t> (q2 (p + q));
        y[4 * j + 3] = static_cast<int16_t> (q4 (p + 3 * q));
    }

    // The last two anchors stand three samples apart instead of four, hence the thirds: p = 0 and
    // q = 9 give 0, 3, 6, 9.
    const int p = a[m - 1], q = a[m];
    y[length - 4] = static_cast<int16_t> (p);
    y[length - 3] = static_cast<int16_t> ((2 * p + q) / 3);
    y[length - 2] = static_cast<int16_t> ((p + 2 * q) / 3);
    y[length - 1] = static_cast<int16_t> (q);
}

// Interpolates with the function the decoder uses, so its rounding is contained in the errors and
// cancels on decoding. The stack arrays limit length to samplesPerBlock.
void makeErrorSignal (const int16_t* cycle, int length, int16_t* errors) noexcept
{
    int16_t anchors[samplesPerBlock / 4 + 1];
    int16_t interpolated[samplesPerBlock];

    makeAnchors (cycle, length, anchors);
    upsampleAnchors (anchors, length, interpolated);

    // 16-bit wrap on both sides keeps the round trip exact.
    forEachErrorPosition (length,
                          [&] (int position, int k)
                          {
                              // Example: 30000 interpolated for a sample of -30000 differs by
                              // 60000, stored as -5536. Decoding computes 30000 + 5536 = 35536,
                              // which wraps back to -30000.
                              errors[k] = static_cast<int16_t> (static_cast<uint16_t> (interpolated[position]) -
                                                                static_cast<uint16_t> (cycle[position]));
                          });
}

// Works in place. Anchor positions are not visited, as they already hold exact samples.
void subtractErrors (int16_t* interpolated, int length, const int16_t* errors) noexcept
{
    forEachErrorPosition (length,
                          [&] (int position, int k)
                          {
                              interpolated[position] = static_cast<int16_t> (
                                  static_cast<uint16_t> (interpolated[position]) - static_cast<uint16_t> (errors[k]));
                          });
}
} // namespace Downsampling

namespace
{
// The upper limit keeps the exponent at 12 or less, which fits the four bits writeDownsampledCycle
// gives it. The decoder also takes shorter cycles, down to length 4.
bool isDownsampledLength (int length) noexcept
{
    return length >= 32 && length <= samplesPerBlock && juce::isPowerOfTwo (length);
}

// Gives 12 for 4096. Other values round down to the next power of two, and those below 2 give 0.
int log2OfPowerOfTwo (int v) noexcept
{
    int n = 0;

    while ((1 << (n + 1)) <= v)
        ++n;

    return n;
}

int16_t wrapDifference (int16_t a, int16_t b) noexcept
{
    return static_cast<int16_t> (static_cast<uint16_t> (a) - static_cast<uint16_t> (b));
}

// Three bytes: flags and bit width, then the count with its low byte first, as JUCE writes shorts
// in little-endian order and decodeBlock reassembles them.
bool writeHeader (juce::OutputStream& output, int header, int count)
{
    return output.writeByte (static_cast<char> (header)) &&
           output.writeShort (static_cast<short> (static_cast<uint16_t> (count)));
}
} // namespace

// BlockEncoder -------------------------------------------------------------------------------------

BlockEncoder::BlockEncoder() : work (samplesPerBlock)
{
    scratch.calloc (samplesPerBlock);
    scratch2.calloc (samplesPerBlock);
    // Room for a whole block at 16 bits per sample, which bounds a cycle to samplesPerBlock
    // samples.
    packed.calloc (2 * samplesPerBlock);
    blockBytes.preallocate (2 * samplesPerBlock + 64);
}

// Restarts the byte count, so the next block offset is 0 again. The reference is a bare pointer
// into samples given to compressBlock and is dropped here; the options stay.
void BlockEncoder::reset() noexcept
{
    numBytesWritten = 0;
    numBlocks = 0;
    reference = nullptr;
    referenceLength = 0;
    wholeBufferShift = 0;

    if (auto* w = work.getWritePointer (0))
        std::fill (w, w + work.size(), int16_t (0));
}

// Channels beyond the second are ignored, and an empty buffer succeeds without writing. 10000
// samples make two full blocks and a last one with 1808 samples. Since a remainder is padded to a
// whole block, audio fed in several calls stays gapless only if the calls before the last bring
// multiples of 4096.
bool BlockEncoder::compressBuffer (const juce::AudioBuffer<float>& buffer, juce::OutputStream& output,
                                   juce::Array<uint32_t>& blockOffsets)
{
    const int numChannels = std::min (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    if (numChannels == 0 || n == 0)
        return true;

    if (options.normalisationMode == WholeBufferNormalisation)
    {
        // Starts at the ceiling of 8 and takes the smallest shift of the channels, so one value
        // suits both. It must be known before the first block is normalised.
        wholeBufferShift = 8;

        for (int c = 0; c < numChannels; ++c)
            wholeBufferShift = std::min (wholeBufferShift, getWholeBufferShift (buffer.getReadPointer (c), n));
    }

    bool ok = true;
    int position = 0;

    for (; n - position >= samplesPerBlock; position += samplesPerBlock)
    {
        blockOffsets.add (numBytesWritten);
        ++numBlocks;

        // The encode call stands before ok, so after a failure the remaining blocks are still
        // encoded while the result stays false.
        for (int c = 0; c < numChannels; ++c)
            ok = encodeFullBlock (buffer.getReadPointer (c, position), output) && ok;
    }

    if (position < n)
    {
        blockOffsets.add (numBytesWritten);
        ++numBlocks;

        for (int c = 0; c < numChannels; ++c)
            ok = encodeLastBlock (buffer.getReadPointer (c, position), n - position, output) && ok;
    }

    return ok;
}

// Sends the shifts held in the map of work, so it must follow the normalisation of the block,
// which is handed that map.
bool BlockEncoder::writeBlockStart (juce::OutputStream& output)
{
    uint8_t shifts[4];

    for (int i = 0; i < 4; ++i)
        shifts[i] = work.getMap().getShift (i);

    numBytesWritten += 4;
    return output.write (shifts, 4);
}

bool BlockEncoder::encodeFullBlock (const float* samples, juce::OutputStream& output)
{
    auto* w = work.getWritePointer (0);

    if (w == nullptr)
        return false;

    auto& map = work.getMap();
    map.setActive (false);
    normaliseToInt16 (samples, w, samplesPerBlock, map, options.normalisationMode, options.normalisationThreshold,
                      wholeBufferShift);

    if (!writeBlockStart (output))
        return false;

    const auto cycles = compressBlock (w);

    if (output.writeInt (static_cast<int> (createCheckWord (random))))
        numBytesWritten += 4;

    // Coded larger than the samples themselves (or not coded): the block goes as one plain
    // 16-bit cycle, so no block grows beyond 8203 bytes.
    if (cycles.getSize() > 2 * samplesPerBlock || cycles.isEmpty())
    {
        BitCompressors::SixteenBit sixteen;
        sixteen.compress (packed.get(), w, samplesPerBlock);

        // 0x30 combines 0x20 for plain samples with the width 16. The largest block is thus 4
        // shift bytes, 4 check bytes, 3 header bytes and 8192 sample bytes, 8203 in total.
        if (!writeHeader (output, 0x30, samplesPerBlock))
            return false;

        numBytesWritten += 3 + 2 * samplesPerBlock;
        return output.write (packed.get(), 2 * samplesPerBlock);
    }

    numBytesWritten += static_cast<uint32_t> (cycles.getSize());
    return output.write (cycles.getData(), cycles.getSize());
}

// Writes plain cycles followed by a silent one that fills the block. With 1808 samples and a fixed
// length of 1024 the cycles hold 1024, 784 and 2288 samples. The clamp to 4095 leaves at least one
// sample of padding.
bool BlockEncoder::encodeLastBlock (const float* samples, int numSamples, juce::OutputStream& output)
{
    auto* w = work.getWritePointer (0);
    numSamples = juce::jlimit (0, samplesPerBlock - 1, numSamples);

    if (w == nullptr)
        return false;

    auto& map = work.getMap();
    map.setActive (false);

    // The map is shared with earlier blocks and all four shifts go to the stream, so the old
    // values are cleared first.
    for (int i = 0; i < 4; ++i)
        map.setShift (i, 0);

    normaliseToInt16 (samples, w, numSamples, map, options.normalisationMode, options.normalisationThreshold,
                      wholeBufferShift);

    if (!writeBlockStart (output))
        return false;

    if (output.writeInt (static_cast<int> (createCheckWord (random))))
        numBytesWritten += 4;

    blockBytes.reset();
    const int fixedLength = options.fixedCycleLength;
    bool ok = true;

    if (fixedLength > 0)
    {
        for (int p = 0; p < numSamples && ok; p += fixedLength)
            ok = writeRawCycle (w + p, std::min (fixedLength, numSamples - p), blockBytes);
    }
    else
    {
        ok = writeRawCycle (w, numSamples, blockBytes);
    }

    // Width 0 has no payload: these three bytes stand for the whole padding, and the decoder
    // writes zeros for it.
    ok = ok && writeHeader (blockBytes, 0x20, samplesPerBlock - numSamples);

    numBytesWritten += static_cast<uint32_t> (blockBytes.getDataSize());
    return output.write (blockBytes.getData(), blockBytes.getDataSize()) && ok;
}

// Tries distances from 100 to 1023 and compares the samples at position with those one distance
// later; the distance whose differences need the fewest bits wins. Returns 0 when fewer than 200
// samples remain or no distance gets below 16 bits, and compressBlock then takes the whole
// remainder as one cycle. Overwrites scratch.
int BlockEncoder::findCycleLength (const int16_t* block, int position) const noexcept
{
    int bestBits = 16, bestLength = -1;
    auto* d = scratch.get();

    // Both compared windows stay inside the block.
    for (int i = 100; i < 1024 && position + 2 * i <= samplesPerBlock; ++i)
    {
        for (int t = 0; t < i; ++t)
            d[t] = wrapDifference (block[position + t], block[position + i + t]);

        const int bits = getBitsNeeded (d, i);

        // The strict comparison keeps the shortest of equally good distances.
        if (bits < bestBits)
        {
            bestBits = bits;
            bestLength = i;
        }
    }

    return bestLength >= 0 ? bestLength + 1 : 0;
}

// Gathers the cycles in blockBytes and returns a copy, so their size is known before the output is
// touched. encodeFullBlock takes an empty result as the sign to store plain 16-bit samples.
juce::MemoryBlock BlockEncoder::compressBlock (const int16_t* samples)
{
    blockBytes.reset();

    const int fixedLength = options.fixedCycleLength;
    const int bits = getBitsNeeded (samples, samplesPerBlock);

    auto result = [this] { return juce::MemoryBlock (blockBytes.getData(), blockBytes.getDataSize()); };

    // Quiet blocks skip the search and the downsampled form, and become plain cycles cut only by a
    // fixed length.
    if (bits <= options.wholeBlockBitLimit)
    {
        if (fixedLength <= 0)
            return writeRawCycle (samples, samplesPerBlock, blockBytes) ? result() : juce::MemoryBlock();

        for (int p = 0; p < samplesPerBlock; p += fixedLength)
            if (!writeRawCycle (samples + p, std::min (fixedLength, samplesPerBlock - p), blockBytes))
                return {};

        return result();
    }

    for (int p = 0; p < samplesPerBlock;)
    {
        const int remaining = samplesPerBlock - p;

        // Such a short tail ends up as a plain cycle, because writeDeltaCycle passes fewer than 8
        // samples on to writeRawCycle.
        if (remaining <= 4)
        {
            if (!writeDeltaCycle (samples + p, remaining, blockBytes))
                return {};

            p += remaining;
            continue;
        }

        int length = fixedLength > 0 ? fixedLength : findCycleLength (samples, p);
        // Keeps the cycle inside the block: a fixed length of 1000 leaves a fifth cycle of 96
        // samples.
        length = length == 0 ? remaining : std::min (length, remaining);

        // Points into the caller's samples without copying them, so it is valid only while that
        // buffer keeps its contents.
        reference = samples + p;
        referenceLength = length;
        const int width = getBitsNeeded (reference, length);
        bool ok;

        // The downsampled form stores power-of-two lengths only.
        if (options.useDownsampledCycles != 0 && isDownsampledLength (length) &&
            estimateDownsampledSize (reference, length) != compressors.getByteCountForBits (width, length))
            ok = writeDownsampledCycle (reference, length, blockBytes);
        else
            ok = writeRawCycle (reference, length, blockBytes);

        if (!ok)
            return {};

        p += length;
    }

    return result();
}

// The header joins 0x20 with the packer's width, which the decoder reads from the low five bits.
// Zero samples succeed without writing anything; a negative count fails.
bool BlockEncoder::writeRawCycle (const int16_t* samples, int numSamples, juce::OutputStream& output)
{
    if (numSamples <= 0)
        return numSamples == 0;

    const auto* packer = compressors.getCompressorForValues (samples, numSamples);

    if (packer == nullptr || !writeHeader (output, packer->getBitWidth() | 0x20, numSamples))
        return false;

    const int numBytes = packer->getByteCount (numSamples);

    // With no payload bytes the header alone is the complete cycle.
    if (numBytes <= 0)
        return true;

    packer->compress (packed.get(), samples, numSamples);
    return output.write (packed.get(), static_cast<size_t> (numBytes));
}

// Stores differences to the first numSamples values of the reference. The missing 0x20 flag marks
// the form for decodeCycle, which refuses a cycle longer than its reference; hence the length test
// here. Overwrites scratch.
bool BlockEncoder::writeDeltaCycle (const int16_t* samples, int numSamples, juce::OutputStream& output)
{
    if (numSamples < 8 || reference == nullptr || numSamples > referenceLength)
        return writeRawCycle (samples, numSamples, output);

    auto* d = scratch.get();

    for (int i = 0; i < numSamples; ++i)
        d[i] = wrapDifference (samples[i], reference[i]);

    const auto* packer = compressors.getCompressorForValues (d, numSamples);

    if (packer == nullptr || !writeHeader (output, packer->getBitWidth(), numSamples))
        return false;

    const int numBytes = packer->getByteCount (numSamples);

    if (numBytes <= 0)
        return true;

    packer->compress (packed.get(), d, numSamples);
    return output.write (packed.get(), static_cast<size_t> (numBytes));
}

// Writes one header, then the packed anchors, then the packed errors. A cycle of 1024 samples has
// 257 anchors and 767 errors. Both signals stay in their own scratch buffer, while packed is
// reused once the anchors are written.
bool BlockEncoder::writeDownsampledCycle (const int16_t* samples, int length, juce::OutputStream& output)
{
    if (!isDownsampledLength (length))
        return writeRawCycle (samples, length, output);

    const int numAnchors = length / 4 + 1;
    const int numErrors = Downsampling::getNumErrors (length);
    auto* anchors = scratch.get();
    auto* errors = scratch2.get();

    Downsampling::makeAnchors (samples, length, anchors);
    Downsampling::makeErrorSignal (samples, length, errors);

    const auto* packerA = compressors.getCompressorForValues (anchors, numAnchors);
    const auto* packerE = compressors.getCompressorForValues (errors, numErrors);

    if (packerA == nullptr || packerE == nullptr)
        return false;

    // The count field carries the error width in its high byte and the length's exponent in its
    // low four bits. Anchor width 12, error width 5 and length 1024 give the bytes 0xCC, 0x0A,
    // 0x05.
    if (!writeHeader (output, 0xC0 | packerA->getBitWidth(),
                      (packerE->getBitWidth() << 8) | (log2OfPowerOfTwo (length) & 15)))
        return false;

    if (const int n = packerA->getByteCount (numAnchors); n > 0)
    {
        packerA->compress (packed.get(), anchors, numAnchors);

        if (!output.write (packed.get(), static_cast<size_t> (n)))
            return false;
    }

    if (const int n = packerE->getByteCount (numErrors); n > 0)
    {
        packerE->compress (packed.get(), errors, numErrors);
        return output.write (packed.get(), static_cast<size_t> (n));
    }

    return true;
}

// Works out the payload size without packing. Anchors are charged at the width of the complete
// cycle, and the interpolation rounds differently from upsampleAnchors, so the result may differ
// from what is written and must not size a buffer. Overwrites scratch2.
int BlockEncoder::estimateDownsampledSize (const int16_t* samples, int length) const noexcept
{
    if (length < 4)
        return compressors.getByteCountForBits (16, length);

    const int width = getBitsNeeded (samples, length);
    auto* e = scratch2.get();
    std::copy (samples, samples + length, e);

    for (int j = 0; 4 * j < length - 4; ++j)
    {
        const int a = samples[4 * j], b = samples[4 * j + 4];
        // Divides before adding: a = 1 and b = 3 give 0 here, while upsampleAnchors gets (3 + 3) /
        // 4 = 1.
        e[4 * j + 1] = static_cast<int16_t> (3 * a / 4 + b / 4);
        e[4 * j + 2] = static_cast<int16_t> (b / 2 + a / 2);
        e[4 * j + 3] = static_cast<int16_t> (3 * b / 4 + a / 4);
    }

    const int a = samples[length - 4], b = samples[length - 1];
    e[length - 3] = static_cast<int16_t> (2 * a / 3 + b / 3);
    e[length - 2] = static_cast<int16_t> (2 * b / 3 + a / 3);

    for (int i = 0; i < length; ++i)
        e[i] = wrapDifference (e[i], samples[i]);

    const int errorBits = getBitsNeeded (e, length);
    // The counts equal those of the real form: length 1024 gives 255 + 2 = 257 anchors and 765 + 2
    // = 767 errors.
    return compressors.getByteCountForBits (width, (length - 4) / 4 + 2) +
           compressors.getByteCountForBits (errorBits, (3 * length - 12) / 4 + 2);
}

// BlockDecoder -------------------------------------------------------------------------------------

BlockDecoder::BlockDecoder()
{
    referenceA.calloc (samplesPerBlock);
    workB.calloc (samplesPerBlock);
    // Matches the largest payload that readPayload accepts.
    readBuffer.calloc (2 * samplesPerBlock);
}

// With referenceLength at 0, a nonempty difference cycle is refused until a cycle has set a
// reference. The version is kept.
void BlockDecoder::reset() noexcept
{
    std::fill (referenceA.get(), referenceA.get() + samplesPerBlock, int16_t (0));
    std::fill (workB.get(), workB.get() + samplesPerBlock, int16_t (0));
    referenceLength = 0;
    blockSampleCount = 0;
    writePosition[0] = writePosition[1] = 0;
    skip[0] = skip[1] = 0;
    decoderPosition = 0;
    decodedThisCall = 0;
}

// The stream must stand at the start of the block that decoderPosition names. With decoderPosition
// 4096, start 5000 and count 4000, decoding runs while the position is below 9000: two blocks are
// read per channel, and the first 904 samples are dropped.
bool BlockDecoder::decode (ZevuSampleBuffer& destination, bool stereo, juce::InputStream& input, juce::int64 start,
                           int count)
{
    if (count < 0)
        count = destination.getNumSamples();

    if (version >= 3)
    {
        destination.prepareNormalisation (static_cast<int> (start % samplesPerBlock));
        destination.clearNormalisationRanges (0, count);

        // Only a block that brings a shift makes a map active, also in a reused destination.
        for (int c = 0; c < destination.getNumChannels(); ++c)
            destination.getNormalisationMap (c).setActive (false);
    }

    decodedThisCall = 0;
    // Kept per channel, because the blocks of both channels pass through copyCycle separately. A
    // start before the decoder position gives 0.
    skip[0] = skip[1] =
        static_cast<int> (juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), start - decoderPosition));
    writePosition[0] = writePosition[1] = 0;

    bool damaged = false;

    if (!input.isExhausted())
    {
        int channel = 0;

        while (static_cast<juce::int64> (decodedThisCall) + decoderPosition < static_cast<juce::int64> (start) + count)
        {
            const auto result = decodeBlock (destination, stereo, input, channel);

            if (result == BlockResult::Damaged)
            {
                silenceRest (destination, stereo);
                damaged = true;
                break;
            }

            if (result == BlockResult::NoRoom)
                break;

            if (stereo)
                channel ^= 1;

            // Input that ends between two blocks is not damage: the loop stops and decode returns
            // true without calling silenceRest.
            if (input.isExhausted())
                break;
        }
    }

    // Moves in whole blocks, so the next call can continue at the block boundary the stream has
    // reached.
    decoderPosition += decodedThisCall;

    if (version >= 3)
        destination.buildNormalisationRanges (0, count);

    return !damaged;
}

// Reads one block of one channel. Blocks from version 3 on start with four shift bytes; older ones
// start directly with the check word.
BlockDecoder::BlockResult BlockDecoder::decodeBlock (ZevuSampleBuffer& destination, bool stereo,
                                                     juce::InputStream& input, int channel)
{
    if (version >= 3)
    {
        uint8_t shifts[4];

        if (input.read (shifts, 4) != 4)
            return BlockResult::Damaged;

        // The encoder scales by at most 2^8; a 16-bit value has no room for more than 15.
        for (auto s : shifts)
            if (s > NormalisationMap::maxShift)
                return BlockResult::Damaged;

        // A block of a channel the destination lacks is still read, to bring the stream to the
        // next block, but its shifts are not stored.
        if (channel < destination.getNumChannels())
            destination.getNormalisationMap (channel).storeBlockBytes (decodedThisCall,
                                                                       juce::ByteOrder::littleEndianInt (shifts));
    }

    uint8_t checkWord[4];

    if (input.read (checkWord, 4) != 4)
        return BlockResult::Damaged;

    // Measured before the cycles advance writePosition, so a block that just fills the destination
    // still reports Room.
    const int room = std::min (destination.getNumSamples() - writePosition[channel], samplesPerBlock);

    blockSampleCount = 0;

    while (blockSampleCount < samplesPerBlock)
    {
        uint8_t header[3];

        if (input.read (header, 3) != 3)
            return BlockResult::Damaged;

        const int h = header[0];
        const int c = header[1] | (header[2] << 8);
        // For the downsampled form c holds the error width and exponent; for the other forms it is
        // the sample count.
        const bool ok = (h & 0xC0) != 0 ? decodeDownsampledCycle (destination, input, channel, h, c)
                                        : decodeCycle (destination, input, channel, h, c);

        if (!ok)
            return BlockResult::Damaged;
    }

    // In stereo the time position advances after the second channel, since both blocks cover the
    // same samples.
    if (!stereo || channel == 1)
        decodedThisCall += samplesPerBlock;

    return room != 0 ? BlockResult::Room : BlockResult::NoRoom;
}

// The size test protects readBuffer, while target must have room for numValues, which the callers
// check first. With zero bytes nothing is read, but decompress still runs because target is used
// afterwards.
bool BlockDecoder::readPayload (juce::InputStream& input, const BitCompressors::Base& packer, int16_t* target,
                                int numValues)
{
    const int numBytes = packer.getByteCount (numValues);

    if (numBytes < 0 || numBytes > 2 * samplesPerBlock)
        return false;

    if (numBytes > 0 && input.read (readBuffer.get(), numBytes) != numBytes)
        return false;

    return packer.decompress (target, readBuffer.get(), numValues);
}

bool BlockDecoder::decodeCycle (ZevuSampleBuffer& destination, juce::InputStream& input, int channel, int header,
                                int count)
{
    const auto* packer = compressors.getCompressorForWidth (header & 31);

    // Tested before reading, so a cycle can overrun neither the block nor the 4096-sample work
    // arrays.
    if (packer == nullptr || count > samplesPerBlock - blockSampleCount)
        return false;

    const bool plain = (header & 0x20) != 0;
    const bool hasWidth = (header & 31) != 0;

    if (plain)
    {
        if (hasWidth)
        {
            if (!readPayload (input, *packer, referenceA.get(), count))
                return false;

            referenceLength = count;
            copyCycle (referenceA.get(), true, destination, channel, count);
        }
        else
        {
            // A silent cycle has no source and leaves the reference as it was.
            copyCycle (nullptr, false, destination, channel, count);
        }
    }
    else
    {
        if (count > referenceLength)
            return false;

        if (hasWidth)
        {
            // The sum is built in workB, so referenceA stays intact for further difference cycles.
            auto* b = workB.get();

            if (!readPayload (input, *packer, b, count))
                return false;

            for (int i = 0; i < count; ++i)
                b[i] = static_cast<int16_t> (static_cast<uint16_t> (b[i]) + static_cast<uint16_t> (referenceA[i]));

            copyCycle (b, true, destination, channel, count);
        }
        else
        {
            // Differences of width 0 mean an exact repeat of the reference.
            copyCycle (referenceA.get(), true, destination, channel, count);
        }
    }

    blockSampleCount += count;
    return true;
}

// The bytes 0xCC, 0x0A, 0x05 mean anchor width 12, exponent 10 (1024 samples) and error width 5.
// The exponent limits allow lengths from 4 to 4096.
bool BlockDecoder::decodeDownsampledCycle (ZevuSampleBuffer& destination, juce::InputStream& input, int channel,
                                           int header, int count)
{
    const int exponent = (count & 0xff) & 31;

    if (exponent < 2 || exponent > 12)
        return false;

    const int length = 1 << exponent;
    const auto* packerA = compressors.getCompressorForWidth (header & 31);

    if (packerA == nullptr || length > samplesPerBlock - blockSampleCount)
        return false;

    auto* a = referenceA.get();
    auto* b = workB.get();

    if (!readPayload (input, *packerA, b, length / 4 + 1))
        return false;

    // Anchors must be expanded into referenceA before workB is reused for the errors. The result
    // becomes the new reference.
    Downsampling::upsampleAnchors (b, length, a);
    referenceLength = length;

    const int errorWidth = (count >> 8) & 0xff;

    // Width 0 says that the interpolation already hits the samples exactly, so no payload follows.
    if ((errorWidth & 31) != 0)
    {
        const auto* packerE = compressors.getCompressorForWidth (errorWidth);

        if (packerE == nullptr || !readPayload (input, *packerE, b, Downsampling::getNumErrors (length)))
            return false;

        Downsampling::subtractErrors (a, length, b);
    }

    copyCycle (a, true, destination, channel, length);
    blockSampleCount += length;
    return true;
}

// Drops samples before the requested start, then clips to the room left. With 904 to skip, a cycle
// of 1024 samples delivers its last 120.
void BlockDecoder::copyCycle (const int16_t* source, bool hasData, ZevuSampleBuffer& destination, int channel,
                              int numSamples)
{
    int sourceOffset = 0;

    if (skip[channel] > 0)
    {
        if (skip[channel] > numSamples)
        {
            skip[channel] -= numSamples;
            return;
        }

        sourceOffset = skip[channel];
        numSamples -= skip[channel];
        skip[channel] = 0;
    }

    const int position = writePosition[channel];
    const int count = std::min (numSamples, destination.getNumSamples() - position);

    if (count <= 0 || channel >= destination.getNumChannels())
        return;

    if (destination.isFloatingPoint())
    {
        auto* d = static_cast<float*> (destination.getWritePointer (channel, position));

        if (d == nullptr)
            return;

        // The silent case comes first because source is null there. Before version 3 samples are
        // scaled by a fixed factor, so 32767 becomes 1.0; later versions convert through the
        // channel's map.
        if (!hasData)
            juce::FloatVectorOperations::clear (d, count);
        else if (version < 3)
            for (int i = 0; i < count; ++i)
                d[i] = static_cast<float> (source[sourceOffset + i]) * (1.0f / 32767.0f);
        else
            destination.getNormalisationMap (channel).toFloat (d, source + sourceOffset, position, count);
    }
    else
    {
        auto* d = static_cast<int16_t*> (destination.getWritePointer (channel, position));

        if (d == nullptr)
            return;

        // Integer destinations get the stored 16-bit values; no shift is applied here.
        if (hasData)
            std::memcpy (d, source + sourceOffset, sizeof (int16_t) * static_cast<size_t> (count));
        else
            std::fill (d, d + count, int16_t (0));
    }

    writePosition[channel] += count;
}

// Clears from the write position on, so samples decoded before the damage are kept.
void BlockDecoder::silenceRest (ZevuSampleBuffer& destination, bool stereo) noexcept
{
    for (int c = 0; c < (stereo ? 2 : 1) && c < destination.getNumChannels(); ++c)
    {
        const int position = writePosition[c];
        const int n = destination.getNumSamples() - position;

        if (n <= 0)
            continue;

        if (auto* d = destination.getWritePointer (c, position))
        {
            if (destination.isFloatingPoint())
                juce::FloatVectorOperations::clear (static_cast<float*> (d), n);
            else
                std::fill (static_cast<int16_t*> (d), static_cast<int16_t*> (d) + n, int16_t (0));
        }

        writePosition[c] += n;
    }
}

} // namespace zevu
