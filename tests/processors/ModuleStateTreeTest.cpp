// Export and restore of module trees: layout, byte-identical round trips, chain rebuilds through
// the catalogue, and what a restore does with entries it cannot create.

#include "TestModules.h"
#include "engine/CodeHandler.h"
#include "processors/midi/MidiProcessor.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <thread>

namespace vezu::test
{
namespace
{

// Checks how module trees are written to value trees and read back, using small chains of test
// modules in a bare host. The fixture registers creators for two module types, so a restore can
// build those entries and has to report types without a creator. The restore tests parse an XML
// text, hand it to ModuleStateTree with a fresh chain and then check the chain's children, its
// export or the returned result. The other tests cover the layout of a new module, the compressed
// text form, counting by base name and the interface data of front scripts.
struct ModuleStateTreeTest : public ::testing::Test
{
    // Each creator gives the module the same type text it is registered under and takes the id
    // from the arguments. An exported Type therefore equals the Type of the entry it was built
    // from, which the byte comparison relies on.
    ModuleStateTreeTest()
        : gain ("SimpleGain",
                [] (const ProcessorCreationArgs& a) { return new TestModule (a.mainController, "SimpleGain", a.id); }),
          eq ("CurveEq",
              [] (const ProcessorCreationArgs& a) { return new TestModule (a.mainController, "CurveEq", a.id); })
    {
    }

    // Text that does not parse gives an invalid tree instead of a failure. Tests that could
    // mistake this for an empty restore assert isValid first.
    static juce::ValueTree parse (const juce::String& xml)
    {
        // parseXML returns a null pointer on a syntax error, so it is checked before the
        // dereference.
        auto e = juce::parseXML (xml);
        return e != nullptr ? juce::ValueTree::fromXml (*e) : juce::ValueTree();
    }

    // Comparing this text also checks the order of the properties, which isEquivalentTo ignores.
    // The number 0 and the text "0" look the same in it.
    static juce::String toXml (const juce::ValueTree& v) { return v.toXmlString(); }

    // Declared before the registrations, so the host is built first and destroyed last. gtest
    // creates a new fixture object for each test, so neither the host object nor the two
    // registration objects are shared between tests.
    BareModuleHost mc;
    ProcessorCreators::ScopedRegistration gain, eq;
};

// The gains and mixes are all exact in binary, such as 0.125 and 0.75, so a value that passes
// through a float comes back with the same digits. A value like 0.1 would not: as a float it is
// slightly off, and the longer text would break the byte comparison.
const char* smallTree = R"(<?xml version="1.0" encoding="UTF-8"?>

<Processor Type="EffectChain" ID="FX" Bypassed="0">
  <EditorStates BodyShown="1" Visible="1" Solo="0"/>
  <ChildProcessors>
    <Processor Type="SimpleGain" ID="Input Gain" Bypassed="0" Gain="0.25" Mix="0.75">
      <EditorStates BodyShown="1" Visible="1" Solo="0"/>
      <ChildProcessors/>
    </Processor>
    <Processor Type="CurveEq" ID="EQ1" Bypassed="1" Gain="2.0" Mix="0.125">
      <EditorStates BodyShown="1" Visible="1" Solo="0"/>
      <ChildProcessors/>
    </Processor>
    <Processor Type="SimpleGain" ID="Output Gain" Bypassed="0" Gain="0.5" Mix="1.0">
      <EditorStates BodyShown="1" Visible="1" Solo="0"/>
      <ChildProcessors/>
    </Processor>
  </ChildProcessors>
</Processor>
)";

// Reads names by index, so the test fails when a property is added or moved even if every value is
// still right.
TEST_F (ModuleStateTreeTest, NewModuleExportsTheBaseLayoutInOrder)
{
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    auto v = chain.exportAsValueTree();

    ASSERT_TRUE (v.hasType ("Processor"));
    ASSERT_EQ (v.getNumProperties(), 3);
    EXPECT_EQ (v.getPropertyName (0).toString(), "Type");
    EXPECT_EQ (v.getPropertyName (1).toString(), "ID");
    EXPECT_EQ (v.getPropertyName (2).toString(), "Bypassed");
    EXPECT_EQ (v["Type"].toString(), "EffectChain");
    EXPECT_EQ (v["ID"].toString(), "FX");
    EXPECT_FALSE ((bool) v["Bypassed"]);

    ASSERT_EQ (v.getNumChildren(), 2);
    const auto states = v.getChild (0);
    EXPECT_TRUE (states.hasType ("EditorStates"));
    ASSERT_EQ (states.getNumProperties(), 3);
    EXPECT_EQ (states.getPropertyName (0).toString(), "BodyShown");
    EXPECT_EQ (states.getPropertyName (1).toString(), "Visible");
    EXPECT_EQ (states.getPropertyName (2).toString(), "Solo");

    // Stored as texts, as an XML attribute would hold them.
    EXPECT_TRUE (states["BodyShown"].isString());
    EXPECT_EQ (states["BodyShown"].toString(), "1");
    EXPECT_EQ (states["Solo"].toString(), "0");

    // The child list is written even when it is empty, and it comes after the editor states.
    // smallTree has the same layout.
    EXPECT_TRUE (v.getChild (1).hasType ("ChildProcessors"));
    EXPECT_EQ (v.getChild (1).getNumChildren(), 0);
}

TEST_F (ModuleStateTreeTest, TreeBuiltFromXmlExportsBackByteForByte)
{
    const auto input = parse (smallTree);
    // Needed because restoring an invalid tree also succeeds and just leaves an empty chain, so a
    // typo in the literal would otherwise show up only as a wrong count.
    ASSERT_TRUE (input.isValid());

    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    ASSERT_TRUE (ModuleStateTree::restore (chain, input).wasOk());

    ASSERT_EQ (chain.getHandler()->getNumProcessors(), 3);
    // Both sides are written by the same function, so the header and spacing of the literal play
    // no part. What is compared is nesting, names, order and values.
    EXPECT_EQ (toXml (chain.exportAsValueTree()), toXml (input));

    // Exporting twice gives the same bytes.
    EXPECT_EQ (toXml (chain.exportAsValueTree()), toXml (chain.exportAsValueTree()));
}

TEST_F (ModuleStateTreeTest, RestoreRebuildsChildrenInOrderWithTheirStates)
{
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    ASSERT_TRUE (ModuleStateTree::restore (chain, parse (smallTree)).wasOk());

    struct Expected
    {
        const char* type;
        const char* id;
        bool bypassed;
        float gain;
        float mix;
    };

    // Same order as the entries in smallTree. The bypassed module is the middle one, so a state
    // given to the wrong neighbour shows up.
    const Expected expected[] = {
        { "SimpleGain", "Input Gain", false, 0.25f, 0.75f },
        { "CurveEq", "EQ1", true, 2.0f, 0.125f },
        { "SimpleGain", "Output Gain", false, 0.5f, 1.0f },
    };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        auto* p = chain.getHandler()->getProcessor (i);
        // Must stop the test here, because the pointer is dereferenced in the lines below.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getType().toString(), expected[i].type);
        EXPECT_EQ (p->getId(), expected[i].id);
        EXPECT_EQ (p->isBypassed(), expected[i].bypassed);
        // Attribute 0 is stored as Gain and attribute 1 as Mix.
        EXPECT_FLOAT_EQ (p->getAttribute (0), expected[i].gain);
        EXPECT_FLOAT_EQ (p->getAttribute (1), expected[i].mix);
        EXPECT_EQ (p->getParentProcessor(), &chain);
    }
}

TEST_F (ModuleStateTreeTest, EditorStatesAreExportedButNotReadBack)
{
    auto input = parse (smallTree);
    // The path goes from the chain to its child list (1), to the first module (0) and to that
    // module's editor states (0). A ValueTree is a reference to shared data, so setting a property
    // on the returned temporary changes input itself.
    input.getChild (1).getChild (0).getChild (0).setProperty ("Folded", "1", nullptr);
    input.getChild (1).getChild (0).getChild (0).setProperty ("Visible", "0", nullptr);

    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    ModuleStateTree::restore (chain, input);

    auto* first = chain.getHandler()->getProcessor (0);
    // The entry says Visible is "0" and Folded is "1". The module still shows its own default for
    // the first and has no value for the second, so neither was read.
    EXPECT_TRUE (first->getEditorState (Processor::Visible));
    EXPECT_TRUE (first->getEditorState ("Folded").isVoid());

    first->setEditorState (Processor::Folded, true);
    first->setEditorState ("contentShown", false);

    const auto states = first->exportAsValueTree().getChildWithName ("EditorStates");
    // The three base states come first, and the two set above follow in the order they were set:
    // Folded at index 3, contentShown at index 4.
    ASSERT_EQ (states.getNumProperties(), 5);
    EXPECT_EQ (states.getPropertyName (3).toString(), "Folded");
    EXPECT_EQ (states["Folded"].toString(), "1");
    EXPECT_EQ (states["contentShown"].toString(), "0");
}

TEST_F (ModuleStateTreeTest, UnknownTypeIsReportedWhileItsSiblingsAreRestored)
{
    struct Case
    {
        const char* name;
        // Gets a copy of the middle entry and returns the tree to put in its place, which may be a
        // different tree object, as in the last case.
        std::function<juce::ValueTree (juce::ValueTree)> changeEntry;
        // Text the error message must contain: the type if there is one, the entry's id if the
        // type is missing, or the tag name if the node is not a Processor.
        const char* reported;
    };

    // The "curveeq" case shows that types are matched by exact case, since CurveEq is registered
    // by the fixture.
    const Case cases[] = {
        { "listed type without a registered class",
          [] (juce::ValueTree e) { return e.setProperty ("Type", "Delay", nullptr); }, "Delay" },
        { "type no catalogue lists", [] (juce::ValueTree e) { return e.setProperty ("Type", "TapeEcho", nullptr); },
          "TapeEcho" },
        { "type in the wrong case", [] (juce::ValueTree e) { return e.setProperty ("Type", "curveeq", nullptr); },
          "curveeq" },
        { "missing type",
          [] (juce::ValueTree e)
          {
              e.removeProperty ("Type", nullptr);
              return e;
          },
          "EQ1" },
        { "entry that is no module state",
          [] (juce::ValueTree e)
          {
              juce::ValueTree other ("Module");
              other.copyPropertiesAndChildrenFrom (e, nullptr);
              return other;
          },
          "Module" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto input = parse (smallTree);
        auto list = input.getChildWithName ("ChildProcessors");
        // Works on a copy, because the entry in the list still has a parent and a tree can have
        // only one.
        auto changed = c.changeEntry (list.getChild (1).createCopy());
        list.removeChild (1, nullptr);
        // Back at index 1, between the two good entries, so that a restore which stopped at the
        // first failure would lose "Output Gain".
        list.addChild (changed, 1, nullptr);

        TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
        // The opposite of the "0" in smallTree, so finding it cleared afterwards proves that the
        // chain's own state was read although the restore failed.
        chain.setBypassed (true);

        const auto result = ModuleStateTree::restore (chain, input);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reported)) << result.getErrorMessage();

        // The chain itself and both siblings, the later one included, got their states.
        EXPECT_FALSE (chain.isBypassed());
        ASSERT_EQ (chain.getHandler()->getNumProcessors(), 2);

        auto* first = chain.getHandler()->getProcessor (0);
        auto* last = chain.getHandler()->getProcessor (1);
        EXPECT_EQ (first->getId(), "Input Gain");
        EXPECT_FLOAT_EQ (first->getAttribute (0), 0.25f);
        EXPECT_EQ (last->getId(), "Output Gain");
        EXPECT_FLOAT_EQ (last->getAttribute (0), 0.5f);
        EXPECT_FLOAT_EQ (last->getAttribute (1), 1.0f);
    }
}

TEST_F (ModuleStateTreeTest, UnknownTypesDeepInTheTreeReachTheCallerAndTheConsole)
{
    juce::StringArray console;
    mc.getConsoleHandler().setMessageHandler ([&console] (int, EngineModule*, const juce::String& text)
                                              { console.add (text); });

    // The creator returns a chain, so this entry can hold entries of its own and the failure
    // happens one level below the chain that is passed to restore.
    ProcessorCreators::ScopedRegistration inner (
        "SlotFX", [] (const ProcessorCreationArgs& a)
        { return new TestChain (a.mainController, ChainTypeRecords::effectChain, a.id); });

    // Slot holds a type without a creator, followed by one that has a creator. Only the first may
    // be dropped.
    const auto input = parse (R"(<Processor Type="EffectChain" ID="FX" Bypassed="0">
  <EditorStates/>
  <ChildProcessors>
    <Processor Type="SlotFX" ID="Slot" Bypassed="0">
      <EditorStates/>
      <ChildProcessors>
        <Processor Type="Chorus" ID="Lost" Bypassed="0"><EditorStates/><ChildProcessors/></Processor>
        <Processor Type="SimpleGain" ID="Kept" Bypassed="1" Gain="0.5"><EditorStates/><ChildProcessors/></Processor>
      </ChildProcessors>
    </Processor>
  </ChildProcessors>
</Processor>)");

    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    const auto result = ModuleStateTree::restore (chain, input);

    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Chorus"));
    EXPECT_TRUE (result.getErrorMessage().contains ("Lost"));

    auto* slot = chain.getHandler()->getProcessor (0);
    ASSERT_NE (slot, nullptr);
    // One child and not two: the entry that could not be created leaves no placeholder behind.
    ASSERT_EQ (slot->getNumChildProcessors(), 1);
    EXPECT_TRUE (slot->getChildProcessor (0)->isBypassed());
    EXPECT_FLOAT_EQ (slot->getChildProcessor (0)->getAttribute (0), 0.5f);

    // The messages are drained to the handler before the count is read.
    mc.getConsoleHandler().drainMessages();
    // Exactly one message, so the failure is not reported a second time by the outer level while
    // it passes the result up.
    ASSERT_EQ (console.size(), 1);
    EXPECT_TRUE (console[0].contains ("Chorus"));

    // A plain virtual restore reports to the console too, without a result.
    TestChain other (mc.host(), ChainTypeRecords::effectChain, "FX");
    // This call has no return value, so the console is the only place where the failure can be
    // seen. The same input adds one more message, which makes two in total.
    other.restoreFromValueTree (input);
    mc.getConsoleHandler().drainMessages();
    EXPECT_EQ (console.size(), 2);
}

TEST_F (ModuleStateTreeTest, RestoreReplacesTheChainsPreviousChildren)
{
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    chain.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "Old"), nullptr);

    // Follows the old child without owning it, and turns null once the child is deleted.
    juce::WeakReference<Processor> old = chain.getHandler()->getProcessor (0);

    // As during a preset load: off the message thread, the old child is deleted later on it.
    std::thread loader ([&] { ModuleStateTree::restore (chain, parse (smallTree)); });
    // This thread is blocked here and runs no message loop, so the deferred deletion cannot happen
    // before the checks below. That is why the old child is certain to exist still.
    loader.join();

    EXPECT_EQ (chain.getHandler()->getNumProcessors(), 3);
    ASSERT_NE (old.get(), nullptr);
    EXPECT_TRUE (old->isPendingDeletion());

    // Lets the message loop run for 100 ms so that the pending deletion is carried out.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (old.get(), nullptr);

    // No child list at all: the chain ends up empty.
    ModuleStateTree::restore (chain, parse (R"(<Processor Type="EffectChain" ID="FX" Bypassed="0"/>)"));
    EXPECT_EQ (chain.getHandler()->getNumProcessors(), 0);
}

TEST_F (ModuleStateTreeTest, InternalChainsKeepTheirSlotAndAreRestoredById)
{
    // The first two entries name the internal chains, and the rest name ordinary modules. One id
    // appears twice with different bypass states.
    const auto input = parse (R"(<Processor Type="EffectChain" ID="Synth" Bypassed="0">
  <EditorStates/>
  <ChildProcessors>
    <Processor Type="ModulatorChain" ID="Internal0" Bypassed="1"><EditorStates/><ChildProcessors/></Processor>
    <Processor Type="ModulatorChain" ID="Internal1" Bypassed="0"><EditorStates/><ChildProcessors/></Processor>
    <Processor Type="SimpleGain" ID="Gain" Bypassed="1"><EditorStates/><ChildProcessors/></Processor>
    <Processor Type="SimpleGain" ID="Gain" Bypassed="0"><EditorStates/><ChildProcessors/></Processor>
    <Processor Type="SimpleGain" ID="Nobody" Bypassed="1"><EditorStates/><ChildProcessors/></Processor>
  </ChildProcessors>
</Processor>)");

    // The last argument gives the chain two internal chains, which take child positions 0 and 1.
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "Synth", 2);
    auto* internal0 = chain.getChildProcessor (0);

    EXPECT_TRUE (ModuleStateTree::restore (chain, input).wasOk());

    // The internal chains are the same objects, restored from their entries.
    EXPECT_EQ (chain.getChildProcessor (0), internal0);
    EXPECT_TRUE (internal0->isBypassed());
    EXPECT_FALSE (chain.getChildProcessor (1)->isBypassed());

    // Two internal chains plus three gain modules. The entries of the internal chains restore
    // existing objects and so add no children.
    ASSERT_EQ (chain.getNumChildProcessors(), 5);

    // Two entries with the same id: the first wins for both modules of that id.
    EXPECT_TRUE (chain.getChildProcessor (2)->isBypassed());
    // The second "Gain" entry says "0", so taking the states by position would give false here.
    EXPECT_TRUE (chain.getChildProcessor (3)->isBypassed());
}

TEST_F (ModuleStateTreeTest, CompressedTextRoundTripsAndHandlesInvalidTrees)
{
    const auto input = parse (smallTree);
    const auto text = ModuleStateTree::valueTreeToCompressedText (input);

    EXPECT_TRUE (text.containsChar ('.'));
    // The decoded tree is a new object, and operator== on value trees compares identity. Only
    // isEquivalentTo compares the contents.
    EXPECT_TRUE (ModuleStateTree::compressedTextToValueTree (text).isEquivalentTo (input));

    // An invalid tree is written as an empty name without properties or children.
    const auto invalid = ModuleStateTree::compressedTextToValueTree (ModuleStateTree::valueTreeToCompressedText ({}));
    EXPECT_FALSE (invalid.isValid());

    // Covers no text, text without the dot, and text that has the dot but holds no valid data.
    for (auto* bad : { "", "garbage", "12.AAAA" })
        EXPECT_FALSE (ModuleStateTree::compressedTextToValueTree (bad).isValid()) << bad;
}

// The count runs from the root down to the given module, includes both ends and leaves out
// whatever comes after.
TEST_F (ModuleStateTreeTest, BaseNameCountWalksTheTreeUpToTheModule)
{
    TestChain root (mc.host(), ChainTypeRecords::effectChain, "FX");

    for (auto* id : { "Gain", "Gain1", "Gain2", "Delay3", "Gain-1" })
        root.getHandler()->add (new TestModule (mc.host(), "SimpleGain", id), nullptr);

    struct Case
    {
        int childIndex;
        const char* base;
        int count;
    };

    // The first number is the child position. For position 4 and "Gain" the walk counts Gain,
    // Gain1, Gain2 and Gain-1 and passes over Delay3, which gives 4. "FX" gives 1 because the root
    // itself is counted.
    const Case cases[] = {
        { 2, "Gain", 3 }, { 1, "Gain", 2 }, { 0, "Gain", 1 }, { 4, "Gain", 4 }, { 4, "Delay", 1 }, { 4, "FX", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.childIndex) + " " + c.base);
        EXPECT_EQ (
            ModuleStateTree::countModulesWithBaseName (root, root.getHandler()->getProcessor (c.childIndex), c.base),
            c.count);
    }

    struct IdCase
    {
        const char* id;
        const char* base;
    };

    // A number at the end is cut off together with a minus sign before it, while digits inside a
    // name stay. An id of digits only, such as "12", leaves an empty base.
    const IdCase ids[] = { { "Gain", "Gain" },     { "Gain12", "Gain" }, { "Gain0", "Gain" }, { "Gain-3", "Gain" },
                           { "Mix0er", "Mix0er" }, { "", "" },           { "12", "" } };

    for (const auto& c : ids)
        EXPECT_EQ (ModuleStateTree::getBaseId (c.id), juce::String (c.base)) << c.id;
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

// Both a test module and an interface source, so the same type can stand for a front script or for
// a helper that has to be skipped, depending on the flag.
struct FrontScript : public TestModule, public FrontInterfaceSource
{
    FrontScript (ModuleHost* mc, const juce::String& id, bool front)
        : TestModule (mc, "ScriptProcessor", id), isFront (front)
    {
    }

    bool isFrontInterface() const override { return isFront; }

    // Sets no Processor property. The export test still expects one on each child, so
    // ModuleStateTree has to add it.
    juce::ValueTree exportInterfaceState() const override
    {
        juce::ValueTree v ("Content");
        v.setProperty ("Knob", 3, nullptr);
        return v;
    }

    bool isFront;
};

// A MIDI processor of the main chain that restores an interface (the main chain's MIDI chain
// takes only MIDI processors).
struct FrontMidiScript : public MidiProcessor, public FrontInterfaceSource
{
    FrontMidiScript (ModuleHost* mc, const juce::String& id, bool front) : MidiProcessor (mc, id), isFront (front) {}

    juce::Identifier getType() const override { return "ScriptProcessor"; }
    juce::String getDescription() const override { return "front script"; }
    float getAttribute (int) const override { return 0.0f; }
    void applyAttribute (int, float) override {}
    void processEvent (VezuEvent&) override {}

    bool isFrontInterface() const override { return isFront; }
    juce::ValueTree exportInterfaceState() const override { return juce::ValueTree ("Content"); }
    // Keeps one text per call, so the list shows which trees arrived, in what order and how often.
    void restoreInterfaceState (const juce::ValueTree& v) override { restored.add (v["Knob"].toString()); }

    bool isFront;
    juce::StringArray restored;
};

TEST (MainChainInterfaceControls, EachFrontScriptTakesTheFirstChildThatNamesIt)
{
    // Uses a host with a real main chain instead of the fixture, because restoreInterfaceControls
    // is called on that chain.
    RootChainHost mc;
    auto* midi = mc.root().getMidiProcessorChain();
    ASSERT_NE (midi, nullptr);

    auto* front = new FrontMidiScript (mc.host(), "Interface", true);
    auto* helper = new FrontMidiScript (mc.host(), "Helper", false);
    midi->getHandler()->add (front, nullptr);
    midi->getHandler()->add (helper, nullptr);
    // Makes sure that the chain accepted both modules, as the checks below would mean little
    // otherwise.
    ASSERT_EQ (midi->getNumChildProcessors(), 2);

    juce::ValueTree data ("InterfaceData");

    // The first child names no module here, and "Interface" is named twice. Matching by position
    // would restore "0" and taking the last match would restore "2", so the expected "1" rules out
    // both.
    for (auto [id, knob] : { std::pair ("Nobody", "0"), std::pair ("Interface", "1"), std::pair ("Interface", "2"),
                             std::pair ("Helper", "3") })
    {
        juce::ValueTree child ("Content");
        child.setProperty ("Processor", id, nullptr);
        child.setProperty ("Knob", knob, nullptr);
        data.appendChild (child, nullptr);
    }

    mc.root().restoreInterfaceControls (data);
    EXPECT_EQ (front->restored.joinIntoString (","), "1") << "the first child for the module, once";
    EXPECT_TRUE (helper->restored.isEmpty()) << "not a front interface";

    mc.root().restoreInterfaceControls (juce::ValueTree ("InterfaceData"));
    EXPECT_EQ (front->restored.size(), 1) << "an empty tree restores nothing";
}

TEST_F (ModuleStateTreeTest, InterfaceDataHoldsTheFrontScriptsOfTheMidiChainInOrder)
{
    TestChain root (mc.host(), ChainTypeRecords::synthChain, "Master Chain");
    auto* midi = new TestChain (mc.host(), ChainTypeRecords::midiProcessorChain, "Midi Processor");
    root.getHandler()->add (midi, nullptr);

    // Of the four modules two must be left out for different reasons: Helper is an interface
    // source that says it is no front interface, and Transposer is no interface source at all.
    midi->getHandler()->add (new FrontScript (mc.host(), "Interface", true), nullptr);
    midi->getHandler()->add (new FrontScript (mc.host(), "Helper", false), nullptr);
    midi->getHandler()->add (new TestModule (mc.host(), "Transposer", "Transposer"), nullptr);
    midi->getHandler()->add (new FrontScript (mc.host(), "Second", true), nullptr);

    juce::ValueTree state ("ControlData");
    // The result is added to the passed tree as a child named InterfaceData.
    ModuleStateTree::exportInterfaceData (root, state);

    const auto data = state.getChildWithName ("InterfaceData");
    ASSERT_TRUE (data.isValid());
    ASSERT_EQ (data.getNumChildren(), 2);
    EXPECT_EQ (data.getChild (0)["Processor"].toString(), "Interface");
    EXPECT_EQ (data.getChild (1)["Processor"].toString(), "Second");
    EXPECT_EQ ((int) data.getChild (0)["Knob"], 3);

    // Without a MIDI chain the tree is still there, empty.
    TestChain bare (mc.host(), ChainTypeRecords::synthChain, "Bare");
    juce::ValueTree other ("ControlData");
    ModuleStateTree::exportInterfaceData (bare, other);
    EXPECT_EQ (other.getChildWithName ("InterfaceData").getNumChildren(), 0);
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

TEST_F (ModuleStateTreeTest, MalformedTreesRestoreWhatTheyCanWithoutCrashing)
{
    struct Case
    {
        const char* name;
        const char* xml;
        int expectedChildren;
        // False where an entry could not be created. A missing or differently named child list is
        // no error and simply gives no children.
        bool ok;
    };

    // Missing ids are accepted, but an empty or blank type counts as unknown and fails. In the
    // last case even the node that is no Processor leaves nothing behind.
    const Case cases[] = {
        { "another tree type", R"(<Preset Bypassed="1"/>)", 0, true },
        { "child list of another type",
          R"(<Processor Type="EffectChain" ID="FX"><Other><Processor Type="SimpleGain" ID="A"/></Other></Processor>)",
          0, true },
        { "entry without id or children",
          R"(<Processor ID="FX"><ChildProcessors><Processor Type="SimpleGain"/></ChildProcessors></Processor>)", 1,
          true },
        { "empty type",
          R"(<Processor ID="FX"><ChildProcessors><Processor Type="" ID="A"/></ChildProcessors></Processor>)", 0,
          false },
        { "type with spaces only",
          R"(<Processor ID="FX"><ChildProcessors><Processor Type="  " ID="A"/></ChildProcessors></Processor>)", 0,
          false },
        { "bypass text that is no number", R"(<Processor ID="FX" Bypassed="maybe"><ChildProcessors/></Processor>)", 0,
          true },
        { "only unknown entries",
          R"(<Processor ID="FX"><ChildProcessors><Processor Type="A" ID="1"/><Processor Type="B" ID="2"/><Nothing/></ChildProcessors></Processor>)",
          0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = parse (c.xml);
        ASSERT_TRUE (input.isValid());

        TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
        // Gives the chain a child beforehand, so an expected count of 0 means that the child was
        // removed and not that the restore did nothing.
        chain.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "Old"), nullptr);

        const auto result = ModuleStateTree::restore (chain, input);

        EXPECT_EQ (result.wasOk(), c.ok) << result.getErrorMessage();
        EXPECT_EQ (chain.getHandler()->getNumProcessors(), c.expectedChildren);

        // Whatever was restored exports as a well-formed module tree again.
        const auto exported = chain.exportAsValueTree();
        EXPECT_TRUE (exported.hasType ("Processor"));
        EXPECT_EQ (exported.getChildWithName ("ChildProcessors").getNumChildren(), c.expectedChildren);
    }

    // An invalid tree restores to an empty chain.
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    chain.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "Old"), nullptr);
    // The empty braces make an invalid tree, which clears the chain and still counts as success.
    EXPECT_TRUE (ModuleStateTree::restore (chain, {}).wasOk());
    EXPECT_EQ (chain.getHandler()->getNumProcessors(), 0);
}

} // namespace
} // namespace vezu::test
