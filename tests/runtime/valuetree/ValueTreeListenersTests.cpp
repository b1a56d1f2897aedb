/*
 * Pins down what the property, child and remove listeners report, in which order and on which
 * thread, then how the tree helpers stop a walk and lay out JSON, and how objects that write their
 * own JSON are embedded in larger values. Most listener tests log calls as short strings and
 * compare the joined text, so order and count are checked together. Synchronous reports are there
 * as soon as the tree changes, while the others need the message loop to be pumped first. Where a
 * callback is installed on a tree that already has content, the first report describes that
 * content.
 */
#include "runtime/text/ObjectWithJSONConverter.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace vezu::valuetree
{
namespace
{

// Listeners here are set up for a, b or both; other is the id that none of them lists.
const juce::Identifier a ("a"), b ("b"), other ("other");

// Pumps the message loop on the test thread for 20 ms. Queued reports arrive only while it runs,
// so a check placed before this call sees the state ahead of delivery.
void valueTreeListenersRunMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST (PropertyListener, SynchronousListenerReportsCurrentValuesThenOwnChangesOnly)
{
    juce::ValueTree tree ("T"), child ("C");
    tree.appendChild (child, nullptr);
    tree.setProperty (a, 1, nullptr);

    std::vector<std::pair<juce::String, juce::var>> calls;
    PropertyListener l;
    l.setCallback (tree, { a, b }, AsyncMode::Synchronously,
                   [&] (const juce::Identifier& id, const juce::var& v) {
                       calls.push_back ({ id.toString(), v });
                   });

    // The synchronous initial report covers both listed ids, including b, which the tree lacks and
    // which therefore comes with a void value.
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].second, juce::var (1));
    EXPECT_TRUE (calls[1].second.isVoid());

    tree.setProperty (b, 2, nullptr);
    tree.setProperty (other, 3, nullptr);
    // Changes a listed id, but on the child; this listener hears its own tree only. With other not
    // being listed, the set of b is the one new call.
    child.setProperty (a, 4, nullptr);

    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[2].first, "b");
    EXPECT_EQ (calls[2].second, juce::var (2));
}

TEST (PropertyListener, OneLastValueServesTheListenerUnlessEachPropertyKeepsItsOwn)
{
    // Each step sets a (or b), or removes it with a void value; "!a" forces a change message.
    struct Case
    {
        const char* name;
        // False keeps one last value for the whole listener, true keeps one for each property. A
        // change is reported only if it differs from the last value that applies.
        bool perProperty;
        std::vector<std::pair<const char*, juce::var>> steps;
        const char* reported;
    };

    // With one shared value, a=false is sent, b=false equals it and is dropped, and a=true is
    // sent: "a=0,a=1". With a value per property, b has nothing equal to compare with and "b=0"
    // appears too. In the last case b has just sent 2, so a changing from 1 to 2 stays silent.
    const Case cases[] = {
        { "b takes the value a just sent", false, { { "a", false }, { "b", false }, { "a", true } }, "a=0,a=1" },
        { "the same, one value per property", true, { { "a", false }, { "b", false }, { "a", true } }, "a=0,b=0,a=1" },
        { "a repeat of the last value", false, { { "a", 1 }, { "!a", {} } }, "a=1" },
        { "a repeat of its own last value", true, { { "a", 1 }, { "!a", {} } }, "a=1" },
        // A removal is reported and leaves void as the last value, so the old value counts again.
        { "removed, then set back", false, { { "a", 2 }, { "a", {} }, { "b", 2 } }, "a=2,a=,b=2" },
        { "two properties, two values", false, { { "a", 1 }, { "b", 2 }, { "a", 2 } }, "a=1,b=2" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("T");
        juce::StringArray calls;
        PropertyListener l;
        l.keepLastValuePerProperty (c.perProperty);
        l.setCallback (tree, { a, b }, AsyncMode::Synchronously,
                       [&] (const juce::Identifier& id, const juce::var& v)
                       { calls.add (id.toString() + "=" + v.toString()); });
        // The tree is still empty, so the initial report gave void for a and b. Dropping it leaves
        // only what the steps cause.
        calls.clear();

        for (const auto& [name, value] : c.steps)
        {
            // JUCE sends no message when a property is set to the value it already has, so a
            // repeat can reach the listener only by a forced message. name + 1 skips the
            // exclamation mark.
            if (name[0] == '!')
                tree.sendPropertyChangeMessage (juce::Identifier (name + 1));
            else if (value.isVoid())
                tree.removeProperty (juce::Identifier (name), nullptr);
            else
                tree.setProperty (juce::Identifier (name), value, nullptr);
        }

        EXPECT_EQ (calls.joinIntoString (","), c.reported) << c.name;
    }
}

TEST (PropertyListener, AsynchronousReportsArriveOnTheMessageThreadInListOrder)
{
    juce::ValueTree tree ("T");
    tree.setProperty (b, 0, nullptr);
    tree.setProperty (other, 0, nullptr);
    juce::StringArray calls;
    PropertyListener l;
    l.setCallback (tree, { a, b }, AsyncMode::Asynchronously,
                   [&] (const juce::Identifier& id, const juce::var& v)
                   { calls.add (id.toString() + "=" + v.toString()); });

    // The initial report holds only the listed ids the tree has.
    EXPECT_TRUE (calls.isEmpty());
    valueTreeListenersRunMessages();
    EXPECT_EQ (calls.joinIntoString (","), "b=0");

    // One report per id, in the order of first change, with the id's last value.
    tree.setProperty (b, 1, nullptr);
    tree.setProperty (a, 2, nullptr);
    tree.setProperty (b, 3, nullptr);
    valueTreeListenersRunMessages();
    // b changed first and so stays ahead of a, although its final value 3 was set after a's. The
    // property other is in the tree from the start but never appears.
    EXPECT_EQ (calls.joinIntoString (","), "b=0,b=3,a=2");
}

TEST (PropertyListener, AsynchronousReportsCarryTheirValueWhileAnotherThreadWritesTheTree)
{
    // A host may build an instance's trees on its own thread while the message loop delivers:
    // the delivery must not read the tree the other thread is writing.
    juce::ValueTree tree ("T");
    std::atomic<int> last{ -1 };
    PropertyListener l;
    // Takes the value handed to the callback and leaves the tree alone, which the writer thread
    // may be changing at that moment.
    l.setCallback (tree, { a }, AsyncMode::Asynchronously,
                   [&] (const juce::Identifier&, const juce::var& v) { last = (int) v; });

    std::atomic<bool> written{ false };
    std::thread writer (
        [&]
        {
            for (int i = 0; i <= 2000; ++i)
                tree.setProperty (a, i, nullptr);

            written = true;
        });

    // Pumps in slices of 1 ms so that deliveries overlap with the writes. How many of the 2001
    // values arrive is left open, as they may merge.
    while (!written.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    writer.join();
    // Delivers the report that the last writes may have left in the queue; after it, the final
    // value must have arrived.
    valueTreeListenersRunMessages();
    EXPECT_EQ (last.load(), 2000);
}

TEST (PropertyListener, CoalescingModeCallsOnceWithTheMarkerId)
{
    juce::ValueTree tree ("T");
    juce::StringArray calls;
    PropertyListener l;
    l.setCallback (tree, { a, b }, AsyncMode::Coallescated,
                   [&] (const juce::Identifier& id, const juce::var&) { calls.add (id.toString()); });
    // Delivers the initial round as the first marker. The changes to a and b then share one
    // further call, although they are different ids.
    valueTreeListenersRunMessages();
    tree.setProperty (a, 1, nullptr);
    tree.setProperty (b, 1, nullptr);
    valueTreeListenersRunMessages();
    EXPECT_EQ (calls.joinIntoString (","), "Coallescated,Coallescated");
}

TEST (PropertyListener, APendingReportIsDroppedWithTheListener)
{
    juce::ValueTree tree ("T");
    int calls = 0;

    {
        PropertyListener l;
        l.setCallback (tree, { a }, AsyncMode::Asynchronously,
                       [&] (const juce::Identifier&, const juce::var&) { ++calls; });
    }

    valueTreeListenersRunMessages();
    EXPECT_EQ (calls, 0);
}

TEST (ChildListener, ReportsExistingChildrenThenAdditionsAndRemovals)
{
    juce::ValueTree tree ("T"), first ("A"), second ("B");
    tree.appendChild (first, nullptr);

    juce::StringArray calls;
    ChildListener l;
    l.setCallback (tree, AsyncMode::Synchronously,
                   [&] (juce::ValueTree c, bool added) { calls.add (c.getType().toString() + (added ? "+" : "-")); });

    tree.appendChild (second, nullptr);
    // Added below B and not directly to the watched tree, so it is not reported.
    second.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    tree.removeChild (first, nullptr);

    EXPECT_EQ (calls.joinIntoString (","), "A+,B+,A-");
}

TEST (RemoveListener, FiresWhenTheTreeOrAnAncestorIsCutBelowTheRoot)
{
    struct Chain
    {
        // Links Root > A > B > W > Below, with W being the watched tree. Each parent has exactly
        // one child, so removing index 0 cuts the chain just under the chosen tree.
        Chain()
        {
            root.appendChild (a, nullptr);
            a.appendChild (b, nullptr);
            b.appendChild (w, nullptr);
            w.appendChild (below, nullptr);
        }

        juce::ValueTree root{ "Root" }, a{ "A" }, b{ "B" }, w{ "W" }, below{ "Below" };
    };

    struct Case
    {
        const char* removedFrom;
        const char* reported;
    };

    for (const auto& c : { Case{ "B", "W" }, Case{ "A", "B" }, Case{ "Root", "" }, Case{ "W", "" } })
    {
        Chain chain;
        juce::String reported;
        RemoveListener l;
        // The callback receives the tree that was cut off, not necessarily the watched one:
        // removing from B reports W, while removing from A reports B with W still inside it. The
        // chain is complete before this call, and the loop is not pumped before the removal.
        l.setCallback (chain.w, [&] (juce::ValueTree t) { reported = t.getType().toString(); });

        const juce::String from (c.removedFrom);
        auto& parent = from == "B" ? chain.b : from == "A" ? chain.a : from == "Root" ? chain.root : chain.w;
        parent.removeChild (0, nullptr);
        EXPECT_EQ (reported, juce::String (c.reported)) << c.removedFrom;
    }
}

TEST (RemoveListener, AListenerDestroyedBeforeItsDeferredRegistrationDoesNothing)
{
    juce::ValueTree lonely ("W");

    {
        RemoveListener l;
        // The tree has no parent yet, so the registration is put off to the message loop, and the
        // listener is gone before that runs.
        l.setCallback (lonely, [] (juce::ValueTree) { FAIL(); });
    }

    valueTreeListenersRunMessages();
    juce::ValueTree parent ("P");
    // Gives the tree a parent and takes it away again, which would run the failing callback if any
    // registration had been left behind.
    parent.appendChild (lonely, nullptr);
    parent.removeChild (lonely, nullptr);
}

TEST (ValueTreeHelpers, ForEachStopsAtTheFirstTrue)
{
    juce::ValueTree root ("R"), x ("X"), y ("Y");
    root.appendChild (x, nullptr);
    x.appendChild (y, nullptr);
    root.appendChild (juce::ValueTree ("Z"), nullptr);

    juce::StringArray visited;
    const auto found = Helpers::forEach (root,
                                         [&] (juce::ValueTree& t)
                                         {
                                             visited.add (t.getType().toString());
                                             // True at Y ends the walk inside X, so Z, the next
                                             // child of the root, is never visited.
                                             return t.getType().toString() == "Y";
                                         });

    EXPECT_TRUE (found);
    EXPECT_EQ (visited.joinIntoString (","), "R,X,Y");
}

TEST (ValueTreeHelpers, ToJSONGroupsChildrenOfOneType)
{
    juce::ValueTree list ("List");
    list.setProperty ("ID", "l", nullptr);

    for (int i = 0; i < 2; ++i)
    {
        juce::ValueTree item ("Item");
        item.setProperty ("Value", i, nullptr);
        list.appendChild (item, nullptr);
    }

    // An Item without properties keeps its place in the array as an empty object, which is checked
    // at index 2.
    list.appendChild (juce::ValueTree ("Item"), nullptr);

    const auto json = Helpers::toJSON (list);
    EXPECT_EQ (json["ID"].toString(), "l");
    // When the children share one type, it is written once as ChildId and they go into the
    // Children array in tree order.
    EXPECT_EQ (json["ChildId"].toString(), "Item");
    ASSERT_EQ (json["Children"].size(), 3);
    EXPECT_EQ (json["Children"][1]["Value"], juce::var (1));
    EXPECT_EQ (json["Children"][2].getDynamicObject()->getProperties().size(), 0);

    // With two different child types, each child is stored under its own type name and there is no
    // Children array. Properties has no content but still yields an object.
    juce::ValueTree mixed ("Mixed"), p ("Parameters"), q ("Properties");
    p.setProperty ("x", 1, nullptr);
    mixed.appendChild (p, nullptr);
    mixed.appendChild (q, nullptr);

    const auto mixedJson = Helpers::toJSON (mixed);
    EXPECT_EQ (mixedJson["Parameters"]["x"], juce::var (1));
    EXPECT_TRUE (mixedJson["Properties"].isObject());
    EXPECT_FALSE (mixedJson.hasProperty ("Children"));
}

// A reference-counted object without a JSON converter; the writer puts null in its place.
struct Opaque final : public juce::ReferenceCountedObject
{
};

// Writes a fixed array as its JSON. The text is valid by itself, so a document containing it can
// still be parsed.
struct Point final : public juce::ReferenceCountedObject, public ObjectWithJSONConverter
{
    void writeAsJSON (juce::OutputStream& out, int, bool, int) const override { out << "[1, 2]"; }
};

TEST (ObjectWithJSONConverter, ConvertibleObjectsWriteThemselvesWhereverTheySit)
{
    auto* object = new juce::DynamicObject();
    // Takes a reference at once, so the object lives as long as holder and needs no delete.
    const juce::var holder (object);
    object->setProperty ("p", juce::var (new Point()));
    object->setProperty ("list", juce::Array<juce::var>{ juce::var (new Point()), "x", 1.5 });
    object->setProperty ("o", juce::var (new Opaque()));

    const auto text = ObjectWithJSONConverter::toJSONString (holder);
    EXPECT_EQ (text, "{\"p\": [1, 2], \"list\": [[1, 2], \"x\", 1.5], \"o\": null}");

    // The line layout is not compared: parsing the text back and finding "x" at index 1, after the
    // point's own array, shows that the content holds.
    const auto multiLine = ObjectWithJSONConverter::toJSONString (holder, false);
    const auto parsed = juce::JSON::parse (multiLine);
    EXPECT_EQ (parsed["list"][1].toString(), "x");
    EXPECT_TRUE (multiLine.contains ("\n"));
}

TEST (ObjectWithJSONConverter, PlainValuesLookAsJUCEWritesThem)
{
    // Overrides the writer that DynamicObject already has, so the converter must call it rather
    // than list the properties itself.
    struct Subclass : public juce::DynamicObject
    {
        void writeAsJSON (juce::OutputStream& out, int, bool, int) override { out << "custom"; }
    };

    auto* inner = new juce::DynamicObject();
    inner->setProperty ("s", "a\"b");
    inner->setProperty ("e", juce::var (new juce::DynamicObject()));
    inner->setProperty ("sub", juce::var (new Subclass()));
    // Nests the cases where a writer could differ from JUCE's: an escaped quote, an empty object,
    // an empty array, a void value, a bool and an integer.
    const juce::var value (juce::Array<juce::var>{ juce::var (inner), juce::var(), true, 3, juce::Array<juce::var>() });

    for (const bool oneLine : { true, false })
    {
        // JUCE's own output is the reference for both layouts, so the expected text is not spelled
        // out here.
        auto expected = juce::JSON::toString (value, oneLine, 15);
        EXPECT_EQ (ObjectWithJSONConverter::toJSONString (value, oneLine), expected);
    }
}

} // namespace
} // namespace vezu::valuetree
