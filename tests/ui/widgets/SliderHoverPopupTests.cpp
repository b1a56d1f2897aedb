// A modulated slider's hover popup: which connections it lists, its layout and drag arithmetic,
// its menu and removals through the control undo manager, its closing, and the drop target and
// drag marks of modulation sources.

#include "support/TestPaths.h"
#include "modules/modulators/MatrixModulator.h"
#include "../../processors/modulators/TestModulators.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "runtime/scripting/RectangleDynamicObject.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/css/CSSRootComponent.h"
#include "ui/css/Parser.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/matrix/MatrixController.h"
#include "ui/widgets/SliderHoverPopup.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vezu::test
{
namespace
{

// Drives a slider's hover popup against a real container of modulation sources and the value tree
// that holds its connections. The usual path is to append connections to the tree, open the popup,
// edit through mouse, menu or typed text, and read the result back from popup and tree.
// Connections have to exist before the popup is opened, since a slider without one gets no popup.
// Closing takes effect through the message loop, so tests pump it before they look again. The
// layout tests need no host and work on plain drag data and its JSON form.
const juce::File sliderHoverPopupReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("widgets");

/** Always shows no modulation; what matters is that there is a query. */
struct NoModulation final : public ModulationDisplayValue::QueryFunction
{
    // The value is limited to the range before it is normalised, so 1.5 in a range of 0 ... 1
    // gives 1.
    ModulationDisplayValue getDisplayValue (Processor*, double value, juce::NormalisableRange<double> r) override
    {
        ModulationDisplayValue d;
        d.normalisedValue = r.convertTo0to1 (juce::jlimit (r.start, r.end, value));
        return d;
    }

protected:
    ModulatorChain* getChain (Processor*) override { return nullptr; }
};

/** One attribute "Cutoff"; with a query when asked. */
class QueriedModule : public Processor
{
public:
    QueriedModule (ModuleHost* mc, bool withQuery) : Processor (mc, "Queried", 1), hasQuery (withQuery)
    {
        parameterNames.add ("Cutoff");
        getDispatcher().setNumAttributes (1);
    }

    juce::Identifier getType() const override { return "Queried"; }
    juce::String getDescription() const override { return "queried"; }
    float getAttribute (int) const override { return value.load(); }
    float getDefaultValue (int) const override { return 0.0f; }
    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

    // A null query marks the module's parameter as not modulated; the sliders set up with a plain
    // module rely on this to show no popup.
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction> getChainOutputQuery (int) const override
    {
        return hasQuery ? new NoModulation() : nullptr;
    }

protected:
    void applyAttribute (int, float v) override { value = v; }

private:
    bool hasQuery;
    std::atomic<float> value{ 0.0f };
};

// Gives each test a fresh host, three sources and a slider of 100 x 40 pixels whose target id is
// "Cutoff". Connections to that id belong to the slider; the drag arithmetic depends on its size.
struct HoverPopupFixture : public ::testing::Test
{
    HoverPopupFixture()
    {
        container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
        mc.root().getHandler()->add (container, nullptr);

        // The order sets the source index used by the connections: LFO is 0, Env is 1 and Random
        // is 2.
        for (auto id : { "LFO", "Env", "Random" })
            container->getGainChain()->getHandler()->add (
                new TestTimeVariantModulator (mc.host(), id, Modulation::GainMode, 1.0f), nullptr);

        // A ValueTree is a shared handle, so what connect appends here lands in the container's
        // own data.
        matrix = container->getMatrixData();
        parent.setBounds (0, 0, 400, 200);
        parent.addAndMakeVisible (slider);
        slider.setBounds (20, 20, 100, 40);
        slider.setup (&module, 0, "Cutoff");
    }

    ~HoverPopupFixture() override
    {
        slider.deleteHoverPopup();
        // The condition is never met, so this simply runs the message loop for 20 ms. Messages
        // posted by the closing popup arrive while slider, module and container still exist, as
        // members are destroyed after this body.
        pumpUntil ([] { return false; }, 20);
    }

    // Mode 0 scales, 1 is unipolar and 2 is bipolar. The child is appended without an undo
    // manager, so undo in the tests can only revert edits made by the popup and not this
    // preparation.
    juce::ValueTree connect (const juce::String& target, int source, double intensity, int mode)
    {
        juce::ValueTree c (MatrixIds::Connection, { { MatrixIds::TargetId, target },
                                                    { MatrixIds::SourceIndex, source },
                                                    { MatrixIds::Intensity, intensity },
                                                    { MatrixIds::Mode, mode },
                                                    { MatrixIds::Inverted, false } });
        matrix.appendChild (c, nullptr);
        return c;
    }

    // The reference is good only until the popup closes or is replaced; after that, ask the slider
    // for its popup again.
    DiVivada::HoverPopup& openPopup()
    {
        slider.showHoverPopup (true);
        auto* p = slider.getHoverPopup();
        EXPECT_NE (p, nullptr);
        return *p;
    }

    // The order of these members matters: module is built from mc.host(), so mc comes first, and
    // slider comes last so that it is destroyed before its parent and its module.
    RootChainHost mc;
    GlobalModulatorContainer* container = nullptr;
    juce::ValueTree matrix;
    QueriedModule module{ mc.host(), true };
    juce::Component parent;
    DiVivada slider{ "Cutoff" };
};

TEST_F (HoverPopupFixture, ThePopupListsTheConnectionsOfTheSlidersTargetOnly)
{
    // No connection of the target: no popup.
    connect ("Other", 0, 0.5, 0);
    slider.showHoverPopup (true);
    EXPECT_EQ (slider.getHoverPopup(), nullptr);

    // The sources are added as 2, 0, 1, so the names below show that the popup keeps the order of
    // the tree and does not sort by source index.
    connect ("Cutoff", 2, 0.25, 0);
    connect ("Cutoff", 0, -0.5, 2);
    connect ("Cutoff", 1, 0.75, 1);

    auto& p = openPopup();
    EXPECT_EQ (p.getSourceNames(), juce::StringArray ({ "Random", "LFO", "Env" }));
    EXPECT_EQ (p.getShownValue (1), -0.5f);

    // 30 x 3 + 110 pixels of row, 10 of margin on each side, 5 below the slider.
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (10, 55, 220, 50));
    // The width is 90 + 110 + 20 = 220 and the height 30 + 20 = 50. The slider ends at y = 60; 5
    // below that, less the margin of 10, puts the popup's top at 55.
    EXPECT_EQ (p.getItemArea (0), juce::Rectangle<int> (10, 10, 30, 30));
    // Three slots end at 10 + 3 x 30 = 100. A gap of 10 puts the label at 110, and its 100 pixels
    // end at 210, where the right margin begins.
    EXPECT_EQ (p.getLabelArea(), juce::Rectangle<int> (110, 10, 100, 30));
    EXPECT_EQ (p.getParentComponent(), &parent);

    EXPECT_TRUE (p.hitTest (15, 15));
    EXPECT_FALSE (p.hitTest (2, 2)) << "the margin lets clicks through";

    // Asking again only keeps it open.
    slider.showHoverPopup (true);
    EXPECT_EQ (slider.getHoverPopup(), &p);
    EXPECT_TRUE (p.isKeptOpen());
}

TEST_F (HoverPopupFixture, AnEditFromTheMenuShowsTheNewConnectionsAndARemovalDropsTheStaleList)
{
    connect ("Cutoff", 0, 0.5, 0);
    auto& before = openPopup();
    ASSERT_EQ (before.getSourceNames(), juce::StringArray ("LFO"));

    // "Assign" Env: the popup shows both connections.
    auto popup = container->createMatrixPopupData (slider.getMatrixTargetId());
    // The menu is filled but not shown; the chosen id is passed to handlePopupResult by hand.
    juce::PopupMenu menu;
    popup->addToPopupMenu (menu);
    // The id is an offset plus an index: 1 picks Env here, and the bare removeOffset below picks
    // LFO.
    ASSERT_TRUE (popup->handlePopupResult (&slider, GlobalContainerMatrixModulationPopupData::assignOffset + 1));
    // The popup is fetched again instead of read through before, which the edit may have left
    // dangling.
    ASSERT_NE (slider.getHoverPopup(), nullptr);
    EXPECT_EQ (slider.getHoverPopup()->getSourceNames(), juce::StringArray ({ "LFO", "Env" }));

    // "Remove LFO": the list it showed is gone.
    popup = container->createMatrixPopupData (slider.getMatrixTargetId());
    juce::PopupMenu again;
    popup->addToPopupMenu (again);
    ASSERT_TRUE (popup->handlePopupResult (&slider, GlobalContainerMatrixModulationPopupData::removeOffset));
    // The popup goes although Env is still connected. This differs from a removal through the
    // popup's own menu, which keeps it open while items remain.
    EXPECT_EQ (slider.getHoverPopup(), nullptr);
    EXPECT_EQ (matrix.getNumChildren(), 1);
}

TEST_F (HoverPopupFixture, SlidersWithoutAQueryNeverShowAPopup)
{
    connect ("Cutoff", 0, 0.5, 0);
    QueriedModule plain (mc.host(), false);
    DiVivada other ("Cutoff");
    parent.addAndMakeVisible (other);
    other.setup (&plain, 0, "Cutoff");
    other.showHoverPopup (true);
    EXPECT_EQ (other.getHoverPopup(), nullptr);

    DiVivada neverSetUp ("Cutoff");
    // The description is void and the slider had no setup, so the answer must be no without a
    // module to ask.
    juce::DragAndDropTarget::SourceDetails drag (juce::var(), nullptr, {});
    EXPECT_FALSE (neverSetUp.isInterestedInDragSource (drag));
}

TEST_F (HoverPopupFixture, DraggingRaisesTheIntensityWithinTheModesLimitsAsOneUndoableEdit)
{
    connect ("Cutoff", 0, 0.5, 0);
    connect ("Cutoff", 1, 0.0, 2);
    auto& p = openPopup();
    auto& um = *mc.host()->getControlUndoManager();
    // With an empty history, canUndo below can only be true because of the drags.
    um.clearUndoHistory();

    struct Drag
    {
        int item;
        juce::Point<float> by; // in pixels; the slider is 100 x 40
        float expected;
    };

    // (dx / 100 - dy / 40) x 0.25 + start; "Scale" stops at 0, the others at -1; 1 is the top.
    for (const auto& d :
         { Drag{ 0, { 40.0f, 0.0f }, 0.6f }, Drag{ 0, { 0.0f, -16.0f }, 0.7f }, Drag{ 0, { -400.0f, 0.0f }, 0.0f },
           Drag{ 1, { -400.0f, 0.0f }, -1.0f }, Drag{ 1, { 1000.0f, -100.0f }, 1.0f } })
    {
        // Each press starts from the connection's intensity as the last drag left it.
        const auto start = p.getItemArea (d.item).getCentre().toFloat();
        // Press, drag and release are called directly on the popup, with the press position passed
        // along so that the distance is measured from there.
        p.mouseDown (mouseEventAt (p, start, start, false));
        p.mouseDrag (mouseEventAt (p, start + d.by, start, true));
        p.mouseUp (mouseEventAt (p, start + d.by, start, true));

        // Item 0 goes 0.5 + 0.4 x 0.25 = 0.6, then up by 16 of 40 pixels to 0.7, then 0.7 - 1 is
        // limited to 0. Item 1 goes 0 - 1 = -1, then -1 + (10 + 2.5) x 0.25 = 2.125 is limited to
        // 1.
        EXPECT_NEAR (p.getIntensity (d.item), d.expected, 1.0e-6) << d.item << " " << d.by.toString();
        EXPECT_NEAR (p.getShownValue (d.item), d.expected, 1.0e-6);
    }

    ASSERT_TRUE (um.canUndo());
    um.beginNewTransaction();
    um.undo();
    // The last drag took item 1 from -1 to 1, so a single undo has to move it off 1. The check
    // leaves open which earlier value it returns to.
    EXPECT_NE (p.getIntensity (1), 1.0f);
}

TEST_F (HoverPopupFixture, TheMenuSwitchesModesAndRemovalsKeepThePopupsBounds)
{
    connect ("Cutoff", 0, 0.5, 0);
    connect ("Cutoff", 1, 0.5, 0);
    connect ("Cutoff", 2, 0.5, 0);
    auto& p = openPopup();
    const auto bounds = p.getBounds();

    // The ids used in these tests are 1 to remove, 2 to enter a value, 3 to invert and 6 for
    // bipolar mode.
    p.performMenuItem (1, 6); // "Bipolar"
    EXPECT_EQ ((int) p.getConnection (1)[MatrixIds::Mode], 2);
    auto menu = p.createMenu (1);
    juce::PopupMenu::MenuItemIterator it (menu);
    juce::StringArray ticked;
    while (it.next())
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    // One tick in the whole menu: the modes exclude each other, and "Inverted" is unticked because
    // connection 1 is not inverted.
    EXPECT_EQ (ticked, juce::StringArray ({ "Bipolar" }));

    p.performMenuItem (2, 3); // "Inverted"
    EXPECT_TRUE ((bool) p.getConnection (2)[MatrixIds::Inverted]);

    // Removing the first keeps the others from the left and drops the rightmost slot.
    const auto firstSlot = p.getItemArea (0);
    p.performMenuItem (0, 1);
    EXPECT_EQ (matrix.getNumChildren(), 2);
    EXPECT_EQ (p.getNumItems(), 2);
    EXPECT_EQ (p.getItemArea (0), firstSlot);
    EXPECT_EQ (p.getSourceNames(), juce::StringArray ({ "Env", "Random" }));
    // Two slots would need only 60 + 110 + 20 = 190 pixels, but the popup stays 220 wide: a
    // removal from its menu does not resize it.
    EXPECT_EQ (p.getBounds(), bounds);

    mc.host()->getControlUndoManager()->beginNewTransaction();
    mc.host()->getControlUndoManager()->undo();
    EXPECT_EQ (matrix.getNumChildren(), 3) << "the removal is undoable";

    // The last remaining one closes the popup.
    p.performMenuItem (0, 1);
    p.performMenuItem (0, 1);
    EXPECT_TRUE (pumpUntil ([this] { return slider.getHoverPopup() == nullptr; }));
}

TEST_F (HoverPopupFixture, LeavingSliderAndPopupClosesItAfterAPause)
{
    connect ("Cutoff", 0, 0.5, 0);
    auto& p = openPopup();

    // Far from both (the pointer of a headless run can be anywhere, so the area moves instead).
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ -1000.0f, -1000.0f });

    // Where the platform ignores the request to move the pointer, it may still lie over the popup;
    // the test is then skipped, as the popup would rightly stay open.
    if (p.getHoverArea().contains (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()))
        GTEST_SKIP() << "the pointer cannot leave the popup here";

    // The timer's callback is called by hand. This call comes right after opening and must leave
    // the popup alone.
    p.timerCallback();
    EXPECT_NE (slider.getHoverPopup(), nullptr) << "not before 300 ms";

    // 320 ms is just past the pause of 300. Sleeping does not run the message loop, so the next
    // tick is the one called below.
    juce::Thread::sleep (320);
    p.timerCallback();
    EXPECT_TRUE (pumpUntil ([this] { return slider.getHoverPopup() == nullptr; }));
}

TEST_F (HoverPopupFixture, ChoosingAnotherSourceInTheContainerClosesThePopup)
{
    connect ("Cutoff", 0, 0.5, 0);
    auto& broadcaster = container->getSelectedSourceBroadcaster();
    // The container may have listeners of its own, so the popup's share is counted against this
    // number.
    const auto before = broadcaster.getNumListeners();

    auto& p = openPopup();
    // Keeping the popup open rules out the pause as a reason for closing; the broadcast has to
    // clear this flag itself.
    p.setKeepOpen (true);
    EXPECT_EQ (broadcaster.getNumListeners(), before + 1);

    // A synchronous message has reached its listeners when the call returns, so the flag can be
    // read at once, while the closing still needs the message loop.
    broadcaster.sendMessage (juce::sendNotificationSync, 2);
    EXPECT_FALSE (p.isKeptOpen());
    EXPECT_TRUE (pumpUntil ([this] { return slider.getHoverPopup() == nullptr; }));
    pumpUntil ([] { return false; }, 50); // the posted deletion
    EXPECT_EQ (broadcaster.getNumListeners(), before) << "the popup left the container's listeners";

    broadcaster.sendMessage (juce::sendNotificationSync, 1);
    EXPECT_EQ (slider.getHoverPopup(), nullptr);
}

TEST_F (HoverPopupFixture, WithoutATargetDescriptionThereIsNoValueEditor)
{
    connect ("Cutoff", 0, 0.5, 0);
    auto& p = openPopup();

    // Id 2 asks for the value editor. The target "Cutoff" has no description that would give typed
    // text a unit, so the request must end without an editor.
    p.performMenuItem (0, 2);
    EXPECT_EQ (p.getTextEditor(), nullptr);
}

TEST_F (HoverPopupFixture, AScriptSliderShowsAndTakesTypedAmountsInItsOwnUnits)
{
    connect ("pan", 0, 0.5, 2);
    connect ("pan", 1, 0.5, 0);

    JavascriptMidiProcessor script (mc.controller(), "Script");
    // The knob is tied to its connections by the property matrixTargetId, "pan", and not by its
    // name "Knob".
    compileScript (script, "const var k = Content.addKnob(\"Knob\", 0, 0);\n"
                           "k.set(\"mode\", \"Pan\"); k.set(\"min\", -100); k.set(\"max\", 100);\n"
                           "k.set(\"matrixTargetId\", \"pan\");");

    DiVivada knob ("Knob");
    parent.addAndMakeVisible (knob);
    knob.setBounds (20, 100, 100, 40);
    knob.setup (&script, 0, "Knob");
    knob.showHoverPopup (true);
    auto* p = knob.getHoverPopup();
    ASSERT_NE (p, nullptr);
    ASSERT_NE (p->getConverter (0), nullptr);
    ASSERT_NE (p->getConverter (1), nullptr);

    // A bipolar half of -100 ... 100 spans 50 either way; a scaled one stays a percentage.
    EXPECT_EQ (p->getConverter (0)->getText (0.5), "+-50R");
    // Item 1 has mode 0, whose amount is a factor without a unit, so the knob's "Pan" text does
    // not apply to it.
    EXPECT_EQ (p->getConverter (1)->getText (0.5), "50%");

    auto& um = *mc.host()->getControlUndoManager();
    um.clearUndoHistory();

    struct Typed
    {
        int item;
        const char* text;
        float expected; // limited to 0 ... 1 for "Scale", -1 ... 1 otherwise
    };

    // "25L" is 25 of the 100 to the left of the middle, so -0.25. "150" and "-30" are percentages
    // for the scaled item: 1.5 is limited to 1 and -0.3 to 0.
    for (const auto& t : { Typed{ 0, "25L", -0.25f }, Typed{ 1, "150", 1.0f }, Typed{ 1, "-30", 0.0f } })
    {
        SCOPED_TRACE (t.text);
        p->performMenuItem (t.item, 2);
        auto* editor = p->getTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (p->isKeptOpen());
        EXPECT_EQ (editor->getBounds(), p->getLabelArea());
        // The text is set without a notification, so only the return key below can commit it.
        editor->setText (t.text, juce::dontSendNotification);
        editor->onReturnKey();

        // Entering a value holds the popup open and committing it releases the hold; otherwise the
        // popup could close under the typing user or stay for good.
        EXPECT_FALSE (p->isKeptOpen());
        EXPECT_NEAR (p->getIntensity (t.item), t.expected, 1.0e-6);
        EXPECT_NEAR (p->getShownValue (t.item), t.expected, 1.0e-6);
        // The editor may still exist here, as it is the object whose callback has just run. The
        // loop waits for it to go, so that the next round gets an editor of its own.
        EXPECT_TRUE (pumpUntil ([p] { return p->getTextEditor() == nullptr; })) << "the editor goes";
    }

    ASSERT_TRUE (um.canUndo());
    um.beginNewTransaction();
    um.undo();
    // The last entry took item 1 from 1 to 0, so undoing it must leave a value other than 0.
    EXPECT_NE (p->getIntensity (1), 0.0f) << "typed amounts are undoable";

    // The fixture's destructor closes only the popup of its own slider; this one has to go while
    // knob and script still exist.
    knob.deleteHoverPopup();
}

TEST_F (HoverPopupFixture, AMatrixModulatorTargetReadsInTheModulatorsUnitsAndItsEditorFollowsTheSheet)
{
    auto* mm = new MatrixModulator (mc.host(), "mm", 8, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (mm, nullptr);
    // The changes are made on a local object and reach the modulator only with setRangeData.
    auto d = mm->getRangeData();
    d.mode = "Frequency";
    d.inputRange = DualRangeData::Range ({ 20.0, 20020.0 });
    mm->setRangeData (d);

    // The id "mm" is both the modulator's and the one the script gives the knob, which is how
    // knob, modulator and connections find each other.
    connect ("mm", 0, 0.5, 1);
    connect ("mm", 1, 0.5, 0);

    JavascriptMidiProcessor script (mc.controller(), "Script");
    compileScript (script, "const var k = Content.addKnob(\"Knob\", 0, 0);\n"
                           "k.set(\"matrixTargetId\", \"mm\");");

    struct Root : juce::Component, simple_css::CSSRootComponent
    {
    } root;

    simple_css::Parser parser ("input { color: #ff00ff00; }");
    ASSERT_TRUE (parser.parse().wasOk());
    root.css = parser.getCSSValues();
    root.setBounds (0, 0, 400, 200);

    DiVivada knob ("Knob");
    // The knob goes into root and not into the fixture's parent, because the sheet is taken from a
    // root above the popup.
    root.addAndMakeVisible (knob);
    knob.setBounds (20, 100, 100, 40);
    knob.setup (&script, 0, "Knob");
    knob.showHoverPopup (true);
    auto* p = knob.getHoverPopup();
    ASSERT_NE (p, nullptr);
    ASSERT_NE (p->getConverter (0), nullptr) << "one converter per connection";
    ASSERT_NE (p->getConverter (1), nullptr);

    // Unipolar 0.5 of 20 ... 20020 Hz from its middle reaches three quarters of the range; a
    // scaled connection stays a percentage.
    EXPECT_EQ (p->getConverter (0)->getText (0.5),
               ValueToTextConverter::createForMode ("Frequency").getTextForValue (15020.0));
    // The Frequency item starts at the middle, 10020 Hz, and adds 0.5 of the upper half of 10000
    // Hz, which gives 15020.
    EXPECT_EQ (p->getConverter (1)->getText (0.5), "50%");
    // The converter points at the modulator, whose range defines the units, and not at the script
    // that owns the knob.
    EXPECT_EQ (p->getConverter (0)->getData().target.get(), mm);
    EXPECT_EQ (p->getConverter (0)->getData().parameterIndex, (int) MatrixModulator::Value);

    p->performMenuItem (0, 2);
    auto* editor = p->getTextEditor();
    ASSERT_NE (editor, nullptr) << "Enter value opens the editor";
    // Unlike a test that applies a sheet by hand, this one makes no style update itself: the
    // editor has to come up in the sheet's colour.
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xff00ff00));

    // 0.25 stands for 10020 + 2500 = 12520 Hz. The text may drop digits, so the way back is held
    // to 0.01, which is 100 Hz here.
    editor->setText (p->getConverter (0)->getText (0.25), juce::dontSendNotification);
    editor->onReturnKey();
    EXPECT_NEAR (p->getIntensity (0), 0.25, 0.01);

    knob.deleteHoverPopup();
}

TEST_F (HoverPopupFixture, DropsAddConnectionsAndDragsMarkTheSlidersThatTakeThem)
{
    struct Root : public juce::Component, public juce::DragAndDropContainer
    {
    } root;

    root.setBounds (0, 0, 400, 200);
    root.addAndMakeVisible (parent);
    juce::Component source;
    root.addAndMakeVisible (source);

    QueriedModule plain (mc.host(), false);
    DiVivada unmodulated ("Plain");
    parent.addAndMakeVisible (unmodulated);
    unmodulated.setup (&plain, 0, "Plain");

    // 0 is unmarked, 1 a slider that can take the source, 2 the one under the drag. A property
    // that was not set reads as 0 too.
    const auto state = [] (DiVivada& s) { return (int) s.getProperties()["modulationDragState"]; };

    MatrixContent::Controller::ModulationDragger::startDrag (&source, 2);
    EXPECT_EQ (state (slider), 1);
    EXPECT_EQ (state (unmodulated), 0) << "a slider without target stays unmarked";

    // Built by hand in the form a modulation drag has: an object with the type "ModulationDrag"
    // and the index of the source, here Random.
    juce::DragAndDropTarget::SourceDetails drag (juce::var (new juce::DynamicObject()), &source, {});
    drag.description.getDynamicObject()->setProperty ("Type", "ModulationDrag");
    drag.description.getDynamicObject()->setProperty ("SourceIndex", 2);
    EXPECT_TRUE (slider.isInterestedInDragSource (drag));
    slider.itemDragEnter (drag);
    EXPECT_EQ (state (slider), 2);
    slider.itemDragExit (drag);
    EXPECT_EQ (state (slider), 1);

    // The module is asked to connect the source: a plain module has no such form.
    slider.itemDropped (drag);
    EXPECT_EQ (matrix.getNumChildren(), 0) << "a module of its own attributes adds nothing";

    // The interface script adds a connection to the control's matrix target.
    JavascriptMidiProcessor script (mc.controller(), "Script");
    compileScript (script, "const var k = Content.addKnob(\"Knob\", 0, 0);\n"
                           "k.set(\"matrixTargetId\", \"Cutoff\");");

    DiVivada knob ("Knob");
    parent.addAndMakeVisible (knob);
    knob.setBounds (20, 100, 100, 40);
    knob.setup (&script, 0, "Knob");
    // The drop alone must suffice: no drag was started or entered on this knob, which was created
    // after startDrag.
    knob.itemDropped (drag);
    ASSERT_EQ (matrix.getNumChildren(), 1);
    EXPECT_EQ (matrix.getChild (0)[MatrixIds::TargetId].toString(), "Cutoff");
    EXPECT_EQ ((int) matrix.getChild (0)[MatrixIds::SourceIndex], 2);
    EXPECT_NE (knob.getHoverPopup(), nullptr) << "the new connection shows at once";
    knob.deleteHoverPopup();

    MatrixContent::Controller::ModulationDragger::stopDrag (&source);
    EXPECT_EQ (state (slider), 0);

    juce::DragAndDropTarget::SourceDetails other (juce::var (new juce::DynamicObject()), &source, {});
    other.description.getDynamicObject()->setProperty ("Type", "FileDrag");
    EXPECT_FALSE (slider.isInterestedInDragSource (other));
    // -1 means that the description is no modulation drag, so the result must be checked before it
    // is used as an index.
    EXPECT_EQ (MatrixContent::Controller::ModulationDragger::getSourceIndex (other.description), -1);
    EXPECT_EQ (MatrixContent::Controller::ModulationDragger::getSourceIndex (drag.description), 2);
}

TEST (HoverPopupLayout, TheScriptFormIsReadBackWithinItsLimits)
{
    DiVivada::HoverPopupLookandFeel::ModulatorDragData base;
    // The base has one drag area, so a count of 1 below means that a form without "dragAreas"
    // keeps what was there.
    base.dragAreas.add ({ 0, 0, 30, 30 });
    base.labelArea = { 40, 0, 100, 30 };

    struct Case
    {
        const char* json;
        float sensitivity;
        int dragStyle, numItems, margin;
    };

    for (const auto& c :
         { Case{ "{}", 1.0f, 7, 1, 10 },
           Case{ "{\"mouseSensitivity\": 1000, \"dragDirection\": \"Horizontal\"}", 100.0f, 2, 1, 10 },
           Case{ "{\"mouseSensitivity\": 0, \"dragDirection\": \"Vertical\", \"margin\": 4}", 0.01f, 3, 1, 4 },
           Case{ "{\"dragDirection\": \"Sideways\"}", 1.0f, 7, 1, 10 },
           Case{ "{\"dragAreas\": [[0, 0, 20, 20], [30, 0, 0, 20], [60, 0, 20, 20], 5]}", 1.0f, 7, 2, 10 } })
    {
        SCOPED_TRACE (c.json);
        auto l = base;
        l.fromJSON (juce::JSON::parse (c.json));
        // The sensitivity is limited to 0.01 ... 100: 1000 is read as 100 and 0 as 0.01.
        EXPECT_EQ (l.mouseSensitivity, c.sensitivity);
        // An unknown direction such as "Sideways" ends up at 7, the default that is written out as
        // "Diagonal".
        EXPECT_EQ (l.dragDirection, c.dragStyle);
        // Of the four entries in the last case two remain: the area of zero width and the bare
        // number 5 are dropped.
        EXPECT_EQ (l.dragAreas.size(), c.numItems);
        EXPECT_EQ (l.margin, c.margin);
    }

    // Written out, the default reads back to itself; its rectangles are rectangle objects.
    auto again = base;
    // Both are emptied first, so the equality below can only come from the JSON.
    again.labelArea = {};
    again.dragAreas.clear();
    again.fromJSON (base.toJSON());
    EXPECT_EQ (again.dragAreas, base.dragAreas);
    EXPECT_EQ (again.labelArea, base.labelArea);
    const auto form = base.toJSON();
    EXPECT_EQ (form["dragDirection"].toString(), "Diagonal");
    EXPECT_NE (dynamic_cast<RectangleDynamicObject*> (form["labelArea"].getDynamicObject()), nullptr);
    ASSERT_EQ (form["dragAreas"].size(), 1);
    EXPECT_NE (dynamic_cast<RectangleDynamicObject*> (form["dragAreas"][0].getDynamicObject()), nullptr);
}

TEST (HoverPopupLayout, RectanglesAreReadFromArraysOrRectangleObjects)
{
    const auto rect = [] (double x, double y, double w, double h) {
        return juce::var (new ScriptingObjects::ScriptRectangle ({ x, y, w, h }));
    };
    const auto array = [] (int x, int y, int w, int h) { return juce::var (juce::Array<juce::var>{ x, y, w, h }); };

    struct Case
    {
        const char* name;
        juce::var labelArea;
        juce::Array<juce::var> dragAreas;
        juce::Rectangle<int> expectedLabel;
        juce::Array<juce::Rectangle<int>> expectedAreas;
    };

    using R = juce::Rectangle<int>;
    // Coordinates of rectangle objects are rounded to the nearest integer, so 0.4 and 1.6 become 0
    // and 2. Areas without width or with three numbers are left out, and a label that cannot be
    // read becomes empty.
    const Case cases[] = {
        { "arrays", array (1, 2, 30, 40), { array (0, 0, 20, 20) }, R (1, 2, 30, 40), { R (0, 0, 20, 20) } },
        { "objects",
          rect (1, 2, 30, 40),
          { rect (5, 0, 20, 20), rect (9, 0, 0, 20) },
          R (1, 2, 30, 40),
          { R (5, 0, 20, 20) } },
        { "mixed",
          rect (0.4, 1.6, 10, 10),
          { array (0, 0, 8, 8), rect (10, 0, 8, 8) },
          R (0, 2, 10, 10),
          { R (0, 0, 8, 8), R (10, 0, 8, 8) } },
        { "unreadable label", juce::var ("wide"), {}, {}, {} },
        { "three numbers",
          juce::var (juce::Array<juce::var>{ 1, 2, 3 }),
          { juce::var (juce::Array<juce::var>{ 1, 2, 3 }) },
          {},
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DiVivada::HoverPopupLookandFeel::ModulatorDragData l;
        // Both start with values no case expects, so a field that fromJSON leaves alone would show
        // up. An empty "dragAreas" must clear the list, whereas a missing one keeps it.
        l.labelArea = { 7, 7, 7, 7 };
        l.dragAreas.add ({ 1, 1, 1, 1 });

        auto* o = new juce::DynamicObject();
        o->setProperty ("labelArea", c.labelArea);
        o->setProperty ("dragAreas", c.dragAreas);
        // The var takes a reference to the new object and frees it with the last one, so it is not
        // deleted here.
        l.fromJSON (juce::var (o));
        EXPECT_EQ (l.labelArea, c.expectedLabel);
        EXPECT_EQ (l.dragAreas, c.expectedAreas);
    }

    // Only an object is read; an object without the label area empties it.
    DiVivada::HoverPopupLookandFeel::ModulatorDragData l;
    l.labelArea = { 7, 7, 7, 7 };
    l.dragDirection = 2;
    l.fromJSON (juce::var (5));
    EXPECT_EQ (l.labelArea, juce::Rectangle<int> (7, 7, 7, 7));
    EXPECT_EQ (l.dragDirection, 2);
    l.fromJSON (juce::var (new juce::DynamicObject()));
    EXPECT_TRUE (l.labelArea.isEmpty());
}

TEST (HoverPopupSearch, ATreeWithoutPopupsNeverAsksThePredicate)
{
    juce::Component a, b, c;
    a.addChildComponent (b);
    b.addChildComponent (c);
    int asked = 0;
    EXPECT_FALSE (findHoverPopupRecursively (&a,
                                             [&] (DiVivada::HoverPopup&)
                                             {
                                                 ++asked;
                                                 // Returning true makes a wrong call show twice: in
                                                 // the counter and as a successful search.
                                                 return true;
                                             }));
    EXPECT_EQ (asked, 0);
}

TEST_F (HoverPopupFixture, ThePopupDrawsItsIndicatorsAndTheHoveredLabel)
{
    connect ("Cutoff", 0, 0.5, 0);
    connect ("Cutoff", 1, -0.5, 2);
    connect ("Cutoff", 2, 0.75, 1);
    auto& p = openPopup();
    // The first argument is a colour id, even though it looks like a colour value; only the second
    // is a colour.
    slider.setColour (0xff123533, juce::Colour (0xff90ffb1));

    const auto hover = p.getItemArea (1).getCentre().toFloat();
    // The hovered item is set by a direct call, so the drawing does not depend on where the real
    // pointer is.
    p.mouseMove (mouseEventAt (p, hover, hover, false));

    auto img = vezu::test::renderComponent (p, juce::Colour (0xff2b2b2b));

    expectMatchesReference (img, sliderHoverPopupReferenceFolder, "hover-popup", 0.01, 24, 1);
}

TEST_F (HoverPopupFixture, PopupListenersGoWithTheirPopup)
{
    connect ("Cutoff", 0, 0.5, 0);
    auto& p = openPopup();
    LambdaBroadcaster<int> b;
    int heard = 0;
    // The listener is bound to the popup's lifetime: b outlives the popup and must stop calling
    // the lambda once it is gone.
    addHoverPopupListener (b, p, [&] (int v) { heard += v; });
    b.sendMessage (juce::sendNotificationSync, 3);
    EXPECT_EQ (heard, 3);

    // On a broadcaster whose pooled timer already runs the popup is one more item, and the
    // timer goes on delivering to both.
    PooledUIUpdater pooled;
    // Declared after the updater whose address it is given, so the broadcaster is destroyed first.
    LambdaBroadcaster<int> ticking;
    ticking.setLockFreeUpdater (&pooled);
    int others = 0, popupHeard = 0;
    ticking.addListener (
        &parent, [&] (juce::Component&, int v) { others += v; }, false);
    addHoverPopupListener (ticking, p, [&] (int v) { popupHeard += v; });
    EXPECT_EQ (ticking.getNumListeners(), 2);
    ticking.sendMessage (juce::sendNotificationAsync, 5);
    // An asynchronous message waits for the timer, so nothing has been heard before the loop runs.
    EXPECT_EQ (popupHeard, 0) << "the pooled timer delivers";
    EXPECT_TRUE (pumpUntil ([&] { return popupHeard == 5 && others == 5; }));

    slider.deleteHoverPopup();
    pumpUntil ([] { return false; }, 50);
    b.sendMessage (juce::sendNotificationSync, 4);
    // Had the listener outlived its popup, the last message would have raised 3 to 7.
    EXPECT_EQ (heard, 3);
}

// A control whose parameter a global modulator drives takes no press of its own.
TEST_F (HoverPopupFixture, AParameterDrivenByAGlobalModulatorIgnoresThePress)
{
    slider.setModeWithRange (DiVivada::Linear, { 0.0, 1.0, 0.01 });
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    EXPECT_FALSE (slider.isDrivenByGlobalModulator());

    auto c = std::make_unique<GlobalModulatorContainer::ParameterConnection>();
    c->modulator = container->getGainChain()->getChildProcessor (0);
    // The target is attribute 0 of the module, the same pair the slider was set up with, and this
    // match makes it count as driven.
    c->targets.push_back ({ &module, 0 });
    container->getParameterConnections().push_back (std::move (c));
    EXPECT_TRUE (slider.isDrivenByGlobalModulator());

    slider.setValue (0.0, juce::dontSendNotification);
    const auto down = test::mouseEventAt (slider, { 10.0f, 20.0f }, { 10.0f, 20.0f }, false);
    // A drag from 10 to 90 on a slider 100 pixels wide would normally take the value far from 0,
    // so an unchanged 0 shows that the press was ignored.
    const auto drag = test::mouseEventAt (slider, { 90.0f, 20.0f }, { 10.0f, 20.0f }, true);
    slider.mouseDown (down);
    slider.mouseDrag (drag);
    slider.mouseUp (drag);
    EXPECT_EQ (slider.getValue(), 0.0);
}

// The drag info carries its value's range: 0 ... 1 for the scaling mode, -1 ... 1 for the others.
TEST (HoverPopupLayout, TheDragInfoCarriesTheRangeOfItsMode)
{
    DiVivada::HoverPopupLookandFeel::ModulationDragInfo d;
    // A fresh object already has the range of mode 0, before any call to setMode.
    EXPECT_EQ (d.min, 0.0);
    EXPECT_EQ (d.max, 1.0);

    for (const auto& [mode, min] : { std::pair{ 0, 0.0 }, std::pair{ 1, -1.0 }, std::pair{ 2, -1.0 } })
    {
        d.setMode (mode);
        EXPECT_EQ (d.mode, mode);
        EXPECT_EQ (d.min, min) << mode;
        EXPECT_EQ (d.max, 1.0) << mode;
    }
}

} // namespace
} // namespace vezu::test
