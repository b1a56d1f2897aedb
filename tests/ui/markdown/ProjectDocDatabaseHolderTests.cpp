// The project's documentation holder: pages without a footer, and every content processor gets
// the default resolver that opens web links, besides the cached database's own.

#include "support/ModuleHostFixtures.h"
#include "ui/markdown/MarkdownContentProcessor.h"
#include "ui/markdown/ProjectDocDatabaseHolder.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

TEST (ProjectDocDatabaseHolder, PagesHaveNoFooterAndEveryProcessorGetsTheDefaultResolver)
{
    HeadlessModuleHost mc;
    ProjectDocDatabaseHolder holder (mc.controller());
    EXPECT_FALSE (holder.getDatabase().createFooter);

    MarkdownContentProcessor processor (holder);
    holder.registerContentProcessor (&processor);

    juce::StringArray ids;

    for (auto* r : processor.getLinkResolvers())
        ids.add (r->getId().toString());

    EXPECT_TRUE (ids.contains (MarkdownParser::DefaultLinkResolver (nullptr).getId().toString()))
        << ids.joinIntoString (", ");

    // Renewed after a rebuild, the processor still follows web links.
    processor.clearResolvers();
    holder.registerContentProcessor (&processor);
    EXPECT_EQ (processor.getLinkResolvers().size(), ids.size());
}

TEST (ProjectDocDatabaseHolder, AProcessorsResolversAndProvidersAreKeptInDescendingPriority)
{
    HeadlessModuleHost mc;
    ProjectDocDatabaseHolder holder (mc.controller());
    MarkdownContentProcessor processor (holder);
    holder.registerContentProcessor (&processor);

    // The cached database's resolver (4) before the default one (0), though added after it.
    const auto& resolvers = processor.getLinkResolvers();
    ASSERT_EQ (resolvers.size(), 2);
    EXPECT_EQ (resolvers[0]->getPriority(), 4);
    EXPECT_EQ (resolvers[1]->getId(), MarkdownParser::DefaultLinkResolver (nullptr).getId());

    // Equal priorities keep the order they were added in.
    processor.clearResolvers();
    auto* first = new MarkdownParser::DefaultLinkResolver (nullptr);
    processor.addLinkResolver (first);
    holder.registerContentProcessor (&processor);
    ASSERT_EQ (resolvers.size(), 3);
    EXPECT_EQ (resolvers[0]->getPriority(), 4);
    EXPECT_EQ (resolvers[1], first);
    EXPECT_EQ (resolvers[2]->getPriority(), 0);
}

} // namespace
} // namespace vezu::test
