/*
 * Builds a tree of documentation items from Markdown folders or from a compressed cache file, and
 * swaps it in for the live one. For a rebuild the holder fills a separate database: its generators
 * walk their folders, parse the documents and turn headlines into child items, which addChild
 * weighs and places. Under the message manager's lock the new tree then replaces the old,
 * processors get new resolvers and listeners are told last. Search, table of contents and link
 * lookup read that tree. Items point at their parents with raw pointers, so copying or moving an
 * item re-points its children.
 */
#include "ui/markdown/MarkdownDataBase.h"

#include "engine/settings/DocumentationSettings.h"
#include "pools/compression/ZCompressor.h"
#include "ui/markdown/MarkdownContentProcessor.h"
#include "ui/markdown/MarkdownElements.h"

#include <algorithm>

namespace vezu
{

namespace
{
// Both the search text and the searched text go through this, so case, spaces and the listed marks
// never decide a match: "Save Preset()" becomes "savepreset". A dot stays. The result is cut to 64
// characters.
juce::String normaliseForDocSearch (const juce::String& s)
{
    return s.toLowerCase().removeCharacters ("\\/[]()`* ").substring (0, 64);
}

// Each level below an item weighs 10 less than the level above it.
void setDocItemWeights (MarkdownDataBase::Item& item)
{
    for (auto& c : item.children)
        c.setParentWeight (item.getWeight() - 10);
}

// Depth first, the item before its children, so the first match in tree order wins. The pointer
// leads into the tree and holds only until the tree is changed.
const MarkdownDataBase::Item* findDocItemByUrl (const MarkdownDataBase::Item& item, const juce::String& urlWithAnchor)
{
    if (item.url.toString (MarkdownLink::UrlWithAnchor) == urlWithAnchor)
        return &item;

    for (const auto& c : item.children)
        if (auto* found = findDocItemByUrl (c, urlWithAnchor))
            return found;

    return nullptr;
}

// The alpha is left out: 0xff3a6666 gives "#3A6666".
juce::String toDocColourHex (juce::Colour c)
{
    return "#" + c.toDisplayString (false).toUpperCase();
}

void addDocSearchEntries (const MarkdownDataBase::Item& item, const MarkdownLink& apiFolder,
                          juce::Array<juce::var>& list)
{
    // An entry is named after its parent and itself, so an item without a title gives its children
    // no entries. The recursion below still goes through them, which is how an untitled root is
    // passed.
    if (item.tocString.isNotEmpty() && !item.children.empty())
    {
        for (const auto& c : item.children)
        {
            if (c.tocString.isEmpty())
                continue;

            auto name = item.tocString + ": " + c.tocString;

            // Anchored items below the API folder are written as calls: "Engine" with the child
            // "getUptime" gives "Engine.getUptime()", where elsewhere it would be "Engine:
            // getUptime".
            if (c.url.isChildOf (apiFolder) && c.url.toString (MarkdownLink::AnchorWithoutHashtag).isNotEmpty())
                name = item.tocString + "." + c.tocString + "()";

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("key", name);
            entry->setProperty ("url", c.url.toString (MarkdownLink::HtmlPath));
            entry->setProperty ("weight", c.getWeight());
            entry->setProperty ("color", toDocColourHex (c.colour));
            // The var takes a counted reference to the new object, so nothing has to delete it.
            list.add (juce::var (entry));
        }
    }

    for (const auto& c : item.children)
        addDocSearchEntries (c, apiFolder, list);
}
} // namespace

//==============================================================================
MarkdownDataBase::Item::Item (const juce::File& root, const juce::File& file, const juce::StringArray& k,
                              const juce::String& d)
    : url (root, file.getRelativePathFrom (root).replaceCharacter ('\\', '/')), keywords (k), description (d)
{
}

// The copied children still point at the other item as their parent until adoptChildren runs. The
// parent pointer of the other item is not taken over, as a copy has no place in a tree yet.
MarkdownDataBase::Item::Item (const Item& other) : children (other.children)
{
    copyFieldsFrom (other);
    adoptChildren();
}

// Taking the parent along keeps an item in place when its siblings' storage grows or is sorted.
// The children need new pointers because their parent now has another address.
MarkdownDataBase::Item::Item (Item&& other) noexcept
    : tocString (std::move (other.tocString)), url (std::move (other.url)), keywords (std::move (other.keywords)),
      description (std::move (other.description)), isAlwaysOpen (other.isAlwaysOpen), colour (other.colour),
      icon (std::move (other.icon)), index (other.index), deltaWeight (other.deltaWeight),
      absoluteWeight (other.absoluteWeight), parentWeight (other.parentWeight), children (std::move (other.children)),
      parent (other.parent)
{
    adoptChildren();
}

MarkdownDataBase::Item& MarkdownDataBase::Item::operator= (const Item& other)
{
    if (this != &other)
    {
        copyFieldsFrom (other);
        children = other.children;
        adoptChildren();
    }

    return *this;
}

// The parent is left alone: the item takes over new content but stays where it sits. While
// siblings are sorted this changes nothing, as they share one parent.
MarkdownDataBase::Item& MarkdownDataBase::Item::operator= (Item&& other) noexcept
{
    if (this != &other)
    {
        tocString = std::move (other.tocString);
        url = std::move (other.url);
        keywords = std::move (other.keywords);
        description = std::move (other.description);
        icon = std::move (other.icon);
        isAlwaysOpen = other.isAlwaysOpen;
        colour = other.colour;
        index = other.index;
        deltaWeight = other.deltaWeight;
        absoluteWeight = other.absoluteWeight;
        parentWeight = other.parentWeight;
        children = std::move (other.children);
        adoptChildren();
    }

    return *this;
}

// Everything but the children and the place the item sits in.
void MarkdownDataBase::Item::copyFieldsFrom (const Item& other)
{
    tocString = other.tocString;
    url = other.url;
    keywords = other.keywords;
    description = other.description;
    isAlwaysOpen = other.isAlwaysOpen;
    colour = other.colour;
    icon = other.icon;
    index = other.index;
    deltaWeight = other.deltaWeight;
    absoluteWeight = other.absoluteWeight;
    parentWeight = other.parentWeight;
}

void MarkdownDataBase::Item::adoptChildren()
{
    for (auto& c : children)
        c.parent = this;
}

// Weights flow down on each add, so a branch may be built from the bottom up and gets its final
// weights when its top is added. Under a parent of weight 100 the child gets a parent weight of
// 90.
void MarkdownDataBase::Item::addChild (Item child)
{
    child.parentWeight = getWeight() - 10;
    setDocItemWeights (child);

    // A link whose kind is still open takes the kind of its parent's link, so the parent's url has
    // to be set before children are added.
    if (child.url.getType() == MarkdownLink::fileOrFolder)
        child.url.setType (url.getType());

    children.push_back (std::move (child));
    // Set only after the move, on the element in the list; the parameter is gone when the method
    // returns.
    children.back().parent = this;
}

void MarkdownDataBase::Item::setParentWeight (int w)
{
    parentWeight = w;
    setDocItemWeights (*this);
}

// Fills in only what has no colour. With red passed in, an uncoloured item turns red and hands red
// on, while a blue one stays blue and hands blue to its uncoloured children.
void MarkdownDataBase::Item::applyColour (juce::Colour c)
{
    if (colour.isTransparent())
        colour = c;

    for (auto& child : children)
        child.applyColour (colour);
}

void MarkdownDataBase::Item::sortChildren()
{
    // Being stable, the sort keeps items that compare equal in the order they were added, which
    // the headlines of a folder's readme rely on.
    std::stable_sort (children.begin(), children.end(),
                      [] (const Item& a, const Item& b) { return IndexSorter::compareElements (a, b) < 0; });
}

// Visits the item, then its children, and stops at the first true; a visitor that wants the whole
// tree returns false. The visitor must not add or remove siblings of the item it gets, as the loop
// one level up is walking them.
bool MarkdownDataBase::Item::callForEach (const std::function<bool (Item&)>& f)
{
    if (f (*this))
        return true;

    for (auto& c : children)
        if (c.callForEach (f))
            return true;

    return false;
}

// Each entry is a full copy with its own subtree, so the list does not depend on the tree
// afterwards but costs more memory the deeper the tree is.
void MarkdownDataBase::Item::addToFlatList (juce::Array<Item>& list) const
{
    list.add (*this);

    for (const auto& c : children)
        c.addToFlatList (list);
}

bool MarkdownDataBase::Item::matchesSearch (const juce::String& text) const
{
    const auto s = normaliseForDocSearch (text);

    // Text that is empty once normalised, such as "()", matches every item.
    if (s.isEmpty())
        return true;

    for (const auto& k : keywords)
        if (normaliseForDocSearch (k).contains (s))
            return true;

    return normaliseForDocSearch (description).contains (s) || normaliseForDocSearch (tocString).contains (s);
}

// The parent weight is not written, since addChild works it out again on reading. Keywords become
// one string split at ";", so a keyword "a;b" reads back as two.
juce::ValueTree MarkdownDataBase::Item::toValueTree() const
{
    juce::ValueTree v ("Item");
    v.setProperty ("Description", description, nullptr);
    v.setProperty ("Keywords", keywords.joinIntoString (";"), nullptr);
    v.setProperty ("URL", url.toString (MarkdownLink::Everything), nullptr);
    v.setProperty ("LinkType", (int) url.getType(), nullptr);
    v.setProperty ("TocString", tocString, nullptr);
    // Written as ARGB hex digits, so opaque black is "ff000000". Reading goes through a signed
    // int, and the cast back to uint32 there keeps the bits.
    v.setProperty ("Colour", juce::String::toHexString ((juce::int64) colour.getARGB()), nullptr);
    v.setProperty ("Icon", icon, nullptr);
    v.setProperty ("AlwaysOpen", isAlwaysOpen, nullptr);
    v.setProperty ("Index", index, nullptr);
    v.setProperty ("DeltaWeight", deltaWeight, nullptr);
    v.setProperty ("AbsoluteWeight", absoluteWeight, nullptr);

    for (const auto& c : children)
        v.appendChild (c.toValueTree(), nullptr);

    return v;
}

// Children are added to those already there, so call this on a fresh item. Missing properties fall
// back to defaults, with -1 for no index and no absolute weight.
void MarkdownDataBase::Item::fromValueTree (const juce::ValueTree& v)
{
    const auto k = v["Keywords"].toString();
    keywords = k.isEmpty() ? juce::StringArray() : juce::StringArray::fromTokens (k, ";", "");
    description = v["Description"].toString();

    url = MarkdownLink (juce::File(), v["URL"].toString());
    const int type = v.getProperty ("LinkType", (int) MarkdownLink::fileOrFolder);

    // A damaged file may carry any number; one that names no link kind leaves the item unusable.
    url.setType (type >= MarkdownLink::invalid && type < MarkdownLink::keepParsedType ? (MarkdownLink::Type) type
                                                                                      : MarkdownLink::invalid);

    tocString = v["TocString"].toString();
    colour = juce::Colour ((juce::uint32) v["Colour"].toString().getHexValue32());
    icon = v["Icon"].toString();
    isAlwaysOpen = v.getProperty ("AlwaysOpen", false);
    deltaWeight = v.getProperty ("DeltaWeight", 0);
    absoluteWeight = v.getProperty ("AbsoluteWeight", -1);
    index = v.getProperty ("Index", -1);

    // Runs after the item's own fields are read, because addChild uses this item's link kind and
    // weight.
    for (const auto& c : v)
    {
        Item child;
        child.fromValueTree (c);
        addChild (std::move (child));
    }
}

// Reads just the header of the content file. An item whose link leads to no such file, for
// instance a folder without a readme, keeps its fields as they are.
void MarkdownDataBase::Item::fillMetadataFromURL()
{
    if (!url.toFile (MarkdownLink::ContentFile).existsAsFile())
        return;

    MarkdownParser p (url.toString (MarkdownLink::ContentHeader));
    p.parse();
    const auto h = p.getHeader();

    keywords = h.getKeywords();
    tocString = h.getFirstKeyword();
    description = h.getDescription();
    icon = h.getIcon();

    // A header without a colour must not wipe one already set; an uncoloured item can still
    // inherit through applyColour.
    if (!h.getColour().isTransparent())
        colour = h.getColour();

    setIndexFromHeader (h);
    setWeightFromHeader (h);
}

void MarkdownDataBase::Item::setIndexFromHeader (const MarkdownHeader& h)
{
    const auto v = h.getKeyValue ("index");

    // Without an "index" key the old value stays. A value that is no number reads as 0, which
    // counts as an index, unlike -1.
    if (v.isNotEmpty())
        index = v.getIntValue();
}

void MarkdownDataBase::Item::setWeightFromHeader (const MarkdownHeader& h)
{
    const auto v = h.getKeyValue ("weight");

    if (v.isNotEmpty())
        parseWeight (v);
}

// The mark picks the field: "70!" sets the absolute weight to 70, "+20" the delta to 20 and "-5"
// the delta to -5. "!" is tested first, so it wins over a sign. A number without a mark changes
// neither.
void MarkdownDataBase::Item::parseWeight (const juce::String& w)
{
    if (w.contains ("!"))
        absoluteWeight = w.upToFirstOccurrenceOf ("!", false, false).getIntValue();
    else if (w.contains ("+"))
        deltaWeight = w.fromFirstOccurrenceOf ("+", false, false).getIntValue();
    else if (w.contains ("-"))
        deltaWeight = -w.fromFirstOccurrenceOf ("-", false, false).getIntValue();
}

// Recurses through the whole branch. "Children" is written for a leaf too, as an empty array, so a
// reader need not test for it.
juce::var MarkdownDataBase::Item::createJSONTocObject() const
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("URL", url.toString (MarkdownLink::HtmlPath));
    obj->setProperty ("Title", tocString);
    obj->setProperty ("Colour", toDocColourHex (colour));

    juce::Array<juce::var> list;

    for (const auto& c : children)
        list.add (c.createJSONTocObject());

    obj->setProperty ("Children", list);
    return juce::var (obj);
}

//==============================================================================
int MarkdownDataBase::IndexSorter::compareElements (const Item& a, const Item& b)
{
    // -1 stands for no index. Indexed items come first in ascending order, the others follow by
    // title in natural order, where "Part 2" precedes "Part 10": indexes 2, none, 1 sort to 1, 2,
    // none.
    const bool hasA = a.index != -1, hasB = b.index != -1;

    if (hasA && hasB)
        return a.index < b.index ? -1 : (a.index > b.index ? 1 : 0);

    if (hasA != hasB)
        return hasA ? -1 : 1;

    return a.tocString.compareNatural (b.tocString);
}

int MarkdownDataBase::WeightSorter::compareElements (const Item& a, const Item& b)
{
    return a.getWeight() > b.getWeight() ? -1 : 1;
}

// Sorts the caller's array itself, heaviest first, and returns a copy of it.
juce::Array<MarkdownDataBase::Item> MarkdownDataBase::sortByWeight (juce::Array<Item>& items)
{
    // A strict order for the sort; equal weights land in any order.
    std::stable_sort (items.begin(), items.end(),
                      [] (const Item& a, const Item& b) { return a.getWeight() > b.getWeight(); });
    return items;
}

//==============================================================================
MarkdownDataBase::DirectoryItemGenerator::DirectoryItemGenerator (const juce::File& start, juce::Colour c)
    : ItemGeneratorBase (c), startDirectory (start)
{
    // Only a starting value: createRootItem replaces it with the database's root before any link
    // is made.
    rootDirectory = start;
}

void MarkdownDataBase::createItemFromFile (const juce::File& root, Item& item, const juce::File& file,
                                           juce::Colour colour)
{
    try
    {
        MarkdownParser p (file.loadFileAsString());
        p.parse();
        const auto h = p.getHeader();

        Item fresh (root, file, h.getKeywords(), h.getDescription());

        // A link the caller has already set is kept; otherwise the item gets one made from the
        // file's path below the root.
        if (item.url.getType() != MarkdownLink::invalid)
            fresh.url = item.url;

        // The item's own fields are filled before the headline loop, since the children copy its
        // link and colour and addChild uses its weight.
        item.url = fresh.url;
        item.keywords = fresh.keywords;
        item.description = fresh.description;
        item.colour = colour;
        item.tocString = h.getFirstKeyword();
        item.icon = h.getIcon();
        item.setIndexFromHeader (h);
        item.setWeightFromHeader (h);

        for (int i = 0; i < p.getNumElements(); ++i)
        {
            auto* headline = dynamic_cast<MarkdownParser::Headline*> (p.getElement (i));

            if (headline == nullptr)
                continue;

            const auto text = headline->getContent().getText();

            // The headline that repeats the first keyword is the document's title, which the item
            // itself stands for, so it gets no child.
            if (text.trim() == item.tocString)
                continue;

            Item child (root, file, h.getKeywords(), h.getDescription());
            child.description = text;
            child.url = MarkdownLink (item.url.getRoot(), item.url.toString (MarkdownLink::UrlWithAnchor))
                            .withAnchor (headline->getAnchorURL());
            child.colour = item.colour;
            // Headlines of level 3 and deeper get an empty title. matchesSearch still finds them
            // by their description, but the JSON search index leaves them out.
            child.tocString = headline->getLevel() >= 3 ? juce::String() : text;
            item.addChild (std::move (child));
        }
    }
    catch (const juce::String&)
    {
        // The item keeps what was read before the document broke off.
    }
}

void MarkdownDataBase::DirectoryItemGenerator::addFileRecursive (Item& item, const juce::File& f)
{
    if (f.isDirectory())
    {
        // Links use forward slashes on every platform, so Windows separators are replaced.
        item.url = MarkdownLink (rootDirectory, f.getRelativePathFrom (rootDirectory).replaceCharacter ('\\', '/'));
        item.fillMetadataFromURL();

        if (item.url.fileExists (rootDirectory))
        {
            Item newItem;
            // The metadata above came from the header alone; the readme is parsed again here as a
            // document to get its headlines as children.
            createItemFromFile (rootDirectory, newItem, f.getChildFile ("Readme.md"), item.colour);

            if (newItem.url.getType() != MarkdownLink::invalid)
            {
                item.description = newItem.description;
                item.keywords = newItem.keywords;

                const auto folderLink = item.url;
                newItem.callForEach (
                    [&folderLink] (Item& i)
                    {
                        // Index 0 puts the readme's headlines ahead of entries with a higher index
                        // or none, and the stable sort keeps them in document order. Their links
                        // are moved from the readme to the folder, with the anchor kept.
                        i.index = 0;
                        i.url = folderLink.withAnchor (i.url.toString (MarkdownLink::AnchorWithHashtag));
                        return false;
                    });

                for (auto& c : newItem.children)
                    item.addChild (c);
            }
        }

        auto entries = f.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        // The file system may list entries in any order. Sorting by path makes the result
        // repeatable where sortChildren finds two entries equal.
        std::sort (entries.begin(), entries.end(),
                   [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });

        for (const auto& e : entries)
        {
            if (!e.isDirectory() && !e.hasFileExtension (".md"))
                continue;

            Item child;
            addFileRecursive (child, e);

            // An entry that got no usable link is dropped here and never reaches the tree.
            if (child.url.getType() != MarkdownLink::invalid)
                item.addChild (std::move (child));
        }

        item.sortChildren();
    }
    else if (f.getFileName().toLowerCase() != "readme.md")
    {
        createItemFromFile (rootDirectory, item, f, colour);
    }
}

MarkdownDataBase::Item MarkdownDataBase::DirectoryItemGenerator::createRootItem (MarkdownDataBase& parent)
{
    // Links are relative to the database's root, not to the start folder: with the root /docs, a
    // start folder /docs/glossary gives links that begin with "glossary".
    rootDirectory = parent.rootDirectory;

    Item item;
    addFileRecursive (item, startDirectory);

    // A start folder's own colour wins and becomes the generator's.
    if (!item.colour.isTransparent())
        colour = item.colour;
    else
        item.colour = colour;

    for (auto& c : item.children)
        c.applyColour (item.colour);

    return item;
}

//==============================================================================
void MarkdownDataBase::buildDataBase (bool useCache)
{
    rootItem = {};
    rootItem.url = MarkdownLink (rootDirectory, "/");
    // The flat list holds copies of the old items, so it has to go whenever the tree does.
    cachedFlatList.clear();

    const auto cache = rootDirectory.getChildFile ("content.dat");

    if (useCache && rootDirectory != juce::File() && cache.existsAsFile())
    {
        juce::ValueTree v;

        // A cache that can't be read is no error: the build goes on with the generators below.
        if (readCachedTree (cache, v).wasOk())
        {
            rootItem = {};
            rootItem.fromValueTree (v);
            return;
        }
    }

    for (int i = 0; i < itemGenerators.size(); ++i)
    {
        if (reportProgress)
            reportProgress ((double) i / (double) itemGenerators.size());

        // Stopping here leaves a partial tree. rebuildDatabase asks again before its swap, so that
        // tree is not put in place of the live one.
        if (MarkdownDatabaseHolder::shouldAbort())
            return;

        rootItem.addChild (itemGenerators[i]->createRootItem (*this));
    }

    rootItem.sortChildren();
}

juce::Result MarkdownDataBase::readCachedTree (const juce::File& f, juce::ValueTree& v)
{
    // The file comes from a server: its size bounds what is read before the frame is looked at.
    if (!f.existsAsFile() || f.getSize() > (juce::int64) zstd::maxExpandedSize)
        return juce::Result::fail ("Writing to memory failed");

    juce::MemoryBlock mb;

    if (!f.loadFileAsData (mb))
        return juce::Result::fail ("Writing to memory failed");

    juce::ValueTree result;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;
    auto r = comp.expand (mb, result);

    if (r.wasOk() && !result.isValid())
        r = juce::Result::fail ("Creation from memory failed");

    // The caller's tree is written only on success; after a failure it is as it was passed in.
    if (r.wasOk())
        v = result;

    return r;
}

// Built on first use after each change of the tree. The root itself is always in the list, so an
// empty list can only mean that it has not been built.
const juce::Array<MarkdownDataBase::Item>& MarkdownDataBase::getFlatList()
{
    if (cachedFlatList.isEmpty())
        rootItem.addToFlatList (cachedFlatList);

    return cachedFlatList;
}

MarkdownLink MarkdownDataBase::getLink (const juce::String& linkText) const
{
    MarkdownLink link (juce::File(), linkText);

    // A link of open kind is looked up by path and anchor, and the item's own link, with its root
    // and real kind, is returned. If nothing matches, the caller gets the link as parsed.
    if (link.getType() == MarkdownLink::fileOrFolder)
        if (auto* item = findDocItemByUrl (rootItem, link.toString (MarkdownLink::UrlWithAnchor)))
            return item->url;

    return link;
}

MarkdownLink MarkdownDataBase::getForwardedLink (const MarkdownLink& l) const
{
    for (const auto& f : forwards)
        if (f.first.equalsFull (l))
            return f.second;

    return {};
}

juce::var MarkdownDataBase::createJSONSearchIndex() const
{
    juce::Array<juce::var> list;
    addDocSearchEntries (rootItem, MarkdownLink (rootDirectory, "/scripting/scripting-api/"), list);
    return list;
}

// The flat lists go along with the trees they were copied from. Swapping the roots uses Item's
// move operations, which point the children at their new parent.
void MarkdownDataBase::swapContentWith (MarkdownDataBase& other)
{
    std::swap (rootItem, other.rootItem);
    cachedFlatList.swapWith (other.cachedFlatList);
    std::swap (rootDirectory, other.rootDirectory);
    itemGenerators.swapWith (other.itemGenerators);
}

void MarkdownDataBase::clear()
{
    rootItem = {};
    cachedFlatList.clear();
}

//==============================================================================
juce::File createMissingDocument (const juce::File& folder, const juce::String& name, const juce::String& summary)
{
    // A readme speaks for its folder and takes its keyword from the folder's name. For
    // "compressor" the keyword is the name itself and the file is compressor.md.
    const auto keyword =
        name.toLowerCase() == "readme" ? MarkdownLinkHelpers::getPrettyName (folder.getFileName()) : name;
    const auto file = folder.getChildFile (name + ".md");

    // An existing document is returned untouched, so this can be called again without losing
    // anyone's text.
    if (file.existsAsFile())
        return file;

    juce::String text;
    text << "---\n";
    text << "keywords: " << keyword << "\n";
    text << "summary:  " << (summary.isEmpty() ? juce::String ("[Enter summary]") : summary) << "\n";
    text << "author:   " << DocumentationSettings::getAuthorName() << "\n";
    text << "modified: " << juce::Time::getCurrentTime().formatted ("%d.%m.%Y") << "\n";
    text << "---\n";
    text << "  \n";
    text << "![warning](/images/icon_warning:64px)  \n";
    text << "> Oops, this document has not been created yet. Luckily, you can help out. If you want to learn how to "
            "contribute to the documentation, please visit [this site](glossary/contributing#contributing) to learn "
            "more.  \n";

    // A folder that can't be written gives a file that does not exist; the caller sees that.
    if (file.getParentDirectory().createDirectory().wasOk())
        (void) file.replaceWithText (text, false, false, "\n");

    return file;
}

//==============================================================================
MarkdownDatabaseHolder::~MarkdownDatabaseHolder() = default;

juce::URL MarkdownDatabaseHolder::getBaseURL() const
{
    return juce::URL (DocumentationSettings::getBaseAddress());
}

// Without a local documentation folder the cache is the only source, whatever the flag says.
bool MarkdownDatabaseHolder::shouldUseCachedData() const
{
    return forceCachedDataUse || !getDatabaseRootDirectory().isDirectory();
}

// The message thread never gives up a rebuild. Other threads follow their own exit flag, and a
// thread not started by JUCE has none, so it runs to the end.
bool MarkdownDatabaseHolder::shouldAbort()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;

    return juce::Thread::currentThreadShouldExit();
}

// While rebuildDatabase has registerItemGenerators running, new generators go to the database
// being built; at other times they go to the live one.
void MarkdownDatabaseHolder::addItemGenerator (MarkdownDataBase::ItemGeneratorBase* g)
{
    (building != nullptr ? building : &db)->addItemGenerator (g);
}

double* MarkdownDatabaseHolder::getProgressCounter() const
{
    const juce::ScopedLock sl (progressLock);
    return progressCounter;
}

void MarkdownDatabaseHolder::setProgressCounter (double* p)
{
    const juce::ScopedLock sl (progressLock);
    progressCounter = p;
}

void MarkdownDatabaseHolder::clearProgressCounter (const double* p)
{
    const juce::ScopedLock sl (progressLock);

    // Clears only the caller's own counter, so an updater that ends late does not detach the one
    // set by a newer updater.
    if (progressCounter == p)
        progressCounter = nullptr;
}

// Written through the lock, never through a pointer kept across the build: the updater that
// owns the value may go while another worker's rebuild runs.
void MarkdownDatabaseHolder::setProgress (double value)
{
    const juce::ScopedLock sl (progressLock);

    if (progressCounter != nullptr)
        *progressCounter = value;
}

void MarkdownDatabaseHolder::addProgress (double delta)
{
    const juce::ScopedLock sl (progressLock);

    if (progressCounter != nullptr)
        *progressCounter += delta;
}

void MarkdownDatabaseHolder::rebuildDatabase()
{
    // Built aside: the browser keeps reading the old tree until the new one is swapped in.
    MarkdownDataBase fresh;

    {
        // Two workers (a new source and a new address) may rebuild at once; one builds at a time.
        // Building never waits for the message thread, so one waiting here always gets its turn.
        const juce::ScopedLock sl (buildLock);

        setProgress (0.0);

        fresh.rootDirectory = shouldUseCachedData() ? getCachedDocFolder() : getDatabaseRootDirectory();

        if (shouldAbort())
            return;

        // Set just around the registration and under buildLock, so addItemGenerator can't reach
        // the database of another rebuild.
        building = &fresh;
        registerItemGenerators();
        building = nullptr;

        if (shouldAbort())
            return;

        fresh.reportProgress = [this] (double v) { setProgress (v); };
        fresh.buildDataBase (shouldUseCachedData());
        fresh.reportProgress = nullptr;
    }

    // buildLock is free again from here on. A worker that kept it while waiting for the message
    // thread would deadlock with a rebuild started on that thread.
    if (shouldAbort())
        return;

    // The swap, the users' resolvers and the listeners are all message-thread state: a worker
    // changes them only under the lock, so two rebuilds never clear the same resolvers at once.
    // A worker asked to exit gives up instead of waiting.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    if (!mml.lockWasGained())
        return;

    // The old tree is now in the local database, which is declared before the message lock and so
    // is destroyed after the lock is released.
    db.swapContentWith (fresh);
    cachedContentMissing = false;

    setProgress (0.5);

    const auto numProcessors = contentProcessors.size();

    for (int i = 0; i < numProcessors; ++i)
    {
        if (shouldAbort())
            return;

        auto* p = static_cast<MarkdownContentProcessor*> (contentProcessors[i].get());

        // The list holds weak references, so a deleted processor shows up as null. The same test
        // covers a list that shrinks during the loop, since reading past its end also gives null.
        if (p == nullptr)
            continue;

        // Registration adds to the lists, so without clearing them first each rebuild would leave
        // another set of resolvers behind.
        p->clearResolvers();

        // The processors share the second half of the progress: with five of them each adds 0.1,
        // from 0.5 up to 1.0.
        addProgress (0.5 / (double) juce::jmax (1, numProcessors));

        registerContentProcessor (p);
        p->resolversUpdated();
    }

    // Decided after the swap, as it tests the new root, and before the listeners are called, so
    // the flag is up to date when they run.
    if (shouldUseCachedData() && !db.rootDirectory.getChildFile ("content.dat").existsAsFile())
        cachedContentMissing = true;

    // Goes by index and reads the size on each pass, because a listener may add or remove entries
    // in its callback.
    for (int i = 0; i < databaseListeners.size(); ++i)
    {
        if (shouldAbort())
            return;

        if (auto* l = databaseListeners[i].get())
            l->databaseWasRebuilt();
    }
}

void MarkdownDatabaseHolder::setForceCachedDataUse (bool shouldUse)
{
    if (shouldUse == forceCachedDataUse)
        return;

    // The flag has to change first, since the rebuild reads it to choose its source. The rebuild
    // runs on the calling thread.
    forceCachedDataUse = shouldUse;
    rebuildDatabase();
}

void MarkdownDatabaseHolder::addContentProcessor (MarkdownContentProcessor* p)
{
    contentProcessors.add (p);
    p->clearResolvers();
    registerContentProcessor (p);
}

void MarkdownDatabaseHolder::removeContentProcessor (MarkdownContentProcessor* p)
{
    // Runs backwards so that a removal does not shift entries still to be visited, and clears out
    // references to deleted processors on the way.
    for (int i = contentProcessors.size(); --i >= 0;)
        if (contentProcessors[i].get() == p || contentProcessors[i].get() == nullptr)
            contentProcessors.remove (i);
}

void MarkdownDatabaseHolder::addDatabaseListener (DatabaseListener* l)
{
    // A listener added twice is still told once per rebuild.
    if (!databaseListeners.contains (l))
        databaseListeners.add (l);
}

void MarkdownDatabaseHolder::removeDatabaseListener (DatabaseListener* l)
{
    databaseListeners.removeAllInstancesOf (l);
}

void MarkdownDatabaseHolder::addUpdateListener (ServerUpdateListener* l)
{
    if (!updateListeners.contains (l))
        updateListeners.add (l);
}

void MarkdownDatabaseHolder::removeUpdateListener (ServerUpdateListener* l)
{
    updateListeners.removeAllInstancesOf (l);
}

void MarkdownDatabaseHolder::notifyUpdateListeners (bool started, bool successful)
{
    for (int i = 0; i < updateListeners.size(); ++i)
    {
        if (auto* l = updateListeners[i].get())
        {
            // The success value counts only at the end of an update; at its start it is ignored.
            if (started)
                l->serverUpdateStarted();
            else
                l->serverUpdateFinished (successful);
        }
    }
}

} // namespace vezu
