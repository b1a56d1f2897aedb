// Lookups over the module tree: parameter ids, option lists of module ids, modules holding
// complex data, searches by type, and a module's state as text from outside.

#include "../synth/AudioRoadTestModules.h"
#include "control/ScriptContentHolder.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Checks the tree-wide helpers against a host whose root is a real synth chain, with two effects
// in its effect chain: one without parameters and one with a table and two parameters. Lookups go
// from an id, a type or a data kind to modules, and the naming tests go from a module's place in
// the tree back to its id. The order in which modules are added matters, because lists and name
// counts follow the tree order. The state tests turn one module into text and restore that text
// into another, using a marker number or a content tree to show what really arrived.
class TableEffect final : public LinearMasterEffect, public LookupTableProcessor
{
public:
    // The single table makes this module the one match when the tests search for modules with
    // table data.
    TableEffect (ModuleHost* mc, const juce::String& id) : LinearMasterEffect (mc, id), LookupTableProcessor (mc, 1)
    {
        parameterNames.add ("Gain");
        parameterNames.add ("Mix");
        // Has to equal the number of names added above, since the dispatcher doesn't read the
        // list.
        getDispatcher().setNumAttributes (2);
    }

    juce::ValueTree exportAsValueTree() const override
    {
        auto v = LinearMasterEffect::exportAsValueTree();
        // The marker travels with the normal module state, so a test can see whether a restore
        // reached the module.
        v.setProperty ("Marker", marker, nullptr);
        return v;
    }

    void restoreFromValueTree (const juce::ValueTree& v) override
    {
        LinearMasterEffect::restoreFromValueTree (v);
        // A state without the property sets the marker to 0, not to its earlier value.
        marker = v.getProperty ("Marker", 0);
    }

    int marker = 0;
};

// A module with a script interface as the helpers see it: its controls are one "Content" tree.
class InterfaceEffect final : public LinearMasterEffect, public ScriptContentHolder
{
public:
    using LinearMasterEffect::LinearMasterEffect;

    // A ValueTree is a shared handle, so a deep copy is returned; otherwise the receiver could
    // change content.
    juce::ValueTree exportScriptContentState() const override { return content.createCopy(); }
    void restoreScriptContentState (const juce::ValueTree& v) override { restored = v.createCopy(); }

    // Incoming state goes into its own tree, so a test can tell what was restored from what the
    // module had before.
    juce::ValueTree content{ "Content" }, restored;
};

struct ProcessorHelpersTest : public ::testing::Test
{
    ProcessorHelpersTest()
    {
        // The assignment inside the call keeps a raw pointer while the chain becomes the owner.
        // Plain goes in before Table, and later tests depend on that order.
        root().getEffectChain()->getHandler()->add (plain = new LinearMasterEffect (mc.host(), "Plain"), nullptr);
        root().getEffectChain()->getHandler()->add (table = new TableEffect (mc.host(), "Table"), nullptr);
    }

    ModulatorSynthChain& root() { return mc.root(); }

    RootChainHost mc;
    // Both pointers are borrowed from the tree and stay valid as long as it holds the modules.
    LinearMasterEffect* plain = nullptr;
    TableEffect* table = nullptr;
};

TEST_F (ProcessorHelpersTest, ParameterIdsGiveAttributeIndexesOrFixedPseudoIndexes)
{
    // The three pseudo ids need no module, so they also work with null. They give -2 to -4, which
    // can't be confused with an attribute index from 0 up, nor with -1 for an unknown name.
    const std::tuple<const Processor*, const char*, int> cases[] = {
        { nullptr, "Bypass", -3 }, { nullptr, "Intensity", -2 }, { nullptr, "Enabled", -4 },
        { nullptr, "Gain", -1 },   { table, "Gain", 0 },         { table, "Mix", 1 },
        { table, "Nope", -1 },     { plain, "Gain", -1 },        { table, "Bypass", -3 },
    };

    for (auto [module, id, expected] : cases)
        EXPECT_EQ (ProcessorHelpers::getParameterIndexForId (module, id), expected) << id;
}

TEST_F (ProcessorHelpersTest, ListsLeaveOutTheAskingModuleAndInternalChains)
{
    const auto connectable = ProcessorHelpers::getListOfConnectableModuleIds (plain);
    // The list opens with a blank entry, so the first real id is at index 1 or later.
    EXPECT_EQ (connectable[0], " ");
    EXPECT_TRUE (connectable.contains ("Master Chain"));
    EXPECT_TRUE (connectable.contains ("Table"));
    EXPECT_FALSE (connectable.contains ("Plain"));
    // The effect chain is part of the root's fixed structure and isn't offered, although the
    // modules inside it are.
    EXPECT_FALSE (connectable.contains (root().getEffectChain()->getId()));

    EXPECT_EQ (ProcessorHelpers::getIdsOfModulesWithData (&root(), diza::ExternalData::DataType::Table),
               juce::StringArray ("Table"));
    EXPECT_TRUE (
        ProcessorHelpers::getIdsOfModulesWithData (&root(), diza::ExternalData::DataType::AudioFile).isEmpty());

    EXPECT_EQ (ProcessorHelpers::findProcessorById (&root(), "Table"), table);
    EXPECT_EQ (ProcessorHelpers::findProcessorById (&root(), "table"), nullptr); // ids are case-sensitive

    const auto tables = ProcessorHelpers::collectProcessorsOfType<TableEffect> (&root());
    ASSERT_EQ (tables.size(), 1);
    EXPECT_EQ (tables[0].get(), table);
    // The search covers the given module and what lies below it. The synth chain is above plain,
    // so nothing is found.
    EXPECT_TRUE (ProcessorHelpers::collectProcessorsOfType<ModulatorSynthChain> (plain).isEmpty());

    // Every module, root first; no container until one is added, then the first one.
    const auto all = ProcessorHelpers::getListOfAllProcessors (&root());
    ASSERT_FALSE (all.isEmpty());
    EXPECT_EQ (all[0].get(), &root());
    EXPECT_TRUE (all.contains (table));
    const auto ids = ProcessorHelpers::getAllProcessorIds (&root());
    // Both lists come from the same walk, so an id and its module have the same index.
    ASSERT_EQ (ids.size(), all.size());
    EXPECT_EQ (ids[0], "Master Chain");
    EXPECT_LT (ids.indexOf ("Plain"), ids.indexOf ("Table"));
    EXPECT_TRUE (ProcessorHelpers::getAllProcessorIds (nullptr).isEmpty());
    EXPECT_EQ (ProcessorHelpers::getFirstGlobalModulatorContainer (&root()), nullptr);

    auto* first = new GlobalModulatorContainer (mc.host(), "First", 8);
    root().getHandler()->add (first, nullptr);
    root().getHandler()->add (new GlobalModulatorContainer (mc.host(), "Second", 8), nullptr);
    EXPECT_EQ (ProcessorHelpers::getFirstGlobalModulatorContainer (&root()), first);
    // Searching from plain finds no container, because both of them lie outside its subtree.
    EXPECT_EQ (ProcessorHelpers::getFirstGlobalModulatorContainer (plain), nullptr);
    EXPECT_EQ (ProcessorHelpers::getListOfAllProcessors (nullptr).size(), 0);
}

TEST_F (ProcessorHelpersTest, StateTextRestoresIntoAModuleThatKeepsItsId)
{
    // This module is not part of the tree, so the text alone has to carry its state.
    TableEffect other (mc.host(), "Other");
    other.marker = 42;
    const auto text = ProcessorHelpers::getBase64State (other);

    EXPECT_TRUE (ProcessorHelpers::restoreFromBase64 (*table, text).wasOk());
    EXPECT_EQ (table->marker, 42);
    // The text was made from a module called "Other". The target takes its values but keeps its
    // own id, so references to it by id stay intact.
    EXPECT_EQ (table->getId(), "Table");

    // Text from outside that is no state changes nothing.
    juce::MemoryBlock garbage ("\x78\x9c garbage", 10);
    // Four ways to fail: no text, text that isn't base64, proper base64 around bytes that are no
    // state, and a real state cut off after 12 characters.
    const juce::String bad[] = { "", "not base64 at all!", garbage.toBase64Encoding(), text.substring (0, 12) };

    for (const auto& b : bad)
    {
        // 7 is neither the 42 of the valid text nor the 0 of an absent property, so both a partial
        // restore and a reset would show.
        table->marker = 7;
        EXPECT_TRUE (ProcessorHelpers::restoreFromBase64 (*table, b).failed()) << b;
        EXPECT_EQ (table->marker, 7);
        EXPECT_EQ (table->getId(), "Table");
    }
}

TEST_F (ProcessorHelpersTest, InterfaceStateTextIsTheContentTreeOfAModuleWithAScriptInterface)
{
    InterfaceEffect source (mc.host(), "Source"), target (mc.host(), "Target");
    source.content.appendChild (juce::ValueTree ("Control").setProperty ("id", "Knob", nullptr), nullptr);

    // The flag selects the interface's content tree in place of the module's own state. Restoring
    // needs the same flag.
    const auto text = ProcessorHelpers::getBase64State (source, true);
    EXPECT_NE (text, ProcessorHelpers::getBase64State (source)) << "not the module's own state";
    EXPECT_TRUE (ProcessorHelpers::getBase64State (*plain, true).isEmpty()) << "no interface, no text";

    EXPECT_TRUE (ProcessorHelpers::restoreFromBase64 (target, text, true).wasOk());
    // The restored tree is a separate copy, so it is compared by contents and not by handle.
    EXPECT_TRUE (target.restored.isEquivalentTo (source.content));
    EXPECT_EQ (target.getId(), "Target");

    // A module without an interface is left alone; text that is no tree restores nothing.
    table->marker = 7;
    EXPECT_TRUE (ProcessorHelpers::restoreFromBase64 (*table, ProcessorHelpers::getBase64State (*table), true).wasOk());
    EXPECT_EQ (table->marker, 7);

    // Emptied first, so the tree from the successful restore above can't be taken for a result of
    // the failing one.
    target.restored = {};
    EXPECT_TRUE (ProcessorHelpers::restoreFromBase64 (target, "not base64 at all!", true).failed());
    EXPECT_FALSE (target.restored.isValid());
}

// A unique name is the base name, without its trailing number, followed by a count. The walk
// counts modules with that base in tree order and stops at the module asked about, including it if
// its own base matches. For gain3 the walk meets Gain1 and then Gain3, which gives "Gain2",
// whatever number the id or the preferred name carried. The root keeps its id.
TEST_F (ProcessorHelpersTest, UniqueNamesCountTheModulesOfTheSameBaseNameInTreeOrder)
{
    LinearMasterEffect* gain1 = nullptr;
    LinearMasterEffect* gain3 = nullptr;
    LinearMasterEffect* mixer = nullptr;
    // The three modules follow Plain and Table in the effect chain, and the counts below rest on
    // that order.
    root().getEffectChain()->getHandler()->add (gain1 = new LinearMasterEffect (mc.host(), "Gain1"), nullptr);
    root().getEffectChain()->getHandler()->add (gain3 = new LinearMasterEffect (mc.host(), "Gain3"), nullptr);
    root().getEffectChain()->getHandler()->add (mixer = new LinearMasterEffect (mc.host(), "Mix0er"), nullptr);

    const struct
    {
        Processor* module;
        const char* preferred;
        const char* expected;
    } cases[] = {
        { gain1, "", "Gain1" },
        { gain3, "", "Gain2" }, // the second "Gain" in tree order
        { gain3, "Gain7", "Gain2" },
        { plain, "", "Plain1" },
        { table, "Plain", "Plain1" }, // not counted itself: every "Plain" of the tree
        { &root(), "Other", "Master Chain" },
        { mixer, "", "Mix0er1" },       // no trailing number: the whole id is the base
        { gain1, "Mix0er", "Mix0er0" }, // a name no module before it has
        { mixer, "Gain10", "Gain2" },   // the walk stops at the module: the two before it
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProcessorHelpers::getUniqueName (c.module, c.preferred), c.expected)
            << c.module->getId() << " / " << c.preferred;
}

TEST_F (ProcessorHelpersTest, MakingIdsUniqueRenamesTheSynthsDownTheTreeAndTheChainsOfOtherModules)
{
    // Each id starts with a number that the count wouldn't give, so a rename shows: Inner4 must
    // become Inner1.
    auto* inner = new ModulatorSynthChain (mc.host(), "Inner4", 8);
    root().getHandler()->add (inner, nullptr);
    auto* deep = new ModulatorSynthChain (mc.host(), "Deep7", 8);
    // Nested one level deeper to show that the renaming goes on into synth chains inside synth
    // chains.
    inner->getHandler()->add (deep, nullptr);
    auto* innerGain = new LinearMasterEffect (mc.host(), "Plain9");
    inner->getEffectChain()->getHandler()->add (innerGain, nullptr);

    auto* globals = new GlobalModulatorContainer (mc.host(), "Globals3", 8);
    root().getHandler()->add (globals, nullptr);
    auto* midi = new RecordingMidiProcessor (mc.host(), "Rec5");
    // The container is not a synth chain, so the modules in its MIDI and effect chains are renamed
    // along with it.
    globals->getMidiProcessorChain()->getHandler()->add (midi, nullptr);
    auto* fx = new LinearMasterEffect (mc.host(), "Fx8");
    globals->getEffectChain()->getHandler()->add (fx, nullptr);

    ProcessorHelpers::makeIdsUnique (&root());

    const std::pair<Processor*, const char*> expected[] = {
        { &root(), "Master Chain" }, { inner, "Inner1" }, { deep, "Deep1" },
        { globals, "Globals1" },     { midi, "Rec1" },    { fx, "Fx1" },
        { innerGain, "Plain9" }, // a synth chain's own effects keep theirs
        { plain, "Plain" },
    };

    for (const auto& [module, id] : expected)
        EXPECT_EQ (module->getId(), id);

    // Asked directly, the effect is renamed too. The walk from the root meets plain first and
    // innerGain second, so Plain9 becomes Plain2.
    ProcessorHelpers::makeIdsUnique (innerGain);
    EXPECT_EQ (innerGain->getId(), "Plain2") << "the second Plain of the tree";
}

} // namespace
} // namespace vezu::test
