// The documentation a document belongs to: a tree of items (one per document or folder, with
// the headlines of a document below it), built from a folder of markdown files by generators or
// read from the cached "content.dat"; ordered, searched, and exported as JSON. The holder owns
// one database, rebuilds it and hands its users their link resolvers and image providers.
//
// Threads: a rebuild may run on a worker. The new tree is built aside, one rebuild at a time, and
// swapped in under the message manager lock, which also covers handing out the new resolvers and
// telling the listeners: readers on the message thread always see a whole tree.
#pragma once

#include "ui/markdown/MarkdownHeader.h"
#include "ui/markdown/MarkdownLink.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vezu
{

class MarkdownContentProcessor;

class MarkdownDataBase
{
public:
    struct Item
    {
        Item() = default;

        // A copy stands alone until it is added; moved items keep their parent. Either way the
        // items inside point to their parents in the new place.
        Item (const Item& other);
        Item (Item&& other) noexcept;
        Item& operator= (const Item& other);
        Item& operator= (Item&& other) noexcept;

        // An item for the document file, its link relative to the root.
        Item (const juce::File& root, const juce::File& file, const juce::StringArray& keywords,
              const juce::String& description);

        // Weights fall by 10 per level; a fileOrFolder link takes this item's type.
        void addChild (Item child);

        int getWeight() const noexcept { return (absoluteWeight != -1 ? absoluteWeight : parentWeight) + deltaWeight; }
        void setParentWeight (int w);

        // A transparent colour is replaced by c, then the children inherit this item's colour.
        void applyColour (juce::Colour c);
        void sortChildren();

        // Pre-order; stops at the first call that returns true.
        bool callForEach (const std::function<bool (Item&)>& f);
        void addToFlatList (juce::Array<Item>& list) const;
        bool matchesSearch (const juce::String& text) const;

        // The database's own description names it so; the code editor's summary calls it createValueTree.
        juce::ValueTree toValueTree() const;
        void fromValueTree (const juce::ValueTree& v);

        // Title, keywords and the rest from the front matter of the item's own document.
        void fillMetadataFromURL();
        void setIndexFromHeader (const MarkdownHeader& h);
        void setWeightFromHeader (const MarkdownHeader& h);

        // "100!" sets the absolute weight, "+20" and "-5" the delta.
        void parseWeight (const juce::String& w);

        // The database's own description names it so; the code editor's summary calls it createTableOfContents.
        juce::var createJSONTocObject() const;

        juce::String tocString;
        MarkdownLink url;
        juce::StringArray keywords;
        juce::String description;
        bool isAlwaysOpen = false;
        juce::Colour colour;
        juce::String icon;
        int index = -1;
        int deltaWeight = 0;
        int absoluteWeight = -1;
        int parentWeight = 100;
        std::vector<Item> children;
        Item* parent = nullptr; // the item whose children hold this one; null for a root

    private:
        void copyFieldsFrom (const Item& other);
        void adoptChildren();
    };

    // Negative when a goes first: explicit indexes first, then titles in natural order.
    struct IndexSorter
    {
        static int compareElements (const Item& a, const Item& b);
    };

    // The heavier item first; never zero, so equal weights keep no order.
    struct WeightSorter
    {
        static int compareElements (const Item& a, const Item& b);
    };

    class ItemGeneratorBase
    {
    public:
        explicit ItemGeneratorBase (juce::Colour c) : colour (c) {}
        virtual ~ItemGeneratorBase() = default;
        virtual Item createRootItem (MarkdownDataBase& parent) = 0;

        juce::Colour colour;
        juce::File rootDirectory;
        Item rootItem;
    };

    class DirectoryItemGenerator : public ItemGeneratorBase
    {
    public:
        DirectoryItemGenerator (const juce::File& start, juce::Colour c);
        Item createRootItem (MarkdownDataBase& parent) override;

        void addFileRecursive (Item& item, const juce::File& f);

        juce::File startDirectory;
    };

    // Fills the item from the document: its front matter and one child per headline.
    static void createItemFromFile (const juce::File& root, Item& item, const juce::File& file, juce::Colour colour);

    /** The tree from "content.dat" in the root folder when allowed and readable, otherwise from
        the generators. Any thread; a worker asked to exit stops between generators. */
    void buildDataBase (bool useCache);

    /** Every item of the tree in pre-order, the root first; built on the first call and kept. */
    const juce::Array<Item>& getFlatList();

    /** The link the text makes; a document link an item carries is answered with that item's link. */
    MarkdownLink getLink (const juce::String& linkText) const;
    MarkdownLink getForwardedLink (const MarkdownLink& l) const;

    void addItemGenerator (ItemGeneratorBase* g) { itemGenerators.add (g); }
    void setRoot (const juce::File& f) { rootDirectory = f; }
    juce::File getRoot() const { return rootDirectory; }
    static juce::Array<Item> sortByWeight (juce::Array<Item>& items);

    // The database's own description names it so; the code editor's summary calls it createSearchIndex.
    juce::var createJSONSearchIndex() const;

    /** Reads a cached data file ("content.dat", "images.dat"): one zstd frame holding a value
        tree. A file from outside is bounded in size and checked before a tree is built; on
        failure the tree is left as it was. */
    static juce::Result readCachedTree (const juce::File& f, juce::ValueTree& v);

    // The tree, its generators and the flat list of the other database take this one's place.
    void swapContentWith (MarkdownDataBase& other);

    void clear();

    Item rootItem;

    /** Renderers and converters of the documentation's pages append a content footer. */
    bool createFooter = true;

    std::vector<std::pair<MarkdownLink, MarkdownLink>> forwards;

    /** Told the share of the generators done while the tree is built; may be empty. */
    std::function<void (double)> reportProgress;

private:
    friend class MarkdownDatabaseHolder;

    juce::Array<Item> cachedFlatList;
    juce::File rootDirectory;
    juce::OwnedArray<ItemGeneratorBase> itemGenerators;
};

/** The document file folder/(name + ".md"), written from the template of a page still to be
    written when it is missing; an existing file is left as it is. A failed write is logged. */
juce::File createMissingDocument (const juce::File& folder, const juce::String& name, const juce::String& summary);

// Whatever owns the documentation a document belongs to: links are made relative to its root.
class MarkdownDatabaseHolder
{
public:
    class DatabaseListener
    {
    public:
        virtual ~DatabaseListener() { masterReference.clear(); }
        virtual void databaseWasRebuilt() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (DatabaseListener)
    };

    class ServerUpdateListener
    {
    public:
        virtual ~ServerUpdateListener() { masterReference.clear(); }
        virtual void serverUpdateStarted() {}
        virtual void serverUpdateFinished (bool /*successful*/) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (ServerUpdateListener)
    };

    MarkdownDatabaseHolder() = default;
    virtual ~MarkdownDatabaseHolder();

    /** Where renderers made for this holder place their elements' components; none here. */
    virtual juce::Component* getTargetComponent() const { return nullptr; }

    virtual bool reservedQuery() { return false; }

    /** The online documentation's address (a setting). */
    virtual juce::URL getBaseURL() const;

    /** Gives the processor the holder's link resolvers and image providers. */
    virtual void registerContentProcessor (MarkdownContentProcessor* p) = 0;

    /** Adds the item generators to the database being built (addItemGenerator). */
    virtual void registerItemGenerators() = 0;

    /** The folder that holds "content.dat" and "images.dat". */
    virtual juce::File getCachedDocFolder() const = 0;
    virtual juce::File getDatabaseRootDirectory() const = 0;
    virtual bool shouldUseCachedData() const;
    virtual bool databaseDirectoryInitialised() const { return getDatabaseRootDirectory().isDirectory(); }
    virtual bool isCachedDocFolderPresent() const { return getCachedDocFolder().isDirectory(); }

    /** Any thread; see the file comment. Users are told on the rebuilding thread, under the
        message manager lock. */
    void rebuildDatabase();

    void setForceCachedDataUse (bool shouldUse);
    bool isForcingCachedData() const noexcept { return forceCachedDataUse; }

    void addContentProcessor (MarkdownContentProcessor* p);
    void removeContentProcessor (MarkdownContentProcessor* p);
    void addDatabaseListener (DatabaseListener* l);
    void removeDatabaseListener (DatabaseListener* l);
    void addUpdateListener (ServerUpdateListener* l);
    void removeUpdateListener (ServerUpdateListener* l);
    void notifyUpdateListeners (bool started, bool successful);

    /** The generator goes to the database being rebuilt, which owns it from then on. */
    void addItemGenerator (MarkdownDataBase::ItemGeneratorBase* g);

    MarkdownDataBase& getDatabase() noexcept { return db; }
    /** The value rebuilds write their progress into, set and read on any thread. An updater
        that goes takes its own value off with clearProgressCounter; a rebuild running on
        another worker at that moment writes nothing into it after that call returns. */
    double* getProgressCounter() const;
    void setProgressCounter (double* p);
    void clearProgressCounter (const double* p);
    bool isCachedContentMissing() const noexcept { return cachedContentMissing; }

    /** A worker thread that was asked to exit; never the message thread. */
    static bool shouldAbort();

private:
    juce::String reservedText;
    MarkdownDataBase db;
    MarkdownDataBase* building = nullptr;
    juce::CriticalSection buildLock;
    bool cachedContentMissing = false;
    void setProgress (double value);
    void addProgress (double delta);

    double* progressCounter = nullptr;
    juce::CriticalSection progressLock;
    juce::Array<juce::WeakReference<ServerUpdateListener>> updateListeners;
    juce::Array<juce::WeakReference<DatabaseListener>> contentProcessors;
    bool forceCachedDataUse = true;
    juce::Array<juce::WeakReference<DatabaseListener>> databaseListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MarkdownDatabaseHolder)
};

} // namespace vezu
