/*
 * Walks the documentation's item tree to collect page texts and pictures, stores both as
 * compressed data files, and writes them out as an HTML site. createContentTree asks the link
 * resolvers for each page's text, and createImageTree renders those pages to find and store their
 * pictures, so the content tree must be there first. The HTML export works from the same two
 * trees. The nested Resolver and Provider read the data files back and serve texts and pictures by
 * URL. Long walks poll the holder's abort flag and may leave a tree partly filled.
 */
#include "ui/markdown/DatabaseCrawler.h"

#include "pools/compression/ZCompressor.h"
#include "ui/markdown/Markdown2HtmlConverter.h"
#include "ui/markdown/MarkdownProviders.h"
#include "ui/markdown/MarkdownRenderer.h"

namespace vezu
{

namespace
{
bool crawlShouldStop()
{
    return MarkdownDatabaseHolder::shouldAbort();
}

// Loads a tree that several objects share. Validity is tested again after the read because another
// thread may have finished first; its tree is then kept and this one dropped. A failed read leaves
// the tree invalid, so the next object tries again.
template <typename SharedTree> void loadSharedDocTree (SharedTree& shared, const juce::File& f)
{
    {
        const juce::ScopedLock sl (shared.lock);

        if (shared.tree.isValid() || !f.existsAsFile())
            return;
    }

    // Read outside the lock: the file may be large.
    juce::ValueTree loaded;
    MarkdownDataBase::readCachedTree (f, loaded);

    const juce::ScopedLock sl (shared.lock);

    if (!shared.tree.isValid())
        shared.tree = loaded;
}

template <typename SharedTree> juce::ValueTree getSharedDocTree (SharedTree& shared)
{
    // Copying a ValueTree copies a reference to the same node, so the lock is held briefly and the
    // caller searches without it.
    const juce::ScopedLock sl (shared.lock);
    return shared.tree;
}

// The picture size a PNG, GIF or JPEG header declares, or none for other data.
juce::Point<int> getDeclaredDocImageSize (const juce::MemoryBlock& data)
{
    const auto* b = static_cast<const juce::uint8*> (data.getData());
    const auto n = data.getSize();
    // Two bytes, high byte first: 0x01 0x2c is 300.
    const auto be16 = [b] (size_t i) { return (int) ((b[i] << 8) | b[i + 1]); };

    // PNG keeps the width at byte 16 and the height at byte 20, four bytes each, so 24 bytes must
    // be present.
    if (n >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return { (int) juce::ByteOrder::bigEndianInt (b + 16), (int) juce::ByteOrder::bigEndianInt (b + 20) };

    if (n >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
        return { (int) juce::ByteOrder::littleEndianShort (b + 6), (int) juce::ByteOrder::littleEndianShort (b + 8) };

    if (n >= 4 && b[0] == 0xff && b[1] == 0xd8)
    {
        // The first start-of-frame segment holds the size; every other segment is skipped by its length.
        for (size_t i = 2; i + 9 < n;)
        {
            if (b[i] != 0xff)
                return {};

            const auto marker = b[i + 1];

            // 0xc4, 0xc8 and 0xcc lie in the same range but don't start a frame. The height comes
            // before the width, hence offset 5 for y and 7 for x.
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
                return { be16 (i + 7), be16 (i + 5) };

            // The stored length counts its own two bytes but not the marker: a length of 16 moves
            // on by 18. Even a length of 0 advances by 2, so the loop ends.
            i += 2 + (size_t) be16 (i + 2);
        }
    }

    return {};
}

// Pictures from a data file are decoded only when their header declares a sane size: the
// decoder would allocate whatever a damaged header claims.
juce::Image loadDocImageData (const juce::MemoryBlock& data)
{
    constexpr juce::int64 maxSide = 16384, maxPixels = juce::int64 (1) << 24;
    const auto size = getDeclaredDocImageSize (data);

    // 4096 x 4096 is exactly 2^24 pixels and passes; 8192 x 4096 is refused although each side is
    // allowed. PNG sizes above the int range turn negative and fail the first tests. The product
    // is taken in 64 bits.
    if (size.x <= 0 || size.y <= 0 || size.x > maxSide || size.y > maxSide || (juce::int64) size.x * size.y > maxPixels)
        return {};

    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

juce::Image decodeDocImage (const juce::ValueTree& v, const MarkdownLink& link, float width)
{
    const auto* data = v["Data"].getBinaryData();

    if (data == nullptr)
        return {};

    // The link's type, not the data, decides between drawing an SVG and decoding a bitmap.
    if (link.getType() == MarkdownLink::svg)
    {
        auto xml = juce::XmlDocument::parse (data->toString());

        if (xml == nullptr)
            return {};

        auto drawable = juce::Drawable::createFromSVG (*xml);

        if (drawable == nullptr)
            return {};

        const auto bounds = drawable->getDrawableBounds();
        const auto w = juce::jmax (10, (int) width);
        // Keeps the drawing's proportions: bounds of 200 x 100 at a width of 400 give a height of
        // 200. A drawing without width becomes a square, which avoids dividing by zero.
        const auto h =
            bounds.getWidth() > 0.0f ? juce::jmax (1, (int) ((float) w * bounds.getHeight() / bounds.getWidth())) : w;
        juce::Image img (juce::Image::ARGB, w, juce::jmin (h, MarkdownParser::ImageProvider::maxImageSize), true);
        juce::Graphics g (img);
        drawable->drawWithin (g, img.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return img;
    }

    if (data->getSize() <= 4)
        return {};

    return loadDocImageData (*data);
}

// Text files of the export: written through a temporary file, carriage returns dropped.
void writeDocTextFile (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text.removeCharacters ("\r"), false, false, "\n");
}

bool docPathClimbs (const juce::String& path)
{
    const auto p = path.replaceCharacter ('\\', '/');
    // Matches whole path parts, so "a/../b" climbs but "a..b" doesn't. Backslashes were turned
    // into slashes first to cover both styles.
    return p.contains ("/../") || p.endsWith ("/..") || p.startsWith ("../") || p == "..";
}
} // namespace

//==============================================================================
DatabaseCrawler::Resolver::Resolver (const juce::File& root) : rootDirectory (root)
{
    loadSharedDocTree (*sharedContentTree, rootDirectory.getChildFile ("content.dat"));
}

juce::Identifier DatabaseCrawler::Resolver::getId() const
{
    static const juce::Identifier id ("CompressedDatabaseResolver");
    return id;
}

juce::String DatabaseCrawler::Resolver::findContent (const juce::ValueTree& v, const juce::String& url)
{
    // A node with the right URL ends the search in its branch even when its content is empty; the
    // caller above then takes the empty text as not found and tries the next sibling.
    if (v["URL"].toString() == url)
        return v["Content"].toString();

    for (const auto& c : v)
    {
        auto s = findContent (c, url);

        if (s.isNotEmpty())
            return s;
    }

    return {};
}

std::optional<int> DatabaseCrawler::Resolver::findLinkType (const juce::ValueTree& v, const juce::String& url)
{
    // The optional keeps a stored type of 0 apart from a URL that isn't in the tree.
    if (v["URL"].toString() == url)
        return (int) v.getProperty ("LinkType", 0);

    for (const auto& c : v)
        if (const auto type = findLinkType (c, url))
            return type;

    return std::nullopt;
}

juce::String DatabaseCrawler::Resolver::resolveURL (const MarkdownLink& link)
{
    // Anchors are dropped because the content is stored for whole pages.
    return findContent (getSharedDocTree (*sharedContentTree), link.toString (MarkdownLink::UrlWithoutAnchor));
}

MarkdownLink DatabaseCrawler::Resolver::getFinalLink (const MarkdownLink& link)
{
    auto copy = link;

    // The stored number comes from a file, so it is checked against the enum's range before the
    // cast; anything outside becomes invalid. A URL that isn't in the tree leaves the link as it
    // was.
    if (const auto type =
            findLinkType (getSharedDocTree (*sharedContentTree), copy.toString (MarkdownLink::UrlWithoutAnchor)))
        copy.setType (*type >= MarkdownLink::invalid && *type < MarkdownLink::keepParsedType
                          ? (MarkdownLink::Type) *type
                          : MarkdownLink::invalid);

    return copy;
}

//==============================================================================
DatabaseCrawler::Provider::Provider (const juce::File& root, MarkdownParser* p)
    : ImageProvider (p), rootDirectory (root)
{
    loadSharedDocTree (*sharedImageTree, rootDirectory.getChildFile ("images.dat"));
}

juce::Identifier DatabaseCrawler::Provider::getId() const
{
    static const juce::Identifier id ("DatabaseImageProvider");
    return id;
}

juce::Image DatabaseCrawler::Provider::findImage (const juce::ValueTree& v, const MarkdownLink& link,
                                                  const juce::String& key, float width)
{
    // An entry that matches but can't be decoded doesn't end the search; its children and later
    // siblings are still tried.
    if (v["URL"].toString() == key)
        if (auto img = decodeDocImage (v, link, width); img.isValid())
            return img;

    for (const auto& c : v)
        if (auto img = findImage (c, link, key, width); img.isValid())
            return img;

    return {};
}

juce::Image DatabaseCrawler::Provider::getImage (const MarkdownLink& link, float width)
{
    width = link.applySizeToWidth (width);

    if (width <= 0.0f)
        return {};

    // The key has to be the same URL form that addImagesInternal stores, anchor included.
    auto img =
        findImage (getSharedDocTree (*sharedImageTree), link, link.toString (MarkdownLink::UrlWithAnchor), width);

    if (!img.isValid())
        return {};

    // Pictures are scaled down but not up. A 1000 x 400 picture at width 500 gets a height of 400
    // / (1000 / 500) = 200; one narrower than the width is returned as it is.
    if (img.getWidth() >= (int) width)
    {
        const auto w = juce::jmax (10, (int) width);
        const auto h = juce::jmax (10, (int) ((float) img.getHeight() / ((float) img.getWidth() / width)));
        return img.rescaled (w, h);
    }

    return img;
}

//==============================================================================
DatabaseCrawler::DatabaseCrawler (MarkdownDatabaseHolder& h)
    : MarkdownContentProcessor (h), ownedLogger (std::make_unique<Logger>()), database (h.getDatabase())
{
    const auto root = holder.getDatabaseRootDirectory();
    // In this order, whatever their priorities: the table of contents is asked first.
    linkResolvers.add (new MarkdownParser::FolderTocCreator (root));
    linkResolvers.add (new MarkdownParser::FileLinkResolver (root));
    addImageProvider (new MarkdownParser::GlobalPathProvider (nullptr));
}

DatabaseCrawler::~DatabaseCrawler() = default;

void DatabaseCrawler::setLogger (Logger* l, bool takeOwnership)
{
    // The owned and the weak logger exist side by side: setting one doesn't remove the other, and
    // logMessage writes to both. The constructor's own logger therefore stays active after a call
    // without ownership.
    if (takeOwnership)
    {
        // Resetting to the pointer already held would delete the logger that is meant to be kept.
        if (l != ownedLogger.get())
            ownedLogger.reset (l);
    }
    else
    {
        weakLogger = l;
    }
}

void DatabaseCrawler::logMessage (const juce::String& message)
{
    if (ownedLogger != nullptr)
        ownedLogger->logMessage (message);

    if (auto* l = weakLogger.get())
        l->logMessage (message);
}

void DatabaseCrawler::loadDataFiles (const juce::File& folder)
{
    // With both trees present nothing is read and no resolver or provider is added, so repeated
    // calls after a full load don't pile them up.
    if (contentTree.isValid() && imageTree.isValid())
        return;

    for (auto [name, tree] : { std::pair<const char*, juce::ValueTree*>{ "content.dat", &contentTree },
                               std::pair<const char*, juce::ValueTree*>{ "images.dat", &imageTree } })
    {
        const auto f = folder.getChildFile (name);

        // A damaged file leaves the tree as the reader left it; the resolvers then give nothing.
        if (f.existsAsFile())
            MarkdownDataBase::readCachedTree (f, *tree);
    }

    // Appended: the cached files are asked after the sources.
    linkResolvers.add (new Resolver (folder));
    // Created without a parser; addImagesInternal clones each provider for the renderer that uses
    // it.
    imageProviders.add (new Provider (folder, nullptr));
}

juce::Result DatabaseCrawler::writeDataFiles (const juce::File& folder) const
{
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;

    for (auto [name, tree] : { std::pair<const char*, const juce::ValueTree*>{ "content.dat", &contentTree },
                               std::pair<const char*, const juce::ValueTree*>{ "images.dat", &imageTree } })
    {
        // A tree that was not made or loaded is skipped, and its file on disk stays untouched.
        if (!tree->isValid())
            continue;

        const auto r = comp.compress (*tree, folder.getChildFile (name));

        // Stops at the first failure, so content.dat may already be new when images.dat fails.
        if (r.failed())
            return r;
    }

    return juce::Result::ok();
}

void DatabaseCrawler::createContentTree()
{
    // A tree that was loaded or built before is kept, so the item tree is crawled just once per
    // crawler.
    if (contentTree.isValid())
        return;

    itemTotal = database.getFlatList().size();
    contentTree = database.rootItem.toValueTree();
    addContentToValueTree (contentTree);

    for (auto* r : linkResolvers)
        r->crawlFinished();

    logMessage ("Resolved URLs: " + juce::String (resolvedCount));
    logMessage ("unresolved URLs: " + juce::String (unresolvedCount));
}

void DatabaseCrawler::addContentToValueTree (juce::ValueTree& v)
{
    // Each node is handled before its children. On a stop the rest of the tree keeps its structure
    // but gets no content.
    if (crawlShouldStop())
        return;

    ++itemCounter;

    if (progressCounter != nullptr && itemTotal > 0)
        *progressCounter = (double) itemCounter / (double) itemTotal;

    const auto root = holder.getDatabaseRootDirectory();
    const MarkdownLink link (root, v["URL"].toString());
    const int type = v.getProperty ("LinkType", 0);

    // An item with an anchor points into a page rather than being one, so it gets no content of
    // its own and its children aren't visited.
    if (link.toString (MarkdownLink::AnchorWithoutHashtag).isNotEmpty())
        return;

    v.setProperty ("FilePath", link.toFile (MarkdownLink::ContentFile).getRelativePathFrom (root), nullptr);
    // Writes the default back too, so the property exists afterwards even where the item had none.
    v.setProperty ("LinkType", type, nullptr);

    // The resolvers' order matters: the first one with non-empty text wins and the others aren't
    // asked.
    for (auto* r : linkResolvers)
    {
        if (crawlShouldStop())
            return;

        // Taken anew for each resolver, so the message thread gets its turn in between. The lock
        // isn't gained when this thread is asked to exit, and the walk then ends.
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

        if (!mml.lockWasGained())
            return;

        const auto content = r->resolveURL (link);

        if (content.isNotEmpty())
        {
            v.setProperty ("Content", content, nullptr);
            ++resolvedCount;
            break;
        }
    }

    if (!v.hasProperty ("Content"))
    {
        logMessage ("Can't resolve URL " + link.toString (MarkdownLink::Everything));
        ++unresolvedCount;
    }

    // The children are visited even if this page had no content: a folder may resolve to nothing
    // while its pages do.
    for (auto c : v)
        addContentToValueTree (c);
}

void DatabaseCrawler::createImageTree()
{
    if (imageTree.isValid())
        return;

    // The tree becomes valid here even if no picture is found, and later calls then return early.
    // The content tree must therefore be filled before the first call.
    imageTree = juce::ValueTree ("Images");

    if (progressCounter != nullptr)
        *progressCounter = 0.0;

    itemCounter = 0;
    addImagesInternal (contentTree, 1000.0f);
}

void DatabaseCrawler::addImagesFromContent (float width)
{
    // Adds to the present image tree instead of starting a new one; URLs already in it are
    // skipped.
    addImagesInternal (contentTree, width);
}

void DatabaseCrawler::addImagesInternal (juce::ValueTree v, float width)
{
    if (!v.isValid() || crawlShouldStop())
        return;

    if (progressCounter != nullptr && itemTotal > 0)
        *progressCounter = (double) itemCounter / (double) itemTotal;

    ++itemCounter;

    // The pictures of a page are found by parsing its text with a real renderer, so the links are
    // the ones that would be shown.
    const auto content = v["Content"].toString();

    if (content.isNotEmpty())
    {
        std::unique_ptr<MarkdownRenderer> parser;

        {
            // The lock covers building the renderer and, further down, fetching each picture, but
            // not the whole loop, so the interface can go on working during a long crawl.
            const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

            if (!mml.lockWasGained())
                return;

            parser = std::make_unique<MarkdownRenderer> (juce::String());
            parser->setTargetComponent (holder.getTargetComponent());
            parser->setStyleData (styleData);
            parser->setDatabaseHolder (&holder);

            for (auto* p : imageProviders)
                parser->setImageProvider (p->clone (parser.get()));

            parser->setNewText (content);
        }

        const auto root = holder.getDatabaseRootDirectory();

        for (const auto& imageLink : parser->getImageLinks())
        {
            if (crawlShouldStop())
            {
                const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
                parser.reset();
                return;
            }

            // Built again on the documentation's root, so that one picture has the same key on
            // every page.
            const MarkdownLink l (root, imageLink.toString (MarkdownLink::Everything));
            const auto key = l.toString (MarkdownLink::UrlWithAnchor);

            // A picture used on several pages is fetched and stored once, at the width of its
            // first use.
            if (imageTree.getChildWithProperty ("URL", key).isValid())
                continue;

            juce::Image img;

            {
                const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

                if (!mml.lockWasGained())
                    return;

                img = parser->getImage (imageLink, width);
            }

            // A picture that can't be fetched gets no entry, so a later page with the same link
            // tries again.
            if (!img.isValid())
                continue;

            logMessage ("Writing image " + imageLink.toString (MarkdownLink::UrlWithAnchor));
            juce::ValueTree entry ("Image");
            entry.setProperty ("URL", key, nullptr);

            const auto type = l.getType();

            // Bitmaps are stored as PNG whatever their source format was, in the size the renderer
            // gave for this width.
            if (type == MarkdownLink::web || type == MarkdownLink::icon || type == MarkdownLink::image)
            {
                juce::MemoryOutputStream mos (256);
                juce::PNGImageFormat().writeImageToStream (img, mos);
                entry.setProperty ("Data", mos.getMemoryBlock(), nullptr);
            }
            else if (type == MarkdownLink::svg)
            {
                // An SVG keeps its source text instead of the rendered pixels, so decodeDocImage
                // can draw it at another width later.
                juce::MemoryBlock mb;
                l.toFile (MarkdownLink::ImageFile).loadFileAsData (mb);
                entry.setProperty ("Data", mb, nullptr);
            }

            imageTree.appendChild (entry, nullptr);
        }

        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        // Released by hand while the lock is held: the lock is declared later than parser, so at
        // the end of the scope it would be released first.
        parser.reset();
    }

    for (auto c : v)
        addImagesInternal (c, width);
}

//==============================================================================
juce::File DatabaseCrawler::getFileInsideSite (const juce::File& target, const juce::File& siteFolder,
                                               const juce::String& url)
{
    const auto path = target.getFullPathName();

    // isAChildOf compares the paths as text, so a path that still contains ".." parts is refused
    // separately. The site folder itself doesn't count as its own child. An empty File tells the
    // callers to skip the entry.
    if (path.isEmpty() || docPathClimbs (path) || !target.isAChildOf (siteFolder))
    {
        logMessage ("Skipped " + url + ": its file would lie outside " + siteFolder.getFullPathName());
        return {};
    }

    return target;
}

void DatabaseCrawler::writeIndexScripts (const juce::File& siteFolder)
{
    const auto toc = juce::JSON::toString (database.rootItem.createJSONTocObject(), false, 15);
    // Despite its extension this file is a script that assigns the table of contents to rootDb, so
    // a page can load it with a script tag; search.json below is plain JSON.
    writeDocTextFile (siteFolder.getChildFile ("template/scripts/toc.json"), "var rootDb = " + toc + ";\n");

    const auto search = juce::JSON::toString (database.createJSONSearchIndex(), false, 15);
    writeDocTextFile (siteFolder.getChildFile ("template/scripts/search.json"), search);
}

void DatabaseCrawler::createHtmlFiles (const juce::File& siteFolder)
{
    htmlRoot = siteFolder;
    itemTotal = database.getFlatList().size();
    itemCounter = 0;
    logMessage ("Create HTML files");

    // Starts with the root's children: the root item gets no page, and each child's title becomes
    // the rootTitle of the pages below it. An empty content tree writes nothing.
    for (const auto& c : contentTree)
        createHtmlInternal (c, true);
}

void DatabaseCrawler::createHtmlInternal (const juce::ValueTree& v, bool topLevel)
{
    if (progressCounter != nullptr && itemTotal > 0)
        *progressCounter = (double) itemCounter / (double) itemTotal;

    ++itemCounter;

    MarkdownDataBase::Item item;
    item.fromValueTree (v);

    if (topLevel)
        rootTitle = item.tocString;

    // Returns before the loop at the end, so the children of such an item get no pages either.
    if (item.url.getType() == MarkdownLink::invalid ||
        item.url.toString (MarkdownLink::AnchorWithoutHashtag).isNotEmpty())
        return;

    const int type = v.getProperty ("LinkType", 0);
    // The same URL placed under the site folder, so that toFile gives the page's target there
    // instead of its source.
    auto pageLink = MarkdownLink (htmlRoot, item.url.toString (MarkdownLink::Everything));
    // The type stored by the crawl replaces the parsed one; numbers outside the enum become
    // invalid.
    pageLink.setType (type >= MarkdownLink::invalid && type < MarkdownLink::keepParsedType ? (MarkdownLink::Type) type
                                                                                           : MarkdownLink::invalid);
    const auto pageFile = getFileInsideSite (pageLink.toFile (MarkdownLink::HtmlFile), htmlRoot,
                                             item.url.toString (MarkdownLink::UrlWithAnchor));

    // A refused target costs only this page: its children are still visited below.
    if (pageFile != juce::File())
    {
        Markdown2HtmlConverter converter (database, v["Content"].toString());
        converter.setCurrentLink (item.url);
        converter.setDatabaseHolder (&holder);

        // The converter gets clones, so the crawler's own resolvers stay usable for the next page.
        for (auto* r : linkResolvers)
            converter.setLinkResolver (r->clone (&converter));

        try
        {
            converter.useRelativeUrlLinks ({});
        }
        catch (const juce::String& error)
        {
            // The error is logged and the page is still written.
            logMessage ("ERROR: " + pageFile.getFullPathName() + " : " + error);
        }

        converter.rootTitle = rootTitle;
        converter.setHeaderFile (htmlRoot.getChildFile ("template/header.html"));
        converter.setFooterFile (htmlRoot.getChildFile ("template/footer.html"));
        writeDocTextFile (pageFile, converter.generateHtml());
    }

    for (const auto& c : v)
        createHtmlInternal (c, false);
}

void DatabaseCrawler::writeImagesToSubDirectory (const juce::File& siteFolder)
{
    styleData = MarkdownStyleData::createBrightStyle();
    // Emptied because createImageTree returns early on a valid tree, such as one read from
    // images.dat. The pictures are thus rendered again with the bright style set just before.
    imageTree = {};
    createImageTree();
    htmlRoot = siteFolder;

    const int n = imageTree.getNumChildren();

    for (int i = 0; i < n; ++i)
    {
        const auto node = imageTree.getChild (i);

        if (progressCounter != nullptr)
            *progressCounter = (double) i / (double) n;

        const MarkdownLink link (htmlRoot, node["URL"].toString());
        // The stored URL is resolved against the site folder, and entries whose file would fall
        // outside are left out.
        const auto target = getFileInsideSite (link.toFile (MarkdownLink::ImageFile), htmlRoot, node["URL"].toString());

        if (target == juce::File())
            continue;

        const auto* data = node["Data"].getBinaryData();

        if (link.getType() == MarkdownLink::svg)
        {
            if (data != nullptr)
            {
                target.getParentDirectory().createDirectory();
                // SVG sources are written byte for byte, without decoding.
                target.replaceWithData (data->getData(), data->getSize());
            }

            continue;
        }

        // JUCE's FileOutputStream appends to an existing file, so an old picture has to go first
        // or the new data would follow it.
        if (target.existsAsFile())
            target.deleteFile();

        target.getParentDirectory().createDirectory();
        juce::FileOutputStream out (target, 16384);

        if (data != nullptr && out.openedOk())
        {
            // Decoded under the size limits of loadDocImageData and encoded again as PNG; data
            // that doesn't decode is not written.
            auto img = loadDocImageData (*data);

            if (img.isValid())
            {
                logMessage ("Writing image file " + target.getFullPathName());
                juce::PNGImageFormat().writeImageToStream (img, out);
            }
        }
    }
}

namespace
{
// A crawler that logs to l, counts into progress and has read the holder's cached data files.
template <typename Work>
void crawlCachedData (MarkdownDatabaseHolder& holder, DatabaseCrawler::Logger* l, double* progress, Work&& work)
{
    // The crawler lives just for this call, and l stays the caller's. Its content comes from the
    // cached files alone, as createContentTree isn't called: without a readable content.dat there
    // are no pages to export.
    DatabaseCrawler crawler (holder);
    crawler.setLogger (l, false);
    crawler.progressCounter = progress;
    crawler.loadDataFiles (holder.getCachedDocFolder());
    work (crawler);
}
} // namespace

void DatabaseCrawler::createHtmlDocumentation (const juce::File& siteFolder, MarkdownDatabaseHolder& holder, Logger* l,
                                               double* progress)
{
    crawlCachedData (holder, l, progress,
                     [&] (DatabaseCrawler& crawler)
                     {
                         // The index scripts come from the holder's database, the pages from the
                         // cached content tree.
                         crawler.writeIndexScripts (siteFolder);
                         crawler.createHtmlFiles (siteFolder);
                     });
}

void DatabaseCrawler::createImagesInHtmlFolder (const juce::File& siteFolder, MarkdownDatabaseHolder& holder, Logger* l,
                                                double* progress)
{
    // Kept apart from the page export, so pages can be written again without rendering every
    // picture.
    crawlCachedData (holder, l, progress,
                     [&] (DatabaseCrawler& crawler) { crawler.writeImagesToSubDirectory (siteFolder); });
}

} // namespace vezu
