// What script-visible native objects tell the development tools (watch table, object
// inspector, code completion) about themselves. Every answer but the type name has a default,
// so a class overrides only what it shows differently.

#pragma once

#include "runtime/text/ObjectWithJSONConverter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class DebugInformationBase;

class DebugableObjectBase
{
public:
    /** Where an object was defined in a script: a file name and a character position. */
    struct Location
    {
        juce::String fileName;
        int charNumber = 0;

        bool operator== (const Location& other) const noexcept
        {
            return charNumber == other.charNumber && fileName == other.fileName;
        }
    };

    DebugableObjectBase() = default;
    virtual ~DebugableObjectBase();

    /** The type name scripts and the debugger show, for example "Math". */
    virtual juce::Identifier getObjectTypeName() const = 0;

    /** The value text of the watch table; empty by default. */
    virtual juce::String getDebugValue() const { return {}; }

    /** The name text; the instance name by default. */
    virtual juce::String getDebugName() const { return getInstanceName(); }

    /** The data type text; the name text by default. */
    virtual juce::String getDebugDataType() const { return getDebugName(); }

    virtual juce::AttributedString getDescription() const { return {}; }

    /** The category text the tools group entries by; empty by default. */
    virtual juce::String getCategory() const { return {}; }

    /** Objects of the engine itself that the tools list apart. */
    virtual bool isInternalObject() const noexcept { return false; }

    /** The entry type number (0 register ... 8 namespace) when the object decides it. */
    virtual int getTypeNumber() const { return 0; }

    virtual bool isWatchable() const { return true; }
    virtual bool isAutocompleteable() const { return true; }

    /** -1 when the object does not count its children. */
    virtual int getNumChildElements() const { return -1; }
    virtual juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index);

    /** The name of this instance; the type name by default. */
    virtual juce::String getInstanceName() const { return getObjectTypeName().toString(); }

    /** A new entry that describes the constant of that name; none by default, and completion
        then shows the constant by its child value. */
    virtual juce::ReferenceCountedObjectPtr<DebugInformationBase>
    getDebugInformationForConstant (const juce::Identifier& constantName);

    /** Names completion offers after a dot, appended to the list; nothing by default. */
    virtual void collectFunctionNames (juce::Array<juce::Identifier>&) const {}
    virtual void collectConstantNames (juce::Array<juce::Identifier>&) const {}

    /** The value of a child by index; undefined by default. */
    virtual juce::var getChildValue (int) const { return juce::var::undefined(); }

    /** What the debugger does when the entry is double-clicked, with that click and the
        component it hit; nothing by default. */
    virtual void performDebugAction (const juce::MouseEvent&, juce::Component*) {}

    /** A new component the debugger shows for the entry (owned by the caller); none by default. */
    virtual juce::Component* createDebugPopupComponent (juce::Component* /*parent*/) { return nullptr; }

    virtual Location getLocation() const { return {}; }

    /** The code by which a view that shows this object finds it again after a recompilation
        (the entry's code token, set when the entry hands out a popup). */
    void setCurrentExpression (const juce::String& e) { currentExpression = e; }
    const juce::String& getCurrentExpression() const noexcept { return currentExpression; }

private:
    juce::String currentExpression;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DebugableObjectBase)
};

/** A debuggable object that JSON writers show as "name - value". */
class DebugableObject : public DebugableObjectBase, public ObjectWithJSONConverter
{
public:
    /** The value-stream kind of such objects: a value of it reads back as nothing. */
    static constexpr juce::uint8 streamKind = 2;

    /** Registers the stream kind with a reader that yields nothing (once per process). */
    DebugableObject();

    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;
};

namespace DebugHelpers
{
/** "%PARENT%[index]": the code token of one element of a list-like object. */
juce::Identifier getArrayElementName (int index);
} // namespace DebugHelpers

} // namespace vezu
