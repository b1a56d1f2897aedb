/*
 * Relays messages between broadcasters, keeps items that represent callers, and writes message
 * values into a module attribute. A forwarding target runs its optional transform and dispatches
 * the outcome to the destination, whose error text comes back as the result. On the receiving
 * side, a listener item lists the sources and supplies their last values as initial arguments.
 * Broadcasters, script objects and modules are held through weak references, so each use looks the
 * pointer up again and has a path for an object that has gone.
 */
#include "scripting/api/broadcasters/ScriptBroadcasterForwarding.h"

#include "scripting/processor/JavascriptProcessor.h"

#include <cstring>

namespace vezu::ScriptingObjects
{

//==============================================================================
ScriptBroadcaster::OtherBroadcasterListener::OtherBroadcasterListener (
    const juce::Array<juce::WeakReference<ScriptBroadcaster>>& s, const juce::var& metadataValue)
    : ListenerBase (metadataValue), sources (s)
{
}

juce::Array<juce::var> ScriptBroadcaster::OtherBroadcasterListener::createChildArray() const
{
    juce::Array<juce::var> children;

    // A source that has gone becomes an empty object instead of being left out, so child 2 still
    // belongs to source 2 after source 1 is deleted.
    for (const auto& s : sources)
        children.add (s.get() != nullptr ? juce::var (s.get()) : juce::var (new juce::DynamicObject()));

    return children;
}

juce::Array<juce::var> ScriptBroadcaster::OtherBroadcasterListener::getInitialArgs (int index) const
{
    // JUCE's Array returns a default element for an index out of range, here a null weak
    // reference, so such an index and a deleted source both end in the empty array below.
    if (auto* s = sources[index].get())
        return s->getLastValues();

    return {};
}

//==============================================================================
// The destination is held weakly only: two broadcasters that forward to each other would
// otherwise keep each other alive.
ScriptBroadcaster::OtherBroadcasterTarget::OtherBroadcasterTarget (ScriptBroadcaster* s, ScriptBroadcaster* d,
                                                                   const juce::var& transformFunction, bool sync,
                                                                   const juce::var& metadataValue)
    : TargetBase ({}, transformFunction, metadataValue), isSync (sync), source (s), destination (d),
      transform (s->getScriptProcessor(), s, transformFunction, s->getNumArguments())
{
    // The holder is a member, not a heap object. This extra reference keeps the count above 0 when
    // a temporary reference is released, since reaching 0 would make JUCE's counting delete it.
    transform.incRefCount();
}

juce::Result ScriptBroadcaster::OtherBroadcasterTarget::callSync (const juce::Array<juce::var>& args)
{
    auto* d = destination.get();

    if (d == nullptr)
        return juce::Result::fail ("no broadcaster");

    juce::var forwarded (args);

    if (transform.isValid())
    {
        juce::var result;
        const juce::var thisObject (source.get());
        const auto r = transform.callSync (
            juce::var::NativeFunctionArgs (thisObject, args.getRawDataPointer(), args.size()), &result);

        if (r.failed())
        {
            // A holder whose processor went is cleared by the call: forward unchanged then.
            if (transform.isValid())
                return r;
        }
        else if (result.isArray())
        {
            // Only an array replaces the message, an empty one included. For arguments [1, 2], a
            // transform returning [3] forwards [3], while one returning 3 or nothing forwards [1,
            // 2].
            forwarded = result;
        }
    }

    d->dispatchMessage (forwarded, isSync);

    const auto text = d->getLastResult();
    return text.isEmpty() ? juce::Result::ok() : juce::Result::fail (text);
}

//==============================================================================
ScriptBroadcaster::Metadata ScriptBroadcaster::ScriptCallListener::callListenerMetadata()
{
    auto m = Metadata::fromVar (juce::var(), false);
    m.colour = juce::Colour (colour);
    return m;
}

ScriptBroadcaster::ScriptCallListener::ScriptCallListener (ScriptBroadcaster* b, const juce::Identifier& name,
                                                           const juce::String& file, int position)
    : ListenerBase (callListenerMetadata(), "CallItem"), processor (b->getScriptProcessor())
{
    items.add (new ScriptCallItem (processor, name, file, position));
}

juce::Array<juce::var> ScriptBroadcaster::ScriptCallListener::createChildArray() const
{
    juce::Array<juce::var> children;

    for (auto* i : items)
        children.add (juce::var (i));

    return children;
}

int ScriptBroadcaster::ScriptCallListener::addCallSite (const juce::Identifier& name, const juce::String& file,
                                                        int position)
{
    // File and position identify a call site; the name is not compared. The return value is the
    // number of items added: 0 for a known site, 1 for a new one.
    for (auto* i : items)
        if (i->charPosition == position && i->fileName == file)
            return 0;

    items.add (new ScriptCallItem (processor, name, file, position));
    return 1;
}

//==============================================================================
ScriptBroadcaster::DebugableObjectListener::DebugableObjectListener (ScriptBroadcaster* b, DebugableObjectBase* o,
                                                                     const juce::Identifier& callbackId)
    : ListenerBase (juce::var(), "DebugableObjectItem"), object (o), name (callbackId), broadcaster (b)
{
}

juce::Array<juce::var> ScriptBroadcaster::DebugableObjectListener::createChildArray() const
{
    if (auto* o = dynamic_cast<juce::ReferenceCountedObject*> (object.get()))
        return { juce::var (o) };

    return {};
}

juce::Result ScriptBroadcaster::DebugableObjectListener::callItem (TargetBase* target)
{
    auto* b = broadcaster.get();

    if (b == nullptr)
        return juce::Result::ok();

    const auto values = b->getLastValues();

    // One unset value holds back the whole call: [1, undefined] does not reach the target. An
    // empty list passes the loop, so the target is then called without arguments.
    for (const auto& v : values)
        if (v.isVoid() || v.isUndefined())
            return juce::Result::ok();

    return target->callSync (values);
}

//==============================================================================
ScriptBroadcaster::ModuleParameterSyncer::ModuleParameterSyncer (const juce::var& metadataValue, Processor* m,
                                                                 int index)
    : TargetBase ({}, {}, metadataValue), module (m), parameterIndex (index)
{
}

float ScriptBroadcaster::ModuleParameterSyncer::sanitise (float v) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &v, sizeof (bits));
    // Bits 23 to 30 hold the exponent: 0 for zero and denormals, 255 for infinities and NaN. 1.0f
    // has 127 and passes unchanged.
    const auto exponent = (bits >> 23) & 0xffu;
    return exponent == 0 || exponent == 0xffu ? 0.0f : v;
}

juce::Result ScriptBroadcaster::ModuleParameterSyncer::callSync (const juce::Array<juce::var>& args)
{
    // With several arguments the last one counts: [5, 0.25] writes 0.25. An empty message writes
    // 0.
    const auto v = sanitise (args.isEmpty() ? 0.0f : (float) (double) args.getLast());

    if (auto* m = module.get())
        m->setAttribute (parameterIndex, v, juce::sendNotificationAsync);

    return juce::Result::ok();
}

} // namespace vezu::ScriptingObjects
