// The entry kinds the script engine builds for the development tools: plain entries with a
// category, one property of a dynamic object, a wrapped debuggable object, a value read on
// request, and the described-by-hand objects that scripts get without creating them ("event" of
// panel mouse callbacks, "g" of paint routines). The base and the object-wrapping kinds live with
// the script object bases.

#pragma once

#include "runtime/scripting/DebugInformationBase.h"

namespace vezu
{

/** A plain entry of one type: 0 "Register", 1 "Variables", 2 "Constant", 3 "InlineFunction",
    4 "Globals", 5 "Callback", 7 "ExternalFunction", 8 "Namespace" (other types: no text). */
class DebugInformation : public DebugInformationBase
{
public:
    explicit DebugInformation (int type);

    int getType() const override { return type; }

    /** The type name of the value (getVarTypeName). */
    juce::String getTextForType() const override;

    /** The category text of the type. */
    juce::String getTextForDataType() const override;
    juce::String getCategory() const override { return getTextForTypeNumber (type); }
    juce::String getCodeToken() const override { return getTextForName(); }
    juce::AttributedString getDescription() const override { return createSimpleDescription ({}); }

    static juce::String getTextForTypeNumber (int type);

    /** A value as the watch table shows it: a debuggable object's debug value; an array's first
        4 elements ("[1, 2, 3, 4, (...)]" when there are more); a buffer's description; else
        the value's text. */
    static juce::String getValueText (const juce::var& value);

    /** "Description: " and the comment, then "\nParameters: " and the parameter names. */
    static juce::AttributedString createFunctionDescription (const juce::String& comment,
                                                             const juce::Array<juce::Identifier>& parameters);

protected:
    const int type;
};

/** One property of a dynamic object. */
class DynamicObjectDebugInformation : public DebugInformation
{
public:
    DynamicObjectDebugInformation (juce::DynamicObject::Ptr object, const juce::Identifier& propertyName, int type);
    ~DynamicObjectDebugInformation() override;

    juce::String getTextForName() const override { return propertyName.toString(); }
    juce::var getVariantCopy() const override;
    juce::String getTextForValue() const override;
    juce::String getTextForDataType() const override;

    /** False for the engine's built-in classes ("Array", "String", "Buffer", "Libraries"). */
    bool isWatchable() const override;

    /** A fresh wrapper of the property's dynamic object (kept until the next request). */
    DebugableObjectBase* getValueObject() override;
    juce::AttributedString getDescription() const override { return {}; }

private:
    juce::DynamicObject::Ptr object;
    juce::Identifier propertyName;
    std::unique_ptr<DynamicDebugableObjectWrapper> wrapper;
};

/** Texts read from a debuggable object (held weakly); empty, 0 or false once it is gone. */
class DebugableObjectInformation : public DebugInformation
{
public:
    DebugableObjectInformation (DebugableObjectBase* object, const juce::Identifier& id, int type,
                                const juce::String& namePrefix = {}, const juce::String& comment = {});

    DebugableObjectBase* getObject() const override { return object.get(); }
    DebugableObjectBase* getValueObject() override { return object.get(); }

    /** The object's debug name, after "prefix." when a prefix is set. */
    juce::String getTextForName() const override;
    juce::String getTextForValue() const override;
    juce::String getTextForDataType() const override;
    int getNumChildElements() const override;
    Ptr getChildElement (int index) override;
    bool isWatchable() const override;
    juce::AttributedString getDescription() const override { return description; }

private:
    juce::AttributedString description;
    juce::WeakReference<DebugableObjectBase> object;
    juce::Identifier id;
    juce::String namePrefix;
};

/** Objects whose scripts may register named paint functions (scripted look-and-feels). */
class LookAndFeelFunctionNames
{
public:
    virtual ~LookAndFeelFunctionNames() = default;
    virtual juce::StringArray getLookAndFeelFunctionNames() const = 0;
};

/** A value entry that reads its value on demand. The first value is read at construction;
    the value text reads a fresh value every time, everything else only while the kept value
    is undefined. Children read through a weak reference to their parent (void once it is gone). */
class LambdaValueInformation : public DebugInformation
{
public:
    using ValueFunction = std::function<juce::var()>;

    LambdaValueInformation (ValueFunction valueFunction, const juce::Identifier& name, const juce::String& namePrefix,
                            int type, const Location& location = {}, const juce::String& comment = {});

    /** An unprefixed entry (category 2: a constant of an API object). */
    LambdaValueInformation (ValueFunction valueFunction, const juce::String& name, int type = 2);

    /** "prefix.name", or the name alone without a prefix. */
    juce::String getTextForName() const override;
    Location getLocation() const override { return location; }
    juce::String getTextForDataType() const override;
    juce::String getTextForValue() const override;
    juce::var getVariantCopy() const override;

    /** The answer set with setAutocompleteable, else whether the value holds an object. */
    bool isAutocompleteable() const override;
    void setAutocompleteable (bool shouldBe);

    DebugableObjectBase* getValueObject() override;
    juce::AttributedString getDescription() const override { return description; }

    /** A debuggable object's known count; a buffer's samples (0 past 512); a dynamic object's
        properties; an array's elements (at most 128); else 0. */
    int getNumChildElements() const override;
    Ptr getChildElement (int index) override;

    juce::var getValue() const { return valueFunction != nullptr ? valueFunction() : juce::var(); }

private:
    /** The kept value, read again while it is undefined. */
    const juce::var& getCachedValue() const;

    mutable juce::var cachedValue;
    juce::Identifier name;
    juce::String namePrefix;
    Location location;
    bool autocompleteSet = false;
    bool autocompleteable = true;
    juce::AttributedString description;
    ValueFunction valueFunction;
};

/** The mouse event object of panel mouse callbacks: 20 properties, each a child entry named
    "event." and the property name. */
class ManualEventObject : public ManualDebugObject
{
public:
    juce::Identifier getObjectTypeName() const override { return "event"; }
    juce::String getInstanceName() const override { return "event"; }
    int getNumChildElements() const override;

    /** The entry of the property at that index; null outside the list. */
    DebugInformationBase::Ptr getChildElement (int index) override;
    void collectConstantNames (juce::Array<juce::Identifier>& names) const override;

    /** The entry of one of the 20 names (compared exactly); null for any other name. */
    static DebugInformationBase::Ptr createPropertyEntry (const juce::String& propertyName);
};

} // namespace vezu
