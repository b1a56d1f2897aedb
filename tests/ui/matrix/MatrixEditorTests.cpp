// The modulation matrix editors on a test container: the rows they show for its connections,
// the search filter, gestures written back into the matrix data (and undone), intensity
// sliders and headers, and one reference image per editor.

#include "MatrixTestFixture.h"
#include "support/ScriptedInterface.h"
#include "support/ReferenceImages.h"
#include "ui/css/Parser.h"
#include "runtime/gui/PathFactory.h"

namespace vezu::test
{
namespace
{

// Table matrix ------------------------------------------------------------------------------------

TEST_F (MatrixEditorFixture, TheTableMatrixShowsARowPerConnectionAndFollowsTheData)
{
    connect ("Cutoff", 0, 0.5);
    // The last argument is the mode: 2 shows as "Bipolar" below, while the default shows as
    // "Scale".
    connect ("Gain", 2, -0.25, 2);
    // Source -1 means no source. The tree is kept so that this connection can be removed later.
    auto unassigned = connect ("Cutoff", -1, 0.0);

    MatrixContent m (mc.controller(), {});
    m.setSize (900, 300);
    // Rows are built while messages are pumped and not in the constructor, so each check of the
    // row count has to wait.
    ASSERT_TRUE (pumpUntil ([&m] { return m.getNumRows() == 3; }));
    // The boxes and sliders inside the rows may be filled after the rows exist; this lets pending
    // updates arrive before the texts are read.
    pumpUntil ([] { return false; }, 30);

    auto& first = *m.getRow (0);
    EXPECT_EQ (first.getSourceBox().getText(), "LFO 1");
    EXPECT_EQ (first.getTargetBox().getText(), ""); // no such target is known: nothing selected
    EXPECT_EQ (first.getModeBox().getText(), "Scale");
    EXPECT_DOUBLE_EQ (first.getIntensitySlider().getValue(), 0.5);
    // "Scale" runs from 0 to 1, whereas the bipolar row below starts at -1 and so has room for its
    // -0.25.
    EXPECT_EQ (first.getIntensitySlider().getMinimum(), 0.0);
    EXPECT_TRUE (first.getTargetBox().isEnabled());

    auto& second = *m.getRow (1);
    EXPECT_EQ (second.getModeBox().getText(), "Bipolar");
    EXPECT_EQ (second.getIntensitySlider().getMinimum(), -1.0);
    EXPECT_EQ (classesOf (second.getIntensitySlider()), "slider bipolar");
    EXPECT_EQ (second.getPlotter().getDisplayRange(), juce::Range<float> (-1.0f, 1.0f));
    EXPECT_FALSE (second.getAuxSlider().isEnabled()) << "no aux source";
    // The manual state is what a style sheet sees as ":empty", so a slider without a connection
    // can be styled by it.
    EXPECT_EQ (second.getAuxSlider().getManualState(), (int) simple_css::Empty);

    // A connection without a source: the slider is off and the aux box hidden.
    auto& third = *m.getRow (2);
    EXPECT_FALSE (third.getIntensitySlider().isEnabled());
    EXPECT_FALSE (third.getAuxBox().isVisible());

    // Added and removed elsewhere.
    connect ("Pitch", 1, 1.0);
    ASSERT_TRUE (pumpUntil ([&m] { return m.getNumRows() == 4; }));
    matrix.removeChild (unassigned, nullptr);
    ASSERT_TRUE (pumpUntil ([&m] { return m.getNumRows() == 3; }));
    // The removed row was at index 2, so "Pitch", added as the fourth, moves up into its place.
    EXPECT_EQ (m.getRow (2)->getTargetId(), "Pitch");

    // Rows are laid out below the search bar and the header.
    EXPECT_EQ (m.getSearchBar().getHeight(), 32);
    // Rows are 58 high and placed within their holder: row 1 starts at 58, and three rows make the
    // holder 174 high.
    EXPECT_EQ (m.getRow (1)->getY(), 58);
    EXPECT_EQ (m.getRowHolder().getHeight(), 3 * 58);
}

TEST_F (MatrixEditorFixture, EditsInATableRowGoIntoTheDataThroughTheUndoManager)
{
    auto c = connect ("Cutoff", 0, 0.5);
    connect ("Gain", 1, 0.25);

    // The second argument limits the editor to one target, so only one of the two connections gets
    // a row.
    MatrixContent m (mc.controller(), "Cutoff");
    ASSERT_TRUE (pumpUntil ([&m] { return m.getNumRows() == 1; }));
    auto& row = *m.getRow (0);
    // Waits until the boxes are filled, since the gestures below pick items by index.
    pumpUntil ([&row] { return row.getSourceBox().getText() == "LFO 1"; });

    EXPECT_FALSE (row.getTargetBox().isEnabled()) << "a filtered editor keeps its target";

    struct Gesture
    {
        const char* name;
        std::function<void()> perform;
        // The property of the connection that the gesture has to write, and the value it must hold
        // afterwards.
        juce::Identifier id;
        juce::var expected;
    };

    // Item 0 of the source and aux boxes stands for no connection, so an item index is one above
    // the source index: item 3 writes source 2, item 2 writes aux source 1.
    const Gesture gestures[] = {
        { "intensity", [&] { row.getIntensitySlider().setValue (0.75, juce::sendNotificationSync); },
          MatrixIds::Intensity, 0.75 },
        { "mode", [&] { row.getModeBox().setSelectedItemIndex (1, juce::sendNotificationSync); }, MatrixIds::Mode, 1 },
        { "source", [&] { row.getSourceBox().setSelectedItemIndex (3, juce::sendNotificationSync); },
          MatrixIds::SourceIndex, 2 },
        { "inverted", [&] { row.getInvertButton().setToggleState (true, juce::sendNotificationSync); },
          MatrixIds::Inverted, true },
        { "aux source", [&] { row.getAuxBox().setSelectedItemIndex (2, juce::sendNotificationSync); },
          MatrixIds::AuxIndex, 1 },
    };

    // The property is read straight after the gesture without pumping: a synchronous notification
    // must have written it by then.
    for (const auto& g : gestures)
    {
        // Without a new transaction the undo below would also take back the gestures before this
        // one.
        um().beginNewTransaction();
        const auto before = c[g.id];
        g.perform();
        EXPECT_EQ (c[g.id], g.expected) << g.name;
        ASSERT_TRUE (um().undo()) << g.name;
        EXPECT_EQ (c[g.id], before) << g.name << " undone";
        // Redo leaves the gesture applied, so the changes add up. That is why the connection later
        // reads "Cutoff:2:0.75" and not "Cutoff:0:0.50".
        ASSERT_TRUE (um().redo());
    }

    // "No connection" as source removes the connection and its row; undo brings both back.
    um().beginNewTransaction();
    // The data changes at once, the row disappears only while messages are pumped. The row
    // reference is not used after this, because the undo may bring a new row object.
    row.getSourceBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (describeMatrix(), "Gain:1:0.25");
    ASSERT_TRUE (pumpUntil ([&m] { return m.getNumRows() == 0; }));

    ASSERT_TRUE (um().undo());
    // The connection returns to its old place before "Gain" with its edited source and intensity,
    // not merely as a new entry at the end.
    EXPECT_EQ (describeMatrix(), "Cutoff:2:0.75 Gain:1:0.25");
    ASSERT_TRUE (pumpUntil ([&m] { return m.getNumRows() == 1; }));
}

TEST_F (MatrixEditorFixture, TheSearchFiltersRowsByTargetOrSourceInEitherCase)
{
    connect ("Cutoff", 0, 0.5);
    connect ("Gain", 1, 0.5);
    connect ("Pitch", 2, 0.5);

    MatrixContent m (mc.controller(), {});
    m.setSize (900, 300);
    // A search by source compares names, so the test waits until the last row shows its source
    // before it types.
    ASSERT_TRUE (
        pumpUntil ([&m] { return m.getNumRows() == 3 && m.getRow (2)->getSourceBox().getText() == "Random"; }));

    const struct
    {
        const char* term;
        // The rows still shown, each as target/source.
        juce::StringArray visible;
    } cases[] = {
        { "CUT", { "Cutoff/LFO 1" } },           { "cut", { "Cutoff/LFO 1" } },
        { "random", { "Pitch/Random" } }, // a source name matches too
        { "i", { "Gain/Env", "Pitch/Random" } }, { "", { "Cutoff/LFO 1", "Gain/Env", "Pitch/Random" } },
    };

    // Each term replaces the one before. "i" finds "Gain" and "Pitch" by their targets but not
    // "Cutoff" with "LFO 1", and the empty term brings back all three.
    for (const auto& c : cases)
    {
        typeSearch (m, c.term);
        EXPECT_EQ (visibleTargets (m), c.visible) << c.term;
    }

    // The clear button empties the search and shows every row.
    typeSearch (m, "gain");
    EXPECT_TRUE (m.getSearchBar().getClearButton().isVisible());
    m.getSearchBar().getClearButton().triggerClick();
    // The click arrives through the message loop; the button hiding itself is the sign that the
    // search was emptied.
    pumpUntil ([&m] { return !m.getSearchBar().getClearButton().isVisible(); });
    EXPECT_EQ (m.getSearchBar().getText(), "");
    EXPECT_EQ (visibleTargets (m).size(), 3);
}

// Slider matrix -----------------------------------------------------------------------------------

TEST_F (MatrixEditorFixture, SliderMatrixGesturesCreateChangeAndRemoveConnections)
{
    // A connection of another target, which must stay untouched through all the steps below.
    connect ("Gain", 1, 0.3);

    SliderMatrix m (mc.controller(), "Cutoff");
    m.setSize (600, 200);
    ASSERT_EQ (m.getNumRows(), 1);
    auto& row = *m.getRow (0);
    // A row has one slider per modulator, whether or not a connection exists for it.
    ASSERT_EQ (row.getNumSliders(), 3);
    EXPECT_EQ (row.getSlider (0)->getName(), "LFO 1");
    EXPECT_EQ (row.getSlider (1)->getManualState(), (int) simple_css::Empty) << "Gain's connection is not this row's";

    struct Step
    {
        const char* name;
        std::function<void()> perform;
        const char* matrixAfter;
    };

    auto* lfo = row.getSlider (0);

    // The steps share one slider and run in order. Reaching 0 is not enough to remove a
    // connection: the removal belongs to the end of the drag, so a drag can pass through 0 without
    // losing it.
    const Step steps[] = {
        { "moved from 0 creates one connection", [&] { lfo->setValue (0.5, juce::sendNotificationSync); },
          "Gain:1:0.30 Cutoff:0:0.50" },
        { "moved again changes only the intensity", [&] { lfo->setValue (0.8, juce::sendNotificationSync); },
          "Gain:1:0.30 Cutoff:0:0.80" },
        { "released elsewhere keeps it", [&] { row.sliderDragEnded (lfo); }, "Gain:1:0.30 Cutoff:0:0.80" },
        { "released at 0 removes it",
          [&]
          {
              lfo->setValue (0.0, juce::sendNotificationSync);
              row.sliderDragEnded (lfo);
          },
          "Gain:1:0.30" },
    };

    for (const auto& s : steps)
    {
        // The move to 0 and the removal on release fall into one transaction, so the single undo
        // after the loop restores the intensity 0.80 and not a connection at 0.
        um().beginNewTransaction();
        s.perform();
        EXPECT_EQ (describeMatrix(), s.matrixAfter) << s.name;
    }

    // Everything went through the undo manager.
    ASSERT_TRUE (um().undo());
    EXPECT_EQ (describeMatrix(), "Gain:1:0.30 Cutoff:0:0.80");
    // Undoes until nothing is left. "Gain" survives because the fixture's connect() does not go
    // through this undo manager.
    while (um().undo())
    {
    }
    EXPECT_EQ (describeMatrix(), "Gain:1:0.30");
}

TEST_F (MatrixEditorFixture, TheSliderMatrixModeMenuAndOutsideChangesReachTheSliders)
{
    auto c = connect ("Cutoff", 1, 0.4);

    SliderMatrix m (mc.controller(), "Cutoff");
    auto& row = *m.getRow (0);
    auto* env = row.getSlider (1);
    // State 0 is the opposite of Empty: the slider has found its connection.
    ASSERT_TRUE (pumpUntil ([env] { return env->getManualState() == 0; }));
    EXPECT_DOUBLE_EQ (env->getValue(), 0.4);
    EXPECT_EQ (env->getMinimum(), 0.0) << "Scale runs from 0";

    // The menu: "Bipolar" writes mode 2, "Invert" toggles; an unconnected slider has none.
    row.performMenuResult (1, 4);
    // The first argument of performMenuResult() is the slider's column, the second the chosen menu
    // item. The data is written at once, while the slider's range and class follow with the next
    // messages.
    EXPECT_EQ ((int) c[MatrixIds::Mode], 2);
    ASSERT_TRUE (pumpUntil ([env] { return env->getMinimum() == -1.0; }));
    EXPECT_EQ (classesOf (*env), "slider bipolar");
    row.performMenuResult (1, 1);
    EXPECT_TRUE ((bool) c[MatrixIds::Inverted]);
    row.performMenuResult (0, 1);
    // Column 0 has no connection, so the menu result must neither create one nor touch the one of
    // column 1.
    EXPECT_EQ (matrix.getNumChildren(), 1);

    // Set elsewhere: the intensity follows; a removal elsewhere turns the slider inactive.
    c.setProperty (MatrixIds::Intensity, -0.5, nullptr);
    // -0.5 is reachable only because the mode was switched to bipolar above; in "Scale" the range
    // starts at 0.
    ASSERT_TRUE (pumpUntil ([env] { return env->getValue() == -0.5; }));
    // The removal happens inside this call: the child count is checked without pumping. Only the
    // slider needs the message loop to notice.
    c.setProperty (MatrixIds::SourceIndex, -1, nullptr);
    EXPECT_EQ (matrix.getNumChildren(), 0) << "the container removes a connection without a source";
    ASSERT_TRUE (pumpUntil ([env] { return env->getManualState() == (int) simple_css::Empty; }));
    EXPECT_EQ (env->getValue(), 0.0);
}

TEST_F (MatrixEditorFixture, ASliderMatrixRowHiddenByASearchShowsAgainWhenASourceMatches)
{
    SliderMatrix m (mc.controller(), "Cutoff");
    m.setSize (600, 200);
    auto& row = *m.getRow (0);

    // Matches neither the target "Cutoff" nor one of the three source names.
    typeSearch (m, "zzz");
    EXPECT_FALSE (row.isVisible());

    // "Env" matches one column: the row comes back with that column only.
    typeSearch (m, "ENV");
    EXPECT_TRUE (row.isVisible());
    EXPECT_FALSE (row.getSlider (0)->isVisible());
    EXPECT_TRUE (row.getSlider (1)->isVisible());
    EXPECT_FALSE (row.getSlider (2)->isVisible());

    // The empty search must restore the columns as well as the row, since the search before it hid
    // two of them.
    typeSearch (m, "");
    EXPECT_TRUE (row.isVisible());

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (row.getSlider (i)->isVisible()) << i;
}

/** An interface script whose knobs are the matrix targets "pan" (-100 ... 100, pan mode) and
    "Cutoff". */
struct ScriptTargetFixture : public MatrixEditorFixture
{
    // The script has to be in the chain and compiled before a test creates its editors, as these
    // look up their targets in the interface.
    ScriptTargetFixture()
    {
        script = new JavascriptMidiProcessor (mc.controller(), "Interface");
        script->setFrontInterface (true);
        mc.root().getMidiProcessorChain()->getHandler()->add (script, nullptr);

        compileScript (*script,
                       "Content.makeFrontInterface(600, 400);\n"
                       "const var k = Content.addKnob(\"Knob\", 0, 0);\n"
                       "k.set(\"mode\", \"Pan\"); k.set(\"min\", -100); k.set(\"max\", 100);\n"
                       "k.set(\"matrixTargetId\", \"pan\");\n"
                       "const var c = Content.addKnob(\"CutoffKnob\", 0, 0); c.set(\"matrixTargetId\", \"Cutoff\");");
    }

    // Set once in the constructor and added to the chain there; the fixture does not delete it.
    JavascriptMidiProcessor* script = nullptr;
};

TEST_F (ScriptTargetFixture, RowsShowIntensitiesInTheUnitsOfTheirScriptSliderTarget)
{
    // Bipolar, so that the text carries the "+-" in front of the value.
    connect ("pan", 0, 0.5, 2);

    MatrixContent table (mc.controller(), {});
    ASSERT_TRUE (pumpUntil ([&table] { return table.getNumRows() == 1; }));
    auto& row = *table.getRow (0);
    // The target box shows a name here because the interface has a knob with this target id; in
    // the plain fixture the same box stays empty.
    ASSERT_TRUE (pumpUntil ([&row] { return row.getTargetBox().getText() == "pan"; }));
    EXPECT_EQ (row.getTargetBox().getNumItems(), 3) << "No connection, Cutoff, pan";
    EXPECT_EQ (row.getTargetBox().getItemText (0), "No connection");
    ASSERT_GT (row.getNumTextConverters(), 0);
    // Half the intensity covers half the way from the centre 0 to 100, which the pan mode writes
    // as "50R". An intensity of 0 shows a word and no number.
    EXPECT_EQ (row.getIntensitySlider().getTextFromValue (0.5), "+-50R");
    EXPECT_EQ (row.getIntensitySlider().getTextFromValue (0.0), "Inactive");

    // The slider matrix has a row per target of the interface.
    SliderMatrix sliders (mc.controller(), {});
    // Targets get a row even without a connection, and "Cutoff" comes first although its knob is
    // created last.
    ASSERT_EQ (sliders.getNumRows(), 2);
    EXPECT_EQ (sliders.getRow (0)->getTargetId(), "Cutoff");
    auto& pan = *sliders.getRow (1);
    EXPECT_EQ (pan.getTargetId(), "pan");
    EXPECT_DOUBLE_EQ (pan.getSlider (0)->getValue(), 0.5);
    EXPECT_EQ (pan.getSlider (0)->getTextFromValue (0.5), "+-50R");
}

TEST_F (ScriptTargetFixture, SliderMatrixRowsHiddenByASearchShowAgainWhenASourceMatches)
{
    SliderMatrix m (mc.controller(), {});
    m.setSize (600, 200);
    ASSERT_EQ (m.getNumRows(), 2);

    // A match on the target decides between rows: only the one for "pan" stays.
    typeSearch (m, "PAN");
    EXPECT_FALSE (m.getRow (0)->isVisible());
    EXPECT_TRUE (m.getRow (1)->isVisible());

    // Hiding both rows first makes sure that the next search has to show them again and does not
    // find them still visible.
    typeSearch (m, "zzz");
    EXPECT_FALSE (m.getRow (0)->isVisible());
    EXPECT_FALSE (m.getRow (1)->isVisible());

    // A source name: every row shows again, with only that column.
    typeSearch (m, "env");

    // A match on a source decides between columns and applies to each row alike.
    for (int r = 0; r < 2; ++r)
    {
        auto& row = *m.getRow (r);
        EXPECT_TRUE (row.isVisible()) << r;
        EXPECT_FALSE (row.getSlider (0)->isVisible());
        EXPECT_TRUE (row.getSlider (1)->isVisible());
    }

    typeSearch (m, "");
    EXPECT_TRUE (m.getRow (0)->isVisible());
    EXPECT_TRUE (m.getRow (0)->getSlider (0)->isVisible());
}

TEST (MatrixEditorsWithoutContainer, ShowNoRowsAndTheEmptyState)
{
    // A bare host in place of the fixture, so there is no container to read modulators or
    // connections from.
    RootChainHost mc;

    SliderMatrix sliders (mc.controller(), {});
    sliders.setSize (400, 200);
    EXPECT_EQ (sliders.getNumRows(), 0);
    // The editor itself takes the empty state here, which lets a sheet draw a message in place of
    // rows.
    EXPECT_EQ (simple_css::getManualPseudoState (&sliders), (int) simple_css::Empty);

    SliderMatrix filtered (mc.controller(), "Cutoff");
    EXPECT_EQ (filtered.getNumRows(), 0);

    MatrixContent table (mc.controller(), {});
    table.setSize (400, 200);
    // Lets pending updates run, to show that none of them adds a row later on.
    pumpUntil ([] { return false; }, 20);
    EXPECT_EQ (table.getNumRows(), 0);

    MatrixContent::Controller controller (mc.controller(), nullptr);
    EXPECT_EQ (controller.getNumDraggers(), 0);
    // "Add" needs matrix data to write into, and setData() was not called.
    EXPECT_FALSE (controller.getAddButton().isEnabled());
    controller.getClearButton().triggerClick(); // no data: nothing happens
}

// The bar starts with its clear button shown and leaves its colours to the look and feel.
TEST (MatrixSearchBar, StartsWithTheClearButtonShownAndNoColoursOfItsOwn)
{
    // Created on its own, without an editor or a style sheet around it.
    MatrixBase::SearchBar bar;
    EXPECT_TRUE (bar.getClearButton().isVisible());

    // isColourSpecified() tells only of colours set on the component itself. One set here would
    // win over the look and feel.
    for (int id : { juce::Label::textColourId, juce::Label::backgroundColourId, juce::Label::outlineColourId })
        EXPECT_FALSE (bar.isColourSpecified (id)) << id;
}

TEST (MatrixIntensitySlider, ShowsAConnectionsIntensityRangeModeAndState)
{
    // Mode 0 starts the range at 0, the other modes at -1. An intensity that is not a number
    // becomes 0, and an inactive slider shows 0 whatever the connection holds, here 0.75, along
    // with the Empty state.
    const struct
    {
        bool active;
        double intensity;
        int mode;
        double minimum, value;
        const char* classes;
        int state;
    } cases[] = {
        { true, 0.5, 0, 0.0, 0.5, "slider scaled", 0 },
        { true, -0.5, 1, -1.0, -0.5, "slider unipolar", 0 },
        { true, 0.25, 2, -1.0, 0.25, "slider bipolar", 0 },
        { true, std::numeric_limits<double>::quiet_NaN(), 2, -1.0, 0.0, "slider bipolar", 0 },
        { false, 0.75, 2, -1.0, 0.0, "slider bipolar", (int) simple_css::Empty }, // the range follows the mode
        { true, 0.5, 4, -1.0, 0.5, "", 0 },                                       // no mode known yet: no class either
    };

    for (const auto& c : cases)
    {
        // A new slider per case, so that no range, class or state is carried over from the case
        // before.
        MatrixBase::IntensitySlider s (MatrixIds::Intensity);
        const juce::ValueTree connection (MatrixIds::Connection,
                                          { { MatrixIds::Intensity, c.intensity }, { MatrixIds::Mode, c.mode } });
        s.updateFromConnection (c.active, connection, true);
        EXPECT_EQ (s.getMinimum(), c.minimum) << c.mode;
        EXPECT_EQ (s.getValue(), c.value) << c.intensity;
        EXPECT_EQ (classesOf (s), c.classes) << c.mode;
        EXPECT_EQ (s.getManualState(), c.state);
        // The mode is taken over from an inactive connection too.
        EXPECT_EQ (s.getCurrentMode(), c.mode);
    }

    // Double-clicking returns to 0.
    MatrixBase::IntensitySlider s (MatrixIds::Intensity);
    EXPECT_TRUE (s.isDoubleClickReturnEnabled());
    EXPECT_EQ (s.getDoubleClickReturnValue(), 0.0);
    // Without a target's text converter the intensity is a plain percentage; a row with a script
    // target shows "+-50R" for the same value.
    EXPECT_EQ (s.getTextFromValue (0.5), "50%");
}

TEST (MatrixHeader, ColumnsShowTheirTextAndADisplayNoneHeaderStaysHidden)
{
    MatrixBase::HeaderBase h;
    // addColumn() returns a general component; the casts check that both columns are text displays
    // before their text is read.
    auto* plain = dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*> (h.addColumn ({}, "LFO 1"));
    auto* styled =
        dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*> (h.addColumn (MatrixIds::Mode, "Mode"));
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (styled, nullptr);
    EXPECT_EQ (plain->getDisplayText(), "LFO 1");
    EXPECT_EQ (styled->getText(), "Mode");
    // Only the column with an id gets this property and a default width, so that a sheet can
    // address it.
    EXPECT_EQ (styled->getProperties()["id"].toString(), "mode");
    EXPECT_EQ (simple_css::getInlineStyleValue (styled, "width"), "100px");

    MatrixContent::Header table;
    // Eight columns, counted from 0: index 6 is the last but one.
    EXPECT_EQ (table.getNumFlexItems(), 8);
    EXPECT_EQ (dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*> (table.getFlexItem (6))->getDisplayText(),
               "Aux Intensity");

    // Set before the first setCSS(), which is the call that reads the style.
    simple_css::appendDefaultInlineStyle (&h, "display: none;");
    simple_css::StyleSheet::Collection empty;
    h.setCSS (empty);
    EXPECT_FALSE (h.isVisible());
    // The changed style would show the header if the second setCSS() read it again.
    h.getProperties().set ("style", "display: flex;");
    h.setCSS (empty);
    EXPECT_FALSE (h.isVisible()) << "the header takes its style once";
}

TEST (MatrixHeader, TheStyleSheetDecidesWhetherTheHeaderShows)
{
    const struct
    {
        const char* css;
        // In the first three cases the header starts in the opposite state of what is expected, so
        // the result can only come from setCSS(). In the last two nothing may change it.
        bool keepsDefaultStyle, visibleBefore, visibleAfter;
    } cases[] = {
        { "th { display: none; }", true, true, false },
        { "th { display: flex; }", true, false, true },
        { "td { display: none; }", true, false, true }, // the default style shows it
        { "", false, false, false },                    // no style: it stays hidden
        { "", false, true, true },                      // ... or shown
    };

    for (const auto& c : cases)
    {
        simple_css::Parser p (c.css);
        ASSERT_TRUE (p.parse().wasOk()) << c.css;

        MatrixBase::HeaderBase h;

        // The header is created with an inline style of its own. Removing it leaves nothing to
        // decide the display when the sheet is empty.
        if (!c.keepsDefaultStyle)
            h.getProperties().remove ("style");

        h.setVisible (c.visibleBefore);
        auto collection = p.getCSSValues();
        h.setCSS (collection);
        EXPECT_EQ (h.isVisible(), c.visibleAfter) << c.css << " " << c.visibleBefore;
    }
}

// Reference images --------------------------------------------------------------------------------

juce::Image matrixEditorRender (juce::Component& c)
{
    // A fixed background makes the picture independent of whatever would lie behind the
    // transparent parts of the editor.
    return vezu::test::renderComponent (c, juce::Colour (0xff333333), juce::Image::ARGB, false);
}

TEST_F (MatrixEditorFixture, EachEditorIsDrawnAsInItsReferenceImage)
{
    connect ("Cutoff", 0, 0.5);
    connect ("Gain", 2, -0.25, 2);

    {
        MatrixContent m (mc.controller(), {});
        m.setSize (1000, 240);
        // The picture depends on the texts in the boxes, so the test waits for the last row's mode
        // and not just for the row count.
        ASSERT_TRUE (
            pumpUntil ([&m] { return m.getNumRows() == 2 && m.getRow (1)->getModeBox().getText() == "Bipolar"; }));
        // The size was set before the rows existed; this lays the editor out again with them.
        m.resized();
        expectMatchesReference (matrixEditorRender (m), referenceFolder, "table-matrix", 0.01, 24, 1);
    }

    {
        SliderMatrix m (mc.controller(), "Cutoff");
        m.setSize (500, 120);
        m.resized();
        expectMatchesReference (matrixEditorRender (m), referenceFolder, "slider-matrix", 0.01, 24, 1);
    }

    {
        MatrixContent::Controller controller (mc.controller(), nullptr);
        // With data set and no target, the strip is drawn in its working state and not in the one
        // for missing data.
        controller.setData (matrix, {}, &um());
        controller.setSize (500, 80);
        // One marked dragger puts both looks, selected and not, into the picture.
        controller.setActiveDragger (1);
        expectMatchesReference (matrixEditorRender (controller), referenceFolder, "matrix-controller", 0.01, 24, 1);
    }
}

TEST_F (MatrixEditorFixture, WithoutAStyleTheControllerAndItsDraggersDrawNothing)
{
    // Calls paint() directly, so that only the component's own drawing counts and not that of its
    // children.
    const auto drawsNothing = [] (juce::Component& c)
    {
        // The image starts out fully transparent, so a pixel with alpha can only come from
        // paint(). It is at least 1 by 1 because an image cannot have an empty size.
        juce::Image img (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        {
            // The inner scope ends the graphics context before the pixels are read, so that all
            // drawing has reached the image.
            juce::Graphics g (img);
            c.paint (g);
        }

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (img.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    };

    // Without data the controller has a text to show, but no style to show it in.
    MatrixContent::Controller empty (mc.controller(), nullptr);
    empty.setSize (500, 80);
    EXPECT_TRUE (drawsNothing (empty));

    MatrixContent::Controller controller (mc.controller(), nullptr);
    controller.setData (matrix, {}, &um());
    controller.setSize (500, 80);
    controller.setActiveDragger (1);

    // Covers an inactive dragger (0) and the active one (1).
    for (int i = 0; i < 2; ++i)
    {
        auto* dragger = controller.getDragger (i);
        ASSERT_NE (dragger, nullptr);
        EXPECT_EQ (dragger->getWidth(), 0) << "no sheet, no flex layout to place it";
        // Given a size by hand; at width 0 there would be no area to draw in and the check would
        // prove nothing.
        dragger->setSize (80, 24);
        EXPECT_TRUE (drawsNothing (*dragger)) << i;
    }
}

/** Matrix editors inside a style-sheet root, as a scripted interface shows them. */
struct StyledRoot : juce::Component, simple_css::CSSRootComponent
{
    explicit StyledRoot (const juce::String& code)
    {
        // Stops the timer so that no style animation runs between laying out and drawing.
        animator.stopTimer();
        simple_css::Parser p (code);
        EXPECT_TRUE (p.parse().wasOk()) << code;
        css = p.getCSSValues();
        // Has to follow the assignment above, which replaces the whole collection.
        css.setAnimator (&animator);
    }
};

// The margin of 4 and the padding of 6 add up to the inset of 10 that the test below expects. The
// icon variable is not defined in this sheet; the button supplies it.
const char* matrixSheet =
    ".matrix { background: #202020; margin: 4px; padding: 6px; color: #ffcc00; font-size: 16px; }\n"
    ".matrix:empty { background: #402020; content: 'Nothing here'; }\n"
    "#controller { background: #303050; color: white; font-size: 14px; }\n"
    ".dragger { background: #555555; border-radius: 12px; color: white; font-size: 13px; }\n"
    ".dragger:checked { background: #22aa66; }\n"
    "#clearsearch { background-color: #aa3333; background-image: var(--icon); }\n";

TEST_F (MatrixEditorFixture, TheStyleSheetDrawsTheEditorsBoxesTheirEmptyStateAndTheCheckedDragger)
{
    // Only "Gain" is connected and the table is limited to "Cutoff", so the table has no rows and
    // matches ":empty". The slider matrix still has its "Cutoff" row and does not.
    connect ("Gain", 2, -0.25, 2);

    // Declared before the editors, so it is destroyed after them and its sheet outlives the
    // children that use it.
    StyledRoot root (matrixSheet);
    root.setSize (520, 400);

    MatrixContent table (mc.controller(), "Cutoff");
    SliderMatrix sliders (mc.controller(), "Cutoff");
    MatrixContent::Controller controller (mc.controller(), nullptr);

    // The editors join the root before they get their bounds, so that their layout already finds
    // the sheet.
    for (auto* c : std::initializer_list<juce::Component*>{ &table, &sliders, &controller })
        root.addAndMakeVisible (c);

    table.setBounds (0, 0, 520, 120);
    sliders.setBounds (0, 120, 520, 120);
    controller.setBounds (0, 240, 520, 160);
    controller.setData (matrix, "Cutoff", &um());
    controller.setActiveDragger (1);
    pumpUntil ([] { return false; }, 50);

    // Margin and padding come off the editors' areas before the search bar takes its row.
    EXPECT_EQ (table.getSearchBar().getBounds().getTopLeft(), juce::Point<int> (10, 10));
    EXPECT_EQ (sliders.getSearchBar().getBounds().getTopLeft(), juce::Point<int> (10, 10));
    // 520 less the inset of 10 on both sides.
    EXPECT_EQ (table.getSearchBar().getWidth(), 500);

    // The ":empty" box with its content, the slider matrix's box, the controller's box with the
    // selected dragger ":checked" and the clear button's icon over its sheet's background.
    const auto picture = renderComponent (root, juce::Colour (0xff000000), juce::Image::ARGB, false);
    // The box spans 4 to 116 inside the 120 high table, so this point lies in its lower left
    // padding, clear of the margin and of child components.
    EXPECT_EQ (picture.getPixelAt (5, 115), juce::Colour (0xff402020));
    // The same point in the slider matrix, which starts at y 120.
    EXPECT_EQ (picture.getPixelAt (5, 235), juce::Colour (0xff202020));
    auto* env = controller.getDragger (1);
    ASSERT_NE (env, nullptr);
    // The dragger's position counts from the controller, which starts at y 240. Two pixels below
    // the top edge at the centre lies above the text and away from the rounded corners.
    EXPECT_EQ (picture.getPixelAt (env->getBounds().getCentreX(), 240 + env->getY() + 2), juce::Colour (0xff22aa66));
    expectMatchesReference (picture, referenceFolder, "styled-matrix-editors", 0.01, 24, 1);
}

TEST_F (MatrixEditorFixture, TheSearchBarIsAsHighAsItsStyleNeedsForAText)
{
    // Outside a style-sheet root it is 32 high (see the first test); inside one its style decides.
    const struct
    {
        const char* sheet;
        // Text height plus padding and margin above and below: 20 + 2 * 5 + 2 * 2 = 34 in the
        // second row, 16 + 2 * 10 = 36 in the third. A bar that is not displayed takes no height,
        // whatever its font size.
        int height;
    } rows[] = {
        { ".other { font-size: 30px; }", 36 }, // the bar's own padding of 10 around the default font
        { ".search { font-size: 20px; padding: 5px; margin: 2px; }", 34 },
        { ".search { font-size: 16px; padding: 10px; }", 36 },
        { ".search { display: none; font-size: 20px; }", 0 },
    };

    for (const auto& row : rows)
    {
        // Each sheet gets its own root and table, so no style is kept from the row before.
        StyledRoot root (row.sheet);
        root.setSize (400, 200);
        MatrixContent table (mc.controller(), {});
        root.addAndMakeVisible (table);
        table.setBounds (root.getLocalBounds());

        // The height the bar asks for and the one the editor's layout gives it must agree.
        EXPECT_EQ (table.getSearchBar().getPreferredHeight(), row.height) << row.sheet;
        EXPECT_EQ (table.getSearchBar().getHeight(), row.height) << row.sheet;
    }
}

TEST_F (MatrixEditorFixture, TheSearchEditorTakesTheSearchIconAndItsSheet)
{
    StyledRoot root (".search { color: #ff00ff00; background-image: var(--icon); }");
    root.setSize (400, 200);
    MatrixContent table (mc.controller(), {});
    root.addAndMakeVisible (table);
    table.setBounds (root.getLocalBounds());

    auto& bar = table.getSearchBar();
    // The text editor exists only while the label is being edited, so it has to be opened before
    // its style can be looked at.
    bar.showEditor();
    auto* editor = bar.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (classesOf (*editor), "search");
    // The colour comes from the ".search" rule, so the editor was styled as well as given the
    // class.
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xff00ff00));

    auto sheet = root.css.getForComponent (editor);
    ASSERT_NE (sheet, nullptr);
    // The sheet holds the icon as a path in Base64, so the expected path is written out the same
    // way for the comparison.
    juce::MemoryOutputStream magnifier;
    PathFactory::magnifier().writePathToStream (magnifier);
    EXPECT_EQ (sheet->getPropertyValueString ({ "background-image", 0 }), magnifier.getMemoryBlock().toBase64Encoding())
        << "the sheet's icon is the search icon";
    // Closes the editor and discards its text. This deletes the editor, so the pointer must not be
    // used afterwards.
    bar.hideEditor (true);
}

} // namespace
} // namespace vezu::test
