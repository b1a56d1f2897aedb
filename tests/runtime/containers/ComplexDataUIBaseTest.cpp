/*
 * Checks the parts of ComplexDataUIBase that link a data object to its surroundings: source
 * listeners, undo manager, editor look-and-feels and display position events. Small subclasses
 * record calls or count deletions, so the tests can see who was told and who was freed. Much of it
 * turns on lifetime: the notifier must cope with listeners and sources that disappear, and an
 * editor deletes just the look-and-feels handed over to it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/containers/ComplexDataUIBase.h"

using vezu::ComplexDataUIBase;

namespace
{

struct Data : ComplexDataUIBase
{
    bool fromBase64String (const juce::String&) override { return true; }
    juce::String toBase64String() const override { return {}; }
};

struct RecordingSourceListener : ComplexDataUIBase::SourceListener
{
    void onSourceChanged (ComplexDataUIBase* o, ComplexDataUIBase* n) override { calls.push_back ({ o, n }); }
    std::vector<std::pair<ComplexDataUIBase*, ComplexDataUIBase*>> calls;
};

struct Editor : juce::Component, ComplexDataUIBase::EditorBase
{
    void setComplexDataUIBase (ComplexDataUIBase*) override {}
};

// Counts its own destruction. The counter is held by reference, so it has to outlive the
// instances.
struct CountingLookAndFeel : juce::LookAndFeel_V4
{
    explicit CountingLookAndFeel (int& d) : deletions (d) {}
    ~CountingLookAndFeel() override { ++deletions; }
    int& deletions;
};

} // namespace

TEST (ComplexDataUIBase, SourceNotifierTellsLiveListenersOfReplacedSources)
{
    ComplexDataUIBase::Ptr a = new Data(), b = new Data();
    ComplexDataUIBase::SourceNotifier tracker;
    RecordingSourceListener first, second;

    tracker.addSourceListener (&first);
    // Added twice on purpose: the call counts below hold only if a listener is registered once.
    tracker.addSourceListener (&first);
    tracker.addSourceListener (&second);

    tracker.setSource (a.get());
    tracker.setSource (a.get()); // the current source: nobody is told
    ASSERT_EQ (1u, first.calls.size());
    // Listeners get the old source and then the new one; the first time there is no old one, hence
    // null.
    EXPECT_EQ (nullptr, first.calls[0].first);
    EXPECT_EQ (a.get(), first.calls[0].second);

    tracker.removeSourceListener (&second);
    {
        // Destroyed at the end of this block while still registered. The next setSource must skip
        // it, so the notifier cannot rely on plain pointers to its listeners.
        RecordingSourceListener shortLived;
        tracker.addSourceListener (&shortLived);
    } // gone without removing itself

    tracker.setSource (b.get());
    ASSERT_EQ (2u, first.calls.size());
    EXPECT_EQ (a.get(), first.calls[1].first);
    EXPECT_EQ (b.get(), first.calls[1].second);
    // Still the one call from the first source, as it was removed before b was set.
    EXPECT_EQ (1u, second.calls.size());
    EXPECT_EQ (b.get(), tracker.getCurrentSource());

    // Drops the last reference to b. The notifier does not keep its source alive, so it has to
    // report null rather than a stale pointer.
    b = nullptr;
    EXPECT_EQ (nullptr, tracker.getCurrentSource()) << "a deleted source reads as gone";
}

TEST (ComplexDataUIBase, UndoManagerOnlyWhenAskedFor)
{
    Data d;
    juce::UndoManager um;
    // Asking without a manager set gives null, so callers must expect null even when they pass
    // true.
    EXPECT_EQ (nullptr, d.getUndoManager (true));
    d.setUndoManager (&um);
    EXPECT_EQ (&um, d.getUndoManager (true));
    EXPECT_EQ (nullptr, d.getUndoManager (false));
}

TEST (ComplexDataUIBase, EditorOwnsItsSpecialLookAndFeelAndPassesItOn)
{
    // Declared outside the block, so that deletions made while the editor is destroyed can still
    // be counted and read.
    int deletions = 0;
    {
        Editor editor;
        juce::Component child;
        editor.addAndMakeVisible (child);

        auto* first = new CountingLookAndFeel (deletions);
        editor.setSpecialLookAndFeel (first, true);
        EXPECT_EQ (first, &editor.getLookAndFeel());
        // A JUCE component without a look-and-feel of its own uses its parent's, which is how the
        // child gets the editor's.
        EXPECT_EQ (first, &child.getLookAndFeel());

        editor.setSpecialLookAndFeel (first, true); // the same one: kept
        EXPECT_EQ (0, deletions);

        auto* second = new CountingLookAndFeel (deletions);
        editor.setSpecialLookAndFeel (second, true);
        EXPECT_EQ (1, deletions) << "the previous owned one is deleted";
        EXPECT_EQ (second, &child.getLookAndFeel());

        CountingLookAndFeel notOwned (deletions);
        // Using a look-and-feel that is not owned does not delete the owned one: second survives,
        // and the count stays at 1.
        editor.setSpecialLookAndFeel (&notOwned, false);
        EXPECT_EQ (&notOwned, editor.getSpecialLookAndFeel());
        EXPECT_EQ (1, deletions);
        // Puts second back before the stack object dies, so the editor never points to a dead one.
        // Passing false does not give up the earlier ownership: second is still deleted with the
        // editor, which makes three with first and notOwned.
        editor.setSpecialLookAndFeel (second, false);
        editor.removeChildComponent (&child);
    }
    EXPECT_EQ (3, deletions) << "the owned one goes with the editor, the stack one with its scope";
}

TEST (ComplexDataUIBase, DisplayPositionsGoThroughTheEmbeddedUpdater)
{
    using EventType = vezu::ComplexDataUIUpdaterBase::EventType;

    struct Listener : vezu::ComplexDataUIUpdaterBase::EventListener
    {
        void onComplexDataEvent (EventType t, juce::var v) override
        {
            type = t;
            value = (float) v;
        }
        // Start values that the events below do not send, so a missing call cannot look like a
        // delivered one.
        EventType type = EventType::Idle;
        float value = -1.0f;
    };

    Data d;
    Listener l;
    d.getUpdater().addEventListener (&l);

    // A synchronous send reaches the listener before the call returns, so the result can be
    // checked at once.
    d.sendDisplayPositionMessage (0.25f, juce::sendNotificationSync, true);
    EXPECT_EQ (EventType::DisplayPosition, l.type);
    EXPECT_EQ (0.25f, l.value);

    d.setDisplayPosition (0.75f); // asynchronous: stored now, delivered on a later tick
    EXPECT_EQ (0.75f, d.getUpdater().getLastDisplayPosition());
    // No message loop runs in between, so the listener still has the value of the synchronous
    // send.
    EXPECT_EQ (0.25f, l.value);

    // The listener is destroyed before d, as it was declared later, so it is taken out first.
    d.getUpdater().removeEventListener (&l);
}

namespace
{
// Not related to LookAndFeel. The virtual destructor makes it polymorphic, which a dynamic_cast
// from a look-and-feel to this interface needs.
struct DrawingMethods
{
    virtual ~DrawingMethods() = default;
};

struct DrawingLookAndFeel : juce::LookAndFeel_V4, DrawingMethods
{
};
} // namespace

TEST (ComplexDataUIBase, AnEditorFindsADrawingInterfaceInItsSpecialLookAndFeelThenInItsComponents)
{
    // Declared before the components and so destroyed after them; JUCE expects a look-and-feel to
    // outlive its use.
    DrawingLookAndFeel parentLaf, specialLaf;
    juce::Component parent;
    Editor editor;
    parent.addChildComponent (editor);

    EXPECT_EQ (editor.getSpecialLookAndFeel<DrawingMethods> (&editor), nullptr) << "the default offers none";
    EXPECT_EQ (editor.getSpecialLookAndFeel<DrawingMethods> (nullptr), nullptr) << "no component";

    parent.setLookAndFeel (&parentLaf);
    EXPECT_EQ (editor.getSpecialLookAndFeel<DrawingMethods> (&editor), static_cast<DrawingMethods*> (&parentLaf))
        << "a parent's look-and-feel";

    editor.setSpecialLookAndFeel (&specialLaf, false);
    EXPECT_EQ (editor.getSpecialLookAndFeel<DrawingMethods> (nullptr), static_cast<DrawingMethods*> (&specialLaf))
        << "the special one first, with or without a component";

    // Both look-and-feels are detached before the objects go out of scope, and null is the way to
    // clear the special one.
    editor.setSpecialLookAndFeel (nullptr, false);
    parent.setLookAndFeel (nullptr);
    parent.removeChildComponent (&editor);
}
