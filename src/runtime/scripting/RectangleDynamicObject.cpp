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

void RectangleDynamicObject::setRectangle (juce::Rectangle<double> r) noexcept
{
    x = r.getX();
    y = r.getY();
    w = r.getWidth();
    h = r.getHeight();
}

juce::String RectangleDynamicObject::getDebugValue() const
{
    return juce::String (x) + " " + juce::String (y) + " " + juce::String (w) + " " + juce::String (h);
}

void RectangleDynamicObject::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                                          int maximumDecimalPlaces) const
{
    juce::Array<juce::var> values{ x, y, w, h };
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
