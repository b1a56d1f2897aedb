// The documentation database: items built from a folder of markdown files (order, weights,
// colours, headlines), the value tree form and the cached "content.dat", search, links and the
// JSON exports; and the holder that rebuilds it and tells its users.

#include "ui/markdown/DatabaseCrawler.h"
#include "ui/markdown/MarkdownProviders.h"
#include "pools/compression/ZCompressor.h"

#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// Writes a small folder of markdown files, lets a holder build its database from them, and checks
// the items, their weights, links, search and exported forms. A rebuild uses the cached
// "content.dat" when it can be read and otherwise asks the registered generators, which walk the
// source folder. It then hands the registered content processors fresh resolvers, tells them, and
// reports its progress through a raw pointer that someone else owns. That is why the last tests
// rebuild on two threads at once and take the pointer away halfway through.
struct DocFolder : test::ScratchFolder
{
    DocFolder() : ScratchFolder ("vezu-docdb-")
    {
        // The two chapters sort differently as text and as numbers, "first" and "second" carry an
        // index, folder-a has a readme and folder-b has none. The text file has to be passed over;
        // a later test uses it as an obstacle where a folder should be.
        write ("chapter-2.md",
               "---\nkeywords: Chapter 2\nsummary: The second\n---\n## Setup\nText.\n### Detail\nMore.\n");
        write ("chapter-10.md", "---\nkeywords: Chapter 10\n---\nText.\n");
        write ("first.md", "---\nkeywords: First\nindex: 1\ncolour: #FF112233\n---\nText.\n");
        write ("second.md", "---\nkeywords: Second\nindex: 2\nweight: 100!\n---\n## Chapter Two Head\n");
        write ("folder-a/Readme.md", "---\nkeywords: Folder A\nsummary: About A\nweight: +20\n---\n## Intro\n");
        write ("folder-a/page.md", "---\nkeywords: Page\ncolour: #123456\n---\nText.\n");
        write ("folder-b/doc.md", "---\nkeywords: Doc B\nsummary: Read me first\n---\nText.\n");
        write ("notes.txt", "not a document");
    }
};

// Builds from the markdown files below a folder. With no cache folder given there is no cached
// file to prefer, so a rebuild goes to the generator.
struct FolderDocHolder : public MarkdownDatabaseHolder
{
    explicit FolderDocHolder (const juce::File& r, const juce::File& cache = {}) : root (r), cacheFolder (cache)
    {
        setForceCachedDataUse (false);
    }

    void registerItemGenerators() override
    {
        // This green is the colour that the weight test expects to find on the generated items.
        addItemGenerator (new MarkdownDataBase::DirectoryItemGenerator (root, juce::Colour (0xff00ff00)));
    }

    void registerContentProcessor (MarkdownContentProcessor*) override {}
    juce::File getDatabaseRootDirectory() const override { return root; }
    juce::File getCachedDocFolder() const override { return cacheFolder; }

    juce::File root, cacheFolder;
};

// Looks at the item before its children, so the first match from the top wins, and gives a null
// pointer when there is none. The pointer leads into the tree itself and is good only as long as
// the tree is not changed.
const MarkdownDataBase::Item* findDocTestItem (const MarkdownDataBase::Item& item, const juce::String& title)
{
    if (item.tocString == title)
        return &item;

    for (const auto& c : item.children)
        if (auto* f = findDocTestItem (c, title))
            return f;

    return nullptr;
}

// An untitled item adds an empty entry, which shows as two bars side by side once the list is
// joined.
juce::StringArray docTestTitles (const MarkdownDataBase::Item& item)
{
    juce::StringArray s;

    for (const auto& c : item.children)
        s.add (c.tocString);

    return s;
}

// Every item below item points to the item that holds it; the count of items checked.
int countItemsWithTheirParents (const MarkdownDataBase::Item& item)
{
    // The item itself counts as one, so a root with a single child gives 2.
    int n = 1;

    for (const auto& c : item.children)
    {
        // Compares addresses: the parent has to be the very object that holds the child, not an
        // equal one that it was copied from.
        EXPECT_EQ (c.parent, &item) << c.tocString;
        n += countItemsWithTheirParents (c);
    }

    return n;
}

// Returns void because ASSERT_TRUE needs that; a failure is reported here while the calling test
// goes on.
void writeDocTestData (const juce::File& f, const juce::ValueTree& v)
{
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;
    ASSERT_TRUE (comp.compress (v, f).wasOk());
}
} // namespace

// A colour in the start folder's readme wins over the one the generator was made with and is taken
// over by the generator; without one, the generator's colour is used.
TEST (MarkdownDataBase, AStartFoldersOwnColourIsKeptAndBecomesTheGenerators)
{
    struct Case
    {
        const char* readme;
        juce::uint32 expected;
    };

    const Case cases[] = {
        { "---\nkeywords: Manual\ncolour: #FF445566\n---\nText.\n", 0xff445566 },
        { "---\nkeywords: Manual\n---\nText.\n", 0xff00ff00 },
    };

    for (const auto& c : cases)
    {
        test::ScratchFolder docs ("vezu-docdb-colour-");
        docs.write ("Readme.md", c.readme);
        docs.write ("page.md", "---\nkeywords: Page\n---\nText.\n");

        // The generator runs by itself here, on a database that knows nothing but its root folder.
        MarkdownDataBase db;
        db.setRoot (docs.root);
        MarkdownDataBase::DirectoryItemGenerator generator (docs.root, juce::Colour (0xff00ff00));
        const auto item = generator.createRootItem (db);

        EXPECT_EQ (item.colour.getARGB(), c.expected) << c.readme;
        // createRootItem writes the colour back into the generator, so both places are checked.
        EXPECT_EQ (generator.colour.getARGB(), c.expected) << c.readme;
    }
}

// Checks order, headlines and folders of the generated tree. Natural order puts "Chapter 2" before
// "Chapter 10", where plain text order would do the opposite.
TEST (MarkdownDataBase, AFolderBecomesATreeInIndexThenNaturalOrder)
{
    DocFolder docs;
    FolderDocHolder holder (docs.root);
    holder.rebuildDatabase();

    auto& db = holder.getDatabase();
    // One registered generator gives one child below the database's own root item, and the
    // documents hang below that child.
    ASSERT_EQ (db.rootItem.children.size(), 1u);
    const auto& generated = db.rootItem.children[0];

    // Indexed documents first, then the rest by title with digits compared by value; the folder
    // without a readme has no title and so sorts first among the unindexed.
    EXPECT_EQ (docTestTitles (generated).joinIntoString ("|"), "First|Second||Chapter 2|Chapter 10|Folder A");
    EXPECT_EQ (db.getFlatList().getFirst().url.toString (MarkdownLink::UrlWithAnchor), "/");

    // Headlines become children; level 3 and deeper stay searchable without a title.
    const auto* chapter2 = findDocTestItem (db.rootItem, "Chapter 2");
    ASSERT_NE (chapter2, nullptr);
    ASSERT_EQ (chapter2->children.size(), 2u);
    EXPECT_EQ (chapter2->children[0].tocString, "Setup");
    // A headline's address is its document's address without the extension, plus an anchor made
    // from the headline in lower case.
    EXPECT_EQ (chapter2->children[0].url.toString (MarkdownLink::UrlWithAnchor), "/chapter-2#setup");
    EXPECT_EQ (chapter2->children[1].tocString, "");
    EXPECT_EQ (chapter2->children[1].description, "Detail");

    // The folder takes its readme's title, description and headlines, which come first.
    const auto* folderA = findDocTestItem (db.rootItem, "Folder A");
    ASSERT_NE (folderA, nullptr);
    EXPECT_EQ (folderA->description, "About A");
    EXPECT_EQ (folderA->url.getType(), MarkdownLink::folder);
    EXPECT_EQ (docTestTitles (*folderA).joinIntoString ("|"), "Intro|Page");
    EXPECT_EQ (folderA->children[0].url.toString (MarkdownLink::UrlWithAnchor), "/folder-a#intro");

    // A folder without a readme: a link, no title, its documents still listed.
    const auto& folderB = generated.children[2];
    // Taken by its place, behind First and Second, because it has no title to search for.
    EXPECT_EQ (folderB.url.toString (MarkdownLink::UrlWithAnchor), "/folder-b");
    EXPECT_EQ (docTestTitles (folderB).joinIntoString ("|"), "Doc B");
}

// An item holds its children by value and they point back at it, so whatever gives an item a new
// address has to set those pointers again. The counts show that nothing is lost on the way: the
// root has one child, whose subtree therefore has total - 1 items.
TEST (MarkdownDataBase, EveryItemPointsToItsParentThroughCopiesMovesAndSorts)
{
    DocFolder docs;
    FolderDocHolder holder (docs.root);
    holder.rebuildDatabase();
    const auto& root = holder.getDatabase().rootItem;
    EXPECT_EQ (root.parent, nullptr);
    const auto total = countItemsWithTheirParents (root);
    // Guards against a nearly empty tree, for which the checks below would pass without having
    // looked at much.
    ASSERT_GT (total, 10);

    // A copy and a move point their subtree at themselves; a copy stands alone.
    MarkdownDataBase::Item copy (root.children[0]);
    EXPECT_EQ (copy.parent, nullptr);
    EXPECT_EQ (countItemsWithTheirParents (copy), total - 1);

    MarkdownDataBase::Item moved (std::move (copy));
    EXPECT_EQ (countItemsWithTheirParents (moved), total - 1);

    MarkdownDataBase::Item assigned;
    assigned = moved;
    // Called for the parent checks inside it; the count is not needed here.
    countItemsWithTheirParents (assigned);

    // Children added one by one move inside the growing list, and sorting moves them again.
    MarkdownDataBase::Item top;

    // The indices run from 20 down to 1, the reverse of the sorted order, so sortChildren has to
    // move every child.
    for (int i = 0; i < 20; ++i)
    {
        auto child = moved;
        child.index = 20 - i;
        top.addChild (child);
    }

    top.sortChildren();
    EXPECT_EQ (top.children.front().index, 1);
    // One for top itself and 20 copies of the subtree: if total were 14, this would be 1 + 20 * 13
    // = 261.
    EXPECT_EQ (countItemsWithTheirParents (top), 1 + 20 * (total - 1));

    // Move assignment onto a filled item: the 20 children have to go, and the new ones have to
    // point at top.
    top = std::move (assigned);
    EXPECT_EQ (countItemsWithTheirParents (top), total - 1);
}

// A weight starts at 100 and falls by 10 with each level, unless the document's own weight line
// says otherwise.
TEST (MarkdownDataBase, WeightsFallPerLevelAndDocumentsTakeTheFolderColour)
{
    DocFolder docs;
    FolderDocHolder holder (docs.root);
    holder.rebuildDatabase();
    const auto& root = holder.getDatabase().rootItem;

    struct Case
    {
        const char* title;
        int weight;
        juce::uint32 colour;
    };

    // Children count down from their parent's final weight and not from their depth: "+20" lifts
    // Folder A from 80 to 100, so its page has 90, and the headline below Second, which is set to
    // 100, has 90 as well.
    const Case cases[] = {
        { "Chapter 2", 80, 0xff00ff00 }, // documents of the start folder: 100 - 10 - 10
        { "Setup", 70, 0xff00ff00 },     // their headlines one level lower
        { "Second", 100, 0xff00ff00 },   // 100! ignores the level
        { "Chapter Two Head", 90, 0xff00ff00 },
        { "First", 80, 0xff00ff00 },     // a document's own colour gives way to the folder's
        { "Folder A", 100, 0xff00ff00 }, // +20
        { "Page", 90, 0xff00ff00 },
    };

    for (const auto& c : cases)
    {
        const auto* item = findDocTestItem (root, c.title);
        ASSERT_NE (item, nullptr) << c.title;
        EXPECT_EQ (item->getWeight(), c.weight) << c.title;
        EXPECT_EQ (item->colour.getARGB(), c.colour) << c.title;
    }

    struct WeightCase
    {
        const char* text;
        // An absolute weight of -1 means that none was set.
        int absolute, delta;
    };

    // A trailing "!" makes the number absolute, a leading sign makes it a change to the inherited
    // weight, and a bare number like "7" changes neither field.
    for (const auto& w : { WeightCase{ "100!", 100, 0 }, WeightCase{ "+20", -1, 20 }, WeightCase{ "-5", -1, -5 },
                           WeightCase{ "7", -1, 0 } })
    {
        MarkdownDataBase::Item item;
        item.parseWeight (w.text);
        EXPECT_EQ (item.absoluteWeight, w.absolute) << w.text;
        EXPECT_EQ (item.deltaWeight, w.delta) << w.text;
    }
}

// Matches against title, description and keywords with one item, then sorts three items by weight.
TEST (MarkdownDataBase, SearchNormalisesTheTextAndWeightOrdersTheMatches)
{
    MarkdownDataBase::Item item;
    item.description = "Please readme first";
    item.tocString = "Title";
    // "tail" begins at the 65th character of this keyword, and the search below must not find it
    // there.
    item.keywords = { juce::String::repeatedString ("x", 64) + "tail" };

    struct Case
    {
        const char* text;
        bool matches;
    };

    // Case, spaces, slashes, brackets and markdown marks do not count: "Read Me" is searched as
    // "readme" and found in the description. "/[]( *`)" is reduced to nothing and matches like an
    // empty text.
    for (const auto& c : { Case{ "Read Me", true }, Case{ "", true }, Case{ "/[]( *`)", true }, Case{ "TITLE", true },
                           Case{ "tail", false }, Case{ "absent", false } })
        EXPECT_EQ (item.matchesSearch (c.text), c.matches) << c.text;

    juce::Array<MarkdownDataBase::Item> list;

    for (const int w : { 10, 90, 50 })
    {
        MarkdownDataBase::Item i;
        i.absoluteWeight = w;
        list.add (i);
    }

    const auto sorted = MarkdownDataBase::sortByWeight (list);
    // The heaviest comes first, so 10, 90, 50 turns into 90, 50, 10.
    EXPECT_EQ (sorted[0].getWeight(), 90);
    EXPECT_EQ (sorted[2].getWeight(), 10);
    EXPECT_LT (MarkdownDataBase::WeightSorter::compareElements (sorted[0], sorted[1]), 0);
    // The comparator does not answer 0 even for an item against itself, so it cannot be used to
    // tell whether two items are the same.
    EXPECT_NE (MarkdownDataBase::WeightSorter::compareElements (sorted[0], sorted[0]), 0);
}

// A link that matches an item takes its kind from there, with or without an anchor. An address not
// in the database stays fileOrFolder, and a web address is recognised as such although no item has
// it.
TEST (MarkdownDataBase, GetLinkAnswersWithTheLinkAnItemCarries)
{
    DocFolder docs;
    FolderDocHolder holder (docs.root);
    holder.rebuildDatabase();
    const auto& db = holder.getDatabase();

    struct Case
    {
        const char* text;
        MarkdownLink::Type type;
    };

    for (const auto& c : { Case{ "/chapter-2", MarkdownLink::file }, Case{ "/folder-a", MarkdownLink::folder },
                           Case{ "/chapter-2#setup", MarkdownLink::file },
                           Case{ "/nowhere", MarkdownLink::fileOrFolder }, Case{ "https://a.org", MarkdownLink::web } })
        EXPECT_EQ (db.getLink (c.text).getType(), c.type) << c.text;
}

// Saves the generated tree as a cached file, reads it through a second holder, then damages the
// file in several ways and finally removes it.
TEST (MarkdownDataBase, TheCachedTreeIsReadBackAndADamagedOneFallsBackToTheGenerators)
{
    DocFolder docs;
    FolderDocHolder source (docs.root);
    source.rebuildDatabase();
    const auto tree = source.getDatabase().rootItem.toValueTree();

    const auto cache = docs.root.getChildFile ("cache");
    cache.createDirectory();
    writeDocTestData (cache.getChildFile ("content.dat"), tree);

    // The source folder named here does not exist, so a complete tree in this holder can have come
    // from nowhere but the cache.
    FolderDocHolder cached (docs.root.getChildFile ("missing"), cache);
    cached.rebuildDatabase();
    EXPECT_FALSE (cached.isCachedContentMissing());

    // The tree comes back whole, link kinds and weights included, though read without a root.
    EXPECT_TRUE (cached.getDatabase().rootItem.toValueTree().isEquivalentTo (tree));
    const auto* chapter2 = findDocTestItem (cached.getDatabase().rootItem, "Chapter 2");
    ASSERT_NE (chapter2, nullptr);
    EXPECT_EQ (chapter2->url.getType(), MarkdownLink::file);
    EXPECT_EQ (chapter2->getWeight(), 80);

    // Damaged files: not zstd, a frame of something else, a frame claiming a huge size, empty.
    juce::MemoryBlock notATree;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;
    ASSERT_TRUE (comp.compress (juce::MemoryBlock ("garbage bytes", 13), notATree).wasOk());
    // Given as bytes, because the compressor would write a frame with its true size.
    const unsigned char hugeFrame[] = { 0x28, 0xb5, 0x2f, 0xfd, 0xa4, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00 };

    for (const auto& bytes : { juce::MemoryBlock ("not compressed at all", 21), notATree,
                               juce::MemoryBlock (hugeFrame, sizeof (hugeFrame)), juce::MemoryBlock() })
    {
        cache.getChildFile ("content.dat").replaceWithData (bytes.getData(), bytes.getSize());
        // The type name serves as a marker: a read that fails must leave the caller's tree as it
        // was and not clear it.
        juce::ValueTree v ("Kept");
        EXPECT_TRUE (MarkdownDataBase::readCachedTree (cache.getChildFile ("content.dat"), v).failed());
        EXPECT_EQ (v.getType().toString(), "Kept");

        // The generator gives its one item even when its folder does not exist, which is why the
        // count stays at 1 after the fall back.
        cached.rebuildDatabase();
        EXPECT_EQ (cached.getDatabase().rootItem.children.size(), 1u); // the generator's item
    }

    cache.getChildFile ("content.dat").deleteFile();
    cached.rebuildDatabase();
    EXPECT_TRUE (cached.isCachedContentMissing());
}

// Pins down the stored form with trees made by hand: the link kind as a number, the colour as
// hexadecimal text, the keywords joined by semicolons.
TEST (MarkdownDataBase, ValueTreeReadingKeepsStoredKindsAndRejectsUnknownOnes)
{
    juce::ValueTree v ("Item");
    v.setProperty ("URL", "/amp", nullptr);
    v.setProperty ("LinkType", 3, nullptr);
    v.setProperty ("Colour", "ff00ff00", nullptr);
    v.setProperty ("Keywords", "Amp;Gain", nullptr);
    juce::ValueTree child ("Item");
    child.setProperty ("URL", "/amp#gain", nullptr);
    // Far outside the known kinds. Reading has to turn it into invalid instead of casting it to a
    // value that the enumeration does not have.
    child.setProperty ("LinkType", 9999, nullptr);
    v.appendChild (child, nullptr);

    MarkdownDataBase::Item item;
    item.fromValueTree (v);
    EXPECT_EQ (item.url.getType(), MarkdownLink::file);
    EXPECT_EQ (item.colour, juce::Colour (0xff00ff00));
    EXPECT_EQ (item.keywords.joinIntoString ("|"), "Amp|Gain");
    ASSERT_EQ (item.children.size(), 1u);
    EXPECT_EQ (item.children[0].url.getType(), MarkdownLink::invalid);
    // No weight is stored here; the child stands one level below an item of weight 100 and so has
    // 100 - 10.
    EXPECT_EQ (item.children[0].getWeight(), 90);

    MarkdownDataBase::Item empty;
    empty.fromValueTree (juce::ValueTree ("Item"));
    // A missing kind is not treated like an unknown one: it gives fileOrFolder, not invalid.
    EXPECT_EQ (empty.url.getType(), MarkdownLink::fileOrFolder);
    EXPECT_TRUE (empty.keywords.isEmpty());
    // A colour that was never set is written as "0".
    EXPECT_EQ (empty.toValueTree()["Colour"].toString(), "0");
}

// Puts a database together by hand, without folder or holder, to check which items the two exports
// contain and how the search entries are named.
TEST (MarkdownDataBase, TheJsonTocAndSearchIndex)
{
    MarkdownDataBase db;
    MarkdownDataBase::Item page;
    page.tocString = "Console";
    page.url = MarkdownLink (juce::File(), "/scripting/scripting-api/console");
    MarkdownDataBase::Item print;
    print.tocString = "print";
    print.url = MarkdownLink (juce::File(), "/scripting/scripting-api/console#print");
    // Items are held by value, so each one is filled in before it is added to its parent.
    page.addChild (print);

    MarkdownDataBase::Item guide;
    guide.tocString = "Guide";
    guide.colour = juce::Colour (0xff102030);
    guide.url = MarkdownLink (juce::File(), "/guide");
    MarkdownDataBase::Item intro;
    intro.tocString = "Intro";
    intro.url = MarkdownLink (juce::File(), "/guide#intro");
    guide.addChild (intro);

    MarkdownDataBase::Item untitled;
    // With no title of its own, this item is left out of the search index together with its titled
    // child, but it still counts among the three children in the table of contents.
    untitled.url = MarkdownLink (juce::File(), "/untitled");
    MarkdownDataBase::Item hidden;
    hidden.tocString = "Hidden";
    hidden.url = MarkdownLink (juce::File(), "/untitled/hidden");
    untitled.addChild (hidden);

    db.rootItem.tocString = "Docs";
    db.rootItem.addChild (page);
    db.rootItem.addChild (guide);
    db.rootItem.addChild (untitled);

    const auto index = db.createJSONSearchIndex();
    juce::StringArray keys;

    for (const auto& e : *index.getArray())
        keys.add (e["key"].toString());

    // A page is named after the root, "Docs: Guide", a headline after its page, "Guide: Intro",
    // and an entry below the scripting API as a call, "Console.print()". The index goes level by
    // level, so both pages come before their headlines.
    EXPECT_EQ (keys.joinIntoString ("|"), "Docs: Console|Docs: Guide|Console.print()|Guide: Intro");
    // Entry 1 is Guide; the alpha part of its colour is dropped, so 0xff102030 becomes "#102030".
    EXPECT_EQ ((*index.getArray())[1]["color"].toString(), "#102030");

    const auto toc = db.rootItem.createJSONTocObject();
    EXPECT_EQ (toc["Colour"].toString(), "#000000");
    EXPECT_EQ (toc["Children"].getArray()->size(), 3);
    EXPECT_EQ (toc["Children"][1]["Title"].toString(), "Guide");
}

// Covers three outcomes: a new file from the template, an existing file left alone, and a place
// where nothing can be written.
TEST (MarkdownDataBase, AMissingDocumentIsWrittenFromTheTemplateAndAFailureIsSilent)
{
    DocFolder docs;
    const auto folder = docs.root.getChildFile ("audio-files");
    // The folder is not there yet and is made as well. A Readme takes its title from the folder,
    // "audio-files" becoming "Audio Files", and an empty summary leaves a prompt in the text.
    const auto f = createMissingDocument (folder, "Readme", {});
    ASSERT_TRUE (f.existsAsFile());
    const auto text = f.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("---\nkeywords: Audio Files\nsummary:  [Enter summary]\nauthor:   ")) << text;
    EXPECT_TRUE (text.contains ("![warning](/images/icon_warning:64px)  \n"));

    f.replaceWithText ("kept");
    // Called with another summary on purpose: the file exists, so neither the template nor the
    // summary may replace its text.
    EXPECT_EQ (createMissingDocument (folder, "Readme", "x").loadFileAsString(), "kept");

    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& m) override { lines.add (m); }
        juce::StringArray lines;
    } logger;

    // JUCE keeps the raw pointer to this local object, so it is reset to null right after the
    // call, before a check could end the test.
    juce::Logger::setCurrentLogger (&logger);
    const auto blocked = docs.root.getChildFile ("notes.txt"); // a file where a folder should be
    const auto missing = createMissingDocument (blocked, "page", "s");
    juce::Logger::setCurrentLogger (nullptr);

    // The returned file not existing is the sign of failure that a caller gets.
    EXPECT_FALSE (missing.existsAsFile());
    EXPECT_TRUE (logger.lines.isEmpty()) << logger.lines.joinIntoString ("\n");
}

//==============================================================================
namespace
{
// Counts the two calls that a rebuild makes to its users and notes the progress value as it stands
// at each resolversUpdated.
struct CountingDocProcessor : public MarkdownContentProcessor
{
    using MarkdownContentProcessor::MarkdownContentProcessor;

    void databaseWasRebuilt() override { ++rebuilt; }
    void resolversUpdated() override
    {
        ++updated;

        // The pointer is null for a holder that was given no progress value, as in the test with
        // two workers.
        if (auto* p = getHolder().getProgressCounter())
            progress.add (*p);
    }

    int rebuilt = 0, updated = 0;
    juce::Array<double> progress;
};

// Hands each user one link resolver per registration. If a rebuild did not clear the old ones
// first, the users' resolver counts would grow.
struct ProgressDocHolder : public FolderDocHolder
{
    using FolderDocHolder::FolderDocHolder;
    void registerContentProcessor (MarkdownContentProcessor* p) override
    {
        p->addLinkResolver (new MarkdownParser::FileLinkResolver (root));
    }
};
} // namespace

TEST (MarkdownDatabaseHolder, UsersAreToldInOrderAndGoneOnesAreSkipped)
{
    DocFolder docs;
    ProgressDocHolder holder (docs.root);
    double progress = -1.0;
    holder.setProgressCounter (&progress);

    // Declared after the holder, so they are destroyed before it.
    CountingDocProcessor a (holder), b (holder), c (holder);
    holder.addContentProcessor (&a);
    holder.addContentProcessor (&b);
    holder.addContentProcessor (&c);

    {
        // Registered and then destroyed without being removed. Its entry has to be skipped when
        // users are told, yet it still counts in the progress steps.
        auto gone = std::make_unique<CountingDocProcessor> (holder);
        holder.addContentProcessor (gone.get());
    }

    // Registering alone already hands over the resolver, before any rebuild.
    EXPECT_EQ (a.getLinkResolvers().size(), 1);
    holder.rebuildDatabase();

    // Four entries, one of them gone: the survivors step the progress by 0.5 / 4 each.
    EXPECT_EQ (a.updated, 1);
    EXPECT_EQ (a.rebuilt, 1);
    // The users share the second half of the progress: a is the first of four, 0.5 + 1 * 0.125,
    // and c the third, 0.5 + 3 * 0.125.
    EXPECT_NEAR (a.progress[0], 0.5 + 0.125, 1e-9);
    EXPECT_NEAR (c.progress[0], 0.5 + 0.375, 1e-9);
    EXPECT_EQ (a.getLinkResolvers().size(), 1);

    // The same value does not rebuild; the other one does, once.
    holder.setForceCachedDataUse (false);
    EXPECT_EQ (a.rebuilt, 1);
    holder.setForceCachedDataUse (true);
    EXPECT_EQ (a.rebuilt, 2);
    // This holder has no cache folder, so being forced to use cached data leaves it without
    // content.
    EXPECT_TRUE (holder.isCachedContentMissing());

    struct UpdateCounter : MarkdownDatabaseHolder::ServerUpdateListener
    {
        void serverUpdateStarted() override { ++started; }
        // A failed update adds 100 and a good one adds 1, so the sum tells them apart: one of each
        // would give 101.
        void serverUpdateFinished (bool ok) override { finished += ok ? 1 : 100; }
        int started = 0, finished = 0;
    } updates;

    holder.addUpdateListener (&updates);
    // Added a second time on purpose: it must be told once, or started would be 2.
    holder.addUpdateListener (&updates);
    // The first argument tells a start from a finish; the second is the outcome and matters for a
    // finish.
    holder.notifyUpdateListeners (true, false);
    holder.notifyUpdateListeners (false, true);
    EXPECT_EQ (updates.started, 1);
    EXPECT_EQ (updates.finished, 1);
    holder.removeUpdateListener (&updates);
    holder.notifyUpdateListeners (true, false);
    EXPECT_EQ (updates.started, 1);
}

// Two threads rebuild the same holder while the test's own thread handles events and reads the
// tree in between.
TEST (MarkdownDatabaseHolder, RebuildsOnTwoWorkersSwapTheirTreesInOneAtATimeWhileTheMessageThreadReads)
{
    DocFolder docs;
    ProgressDocHolder holder (docs.root);
    CountingDocProcessor user (holder);
    holder.addContentProcessor (&user);
    // One rebuild before the workers start; with five on each of the two, the user has to be told
    // 1 + 2 * 5 = 11 times by the end.
    holder.rebuildDatabase();

    // A new documentation source and a new address each start a worker: two rebuilds at once.
    constexpr int rebuildsEach = 5;
    // Written by both workers and read by the test's thread, hence atomic.
    std::atomic<int> finished{ 0 };
    struct Rebuilder : juce::Thread
    {
        Rebuilder (MarkdownDatabaseHolder& h, std::atomic<int>& f)
            : juce::Thread ("doc rebuild"), holder (h), finished (f)
        {
        }
        void run() override
        {
            for (int i = 0; i < rebuildsEach; ++i)
                holder.rebuildDatabase();

            // Counted after the last rebuild has returned, so a value of 2 means that all ten are
            // done.
            ++finished;
        }
        MarkdownDatabaseHolder& holder;
        std::atomic<int>& finished;
    } first (holder, finished), second (holder, finished);

    first.startThread();
    second.startThread();

    // Every look at the tree between two events sees a whole one.
    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            // Asked for anew at each look, since a tree swapped in between two events makes item
            // pointers from an earlier look stale.
            const auto& db = holder.getDatabase();
            EXPECT_EQ (db.rootItem.children.size(), 1u);
            EXPECT_NE (findDocTestItem (db.rootItem, "Chapter 10"), nullptr);
            return finished.load() == 2;
        }));

    // Waits for the thread to end. The user's counters are plain integers, so they are read after
    // both workers have gone.
    first.stopThread (5000);
    second.stopThread (5000);

    // Each rebuild handed the user its resolvers afresh: never cleared twice, never doubled.
    EXPECT_EQ (user.updated, 1 + 2 * rebuildsEach);
    EXPECT_EQ (user.getLinkResolvers().size(), 1);
}

// An updater owns the value its holder's rebuilds report into and may go while another
// worker's rebuild runs: past its clear, that rebuild writes nothing into the freed value
// (ASan sees the write otherwise), and a value set afterwards gets the rest of the progress.
TEST (MarkdownDatabaseHolder, AProgressValueTakenOffDuringARebuildIsNotWrittenAgain)
{
    // Owns its progress value and gives it up in the middle of its own rebuild, through a
    // generator that the rebuild calls. This gives the test a fixed moment for the value to go,
    // with no second thread needed.
    struct GoneUpdaterHolder : public FolderDocHolder
    {
        using FolderDocHolder::FolderDocHolder;

        struct UpdaterGoes : public MarkdownDataBase::ItemGeneratorBase
        {
            UpdaterGoes (GoneUpdaterHolder& h) : ItemGeneratorBase (juce::Colours::red), holder (h) {}
            MarkdownDataBase::Item createRootItem (MarkdownDataBase&) override
            {
                // Taken off before it is freed: in the other order the holder would keep a pointer
                // to freed memory for a moment.
                holder.clearProgressCounter (holder.updaterValue.get());
                holder.updaterValue.reset();
                return {};
            }
            GoneUpdaterHolder& holder;
        };

        void registerItemGenerators() override
        {
            // Added before the base class's generator, so that part of the rebuild still lies
            // ahead when the value disappears.
            addItemGenerator (new UpdaterGoes (*this));
            FolderDocHolder::registerItemGenerators();
        }

        std::unique_ptr<double> updaterValue = std::make_unique<double> (-1.0);
    };

    DocFolder docs;
    GoneUpdaterHolder holder (docs.root);
    holder.setProgressCounter (holder.updaterValue.get());
    holder.rebuildDatabase();

    // Shows that the generator really ran; without this the next check could pass for the wrong
    // reason.
    EXPECT_EQ (holder.updaterValue, nullptr);
    EXPECT_EQ (holder.getProgressCounter(), nullptr);

    // Another value's compare-and-clear leaves the current one in place.
    double later = -1.0, other = 0.0;
    holder.setProgressCounter (&later);
    holder.clearProgressCounter (&other);
    EXPECT_EQ (holder.getProgressCounter(), &later);
}

} // namespace vezu
