// The documentation a document belongs to: its items in table-of-contents order with their
// links and titles, and the holder that owns it and its root folder.
#pragma once

#include "ui/markdown/MarkdownLink.h"

#include <vector>

namespace vezu
{

class MarkdownDataBase
{
public:
    struct Item
    {
        juce::String tocString;
        MarkdownLink url;
        std::vector<Item> children;
    };

    /** Every item below the root, depth first; built on the first call and kept. */
    const juce::Array<Item>& getFlatList();

    /** The item link with that url and anchor when the text alone does not resolve; otherwise,
        or when no item has it, the link the text makes. */
    MarkdownLink getLink (const juce::String& urlAndAnchor) const;

    void clear();

    Item rootItem;

    /** Renderers and converters of the documentation's pages append a content footer. */
    bool createFooter = false;

private:
    juce::Array<Item> flatList;
};

// Whatever owns the documentation a document belongs to: links are made relative to its root.
class MarkdownDatabaseHolder
{
public:
    virtual ~MarkdownDatabaseHolder() = default;
    virtual juce::File getDatabaseRootDirectory() const = 0;

    MarkdownDataBase& getDatabase() noexcept { return db; }

private:
    MarkdownDataBase db;
};

} // namespace vezu
