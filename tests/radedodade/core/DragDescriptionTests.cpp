// Connections made from drag descriptions: which source and output a description names, which
// record a parameter's addConnectionFrom and a node's connectToBypass make for it, and how an
// undefined value takes the record away again.

#include "radedodade/core/DragDescription.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

// Parses drag descriptions on their own, then feeds them to the parameters and the soft bypass of
// one small network built per test. The outcome is read from the value trees: records() turns a
// short place text into the list where a source keeps its connections, and count() looks there for
// a given target. The tests sweep the places table, so a record that lands at the wrong source
// shows up too. Rows of a table share one network, so each row has to disconnect again before the
// next one starts.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    // The new object has no owner until the var below takes a reference to it; taking and dropping
    // a reference in between would delete it.
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : entries)
        o->setProperty (name, value);

    return juce::var (o);
}

// Adds no "Connections" child, unlike the switch targets in multiOutput.
juce::ValueTree parameterTree (const juce::String& id)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
    p.setProperty (PropertyIds::Value, 1.0, nullptr);
    return p;
}

/** A modulation source with three outputs, each with its own "Connections". */
juce::ValueTree multiOutput (const juce::String& id)
{
    auto m = makeNode (id, "core.modsource");
    auto targets = m.getOrCreateChildWithName (PropertyIds::SwitchTargets, nullptr);

    // A target's position is its output name in a description: "2" means the third target, which
    // records() reaches as "multi[2]".
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree t (PropertyIds::SwitchTarget);
        t.getOrCreateChildWithName (PropertyIds::Connections, nullptr);
        targets.appendChild (t, nullptr);
    }

    return m;
}

/** net (macro "Macro") holding mod, multi, gain and sb (a soft bypass with macro "Inner"
    holding gain2). */
struct DragDescriptionTest : public ::testing::Test
{
    // The tree is completed, parameters included, before the network is built from it, so nodes
    // and parameters can be looked up right afterwards.
    DragDescriptionTest()
    {
        auto sb = makeNode ("sb", "container.soft_bypass");
        sb.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (makeNode ("gain2", "core.gain"), nullptr);
        sb.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (parameterTree ("Inner"), nullptr);

        auto net = makeNetwork (
            "net", { makeNode ("mod", "core.modsource"), multiOutput ("multi"), makeNode ("gain", "core.gain"), sb });
        // The first child of the network's tree is the root node. It carries the id "net", which
        // is why this macro is found as "net.Macro".
        net.getChild (0)
            .getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
            .appendChild (parameterTree ("Macro"), nullptr);

        network = new DspNetwork (net);
        gain = network->getNodeWithId ("gain")->getParameterFromName ("Gain");
    }

    // The id must exist, as the node is used without a null check. A ValueTree copy refers to the
    // same data, so edits made through the result reach the network.
    juce::ValueTree nodeTree (const juce::String& id) const { return network->getNodeWithId (id)->getValueTree(); }

    /** The records of a place: "mod", "multi[i]", or "<container>.<parameter>". */
    juce::ValueTree records (const juce::String& place) const
    {
        // For "multi[2]" the node is "multi" and the text after the bracket is "2]"; getIntValue
        // reads the leading digits and gives 2.
        if (place.contains ("["))
            return nodeTree (place.upToFirstOccurrenceOf ("[", false, false))
                .getChildWithName (PropertyIds::SwitchTargets)
                .getChild (place.fromFirstOccurrenceOf ("[", false, false).getIntValue())
                .getChildWithName (PropertyIds::Connections);

        // For "net.Macro" the parameter whose ID is "Macro" is looked up in the node "net". If a
        // step finds nothing, the result is an invalid tree.
        if (place.contains ("."))
            return nodeTree (place.upToFirstOccurrenceOf (".", false, false))
                .getChildWithName (PropertyIds::Parameters)
                .getChildWithProperty (PropertyIds::ID, place.fromFirstOccurrenceOf (".", false, false))
                .getChildWithName (PropertyIds::Connections);

        return nodeTree (place).getChildWithName (PropertyIds::ModulationTargets);
    }

    int count (const juce::String& place, const juce::String& nodeId, const juce::String& parameterId) const
    {
        int n = 0;

        // Each match adds 1. An invalid tree has no children, so a place without a list counts 0
        // just like one with an empty list.
        for (auto c : records (place))
            n += c[PropertyIds::NodeId].toString() == nodeId && c[PropertyIds::ParameterId].toString() == parameterId;

        return n;
    }

    // Declared before network, so it is constructed earlier and destroyed later than the network.
    ScopedTestFactories factories;
    DspNetwork::Ptr network;
    // A plain pointer that keeps nothing alive, so it is good only as long as network is.
    Parameter* gain = nullptr;
};

// The places swept for stray records. A source added to the fixture needs an entry here, or a
// record landing there goes unnoticed.
const char* const places[] = { "mod", "multi[0]", "multi[1]", "multi[2]", "net.Macro", "sb.Inner" };

TEST (DragDescriptions, TextsAndObjectsNameASourceAndAnOutput)
{
    struct Row
    {
        juce::var description;
        const char* source;
        const char* output;
    };

    // A text splits at its first dot only: "a.b.c" gives "a" and "b.c", and ".x" gives an empty
    // source. Values that are neither text nor object give two empty texts.
    const Row rows[] = {
        { "mod", "mod", "" },
        { "net.Macro", "net", "Macro" },
        { "a.b.c", "a", "b.c" },
        { ".x", "", "x" },
        { object ({ { "ID", "net" }, { "ParameterId", "Macro" } }), "net", "Macro" },
        { object ({ { "ID", "mod" } }), "mod", "" },
        { createDragDescription ("multi", "2", false), "multi", "2" },
        { juce::var(), "", "" },
        { 3, "", "" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (getSourceIdFromDescription (row.description), row.source) << row.description.toString();
        EXPECT_EQ (getParameterIdFromDescription (row.description), row.output) << row.description.toString();
    }

    auto d = createDragDescription ("net", "Macro", true);
    auto& properties = d.getDynamicObject()->getProperties();
    // Stops the test before the lookups by position below. The property set keeps insertion order,
    // so these checks also fix the order in which the entries are written.
    ASSERT_EQ (properties.size(), 3);
    EXPECT_EQ (properties.getName (0).toString(), "Automated");
    EXPECT_TRUE ((bool) properties.getValueAt (0));
    EXPECT_EQ (properties.getName (1).toString(), "ID");
    EXPECT_EQ (properties.getName (2).toString(), "ParameterId");
}

TEST_F (DragDescriptionTest, EachDescriptionFormConnectsItsOwnSourceOrNothing)
{
    ASSERT_NE (gain, nullptr);

    struct Row
    {
        juce::var description;
        const char* place; // where the record goes; nullptr: no record anywhere
    };

    const Row rows[] = {
        { object ({ { "ID", "mod" }, { "Automated", true } }), "mod" },
        { object ({ { "ID", "mod" }, { "Automated", false } }), "mod" },
        { createDragDescription ("net", "Macro", false), "net.Macro" },
        { createDragDescription ("sb", "Inner", false), "sb.Inner" },
        { createDragDescription ("multi", "2", false), "multi[2]" },
        { object ({ { "ID", "multi" }, { "ParameterId", "1" }, { "Automated", false } }), "multi[1]" },
        { createDragDescription ("net", "Missing", false), nullptr },
        { createDragDescription ("missing", "", true), nullptr },
        { createDragDescription ("missing", "Macro", false), nullptr },
        { createDragDescription ("gain", "Gain", false), nullptr }, // the parameter itself
        { "mod", nullptr },                                         // a text disconnects
    };

    for (const auto& row : rows)
    {
        const auto result = gain->addConnectionFrom (row.description);
        // JSON shows the entries of an object; its plain toString would only give an address.
        const auto label = juce::JSON::toString (row.description, true);

        // The null check comes first and guards the text comparison. For the "multi[1]" row one
        // place expects 1 and the other five expect 0.
        for (auto* place : places)
            EXPECT_EQ (count (place, "gain", "Gain"), row.place != nullptr && juce::String (place) == row.place ? 1 : 0)
                << label << " at " << place;

        // The returned value and the parameter's own state must agree with the records counted
        // above.
        EXPECT_EQ (result.isObject(), row.place != nullptr) << label;
        EXPECT_EQ (gain->isAutomated(), row.place != nullptr) << label;

        // A failed call leaves the parameter free for the next one; an undefined value takes the
        // record away.
        gain->addConnectionFrom (juce::var());

        for (auto* place : places)
            EXPECT_EQ (count (place, "gain", "Gain"), 0) << label << " at " << place;

        EXPECT_FALSE (gain->isAutomated()) << label;
    }
}

TEST_F (DragDescriptionTest, AnAutomatedParameterTakesNoSecondConnectionAndUndoBringsTheFirstBack)
{
    // Switched on before the first connection, so that the edits below can be undone.
    network->setUndoEnabled (true);

    EXPECT_TRUE (gain->addConnectionFrom (createDragDescription ("net", "Macro", false)).isObject());
    // The refusal shows twice: no object comes back, and "mod" has no record.
    EXPECT_FALSE (gain->addConnectionFrom (createDragDescription ("mod", "", true)).isObject());
    EXPECT_EQ (count ("mod", "gain", "Gain"), 0);
    // Comparing value trees tests for the same underlying node, not for equal content, so this
    // must be the very record below the macro.
    EXPECT_EQ (gain->getConnectionSourceTree (true), records ("net.Macro").getChild (0));

    // Separates the disconnect from the connect. In a shared transaction, undo would take back
    // both and leave no record to find.
    network->getUndoManager()->beginNewTransaction();
    gain->addConnectionFrom (juce::var());
    EXPECT_EQ (count ("net.Macro", "gain", "Gain"), 0);
    EXPECT_FALSE (gain->isAutomated());

    // A disconnect forgets the record; a forced search that finds nothing keeps that.
    EXPECT_FALSE (gain->getConnectionSourceTree (false).isValid());
    EXPECT_FALSE (gain->getConnectionSourceTree (true).isValid());

    EXPECT_TRUE (network->undo());
    EXPECT_EQ (count ("net.Macro", "gain", "Gain"), 1);
    EXPECT_TRUE (gain->isAutomated());
    EXPECT_EQ (gain->getConnectionSourceTree (true), records ("net.Macro").getChild (0));
}

TEST_F (DragDescriptionTest, BypassDescriptionsAppendARecordPerCallAndUndefinedRemovesOne)
{
    auto* node = network->getNodeWithId ("sb");

    struct Row
    {
        juce::var description;
        const char* place;
    };

    // The text "mod" connects here, although addConnectionFrom takes the same text as a
    // disconnect.
    const Row rows[] = {
        { createDragDescription ("net", "Macro", false), "net.Macro" },
        { object ({ { "ID", "multi" }, { "ParameterId", "2" }, { "SwitchTarget", true } }), "multi[2]" },
        { object ({ { "ID", "mod" }, { "Automated", true } }), "mod" },
        { "mod", "mod" },
    };

    for (const auto& row : rows)
    {
        const auto label = juce::JSON::toString (row.description, true);

        // The same description twice: the first record does not block the second, so the count
        // goes to 2, then to 1 and 0 with the two undefined values.
        node->connectToBypass (row.description);
        node->connectToBypass (row.description);
        EXPECT_EQ (count (row.place, "sb", "Bypassed"), 2) << label;
        // The source comes back in the notation of the places table, for example "multi[2]".
        EXPECT_EQ (node->getDynamicBypassSource (true), row.place) << label;

        node->connectToBypass (juce::var());
        EXPECT_EQ (count (row.place, "sb", "Bypassed"), 1) << label;
        node->connectToBypass (juce::var());

        for (auto* place : places)
            EXPECT_EQ (count (place, "sb", "Bypassed"), 0) << label << " at " << place;
    }

    // With nothing connected, a disconnect changes nothing.
    node->connectToBypass (juce::var());
}

TEST_F (DragDescriptionTest, MacroParametersAboveTheNodeThatDriveItAreListedNearestFirst)
{
    auto* inner = network->getNodeWithId ("gain2")->getParameterFromName ("Gain");
    ASSERT_NE (inner, nullptr);
    EXPECT_TRUE (inner->getConnectedMacroParameters().isEmpty());

    inner->addConnectionFrom (createDragDescription ("net", "Macro", false));
    // Written directly into the tree, because addConnectionFrom refuses a parameter that is
    // already automated. Appending to an invalid tree adds nothing, so "Inner" must have its
    // "Connections" child by now.
    records ("sb.Inner")
        .appendChild (juce::ValueTree (PropertyIds::Connection)
                          .setProperty (PropertyIds::NodeId, "gain2", nullptr)
                          .setProperty (PropertyIds::ParameterId, "Gain", nullptr),
                      nullptr);

    const auto list = inner->getConnectedMacroParameters();
    ASSERT_EQ (list.size(), 2);
    // "Macro" was connected first but comes second: the order follows the nesting, with sb closer
    // to gain2 than net.
    EXPECT_EQ (list[0]->getId(), "Inner");
    EXPECT_EQ (list[1]->getId(), "Macro");

    // A parameter of a node outside the containers is driven by none of them.
    EXPECT_TRUE (gain->getConnectedMacroParameters().isEmpty());
}

} // namespace
} // namespace radedodade::testing
