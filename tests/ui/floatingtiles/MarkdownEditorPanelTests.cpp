// The markdown editor panel beside a documentation browser: the three insert popups' texts,
// their keys and insertion at the carets, picture files copied into "images/custom/" (and typed
// names that would leave it refused), and the browser opening a page's source in the editor.

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/MarkdownEditorPanel.h"
#include "ui/floatingtiles/MarkdownEditorPopups.h"
#include "ui/floatingtiles/MarkdownPreviewPanel.h"
#include "ui/look/VezuShapeButton.h"

#include "ui/markdown/MarkdownProviders.h"

#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vezu
{

namespace
{
namespace EditorPopups = MarkdownEditorPopupComponents;

// Checks the popups either through their static text builders or inside a MarkdownEditorWindow,
// where a browser and an editor share one tile. In the window, text goes from the editor's
// document to the browser's renderer after a pause, and links, page sources and scroll positions
// come back the other way. This holder supplies the documentation root, which lies in a temporary
// folder of each test. Popups own their creators, so a raw creator pointer is good only until its
// popup closes.
struct EditorDocHolder : public MarkdownDatabaseHolder
{
    // Gives the parser a source of icons only on request. Without it the image popup has no icon
    // properties to show.
    void registerContentProcessor (MarkdownContentProcessor* p) override
    {
        if (withIcons)
            p->addImageProvider (new MarkdownParser::GlobalPathProvider (nullptr));
    }

    void registerItemGenerators() override {}
    juce::File getDatabaseRootDirectory() const override { return root; }
    // Names a folder that is not there, so the tests do not depend on documentation present on the
    // machine.
    juce::File getCachedDocFolder() const override { return juce::File ("/nonexistent/vezu-docs"); }
    bool shouldUseCachedData() const override { return true; }

    juce::File root;
    bool withIcons = false;
};

struct EditorFolder
{
    EditorFolder()
    {
        // Picks a name that is still free, so leftovers or another running test are not
        // overwritten.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("vezu-markdown-editor", "");
        folder.createDirectory();
    }

    // Runs as well when an ASSERT leaves the test early, so no files stay behind.
    ~EditorFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

// A browser with a fixed page and an editor side by side in one window.
struct MarkdownEditorWindow
{
    explicit MarkdownEditorWindow (bool withIcons = false)
    {
        // The holder has to be complete before the tile is built below, because building the
        // browser can already ask for its root folder and icons.
        holder->withIcons = withIcons;
        holder->root = docs.folder.getChildFile ("docs");
        holder->root.createDirectory();
        // The lambda keeps its own shared pointer, so the holder lives at least as long as the
        // factory that returns it.
        mc.setProjectDocHolderFactory ([h = holder] (MainController*) { return h; });

        root = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "VerticalTile",
            "Content": [{"Type": "MarkdownPanel", "CustomContent": "---\nkeywords: Guide\n---\n# Guide\n\nText.",
                         "ShowToc": false},
                        {"Type": "Spacer"}]})"));

        // The factory does not offer the editor: the embedding application builds it.
        auto* container = dynamic_cast<FloatingTileContainer*> (root->getCurrentFloatingPanel());
        // Index 1 is the Spacer from the JSON, a placeholder whose content is replaced by the
        // editor.
        auto* tile = container->getComponent (1);
        tile->setContent (std::make_unique<MarkdownEditorPanel> (tile));
        root->setSize (1000, 600);
    }

    // Takes the first match without a check, so the window must contain an editor panel. The
    // constructor sees to that.
    MarkdownEditorPanel& editor() { return *FloatingTile::collectPanels<MarkdownEditorPanel> (root.get())[0]; }

    VezuMarkdownPreview& preview()
    {
        return *FloatingTile::collectPanels<MarkdownPreviewPanel> (root.get())[0]->getPreview();
    }

    // Members are destroyed from the bottom up: first the tiles, then the controller and the
    // holder, and the folder on disk last.
    EditorFolder docs;
    std::shared_ptr<EditorDocHolder> holder = std::make_shared<EditorDocHolder>();
    test::RootChainHost mc;
    std::unique_ptr<FloatingTile> root;
};

// Replaces the editor's clipboard reader, so the result does not depend on what the machine's
// clipboard holds.
juce::String noClipboard()
{
    return {};
}
} // namespace

TEST (MarkdownEditorPopups, TablesAndIconsGiveTheirMarkdown)
{
    struct Case
    {
        const char* columns;
        const char* rows;
        const char* expected;
    };

    // Each line of the first text is a column name, trimmed of blanks and carriage returns. The
    // row count is read from the leading digits: "3x" gives three rows, "x3" gives none but still
    // yields the header and separator.
    const Case tables[] = {
        { "A\nB", "2", "| A | B |\n| --- | --- |\n| cell | cell |\n| cell | cell |\n" },
        { "  Name \r\nValue", "0", "| Name | Value |\n| --- | --- |\n" },
        { "A", "3x", "| A |\n| --- |\n| cell |\n| cell |\n| cell |\n" },
        { "A", "x3", "| A |\n| --- |\n" },
    };

    for (const auto& c : tables)
        EXPECT_EQ (EditorPopups::TableCreator::createTable (c.columns, c.rows), c.expected)
            << c.columns << " / " << c.rows;

    // "full" stands for no size suffix; other sizes are appended after a colon.
    EXPECT_EQ (EditorPopups::ImageCreator::createIconLink ("sun", "full"), "![sun](/images/icon_sun)");
    EXPECT_EQ (EditorPopups::ImageCreator::createIconLink ("sun", "64px"), "![sun](/images/icon_sun:64px)");
}

TEST (MarkdownEditorPopups, PictureFilesAreCopiedIntoTheImageFolderAndNamesThatLeaveItAreRefused)
{
    EditorFolder docs;
    const auto root = docs.folder.getChildFile ("docs");
    const auto images = root.getChildFile ("images/custom");
    root.createDirectory();

    // The file lies beside the documentation root, so it has to be copied. Blanks and capitals in
    // the name show where it is cleaned: the copy stays "My Pic.PNG" while the link says
    // "my-pic.png".
    const auto outside = docs.folder.getChildFile ("My Pic.PNG");
    outside.replaceWithText ("picture");

    // Copied under its own name, linked by the cleaned path.
    EXPECT_EQ (EditorPopups::ImageCreator::createImageLink (root, outside, {}),
               "![My Pic](/images/custom/my-pic.png) ");
    EXPECT_EQ (images.getChildFile ("My Pic.PNG").loadFileAsString(), "picture");

    // A custom name keeps the file's extension; an existing target is replaced.
    images.getChildFile ("logo.PNG").replaceWithText ("old");
    EXPECT_EQ (EditorPopups::ImageCreator::createImageLink (root, outside, "logo"),
               "![logo](/images/custom/logo.png) ");
    EXPECT_EQ (images.getChildFile ("logo.PNG").loadFileAsString(), "picture");

    // A file already in the folder stays where it is.
    const auto inside = images.getChildFile ("Icons/Big Arrow.png");
    inside.create();
    // Counts only the files directly in the folder, which is where a needless copy would land. The
    // given name is ignored too: text and path come from the file and its subfolder.
    const auto numFiles = images.getNumberOfChildFiles (juce::File::findFiles, "*");
    EXPECT_EQ (EditorPopups::ImageCreator::createImageLink (root, inside, "ignored"),
               "![Big Arrow](/images/custom/icons/big-arrow.png) ");
    EXPECT_EQ (images.getNumberOfChildFiles (juce::File::findFiles, "*"), numFiles);

    // Counts recursively from above the documentation root, so a copy that climbed out of the
    // image folder or out of "docs" would still be noticed.
    const auto before = docs.folder.findChildFiles (juce::File::findFiles, true).size();

    // Relative climbs, an absolute path and a home path are refused with an empty text.
    // "sub/nested" would stay inside the folder but is refused as well: a name may not contain a
    // folder part.
    for (const auto* name :
         { "../escaped", "../../escaped", "sub/../../escaped", "/tmp/vezu-escaped", "~/escaped", "sub/nested" })
        EXPECT_EQ (EditorPopups::ImageCreator::createImageLink (root, outside, name), "") << name;

    EXPECT_EQ (docs.folder.findChildFiles (juce::File::findFiles, true).size(), before);
    // This target lies outside the counted folder and needs its own check. The extension is the
    // source file's.
    EXPECT_FALSE (juce::File ("/tmp/vezu-escaped.PNG").exists());
}

TEST (MarkdownEditorPopups, WithoutABrowserTheCreatorsInsertTheirEmptyForms)
{
    test::RootChainHost mc;
    // A tile of its own without a MarkdownPanel, so the creators find no browser to take a page or
    // icons from.
    FloatingTile tile (mc.controller(), nullptr);
    MarkdownEditorPanel panel (&tile);

    EditorPopups::ImageCreator image (&panel);
    EditorPopups::LinkCreator link (&panel);
    EditorPopups::TableCreator table (&panel);

    EXPECT_EQ (image.getPropertyPanel().getTotalContentHeight(), 0);
    EXPECT_EQ (image.getTextToInsert(), "");
    EXPECT_EQ (link.getTextToInsert(), "[]()");
    EXPECT_EQ (table.getTextToInsert(), "|\n|\n");
    EXPECT_EQ (link.getWidth(), 500);
    EXPECT_EQ (image.getWidth(), 300);
    // With no properties to show, only 40 pixels remain, the last term of the height summed up in
    // the icon test below.
    EXPECT_EQ (image.getHeight(), 40);
}

TEST (MarkdownEditorPopups, TheLinkCreatorProposesTheShownPageAndInsertsAtTheCaretsOnReturn)
{
    MarkdownEditorWindow w;
    auto& panel = w.editor();

    ASSERT_TRUE (panel.initMarkdownPreview());
    EXPECT_EQ (panel.getPreview(), &w.preview());
    // Sets the address of the shown page without loading one; the creator proposes it as the
    // link's target.
    w.preview().renderer.setCurrentLink (MarkdownLink (w.holder->root, "/guide/intro"));

    auto& clipboard = panel.getTextEditor()->clipboard;

    {
        clipboard.read = noClipboard;
        EditorPopups::LinkCreator proposal (&panel);
        EXPECT_EQ (proposal.linkName.toString(), "Guide"); // the page's first keyword
        EXPECT_EQ (proposal.linkURL.toString(), "/guide/intro");

        // An address on the clipboard takes precedence over the shown page.
        clipboard.read = [] { return juce::String ("https://example.com/x"); };
        EditorPopups::LinkCreator fromClipboard (&panel);
        EXPECT_EQ (fromClipboard.linkURL.toString(), "https://example.com/x");
        // Put back because the creator made further down reads the clipboard again and has to
        // propose the page.
        clipboard.read = noClipboard;
    }

    panel.getDocument().replaceAllContent ("one two");
    auto* editor = panel.getTextEditor();
    // Row 0, columns 4 to 7, which is "two" in "one two". Selected text takes precedence over the
    // page's keyword as the link's name.
    editor->getTextDocument().setSelections ({ mcl::Selection (0, 4, 0, 7) }, false);

    // Created as a raw pointer to keep access after the popup takes ownership. It must not be used
    // once the popup has closed.
    auto* creator = new EditorPopups::LinkCreator (&panel);
    EXPECT_EQ (creator->linkName.toString(), "two");
    // Keyboard focus needs a native window, so the tile is put on the desktop.
    w.root->setVisible (true);
    w.root->addToDesktop (0);

    // Other tests share the display and, without a window manager, take the focus from this
    // window whenever they open one of theirs: it is taken back while waiting. A component gets
    // it back only if it had it before, so this shows nothing the popup did not do.
    const auto windowFocused = [&w]
    {
        auto* peer = w.root->getPeer();

        if (peer != nullptr && !peer->isFocused())
            peer->grabFocus();

        return peer != nullptr && peer->isFocused();
    };

    ASSERT_TRUE (test::pumpUntil (windowFocused));
    panel.showPopup (std::unique_ptr<juce::Component> (creator), &panel.linkButton);
    ASSERT_NE (w.root->getCurrentPopup(), nullptr);

    // The popup passes its focus on to the creator, so that keys reach it.
    ASSERT_TRUE (test::pumpUntil (
        [&]
        {
            // Called for its side effect of taking the window focus back. Its result does not
            // matter here.
            windowFocused();
            return creator->hasKeyboardFocus (false);
        }));

    // Shift-Return is the editor's, not the popup's.
    EXPECT_FALSE (
        creator->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));

    EXPECT_TRUE (creator->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (test::pumpUntil ([&w] { return w.root->getCurrentPopup() == nullptr; }));
    // The link replaces the selection, so "two" appears once, as the link's name.
    EXPECT_EQ (panel.getDocument().getAllContent(), "one [two](/guide/intro)");
}

TEST (MarkdownEditorPopups, F5InsertsATableAtEveryCaretInOneUndoStepEach)
{
    MarkdownEditorWindow w;
    auto& panel = w.editor();
    panel.getDocument().replaceAllContent ("a\nb");
    // Two empty selections, one after "a" and one after "b".
    panel.getTextEditor()->getTextDocument().setSelections (
        { mcl::Selection (0, 1, 0, 1), mcl::Selection (1, 1, 1, 1) }, false);

    auto* creator = new EditorPopups::TableCreator (&panel);
    panel.showPopup (std::unique_ptr<juce::Component> (creator), &panel.tableButton);
    EXPECT_EQ (creator->getPropertyPanel().getTotalContentHeight(), 0); // the browser's parser has no icons yet

    // Set through the values the property fields are bound to, as typing would do. The row count
    // is text here too.
    creator->columnNames = "X";
    creator->numRows = "1";
    EXPECT_TRUE (creator->keyPressed (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_TRUE (test::pumpUntil ([&w] { return w.root->getCurrentPopup() == nullptr; }));

    const juce::String table = "| X |\n| --- |\n| cell |\n";
    // Each caret receives the whole table. The first insertion moves the second caret down by
    // three lines, and the table still has to land behind "b". The table's own line break plus the
    // one after "a" leaves an empty line between them.
    EXPECT_EQ (panel.getDocument().getAllContent(), "a" + table + "\nb" + table);
}

TEST (MarkdownEditorPanel, FilesLoadAndSaveAndTheBrowserShowsTheDocument)
{
    MarkdownEditorWindow w;
    auto& panel = w.editor();
    EXPECT_EQ (panel.getDynamicTitle(), "Editor");

    const auto file = w.holder->root.getChildFile ("page.md");
    // Written with carriage returns on purpose: saving has to leave plain line feeds, also in
    // lines that were not edited.
    file.replaceWithText ("# Page\r\n\r\nFirst.\r\n");
    panel.loadFile (file);
    EXPECT_EQ (panel.getDynamicTitle(), "Editor - page.md");

    panel.getDocument().insertText (panel.getDocument().getNumCharacters(), "Second.\n");
    ASSERT_TRUE (panel.saveToFile (file));
    EXPECT_FALSE (file.loadFileAsString().contains ("\r"));
    EXPECT_TRUE (file.loadFileAsString().endsWith ("First.\nSecond.\n"));

    // F5 renders the document in the browser after the refresh pause.
    panel.initMarkdownPreview();
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_TRUE (test::pumpUntil ([&w] { return w.preview().renderer.getCurrentText().contains ("Second."); }));
}

// The row of icon buttons from the left: new, open, save, live preview, table, link, image.
TEST (MarkdownEditorPanel, TheButtonRowHoldsTheSevenEditingButtonsInOrder)
{
    MarkdownEditorWindow w;
    juce::Array<juce::Component*> buttons;

    for (auto* c : w.editor().getChildren())
        if (dynamic_cast<VezuShapeButton*> (c) != nullptr)
            buttons.add (c);

    // The order of the children says nothing about where they lie, so they are sorted by position.
    // This needs the layout that the window's constructor triggers by setting a size.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

    juce::StringArray names;

    for (auto* b : buttons)
        names.add (b->getName());

    EXPECT_EQ (names.joinIntoString (","),
               "new-file,open-file,save-file,live-preview,create-table,create-link,create-image");
}

TEST (MarkdownEditorPanel, TheBrowserOpensThePagesSourceOrItsExactTextInTheEditor)
{
    MarkdownEditorWindow w;
    const auto page = w.holder->root.getChildFile ("guide/intro.md");
    page.create();
    // The line ending is given because replaceWithText() would otherwise write "\r\n", and the
    // content is compared character by character below.
    page.replaceWithText ("# Intro\n", false, false, "\n");

    // With false the link is resolved to its source file: "/guide/intro" becomes "guide/intro.md"
    // below the root. The browser also attaches itself to the editor, without a call of
    // initMarkdownPreview().
    w.preview().editCurrentPage (MarkdownLink (w.holder->root, "/guide/intro"), false);
    EXPECT_EQ (w.editor().getCurrentFile(), page);
    EXPECT_EQ (w.editor().getDocument().getAllContent(), "# Intro\n");
    EXPECT_EQ (w.editor().getPreview(), &w.preview());

    // With true the editor gets the text the browser shows, including its keyword header. The text
    // belongs to no file, so the current file is cleared and the title loses its name.
    w.preview().editCurrentPage ({}, true);
    EXPECT_EQ (w.editor().getCurrentFile(), juce::File());
    EXPECT_EQ (w.editor().getDynamicTitle(), "Editor");
    EXPECT_TRUE (w.editor().getDocument().getAllContent().startsWith ("---\nkeywords: Guide"));
}

TEST (MarkdownEditorPopups, TheImageCreatorInsertsAChosenIconAndIsPictured)
{
    // The editor's own icons, known by name once drawn, stand for a factory of the documentation.
    auto* icons = new MarkdownEditorPanel::Factory();

    for (const auto* name : { "create-image", "create-link", "create-table" })
        icons->createPath (name);

    // The list of factories is shared between providers: the one the holder creates for the window
    // finds what is added here. Declared before the window, this provider is destroyed after it.
    MarkdownParser::GlobalPathProvider keepsTheFactories (nullptr);
    keepsTheFactories.getFactories().add (icons);

    MarkdownEditorWindow w (true);
    auto& panel = w.editor();
    panel.initMarkdownPreview();
    panel.loadText ("# Guide\n\nThe editor renders into the browser.\n\n");
    // The text ends in two line breaks, so row 4 is the empty last line and the icon is inserted
    // at the very end.
    panel.getTextEditor()->getTextDocument().setSelections ({ mcl::Selection (4, 0, 4, 0) }, false);

    auto* creator = new EditorPopups::ImageCreator (&panel);
    panel.showPopup (std::unique_ptr<juce::Component> (creator), &panel.imageButton);
    ASSERT_NE (creator->getIconSelector(), nullptr);
    EXPECT_EQ (creator->getWidth(), 300);
    EXPECT_EQ (creator->getHeight(), 32 + 25 + 25 + 120 + 40);

    creator->iconFactory = "Markdown Editor";
    auto& content = creator->getIconSelector()->getContent();
    // The icon list is filled some time after the factory is chosen. Three items are the three
    // names drawn above.
    ASSERT_TRUE (test::pumpUntil ([&content] { return content.iconSelector.getNumItems() == 3; }));

    // Ids start at 1, so 3 is "create-table". The synchronous notification loads the icon's path
    // before the next check.
    content.iconSelector.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FALSE (content.currentPath.isEmpty());
    EXPECT_EQ (creator->getTextToInsert(), "![create-table](/images/icon_create-table:32px)");

    // Needs no notification, because getTextToInsert() reads the selector at the time of the call.
    // Item 4 is the full size without a suffix; item 3, set afterwards, is the "64px" in the final
    // text.
    content.sizeSelector.setSelectedId (4, juce::dontSendNotification);
    EXPECT_EQ (creator->getTextToInsert(), "![create-table](/images/icon_create-table)");
    content.sizeSelector.setSelectedId (3, juce::dontSendNotification);

    // The condition never becomes true, so this simply runs the message loop for 700 ms.
    test::pumpUntil ([] { return false; }, 700); // the popup's fade and the browser's refresh
    test::expectMatchesReference (w.root->createComponentSnapshot (w.root->getLocalBounds()),
                                  juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles"),
                                  "markdown-editor-image-creator");

    EXPECT_TRUE (creator->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (test::pumpUntil ([&w] { return w.root->getCurrentPopup() == nullptr; }));
    EXPECT_EQ (panel.getDocument().getAllContent(),
               "# Guide\n\nThe editor renders into the browser.\n\n![create-table](/images/icon_create-table:64px)");
}

TEST (MarkdownEditorPanel, TypingRendersIntoTheBrowserAndBothScrollTogether)
{
    MarkdownEditorWindow w;
    auto& panel = w.editor();
    ASSERT_TRUE (panel.initMarkdownPreview());
    auto& preview = w.preview();

    // The browser renders typed text only while it is on screen.
    w.root->setVisible (true);
    w.root->addToDesktop (0);

    juce::String text;

    // Four lines for each section, 160 in all, so that both sides are long enough to scroll.
    for (int i = 0; i < 40; ++i)
        text << "## Section " << i << "\n\nA paragraph of section " << i << ".\n\n";

    panel.loadText (text);
    ASSERT_TRUE (test::pumpUntil ([&] { return preview.renderer.getCurrentText() == text; }));

    // Typing renders the page again after the pause.
    panel.getDocument().insertText (0, "# Typed\n\n");
    ASSERT_TRUE (test::pumpUntil ([&] { return preview.renderer.getCurrentText().startsWith ("# Typed"); }));

    // Scrolling the editor moves the browser to the rendered element of its first line (the
    // scroll bars tell their listeners on the next message-thread turn).
    auto* editor = panel.getTextEditor();
    editor->scrollToLine (60);
    const auto line = editor->getFirstLineOnScreen();
    ASSERT_GT (line, 0);
    const auto y = juce::roundToInt (preview.renderer.getYForLineNumber (line));
    // Together with the check on the line, this rules out a pass in which neither side has moved
    // from the top.
    ASSERT_GT (y, 0);
    EXPECT_TRUE (test::pumpUntil ([&] { return preview.viewport.getViewPositionY() == y; }))
        << preview.viewport.getViewPositionY() << " for " << y;

    // And scrolling the browser moves the editor to the source line at its top.
    preview.viewport.setViewPosition (0, 0);
    EXPECT_TRUE (test::pumpUntil ([&] { return editor->getFirstLineOnScreen() == 0; }))
        << editor->getFirstLineOnScreen();
}

TEST (MarkdownEditorPanel, EditingTitlesTheBrowserAndUnfoldsTheEditorBesideIt)
{
    MarkdownEditorWindow w;
    auto& preview = w.preview();
    auto* browserTile = preview.findParentComponentOfClass<FloatingTile>();
    auto* editorTile = w.editor().getParentShell();
    ASSERT_NE (browserTile, nullptr);
    ASSERT_NE (editorTile, nullptr);

    // The holder's folder exists, so editing starts without asking for a repository.
    preview.enableEditing (true);
    EXPECT_TRUE (preview.editingEnabled);
    EXPECT_EQ (browserTile->getCurrentFloatingPanel()->getBestTitle(), "Preview");
    EXPECT_FALSE (editorTile->isFolded());

    // Setting the flag alone changes nothing on screen. updateEditingLayout() applies it to the
    // title and to the folding of the editor's tile.
    preview.editingEnabled = false;
    preview.updateEditingLayout();
    EXPECT_EQ (browserTile->getCurrentFloatingPanel()->getBestTitle(), "VEZU Documentation");
    EXPECT_TRUE (editorTile->isFolded());

    auto repository = w.docs.folder.getChildFile ("repository");
    // The folder does not exist yet, which counts as no repository. A "vezu-modules" folder inside
    // it is enough to be recognised.
    EXPECT_FALSE (VezuMarkdownPreview::isRepositoryRoot (repository));
    repository.getChildFile ("vezu-modules").createDirectory();
    EXPECT_TRUE (VezuMarkdownPreview::isRepositoryRoot (repository));
}

} // namespace vezu
