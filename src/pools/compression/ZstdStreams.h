// Stream adapters that compress what is written and expand what is read, in zstd's streaming
// mode, without dictionary. Both own the stream they wrap and are not seekable. A library error
// stops the stream for good: writes fail, reads return nothing more, and getStatus() holds the
// library's error name. One thread at a time.
//
// The error is kept, not raised as its name: the framework's stream readers and writers are not
// written for exceptions, and one that left them (or a destructor) would end the host's process
// over a damaged blob.

#pragma once

#include "pools/compression/ZDictionary.h"

namespace zstd
{

class ZstdOutputStream final : public juce::OutputStream
{
public:
    explicit ZstdOutputStream (std::unique_ptr<juce::OutputStream> destination, int compressionLevel = 19);

    /** Ends the frame, then flushes and deletes the wrapped stream. */
    ~ZstdOutputStream() override;

    void flush() override;
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return destination->getPosition(); }
    bool write (const void* data, size_t numBytes) override;

    /** Ok until the library reports an error; then that error, for good. */
    const juce::Result& getStatus() const noexcept { return status; }

private:
    bool drive (const void* data, size_t numBytes, ZSTD_EndDirective mode);

    juce::Result status = juce::Result::ok();
    std::unique_ptr<juce::OutputStream> destination;
    ZSTD_CCtx* context;
    juce::HeapBlock<char> buffer;
    size_t bufferSize;
};

class ZstdInputStream final : public juce::InputStream
{
public:
    explicit ZstdInputStream (std::unique_ptr<juce::InputStream> source);
    ~ZstdInputStream() override;

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64) override { return false; }

    /** Ok until the library reports an error; then that error, for good. */
    const juce::Result& getStatus() const noexcept { return status; }

private:
    bool failed (size_t code);

    juce::Result status = juce::Result::ok();
    std::unique_ptr<juce::InputStream> source;
    ZSTD_DCtx* context;
    juce::HeapBlock<char> buffer;
    size_t bufferSize;
    ZSTD_inBuffer pending{ nullptr, 0, 0 };
    bool frameOpen = false;
};

} // namespace zstd
