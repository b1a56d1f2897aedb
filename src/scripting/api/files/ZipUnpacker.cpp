#include "scripting/api/files/ZipUnpacker.h"

#include "runtime/text/BoundedFileRead.h"

#include <cstring>

namespace vezu
{

namespace
{

juce::String withForwardSlashes (const juce::String& s)
{
    return s.replaceCharacter ('\\', '/');
}

/** True when a folder or file below the target, down to the file, is a link (a dangling one
    too): writing there would land wherever it points. One pass over the path. */
bool leadsThroughLink (const juce::File& target, const juce::File& file)
{
    const auto root = juce::File::addTrailingSeparator (target.getFullPathName());
    const auto& path = file.getFullPathName();

    if (!path.startsWith (root))
        return false;

    for (auto end = path.indexOfChar (root.length(), '/');; end = path.indexOfChar (end + 1, '/'))
    {
        const auto step = end < 0 ? path : path.substring (0, end);

        if (juce::File (step).isSymbolicLink())
            return true;

        if (end < 0)
            return false;
    }
}

/** Where the central directory starts and how many entries its end record gives, found as
    juce::ZipFile finds them (the last end record within the last megabyte, and an offset that
    may point just past the directory's first signature); -1 when there is none. */
juce::int64 findCentralDirectory (juce::InputStream& input, int& numEntries)
{
    constexpr juce::uint32 endSignature = 0x06054b50, entrySignature = 0x02014b50;
    constexpr int recordSize = 22;

    juce::BufferedInputStream in (input, 8192);
    auto pos = in.getTotalLength();
    const auto lowest = juce::jmax<juce::int64> (0, pos - 1048576);

    // Each step reads the record-sized window below the last, keeping four bytes of the window
    // above so a signature that straddles the two is seen.
    char window[recordSize + 4] = {};

    while (pos > lowest)
    {
        in.setPosition (pos - recordSize);
        pos = in.getPosition();
        std::memcpy (window + recordSize, window, 4);

        if (in.read (window, recordSize) != recordSize)
            return -1;

        for (int i = 0; i < recordSize; ++i)
        {
            if (juce::ByteOrder::littleEndianInt (window + i) != endSignature)
                continue;

            char record[recordSize] = {};
            in.setPosition (pos + i);
            in.read (record, recordSize);
            numEntries = juce::ByteOrder::littleEndianShort (record + 10);
            auto offset = (juce::int64) juce::ByteOrder::littleEndianInt (record + 16);

            if (offset >= 4)
            {
                in.setPosition (offset);

                if ((juce::uint32) in.readInt() != entrySignature)
                {
                    in.setPosition (offset - 4);

                    if ((juce::uint32) in.readInt() == entrySignature)
                        offset -= 4;
                }
            }

            return offset;
        }
    }

    return -1;
}

bool isUtf8Name (const char* name, int length)
{
    return std::memchr (name, 0, (size_t) length) == nullptr && juce::CharPointer_UTF8::isValidString (name, length);
}

/** The archive's stream when its names are text, else an empty one (no entries). */
juce::InputStream* checkedArchive (std::unique_ptr<juce::InputStream> archive, bool& namesAreUtf8)
{
    namesAreUtf8 = archive != nullptr && ZipUnpacker::hasUtf8Names (*archive);

    if (namesAreUtf8)
        return archive.release();

    return new juce::MemoryInputStream (nullptr, 0, false);
}

} // namespace

bool ZipUnpacker::hasUtf8Names (juce::InputStream& archive)
{
    int numEntries = 0;
    const auto start = findCentralDirectory (archive, numEntries);
    const auto total = archive.getTotalLength();

    if (start < 0 || start >= total)
        return true; // no directory: juce::ZipFile reads no entries

    // The entries juce::ZipFile would read: each fixed header and its name within the directory.
    const auto size = total - start;
    juce::int64 pos = 0;
    juce::HeapBlock<char> name (65536);

    for (int i = 0; i < numEntries && pos + 46 <= size; ++i)
    {
        char header[46];
        archive.setPosition (start + pos);

        if (archive.read (header, 46) != 46)
            return true;

        const int nameLength = juce::ByteOrder::littleEndianShort (header + 28);

        if (pos + 46 + nameLength > size)
            break;

        if (archive.read (name, nameLength) != nameLength || !isUtf8Name (name, nameLength))
            return false;

        pos += 46 + nameLength + juce::ByteOrder::littleEndianShort (header + 30) +
               juce::ByteOrder::littleEndianShort (header + 32);
    }

    return true;
}

ZipUnpacker::ZipUnpacker (std::unique_ptr<juce::InputStream> archive, const juce::File& t, bool shouldOverwrite,
                          Limits l)
    : zip (checkedArchive (std::move (archive), namesAreUtf8), true), target (t), overwrite (shouldOverwrite),
      limits (l)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
        declaredSize += juce::jmax<juce::int64> (0, zip.getEntry (i)->uncompressedSize);
}

juce::String ZipUnpacker::checkLimits() const
{
    if (!namesAreUtf8)
        return "The archive names an entry with bytes that are not UTF-8 text (a damaged or hostile archive): "
               "nothing was extracted";

    if (zip.getNumEntries() > limits.maxEntries)
        return "The archive holds " + juce::String (zip.getNumEntries()) + " entries, more than the " +
               juce::String (limits.maxEntries) + " allowed (the MaxUnpackedFiles setting): nothing was extracted";

    if (declaredSize > limits.maxBytes)
        return "The archive unpacks to " + BoundedFileRead::describeSize (declaredSize) + ", more than the " +
               BoundedFileRead::describeSize (limits.maxBytes) +
               " allowed (the MaxUnpackedSize setting): nothing was extracted";

    return {};
}

juce::File ZipUnpacker::getEntryFile (int index) const
{
    return target.getChildFile (withForwardSlashes (zip.getEntry (index)->filename));
}

ZipUnpacker::Kind ZipUnpacker::classify (int index) const
{
    const auto* entry = zip.getEntry (index);

    if (entry->filename.isEmpty())
        return Kind::write;

    const auto kind = classifyPath (target, entry->filename);
    return kind == Kind::write && entry->isSymbolicLink ? Kind::link : kind;
}

ZipUnpacker::Kind ZipUnpacker::classifyPath (const juce::File& target, const juce::String& name)
{
    if (!isSafeEntryPath (name))
        return Kind::outside;

    // Before a file is made of it: a name of thousands of folders costs time and memory with
    // the square of its length in juce::File and in creating its folders.
    if (target.getFullPathName().length() + name.length() >= maxPathLength)
        return Kind::tooLong;

    const auto file = target.getChildFile (withForwardSlashes (name));

    if (!file.isAChildOf (target))
        return Kind::outside;

    return leadsThroughLink (target, file) ? Kind::link : Kind::write;
}

juce::Result ZipUnpacker::writeEntry (int index)
{
    const auto* entry = zip.getEntry (index);
    const auto path = withForwardSlashes (entry->filename);

    if (path.isEmpty())
        return juce::Result::ok();

    const auto file = getEntryFile (index);

    if (path.endsWithChar ('/'))
        return file.createDirectory();

    if ((file.exists() || file.isSymbolicLink()) && !overwrite)
        return juce::Result::ok();

    if (!file.getParentDirectory().createDirectory())
        return juce::Result::fail ("Failed to create target folder: " + file.getParentDirectory().getFullPathName());

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return juce::Result::fail ("Failed to open the zip file for reading");

    const auto declared = juce::jmax<juce::int64> (0, entry->uncompressedSize);

    if (declared > limits.maxBytes - bytesWritten.load())
        return juce::Result::fail ("Entry " + path + " unpacks to more than the " +
                                   BoundedFileRead::describeSize (limits.maxBytes) +
                                   " allowed (the MaxUnpackedSize setting)");

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return juce::Result::fail ("Failed to write to target file: " + file.getFullPathName());

        // One byte past the header's size tells an entry that holds more than it says.
        constexpr int chunkSize = 65536;
        juce::HeapBlock<char> chunk (chunkSize);
        juce::int64 copied = 0;

        while (copied <= declared)
        {
            if (juce::Thread::currentThreadShouldExit())
                return juce::Result::fail ("User abort");

            const auto wanted = (int) juce::jmin<juce::int64> (chunkSize, declared + 1 - copied);
            const auto got = in->read (chunk, wanted);

            if (got <= 0)
                break;

            if (!out.write (chunk, (size_t) got))
                return juce::Result::fail ("Failed to write to target file: " + file.getFullPathName());

            copied += got;
            bytesWritten += got;
        }

        if (copied > declared)
            return juce::Result::fail ("Entry " + path + " holds more than the " + juce::String (declared) +
                                       " bytes its header gives");

        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("Failed to write to target file: " + file.getFullPathName());
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Failed to write to target file: " + file.getFullPathName());

    file.setLastModificationTime (entry->fileTime);
    return juce::Result::ok();
}

void ZipUnpacker::noteRefused (int index, Kind kind)
{
    const auto& name = zip.getEntry (index)->filename;

    if (kind == Kind::outside)
        outside.add (name);
    else if (kind == Kind::link)
        links.add (name);
    else if (kind == Kind::tooLong)
        tooLong.add (name.substring (0, 64) + "...");
}

juce::String ZipUnpacker::describeRefusals() const
{
    juce::StringArray sentences;

    if (!outside.isEmpty())
        sentences.add ("Entries outside the target were not extracted: " + outside.joinIntoString (", "));

    if (!links.isEmpty())
        sentences.add ("Links (and entries through a link) were not extracted: " + links.joinIntoString (", "));

    if (!tooLong.isEmpty())
        sentences.add ("Entries whose paths are too long were not extracted: " + tooLong.joinIntoString (", "));

    return sentences.joinIntoString ("; ");
}

bool ZipUnpacker::isTextName (const juce::String& name)
{
    // juce::ZipFile keeps a name's bytes as they are. One that is not whole UTF-8 makes juce::File
    // misread its separators (a lead byte before a slash keeps a trailing slash that
    // getParentDirectory never takes off, so isAChildOf recurses until the stack runs out), and
    // juce::String's own byte count stops early on it: the bytes are counted up to the end.
    const auto* bytes = name.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes));
}

bool ZipUnpacker::isSafeEntryPath (const juce::String& name)
{
    if (!isTextName (name))
        return false;

    const auto path = withForwardSlashes (name);

    if (path.startsWithChar ('/') || path.startsWithChar ('~') || juce::File::isAbsolutePath (path) ||
        (path.length() > 1 && path[1] == ':'))
        return false;

    for (const auto& step : juce::StringArray::fromTokens (path, "/", {}))
        if (step == "..")
            return false;

    return true;
}

} // namespace vezu
