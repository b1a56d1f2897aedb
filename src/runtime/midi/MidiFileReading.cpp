/*
 * Checks the whole structure of a MIDI file before letting JUCE decode it. check() walks the
 * header and the chunks by their stated lengths, and checkTrack() walks the events of each track;
 * both return an empty string for a sound file and otherwise the reason. read() decodes only what
 * passed, and the stream form first gathers a limited number of bytes and then takes the same
 * path.
 */
#include "runtime/midi/MidiFileReading.h"

namespace vezu::MidiFileReading
{
namespace
{

// A read position over bytes it does not own. pos must never pass size, or the unsigned
// subtraction in remaining() would wrap to a huge number; so each advance is checked beforehand.
struct Reader
{
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;

    size_t remaining() const noexcept { return size - pos; }

    // On failure neither the position nor value changes. value holds 32 bits, so numBytes may be
    // at most 4.
    bool readBigEndian (size_t numBytes, juce::uint32& value)
    {
        if (remaining() < numBytes)
            return false;

        value = 0;
        for (size_t i = 0; i < numBytes; ++i)
            value = (value << 8) | data[pos++];

        return true;
    }

    // At most four bytes, as the file format allows.
    bool readVariableLength (size_t end, juce::uint32& value)
    {
        // Seven bits per byte, high bits first, with the top bit set on all but the last: 0x81
        // 0x48 gives 1 * 128 + 72 = 200. A fourth byte that still has the top bit set is refused.
        value = 0;

        for (int i = 0; i < 4; ++i)
        {
            if (pos >= end)
                return false;

            const auto b = data[pos++];
            value = (value << 7) | (b & 0x7fu);

            if ((b & 0x80) == 0)
                return true;
        }

        return false;
    }
};

// Expects a channel status, 0x80 to 0xef; checkTrack() handles or refuses the higher ones before
// calling.
int dataBytesOf (juce::uint8 status)
{
    switch (status & 0xf0)
    {
    case 0xc0:
    case 0xd0:
        return 1;
    default:
        return 2;
    }
}

juce::String checkTrack (Reader& r, size_t end, int trackIndex)
{
    const auto where = " in track " + juce::String (trackIndex + 1);
    juce::uint8 runningStatus = 0;

    while (r.pos < end)
    {
        juce::uint32 delta = 0;
        if (!r.readVariableLength (end, delta))
            return "bad event time" + where;

        if (r.pos >= end)
            return "event time without an event" + where;

        const auto first = r.data[r.pos];

        // Meta and system exclusive events carry their own length and are skipped unread. They
        // leave the running status as it was.
        if (first == 0xff || first == 0xf0 || first == 0xf7)
        {
            ++r.pos;

            if (first == 0xff)
            {
                if (r.pos >= end)
                    return "meta event without a type" + where;

                ++r.pos;
            }

            juce::uint32 length = 0;
            if (!r.readVariableLength (end, length))
                return "bad event length" + where;

            // Compared with the bytes left rather than by adding to the position, so a huge length
            // cannot overflow.
            if (length > end - r.pos)
                return "event longer than its track" + where;

            r.pos += length;
            continue;
        }

        if (first >= 0xf0)
            return "system message inside a track" + where;

        juce::uint8 status = runningStatus;

        // Without a top bit the byte is already data and the last status applies again: after 90
        // 3C 40, the event 3E 40 is another 0x90. The position then stays, so that this byte is
        // counted among the data.
        if (first & 0x80)
        {
            status = first;
            ++r.pos;
        }
        else if (status == 0)
        {
            return "data byte without a status" + where;
        }

        runningStatus = status;
        const auto numDataBytes = size_t (dataBytesOf (status));

        if (end - r.pos < numDataBytes)
            return "event cut short" + where;

        // A set top bit here means that the event lost bytes and the next status has begun.
        for (size_t i = 0; i < numDataBytes; ++i)
            if (r.data[r.pos + i] & 0x80)
                return "status byte inside an event" + where;

        r.pos += numDataBytes;
    }

    return {};
}

} // namespace

juce::String check (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return "no data";

    if (numBytes > maxFileSize)
        return "file larger than " + juce::String (int (maxFileSize >> 20)) + " MB";

    Reader r{ static_cast<const juce::uint8*> (data), numBytes };
    juce::uint32 chunkType = 0, headerLength = 0, fileType = 0, numTracks = 0, timeFormat = 0;

    if (!r.readBigEndian (4, chunkType) || chunkType != juce::ByteOrder::bigEndianInt ("MThd"))
        return "no MIDI file header";

    if (!r.readBigEndian (4, headerLength) || headerLength < 6 || headerLength > r.remaining())
        return "bad header length";

    // These results need no check: the header length is at least 6 and fits in the remaining
    // bytes.
    r.readBigEndian (2, fileType);
    r.readBigEndian (2, numTracks);
    r.readBigEndian (2, timeFormat);

    if (headerLength != 6)
        return "header of " + juce::String (headerLength) + " bytes";

    if (fileType > 2)
        return "unknown file type " + juce::String (fileType);

    if (numTracks == 0 || (fileType == 0 && numTracks != 1))
        return "bad number of tracks";

    if (timeFormat & 0x8000)
    {
        // SMPTE: the negative frame rate in the high byte, the ticks per frame in the low one.
        const auto frames = 256 - int (timeFormat >> 8);
        // For example 0xE728: 256 - 231 = 25 frames per second with 40 ticks each.
        if ((frames != 24 && frames != 25 && frames != 29 && frames != 30) || (timeFormat & 0xff) == 0)
            return "bad SMPTE time format";
    }
    else if (timeFormat == 0)
    {
        return "no ticks per quarter note";
    }

    for (int track = 0; track < int (numTracks); ++track)
    {
        juce::uint32 type = 0, length = 0;

        if (!r.readBigEndian (4, type) || !r.readBigEndian (4, length))
            return "missing track " + juce::String (track + 1);

        if (length > r.remaining())
            return "track " + juce::String (track + 1) + " longer than the file";

        const auto end = r.pos + length;

        // A chunk of another type is skipped by its length but still counts as one of numTracks.
        if (type == juce::ByteOrder::bigEndianInt ("MTrk"))
        {
            const auto trackError = checkTrack (r, end, track);
            if (trackError.isNotEmpty())
                return trackError;
        }

        r.pos = end;
    }

    if (r.remaining() != 0)
        return "bytes after the last track";

    return {};
}

bool read (const void* data, size_t numBytes, juce::MidiFile& result, juce::String* error)
{
    auto reason = check (data, numBytes);

    if (reason.isEmpty())
    {
        // Reads the caller's bytes in place without copying them.
        juce::MemoryInputStream input (data, numBytes, false);
        // Decoded into a local object, so that result keeps its old contents when decoding fails.
        juce::MidiFile decoded;

        if (decoded.readFrom (input))
        {
            result = std::move (decoded);
            return true;
        }

        reason = "unreadable MIDI file";
    }

    if (error != nullptr)
        *error = "damaged MIDI file: " + reason;

    return false;
}

bool read (juce::InputStream& input, juce::MidiFile& result, juce::String* error)
{
    juce::MemoryBlock bytes;
    // Negative when the stream does not know its length (JUCE reports -1). The read below then
    // finds the excess by asking for one byte more than the limit; a length known to be too large
    // is refused without reading.
    const auto known = input.getTotalLength() - input.getPosition();

    if (known > juce::int64 (maxFileSize) ||
        (size_t) input.readIntoMemoryBlock (bytes, ssize_t (maxFileSize) + 1) > maxFileSize)
    {
        if (error != nullptr)
            *error = "damaged MIDI file: file larger than " + juce::String (int (maxFileSize >> 20)) + " MB";

        return false;
    }

    return read (bytes.getData(), bytes.getSize(), result, error);
}

} // namespace vezu::MidiFileReading
