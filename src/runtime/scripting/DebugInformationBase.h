// Entries of the development tools' trees (watch table, object inspector, completion): the
// base with the defaults every entry kind inherits, and the kinds that wrap a debuggable
// object or hold plain texts. The script engine's own kinds build on these in the scripting area.

#pragma once

#include "runtime/scripting/DebugableObjectBase.h"

#include <functional>
#include <memory>

namespace vezu
{

class DebugInformationBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DebugInformationBase>;
    using Location = DebugableObjectBase::Location;

    ~DebugInformationBase() override;

    /** Forwards to the value object's popup handling; nothing without one. The watch table's
        own description names it doubleClicked; the script glue's summary of the entries calls
        it doubleClickCallback. The component selection it describes is the table's
        (ScriptWatchTable::doubleClickEntry). */
    virtual void doubleClicked (const juce::MouseEvent& e, juce::Component* c);

    /** The value object's popup (told the code token first); null without a value object. */
    virtual juce::Component* createPopupComponent (const juce::MouseEvent& e, juce::Component* c);

    /** The object's type number, 0 without an object. */
    virtual int getType() const;

    /** The object's child count, where -1 counts as 0; 0 without an object. */
    virtual int getNumChildElements() const;
    virtual Ptr getChildElement (int index);

    /** The object's debug name; "undefined" without an object. */
    virtual juce::String getTextForName() const;
    virtual juce::String getCategory() const;
    virtual Location getLocation() const;

    /** "unknown" by default. */
    virtual juce::String getTextForType() const { return "unknown"; }

    /** The object's data type; "undefined" without an object. */
    virtual juce::String getTextForDataType() const;

    /** The object's value text; "empty" without an object. */
    virtual juce::String getTextForValue() const;

    virtual bool isWatchable() const;
    virtual bool isAutocompleteable() const;

    /** The text completion inserts and views find the entry again by; empty by default. */
    virtual juce::String getCodeToken() const { return {}; }
    virtual juce::String getExtraText() const { return {}; }
    virtual juce::AttributedString getDescription() const;

    /** The object the entry stands for (type names, children, lookup by object). */
    virtual DebugableObjectBase* getObject() const { return nullptr; }

    /** The object whose popup and children the entry shows; may be made on request. */
    virtual DebugableObjectBase* getValueObject() { return nullptr; }

    virtual juce::var getVariantCopy() const { return juce::var::undefined(); }

    /** Calls f on this entry, then depth-first on the children (the count is asked again after
        every child); true as soon as f gives true. */
    bool visitRecursive (const std::function<bool (DebugInformationBase&)>& f);

    /** An attributed text of one plain text at height 13, left-justified and wrapping by word. */
    static juce::AttributedString createSimpleDescription (const juce::String& text);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DebugInformationBase)
};

/** Wraps a debuggable object without owning it; type -1 takes the object's type number. */
class ObjectDebugInformation : public DebugInformationBase
{
public:
    explicit ObjectDebugInformation (DebugableObjectBase* object, int type = -1);

    /** The own type when 0 or more, else the object's; 0 once the object is gone. */
    int getType() const override;

    /** The object's instance name; empty once the object is gone. */
    juce::String getCodeToken() const override;

    DebugableObjectBase* getObject() const override { return object.get(); }
    DebugableObjectBase* getValueObject() override { return object.get(); }

protected:
    const int type;

private:
    juce::WeakReference<DebugableObjectBase> object;
};

/** An object entry that reports a given name instead of the object's. */
class ObjectDebugInformationWithCustomName : public ObjectDebugInformation
{
public:
    ObjectDebugInformationWithCustomName (DebugableObjectBase* object, int type, const juce::String& customName);

    juce::String getTextForName() const override { return customName; }

private:
    juce::String customName;
};

/** An entry whose answers are plain members set by its creator (API constants, for example). */
class SettableDebugInfo : public DebugInformationBase
{
public:
    int getType() const override { return type; }
    juce::String getTextForName() const override { return name; }
    juce::String getCategory() const override { return category; }
    juce::String getTextForType() const override { return typeText; }
    juce::String getTextForDataType() const override { return dataType; }
    juce::String getTextForValue() const override { return value; }
    bool isWatchable() const override { return watchable; }
    bool isAutocompleteable() const override { return autocompleteable; }
    juce::String getCodeToken() const override { return codeToInsert; }
    juce::AttributedString getDescription() const override { return description; }

    int type = 0;
    juce::String name, dataType, typeText, value, codeToInsert, category;
    juce::AttributedString description;
    bool watchable = true;
    bool autocompleteable = true;
};

/** A hand-described object that no script value holds; its holder entry owns it. */
class ManualDebugObject : public DebugableObjectBase
{
public:
    class Holder;

    /** A new holder entry that owns a new ManualGraphicsObject (the "g" of paint routines). */
    static juce::ReferenceCountedObjectPtr<Holder> createGraphicsEntry();
};

class ManualDebugObject::Holder : public ObjectDebugInformation
{
public:
    explicit Holder (std::unique_ptr<DebugableObjectBase> owned);
    ~Holder() override;

    DebugableObjectBase* getObject() const override { return ownedObject.get(); }
    DebugableObjectBase* getValueObject() override { return ownedObject.get(); }

private:
    std::unique_ptr<DebugableObjectBase> ownedObject;
};

/** The graphics object of paint routines. */
class ManualGraphicsObject : public ManualDebugObject
{
public:
    juce::Identifier getObjectTypeName() const override { return "Graphics"; }
    juce::String getInstanceName() const override { return "g"; }
};

/** Makes a plain dynamic object debuggable: methods complete as functions, other properties
    as constants, and children are the property values in order. Shares the object. */
class DynamicDebugableObjectWrapper : public DebugableObjectBase
{
public:
    DynamicDebugableObjectWrapper (juce::DynamicObject::Ptr object, const juce::String& typeName,
                                   const juce::Identifier& instanceName);

    juce::Identifier getObjectTypeName() const override { return typeName; }
    juce::String getDebugValue() const override { return instanceName.toString(); }
    juce::String getInstanceName() const override { return instanceName.toString(); }
    void collectFunctionNames (juce::Array<juce::Identifier>& names) const override;
    void collectConstantNames (juce::Array<juce::Identifier>& names) const override;
    juce::var getChildValue (int index) const override;

private:
    juce::String typeName;
    juce::Identifier instanceName;
    juce::DynamicObject::Ptr object;
};

/** The type name of a value as the tools show it: "undefined", "Array", "bool", "int",
    "Buffer", an object's data type or "Object", "double", "String", "function". */
juce::String getVarTypeName (const juce::var& value);

/** A name holding "%PARENT%" becomes the parent followed by what comes after its last
    "%PARENT%"; other names stay as they are. */
juce::String replaceParentWildcard (const juce::String& name, const juce::String& parent);

/** Takes the location of a debuggable object the value holds, when it has a position. */
void copyLocationOfValue (DebugableObjectBase::Location& location, const juce::var& value);

} // namespace vezu
