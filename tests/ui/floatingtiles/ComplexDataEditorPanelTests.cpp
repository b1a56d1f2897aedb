// The complex-data editor panels and the module-bound panels whose displays come later: which
// modules and indexes they offer, what content they build, and the colours they start with.

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/modulators/Modulator.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/FlexAhdsrEnvelope.h"
#include "runtime/containers/ComplexDataEditorFactory.h"
#include "support/ModuleHostFixtures.h"
#include "ui/complexdata/AhdsrGraph.h"
#include "ui/complexdata/FlexAhdsrGraph.h"
#include "ui/complexdata/Plotter.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/floatingtiles/ComplexDataEditorPanel.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

/** A master effect with three tables and no slider packs. */
class TableEffect final : public MasterEffectProcessor, public ProcessorWithStaticExternalData
{
public:
    TableEffect (ModuleHost* mc, const juce::String& id)
        : MasterEffectProcessor (mc, id), ProcessorWithStaticExternalData (mc, 3, 0)
    {
        completeModulationChains();
    }

    // The panels ask this module which data it owns, not how it sounds, so its audio and attribute
    // overrides are stubs.
    juce::Identifier getType() const override { return "TestTables"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

protected:
    void applyAttribute (int, float) override {}
};

// A modulator by class whose type name is "TestRamp". That lets the plotter test tell listing by
// class from listing by type name.
class Ramp final : public TimeVariantModulator
{
public:
    Ramp (ModuleHost* mc, const juce::String& id) : TimeVariantModulator (mc, id, Modulation::GainMode) {}

    juce::Identifier getType() const override { return "TestRamp"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    void handleVezuEvent (const VezuEvent&) override {}
    void calculateBlock (int, int) override {}

protected:
    void applyAttribute (int, float) override {}
};

/** What the test's editor factory makes: a component that knows its object. */
struct EditorOf : public juce::Component
{
    // The pointer is kept only for comparison with the module's own table; this component does not
    // own the object.
    explicit EditorOf (ComplexDataUIBase* o) : object (o) {}
    ComplexDataUIBase* object;
};

struct ComplexDataEditorPanelComplexDataPanels : public ::testing::Test
{
    ComplexDataEditorPanelComplexDataPanels()
    {
        // The modules are put into the chains of the host's root, where the panels look for them.
        // The fixture keeps plain pointers for the tests and does not delete them itself.
        tables = new TableEffect (mc.host(), "Tables");
        mc.root().getEffectChain()->getHandler()->add (tables, nullptr);
        ramp = new Ramp (mc.host(), "Ramp");
        mc.root().getGainChain()->getHandler()->add (ramp, nullptr);
    }

    // The factory is set through a static function and outlives a test, so it is cleared here to
    // keep one test's editors out of the next.
    ~ComplexDataEditorPanelComplexDataPanels() override { ComplexDataEditorFactory::set (nullptr); }

    // Makes a tile from a description, the way a stored layout would. For example "TableEditor",
    // "Tables" and 1 give {"Type": "TableEditor", "ProcessorId": "Tables", "Index": 1}. The names
    // are pasted in without escaping, so they must not contain quotes or backslashes.
    std::unique_ptr<FloatingTile> tileFor (const juce::String& type, const juce::String& module = {}, int index = -1)
    {
        auto json = "{\"Type\": \"" + type + "\"";
        // Without a module name both the module and the index are left out, so the panel starts
        // unconnected.
        if (module.isNotEmpty())
            json << ", \"ProcessorId\": \"" << module << "\", \"Index\": " << index;
        json << "}";

        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        t->setSize (300, 200);
        return t;
    }

    // The cast also checks that the type name in the description produced the expected panel
    // class. The reference is valid only as long as the tile lives and keeps this panel.
    template <class T> static T& panelOf (FloatingTile& t)
    {
        auto* p = dynamic_cast<T*> (t.getCurrentFloatingPanel());
        EXPECT_NE (p, nullptr);
        return *p;
    }

    test::RootChainHost mc;
    TableEffect* tables = nullptr;
    Ramp* ramp = nullptr;
};

TEST_F (ComplexDataEditorPanelComplexDataPanels, ATableEditorOffersTheModulesTablesAndShowsTheChosenOnesEditor)
{
    // This factory is where the panel gets its editor from. Wrapping the object in a known
    // component lets the test see which table was handed over.
    ComplexDataEditorFactory::set ([] (ComplexDataUIBase* o) -> juce::Component* { return new EditorOf (o); });

    auto tile = tileFor ("TableEditor", "Tables", 1);
    auto& panel = panelOf<TableEditorPanel> (*tile);
    EXPECT_EQ (panel.getIdentifierForBaseClass().toString(), "TableEditor");
    EXPECT_TRUE (panel.usesIndexList());

    juce::StringArray modules, indexes;
    panel.listSelectableModules (modules);
    panel.listSelectableIndexes (indexes);
    // The tree also holds "Ramp", which owns no tables and so must be missing from the list.
    EXPECT_EQ (modules, juce::StringArray ("Tables"));
    // The names count from one but the indexes from zero, so the tile's index 1 stands for
    // "Table2".
    EXPECT_EQ (indexes, juce::StringArray ("Table1", "Table2", "Table3"));

    ASSERT_EQ (panel.getCurrentIndex(), 1);
    auto* editor = panel.getContent<EditorOf>();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->object, tables->getTable (1));

    // Beyond the module's tables, or without editors, there is no content.
    EXPECT_EQ (panel.buildContent (3), nullptr);
    // Index 0 is a valid table, so the empty result that follows comes from the missing factory
    // alone.
    ComplexDataEditorFactory::set (nullptr);
    EXPECT_EQ (panel.buildContent (0), nullptr);
}

TEST_F (ComplexDataEditorPanelComplexDataPanels, ASliderPackPanelOffersNoModuleWithoutSliderPacksAndShowsNothing)
{
    // With a factory in place, the empty content below can't be blamed on missing editors: the
    // module simply has no slider packs, although the description names it.
    ComplexDataEditorFactory::set ([] (ComplexDataUIBase* o) -> juce::Component* { return new EditorOf (o); });

    auto tile = tileFor ("SliderPackEditor", "Tables", 0);
    auto& panel = panelOf<SliderPackPanel> (*tile);
    EXPECT_EQ (panel.getIdentifierForBaseClass().toString(), "SliderPackEditor");

    juce::StringArray modules, indexes;
    panel.listSelectableModules (modules);
    panel.listSelectableIndexes (indexes);
    EXPECT_TRUE (modules.isEmpty());
    EXPECT_TRUE (indexes.isEmpty());
    EXPECT_EQ (panel.getContent(), nullptr);
}

TEST_F (ComplexDataEditorPanelComplexDataPanels,
        APlotterListsTheTimeVariantModulatorsAndTakesThePanelColoursOnlyFromOne)
{
    auto tile = tileFor ("Plotter", "Ramp", 0);
    auto& panel = panelOf<PlotterPanel> (*tile);
    // The accepted type is "LFO", yet "Ramp" of type "TestRamp" is listed below, so the list goes
    // by the modulator's class and not by this name.
    EXPECT_EQ (panel.getAcceptedModuleType().toString(), "LFO");

    juce::StringArray modules;
    panel.listSelectableModules (modules);
    EXPECT_TRUE (modules.contains ("Ramp")) << modules.joinIntoString (", ");
    EXPECT_FALSE (modules.contains ("Tables"));

    using CH = FloatingTileContent::ColourHolder;
    EXPECT_EQ (panel.getColourHolder().getColour (CH::itemColour1), juce::Colour (0x88ffffffu));
    // The panel's colours are set as defaults too, so an untouched panel has nothing to write for
    // them into its description.
    EXPECT_EQ (panel.getColourHolder().getDefaultColour (CH::itemColour2), juce::Colour (0x44ffffffu));

    auto* plotter = panel.getContent<Plotter>();
    ASSERT_NE (plotter, nullptr);
    // The path takes the panel's itemColour1 and the background its bgColour, which is still fully
    // transparent here.
    EXPECT_EQ (plotter->findColour (Plotter::pathColour), juce::Colour (0x88ffffffu));
    EXPECT_EQ (plotter->findColour (Plotter::backgroundColour), juce::Colour (0x00000000u));
    EXPECT_EQ (plotter->findColour (0x10), juce::Colour (0x00ffffffu));

    // A module that is no modulator: an unconnected plotter with its own colours.
    panel.connectWithUndo (tables, 0);
    // Unlike the other panels here, this one keeps a component when the module does not suit it,
    // so the content must not be null.
    auto* unconnected = panel.getContent<Plotter>();
    ASSERT_NE (unconnected, nullptr);
    // A newly made plotter supplies the expected colour, so the test does not repeat the plotter's
    // own default value.
    const Plotter fresh (mc.host()->getGlobalUIUpdater());
    EXPECT_EQ (unconnected->findColour (Plotter::pathColour), fresh.findColour (Plotter::pathColour));
}

TEST_F (ComplexDataEditorPanelComplexDataPanels, PanelsInATreeWithoutTheirModuleTypeListNothingAndStartWithTheirColours)
{
    using CH = FloatingTileContent::ColourHolder;
    // A colour id of -1 marks a panel whose colours are not checked.
    const struct
    {
        const char* id;
        const char* moduleType;
        int colourId;
        juce::uint32 colour;
    } cases[] = {
        { "Waveform", "WavetableSynth", CH::itemColour2, 0x80ffffff },
        { "WavetableWaterfall", "WavetableSynth", CH::bgColour, 0xff222222 },
        { "AHDSRGraph", "AHDSR", CH::itemColour1, 0x1affffff },
        { "ModulationMatrix", "MatrixProcessors", -1, 0 },
        { "ModulationMatrixController", "MatrixProcessors", -1, 0 },
    };

    for (const auto& c : cases)
    {
        // "Tables" exists in the tree but is of none of these types, so the panel must show
        // nothing even though its description names a real module.
        auto tile = tileFor (c.id, "Tables", 0);
        auto& panel = panelOf<PanelWithProcessorConnection> (*tile);
        EXPECT_EQ (panel.getIdentifierForBaseClass().toString(), c.id);
        EXPECT_EQ (panel.getAcceptedModuleType().toString(), c.moduleType);

        juce::StringArray modules;
        panel.listSelectableModules (modules);
        EXPECT_TRUE (modules.isEmpty()) << c.id << ": no module of its type in the tree";
        EXPECT_EQ (panel.getContent(), nullptr) << c.id;

        if (c.colourId >= 0)
        {
            // Current and default colour must agree. If only the current one were set, the holder
            // would count it as a change and write it out.
            EXPECT_EQ (panel.getColourHolder().getColour (c.colourId), juce::Colour (c.colour)) << c.id;
            EXPECT_EQ (panel.getColourHolder().getDefaultColour (c.colourId), juce::Colour (c.colour)) << c.id;
        }
    }
}

TEST_F (ComplexDataEditorPanelComplexDataPanels, TheFlexibleEnvelopePanelShowsItsGraphInThePanelColours)
{
    // The envelope joins the tree before the tile is made, because the tile's description refers
    // to it by its id.
    auto* flex = new FlexAhdsrEnvelope (mc.host(), "Flex", 1, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (flex, nullptr);

    auto tile = tileFor ("FlexAHDSRGraph", "Flex", 0);
    auto& panel = panelOf<FlexAhdsrEnvelope::Panel> (*tile);
    EXPECT_EQ (panel.getAcceptedModuleType().toString(), "FlexAHDSR");

    using CH = FloatingTileContent::ColourHolder;
    EXPECT_EQ (panel.getColourHolder().getDefaultColour (CH::bgColour), juce::Colour (0xff000000));

    // Every module that owns external data is offered, not only flexible envelopes.
    juce::StringArray modules;
    panel.listSelectableModules (modules);
    EXPECT_TRUE (modules.contains ("Flex")) << modules.joinIntoString (", ");
    EXPECT_TRUE (modules.contains ("Tables")) << modules.joinIntoString (", ");

    juce::StringArray indexes;
    panel.listSelectableIndexes (indexes);
    // One buffer is offered, so 0 is the only index in range; the checks on -1 and 1 further down
    // rely on that.
    EXPECT_EQ (indexes, juce::StringArray ("DisplayBuffer #1"));

    panel.getColourHolder().setColour (CH::textColour, juce::Colour (0xff112233));
    // Connecting to another module and back makes the panel build a new graph, which then carries
    // the text colour set just above.
    panel.connectWithUndo (tables, 0);
    panel.connectWithUndo (flex, 0);
    auto* graph = panel.getContent<FlexAhdsrGraph>();
    ASSERT_NE (graph, nullptr);
    // The graph must show the module's own buffer, not a copy of it.
    EXPECT_EQ (graph->getRingBuffer(), flex->getDisplayBuffer (0));
    EXPECT_EQ (graph->findColour (RingBufferComponentBase::bgColour), juce::Colour (0xff000000));
    EXPECT_EQ (graph->findColour (RingBufferComponentBase::fillColour), juce::Colour (0x1affffff));
    EXPECT_EQ (graph->findColour (RingBufferComponentBase::lineColour), juce::Colour (0x80ffffff));
    EXPECT_EQ (graph->findColour (FlexAhdsrGraph::textColourId), juce::Colour (0xff112233));
    // The default background has alpha 0xff, so the graph covers its whole area and may call
    // itself opaque.
    EXPECT_TRUE (graph->isOpaque());

    // A negative index shows the first buffer; a translucent background, a graph that is not
    // opaque.
    panel.getColourHolder().setColour (CH::bgColour, juce::Colour (0x80000000));
    // The caller owns what buildContent returns, hence the unique_ptr. Calling it directly gives a
    // second graph that reads the changed background without touching the panel's current content.
    std::unique_ptr<juce::Component> first (panel.buildContent (-1));
    ASSERT_NE (dynamic_cast<FlexAhdsrGraph*> (first.get()), nullptr);
    EXPECT_EQ (dynamic_cast<FlexAhdsrGraph*> (first.get())->getRingBuffer(), flex->getDisplayBuffer (0));
    EXPECT_FALSE (first->isOpaque());

    // An index past the buffers, a module without buffers, a buffer the flexible envelope does
    // not write: nothing.
    EXPECT_EQ (std::unique_ptr<juce::Component> (panel.buildContent (1)), nullptr);
    // "Tables" is on the list of offered modules because it owns external data, but it has no
    // display buffer to draw.
    panel.connectWithUndo (tables, 0);
    EXPECT_EQ (panel.getContent(), nullptr);
    // The type id on the buffer decides here, not the class of the module: the same envelope that
    // had a graph above gets none once its buffer carries another id.
    flex->getDisplayBuffer (0)->setPropertyTypeId (0);
    panel.connectWithUndo (flex, 0);
    EXPECT_EQ (panel.getContent(), nullptr);
}

TEST_F (ComplexDataEditorPanelComplexDataPanels,
        TheEnvelopeGraphTakesThePanelColoursAsItsOwnInItsFlatLookAndIsOpaqueOnAnOpaqueOne)
{
    auto* ahdsr = new AhdsrEnvelope (mc.host(), "Env", 1, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (ahdsr, nullptr);

    using CH = FloatingTileContent::ColourHolder;

    // The last two cases differ by one step of alpha: 0xff makes the graph opaque, while 0xfe
    // already lets something through and must not.
    const struct
    {
        juce::uint32 background;
        bool opaque;
    } cases[] = { { 0x00000000, false }, { 0xff202020, true }, { 0xfe202020, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.background));
        // Each case starts with a new tile, so a background from the case before can't carry over.
        auto tile = tileFor ("AHDSRGraph", "Env", 0);
        auto& panel = panelOf<PanelWithProcessorConnection> (*tile);
        panel.getColourHolder().setColour (CH::bgColour, juce::Colour (c.background));
        // The colour was set after the tile was made, so the module is changed away and back to
        // have the graph built with it.
        panel.connectWithUndo (tables, 0);
        panel.connectWithUndo (ahdsr, 0);

        auto* graph = panel.getContent<AhdsrGraph>();
        ASSERT_NE (graph, nullptr);
        // These are the graph's own colour ids. Id 0 follows the panel background of the case, and
        // id 1 has the value that the panel keeps as its itemColour1 default; ids 1 to 3 stay the
        // same in all cases.
        EXPECT_EQ (graph->findColour (0), juce::Colour (c.background));
        EXPECT_EQ (graph->findColour (1), juce::Colour (0x1affffff));
        EXPECT_EQ (graph->findColour (2), juce::Colour (0x80ffffff));
        EXPECT_EQ (graph->findColour (3), juce::Colour (0x0dffffff));
        EXPECT_TRUE (graph->isFlatLook()) << "the shape is drawn in those colours";
        EXPECT_EQ (graph->isOpaque(), c.opaque);
    }
}

// An empty object is enough, since the graph's choice depends on whether a script look is set and
// not on what it contains.
struct AhdsrScriptLookObject : juce::ReferenceCountedObject
{
};

TEST_F (ComplexDataEditorPanelComplexDataPanels, TheEnvelopeGraphDrawsThroughTheScriptLookWhenThereIsOne)
{
    auto* ahdsr = new AhdsrEnvelope (mc.host(), "Env", 1, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (ahdsr, nullptr);
    auto& broadcaster = mc.host()->getScriptCompileBroadcaster();

    for (const bool scripted : { false, true })
    {
        // The look is set before the tile is built, so the graph finds it when it picks its own
        // look.
        broadcaster.setCurrentScriptLookAndFeel (scripted ? new AhdsrScriptLookObject() : nullptr);
        auto tile = tileFor ("AHDSRGraph", "Env", 0);
        auto& panel = panelOf<PanelWithProcessorConnection> (*tile);
        panel.connectWithUndo (tables, 0);
        panel.connectWithUndo (ahdsr, 0);

        auto* graph = panel.getContent<AhdsrGraph>();
        ASSERT_NE (graph, nullptr);
        auto* laf = graph->getSpecialLookAndFeel();
        // Exactly one of the two casts must succeed in each round, which proves both the switch to
        // the script look and the fallback to the built-in one.
        EXPECT_EQ (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::Laf*> (laf) != nullptr, scripted);
        EXPECT_EQ (dynamic_cast<AhdsrGraph::DefaultLookAndFeel*> (laf) != nullptr, !scripted);
    }

    broadcaster.setCurrentScriptLookAndFeel (nullptr);
}

} // namespace
TEST_F (ComplexDataEditorPanelComplexDataPanels, ATableEditorPointedAtAModuleShowsItsFirstTableOnlyIfItHasData)
{
    // An effect chain is a processor too, but it owns no tables, which makes it the module without
    // data.
    Processor* noData = mc.root().getEffectChain();
    TableEditor editor;
    // An editor has a table of its own before it is connected, so the unchanged case is compared
    // with that table and not with null.
    auto* own = editor.getEditedTable();
    connectTableEditorToModule (editor, noData);
    EXPECT_EQ (editor.getEditedTable(), own) << "a module without data changes nothing";
    // Makes sure the two tables differ; otherwise the check after connecting would pass even if
    // nothing had happened.
    ASSERT_NE (tables->getTable (0), own);

    connectTableEditorToModule (editor, tables);
    EXPECT_EQ (editor.getEditedTable(), tables->getTable (0));

    // Neither a module without data nor a null module disconnects the editor. It keeps the last
    // table and does not go back to its own.
    connectTableEditorToModule (editor, noData);
    EXPECT_EQ (editor.getEditedTable(), tables->getTable (0));
    connectTableEditorToModule (editor, nullptr);
    EXPECT_EQ (editor.getEditedTable(), tables->getTable (0));
}

} // namespace vezu
