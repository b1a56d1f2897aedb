// The object scripts receive for a rectangle: four doubles (the properties "x", "y", "width" and
// "height", which scripts read and write, also as r[0] ... r[3]), written as JSON [x, y, w, h]
// and shown by the debugger as "x y w h". Its 35 script methods live in one table for the whole
// process, made with the first rectangle object and freed with the last.

#pragma once

#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <memory>
#include <utility>
#include <vector>

namespace vezu
{

/** The four numbers and the shared method table; scripts hold the ScriptRectangle below. */
class RectangleDynamicObject : public juce::DynamicObject, public ObjectWithJSONConverter, public DebugableObjectBase
{
public:
    using Method = juce::var (*) (RectangleDynamicObject& self, const juce::var::NativeFunctionArgs& call);

    /** The script methods of rectangles, shared by every rectangle object, in registration order. */
    struct RectangleMethodTable
    {
        /** Replaces a method of the same name. */
        void set (const juce::Identifier& name, Method m);

        /** Null when the name is not in the table. */
        Method find (const juce::Identifier& name) const noexcept;

        std::vector<std::pair<juce::Identifier, Method>> methods;
    };

    explicit RectangleDynamicObject (juce::Rectangle<double> area);
    ~RectangleDynamicObject() override;

    /** "x y w h". */
    juce::String getDebugValue() const override;

    /** [x, y, w, h] for the project's JSON writer; the framework's writer keeps its own form.
        Not the text form in place of a value: "0 0 10 10" unquoted is no JSON, and the whole
        written text would fail to parse back. */
    using juce::DynamicObject::writeAsJSON;
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

    juce::Rectangle<double> getRectangle() const;
    void setRectangle (juce::Rectangle<double> r);

    // The four numbers are the only properties: other names are neither stored nor removed.
    bool hasProperty (const juce::Identifier& name) const override;
    void setProperty (const juce::Identifier& name, const juce::var& newValue) override;
    void removeProperty (const juce::Identifier&) override {}

    bool hasMethod (const juce::Identifier& name) const override;

    /** The table's method on this object; undefined for a name the table lacks. The method
        gets this object itself, so none casts the call's this value unchecked. */
    juce::var invokeMethod (juce::Identifier name, const juce::var::NativeFunctionArgs& call) override;

    RectangleMethodTable& getMethodTable() const noexcept { return *methodTable; }

    /** The shared table while any rectangle object lives, else null (any thread). */
    static std::shared_ptr<RectangleMethodTable> getSharedMethodTable();

private:
    static std::shared_ptr<RectangleMethodTable> acquireMethodTable();

    /** Fills a new table with the 35 methods (RectangleMethods.cpp). */
    static void fillMethodTable (RectangleMethodTable& table);

    std::shared_ptr<RectangleMethodTable> methodTable;

    JUCE_DECLARE_NON_COPYABLE (RectangleDynamicObject)
};

namespace ScriptingObjects
{
/** The rectangle object scripts receive: its numbers also read and written as r[0] ... r[3] and
    as r.x ... r.height. */
class ScriptRectangle final : public RectangleDynamicObject, public AssignableObject, public AssignableDotObject
{
public:
    explicit ScriptRectangle (juce::Rectangle<double> area) : RectangleDynamicObject (area) {}

    VEZU_SCRIPT_OBJECT_TYPE (ScriptRectangle)

    /** A new rectangle with the same four numbers, sharing nothing with this one. */
    juce::DynamicObject::Ptr clone() override;

    // r[0] ... r[3] are x, y, width and height; other indices read undefined and are not written.
    void assignByIndex (int index, const juce::var& newValue) override;
    juce::var getByIndex (int index) const override;

    /** A number's integer value; one of the four names gives its index, other text -1. */
    int getIndexForKey (const juce::var& key) const override;

    /** Stores through setProperty; false for a name that is not one of the four. */
    bool assignDotProperty (const juce::Identifier& name, const juce::var& newValue) override;
    juce::var getDotProperty (const juce::Identifier& name) const override;
};
} // namespace ScriptingObjects

namespace DynamicObjectHelpers
{
/** The stored value of the property, which the caller overwrites in place; a missing property
    is set to undefined first. */
juce::var& getOrCreatePropertySlot (juce::DynamicObject& object, const juce::Identifier& name);
} // namespace DynamicObjectHelpers

} // namespace vezu
