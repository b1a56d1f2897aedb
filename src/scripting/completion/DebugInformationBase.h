// What the completion tokens read of an entry of an engine's debug information: a name, the
// code that names it, its type, value and description, child entries and, for objects, the
// object. The engine's debug view implements it for variables, constants and namespaces.

#pragma once

#include "runtime/scripting/DebugableObjectBase.h"

namespace vezu
{

class DebugInformationBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DebugInformationBase>;

    virtual int getType() const = 0;
    virtual juce::String getTextForName() const = 0;
    virtual juce::String getCodeToInsert() const { return getTextForName(); }
    virtual juce::String getTextForType() const { return {}; }
    virtual juce::String getTextForDataType() const { return {}; }
    virtual juce::String getTextForValue() const { return {}; }
    virtual juce::String getDescription() const { return {}; }

    virtual int getNumChildElements() const { return 0; }
    virtual Ptr getChildElement (int) { return nullptr; }

    /** Whether the entry's children are offered for completion. */
    virtual bool isAutocompleteable() const { return false; }

    /** The object behind the entry, or null for plain values. */
    virtual DebugableObjectBase* getObject() { return nullptr; }
};

/** Objects whose scripts may register named paint functions (scripted look-and-feels). */
class LookAndFeelFunctionNames
{
public:
    virtual ~LookAndFeelFunctionNames() = default;
    virtual juce::StringArray getAllFunctionNames() const = 0;
};

/** A value entry that reads its value on demand (category 2: a constant of an API object). */
class LambdaValueInformation : public DebugInformationBase
{
public:
    LambdaValueInformation (std::function<juce::var()> valueFunction, const juce::String& name, int category = 2);

    int getType() const override { return category; }
    juce::String getTextForName() const override { return name; }
    juce::String getTextForValue() const override { return getValue().toString(); }
    juce::String getTextForDataType() const override;

    /** The properties of a dynamic object value, each as a value entry named parent.property. */
    int getNumChildElements() const override;
    Ptr getChildElement (int index) override;
    bool isAutocompleteable() const override { return true; }

    juce::var getValue() const { return valueFunction != nullptr ? valueFunction() : juce::var(); }

private:
    std::function<juce::var()> valueFunction;
    juce::String name;
    int category;
};

} // namespace vezu
