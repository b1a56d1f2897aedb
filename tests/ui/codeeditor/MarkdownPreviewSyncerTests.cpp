// The markdown preview syncer between a full editor and the documentation browser's preview:
// the preview is rendered again only once typing has paused, each view scrolls the other to the
// same source line, a hidden view moves nothing, and either view may go first.
#include "FullEditorTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/codeeditor/MarkdownPreviewSyncer.h"
#include "ui/markdown/MarkdownPreview.h"

namespace vezu::test
{
namespace
{

struct SyncerDocHolder : public MarkdownDatabaseHolder
{
    void registerContentProcessor (MarkdownContentProcessor*) override {}
    void registerItemGenerators() override {}
    juce::File getDatabaseRootDirectory() const override { return {}; }
    juce::File getCachedDocFolder() const override { return juce::File ("/nonexistent/vezu-syncer-docs"); }
    bool shouldUseCachedData() const override { return true; }
};

juce::String syncerMarkdown()
{
    juce::String s ("# Notes\n\n");

    for (int i = 0; i < 40; ++i)
        s << "## Section " << i << "\n\nThe first line of section " << i << ".\nThe second line.\n\n";

    return s;
}

struct SyncerRig
{
    SyncerRig()
    {
        rig.window.setSize (1200, 400);
        rig.editor->setBounds (0, 0, 600, 400);
        preview = std::make_unique<MarkdownPreview> (holder);
        preview->viewOptions = 0;
        rig.window.addAndMakeVisible (*preview);
        preview->setBounds (600, 0, 600, 400);
        rig.show();
        syncer = std::make_unique<mcl::MarkdownPreviewSyncer> (*rig.editor, *preview);

        // The preview's first layout asks for its top asynchronously: that comes before a test.
        pumpUntil ([] { return false; }, 100);
    }

    ~SyncerRig()
    {
        syncer = nullptr;
        preview = nullptr;
    }

    mcl::TextEditor& editor() { return rig.editor->editor; }
    int previewY() const { return preview->viewport.getViewPositionY(); }
    int yOfLine (int line) const { return (int) preview->renderer.getYForLineNumber (line); }

    FullEditorRig rig{ syncerMarkdown() };
    SyncerDocHolder holder;
    std::unique_ptr<MarkdownPreview> preview;
    std::unique_ptr<mcl::MarkdownPreviewSyncer> syncer;
};

TEST (MarkdownPreviewSyncer, TypingRendersThePreviewOnlyAfterAPause)
{
    SyncerRig s;
    EXPECT_NE (s.preview->renderer.getCurrentText(), s.rig.code.getAllContent());

    s.rig.code.insertText (0, "A");
    EXPECT_TRUE (s.syncer->isTimerRunning());
    EXPECT_EQ (s.syncer->getTimerInterval(), mcl::MarkdownPreviewSyncer::renderDelayMilliseconds);

    // A second edit within the delay starts it again: the render comes a full delay after it.
    pumpUntil ([] { return false; }, 250);
    s.rig.code.insertText (0, "B");
    const auto lastEdit = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntil ([&s] { return s.preview->renderer.getCurrentText().startsWith ("BA"); }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastEdit, 490.0);
    EXPECT_EQ (s.preview->renderer.getCurrentText(), s.rig.code.getAllContent());
    EXPECT_FALSE (s.syncer->isTimerRunning());
    EXPECT_FALSE (s.preview->renderer.isSuppressingScrollRequests()) << "the scroll lock is given back";

    // A lock the preview held before stays held.
    s.preview->renderer.setSuppressScrollRequests (true);
    s.syncer->timerCallback();
    EXPECT_TRUE (s.preview->renderer.isSuppressingScrollRequests());
}

TEST (MarkdownPreviewSyncer, EachViewScrollsTheOtherToTheSameSourceLine)
{
    SyncerRig s;
    s.syncer->timerCallback();
    ASSERT_GT (s.preview->internalComponent.getHeight(), 2000) << "a page long enough to scroll";

    // The editor moved: the preview shows the element of its first line.
    s.editor().scrollToLine (42);
    ASSERT_EQ (s.editor().getFirstLineOnScreen(), 42);
    s.syncer->synchronise (true);
    EXPECT_GT (s.yOfLine (42), 0);
    EXPECT_EQ (s.previewY(), s.yOfLine (42));

    // A position in the second half of a pixel is cut to the pixel, not rounded up.
    auto halfway = -1;

    for (int line = 1; line < 150 && halfway < 0; ++line)
    {
        const auto y = s.preview->renderer.getYForLineNumber (line);

        if (y - std::floor (y) >= 0.5f && y < 1500.0f)
            halfway = line;
    }

    ASSERT_GE (halfway, 0);
    s.editor().scrollToLine (halfway);
    ASSERT_EQ (s.editor().getFirstLineOnScreen(), halfway);
    s.syncer->synchronise (true);
    EXPECT_EQ (s.previewY(), (int) std::floor (s.preview->renderer.getYForLineNumber (halfway)));

    // The preview moved: the editor shows the source line of the preview's top.
    s.preview->viewport.setViewPosition (0, s.yOfLine (102));
    s.syncer->synchronise (false);
    EXPECT_EQ (s.editor().getFirstLineOnScreen(), 102);

    // Through the scroll bars once enabled, and back to the same place without a loop.
    s.syncer->setEnabled (true);
    s.editor().scrollToLine (62);
    ASSERT_TRUE (pumpUntil ([&s] { return s.previewY() == s.yOfLine (62); }));
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (s.editor().getFirstLineOnScreen(), 62);
    EXPECT_EQ (s.previewY(), s.yOfLine (62));

    s.preview->viewport.setViewPosition (0, s.yOfLine (132));
    ASSERT_TRUE (pumpUntil ([&s] { return s.editor().getFirstLineOnScreen() == 132; }));

    // Disabled, neither follows the other.
    s.syncer->setEnabled (false);
    s.editor().scrollToLine (12);
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (s.previewY(), s.yOfLine (132));
}

TEST (MarkdownPreviewSyncer, AHiddenViewMovesNothing)
{
    SyncerRig s;
    s.syncer->timerCallback();
    s.syncer->setEnabled (true);

    s.rig.editor->setVisible (false);
    s.preview->viewport.setViewPosition (0, s.yOfLine (102));
    ASSERT_EQ (s.previewY(), s.yOfLine (102));
    pumpUntil ([] { return false; }, 150);
    s.syncer->synchronise (false);
    EXPECT_EQ (s.editor().getFirstLineOnScreen(), 0);
    ASSERT_EQ (s.previewY(), s.yOfLine (102));

    s.rig.editor->setVisible (true);
    s.preview->setVisible (false);
    s.editor().scrollToLine (42);
    pumpUntil ([] { return false; }, 150);
    EXPECT_EQ (s.previewY(), s.yOfLine (102));
}

TEST (MarkdownPreviewSyncer, EitherViewMayGoFirst)
{
    {
        SyncerRig s;
        s.syncer->setEnabled (true);
        s.preview = nullptr;
        s.rig.code.insertText (0, "x");
        s.syncer->timerCallback();
        s.editor().scrollToLine (10);
        s.syncer->synchronise (true);
        pumpUntil ([] { return false; }, 100);
        s.syncer = nullptr;
        s.editor().scrollToLine (20);
        pumpUntil ([] { return false; }, 100);
    }

    {
        SyncerRig s;
        s.syncer->timerCallback();
        s.syncer->setEnabled (true);
        s.rig.editor = nullptr;
        s.syncer->synchronise (false);
        s.syncer->timerCallback();
        s.syncer = nullptr;
        s.preview->viewport.setViewPosition (0, 300);
        pumpUntil ([] { return false; }, 100);
    }
}

} // namespace
} // namespace vezu::test
