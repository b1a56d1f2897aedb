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

} // namespace
} // namespace vezu::test
