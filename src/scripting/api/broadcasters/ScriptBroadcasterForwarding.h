// Forwarding between broadcasters, the records of who calls a broadcaster (script call sites
// and script objects that use it as their callback) and the module parameter syncer.
#pragma once

#include "processors/core/Processor.h"
#include "scripting/api/broadcasters/ScriptBroadcaster.h"

namespace vezu::ScriptingObjects
{

/** The receiving end of forwarding: records the broadcasters it hears. The messages come
    through the OtherBroadcasterTarget that the attach installs in each of them. */
class ScriptBroadcaster::OtherBroadcasterListener final : public ListenerBase
{
public:
    OtherBroadcasterListener (const juce::Array<juce::WeakReference<ScriptBroadcaster>>& sources,
                              const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "BroadcasterSource"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override { return sources.size(); }
    juce::Array<juce::var> getInitialArgs (int index) const override;
    juce::Result callItem (TargetBase*) override { return juce::Result::ok(); }

private:
    const juce::Array<juce::WeakReference<ScriptBroadcaster>> sources;
};

/** Lives in the broadcaster that is heard and hands its messages, optionally transformed, to
    the listening one. */
class ScriptBroadcaster::OtherBroadcasterTarget final : public TargetBase
{
public:
    /** isSync: the listening broadcaster delivers during the forwarding call. */
    OtherBroadcasterTarget (ScriptBroadcaster* source, ScriptBroadcaster* destination,
                            const juce::var& transformFunction, bool isSync, const juce::var& metadataValue);

    juce::Identifier getItemId() const override { return "Other Broadcaster"; }
    juce::Result callSync (const juce::Array<juce::var>& args) override;

private:
    const bool isSync;
    juce::WeakReference<ScriptBroadcaster> source, destination;
    WeakCallbackHolder transform;
};

//==============================================================================
/** The places in the script that send through the broadcaster. Sends nothing. */
class ScriptBroadcaster::ScriptCallListener final : public ListenerBase
{
public:
    class ScriptCallItem final : public juce::ReferenceCountedObject
    {
    public:
        ScriptCallItem (JavascriptProcessor* p, const juce::Identifier& n, const juce::String& file, int position)
            : processor (p), name (n.toString()), fileName (file), charPosition (position)
        {
        }

        std::atomic<bool> active{ false };
        std::atomic<int> callCount{ 0 };
        JavascriptProcessor* const processor;
        const juce::String name, fileName;
        const int charPosition;
    };

    ScriptCallListener (ScriptBroadcaster* b, const juce::Identifier& name, const juce::String& file, int position);

    juce::Identifier getItemId() const override { return "ScriptFunctionCalls"; }
    juce::Array<juce::var> createChildArray() const override;
    juce::Result callItem (TargetBase*) override { return juce::Result::ok(); }
    int addCallSite (const juce::Identifier& name, const juce::String& file, int position) override;

    int getNumCallItems() const { return items.size(); }

    static constexpr juce::uint32 colour = 0xFFC65638;

private:
    static Metadata callListenerMetadata();

    JavascriptProcessor* const processor;
    juce::ReferenceCountedArray<ScriptCallItem> items;
};

/** A script object that calls the broadcaster as its callback, under that callback's name. */
class ScriptBroadcaster::DebugableObjectListener final : public ListenerBase
{
public:
    DebugableObjectListener (ScriptBroadcaster* b, DebugableObjectBase* object, const juce::Identifier& callbackId);

    juce::Identifier getItemId() const override { return name; }
    juce::Array<juce::var> createChildArray() const override;

    /** The broadcaster's current values, unless one of them is void or undefined. */
    juce::Result callItem (TargetBase* target) override;

    bool refersTo (const DebugableObjectBase* o, const juce::Identifier& id) const
    {
        return object.get() == o && name == id;
    }

private:
    juce::WeakReference<DebugableObjectBase> object;
    const juce::Identifier name;
    juce::WeakReference<ScriptBroadcaster> broadcaster;
};

//==============================================================================
/** Writes the last value of every message into one module attribute. */
class ScriptBroadcaster::ModuleParameterSyncer final : public TargetBase
{
public:
    ModuleParameterSyncer (const juce::var& metadataValue, Processor* module, int parameterIndex);

    juce::Identifier getItemId() const override { return "ModuleParameterSyncer"; }
    juce::Array<juce::var> createChildArray() const override { return {}; }

    /** Zero, denormal, infinite and NaN values become 0. */
    juce::Result callSync (const juce::Array<juce::var>& args) override;

    static float sanitise (float v) noexcept;

private:
    juce::WeakReference<Processor> module;
    const int parameterIndex;
};

} // namespace vezu::ScriptingObjects
