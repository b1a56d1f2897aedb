// FLAC chunk decoding over libFLAC's stream decoder.

#include "pools/pools/FlacChunkDecoder.h"

#include <FLAC/stream_decoder.h>

namespace vezu
{
namespace
{

// State of one decode, handed to each libFLAC callback through the client pointer. The data
// pointer is borrowed, so the input has to outlive the decode.
struct Decoding
{
    const juce::uint8* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    juce::int64 maxSamples = 0;

    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    juce::int64 totalSamples = 0;
    juce::int64 written = 0;
    juce::AudioBuffer<float> buffer;
    bool failed = false;
};

FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte bytes[], size_t* numBytes, void* client)
{
    auto& d = *static_cast<Decoding*> (client);
    // Serves whatever is left when the decoder asks for more: with 10 bytes remaining and 8192
    // requested, n is 10 and the next call reports the end.
    const auto n = juce::jmin (*numBytes, d.size - d.position);

    if (n == 0)
    {
        *numBytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    std::memcpy (bytes, d.data + d.position, n);
    d.position += n;
    *numBytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* client)
{
    auto& d = *static_cast<Decoding*> (client);
    return d.position >= d.size;
}

void readMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    auto& d = *static_cast<Decoding*> (client);

    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;

    const auto& info = metadata->data.stream_info;
    d.channels = info.channels;
    d.bitsPerSample = info.bits_per_sample;
    d.totalSamples = juce::int64 (info.total_samples);

    // A length of zero means "unknown"; the pool writer always stores it.
    if (d.totalSamples <= 0 || d.channels == 0 || juce::int64 (d.channels) * d.totalSamples > d.maxSamples ||
        d.totalSamples > std::numeric_limits<int>::max())
    {
        // This callback returns nothing, so a refused header is only noted here; writeSamples()
        // aborts the decoder on the flag.
        d.failed = true;
        return;
    }

    // Allocated once, after the limits above have passed. writeSamples() relies on this size and
    // never grows the buffer.
    d.buffer.setSize (int (d.channels), int (d.totalSamples));
}

FLAC__StreamDecoderWriteStatus writeSamples (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const samples[], void* client)
{
    auto& d = *static_cast<Decoding*> (client);
    const auto blockSize = juce::int64 (frame->header.blocksize);

    // Each frame has to agree with the stream info, because the buffer was sized from it. A bit
    // depth of 0 would make the shift below 32, which is undefined for a 32-bit value, and one
    // above 32 would wrap the unsigned subtraction.
    if (d.failed || d.buffer.getNumChannels() == 0 || frame->header.channels != d.channels ||
        frame->header.bits_per_sample != d.bitsPerSample || d.bitsPerSample == 0 || d.bitsPerSample > 32 ||
        d.written + blockSize > d.totalSamples)
    {
        d.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    // To 32-bit fixed point, then to float with the factor the dependency's reader uses.
    const auto shift = 32 - d.bitsPerSample;
    // The divisor rounds to 2^31 as a float. A 16-bit sample of 16384 is shifted by 16 to 2^30 and
    // becomes 0.5; -32768 becomes -1.0.
    constexpr auto scale = 1.0f / float (0x7fffffff);

    for (unsigned c = 0; c < d.channels; ++c)
    {
        auto* out = d.buffer.getWritePointer (int (c), int (d.written));
        for (juce::int64 i = 0; i < blockSize; ++i)
            out[i] = float (juce::int32 (juce::uint32 (samples[c][i]) << shift)) * scale;
    }

    d.written += blockSize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC can resynchronise after an error and carry on with later frames, so the flag is kept to
// fail the whole chunk.
void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
{
    static_cast<Decoding*> (client)->failed = true;
}

} // namespace

bool decodeFlacChunk (const void* data, size_t size, juce::AudioBuffer<float>& buffer, juce::int64 maxSamples)
{
    if (data == nullptr || size == 0)
        return false;

    Decoding d;
    d.data = static_cast<const juce::uint8*> (data);
    d.size = size;
    d.maxSamples = maxSamples;

    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return false;

    // The seek, tell and length callbacks are null because the data is read once from front to
    // back.
    const auto initialised =
        FLAC__stream_decoder_init_stream (decoder, readBytes, nullptr, nullptr, nullptr, isAtEnd, writeSamples,
                                          readMetadata, noteError, &d) == FLAC__STREAM_DECODER_INIT_STATUS_OK;

    if (initialised)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    // Reached whether or not initialisation worked, so the decoder is released on both paths while
    // d, which its callbacks use, still exists.
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);

    // A truncated stream shows up as a count mismatch, such as 44000 samples written of 48000
    // claimed. Without any stream info both counts are 0 and equal, which the channel check
    // catches.
    if (!initialised || d.failed || d.written != d.totalSamples || d.buffer.getNumChannels() == 0)
        return false;

    // The caller's buffer is touched only here, after every check.
    buffer = std::move (d.buffer);
    return true;
}

} // namespace vezu
