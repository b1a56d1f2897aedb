// The base of native objects that scripts hold as values and call methods on through fixed
// method tables (module references, files, timers, components ...).

#pragma once

#include "runtime/scripting/ApiClass.h"

#include <cstddef>

namespace vezu
{

class JavascriptProcessor;

/** The link of a script object to the script processor that created it. */
class ScriptingObject
{
public:
    /** Weak: a script object kept beyond its processor (by a view, another script, a queued job)
        finds none rather than a freed one. Built from a processor where its type is complete;
        areas below the script processors pass on a reference they were given. */
    using ProcessorReference = juce::WeakReference<JavascriptProcessor>;

    explicit ScriptingObject (ProcessorReference p) noexcept : processor (std::move (p)) {}
    explicit ScriptingObject (std::nullptr_t) noexcept {}
    virtual ~ScriptingObject() = default;

    /** Null once the processor is gone. */
    JavascriptProcessor* getScriptProcessor() const noexcept { return processor.get(); }
    const ProcessorReference& getScriptProcessorReference() const noexcept { return processor; }

private:
    ProcessorReference processor;
};

/** A script object whose members are those of a dynamic object (set and read by name) rather
    than a fixed method table. No class of the engine derives from it; a derived class names
    itself and says whether the thing it wraps is still there. */
class DynamicScriptingObject : public ScriptingObject, public juce::DynamicObject
{
public:
    explicit DynamicScriptingObject (ProcessorReference p) : ScriptingObject (std::move (p)) {}
    explicit DynamicScriptingObject (std::nullptr_t) : ScriptingObject (nullptr) {}
    ~DynamicScriptingObject() override = default;

    virtual juce::Identifier getObjectName() const = 0;
    virtual bool objectDeleted() const = 0;
    virtual bool objectExists() const = 0;

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

private:
    juce::String name;
};

class ConstScriptingObject : public ScriptingObject, public ApiClass
{
public:
    ConstScriptingObject (ProcessorReference p, int numConstants);
    ConstScriptingObject (std::nullptr_t, int numConstants) : ConstScriptingObject (ProcessorReference(), numConstants)
    {
    }
    ~ConstScriptingObject() override;

    /** The wrapped thing is gone. The base answers false: a wrapper of something that can go
        overrides both, answering one as the negation of the other. */
    virtual bool objectDeleted() const { return false; }

    /** The wrapped thing is there. */
    virtual bool objectExists() const { return false; }

    /** Remembers where a method was called from; only objects that list call sites do. The script
        object's own description calls this recordCallSite, the broadcaster's (the one override,
        and the engine's call of it) registerCallSite; the second is kept, the name its override
        and caller have used since the two were told apart. */
    virtual bool registerCallSite (const juce::Identifier& methodName, const juce::String& fileName, int charPosition);

    /** The instance name, or the type name when none was set. */
    juce::String getInstanceName() const override;
    void setName (const juce::String& newName) { instanceName = newName; }

    /** True when the wrapped object exists and is not deleted. Methods that need the wrapped
        object call it first and do nothing when it fails; nothing is reported. */
    bool checkValidObject() const;

private:
    juce::String instanceName;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ConstScriptingObject)
};

} // namespace vezu
