// The full editor: the layout of the editor, the two maps and their buttons; the buttons and
// what they store; the settings file (kept across editors, left alone when it cannot be read);
// the sticky lines taken from the fold map; and the product's interface script with both maps
// open against a reference image kept in the project.
#include "FullEditorTestSupport.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "ui/codeeditor/DocTreeView.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"

namespace vezu::test
{
namespace
{

using mcl::FullEditor;

const char* const fullEditorDocument = "namespace dsp\n"
                                       "{\n"
                                       "    class Gain\n"
                                       "    {\n"
                                       "        void process()\n"
                                       "        {\n"
                                       "            if (on)\n"
                                       "            {\n"
                                       "                x = 1;\n"
                                       "                y = 2;\n"
                                       "            }\n"
                                       "        }\n"
                                       "    };\n"
                                       "}\n";

int fullEditorFoldMapWidth (FullEditor& fe)
{
    const juce::Font font (13.0f, juce::Font::bold);
    auto m = 0;

    for (auto* item : fe.foldMap.getItems())
        m = juce::jmax (m, juce::roundToInt (font.getStringWidthFloat (item->name)) + 35);

    return m + 10;
}

TEST (FullEditorLayout, TheEditorLosesTheWidthOfTheMapsUnlessTheFoldMapLiesOverIt)
{
    FullEditorRig rig (fullEditorDocument);
    auto& fe = *rig.editor;
    ASSERT_EQ (fe.getWidth(), 800);

    // The code map alone, as a new editor starts.
    EXPECT_TRUE (fe.codeMap.isVisible());
    EXPECT_FALSE (fe.foldMap.isVisible());
    EXPECT_EQ (fe.editor.getWidth(), 800 - fe.mapWidth);
    EXPECT_EQ (fe.codeMap.getBounds(), juce::Rectangle<int> (650, 32, 150, 448));
    EXPECT_FALSE (fe.editor.getVerticalScrollBar().isVisible()) << "the map takes the scroll bar's place";

    fe.foldMapButton.setToggleStateAndUpdateIcon (true);
    fe.resized();
    const auto foldWidth = fullEditorFoldMapWidth (fe);
    ASSERT_TRUE (fe.foldMap.isVisible());
    EXPECT_EQ (fe.foldMap.getWidth(), foldWidth);
    EXPECT_EQ (fe.editor.getWidth(), 800 - fe.mapWidth - foldWidth);
    EXPECT_EQ (fe.foldMap.getRight(), fe.codeMap.getX());

    fe.foldMapOverlay = true;
    fe.resized();
    EXPECT_EQ (fe.editor.getWidth(), 800 - fe.mapWidth) << "laid over the editor";
    EXPECT_EQ (fe.foldMap.getWidth(), foldWidth);

    fe.foldMapOverlay = false;
    fe.mapButton.setToggleStateAndUpdateIcon (false);
    fe.resized();
    EXPECT_EQ (fe.editor.getWidth(), 800 - foldWidth);

    // Both buttons at the top right, left of an 18 pixel margin.
    EXPECT_EQ (fe.mapButton.getBounds(), juce::Rectangle<int> (754, 4, 24, 24));
    EXPECT_EQ (fe.foldMapButton.getBounds(), juce::Rectangle<int> (722, 4, 24, 24));

    // Too small for anything: nothing gets a negative size.
    rig.setSize (10, 10);
    EXPECT_GE (fe.mapButton.getWidth(), 0);
    EXPECT_GE (fe.foldMapButton.getHeight(), 0);
    EXPECT_GE (fe.editor.getWidth(), 0);
}

TEST (FullEditorButtons, EachMapButtonClosesTheOtherMapAndTheMapButtonIsStored)
{
    FullEditorRig rig (fullEditorDocument);
    auto& fe = *rig.editor;

    fe.foldMapButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return fe.foldMap.isVisible(); }));
    EXPECT_FALSE (fe.mapButton.getToggleState());
    EXPECT_FALSE (fe.codeMap.isVisible());
    EXPECT_EQ (fe.foldMap.getItems().size(), 1);

    fe.mapButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return fe.codeMap.isVisible(); }));
    EXPECT_FALSE (fe.foldMapButton.getToggleState());
    EXPECT_FALSE (fe.foldMap.isVisible());

    const auto stored = juce::JSON::parse (rig.settingsFile);
    EXPECT_TRUE ((bool) stored["EnableMap"]);
}

TEST (FullEditorButtons, TheFoldMapKeyOpensTheFoldMapOverTheEditor)
{
    const juce::KeyPress foldMapKey ('M', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

    struct FoldMapKeyWindow : juce::Component, vezu::TopLevelWindowWithKeyMappings
    {
        explicit FoldMapKeyWindow (const juce::KeyPress& k)
        {
            addShortcut ("show_fold_map", "Show the fold map", k);
            initialiseAllKeyPresses();
        }

        juce::File getKeyPressSettingFile() const override { return {}; }
    };

    FullEditorRig rig (fullEditorDocument);
    auto& fe = *rig.editor;
    EXPECT_FALSE (fe.keyPressed (foldMapKey)) << "no window maps the key";

    FoldMapKeyWindow window (foldMapKey);
    window.addAndMakeVisible (fe);

    EXPECT_FALSE (fe.keyPressed (juce::KeyPress ('M')));
    EXPECT_TRUE (fe.keyPressed (foldMapKey));
    EXPECT_TRUE (fe.foldMap.isVisible());
    EXPECT_TRUE (fe.codeMap.isVisible()) << "the code map stays";
    EXPECT_EQ (fe.editor.getWidth(), 800 - fe.mapWidth) << "laid over the editor";
    EXPECT_FALSE (fe.foldMapOverlay) << "only while the key acts";
    EXPECT_EQ (fe.foldMap.getItems().size(), 1);

    EXPECT_TRUE (fe.keyPressed (foldMapKey));
    EXPECT_FALSE (fe.foldMap.isVisible());
    window.removeChildComponent (&fe);
}

TEST (FullEditorSettings, StoredSettingsReachTheEditorAndSurviveANewFullEditor)
{
    FullEditorRig rig (fullEditorDocument);
    auto* map = &rig.editor->codeMap;

    // The code map's width menu and the editor's own menu store through the full editor.
    map->performMenuItem (1);
    map->performMenuItem (3);
    rig.editor->editor.performEditingMenuItem (12);
    rig.editor->editor.performEditingMenuItem (13);
    rig.editor->editor.performEditingMenuItem (14);
    FullEditor::storeSetting (&rig.editor->editor, "EnableMap", false);

    auto check = [&rig] (const char* when)
    {
        auto& fe = *rig.editor;
        EXPECT_EQ (fe.mapWidth, 75) << when;
        EXPECT_FALSE (fe.codeMap.hoverEnabled) << when;
        EXPECT_TRUE (fe.editor.isLineBreakEnabled()) << when;
        EXPECT_FALSE (fe.editor.autoShowAutocomplete) << when;
        EXPECT_TRUE (fe.editor.showStickyLines) << when;
        EXPECT_FALSE (fe.mapButton.getToggleState()) << when;
        EXPECT_FALSE (fe.codeMap.isVisible()) << when;
    };

    check ("as stored");

    rig.makeEditor();
    check ("in a new full editor on the same file");

    const auto text = rig.settingsFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("\n")) << "written for people to read";
    const auto stored = juce::JSON::parse (text);
    EXPECT_EQ ((int) stored["MapWidth"], 75);
    EXPECT_EQ (stored.getDynamicObject()->getProperties().size(), 6);
    EXPECT_TRUE (rig.reports.isEmpty());

    // The map button's own state changes nothing but the file.
    const auto mapBounds = rig.editor->codeMap.getBounds();
    FullEditor::storeSetting (&rig.editor->editor, "EnableMap", false);
    EXPECT_FALSE (rig.editor->mapButton.getToggleState());
    EXPECT_EQ (rig.editor->codeMap.getBounds(), mapBounds);

    // Without a full editor above, nothing is stored and nothing breaks.
    juce::Component loose;
    FullEditor::storeSetting (&loose, "MapWidth", 10);
    FullEditor::storeSetting (nullptr, "MapWidth", 10);
    EXPECT_EQ ((int) juce::JSON::parse (rig.settingsFile)["MapWidth"], 75);
}

TEST (FullEditorSettings, AFileThatCannotBeReadIsLeftAsItWasAndReportedOnce)
{
    const juce::String damaged[] = { "{ \"MapWidth\": 75, \"EnableHo", "[ 1, 2, 3 ]", "\"MapWidth\"", "12" };

    for (const auto& content : damaged)
    {
        const auto file = makeFullEditorSettingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (content));

        FullEditorRig rig (fullEditorDocument, file);
        EXPECT_EQ (rig.editor->mapWidth, 150) << content;

        FullEditor::storeSetting (&rig.editor->editor, "MapWidth", 90);
        FullEditor::storeSetting (&rig.editor->editor, "EnableHover", false);

        EXPECT_EQ (file.loadFileAsString(), content) << "untouched";
        EXPECT_EQ (rig.editor->mapWidth, 90) << "applied for this editor";
        EXPECT_FALSE (rig.editor->codeMap.hoverEnabled);
        EXPECT_EQ (rig.reports.size(), 1) << content;
        EXPECT_TRUE (rig.reports[0].contains (file.getFullPathName()));
    }

    // An empty file and a missing one hold nothing to lose: they get the setting.
    for (const auto makeEmpty : { true, false })
    {
        FullEditorRig rig (fullEditorDocument);

        if (makeEmpty)
        {
            rig.settingsFile.getParentDirectory().createDirectory();
            rig.settingsFile.create();
        }

        FullEditor::storeSetting (&rig.editor->editor, "MapWidth", 90);
        EXPECT_EQ ((int) juce::JSON::parse (rig.settingsFile)["MapWidth"], 90);
        EXPECT_TRUE (rig.reports.isEmpty());
        EXPECT_EQ (rig.settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
            << "no temporary file is left beside it";
    }
}

TEST (FullEditorStickyLines, TheStickyLinesAreTheFoldMapRowsAroundTheFirstVisibleLine)
{
    FullEditorRig rig (fullEditorDocument);
    rig.setSize (800, 100);
    auto& fe = *rig.editor;
    mcl::FullEditor::storeSetting (&fe.editor, "ShowStickyLines", true);

    // Line 9 on top: the namespace, the class and the function enclose it, and so does the if,
    // which the fold map does not list.
    fe.editor.scrollToLine (8);
    ASSERT_EQ (fe.editor.getFirstLineOnScreen() + 1, 9);
    EXPECT_EQ (fe.editor.getStickyLines(), juce::Array<int> ({ 0, 2, 4 }));

    FullEditor::storeSetting (&fe.editor, "ShowStickyLines", false);
    EXPECT_TRUE (fe.editor.getStickyLines().isEmpty());
}

juce::String productInterfaceScript()
{
    return juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/Scripts/Interface.js").loadFileAsString();
}

// The fold map opened over the editor beside the code map, as its key does.
void openFoldMapOverTheText (FullEditor& fe)
{
    fe.foldMapOverlay = true;
    fe.foldMapButton.setToggleStateAndUpdateIcon (true);
    fe.foldMap.rebuild();
    fe.resized();
}

TEST (FullEditorPainting, TheInterfaceScriptWithBothMapsOpen)
{
    const auto script = productInterfaceScript();
    ASSERT_TRUE (script.isNotEmpty());

    FullEditorRig rig (script);
    rig.setSize (900, 520);
    rig.show();
    auto& fe = *rig.editor;

    openFoldMapOverTheText (fe);
    ASSERT_TRUE (fe.codeMap.isVisible());
    ASSERT_TRUE (fe.foldMap.isVisible());
    ASSERT_EQ (fe.foldMap.getItems().size(), 5);
    EXPECT_EQ (fe.foldMap.getItems()[0]->name, "onNoteOn()");

    rig.doc.setSelections ({ mcl::Selection ({ 3, 10 }) }, false);
    rig.doc.notifySelectionListeners();
    fe.codeMap.rebuild();

    auto img = vezu::test::renderComponent (fe);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("codeeditor");
    expectMatchesReference (img, folder, "full-editor-interface-script", 0.002, 24, 1);
}

// At every width each map is shown exactly when its button is on, the code map min(w, 150) wide,
// the fold map min(what is left, its best width) wide, both below the top band; the text gets
// (0, 0, what is left, h), under the buttons too.
TEST (FullEditorLayout, TheMapsFollowTheirButtonsAtEveryWidthAndTheTextStartsAtTheTop)
{
    struct Case
    {
        int width;
        bool codeMap, foldMap, overlay;
    };

    const Case cases[] = {
        { 800, true, true, true },   { 420, true, true, true },   { 420, true, true, false },
        { 300, true, true, false },  { 120, true, true, true },   { 800, false, false, false },
        { 360, false, true, false }, { 360, true, false, false },
    };

    FullEditorRig rig (fullEditorDocument);
    rig.show();
    auto& fe = *rig.editor;
    constexpr int h = 480, t = FullEditor::topBandHeight;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.codeMap ? " map" : "") + (c.foldMap ? " fold map" : "") +
                      (c.overlay ? " over" : ""));
        rig.setSize (c.width, h);
        fe.mapButton.setToggleStateAndUpdateIcon (c.codeMap);
        fe.foldMapOverlay = c.overlay;
        fe.foldMapButton.setToggleStateAndUpdateIcon (c.foldMap);
        fe.foldMap.rebuild();
        fe.resized();

        EXPECT_EQ (fe.codeMap.isVisible(), c.codeMap);
        EXPECT_EQ (fe.foldMap.isVisible(), c.foldMap);
        if (c.codeMap)
        {
            EXPECT_FALSE (fe.editor.getVerticalScrollBar().isVisible()) << "the map takes the scroll bar's place";
        }

        auto w = c.width;

        if (c.codeMap)
        {
            const auto g = juce::jmin (w, fe.mapWidth);
            w -= g;
            EXPECT_EQ (fe.codeMap.getBounds(), juce::Rectangle<int> (w, t, g, h - t));
        }

        if (c.foldMap)
        {
            const auto width = juce::jmin (w, fullEditorFoldMapWidth (fe));
            EXPECT_EQ (fe.foldMap.getBounds(), juce::Rectangle<int> (w - width, t, width, h - t));

            if (!c.overlay)
                w -= width;
        }

        EXPECT_EQ (fe.editor.getBounds(), juce::Rectangle<int> (0, 0, w, h));
    }
}

// The product's interface script in an editor of 420 pixels, the fold map over it.
TEST (FullEditorPainting, TheInterfaceScriptInANarrowEditor)
{
    const auto script = productInterfaceScript();
    ASSERT_TRUE (script.isNotEmpty());

    FullEditorRig rig (script);
    rig.setSize (420, 520);
    rig.show();
    auto& fe = *rig.editor;
    openFoldMapOverTheText (fe);
    fe.codeMap.rebuild();

    expectMatchesReference (vezu::test::renderComponent (fe),
                            juce::File (VEZU_TEST_DATA_DIR).getChildFile ("codeeditor"), "full-editor-narrow", 0.002,
                            24, 1);
}

// The outline of the same document: one node per fold-map row, opened one level.
struct FullEditorFoldOutline : mcl::DocTreeBuilder
{
    FullEditorFoldOutline (juce::CodeDocument& doc, mcl::FoldMap& m) : DocTreeBuilder (doc), map (m) {}

    Node::Ptr buildRoot() override
    {
        std::function<void (Node&, const mcl::FoldMap::Item&)> add = [&add] (Node& parent, const mcl::FoldMap::Item& i)
        {
            Node::Ptr n (new Node (i.name));
            parent.addChild (n);

            for (auto* c : i.children)
                add (*n, *c);
        };

        Node::Ptr root (new Node ("root"));

        for (auto* i : map.getItems())
            add (*root, *i);

        return root;
    }

    mcl::FoldMap& map;
};

TEST (FullEditorPainting, TheFoldMapCodeMapAndOutlineViews)
{
    FullEditorRig rig (fullEditorDocument + juce::String ("namespace io\n{\n    enum Port\n    {\n    }\n}\n"));
    rig.setSize (600, 332);
    rig.show();
    auto& fe = *rig.editor;
    fe.foldMapButton.setToggleStateAndUpdateIcon (true);
    fe.resized();
    fe.foldMap.rebuild();
    fe.foldMap.setSize (220, 300);

    // The caret in process(), the first lines shown, one row selected and one collapsed.
    rig.doc.setSelections ({ mcl::Selection ({ 9, 4 }, { 8, 2 }) }, false);
    rig.doc.notifySelectionListeners();
    fe.foldMap.visibleLinesChanged ({ 0, 12 });
    const auto& items = fe.foldMap.getItems();
    ASSERT_EQ (items.size(), 2);
    items[0]->children[0]->selected = true;
    items[1]->mouseDown (mouseEventAt (*items[1], { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));

    fe.codeMap.hoverEnabled = false;
    fe.codeMap.rebuild();
    fe.codeMap.mouseMove (mouseEventAt (fe.codeMap, { 20.0f, 250.0f }, { 20.0f, 250.0f }, false));

    mcl::DocTreeView outline (std::make_unique<FullEditorFoldOutline> (rig.code, fe.foldMap));
    outline.setSize (200, 300);
    outline.getTreeView().getItemOnRow (0)->setOpen (true);

    // The tree view lays its rows out on the message loop.
    pumpUntil ([] { return false; }, 100);

    juce::Image img (juce::Image::ARGB, 220 + fe.codeMap.getWidth() + 200, 300, true);
    {
        juce::Graphics g (img);
        g.fillAll (juce::Colour (0xff282829));
        fe.foldMap.paintEntireComponent (g, true);
        g.setOrigin (220, 0);
        fe.codeMap.paintEntireComponent (g, true);
        g.setOrigin (fe.codeMap.getWidth(), 0);
        outline.paintEntireComponent (g, true);
    }

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("codeeditor");
    expectMatchesReference (img, folder, "fold-map-code-map-outline", 0.002, 24, 1);
}

// Blocks of lines wider than the editor, so that the horizontal scroll bar shows; the last one is
// short and ends on the document's last line, so that going to it goes to the end.
juce::String fullEditorWideBlocks()
{
    juce::StringArray lines;

    for (int b = 0; b < 8; ++b)
    {
        lines.add ("namespace block" + juce::String (b));
        lines.add ("{");

        for (int i = 0; i < (b == 7 ? 2 : 20); ++i)
            lines.add ("    value" + juce::String (i) + " = " + juce::String (b * i) + "; // " +
                       juce::String::repeatedString ("wide ", 40));

        lines.add ("}");
    }

    return lines.joinIntoString ("\n");
}

// A tool component reaches the editor it sits in, is, or holds as a child, reads its first
// selection and inserts at its caret.
TEST (FullEditorLookup, ToolComponentsFindTheEditorAroundOrBesideThem)
{
    FullEditorRig rig ("value = 1;");
    auto* fe = rig.editor.get();
    juce::Component panel, first;
    panel.addAndMakeVisible (first);
    panel.addAndMakeVisible (*fe);

    EXPECT_EQ (vezu::findCodeEditorIn (nullptr), nullptr);
    EXPECT_EQ (vezu::findCodeEditorIn (fe), fe);
    EXPECT_EQ (vezu::findCodeEditorIn (&fe->editor), fe) << "a parent";
    EXPECT_EQ (vezu::findCodeEditorIn (&panel), fe) << "the second child";
    EXPECT_EQ (vezu::findCodeEditorIn (&first), nullptr) << "a sibling is no child";

    rig.doc.setSelections ({ mcl::Selection (juce::Point<int> (0, 5), juce::Point<int> (0, 0)) }, false);
    EXPECT_EQ (vezu::getSelectedEditorText (&panel), "value");
    EXPECT_EQ (vezu::getSelectedEditorText (&first), "");

    rig.doc.setSelections ({ mcl::Selection (juce::Point<int> (0, 9)) }, false);
    EXPECT_TRUE (vezu::insertTextIntoEditor (&fe->editor, " + 2"));
    EXPECT_EQ (rig.code.getAllContent(), "value = 1 + 2;");
    EXPECT_FALSE (vezu::insertTextIntoEditor (&first, "x"));
    EXPECT_EQ (rig.code.getAllContent(), "value = 1 + 2;");
}

struct FullEditorGotoWindow : juce::Component, vezu::TopLevelWindowWithKeyMappings
{
    FullEditorGotoWindow()
    {
        addShortcut ("goto_definition", "Goto definition", juce::KeyPress (juce::KeyPress::F12Key));
        initialiseAllKeyPresses();
    }

    juce::File getKeyPressSettingFile() const override { return {}; }
};

// Every way to the end leaves the last line above the horizontal scroll bar, as the wheel does,
// at every zoom and after the message loop has run.
TEST (FullEditorScrolling, TheEndReachedThroughAMapOrADefinitionShowsTheLastLineAboveTheScrollBar)
{
    FullEditorRig rig (fullEditorWideBlocks());
    FullEditorGotoWindow window;
    window.setSize (800, 480);
    window.addAndMakeVisible (*rig.editor);
    window.addToDesktop (0);
    window.setVisible (true);
    auto& fe = *rig.editor;
    auto& editor = fe.editor;
    const auto lastLine = rig.doc.getNumLines() - 1;
    editor.gotoFunction = [lastLine] (const juce::CodeDocument::Position&, const juce::String&) { return lastLine; };

    // Each route goes to a line: the last one, or the start of the last block for its fold-map
    // item (the end at a small zoom, half a screen above it at a large one).
    struct Path
    {
        const char* name;
        std::function<int()> go;
    };

    const Path paths[] = {
        { "the wheel",
          [&]
          {
              editor.mouseWheelMove (mouseEventAt (editor, { 300.0f, 100.0f }, { 300.0f, 100.0f }, false),
                                     { 0.0f, -100.0f, false, false, false });
              return lastLine;
          } },
        { "the code map",
          [&]
          {
              auto& map = fe.codeMap;
              map.rebuild();
              map.mouseDown (mouseEventAt (map, { 20.0f, 100.0f }, { 20.0f, 100.0f }, false));
              const juce::Point<float> below (20.0f, (float) map.getHeight() + 50.0f);
              map.mouseDrag (mouseEventAt (map, below, { 20.0f, 100.0f }, true));
              map.mouseUp (mouseEventAt (map, below, { 20.0f, 100.0f }, true));
              return lastLine;
          } },
        { "a fold-map item",
          [&]
          {
              openFoldMapOverTheText (fe);
              EXPECT_EQ (fe.foldMap.getItems().size(), 8);
              auto* item = fe.foldMap.getItems().getLast();
              item->select (true, false);
              return item->getLines().getStart() + 1;
          } },
        { "go-to-definition",
          [&]
          {
              rig.doc.setSelections ({ mcl::Selection ({ 2, 6 }) }, false);
              EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F12Key)));
              return lastLine;
          } },
    };

    // Looked at once the message loop has run, as the editor is seen: the scroll bars' own
    // notifications arrive there and may move the view again.
    for (const auto zoom : { 1.0f, 1.5f, 2.5f })
    {
        for (const auto& path : paths)
        {
            SCOPED_TRACE (juce::String (path.name) + " at zoom " + juce::String (zoom));
            fe.foldMapButton.setToggleStateAndUpdateIcon (false);
            fe.mapButton.setToggleStateAndUpdateIcon (true);
            fe.foldMapOverlay = false;
            fe.resized();
            editor.setScaleFactor (zoom);
            editor.scrollToLine (0);
            ASSERT_TRUE (pumpPosted());
            ASSERT_EQ (editor.getFirstLineOnScreen(), 0);

            const auto target = path.go();
            ASSERT_TRUE (pumpPosted());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

            const auto& bar = editor.getHorizontalScrollBar();
            ASSERT_TRUE (bar.isVisible());
            const auto scale = editor.getScaleFactor();
            const auto end = editor.getLineScreenY (0) + rig.doc.getContentBounds().getHeight() * scale;
            EXPECT_GE (end, (float) bar.getY() - 1.0f) << "never scrolled past the end";

            if (target == lastLine)
            {
                EXPECT_NEAR (end, (float) bar.getY(), 1.0f) << "the end is reached and ends at the bar";
            }

            const auto textBottom = editor.getLineScreenY (target) -
                                    rig.doc.getLineY (target, mcl::TextDocument::top) * scale +
                                    rig.doc.getLineY (target, mcl::TextDocument::textBottom) * scale;
            EXPECT_LE (textBottom, (float) bar.getY() + 0.5f) << "the line gone to shows above the bar";
            EXPECT_GE (editor.getLineScreenY (target), 0.0f) << "the line gone to shows below the top";
        }
    }

    window.removeChildComponent (&fe);
}

} // namespace
} // namespace vezu::test
