// The dynamic container of interface scripts: the trees its data object builds from JSON, the
// factory's names, the container's data and value callback, the child references' calls with the
// values and refresh messages they cause, the callbacks they queue, their snapshots and user
// preset state, the effect slot binding of container items, and drag containers numbering their
// children as effect slots and rendering them in the order of their value; nodes whose value
// is the state of a module's table, slider pack or audio file.

#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/SlotFX.h"
#include "pools/compression/ZCompressor.h"
#include "processors/effects/EffectProcessorChain.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/content/DynamicEffectSlots.h"
#include "scripting/content/ScriptDynamicContainer.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{
using Container = ScriptingApi::Content::ScriptDynamicContainer;
using dyncomp::Data;

// Puts a script value into the text form that the expected strings are written in, so arrays,
// numbers and strings can be compared in one go. The text also tells number types apart: a double
// prints as 10.0, an int as 10.
juce::String json (const juce::var& v)
{
    return ObjectWithJSONConverter::toJSONString (v);
}

// Writes a node and, by recursion, its children as one line of text. Properties come in the order
// the tree stores them, so an expected string also fixes that order: a JSON node that gives only a
// height reads "height=20 width=128", because the default width was added after it.
juce::String scriptDynamicContainerDescribe (const juce::ValueTree& t)
{
    // type(prop=value ...)[children]
    juce::String s = t.getType().toString() + "(";

    for (int i = 0; i < t.getNumProperties(); ++i)
    {
        const auto id = t.getPropertyName (i);
        s << (i > 0 ? " " : "") << id.toString() << "=" << t[id].toString();
    }

    s << ")";

    if (t.getNumChildren() > 0)
    {
        s << "[";

        for (int i = 0; i < t.getNumChildren(); ++i)
            s << (i > 0 ? ", " : "") << scriptDynamicContainerDescribe (t.getChild (i));

        s << "]";
    }

    return s;
}

// Feeds each JSON text to a data object with a 300 by 200 area and compares the whole component
// tree as text, so a property too many, a missing one or a changed order fails as well.
TEST (DynamicContainerData, BuildsTheComponentTreeFromJSON)
{
    struct Case
    {
        const char* json;
        const char* tree;
    };

    // The rows show the rules of the import. A leading "Script" is cut from the type, while a bare
    // "Knob" stays. A missing width or height becomes 128 or 50, but a given 0 is kept. "bounds"
    // is split into x, y, width and height as doubles. "parentComponent" is the id of the
    // enclosing node and stays empty directly below the root.
    const Case cases[] = {
        { "[]", "ContentProperties(x=0 y=0 width=300 height=200)" },
        { "[{\"id\": \"a\", \"type\": \"ScriptSlider\"}, {\"id\": \"b\", \"type\": \"Knob\", \"width\": 0}]",
          "ContentProperties(x=0 y=0 width=300 height=200)[Component(id=a type=Slider width=128 height=50 "
          "parentComponent=), Component(id=b type=Knob width=0 height=50 parentComponent=)]" },
        { "{\"ContentProperties\": [{\"id\": \"a\", \"type\": \"ScriptButton\"}], \"FloatingTileData\": {\"k\": 1}}",
          "ContentProperties(x=0 y=0 width=300 height=200)[Component(id=a type=Button width=128 height=50 "
          "parentComponent=)]" },
        { "[{\"id\": \"p\", \"type\": \"ScriptPanel\", \"bounds\": [1, 2, 30, 40], \"childComponents\": "
          "[{\"id\": \"l\", \"type\": \"ScriptLabel\"}, {\"id\": \"v\", \"type\": \"ScriptViewport\"}]}]",
          "ContentProperties(x=0 y=0 width=300 height=200)[Component(id=p type=Panel x=1.0 y=2.0 width=30.0 "
          "height=40.0 "
          "parentComponent=)[Component(id=l type=Label width=128 height=50 parentComponent=p), "
          "Component(id=v type=Viewport width=128 height=50 parentComponent=p)]]" },
        { "[{\"id\": \"c\", \"type\": \"ScriptComboBox\", \"height\": 20}]",
          "ContentProperties(x=0 y=0 width=300 height=200)[Component(id=c type=ComboBox height=20 width=128 "
          "parentComponent=)]" },
    };

    for (const auto& c : cases)
    {
        // The data object gets no controller here; building the trees from JSON does without one.
        Data data (nullptr, juce::JSON::parse (c.json), { 0, 0, 300, 200 });
        EXPECT_EQ (scriptDynamicContainerDescribe (data.getTree (false)), c.tree) << c.json;
    }

    // Picks the third row by its index, so the order of the table matters: that row wraps its list
    // in an object with "FloatingTileData", which is kept beside the tree and must come back
    // unchanged.
    Data withTile (nullptr, juce::JSON::parse (cases[2].json), { 0, 0, 300, 200 });
    EXPECT_EQ (json (withTile.getFloatingTileData()), "{\"k\": 1}");
}

// Fixes the names and numbers that scripts and saved data rely on: a new component type or
// property has to be entered here too.
TEST (DynamicContainerData, TheFactoryKnowsTwelveExactTypeNamesAndThePropertyTableItsDefaults)
{
    Data data (nullptr, juce::JSON::parse ("[{\"id\": \"s\", \"type\": \"ScriptSlider\"}]"), { 0, 0, 10, 10 });
    const auto factory = data.getFactory();

    juce::StringArray names;

    for (const auto& n : factory->getTypeNames())
        names.add (n.toString());

    // The joined text compares the order of the names along with the names themselves.
    EXPECT_EQ (names.joinIntoString (" "),
               "Button Slider ComboBox Panel Label FloatingTile DragContainer Viewport TextBox Table SliderPack "
               "AudioFile");

    // Names are matched exactly, with their case. "ScriptSlider" is refused although the JSON
    // above uses it, because the import has already turned it into "Slider" when the factory is
    // asked.
    for (const auto* missing : { "slider", "Filter", "DisplayBuffer", "ScriptSlider", "Knob" })
        EXPECT_FALSE (factory->hasType (missing)) << missing;

    // No component class is registered yet, so nothing is made.
    EXPECT_EQ (data.createComponent (data.getTree (false).getChild (0)), nullptr);

    EXPECT_EQ (dyncomp::getAllPropertyIds().size(), 45);

    struct Case
    {
        const char* id;
        juce::var expected;
    };

    // The two colours are written as 64-bit integers because 0x80000000 and 0xCCFFFFFF lie above
    // the largest positive 32-bit int, 2147483647. An empty var as the expected value means that
    // the lookup gives no default.
    for (const auto& c :
         { Case{ "width", 128 }, Case{ "height", 50 }, Case{ "max", 1.0 }, Case{ "middlePosition", -10 },
           Case{ "style", "Knob" }, Case{ "bgColour", (juce::int64) 0x80000000 },
           Case{ "textColour", (juce::int64) 0xCCFFFFFF }, Case{ "animationSpeed", {} }, Case{ "polyFX", {} } })
        EXPECT_EQ (dyncomp::getDefaultProperty (c.id), c.expected) << c.id;

    // An int and a double of the same number compare equal as juce::var, so the table above can't
    // tell them apart; the type is asked for separately.
    EXPECT_TRUE (dyncomp::getDefaultProperty ("defaultValue").isDouble());
    EXPECT_TRUE (dyncomp::getDefaultProperty ("numStrips").isInt());
    EXPECT_FALSE (dyncomp::isKnownProperty ("polyFX"));
}

// Follows the value tree through adding, creating and removing nodes. Values are stored by id, not
// by node, so two nodes with the same id share one entry; the second "a" is there to show what
// that means on removal.
TEST (DynamicContainerData, NodesSeedTheirDefaultValueWhenAddedAndTakeTheirValueAlongWhenRemoved)
{
    Data data (nullptr,
               juce::JSON::parse ("[{\"id\": \"a\", \"defaultValue\": 2, \"childComponents\": "
                                  "[{\"id\": \"b\", \"defaultValue\": 7}]}, {\"id\": \"a\"}, {\"id\": \"n\"}]"),
               { 0, 0, 10, 10 });

    // A ValueTree is a handle to shared data, so these two see the later changes without being
    // fetched again. The flag picks the tree: true gives the values, false the components.
    auto values = data.getTree (true);
    auto root = data.getTree (false);
    // The second "a" has no default of its own and leaves the 2 alone; "n" has no default either
    // and therefore no entry.
    EXPECT_EQ (scriptDynamicContainerDescribe (values), "Values(a=2 b=7)");

    // The add handler overwrites; creating the component afterwards leaves the value.
    values.setProperty ("c", 3, nullptr);
    // Made by hand and appended directly, so it takes the path of a node added at runtime and not
    // that of the JSON import. Its default 5 must replace the 3 written just before.
    juce::ValueTree c ("Component");
    c.setProperty ("id", "c", nullptr);
    c.setProperty ("defaultValue", 5, nullptr);
    root.appendChild (c, nullptr);
    EXPECT_EQ ((int) values["c"], 5);
    values.setProperty ("c", 4, nullptr);
    data.createComponent (c);
    EXPECT_EQ ((int) values["c"], 4);

    // A node without a value gets the default only when its component is made.
    data.createComponent (root.getChild (2));
    // "n" has no "defaultValue" property, so even making its component writes no entry for it.
    EXPECT_FALSE (values.hasProperty ("n"));

    // The first "a" goes with its child: both values go, also for the second "a".
    root.removeChild (0, nullptr);
    EXPECT_EQ (scriptDynamicContainerDescribe (values), "Values(c=4)");

    int calls = 0;
    // No node has the id "x"; the value tree takes the key all the same and the callback hears of
    // it. The count is checked right after setValue without running a message loop, so the call
    // has to come within setValue.
    data.valueCallback = [&] (const juce::Identifier& id, const juce::var& v)
    {
        ++calls;
        EXPECT_EQ (id.toString() + "=" + v.toString(), "x=1");
    };
    data.setValue ("x", 1, false);
    EXPECT_EQ (calls, 1);
}

// Receives the refresh messages as short texts. The macro makes the struct usable with
// juce::WeakReference, so a holder can notice when it is gone.
struct RefreshListener
{
    juce::StringArray received;
    JUCE_DECLARE_WEAK_REFERENCEABLE (RefreshListener)
};

TEST (DynamicContainerData, RefreshRequestsReachTheListenersInOrder)
{
    Data data (nullptr, juce::JSON::parse ("[{\"id\": \"a\"}]"), { 0, 0, 10, 10 });

    RefreshListener listener;

    // Writes a message as the node's id, a colon, the number of the refresh type and an "r" when
    // it is recursive. The expected "a:0r a:1 a:3" therefore also fixes the enum's numbers:
    // repaint is 0, changed is 1 and loseFocus is 3.
    data.refreshBroadcaster.addListener (
        &listener,
        [] (RefreshListener& l, juce::ValueTree node, Data::RefreshType type, bool recursive)
        { l.received.add (node["id"].toString() + ":" + juce::String ((int) type) + (recursive ? "r" : "")); },
        false);

    const auto node = data.getTree (false).getChild (0);

    // Only the repaint is sent as recursive, so a flag that stuck to the following messages would
    // show up as an extra "r".
    for (const auto type : { Data::RefreshType::repaint, Data::RefreshType::changed, Data::RefreshType::loseFocus })
        data.refreshBroadcaster.sendMessage (juce::sendNotificationAsync, node, type,
                                             type == Data::RefreshType::repaint);

    // The messages are asynchronous, so the loop has to run until the three have come; the assert
    // stops here if they don't, before the texts are compared.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.received.size() == 3; }));
    EXPECT_EQ (listener.received.joinIntoString (" "), "a:0r a:1 a:3");
}

// Script side -------------------------------------------------------------------------------

struct ContainerFixture : ::testing::Test
{
    // Declared before the module because the module is built from its controller. Members are
    // destroyed in reverse order, so the module also goes before its host.
    HeadlessModuleHost mc;
    std::unique_ptr<JavascriptMidiProcessor> module =
        std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script");

    // Puts the line that creates the container in front of the given code, so scripts can use C
    // without declaring it and container() finds it under that name.
    void compile (const juce::String& onInit)
    {
        compileScript (*module, "const var C = Content.addDynamicContainer(\"C\", 0, 0);\n" + onInit);
    }

    /** Runs the statements up to the last ";" and gives the value of the expression after it. */
    juce::var eval (const juce::String& code)
    {
        // Without a semicolon lastIndexOfChar gives -1, the split is 0 and the whole text is the
        // expression. With "k1.set(\"custom\", 3); k1.get(\"custom\")" the first call is executed
        // and the second evaluated. The expression itself must hold no semicolon, or it would be
        // cut there; code that ends in one gives an empty var.
        const auto split = code.lastIndexOfChar (';') + 1;
        const auto statements = code.substring (0, split);
        const auto expression = code.substring (split).trim();

        if (statements.isNotEmpty())
        {
            // A script error is reported together with the code that caused it, but doesn't stop
            // the call: the expression is still evaluated.
            const auto r = module->getScriptEngine()->execute (statements);
            EXPECT_TRUE (r.wasOk()) << code << ": " << r.getErrorMessage();
        }

        return expression.isEmpty() ? juce::var() : module->getScriptEngine()->evaluate (expression);
    }

    // Looks the component up by its name on each call, so the fixture keeps no pointer from an
    // earlier compilation.
    Container& container()
    {
        auto* c = dynamic_cast<Container*> (module->getContent()->getComponent ("C"));
        EXPECT_NE (c, nullptr);
        return *c;
    }

    /** Runs the message loop for the deferred tree changes and refresh messages. */
    // Refresh messages go out on the shared updater's ticks, however long the loop takes to get there.
    void settle() { EXPECT_TRUE (pumpSharedTicks()); }

    // The keys appear in the order they were written to the tree. After a restore, "other=2
    // k1=0.25 k2=3" shows that "other" stayed while the two sliders were added again behind it.
    juce::String values() { return scriptDynamicContainerDescribe (container().getData()->getTree (true)); }
};

// The data most of the container tests start from. "row" holds two sliders: k1 has the default
// value 0.5 and the default size, k2 has no default value and measures 100 by 15. "other" lies
// outside "row", so it shows whether an action on "row" reaches too far. The variables are global
// and can be used in later eval calls.
const char* rows = "var top = C.setData([{\"id\": \"row\", \"type\": \"ScriptPanel\", \"childComponents\": ["
                   "{\"id\": \"k1\", \"type\": \"ScriptSlider\", \"defaultValue\": 0.5},"
                   "{\"id\": \"k2\", \"type\": \"ScriptSlider\", \"width\": 100, \"height\": 15}]},"
                   "{\"id\": \"other\", \"type\": \"ScriptButton\"}]);\n"
                   "var row = top.getComponent(\"row\"); var k1 = top.getComponent(\"k1\");\n"
                   "var k2 = top.getComponent(\"k2\"); var other = top.getComponent(\"other\");\n";

TEST_F (ContainerFixture, ANewContainerHasItsSizeAndHidesTheValueProperties)
{
    compile ("");

    EXPECT_EQ ((int) container().getPropertyValue ("width"), 200);
    EXPECT_EQ ((int) container().getPropertyValue ("height"), 100);

    for (const auto* id : { "text", "tooltip", "min", "max", "saveInPreset", "isPluginParameter", "macroControl",
                            "pluginParameterName", "defaultValue", "processorId" })
        EXPECT_TRUE (container().isDeactivated (id)) << id;

    EXPECT_FALSE (container().isDeactivated ("width"));
    // There is no data object until the script calls setData, so code that asks for it has to
    // expect null.
    EXPECT_EQ (container().getData(), nullptr);
}

/** An on-screen component bound to a node, as the interface's dynamic components are. */
struct NodeViewComponent : juce::Component, dyncomp::NodeView
{
    // The ValueTree member is a handle to the shared node and not a copy of it, so getNode names
    // the very node of the data object's tree.
    explicit NodeViewComponent (const juce::ValueTree& t) : node (t) {}
    const juce::ValueTree& getNode() const noexcept override { return node; }
    juce::ValueTree node;
};

// Builds a small component hierarchy by hand and asks the container which script object a
// component belongs to. The answer is searched above the component and doesn't include it, so a
// dynamic child gives its parent, and a component with no dynamic ancestor gives the container.
TEST_F (ContainerFixture, AnOnScreenComponentStandsForTheNearestDynamicChildAboveIt)
{
    compile (rows);
    auto& c = container();
    const auto tree = c.getData()->getTree (false);
    const auto rowNode = tree.getChildWithProperty ("id", "row");
    const auto k1Node = rowNode.getChildWithProperty ("id", "k1");
    ASSERT_TRUE (k1Node.isValid());

    // row > k1 > the slider widget > a part of it; a loose component has no dynamic parent.
    NodeViewComponent row (rowNode), k1 (k1Node);
    // Only the chain of parents counts for the lookup, so nothing is made visible or put on the
    // desktop.
    juce::Component widget, part, loose, wrapper;
    row.addChildComponent (k1);
    k1.addChildComponent (widget);
    widget.addChildComponent (part);
    wrapper.addChildComponent (loose);

    // The var keeps the reference object alive, so its address can be compared below. That works
    // because the container hands out the same object for the same node, as "k1 ===
    // top.getComponent(\"k1\")" shows in another test.
    const juce::var k1Reference = eval ("k1");
    const juce::var rowReference = eval ("row");

    struct Case
    {
        const char* name;
        juce::Component* onScreen;
        juce::var expected;
    };

    const Case cases[] = {
        { "the widget", &widget, k1Reference },
        { "a part of the widget", &part, k1Reference },
        { "the child itself: its parent counts", &k1, rowReference },
        { "no dynamic ancestor", &loose, juce::var (&c) },
        { "the top one", &row, juce::var (&c) },
        { "nothing", nullptr, juce::var (&c) },
    };

    for (const auto& k : cases)
        EXPECT_EQ (c.getReferenceForComponent (k.onScreen).getObject(), k.expected.getObject()) << k.name;

    // Any other component stands for itself, whatever is below it.
    compileScript (*module, "const var B = Content.addButton(\"B\", 0, 0);");
    auto* b = module->getContent()->getComponent ("B");
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getReferenceForComponent (&part).getObject(), b);
}

// Queues more messages than a short burst would and checks that none is lost, merged or moved.
// Many of the neighbouring requests are identical, which makes a queue that drops repeats fail
// here.
TEST_F (ContainerFixture, EveryOneOfAThousandAndTwentyRefreshRequestsArrivesInOrder)
{
    compile (rows);
    auto data = container().getData();
    const auto k1Node = data->getTree (false).getChildWithProperty ("id", "row").getChildWithProperty ("id", "k1");
    const auto rowNode = data->getTree (false).getChildWithProperty ("id", "row");

    // Collects nodes and flags in two parallel arrays: entry i of both belongs to the same
    // message.
    struct Owner
    {
        juce::Array<bool> recursiveFlags;
        juce::Array<juce::ValueTree> nodes;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;

    data->refreshBroadcaster.addListener (
        &owner,
        [] (Owner& o, juce::ValueTree node, Data::RefreshType, bool recursive)
        {
            o.nodes.add (node);
            o.recursiveFlags.add (recursive);
        },
        false);

    // Queued while nothing delivers: the data object's queue holds them all.
    eval ("for (var i = 0; i < 1020; i++) i % 3 == 0 ? row.sendRepaintMessage(i % 2 == 0) : "
          "k1.sendRepaintMessage(false);");
    settle();
    // The listener is a local object, so it is taken off the broadcaster before the function ends.
    data->refreshBroadcaster.removeListener (&owner);

    ASSERT_EQ (owner.nodes.size(), 1020);
    // Checks the queue's own count of dropped values as well, beside the number of messages
    // received.
    EXPECT_EQ (data->refreshBroadcaster.getNumDroppedValues(), 0);

    // Repeats the choice made in the script. Message 0 is row and recursive, 1 is k1 and not
    // recursive, 3 is row but not recursive, 6 is row and recursive again. The flag is thus set
    // for multiples of six, 170 of the 1020.
    for (int i = 0; i < 1020; ++i)
    {
        EXPECT_EQ (owner.nodes[i], i % 3 == 0 ? rowNode : k1Node) << i;
        EXPECT_EQ (owner.recursiveFlags[i], i % 3 == 0 && i % 2 == 0) << i;
    }
}

TEST_F (ContainerFixture, ChildReferenceCallsGiveTheirResults)
{
    compile (rows);

    struct Case
    {
        const char* expression;
        const char* json;
    };

    // What setData returns depends on its argument: an array gives the root, which is valid even
    // without children; a single object gives the reference of that one component; a number gives
    // an invalid reference.
    const Case cases[] = {
        { "C.setData([]).isValid()", "true" },
        { "C.setData([]).getNumChildComponents()", "0" },
        { "C.setData({\"id\": \"single\", \"type\": \"ScriptSlider\"}).get(\"type\")", "\"Slider\"" },
        { "C.setData(5).isValid()", "false" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (json (eval (c.expression)), c.json) << c.expression;
        // The case has replaced the container's data, which makes the old references invalid.
        // Running the rows again gives the next case, and the second table, fresh variables.
        eval (rows);
    }

    // The rows run in order on the same tree, so later ones see earlier changes, and "n" of the
    // last row is made by the row before it. Some results need a sum: k2 measures 100 by 15, so a
    // margin of 10 leaves 100 - 20 = 80 and 15 - 20 = -5, which becomes 0. The five components are
    // the root, row, k1, k2 and other. "(" is no valid regular expression and matches nothing. A
    // new child's bounds are rounded, 1.4 to 1 and 2.6 to 3, while setBounds stores doubles.
    const Case calls[] = {
        { "top.get(\"type\")", "\"\"" },
        { "[top.get(\"width\"), top.get(\"height\")]", "[200, 100]" },
        { "k1.get(\"width\")", "128" },
        { "k1.get(\"style\")", "\"Knob\"" },
        { "k1.get(\"parentComponent\")", "\"row\"" },
        { "typeof k1.get(\"nonsense\")", "\"undefined\"" },
        { "k2.getLocalBounds(10)", "[10.0, 10.0, 80.0, 0.0]" },
        { "k1.getLocalBounds(0)", "[0.0, 0.0, 128.0, 50.0]" },
        { "k1.getParent().isEqual(row)", "true" },
        { "top.getParent().isValid()", "false" },
        { "k1.getComponent(\"k1\").isEqual(k1)", "true" },
        { "k1 === top.getComponent(\"k1\")", "true" },
        { "typeof top.getComponent(\"missing\")", "\"undefined\"" },
        { "top.getAllComponents(\".*\").length", "5" },
        { "top.getAllComponents(\"k\").length", "2" },
        { "top.getAllComponents(\"(\").length", "0" },
        { "top.getAllComponents(\".*\")[1].isEqual(\"row\")", "true" },
        { "[row.isEqual(\"row\"), row.isEqual(5), row.isEqual(k1)]", "[true, false, false]" },
        { "[row.getChildComponentIndex(\"k2\"), row.getChildComponentIndex(k1), row.getChildComponentIndex(\"x\")]",
          "[1, 0, -1]" },
        { "[k1.getValue(), k2.getValue()]", "[0.5, null]" },
        { "k1.x", "null" },
        { "k1.width", "128" },
        { "k1.text = \"T\"; k1.get(\"text\")", "\"T\"" },
        { "k1.set(\"custom\", 3); k1.get(\"custom\")", "3" },
        { "k1.setBounds([1, 2, 3, 4]); [k1.x, k1.y, k1.width, k1.height]", "[1.0, 2.0, 3.0, 4.0]" },
        { "var n = row.addChildComponent({\"id\": \"new\", \"type\": \"ScriptLabel\", \"bounds\": [1.4, 2.6, 10, 10]});"
          "[n.get(\"type\"), n.x, n.y, n.width, n.height, row.getNumChildComponents(), n.getParent().isEqual(row)]",
          "[\"Label\", 1, 3, 10, 10, 3, true]" },
        // Built from its description alone: the nesting is the parent.
        { "n.get(\"parentComponent\")", "\"\"" },
    };

    for (const auto& c : calls)
        EXPECT_EQ (json (eval (c.expression)), c.json) << c.expression;

    // The JSON form is the component's description.
    const auto k2 =
        container().getOrCreateChildReference (container().getData()->getTree (false).getChild (0).getChild (1));
    // The table above left k2 unchanged, so its description is still the one from the JSON, with
    // the "parentComponent" that the import added last.
    EXPECT_EQ (json (juce::var (k2.get())),
               "{\"id\": \"k2\", \"type\": \"Slider\", \"width\": 100, \"height\": 15, \"parentComponent\": \"row\"}");

    // A reference with children is written as the tree's script object, not in the interface
    // designer's "childComponents" form.
    const auto rowTree = container().getData()->getTree (false).getChild (0);
    const auto row = container().getOrCreateChildReference (rowTree);
    EXPECT_EQ (json (juce::var (row.get())), json (ValueTreeConverters::convertValueTreeToDynamicObject (rowTree)));
    EXPECT_FALSE (json (juce::var (row.get())).contains ("childComponents"));

    // A member outside the property list is refused, while set stores it.
    module->getScriptEngine()->execute ("k1.nonsense = 4;");
    // The assignment is given to the engine directly because eval would fail the test if the
    // engine reported an error for it. What counts is that nothing was stored.
    EXPECT_EQ (json (eval ("typeof k1.get(\"nonsense\")")), "\"undefined\"");
}

// A removal has two halves. The values go within the script call, while the node stays in the tree
// until the message thread has run, so in between a reference is valid but its value is gone.
TEST_F (ContainerFixture, RemovalsTakeTheValuesAtOnceAndTheTreeOnTheMessageThread)
{
    compile (rows);
    eval ("k2.setValue(3); other.setValue(1);");
    EXPECT_EQ (values(), "Values(k1=0.5 k2=3 other=1)");

    eval ("row.removeFromParent();");
    // The values of k1 and k2 go with their parent "row"; "other" is outside it and keeps its
    // value.
    EXPECT_EQ (values(), "Values(other=1)");
    EXPECT_TRUE ((bool) eval ("row.isValid()")) << "the tree goes later";
    EXPECT_EQ ((int) eval ("top.getNumChildComponents()"), 2);

    // The condition asks the script again on each round, so the wait ends as soon as the deferred
    // removal has taken place.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !(bool) eval ("row.isValid()"); }));
    // The detached node keeps its children, so "row" still counts 2 although it is no longer
    // valid. k1 is invalid as well, since its parent went.
    EXPECT_EQ (json (eval ("[top.getNumChildComponents(), k1.isValid(), row.getNumChildComponents()]")),
               "[1, false, 2]");

    // A removed reference does nothing but work on its own detached tree; asked for its parent
    // it has none, and says nothing.
    mc.consoleLines().clear();
    // setBounds and getLocalBounds still work on the detached node, the parent is void, and the
    // search by pattern finds nothing even though the two children are still below "row".
    EXPECT_EQ (json (eval ("row.setBounds([0, 0, 20, 20]); [row.getLocalBounds(0), typeof row.getParent(), "
                           "row.getAllComponents(\".*\").length]")),
               "[[0.0, 0.0, 20.0, 20.0], \"void\", 0]");
    settle();
    EXPECT_TRUE (mc.drainConsole().isEmpty());

    eval ("top.removeAllChildren();");
    EXPECT_EQ ((int) eval ("top.getNumChildComponents()"), 1);
    // Removing all children is deferred in the same way: "other" is still counted right after the
    // call and goes when the loop runs.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("top.getNumChildComponents()") == 0; }));
    EXPECT_EQ (values(), "Values()");
}

TEST_F (ContainerFixture, ASecondSetDataInvalidatesTheReferencesAndSilencesTheValueCallback)
{
    // Before any data the callback is ignored, also once data comes.
    compile ("var seen = []; C.setValueCallback(function(id, v) { seen.push(id + \"=\" + v); });\n" +
             juce::String (rows) + "k2.setValue(1);");
    EXPECT_EQ (json (eval ("seen")), "[]");

    eval ("C.setValueCallback(function(id, v) { seen.push(id + \"=\" + v); }); k2.setValue(2); k2.setValue(2);");
    // Setting the callback reports none of the values already there, neither k1's 0.5 nor k2's 1.
    // The second setValue(2) changes nothing and makes no further call.
    EXPECT_EQ (json (eval ("seen")), "[\"k2=2\"]");

    eval ("var first = [top, row, k1]; var second = C.setData([{\"id\": \"k2\"}]);");
    // The old references are kept in a script array, so they outlive the data they came from and
    // can be asked whether they are still valid.
    EXPECT_EQ (json (eval ("[first[0].isValid(), first[1].isValid(), first[2].isValid(), second.isValid()]")),
               "[false, false, false, true]");

    eval ("second.getComponent(\"k2\").setValue(7);");
    // The value callback belongs to the data that was there when it was set. After another setData
    // a script has to set it again to hear of changes; the value itself is stored either way.
    EXPECT_EQ (json (eval ("seen")), "[\"k2=2\"]");
    EXPECT_EQ (values(), "Values(k2=7)");

    // A call on a reference that went, or with a property outside the list, does nothing quietly.
    mc.consoleLines().clear();
    eval ("first[2].setValue(3); first[1].get(\"text\"); second.set(\"custom\", 1); second.get(\"other\");");
    settle();
    EXPECT_TRUE (mc.drainConsole().isEmpty());
}

TEST_F (ContainerFixture, TheValueCallbackNamesTheContainerAsItsSourceAndItsThis)
{
    compile (rows + juce::String ("var seen = [];\n"
                                  "C.setValueCallback(function(id, v) { seen.push(this == C); });\n"));

    int fromContainer = 0;

    // Compares addresses of the same base class: with several bases, a pointer to the container
    // can differ from a pointer to its DebugableObjectBase part. The container has to be listed
    // once, neither missing nor doubled.
    for (const auto& source : module->getScriptEngine()->getCallbackSources())
        if (source.source.get() == static_cast<DebugableObjectBase*> (&container()))
            ++fromContainer;

    EXPECT_EQ (fromContainer, 1);

    eval ("k2.setValue(4);");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return json (eval ("seen")) != "[]"; }));
    EXPECT_EQ (json (eval ("seen")), "[true]");
}

// Separates the two kinds of callback. A component's control callback doesn't hear the setValue of
// its own reference, only changed() or another writer, while the container's value callback hears
// each new value.
TEST_F (ContainerFixture, ControlCallbacksRunOnceForEachNewValue)
{
    compile (rows + juce::String ("var calls = []; var seen = [];\n"
                                  "C.setValueCallback(function(id, v) { seen.push(id + \"=\" + v); });\n"
                                  "k1.setControlCallback(function(v) { calls.push(\"k1:\" + v); });\n"
                                  "k2.setControlCallback(function(v) { calls.push(\"k2:\" + v); });\n"));

    // k1 has its default value already: the callback ran at once.
    EXPECT_EQ (json (eval ("calls")), "[\"k1:0.5\"]");

    struct Case
    {
        const char* code;
        const char* calls;
    };

    // The rows build on each other. setValue(5) alone leaves k2's callback silent, changed()
    // delivers the 5, and a second changed() finds the same value and does nothing. The 6 set with
    // undo isn't delivered either. The last row adds a second component with the id "k2", whose
    // reference writes the same key, so the first reference hears the 8.
    const Case cases[] = {
        { "k2.setValue(5);", "[\"k1:0.5\"]" },
        { "k2.changed();", "[\"k1:0.5\", \"k2:5\"]" },
        { "k2.changed();", "[\"k1:0.5\", \"k2:5\"]" },
        { "k2.setValueWithUndo(6);", "[\"k1:0.5\", \"k2:5\"]" },
        // Another reference writing the same key is heard.
        { "top.addChildComponent({\"id\": \"k2\"}).setValue(8);", "[\"k1:0.5\", \"k2:5\", \"k2:8\"]" },
    };

    for (const auto& c : cases)
    {
        eval (c.code);
        settle();
        EXPECT_EQ (json (eval ("calls")), c.calls) << c.code;
    }

    // The container's callback heard 5, 6 and 8 once each; the two changed() calls add nothing
    // because they write no new value.
    EXPECT_EQ (json (eval ("seen")), "[\"k2=5\", \"k2=6\", \"k2=8\"]");
    EXPECT_EQ (json (eval ("k2.getValue()")), "8");

    // The 6 was written through the undo manager for controls, so there is now a step to undo.
    EXPECT_TRUE (mc.host()->getControlUndoManager()->canUndo());
}

// Holds the scripting thread with a waiting job, changes a value on another thread and checks that
// the callbacks run only after the job is let go.
TEST_F (ContainerFixture, ValueChangesOnAnotherThreadQueueTheCallbacksAsScriptingThreadJobs)
{
    compile (rows + juce::String ("var calls = [];\n"
                                  "C.setValueCallback(function(id, v) { calls.push(id + \"=\" + v); });\n"
                                  "k2.setControlCallback(function(v) { calls.push(\"k2:\" + v); });\n"));

    // The scripting thread is held: the listeners run on the changing thread and only queue.
    juce::WaitableEvent release, started;
    runOnOtherThread (
        [&]
        {
            // The job captures local variables by reference, so it has to end before the function
            // does. It reports that it has begun, then waits for the release, at most 5000
            // milliseconds, so a test that stops early doesn't block the thread for good.
            mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, module.get(),
                                                 [&] (JavascriptProcessor*)
                                                 {
                                                     started.signal();
                                                     release.wait (5000);
                                                     return juce::Result::ok();
                                                 });
        });
    // The value may change only once the job occupies the scripting thread; otherwise the
    // callbacks could run before the check that nothing ran.
    ASSERT_TRUE (started.wait (5000));

    auto values = container().getData()->getTree (true);
    // Writes to the tree directly instead of through a reference, so the change isn't taken for
    // k2's own setValue and its control callback is queued as well.
    runOnOtherThread ([&] { values.setProperty ("k2", 5, nullptr); });

    // Takes the script lock because, once the job is released, the scripting thread may be adding
    // to the array while it is read here.
    auto calls = [&]
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return json (module->getScriptEngine()->evaluate ("calls"));
    };

    // Nothing ran on the changing thread; the held scripting thread runs nothing meanwhile.
    EXPECT_EQ (json (module->getScriptEngine()->evaluate ("calls")), "[]");
    release.signal();
    // Both listeners queue one job each, in the order the tree calls them.
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            const auto c = calls();
            return c == "[\"k2=5\", \"k2:5\"]" || c == "[\"k2:5\", \"k2=5\"]";
        }))
        << calls();
}

// A value's callback jumps the queue; a child's callback waits with the other ordinary jobs, so a
// value change made after a child was added runs its callback first.
TEST_F (ContainerFixture, AChildCallbackQueuesBehindTheValueCallbacks)
{
    compile (rows + juce::String ("var calls = [];\n"
                                  "row.setChildCallback(function(id, added) { calls.push(id + \":\" + added); });\n"
                                  "k2.setControlCallback(function(v) { calls.push(\"k2:\" + v); });\n"));
    // Setting the child callback has already reported k1 and k2, so the list is emptied to leave
    // only the calls made below.
    eval ("calls = [];");

    juce::WaitableEvent release, started;
    runOnOtherThread (
        [&]
        {
            // As in the test above, the scripting thread is held, so that both callbacks are
            // waiting in the queue before either can run. Without that the order would depend on
            // timing.
            mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, module.get(),
                                                 [&] (JavascriptProcessor*)
                                                 {
                                                     started.signal();
                                                     release.wait (5000);
                                                     return juce::Result::ok();
                                                 });
        });
    ASSERT_TRUE (started.wait (5000));

    auto rowTree = container().getData()->getTree (false).getChild (0);
    auto values = container().getData()->getTree (true);
    // One thread makes both changes, first the child, then the value, so the order in which they
    // are queued is certain and the reversed order of the calls can only come from their
    // priorities.
    runOnOtherThread (
        [&]
        {
            juce::ValueTree k3 ("Component");
            k3.setProperty ("id", "k3", nullptr);
            rowTree.appendChild (k3, nullptr);
            values.setProperty ("k2", 5, nullptr);
        });
    release.signal();

    auto calls = [&]
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return json (module->getScriptEngine()->evaluate ("calls"));
    };

    // The child is appended before the value is written, yet "k2:5" has to come first. The 1 in
    // "k3:1" is the callback's true in text form.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return calls() == "[\"k2:5\", \"k3:1\"]"; })) << calls();
}

TEST_F (ContainerFixture, ChildCallbacksAndPaintRoutinesFollowTheirTrees)
{
    compile (rows + juce::String ("var children = []; var paints = [];\n"
                                  "row.setChildCallback(function(id, added) { children.push(id + \":\" + added); });\n"
                                  "k1.setPaintRoutine(function(g) { paints.push(\"k1\"); g.fillAll(0xFF000000); });\n"
                                  "k2.setPaintRoutine(function(g) { paints.push(\"k2\"); });\n"));

    // Attaching reports the children there are; each routine painted once.
    EXPECT_EQ (json (eval ("children")), "[\"k1:1\", \"k2:1\"]");
    EXPECT_EQ (json (eval ("paints")), "[\"k1\", \"k2\"]");

    // The handler of k1, the first child of "row". Its flush count shows that the drawing went
    // through to the handler once for each run of the paint routine.
    const auto* handler =
        container().getData()->getDrawActionHandler (container().getData()->getTree (false).getChild (0).getChild (0));
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getFlushCount(), 1u);

    // A repaint message of one reference repaints every reference with a routine.
    eval ("other.sendRepaintMessage(false);");
    // "other" has no paint routine itself, yet k1 and k2 both paint again, which takes the list
    // from two entries to four.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("paints.length") == 4; }));
    EXPECT_EQ (handler->getFlushCount(), 2u);

    // Adding is immediate, so the new component can be found by its id in the same script call.
    // Its removal is deferred, so the last entry comes only when the loop runs.
    eval ("row.addChildComponent({\"id\": \"k3\"}); top.getComponent(\"k3\").removeFromParent();");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("children.length") == 4; }));
    EXPECT_EQ (json (eval ("children")), "[\"k1:1\", \"k2:1\", \"k3:1\", \"k3:0\"]");
}

// Takes one snapshot with values and one without, and changes the tree between saving and
// restoring, so it shows which parts of the state come back. The restore, like a removal, takes
// effect only when the message loop runs.
TEST_F (ContainerFixture, SnapshotsRestoreTheirComponentAndOnlyTheirOwnValues)
{
    compile (rows);
    eval ("k1.setValue(0.25); k2.setValue(3); other.setValue(1); var snap = row.toBase64(true);"
          "var plain = k2.toBase64(false);");

    // The byte count of the compressed data, a dot, then the six-bit groups.
    const auto text = eval ("snap").toString();
    // This is the form juce::MemoryBlock writes with toBase64Encoding: the number of bytes in
    // decimal, a dot, then the data.
    EXPECT_TRUE (text.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789")) << text;
    EXPECT_GT (text.upToFirstOccurrenceOf (".", false, false).getIntValue(), 0);

    // Without values only the tree comes back; the values stay.
    eval ("k2.setValue(4); k2.set(\"width\", 1); k2.fromBase64(plain);");
    EXPECT_EQ ((int) eval ("k2.get(\"width\")"), 1) << "the restore lands later";
    settle();
    // The width returns from 1 to the saved 100. The value stays at 4 instead of the 3 it had when
    // the snapshot was taken, because the flag was false.
    EXPECT_EQ (json (eval ("[k2.get(\"width\"), k2.getValue()]")), "[100, 4]");

    // The sub-component's values come back; the component outside it keeps its value.
    eval ("row.removeAllChildren(); other.setValue(2);");
    settle();
    // Clearing the children has taken the values of k1 and k2 away, so whatever is there after the
    // restore comes from the snapshot. "other" is set to 2 to tell its present value from the 1 it
    // had when the snapshot was taken.
    EXPECT_EQ (values(), "Values(other=2)");
    eval ("row.fromBase64(snap);");
    settle();
    EXPECT_EQ (values(), "Values(other=2 k1=0.25 k2=3)");
    EXPECT_EQ ((int) eval ("row.getNumChildComponents()"), 2);

    // An id of the walk without a value is removed by the restore.
    eval ("var empty = C.setData([{\"id\": \"a\", \"childComponents\": [{\"id\": \"b\"}]}]);"
          "var a = empty.getComponent(\"a\"); var b = empty.getComponent(\"b\"); var s = a.toBase64(true);"
          "b.setValue(9);");
    // When the snapshot was taken neither "a" nor "b" had a value. The 9 is written afterwards, so
    // the restore has something to remove.
    EXPECT_EQ (values(), "Values(b=9)");
    eval ("a.fromBase64(s);");
    settle();
    EXPECT_EQ (values(), "Values()");
}

TEST_F (ContainerFixture, TheRootsSnapshotRestoresTheWholeTree)
{
    compile (rows);
    // The children are removed after the snapshot, so the root has to bring back the nodes with
    // their properties and values, not just update nodes that are still there.
    eval ("k2.setValue(3); var snap = top.toBase64(true); top.removeAllChildren();");
    settle();
    EXPECT_EQ ((int) eval ("top.getNumChildComponents()"), 0);

    eval ("top.fromBase64(snap);");
    settle();
    EXPECT_EQ (json (eval ("[top.getNumChildComponents(), top.getComponent(\"k2\").get(\"height\"), "
                           "top.get(\"width\")]")),
               "[2, 15, 200]");
    EXPECT_EQ (values(), "Values(k1=0.5 k2=3)");
}

TEST_F (ContainerFixture, ATextThatIsNoSnapshotChangesNothingAndIsReported)
{
    compile (rows);
    eval ("k2.setValue(3);");

    // Each text fails in its own way to be a byte count, a dot and matching data: there is no
    // number, too little data for the 12 bytes announced, nothing at all, or a size of zero.
    for (const auto* bad : { "nonsense", "12.abc", "", "0." })
    {
        // Emptied in each round, so the message found below belongs to this text and not to the
        // one before.
        mc.consoleLines().clear();
        eval ("row.fromBase64(\"" + juce::String (bad) + "\");");
        settle();
        EXPECT_EQ ((int) eval ("row.getNumChildComponents()"), 2) << bad;
        EXPECT_EQ (values(), "Values(k1=0.5 k2=3)") << bad;
        EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains ("no component snapshot")) << bad;
    }

    // A valid tree that holds no component is refused the same way.
    juce::ValueTree notASnapshot ("row");
    notASnapshot.appendChild (juce::ValueTree ("Values"), nullptr);
    juce::MemoryBlock mb;
    // Compressed and encoded properly, so the refusal rests on what the tree contains: a node
    // named like the component, but with only a "Values" child.
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (notASnapshot, mb);
    eval ("row.fromBase64(\"" + mb.toBase64Encoding() + "\");");
    settle();
    EXPECT_EQ ((int) eval ("row.getNumChildComponents()"), 2);
}

// Follows a component's state through registration, export, reset and restore, and checks that the
// preset handler has as many state managers at the end as before.
TEST_F (ContainerFixture, UserPresetsSaveTheComponentUnderItsIdAndResetToTheDefault)
{
    compile (rows);
    auto& presets = mc.getUserPresetHandler();
    const auto before = presets.getNumStateManagers();

    // Asking twice adds a single state manager, so a script may repeat the call, and one call with
    // false is enough to take it off again.
    eval ("row.addStateToUserPreset(true); row.addStateToUserPreset(true); k2.setValue(3);");
    EXPECT_EQ (presets.getNumStateManagers(), before + 1);

    auto row = container().getOrCreateChildReference (container().getData()->getTree (false).getChild (0));
    EXPECT_EQ (row->getUserPresetStateId().toString(), "row");

    // The exported tree is named after the component's id and holds the snapshot as text in its
    // "state" property.
    const auto saved = row->exportAsValueTree();
    EXPECT_EQ (saved.getType().toString(), "row");
    EXPECT_TRUE (saved["state"].toString().isNotEmpty());

    row->resetUserPresetState();
    // "row" has no default value to go back to, so the reset takes its children away. This happens
    // within the call, without running the message loop, unlike the restore below.
    EXPECT_EQ ((int) eval ("row.getNumChildComponents()"), 0);

    row->restoreFromValueTree (saved);
    settle();
    EXPECT_EQ ((int) eval ("row.getNumChildComponents()"), 2);
    EXPECT_EQ (values(), "Values(k1=0.5 k2=3)");

    eval ("row.addStateToUserPreset(false);");
    EXPECT_EQ (presets.getNumStateManagers(), before);

    // A component with a default value goes back to it.
    eval ("k1.setValue(0.9);");
    auto k1 = container().getOrCreateChildReference (container().getData()->getTree (false).getChild (0).getChild (0));
    k1->resetUserPresetState();
    // k1's "defaultValue" property is 0.5, so the reset replaces the 0.9 with it.
    EXPECT_EQ ((double) eval ("k1.getValue()"), 0.5);
}

// Effect slots ----------------------------------------------------------------------------------

struct EffectSlotFixture : ::testing::Test
{
    // Fills the master effects of the root chain with three slots, so positions 0, 1 and 2 are
    // FX1, FX2 and FX3. The array keeps plain pointers for the checks, and the fixture deletes
    // none of them.
    EffectSlotFixture()
    {
        registerEffectModuleTypes();

        for (const auto* id : { "FX1", "FX2", "FX3" })
        {
            auto* s = new SlotFX (mc.host(), id);
            root.getEffectChain()->getHandler()->add (s, nullptr);
            slots.add (s);
        }
    }

    // A bare node without an id, so a test can see whether the assignment gave it one.
    juce::ValueTree item (int index, const juce::String& text)
    {
        juce::ValueTree t ("Component");
        t.setProperty ("index", index, nullptr);
        t.setProperty ("text", text, nullptr);
        return t;
    }

    // The order of the members matters: the reference below is taken from this host, so the host
    // has to be built first.
    RootChainHost mc{ 16 };
    ModulatorSynthChain& root{ mc.root() };
    juce::Array<SlotFX*> slots;
};

// The position of an effect is the container's "min" plus the item's "index", counted over the
// effects of the kind given as the template argument.
TEST_F (EffectSlotFixture, AnItemLoadsItsTextIntoTheEffectAtItsPosition)
{
    juce::ValueTree data ("Component");
    data.setProperty ("min", 1, nullptr);

    auto named = item (1, "SimpleGain");
    // 1 + 1 = 2, the third effect. The item had no id, so it also takes the id of the effect it is
    // bound to.
    dyncomp::assignEffectSlot<MasterEffectProcessor> (root.getEffectChain(), data, named, true);
    EXPECT_EQ (slots[2]->getCurrentEffectId(), "SimpleGain");
    EXPECT_EQ (named["id"].toString(), "FX3");

    EXPECT_NE (slots[1]->getCurrentEffectId(), "SimpleGain");

    // What a slot hosts takes no position: FX2 now hosts an effect, and FX3 still comes third.
    auto again = item (1, "SimpleGain");
    slots[1]->setEffect ("SimpleGain", true);
    slots[2]->clearEffect();
    dyncomp::assignEffectSlot<MasterEffectProcessor> (root.getEffectChain(), data, again, true);
    EXPECT_EQ (again["id"].toString(), "FX3");
    EXPECT_EQ (slots[2]->getCurrentEffectId(), "SimpleGain");

    // An id stays; with the flag clear the empty name is loaded.
    auto keeps = item (1, "SimpleGain");
    keeps.setProperty ("id", "mine", nullptr);
    dyncomp::assignEffectSlot<MasterEffectProcessor> (root.getEffectChain(), data, keeps, false);
    EXPECT_EQ (keeps["id"].toString(), "mine");
    EXPECT_NE (slots[2]->getCurrentEffectId(), "SimpleGain");

    // Past the last effect, before the first, or counting voice effects: nothing happens.
    for (const auto index : { 2, -2 })
    {
        auto outside = item (index, "SimpleGain");
        dyncomp::assignEffectSlot<MasterEffectProcessor> (root.getEffectChain(), data, outside, true);
        EXPECT_FALSE (outside.hasProperty ("id")) << index;
    }

    // Index 0 would be in range among the master effects, but the chain has no voice effects to
    // count.
    auto voice = item (0, "SimpleGain");
    dyncomp::assignEffectSlot<VoiceEffectProcessor> (root.getEffectChain(), data, voice, true);
    EXPECT_FALSE (voice.hasProperty ("id"));
}

// Drag containers ---------------------------------------------------------------------------------

// A root chain of slot effects S0, S1, ... and a data object with one drag container "row"
// driving them.
struct DragContainerFixture : ::testing::Test
{
    // The slots have to be in the chain before the data object is made, because a container with
    // children in its JSON loads their effects while it is being built.
    void build (int numSlots, const juce::String& containerJSON)
    {
        registerEffectModuleTypes();

        for (int i = 0; i < numSlots; ++i)
        {
            auto* s = new SlotFX (mc.host(), "S" + juce::String (i));
            root.getEffectChain()->getHandler()->add (s, nullptr);
            slots.add (s);
        }

        data = new Data (mc.controller(), juce::JSON::parse (containerJSON), { 0, 0, 300, 200 });
    }

    juce::ValueTree row() const { return data->getTree (false).getChild (0); }

    // The drag container is the only node in this data with a handler, hence index 0. The cast
    // gives null when the handler is of another kind.
    Data::DragContainerHandler* handler() const
    {
        return dynamic_cast<Data::DragContainerHandler*> (data->getSubDataHandler (0));
    }

    // Adds a button without id, index or position, so whatever it has of these afterwards was
    // given by the container's handler. The size is needed because a new child's position is
    // computed from it.
    void add (const juce::String& text)
    {
        juce::ValueTree c ("Component");
        c.setProperty ("type", "Button", nullptr);
        c.setProperty ("text", text, nullptr);
        c.setProperty ("width", 128, nullptr);
        c.setProperty ("height", 50, nullptr);
        row().appendChild (c, nullptr);
    }

    // Each child's "index" ("-" without one).
    juce::String indexes() const
    {
        juce::StringArray s;

        for (const auto& c : row())
            s.add (c.hasProperty ("index") ? c["index"].toString() : "-");

        return s.joinIntoString (" ");
    }

    // What each slot hosts ("-" when empty).
    juce::String loaded() const
    {
        juce::StringArray s;

        for (auto* slot : slots)
            s.add (slot->getCurrentEffectId() == "No Effect" ? "-" : slot->getCurrentEffectId());

        return s.joinIntoString (" ");
    }

    // Lists the bypassed slots by id in chain order; slots that are active leave no mark.
    juce::String bypassed() const
    {
        juce::StringArray s;

        for (auto* slot : slots)
            if (slot->isBypassed())
                s.add (slot->getId());

        return s.joinIntoString (" ");
    }

    // The effects the chain renders, in render order. A slot in the container's range that the
    // order value doesn't name is missing here, which is how the tests see that it was left out.
    juce::String rendered() const
    {
        juce::StringArray s;

        for (auto* fx : root.getEffectChain()->getRenderedMasterEffects())
            s.add (fx->getId());

        return s.joinIntoString (" ");
    }

    juce::String value() const { return json (data->getTree (true)["row"]); }

    RootChainHost mc{ 16 };
    ModulatorSynthChain& root{ mc.root() };
    juce::Array<SlotFX*> slots;
    // Declared last, so it is released first, while the chain its handlers work on still exists.
    Data::Ptr data;
};

// "max" is exclusive: the range covers the positions 2 to 5, four slots. With seven slots in the
// chain, S0, S1 and S6 lie outside it and the container must leave them alone.
constexpr const char* slotRowJSON =
    "[{\"id\": \"row\", \"type\": \"DragContainer\", \"processorId\": \"Master Chain\", "
    "\"min\": 2, \"max\": 6}]";

TEST_F (DragContainerFixture, NumbersItsChildrenAsSlotsOfItsRangeAndRendersThemInTheOrderValue)
{
    build (7, slotRowJSON);
    ASSERT_NE (handler(), nullptr);
    EXPECT_EQ (handler()->getSlotRange(), juce::Range<int> (2, 6));

    for (const auto* text : { "SimpleGain", "Delay", "Saturator", "SimpleGain", "Delay" })
        add (text);

    // Four slots; the fifth child gets no index and loads nothing.
    EXPECT_EQ (indexes(), "0 1 2 3 -");
    EXPECT_EQ (loaded(), "- - SimpleGain Delay Saturator SimpleGain -");
    EXPECT_EQ (row().getChild (0)["id"].toString(), "S2");
    EXPECT_FALSE (row().getChild (4).hasProperty ("id"));

    // New children go after all others.
    for (int i = 1; i < 4; ++i)
        EXPECT_GT ((int) row().getChild (i)["y"], (int) row().getChild (i - 1)["y"]) << i;

    row().removeChild (4, nullptr);
    // The value holds chain positions, "min" plus index, not the children's indexes. The refused
    // fifth child was never in it.
    EXPECT_EQ (value(), "[2, 3, 4, 5]");
    EXPECT_EQ (rendered(), "S0 S1 S2 S3 S4 S5 S6");

    data->setValue ("row", juce::JSON::parse ("[4, 2]"), false);
    // Effects before and after the range keep their places; only the range between them follows
    // the value. [4, 2] gives S4, then S2, and the two slots it doesn't name are bypassed.
    EXPECT_EQ (rendered(), "S0 S1 S4 S2 S6");
    EXPECT_EQ (bypassed(), "S3 S5");

    // The same value again leaves the chain alone.
    slots[3]->setBypassed (false);
    data->setValue ("row", juce::JSON::parse ("[4, 2]"), false);
    EXPECT_FALSE (slots[3]->isBypassed());

    // A repeated position counts once. This value differs from the last one, so it is applied and
    // S3 is bypassed again.
    data->setValue ("row", juce::JSON::parse ("[4, 4, 2]"), false);
    EXPECT_EQ (rendered(), "S0 S1 S4 S2 S6");
    EXPECT_EQ (bypassed(), "S3 S5");

    // Not an array: the chain's own order again.
    data->setValue ("row", "none", false);
    EXPECT_FALSE (root.getEffectChain()->hasCustomMasterOrder());
}

TEST_F (DragContainerFixture, ChildAddsRemovalsAndOrderValuesGiveSlotsEffectsAndTheRenderOrder)
{
    // Five effects, slots 1 to 3.
    build (5, "[{\"id\": \"row\", \"type\": \"DragContainer\", \"processorId\": \"Master Chain\", "
              "\"min\": 1, \"max\": 4}]");

    // One action and the state expected after it. The steps share one chain and run in order, so
    // each expectation depends on the steps before it.
    struct Step
    {
        std::function<void (DragContainerFixture&)> action;
        const char* indexes;
        const char* loaded;
        const char* bypassed;
        const char* rendered;
    };

    // These build the actions. The captures are by value because the lambdas run later, after the
    // calls that made them have returned.
    auto addChild = [] (const char* text) { return [text] (DragContainerFixture& f) { f.add (text); }; };
    auto remove = [] (int i) { return [i] (DragContainerFixture& f) { f.row().removeChild (i, nullptr); }; };
    auto write = [] (const char* order)
    { return [order] (DragContainerFixture& f) { f.data->setValue ("row", juce::JSON::parse (order), false); }; };
    auto moveThenRemove = [] (int moved, int removed)
    {
        // Changing "y" moves the child below the others, and the removal that follows makes the
        // container write its value again, so both changes are seen in one step.
        return [moved, removed] (DragContainerFixture& f)
        {
            f.row().getChild (moved).setProperty ("y", 1000, nullptr);
            f.row().removeChild (removed, nullptr);
        };
    };

    // A slot is 1 plus the index, so [2, 1] renders S2 before S1. Removing the child with index 0
    // frees S1, and the next child gets index 0 and S1 again, at the end of the order. Of [3, 9,
    // -1] only 3 names an effect, so S1 and S2 are bypassed. At the end the Delay of index 1 is
    // moved to the bottom and the Saturator removed, which leaves S3 before S2.
    const Step steps[] = {
        // Each new child takes the next slot; its value hides the empty slots.
        { addChild ("SimpleGain"), "0", "- SimpleGain - - -", "S2 S3", "S0 S1 S4" },
        { addChild ("Delay"), "0 1", "- SimpleGain Delay - -", "S3", "S0 S1 S2 S4" },
        { write ("[2, 1]"), "0 1", "- SimpleGain Delay - -", "S3", "S0 S2 S1 S4" },
        // A removed child empties its slot; the next child takes the lowest free number.
        { remove (0), "1", "- - Delay - -", "S1 S3", "S0 S2 S4" },
        { addChild ("Saturator"), "1 0", "- Saturator Delay - -", "S3", "S0 S2 S1 S4" },
        { addChild ("SimpleGain"), "1 0 2", "- Saturator Delay SimpleGain -", "", "S0 S2 S1 S3 S4" },
        // Full: refused, no slot, nothing changes; removing it touches no other child's slot.
        { addChild ("Delay"), "1 0 2 -", "- Saturator Delay SimpleGain -", "", "S0 S2 S1 S3 S4" },
        { remove (3), "1 0 2", "- Saturator Delay SimpleGain -", "", "S0 S2 S1 S3 S4" },
        // Entries outside the chain are skipped; the slots named nowhere are bypassed.
        { write ("[3, 9, -1]"), "1 0 2", "- Saturator Delay SimpleGain -", "S1 S2", "S0 S3 S4" },
        // The value follows the positions: the first child, moved below the others, comes last.
        { moveThenRemove (0, 1), "1 2", "- - Delay SimpleGain -", "S1", "S0 S3 S2 S4" },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        // value() is read before the action runs, so a failure shows the order the step started
        // from.
        SCOPED_TRACE ("step " + juce::String ((int) i) + ", value " + value());
        steps[i].action (*this);
        EXPECT_EQ (indexes(), steps[i].indexes);
        EXPECT_EQ (loaded(), steps[i].loaded);
        EXPECT_EQ (bypassed(), steps[i].bypassed);
        EXPECT_EQ (rendered(), steps[i].rendered);
    }
}

TEST_F (DragContainerFixture, AContainerFromSavedDataGivesItsChildrenTheirSlots)
{
    // One child carries its slot, the others get the lowest free ones.
    build (6, "[{\"id\": \"row\", \"type\": \"DragContainer\", \"processorId\": \"Master Chain\", "
              "\"min\": 2, \"max\": 6, \"childComponents\": ["
              "{\"id\": \"a\", \"type\": \"Button\", \"text\": \"SimpleGain\"}, "
              "{\"id\": \"b\", \"type\": \"Button\", \"text\": \"Delay\", \"index\": 0}, "
              "{\"id\": \"c\", \"type\": \"Button\", \"text\": \"Saturator\"}]}]");

    // "b" has index 0 already, so "a" takes 1 and "c" takes 2, although "a" comes first in the
    // data.
    EXPECT_EQ (indexes(), "1 0 2");
    EXPECT_EQ (loaded(), "- - Delay SimpleGain Saturator -");
    // The order follows the slots here; in child order it would be [3, 2, 4].
    EXPECT_EQ (value(), "[2, 3, 4]");
    EXPECT_EQ (rendered(), "S0 S1 S2 S3 S4");
    // S5 is in the range but belongs to no child, so it is bypassed and missing from the render
    // order.
    EXPECT_EQ (bypassed(), "S5");
}

TEST_F (DragContainerFixture, WithoutARangeNothingIsNumberedAndWithoutAModuleNothingIsLoaded)
{
    struct Case
    {
        const char* container;
        const char* indexes;
        const char* value;
    };

    // The last row has no "min", so its range starts at 0. It numbers its children and writes
    // their positions, but without "processorId" there is no chain to load effects into or to
    // reorder.
    const Case cases[] = {
        // No "max" (or max not above min): nothing is numbered, and no value is written.
        { "\"min\": 2", "- -", "null" },
        { "\"min\": 3, \"max\": 1", "- -", "null" },
        // No module: numbered, nothing loaded; across, by "x" after all others.
        { "\"max\": 4, \"isVertical\": false", "0 1", "[0, 1]" },
    };

    // Called for the slots alone; the empty data is replaced in each round below, while the chain
    // stays the same.
    build (3, "[]");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.container);
        data = new Data (
            mc.controller(),
            juce::JSON::parse ("[{\"id\": \"row\", \"type\": \"DragContainer\", " + juce::String (c.container) + "}]"),
            { 0, 0, 300, 200 });
        add ("SimpleGain");
        add ("Delay");
        EXPECT_EQ (indexes(), c.indexes);
        EXPECT_EQ (value(), c.value);
        EXPECT_EQ (loaded(), "- - -");
        EXPECT_EQ (rendered(), "S0 S1 S2");
    }

    // Across: "x" is the end of the children so far plus one.
    EXPECT_EQ ((int) row().getChild (0)["x"], 129);
    EXPECT_EQ ((int) row().getChild (1)["x"], 129 + 128 + 1);
}

// Module data ---------------------------------------------------------------------------------------

// A module holding two tables, a slider pack and an audio file; the data's nodes name it.
struct ComplexDataNodeFixture : ::testing::Test
{
    // Counts the changes of an object's content. Other events, such as a moved display position,
    // are left out, so the count tells how often the state was altered.
    struct EventCounter final : ComplexDataUIUpdaterBase::EventListener
    {
        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var) override
        {
            if (t == ComplexDataUIUpdaterBase::EventType::ContentChanged)
                ++changes;
        }

        int changes = 0;
    };

    // The results of the three get calls are dropped: they are made so that the objects exist
    // before a node looks for them by index.
    ComplexDataNodeFixture()
    {
        registerEffectModuleTypes();
        holder = new JavascriptMasterEffect (mc.controller(), "Holder");
        mc.root().getEffectChain()->getHandler()->add (holder, nullptr);
        holder->getTable (1);
        holder->getSliderPack (0);
        holder->getAudioFile (0);
    }

    // The text is put between brackets, so it may hold several nodes separated by commas.
    void build (const juce::String& nodeJSON)
    {
        data = new Data (mc.controller(), juce::JSON::parse ("[" + nodeJSON + "]"), { 0, 0, 300, 200 });
    }

    juce::var value (const char* id) const { return data->getTree (true)[id]; }

    // Lets the pooled updater deliver the objects' events and the handlers write them back.
    static void settle()
    {
        // The condition is never true, so the loop runs for the whole time given. That suits
        // checks that something did not happen, for which there is nothing to wait for.
        pumpUntil ([] { return false; }, 150);
    }

    // Turns a readable list of points into the text form a table stores, so states can be written
    // and compared without spelling out encoded data.
    static juce::String points (const char* json) { return Table::base64FromPointsVar (juce::JSON::parse (json)); }

    RootChainHost mc{ 16 };
    JavascriptMasterEffect* holder = nullptr;
    Data::Ptr data;
};

// Covers both directions between a node's value and a module's table: a written value reaches the
// table within the call, while a change of the table comes back later through its updater.
TEST_F (ComplexDataNodeFixture, WritingATableStateChangesTheModulesTableAtOnceWithoutAnEcho)
{
    build ("{\"id\": \"tbl\", \"type\": \"Table\", \"processorId\": \"Holder\", \"index\": 1}");
    auto* table = holder->getTable (1);
    ASSERT_EQ (data->getNumSubDataHandlers(), 1);
    EXPECT_EQ (dynamic_cast<Data::ComplexDataHandler*> (data->getSubDataHandler (0))->getConnectedObject(), table);
    // Without a default value the node starts with the state the table already has.
    EXPECT_EQ (value ("tbl").toString(), table->toBase64String());

    EventCounter counter;
    table->getUpdater().addEventListener (&counter);

    int valueWrites = 0;
    valuetree::PropertyListener writes;
    writes.setCallback (data->getTree (true), { "tbl" }, valuetree::DeliveryMode::Synchronous,
                        [&] (const juce::Identifier&, const juce::var&) { ++valueWrites; });
    // Counting starts here, whatever setting the callback has caused.
    valueWrites = 0;

    // Unsorted points: the table sorts them, so its own state differs from the text written.
    const auto written = points ("[[0, 0.2, 0.5], [1, 0.1, 0.5], [0.5, 0.9, 0.5]]");
    const auto sorted = points ("[[0, 0.2, 0.5], [0.5, 0.9, 0.5], [1, 0.1, 0.5]]");
    data->setValue ("tbl", written, false);
    EXPECT_EQ (table->toBase64String(), sorted);

    // The change writes the sorted state back once; that write reaches the table no more.
    settle();
    EXPECT_EQ (value ("tbl").toString(), sorted);
    // The first write is the unsorted text from the test, the second the sorted state from the
    // table. The single content change shows that the second write didn't go to the table again,
    // which would otherwise start a loop.
    EXPECT_EQ (valueWrites, 2);
    EXPECT_EQ (counter.changes, 1);

    // A number passes its text to the table's reader, which refuses it.
    data->setValue ("tbl", 12, false);
    settle();
    EXPECT_EQ (table->toBase64String(), sorted);
    EXPECT_EQ (counter.changes, 1);

    // Edits of the table reach the value, many of them in one write.
    valueWrites = 0;
    table->addTablePoint (0.25f, 0.5f);
    table->addTablePoint (0.75f, 0.5f);
    settle();
    EXPECT_EQ (value ("tbl").toString(), table->toBase64String());
    // Both edits were made before the updater ran, so the state is written back once and contains
    // both points.
    EXPECT_EQ (valueWrites, 1);

    // The counter is a local object and the table outlives it, so it has to be taken off the
    // updater first.
    table->getUpdater().removeEventListener (&counter);
}

TEST_F (ComplexDataNodeFixture, TheNodesModuleAndIndexChooseTheObject)
{
    build ("{\"id\": \"tbl\", \"type\": \"Table\", \"processorId\": \"Holder\", \"index\": 1}, "
           "{\"id\": \"none\", \"type\": \"Table\", \"processorId\": \"Nobody\", \"defaultValue\": \"kept\"}, "
           "{\"id\": \"pack\", \"type\": \"SliderPack\", \"processorId\": \"Holder\"}, "
           "{\"id\": \"file\", \"type\": \"AudioFile\", \"processorId\": \"Holder\"}, "
           "{\"id\": \"knob\", \"type\": \"Slider\", \"processorId\": \"Holder\"}");

    // Only the module data types get a handler.
    EXPECT_EQ (data->getNumSubDataHandlers(), 4);

    // Finds a handler by its node's id, so the checks don't depend on the order of the handlers.
    // The cast on the last line gives both returns the same type, which the lambda's deduced
    // return type requires.
    auto handlerOf = [this] (const char* id)
    {
        for (int i = 0; i < data->getNumSubDataHandlers(); ++i)
            if (auto* h = dynamic_cast<Data::ComplexDataHandler*> (data->getSubDataHandler (i)))
                if (h->getNode()["id"].toString() == id)
                    return h;

        return static_cast<Data::ComplexDataHandler*> (nullptr);
    };

    // No such module: the value stays as it was.
    EXPECT_EQ (handlerOf ("none")->getConnectedObject(), nullptr);
    EXPECT_EQ (value ("none").toString(), "kept");

    // The slider pack both ways.
    auto* pack = holder->getSliderPack (0);
    pack->setValue (3, 0.25f);
    settle();
    EXPECT_EQ (value ("pack").toString(), pack->toBase64String());

    pack->setValue (3, 0.75f);
    // Saves a state with 0.75 at position 3 and then sets 0.25 again, so that writing the saved
    // text really has to change the pack. That direction needs no settling; the pack is checked
    // right after the write.
    const auto stateWithThreeAtThreeQuarters = pack->toBase64String();
    pack->setValue (3, 0.25f);
    settle();
    data->setValue ("pack", stateWithThreeAtThreeQuarters, false);
    EXPECT_FLOAT_EQ (pack->getValue (3), 0.75f);

    // A display position is no state.
    int fileWrites = 0;
    valuetree::PropertyListener writes;
    writes.setCallback (data->getTree (true), { "file" }, valuetree::DeliveryMode::Synchronous,
                        [&] (const juce::Identifier&, const juce::var&) { ++fileWrites; });
    // Cleared after the listener is set up, so only writes caused by the display position are
    // counted.
    fileWrites = 0;
    holder->getAudioFile (0)->sendDisplayPositionMessage (0.5f, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ (fileWrites, 0);

    // Another index: the other table's state; beyond the module's count: disconnected, nothing written.
    auto tblNode = data->getTree (false).getChild (0);
    // The extra point makes table 0 differ from table 1; with equal states the check couldn't tell
    // which of them the value comes from.
    holder->getTable (0)->addTablePoint (0.5f, 0.1f);
    settle();
    // Changing the index connects the other table at once and takes over its state, without
    // waiting for the updater.
    tblNode.setProperty ("index", 0, nullptr);
    EXPECT_EQ (handlerOf ("tbl")->getConnectedObject(), holder->getTable (0));
    EXPECT_EQ (value ("tbl").toString(), holder->getTable (0)->toBase64String());

    const auto before = value ("tbl");
    tblNode.setProperty ("index", 5, nullptr);
    EXPECT_EQ (handlerOf ("tbl")->getConnectedObject(), nullptr);
    data->setValue ("tbl", points ("[[0, 1, 0.5], [1, 1, 0.5]]"), false);
    // "before" is table 0's state. The node is disconnected, so the new text stays in the value
    // tree and the table it was bound to last doesn't change.
    EXPECT_EQ (holder->getTable (0)->toBase64String(), before.toString());
}

// Without a default the node takes over the table's state; with one the direction is reversed, and
// the module's table holds the default as soon as the data object is built. The node names no
// index and is bound to table 0.
TEST_F (ComplexDataNodeFixture, ADefaultValueReplacesTheModulesState)
{
    const auto state = points ("[[0, 0.5, 0.5], [1, 0.5, 0.5]]");
    build ("{\"id\": \"tbl\", \"type\": \"Table\", \"processorId\": \"Holder\", \"defaultValue\": \"" + state + "\"}");
    EXPECT_EQ (holder->getTable (0)->toBase64String(), state);
    EXPECT_EQ (value ("tbl").toString(), state);
}

} // namespace
} // namespace vezu::test
