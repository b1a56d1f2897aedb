#include "runtime/text/BoundedFileRead.h"

#include <sys/stat.h>

namespace vezu
{

BoundedFileRead::Outcome BoundedFileRead::read (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    data.reset();

    struct stat info
    {
    };

    // stat follows links: what counts is the file that would be read.
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode))
        return Outcome::unreadable;

    const bool knownSize = S_ISREG (info.st_mode) && info.st_size > 0;

    if (knownSize && (juce::int64) info.st_size > maxBytes)
        return Outcome::tooLarge;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return Outcome::unreadable;

    if (knownSize)
    {
        in.readIntoMemoryBlock (data, (ssize_t) info.st_size);
        return Outcome::read;
    }

    return readStream (in, data, maxBytes);
}

BoundedFileRead::Outcome BoundedFileRead::readStream (juce::InputStream& in, juce::MemoryBlock& data,
                                                      juce::int64 maxBytes, const std::function<bool()>& shouldStop)
{
    data.reset();

    if (const auto length = in.getTotalLength(); length > maxBytes)
        return Outcome::tooLarge;

    // The buffer doubles (a memory stream grows by a megabyte at a time, which copies the
    // data over and over); one byte past the limit tells a stream that goes on from one that
    // ends there. Chunks stay small enough that a stop is heard soon.
    constexpr size_t chunk = 65536;
    size_t used = 0;

    for (;;)
    {
        if (shouldStop && shouldStop())
        {
            data.reset();
            return Outcome::stopped;
        }

        if (used == data.getSize())
            data.setSize ((size_t) juce::jmin (maxBytes + 1, (juce::int64) juce::jmax ((size_t) 65536, used * 2)));

        const auto n =
            in.read (static_cast<char*> (data.getData()) + used, (int) juce::jmin (data.getSize() - used, chunk));

        if (n <= 0)
            break;

        used += (size_t) n;

        if ((juce::int64) used > maxBytes)
        {
            data.reset();
            return Outcome::tooLarge;
        }
    }

    // A stream that was cancelled ends early: what it gave is not the whole.
    if (shouldStop && shouldStop())
    {
        data.reset();
        return Outcome::stopped;
    }

    data.setSize (used);
    return Outcome::read;
}

juce::int64 BoundedFileRead::getKnownSize (const juce::File& file)
{
    struct stat info
    {
    };

    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode) ||
        info.st_size <= 0)
        return -1;

    return (juce::int64) info.st_size;
}

BoundedFileRead::Outcome BoundedFileRead::readText (const juce::File& file, juce::String& text, juce::int64 maxBytes)
{
    juce::MemoryBlock data;
    const auto outcome = read (file, data, maxBytes);
    text = outcome == Outcome::read ? juce::String::createStringFromData (data.getData(), (int) data.getSize())
                                    : juce::String();
    return outcome;
}

juce::String BoundedFileRead::describeTooLarge (const juce::File& file, juce::int64 maxBytes)
{
    return file.getFullPathName() + " is larger than " + describeSize (maxBytes);
}

juce::String BoundedFileRead::describeSize (juce::int64 bytes)
{
    if (bytes >= (1 << 20))
        return juce::String (bytes >> 20) + " MB";

    if (bytes >= 1024)
        return juce::String (bytes >> 10) + " kB";

    return juce::String (bytes) + " bytes";
}

} // namespace vezu
