#include "engine/scripting/ScriptComponentEditBroadcaster.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
struct FakeComponent : public juce::ReferenceCountedObject, public EditableScriptComponent
{
    using Ptr = juce::ReferenceCountedObjectPtr<FakeComponent>;

    explicit FakeComponent (FakeComponent* p = nullptr, bool slider = false) : parent (p), slider (slider) {}

    juce::ReferenceCountedObject* getComponentObject() override { return this; }
    EditableScriptComponent* getParentScriptComponent() override { return parent; }
    Processor* getOwningProcessor() override { return nullptr; }
    juce::var getPropertyValue (const juce::Identifier& id) const override { return properties[id]; }

    // The notification argument is ignored and the value is stored at once, so a test can read it
    // directly after the call.
    void setPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, int) override
    {
        properties.set (id, v);
    }

    void setComponentValue (const juce::var& v) override { value = v; }
    void clearControlCallback() override { callbackCleared = true; }
    // Stored under a key of its own, so a test can tell which value of a list reached which
    // component.
    void updatePropertiesFromValue (const juce::var& v, juce::UndoManager*) override { properties.set ("applied", v); }
    bool isSlider() const override { return slider; }

    // Not owning: a child does not keep its parent alive, so the test holds the parent in a Ptr as
    // well.
    FakeComponent* parent;
    bool slider;
    juce::NamedValueSet properties;
    juce::var value;
    bool callbackCleared = false;
};

struct ScriptComponentEditBroadcasterCountingListener : public ScriptComponentEditListener
{
    ScriptComponentEditBroadcasterCountingListener() : ScriptComponentEditListener (nullptr) {}
    void scriptComponentSelectionChanged() override { ++selectionChanges; }
    void scriptComponentPropertyChanged (EditableScriptComponent*, const juce::Identifier&, const juce::var&) override
    {
        ++propertyChanges;
    }

    int selectionChanges = 0, propertyChanges = 0;
};
} // namespace

TEST (ScriptComponentEditBroadcaster, ParentsCoverTheirChildrenAndTheSameListNotifiesOnce)
{
    ScriptComponentEditBroadcaster b;
    ScriptComponentEditBroadcasterCountingListener listener;
    b.addScriptComponentEditListener (&listener);

    FakeComponent::Ptr parent (new FakeComponent()), child1 (new FakeComponent (parent.get())),
        child2 (new FakeComponent (parent.get()));

    b.addToSelection (child1.get());
    b.addToSelection (child2.get());
    EXPECT_EQ (b.getNumSelected(), 2);

    // The parent takes the place of both children, so the count falls from 2 to 1.
    b.addToSelection (parent.get());
    EXPECT_EQ (b.getNumSelected(), 1);
    EXPECT_EQ (b.getSelected (0), parent.get());

    // A child of a selected parent is already covered, so adding it changes nothing.
    b.addToSelection (child1.get());
    EXPECT_EQ (b.getNumSelected(), 1);

    const juce::Array<EditableScriptComponent*> list{ child1.get(), child2.get() };
    // The calls above may have notified already, so only the difference counts: the first
    // setSelection adds one, the second finds the same list and adds none.
    const auto before = listener.selectionChanges;
    b.setSelection (list);
    b.setSelection (list);
    EXPECT_EQ (listener.selectionChanges, before + 1);

    b.clearSelection (true);
    EXPECT_EQ (b.getNumSelected(), 0);
    b.removeScriptComponentEditListener (&listener);
}

TEST (ScriptComponentEditBroadcaster, ADeletedListenerIsDroppedAtTheNextNotification)
{
    ScriptComponentEditBroadcaster b;
    auto listener = std::make_unique<ScriptComponentEditBroadcasterCountingListener>();
    b.addScriptComponentEditListener (listener.get());
    // Deleted without being removed, so the broadcaster still has an entry for it, which the next
    // message must drop instead of calling.
    listener = nullptr;

    b.sendSelectionChangeMessage();
    EXPECT_EQ (b.getNumListeners(), 0);
}

TEST (ScriptComponentEditBroadcaster, LinkingAParameterSetsTheComponentAndClearsThePendingTarget)
{
    // A skew of 1 is linear and needs no middle position; a skew of 2 does.
    for (auto [skew, expectsMiddle] : { std::pair (1.0, false), std::pair (2.0, true) })
    {
        ScriptComponentEditBroadcaster b;
        FakeComponent::Ptr slider (new FakeComponent (nullptr, true));
        b.setPendingLinkTarget (slider.get());

        ScriptComponentEditBroadcaster::ParameterDescription d;
        d.processorId = "Network";
        d.parameterId = "Gain";
        d.displayName = "Gain";
        d.minimum = 0.0;
        d.maximum = 10.0;
        d.skew = skew;
        d.value = 3.0;
        b.linkPendingComponentToParameter (d);

        EXPECT_TRUE (slider->callbackCleared);
        EXPECT_EQ (slider->properties["processorId"], juce::var ("Network"));
        EXPECT_EQ (slider->properties["text"], juce::var ("Gain"));
        EXPECT_EQ ((double) slider->value, 3.0);
        EXPECT_EQ (slider->properties.contains ("middlePosition"), expectsMiddle);

        if (expectsMiddle)
        {
            // The middle of a skewed range is minimum + length * 0.5^(1 / skew), here 0 + 10 *
            // 0.5^(1/2), about 7.07.
            EXPECT_NEAR ((double) slider->properties["middlePosition"], 10.0 * std::sqrt (0.5), 1e-9);
        }

        EXPECT_EQ (b.getPendingLinkTarget(), nullptr);
    }
}

TEST (ScriptComponentEditBroadcaster, PropertyEditsUndoAndValuesApplyInSelectionOrder)
{
    ScriptComponentEditBroadcaster b;
    FakeComponent::Ptr a (new FakeComponent()), c (new FakeComponent());
    // Different start values show that undo gives each component its own value back, not a common
    // one.
    a->properties.set ("x", 1);
    c->properties.set ("x", 2);

    ASSERT_TRUE (b.setPropertiesUndoable ({ a.get(), c.get() }, "x", 5, false));
    EXPECT_EQ ((int) a->properties["x"], 5);
    EXPECT_EQ ((int) c->properties["x"], 5);

    // One undo restores both components, so the edit of the whole list is a single step.
    b.getUndoManager().undo();
    EXPECT_EQ ((int) a->properties["x"], 1);
    EXPECT_EQ ((int) c->properties["x"], 2);

    // One null entry is enough for the call to report failure.
    EXPECT_FALSE (b.setPropertiesUndoable ({ a.get(), nullptr }, "x", 7, false));

    // The reverse of the order of creation, so the values can only follow the selection: c gets
    // "first", a gets "second".
    b.setSelection (juce::Array<EditableScriptComponent*>{ c.get(), a.get() });
    b.applyValuesToSelection (juce::Array<juce::var>{ "first", "second" });
    EXPECT_EQ (c->properties["applied"], juce::var ("first"));
    EXPECT_EQ (a->properties["applied"], juce::var ("second"));

    // A value that is no array is ignored, and c keeps what it had.
    b.applyValuesToSelection ("not an array");
    EXPECT_EQ (c->properties["applied"], juce::var ("first"));
}

TEST (ScriptComponentEditBroadcaster, ARebuiltContentDropsTheSelectionAndRefreshesItsViews)
{
    ScriptComponentEditBroadcaster b;
    ScriptComponentEditBroadcasterCountingListener listener;
    b.addScriptComponentEditListener (&listener);

    FakeComponent::Ptr a (new FakeComponent());
    b.addToSelection (a.get());
    const auto before = listener.selectionChanges;

    b.dropSelectionAndRefresh (nullptr);
    EXPECT_EQ (b.getNumSelected(), 0);
    // The one reference left is the local Ptr; a selection still holding the component would make
    // it 2.
    EXPECT_EQ (a->getReferenceCount(), 1) << "the selection let go of the component";
    EXPECT_EQ (listener.selectionChanges, before + 1);

    b.removeScriptComponentEditListener (&listener);
}

} // namespace vezu::test
