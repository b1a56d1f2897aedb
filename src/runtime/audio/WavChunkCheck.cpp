#include "runtime/audio/WavChunkCheck.h"
#include "runtime/text/TextReaders.h"

#include <cstring>

namespace vezu
{

namespace
{
// Strict, a file must hold every chunk it claims, with its format before its data. Otherwise
// only what would hang JUCE's reader is refused: a list past the end, or a damaged one; the
// walk ends where the reader's walk ends, at the first chunk that runs past the end.
juce::Result walkChunks (juce::InputStream& in, const juce::String& name, bool strict,
                         const std::function<juce::Result (const WavFormatFields&)>& checkFormat,
                         juce::Array<juce::int64>* hiddenChunkIds = nullptr)
{
    const auto total = in.getTotalLength();
    char riff[4] = {}, wave[4] = {};

    if (!in.setPosition (0) || in.read (riff, 4) != 4 || (in.readInt(), in.read (wave, 4) != 4) ||
        std::memcmp (wave, "WAVE", 4) != 0)
        return juce::Result::ok();

    const bool isRiff = std::memcmp (riff, "RIFF", 4) == 0;
    if (!isRiff && std::memcmp (riff, "RF64", 4) != 0)
        return juce::Result::ok();

    bool formatSeen = false;
    juce::int64 wideDataSize = -1; // RF64 keeps the data's real size in its ds64 chunk

    // JUCE's reader walks every chunk, so the walk that guards it does too.
    for (juce::int64 chunks = 0; (chunks < 1024 || !strict) && !in.isExhausted(); ++chunks)
    {
        const auto header = in.getPosition();
        char id[4] = {};
        if (in.read (id, 4) != 4)
            break;

        auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();

        // A header cut short ends the walk, as it ends the reader's: its id is not where a
        // whole header's would be, and hiding it would overwrite the chunk before.
        if (start != header + 8)
            break;

        if (std::memcmp (id, "ds64", 4) == 0 && !isRiff && size >= 16)
        {
            in.readInt64(); // the RIFF size
            wideDataSize = in.readInt64();
        }
        else if (std::memcmp (id, "fmt ", 4) == 0)
        {
            if (size < 16)
            {
                if (strict)
                    return juce::Result::fail (name + " has a format chunk of " + juce::String (size) + " bytes");
            }
            else
            {
                WavFormatFields format;
                in.readShort(); // format tag
                format.channels = (int) (juce::uint16) in.readShort();
                format.sampleRate = (double) (juce::uint32) in.readInt();
                in.readInt();   // bytes per second
                in.readShort(); // block align
                format.bitsPerSample = (int) (juce::uint16) in.readShort();

                if (checkFormat != nullptr)
                    if (auto r = checkFormat (format); r.failed())
                        return r;

                formatSeen = true;
            }
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            if (!formatSeen && strict)
                return juce::Result::fail (name + " has audio data before its format chunk");

            if (!isRiff || !strict)
            {
                if (size == 0xffffffff && wideDataSize >= 0)
                    size = wideDataSize;

                // Data past the end is judged later, by the reader's length against the file.
                if (size > total - start)
                    return juce::Result::ok();
            }
            else if (size > total - start)
            {
                return juce::Result::fail (name + " claims " + juce::String (size) + " bytes of audio but holds " +
                                           juce::String (total - start) + ": the file is truncated or damaged");
            }

            // The reader goes on past the data: so does the check (a later format chunk counts).
        }

        if (size > total - start)
        {
            if (!strict && std::memcmp (id, "LIST", 4) != 0)
            {
                // The reader allocates these by the size they claim before it reads them: a
                // claim of gigabytes past the end would take that much memory, or fail to get it.
                // Hidden, the reader skips them, and its walk ends here as this one does.
                if (hiddenChunkIds != nullptr)
                    for (const auto* sized : { "bext", "smpl", "inst", "INST", "cue " })
                        if (std::memcmp (id, sized, 4) == 0)
                            hiddenChunkIds->add (header);

                return juce::Result::ok();
            }

            const auto chunkName = juce::String (id, 4).retainCharacters (
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ");
            return juce::Result::fail (name + " has a \"" + chunkName + "\" chunk of " + juce::String (size) +
                                       " bytes, beyond its end: the file is truncated or damaged");
        }

        // The reader parses these as XML from a text it does not check: a broken UTF-8 sequence
        // there makes the parser read past the text's end, an overlong one loops it for good.
        if (std::memcmp (id, "iXML", 4) == 0 || std::memcmp (id, "axml", 4) == 0)
        {
            if (hiddenChunkIds != nullptr)
                hiddenChunkIds->add (header);

            juce::MemoryBlock text;
            in.readIntoMemoryBlock (text, (ssize_t) size);
            text.append ("", 1); // the text ends at its first zero byte, as the reader reads it

            if (findMalformedUtf8 (static_cast<const char*> (text.getData())) >= 0)
                return juce::Result::fail (name + " has an \"" + juce::String (id, 4) +
                                           "\" chunk that is no UTF-8 text: the file is damaged");
        }

        // Within the file, a list entry whose length wraps around loops the reader as well.
        if (std::memcmp (id, "LIST", 4) == 0 && size >= 4)
        {
            const auto listEnd = start + size;
            for (auto entry = start + 4; entry + 8 <= listEnd;)
            {
                in.setPosition (entry + 4);
                const auto length = (juce::int64) (juce::uint32) in.readInt();
                const auto next = entry + 8 + length + (length & 1);

                if (length == 0xffffffff || next > listEnd + 1)
                    return juce::Result::fail (name + " has a damaged \"LIST\" chunk");

                entry = next;
            }
        }

        if (!in.setPosition (start + size + (size & 1)))
            break;
    }

    return juce::Result::ok();
}

// The source as it is, except that the ids of some chunks read as "JUNK": the XML chunks
// (JUCE's XML parser reads past its text or loops for good on some damaged texts, and the
// metadata it would give is read by nothing here) and the metadata chunks that claim more than
// the file holds.
class ChunksHidden final : public juce::InputStream
{
public:
    ChunksHidden (juce::InputStream* s, juce::Array<juce::int64> ids, bool ownsSource)
        : source (s), hiddenChunkIds (std::move (ids)), owns (ownsSource)
    {
    }

    ~ChunksHidden() override
    {
        if (owns)
            delete source;
    }

    void takeOwnership() noexcept { owns = true; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 p) override { return source->setPosition (p); }

    int read (void* dest, int numBytes) override
    {
        const auto from = source->getPosition();
        const auto n = source->read (dest, numBytes);

        for (const auto id : hiddenChunkIds)
            for (juce::int64 i = juce::jmax (id, from); i < juce::jmin (id + 4, from + (juce::int64) n); ++i)
                static_cast<char*> (dest)[i - from] = "JUNK"[i - id];

        return n;
    }

private:
    juce::InputStream* source;
    juce::Array<juce::int64> hiddenChunkIds;
    bool owns;
};
} // namespace

juce::Result checkWavChunks (juce::InputStream& in, const juce::String& name,
                             const std::function<juce::Result (const WavFormatFields&)>& checkFormat)
{
    return walkChunks (in, name, true, checkFormat);
}

juce::AudioFormatReader* CheckedWavAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                                 bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    const auto position = sourceStream->getPosition();

    juce::Array<juce::int64> hiddenChunkIds;

    if (walkChunks (*sourceStream, "the file", false, nullptr, &hiddenChunkIds).failed() ||
        !sourceStream->setPosition (position))
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;

        return nullptr;
    }

    if (hiddenChunkIds.isEmpty())
        return juce::WavAudioFormat::createReaderFor (sourceStream, deleteStreamIfOpeningFails);

    // The reader owns the stream it opened; a failed opening deletes the wrapper, and with it
    // the source only when the caller asked for that.
    auto* hidden = new ChunksHidden (sourceStream, std::move (hiddenChunkIds), deleteStreamIfOpeningFails);
    auto* reader = juce::WavAudioFormat::createReaderFor (hidden, true);

    if (reader != nullptr)
        hidden->takeOwnership();

    return reader;
}

void registerBasicAudioFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new CheckedWavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
#if JUCE_USE_FLAC
    manager.registerFormat (new juce::FlacAudioFormat(), false);
#endif
#if JUCE_USE_OGGVORBIS
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
#endif
#if JUCE_USE_MP3AUDIOFORMAT
    manager.registerFormat (new juce::MP3AudioFormat(), false);
#endif
}

} // namespace vezu
