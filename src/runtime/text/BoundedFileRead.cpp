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

    // The buffer doubles (a memory stream grows by a megabyte at a time, which copies the
    // data over and over); one byte past the limit tells a stream that goes on from one that
    // ends there.
    size_t used = 0;

    for (;;)
    {
        if (used == data.getSize())
            data.setSize ((size_t) juce::jmin (maxBytes + 1, (juce::int64) juce::jmax ((size_t) 65536, used * 2)));

        const auto n = in.read (static_cast<char*> (data.getData()) + used,
                                (int) juce::jmin (data.getSize() - used, (size_t) (1 << 30)));

        if (n <= 0)
            break;

        used += (size_t) n;

        if ((juce::int64) used > maxBytes)
        {
            data.reset();
            return Outcome::tooLarge;
        }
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
