// Whole-file reads with a size limit. A file's own size is checked before anything is read;
// devices, pipes and files that report no size (/dev/zero, a FIFO, /proc entries) are read in
// chunks until they end or pass the limit, so no path can make a reader fill the memory. Streams
// from elsewhere (a web answer) are read the same way, with a way to stop between chunks.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vezu
{

struct BoundedFileRead
{
    /** Far beyond any file a script or preset reads. */
    static constexpr juce::int64 defaultMaxBytes = (juce::int64) 128 << 20;

    enum class Outcome
    {
        read,       // data holds the whole file
        unreadable, // missing, a directory or not opened: data is empty
        tooLarge,   // more than maxBytes: data is empty
        stopped     // the caller's stop function said so before the end: data is empty
    };

    /** Reads at most maxBytes; a regular file grows no longer than the size it had when opened. */
    static Outcome read (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes = defaultMaxBytes);

    /** Reads a stream to its end, at most maxBytes (a stream that tells its length is refused
        at once when that is larger). shouldStop, when given, is asked between chunks. */
    static Outcome readStream (juce::InputStream& in, juce::MemoryBlock& data, juce::int64 maxBytes,
                               const std::function<bool()>& shouldStop = {});

    /** The file's text as juce::File::loadFileAsString decodes it (byte-order marks, UTF-8). */
    static Outcome readText (const juce::File& file, juce::String& text, juce::int64 maxBytes = defaultMaxBytes);

    /** The size of a regular file that reports one; -1 for devices, pipes, directories, missing
        files and files that report none (their size is only known once they are read). */
    static juce::int64 getKnownSize (const juce::File& file);

    /** "PATH is larger than N MB" (or kB below a megabyte). */
    static juce::String describeTooLarge (const juce::File& file, juce::int64 maxBytes);

    /** "N MB", "N kB" below a megabyte, "N bytes" below a kilobyte (whole units, rounded down). */
    static juce::String describeSize (juce::int64 bytes);
};

} // namespace vezu
