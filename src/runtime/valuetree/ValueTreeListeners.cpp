#include "runtime/valuetree/ValueTreeListeners.h"

namespace vezu::valuetree
{

static const juce::Identifier coallescatedId ("Coallescated");

//==============================================================================
PropertyListener::~PropertyListener()
{
    clear();
}

void PropertyListener::clear()
{
    cancelPendingUpdate();
    tree.removeListener (this);
    tree = {};
    ids.clear();
    callback = {};
    mode = AsyncMode::Unregistered;

    const juce::ScopedLock sl (pendingLock);
    pending.clear();
}

void PropertyListener::setCallback (juce::ValueTree newTree, const juce::Array<juce::Identifier>& newIds,
                                    AsyncMode newMode, Callback f)
{
    clear();

    tree = newTree;
    ids = newIds;
    mode = newMode;
    callback = std::move (f);
    tree.addListener (this);

    sendMessageForAllProperties();
}

void PropertyListener::sendMessageForAllProperties()
{
    for (const auto& id : ids)
        report (id);
}

void PropertyListener::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // Listeners of a tree hear the changes of every tree below it too.
    if (changed == tree && ids.contains (id))
        report (id);
}

void PropertyListener::report (const juce::Identifier& id)
{
    if (!callback)
        return;

    switch (mode)
    {
    case AsyncMode::Synchronously:
        callback (id, tree[id]);
        break;
    case AsyncMode::Asynchronously:
    case AsyncMode::Coallescated:
    {
        const juce::ScopedLock sl (pendingLock);
        pending.addIfNotAlreadyThere (id);
        triggerAsyncUpdate();
        break;
    }
    case AsyncMode::Unregistered:
        break;
    }
}

void PropertyListener::handleAsyncUpdate()
{
    juce::Array<juce::Identifier> toSend;

    {
        const juce::ScopedLock sl (pendingLock);
        toSend.swapWith (pending);
    }

    if (!callback || toSend.isEmpty())
        return;

    if (mode == AsyncMode::Coallescated)
    {
        callback (coallescatedId, {});
        return;
    }

    // In the order of the watched list, with the values the tree holds now.
    for (const auto& id : ids)
        if (toSend.contains (id))
            callback (id, tree[id]);
}

//==============================================================================
ChildListener::~ChildListener()
{
    clear();
}

void ChildListener::clear()
{
    cancelPendingUpdate();
    parent.removeListener (this);
    parent = {};
    callback = {};
    mode = AsyncMode::Unregistered;

    const juce::ScopedLock sl (pendingLock);
    pending.clear();
}

void ChildListener::setCallback (juce::ValueTree parentTree, AsyncMode newMode, Callback f)
{
    clear();

    parent = parentTree;
    mode = newMode;
    callback = std::move (f);
    parent.addListener (this);

    for (auto child : parent)
        report (child, true);
}

void ChildListener::valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& child)
{
    if (p == parent)
        report (child, true);
}

void ChildListener::valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& child, int)
{
    if (p == parent)
        report (child, false);
}

void ChildListener::report (juce::ValueTree child, bool wasAdded)
{
    if (!callback)
        return;

    if (mode == AsyncMode::Synchronously)
    {
        callback (child, wasAdded);
        return;
    }

    if (mode == AsyncMode::Unregistered)
        return;

    const juce::ScopedLock sl (pendingLock);
    pending.emplace_back (child, wasAdded);
    triggerAsyncUpdate();
}

void ChildListener::handleAsyncUpdate()
{
    std::vector<std::pair<juce::ValueTree, bool>> toSend;

    {
        const juce::ScopedLock sl (pendingLock);
        toSend.swap (pending);
    }

    for (auto& [child, added] : toSend)
        if (callback)
            callback (child, added);
}

//==============================================================================
RemoveListener::~RemoveListener()
{
    clear();
}

void RemoveListener::clear()
{
    cancelPendingUpdate();
    tree.removeListener (this);
    tree = {};
    callback = {};
    mode = AsyncMode::Unregistered;
}

void RemoveListener::setCallback (juce::ValueTree newTree, Callback f, AsyncMode newMode)
{
    clear();
    tree = newTree;
    callback = std::move (f);
    mode = newMode;
    tree.addListener (this);
}

void RemoveListener::valueTreeParentChanged (juce::ValueTree& changed)
{
    // Trees below ours report their parent changes to us as well.
    if (changed != tree || tree.getParent().isValid() || !callback)
        return;

    if (mode == AsyncMode::Synchronously)
        callback (tree);
    else if (mode != AsyncMode::Unregistered)
        triggerAsyncUpdate();
}

void RemoveListener::handleAsyncUpdate()
{
    if (callback && !tree.getParent().isValid())
        callback (tree);
}

//==============================================================================
namespace Helpers
{

bool forEach (const juce::ValueTree& tree, const std::function<bool (juce::ValueTree&)>& f)
{
    auto t = tree;

    if (f (t))
        return true;

    for (auto child : tree)
        if (forEach (child, f))
            return true;

    return false;
}

juce::var toJSON (const juce::ValueTree& tree)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto id = tree.getPropertyName (i);
        object->setProperty (id, tree[id]);
    }

    if (tree.getNumChildren() == 0)
        return result;

    bool oneType = true;

    for (auto child : tree)
        oneType &= child.getType() == tree.getChild (0).getType();

    juce::Array<juce::var> children;

    for (auto child : tree)
    {
        if (child.getNumProperties() == 0 && child.getNumChildren() == 0)
            continue;

        if (oneType)
            children.add (toJSON (child));
        else
            object->setProperty (child.getType(), toJSON (child));
    }

    if (oneType)
    {
        object->setProperty ("ChildId", tree.getChild (0).getType().toString());
        object->setProperty ("Children", children);
    }

    return result;
}

} // namespace Helpers

} // namespace vezu::valuetree
