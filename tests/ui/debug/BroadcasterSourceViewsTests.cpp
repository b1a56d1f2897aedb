// The views the broadcaster map shows for the entries of its sources: call sites, debuggable
// objects, processing specs, watched module parameters and complex data editors.

#include "control/ControlledObject.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/ShapeFX.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/api/broadcasters/ScriptBroadcaster.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/debug/BroadcasterMapItems.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace ScriptingObjects;

/** What the map would be: a component of the controller whose module tree it shows. */
struct MapComponent : juce::Component, ControlledObject
{
    // Carrying the controller is all this component does; the views find the module tree through
    // it or through one of its children.
    explicit MapComponent (MainController* mc) : ControlledObject (mc) {}
};

struct BroadcasterSourceViews : ::testing::Test
{
    // Module types, editors and map items are installed first, then the modules are added, and the
    // script comes last because it attaches to "Input" and "Shape" by name while it compiles.
    BroadcasterSourceViews()
    {
        registerEffectModuleTypes();
        ComplexDataEditors::install();
        installBroadcasterMapItems();
        auto* effects = mc.root().getEffectChain()->getHandler();
        // The chain takes the effect over; gain is just a borrowed pointer for changing its
        // parameters later.
        effects->add (gain = new GainEffect (mc.host(), "Input"), nullptr);
        effects->add (new ShapeFX (mc.host(), "Shape"), nullptr);
        script.setOwnerSynth (&mc.root());

        compileScript (
            script,
            "const var calls = Engine.createBroadcaster({\"id\": \"calls\", \"args\": [\"v\"]});\n"
            "const var specs = Engine.createBroadcaster({\"id\": \"specs\", \"args\": [\"sampleRate\", "
            "\"blockSize\"]});\n"
            "specs.attachToProcessingSpecs(\"\");\n"
            "const var params = Engine.createBroadcaster({\"id\": \"params\", \"args\": [\"processorId\", "
            "\"parameterId\", \"value\"]});\n"
            "params.attachToModuleParameter(\"Input\", [\"Gain\", \"Width\"], \"\");\n"
            "const var data = Engine.createBroadcaster({\"id\": \"data\", \"args\": [\"processorId\", \"index\", "
            "\"value\"]});\n"
            "data.attachToComplexData(\"Table.Content\", \"Shape\", 0, \"\");\n");
        // Lets the work started by the compilation finish, so that a test begins with settled
        // sources.
        drain();
    }

    // Runs before the members are destroyed, so that no pending job or message still refers to the
    // script or the map.
    ~BroadcasterSourceViews() override { drain(); }

    void drain()
    {
        auto& pool = mc.getJavascriptThreadPool();

        // Each round first delivers messages, which may queue jobs, and then waits until the pool
        // is idle. The second round handles messages those jobs have posted in turn.
        for (int i = 0; i < 2; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
            runMessageLoopUntil ([&] { return pool.getNumPendingJobs() == 0 && !pool.isBusy(); });
        }
    }

    // Gives null if the expression holds no broadcaster, which the tests check before using it.
    ScriptBroadcaster* broadcaster (const juce::String& name)
    {
        return dynamic_cast<ScriptBroadcaster*> (evaluateLocked (script, name).getObject());
    }

    /** The view the source's own factories make of its first entry, shown in the map. */
    std::unique_ptr<ComponentWithPreferredSize> viewOf (ScriptBroadcaster::ListenerBase& source,
                                                        juce::Component* mapComponent)
    {
        ComponentWithPreferredSize::BodyFactory factory;
        source.registerSpecialBodyItems (factory);
        // Exactly one creator is expected, so the view below can only come from the source's own
        // kind of item.
        EXPECT_EQ (factory.getNumCreators(), 1) << source.getItemId().toString();
        const auto children = source.createChildArray();
        // A source without entries gives null, the same result as an entry the factory cannot
        // show.
        return children.isEmpty() ? nullptr : factory.create (mapComponent, children.getFirst());
    }

    // The script and the map are built from this host's controller, so it stays the first member
    // and is destroyed after them.
    RootChainHost mc;
    GainEffect* gain = nullptr;
    JavascriptMidiProcessor script{ mc.controller(), "Interface" };
    MapComponent map{ mc.controller() };
};
} // namespace

TEST_F (BroadcasterSourceViews, EverySourceWithAViewRegistersIt)
{
    auto* calls = broadcaster ("calls");
    ASSERT_NE (calls, nullptr);
    // The call site becomes source 0 and the broadcaster, added to itself as a debuggable object,
    // becomes source 1. That gives two kinds of source without another script object.
    ASSERT_TRUE (calls->registerCallSite ("sendMessage", "f.js", 3));
    calls->addAsSource (calls, "onCall");
    ASSERT_EQ (calls->getNumSources(), 2);

    auto call = viewOf (*calls->getSource (0), &map);
    auto* callItem = dynamic_cast<CallItem*> (call.get());
    ASSERT_NE (callItem, nullptr);
    // The item shows just the name of the call, without the file and line it was registered with.
    EXPECT_EQ (callItem->getText(), "sendMessage");
    EXPECT_EQ (callItem->getProcessor(), &script);

    auto object = viewOf (*calls->getSource (1), &map);
    auto* objectItem = dynamic_cast<DebugableObjectItem*> (object.get());
    ASSERT_NE (objectItem, nullptr);
    EXPECT_EQ (objectItem->getText(), "calls");

    auto* specs = broadcaster ("specs");
    ASSERT_NE (specs, nullptr);
    auto spec = viewOf (*specs->getSource (0), &map);
    auto* specViewer = dynamic_cast<SpecViewer*> (spec.get());
    ASSERT_NE (specViewer, nullptr);
    EXPECT_EQ (specViewer->getPreferredWidth(), 128);
    EXPECT_EQ (specViewer->getPreferredHeight(), 50);
    // Comparing the JSON texts compares the contents, whether or not both sides share the same
    // object.
    EXPECT_EQ (juce::JSON::toString (specViewer->getValue(), true),
               juce::JSON::toString (specs->getSource (0)->createChildArray().getFirst(), true));

    auto* data = broadcaster ("data");
    ASSERT_NE (data, nullptr);
    auto editor = viewOf (*data->getSource (0), &map);
    // The editor is wrapped to give it a fixed preferred size of 200 by 100, since the map lays
    // out its views by that size.
    auto* wrapper = dynamic_cast<PrefferedSizeWrapper<ComplexDataUIBase::EditorBase, 200, 100>*> (editor.get());
    ASSERT_NE (wrapper, nullptr);
    EXPECT_EQ (wrapper->getPreferredWidth(), 200);
    EXPECT_EQ (wrapper->getPreferredHeight(), 100);
    ASSERT_NE (wrapper->getEditor(), nullptr) << "the table's own editor";
    // The editor fills the wrapper as soon as it is created, before any map has laid it out.
    EXPECT_EQ (wrapper->getEditor()->getBounds(), juce::Rectangle<int> (200, 100));
}

TEST_F (BroadcasterSourceViews, AModuleParameterViewFlashesItsRowsAndNeedsTheModuleTree)
{
    auto* params = broadcaster ("params");
    ASSERT_NE (params, nullptr);
    auto view = viewOf (*params->getSource (0), &map);
    auto* viewer = dynamic_cast<ModuleConnectionViewer*> (view.get());
    ASSERT_NE (viewer, nullptr);
    ASSERT_EQ (viewer->getNumRows(), 2);

    // Rows follow the order of the parameter names in the script, so row 1 is "Width".
    auto& row = *viewer->getRow (1);
    // Nobody is notified of the change, so the row has to read the parameter itself, and its text
    // is right even before a tick.
    gain->setAttribute (GainEffect::Width, 50.0f, juce::dontSendNotification);
    EXPECT_EQ (row.getText(), "Input.Width: 50.0");
    EXPECT_EQ (row.getPreferredHeight(), 24);
    EXPECT_EQ (viewer->getRow (0)->getBounds().getY(), 10) << "below a top margin";

    row.timerCallback();
    // The first tick after the change sets off the flash; the twenty that follow are enough to
    // bring it back to exactly 0.
    EXPECT_GT (row.getFlashLevel(), 0.9f);

    for (int i = 0; i < 20; ++i)
        row.timerCallback();

    EXPECT_EQ (row.getFlashLevel(), 0.0f);

    // Entries that name no module of the tree, or a map without a controller, give no view.
    const auto entry = [] (const char* id)
    {
        // The reference-counted var returned below keeps the object alive. The second parameter
        // name is unknown on purpose, for the row count at the end.
        auto* o = new juce::DynamicObject();
        o->setProperty ("processorId", id);
        o->setProperty ("parameterIds", juce::Array<juce::var>{ "Gain", "NoSuchParameter" });
        return juce::var (o);
    };

    EXPECT_EQ (ModuleConnectionViewer::create (&map, entry ("Gone")), nullptr);
    EXPECT_EQ (ModuleConnectionViewer::create (nullptr, entry ("Input")), nullptr);

    juce::Component inside;
    // The child has no controller of its own, so create has to climb to its parent to find one.
    map.addChildComponent (inside);
    const std::unique_ptr<ComponentWithPreferredSize> one (ModuleConnectionViewer::create (&inside, entry ("Input")));
    auto* oneRow = dynamic_cast<ModuleConnectionViewer*> (one.get());
    ASSERT_NE (oneRow, nullptr) << "a child of the map finds the tree too";
    EXPECT_EQ (oneRow->getNumRows(), 1) << "an unknown parameter has no row";
    map.removeChildComponent (&inside);
}

} // namespace vezu::test
