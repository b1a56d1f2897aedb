/*
 * Checks how a ModuleStateManager records, strips, exports and restores the state of registered
 * modules. The manager tests build a small controller with a root and two child modules, register
 * entries that name what presets leave out, then look at the exported tree, the text report or the
 * live modules after a restore. An entry records values from its module while it is constructed,
 * so module fields must be set before the entry is built. The table-driven test bypasses the
 * manager and works on single entries, using modules whose exported state is a literal tree.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

#include "engine/ModuleStateManager.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"

namespace vezu::test
{

namespace
{
/** A module whose state holds a gain, a "Locked" flag and a "Keep" child. */
class StateModule : public Processor
{
public:
    StateModule (MainController* mc, const juce::String& id, juce::Identifier t = "StateModule")
        : Processor (mc, id, 1), type (t)
    {
    }

    juce::Identifier getType() const override { return type; }
    juce::String getDescription() const override { return "state module"; }
    float getAttribute (int) const override { return 0.0f; }
    Processor* getChildProcessor (int i) override { return children[i]; }
    const Processor* getChildProcessor (int i) const override { return children[i]; }
    int getNumChildProcessors() const override { return children.size(); }

    juce::ValueTree exportAsValueTree() const override
    {
        auto v = Processor::exportAsValueTree();
        v.setProperty ("Gain", gain, nullptr);
        v.setProperty ("Locked", locked, nullptr);
        v.appendChild (juce::ValueTree ("Keep", { { "value", keep } }), nullptr);
        return v;
    }

    void restoreFromValueTree (const juce::ValueTree& v) override
    {
        // The count tells a module that was skipped from one that was restored with the values it
        // already had.
        ++restores;
        // A missing property leaves the current value in place, so a tree without "Gain" does not
        // reset it.
        gain = v.getProperty ("Gain", gain);
        locked = v.getProperty ("Locked", locked);
        // Unlike the two properties, a missing "Keep" child does not preserve the old value: the
        // lookup gives an invalid tree and the default -1 is stored. A test that still finds its
        // own number here knows the child was in the restored tree.
        keep = v.getChildWithName ("Keep").getProperty ("value", -1);
    }

    // Takes ownership of the child, which is deleted with this module; the caller may keep the raw
    // pointer only as long as the parent lives.
    void add (StateModule* child)
    {
        child->setParentProcessor (this);
        children.add (child);
    }

    double gain = 1.0;
    int locked = 0;
    int keep = 0;
    int restores = 0;

protected:
    void applyAttribute (int, float) override {}

private:
    juce::Identifier type;
    juce::OwnedArray<StateModule> children;
};

// A controller over a tree of plain StateModules. The root is owned here, while leaf and other are
// borrowed pointers to modules that the root owns.
class TreeController : public MainController
{
public:
    TreeController()
    {
        root = std::make_unique<StateModule> (this, "Master Chain", "SynthChain");
        leaf = new StateModule (this, "Amp");
        other = new StateModule (this, "Cab");
        root->add (leaf);
        root->add (other);
    }

    ~TreeController() override
    {
        // The loading thread is stopped before the modules go, so it cannot run while they are
        // being deleted.
        getSampleManager().stopLoadingThread();
        // Deleting the tree in the destructor body means the modules go while the controller is
        // still whole. Assigning nullptr also clears the pointer before the delete, so
        // getMainSynthChainModule() gives null during the teardown.
        root = nullptr;
    }

    // The root is not a ModulatorSynthChain, so there is none to return; lookups have to go
    // through getMainSynthChainModule().
    ModulatorSynthChain* getMainSynthChain() override { return nullptr; }
    const ModulatorSynthChain* getMainSynthChain() const override { return nullptr; }
    EngineModule* getMainSynthChainModule() override { return root.get(); }

    std::unique_ptr<StateModule> root;
    StateModule* leaf = nullptr;
    StateModule* other = nullptr;
};

// Builds an entry that keeps "Locked" and "Keep" out of presets. The module is looked up in the
// live tree and its state is recorded here, so later changes to its fields do not reach the entry.
ModuleStateManager::StoredModuleData::Ptr entryFor (MainController& mc, const juce::String& id)
{
    auto obj = new juce::DynamicObject();
    obj->setProperty ("ID", id);
    obj->setProperty ("RemovedProperties", juce::Array<juce::var>{ "Locked" });
    obj->setProperty ("RemovedChildElements", juce::Array<juce::var>{ "Keep" });
    auto* module = ProcessorHelpers::findProcessorById (mc.getMainSynthChainModule()->getProcessor(), id);
    return new ModuleStateManager::StoredModuleData (juce::var (obj), module);
}

/** A module whose exported state is a tree the test gives. */
class FixedStateModule : public StateModule
{
public:
    // The base gets the default type, so getType() stays "StateModule" whatever "Type" the given
    // tree carries.
    FixedStateModule (MainController* mc, const juce::String& id, juce::ValueTree s) : StateModule (mc, id), state (s)
    {
    }

    // ValueTree handles share their data, so a copy is returned to keep edits to the exported tree
    // out of the fixture.
    juce::ValueTree exportAsValueTree() const override { return state.createCopy(); }

    juce::ValueTree state;
};

juce::ValueTree parseTree (const char* xml)
{
    return juce::ValueTree::fromXml (xml);
}

// Puts a tree on one line without the XML header, so that trees can be compared as text. The order
// of attributes and children therefore counts.
juce::String flat (const juce::ValueTree& v)
{
    return v.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// With withId false the "ID" property is absent altogether, which is not the same as an empty id.
juce::var description (const juce::String& id, juce::Array<juce::var> properties, juce::Array<juce::var> children,
                       bool withId = true)
{
    auto obj = new juce::DynamicObject();

    if (withId)
        obj->setProperty ("ID", id);

    obj->setProperty ("RemovedProperties", properties);
    obj->setProperty ("RemovedChildElements", children);
    return juce::var (obj);
}

// The 5 and 99 differ from every value the tests give a module, so a preset value that slips
// through a restore shows up.
juce::ValueTree presetState (const juce::String& id, const juce::String& type, double gain)
{
    juce::ValueTree v ("Processor", { { "Type", type }, { "ID", id }, { "Gain", gain }, { "Locked", 5 } });
    v.appendChild (juce::ValueTree ("Keep", { { "value", 99 } }), nullptr);
    return v;
}
} // namespace

TEST (ModuleStateManager, ExportsNothingWithoutRegisteredModules)
{
    TreeController mc;
    EXPECT_FALSE (mc.getModuleStateManager().exportAsValueTree().isValid());
    EXPECT_EQ (mc.getModuleStateManager().getUserPresetStateId(), juce::Identifier ("Modules"));
}

TEST (ModuleStateManager, ExportLeavesOutEditorStatesAndTheKeptParts)
{
    TreeController mc;
    auto& manager = mc.getModuleStateManager();
    manager.addModule (entryFor (mc, "Amp"));
    // This entry has an id but no module, and the tree holds none by that name. The export passes
    // over it, which is why one child is expected from two entries.
    manager.addModule (new ModuleStateManager::StoredModuleData ("Missing", nullptr));

    const auto v = manager.exportAsValueTree();
    ASSERT_EQ (v.getType(), juce::Identifier ("Modules"));
    ASSERT_EQ (v.getNumChildren(), 1);

    const auto amp = v.getChild (0);
    EXPECT_EQ (amp["ID"].toString(), "Amp");
    EXPECT_TRUE (amp.hasProperty ("Gain"));
    EXPECT_FALSE (amp.hasProperty ("Locked"));
    EXPECT_FALSE (amp.getChildWithName ("Keep").isValid());
    EXPECT_FALSE (amp.getChildWithName ("EditorStates").isValid());
}

TEST (ModuleStateManager, TheTestReportShowsEachRegisteredModulesStrippedState)
{
    TreeController mc;
    auto& manager = mc.getModuleStateManager();
    EXPECT_TRUE (manager.createTestReport().isEmpty());

    manager.addModule (entryFor (mc, "Amp"));
    manager.addModule (new ModuleStateManager::StoredModuleData ("Missing", nullptr));
    const auto lines = juce::StringArray::fromLines (manager.createTestReport());

    ASSERT_GE (lines.size(), 4);
    EXPECT_EQ (lines[0], "| ============== Module State Information ================== |");
    EXPECT_EQ (lines[1], "Module State for Amp");
    // The report is searched as one text because the position of the XML within its lines is not
    // fixed by this test.
    const auto xml = lines.joinIntoString ("\n");
    EXPECT_TRUE (xml.contains ("ID=\"Amp\""));
    EXPECT_FALSE (xml.contains ("Locked=")) << "stripped of what presets leave out";
    EXPECT_FALSE (xml.contains ("<Keep"));
    // StringArray::contains() compares whole lines, so this needs the exact heading. The report
    // lists an entry without a module, whereas the export skips it.
    EXPECT_TRUE (lines.contains ("Module State for Missing"));
}

TEST (ModuleStateManager, RestoreKeepsWhatPresetsMustNotCarryAndSkipsWhatDoesNotMatch)
{
    TreeController mc;
    auto& manager = mc.getModuleStateManager();

    mc.leaf->locked = 3;
    mc.leaf->keep = 7;
    manager.addModule (entryFor (mc, "Amp"));
    mc.leaf->locked = 4; // the value at registration is the one presets leave in place

    juce::ValueTree preset ("Modules");
    preset.appendChild (presetState ("Amp", "StateModule", 0.25), nullptr);
    preset.appendChild (presetState ("Cab", "StateModule", 0.5), nullptr);  // not registered
    preset.appendChild (presetState ("Gone", "StateModule", 0.5), nullptr); // no such module
    manager.restoreFromValueTree (preset);

    EXPECT_EQ (mc.leaf->gain, 0.25);
    // Three values compete: 5 in the preset, 4 in the live module and 3 recorded at registration.
    // Only the recorded one gives 3; likewise the 7 below is neither the preset's 99 nor the -1 of
    // a missing child.
    EXPECT_EQ (mc.leaf->locked, 3);
    EXPECT_EQ (mc.leaf->keep, 7);
    EXPECT_EQ (mc.other->restores, 0);
    EXPECT_EQ (mc.other->gain, 1.0);

    juce::ValueTree wrongType ("Modules");
    wrongType.appendChild (presetState ("Amp", "SomethingElse", 0.75), nullptr);
    manager.restoreFromValueTree (wrongType);
    EXPECT_EQ (mc.leaf->gain, 0.25);
    // Still the one call from the first restore: an id that matches with a type that does not is
    // skipped before the module is touched.
    EXPECT_EQ (mc.leaf->restores, 1);
}

TEST (ModuleStateManager, RecordsAndStripsWhatTheDescriptionNames)
{
    // The module "Deep" exports this state.
    const auto* state = R"(<Processor Type="Deep" ID="Deep" Gain="1">
                             <Keep value="1" Locked="1"/>
                             <Keep value="2"/>
                             <ChildProcessors>
                               <Processor ID="InnerA" Locked="3"/>
                               <Processor ID="InnerB" Locked="4"/>
                             </ChildProcessors>
                           </Processor>)";

    // One row of the table: a description to build an entry from, what the entry should then hold,
    // and what stripping should leave.
    struct Case
    {
        const char* name;
        juce::var description;
        juce::String id;
        juce::StringArray entries; // "path=value", in stored order
        juce::StringArray children;
        const char* stripped; // the state above, stripped; nullptr: unchanged
    };

    // A path joins the tree types from the root down and ends with the property name. InnerA
    // (Locked 3) and InnerB (Locked 4) share Processor:ChildProcessors:Processor:Locked, so one
    // entry remains with 4, yet stripping removes the property from both. The second Keep has no
    // "Locked" and leaves the recorded 1 alone. Empty names and types that are not found add
    // nothing.
    const Case cases[] = {
        { "a plain id stores nothing", juce::var ("Deep"), "Deep", {}, {}, nullptr },
        { "an object without an id has an empty one, and the given module's state is recorded",
          description ({}, { "Gain" }, {}, false),
          {},
          { "Processor:Gain=1" },
          {},
          R"(<Processor Type="Deep" ID="Deep"><Keep value="1" Locked="1"/><Keep value="2"/>)"
          R"(<ChildProcessors><Processor ID="InnerA" Locked="3"/><Processor ID="InnerB" Locked="4"/></ChildProcessors></Processor>)" },
        { "the module's own id stays, nested ids go",
          description ("Deep", { "ID" }, {}),
          "Deep",
          { "Processor:ChildProcessors:Processor:ID=InnerB" },
          {},
          R"(<Processor Type="Deep" ID="Deep" Gain="1"><Keep value="1" Locked="1"/><Keep value="2"/>)"
          R"(<ChildProcessors><Processor Locked="3"/><Processor Locked="4"/></ChildProcessors></Processor>)" },
        { "siblings on one path give one entry, the later value",
          description ("Deep", { "Locked", "" }, {}),
          "Deep",
          { "Processor:Keep:Locked=1", "Processor:ChildProcessors:Processor:Locked=4" },
          {},
          R"(<Processor Type="Deep" ID="Deep" Gain="1"><Keep value="1"/><Keep value="2"/>)"
          R"(<ChildProcessors><Processor ID="InnerA"/><Processor ID="InnerB"/></ChildProcessors></Processor>)" },
        { "only the first root child of a type, copied without the removed properties",
          description ("Deep", { "Locked" }, { "Keep", "", "Missing" }),
          "Deep",
          { "Processor:Keep:Locked=1", "Processor:ChildProcessors:Processor:Locked=4" },
          { R"(<Keep value="1"/>)" },
          R"(<Processor Type="Deep" ID="Deep" Gain="1"><Keep value="2"/>)"
          R"(<ChildProcessors><Processor ID="InnerA"/><Processor ID="InnerB"/></ChildProcessors></Processor>)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TreeController mc;
        auto* deep = new FixedStateModule (&mc, "Deep", parseTree (state));
        // The root takes ownership of the module, and the entry below is declared after the
        // controller, so it is destroyed before the tree.
        mc.root->add (deep);

        const ModuleStateManager::StoredModuleData data (c.description, deep);
        EXPECT_EQ (data.id, c.id);

        juce::StringArray entries, children;

        for (const auto& [path, value] : data.removedProperties)
            entries.add (path + "=" + value.toString());

        for (const auto& child : data.removedChildElements)
            children.add (flat (child));

        // Joining the lists checks order, count and content in one comparison and prints the whole
        // list on failure.
        EXPECT_EQ (entries.joinIntoString ("|"), c.entries.joinIntoString ("|"));
        EXPECT_EQ (children.joinIntoString ("|"), c.children.joinIntoString ("|"));

        // Stripping edits the tree in place, so a fresh one is parsed for it.
        auto tree = parseTree (state);
        data.stripValueTree (tree);
        // The unchanged state is parsed and flattened too, so the line breaks and indentation of
        // the literal do not matter.
        EXPECT_EQ (flat (tree), c.stripped != nullptr ? juce::String (c.stripped) : flat (parseTree (state)));
    }
}

TEST (ModuleStateManager, PathPartsInQuotesHoldTheirColons)
{
    // A plain id and no module leave the lists empty, so the entry added by hand is the only one
    // in play.
    ModuleStateManager::StoredModuleData data (juce::var ("x"), nullptr);
    // The quotes make a:b one type name instead of two path steps. The stored 2 differs from the 1
    // in the tree, so the restore can be seen to write the recorded value.
    data.removedProperties.add ({ "Processor:\"a:b\":Gain", 2 });

    auto tree = parseTree (R"(<Processor><a:b Gain="1"/><c Gain="1"/></Processor>)");
    data.stripValueTree (tree);
    EXPECT_EQ (flat (tree), R"(<Processor><a:b/><c Gain="1"/></Processor>)");

    data.restoreValueTree (tree);
    EXPECT_EQ (flat (tree), R"(<Processor><a:b Gain="2"/><c Gain="1"/></Processor>)");
}

} // namespace vezu::test
