#include "runtime/scripting/RectangleDynamicObject.h"

#include <mutex>

namespace vezu
{

namespace
{
std::mutex tableMutex;
std::weak_ptr<RectangleDynamicObject::MethodTable> sharedTable;
} // namespace

std::shared_ptr<RectangleDynamicObject::MethodTable> RectangleDynamicObject::acquireMethodTable()
{
    const std::lock_guard<std::mutex> lock (tableMutex);
    auto table = sharedTable.lock();

    if (table == nullptr)
    {
        table = std::make_shared<MethodTable>();
        sharedTable = table;
    }

    return table;
}

std::shared_ptr<RectangleDynamicObject::MethodTable> RectangleDynamicObject::getSharedMethodTable()
{
    const std::lock_guard<std::mutex> lock (tableMutex);
    return sharedTable.lock();
}

RectangleDynamicObject::RectangleDynamicObject (juce::Rectangle<double> area) : methodTable (acquireMethodTable())
{
    setRectangle (area);
}

RectangleDynamicObject::~RectangleDynamicObject() = default;

void RectangleDynamicObject::setRectangle (juce::Rectangle<double> r)
{
    setProperty ("x", r.getX());
    setProperty ("y", r.getY());
    setProperty ("width", r.getWidth());
    setProperty ("height", r.getHeight());
}

juce::Rectangle<double> RectangleDynamicObject::getRectangle() const
{
    return { (double) getProperty ("x"), (double) getProperty ("y"), (double) getProperty ("width"),
             (double) getProperty ("height") };
}

juce::String RectangleDynamicObject::getDebugValue() const
{
    const auto r = getRectangle();
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " +
           juce::String (r.getHeight());
}

void RectangleDynamicObject::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                                          int maximumDecimalPlaces) const
{
    const auto r = getRectangle();
    juce::Array<juce::var> values{ r.getX(), r.getY(), r.getWidth(), r.getHeight() };
    JSONConvertible::writeJSON (out, juce::var (values), indentLevel, allOnOneLine, maximumDecimalPlaces);
}

juce::var& DynamicObjectHelpers::getOrCreatePropertySlot (juce::DynamicObject& object, const juce::Identifier& name)
{
    auto& properties = object.getProperties();

    if (auto* v = properties.getVarPointer (name))
        return *v;

    properties.set (name, juce::var::undefined());
    return *properties.getVarPointer (name);
}

} // namespace vezu
