// The base of native objects that scripts hold as values and call methods on through fixed
// method tables (module references, files, timers, components ...).

#pragma once

#include "runtime/scripting/ApiClass.h"

namespace vezu
{

class JavascriptProcessor;

/** The link of a script object to the script processor that created it. */
class ScriptingObject
{
public:
    explicit ScriptingObject (JavascriptProcessor* p) noexcept : processor (p) {}
    virtual ~ScriptingObject() = default;

    JavascriptProcessor* getScriptProcessor() const noexcept { return processor; }

private:
    JavascriptProcessor* processor;
};

/** A script object whose members are those of a dynamic object (set and read by name) rather
    than a fixed method table. No class of the engine derives from it; a derived class names
    itself and says whether the thing it wraps is still there. */
class DynamicScriptingObject : public ScriptingObject, public juce::DynamicObject
{
public:
    explicit DynamicScriptingObject (JavascriptProcessor* p) : ScriptingObject (p) {}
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
    ConstScriptingObject (JavascriptProcessor* p, int numConstants);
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
