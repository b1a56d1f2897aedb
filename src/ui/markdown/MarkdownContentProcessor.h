// The base of everything that consumes a documentation database: it owns the link resolvers and
// image providers its holder gives it and is told when the database is rebuilt.
#pragma once

#include "ui/markdown/MarkdownParser.h"

namespace vezu
{

class MarkdownContentProcessor : public MarkdownDatabaseHolder::DatabaseListener
{
public:
    /** Registers itself as a database listener of the holder. */
    explicit MarkdownContentProcessor (MarkdownDatabaseHolder& h);
    ~MarkdownContentProcessor() override;

    void databaseWasRebuilt() override {}

    /** Called by the holder after it gave this processor new resolvers and providers. */
    virtual void resolversUpdated() {}
    virtual MarkdownLink resolveLink (const MarkdownLink& l) { return l; }

    void clearResolvers();
    // Both inserted by descending priority (after those of equal priority), as a parser keeps them.
    void addLinkResolver (MarkdownParser::LinkResolver* r);
    void addImageProvider (MarkdownParser::ImageProvider* p);

    // Clones of every resolver and provider, for a parser of this processor's.
    void copyResolversTo (MarkdownParser& parser) const;

    const juce::OwnedArray<MarkdownParser::LinkResolver>& getLinkResolvers() const noexcept { return linkResolvers; }
    const juce::OwnedArray<MarkdownParser::ImageProvider>& getImageProviders() const noexcept { return imageProviders; }
    MarkdownDatabaseHolder& getHolder() const noexcept { return holder; }

protected:
    juce::OwnedArray<MarkdownParser::ImageProvider> imageProviders;
    juce::OwnedArray<MarkdownParser::LinkResolver> linkResolvers;
    MarkdownDatabaseHolder& holder;
};

} // namespace vezu
