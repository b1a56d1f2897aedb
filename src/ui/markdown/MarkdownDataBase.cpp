#include "ui/markdown/MarkdownDataBase.h"

namespace vezu
{

namespace
{
void addDatabaseItemsDepthFirst (juce::Array<MarkdownDataBase::Item>& list, const MarkdownDataBase::Item& parent)
{
    for (const auto& c : parent.children)
    {
        list.add (c);
        addDatabaseItemsDepthFirst (list, c);
    }
}

const MarkdownDataBase::Item* findDatabaseItemByUrl (const MarkdownDataBase::Item& parent,
                                                     const juce::String& urlAndAnchor)
{
    for (const auto& c : parent.children)
    {
        if (c.url.toString (MarkdownLink::UrlWithAnchor) == urlAndAnchor)
            return &c;

        if (auto* found = findDatabaseItemByUrl (c, urlAndAnchor))
            return found;
    }

    return nullptr;
}
} // namespace

const juce::Array<MarkdownDataBase::Item>& MarkdownDataBase::getFlatList()
{
    if (flatList.isEmpty())
        addDatabaseItemsDepthFirst (flatList, rootItem);

    return flatList;
}

MarkdownLink MarkdownDataBase::getLink (const juce::String& urlAndAnchor) const
{
    MarkdownLink link (juce::File(), urlAndAnchor);

    if (link.getType() == MarkdownLink::fileOrFolder)
        if (auto* item = findDatabaseItemByUrl (rootItem, link.toString (MarkdownLink::UrlWithAnchor)))
            return item->url;

    return link;
}

void MarkdownDataBase::clear()
{
    rootItem = {};
    flatList.clear();
}

} // namespace vezu
