// The map views of the broadcaster items on components: which view each item's entries get,
// the refresh target's flash and the radio group's buttons, in pictures and in sizes.

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/debug/BroadcasterComponentMapItems.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{
namespace
{
using ScriptingObjects::RadioButtonItem;
using ScriptingObjects::RefreshBlinkComponent;
using ScriptingObjects::ScriptBroadcaster;

const juce::File broadcasterComponentViewsReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("debug");

// The module is built from the host's controller, so mc has to be declared first; it is then also
// destroyed last.
struct BroadcasterComponentViews : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };

    BroadcasterComponentViews()
    {
        // Both sets of map items are installed before a test asks an item to register its views
        // with a factory.
        ScriptingObjects::installScriptComponentMapItems();
        ScriptingObjects::installBroadcasterComponentMapItems();
    }

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    juce::var eval (const juce::String& code) { return evaluateLocked (module, code); }

    // Reads a script variable by name and needs it to hold a broadcaster from a script compiled
    // before.
    ScriptBroadcaster& broadcaster (const char* name)
    {
        auto* b = dynamic_cast<ScriptBroadcaster*> (eval (name).getObject());
        EXPECT_NE (b, nullptr);
        return *b;
    }

    /** The views the item's factory makes of its entries, by class name. */
    static juce::StringArray viewsOf (ScriptBroadcaster::ItemBase& item)
    {
        // The item fills a fresh factory, which is then asked for a view of each child entry. An
        // entry that gets no view adds "none", so the list keeps one name per entry, in entry
        // order.
        ComponentWithPreferredSize::BodyFactory factory;
        item.registerSpecialBodyItems (factory);
        juce::StringArray names;

        for (const auto& entry : item.createChildArray())
        {
            const auto view = factory.create (nullptr, entry);

            if (view == nullptr)
            {
                names.add ("none");
                continue;
            }

            // Applied to a reference to a polymorphic object, typeid gives the class of the actual
            // view, not of the base pointer.
            const auto& v = *view;
            names.add (typeid (v).name());
        }

        return names;
    }

    static juce::Image render (juce::Component& c)
    {
        return vezu::test::renderComponent (c, juce::Colour (0xff262626));
    }
};

// The text of a type name depends on the compiler, so it serves just for comparing with names made
// in the same program, as viewsOf does.
template <class T> juce::String nameOf()
{
    return typeid (T).name();
}
} // namespace

// One script sets up a source or target of each kind, and the names of the views are compared per
// item. Indices follow the order of the attach and add calls in the script.
TEST_F (BroadcasterComponentViews, EachItemShowsItsEntriesInItsOwnView)
{
    compile ("const var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "const var b = Content.addButton(\"Button\", 0, 0);\n"
             "b.set(\"radioGroup\", 2);\n"
             "const var values = Engine.createBroadcaster({\"id\": \"v\", \"args\": [\"c\", \"v\"]});\n"
             "values.attachToComponentValue(\"Knob\", \"\");\n"
             "values.addComponentValueListener([\"Knob\", \"Button\"], \"\", \"\");\n"
             "values.addComponentRefreshListener([\"Knob\"], \"repaint\", \"\");\n"
             "values.attachToComponentVisibility(\"Knob\", \"\");\n"
             "const var props = Engine.createBroadcaster({\"id\": \"p\", \"args\": [\"c\", \"p\", \"v\"]});\n"
             "props.attachToComponentProperties(\"Knob\", [\"text\", \"visible\"], \"\");\n"
             "props.addComponentPropertyListener(\"Button\", \"text\", \"\", \"\");\n"
             "const var radio = Engine.createBroadcaster({\"id\": \"r\", \"args\": [\"index\"]});\n"
             "radio.attachToRadioGroup(2, \"\");\n");

    using ScriptingObjects::ComponentPropertyMapItem;
    using ScriptingObjects::ComponentValueDisplay;
    const auto value = nameOf<ComponentValueDisplay>(), property = nameOf<ComponentPropertyMapItem>();

    auto& values = broadcaster ("values");
    ASSERT_EQ (values.getNumSources(), 2);
    ASSERT_EQ (values.getNumTargets(), 2);
    EXPECT_EQ (viewsOf (*values.getSource (0)), juce::StringArray (value));
    EXPECT_EQ (viewsOf (*values.getSource (1)), juce::StringArray ("none")); // components, not property entries
    // One listener on two components has two entries, and each gets its own value display.
    EXPECT_EQ (viewsOf (*values.getTarget (0)), juce::StringArray (value, value));
    EXPECT_EQ (viewsOf (*values.getTarget (1)), juce::StringArray (nameOf<RefreshBlinkComponent>()));

    auto& props = broadcaster ("props");
    // Two watched properties of one component form a single entry, so there is one view for both.
    EXPECT_EQ (viewsOf (*props.getSource (0)), juce::StringArray (property));
    EXPECT_EQ (viewsOf (*props.getTarget (0)), juce::StringArray (property));

    EXPECT_EQ (viewsOf (*broadcaster ("radio").getSource (0)), juce::StringArray (nameOf<RadioButtonItem>()));
}

// The view has no callback from the item: on each tick it compares the item's refresh stamp with
// the one it saw last. The test therefore calls timerCallback by hand to control when a refresh is
// noticed.
TEST_F (BroadcasterComponentViews, ARefreshFlashesTheViewAndFades)
{
    compile ("const var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"r\", \"args\": [\"v\"]});\n"
             "bc.addComponentRefreshListener(\"Knob\", \"changed\", \"\");\n");

    auto& b = broadcaster ("bc");
    ASSERT_EQ (b.getNumTargets(), 1);
    auto* item = dynamic_cast<ScriptBroadcaster::ComponentRefreshItem*> (b.getTarget (0));
    ASSERT_NE (item, nullptr);

    // A refresh before the view was built does not flash.
    item->callSync ({});
    // The entry is taken after the first refresh, so the view starts out with that stamp already
    // known.
    const auto entry = item->createChildArray()[0];
    std::unique_ptr<ComponentWithPreferredSize> made (RefreshBlinkComponent::create (nullptr, entry));
    auto* view = dynamic_cast<RefreshBlinkComponent*> (made.get());
    ASSERT_NE (view, nullptr);

    const auto textWidth = SimpleVarBody::getMonospaceFont().getStringWidthFloat ("changed");
    // The text width is rounded up so that a fraction of a pixel never cuts the text, then 50
    // pixels are added.
    EXPECT_EQ (view->getPreferredWidth(), (int) std::ceil (textWidth) + 50);
    EXPECT_EQ (view->getPreferredHeight(), 32);

    view->timerCallback();
    EXPECT_EQ (view->getFlashLevel(), 0.0f);

    // The stamp changes at least a millisecond later.
    juce::Thread::sleep (2);
    item->callSync ({});
    view->timerCallback();
    // The tick that sees the new stamp sets the flash to 1 and already fades it by 0.05.
    EXPECT_FLOAT_EQ (view->getFlashLevel(), 0.95f);
    expectMatchesReference (render (*view), broadcasterComponentViewsReferenceFolder, "refresh-blink", 0.01, 24, 1);

    // Nineteen more steps of 0.05 use up the remaining 0.95, and the level has to land on exactly
    // 0.
    for (int i = 0; i < 19; ++i)
        view->timerCallback();

    EXPECT_EQ (view->getFlashLevel(), 0.0f);

    // Neither the component alone nor an array with a plain number in its second slot is a
    // complete entry, so create gives no view.
    EXPECT_EQ (RefreshBlinkComponent::create (nullptr, juce::var (entry[0])), nullptr);
    EXPECT_EQ (RefreshBlinkComponent::create (nullptr, juce::Array<juce::var>{ entry[0], 3, "repaint" }), nullptr);
}

TEST_F (BroadcasterComponentViews, ARadioButtonShowsItsTextAndWhetherItIsOn)
{
    compile ("const var b = Content.addButton(\"Clean\", 0, 0);\n"
             "b.set(\"text\", \"Clean channel\");\n");

    auto* button = MapItemWithScriptComponentConnection::componentOf (eval ("b"));
    ASSERT_NE (button, nullptr);

    // This item is created and ticked while the button is still off. Its state is refreshed by
    // ticks, so it must get no further one: it is drawn below, after the button has been switched
    // on, and still has to show the off state.
    RadioButtonItem off (button);
    EXPECT_EQ (off.getPreferredWidth(), 100);
    EXPECT_EQ (off.getPreferredHeight(), 28);
    off.timerCallback();
    EXPECT_FALSE (off.isSelected());

    button->setValue (true);
    RadioButtonItem on (button);
    on.timerCallback();
    EXPECT_TRUE (on.isSelected());

    // Two items of 100 by 28 pixels are stacked, the off state above the on state, so one
    // reference covers both.
    juce::Image both (juce::Image::ARGB, 100, 56, true);
    {
        juce::Graphics g (both);
        g.drawImageAt (render (off), 0, 0);
        g.drawImageAt (render (on), 0, 28);
    }
    expectMatchesReference (both, broadcasterComponentViewsReferenceFolder, "radio-button-items", 0.01, 24, 1);

    // A plain text, even one equal to the button's name, is not a component and gives no item.
    EXPECT_EQ (RadioButtonItem::create (nullptr, "Clean"), nullptr);
}

} // namespace vezu::test
