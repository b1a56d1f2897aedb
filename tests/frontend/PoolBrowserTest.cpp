// The pool browser on the product: its image-pool panel lists the embedded pictures with the
// pool's summary, and the preview of one shows its reference and picture.

#include "FrontendTestSupport.h"

#include "engine/files/FrontendHandler.h"
#include "pools/pools/PoolDataProvider.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/pools/ExternalFileTable.h"

namespace
{

using namespace vezu;

TEST (PoolBrowser, TheImagePoolPanelListsTheEmbeddedImagesWithTheirReferences)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);

    FloatingTile tile (p.get(), nullptr, juce::JSON::parse (R"({"Type": "ImagePool"})"));
    tile.setSize (400, 300);
    auto* table = dynamic_cast<ImagePoolTable*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (table, nullptr);

    auto* pool = table->getPool();
    ASSERT_EQ (pool, p->getFrontendHandler()->getPoolCollection()->getImagePool());

    // "Load all" on a pool without a folder loads its embedded entries (and keeps what it had).
    table->performMenuAction (ImagePoolTable::LoadAllId, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto embedded = pool->getDataProvider()->getListOfAllEmbeddedReferences();
    ASSERT_GT (embedded.size(), 0);
    EXPECT_EQ (table->getNumRows(), pool->getNumLoadedFiles());
    EXPECT_GE (table->getNumRows(), embedded.size());

    const auto summary = pool->getSizeSummary();
    EXPECT_TRUE (summary.startsWith ("Size: " + juce::String (pool->getNumLoadedFiles()) + " (")) << summary;
    EXPECT_TRUE (summary.endsWith (" MB)")) << summary;

    juce::StringArray references;
    for (int i = 0; i < table->getNumRows(); ++i)
        references.add (pool->getEntryDescription (i)[0]);

    EXPECT_TRUE (references.contains ("{PROJECT_FOLDER}about.png")) << references.joinIntoString (", ");

    const auto row = references.indexOf ("{PROJECT_FOLDER}about.png");
    auto preview = table->createPreviewForRow (row);
    const auto text = preview->buildMarkdownText();
    EXPECT_TRUE (text.contains ("**File:** Embedded  \n")) << text;
    EXPECT_TRUE (text.contains ("**Reference:** `{PROJECT_FOLDER}about.png`  \n")) << text;
    EXPECT_TRUE (text.contains ("### Metadata")) << text;
    EXPECT_EQ (preview->getWidth(), 256);
}

} // namespace
