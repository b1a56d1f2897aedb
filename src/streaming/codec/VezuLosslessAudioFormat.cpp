/*
 * Reads and writes the format through JUCE's reader and writer classes. Both file readers share
 * one core, which either decodes compressed blocks or picks 16-bit frames out of a raw file; the
 * memory-mapped reader feeds it from mapped memory, and the section reader passes requests on with
 * shifted positions. A mapped reader needs mapSectionOfFile before it can deliver anything. The
 * writer collects its data in a temporary stream, because the header in front holds block offsets
 * known only at the end, and flush then writes header and data in one go.
 */
#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <algorithm>

namespace zevu
{

namespace
{
// Divides evenly by both frame sizes: 2880 mono or 1440 stereo frames, so no frame is split
// between pieces.
constexpr int rawPieceBytes = 5760;

size_t elementSize (bool floatOutput) noexcept
{
    return floatOutput ? sizeof (float) : sizeof (int16_t);
}

void* offsetPointer (void* p, juce::int64 elements, bool floatOutput) noexcept
{
    // Null stays null, so a channel the caller does not want can be offset like the others and
    // skipped later.
    return p == nullptr ? nullptr : static_cast<char*> (p) + static_cast<size_t> (elements) * elementSize (floatOutput);
}

void zeroElements (void* p, juce::int64 elements, bool floatOutput) noexcept
{
    if (p != nullptr && elements > 0)
        std::memset (p, 0, static_cast<size_t> (elements) * elementSize (floatOutput));
}

// Zero-fills what lies beyond the reader's length and shortens the request to it.
int clampToLength (int* const* destinations, int numDestinations, int offset, juce::int64 start, int count,
                   juce::int64 length, bool floatOutput) noexcept
{
    // With a length of 1000, a request for 300 samples from 900 keeps 100 and zeroes the other
    // 200. A start beyond the end keeps none and zeroes the whole request.
    const auto available = std::max<juce::int64> (0, length - start);

    if (count > available)
    {
        const int kept = static_cast<int> (available);

        for (int c = 0; c < numDestinations; ++c)
            zeroElements (offsetPointer (destinations[c], offset + kept, floatOutput), count - kept, floatOutput);

        count = kept;
    }

    return count;
}
// The destinations from their offset on, with room for two channels.
std::vector<void*> shiftedDestinations (int* const* destinations, int numDestinations, int offset, bool floatOutput)
{
    // Never empty, because readCompressed looks at entry 0 whatever the channel count. Entries
    // without a destination stay null.
    std::vector<void*> d (static_cast<size_t> (std::max (numDestinations, 2)), nullptr);

    for (int c = 0; c < numDestinations; ++c)
        d[static_cast<size_t> (c)] = offsetPointer (destinations[c], offset, floatOutput);

    return d;
}

// Sample format 7 is float: the reader and its core switch together.
bool chooseFloatOutput (juce::AudioFormatReader& reader, ZevuReaderCommon& core, int sampleFormatCode)
{
    const bool f = sampleFormatCode == 7;
    // The reader's flag tells callers what the buffers hold, the core's flag decides what is
    // written. If they differed, samples would be misread. In 16-bit mode the int pointers receive
    // packed int16_t values, not 32-bit integers.
    reader.usesFloatingPointData = f;
    core.setFloatOutputFlag (f);
    return f;
}

// Both readers: the request shortened to the length, then a raw read through readRaw
// (destinations, count) or a decode through the core.
template <typename ReadRaw>
bool readWithin (ZevuReaderCommon& core, juce::int64 length, int* const* destChannels, int numDestChannels,
                 int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples, ReadRaw&& readRaw)
{
    // The output type is fetched first, since every offset and zero fill below depends on its
    // element size.
    const bool f = core.isFloatOutput();
    numSamples = clampToLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                length, f);

    // A request wholly beyond the end has already been filled with zeros, so it counts as a
    // success.
    if (numSamples <= 0)
        return true;

    const auto d = shiftedDestinations (destChannels, numDestChannels, startOffsetInDestBuffer, f);

    if (core.isRaw())
        return readRaw (d.data(), numSamples);

    core.readCompressed (d.data(), numDestChannels, startSampleInFile, numSamples);
    return true;
}
} // namespace

// Reading core ------------------------------------------------------------------------------------

bool ZevuReaderCommon::readHeader (juce::InputStream& from)
{
    // The header may come from a different stream than the one samples are read from: the mapped
    // reader uses a short-lived file stream for it.
    header.read (from);
    // A valid header of the old format means raw 16-bit frames, and this flag then sends reads
    // past the decoder.
    raw = header.valid && header.oldFormat;
    decoder.reset();
    decoder.setVersion (header.version);
    return header.valid;
}

juce::int64 ZevuReaderCommon::getLengthInSamples (juce::int64 streamLength) const noexcept
{
    if (!header.valid)
        return 0;

    // A raw file is one byte followed by the frames: 4001 bytes in stereo are 4000 / 2 / 2 = 1000
    // samples. An unknown stream length of -1 ends up as 0.
    if (raw)
        return std::max<juce::int64> (0, (streamLength - 1) / header.getNumChannels() / 2);

    return header.getLengthInSamples();
}

void ZevuReaderCommon::setStreamOrigin (juce::int64 fileByte) noexcept
{
    // The file byte at which the input begins. Block offsets count from the start of the file, so
    // seekTo subtracts this.
    streamOrigin = fileByte;

    // The stream changed under the decoder: the next read seeks.
    decoder.setDecoderPosition (-1);
}

void ZevuReaderCommon::seekTo (juce::int64 start)
{
    // Consecutive reads carry on where the decoder stopped, without a seek.
    if (start == decoder.getDecoderPosition())
        return;

    const auto block = start >> 12;
    const auto position = block < header.numBlocks ? header.getBlockOffset (start, true) - streamOrigin : 0;
    input->setPosition (std::max<juce::int64> (0, position));
    // Decoding can only be entered at the start of a block. For sample 10000 that is block 2,
    // position 8192; decode is given the wanted start as well and so can tell that it is 1808
    // samples short.
    decoder.setDecoderPosition (start % samplesPerBlock != 0 ? block * samplesPerBlock : start);
}

bool ZevuReaderCommon::readCompressed (void* const* destinations, int numDestinations, juce::int64 start, int count)
{
    // Tested before seekTo, which uses input unchecked. An empty request succeeds as long as the
    // header is valid; every other case caught here fails.
    if (!header.valid || raw || input == nullptr || count <= 0)
        return header.valid && count <= 0;

    seekTo (start);
    const int channels = std::min (2, numDestinations);
    const bool stereo = header.getNumChannels() == 2;

    if (floatOutput)
    {
        float* d[2]{ static_cast<float*> (destinations[0]),
                     channels > 1 ? static_cast<float*> (destinations[1]) : nullptr };
        // The view wraps the caller's memory, so the decoded samples need no copy afterwards.
        ZevuSampleBuffer view (d, channels, count);
        return decoder.decode (view, stereo, *input, start, count);
    }

    int16_t* d[2]{ static_cast<int16_t*> (destinations[0]),
                   channels > 1 ? static_cast<int16_t*> (destinations[1]) : nullptr };
    // Normalisation ranges recorded in this view would end with it. readIntoBuffer is the path
    // that hands them on.
    ZevuSampleBuffer view (d, channels, count);
    return decoder.decode (view, stereo, *input, start, count);
}

// Walks a raw read in pieces that fit a stack buffer and calls fn with the bytes, the frames done
// so far, the frames in this piece and the file's channel count. fn always gets a full piece, with
// zeros where the source had no data.
template <typename Fn>
void ZevuReaderCommon::forEachRawPiece (juce::int64 start, int count, const uint8_t* memory, juce::int64 memoryStart,
                                        juce::int64 memorySize, Fn&& fn)
{
    const int channels = header.getNumChannels();
    const int bytesPerFrame = 2 * channels;
    const int framesPerPiece = rawPieceBytes / bytesPerFrame;
    uint8_t piece[rawPieceBytes];

    for (int done = 0; done < count;)
    {
        const int frames = std::min (framesPerPiece, count - done);
        const int bytes = frames * bytesPerFrame;
        // The leading byte shifts everything by one: stereo sample 1000 starts at byte 4001.
        const auto filePosition = 1 + (start + done) * bytesPerFrame;
        int got = 0;

        // Given memory replaces the input stream altogether, even for bytes it does not cover.
        if (memory != nullptr)
        {
            // memoryStart is the file byte that the first byte of memory holds. A piece starting
            // before it is not read in part but becomes silence.
            const auto from = filePosition - memoryStart;

            if (from >= 0 && from < memorySize)
            {
                got = static_cast<int> (std::min<juce::int64> (bytes, memorySize - from));
                std::memcpy (piece, memory + from, static_cast<size_t> (got));
            }
        }
        else if (input != nullptr && input->setPosition (filePosition))
        {
            // A read error can return a negative count, which would upset the memset below.
            got = std::max (0, input->read (piece, bytes));
        }

        // Without this, a short read would repeat what the previous piece left in the buffer.
        std::memset (piece + got, 0, static_cast<size_t> (bytes - got));
        fn (piece, done, frames, channels);
        done += frames;
    }
}

bool ZevuReaderCommon::readRaw (void* const* destinations, int numDestinations, juce::int64 start, int count,
                                const uint8_t* memory, juce::int64 memoryStart, juce::int64 memorySize)
{
    if (!raw)
        return false;

    forEachRawPiece (start, count, memory, memoryStart, memorySize,
                     [&] (const uint8_t* piece, int done, int frames, int channels)
                     {
                         for (int c = 0; c < numDestinations; ++c)
                         {
                             auto* d = destinations[c];

                             if (d == nullptr)
                                 continue;

                             // Channels the file does not have are silenced here, whereas
                             // readRawIntoBuffer copies a mono file to both sides.
                             if (c >= channels)
                             {
                                 zeroElements (offsetPointer (d, done, floatOutput), frames, floatOutput);
                                 continue;
                             }

                             for (int i = 0; i < frames; ++i)
                             {
                                 // Frames are interleaved: in stereo, the right sample of frame 3
                                 // starts at byte 2 x (3 x 2 + 1) = 14 of the piece.
                                 const auto v = static_cast<int16_t> (
                                     juce::ByteOrder::littleEndianShort (piece + 2 * (i * channels + c)));

                                 // Raw samples divide by 32768, so -32768 becomes exactly -1. This
                                 // differs from NormalisationMap::toFloat, which scales by
                                 // 1/32767.
                                 if (floatOutput)
                                     static_cast<float*> (d)[done + i] = static_cast<float> (v) / 32768.0f;
                                 else
                                     static_cast<int16_t*> (d)[done + i] = v;
                             }
                         }
                     });

    return true;
}

bool ZevuReaderCommon::readIntoBuffer (ZevuSampleBuffer& destination, int numChannels, int destinationOffset,
                                       juce::int64 start, int count)
{
    // Only 16-bit buffers are filled here; a float buffer is refused before anything is touched.
    if (destination.isFloatingPoint() || !header.valid)
        return false;

    if (start < 0)
    {
        // For start -100 and count 500, the first 100 samples are cleared and 400 are read from
        // sample 0, placed 100 further on.
        const int cleared = static_cast<int> (std::min<juce::int64> (count, -start));
        destination.clearRange (destinationOffset, cleared);
        destinationOffset += cleared;
        count -= cleared;
        start = 0;
    }

    if (count <= 0)
        return true;

    if (raw)
        return readRawIntoBuffer (destination, destinationOffset, numChannels, start, count);

    if (input == nullptr)
        return false;

    seekTo (start);
    decoder.setVersion (header.version);
    const bool stereo = header.getNumChannels() == 2;

    // At offset 0, buffer and request positions agree, so the decoder can work on the destination
    // directly.
    if (destinationOffset == 0)
        return decoder.decode (destination, stereo, *input, start, count);

    // The view begins at destinationOffset, so ranges found while decoding count from there. They
    // are added to the destination with that offset, even if decoding failed; otherwise scaled
    // samples would stay in the buffer with nothing to say so.
    ZevuSampleBuffer view (destination, destinationOffset);
    const bool ok = decoder.decode (view, stereo, *input, start, count);
    destination.addNormalisationRanges (view, destinationOffset);
    return ok;
}

bool ZevuReaderCommon::readRawIntoBuffer (ZevuSampleBuffer& destination, int destinationOffset,
                                          int numDestinationChannels, juce::int64 start, int count,
                                          const uint8_t* memory, juce::int64 memoryStart, juce::int64 memorySize)
{
    if (!raw || destination.isFloatingPoint())
        return false;

    // Cut to the room left in the destination, since the writes below are not checked.
    count = std::min (count, destination.getNumSamples() - destinationOffset);

    // A full buffer is fine, a position outside it is not: with 512 samples, offset 512 gives true
    // and offset 600 gives false.
    if (count <= 0 || destinationOffset < 0)
        return count == 0;

    auto* left = static_cast<int16_t*> (destination.getWritePointer (0, destinationOffset));
    // Null when the caller or the buffer has just one channel. A stereo file then delivers its
    // left channel alone.
    auto* right = numDestinationChannels > 1 && destination.getNumChannels() > 1
                      ? static_cast<int16_t*> (destination.getWritePointer (1, destinationOffset))
                      : nullptr;

    forEachRawPiece (start, count, memory, memoryStart, memorySize,
                     [&] (const uint8_t* piece, int done, int frames, int channels)
                     {
                         for (int i = 0; i < frames; ++i)
                         {
                             const auto l =
                                 static_cast<int16_t> (juce::ByteOrder::littleEndianShort (piece + 2 * i * channels));
                             // A mono file repeats its one channel on the right.
                             const auto r = channels > 1 ? static_cast<int16_t> (juce::ByteOrder::littleEndianShort (
                                                               piece + 2 * i * channels + 2))
                                                         : l;

                             if (left != nullptr)
                                 left[done + i] = l;

                             if (right != nullptr)
                                 right[done + i] = r;
                         }
                     });

    return true;
}

// Stream reader -----------------------------------------------------------------------------------

VezuLosslessAudioFormatReader::VezuLosslessAudioFormatReader (juce::InputStream* source)
    : juce::AudioFormatReader (source, "ZEVU"), core (source)
{
    // These values stand if the header cannot be read, leaving a reader with no channels and no
    // length.
    sampleRate = 44100.0;
    bitsPerSample = 16;
    numChannels = 0;
    lengthInSamples = 0;
    usesFloatingPointData = true;

    if (source == nullptr || !core.readHeader (*source))
        return;

    numChannels = static_cast<unsigned int> (core.getHeader().getNumChannels());
    sampleRate = core.getHeader().getSampleRate();
    bitsPerSample = static_cast<unsigned int> (core.getHeader().getBitsPerSample());
    // Raw files carry no length of their own, so it is worked out from the size of the stream.
    lengthInSamples = core.getLengthInSamples (source->getTotalLength());
}

bool VezuLosslessAudioFormatReader::readSamples (int* const* destChannels, int numDestChannels,
                                                 int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                                 int numSamples)
{
    // The lambda passes on the count it is given, not numSamples, because the request may have
    // been shortened to the length.
    return readWithin (
        core, lengthInSamples, destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
        [&] (void* const* d, int count) { return core.readRaw (d, numDestChannels, startSampleInFile, count); });
}

bool VezuLosslessAudioFormatReader::setFloatOutput (int sampleFormatCode)
{
    return chooseFloatOutput (*this, core, sampleFormatCode);
}

void VezuLosslessAudioFormatReader::setTargetAudioDataTypeToFloat()
{
    setFloatOutput (7);
}

// Memory-mapped reader ----------------------------------------------------------------------------

ZevuMemoryMappedAudioFormatReader::ZevuMemoryMappedAudioFormatReader (const juce::File& f,
                                                                      const juce::AudioFormatReader& details)
    : juce::MemoryMappedAudioFormatReader (f, details, 0, details.lengthInSamples, 1), fileSize (f.getSize())
{
}

void ZevuMemoryMappedAudioFormatReader::setRawLayout() noexcept
{
    // Gives the base class the layout it needs to turn samples into bytes: stereo sample 1000 lies
    // at 1 + 1000 x 4 = 4001, as in forEachRawPiece. At least 1, because the base class also
    // divides by it.
    bytesPerFrame = std::max (1, static_cast<int> (numChannels) * 2);
    dataChunkStart = 1;
    dataLength = std::max<juce::int64> (0, fileSize - 1);
}

bool ZevuMemoryMappedAudioFormatReader::mapSectionOfFile (juce::Range<juce::int64> samplesToMap)
{
    const auto& header = core.getHeader();

    if (core.isRaw())
    {
        // Has to precede the base class call, which works out the byte range from these fields.
        setRawLayout();

        if (!juce::MemoryMappedAudioFormatReader::mapSectionOfFile (samplesToMap))
            return false;

        // Raw reads take their bytes straight from the map and need no stream.
        mappedStream.reset();
        return true;
    }

    if (!header.valid)
        return false;

    dataChunkStart = header.numBlocks > 0 ? header.getBlockOffset (0, true) : 0;
    dataLength = fileSize - dataChunkStart;

    const auto s = std::max<juce::int64> (0, samplesToMap.getStart());
    const auto e = samplesToMap.getEnd();
    // Mapping starts at the block that holds s, because decoding cannot begin inside a block.
    const auto startByte = std::min (fileSize, header.getBlockOffset (s, true));
    juce::int64 endByte = fileSize;

    // An offset of 0 means that no end is known for this position, and the mapping then runs to
    // the end of the file.
    if (e < lengthInSamples)
        if (const auto next = header.getEndOffset (e); next != 0)
            endByte = next;

    const auto end = std::max (startByte, std::min (fileSize, endByte));

    // Stream and core both point into the old mapping, so all three are dropped together. If a
    // later step fails, the null map makes reads return false instead of touching released memory.
    map.reset();
    mappedStream.reset();
    core.setInput (nullptr);

    if (end <= startByte)
        return false;

    map = std::make_unique<juce::MemoryMappedFile> (file, juce::Range<juce::int64> (startByte, end),
                                                    juce::MemoryMappedFile::readOnly);

    if (map->getData() == nullptr || map->getSize() == 0)
    {
        map.reset();
        return false;
    }

    // The samples asked for, cut to the length. The mapped bytes may begin earlier, at the start
    // of a block. The inner max keeps a reversed request from giving a reversed range.
    mappedSection = { s, std::min (lengthInSamples, std::max (s, e)) };
    // The stream does not copy the data, so the map must outlive it.
    mappedStream = std::make_unique<juce::MemoryInputStream> (map->getData(), map->getSize(), false);
    core.setInput (mappedStream.get());
    // Taken from the map rather than startByte, because mappings begin on a page boundary and the
    // actual start can be lower. The call also makes the decoder forget its old position.
    core.setStreamOrigin (map->getRange().getStart());
    return true;
}

bool ZevuMemoryMappedAudioFormatReader::readSamples (int* const* destChannels, int numDestChannels,
                                                     int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                                     int numSamples)
{
    if (map == nullptr)
        return false;

    return readWithin (core, lengthInSamples, destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                       numSamples,
                       [&] (void* const* d, int count)
                       {
                           // The count is already cut to the file's length. A raw read that leaves
                           // the mapped section fails as a whole instead of returning part of it
                           // as silence.
                           if (!mappedSection.contains ({ startSampleInFile, startSampleInFile + count }))
                               return false;

                           return core.readRaw (d, numDestChannels, startSampleInFile, count,
                                                static_cast<const uint8_t*> (map->getData()),
                                                map->getRange().getStart(), static_cast<juce::int64> (map->getSize()));
                       });
}

bool ZevuMemoryMappedAudioFormatReader::readIntoBuffer (ZevuSampleBuffer& destination, int channels,
                                                        int destinationOffset, juce::int64 start, int count)
{
    if (map == nullptr)
        return false;

    // Raw data is read from the map here, because the core's own readIntoBuffer would look for it
    // in an input stream. This path goes by the destination's channel count and not by the
    // channels argument.
    if (core.isRaw())
        return core.readRawIntoBuffer (destination, destinationOffset, destination.getNumChannels(), start, count,
                                       static_cast<const uint8_t*> (map->getData()), map->getRange().getStart(),
                                       static_cast<juce::int64> (map->getSize()));

    return core.readIntoBuffer (destination, channels, destinationOffset, start, count);
}

void ZevuMemoryMappedAudioFormatReader::getSample (juce::int64, float* result) const noexcept
{
    for (unsigned int c = 0; c < numChannels; ++c)
        result[c] = 0.0f;
}

bool ZevuMemoryMappedAudioFormatReader::setFloatOutput (int sampleFormatCode)
{
    return chooseFloatOutput (*this, core, sampleFormatCode);
}

void ZevuMemoryMappedAudioFormatReader::setTargetAudioDataTypeTo16Bit()
{
    // Any code other than 7 selects 16-bit output.
    setFloatOutput (0);
}

// Range reader ------------------------------------------------------------------------------------

ZevuSubSectionReader::ZevuSubSectionReader (ZevuMemoryMappedAudioFormatReader& s, juce::int64 startSample,
                                            juce::int64 length)
    : juce::AudioFormatReader (nullptr, s.getFormatName()), source (s),
      startInSource (std::max<juce::int64> (0, startSample)),
      sectionLength (
          juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, s.lengthInSamples - startInSource), length))
{
    // Copied once: if the source is switched between float and 16-bit later, the flag here does
    // not follow. The source is held by reference and must outlive this reader.
    sampleRate = s.sampleRate;
    bitsPerSample = s.bitsPerSample;
    lengthInSamples = sectionLength;
    numChannels = s.numChannels;
    usesFloatingPointData = s.usesFloatingPointData;
    metadataValues = s.metadataValues;
}

bool ZevuSubSectionReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile, int numSamples)
{
    // Cut against the section first, so material that follows it in the source is never read. The
    // element size comes from the source, which does the writing.
    numSamples = clampToLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                sectionLength, source.getCore().isFloatOutput());

    if (numSamples <= 0)
        return true;

    return source.readSamples (destChannels, numDestChannels, startOffsetInDestBuffer,
                               startSampleInFile + startInSource, numSamples);
}

void ZevuSubSectionReader::readMaxLevels (juce::int64 startSample, juce::int64 numSamples, juce::Range<float>* results,
                                          int numChannelsToRead)
{
    startSample = std::max<juce::int64> (0, startSample);
    // Limited to what is left of the section, then moved by its start so that the source sees its
    // own positions.
    numSamples = juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, sectionLength - startSample), numSamples);
    source.readMaxLevels (startSample + startInSource, numSamples, results, numChannelsToRead);
}

bool ZevuSubSectionReader::readIntoBuffer (ZevuSampleBuffer& destination, int destinationOffset, juce::int64 start,
                                           int count)
{
    // With a section of 1000, a request for 300 from 900 is cut to 100. Unlike readSamples, this
    // leaves the rest of the destination as it was.
    count = static_cast<int> (
        std::min<juce::int64> (count, std::max<juce::int64> (0, sectionLength - std::max<juce::int64> (0, start))));
    const bool ok = source.readIntoBuffer (destination, static_cast<int> (numChannels), destinationOffset,
                                           start + startInSource, count);

    // Raw reads are left out because readRawIntoBuffer fills the right channel from a mono file
    // itself.
    if (!source.getCore().isRaw() && (destination.getNumChannels() == 1 || numChannels == 1))
        destination.setOneChannel (true);

    return ok;
}

// Writer ------------------------------------------------------------------------------------------

VezuLosslessAudioFormatWriter::VezuLosslessAudioFormatWriter (juce::OutputStream* output, double rate, int channels)
    : juce::AudioFormatWriter (output, "ZEVU", rate, static_cast<unsigned int> (channels), 16)
{
    // Tells callers to pass floats through the int pointers; write() casts them back.
    usesFloatingPointData = true;
    // The stream writes into temporaryData, which flush later reads directly.
    auto memory = std::make_unique<juce::MemoryOutputStream> (temporaryData, false);
    memory->preallocate (256);
    temporaryStream = std::move (memory);
    encoder.setOptions (EncoderOptions::getWriterOptions());
}

VezuLosslessAudioFormatWriter::~VezuLosslessAudioFormatWriter()
{
    // Writes the file if the caller did not flush. A failure goes unnoticed here, so callers who
    // need the result should flush themselves.
    flush();
    // The stream goes first, so the temporary file is closed by the time it is deleted.
    temporaryStream.reset();
    temporaryFile.reset();
}

void VezuLosslessAudioFormatWriter::setOptions (const EncoderOptions& newOptions) noexcept
{
    // Kept as well as passed on, because compress decides both how write stores samples and which
    // header flush puts in front. Changing it after the first write would pair data with the wrong
    // header.
    writerOptions = newOptions;
    encoder.setOptions (newOptions);
}

bool VezuLosslessAudioFormatWriter::write (const int** samplesToWrite, int numSamples)
{
    // Released by a flush: the file is written once.
    if (temporaryStream == nullptr || samplesToWrite == nullptr || samplesToWrite[0] == nullptr || numSamples < 0)
        return false;

    // From here on flush has something to write.
    idle = false;
    // A missing second channel turns a stereo writer into a mono one for good, since numChannels
    // is then 1 for every later call.
    const bool stereo = numChannels > 1 && samplesToWrite[1] != nullptr;
    numChannels = stereo ? 2 : 1;

    if (writerOptions.compress != 0)
    {
        // Rounded up: with 4096 samples to a block, 5000 samples take two.
        const auto newBlocks = (numSamples + samplesPerBlock - 1) / samplesPerBlock;

        // Tested before the encoder runs, so a refused call adds no data and no offsets.
        if (blockOffsets.size() + newBlocks > maxBlocks)
            return false;

        float* channels[2]{ const_cast<float*> (reinterpret_cast<const float*> (samplesToWrite[0])),
                            stereo ? const_cast<float*> (reinterpret_cast<const float*> (samplesToWrite[1]))
                                   : nullptr };
        const juce::AudioBuffer<float> buffer (channels, stereo ? 2 : 1, numSamples);

        // The encoder counts bytes from the first block: the offsets are relative to the data.
        if (!encoder.compressBuffer (buffer, *temporaryStream, blockOffsets))
            return false;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
            {
                const float x = reinterpret_cast<const float*> (samplesToWrite[c])[i];
                // Scaled to 32 bits and cut to the upper 16: 1 gives 32767, -1 gives -32768 and
                // 0.5 gives 16383. Limiting first keeps the product inside an int.
                const auto wide = static_cast<int> (juce::jlimit (-1.0, 1.0, static_cast<double> (x)) * 2147483647.0);
                temporaryStream->writeShort (static_cast<short> (wide >> 16));
            }
    }

    // flush relies on this as the exact size of the data held in memory.
    numDataBytes = temporaryStream->getPosition();
    return true;
}

bool VezuLosslessAudioFormatWriter::flush()
{
    // Nothing written yet, or everything already delivered: both count as success, which makes
    // repeated calls harmless.
    if (idle)
        return true;

    if (output == nullptr || temporaryStream == nullptr)
        return false;

    // Compressed data gets a full header with the block offsets. Raw data gets a single byte, 0
    // for stereo and 1 for mono, which is why raw samples start at byte 1.
    if (writerOptions.compress != 0)
    {
        auto header = ZevuHeader::forWriting (optionFlag, optionValue, sampleRate, static_cast<int> (numChannels), 16,
                                              formatExtraBits, static_cast<uint32_t> (encoder.getNumBlocks()));

        for (int i = 0; i < blockOffsets.size() && i < static_cast<int> (header.blockOffsets.size()); ++i)
            header.blockOffsets[static_cast<size_t> (i)] = blockOffsets[i];

        if (!header.write (*output))
            return false;
    }
    else if (!output->writeByte (numChannels == 2 ? 0 : 1))
    {
        return false;
    }

    // Brings the temporary data up to date before it is read back: the file stream writes out its
    // buffer, the memory stream trims its block to the written size.
    temporaryStream->flush();

    if (temporaryIsFile && temporaryFile != nullptr)
    {
        // Closed before the file is opened for reading.
        temporaryStream.reset();
        juce::FileInputStream in (temporaryFile->getFile());

        // The copied length is compared with the file's, so a full disk shows up as a failure.
        if (in.failedToOpen() || output->writeFromInputStream (in, -1) != in.getTotalLength())
            return false;
    }
    else
    {
        juce::MemoryInputStream in (temporaryData.getData(), static_cast<size_t> (numDataBytes), false);

        if (output->writeFromInputStream (in, -1) != numDataBytes)
            return false;
    }

    idle = true;
    // Releasing the stream is what makes later writes fail. It goes before temporaryData, which a
    // memory stream still trims while being destroyed.
    temporaryStream.reset();
    temporaryFile.reset();
    temporaryData.reset();
    output->flush();
    return true;
}

void VezuLosslessAudioFormatWriter::useTemporaryFile()
{
    // Switching after material was written would lose it.
    if (!idle)
        return;

    // The temporary file is placed according to the target file, so any other kind of output stays
    // with memory.
    auto* fileOutput = dynamic_cast<juce::FileOutputStream*> (output);

    if (fileOutput == nullptr)
        return;

    temporaryIsFile = true;
    // Closes the memory stream before its replacement is made.
    temporaryStream.reset();
    temporaryFile = std::make_unique<juce::TemporaryFile> (fileOutput->getFile());
    temporaryStream = std::make_unique<juce::FileOutputStream> (temporaryFile->getFile(), 16384);
}

void VezuLosslessAudioFormatWriter::preallocate (juce::int64 numSamples, int numChannelsToWrite)
{
    // The size as 32-bit floats: an hour of stereo at 48000 is 1382400000 bytes.
    const auto bytes = numSamples * numChannelsToWrite * 4;

    // Stereo at 48000 passes this limit after roughly three and a half hours. Below it, a third of
    // the float size is reserved in memory, which is just a starting size, as the stream can grow.
    if (!temporaryIsFile && bytes > 4831838210LL)
        useTemporaryFile();
    else if (auto* memory = dynamic_cast<juce::MemoryOutputStream*> (temporaryStream.get()))
        memory->preallocate (static_cast<size_t> (bytes / 3));
}

// Format ------------------------------------------------------------------------------------------

VezuLosslessAudioFormat::VezuLosslessAudioFormat()
    : juce::AudioFormat ("ZEVU", juce::StringArray (".zevu", ".ch1", ".ch2", ".ch3", ".ch4", ".ch5"))
{
}

bool VezuLosslessAudioFormat::canHandleFile (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    // Wider than the list given to the base class: .ch9 passes too. The comparison is
    // case-sensitive, so .ZEVU does not.
    return extension == ".zevu" || extension.contains ("ch");
}

// Only the rates the header can store: listing 11025, 22050 or 32000 too would offer a rate
// that createWriterFor refuses (a caller picking it from this list gets no writer).
juce::Array<int> VezuLosslessAudioFormat::getPossibleSampleRates()
{
    return { 44100, 48000, 88200, 96000 };
}

juce::Array<int> VezuLosslessAudioFormat::getPossibleBitDepths()
{
    return { 16 };
}

juce::AudioFormatReader* VezuLosslessAudioFormat::createReaderFor (juce::InputStream* source, bool)
{
    // A source whose header cannot be read still gives a reader, one with no channels and no
    // length, so callers should test those. The reader owns the source.
    return source != nullptr ? new VezuLosslessAudioFormatReader (source) : nullptr;
}

juce::MemoryMappedAudioFormatReader* VezuLosslessAudioFormat::createMemoryMappedReader (juce::FileInputStream* source)
{
    if (source == nullptr)
        return nullptr;

    const auto file = source->getFile();
    // Takes over source and deletes it on return. It only lends its properties to the mapped
    // reader, which opens the file by name.
    std::unique_ptr<VezuLosslessAudioFormatReader> details (new VezuLosslessAudioFormatReader (source));
    auto mapped = std::make_unique<ZevuMemoryMappedAudioFormatReader> (file, *details);

    juce::FileInputStream headerStream (file);

    // The mapped reader has its own core and needs the header there, because mapSectionOfFile
    // takes the block offsets from it.
    if (!headerStream.failedToOpen())
        mapped->core.readHeader (headerStream);

    // Set at once, so that sample positions translate correctly even before the first mapping.
    if (mapped->core.isRaw())
        mapped->setRawLayout();

    return mapped.release();
}

juce::MemoryMappedAudioFormatReader* VezuLosslessAudioFormat::createMemoryMappedReader (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
        return nullptr;

    // Ownership of the stream passes to the other overload.
    return createMemoryMappedReader (stream.release());
}

juce::AudioFormatWriter* VezuLosslessAudioFormat::createWriterFor (juce::OutputStream* output, double sampleRate,
                                                                   unsigned int numChannels, int,
                                                                   const juce::StringPairArray&, int)
{
    // Other rates would be stored as 44100 and read back wrong.
    if (output == nullptr || ZevuHeader::getSampleRateCode (sampleRate) < 0 || numChannels < 1 || numChannels > 2)
        return nullptr;

    // The writer now owns output. When null is returned above, output still belongs to the caller.
    // The requested bit depth is ignored, as the writer always uses 16.
    return new VezuLosslessAudioFormatWriter (output, sampleRate, static_cast<int> (numChannels));
}

} // namespace zevu
