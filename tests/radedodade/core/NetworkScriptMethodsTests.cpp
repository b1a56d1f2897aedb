// What scripts reach through a network and its nodes: node lookup, parameters by key, node
// properties, bypass and values set in bulk.

#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

// Calls a method by name through the object's function table, as a script does. An unknown name or
// a different number of arguments is recorded as a failure and gives a void result instead of a
// call.
juce::var networkScriptMethodsCall (vezu::ApiClass& networkScriptMethodsObject, const juce::Identifier& method,
                                    juce::Array<juce::var> args = {})
{
    int slot = -1, numArgs = -1;

    // The argument count is filled in by the lookup, so it is compared after the lookup has
    // succeeded.
    if (!networkScriptMethodsObject.findFunction (method, slot, numArgs) || numArgs != args.size())
    {
        ADD_FAILURE() << method.toString() << " with " << args.size() << " arguments is not registered";
        return {};
    }

    return networkScriptMethodsObject.callFunction (slot, args.getRawDataPointer(), args.size());
}

juce::var networkScriptMethodsObject (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : entries)
        o->setProperty (name, value);

    // The var shares ownership of the new object by reference count, so nobody has to delete it.
    return juce::var (o);
}

// A network with one gain node in its root. Gain has index 0 and Smoothing index 1, both at 0.5 in
// a range from 0 to 2, and the node has one property of its own, Mode.
struct NetworkScriptMethods : public ::testing::Test
{
    NetworkScriptMethods()
    {
        auto gain = makeNode ("gain", "core.gain");
        auto parameters = gain.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

        for (auto* id : { "Gain", "Smoothing" })
        {
            juce::ValueTree p (PropertyIds::Parameter);
            p.setProperty (PropertyIds::ID, id, nullptr);
            p.setProperty (PropertyIds::Value, 0.5, nullptr);
            p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
            p.setProperty (PropertyIds::MaxValue, 2.0, nullptr);
            parameters.appendChild (p, nullptr);
        }

        juce::ValueTree mode (PropertyIds::Property);
        mode.setProperty (PropertyIds::ID, "Mode", nullptr);
        mode.setProperty (PropertyIds::Value, "Linear", nullptr);
        gain.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (mode, nullptr);

        // The gain tree is complete by now, so the node is built with its parameters and property
        // in place.
        network = new DspNetwork (makeNetwork ("net", { gain }));
        node = dynamic_cast<StandInGain*> (network->getNodeWithId ("gain"));
    }

    // Looks the tree up afresh on each call. For an unknown id the result is an invalid tree,
    // whose properties read as void.
    juce::ValueTree parameterTree (const char* id) const
    {
        return node->getValueTree()
            .getChildWithName (PropertyIds::Parameters)
            .getChildWithProperty (PropertyIds::ID, id);
    }

    ScopedTestFactories factories;
    DspNetwork::Ptr network;
    // Not owned here: the pointer is usable as long as the network keeps the node. It is null if
    // the lookup or the cast failed.
    StandInGain* node = nullptr;
};

TEST_F (NetworkScriptMethods, NodesAndTheirParametersAreFoundByEveryKeyScriptsUse)
{
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (networkScriptMethodsCall (*network, "get", { "gain" }).getObject(), node);
    // A node passed in place of an id comes back as it is.
    EXPECT_EQ (networkScriptMethodsCall (*network, "get", { juce::var (node) }).getObject(), node);
    // The root chain has the network's id, so this name leads to the root node.
    EXPECT_EQ (networkScriptMethodsCall (*network, "get", { "net" }).getObject(), network->getRootNode());
    EXPECT_TRUE (networkScriptMethodsCall (*network, "get", { "missing" }).isVoid());
    EXPECT_TRUE (networkScriptMethodsCall (*network, "get", { "" }).isVoid());

    struct Row
    {
        juce::var key;
        const char* expectedId; // nullptr: undefined
    };

    // With two parameters, 2 and -1 lie outside and give no result. Void, undefined and false
    // convert to 0 and so find Gain, while true converts to 1 and finds Smoothing.
    const Row rows[] = {
        { "Gain", "Gain" },
        { "Smoothing", "Smoothing" },
        { "gain", nullptr }, // ids are case-sensitive
        { 1, "Smoothing" },
        { 1.0, "Smoothing" },
        { 2, nullptr },
        { -1, nullptr },
        { networkScriptMethodsObject ({ { "ID", "Gain" } }), "Gain" },
        { networkScriptMethodsObject ({ { "ID", "Nope" } }), nullptr },
        // Keys of other kinds are indexes as the var converts them.
        { juce::var(), "Gain" },
        { juce::var::undefined(), "Gain" },
        { true, "Smoothing" },
        { false, "Gain" },
    };

    for (const auto& row : rows)
    {
        const auto result = networkScriptMethodsCall (*node, "getParameter", { row.key });
        auto* p = dynamic_cast<Parameter*> (result.getObject());

        // A missing parameter may come back as undefined or void; either is accepted.
        if (row.expectedId == nullptr)
        {
            EXPECT_TRUE (result.isUndefined() || result.isVoid()) << row.key.toString();
            continue;
        }

        ASSERT_NE (p, nullptr) << row.key.toString();
        EXPECT_EQ (p->getId(), row.expectedId);
    }

    EXPECT_EQ ((int) networkScriptMethodsCall (*node, "getNumParameters"), 2);
}

// The parameter list: the marked parameters of the nodes in the signal path, in their order;
// a node taken out of the tree takes its parameters out of the list.
TEST_F (NetworkScriptMethods, TheParameterListHoldsTheMarkedParametersOfPlacedNodes)
{
    // Joins the current list into text such as "gain.Gain,gain.Smoothing", so one comparison
    // covers both contents and order.
    const auto ids = [this]
    {
        juce::StringArray list;

        for (auto& p : network->getParameterList())
            list.add (p->getParentNode()->getId() + "." + p->getId());

        return list.joinIntoString (",");
    };

    EXPECT_EQ (ids(), "");

    // The second parameter is marked first. The later result still starts with Gain, so the order
    // is that of the node, not that of marking.
    node->getParameterFromIndex (1)->setInParameterList (true);
    EXPECT_EQ (ids(), "gain.Smoothing");

    node->getParameterFromIndex (0)->setInParameterList (true);
    EXPECT_EQ (ids(), "gain.Gain,gain.Smoothing");

    auto tree = node->getValueTree();
    // Both marks stay set; the list is empty because the node has left the signal path.
    tree.getParent().removeChild (tree, nullptr);
    EXPECT_EQ (ids(), "");
}

TEST_F (NetworkScriptMethods, AParameterFoundThroughTheNetworkDrivesTheNode)
{
    // The var holds a reference to the node for as long as the plain pointer below is in use. The
    // same goes for the parameter's var.
    auto nodeVar = networkScriptMethodsCall (*network, "get", { "gain" });
    auto* n = dynamic_cast<NodeBase*> (nodeVar.getObject());
    ASSERT_NE (n, nullptr);

    auto parameterVar = networkScriptMethodsCall (*n, "getParameter", { "Gain" });
    auto* p = dynamic_cast<Parameter*> (parameterVar.getObject());
    ASSERT_NE (p, nullptr);

    // By the time the call returns, the new value must be in the running node and in the stored
    // tree. 1.5 has an exact float form, so plain equality works.
    networkScriptMethodsCall (*p, "setValueSync", { 1.5 });
    EXPECT_EQ (node->gain, 1.5f);
    EXPECT_EQ ((double) parameterTree ("Gain")[PropertyIds::Value], 1.5);
}

TEST_F (NetworkScriptMethods, BulkValuesSkipEveryKeyThatNamesNoParameter)
{
    // The stand-in node sends every parameter to its gain: the last key set decides it.
    const auto values = networkScriptMethodsObject ({ { "gain.Smoothing", 0.75 },
                                                      { "gain.Gain", 1.25 },
                                                      { "gain", 2.0 },
                                                      { "gain.", 2.0 },
                                                      { ".Gain", 2.0 },
                                                      { "other.Gain", 2.0 },
                                                      { "gain.Missing", 2.0 } });

    // The keys that must be skipped lack a dot, a node id or a parameter id, or name something
    // unknown. They carry 2.0, so one that slipped through would show in the gain. The valid ones
    // set it to 0.75 and then to 1.25.
    EXPECT_TRUE ((bool) networkScriptMethodsCall (*network, "setParameterDataFromJSON", { values }));
    EXPECT_EQ (node->gain, 1.25f);
    EXPECT_EQ ((double) parameterTree ("Gain")[PropertyIds::Value], 1.25);
    EXPECT_EQ ((double) parameterTree ("Smoothing")[PropertyIds::Value], 0.75);
    // Nothing here marked the parameter by hand: setting it in bulk did.
    EXPECT_TRUE (node->getParameterFromName ("Gain")->isInParameterList()) << "a set parameter joins the list";
    // An unknown parameter id must not leave a new entry in the tree.
    EXPECT_FALSE (node->getValueTree()
                      .getChildWithName (PropertyIds::Parameters)
                      .getChildWithProperty (PropertyIds::ID, "Missing")
                      .isValid());

    // Not an object: nothing changes, and the answer is still true.
    EXPECT_TRUE ((bool) networkScriptMethodsCall (*network, "setParameterDataFromJSON", { 3 }));
    EXPECT_EQ (node->gain, 1.25f);
}

TEST_F (NetworkScriptMethods, SetReachesNodePropertiesAndTheTreeWhileGetReadsOnlyNodeProperties)
{
    // Only node properties are read; the rest give undefined, never void.
    struct Row
    {
        const char* key;
        juce::var expected;
    };

    // Mode is stored among the node's properties. ID belongs to the node's tree itself, so it
    // exists and still isn't returned.
    const Row rows[] = {
        { "Mode", "Linear" },
        { "Bypassed", juce::var::undefined() },
        { "Name", juce::var::undefined() },
        { "ID", juce::var::undefined() },
        { "Nothing", juce::var::undefined() },
        { "", juce::var::undefined() },
    };

    for (const auto& row : rows)
    {
        const auto v = networkScriptMethodsCall (*node, "get", { row.key });
        // A void var isn't undefined, so this tells the two apart.
        EXPECT_EQ (v.isUndefined(), row.expected.isUndefined()) << row.key;
        EXPECT_EQ (v.toString(), row.expected.toString()) << row.key;
    }

    networkScriptMethodsCall (*node, "set", { juce::var ("Mode"), juce::var ("Exponential") });
    // Read back through the script call, which shows that get sees what set wrote.
    EXPECT_EQ (networkScriptMethodsCall (*node, "get", { "Mode" }).toString(), "Exponential");

    // The tree's own property: the bypass follows it.
    networkScriptMethodsCall (*node, "set", { juce::var ("Bypassed"), juce::var (true) });
    EXPECT_TRUE ((bool) node->getValueTree()[PropertyIds::Bypassed]);
    EXPECT_TRUE ((bool) networkScriptMethodsCall (*node, "isBypassed"));

    // Neither exists: nothing is written.
    networkScriptMethodsCall (*node, "set", { juce::var ("Unknown"), juce::var (1) });
    EXPECT_FALSE (node->getValueTree().hasProperty ("Unknown"));

    // setBypassed acts on the node only; the stored state keeps its value.
    networkScriptMethodsCall (*node, "setBypassed", { false });
    EXPECT_FALSE ((bool) networkScriptMethodsCall (*node, "isBypassed"));
    // Still true from the earlier set, so the node's state and the stored one now differ on
    // purpose.
    EXPECT_TRUE ((bool) node->getValueTree()[PropertyIds::Bypassed]);
}

} // namespace
} // namespace radedodade::testing
