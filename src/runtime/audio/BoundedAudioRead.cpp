/*
 * Decodes whole audio streams into float buffers while distrusting their headers. An opened source
 * pairs a reader with the stream wrapper it owns, which remembers whether the decoder ran into the
 * end of the data. Reading first weighs the claimed length against the byte count, then against
 * the caller's limit, and only then sizes the buffer. Samples come in chunks, and the wrapper's
 * flag is looked at after each one.
 */
#include "runtime/audio/BoundedAudioRead.h"

#include "runtime/text/BoundedFileRead.h"

#include <limits>

namespace vezu
{

namespace
{
// The densest lossless frame holds 65535 samples in about eleven bytes; no decoder gives more
// samples per byte of its input.
constexpr juce::int64 maxFramesPerByte = 6000;

// Frames per channel in one read; a stream that ends early is noticed after the chunk in which it
// ran out, not after its whole claimed length.
constexpr int readChunkSamples = 262144;
} // namespace

bool EndWatchingStream::isExhausted()
{
    const auto exhausted = source->isExhausted();
    reachedEnd = reachedEnd || exhausted;
    return exhausted;
}

int EndWatchingStream::read (void* destination, int numBytes)
{
    const auto got = source->read (destination, numBytes);
    // A request for no bytes may rightly return 0, so it does not count as the end. The flag is
    // never cleared, even when the reader seeks back.
    reachedEnd = reachedEnd || (numBytes > 0 && got <= 0);
    return got;
}

BoundedAudioRead::Source BoundedAudioRead::open (juce::AudioFormatManager& formats,
                                                 std::unique_ptr<juce::InputStream> input)
{
    Source s;

    if (input == nullptr)
        return s;

    // Length and raw pointer are both taken before the stream is moved away.
    s.dataBytes = input->getTotalLength();
    auto watched = std::make_unique<EndWatchingStream> (std::move (input));
    s.watch = watched.get();
    s.reader.reset (formats.createReaderFor (std::move (watched)));

    // With no reader the wrapper has been deleted, so the pointer would dangle.
    if (s.reader == nullptr)
        s.watch = nullptr;

    return s;
}

juce::String BoundedAudioRead::checkClaimedLength (const juce::AudioFormatReader& reader, juce::int64 dataBytes)
{
    const auto length = reader.lengthInSamples;
    const auto channels = (juce::int64) reader.numChannels;

    if (length < 0 || channels < 1)
        return "it holds no audio";

    if (dataBytes < 0)
        return {};

    const auto name = reader.getFormatName();
    const auto pcm = name == "WAV file" || name == "AIFF file";
    // At least one byte per channel, so the division below never divides by zero. 16-bit stereo
    // takes 4 bytes a frame: 1000 bytes allow 250 frames as PCM, but 6006000 when compressed.
    const auto bytesPerFrame = channels * juce::jmax<juce::int64> (1, (juce::int64) reader.bitsPerSample / 8);
    const auto maxLength = pcm ? dataBytes / bytesPerFrame : (dataBytes + 1) * maxFramesPerByte;

    if (length > maxLength)
        return "its header claims " + juce::String (length) + " samples, more than its " + juce::String (dataBytes) +
               " bytes can hold";

    return {};
}

juce::String BoundedAudioRead::describeTooLarge (const juce::String& what, juce::int64 bytes, juce::int64 maxBytes)
{
    return what + " unpacks to " + BoundedFileRead::describeSize (bytes) + ", more than the " +
           BoundedFileRead::describeSize (maxBytes) + " allowed (the MaxUnpackedSize setting)";
}

bool BoundedAudioRead::endMeansNoMoreSamples (const juce::AudioFormatReader& reader)
{
    // The lossless decoder asks for bytes past the end only once it has given all it holds;
    // other decoders may read ahead, and their lengths are bounded by checkClaimedLength.
    return reader.getFormatName() == "FLAC file";
}

juce::String BoundedAudioRead::readWhole (Source& source, juce::AudioBuffer<float>& destination, juce::int64 maxBytes)
{
    destination.setSize (0, 0);
    auto* reader = source.reader.get();

    if (reader == nullptr)
        return "no audio format reads it";

    if (const auto why = checkClaimedLength (*reader, source.dataBytes); why.isNotEmpty())
        return why;

    const auto length = reader->lengthInSamples;
    const auto numChannels = (juce::int64) reader->numChannels;
    const auto floats = (juce::int64) sizeof (float);

    // Both counts are known to fit an int before they are multiplied, so the product compared here
    // cannot overflow. The default limit allows 134217728 floats, or 67108864 stereo frames.
    if (numChannels > std::numeric_limits<int>::max() || length > std::numeric_limits<int>::max() ||
        length * numChannels > maxBytes / floats)
        return describeTooLarge ("it", length * numChannels * floats, maxBytes);

    destination.setSize ((int) numChannels, (int) length);
    const auto watchEnd = source.watch != nullptr && endMeansNoMoreSamples (*reader);

    for (juce::int64 s = 0; s < length; s += readChunkSamples)
    {
        const auto num = (int) juce::jmin<juce::int64> (readChunkSamples, length - s);
        reader->read (&destination, (int) s, num, s, true, true);

        if (watchEnd && source.watch->hasReachedEnd())
        {
            destination.setSize (0, 0);
            return "the data ends before the " + juce::String (length) + " samples its header claims";
        }
    }

    return {};
}

} // namespace vezu
