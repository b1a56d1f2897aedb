// The buffer viewer over entries with fixed values: the graphs a value gives, the entry found
// again after a rebuild (also one announced by a compiling thread), a value that shrinks, the
// layout, and the watch table's entries that open it.

#include "DevToolsTestSupport.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "runtime/containers/VariantBuffer.h"
#include "tools/devtools/BufferViewer.h"
#include "tools/devtools/ScriptWatchTable.h"
#include "ui/floatingtiles/JSONEditor.h"

#include <thread>

namespace vezu::test
{
namespace
{

/** An entry with a code token, a value and children named token[0], token[1], ... */
struct BufferViewerEntry : DebugInformationBase
{
    // The children carry names only and do not depend on the value, so a test can give fewer names
    // than the value has arrays.
    BufferViewerEntry (const juce::String& t, const juce::var& v, int numChildren = 3) : token (t), value (v)
    {
        for (int i = 0; i < numChildren; ++i)
        {
            auto* child = new SettableDebugInfo();
            child->codeToInsert = token + "[" + juce::String (i) + "]";
            kids.add (child);
        }
    }

    juce::String getCodeToken() const override { return token; }
    juce::var getVariantCopy() const override { return value; }
    int getNumChildElements() const override { return kids.size(); }
    // The array gives null for an index outside its range, so no check is needed here.
    Ptr getChildElement (int index) override { return kids[index]; }

    juce::String token;
    juce::var value;
    juce::ReferenceCountedArray<DebugInformationBase> kids;
};

juce::var bufferViewerArray (std::initializer_list<juce::var> values)
{
    // Each number becomes a var of its own, so integers, doubles and bools can be mixed, as one
    // case below does.
    return juce::Array<juce::var> (values);
}

juce::var bufferViewerObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The object is counted by reference: the returned var takes it over and the last var to let
    // go deletes it. Properties keep the order in which they were set, which decides the order of
    // the graphs.
    auto* o = new juce::DynamicObject();

    for (const auto& [name, v] : properties)
        o->setProperty (name, v);

    return o;
}

juce::var bufferViewerBuffer (int size)
{
    auto* b = new VariantBuffer (size);

    // The samples form a ramp, 0, 0.125, 0.25 and so on for a size of 8. No two are equal, so a
    // shifted or swapped sample would show.
    for (int i = 0; i < size; ++i)
        b->setSample (i, (float) i / (float) size);

    return b;
}

/** The graphs as "index:name:numSamples", in the viewer's order, joined by " ". */
std::string bufferViewerGraphs (BufferViewer& v)
{
    // A viewer without graphs gives "", which is what the cases that cannot be plotted expect.
    juce::StringArray s;
    auto& viewer = v.getDataViewer();

    for (int i = 0; i < viewer.getNumEntries(); ++i)
    {
        const auto* e = viewer.getEntry (i);
        s.add (juce::String (e->index) + ":" + e->name + ":" + juce::String ((int) e->numSamples));
    }

    return s.joinIntoString (" ").toStdString();
}

} // namespace

TEST (BufferViewer, ValuesGiveTheseGraphs)
{
    const juce::var n12 = bufferViewerArray ({ 1, 2 });

    struct Case
    {
        const char* what;
        juce::var value;
        bool plottable;
        const char* graphs;
    };

    // A single list of numbers takes the entry's own name, also when it is the only array inside
    // an array or object. Several lists take the children's names by index. Only one level is
    // unwrapped this way, so [[[1, 2]]] gives data[0] and not data. Objects are treated like
    // arrays of their property values, and true counts as a number.
    const Case cases[] = {
        { "a buffer", bufferViewerBuffer (8), true, "0:data:8" },
        { "numbers", bufferViewerArray ({ 1, 2.5, true }), true, "0:data:3" },
        { "three arrays", bufferViewerArray ({ n12, bufferViewerArray ({ 3, 4, 5 }), bufferViewerArray ({ 6, 7 }) }),
          true, "0:data[0]:2 1:data[1]:3 2:data[2]:2" },
        { "two buffers", bufferViewerArray ({ bufferViewerBuffer (4), bufferViewerBuffer (6) }), true,
          "0:data[0]:4 1:data[1]:6" },
        { "one array in an array", bufferViewerArray ({ bufferViewerArray ({ 1, 2, 3 }) }), true, "0:data:3" },
        { "one array deeper", bufferViewerArray ({ bufferViewerArray ({ n12 }) }), true, "0:data[0]:2" },
        { "an object of one array", bufferViewerObject ({ { "a", bufferViewerArray ({ 1, 2, 3, 4 }) } }), true,
          "0:data:4" },
        { "an object of two arrays", bufferViewerObject ({ { "a", n12 }, { "b", bufferViewerArray ({ 3 }) } }), true,
          "0:data[0]:2 1:data[1]:1" },
        { "an empty array", juce::Array<juce::var>(), true, "0:empty:0" },
        { "a number", 5, false, "" },
        { "a string", "text", false, "" },
        { "an object of numbers", bufferViewerObject ({ { "a", 1 }, { "b", 2 } }), false, "" },
        { "an array with a string", bufferViewerArray ({ 1, "x" }), false, "" },
        { "nothing", juce::var(), false, "" },
    };

    for (const auto& c : cases)
    {
        // With false, a bare number is not enough, so the value 5 is refused while an array of
        // numbers passes.
        EXPECT_EQ (BufferViewer::containsPlottableData (c.value, false), c.plottable) << c.what;

        // The pointer is declared before the viewer, so the entry lives until the viewer is gone.
        juce::ReferenceCountedObjectPtr<BufferViewerEntry> entry (new BufferViewerEntry ("data", c.value));
        BufferViewer viewer (entry.get(), nullptr);
        EXPECT_EQ (viewer.getName(), "Graph Viewer: data");
        // The names come from the entry's children and are there even when the value cannot be
        // plotted.
        EXPECT_EQ (viewer.getChildNames(), juce::StringArray ({ "data[0]", "data[1]", "data[2]" }));

        viewer.timerCallback();
        EXPECT_EQ (bufferViewerGraphs (viewer), c.graphs) << c.what;
        // A value that cannot be plotted gives no graph, and the viewer stays dirty after the
        // tick.
        EXPECT_EQ (viewer.isDirty(), !c.plottable) << c.what;
    }

    // Numbers count where they are allowed: inside arrays.
    EXPECT_TRUE (BufferViewer::containsPlottableData (5, true));
    // An empty object passes because it holds nothing that could not be plotted, just as the empty
    // array does above.
    EXPECT_TRUE (BufferViewer::containsPlottableData (bufferViewerObject ({}), false));
}

TEST (BufferViewer, ABufferIsPlottedSampleForSample)
{
    const auto b = bufferViewerBuffer (16);
    juce::ReferenceCountedObjectPtr<BufferViewerEntry> entry (new BufferViewerEntry ("buf", b, 0));
    BufferViewer viewer (entry.get(), nullptr);
    viewer.timerCallback();

    auto& data = viewer.getDataViewer();
    ASSERT_EQ (data.getNumEntries(), 1);
    const auto* e = data.getEntry (0);
    ASSERT_EQ (e->numSamples, 16u);

    // The values are compared exactly, since plotting must take the buffer's floats over without
    // scaling or rounding.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (e->data[i], VariantBuffer::fromVar (b)->getReadPointer()[i]);

    // A child name past the list is empty.
    juce::ReferenceCountedObjectPtr<BufferViewerEntry> lists (new BufferViewerEntry (
        "lists", bufferViewerArray ({ bufferViewerArray ({ 1, 2 }), bufferViewerArray ({ 3, 4 }) }), 1));
    BufferViewer other (lists.get(), nullptr);
    other.timerCallback();
    // The entry has one child but its value two arrays, so the second graph reads as index 1, no
    // name, 2 samples.
    EXPECT_EQ (bufferViewerGraphs (other), "0:lists[0]:2 1::2");
}

TEST (BufferViewer, ARebuildFindsTheEntryAgainAndAShrunkValueKeepsItsExtraGraphs)
{
    DevToolsHolder holder;
    auto& entries = holder.provider.entries;
    const auto three = bufferViewerArray (
        { bufferViewerArray ({ 1, 2 }), bufferViewerArray ({ 3, 4 }), bufferViewerArray ({ 5, 6 }) });
    // Another entry of plain numbers comes first, so the viewer has to find its own by name and
    // not by position.
    entries.add (new BufferViewerEntry ("other", bufferViewerArray ({ 9, 9 })));
    entries.add (new BufferViewerEntry ("data", three));

    BufferViewer viewer (entries[1].get(), &holder);
    // A viewer with a holder registers there for its notices, and is off the list again once it is
    // deleted.
    EXPECT_EQ (holder.getNumRegisteredComponents(), 1);
    viewer.timerCallback();
    EXPECT_EQ (bufferViewerGraphs (viewer), "0:data[0]:2 1:data[1]:2 2:data[2]:2");

    // Nothing changes until a rebuild is announced.
    viewer.timerCallback();
    EXPECT_FALSE (viewer.isDirty());

    // The value now holds two arrays: the first two graphs are replaced, the third stays.
    auto* nested = new BufferViewerEntry ("parent", juce::var());
    // The match now sits one level down, inside an entry with another name, so the search has to
    // go through the children too.
    nested->kids.add (new BufferViewerEntry (
        "data", bufferViewerArray ({ bufferViewerArray ({ 1, 2, 3 }), bufferViewerArray ({ 4, 5, 6, 7 }) })));
    entries.set (1, nested);
    holder.notifyComponentsRebuilt();
    EXPECT_TRUE (viewer.isDirty());
    viewer.timerCallback();
    // The new arrays have 3 and 4 samples and take places 0 and 1. Place 2 has no new data and
    // keeps its old 2 samples.
    EXPECT_EQ (bufferViewerGraphs (viewer), "0:data[0]:3 1:data[1]:4 2:data[2]:2");

    // An entry that is gone keeps the last value on screen.
    entries.remove (1);
    holder.notifyComponentsRebuilt();
    // The search found no match, so there is nothing new to plot and the tick below leaves the
    // graphs alone.
    EXPECT_FALSE (viewer.isDirty());
    viewer.timerCallback();
    EXPECT_EQ (bufferViewerGraphs (viewer), "0:data[0]:3 1:data[1]:4 2:data[2]:2");

    // Cleared, the value goes but the graphs stay.
    holder.notifyComponentsCleared();
    EXPECT_TRUE (viewer.getValue().isVoid());
    EXPECT_EQ (viewer.getDataViewer().getNumEntries(), 3);

    // A match in a later top-level object wins.
    entries.add (new BufferViewerEntry ("data", bufferViewerArray ({ 1, 2, 3, 4, 5 })));
    entries.add (new BufferViewerEntry ("data", bufferViewerArray ({ 1, 2, 3, 4, 5, 6 })));
    holder.notifyComponentsRebuilt();
    viewer.timerCallback();
    // Both new entries are named data, with 5 and 6 values, and the 6 show that the later one was
    // taken. As a single list it replaces graph 0 under the plain name, while the other two stay.
    EXPECT_EQ (bufferViewerGraphs (viewer), "0:data:6 1:data[1]:4 2:data[2]:2");
}

TEST (BufferViewer, ALookupWhileACompileHoldsTheDebugLockWaitsForTheNextTick)
{
    DevToolsHolder holder;
    holder.provider.entries.add (new BufferViewerEntry ("data", bufferViewerArray ({ 1, 2 })));
    BufferViewer viewer (holder.provider.entries[0].get(), &holder);
    viewer.timerCallback();
    ASSERT_FALSE (viewer.isDirty());

    // The entry is exchanged before the lock is taken, so the lock alone can keep the viewer from
    // seeing it.
    holder.provider.entries.set (0, new BufferViewerEntry ("data", bufferViewerArray ({ 1, 2, 3 })));

    // The compile holds the lock on its own thread (the lock lets its writer read).
    juce::WaitableEvent locked, release;
    // The thread signals once it has the lock and then keeps it until it is released, so the
    // notice below surely arrives while the lock is held. The time limits keep a failing test from
    // hanging forever.
    std::thread compile (
        [&]
        {
            const ApiProviderBase::Holder::ScopedDebugWriteLock compiling (holder);
            locked.signal();
            release.wait (20000);
        });

    ASSERT_TRUE (locked.wait (20000));
    // This must return without waiting for the lock, because the thread lets go of it only after
    // the release further down.
    holder.notifyComponentsRebuilt();
    // The search could not run, so the viewer has no new value yet and is not dirty.
    EXPECT_FALSE (viewer.isDirty());
    release.signal();
    // After the join the lock is free, so the next tick can read the entries.
    compile.join();

    viewer.timerCallback();
    // One tick makes up for the search and plots the result as well, so the viewer is clean again
    // and already shows 3 samples.
    EXPECT_FALSE (viewer.isDirty());
    EXPECT_EQ (bufferViewerGraphs (viewer), "0:data:3");
}

TEST (BufferViewer, ARebuildAnnouncedByACompilingThreadIsHandledOnTheMessageThread)
{
    DevToolsHolder holder;
    holder.provider.entries.add (new BufferViewerEntry ("data", bufferViewerArray ({ 1, 2 })));
    // The viewer is held by a pointer so that it can be deleted in the middle of the test.
    auto viewer = std::make_unique<BufferViewer> (holder.provider.entries[0].get(), &holder);
    viewer->timerCallback();

    holder.provider.entries.set (0, new BufferViewerEntry ("data", bufferViewerArray ({ 1, 2, 3, 4 })));
    std::thread compile (
        [&]
        {
            // The notice is given from inside the write lock on another thread, where the viewer
            // must not touch its graphs.
            const ApiProviderBase::Holder::ScopedDebugWriteLock dl (holder);
            holder.notifyComponentsRebuilt();
        });
    compile.join();

    // The test does not call the timer callback here: running the message loop has to be enough to
    // bring in the 4 new samples.
    ASSERT_TRUE (pumpUntil (
        [&] {
            return viewer->getDataViewer().getNumEntries() == 1 &&
                   viewer->getDataViewer().getEntry (0)->numSamples == 4;
        }));

    // A notice posted for a viewer that is gone by then does nothing.
    std::thread late ([&] { holder.notifyComponentsRebuilt(); });
    // The join comes before the viewer is deleted, so the notice is given while the viewer still
    // exists and its posted part is delivered only afterwards.
    late.join();
    viewer = nullptr;
    EXPECT_TRUE (pumpPosted());
    EXPECT_EQ (holder.getNumRegisteredComponents(), 0);
}

TEST (BufferViewer, TheResizerTakesTheCornerAndANarrowWindowsWholeWidth)
{
    juce::ReferenceCountedObjectPtr<BufferViewerEntry> entry (
        new BufferViewerEntry ("data", bufferViewerArray ({ 1 })));
    BufferViewer viewer (entry.get(), nullptr);
    EXPECT_EQ (viewer.getBounds(), juce::Rectangle<int> (0, 0, 700, 500));
    // The graphs end 20 above the lower edge, 500 - 20 = 480, which leaves a strip for the
    // resizer.
    EXPECT_EQ (viewer.getDataViewer().getBounds(), juce::Rectangle<int> (0, 0, 700, 480));

    // The index depends on the order in which the viewer adds its children: the graphs first, then
    // the resizer.
    auto* resizer = viewer.getChildComponent (1);
    ASSERT_NE (dynamic_cast<juce::ResizableCornerComponent*> (resizer), nullptr);
    EXPECT_EQ (resizer->getBounds(), juce::Rectangle<int> (680, 480, 20, 20));

    // Both sides are smaller than the resizer's usual 20, so it shrinks to the window. The height
    // left for the graphs stops at 0 instead of becoming 12 - 20 = -8.
    viewer.setSize (15, 12);
    EXPECT_EQ (resizer->getBounds(), juce::Rectangle<int> (0, 0, 15, 12));
    EXPECT_EQ (viewer.getDataViewer().getBounds(), juce::Rectangle<int> (0, 0, 15, 0));
}

TEST (BufferViewer, AWatchEntryOfNumbersOpensAViewerThatFollowsTheTablesHolder)
{
    DevToolsHolder holder;
    // The provider's array takes both entries over when they are added; the plain pointers stay
    // usable as long as the holder keeps them.
    auto* numbers = new BufferViewerEntry ("levels", bufferViewerArray ({ 0.1, 0.5 }));
    auto* text = new BufferViewerEntry ("label", "text");
    holder.provider.entries.add (numbers);
    holder.provider.entries.add (text);

    ScriptWatchTable table (&holder);
    table.setSize (400, 300);
    const auto e = mouseEventAt (table, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false, true);

    // The caller owns the component it gets, so it goes straight into a unique pointer.
    std::unique_ptr<juce::Component> popup (table.createPopupForEntry (*numbers, e));
    auto* viewer = dynamic_cast<BufferViewer*> (popup.get());
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getName(), "Graph Viewer: levels");
    // With the table's holder the viewer hears of rebuilds and can find its entry again.
    EXPECT_EQ (viewer->getHolder(), &holder);

    EXPECT_EQ (table.createPopupForEntry (*text, e), nullptr);
    EXPECT_TRUE (table.createRowMenu (true).containsAnyActiveItems());
}

namespace
{
/** A named script object, for what the JSON viewer shows of one inside a value. */
struct NamedObject final : juce::ReferenceCountedObject, DebugableObjectBase
{
    juce::Identifier getObjectTypeName() const override { return "Named"; }
    // The name and the value below are joined into the text "Knob: 0.5" that the JSON viewer is
    // expected to show.
    juce::String getDebugName() const override { return "Knob"; }
    juce::String getDebugValue() const override { return "0.5"; }
};
} // namespace

// Objects and arrays that are not all numbers open in a read-only JSON viewer of a copy in which
// buffers and script objects are texts; a plain value opens nothing.
TEST (BufferViewer, AWatchEntryOfAnObjectOrAnArrayOpensAJsonViewer)
{
    DevToolsHolder holder;
    ScriptWatchTable table (&holder);
    table.setSize (400, 300);
    const auto e = mouseEventAt (table, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false, true);

    // The buffer is kept in a var of its own, because the expected text is read from it again
    // below.
    auto buffer = juce::var (new VariantBuffer (2));
    auto* object = new juce::DynamicObject();
    object->setProperty ("label", "x");
    object->setProperty ("samples", buffer);
    object->setProperty ("knob", juce::var (new NamedObject()));

    struct NamedEntry : BufferViewerEntry
    {
        using BufferViewerEntry::BufferViewerEntry;
        // The viewer's title is built from this text, so the token "v" gives "Show Array: v".
        juce::String getTextForName() const override { return token; }
    };

    const struct
    {
        juce::var value;
        const char* title; // empty: no viewer
        // These are fragments that must occur somewhere in the document, which leaves its layout
        // and the order of properties open.
        juce::StringArray shown;
    } cases[] = {
        { juce::Array<juce::var> ({ juce::var ("a"), juce::var (2) }), "Show Array: v", { "\"a\"", "2" } },
        { juce::var (object),
          "Show Object: v",
          { "\"label\": \"x\"", VariantBuffer::fromVar (buffer)->getDebugDescription(), "Knob: 0.5" } },
        { juce::Array<juce::var>(), "", {} }, // an empty array counts as numbers: a graph
        { "text", "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        juce::ReferenceCountedObjectPtr<NamedEntry> entry (new NamedEntry ("v", c.value, 0));
        std::unique_ptr<juce::Component> popup (table.createPopupForEntry (*entry, e));
        // The cast gives null both when nothing opened and when another kind of viewer did. An
        // empty title therefore covers the plain text as well as the empty array, which opens a
        // graph.
        auto* viewer = dynamic_cast<JSONEditor*> (popup.get());

        if (juce::String (c.title).isEmpty())
        {
            EXPECT_EQ (viewer, nullptr);
            continue;
        }

        ASSERT_NE (viewer, nullptr);
        EXPECT_EQ (viewer->getName(), c.title);
        EXPECT_EQ (viewer->getBounds(), juce::Rectangle<int> (0, 0, 500, 500));
        EXPECT_TRUE (viewer->getEditor().isReadOnly());

        for (const auto& text : c.shown)
            EXPECT_TRUE (viewer->getDocument().getAllContent().contains (text)) << text;
    }
}

} // namespace vezu::test
