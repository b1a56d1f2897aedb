// The documentation as two data files and as a static web site. The crawler walks a database,
// collects every document's markdown into the content tree ("content.dat") and every picture
// into the image tree ("images.dat"); the resolver and provider answer pages and pictures from
// those files; the export writes one HTML page per document, the pictures and two index scripts.
//
// The data files come from a server. They are read through the bounded, checked value tree
// reader, and every file the export writes or deletes must lie inside the site folder: a link
// that climbs out of it is logged and skipped.
//
// Threads: a crawl runs on a worker or on the message thread; every call into a resolver or an
// image provider holds the message manager lock, and a worker asked to exit stops early.
#pragma once

#include "ui/markdown/MarkdownContentProcessor.h"

#include <optional>

namespace vezu
{

class DatabaseCrawler : public MarkdownContentProcessor
{
public:
    class Logger
    {
    public:
        virtual ~Logger() { masterReference.clear(); }
        virtual void logMessage (const juce::String&) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Logger)
    };

    // Pages from the shared content tree of "content.dat".
    class Resolver : public MarkdownParser::LinkResolver
    {
    public:
        explicit Resolver (const juce::File& root);

        juce::String resolveURL (const MarkdownLink& link) override;
        LinkResolver* clone (MarkdownParser*) const override { return new Resolver (rootDirectory); }
        juce::Identifier getId() const override;
        int getPriority() const override { return 4; }

        // The link with the kind the content tree stores for it.
        MarkdownLink getFinalLink (const MarkdownLink& link) override;

    private:
        struct SharedTree
        {
            juce::CriticalSection lock;
            juce::ValueTree tree;
        };

        // Depth first: the first node whose "URL" is the url.
        static juce::String findContent (const juce::ValueTree& v, const juce::String& url);
        static std::optional<int> findLinkType (const juce::ValueTree& v, const juce::String& url);

        juce::File rootDirectory;
        juce::SharedResourcePointer<SharedTree> sharedContentTree;
    };

    // Pictures from the shared image tree of "images.dat".
    class Provider : public MarkdownParser::ImageProvider
    {
    public:
        Provider (const juce::File& root, MarkdownParser* parent);

        int getPriority() const override { return 4; }
        juce::Image getImage (const MarkdownLink& link, float width) override;
        ImageProvider* clone (MarkdownParser* newParent) const override
        {
            return new Provider (rootDirectory, newParent);
        }
        juce::Identifier getId() const override;

    private:
        struct SharedTree
        {
            juce::CriticalSection lock;
            juce::ValueTree tree;
        };

        // Depth first: the first node whose "URL" is the key and whose data gives a picture.
        static juce::Image findImage (const juce::ValueTree& v, const MarkdownLink& link, const juce::String& key,
                                      float width);

        juce::SharedResourcePointer<SharedTree> sharedImageTree;
        juce::File rootDirectory;
    };

    explicit DatabaseCrawler (MarkdownDatabaseHolder& holder);
    ~DatabaseCrawler() override;

    void setLogger (Logger* l, bool takeOwnership);
    void logMessage (const juce::String& message);

    /** Loads both files of the folder unless both trees are there, then adds a resolver and a
        provider for it. */
    void loadDataFiles (const juce::File& folder);

    void createContentTree();
    void createImageTree();
    void addImagesFromContent (float width);

    /** Writes both trees into the folder as "content.dat" and "images.dat". The documentation
        updater's own description of its "Update local cached file" action has the crawler write
        both blobs, and it holds: the crawler's description says nothing writes them, but the
        action is the updater's, which otherwise could only download them. */
    juce::Result writeDataFiles (const juce::File& folder) const;

    // Both drop the trees, so that the next crawl builds them anew.
    void clearContentTree() { contentTree = {}; }
    void clearImageTree() { imageTree = {}; }

    void writeIndexScripts (const juce::File& siteFolder);
    void createHtmlFiles (const juce::File& siteFolder);
    void writeImagesToSubDirectory (const juce::File& siteFolder);

    static void createHtmlDocumentation (const juce::File& siteFolder, MarkdownDatabaseHolder& holder, Logger* l,
                                         double* progress);
    static void createImagesInHtmlFolder (const juce::File& siteFolder, MarkdownDatabaseHolder& holder, Logger* l,
                                          double* progress);

    /** The file when it lies inside the folder, otherwise a logged skip and an empty file: a
        cached link with ".." or an absolute path would otherwise write over files anywhere. */
    juce::File getFileInsideSite (const juce::File& target, const juce::File& siteFolder, const juce::String& url);

    const juce::ValueTree& getContentTree() const noexcept { return contentTree; }
    const juce::ValueTree& getImageTree() const noexcept { return imageTree; }
    int getResolvedCount() const noexcept { return resolvedCount; }
    int getUnresolvedCount() const noexcept { return unresolvedCount; }

    double* progressCounter = nullptr;
    MarkdownStyleData styleData;

private:
    void addContentToValueTree (juce::ValueTree& v);
    void addImagesInternal (juce::ValueTree v, float width);
    void createHtmlInternal (const juce::ValueTree& v, bool topLevel);

    int itemTotal = 0;
    int itemCounter = 0;
    juce::File htmlRoot;
    juce::WeakReference<Logger> weakLogger;
    std::unique_ptr<Logger> ownedLogger;
    juce::String rootTitle;
    juce::ValueTree contentTree;
    juce::ValueTree imageTree;
    int resolvedCount = 0;
    int unresolvedCount = 0;
    MarkdownDataBase& database;
};

} // namespace vezu
