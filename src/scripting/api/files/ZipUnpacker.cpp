#include "scripting/api/files/ZipUnpacker.h"

#include "runtime/text/BoundedFileRead.h"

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

} // namespace

ZipUnpacker::ZipUnpacker (std::unique_ptr<juce::InputStream> archive, const juce::File& t, bool shouldOverwrite,
                          Limits l)
    : zip (archive.release(), true), target (t), overwrite (shouldOverwrite), limits (l)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
        declaredSize += juce::jmax<juce::int64> (0, zip.getEntry (i)->uncompressedSize);
}

juce::String ZipUnpacker::checkLimits() const
{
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
    const auto& name = entry->filename;

    if (name.isEmpty())
        return Kind::write;

    if (!isSafeEntryPath (name))
        return Kind::outside;

    if (target.getFullPathName().length() + name.length() >= maxPathLength)
        return Kind::tooLong;

    const auto file = getEntryFile (index);

    if (!file.isAChildOf (target))
        return Kind::outside;

    if (entry->isSymbolicLink || leadsThroughLink (target, file))
        return Kind::link;

    return Kind::write;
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

bool ZipUnpacker::isSafeEntryPath (const juce::String& name)
{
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
