// Tables, slider packs and audio waveforms of an interface script: where their data comes from
// (their own, a module's slot, another holder), the control callbacks their data changes lead
// to, their script methods and the data they keep in presets.

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/ShapeFX.h"
#include "modules/sampler/ModulatorSampler.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/data/ScriptComplexDataReference.h"
#include "scripting/content/ScriptComplexData.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using Content = ScriptingApi::Content;

// The tests work from both ends: they run script statements in the module and then look at the C++
// data objects behind the components, or the other way round. Holder and Shaper are neighbouring
// modules whose slots a component can connect to.
struct ComplexDataComponents : ::testing::Test
{
    ComplexDataComponents()
    {
        registerEffectModuleTypes();
        holder = new JavascriptMasterEffect (mc.controller(), "Holder");
        // The fixture deletes neither module: both are handed to the root's effect chain, and the
        // raw pointers are kept for looking them up.
        mc.root().getEffectChain()->getHandler()->add (holder, nullptr);
        shaper = new ShapeFX (mc.host(), "Shaper");
        mc.root().getEffectChain()->getHandler()->add (shaper, nullptr);
        // The script module is a plain member and is not added to a chain, so its synth and parent
        // are set by hand. That gives it a place in the same tree as Holder and Shaper.
        module.setOwnerSynth (&mc.root());
        module.setParentProcessor (&mc.root());

        // The module's slots: two tables, one slider pack, two audio files.
        holder->getTable (1);
        // These calls are made for their side effect. Asking for an index creates the slots up to
        // it, so index 1 gives two slots and index 0 gives one.
        holder->getSliderPack (0);
        holder->getAudioFile (1);
    }

    void compile (const juce::String& onInit)
    {
        // The control callback pushes its value to "calls", which is how a test sees what the
        // callbacks received. The array is a plain var because callbacksAfterSettling replaces it.
        compileScript (module, "var calls = [];\n" + onInit, scriptCallbacksWithOnControl ("calls.push(value);"));
    }

    juce::var eval (const juce::String& expression) { return evaluateLocked (module, expression); }
    void run (const juce::String& statements) { executeLocked (module, statements); }

    /** The control callback values seen so far, as text; the queue is drained first. */
    juce::String callbacksAfterSettling()
    {
        // The condition is never true, so the message loop runs for the whole timeout. Stopping at
        // the first callback would miss a second one, and an expected absence of callbacks could
        // not be shown.
        pumpUntil ([] { return false; }, 150);
        const auto list = eval ("calls");
        juce::StringArray values;

        if (auto* a = list.getArray())
            for (const auto& v : *a)
                values.add (v.toString());

        // Emptied so that the next call reports just what happened since this one.
        run ("calls = [];");
        return values.joinIntoString (",");
    }

    // Gives null for an unknown name as well as for a component of another type, so callers check
    // the result before they use it.
    template <typename T> T* get (const juce::String& name)
    {
        return dynamic_cast<T*> (module.getContent()->getComponent (name));
    }

    // Two decimals hide the rounding of stored values: 0.1 reads as "0.10" whatever its last
    // digits are.
    juce::String values (SliderPackData& d)
    {
        juce::StringArray text;

        for (int i = 0; i < d.getNumSliders(); ++i)
            text.add (juce::String (d.getValue (i), 2));

        return text.joinIntoString (" ");
    }

    // Declared before the module, which takes its controller on construction and must be destroyed
    // before it.
    RootChainHost mc;
    JavascriptMasterEffect* holder = nullptr; // makes its slots on demand
    ShapeFX* shaper = nullptr;                // one table
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};

juce::String pointsOf (const Table& t)
{
    juce::StringArray text;

    for (const auto& p : t.getPointsCopy())
        text.add (juce::String (p.x, 2) + "/" + juce::String (p.y, 2) + "/" + juce::String (p.curve, 2));

    return text.joinIntoString (" ");
}
} // namespace

// A new pack holds 16 sliders of 1.0; the set-all and single writes lead to the control
// callbacks their flag allows, with -1 for all sliders and the index for one.
TEST_F (ComplexDataComponents, SliderPackWritesLeadToTheControlCallbacksTheFlagAllows)
{
    compile ("const var sp = Content.addSliderPack(\"SP\", 0, 0);");
    auto* pack = get<Content::ScriptSliderPack> ("SP");
    ASSERT_NE (pack, nullptr);
    auto* data = pack->getSliderPackData();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ ((int) eval ("sp.getNumSliders()"), 16);
    EXPECT_EQ (values (*data), "1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00 1.00");
    // Index 20 lies beyond the 16 sliders. The read falls back to 1.0, yet the index is still
    // stored as the highlighted one.
    EXPECT_EQ ((double) eval ("sp.getSliderValueAt(20)"), 1.0);
    EXPECT_EQ (data->getHighlightedIndex(), 20);

    // The value lists below count on these four sliders.
    run ("sp.set(\"sliderAmount\", 4);");

    struct Case
    {
        const char* calls;
        const char* values;
        const char* callbacks;
    };

    // The cases share one pack and build on each other. An array shorter than the pack leaves the
    // rest alone, so [0.1, 0.2] after 0.5 gives 0.10 0.20 0.50 0.50, and the surplus of a longer
    // one is dropped. The callback flag turned off in the sixth case still holds in the seventh,
    // until the eighth turns it on again.
    for (const auto& c : {
             Case{ "sp.setAllValues(0.5);", "0.50 0.50 0.50 0.50", "-1" },
             Case{ "sp.setAllValues([0.1, 0.2]);", "0.10 0.20 0.50 0.50", "-1" },
             Case{ "sp.setAllValues([0, 0, 0, 0, 0, 0]);", "0.00 0.00 0.00 0.00", "-1" },
             Case{ "var b = Buffer.create(2); b[0] = 0.7; sp.setAllValues(b);", "0.70 0.00 0.00 0.00", "-1" },
             Case{ "sp.setSliderAtIndex(3, 0.25);", "0.70 0.00 0.00 0.25", "3" },
             Case{ "sp.setAllValueChangeCausesCallback(false); sp.setAllValues(0.3);", "0.30 0.30 0.30 0.30", "" },
             Case{ "sp.setSliderAtIndex(1, 0.9);", "0.30 0.90 0.30 0.30", "" },
             Case{ "sp.setAllValueChangeCausesCallback(true); sp.setAllValuesWithUndo([0.4]);", "0.40 0.90 0.30 0.30",
                   "-1" },
         })
    {
        run (c.calls);
        EXPECT_EQ (callbacksAfterSettling(), c.callbacks) << c.calls;
        EXPECT_EQ (values (*data), c.values) << c.calls;
    }

    // The undoable write is one step of the control undo manager.
    mc.host()->getControlUndoManager()->undo();
    // Undo takes the first slider from 0.40 back to 0.30. The 0.90 stays, as it came from an
    // earlier write that was not undoable.
    EXPECT_EQ (values (*data), "0.30 0.90 0.30 0.30");
}

// The component's value is the pack's own buffer: an array replaces it (and the count), the
// buffer handed out writes through.
TEST_F (ComplexDataComponents, SliderPackValueIsItsLiveBuffer)
{
    // The array of five changes the count from 16 to 5. The write to b[2] then has to show up as
    // 0.75 in the third slider, which it would not do if getDataAsBuffer gave a copy.
    compile ("const var sp = Content.addSliderPack(\"SP\", 0, 0);\n"
             "sp.setValue([0.1, 0.2, 0.3, 0.4, 0.5]);\n"
             "var b = sp.getDataAsBuffer(); b[2] = 0.75;\n"
             "sp.set(\"parameterId\", \"Gain\");\n"
             "sp.setWidthArray([0, 0.5, 1]);\n");
    auto* pack = get<Content::ScriptSliderPack> ("SP");
    ASSERT_NE (pack, nullptr);

    EXPECT_EQ ((int) eval ("sp.getNumSliders()"), 5);
    EXPECT_EQ (values (*pack->getSliderPackData()), "0.10 0.20 0.75 0.40 0.50");
    EXPECT_EQ (VariantBuffer::fromVar (pack->getValue())->size(), 5);
    // Setting "parameterId" from the script leaves no such property in the component's tree.
    EXPECT_FALSE (pack->getPropertyValueTree().hasProperty ("parameterId"));

    // A width array of the wrong length is reported and kept all the same.
    ASSERT_NE (pack->getWidthArray().getArray(), nullptr);
    EXPECT_EQ (pack->getWidthArray().getArray()->size(), 3);

    // Properties reach the data object.
    run ("sp.set(\"min\", -2); sp.set(\"max\", 3); sp.set(\"stepSize\", 0.5); sp.set(\"flashActive\", false);"
         "sp.set(\"defaultValue\", 0.25); sp.set(\"sliderAmount\", 8);");
    auto* d = pack->getSliderPackData();
    // The separate "min" and "max" properties arrive as one range.
    EXPECT_EQ (d->getRange(), juce::Range<double> (-2.0, 3.0));
    EXPECT_EQ (d->getStepSize(), 0.5);
    EXPECT_FALSE (d->isFlashActive());
    EXPECT_EQ (d->getNumSliders(), 8);

    // Resetting writes "defaultValue" to the sliders and leaves their number at 8.
    pack->resetValueToDefault();
    EXPECT_EQ (values (*d), "0.25 0.25 0.25 0.25 0.25 0.25 0.25 0.25");
}

// A component built from saved properties shows them: its data object is resolved before the
// data properties are applied.
TEST_F (ComplexDataComponents, ComponentsBuiltFromSavedPropertiesApplyThemToTheirData)
{
    // An empty script is enough: the test needs the module's content to build components in, not
    // components made by a script.
    compile ("");
    auto& content = *module.getContent();

    juce::ValueTree packTree ("Component");
    packTree.setProperty ("sliderAmount", 8, nullptr);
    packTree.setProperty ("max", 4.0, nullptr);
    packTree.setProperty ("flashActive", false, nullptr);
    // Built straight from the constructor, so the content does not list it and this pointer keeps
    // it alive.
    Content::ScriptComponent::Ptr pack (new Content::ScriptSliderPack (content, "Pack", packTree));
    auto* data = dynamic_cast<Content::ScriptSliderPack*> (pack.get())->getSliderPackData();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getNumSliders(), 8);
    // The tree gives no "min", so only the upper end of the range is checked.
    EXPECT_EQ (data->getRange().getEnd(), 4.0);
    EXPECT_FALSE (data->isFlashActive());

    juce::ValueTree waveTree ("Component");
    waveTree.setProperty ("processorId", "Holder", nullptr);
    waveTree.setProperty ("sampleIndex", 1, nullptr);
    Content::ScriptComponent::Ptr wave (new Content::ScriptAudioWaveform (content, "Wave", waveTree));
    auto* w = dynamic_cast<Content::ScriptAudioWaveform*> (wave.get());
    // The tree names slot 1 of Holder, but the waveform still uses its own object at this point.
    EXPECT_EQ (w->getAudioFile(), w->getOwnDataObject()) << "a waveform applies nothing while it is built";

    // Made from the interface data, it gets the properties through the setter.
    juce::ValueTree root ("ContentProperties");
    // The copy leaves waveTree as it was. The "type" chooses the class to create and the "id" is
    // the name getComponent finds it by.
    root.appendChild (
        waveTree.createCopy().setProperty ("type", "ScriptAudioWaveform", nullptr).setProperty ("id", "Wave", nullptr),
        nullptr);
    content.setContentProperties (root, true);
    auto* made = dynamic_cast<Content::ScriptAudioWaveform*> (content.getComponent ("Wave"));
    ASSERT_NE (made, nullptr);
    // The same two properties that had no effect in the constructor now connect it to the slot.
    EXPECT_EQ (made->getAudioFile(), holder->getAudioFile (1));

    juce::ValueTree tableTree ("Component");
    tableTree.setProperty ("processorId", "Holder", nullptr);
    tableTree.setProperty ("tableIndex", 1, nullptr);
    // Unlike the waveform, a table connects to its slot while it is being built.
    Content::ScriptComponent::Ptr table (new Content::ScriptTable (content, "Table", tableTree));
    EXPECT_EQ (dynamic_cast<Content::ScriptTable*> (table.get())->getTableData(), holder->getTable (1));

    // A module pack keeps its count when the tree holds none.
    holder->getSliderPack (0)->setNumSliders (3);
    // Only the processor is named, and slot 0 is used without an index. A default count applied
    // here would overwrite the 3 sliders of the module's pack.
    juce::ValueTree modulePackTree ("Component");
    modulePackTree.setProperty ("processorId", "Holder", nullptr);
    Content::ScriptComponent::Ptr modulePack (new Content::ScriptSliderPack (content, "Pack2", modulePackTree));
    EXPECT_EQ (dynamic_cast<Content::ScriptSliderPack*> (modulePack.get())->getSliderPackData(),
               holder->getSliderPack (0));
    EXPECT_EQ (holder->getSliderPack (0)->getNumSliders(), 3);
}

// Where a table's data comes from: its own table, the module's slot at "tableIndex", another
// component, a data reference (also of another kind), and back.
TEST_F (ComplexDataComponents, TableFollowsTheDataSourceItIsGiven)
{
    compile ("const var tb = Content.addTable(\"T\", 0, 0);\n"
             "const var other = Content.addTable(\"Other\", 0, 0);\n"
             "const var packRef = Engine.createAndRegisterSliderPackData(1);\n"
             "const var tableRef = Engine.createAndRegisterTableData(0);\n");
    auto* tb = get<Content::ScriptTable> ("T");
    auto* other = get<Content::ScriptTable> ("Other");
    ASSERT_NE (tb, nullptr);
    // The table keeps this object for its whole life and falls back to it when no other source is
    // set.
    auto* own = tb->getOwnDataObject();

    EXPECT_EQ (tb->getTableData(), own);
    // A component counts as a holder of one data object of its own kind and none of the others.
    EXPECT_EQ (tb->getNumDataObjects (diza::ExternalData::DataType::Table), 1);
    EXPECT_EQ (tb->getNumDataObjects (diza::ExternalData::DataType::SliderPack), 0);
    EXPECT_EQ (tb->getNumDataObjects (diza::ExternalData::DataType::AudioFile), 0);
    const auto options = tb->getOptionsForProperty ("processorId");
    EXPECT_TRUE (options.contains ("Holder") && options.contains ("Shaper")) << options.joinIntoString (",");

    struct Case
    {
        const char* calls;
        // A function rather than a pointer, so the expected object is looked up after the script
        // calls have run.
        std::function<ComplexDataUIBase*()> expected;
    };

    // The state carries over from case to case. Shaper has one table, so index 3 gives no data
    // until index 0 is set again. referToData(-1) returns to whatever the properties say: Shaper's
    // table while "processorId" is set, the own table once it is empty. An argument that is no
    // data source leaves the current one in place.
    for (const auto& c :
         {
             Case{ "tb.set(\"processorId\", \"Shaper\");", [&] { return shaper->getTable (0); } },
             Case{ "tb.set(\"tableIndex\", 3);", [] { return nullptr; } },
             Case{ "tb.set(\"tableIndex\", 0);", [&] { return shaper->getTable (0); } },
             Case{ "tb.referToData(other);", [&] { return other->getOwnDataObject(); } },
             Case{ "tb.referToData(-1);", [&] { return shaper->getTable (0); } },
             Case{ "tb.set(\"processorId\", \"\");", [&] { return own; } },
             Case{ "tb.referToData(tableRef);", [&] { return module.getTable (0); } },
             // Another kind is reported and followed: the script processor's table 1.
             Case{ "tb.referToData(packRef);", [&] { return module.getTable (1); } },
             Case{ "tb.referToData(\"nothing\");", [&] { return module.getTable (1); } },
             Case{ "tb.referToData(-1);", [&] { return own; } },
             // Connecting takes effect at once.
             Case{ "tb.connectToOtherTable(\"Holder\", 1);", [&] { return holder->getTable (1); } },
         })
    {
        run (c.calls);
        // Compares addresses: the component has to share the source's object, and an equal copy
        // would fail.
        EXPECT_EQ (tb->getCachedDataObject(), c.expected()) << c.calls;
    }

    // connectToOtherTable goes through the properties, so the connection can be read back from
    // them.
    EXPECT_EQ (tb->getPropertyValue ("processorId").toString(), "Holder");
    EXPECT_EQ ((int) tb->getPropertyValue ("tableIndex"), 1);

    // Without data every method does nothing and reads 0.
    run ("tb.set(\"processorId\", \"Shaper\"); tb.set(\"tableIndex\", 5);");
    // Shaper has no table 5, which leaves the component without any data object.
    EXPECT_EQ (tb->getCachedDataObject(), nullptr);
    run ("tb.addTablePoint(0.5, 0.5); tb.reset();");
    EXPECT_EQ ((double) eval ("tb.getTableValue(0.5)"), 0.0);
    // With no data object the preset state has no "data" entry at all, rather than an empty one.
    EXPECT_FALSE (tb->exportState().hasProperty ("data"));
}

// The samplers come in tree order; a waveform lists them after the audio-file holders, once each.
TEST_F (ComplexDataComponents, AWaveformListsTheSamplersOfItsSynthAfterTheAudioFileHolders)
{
    for (const auto* id : { "Keys", "Pads" })
        mc.root().getHandler()->add (new ModulatorSampler (mc.host(), id, 2), nullptr);

    // The search covers the modules below the one it is given: the root finds both samplers, an
    // effect finds none, and null gives an empty list.
    EXPECT_EQ (ProcessorHelpers::getSamplerIds (&mc.root()).joinIntoString (","), "Keys,Pads");
    EXPECT_TRUE (ProcessorHelpers::getSamplerIds (shaper).isEmpty());
    EXPECT_TRUE (ProcessorHelpers::getSamplerIds (nullptr).isEmpty());

    compile ("const var w = Content.addAudioWaveform(\"W\", 0, 0);\n");
    auto* w = get<Content::ScriptAudioWaveform> ("W");
    ASSERT_NE (w, nullptr);
    const auto options = w->getOptionsForProperty ("processorId");

    // An exact count, since a module found by both the audio-file search and the sampler search
    // would appear twice.
    for (const auto* id : { "Holder", "Keys", "Pads" })
        EXPECT_EQ (std::count (options.begin(), options.end(), juce::String (id)), 1)
            << id << ": " << options.joinIntoString (",");

    // A missing id has index -1. Testing Holder for 0 or more therefore covers the other two,
    // which must lie above it.
    EXPECT_TRUE (options.indexOf ("Holder") >= 0 && options.indexOf ("Holder") < options.indexOf ("Keys") &&
                 options.indexOf ("Keys") < options.indexOf ("Pads"))
        << options.joinIntoString (",");
}

// registerAtParent publishes the own object as the processor's slot.
TEST_F (ComplexDataComponents, RegisteringAtTheParentPublishesTheOwnObject)
{
    // The three kinds use different slot numbers, 2, 0 and 1, so a mix-up between them would be
    // noticed.
    compile ("const var tb = Content.addTable(\"T\", 0, 0);\n"
             "const var ref = tb.registerAtParent(2);\n"
             "const var sp = Content.addSliderPack(\"SP\", 0, 0);\n"
             "const var spRef = sp.registerAtParent(0);\n"
             "const var wf = Content.addAudioWaveform(\"W\", 0, 0);\n"
             "const var wfRef = wf.registerAtParent(1);\n");
    auto* tb = get<Content::ScriptTable> ("T");
    ASSERT_NE (tb, nullptr);
    // The processor's slot holds the component's own object and not a copy, so edits on either
    // side are seen by both.
    EXPECT_EQ (module.getTable (2), tb->getOwnDataObject());
    EXPECT_EQ (tb->getTableData(), tb->getOwnDataObject());
    // Registering also writes the slot number to the component's property.
    EXPECT_EQ ((int) tb->getPropertyValue ("tableIndex"), 2);

    // The script receives a reference object of the matching kind, which leads back to the same
    // table.
    auto* ref = dynamic_cast<ScriptingObjects::ScriptTableData*> (eval ("ref").getObject());
    ASSERT_NE (ref, nullptr);
    EXPECT_EQ (ref->getTable(), tb->getOwnDataObject());
    EXPECT_NE (dynamic_cast<ScriptingObjects::ScriptSliderPackData*> (eval ("spRef").getObject()), nullptr);
    EXPECT_EQ (module.getSliderPack (0), get<Content::ScriptSliderPack> ("SP")->getOwnDataObject());
    EXPECT_NE (dynamic_cast<ScriptingObjects::ScriptAudioFile*> (eval ("wfRef").getObject()), nullptr);
    EXPECT_EQ (module.getAudioFile (1), get<Content::ScriptAudioWaveform> ("W")->getOwnDataObject());
}

// The table's methods on its curve, snap values and the editor's signals.
TEST_F (ComplexDataComponents, TableMethodsEditTheCurve)
{
    compile ("const var tb = Content.addTable(\"T\", 0, 0);");
    auto* tb = get<Content::ScriptTable> ("T");
    ASSERT_NE (tb, nullptr);
    auto* table = tb->getTableData();

    // A new table is a straight line from 0 to 1; the tolerance allows for the steps of its
    // lookup.
    EXPECT_NEAR ((double) eval ("tb.getTableValue(0.5)"), 0.5, 0.01);
    // Reading a value also moves the display position, so a script that only reads still moves the
    // editor's marker.
    EXPECT_FLOAT_EQ (table->getUpdater().getLastDisplayPosition(), 0.5f);
    // An input above 1 reads the same as 1.
    EXPECT_EQ ((double) eval ("tb.getTableValue(1.0)"), (double) eval ("tb.getTableValue(2.0)"));

    // The new point lands between the two end points and so has index 1. The second call moves it
    // to x 0.4 with curve 0.3, and its y of 1.5 is limited to 1.
    run ("tb.addTablePoint(0.5, 0.8); tb.setTablePoint(1, 0.4, 1.5, 0.3);");
    EXPECT_EQ (pointsOf (*table), "0.00/0.00/0.50 0.40/1.00/0.30 1.00/1.00/0.50");
    run ("tb.reset();");
    EXPECT_EQ (pointsOf (*table), "0.00/0.00/0.50 1.00/1.00/0.50");
    run ("tb.addTablePoint(0.5, 0.8);");
    // Has the same effect as the script's reset(): the added point goes and the two end points
    // remain.
    tb->resetValueToDefault();
    EXPECT_EQ (pointsOf (*table), "0.00/0.00/0.50 1.00/1.00/0.50");

    // Snap values and the popup function are stored whatever they are; the editor hears the
    // "parameterId" message.
    int messages = 0;

    struct Watcher : juce::ValueTree::Listener
    {
        explicit Watcher (int& n) : count (n) {}
        // Other properties may change during the same calls, so they are filtered out by name.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            if (id == juce::Identifier ("parameterId"))
                ++count;
        }
        int& count;
    } watcher (messages);

    // A listener belongs to the ValueTree object it was added to and not to the data behind it, so
    // this handle has to stay alive while the script runs.
    auto tree = tb->getPropertyValueTree();
    tree.addListener (&watcher);
    run ("tb.setSnapValues(4); tb.setSnapValues([0.25, 0.5]); tb.setTablePopupFunction(function(x, y) { return x; });");
    // Taken off before the watcher goes out of scope.
    tree.removeListener (&watcher);
    // One message for each of the three calls. The second setSnapValues replaces the plain number
    // 4 with the array.
    EXPECT_EQ (messages, 3);
    ASSERT_NE (tb->getSnapValues().getArray(), nullptr);
    EXPECT_EQ (tb->getSnapValues().getArray()->size(), 2);
    EXPECT_TRUE (tb->getTablePopupFunction().isObject());

    run ("tb.setMouseHandlingProperties({\"margin\": 4});");
    // The broadcaster keeps its last message as a tuple, and the properties are its first element.
    EXPECT_EQ ((int) std::get<0> (tb->mouseHandlingProperties.getLastValue())["margin"], 4);
}

// A preset keeps the data object's text as "data" and the waveform's range; a tree without a
// range keeps the whole file.
TEST_F (ComplexDataComponents, PresetStateCarriesTheDataAndTheRange)
{
    compile ("const var tb = Content.addTable(\"T\", 0, 0);\n"
             "tb.addTablePoint(0.3, 0.9);\n"
             "const var sp = Content.addSliderPack(\"SP\", 0, 0);\n"
             "sp.set(\"sliderAmount\", 3);\n"
             "sp.setAllValues([0.1, 0.2, 0.3]);\n"
             "const var wf = Content.addAudioWaveform(\"W\", 0, 0);\n");
    auto* tb = get<Content::ScriptTable> ("T");
    auto* sp = get<Content::ScriptSliderPack> ("SP");
    auto* wf = get<Content::ScriptAudioWaveform> ("W");
    ASSERT_TRUE (tb != nullptr && sp != nullptr && wf != nullptr);

    // Both states are taken before the next run overwrites the data, so the values found after
    // restoring can only come from them.
    const auto tableState = tb->exportState();
    const auto packState = sp->exportState();
    EXPECT_TRUE (tableState.hasProperty ("data"));
    run ("tb.reset(); sp.setAllValues(1.0);");
    tb->restoreState (tableState);
    sp->restoreState (packState);
    EXPECT_EQ (pointsOf (*tb->getTableData()), "0.00/0.00/0.50 0.30/0.90/0.50 1.00/1.00/0.50");
    EXPECT_EQ (values (*sp->getSliderPackData()), "0.10 0.20 0.30");

    // A tree without "data" hands the empty text to the table, which resets.
    juce::ValueTree bare ("Control");
    bare.setProperty ("type", "ScriptTable", nullptr);
    bare.setProperty ("id", "T", nullptr);
    tb->restoreState (bare);
    EXPECT_EQ (pointsOf (*tb->getTableData()), "0.00/0.00/0.50 1.00/1.00/0.50");

    // The waveform: no file gives an empty range and a position of 0.
    auto* audio = wf->getAudioFile();
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ ((int) eval ("wf.getRangeStart()"), 0);
    EXPECT_EQ ((int) eval ("wf.getRangeEnd()"), 0);
    run ("wf.setPlaybackPosition(0.5);");
    EXPECT_EQ (audio->getUpdater().getLastDisplayPosition(), 0.0f);

    juce::AudioBuffer<float> samples (1, 4000);
    // A new AudioBuffer holds undefined samples until it is cleared.
    samples.clear();
    audio->loadBuffer (samples, 44100.0);
    audio->setRange ({ 1000, 3000 });
    run ("wf.setPlaybackPosition(0.25);");
    // The position counts in samples from the start of the range: 0.25 of the 2000 samples between
    // 1000 and 3000 is 500, not 1500.
    EXPECT_EQ (audio->getUpdater().getLastDisplayPosition(), 500.0f);

    audio->setRange ({ 100, 200 });
    const auto waveState = wf->exportState();
    EXPECT_EQ ((int) waveState["rangeStart"], 100);
    EXPECT_EQ ((int) waveState["rangeEnd"], 200);
    EXPECT_TRUE (waveState.hasProperty ("data"));

    struct Case
    {
        // Changes a copy of the exported state before it is restored, so the cases do not affect
        // each other.
        std::function<void (juce::ValueTree&)> edit;
        juce::Range<int> expected;
    };

    for (const auto& c :
         {
             // The untouched state brings back 100 to 200. In the second case the end lies below
             // the start and is raised to it, which leaves an empty range at 300.
             Case{ [] (juce::ValueTree&) {}, { 100, 200 } },
             Case{ [] (juce::ValueTree& v)
                   {
                       v.setProperty ("rangeStart", 300, nullptr);
                       v.setProperty ("rangeEnd", 100, nullptr);
                   },
                   { 300, 300 } },
             // Without a range the whole buffer stays.
             Case{ [] (juce::ValueTree& v)
                   {
                       v.removeProperty ("rangeStart", nullptr);
                       v.removeProperty ("rangeEnd", nullptr);
                   },
                   { 0, 4000 } },
         })
    {
        // Set to the full length first, so that a restore which ignores the saved range is
        // noticed.
        audio->setRange ({ 0, 4000 });
        auto v = waveState.createCopy();
        c.edit (v);
        wf->restoreState (v);
        EXPECT_EQ (audio->getCurrentRange(), c.expected);
    }

    // A default folder must be a file object.
    const auto root = audio->getProvider() != nullptr ? audio->getProvider()->getRootDirectory() : juce::File();
    run ("wf.setDefaultFolder(\"/tmp\");");
    // There may be no provider, and then there is no folder to compare. With one, the plain path
    // text must leave its root folder as it was.
    if (audio->getProvider() != nullptr)
    {
        EXPECT_EQ (audio->getProvider()->getRootDirectory(), root);
    }

    // For a waveform the default is no audio, so the loaded buffer is dropped.
    wf->resetValueToDefault();
    EXPECT_TRUE (audio->isEmpty());
}

// The slot index sits at a fixed position of each kind's property list; the connect calls and
// the on-screen wrappers find it there.
TEST_F (ComplexDataComponents, EachKindKeepsItsSlotIndexAtItsPosition)
{
    compile ("const var tb = Content.addTable(\"T\", 0, 0);\n"
             "const var sp = Content.addSliderPack(\"SP\", 0, 0);\n"
             "const var wf = Content.addAudioWaveform(\"W\", 0, 0);\n");

    struct Case
    {
        const char* name;
        int position;
        const char* id;
    };

    for (const auto& c :
         { Case{ "T", 29, "tableIndex" }, Case{ "SP", 33, "SliderPackIndex" }, Case{ "W", 33, "sampleIndex" } })
    {
        // The shared base class lets one loop cover the three kinds.
        auto* component = get<Content::ComplexDataScriptComponent> (c.name);
        ASSERT_NE (component, nullptr) << c.name;
        // Adding or removing a property ahead of the index shifts it. The two checks together make
        // sure that the number and the property at that place still agree.
        EXPECT_EQ (component->getIndexPropertyIndex(), c.position) << c.name;
        EXPECT_EQ (component->getIdFor (c.position).toString(), juce::String (c.id)) << c.name;
    }

    // The typed getter gives the data to a slider pack and null to a component of another kind, so
    // a caller can use it to tell them apart.
    EXPECT_NE (get<Content::ComplexDataScriptComponent> ("SP")->getCachedSliderPack(), nullptr);
    EXPECT_EQ (get<Content::ComplexDataScriptComponent> ("T")->getCachedSliderPack(), nullptr);
}

} // namespace vezu::test
