/*
 * Builds small WAVE files in memory and checks two answers for each: the message from
 * checkWavChunks, and the length of the reader that a manager set up by registerBasicAudioFormats
 * opens. The helpers nest: fmtMono16, ds64, text and zeros make payloads, chunk puts an id and a
 * size before one, bytes joins pieces and wave adds the file header. Damaged files come mostly
 * from a claimed size that the payload does not have. The two answers are separate, as a file may
 * fail the check and still open. A second test compares the registered formats with JUCE's own.
 */
#include "runtime/audio/WavChunkCheck.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
// A claimedSize of zero or more goes into the header in place of the payload's real size. No pad
// byte follows an odd payload, so a payload with another chunk behind it must have an even length,
// since RIFF aligns chunks to two bytes.
juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& payload, juce::int64 claimedSize = -1)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    // The cast through uint32 keeps the 32 bits of claims above the int range: 0xfffffff0 is
    // written unchanged and stands for 4294967280 bytes.
    out.writeInt ((int) (juce::uint32) (claimedSize >= 0 ? claimedSize : (juce::int64) payload.getSize()));
    out << payload;
    return out.getMemoryBlock();
}

juce::MemoryBlock bytes (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;

    for (const auto& p : parts)
        all.append (p.getData(), p.getSize());

    return all;
}

// Leaves out the terminating zero. strlen stops at the first zero byte, so a payload with zeros in
// it has to come from zeros.
juce::MemoryBlock text (const char* s)
{
    return { s, std::strlen (s) };
}

juce::MemoryBlock zeros (size_t n)
{
    return juce::MemoryBlock (n, true);
}

// PCM, one channel, 48000 Hz, 96000 bytes a second, 2 bytes a frame, 16 bits. Eight bytes of data
// are therefore 4 samples, the length expected of the intact files below.
juce::MemoryBlock fmtMono16()
{
    juce::MemoryOutputStream out;
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (96000);
    out.writeShort (2);
    out.writeShort (16);
    return out.getMemoryBlock();
}

juce::MemoryBlock ds64 (juce::int64 dataBytes)
{
    juce::MemoryOutputStream out;
    out.writeInt64 (4096); // the RIFF size: JUCE's reader walks the chunks up to it
    out.writeInt64 (dataBytes);
    // The sample count, at 2 bytes a mono frame: 8 data bytes give 4.
    out.writeInt64 (dataBytes / 2);
    out.writeInt (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock wave (bool rf64, const juce::MemoryBlock& chunks)
{
    juce::MemoryOutputStream out;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    // A RIFF size covers the four bytes of "WAVE" as well as the chunks. RF64 sets the field to
    // all ones, and the real size comes from ds64.
    out.writeInt (rf64 ? -1 : (int) chunks.getSize() + 4);
    out.write ("WAVE", 4);
    out << chunks;
    return out.getMemoryBlock();
}

struct Case
{
    const char* name;
    juce::MemoryBlock file;
    juce::String failure; // of the whole file's check; empty when it passes
    juce::int64 length;   // of the reader of the checked format; -1: no reader
};
} // namespace

// JUCE's reader loops for ever over a "LIST" chunk that claims bytes past the end: the checked
// format refuses such files before it reads them, and opens the others as before.
TEST (WavChunkCheck, ListsPastTheEndAreRefusedAndOtherFilesOpenAsBefore)
{
    // The payload holds 4 bytes under a claim of 4096, so as the last chunk it runs far past the
    // end.
    const auto adtl = chunk ("LIST", text ("adtl"), 4096);
    const auto data = chunk ("data", zeros (8));

    // A failure with length -1 means the format refuses the file; a failure with another length
    // means the check complains but the reader still opens. The truncated recording shows the
    // second kind: it claims 1000 bytes, which is 500 samples at 2 bytes each, though only 8 bytes
    // are there. In the last row the bytes C0 BC decode to 0x3C, the "<" that UTF-8 must write as
    // one byte.
    const Case cases[] = {
        { "a RIFF file", wave (false, bytes ({ chunk ("fmt ", fmtMono16()), data })), {}, 4 },
        { "an RF64 file whose data size is in ds64",
          wave (true, bytes ({ chunk ("ds64", ds64 (8)), chunk ("fmt ", fmtMono16()),
                               chunk ("data", zeros (8), 0xffffffff) })),
          {},
          4 },
        { "a RIFF file with a list of labels past its end",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), data, adtl })),
          "the file has a \"LIST\" chunk of 4096 bytes, beyond its end: the file is truncated or damaged", -1 },
        { "an RF64 file with a list of labels past its end, after the data",
          wave (true, bytes ({ chunk ("ds64", ds64 (8)), chunk ("fmt ", fmtMono16()),
                               chunk ("data", zeros (8), 0xffffffff), adtl })),
          "the file has a \"LIST\" chunk of 4096 bytes, beyond its end: the file is truncated or damaged", -1 },
        { "an RF64 file with a list past its end and no data",
          wave (true, bytes ({ chunk ("ds64", ds64 (8)), chunk ("fmt ", fmtMono16()),
                               chunk ("LIST", bytes ({ text ("INFO"), zeros (8) }), 0x49000012) })),
          "the file has a \"LIST\" chunk of 1224736786 bytes, beyond its end: the file is truncated or damaged", -1 },
        { "a list entry whose length wraps around",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), data,
                                chunk ("LIST", bytes ({ text ("adtl"), chunk ("labl", zeros (4), 0xffffffff) })) })),
          "the file has a damaged \"LIST\" chunk", -1 },

        // Damage JUCE's reader survives is left to it and to the checks of its claims.
        { "a truncated recording",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), chunk ("data", zeros (8), 1000) })),
          "the file claims 1000 bytes of audio but holds 8: the file is truncated or damaged", 500 },
        { "a chunk of labels past the end, not a list",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), data, chunk ("cue ", zeros (4), 4096) })),
          "the file has a \"cue \" chunk of 4096 bytes, beyond its end: the file is truncated or damaged", 4 },
        // A header cut short after an XML chunk's id: nothing before it is rewritten.
        { "an iXML id cut short after a chunk of labels",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), data, chunk ("cue ", {}), text ("iXMLR") })),
          {},
          4 },
        // The reader would allocate the claimed gigabytes for these before reading them.
        { "a chunk of labels claiming gigabytes past the end",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), data, chunk ("cue ", zeros (4), 0xc0000000) })),
          "the file has a \"cue \" chunk of 3221225472 bytes, beyond its end: the file is truncated or damaged", 4 },
        { "a sampler chunk claiming gigabytes past the end",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), data, chunk ("smpl", zeros (36), 0xfffffff0) })),
          "the file has a \"smpl\" chunk of 4294967280 bytes, beyond its end: the file is truncated or damaged", 4 },
        { "audio before its format", wave (false, bytes ({ data, chunk ("fmt ", fmtMono16()) })),
          "the file has audio data before its format chunk", 0 },

        // JUCE parses XML chunks as text: an overlong form of "<" loops its parser for good.
        { "an iXML chunk of clean text",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), chunk ("iXML", text ("<BWFXML> </BWFXML>")), data })),
          {},
          4 },
        { "an iXML chunk with an overlong character",
          wave (false, bytes ({ chunk ("fmt ", fmtMono16()), chunk ("iXML", text ("\xc0\xbct>]<?>")), data })),
          "the file has an \"iXML\" chunk that is no UTF-8 text: the file is damaged", -1 },
    };

    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reads the case's block without copying it, which works because the table outlives the
        // stream.
        juce::MemoryInputStream in (c.file, false);
        EXPECT_EQ (checkWavChunks (in, "the file").getErrorMessage(), c.failure);

        // The manager takes over this stream and the reader keeps it, so it gets its own copy of
        // the bytes.
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (c.file, true)));

        EXPECT_EQ (reader != nullptr ? reader->lengthInSamples : -1, c.length);
    }
}

TEST (WavChunkCheck, TheBasicFormatsAreJucesWithTheCheckedWav)
{
    juce::AudioFormatManager checked, basic;
    registerBasicAudioFormats (checked);
    basic.registerBasicFormats();

    // Must stop the test on a mismatch, because the loop uses the count of one manager to index
    // the other.
    ASSERT_EQ (checked.getNumKnownFormats(), basic.getNumKnownFormats());

    for (int i = 0; i < basic.getNumKnownFormats(); ++i)
        EXPECT_EQ (checked.getKnownFormat (i)->getFormatName(), basic.getKnownFormat (i)->getFormatName());

    // The names are equal by design and cannot tell the checked format from JUCE's, so the type is
    // asked for.
    EXPECT_NE (dynamic_cast<CheckedWavAudioFormat*> (checked.getDefaultFormat()), nullptr);

    // Files of other formats pass the walk untouched.
    juce::MemoryInputStream flac ("fLaC\0\0\0\x22", 8, false);
    // The length 8 is passed by hand above because the header contains zero bytes, at which a
    // string length would end.
    EXPECT_TRUE (checkWavChunks (flac, "the file").wasOk());
}
