// Script mouse listeners on interface widgets: which events each callback level passes on, the
// drag threshold, the context menu (its items, its modifier and the reported choice) and the
// events dropped while a compilation holds the scripting pool.

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/presetbrowser/PresetBrowser.h"
#include "ui/scriptcomponents/AdditionalMouseCallback.h"
#include "ui/scriptcomponents/ComponentWithAdditionalMouseProperties.h"
#include "ui/scriptcomponents/DynamicComponentWrapper.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{
using Callback = ScriptCreatedComponentWrapper::AdditionalMouseCallback;
using Entry = Callback::Entry;

/** A native listener: keeps the tag the test set for each event it hears, and its arguments. */
struct Listener : WeakCallbackHolder::CallableObject
{
    // Stores what the test reads back. A mouse event passes the component and an event object, a
    // menu choice passes the component and an index. An argument that was not passed is stored as
    // a void var, so a value from an earlier call cannot linger.
    juce::Result call (VezuJavascriptEngine*, const juce::var::NativeFunctionArgs& args, juce::var*) override
    {
        tags.add (currentTag);
        lastComponent = args.numArguments > 0 ? args.arguments[0] : juce::var();
        lastValue = args.numArguments > 1 ? args.arguments[1] : juce::var();
        return juce::Result::ok();
    }

    bool isRealtimeSafe() const override { return false; }
    juce::Identifier getName() const override { return "listener"; }

    juce::String currentTag;
    juce::StringArray tags;
    juce::var lastComponent, lastValue;
};

// The listener and the widgets belong to the fixture, while the tests create their callbacks as
// locals, so those callbacks are gone before the objects they point to.
struct MouseListeners : ::testing::Test
{
    // Must stay above module, whose initialiser calls mc.controller(): members are built in
    // declaration order.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    Listener listener;
    juce::Component widget, child;

    void SetUp() override
    {
        // The script's single button becomes the component with index 0, which button() looks up.
        compileScript (module, "const b = Content.addButton(\"B\", 10, 10);");

        widget.setSize (100, 40);
        // The offset of 10, 10 makes child and widget coordinates differ, so a test can tell which
        // of the two an event reports.
        child.setBounds (10, 10, 20, 20);
        widget.addAndMakeVisible (child);
    }

    ScriptingApi::Content::ScriptComponent* button() { return module.getContent()->getComponentByIndex (0); }

    // Builds an entry that points to the fixture's listener without owning it. The menu functions
    // and modifiers keep their defaults, and the context menu tests fill them in.
    Entry entryAt (int level)
    {
        Entry e;
        e.listener = &listener;
        e.callbackLevel = level;
        return e;
    }

    // Sets the tag before the handler runs, so the listener records which event reached it. An
    // event the callback holds back leaves no tag.
    void fire (Callback& c, const juce::String& tag, const juce::MouseEvent& e,
               void (Callback::*method) (const juce::MouseEvent&))
    {
        listener.currentTag = tag;
        (c.*method) (e);
    }

    /** Enter, move, down, drags of 3 and 4 pixels, up, double click and exit, on the child. */
    void runSequence (Callback& c)
    {
        const juce::Point<float> p (5.0f, 5.0f);
        fire (c, "enter", mouseEventAt (child, p, p, false), &Callback::mouseEnter);
        fire (c, "move", mouseEventAt (child, p, p, false), &Callback::mouseMove);
        fire (c, "down", mouseEventAt (child, p, p, false), &Callback::mouseDown);
        // This drag and the next sit on either side of the threshold: 3 pixels to the right is too
        // short, 4 pixels down is enough.
        fire (c, "drag3", mouseEventAt (child, p.translated (3.0f, 0.0f), p, true), &Callback::mouseDrag);
        fire (c, "drag4", mouseEventAt (child, p.translated (0.0f, 4.0f), p, true), &Callback::mouseDrag);
        fire (c, "up", mouseEventAt (child, p, p, false), &Callback::mouseUp);
        fire (c, "double", mouseEventAt (child, p, p, false, false, 2), &Callback::mouseDoubleClick);
        fire (c, "exit", mouseEventAt (child, p, p, false), &Callback::mouseExit);
    }
};
} // namespace

TEST_F (MouseListeners, EachLevelPassesOnItsEventsAndDragsStartAtFourPixels)
{
    // Level 2 passes down, up and double click, 3 adds enter and exit, 4 adds drags and 5 adds
    // moves. Since drag3 is expected in no row, the short drag has to be dropped even at levels 4
    // and 5. Level 1 is the context menu and has its own test.
    const struct
    {
        int level;
        const char* expected;
    } cases[] = {
        { 0, "" },
        { 2, "down up double" },
        { 3, "enter down up double exit" },
        { 4, "enter down drag4 up double exit" },
        { 5, "enter move down drag4 up double exit" },
    };

    for (const auto& tc : cases)
    {
        // The cases share one listener, so tags from the previous level have to go first.
        listener.tags.clear();
        Callback c (button(), widget, entryAt (tc.level));
        runSequence (c);
        EXPECT_EQ (listener.tags.joinIntoString (" "), tc.expected) << "level " << tc.level;
    }

    // The listener gets the component and an event object in the widget's coordinates.
    EXPECT_EQ (listener.lastComponent.getObject(), button());
    // These values come from the last event of level 5, the exit. It happened at x = 5 in the
    // child, which starts at x = 10 in the widget, giving 15.
    EXPECT_EQ ((int) listener.lastValue["x"], 15);
    EXPECT_FALSE ((bool) listener.lastValue["hover"]);
}

TEST_F (MouseListeners, ACallbackOutlivingItsWidgetOrComponentDoesNothing)
{
    // Lives on the heap so that it can be destroyed while the callback still exists. The event
    // below then comes from the fixture's widget.
    auto other = std::make_unique<juce::Component>();
    Callback c (button(), *other, entryAt (2));
    other = nullptr;

    const juce::Point<float> p (2.0f, 2.0f);
    c.mouseDown (mouseEventAt (widget, p, p, false));
    EXPECT_TRUE (listener.tags.isEmpty());
}

TEST_F (MouseListeners, TheContextMenuFillsItsItemsAndReportsTheChoice)
{
    // Collects the indexes for which a dynamic text was requested, to show that plain items do not
    // ask for one.
    juce::Array<int> askedForText;
    auto entry = entryAt (1);
    entry.menuModifiers = juce::ModifierKeys::rightButtonModifier;
    // The header and the separator take no index: A is 0, B is 1, C is 2 and D is 3. The functions
    // below count the same way, so disabling 2 marks C with ~~ inside its submenu, and ticking 0
    // and 3 means A and D.
    entry.itemsFunction = [] { return juce::StringArray{ "**Header", "A", "__", "B {DYNAMIC}", "Sub::C", "D" }; };
    entry.textFunction = [&] (int i)
    {
        askedForText.add (i);
        return juce::var ("is " + juce::String (i));
    };
    entry.enabledFunction = [] (int i) { return i != 2; };
    entry.tickedFunction = [] (int i) { return i == 0 || i == 3; };

    juce::Array<int> ticked;
    const auto items = Callback::createMenuItems (entry, ticked);
    EXPECT_EQ (items.joinIntoString ("|"), "**Header|A|__|B is 1|Sub::~~C~~|D");
    EXPECT_EQ (askedForText, juce::Array<int> ({ 1 }));
    EXPECT_EQ (ticked, juce::Array<int> ({ 0, 3 }));

    int shown = 0, choice = 0;
    bool aligned = false;
    // The runner is shared by all callbacks, so the previous one is kept and put back at the end.
    // The replacement refers to this test's locals and must not be used after them.
    auto previous = Callback::getMenuRunner();
    Callback::getMenuRunner() = [&] (juce::PopupMenu&, juce::Component*, bool align)
    {
        ++shown;
        aligned = align;
        return choice;
    };

    {
        Callback c (button(), widget, entry);
        const juce::Point<float> p (5.0f, 5.0f);

        // A left click opens nothing and sends nothing.
        c.mouseDown (mouseEventAt (widget, p, p, false));
        EXPECT_EQ (shown, 0);

        // Dismissed: no call.
        c.mouseDown (mouseEventAt (widget, p, p, false, true));
        EXPECT_EQ (shown, 1);
        EXPECT_TRUE (listener.tags.isEmpty());
        EXPECT_TRUE (aligned);

        // The second item chosen: the listener hears its index.
        choice = 2;
        // The runner's result counts from 1 because 0 means dismissed. A choice of 2 therefore
        // reaches the listener as index 1, in place of an event object.
        c.mouseDown (mouseEventAt (widget, p, p, false, true));
        EXPECT_EQ (shown, 2);
        ASSERT_EQ (listener.tags.size(), 1);
        EXPECT_EQ ((int) listener.lastValue, 1);
    }

    Callback::getMenuRunner() = previous;
}

TEST_F (MouseListeners, EventsAreDroppedWhileACompilationHoldsThePool)
{
    // Level 2 passes on a mouse down, so a missing tag can only come from the held lock.
    Callback c (button(), widget, entryAt (2));
    auto& lock = mc.getJavascriptThreadPool().getCompileLock();
    juce::WaitableEvent locked, release;

    // The write lock is held by a second thread, so the event on the test's thread meets a lock
    // owned by someone else. The time limit on the wait lets the thread finish even if it is not
    // signalled.
    std::thread compiler (
        [&]
        {
            lock.enterWrite();
            locked.signal();
            release.wait (20000);
            lock.exitWrite();
        });

    // Without this wait the mouse down could run before the other thread has the lock.
    ASSERT_TRUE (locked.wait (20000));
    const juce::Point<float> p (5.0f, 5.0f);
    c.mouseDown (mouseEventAt (widget, p, p, false));
    EXPECT_TRUE (listener.tags.isEmpty());
    release.signal();
    // Joining first guarantees that the lock has been released before the second event is sent.
    compiler.join();

    c.mouseDown (mouseEventAt (widget, p, p, false));
    // One tag, not two: the earlier event was dropped and not delivered late.
    EXPECT_EQ (listener.tags.size(), 1);
}

TEST_F (MouseListeners, TheContextMenuAlignsAsTheComponentTypeSays)
{
    compileScript (module, "Content.addButton(\"B\", 0, 0);\n"
                           "Content.addPanel(\"Loose\", 0, 30).set(\"popupMenuAlign\", false);\n"
                           "Content.addPanel(\"Aligned\", 0, 60).set(\"popupMenuAlign\", true);\n"
                           "const dc = Content.addDynamicContainer(\"dc\", 0, 90);\n"
                           "dc.setData([{ \"id\": \"b\", \"type\": \"ScriptButton\" }]);");

    ScriptContentComponent ui (&module);
    ui.setSize (200, 200);

    // The container's widget holds the root of its data once the data arrives.
    auto* dynamicWidget = dynamic_cast<ScriptCreatedComponentWrappers::DynamicComponentWrapper::WrapperComponent*> (
        ui.getWrapperFor ("dc")->getComponent());
    ASSERT_NE (dynamicWidget, nullptr);
    // The data arrives through the message loop, so the loop has to run before the root exists.
    // The cases below write to that root.
    ASSERT_TRUE (pumpUntil ([&] { return dynamicWidget->getRoot() != nullptr; }));

    bool aligned = false;
    int shown = 0;
    auto previous = Callback::getMenuRunner();
    // Returning 0 counts as dismissed, so the listener stays out of this test and just the
    // alignment flag is recorded.
    Callback::getMenuRunner() = [&] (juce::PopupMenu&, juce::Component*, bool align)
    {
        ++shown;
        aligned = align;
        return 0;
    };

    auto entry = entryAt (1);
    entry.menuModifiers = juce::ModifierKeys::rightButtonModifier;
    entry.itemsFunction = [] { return juce::StringArray{ "A" }; };

    // Right-clicks at the given widget on behalf of the named component and returns the alignment
    // the menu asked for. The count is compared because aligned would otherwise still hold the
    // previous case's answer if no menu opened. Name and widget are separate so that they can be
    // mismatched on purpose.
    auto alignedFor = [&] (const char* name, juce::Component& at)
    {
        const auto before = shown;
        Callback c (module.getContent()->getComponent (name), at, entry);
        const juce::Point<float> p (5.0f, 5.0f);
        c.mouseDown (mouseEventAt (at, p, p, false, true));
        EXPECT_EQ (shown, before + 1) << name << ": the menu was not shown";
        return aligned;
    };

    struct Case
    {
        const char* what;
        const char* component;
        std::function<void()> prepare;
        bool expected;
    };

    // A ValueTree copy refers to the same shared data, so setting a property on this temporary
    // changes the container's own tree.
    auto rootNode = [&] { return juce::ValueTree (dynamicWidget->getRoot()->getNode()); };

    // The order matters for the two container cases: the property set by the last one stays in the
    // tree, so the unset case has to run before it.
    const Case cases[] = {
        { "a button", "B", [] {}, true },
        { "a panel with popupMenuAlign off", "Loose", [] {}, false },
        { "a panel with popupMenuAlign on", "Aligned", [] {}, true },
        { "a dynamic container whose data leaves it unset", "dc", [] {}, false },
        { "a dynamic container whose data sets it", "dc",
          [&] { rootNode().setProperty ("popupMenuAlign", true, nullptr); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare();
        auto* w = ui.getWrapperFor (c.component);
        ASSERT_NE (w, nullptr);
        EXPECT_EQ (alignedFor (c.component, *w->getComponent()), c.expected);
    }

    // Without a dynamic component behind the widget the container's menu is not aligned.
    EXPECT_FALSE (alignedFor ("dc", widget));

    Callback::getMenuRunner() = previous;
}

// The preset browser tells which list row, column and file lie under the mouse.
static_assert (std::is_base_of_v<ComponentWithAdditionalMouseProperties, PresetBrowser>);

TEST_F (MouseListeners, TheNearestComponentWithMorePropertiesCompletesTheEvent)
{
    /** Names itself and the component the event came from. */
    struct Telling final : juce::Component, ComponentWithAdditionalMouseProperties
    {
        explicit Telling (const char* n) : name (n) {}

        // Adds to the event object in place. The object must already exist, as it is used without
        // a check.
        void attachAdditionalMouseProperties (const juce::MouseEvent& e, juce::var& o) override
        {
            o.getDynamicObject()->setProperty ("target", name);
            o.getDynamicObject()->setProperty ("from", e.eventComponent->getName());
        }

        // The text is kept here and not passed to the Component base, whose own name stays empty.
        // That is why the inner case below expects an empty "from".
        juce::String name;
    };

    Telling outer ("outer"), inner ("inner");
    juce::Component leaf ("leaf"), plain ("plain");
    outer.setBounds (50, 0, 50, 40);
    inner.setBounds (0, 0, 30, 30);
    leaf.setBounds (0, 0, 10, 10);
    plain.setBounds (0, 30, 20, 10);
    // Builds widget > outer > inner > leaf, with plain directly in outer. The existing child stays
    // outside outer.
    widget.addAndMakeVisible (outer);
    outer.addAndMakeVisible (inner);
    outer.addAndMakeVisible (plain);
    inner.addAndMakeVisible (leaf);

    Callback c (button(), widget, entryAt (2));

    struct Case
    {
        juce::Component* at;
        const char* target;
        const char* from;
    };

    // The search starts at the component under the mouse and goes up to the first one that offers
    // properties. For leaf that is inner, and outer does not overwrite it. For inner it is inner
    // itself. The child has no such parent, so both properties are missing and read as empty text.
    const Case cases[] = {
        { &leaf, "inner", "leaf" }, { &plain, "outer", "plain" }, { &inner, "inner", "" }, { &child, "", "" }
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.at->getName());
        // Cleared so that the object check below proves this case's event arrived.
        listener.lastValue = juce::var();
        const juce::Point<float> p (2.0f, 2.0f);
        c.mouseDown (mouseEventAt (*k.at, p, p, false));
        ASSERT_TRUE (listener.lastValue.isObject());
        EXPECT_EQ (listener.lastValue["target"].toString(), k.target);
        EXPECT_EQ (listener.lastValue["from"].toString(), k.from);

        // The event objects are reused: each case starts from a clean one.
        for (auto& name : { "target", "from" })
            listener.lastValue.getDynamicObject()->removeProperty (name);
    }

    // The tree consists of locals, while widget belongs to the fixture and outlives them.
    widget.removeChildComponent (&outer);
}

TEST_F (MouseListeners, AWrapperMakesOneCallbackPerLiveListener)
{
    auto gone = std::make_unique<Listener>();
    auto second = entryAt (3);
    second.listener = gone.get();
    button()->addMouseListener (entryAt (2));
    button()->addMouseListener (second);
    // The listener dies after it was registered but before the interface is built. Two entries are
    // registered, yet the wrapper makes one callback, for the listener that is still alive.
    gone = nullptr;

    ScriptContentComponent ui (&module);
    auto* w = ui.getWrapperFor ("B");
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getNumAdditionalMouseCallbacks(), 1);
}

} // namespace vezu::test
