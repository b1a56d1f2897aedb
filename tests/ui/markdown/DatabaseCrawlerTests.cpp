// The documentation's data files and its web site: "content.dat" and "images.dat" made here
// and read back by the resolver, the provider and the database; the crawl that builds the
// trees; and the static HTML export, which never writes outside its site folder.

#include "ui/markdown/DatabaseCrawler.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "pools/compression/ZCompressor.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// Builds a small documentation set as value trees, compresses it into "content.dat" and
// "images.dat" in a scratch folder, and drives the resolver, the provider and the crawler over it.
// A test makes its folders first and writes the data files before anything reads them. A holder on
// the data folder then feeds a crawler, whose image tree is made after its content tree because
// the pictures are found through the collected documents. The export tests run the two static
// export functions into the site folder and judge them by what then lies on disk.
struct CrawlerFolders
{
    // The site folder is just a path at this point: the export test brings it into being with its
    // template files, the climbing test with createDirectory.
    CrawlerFolders()
    {
        base.createDirectory();
        data.createDirectory();
    }
    // Also runs when an ASSERT has left the test early, so a failed test leaves no folder behind.
    ~CrawlerFolders() { base.deleteRecursively(); }

    // The random suffix keeps test runs that overlap in time apart. base has to stay the first
    // member, since data and site are initialised from it in the order of declaration.
    juce::File base =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("vezu-crawl-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    juce::File data = base.getChildFile ("data");
    juce::File site = base.getChildFile ("site");
};

// One item in its stored form. The link kind goes in as a plain number: the reader turns 4 into a
// folder, as the "/cab" check shows. The title doubles as the keyword.
juce::ValueTree crawlerTestItem (const juce::String& url, int type, const juce::String& title,
                                 const juce::String& content = {})
{
    juce::ValueTree v ("Item");
    v.setProperty ("URL", url, nullptr);
    v.setProperty ("LinkType", type, nullptr);
    v.setProperty ("TocString", title, nullptr);
    v.setProperty ("Keywords", title, nullptr);

    // Without text the property is left out altogether instead of being stored empty; the crawl
    // test relies on this when it asks with hasProperty whether a headline has gained any Content.
    if (content.isNotEmpty())
        v.setProperty ("Content", content, nullptr);

    return v;
}

// Encodes a picture of one colour as the bytes of a PNG file. The block returned is a copy, so it
// stays valid after the stream is gone.
juce::MemoryBlock crawlerTestPng (int w, int h, juce::Colour c)
{
    juce::Image img (juce::Image::ARGB, w, h, true);
    img.clear (img.getBounds(), c);
    juce::MemoryOutputStream mos;
    juce::PNGImageFormat().writeImageToStream (img, mos);
    return mos.getMemoryBlock();
}

// Five entries, looked up by the address a document would use. Data holds the bytes of an encoded
// file and not a decoded picture, so decoding, and refusing what cannot be decoded, is left to the
// reader. Three entries are good (PNG, SVG, JPEG) and two are not.
juce::ValueTree crawlerTestImages()
{
    juce::ValueTree images ("Images");
    juce::ValueTree png ("Image");
    png.setProperty ("URL", "/images/pic.png", nullptr);
    png.setProperty ("Data", crawlerTestPng (200, 100, juce::Colours::red), nullptr);
    images.appendChild (png, nullptr);

    // The drawing is twice as wide as it is high, which is why a requested width of 40 has to come
    // out as 40 by 20.
    const juce::String svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                                 "<rect width=\"20\" height=\"10\" fill=\"#0000ff\"/></svg>";
    juce::ValueTree svg ("Image");
    svg.setProperty ("URL", "/images/logo.svg", nullptr);
    // getNumBytesAsUTF8 does not count the terminating null, so the block ends with the last
    // character of the text.
    svg.setProperty ("Data", juce::MemoryBlock (svgText.toRawUTF8(), svgText.getNumBytesAsUTF8()), nullptr);
    images.appendChild (svg, nullptr);

    // JPEG has no alpha channel, hence an RGB picture. Its 60 pixels are fewer than the 100 asked
    // for later, so it has to come back at its own size.
    juce::Image photo (juce::Image::RGB, 60, 30, true);
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (photo, jpeg);
    juce::ValueTree jpg ("Image");
    jpg.setProperty ("URL", "/images/photo.jpg", nullptr);
    jpg.setProperty ("Data", jpeg.getMemoryBlock(), nullptr);
    images.appendChild (jpg, nullptr);

    // A PNG whose header claims 100000 pixels a side.
    auto huge = crawlerTestPng (8, 8, juce::Colours::red);
    // The claimed 100000 as four bytes, the highest first, which is how PNG stores its numbers.
    const juce::uint8 side[] = { 0x00, 0x01, 0x86, 0xa0 };
    // Eight bytes of signature, four of chunk length and four of chunk type come before the
    // header's data, so the width starts at byte 16 and the height at byte 20.
    huge.copyFrom (side, 16, 4);
    huge.copyFrom (side, 20, 4);

    // With its checksum made right, so that only the size stops it.
    juce::uint32 crc = 0xffffffffu;

    // A PNG checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes, from
    // 12 to 28.
    for (size_t i = 12; i < 29; ++i)
    {
        crc ^= static_cast<const juce::uint8*> (huge.getData())[i];

        // CRC-32 one bit at a time. 0u - (crc & 1u) has all bits set when the low bit is 1 and is
        // zero otherwise, so the polynomial is mixed in for a set bit without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    // The checksum is inverted at the end and stored with its highest byte first, directly behind
    // the data, at byte 29.
    crc = juce::ByteOrder::swapIfLittleEndian (~crc);
    huge.copyFrom (&crc, 29, 4);
    juce::ValueTree claim ("Image");
    claim.setProperty ("URL", "/images/huge.png", nullptr);
    claim.setProperty ("Data", huge, nullptr);
    images.appendChild (claim, nullptr);

    juce::ValueTree text ("Image");
    text.setProperty ("URL", "/images/text.png", nullptr);
    // A string where the other entries hold binary data. getBinaryData gives a null pointer for
    // such a value, so a reader has to look before it decodes.
    text.setProperty ("Data", "a text, no picture", nullptr);
    images.appendChild (text, nullptr);
    return images;
}

// A root with three children: a page with a headline, a folder with a page below it, and an item
// that has text but no address. Both "/amp" and "/cab" show the same picture, the second with a
// size behind the address, which gives the crawl a duplicate to recognise.
juce::ValueTree crawlerTestContent()
{
    auto root = crawlerTestItem ("/", 4, "");
    auto amp = crawlerTestItem ("/amp", 3, "Amp", "---\nkeywords: Amp\n---\n## Gain\n\n![pic](/images/pic.png)\n");
    // A headline entry: the page's address plus an anchor, and no Content, since the text of
    // "/amp" already contains it.
    amp.appendChild (crawlerTestItem ("/amp#gain", 3, "Gain"), nullptr);
    root.appendChild (amp, nullptr);
    auto cab = crawlerTestItem ("/cab", 4, "Cabinets",
                                "---\nkeywords: Cabinets\n---\nThe [amp](/amp).\n\n![pic](/images/pic.png:50px)\n");
    cab.appendChild (crawlerTestItem ("/cab/small", 3, "Small", "---\nkeywords: Small\n---\nSmall one.\n"), nullptr);
    root.appendChild (cab, nullptr);
    // Its text counts as resolved in the crawl, yet without an address the export has no place to
    // write a page for it.
    root.appendChild (crawlerTestItem ("", 0, "Nothing", "---\nkeywords: Nothing\n---\nNo page.\n"), nullptr);
    return root;
}

// ASSERT_TRUE returns from the function it stands in and so needs one that returns void. A failed
// write is reported from here, but the calling test goes on.
void writeCrawlerTestFile (const juce::File& f, const juce::ValueTree& v)
{
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;
    ASSERT_TRUE (comp.compress (v, f).wasOk());
}

// A holder with no sources: it registers no generator and names a root folder that is not there,
// so a rebuild has nothing but the data folder's files to build from.
struct CachedDocHolder : public MarkdownDatabaseHolder
{
    explicit CachedDocHolder (const juce::File& d) : data (d) {}
    void registerContentProcessor (MarkdownContentProcessor*) override {}
    void registerItemGenerators() override {}
    juce::File getDatabaseRootDirectory() const override { return data.getChildFile ("no-sources"); }
    juce::File getCachedDocFolder() const override { return data; }
    juce::File data;
};

// Keeps the lines in order of arrival, so that a test can search them for a word or require that
// nothing was said.
struct CollectingCrawlerLogger : DatabaseCrawler::Logger
{
    void logMessage (const juce::String& m) override { lines.add (m); }
    juce::StringArray lines;
};
} // namespace

// Uses the resolver and the provider directly, with no holder or crawler. The table pairs a
// requested width with the size that has to come back, where 0 by 0 means no picture.
TEST (DatabaseCrawler, TheResolverAndProviderAnswerFromTheDataFiles)
{
    CrawlerFolders folders;
    writeCrawlerTestFile (folders.data.getChildFile ("content.dat"), crawlerTestContent());
    writeCrawlerTestFile (folders.data.getChildFile ("images.dat"), crawlerTestImages());

    {
        // A resolver for a folder without the file leaves the shared tree empty; the next one
        // with the file fills it for both.
        DatabaseCrawler::Resolver empty (folders.base);
        EXPECT_EQ (empty.resolveURL (MarkdownLink (juce::File(), "/amp")), "");

        DatabaseCrawler::Resolver resolver (folders.data);
        // The item "/amp#gain" stores no text, so the answer has to come from the page that the
        // anchor belongs to.
        EXPECT_TRUE (empty.resolveURL (MarkdownLink (juce::File(), "/amp#gain")).contains ("## Gain"));
        EXPECT_EQ (resolver.resolveURL (MarkdownLink (juce::File(), "/nowhere")), "");
        // A known address takes on the kind stored with its item; an unknown one keeps
        // fileOrFolder, the kind of a link not yet settled.
        EXPECT_EQ (resolver.getFinalLink (MarkdownLink (juce::File(), "/cab")).getType(), MarkdownLink::folder);
        EXPECT_EQ (resolver.getFinalLink (MarkdownLink (juce::File(), "/nowhere")).getType(),
                   MarkdownLink::fileOrFolder);
        EXPECT_EQ (resolver.getId().toString(), "CompressedDatabaseResolver");
    }

    DatabaseCrawler::Provider provider (folders.data, nullptr);

    struct Case
    {
        const char* link;
        // An upper limit for PNG and JPEG, but the width to draw at for the SVG. The height
        // follows from the proportions: 100 for the 200 by 100 picture gives 100 * 100 / 200 = 50.
        float width;
        int expectedWidth, expectedHeight;
    };

    const Case cases[] = {
        { "/images/pic.png", 100.0f, 100, 50 },     // shrunk in proportion
        { "/images/pic.png", 500.0f, 200, 100 },    // never enlarged
        { "/images/pic.png:50px", 500.0f, 50, 25 }, // the size text limits the width; the key has none
        { "/images/pic.png", 0.0f, 0, 0 },
        { "/images/logo.svg", 40.0f, 40, 20 }, // drawn at the width in its proportions
        { "/images/photo.jpg", 100.0f, 60, 30 },
        { "/images/huge.png", 100.0f, 0, 0 }, // its header is not believed
        { "/images/text.png", 100.0f, 0, 0 }, // a text is no picture
        { "/images/missing.png", 100.0f, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto img = provider.getImage (MarkdownLink (juce::File(), c.link), c.width);
        // An invalid image measures 0 by 0, so the failing rows need no check of their own.
        EXPECT_EQ (img.getWidth(), c.expectedWidth) << c.link << " " << c.width;
        EXPECT_EQ (img.getHeight(), c.expectedHeight) << c.link << " " << c.width;
    }
}

// Three kinds of damage, from the outside in: bytes that are no compressed frame, a good frame
// with no tree in it, and a good frame whose tree announces too many children. Each goes into both
// files, and all readers have to come back empty.
TEST (DatabaseCrawler, DamagedOrHostileDataFilesGiveNothingAndNeverCrash)
{
    CrawlerFolders folders;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;

    juce::MemoryBlock frameOfText;
    ASSERT_TRUE (comp.compress (juce::MemoryBlock ("no tree here", 12), frameOfText).wasOk());

    // A value tree stream whose child count claims far more than the bytes hold.
    juce::MemoryOutputStream lying;
    // Written in the order in which juce::ValueTree reads: type name, number of properties, number
    // of children. The stream ends after the last count, so a reader that trusted it would reserve
    // or loop for children that never come.
    lying.writeString ("Item");
    lying.writeCompressedInt (0);
    lying.writeCompressedInt (0x7fffffff);
    juce::MemoryBlock lyingFrame;
    ASSERT_TRUE (comp.compress (lying.getMemoryBlock(), lyingFrame).wasOk());

    for (const auto& bytes : { juce::MemoryBlock ("plain bytes", 11), frameOfText, lyingFrame })
    {
        for (const auto* name : { "content.dat", "images.dat" })
            folders.data.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());

        // Made after the files were replaced and gone at the end of the round. As resolvers share
        // one tree, one that lived on could answer with the data of the round before.
        DatabaseCrawler::Resolver resolver (folders.data);
        DatabaseCrawler::Provider provider (folders.data, nullptr);
        EXPECT_EQ (resolver.resolveURL (MarkdownLink (juce::File(), "/amp")), "");
        EXPECT_FALSE (provider.getImage (MarkdownLink (juce::File(), "/images/pic.png"), 100.0f).isValid());

        CachedDocHolder holder (folders.data);
        CollectingCrawlerLogger logger;
        DatabaseCrawler crawler (holder);
        // The logger and the holder are declared before the crawler that uses them, so they are
        // destroyed after it.
        crawler.setLogger (&logger, false);
        crawler.loadDataFiles (folders.data);
        // A failed load shows as an invalid tree and not as a log line.
        EXPECT_FALSE (crawler.getContentTree().isValid());
        EXPECT_TRUE (logger.lines.isEmpty()) << logger.lines.joinIntoString ("\n");
    }
}

// Crawls the cached tree and checks the text put into each node, the counts of resolved items, the
// picture found through two documents, and the files written at the end.
TEST (DatabaseCrawler, TheCrawlCollectsContentAndEachPictureOnce)
{
    CrawlerFolders folders;
    writeCrawlerTestFile (folders.data.getChildFile ("content.dat"), crawlerTestContent());
    writeCrawlerTestFile (folders.data.getChildFile ("images.dat"), crawlerTestImages());

    CachedDocHolder holder (folders.data);
    // The crawl takes its items from the holder's database, so this has to come first.
    holder.rebuildDatabase();
    EXPECT_EQ (holder.getDatabase().rootItem.children.size(), 3u);

    DatabaseCrawler crawler (holder);
    crawler.addLinkResolver (new DatabaseCrawler::Resolver (folders.data));
    crawler.addImageProvider (new DatabaseCrawler::Provider (folders.data, nullptr));
    double progress = 0.0;
    crawler.progressCounter = &progress;
    crawler.createContentTree();

    const auto tree = crawler.getContentTree();
    ASSERT_TRUE (tree.isValid());
    // The crawl keeps the order of the items, so child 0 is "/amp" and its own child 0 the
    // headline.
    const auto ampNode = tree.getChild (0);
    EXPECT_TRUE (ampNode["Content"].toString().contains ("## Gain"));
    EXPECT_TRUE (ampNode.hasProperty ("FilePath"));
    EXPECT_FALSE (ampNode.getChild (0).hasProperty ("FilePath")); // a headline adds nothing
    EXPECT_FALSE (ampNode.getChild (0).hasProperty ("Content"));
    EXPECT_EQ (crawler.getResolvedCount(), 4);   // amp, cab, small and the item without a link
    EXPECT_EQ (crawler.getUnresolvedCount(), 1); // the root has no text of its own

    crawler.createImageTree();
    const auto images = crawler.getImageTree();
    ASSERT_EQ (images.getNumChildren(), 1); // two documents show it, with and without a size
    EXPECT_EQ (images.getChild (0)["URL"].toString(), "/images/pic.png");

    const auto written = folders.base.getChildFile ("written");
    written.createDirectory();
    ASSERT_TRUE (crawler.writeDataFiles (written).wasOk());
    juce::ValueTree back;
    ASSERT_TRUE (MarkdownDataBase::readCachedTree (written.getChildFile ("content.dat"), back).wasOk());
    // Compares properties and children, not identity, so it shows that the Content and FilePath
    // added by the crawl survive writing and reading.
    EXPECT_TRUE (back.isEquivalentTo (tree));
}

// No "images.dat" is written here, so the picture in the tree can come from the test's own
// provider and nowhere else, and that one answers a renderer alone.
TEST (DatabaseCrawler, ThePicturesAreAskedOfARendererMadeForTheHoldersTarget)
{
    CrawlerFolders folders;
    writeCrawlerTestFile (folders.data.getChildFile ("content.dat"), crawlerTestContent());

    struct TargetHolder : CachedDocHolder
    {
        using CachedDocHolder::CachedDocHolder;
        juce::Component* getTargetComponent() const override { return &target; }
        // Mutable because the const getter has to hand out a pointer that is not const.
        mutable juce::Component target;
    };

    // Answers only when the parser it was cloned for is a renderer.
    struct RendererOnlyProvider : MarkdownParser::ImageProvider
    {
        using ImageProvider::ImageProvider;
        int getPriority() const override { return 10; }
        // The provider added to the crawler has a null parser and so would give no picture itself;
        // the clone made for a renderer does.
        ImageProvider* clone (MarkdownParser* p) const override { return new RendererOnlyProvider (p); }
        juce::Identifier getId() const override { return "RendererOnlyProvider"; }

        juce::Image getImage (const MarkdownLink&, float) override
        {
            if (dynamic_cast<MarkdownRenderer*> (parent) == nullptr)
                return {};

            return juce::Image (juce::Image::ARGB, 4, 4, true);
        }
    };

    TargetHolder holder (folders.data);
    holder.rebuildDatabase();
    DatabaseCrawler crawler (holder);
    // Cleared before adding: the other way round, the resolver added next would be taken out
    // again.
    crawler.clearResolvers();
    crawler.addLinkResolver (new DatabaseCrawler::Resolver (folders.data));
    crawler.addImageProvider (new RendererOnlyProvider (nullptr));
    crawler.createContentTree();
    crawler.createImageTree();

    const auto images = crawler.getImageTree();
    ASSERT_EQ (images.getNumChildren(), 1);
    EXPECT_EQ (images.getChild (0)["URL"].toString(), "/images/pic.png");
    // The renderer made for the target must not stay behind as a child component.
    EXPECT_EQ (holder.target.getNumChildComponents(), 0);
}

// Exports the content tree with a template in place and checks the scripts, the frame around a
// page, the picture and the exact set of pages.
TEST (DatabaseCrawler, TheExportWritesPagesScriptsAndPictures)
{
    CrawlerFolders folders;
    writeCrawlerTestFile (folders.data.getChildFile ("content.dat"), crawlerTestContent());
    writeCrawlerTestFile (folders.data.getChildFile ("images.dat"), crawlerTestImages());
    // create also makes the missing folders above the file, so the footer written afterwards finds
    // its folder there.
    folders.site.getChildFile ("template/header.html").create();
    folders.site.getChildFile ("template/header.html").replaceWithText ("<head>{TITLE_SUFFIX}</head>\n");
    folders.site.getChildFile ("template/footer.html").replaceWithText ("<footer/>\n");

    CachedDocHolder holder (folders.data);
    holder.rebuildDatabase();
    CollectingCrawlerLogger logger;
    double progress = -1.0;
    DatabaseCrawler::createImagesInHtmlFolder (folders.site, holder, &logger, &progress);
    DatabaseCrawler::createHtmlDocumentation (folders.site, holder, &logger, &progress);

    const auto toc = folders.site.getChildFile ("template/scripts/toc.json").loadFileAsString();
    EXPECT_TRUE (toc.startsWith ("var rootDb = ")) << toc;
    EXPECT_TRUE (toc.endsWith (";\n")) << toc;
    // The file is a script that assigns the tree to a variable. Dropping everything up to the
    // first "=" and the two characters ";" and line end leaves the bare object.
    EXPECT_TRUE (juce::JSON::parse (toc.fromFirstOccurrenceOf ("=", false, false).dropLastCharacters (2)).isObject());
    EXPECT_TRUE (
        juce::JSON::parse (folders.site.getChildFile ("template/scripts/search.json").loadFileAsString()).isArray());

    const auto amp = folders.site.getChildFile ("amp.html").loadFileAsString();
    EXPECT_TRUE (amp.startsWith ("<head>Amp</head>")) << amp;
    EXPECT_TRUE (amp.endsWith ("<footer/>\n")) << amp;
    // A folder becomes an index page in a directory of its name, a file a page named after it:
    // "/cab" gives cab/index.html and "/cab/small" gives cab/small.html.
    EXPECT_TRUE (folders.site.getChildFile ("cab/index.html").existsAsFile());
    EXPECT_TRUE (folders.site.getChildFile ("cab/small.html").existsAsFile());

    // Pictures come out as PNG files; the invalid top-level item and headlines get no page.
    auto png = juce::ImageFileFormat::loadFrom (folders.site.getChildFile ("images/pic.png"));
    // The stored width: the export does not shrink the picture, although the cabinet page shows it
    // at 50 pixels.
    EXPECT_EQ (png.getWidth(), 200);

    juce::StringArray pages;

    // The template's header and footer are HTML files as well and must not count as pages.
    for (const auto& f : folders.site.findChildFiles (juce::File::findFiles, true, "*.html"))
        if (!f.isAChildOf (folders.site.getChildFile ("template")))
            pages.add (f.getRelativePathFrom (folders.site));

    // findChildFiles promises no order, so the list is sorted first. Comparing the whole list also
    // catches a page too many, which checks for existing files would miss.
    pages.sort (false);
    EXPECT_EQ (pages.joinIntoString ("|"), "amp.html|cab/index.html|cab/small.html");
}

// Feeds both exports with addresses that contain steps upwards and compares the folders before and
// after. The folder above base is watched too, because two steps up from the site lead there.
TEST (DatabaseCrawler, ItemUrlsThatClimbOutOfTheSiteWriteNothingOutsideIt)
{
    CrawlerFolders folders;
    auto root = crawlerTestItem ("/", 4, "");

    // Seen from the site, "/../escape" leads into base, "/../../escape" into the folder above it,
    // and "/a/../../escape" into base again, as its first step up cancels the "a". The last one
    // spells the dots in percent form.
    for (const auto* url : { "/../escape", "/../../escape", "/a/../../escape", "..", "/%2e%2e/escape" })
        root.appendChild (crawlerTestItem (url, 3, "Climb", "---\nkeywords: Climb\n---\n![x](/../escape.png)\n"),
                          nullptr);

    writeCrawlerTestFile (folders.data.getChildFile ("content.dat"), root);

    juce::ValueTree images ("Images");

    for (const auto* url : { "/../escape.png", "/../../escape.svg" })
    {
        juce::ValueTree i ("Image");
        i.setProperty ("URL", url, nullptr);
        i.setProperty ("Data", crawlerTestPng (4, 4, juce::Colours::red), nullptr);
        images.appendChild (i, nullptr);
    }

    writeCrawlerTestFile (folders.data.getChildFile ("images.dat"), images);
    folders.site.createDirectory();

    const auto before = folders.base.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false);
    // Counted with everything below base: the data folder, its two files and the still empty site
    // folder make 4. The lambda leaves the site out and has to arrive at 3.
    const auto outsideBefore = folders.base.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    CachedDocHolder holder (folders.data);
    holder.rebuildDatabase();
    CollectingCrawlerLogger logger;
    DatabaseCrawler::createImagesInHtmlFolder (folders.site, holder, &logger, nullptr);
    DatabaseCrawler::createHtmlDocumentation (folders.site, holder, &logger, nullptr);

    // Only the site folder gained files (its scripts), nothing beside it or above it.
    const auto after = folders.base.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false);
    EXPECT_EQ (after.size(), before.size());
    const auto outsideSite = [&]
    {
        int n = 0;

        for (const auto& f : folders.base.findChildFiles (juce::File::findFilesAndDirectories, true))
            if (f != folders.site && !f.isAChildOf (folders.site))
                ++n;

        return n;
    };
    EXPECT_EQ (outsideSite(), outsideBefore - 1) << "the site folder was counted before";
    EXPECT_FALSE (folders.base.getChildFile ("escape.html").exists());
    EXPECT_FALSE (folders.base.getChildFile ("escape.png").exists());
    // Leaving an item out is not enough: the log has to mention it.
    EXPECT_TRUE (logger.lines.joinIntoString ("\n").contains ("Skipped")) << logger.lines.joinIntoString ("\n");
}

} // namespace vezu
