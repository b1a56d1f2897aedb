/*
 * Holds components that a script describes as data instead of creating them one by one. setData
 * turns the description into a dyncomp::Data, announces it through the broadcaster and returns a
 * reference to the resulting tree node; setValueCallback then listens to the value tree of that
 * same data. Script code reaches single nodes through ChildReference objects, which are shared per
 * node and invalidated when new data arrives. Data therefore has to be set before the callback,
 * and the callback has to be set again after each setData.
 */
#include "scripting/content/ScriptDynamicContainer.h"

#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu::ScriptingApi
{

using namespace ScriptControlHelpers;
using Container = Content::ScriptDynamicContainer;

namespace
{
// getObject gives null for numbers, strings and other values without an object, and the cast then
// yields null too, so any value may be passed in.
bool isCallable (const juce::var& v)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (v.getObject()) != nullptr;
}
} // namespace

Container::ScriptDynamicContainer (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptDynamicContainer", n, properties)
{
    setDefaultValue (width, 200);
    setDefaultValue (height, 100);
    collectDeactivatedProperties();

    setMethod ("setData", [this] (const Args& a) { return setData (arg (a, 0)); });
    setMethod ("setValueCallback",
               [this] (const Args& a)
               {
                   setValueCallback (arg (a, 0));
                   return juce::var::undefined();
               });
}

Container::~ScriptDynamicContainer()
{
    childReferences.clear();
    data = nullptr;
    masterReference.clear();
    // The listener's function reads valueCallback, so listening ends before the callback is
    // destroyed.
    valueListener.stopListening();
    valueCallback = nullptr;
}

void Container::collectDeactivatedProperties()
{
    // Starts from an empty list, so a repeated call builds the same set again.
    clearDeactivatedIds();
    ScriptComponent::collectDeactivatedProperties();

    for (const auto index : { (int) macroControl, (int) isPluginParameter, (int) min, (int) max, (int) defaultValue,
                              (int) pluginParameterName, (int) text, (int) tooltip, (int) processorId,
                              (int) parameterId, (int) isMetaParameter, (int) linkedTo, (int) automationID,
                              (int) deferControlCallback, (int) pluginParameterGroup, (int) saveInPreset })
        addDeactivatedId (getBaseId (index));
}

JavascriptProcessor* Container::getProcessor() const
{
    auto* host = getContent().getScriptProcessor();
    return host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
}

MainController* Container::getMainController() const
{
    auto* host = getContent().getScriptProcessor();
    return host != nullptr ? host->getMainControllerOfContent() : nullptr;
}

juce::var Container::setData (const juce::var& description)
{
    // The callback belongs to the data it was set for: nothing of the old data reaches it once
    // that data is dropped, not even the removals below.
    valueListener.stopListening();

    // A script may still hold these reference-counted objects after the array lets go of them, so
    // each one is marked invalid before the array is cleared.
    for (auto* r : childReferences)
        r->invalidate();

    childReferences.clear();

    auto list = description;
    // A single description is treated as a list of one, and the result is unwrapped again below.
    // For one object the script gets the reference to that component; for an array it gets the
    // root whose children are the components.
    const bool wrapped = !list.isArray();

    if (wrapped)
        list = juce::Array<juce::var>{ description };

    // The area starts at 0, 0 because it is relative to this container, and it takes the size the
    // properties have at the time of this call.
    const juce::Rectangle<int> bounds (0, 0, (int) getPropertyValue (getBaseId (width)),
                                       (int) getPropertyValue (getBaseId (height)));

    data = new dyncomp::Data (getMainController(), list, bounds);

    auto result = data->getTree (false);

    // A description that produced no child gives an invalid tree instead of reading a child that
    // is not there.
    if (wrapped)
        result = result.getNumChildren() > 0 ? result.getChild (0) : juce::ValueTree();

    // Sent asynchronously: setData returns to the script without waiting for the listeners to
    // handle the new data.
    dataBroadcaster.sendMessage (juce::sendNotificationAsync, data);
    return juce::var (getOrCreateChildReference (result).get());
}

void Container::setValueCallback (const juce::var& f)
{
    // Without earlier data there is no tree to listen to, so the call is ignored, as it is for a
    // value that cannot be called. A callback already set then stays in place.
    if (data == nullptr || !isCallable (f))
        return;

    // The 2 is the number of arguments, id and value, and must match the array passed to
    // callWithArgs below.
    valueCallback = std::make_unique<WeakCallbackHolder> (getProcessor(), nullptr, f, 2);
    valueCallback->setThisObject (this);
    valueCallback->incRefCount();
    valueCallback->addAsSource (this, "valueCallback");
    valueCallback->setHighPriority (true);

    // Two components may hold the same value: each id keeps its own last value.
    valueListener.keepLastValuePerProperty (true);
    valueListener.setCallback (data->getTree (true),
                               [this] (const juce::Identifier& id, const juce::var& v)
                               {
                                   // Checked on each change, because the holder is weak and the
                                   // script function may be gone by the time a value arrives.
                                   if (valueCallback == nullptr || !valueCallback->isValid())
                                       return;

                                   const juce::var args[] = { id.toString(), v };
                                   valueCallback->callWithArgs (args, 2);
                               });
}

// The search starts at the parent, so a component that is itself a NodeView yields the node around
// it. Without an enclosing node, or for null, the container itself is returned.
juce::var Container::getReferenceForComponent (juce::Component* onScreen)
{
    for (auto* c = onScreen != nullptr ? onScreen->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
        if (auto* view = dynamic_cast<dyncomp::NodeView*> (c))
            return juce::var (getOrCreateChildReference (view->getNode()).get());

    return getThisAsVar();
}

Container::ChildReference::Ptr Container::getOrCreateChildReference (const juce::ValueTree& tree)
{
    // Drops invalid references first; the index advances only when nothing was removed, since the
    // next element moves into the freed place.
    for (int i = 0; i < childReferences.size();)
    {
        if (!childReferences.getUnchecked (i)->isValid())
            childReferences.remove (i);
        else
            ++i;
    }

    for (auto* r : childReferences)
        if (r->getTree() == tree)
            return r;

    ChildReference::Ptr r (new ChildReference (*this, data, tree));
    childReferences.add (r.get());
    return r;
}

} // namespace vezu::ScriptingApi
