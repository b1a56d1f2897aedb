// The JSON editor: its layout, the read-only views of a text and a value, the status line, and
// applying a panel's edited description (with the error window for text that is no object).

#include "support/MessageLoop.h"
#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/codeeditor/JavascriptTokeniser.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/floatingtiles/JSONEditor.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Carries no modifier keys, so it does not equal Shift+F5.
const juce::KeyPress f5 (juce::KeyPress::F5Key);

// Builds a tile tree with neither controller nor parent: one container holding a Spacer titled
// "Old". That title is what the apply test looks for in the editor's text and replaces.
std::unique_ptr<FloatingTile> jsonEditorMakeRoot()
{
    auto root = std::make_unique<FloatingTile> (
        nullptr, nullptr,
        juce::JSON::parse (R"({"Type": "HorizontalTile", "Content": [{"Type": "Spacer", "Title": "Old"}]})"));
    root->setSize (600, 400);
    return root;
}

FloatingTileContent& firstPanel (FloatingTile& root)
{
    auto* c = dynamic_cast<FloatingTileContainer*> (root.getCurrentFloatingPanel());
    EXPECT_NE (nullptr, c);
    // Returns the panel inside the first child tile, not the tile; tests that need the tile go on
    // through getParentShell().
    return *c->getComponent (0)->getCurrentFloatingPanel();
}

TEST (JSONEditor, Layout)
{
    // Components and messages need JUCE running. Being declared first, this is destroyed last,
    // after the components of the test.
    juce::ScopedJuceInitialiser_GUI gui;

    struct Case
    {
        int w, h;
        juce::Rectangle<int> button, status, editor;
    };

    // At 300 by 400 the button takes 50 by 24 in the bottom right corner, so x = 300 - 50 = 250
    // and y = 400 - 24 = 376, and the status line fills the rest of that strip. At 40 by 20 the
    // button takes everything, leaving the status line no width and the editor no height.
    const Case cases[] = {
        { 300, 400, { 250, 376, 50, 24 }, { 0, 376, 250, 24 }, { 0, 0, 300, 376 } },
        { 40, 20, { 0, 0, 40, 20 }, { 0, 0, 0, 20 }, { 0, 0, 40, 0 } },
    };

    for (const auto& c : cases)
    {
        JSONEditor e (juce::var (1));
        e.setSize (c.w, c.h);
        EXPECT_EQ (c.button, e.getApplyButton().getBounds()) << c.w;
        EXPECT_EQ (c.status, e.getStatusLabel().getBounds()) << c.w;
        EXPECT_EQ (c.editor, e.getEditor().getBounds()) << c.w;
        // The resizer covers the bottom right corner on top of the button instead of taking room
        // from it: at 300 by 400 it starts at 288, 388.
        EXPECT_EQ (juce::Rectangle<int> (c.w - 12, c.h - 12, 12, 12), e.getResizer().getBounds()) << c.w;
    }

    JSONEditor e (juce::var (1));
    // These limits do not bind setSize(), as the 40 by 20 case above was laid out at exactly that
    // size.
    EXPECT_EQ (200, e.getConstrainer().getMinimumWidth());
    EXPECT_EQ (300, e.getConstrainer().getMinimumHeight());
}

TEST (JSONEditor, AValueIsShownReadOnlyWithEightDecimalsUntilMadeEditable)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* o = new juce::DynamicObject();
    o->setProperty ("x", 1.123456789);
    // The braces are needed: with parentheses this would declare a function that takes a var named
    // o.
    JSONEditor e{ juce::var (o) };
    e.setSize (300, 400);

    const auto text = e.getDocument().getAllContent();
    // The ninth decimal is rounded away: 1.123456789 becomes 1.12345679, so the original digits no
    // longer occur in the text.
    EXPECT_TRUE (text.contains ("1.12345679")) << text;
    EXPECT_FALSE (text.contains ("1.123456789"));

    // While the editor is read-only, typing at the caret is dropped and the document stays as it
    // was.
    e.getEditor().insertTextAtCaret ("abc");
    EXPECT_EQ (text, e.getDocument().getAllContent());

    e.makeEditable();
    e.getEditor().insertTextAtCaret ("abc");
    EXPECT_NE (text, e.getDocument().getAllContent());

    // The value is read with the script language's tokeniser.
    EXPECT_NE (dynamic_cast<JavascriptTokeniser*> (e.getTokeniser()), nullptr);
}

TEST (JSONEditor, TextVariantIsReadOnlyAndF5OnlyActsWithSomethingToApply)
{
    juce::ScopedJuceInitialiser_GUI gui;
    JSONEditor e ("var x = 1;", nullptr);
    EXPECT_EQ (juce::String ("External Script Preview"), e.getName());
    EXPECT_TRUE (e.getEditor().isReadOnly());

    EXPECT_FALSE (e.keyPressed (f5)); // no callback, no panel

    juce::StringArray calls;
    e.setCallback ([&] (const juce::var&) { calls.add ("first"); });
    // A later callback replaces the earlier one, so "first" must never appear in the list.
    e.setCallback ([&] (const juce::var& v) { calls.add ("second " + v.toString()); });
    e.setParseFunction (
        [] (const juce::String& t, juce::var& v)
        {
            // Returning the length shows that the callback receives the parsed value and not the
            // text: "var x = 1;" has 10 characters, hence "second 10".
            v = t.length();
            return juce::Result::ok();
        });

    // Keys other than plain F5 are reported as unused and must not trigger an apply.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::F5Key, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (calls.isEmpty());

    EXPECT_TRUE (e.keyPressed (f5));
    // A triggered click arrives through the message loop, unlike the key press, so the second
    // entry has to be waited for.
    e.getApplyButton().triggerClick();
    vezu::test::pumpUntil ([&] { return calls.size() >= 2; });
    EXPECT_EQ (juce::StringArray ({ "second 10", "second 10" }), calls);
}

TEST (JSONEditor, EditsReportInTheStatusLineOnlyAfterTheFirstSecond)
{
    juce::ScopedJuceInitialiser_GUI gui;
    JSONEditor e (juce::var (1));
    e.makeEditable();

    // The editor has only just been created, so this edit leaves the status line empty.
    e.getDocument().insertText (0, " ");
    EXPECT_TRUE (e.getStatusLabel().getText().isEmpty());

    // Moves the creation time two seconds back, which spares the test a real wait.
    e.setCreationTimeForTesting (juce::Time::getMillisecondCounter() - 2000);
    // Removing the space restores the original text, yet the message appears: the editor reports
    // that an edit took place, not that the text differs.
    e.getDocument().deleteSection (0, 1);
    EXPECT_EQ (juce::String ("Press F5 or Apply to apply the changes"), e.getStatusLabel().getText());
    EXPECT_EQ (juce::Colour (0x22ff0000), e.getStatusLabel().findColour (juce::Label::backgroundColourId));
}

TEST (JSONEditor, ApplyingAPanelsDescriptionRetitlesItsTileAndBadTextChangesNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = jsonEditorMakeRoot();
    auto& panel = firstPanel (*root);
    JSONEditor e (&panel);
    EXPECT_EQ (juce::String ("JSON Editor"), e.getName());
    EXPECT_FALSE (e.getEditor().isReadOnly());

    juce::StringArray titles;
    // Replaces the error window with a recorder, so a failed apply adds its title here and the
    // test is not held up by a window.
    e.showError = [&] (const juce::String& title, const juce::String&) { titles.add (title); };

    // Kept from before the bad texts overwrite the document, as the valid edit further down starts
    // from it.
    const auto original = e.getDocument().getAllContent();
    ASSERT_TRUE (original.contains ("\"Old\""));

    // Text that is not JSON, and JSON that is no object: the error window, nothing changed.
    const char* bad[] = { "{\"Title\": ", "[1, 2]", "12" };

    for (auto* text : bad)
    {
        titles.clear();
        e.getDocument().replaceAllContent (text);
        // The key counts as handled even when the text is refused.
        EXPECT_TRUE (e.keyPressed (f5));
        // Comparing with a one-element list also checks that each bad text raises exactly one
        // error.
        EXPECT_EQ (juce::StringArray ("JSON Parser Error"), titles) << text;
        EXPECT_EQ (juce::String ("Old"), panel.getBestTitle()) << text;
        EXPECT_EQ (juce::String ("Spacer"), panel.getIdentifierForBaseClass().toString());
    }

    titles.clear();
    // Only the title changes and the rest of the description stays complete, so the apply has one
    // visible effect.
    e.getDocument().replaceAllContent (original.replace ("\"Old\"", "\"New\""));
    e.getApplyButton().triggerClick();
    vezu::test::pumpUntil ([&] { return panel.getBestTitle() == "New"; });
    vezu::test::pumpPosted(); // what the apply posted on the way
    EXPECT_TRUE (titles.isEmpty());
    EXPECT_EQ (juce::String ("New"), panel.getBestTitle());
}

TEST (JSONEditor, EditJSONOpensTheEditorInAPopupAndCloseAfterApplyClosesIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = jsonEditorMakeRoot();
    auto& panel = firstPanel (*root);
    auto* tile = panel.getParentShell();
    ASSERT_NE (nullptr, tile);

    // Called on the child tile, but the popup is found at the root, which is where the test looks
    // for it.
    tile->editJSON();
    auto* popup = root->getCurrentPopup();
    ASSERT_NE (nullptr, popup);
    auto* editor = dynamic_cast<JSONEditor*> (popup->getComponent());
    ASSERT_NE (nullptr, editor);
    EXPECT_EQ (300, editor->getWidth());
    EXPECT_EQ (400, editor->getHeight());

    // The callback does nothing, so the popup closing is the only outcome to watch.
    editor->setCallback ([] (const juce::var&) {});
    editor->closeAfterApply = true;
    editor->keyPressed (f5);
    EXPECT_NE (nullptr, root->getCurrentPopup()); // not at once

    // It closes on a timer 200 ms later, which a busy machine delivers late.
    EXPECT_TRUE (vezu::test::pumpUntil ([&] { return root->getCurrentPopup() == nullptr; }));
}

TEST (JSONEditor, AViewOfAnObjectOrAnArrayOpensTheViewerAtItsBottomCentre)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = jsonEditorMakeRoot();
    juce::Component view;
    view.setBounds (100, 50, 80, 32);
    // The view has to sit inside a tile: the viewer opens in the popup of that tile's root, and a
    // component outside any tile gets null even for an array.
    firstPanel (*root).getParentShell()->addAndMakeVisible (view);

    for (auto* text : { "12", "\"text\"", "true" })
    {
        // Plain numbers, strings and booleans open nothing.
        EXPECT_EQ (nullptr, JSONEditor::showViewer (view, juce::JSON::parse (text))) << text;
        EXPECT_EQ (nullptr, root->getCurrentPopup()) << text;
    }

    juce::Component outside;
    EXPECT_EQ (nullptr, JSONEditor::showViewer (outside, juce::JSON::parse ("[1]")));

    for (auto* text : { "[1, 2]", R"({"a": 1.123456789})" })
    {
        // The second pass opens its viewer while the first is still showing, and the root's
        // current popup is then the newer one.
        auto* popup = JSONEditor::showViewer (view, juce::JSON::parse (text));
        ASSERT_NE (nullptr, popup) << text;
        auto* viewer = dynamic_cast<JSONEditor*> (popup->getComponent());
        ASSERT_NE (nullptr, viewer);
        EXPECT_EQ (viewer->getName(), "JSON Viewer");
        EXPECT_EQ (viewer->getBounds().getWidth(), 600);
        EXPECT_EQ (viewer->getBounds().getHeight(), 400);
        EXPECT_TRUE (viewer->getEditor().isReadOnly());
        EXPECT_EQ (popup->getAttachedComponent(), &view);
    }

    // The loop ended with the object, so this viewer shows its number, rounded to eight decimals
    // as in the value view.
    auto* viewer = dynamic_cast<JSONEditor*> (root->getCurrentPopup()->getComponent());
    EXPECT_TRUE (viewer->getDocument().getAllContent().contains ("1.12345679"));
    // Passing no component closes the popup. That happens before view, to which it is attached,
    // goes out of scope, and the loop then runs briefly to deliver pending messages.
    root->showPopupForComponent (nullptr, nullptr, {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

// The panel variant and the value viewer read their text with the script language's tokeniser,
// in its own colour scheme.
TEST (JSONEditor, ThePanelAndValueVariantsUseTheScriptTokeniserAndItsScheme)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = jsonEditorMakeRoot();
    JSONEditor panelEditor (&firstPanel (*root));
    JSONEditor valueEditor (juce::JSON::parse (R"({"On": true, "Size": 1.5})"));
    const auto expected = JavascriptTokeniser().getDefaultColourScheme();

    for (auto* e : { &panelEditor, &valueEditor })
    {
        SCOPED_TRACE (e->getName());
        EXPECT_NE (dynamic_cast<JavascriptTokeniser*> (e->getTokeniser()), nullptr);
        const auto scheme = e->getEditor().getColourScheme();
        // Stops the test on a different size, because the loop below uses the same index in both
        // lists. Names and colours must match in order.
        ASSERT_EQ (scheme.types.size(), expected.types.size());

        for (int i = 0; i < expected.types.size(); ++i)
        {
            EXPECT_EQ (scheme.types[i].name, expected.types[i].name);
            EXPECT_EQ (scheme.types[i].colour, expected.types[i].colour) << expected.types[i].name;
        }
    }
}

TEST (JSONEditor, Picture)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Mixes strings, a negative number, fractions and a boolean, so the picture covers several
    // kinds of token.
    JSONEditor e (juce::JSON::parse (R"({"Type": "Spacer", "Title": "Tile", "Size": [1.5, -0.5], "On": true})"));
    e.makeEditable();
    // Without the earlier creation time the edit below would leave the status line empty, and the
    // picture would lack its message.
    e.setCreationTimeForTesting (juce::Time::getMillisecondCounter() - 2000);
    e.getDocument().insertText (0, " ");
    e.setSize (300, 200);

    auto img = vezu::test::renderComponent (e);
    test::expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles"), "json-editor",
                                  0.002, 24, 1);
}

} // namespace
} // namespace vezu
