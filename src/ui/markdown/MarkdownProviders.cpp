/*
 * Turns markdown links into what they show: pictures for file, web and icon links, text for pages
 * and folder listings. A provider that cannot serve a link answers with an invalid image. Bitmaps
 * from disk and from the web share one route: the full-size picture is taken from the image cache
 * or decoded, then shrunk to the requested width, with web pictures first downloaded into a cache
 * folder. SVG files and icons are drawn anew on each request, the icons from a factory list shared
 * across the process.
 */
#include "ui/markdown/MarkdownProviders.h"
#include "runtime/text/XmlFiles.h"
#include "runtime/gui/ImageDecoding.h"

namespace vezu
{

namespace MarkdownImages
{
juce::Image fitToWidth (const juce::Image& img, float width)
{
    if (width == 0.0f || !img.isValid())
        return {};

    if (img.getWidth() < (int) width)
        return img;

    // Both sides are at least 10 pixels, so very flat pictures lose their proportions: 800 x 400
    // at width 200 becomes 200 x 100, but 1000 x 20 at width 100 becomes 100 x 10 instead of 100 x
    // 2.
    const auto newWidth = juce::jmax (10, (int) width);
    const auto newHeight = juce::jmax (10, (int) ((float) img.getHeight() / ((float) img.getWidth() / width)));
    return img.rescaled (newWidth, newHeight);
}

// The key is the path alone, so a file rewritten in place can keep showing its old picture while
// the cache holds it. Failed decodes are not cached and are tried again on the next call. The
// result shares its pixels with the cache, so callers must not draw into it.
juce::Image loadCached (const juce::File& f)
{
    const auto key = f.getFullPathName().hashCode64();
    auto img = juce::ImageCache::getFromHashCode (key);

    if (!img.isValid())
    {
        img = ImageDecoding::decodeFile (f);

        if (img.isValid())
            juce::ImageCache::addImageToCache (img, key);
    }

    return img;
}
} // namespace MarkdownImages

//==============================================================================
juce::Identifier MarkdownParser::FileBasedImageProvider::getId() const
{
    static const juce::Identifier id ("FileBasedImageProvider");
    return id;
}

juce::Image MarkdownParser::FileBasedImageProvider::getImage (const MarkdownLink& link, float width)
{
    width = link.applySizeToWidth (width);

    if (!link.fileExists (rootDirectory))
        return {};

    const auto file = link.toFile (MarkdownLink::ImageFile, rootDirectory);

    if (link.getType() == MarkdownLink::svg)
    {
        auto xml = parseXmlFile (file);

        if (xml == nullptr || !xml->hasTagName ("svg"))
            return {};

        // Has to happen before createFromSVG, which builds the drawable from the tree as it stands
        // then.
        ImageDecoding::removeUndecodableImages (*xml);
        auto drawable = juce::Drawable::createFromSVG (*xml);

        if (drawable == nullptr)
            return {};

        const auto bounds = drawable->getDrawableBounds();
        const auto w = juce::jmax (10.0f, width);
        // A drawing of 200 x 100 at width 400 gets a height of 200; one without width gets a
        // square, as there is no ratio to use.
        const auto h = bounds.getWidth() > 0.0f ? w * bounds.getHeight() / bounds.getWidth() : w;

        // A drawing far taller than wide would ask for an image of any height.
        const auto limit = (float) maxImageSize;
        // NaN would pass through jlimit, and converting it to int is undefined. Width and height
        // are capped separately, so a capped image may have another ratio than the drawing;
        // drawWithin then centres it undistorted and leaves the rest transparent.
        const auto height = std::isnan (h) ? 1.0f : juce::jlimit (1.0f, limit, h);
        juce::Image img (juce::Image::ARGB, (int) juce::jmin (w, limit), (int) height, true);
        juce::Graphics g (img);
        drawable->drawWithin (g, img.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return img;
    }

    return MarkdownImages::fitToWidth (MarkdownImages::loadCached (file), width);
}

//==============================================================================
juce::Identifier MarkdownParser::URLImageProvider::getId() const
{
    static const juce::Identifier id ("URLImageProvider");
    return id;
}

juce::File MarkdownParser::URLImageProvider::getCacheFile (const MarkdownLink& link) const
{
    const auto subPath = link.toString (MarkdownLink::UrlSubPath);

    if (subPath.isEmpty() || imageDirectory.getFullPathName().isEmpty())
        return {};

    // The address is outside input: its path must not climb out of the cache folder.
    for (const auto& part : juce::StringArray::fromTokens (subPath.replaceCharacter ('\\', '/'), "/", ""))
        if (part == "..")
            return {};

    // getChildFile returns an absolute path unchanged, which the ".." test does not catch, so the
    // result is checked against the folder as well.
    const auto f = imageDirectory.getChildFile (subPath);
    return f.isAChildOf (imageDirectory) ? f : juce::File();
}

// Blocks the calling thread while a picture is downloaded for the first time; later requests find
// the cache file and skip the network.
juce::Image MarkdownParser::URLImageProvider::getImage (const MarkdownLink& link, float width)
{
    if (link.getType() != MarkdownLink::web)
        return {};

    const auto file = getCacheFile (link);

    if (file == juce::File())
        return {};

    if (file.existsAsFile())
        return MarkdownImages::fitToWidth (MarkdownImages::loadCached (file), width);

    // A path can already be a folder: once "a/b.png" is cached, a link to plain "a" has no file to
    // use.
    if (file.isDirectory() || !file.create().wasOk())
        return {};

    auto task =
        juce::URL (link.toString (MarkdownLink::UrlWithAnchor)).downloadToFile (file, juce::URL::DownloadTaskOptions());
    const auto start = juce::Time::getMillisecondCounter();

    while (task != nullptr && !task->isFinished())
    {
        // Tested before each half-second sleep, so an unfinished download is given up after
        // roughly 5 to 5.5 seconds.
        if (juce::Time::getMillisecondCounter() - start > 5000)
            break;

        juce::Thread::sleep (500);
    }

    const bool ok = task != nullptr && task->isFinished() && !task->hadError();
    // The outcome is read first because the task is gone afterwards. The task must end before the
    // file is deleted or decoded, since it may still hold it open for writing.
    task.reset();

    if (!ok)
    {
        // An empty file left behind would stop every later request from fetching again.
        file.deleteFile();
        return {};
    }

    return MarkdownImages::fitToWidth (MarkdownImages::loadCached (file), width);
}

//==============================================================================
void MarkdownParser::GlobalPathProvider::Factories::add (PathFactory* f)
{
    // Takes ownership at once, so a factory whose id is already listed is deleted on return and
    // the earlier one stays. Callers must not use the pointer after the call, and it must not be
    // null.
    std::unique_ptr<PathFactory> owned (f);

    for (auto* existing : list)
        if (existing->getId() == owned->getId())
            return;

    list.add (owned.release());
}

juce::Identifier MarkdownParser::GlobalPathProvider::getId() const
{
    static const juce::Identifier id ("GlobalPathProvider");
    return id;
}

juce::Image MarkdownParser::GlobalPathProvider::getImage (const MarkdownLink& link, float width)
{
    if (link.getType() != MarkdownLink::icon)
        return {};

    const auto size = juce::jmax (10.0f, link.applySizeToWidth (width));
    const auto name = link.toString (MarkdownLink::IconName);

    // Factories are asked in the order they were added, so an earlier one wins when two know the
    // same name.
    for (auto* f : factories->list)
    {
        auto path = f->createPath (name);

        // The first path with anything but move-to points wins, also a single straight line
        // (an empty box, which the fit leaves unscaled).
        if (path.isEmpty())
            continue;

        juce::Image img (juce::Image::ARGB, (int) size, (int) size, true);
        juce::Graphics g (img);
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, size, size, true));
        g.setColour (juce::Colour (0xff424242));
        g.fillPath (path);
        return img;
    }

    return {};
}

//==============================================================================
juce::Identifier MarkdownParser::FileLinkResolver::getId() const
{
    static const juce::Identifier id ("FileLinkResolver");
    return id;
}

juce::String MarkdownParser::FileLinkResolver::resolveURL (const MarkdownLink& link)
{
    return link.toString (MarkdownLink::ContentFull, rootDirectory);
}

juce::Identifier MarkdownParser::FolderTocCreator::getId() const
{
    static const juce::Identifier id ("FolderTocCreator");
    return id;
}

juce::String MarkdownParser::FolderTocCreator::resolveURL (const MarkdownLink& link)
{
    if (link.getType() != MarkdownLink::folder)
        return {};

    // A folder with its own page shows that page; the guessed name of a missing one would
    // otherwise hide the contents for good.
    const auto content = link.toFile (MarkdownLink::ContentFile);

    if (content.existsAsFile())
        return content.loadFileAsString();

    const auto folder = link.toFile (MarkdownLink::PlainPath);

    if (!folder.isDirectory())
        return {};

    juce::String s;
    s << "## Content of " << link.getPrettyFileName() << "  \n";

    // Hidden entries are listed too.
    auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // findChildFiles promises no order; sorting keeps the listing stable.
    entries.sort();

    for (const auto& f : entries)
    {
        // Skips the entry whatever its extension or case, such as README.md, and also a subfolder
        // of that name.
        if (f.getFileNameWithoutExtension().equalsIgnoreCase ("readme"))
            continue;

        // Paths are relative to rootDirectory, not to the listed folder: intro.md inside guide is
        // linked as guide/intro.md. The two trailing spaces below are markdown's line break,
        // keeping one entry per line.
        MarkdownLink entry (link.getRoot(), f.getRelativePathFrom (rootDirectory));
        s << entry.toString (MarkdownLink::MarkdownLinkText) << "  \n";
    }

    return s;
}

} // namespace vezu
