// Streaming compression adapters.

#include "pools/compression/ZstdStreams.h"

namespace zstd
{
// The output buffer takes zstd's recommended size, which is large enough for one complete
// compressed block to be flushed at once.
ZstdOutputStream::ZstdOutputStream (std::unique_ptr<juce::OutputStream> wrapped, int compressionLevel)
    : destination (std::move (wrapped)), context (ZSTD_createCCtx()), bufferSize (ZSTD_CStreamOutSize())
{
    if (context == nullptr)
        throw std::bad_alloc();

    buffer.malloc (bufferSize);
    ZSTD_CCtx_setParameter (context, ZSTD_c_compressionLevel, compressionLevel);
}

ZstdOutputStream::~ZstdOutputStream()
{
    // After an error the frame stays unfinished.
    drive (nullptr, 0, ZSTD_e_end);

    // The closing drive call still writes the end of the frame into destination, so the wrapped
    // stream can be flushed and deleted only after it.
    destination->flush();
    destination.reset();
    ZSTD_freeCCtx (context);
}

// Feeds the input to zstd and hands each filled part of the buffer to destination. write and flush
// pass ZSTD_e_flush, which keeps the frame open; the destructor passes ZSTD_e_end, which closes
// it.
bool ZstdOutputStream::drive (const void* data, size_t numBytes, ZSTD_EndDirective mode)
{
    if (status.failed())
        return false;

    ZSTD_inBuffer in{ data, numBytes, 0 };

    for (;;)
    {
        ZSTD_outBuffer out{ buffer.getData(), bufferSize, 0 };
        const auto remaining = ZSTD_compressStream2 (context, &out, &in, mode);

        if (ZSTD_isError (remaining))
        {
            status = juce::Result::fail (ZSTD_getErrorName (remaining));
            return false;
        }

        if (out.pos > 0 && !destination->write (buffer.getData(), out.pos))
            return false;

        // remaining counts bytes zstd still holds back. If the result outgrows bufferSize, the
        // first pass returns non-zero and the loop goes round with an emptied buffer until both
        // conditions hold.
        if (remaining == 0 && in.pos == in.size)
            return true;
    }
}

bool ZstdOutputStream::write (const void* data, size_t numBytes)
{
    // Flushing on each write makes its bytes decodable at once, but many tiny writes compress
    // worse than a few large ones.
    return drive (data, numBytes, ZSTD_e_flush);
}

void ZstdOutputStream::flush()
{
    drive (nullptr, 0, ZSTD_e_flush);
    destination->flush();
}

ZstdInputStream::ZstdInputStream (std::unique_ptr<juce::InputStream> wrapped)
    : source (std::move (wrapped)), context (ZSTD_createDCtx()), bufferSize (ZSTD_DStreamInSize())
{
    if (context == nullptr)
        throw std::bad_alloc();

    buffer.malloc (bufferSize);
}

ZstdInputStream::~ZstdInputStream()
{
    ZSTD_freeDCtx (context);
}

bool ZstdInputStream::isExhausted()
{
    // An ended source is not enough: unread bytes in pending or an unfinished frame may still
    // yield output.
    return status.failed() || (pending.pos == pending.size && !frameOpen && source->isExhausted());
}

bool ZstdInputStream::failed (size_t code)
{
    // A success code leaves status alone, so an earlier error stays in force.
    if (ZSTD_isError (code))
        status = juce::Result::fail (ZSTD_getErrorName (code));

    return status.failed();
}

int ZstdInputStream::read (void* destBuffer, int maxBytesToRead)
{
    ZSTD_outBuffer out{ destBuffer, size_t (juce::jmax (0, maxBytesToRead)), 0 };

    while (out.pos < out.size && status.wasOk())
    {
        // Refill only once pending is used up; input left over when destBuffer filled is kept for
        // the next read.
        if (pending.pos == pending.size)
        {
            const auto numRead = source->read (buffer.getData(), int (bufferSize));
            if (numRead <= 0)
            {
                // Drain what the decoder still holds.
                ZSTD_inBuffer empty{ nullptr, 0, 0 };
                const auto before = out.pos;
                if (failed (ZSTD_decompressStream (context, &out, &empty)) || out.pos == before)
                    break;
                continue;
            }

            pending = { buffer.getData(), size_t (numRead), 0 };
        }

        const auto hint = ZSTD_decompressStream (context, &out, &pending);

        if (failed (hint))
            break;

        // A hint of zero means the frame is fully decoded and delivered; otherwise zstd expects
        // more.
        frameOpen = hint != 0;
    }

    return int (out.pos);
}

} // namespace zstd
