/*
 * Keeps two lists of resolvers and providers, which it owns, ordered by priority, and hands clones
 * of them to parsers. Construction joins the holder's listener list and destruction leaves it, so
 * the holder must outlive the processor.
 */
#include "ui/markdown/MarkdownContentProcessor.h"

namespace vezu
{

MarkdownContentProcessor::MarkdownContentProcessor (MarkdownDatabaseHolder& h) : holder (h)
{
    holder.addDatabaseListener (this);
}

MarkdownContentProcessor::~MarkdownContentProcessor()
{
    holder.removeDatabaseListener (this);
    clearResolvers();
}

void MarkdownContentProcessor::clearResolvers()
{
    imageProviders.clear();
    linkResolvers.clear();
}

namespace
{
template <typename T> void insertByPriority (juce::OwnedArray<T>& list, T* item)
{
    int i = 0;

    // The >= steps past equals: a new 3 added to 5, 3, 1 lands between the old 3 and the 1.
    while (i < list.size() && list[i]->getPriority() >= item->getPriority())
        ++i;

    list.insert (i, item);
}
} // namespace

void MarkdownContentProcessor::addLinkResolver (MarkdownParser::LinkResolver* r)
{
    insertByPriority (linkResolvers, r);
}

void MarkdownContentProcessor::addImageProvider (MarkdownParser::ImageProvider* p)
{
    insertByPriority (imageProviders, p);
}

void MarkdownContentProcessor::copyResolversTo (MarkdownParser& parser) const
{
    for (auto* r : linkResolvers)
        parser.setLinkResolver (r->clone (&parser));

    for (auto* p : imageProviders)
        parser.setImageProvider (p->clone (&parser));
}

} // namespace vezu
