// The gutter's breakpoints: clicks that set and remove them, the profiling kind, what they inject
// into the script (and that a condition or log text that is not one expression injects nothing),
// their markers, the listeners, and the gutter's width.
#include "CodeEditorTestSupport.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::GutterComponent;
using mcl::TextEditor;
using Breakpoint = GutterComponent::Breakpoint;

// Drives a gutter with made-up mouse presses and direct calls, then reads back its breakpoints,
// their injected code and how often its listeners were told. GutterFixture joins a document, an
// editor that supplies the gutter, and a counting listener registered on that gutter. Breakpoints
// come either from the gutter itself, by click or toggle, or are constructed alone to test the
// code and marker they produce. Edits to a breakpoint's values are reported later through the
// message loop, so tests that depend on such a report pump the loop before they check it.
struct CountingBreakpointListener : GutterComponent::BreakpointListener
{
    void onBreakpointsChanged (GutterComponent&) override { ++calls; }
    int calls = 0;
};

/** An editor over the text with its gutter; clicks land on a line's row, left of the fold column. */
struct GutterFixture
{
    explicit GutterFixture (const juce::String& text) : g (text)
    {
        editor.setSize (400, 300);
        // Listeners hear of changes only while this is on, so the call counts below depend on it.
        gutter().notifyOnChange = true;
        gutter().addBreakpointListener (&listener);
    }

    GutterComponent& gutter() { return editor.getGutter(); }

    // The 4 pixels put the point inside the row instead of on its upper edge. Only a press is sent
    // and no release, so the gutter has to act on mouseDown.
    void click (int line, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto y = editor.getLineScreenY (line) + 4.0f;
        const juce::Point<float> p (2.0f, y);
        gutter().mouseDown (mouseEventWith (gutter(), mods, p, p, false));
    }

    // Must stay above the editor, which is built from g.doc. Members are destroyed in reverse
    // order, so the document also outlasts the editor.
    GridDocument g;
    TextEditor editor{ g.doc };
    CountingBreakpointListener listener;
};

TEST (CodeEditorGutter, ClicksToggleABreakpointAndShiftClickRemovesThemAll)
{
    GutterFixture f ("a();\nb();\nc();");
    f.click (1);
    ASSERT_EQ (f.gutter().getBreakpoints().size(), 1);
    EXPECT_EQ (f.gutter().getBreakpoints()[0]->line(), 1);
    EXPECT_NE (f.gutter().breakpointAt (1), nullptr);
    EXPECT_EQ (f.listener.calls, 1);

    f.click (1);
    EXPECT_TRUE (f.gutter().getBreakpoints().isEmpty()) << "the second click on the line removes it";
    EXPECT_EQ (f.listener.calls, 2);

    f.click (0);
    f.click (2);
    EXPECT_EQ (f.gutter().getBreakpoints().size(), 2);
    f.click (1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (f.gutter().getBreakpoints().isEmpty());

    // Without the option the listeners hear nothing, but the gutter still changes.
    f.gutter().notifyOnChange = false;
    const auto before = f.listener.calls;
    f.click (2);
    EXPECT_EQ (f.gutter().getBreakpoints().size(), 1);
    EXPECT_EQ (f.listener.calls, before);
}

TEST (CodeEditorGutter, AClickInTheFoldColumnFoldsInsteadOfSettingABreakpoint)
{
    GutterFixture f ("function f()\n{\n    a();\n}\nb();");
    // Set before the fold ranges are read. The assertion below ends the test if there are none, so
    // rootRanges[0] is never taken from an empty list.
    f.editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    auto& folds = f.g.doc.getFoldState();
    ASSERT_FALSE (folds.rootRanges.isEmpty());
    const auto foldLine = folds.rootRanges[0]->start.getLineNumber();

    const auto y = f.editor.getLineScreenY (foldLine) + 4.0f;
    // Four pixels in from the gutter's right edge lies in the fold column, unlike the x of 2 that
    // click() uses.
    const juce::Point<float> p (f.gutter().gutterWidth() - 4.0f, y);
    f.gutter().mouseDown (mouseEventAt (f.gutter(), p, p, false));

    EXPECT_TRUE (folds.rootRanges[0]->folded);
    EXPECT_TRUE (f.gutter().getBreakpoints().isEmpty());
}

TEST (CodeEditorGutter, TheWidthCountsDigitsAndMakesRoomForMarkersOnceThereIsABreakpoint)
{
    GutterFixture f ("one line");
    const auto w = f.g.doc.getCharacterWidth();
    EXPECT_FLOAT_EQ (f.gutter().gutterWidth(), 4.0f * w);

    f.click (0);
    // The marker space is added to the four characters and scales with the row height. The
    // editor's horizontal translation has to follow in the same step, or the wider gutter would
    // cover the start of the text.
    EXPECT_FLOAT_EQ (f.gutter().gutterWidth(), 4.0f * w + 0.6f * f.g.doc.getRowHeight());
    EXPECT_FLOAT_EQ (f.editor.getTransform().getTranslationX(), f.gutter().gutterWidth())
        << "the text moves right with the wider gutter";
}

TEST (CodeEditorGutter, ProfilingBreakpointsSitOnTheScopesOpeningLine)
{
    GutterFixture f ("a();\nfunction f()\n{\n    b();\n    c();\n}");
    f.gutter().createProfilers = true;

    f.click (4);
    ASSERT_EQ (f.gutter().getBreakpoints().size(), 1);
    const auto b = f.gutter().getBreakpoints()[0];
    EXPECT_TRUE (b->isProfiler);
    EXPECT_EQ (b->line(), 2) << "the nearest line above holding \"{\"";
    EXPECT_EQ (b->position.getIndexInLine(), 0);
    EXPECT_EQ (b->logExpression.toString(), "Scope @ line 3");

    f.click (3);
    EXPECT_EQ (f.gutter().getBreakpoints().size(), 1) << "a second profiler in the same scope is dropped";

    // No "{" at or above: the first line, and a scope named after line 0.
    GutterFixture top ("a();\nb();");
    Breakpoint p (&top.gutter(), 1, true, top.g.code);
    EXPECT_EQ (p.line(), 0);
    EXPECT_EQ (p.logExpression.toString(), "Scope @ line 0");
}

TEST (CodeEditorGutter, InjectedCodeOfEachKindOfBreakpoint)
{
    GutterFixture f ("x();");
    auto& code = f.g.code;
    auto* listener = &f.gutter();

    struct Case
    {
        const char* condition;
        bool useCondition;
        const char* log;
        bool breakWhenHit, blinkWhenHit;
        const char* expected;
    };

    // The condition "true" counts as no condition, so no if() is written around the blink and
    // print calls. A real condition wraps those two, blink first, but Console.stop stays outside
    // and takes the condition as its argument. An unused condition makes that argument true. The
    // source line follows last and unchanged, and with nothing to stop, print or blink it is all
    // that is left.
    const Case cases[] = {
        { "true", true, "", true, false, "Console.stop(true); x();" },
        { "true", true, "", false, false, "x();" },
        { "a > 1", true, "", true, false, "Console.stop(a > 1); x();" },
        { "a > 1", false, "", true, false, "Console.stop(true); x();" },
        { "true", true, "v", false, false, "Console.print(v); x();" },
        { "a > 1", true, "v", true, true, "if(a > 1){ Console.blink(); Console.print(v); }Console.stop(a > 1); x();" },
        { "true", true, "", false, true, "Console.blink(); x();" },
    };

    for (const auto& c : cases)
    {
        Breakpoint b (listener, 0, false, code);
        b.condition = c.condition;
        b.useCondition = c.useCondition;
        b.logExpression = c.log;
        b.breakWhenHit = c.breakWhenHit;
        b.blinkWhenHit = c.blinkWhenHit;
        EXPECT_EQ (b.injectedCode ("x();"), c.expected) << c.condition << " / " << c.log;
    }

    // A new breakpoint stops when hit, so only the cleared enabled value keeps Console.stop out
    // here.
    Breakpoint disabled (listener, 0, false, code);
    disabled.enabled = false;
    EXPECT_EQ (disabled.injectedCode ("x();"), "x();");

    GutterFixture scoped ("{\n  y();\n}");
    Breakpoint profiler (&scoped.gutter(), 1, true, scoped.g.code);
    EXPECT_EQ (profiler.injectedCode ("{"), "{.profile(\"Scope @ line 1\");");
    profiler.condition = "n == 2";
    EXPECT_EQ (profiler.injectedCode ("{"), "{.if(n == 2):profile(\"Scope @ line 1\");");
}

TEST (CodeEditorGutter, AConditionOrLogTextThatIsNotOneExpressionInjectsNothingAndThePopupRefusesIt)
{
    GutterFixture f ("x();");
    // Held by a counted pointer, unlike the stack breakpoints in other tests, so that a Ptr taken
    // and dropped elsewhere while the popup is in use cannot delete it.
    Breakpoint::Ptr held (new Breakpoint (&f.gutter(), 0, false, f.g.code));
    auto& b = *held;

    // Each of these would close the injected block and add code of its own.
    for (auto* bad : { "a) { Engine.quit(); } if (true", "a; Console.stop(true)", "", "1 +" })
    {
        // The condition is tried with no log text, so a failure can come only from the condition.
        // The whole injection is dropped then, not just the part that failed.
        b.condition = bad;
        b.logExpression = "";
        EXPECT_TRUE (b.checkExpressions().failed()) << bad;
        EXPECT_EQ (b.injectedCode ("x();"), "x();") << bad;

        b.condition = "true";
        b.logExpression = bad;

        // An empty log text is valid and means that nothing is printed, whereas an empty condition
        // is refused above.
        if (juce::String (bad).isNotEmpty())
        {
            EXPECT_TRUE (b.checkExpressions().failed()) << bad;
            EXPECT_EQ (b.injectedCode ("x();"), "x();") << bad;
        }
    }

    // An unused condition is not pasted, so it does not stop the breakpoint.
    b.logExpression = "";
    b.condition = "a) {";
    b.useCondition = false;
    EXPECT_EQ (b.injectedCode ("x();"), "Console.stop(true); x();");
    b.useCondition = true;

    // The popup keeps the old value and shows why.
    b.condition = "a > 1";
    auto popupComponent = f.gutter().createPopup (b);
    auto* popup = dynamic_cast<GutterComponent::Popup*> (popupComponent.get());
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getWidth(), 300);
    EXPECT_EQ (popup->getHeight(), 178);
    EXPECT_EQ (popup->conditionEditor.getText(), "a > 1");

    // The false keeps setText from sending a change message, so the value can be committed only by
    // the return key handler called next.
    popup->conditionEditor.setText ("a) { evil(); } if (1", false);
    popup->textEditorReturnKeyPressed (popup->conditionEditor);
    EXPECT_EQ (b.condition.toString(), "a > 1");
    EXPECT_TRUE (popup->problem.getText().startsWith ("Line 1, column ")) << popup->problem.getText();

    popup->conditionEditor.setText ("a < 2", false);
    popup->textEditorReturnKeyPressed (popup->conditionEditor);
    EXPECT_EQ (b.condition.toString(), "a < 2");
    EXPECT_TRUE (popup->problem.getText().isEmpty());

    // Pasted into Console.print(...) this would read Console.print(v); Engine.quit(); with every
    // parenthesis matched. Balanced brackets are therefore not enough: the text must parse as a
    // single expression.
    popup->logEditor.setText ("v); Engine.quit(", false);
    popup->textEditorReturnKeyPressed (popup->logEditor);
    EXPECT_TRUE (b.logExpression.toString().isEmpty());
    popup->logEditor.setText ("\"v = \" + v", false);
    popup->textEditorReturnKeyPressed (popup->logEditor);
    EXPECT_EQ (b.logExpression.toString(), "\"v = \" + v");

    // The toggles edit the breakpoint itself.
    popup->useCondition.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) b.useCondition.getValue());
    pumpUntil ([&] { return !popup->conditionEditor.isEnabled(); });
    EXPECT_FALSE (popup->conditionEditor.isEnabled());
}

TEST (CodeEditorGutter, MarkersAreCirclesWithoutAConditionAndDiamondsWithOne)
{
    GutterFixture f ("x();");
    Breakpoint b (&f.gutter(), 0, false, f.g.code);
    EXPECT_FALSE (b.hasCondition());
    EXPECT_TRUE (b.markerPath().contains (0.5f, 0.5f));
    // For shapes that fill the unit square, this point is about 0.46 from the centre, inside a
    // radius of 0.5. Its offsets of 0.35 and 0.3 add up to 0.65, beyond the 0.5 that a diamond
    // reaches. The point (0.5, 0.1) used further down adds up to 0.4 and lies inside the diamond.
    EXPECT_TRUE (b.markerPath().contains (0.15f, 0.2f)) << "inside the circle, outside a diamond";

    b.condition = "a > 1";
    b.useCondition = false;
    EXPECT_TRUE (b.hasCondition()) << "whether or not it is used";
    EXPECT_FALSE (b.markerPath().contains (0.15f, 0.2f));
    EXPECT_TRUE (b.markerPath().contains (0.5f, 0.1f));
}

TEST (CodeEditorGutter, EditingABreakpointTellsTheListenersAndMenuItemsAct)
{
    GutterFixture f ("a();\nb();");
    f.gutter().toggleBreakpoint (1);
    auto* b = f.gutter().breakpointAt (1);
    ASSERT_NE (b, nullptr);
    // Read after the toggle, so that the toggle's own notification is not counted as the edit's.
    const auto before = f.listener.calls;
    b->breakWhenHit = false;
    pumpUntil ([&] { return f.listener.calls > before; });
    EXPECT_EQ (f.listener.calls, before + 1) << "value changes arrive later, on the message thread";

    auto menu = f.gutter().createBreakpointMenu (1);
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add (it.getItem().text);

    EXPECT_EQ (texts.joinIntoString ("|"),
               "Disable Breakpoint|Edit breakpoint|Show injected code|Delete all "
               "breakpoints|Recompile when breakpoints change|Create profiling breakpoints");

    // The first argument is the item's id, not its place in the menu: 3 deletes all breakpoints
    // although that text comes fourth.
    f.gutter().performBreakpointMenuItem (1, 1);
    EXPECT_FALSE ((bool) b->enabled.getValue());
    f.gutter().performBreakpointMenuItem (6, 1);
    EXPECT_TRUE (f.gutter().createProfilers);
    // Comes last because b is a plain pointer to a breakpoint that the gutter drops here; it must
    // not be used afterwards.
    f.gutter().performBreakpointMenuItem (3, 1);
    EXPECT_TRUE (f.gutter().getBreakpoints().isEmpty());
}

TEST (CodeEditorGutter, ABreakpointFollowsItsLineThroughEdits)
{
    GutterFixture f ("a();\nb();");
    f.gutter().toggleBreakpoint (1);
    f.g.code.insertText (0, "x();\ny();\n");
    EXPECT_EQ (f.gutter().getBreakpoints()[0]->line(), 3);

    f.gutter().setCurrentBreakLine (4);
    f.g.code.insertText (0, "z();\n");
    EXPECT_EQ (f.gutter().getCurrentBreakLine(), 5);
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

TEST (CodeEditorGutter, ABreakpointThatOutlivesItsGutterNoLongerCallsIt)
{
    juce::CodeDocument code;
    code.replaceAllContent ("a();\nb();");
    // Declared outside the block, so this reference keeps the breakpoint alive once the editor and
    // its gutter are gone. The code document is declared earlier still and outlasts both, so the
    // breakpoint's position stays usable.
    GutterComponent::Breakpoint::Ptr kept;

    {
        mcl::TextDocument doc (code);
        mcl::TextEditor editor (doc);
        editor.getGutter().toggleBreakpoint (1);
        kept = editor.getGutter().breakpointAt (1);
    }

    // A listener of the same value is told in the same delivery as the gutter would be.
    struct Told final : juce::Value::Listener
    {
        void valueChanged (juce::Value&) override { told = true; }
        bool told = false;
    } told;

    kept->condition.addListener (&told);
    kept->condition = "x > 1";
    // Waiting for the delivery matters: until it has run, a leftover call into the destroyed
    // gutter would not have shown itself.
    EXPECT_TRUE (pumpUntil ([&] { return told.told; }));
    // The local listener is destroyed before the breakpoint, so it has to be taken off the value
    // first.
    kept->condition.removeListener (&told);
    EXPECT_EQ (kept->line(), 1);
}

} // namespace
} // namespace vezu::test
