// The object scripts receive for a rectangle: four doubles (the properties "x", "y", "width" and
// "height", which scripts read and write), written as JSON [x, y, w, h] and shown by the
// debugger as "x y w h". Its script methods live in one table for the whole
// process, made with the first rectangle object and freed with the last.

#pragma once

#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <memory>

namespace vezu
{

class RectangleDynamicObject : public juce::DynamicObject, public JSONConvertible, public DebugableObjectBase
{
public:
    /** The script methods of rectangles, shared by every rectangle object. */
    struct MethodTable
    {
        juce::NamedValueSet methods;
    };

    explicit RectangleDynamicObject (juce::Rectangle<double> area);
    ~RectangleDynamicObject() override;

    VEZU_SCRIPT_OBJECT_TYPE (ScriptRectangle)

    /** "x y w h". */
    juce::String getDebugValue() const override;

    /** [x, y, w, h] for the project's JSON writer; the framework's writer keeps its own form. */
    using juce::DynamicObject::writeAsJSON;
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

    juce::Rectangle<double> getRectangle() const;
    void setRectangle (juce::Rectangle<double> r);

    MethodTable& getMethodTable() const noexcept { return *methodTable; }

    /** The shared table while any rectangle object lives, else null (any thread). */
    static std::shared_ptr<MethodTable> getSharedMethodTable();

private:
    static std::shared_ptr<MethodTable> acquireMethodTable();

    std::shared_ptr<MethodTable> methodTable;

    JUCE_DECLARE_NON_COPYABLE (RectangleDynamicObject)
};

namespace DynamicObjectHelpers
{
/** The stored value of the property, which the caller overwrites in place; a missing property
    is set to undefined first. */
juce::var& getOrCreatePropertySlot (juce::DynamicObject& object, const juce::Identifier& name);
} // namespace DynamicObjectHelpers

} // namespace vezu
