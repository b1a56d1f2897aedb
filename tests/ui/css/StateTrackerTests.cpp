// State changes of painted components starting, choosing and retargeting transitions, and
// registered widgets following their sheets.

#include "ui/css/CSSRootComponent.h"
#include "ui/css/Parser.h"

#include "SheetsOfValues.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

// Plays the part of painting: a component is recorded with a sheet and a state, and the tests look
// at which animation items or widget settings follow. The root owns the tracker and the animator,
// and its stopped timer leaves progress to the tests. A first recording just sets the starting
// state, so a transition needs a second one with a different state. Widget tests either register
// the widget and go through the tracker, or apply a sheet to it directly. Rules for scrollbars and
// selections come from the root's css, which therefore has to be set before styling.
struct StateTrackerRoot : juce::Component, CSSRootComponent
{
    StateTrackerRoot()
    {
        animator.stopTimer();
        addAndMakeVisible (child);
        setSize (100, 100);
        child.setBounds (0, 0, 50, 50);
    }

    /** Records the state the child is painted with, as painting code does. */
    void paintChild (const StyleSheet::Ptr& sheet, int state)
    {
        // The child is made the current component before the check, and the scope ends with this
        // call, so nothing stays current between two paints.
        const CurrentComponentInfo info (&child);
        const ScopedCurrentComponent scope (info);
        stateTracker.checkChanges (info, sheet, state);
    }

    juce::Component child;
};

// Marks the transition active, which sets it apart from the default Transition {} the tables use
// for "no transition".
Transition transition (double duration, double delay = 0.0)
{
    Transition t;
    t.active = true;
    t.duration = duration;
    t.delay = delay;
    return t;
}

// Makes a sheet with one width property whose transition belongs to the hover value alone. A null
// plain text leaves the plain state without a value, while a null hover text still stores an empty
// value that carries the transition. The sheet is tied to this root's animator, so it should be
// painted with the same root.
StyleSheet::Ptr makeSheet (StateTrackerRoot& root, const char* plain, const char* hover, const Transition& onHover)
{
    StyleSheet::Ptr s = new StyleSheet ("div");
    Property p ("width");

    if (plain != nullptr)
        p.setValue (0, { PropertyType::Positioning, plain });

    PropertyValue h (PropertyType::Positioning, hover != nullptr ? hover : "");
    h.transition = onHover;
    p.setValue (Hover, h);
    s->getProperties (PseudoElementType::None).push_back (p);
    s->setAnimator (&root.animator);
    return s;
}

TEST (CssStateTracker, OnlyAChangeOfASetValueWithATransitionStartsOne)
{
    struct Case
    {
        const char *plain, *hover;
        Transition t;
        size_t items;
    };

    // Equal texts start nothing, nor does a value that is unset or empty on both sides. "default"
    // counts as a different value. A duration of 0 with a delay of 0.2 still makes an item, since
    // the delay has to run.
    const Case cases[] = {
        { "10px", "20px", transition (0.5), 1 },
        { "10px", "10px", transition (0.5), 0 },
        { nullptr, nullptr, transition (0.5), 0 },
        { "10px", "default", transition (0.5), 1 },
        { "10px", "20px", {}, 0 },
        { "10px", "20px", transition (0.0, 0.2), 1 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        StateTrackerRoot root;
        auto sheet = makeSheet (root, cases[i].plain, cases[i].hover, cases[i].t);
        // Hover comes first to show that even a state with a transition starts nothing when there
        // is no earlier state to leave.
        root.paintChild (sheet, Hover);
        EXPECT_TRUE (root.animator.items.isEmpty()) << "the first recording starts nothing, case " << i;
        root.paintChild (sheet, 0);
        // Going back to plain may already have started an item under the hover value's transition.
        // This change then turns that item round, so the count stays at one.
        root.paintChild (sheet, Hover);
        EXPECT_EQ ((size_t) root.animator.items.size(), cases[i].items) << "case " << i;
    }
}

TEST (CssStateTracker, TheTransitionOfTheNewStateWinsThenTheOldThenThePlainOnes)
{
    StateTrackerRoot root;
    auto sheet = makeSheet (root, "10px", "20px", transition (0.5));
    root.paintChild (sheet, 0);
    root.paintChild (sheet, Hover);
    ASSERT_EQ (root.animator.items.size(), 1);

    auto* item = root.animator.items[0];
    EXPECT_DOUBLE_EQ (item->transition.duration, 0.5);
    EXPECT_EQ (item->startKey, PropertyKey ("width", 0));
    EXPECT_EQ (item->endKey, PropertyKey ("width", Hover));
    // The item remembers which component it runs for, as one sheet can style several.
    EXPECT_EQ (item->target.component.getComponent(), &root.child);

    StateTrackerRoot other;
    auto slotDefault = makeSheet (other, "10px", "20px", {});
    // The values here have no active transition, so the default of slot 0 is the one left to use.
    // Its 0.25 differs from the 0.5 above, which shows where the duration came from.
    slotDefault->defaultTransitions[0] = transition (0.25);
    other.paintChild (slotDefault, 0);
    other.paintChild (slotDefault, Hover);
    ASSERT_EQ (other.animator.items.size(), 1);
    EXPECT_DOUBLE_EQ (other.animator.items[0]->transition.duration, 0.25) << "the slot's transition for all";

    const auto& states = other.stateTracker.getStates();
    // Two recordings of the same component share one entry, which holds the latest state.
    ASSERT_EQ (states.size(), 1u);
    EXPECT_EQ (states[0].state, Hover);
}

TEST (CssStateTracker, LeavingHalfwayRetargetsTheRunningItemFromWhereItIs)
{
    StateTrackerRoot root;
    auto sheet = makeSheet (root, "10px", "20px", transition (1.0));
    root.paintChild (sheet, 0);
    root.paintChild (sheet, Hover);
    ASSERT_EQ (root.animator.items.size(), 1);
    // The timer is stopped, so halfway is set by hand: the width now stands between 10px and 20px,
    // at 15px.
    root.animator.items[0]->progress = 0.5;

    root.paintChild (sheet, 0);
    ASSERT_EQ (root.animator.items.size(), 1) << "no second item";

    auto* item = root.animator.items[0];
    // The new start is kept as both old ends and the progress between them, as no area is known
    // yet to turn the texts into pixels.
    EXPECT_EQ (item->startText, "10px~20px~0.500");
    // Progress begins again at 0 because the way back is a new run from the blended start.
    EXPECT_DOUBLE_EQ (item->progress, 0.0);
    EXPECT_EQ (item->endKey.state, 0);
    EXPECT_DOUBLE_EQ (item->transition.duration, 1.0) << "the hover value's transition, from the old state";

    // Painted halfway back: from 15px (the blend reached) towards 10px.
    item->progress = 0.5;
    // The item runs for the child, so the child must be current for the sheet to blend its value.
    const CSSRootComponent::ScopedCurrentComponent scope{ CurrentComponentInfo (&root.child) };
    // The saved start resolves to 15; half of the way from there to 10 is 12.5.
    EXPECT_FLOAT_EQ (sheet->getPixelValue ({ 0, 0, 100, 100 }, { "width", 0 }), 12.5f);
    // Reading the value replaces the saved triple with the resolved number, so this check has to
    // follow the read above.
    EXPECT_EQ (item->startText, "15");
}

TEST (CssStateTracker, RegisteredWidgetsFollowTheirSheet)
{
    StateTrackerRoot root;
    juce::ListBox list;
    root.addAndMakeVisible (list);
    list.setBounds (0, 0, 100, 100);

    StyleSheet::Ptr sheet = new StyleSheet ("div");
    Property size ("font-size");
    size.setValue (0, { PropertyType::Font, "30px" });
    size.setValue (Hover, { PropertyType::Font, "40px" });
    sheet->getProperties (PseudoElementType::None).push_back (size);

    root.stateTracker.registerComponentToUpdate (&list);
    // Registered twice on purpose; the checks below must hold all the same.
    root.stateTracker.registerComponentToUpdate (&list);

    const CurrentComponentInfo info (&list);
    root.stateTracker.checkChanges (info, sheet, 0);
    // The row height is the height of an "M" in the sheet's plain font, cut to whole pixels.
    EXPECT_EQ (list.getRowHeight(), (int) sheet->getLocalBoundsFromText ("M", 0).getHeight());

    const auto plainHeight = list.getRowHeight();
    root.stateTracker.checkChanges (info, sheet, 0);
    EXPECT_EQ (list.getRowHeight(), plainHeight);

    // Widgets take the plain sheet values; a state change applies them again.
    list.setRowHeight (3);
    root.stateTracker.checkChanges (info, sheet, Hover);
    // The hover font is 40px, yet the height of the 30px font returns: the change of state
    // triggers the update but does not choose the values.
    EXPECT_EQ (list.getRowHeight(), plainHeight);

    // Recorded again in the same state, a widget is left alone, unless it was marked dirty.
    list.setRowHeight (3);
    root.stateTracker.checkChanges (info, sheet, Hover);
    EXPECT_EQ (list.getRowHeight(), 3);
    root.stateTracker.markDirty (list);
    root.stateTracker.checkChanges (info, sheet, Hover);
    EXPECT_EQ (list.getRowHeight(), plainHeight);

    juce::TextEditor editor;
    root.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 100, 30);
    const auto editorSheet = plainSheetWith ({ { "color", "0xFFFF0000" },
                                               { "padding-left", "7px" },
                                               { "caret-color", "0xFF00FF00" },
                                               { "text-align", "right" } },
                                             "input");

    // Eight-digit colours put the alpha first here: #ff0000ff is opaque blue and #ff00ff00 opaque
    // green, as the checks below expect. The rule lives in the root's css and not in the editor's
    // own sheet.
    Parser parser ("::selection { color: #ff0000ff; background: #ff00ff00; }");
    ASSERT_TRUE (parser.parse().wasOk());
    root.css = parser.getCSSValues();

    root.stateTracker.registerComponentToUpdate (&editor);
    root.stateTracker.checkChanges (CurrentComponentInfo (&editor), editorSheet, 0);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colours::red);
    EXPECT_EQ (editor.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xFF00FF00));
    // The padding of 7px shows up in the border, and the indent is set to 0 so that it is not
    // added a second time.
    EXPECT_EQ (editor.getLeftIndent(), 0);
    EXPECT_EQ (editor.getBorder().getLeft(), 7);
    EXPECT_TRUE (editor.getJustificationType().testFlags (juce::Justification::right));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightedTextColourId), juce::Colours::blue);
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xFF00FF00));
}

TEST (CssStateTracker, ATextEditorTakesMarginAndPaddingOnceAndThePlainFont)
{
    // Margin and padding act through the border alone; the font is the plain state's, whatever
    // state the editor is styled with.
    const struct
    {
        const char *margin, *padding;
        int state;
        // Margin and padding added and cut to whole pixels: 2px and 3px give 5, and 1.4px with 0px
        // gives 1.
        int border;
        float fontHeight;
    } cases[] = {
        { "2px", "3px", 0, 5, 20.0f },
        { "0px", "7px", Hover, 7, 20.0f },
        { "1.4px", "0px", 0, 1, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.margin) + " " + c.padding + " state " + juce::String (c.state));
        juce::TextEditor editor;
        editor.setBounds (0, 0, 100, 40);
        // Starts with indents that are not 0, so the zeros checked below must come from the
        // styling.
        editor.setIndents (4, 4);
        editor.setText ("abc");
        // Red is there to be replaced: styling has to turn this colour transparent.
        editor.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);

        std::vector<std::pair<juce::String, juce::String>> sides;

        // All four sides get the same values, so the result can be compared with a uniform
        // BorderSize.
        for (auto* side : { "-left", "-top", "-right", "-bottom" })
        {
            sides.emplace_back (juce::String ("margin") + side, c.margin);
            sides.emplace_back (juce::String ("padding") + side, c.padding);
        }

        StyleSheet::Ptr sheet = plainSheetWith (sides, "input");
        Property size ("font-size");
        size.setValue (0, { PropertyType::Font, "20px" });
        // A larger hover font that must not be taken, even in the row styled with Hover.
        size.setValue (Hover, { PropertyType::Font, "35px" });
        sheet->getProperties (PseudoElementType::None).push_back (size);

        // Called without the tracker and with a null root, so the result rests on the sheet alone.
        StyleSheet::applyStyleToJuceComponent (sheet, nullptr, editor, c.state);

        EXPECT_EQ (editor.getBorder(), juce::BorderSize<int> (c.border));
        EXPECT_EQ (editor.getLeftIndent(), 0);
        EXPECT_EQ (editor.getTopIndent(), 0);
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), c.fontHeight);
        EXPECT_EQ (editor.findColour (juce::PopupMenu::backgroundColourId), juce::Colours::transparentBlack);
    }
}

TEST (CssStateTracker, AListBoxTakesWholePixelsOfItsSheet)
{
    // The thickness of an untouched list box, expected wherever no scrollbar width is given or
    // there is no root to give one.
    const auto kept = juce::ListBox().getViewport()->getScrollBarThickness();

    const struct
    {
        const char* paddingTop;
        const char* rootSheet; // null for a list box without a root
        // Font height plus top padding, cut down and not rounded: 20 and 4.9 give 24. It never
        // falls below 1, so 20 and -30 give 1 and not -10.
        int rowHeight;
        // The width from the root's scrollbar rule, cut the same way: 8.6 gives 8 and 1.9 gives 1.
        int scrollBarThickness;
    } cases[] = {
        { "4.9px", "scrollbar { width: 8.6px; }", 24, 8 },     { "4.4px", "scrollbar { width: 8px; }", 24, 8 },
        { "5px", "scrollbar { background: red; }", 25, kept }, { "4.9px", nullptr, 24, kept },
        { "-30px", "scrollbar { width: 1.9px; }", 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.paddingTop) + " " + (c.rootSheet != nullptr ? c.rootSheet : "no root"));
        StateTrackerRoot root;
        juce::ListBox list;
        root.addAndMakeVisible (list);

        if (c.rootSheet != nullptr)
        {
            Parser parser (c.rootSheet);
            ASSERT_TRUE (parser.parse().wasOk());
            // Must be in place before the sheet is applied, because the scrollbar width is looked
            // up through the root.
            root.css = parser.getCSSValues();
        }

        const auto sheet = plainSheetWith ({ { "font-size", "20px" }, { "padding-top", c.paddingTop } });

        StyleSheet::applyStyleToJuceComponent (sheet, c.rootSheet != nullptr ? &root : nullptr, list, 0);
        EXPECT_EQ (list.getRowHeight(), c.rowHeight);
        EXPECT_EQ (list.getViewport()->getScrollBarThickness(), c.scrollBarThickness);
    }
}

TEST (CssStateTracker, ClearingAComponentsStateResetsAllItsEntriesAndNoOthers)
{
    StateTrackerRoot root;
    juce::Component other;
    root.addAndMakeVisible (other);

    auto& tracker = root.stateTracker;
    tracker.updateState (CurrentComponentInfo (&root.child), Hover);
    // The second argument gives the same component an entry of its own, so the child now has two.
    tracker.updateState (CurrentComponentInfo (&root.child, 2), Hover);
    tracker.updateState (CurrentComponentInfo (&other), Hover);

    tracker.clearComponentState (root.child);

    // Clearing puts the entries back to state 0 and does not remove them, so getEntry still finds
    // one to read.
    EXPECT_EQ (tracker.getEntry (CurrentComponentInfo (&root.child))->state, 0);
    EXPECT_EQ (tracker.getEntry (CurrentComponentInfo (&root.child, 2))->state, 0);
    EXPECT_EQ (tracker.getEntry (CurrentComponentInfo (&other))->state, (int) Hover);

    // Painted plain again after the reset: no change, so no transition starts.
    root.paintChild (makeSheet (root, "10", "20", transition (1.0)), 0);
    // Had the entry stayed at Hover, this paint would have been a change from hover to plain and
    // would have started the hover value's transition.
    EXPECT_TRUE (root.animator.items.isEmpty());
}

} // namespace
} // namespace vezu::test
