#include "dialogs/multipage/Asset.h"

#include "dialogs/multipage/DialogFormat.h"
#include "pools/compression/ZCompressor.h"
#include "runtime/gui/FontDecoding.h"
#include "runtime/gui/ImageDecoding.h"
#include "runtime/text/BoundedFileRead.h"
#include "ui/css/Parser.h"

#include <functional>
#include <string_view>

namespace vezu::multipage
{

namespace ids = DialogPropertyIds;

Asset::Asset (const juce::String& path, Type t) : type (t), id (createIdFromPath (path)), filename (path)
{
    loadFromFile();
}

juce::String Asset::createIdFromPath (const juce::String& path)
{
    juce::uint64 h = 0;

    for (auto p = path.getCharPointer(); !p.isEmpty(); ++p)
        h = h * 101 + (juce::uint64) *p;

    return "asset_" + juce::String (h);
}

Asset::Type Asset::getTypeFromFile (const juce::String& path)
{
    // After the last separator of either kind: paths here are written with "/", and with the
    // backslash alone a dot in a folder's name would count as the file's extension.
    const auto dot = path.lastIndexOfChar ('.');
    const auto extension =
        dot > path.lastIndexOfChar ('\\') && dot > path.lastIndexOfChar ('/') ? path.substring (dot) : juce::String();

    if (extension.isEmpty())
        return File;

    for (const auto* e : { ".png", ".jpg", ".jpeg", ".gif" })
        if (extension.equalsIgnoreCase (e))
            return Image;

    for (const auto* e : { ".txt", ".md", ".js", ".html" })
        if (extension == e)
            return Text;

    if (extension == ".ttf" || extension == ".otf")
        return Font;

    if (extension == ".css")
        return CSS;

    if (extension == ".zip")
        return Archive;

    return File;
}

void Asset::loadFromFile()
{
    if (!juce::File::isAbsolutePath (filename))
        return;

    juce::MemoryBlock mb;

    if (BoundedFileRead::read (juce::File (filename), mb, maxBytes) == BoundedFileRead::Outcome::read)
        data = std::move (mb);
}

juce::String Asset::toText (bool reloadFromDisk)
{
    if (type != Text && type != CSS)
        return {};

    if (reloadFromDisk && juce::File::isAbsolutePath (filename))
        loadFromFile();

    return data.isEmpty() ? juce::String()
                          : juce::String::fromUTF8 ((const char*) data.getData(), (int) data.getSize());
}

juce::String Asset::getFilePathForJSON (const juce::File& rootDirectory) const
{
    if (useRelativePath && juce::File::isAbsolutePath (filename))
        return juce::File (filename).getRelativePathFrom (rootDirectory).replaceCharacter ('\\', '/');

    return filename;
}

juce::var Asset::toJSON (const juce::File& rootDirectory) const
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty (ids::Type, (int) type);
    obj->setProperty (ids::ID, id);
    obj->setProperty (ids::RelativePath, useRelativePath);
    obj->setProperty (ids::OperatingSystem, os);
    obj->setProperty (ids::Filename, getFilePathForJSON (rootDirectory));
    return juce::var (obj);
}

Asset::Ptr Asset::fromJSON (const juce::var& description, const juce::File& rootDirectory)
{
    if (description.getDynamicObject() == nullptr)
        return nullptr;

    const auto storedType = (Asset::Type) juce::jlimit (0, (int) Archive, (int) description[ids::Type]);
    const auto storedId = description[ids::ID].toString();

    if (description.hasProperty (ids::Filename) && rootDirectory.isDirectory())
    {
        const auto name = description[ids::Filename].toString();
        const auto path =
            (bool) description[ids::RelativePath] ? rootDirectory.getChildFile (name).getFullPathName() : name;

        Ptr a (new Asset (path, getTypeFromFile (path)));
        a->id = storedId;
        a->useRelativePath = (bool) description[ids::RelativePath];
        a->os = (int) description[ids::OperatingSystem];
        return a;
    }

    juce::MemoryBlock mb;

    if (auto* stored = description[ids::Data].getBinaryData())
        mb = *stored;

    auto a = fromCompressedData (mb, storedType, description[ids::Filename].toString(), storedId);

    if (auto* stored = description[ids::Data].getBinaryData())
        *stored = a->data;

    return a;
}

Asset::Ptr Asset::fromCompressedData (juce::MemoryBlock& data, Type t, const juce::String& filename,
                                      const juce::String& id)
{
    // The compressor refuses frames that declare more than its limit or no size at all.
    juce::MemoryBlock plain;

    if (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expand (data, plain).wasOk())
        data = std::move (plain);

    Ptr a (new Asset());
    a->type = t;
    a->data = data;
    a->id = id;
    a->filename = filename;

    if (a->data.getSize() == 1)
        a->os = OperatingSystemCode::leftOut;

    return a;
}

bool Asset::writeToFile (const juce::File& target, std::atomic<double>* progress,
                         const std::function<bool()>& shouldStop) const
{
    if (!isAvailableOnThisSystem())
        throw juce::Result::fail ("Trying to access an asset that isn't included in the current OS");

    target.deleteFile();
    juce::FileOutputStream out (target, 16384);

    // The assets' own description follows the prefix with the stream's error text (why it
    // failed); the page services' summary of it gives the path.
    if (!out.openedOk())
        throw juce::Result::fail ("Error at writing file: " + out.getStatus().getErrorMessage());

    constexpr size_t chunkSize = 8192;
    const auto total = data.getSize();
    size_t offset = 0;

    while (offset < total)
    {
        const auto num = std::min (chunkSize, total - offset);

        if (!out.write (static_cast<const char*> (data.getData()) + offset, num) || (shouldStop && shouldStop()))
            throw juce::Result::fail ("File write operation failed at " + juce::String ((juce::int64) (offset / 1024)) +
                                      "kb. Disk full?");

        if (progress != nullptr)
            progress->store ((double) offset / (double) total);

        offset += num;
    }

    out.flush();
    return offset == total;
}

juce::Image Asset::toImage() const
{
    if (type != Image || data.isEmpty())
        return {};

    // Kept in the toolkit's image cache under the bytes themselves: a key made from their
    // address would hand an asset read again into the same block, or made where a deleted one
    // lay, the old picture. A damaged file decodes to nothing.
    const auto key = (juce::int64) std::hash<std::string_view>() (
        std::string_view (static_cast<const char*> (data.getData()), data.getSize()));

    auto image = juce::ImageCache::getFromHashCode (key);

    if (image.isNull())
    {
        image = ImageDecoding::decode (data.getData(), data.getSize());

        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }

    return image;
}

juce::Font Asset::toFont() const
{
    if (type == Font)
        if (auto tf = FontDecoding::createTypeface (data.getData(), data.getSize()))
            return juce::Font (tf);

    return juce::Font (13.0f);
}

simple_css::StyleSheet::Collection Asset::toStyleSheet (const juce::String& extraCode) const
{
    const auto text =
        data.isEmpty() ? juce::String() : juce::String::fromUTF8 ((const char*) data.getData(), (int) data.getSize());
    simple_css::Parser p (text + extraCode);
    (void) p.parse();
    return p.getCSSValues();
}

} // namespace vezu::multipage
