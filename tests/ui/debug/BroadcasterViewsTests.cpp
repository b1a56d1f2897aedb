// The development tools' views of broadcasters and values: the broadcaster's popup with its
// rows, value label and buttons, the component map items, and the value viewers, in pictures
// and in sizes.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/debug/BroadcasterDisplay.h"
#include "ui/debug/BroadcasterMapItems.h"
#include "ui/debug/ScriptComponentMapItems.h"
#include "ui/debug/ValueViewers.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace vezu::test
{
namespace
{
using ScriptingObjects::CallItem;
using ScriptingObjects::ComponentPropertyMapItem;
using ScriptingObjects::ComponentValueDisplay;
using ScriptingObjects::DebugableObjectItem;
using ScriptingObjects::ScriptBroadcaster;
using Display = ScriptBroadcaster::Display;

const juce::File broadcasterViewsReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("debug");

/** Writes down every message it gets, from any thread. */
class RecordingTarget final : public ScriptBroadcaster::TargetBase
{
public:
    explicit RecordingTarget (const juce::String& id) : TargetBase ("Recorder", {}, id) {}

    juce::Identifier getItemId() const override { return "Recording"; }

    // Stores the arguments as one line of JSON, which lets a test compare a whole message as text.
    // The lock is needed because a broadcaster may call this from the scripting thread while the
    // test polls get().
    juce::Result callSync (const juce::Array<juce::var>& args) override
    {
        const std::lock_guard<std::mutex> l (mutex);
        messages.add (juce::JSON::toString (juce::var (args), true));
        return juce::Result::ok();
    }

    // Returns a copy made under the lock, so the caller can go through it while further messages
    // arrive.
    juce::StringArray get() const
    {
        const std::lock_guard<std::mutex> l (mutex);
        return messages;
    }

    mutable std::mutex mutex;
    juce::StringArray messages;
};

/** A source as the component and module sources will be, for the caption. */
class StandInSource final : public ScriptBroadcaster::ListenerBase
{
public:
    // It has no entries and never calls a target; what counts is its item id, which the display
    // can use in its caption.
    StandInSource() : ListenerBase ("standin") {}

    juce::Identifier getItemId() const override { return "Component Value"; }
    juce::Array<juce::var> createChildArray() const override { return {}; }
    juce::Result callItem (ScriptBroadcaster::TargetBase*) override { return juce::Result::ok(); }
};

struct BroadcasterViews : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    // Also stores the expression in the broadcaster. The display uses it for its title and to find
    // the broadcaster again after a recompilation, so displays should be given broadcasters
    // fetched through here.
    ScriptBroadcaster* broadcaster (const juce::String& name)
    {
        auto* b = dynamic_cast<ScriptBroadcaster*> (eval (name).getObject());

        if (b != nullptr)
            b->setCurrentExpression (name);

        return b;
    }

    MapItemWithScriptComponentConnection::ScriptComponent* component (const juce::String& name)
    {
        return MapItemWithScriptComponentConnection::componentOf (eval (name));
    }

    /** A picture of c on the tools' dark background. */
    static juce::Image render (juce::Component& c)
    {
        return vezu::test::renderComponent (c, juce::Colour (0xff262626));
    }
};

// The arguments are given with defaults, 0 and "quiet", which a reset sends out. The second target
// has a delay of a minute, so it does not fire during a test. twoValues takes as many parameters
// as the broadcaster has arguments, so tests can add it as a further target.
const char* threeTargets =
    "const var bc = Engine.createBroadcaster({\"id\": \"Gain\", \"args\": {\"value\": 0, \"text\": \"quiet\"}});\n"
    "bc.addListener(\"FirstTarget\", \"first\", function(a, b) {});\n"
    "bc.addDelayedListener(60000, {\"kind\": \"delayed\"}, \"second\", function(a, b) {});\n"
    "bc.addListener(\"Third\", \"third\", function(a, b) {});\n"
    "const var twoValues = function(a, b) {};\n";
} // namespace

// Compares sizes with plain numbers, so a changed layout shows up as a wrong figure and not just
// as a different picture.
TEST_F (BroadcasterViews, SizesAndLayouts)
{
    compile (juce::String (threeTargets) +
             "const var none = Engine.createBroadcaster({\"id\": \"Empty\", \"args\": [\"v\"]});\n"
             "const var one = Engine.createBroadcaster({\"id\": \"One\", \"args\": [\"v\"]});\n"
             "one.addListener(\"x\", \"only\", function(v) {});\n"
             "const var k = Content.addKnob(\"Knob\", 0, 0);\n");

    // Displays: 400 wide, 60 plus 28 per target; buttons, rows and label where they belong.
    struct DisplayCase
    {
        const char* name;
        int rows;
    };

    for (const auto& c : { DisplayCase{ "none", 0 }, DisplayCase{ "one", 1 }, DisplayCase{ "bc", 3 } })
    {
        SCOPED_TRACE (c.name);
        Display d (broadcaster (c.name));
        EXPECT_EQ (d.getNumRows(), c.rows);
        // With no, one and three targets the heights are 60, 88 and 144.
        EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (0, 0, 400, 60 + 28 * c.rows));
        EXPECT_EQ (d.getResetButton().getBounds(), juce::Rectangle<int> (4, 4, 20, 20));
        EXPECT_EQ (d.getBreakpointButton().getBounds(), juce::Rectangle<int> (32, 4, 20, 20));

        for (int i = 0; i < c.rows; ++i)
        {
            auto* row = d.getRow (i);
            // The first row starts at 28, below the line with the two buttons.
            EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 28 + 28 * i, 400, 28));
            EXPECT_EQ (row->getEnableButton().getBounds(), juce::Rectangle<int> (3, 3, 22, 22));
        }

        // The label begins 5 pixels below the last row. For three rows that is 28 + 84 + 5 = 117,
        // which leaves 144 - 117 = 27 pixels, and the label has the same height for any number of
        // rows.
        const auto labelTop = 28 + 28 * c.rows + 5;
        EXPECT_EQ (d.getValueLabel().getBounds(), juce::Rectangle<int> (100, labelTop, 300, d.getHeight() - labelTop));
    }

    // The value viewers.
    struct ViewCase
    {
        const char* name;
        // A function instead of a finished view lets the loop create each view inside its own
        // trace, one at a time.
        std::function<std::unique_ptr<ComponentWithPreferredSize>()> make;
        // Height comes before width here, so the numbers in the table are in that order.
        int height, width;
    };

    auto* updater = mc.host()->getGlobalUIUpdater();
    const auto mono = SimpleVarBody::getMonospaceFont();
    // Rounds up as the views do, since a measured text width is rarely a whole number of pixels.
    const auto textWidth = [&] (const juce::String& s) { return (int) std::ceil (mono.getStringWidthFloat (s)); };
    const std::vector<ViewCase> views = {
        { "a simple body", [] { return std::make_unique<SimpleVarBody> (42); }, 32, 128 },
        { "a live body: name, colon and value",
          [&] { return std::make_unique<LiveUpdateVarBody> (updater, "x", [] { return juce::var (0.5); }); }, 32,
          textWidth ("x: 0.5") + 35 },
        { "a live colour body leaves the value out",
          [&] { return std::make_unique<LiveUpdateVarBody> (updater, "textColour", [] { return juce::var (0); }); }, 32,
          textWidth ("textColour: ") + 35 },
        { "an array of three",
          [&] {
              // The height is 16 plus 14 per element: 16 + 3 * 14 = 58, and an empty array keeps
              // the 16. The width also counts the widest element, one digit here.
              return std::make_unique<PrimitiveArrayDisplay> (updater, juce::Array<juce::var>{ 1, 2, 3 });
          },
          58, textWidth ("1") + textWidth ("data") + 80 },
        { "an empty array", [&] { return std::make_unique<PrimitiveArrayDisplay> (updater, juce::Array<juce::var>()); },
          16, textWidth ("data") + 80 },
        { "a value display", [&] { return std::make_unique<ComponentValueDisplay> (component ("k")); }, 52, 170 },
        { "a property item without properties",
          [&] { return std::make_unique<ComponentPropertyMapItem> (component ("k"), juce::StringArray()); }, 24, 180 },
        { "a property item with two: 24 above, 5 below",
          [&] {
              return std::make_unique<ComponentPropertyMapItem> (component ("k"), juce::StringArray{ "x", "y" });
          },
          24 + 32 + 32 + 5, 180 },
    };

    for (const auto& v : views)
    {
        SCOPED_TRACE (v.name);
        auto view = v.make();
        EXPECT_EQ (view->getPreferredHeight(), v.height);
        EXPECT_EQ (view->getPreferredWidth(), v.width);
    }

    // The property item stacks its viewers inside its margins.
    ComponentPropertyMapItem item (component ("k"), { "x", "y" });
    // The item is 180 wide and keeps 5 pixels free on both sides, which leaves 170. The second
    // viewer follows directly at 24 + 32 = 56.
    EXPECT_EQ (item.getViewer (0)->getBounds(), juce::Rectangle<int> (5, 24, 170, 32));
    EXPECT_EQ (item.getViewer (1)->getBounds(), juce::Rectangle<int> (5, 56, 170, 32));

    // The bar of a value display.
    EXPECT_EQ (ComponentValueDisplay::getBarWidth (0.1f), 8.0f);
    // The full bar is 39 wide, so a half gives 19.5. A value of 0.1 would give 3.9 but is raised
    // to the least width of 8, and 2.0 is held at the full 39.
    EXPECT_EQ (ComponentValueDisplay::getBarWidth (0.5f), 19.5f);
    EXPECT_EQ (ComponentValueDisplay::getBarWidth (2.0f), 39.0f);
}

// Goes through the life of one display: its first contents, then each control, then targets that
// are removed or added while it is open.
TEST_F (BroadcasterViews, TheDisplayShowsTheSourceTheTargetsAndTheValues)
{
    compile (juce::String (threeTargets) + "bc.sendMessage([0.5, \"loud\"], true);\n");
    auto* b = broadcaster ("bc");
    ASSERT_NE (b, nullptr);

    Display d (b);
    EXPECT_EQ (d.getName(), "Broadcaster: bc");
    EXPECT_TRUE (d.isTimerRunning());
    // The label shows the values as JSON without the outer brackets, the same form it accepts as
    // typed input.
    EXPECT_EQ (d.getValueLabel().getText(), "0.5, \"loud\"");
    ASSERT_EQ (d.getNumRows(), 3);

    // One row per target, in target order.
    const auto rowOf = [&] (const juce::String& id) -> Display::Row*
    {
        // Looks a row up by the id in its target's metadata and gives null if there is none. A row
        // whose target has gone is passed over.
        for (int i = 0; i < d.getNumRows(); ++i)
            if (auto* t = d.getRow (i)->getTarget(); t != nullptr && t->metadata.id.toString() == id)
                return d.getRow (i);

        return nullptr;
    };

    for (int i = 0; i < b->getNumTargets(); ++i)
        EXPECT_EQ (d.getRow (i)->getTarget(), b->getTarget (i));

    ASSERT_NE (rowOf ("second"), nullptr);
    EXPECT_EQ (rowOf ("first")->getItemText(), "FirstTarget");
    // A target registered with an object instead of a name shows that object as its text.
    EXPECT_EQ (rowOf ("second")->getItemText(), "{\"kind\": \"delayed\"}");
    EXPECT_TRUE (rowOf ("second")->hasDelayIcon());
    EXPECT_FALSE (rowOf ("first")->hasDelayIcon());

    // The enable toggle switches the target.
    auto* third = rowOf ("third");
    EXPECT_TRUE (third->getEnableButton().getToggleState());
    third->getEnableButton().triggerClick();
    // triggerClick posts the click instead of running it, so the message loop has to run before
    // the target changes.
    ASSERT_TRUE (pumpUntil ([&] { return !third->getTarget()->enabled.load(); }));
    EXPECT_FALSE (third->getEnableButton().getToggleState());

    // A removed target shows as dangling until the next tick rebuilds the rows.
    ASSERT_TRUE (b->removeTarget ("third"));
    EXPECT_EQ (third->getItemText(), "Dangling");
    // This tick replaces the rows, so third and other row pointers taken before must not be used
    // after it.
    d.timerCallback();
    EXPECT_EQ (d.getNumRows(), 2);
    EXPECT_EQ (d.getHeight(), 60 + 2 * 28);

    // One target goes and another comes between two ticks: the number of rows stays at two, but
    // the targets behind them are different.
    ASSERT_TRUE (b->removeTarget ("second"));
    b->addListener ("Third", "third", eval ("twoValues"));
    d.timerCallback();

    // The breakpoint button stores its state; reset sends the defaults to the targets.
    d.getBreakpointButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return b->isBreakpointEnabled(); }));

    auto* recorder = new RecordingTarget ("rec");
    // The broadcaster owns the recorder, and the raw pointer is good until removeTarget at the
    // end. Adding it with false must not send it the current values, or the first message checked
    // below would not be the reset.
    b->addTarget (std::unique_ptr<ScriptBroadcaster::TargetBase> (recorder), false);
    d.getResetButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return recorder->get().size() == 1; }));
    // These are the defaults from the script, not the 0.5 and "loud" that were sent last.
    EXPECT_EQ (recorder->get()[0], "[0, \"quiet\"]");
    ASSERT_TRUE (b->removeTarget ("rec"));
}

TEST_F (BroadcasterViews, TheDisplayLooksAsItShould)
{
    compile (juce::String (threeTargets) + "bc.sendMessage([0.5, \"loud\"], true);\n");
    auto* b = broadcaster ("bc");
    // A source has to be present for the picture to include its caption.
    b->addSource (std::make_unique<StandInSource>(), false);
    Display d (b);
    // 60 + 3 * 28 = 144. Checking the size first keeps a layout change apart from a change in
    // drawing.
    ASSERT_EQ (d.getBounds(), juce::Rectangle<int> (0, 0, 400, 144));
    expectMatchesReference (render (d), broadcasterViewsReferenceFolder, "broadcaster-display", 0.01, 24, 1);
}

// Follows typed text from the label's editor to a target, then two inputs that must be refused.
TEST_F (BroadcasterViews, TypedValuesGoOutAsynchronouslyAndErrorsAreShown)
{
    compile (threeTargets);
    auto* b = broadcaster ("bc");
    ASSERT_NE (b, nullptr);

    auto* recorder = new RecordingTarget ("rec");
    b->addTarget (std::unique_ptr<ScriptBroadcaster::TargetBase> (recorder), false);

    Display d (b);
    juce::StringArray errors;
    // Taking over showError puts title, message and icon into one line of text, so the errors can
    // be compared without a window.
    d.showError = [&] (const juce::String& title, const juce::String& message, int icon)
    { errors.add (title + "|" + message + "|" + juce::String (icon)); };

    auto& label = d.getValueLabel();
    EXPECT_FALSE (label.isEditableOnDoubleClick());
    EXPECT_TRUE (label.isEditableOnSingleClick());

    // Opens the editor and replaces its text without committing it. The assertion leaves just this
    // lambda, not the test.
    const auto type = [&] (const juce::String& text)
    {
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (text, false);
    };

    // While the text is edited, new values leave it alone.
    type ("1, \"abc\"");
    // New values arrive while the editor is open, and the tick after them is the moment that could
    // overwrite the typed text.
    b->dispatchMessage (juce::Array<juce::var>{ 7, "seven" }, true);
    d.timerCallback();
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "1, \"abc\"");
    // Drops what the dispatch above delivered, so that the count below refers to the committed
    // text alone.
    recorder->messages.clear();

    // Committing sends the values on the scripting thread.
    label.hideEditor (false);
    ASSERT_TRUE (pumpUntil ([&] { return recorder->get().size() == 1; }));
    EXPECT_EQ (recorder->get()[0], "[1, \"abc\"]");
    EXPECT_TRUE (errors.isEmpty());
    d.timerCallback();
    EXPECT_EQ (label.getText(), "1, \"abc\"");

    // Text that is no JSON, or the wrong number of values, sends nothing and says why.
    type ("1, abc");
    // The two inputs fail at different stages: "1, abc" cannot be parsed, while "3" parses but
    // gives one value where the broadcaster expects two.
    label.hideEditor (false);
    type ("3");
    label.hideEditor (false);
    ASSERT_EQ (errors.size(), 2);
    EXPECT_TRUE (errors[0].startsWith ("Error at evaluating input|")) << errors[0];
    EXPECT_TRUE (errors[0].endsWith ("|3"));
    EXPECT_EQ (errors[1], "Error at evaluating input|argument amount mismatch. Expected: 2|3");
    // The condition never becomes true, so the loop runs for the full 100 ms. That gives a message
    // sent by mistake time to arrive before the count is checked.
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_EQ (recorder->get().size(), 1);
}

// A tick must not block the message thread while a script compiles, and what it skipped has to be
// made up by a later one.
TEST_F (BroadcasterViews, ATickSkipsWhileACompilationHoldsTheDebugLock)
{
    compile (threeTargets);
    auto* b = broadcaster ("bc");
    // Evaluated before the other thread takes the lock, so that the test needs no script
    // evaluation while it is held.
    const auto listener = eval ("twoValues");
    Display d (b);

    std::atomic<bool> locked{ false }, release{ false };
    std::thread compiler (
        [&]
        {
            // The lock has to be held by another thread: a JUCE read-write lock lets the thread
            // that is writing read as well, so the tick would not be turned away.
            const juce::ScopedWriteLock sl (module.getDebugLock());
            locked = true;

            while (!release.load())
                juce::Thread::sleep (1);
        });

    // Without this wait the tick below could run before the lock is taken and show the fourth row
    // at once.
    while (!locked.load())
        juce::Thread::sleep (1);

    b->addListener ("Fourth", "fourth", listener);
    d.timerCallback(); // returns at once instead of waiting for the lock
    EXPECT_EQ (d.getNumRows(), 3);

    // Once the lock is free an ordinary tick finds the added target, so the skipped one costs only
    // time.
    release = true;
    compiler.join();
    d.timerCallback();
    EXPECT_EQ (d.getNumRows(), 4);
}

// The display finds changes by polling the component on each tick, so the test drives the ticks by
// hand and can count the steps of the fade.
TEST_F (BroadcasterViews, AValueDisplayFlashesAndFades)
{
    compile ("const var k = Content.addKnob(\"Gain\", 0, 0);\nk.set(\"text\", \"Output Gain\");\nk.setValue(0.5);\n");
    auto* knob = component ("k");
    ASSERT_NE (knob, nullptr);

    ComponentValueDisplay d (knob);
    // A new display treats the value it reads first as a change, so it flashes without the knob
    // being moved.
    d.timerCallback();
    EXPECT_FLOAT_EQ (d.getHighlight(), 0.95f); // the tick of a change fades too

    // The flash loses 0.05 per tick: 0.95 - 19 * 0.05 = 0.
    for (int i = 0; i < 19; ++i)
        d.timerCallback();

    EXPECT_EQ (d.getHighlight(), 0.0f);

    knob->setValue (0.7);
    d.timerCallback();
    EXPECT_FLOAT_EQ (d.getHighlight(), 0.95f);
    EXPECT_FLOAT_EQ (d.getLastValue(), 0.7f);
    // The picture is taken right after the change, so it shows the highlight at 0.95 along with
    // the value 0.7.
    expectMatchesReference (render (d), broadcasterViewsReferenceFolder, "component-value-display", 0.01, 24, 1);

    // Twenty ticks from the change to nothing.
    for (int i = 0; i < 18; ++i)
        d.timerCallback();

    EXPECT_GT (d.getHighlight(), 0.0f);
    // After 18 steps 0.05 was left, and this last one has to end on exactly 0.
    d.timerCallback();
    EXPECT_EQ (d.getHighlight(), 0.0f);

    // The factory answers only for components.
    EXPECT_EQ (ComponentValueDisplay::create (nullptr, 3), nullptr);
    std::unique_ptr<ComponentWithPreferredSize> made (ComponentValueDisplay::create (nullptr, eval ("k")));
    EXPECT_NE (dynamic_cast<ComponentValueDisplay*> (made.get()), nullptr);
}

TEST_F (BroadcasterViews, PropertyItemsReadLiveValuesUntilTheComponentGoes)
{
    compile ("const var k = Content.addKnob(\"Gain\", 0, 0);\nk.set(\"text\", \"Output\");\n");

    // The entry a property item is made from: the component and the names of the properties to
    // watch. The var passed to create takes over the object.
    auto* o = new juce::DynamicObject();
    o->setProperty ("component", eval ("k"));
    o->setProperty ("properties", juce::Array<juce::var>{ "text", "enabled" });
    std::unique_ptr<ComponentWithPreferredSize> made (ComponentPropertyMapItem::create (nullptr, juce::var (o)));
    auto* item = dynamic_cast<ComponentPropertyMapItem*> (made.get());
    ASSERT_NE (item, nullptr);
    ASSERT_EQ (item->getNumViewers(), 2);
    EXPECT_EQ (item->getViewer (0)->getLineText(), "text: Output");
    EXPECT_EQ (item->getViewer (1)->getDisplayMode(), LiveUpdateVarBody::DisplayMode::boolean);

    auto* single = new juce::DynamicObject();
    single->setProperty ("component", eval ("k"));
    // A single name may stand without an array around it and counts as one property.
    single->setProperty ("properties", "x");
    std::unique_ptr<ComponentWithPreferredSize> one (ComponentPropertyMapItem::create (nullptr, juce::var (single)));
    ASSERT_NE (one, nullptr);
    EXPECT_EQ (dynamic_cast<ComponentPropertyMapItem*> (one.get())->getNumViewers(), 1);
    // The component alone does not say which properties to show, so no item is made.
    EXPECT_EQ (ComponentPropertyMapItem::create (nullptr, eval ("k")), nullptr);

    auto* knob = component ("k");
    knob->setScriptObjectProperty ("text", "Louder");
    // The change sends nothing to the viewer; its next tick compares the text, updates the line
    // and starts the flash.
    item->getViewer (0)->timerCallback();
    EXPECT_EQ (item->getViewer (0)->getLineText(), "text: Louder");
    EXPECT_EQ (item->getViewer (0)->getFlashLevel(), 0.95f);

    // Once the module and its components are gone, the viewers read void and nothing is painted.
    auto other = std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Other");
    // A second module owns this component, so it can be destroyed while the fixture's own module
    // lives on.
    compileScript (*other, "const var g = Content.addKnob(\"G\", 0, 0);");
    auto* gone = MapItemWithScriptComponentConnection::componentOf (other->getScriptEngine()->evaluate ("g"));
    ASSERT_NE (gone, nullptr);
    // The function and the display both outlive the component, so they may hold it only weakly.
    const auto value = ComponentPropertyMapItem::createValueFunction (gone, "text");
    ComponentValueDisplay display (gone);
    EXPECT_EQ (value().toString(), "G");

    // From here on gone points to a destroyed component. What follows goes through the value
    // function and the display, which notice that themselves.
    other = nullptr;
    EXPECT_TRUE (value().isVoid());
    EXPECT_EQ (display.getScriptComponent(), nullptr);
    display.timerCallback();
    const auto picture = render (display);
    // The point lies 30 pixels from the right edge at half height, and finding the render's
    // background colour there shows that nothing was drawn over it.
    EXPECT_EQ (picture.getPixelAt (display.getWidth() - 30, display.getHeight() / 2), juce::Colour (0xff262626));
}

TEST_F (BroadcasterViews, LiveBodiesShowBooleansAndColoursAsCircles)
{
    auto* updater = mc.host()->getGlobalUIUpdater();
    // The cast is needed because a colour with full alpha does not fit a signed 32-bit integer.
    // The bodies read both variables by reference, so changing one here is seen at their next
    // tick.
    juce::var colour ((juce::int64) 0xffff3366), enabled (false);

    LiveUpdateVarBody c (updater, "textColour", [&] { return colour; });
    LiveUpdateVarBody e (updater, "enabled", [&] { return enabled; });
    // The name decides this mode: SizesAndLayouts gives a body of the same name a plain 0, and
    // that one leaves out its value too.
    EXPECT_EQ (c.getDisplayMode(), LiveUpdateVarBody::DisplayMode::colour);
    EXPECT_EQ (c.getLineText(), "textColour: ");
    c.setSize (c.getPreferredWidth(), c.getPreferredHeight());
    e.setSize (c.getPreferredWidth(), c.getPreferredHeight());

    expectMatchesReference (render (c), broadcasterViewsReferenceFolder, "live-body-colour", 0.01, 24, 1);

    // The circle of a boolean is filled only while it is true.
    const auto circleCentre = [&] (LiveUpdateVarBody& b)
    { return render (b).getPixelAt (b.getWidth() - 6 - 8, b.getHeight() / 2); };
    const auto empty = circleCentre (e);
    enabled = true;
    e.timerCallback();
    // The tick that notices the change fades it at once, so the flash is seen at 0.95 and needs 19
    // more ticks.
    EXPECT_EQ (e.getFlashLevel(), 0.95f);
    EXPECT_GT (circleCentre (e).getBrightness(), empty.getBrightness() + 0.5f);

    // The flash fades over 20 ticks.
    for (int i = 0; i < 19; ++i)
        e.timerCallback();

    EXPECT_EQ (e.getFlashLevel(), 0.0f);

    // Colour texts with and without "0x".
    EXPECT_EQ (LiveUpdateVarBody::colourFromValue ("0xFF112233"), juce::Colour (0xff112233));
    EXPECT_EQ (LiveUpdateVarBody::colourFromValue ("FF112233"), juce::Colour (0xff112233));
    EXPECT_EQ (LiveUpdateVarBody::colourFromValue ((juce::int64) 0xff112233), juce::Colour (0xff112233));
}

TEST_F (BroadcasterViews, AnArrayDisplayFollowsItsElements)
{
    // Copies of a var share its array, so what is changed through this variable is what the
    // display reads.
    juce::var array (juce::Array<juce::var>{ 1, 2, 3 });
    PrimitiveArrayDisplay d (mc.host()->getGlobalUIUpdater(), array);
    EXPECT_EQ (d.getPreferredHeight(), 58);
    EXPECT_EQ (d.getElements().size(), 3);

    // One element is replaced and one appended, so both a changed value and a changed length have
    // to be picked up by the same tick.
    array.getArray()->set (1, 20);
    array.append (4);
    d.timerCallback();
    EXPECT_EQ (d.getElements(), (juce::Array<juce::var>{ 1, 20, 3, 4 }));

    // The array views of a script target: only arrays of plain values.
    compile (threeTargets);
    ComponentWithPreferredSize::BodyFactory factory;
    // The installation comes before the target registers its views, so that the one creator
    // expected below can be found.
    ScriptingObjects::installScriptComponentMapItems();
    broadcaster ("bc")->getTarget (0)->registerSpecialBodyItems (factory);
    ASSERT_EQ (factory.getNumCreators(), 1);
    EXPECT_NE (factory.create (nullptr, array), nullptr);
    // A single nested array among the elements is enough to refuse the view.
    EXPECT_EQ (factory.create (nullptr, juce::Array<juce::var>{ 1, juce::Array<juce::var>{ 2 } }), nullptr);
    EXPECT_EQ (factory.create (nullptr, "text"), nullptr);
}

TEST_F (BroadcasterViews, TheBroadcasterHandsOutItsDisplayOnceInstalled)
{
    compile (threeTargets);
    auto* b = broadcaster ("bc");
    // createDebugPopupComponent can hand out a Display only once this factory is known to the
    // broadcaster.
    Display::registerFactory();
    // The caller owns the popup it gets.
    std::unique_ptr<juce::Component> popup (b->createDebugPopupComponent (nullptr));
    auto* d = dynamic_cast<Display*> (popup.get());
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getNumRows(), 3);

    // After a recompilation the display finds the new broadcaster by its expression.
    compile (threeTargets + juce::String ("bc.addListener(\"Fourth\", \"fourth\", function(a, b) {});\n"));
    // The display was opened for the broadcaster of the earlier compilation. This tick evaluates
    // the stored expression "bc" again, finds the new object and builds a row for each of its four
    // targets.
    d->timerCallback();
    EXPECT_EQ (d->getNumRows(), 4);
}

TEST_F (BroadcasterViews, GotoItemsShowTheEntryNameAndTheCallSite)
{
    compile (threeTargets);
    const auto mono = SimpleVarBody::getMonospaceFont();
    const auto textWidth = [&] (const juce::String& s) { return (int) std::ceil (mono.getStringWidthFloat (s)); };

    // A debuggable script object goes by the name of its entry.
    ScriptingObjects::installBroadcasterMapItems();
    ComponentWithPreferredSize::BodyFactory factory;
    // A view type is registered by the name it was installed under, and the result tells whether
    // that name is known.
    ASSERT_TRUE (factory.registerInstalledFunction ("DebugableObjectItem"));
    EXPECT_FALSE (factory.registerInstalledFunction ("NoSuchItem"));
    auto view = factory.create (nullptr, eval ("bc"));
    auto* item = dynamic_cast<DebugableObjectItem*> (view.get());
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getText(), "bc");
    EXPECT_EQ (item->getPreferredHeight(), 28);
    // The text width is rounded up and 54 pixels are added; the button takes a 16 pixel square of
    // the 28 pixel height, with 6 pixels above and below.
    EXPECT_EQ (item->getPreferredWidth(), textWidth ("bc") + 54);
    EXPECT_EQ (item->getGotoButton().getBounds(), juce::Rectangle<int> (6, 6, 16, 16));
    EXPECT_EQ (item->getProcessor(), &module);
    item->getGotoButton().triggerClick();
    // The click is delivered by the message loop, so the loop runs for 50 ms to let it be handled
    // while the item still exists.
    runMessageLoopUntil ([] { return false; }, 50);

    auto* plain = new juce::DynamicObject();
    // An object without debug information is refused, just like a plain number.
    EXPECT_EQ (factory.create (nullptr, juce::var (plain)), nullptr);
    EXPECT_EQ (factory.create (nullptr, 1), nullptr);

    // A call site flashes when it is called and fills its circle while active.
    int calls = 0;
    bool active = false;
    // The item polls two functions: one says whether the call is active and fills the circle, the
    // other counts calls, and a count that differs from the last one starts the flash.
    CallItem call (
        mc.host()->getGlobalUIUpdater(), &module, "sendMessage@onInit:12", [&] { return active; },
        [&] { return calls; });
    EXPECT_EQ (call.getPreferredHeight(), 24);
    EXPECT_EQ (call.getPreferredWidth(), textWidth ("sendMessage@onInit:12") + 50);
    call.setSize (call.getPreferredWidth(), call.getPreferredHeight());
    EXPECT_EQ (call.getGotoButton().getBounds(), juce::Rectangle<int> (5, 5, 14, 14));

    const auto circle = [&] { return render (call).getPixelAt (24 + 4, 12).getBrightness(); };
    const auto idle = circle();
    ++calls;
    active = true;
    call.timerCallback();
    // Unlike the value views, this item does not fade in the tick that sees the change, so it
    // starts at 1.0 and takes a full 20 ticks.
    EXPECT_EQ (call.getFlashLevel(), 1.0f);
    EXPECT_GT (circle(), idle + 0.5f);

    for (int i = 0; i < 20; ++i)
        call.timerCallback();

    EXPECT_EQ (call.getFlashLevel(), 0.0f);
}

// Each value is shown in a body inside a floating tile, which is where a popup would open, and is
// clicked once.
TEST (ValueViewers, AClickOnAnObjectOrAnArrayOpensTheJSONViewerAndOnANumberNothing)
{
    FloatingTile root (nullptr, nullptr);
    root.setSize (800, 600);

    struct Case
    {
        juce::var value;
        bool opens;
    };

    const Case cases[] = { { 12, false },
                           { "text", false },
                           { juce::JSON::parse (R"({"a": 1})"), true },
                           { juce::Array<juce::var>{ 1, 2 }, true } };

    for (const auto& c : cases)
    {
        SimpleVarBody body (c.value);
        body.setBounds (10, 10, 128, 32);
        root.addAndMakeVisible (body);

        const auto now = juce::Time::getCurrentTime();
        // The event is made by hand and passed straight to mouseDown, with the body as its
        // component and a click count of one. No real pointer is involved.
        body.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                          juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &body, &body, now,
                                          { 5.0f, 5.0f }, now, 1, false));

        auto* popup = root.getCurrentPopup();
        EXPECT_EQ (popup != nullptr, c.opens) << c.value.toString();

        if (popup != nullptr)
        {
            EXPECT_EQ (popup->getComponent()->getName(), "JSON Viewer");
            // Showing no component closes the popup, so the next case starts without one and its
            // result is its own.
            root.showPopupForComponent (nullptr, nullptr, {});
        }

        // The body lives only for this pass of the loop, so it leaves the root first.
        root.removeChildComponent (&body);
    }

    // Gives messages left over from opening and closing the popups time to run while the root
    // still exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

} // namespace vezu::test
