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

void MarkdownContentProcessor::addImageProvider (MarkdownParser::ImageProvider* p)
{
    int i = 0;

    while (i < imageProviders.size() && imageProviders[i]->getPriority() >= p->getPriority())
        ++i;

    imageProviders.insert (i, p);
}

void MarkdownContentProcessor::copyResolversTo (MarkdownParser& parser) const
{
    for (auto* r : linkResolvers)
        parser.setLinkResolver (r->clone (&parser));

    for (auto* p : imageProviders)
        parser.setImageProvider (p->clone (&parser));
}

} // namespace vezu
