// Node settings that are not parameters (a container's orientation, a block size, a mode
// text): one "Property" child of the node's "Properties" tree each, created with its default
// when missing. The typed forms keep a copy of the stored "Value" that follows the tree (undo,
// editors, scripts) and call their node back when it changes.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace radedodade
{

class NodeBase;

class NodeProperty
{
public:
    NodeProperty (const juce::Identifier& id, const juce::var& defaultValue);
    virtual ~NodeProperty();

    /** Binds the property to the node's tree (creating the "Property" child with the default
        when it is missing) and starts following it. Message or scripting thread. */
    bool initialise (NodeBase* node);

    juce::String getIdText() const { return idText; }
    juce::ValueTree getPropertyTree() const { return propertyTree; }

    /** The stored "Value" as a juce::Value, with the undo manager, for property editors. */
    juce::Value asJuceValue();

protected:
    virtual void postInit (NodeBase* node) = 0;

    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree propertyTree;
    juce::String idText;
    juce::Identifier id;
    juce::var defaultValue;
};

template <typename T> class NodePropertyT : public NodeProperty
{
public:
    using ChangeCallback = std::function<void (const juce::Identifier&, const juce::var&)>;

    NodePropertyT (const juce::Identifier& id, T defaultValue) : NodeProperty (id, defaultValue), value (defaultValue)
    {
    }

    ~NodePropertyT() override
    {
        propertyTree.removeListener (&listener);
        changeCallback = {};
    }

    /** Called with "Value" and the new value on every change of the tree's "Value" that did
        not come from this property's own setValue. */
    void setAdditionalCallback (ChangeCallback f) { changeCallback = std::move (f); }

    /** Writes "Value" without telling this property's own listener, then stores the copy; an
        unbound property only stores the copy. */
    void setValue (T newValue, juce::UndoManager* um)
    {
        if (propertyTree.isValid())
            propertyTree.setPropertyExcludingListener (&listener, juce::Identifier ("Value"), newValue, um);

        value = newValue;
    }

    T getValue() const { return value; }

private:
    // Every change counts, also one back to a value seen before (an undo of this property's
    // own setValue, which the listener did not hear), so no last-value filter is used here.
    struct ValueListener : public juce::ValueTree::Listener
    {
        explicit ValueListener (NodePropertyT& o) : owner (o) {}

        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& i) override
        {
            if (t == owner.propertyTree && i == juce::Identifier ("Value"))
                owner.update (i, t[i]);
        }

        NodePropertyT& owner;
    };

    void postInit (NodeBase*) override
    {
        propertyTree.removeListener (&listener);
        propertyTree.addListener (&listener);

        // The stored value at once, so the copy is the stored value from here on.
        update (juce::Identifier ("Value"), propertyTree[juce::Identifier ("Value")]);
    }

    void update (const juce::Identifier& i, const juce::var& v)
    {
        value = fromVar (v);

        if (changeCallback)
            changeCallback (i, v);
    }

    static T fromVar (const juce::var& v)
    {
        if constexpr (std::is_same_v<T, juce::String>)
            return v.toString();
        else
            return static_cast<T> (v);
    }

    ChangeCallback changeCallback;
    T value;
    ValueListener listener{ *this };
};

} // namespace radedodade
