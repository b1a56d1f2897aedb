// The project's documentation holder: pages without a footer, and every content processor gets
// the default resolver that opens web links, besides the cached database's own.

#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"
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

// Reads the documents from the documentation folder instead of the compressed files.
struct FolderProjectDocHolder final : ProjectDocDatabaseHolder
{
    using ProjectDocDatabaseHolder::ProjectDocDatabaseHolder;
    bool usesCompressedDatabase() const override { return false; }
};

// Without the compressed database, pages and pictures come from the folder (web pictures from its
// "images/web" cache) and the folder's tree is drawn in white; with it, from the database.
TEST (ProjectDocDatabaseHolder, WithoutTheCompressedDatabaseTheFolderGivesPagesPicturesAndAWhiteTree)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    ProjectDocDatabaseHolder compressed (mc.controller());
    FolderProjectDocHolder folder (mc.controller());

    const auto root = folder.getRootFolder();
    ASSERT_TRUE (root.createDirectory());
    ASSERT_TRUE (root.getChildFile ("page.md").replaceWithText ("# Page\n\nText\n"));

    const auto idsOf = [] (const auto& list)
    {
        juce::StringArray ids;

        for (auto* entry : list)
            ids.add (entry->getId().toString());

        return ids;
    };

    const struct
    {
        const ProjectDocDatabaseHolder& holder;
        const char* resolver;
        std::vector<const char*> providers;
    } cases[] = {
        { compressed, "CompressedDatabaseResolver", { "DatabaseImageProvider" } },
        { folder, "FileLinkResolver", { "FileBasedImageProvider", "URLImageProvider" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resolver);
        MarkdownParser parser ("text");
        parser.clearResolvers();
        c.holder.setupContentProcessor (parser);

        const auto resolvers = idsOf (parser.getLinkResolvers());
        const auto providers = idsOf (parser.getImageProviders());
        EXPECT_TRUE (resolvers.contains (c.resolver)) << resolvers.joinIntoString (", ");
        EXPECT_EQ (providers.size(), (int) c.providers.size()) << providers.joinIntoString (", ");

        for (auto* p : c.providers)
            EXPECT_TRUE (providers.contains (p)) << providers.joinIntoString (", ");

        // A content processor the database serves gets the same resolvers and providers.
        MarkdownContentProcessor processor (const_cast<ProjectDocDatabaseHolder&> (c.holder));
        const_cast<ProjectDocDatabaseHolder&> (c.holder).registerContentProcessor (&processor);
        const auto processorResolvers = idsOf (processor.getLinkResolvers());
        const auto processorProviders = idsOf (processor.getImageProviders());
        EXPECT_TRUE (processorResolvers.contains (c.resolver)) << processorResolvers.joinIntoString (", ");
        EXPECT_EQ (processorProviders.size(), (int) c.providers.size()) << processorProviders.joinIntoString (", ");

        for (auto* p : c.providers)
            EXPECT_TRUE (processorProviders.contains (p)) << processorProviders.joinIntoString (", ");
    }

    EXPECT_TRUE (root.getChildFile ("images/web").isDirectory());

    folder.rebuildDatabase();
    const auto& items = folder.getDatabase().getFlatList();
    ASSERT_GT (items.size(), 1);

    for (int i = 1; i < items.size(); ++i)
        EXPECT_EQ (items[i].colour, juce::Colours::white) << items[i].url.toString (MarkdownLink::Everything);
}

} // namespace
} // namespace vezu::test
