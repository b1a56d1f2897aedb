/*
 * Checks how a network turns a path such as "math.add" into a node: which ids each family
 * registers, which variant a mono or poly network picks, and what happens to a path that matches
 * nothing. The fixture keeps one network of each kind under a shared property registry and gives
 * every tree it builds its own ID. Some tests go through the network's path lookup, others call an
 * entry's create function directly so that the fallback to a mono entry cannot hide a mistake. The
 * last tests cover the placeholder that stands in for types blocked in a poly network, and an
 * exception thrown while a node is created.
 */
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/factory/IllegalPoly.h"
#include "radedodade/factory/LibraryFamilies.h"
#include "radedodade/nodes/dynamics/DynamicsNodes.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace radedodade
{
namespace
{

using testing::makeNodeTree;

// Null entries in the factory list are skipped. The result is borrowed from the network's list, so
// it must not be used after the network is gone; an unknown id gives a null pointer. The
// comparison is case-sensitive.
const NodeFactory* findFamily (const DspNetwork& n, const juce::String& id)
{
    for (auto& f : n.getFactoryList())
        if (f != nullptr && f->getId().toString() == id)
            return f.get();

    return nullptr;
}

// Keeps the order and any duplicates of the list, since the tests check both.
juce::StringArray idsOf (const NodeFactory::Items& items)
{
    juce::StringArray ids;

    for (auto& i : items.items)
        ids.add (i.id.toString());

    return ids;
}

class NodeFactoryTest : public ::testing::Test
{
protected:
    // The tree joins the network before the node is built from it. A path that matches no entry
    // gives a null pointer, but its tree stays in the network.
    NodeBase* build (DspNetwork& n, const juce::String& path)
    {
        auto tree = makeNodeTree ("n" + juce::String (++counter), path);
        n.getValueTree().appendChild (tree, nullptr);
        return n.buildNodeFromTree (true, tree, true);
    }

    // Declared before the networks, so it is constructed first and destroyed last, and is there
    // for as long as they are.
    NodePropertyRegistry::Holder registry;
    DspNetwork mono{ juce::ValueTree (PropertyIds::Network) };
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };
    // Shared by both networks. It is raised before use, so the first ID is "n1", and a test that
    // builds its own trees can use it with another prefix.
    int counter = 0;
};

TEST_F (NodeFactoryTest, EachLibraryFamilyRegistersItsTypesInOrder)
{
    struct Expected
    {
        const char* family;
        int numMono, numPoly;
        const char *first, *last;
    };

    // The counts are exact and the first and last ids depend on order, so registering a new type
    // means updating its family's row. For math, 25 mono and 12 poly entries leave 13 types that a
    // poly network can only get through the mono fallback.
    const Expected expected[] = {
        { "core", 22, 13, "fix_delay", "granulator" },
        { "math", 25, 12, "add", "neural" },
        { "envelope", 5, 4, "simple_ar", "silent_killer" },
        { "routing", 14, 6, "matrix", "event_data_writer" },
        { "analyse", 4, 1, "fft", "specs" },
        { "fx", 6, 6, "reverb", "phase_delay" },
        { "control", 45, 18, "bipolar", "ppq" },
        { "dynamics", 5, 5, "gate", "envelope_follower" },
        { "filters", 10, 9, "one_pole", "convolution" },
        { "jdsp", 7, 6, "jchorus", "jpanner" },
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.family);
        auto* f = findFamily (mono, e.family);
        // The pointer is used right below, so a missing family has to end the test here.
        ASSERT_NE (f, nullptr);

        const auto ids = idsOf (f->getMonoNodes());
        EXPECT_EQ (ids.size(), e.numMono);
        EXPECT_EQ (f->getPolyNodes().items.size(), e.numPoly);
        EXPECT_EQ (ids[0], e.first);
        EXPECT_EQ (ids[ids.size() - 1], e.last);

        // Every poly entry has its mono entry, and no id is listed twice in one list.
        for (auto& p : f->getPolyNodes().items)
            EXPECT_TRUE (ids.contains (p.id.toString())) << p.id.toString();

        auto unique = ids;
        // False keeps the comparison case-sensitive: two ids that differ only in case count as
        // different.
        unique.removeDuplicates (false);
        EXPECT_EQ (unique.size(), ids.size());
    }

    // The pack writers are checked at 2 and 8, and 9 must be absent, which pins the upper end of
    // the range.
    auto paths = mono.listAllNodePaths();
    EXPECT_TRUE (paths.contains ("control.pack2_writer"));
    EXPECT_TRUE (paths.contains ("control.pack8_writer"));
    EXPECT_FALSE (paths.contains ("control.pack9_writer"));
}

TEST_F (NodeFactoryTest, TheMathListsKeepTheirRegistrationOrder)
{
    auto* math = findFamily (mono, "math");
    ASSERT_NE (math, nullptr);

    // Compares the whole list as one string, so an entry inserted in the middle fails here even if
    // the first and last ids stay the same.
    EXPECT_EQ (idsOf (math->getMonoNodes()).joinIntoString (","),
               "add,fill1,tanh,fmod,mul,sub,div,clip,clear,sin,pi,sig2mod,mod2sig,rect,mod_inv,inv,abs,square,sqrt,"
               "pow,intensity,map,table,pack,neural");
    EXPECT_EQ (idsOf (math->getPolyNodes()).joinIntoString (","),
               "add,tanh,fmod,mul,sub,div,clip,square,sqrt,pow,intensity,neural");
}

TEST_F (NodeFactoryTest, PathsReachTheirVariantOrNothing)
{
    struct Case
    {
        const char* path;
        bool inPolyNetwork;
        bool createsNode;
        bool expectPolyphonic;
        const char* description;
    };

    // A node is expected to be polyphonic only where the network is poly and the type has a poly
    // entry: math.sin has none, so the poly network gives its mono form. The refused paths cover
    // wrong case in either half, a missing half, a third part and an unknown family. A null
    // description means the text is not checked.
    const Case cases[] = {
        { "core.gain", false, true, false, "A gain module with decibel range and parameter smoothing" },
        { "core.gain", true, true, true, "A gain module with decibel range and parameter smoothing" },
        { "core.smoother", true, true, true, nullptr },
        { "core.mono2stereo", true, true, false, nullptr }, // mono only: the poly network falls back
        { "math.add", true, true, true, nullptr },
        { "math.sin", true, true, false, nullptr },
        { "math.map", false, true, false, nullptr },
        { "filters.one_pole", false, true, false, "A filter node" },
        { "filters.svf_eq", true, true, true, "A filter node" },
        { "filters.svf", true, true, true, "A filter node" },
        { "filters.biquad", false, true, false, "A filter node" },
        { "filters.ladder", true, true, true, "A filter node" },
        { "filters.moog", false, true, false, "A filter node" },
        { "filters.ring_mod", true, true, true, "A filter node" },
        { "filters.allpass", false, true, false, "A filter node" },
        { "filters.linkwitzriley", true, true, true, "A filter node" },
        { "filters.convolution", false, true, false, "A convolution reverb node" },
        { "filters.convolution", true, true, false, "A convolution reverb node" }, // mono only
        { "core.Gain", false, false, false, nullptr },
        { "Core.gain", false, false, false, nullptr },
        { "core", false, false, false, nullptr },
        { "core.", false, false, false, nullptr },
        { ".gain", false, false, false, nullptr },
        { "core.gain.x", false, false, false, nullptr },
        { "nofamily.gain", false, false, false, nullptr },
        { "fx.pitch_shift", true, true, true, nullptr },
        { "envelope.flex_ahdsr", true, true, true,
          "A more advanced AHDSR with draggable curves & more playback modes" },
        { "core.faust", false, true, false, nullptr }, // a placeholder, refused at prepare
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.path) + (c.inPolyNetwork ? " poly" : " mono"));
        auto* node = build (c.inPolyNetwork ? poly : mono, c.path);
        // Compares whether there is a node, not the node itself, because a null result is the
        // expected outcome for the refused paths.
        ASSERT_EQ (node != nullptr, c.createsNode);

        if (node == nullptr)
            continue;

        EXPECT_TRUE (dynamic_cast<InterpretedNode*> (node) != nullptr ||
                     dynamic_cast<InterpretedModNode*> (node) != nullptr);
        EXPECT_EQ (node->isPolyphonic(), c.expectPolyphonic);

        if (c.description != nullptr)
        {
            EXPECT_EQ (node->getNodeDescription(), c.description);
        }
    }
}

// Calls each entry's create function itself instead of resolving a path. Through a path, a poly
// network could answer with the mono entry and a swapped pair might go unnoticed.
TEST_F (NodeFactoryTest, EveryBuiltEntryCreatesTheVariantOfItsList)
{
    // Catches a pair registered the wrong way round: poly entries build 256-voice objects (or the
    // blocking wrapper, which reports itself polyphonic), mono entries one-voice objects.
    const juce::StringArray shared{ "stretch_player", "specs" };
    int numBuilt = 0;

    for (auto& f : mono.getFactoryList())
    {
        // The null test has to come first, since getId is called on the entry. The container
        // family is left out of this check.
        if (f == nullptr || f->getId() == juce::Identifier ("container"))
            continue;

        const auto family = f->getId().toString();

        for (auto& item : f->getMonoNodes().items)
        {
            auto tree = makeNodeTree ("m" + juce::String (++counter), family + "." + item.id.toString());
            mono.getValueTree().appendChild (tree, nullptr);
            NodeBase::Ptr node = item.createFunction (&mono, tree);

            if (node != nullptr)
            {
                ++numBuilt;
                EXPECT_FALSE (node->isPolyphonic()) << family << "." << item.id.toString();
            }
        }

        // The entries come from the mono network's factory, but the nodes are created in the poly
        // network, which is passed as an argument.
        for (auto& item : f->getPolyNodes().items)
        {
            auto tree = makeNodeTree ("p" + juce::String (++counter), family + "." + item.id.toString());
            poly.getValueTree().appendChild (tree, nullptr);
            NodeBase::Ptr node = item.createFunction (&poly, tree);

            if (node != nullptr)
            {
                ++numBuilt;
                // For the two shared ids the expectation is turned round: their poly entry must
                // build a node that is not polyphonic.
                EXPECT_EQ (node->isPolyphonic(), !shared.contains (item.id.toString()))
                    << family << "." << item.id.toString();
            }
        }
    }

    // Entries that give no node are skipped, so without a lower bound the test could pass with
    // nothing built. The ten families tabled earlier list 143 mono and 80 poly entries, well above
    // the bound.
    EXPECT_GT (numBuilt, 40);
}

TEST_F (NodeFactoryTest, TheEmbeddedNetworksPathsHaveTheirFamilysEntry)
{
    // The container paths of the embedded networks come with the container family.
    for (auto* path : { "filters.one_pole", "filters.svf_eq", "core.gain", "core.peak", "core.fix_delay", "math.add",
                        "math.tanh", "control.smoothed_parameter" })
    {
        // Split at the first dot: "math.tanh" looks for "tanh" in the family "math".
        const juce::String p (path);
        auto* f = findFamily (mono, p.upToFirstOccurrenceOf (".", false, false));
        ASSERT_NE (f, nullptr) << path;
        EXPECT_TRUE (idsOf (f->getMonoNodes()).contains (p.fromFirstOccurrenceOf (".", false, false))) << path;
    }
}

//==============================================================================
TEST_F (NodeFactoryTest, ABlockedTypeLoadsInAPolyNetworkButRefusesToBePrepared)
{
    auto tree = makeNodeTree ("blocked1", "dynamics.gate");
    poly.getValueTree().appendChild (tree, nullptr);
    // Wraps the gate directly, without the path lookup, so the wrapped type is known for the cast
    // at the end of this test.
    NodeBase::Ptr node = createIllegalPoly<InterpretedModNode, dynamics::gate_node> (&poly, tree);

    EXPECT_EQ (node->getNodeDescription(), "(not available in a poly network)");
    EXPECT_TRUE (node->isPolyphonic());
    EXPECT_EQ (node->getNumParameters(), 5) << "the gate's own parameters";

    // The refusal is not thrown or returned here. It is recorded in the network's error handler
    // under this node, which is where the next lines read it.
    node->prepare ({ 44100.0, 512, 2, poly.getPolyHandler() });
    const auto error = poly.getErrorHandler().getErrorForNode (node.get());
    EXPECT_EQ (error.code, (int) Error::IllegalPolyphony);
    EXPECT_EQ (Error::getErrorMessage (error), "Can't use this node in a polyphonic network");

    // A closed gate would silence this; the placeholder leaves it.
    float samples[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    float* channels[] = { samples };
    // One channel of four samples and no events.
    ProcessDataDyn block{ channels, nullptr, 4, 0, 1 };
    node->process (block);
    EXPECT_EQ (samples[3], 0.5f);

    // getWrappedObject gives an untyped pointer, so this cast must name exactly the type created
    // above. The compiler cannot check it, and another type would be undefined behaviour.
    auto& wrapped =
        *static_cast<wrap::illegal_poly<dynamics::gate_node>*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
    EXPECT_EQ (wrapped.obj.slot.getOwnObject()->getCurrentWriter(), &wrapped.obj.node)
        << "the display slot is connected";
}

TEST_F (NodeFactoryTest, ABlockedTypeKeepsTheDisplayOfItsMonoEntry)
{
    using Factory = juce::Component* (*) (void*, vezu::PooledUIUpdater*);
    // target returns a pointer only if the stored callable has exactly the type Factory. An empty
    // function, a callable of another type and a node that is no WrapperNode therefore all give
    // null.
    const auto factoryOf = [] (NodeBase* node)
    {
        auto* w = dynamic_cast<WrapperNode*> (node);
        auto* f = w != nullptr ? w->extraComponentFunction.target<Factory>() : nullptr;
        return f != nullptr ? *f : nullptr;
    };

    for (auto* path : { "fx.reverb", "jdsp.jchorus", "jdsp.jcompressor", "dynamics.gate", "dynamics.comp",
                        "dynamics.limiter", "dynamics.updown_comp" })
    {
        auto* blocked = build (poly, path);
        ASSERT_NE (blocked, nullptr) << path;
        ASSERT_EQ (blocked->getNodeDescription(), "(not available in a poly network)") << path;
        // Compares only whether each side has a display function, not which one. A type without a
        // display in the mono network must have none here either.
        EXPECT_EQ (factoryOf (blocked) != nullptr, factoryOf (build (mono, path)) != nullptr) << path;
    }

    // The comparison above would also hold if both sides were null, so these four must really have
    // a display.
    for (auto* path : { "fx.reverb", "jdsp.jcompressor", "dynamics.gate", "dynamics.updown_comp" })
        EXPECT_NE (factoryOf (build (poly, path)), nullptr) << path;
}

struct ThrowsWhenInitialised
{
    static juce::Identifier getNodeTypeId() { return "throws"; }
    void process (ProcessDataDyn&) {}
    void initialise (NodeBase*) { throw std::runtime_error ("cannot initialise"); }
    // Allocated on the heap, so an object that is not destroyed leaves a visible leak.
    std::vector<float> ownedBuffer = std::vector<float> (1024);
};

TEST_F (NodeFactoryTest, ANodeWhoseInitialiserThrowsIsDestroyedBeforeTheExceptionGoesOn)
{
    auto tree = makeNodeTree ("t", "core.throws");
    mono.getValueTree().appendChild (tree, nullptr);

    // Under AddressSanitizer a node or buffer left behind shows as a leak.
    EXPECT_THROW (InterpretedModNode::create<ThrowsWhenInitialised> (&mono, tree), std::runtime_error);
    // The same tree serves both attempts, because the failed first one must leave no node behind.
    EXPECT_THROW (InterpretedCableNode::create<ThrowsWhenInitialised> (&mono, tree), std::runtime_error);
    // The exception itself reaches the caller; it is not also recorded as an error of the network.
    EXPECT_EQ (mono.getErrorHandler().getNumErrors(), 0);
}

} // namespace
} // namespace radedodade
