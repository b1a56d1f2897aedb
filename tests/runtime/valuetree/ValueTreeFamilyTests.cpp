// The rest of the listener family and the tree helpers: coalesced and recursive property
// listeners, typed child listeners at any depth, parent listeners, walks in every order, the
// JSON form both ways, and deliveries from worker-thread changes.

#include "runtime/valuetree/ValueTreeListeners.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::valuetree
{
namespace
{
// Checks when each kind of tree listener reports and what it passes on, then the walks, the JSON
// round trip and the ancestor queries. Synchronous listeners are checked straight after a change,
// while asynchronous and coalesced ones deliver only when this function pumps the JUCE message
// loop on the test thread. Setting a callback can itself report the present state, so some tests
// deliver and clear that first report before making the changes they examine. Callbacks write to
// locals declared ahead of their listeners, which therefore outlive them.
void runMessages (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

const juce::Identifier x ("x"), y ("y");

// Builds root with c1 and c2, and g1 inside c1. One nested child and one later sibling are enough
// to give each of the six walk orders a different sequence. The trees share reference-counted
// data, so the returned root keeps its descendants alive.
juce::ValueTree sampleTree()
{
    juce::ValueTree root ("root"), c1 ("c1"), g1 ("g1"), c2 ("c2");
    c1.appendChild (g1, nullptr);
    root.appendChild (c1, nullptr);
    root.appendChild (c2, nullptr);
    return root;
}
} // namespace

TEST (ValueTreeFamily, CoalescedListenerReportsOnceWithTheMarker)
{
    juce::ValueTree tree ("T");
    std::vector<std::pair<juce::String, juce::var>> calls;
    PropertyListener l;
    l.setCallback (tree, { x }, DeliveryMode::Coalesced,
                   [&] (const juce::Identifier& id, const juce::var& v) {
                       calls.push_back ({ id.toString(), v });
                   });
    // Setting the callback has queued a first report; delivering and clearing it leaves only the
    // changes made below to count.
    runMessages();
    calls.clear();

    for (int i = 1; i <= 3; ++i)
        tree.setProperty (x, i, nullptr);

    runMessages();
    // The sets to 1, 2 and 3 happen before the loop runs again and merge into one call. It carries
    // a marker id and a void value, so a receiver has to read the tree itself to learn what
    // changed.
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].first, "Coallescated");
    EXPECT_TRUE (calls[0].second.isVoid());

    l.stopListening();
    // The value differs from the stored 3, so the tree does send a change; the count stays at 1
    // because the listener has stopped.
    tree.setProperty (x, 10, nullptr);
    runMessages();
    EXPECT_EQ (calls.size(), 1u);
}

TEST (ValueTreeFamily, RecursivePropertyListenerHearsTheWholeSubtree)
{
    auto root = sampleTree();
    auto g1 = root.getChild (0).getChild (0);
    juce::StringArray calls;

    RecursivePropertyListener l;
    l.setCallback (root, { x }, DeliveryMode::Synchronous,
                   [&] (juce::ValueTree t, const juce::Identifier& id) { calls.add (t.getType() + "." + id); });

    g1.setProperty (x, 1, nullptr);
    // Sent from the same subtree, but y is not in the list and goes unreported.
    g1.setProperty (y, 1, nullptr);
    root.setProperty (x, 2, nullptr);
    EXPECT_EQ (calls.joinIntoString (","), "g1.x,root.x");

    RecursivePropertyListener none;
    // An empty list means no property, not every property: the change to x below must not reach
    // this callback.
    none.setCallback (root, {}, DeliveryMode::Synchronous, [&] (juce::ValueTree, const juce::Identifier&) { FAIL(); });
    g1.setProperty (x, 5, nullptr);
}

TEST (ValueTreeFamily, TypedChildListenerHearsItsParentTypesAtAnyDepth)
{
    // The tree is Network > Nodes > Node, and that Node holds an inner Nodes and a Parameters, so
    // the watched type occurs at two depths.
    juce::ValueTree network ("Network"), nodes ("Nodes"), node ("Node"), innerNodes ("Nodes"), params ("Parameters");
    network.appendChild (nodes, nullptr);
    nodes.appendChild (node, nullptr);
    node.appendChild (innerNodes, nullptr);
    node.appendChild (params, nullptr);

    juce::StringArray calls;
    RecursiveTypedChildListener l;
    // Types are set before the callback because the initial walk runs inside setCallback and
    // already needs them. No tree here has the type Other.
    l.setTypeToWatch ("Other");
    l.setTypeToWatch ("Nodes");
    // Entries use the id property when there is one and the type otherwise, so the initial walk
    // gives "Nodes+" and the later child gives "deep+".
    l.setCallback (network, DeliveryMode::Synchronous,
                   [&] (juce::ValueTree c, bool added)
                   { calls.add (c.getProperty ("id", c.getType().toString()).toString() + (added ? "+" : "-")); });

    // The initial walk reports trees of the watched type themselves.
    EXPECT_EQ (calls.joinIntoString (","), "Nodes+,Nodes+");
    calls.clear();

    juce::ValueTree deep ("Node");
    deep.setProperty ("id", "deep", nullptr);
    // After the initial walk it is the parent's type that counts: this Node goes into a Nodes and
    // is reported, while the Parameter added to Parameters is not.
    innerNodes.appendChild (deep, nullptr);
    params.appendChild (juce::ValueTree ("Parameter"), nullptr);
    innerNodes.removeChild (deep, nullptr);

    EXPECT_EQ (calls.joinIntoString (","), "deep+,deep-");
    // deep was the only child of innerNodes, so it was removed from index 0.
    EXPECT_EQ (l.getLastRemovedIndex(), 0);

    // With no type set, the listener hears nothing, even below a Nodes tree.
    RecursiveTypedChildListener unwatched;
    unwatched.setCallback (network, DeliveryMode::Synchronous, [&] (juce::ValueTree, bool) { FAIL(); });
    innerNodes.appendChild (juce::ValueTree ("Node"), nullptr);
}

TEST (ValueTreeFamily, AsynchronousChildChangesArriveInOrderAndCoalescedOnesAsRounds)
{
    juce::ValueTree parent ("P"), child ("C");
    juce::StringArray calls;

    ChildListener l;
    l.setCallback (parent, DeliveryMode::Asynchronous,
                   [&] (juce::ValueTree c, bool added) { calls.add (c.getType() + (added ? "+" : "-")); });
    parent.appendChild (child, nullptr);
    // The child is already gone again when the loop runs, yet both reports arrive: an addition and
    // its removal do not cancel out.
    parent.removeChild (child, nullptr);
    runMessages();
    EXPECT_EQ (calls.joinIntoString (","), "C+,C-");

    calls.clear();
    ChildListener coalesced;
    juce::ValueTree list ("L");
    list.appendChild (juce::ValueTree ("A"), nullptr);
    coalesced.setCallback (list, DeliveryMode::Coalesced,
                           [&] (juce::ValueTree c, bool added) { calls.add (c.getType() + (added ? "+" : "-")); });
    runMessages();
    // Each of these two changes queues a full round over the children as they are at delivery.
    // Both rounds run after C was added, so each lists A, B and C, following the single A from the
    // initial round.
    list.appendChild (juce::ValueTree ("B"), nullptr);
    list.appendChild (juce::ValueTree ("C"), nullptr);
    runMessages();
    EXPECT_EQ (calls.joinIntoString (","), "A+,A+,B+,C+,A+,B+,C+");
}

TEST (ValueTreeFamily, ACallbackThatChangesTheTreeQueuesForTheNextDelivery)
{
    juce::ValueTree tree ("T");
    juce::StringArray calls;
    ChildListener l;
    l.setCallback (tree, DeliveryMode::Asynchronous,
                   [&] (juce::ValueTree c, bool added)
                   {
                       calls.add (c.getType() + (added ? "+" : "-"));

                       // Only First appends another child; without the type check Second would
                       // append again on every delivery.
                       if (added && c.hasType ("First"))
                           tree.appendChild (juce::ValueTree ("Second"), nullptr);
                   });

    tree.appendChild (juce::ValueTree ("First"), nullptr);
    // Longer than the default, to leave time for the second delivery that the first one queues.
    runMessages (50);
    EXPECT_EQ (calls.joinIntoString (","), "First+,Second+");
}

TEST (ValueTreeFamily, ParentListenerHearsItsParentChange)
{
    juce::ValueTree parent ("P"), tree ("T");
    int calls = 0;
    ParentListener l;
    l.setCallback (tree, DeliveryMode::Synchronous, [&] { ++calls; });
    parent.appendChild (tree, nullptr);
    parent.removeChild (tree, nullptr);
    // One call for gaining the parent and one for losing it; setting the callback makes none, or
    // the count would be 3.
    EXPECT_EQ (calls, 2);
}

TEST (ValueTreeFamily, WalksInEveryOrder)
{
    struct Case
    {
        Helpers::VisitOrder order;
        const char* visits;
    };

    // The reverse orders turn siblings round but keep the parent's place: ParentFirstReverse
    // visits c2 before c1, yet c1 still comes before its child g1.
    const Case cases[] = {
        { Helpers::VisitOrder::ParentFirst, "root,c1,g1,c2" },
        { Helpers::VisitOrder::ParentFirstReverse, "root,c2,c1,g1" },
        { Helpers::VisitOrder::ParentLast, "g1,c1,c2,root" },
        { Helpers::VisitOrder::ParentLastReverse, "c2,g1,c1,root" },
        { Helpers::VisitOrder::DirectChildren, "c1,c2" },
        { Helpers::VisitOrder::DirectChildrenReverse, "c2,c1" },
    };

    const auto root = sampleTree();

    for (const auto& c : cases)
    {
        juce::StringArray visited;
        Helpers::forEach (root, c.order,
                          [&] (juce::ValueTree& t)
                          {
                              visited.add (t.getType().toString());
                              // Returning false keeps the walk going, so every tree in the chosen
                              // order is visited.
                              return false;
                          });
        EXPECT_EQ (visited.joinIntoString (","), juce::String (c.visits)) << (int) c.order;
    }

    juce::StringArray stopped;
    // Without an order the walk goes parent first. Returning true at c1 ends it before g1 and c2,
    // and forEach passes the true on.
    EXPECT_TRUE (Helpers::forEach (root,
                                   [&] (juce::ValueTree& t)
                                   {
                                       stopped.add (t.getType().toString());
                                       return t.hasType ("c1");
                                   }));
    EXPECT_EQ (stopped.joinIntoString (","), "root,c1");
}

TEST (ValueTreeFamily, JSONFormsReadBackIntoEqualTrees)
{
    juce::ValueTree item ("Item");
    item.setProperty ("a", 1, nullptr).setProperty ("b", "x", nullptr);

    juce::ValueTree rows ("Table");
    for (int i = 0; i < 3; ++i)
        rows.appendChild (juce::ValueTree ("Row").setProperty ("i", i, nullptr), nullptr);

    // One child has no properties and must come back as an empty Entry rather than disappear.
    juce::ValueTree withEmpty ("List");
    withEmpty.appendChild (juce::ValueTree ("Entry"), nullptr);
    withEmpty.appendChild (juce::ValueTree ("Entry").setProperty ("v", 2, nullptr), nullptr);

    for (const auto& t : { item, rows, withEmpty })
    {
        // The root's type is handed over separately, as fromJSON takes it as an argument.
        const auto back = Helpers::fromJSON (Helpers::toJSON (t), t.getType());
        EXPECT_TRUE (back.isEquivalentTo (t)) << t.toXmlString() << back.toXmlString();
    }

    // Children of different types are stored under their type names, so two of one type collide:
    // the second A replaces the first, leaving A with n = 3 and B with n = 2. Such a tree does not
    // survive the round trip whole.
    juce::ValueTree mixed ("Mixed");
    mixed.appendChild (juce::ValueTree ("A").setProperty ("n", 1, nullptr), nullptr);
    mixed.appendChild (juce::ValueTree ("B").setProperty ("n", 2, nullptr), nullptr);
    mixed.appendChild (juce::ValueTree ("A").setProperty ("n", 3, nullptr), nullptr);
    const auto mixedBack = Helpers::fromJSON (Helpers::toJSON (mixed), "Mixed");
    ASSERT_EQ (mixedBack.getNumChildren(), 2);
    EXPECT_EQ ((int) mixedBack.getChild (0)["n"], 3);

    auto* wrapper = new juce::DynamicObject();
    // The var takes a reference to the new object and releases it at the end, so there is no
    // delete.
    juce::var wrapped (wrapper);
    EXPECT_EQ (Helpers::fromJSON (wrapped, "Modules", true).getNumChildren(), 0);

    auto* arrays = new juce::DynamicObject();
    arrays->setProperty ("List", juce::Array<juce::var> ({ 1, 2 }));
    EXPECT_TRUE (Helpers::fromJSON (juce::var (arrays), "T").getChildWithName ("List").isValid());
}

TEST (ValueTreeFamily, AncestorQueries)
{
    const auto root = sampleTree();
    auto g1 = root.getChild (0).getChild (0);

    EXPECT_EQ (Helpers::findParentWithType (g1, "root"), root);
    // The search starts at the parent, so a tree is never its own result; isSelfOrDescendantOf
    // below does count the tree itself.
    EXPECT_FALSE (Helpers::findParentWithType (root, "root").isValid());
    EXPECT_TRUE (Helpers::isSelfOrDescendantOf (g1, g1));
    EXPECT_TRUE (Helpers::isSelfOrDescendantOf (g1, root));
    EXPECT_FALSE (Helpers::isSelfOrDescendantOf (root, g1));
    EXPECT_TRUE (Helpers::matchesSelfOrAncestor (g1, [] (const juce::ValueTree& t) { return t.hasType ("c1"); }));
}

TEST (ValueTreeFamily, ChangesFromAWorkerAreDeliveredOnTheMessageThread)
{
    juce::ValueTree tree ("T");
    std::atomic<int> calls{ 0 };
    bool onMessageThread = true;

    PropertyListener l;
    l.setCallback (tree, { x }, DeliveryMode::Asynchronous,
                   [&] (const juce::Identifier&, const juce::var&)
                   {
                       // Combined with &=, so a single call on another thread leaves the flag
                       // false for good.
                       onMessageThread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
                       ++calls;
                   });

    // The tree itself is not shared across threads while changing: the worker finishes before the
    // message thread reads it; the pending list is what crosses.
    std::thread worker (
        [&]
        {
            for (int i = 1; i <= 200; ++i)
                tree.setProperty (x, i, nullptr);
        });
    worker.join();

    runMessages();
    EXPECT_TRUE (onMessageThread);
    // x was not set when the callback was installed, so no initial report adds to the count.
    EXPECT_EQ (calls.load(), 1); // two hundred changes of one id, one delivery
}

} // namespace vezu::valuetree
