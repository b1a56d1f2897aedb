/*
 * Holds a rectangle as four properties of a script object and lets scripts reach them by name, by
 * dot or by index. Writes by dot and by index end in setProperty, which turns the value into a
 * double, while setRectangle stores the four numbers directly. Method calls look the name up in a
 * table that live rectangles share through a weak pointer. The constructor takes a share and the
 * destructor gives it back, both under one spin lock, so making and freeing the table can't
 * overlap.
 */
#include "runtime/scripting/RectangleDynamicObject.h"

#include <thread>

namespace vezu
{

namespace
{
// Guards making and dropping the table: 21 attempts in a row, then the thread yields between
// further ones. The table's shared count is the count of live rectangles.
juce::SpinLock tableLock;
std::weak_ptr<RectangleDynamicObject::RectangleMethodTable> sharedTable;

struct ScopedTableLock
{
    ScopedTableLock()
    {
        for (int attempt = 0; !tableLock.tryEnter(); ++attempt)
            if (attempt >= 20)
                std::this_thread::yield();
    }

    ~ScopedTableLock() { tableLock.exit(); }

    JUCE_DECLARE_NON_COPYABLE (ScopedTableLock)
};

// The order here is the index order of r[0] ... r[3] and of the values in setRectangle and
// getRectangle. The index isn't checked, so callers must pass 0 to 3.
const juce::Identifier& nameOfIndex (int index)
{
    static const juce::Identifier names[] = { "x", "y", "width", "height" };
    return names[index];
}

int indexOfName (const juce::Identifier& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == nameOfIndex (i))
            return i;

    return -1;
}
} // namespace

void RectangleDynamicObject::RectangleMethodTable::set (const juce::Identifier& name, Method m)
{
    for (auto& entry : methods)
    {
        if (entry.first == name)
        {
            // A replaced method keeps its place, so registering a name twice leaves one entry.
            entry.second = m;
            return;
        }
    }

    methods.emplace_back (name, m);
}

RectangleDynamicObject::Method
RectangleDynamicObject::RectangleMethodTable::find (const juce::Identifier& name) const noexcept
{
    for (const auto& entry : methods)
        if (entry.first == name)
            return entry.second;

    return nullptr;
}

std::shared_ptr<RectangleDynamicObject::RectangleMethodTable> RectangleDynamicObject::acquireMethodTable()
{
    // The lock stays held while the table is filled, and a juce::SpinLock can't be entered twice
    // by one thread. Code run by fillMethodTable must therefore not create or destroy a rectangle,
    // or it would wait forever.
    const ScopedTableLock lock;
    auto table = sharedTable.lock();

    if (table == nullptr)
    {
        table = std::make_shared<RectangleMethodTable>();
        fillMethodTable (*table);
        // Published only once filled, so getSharedMethodTable can't hand out a half-made table.
        // The weak pointer adds no owner; a strong one would keep the table alive after the last
        // rectangle.
        sharedTable = table;
    }

    return table;
}

std::shared_ptr<RectangleDynamicObject::RectangleMethodTable> RectangleDynamicObject::getSharedMethodTable()
{
    const ScopedTableLock lock;
    return sharedTable.lock();
}

RectangleDynamicObject::RectangleDynamicObject (juce::Rectangle<double> area) : methodTable (acquireMethodTable())
{
    setRectangle (area);
}

RectangleDynamicObject::~RectangleDynamicObject()
{
    // The last rectangle frees the table under the same lock that makes it.
    const ScopedTableLock lock;
    // Without this explicit reset the member would give up its share after the destructor's body,
    // when the lock has already been released.
    methodTable.reset();
}

void RectangleDynamicObject::setRectangle (juce::Rectangle<double> r)
{
    const double values[] = { r.getX(), r.getY(), r.getWidth(), r.getHeight() };

    for (int i = 0; i < 4; ++i)
        getProperties().set (nameOfIndex (i), values[i]);
}

juce::Rectangle<double> RectangleDynamicObject::getRectangle() const
{
    return { (double) getProperty (nameOfIndex (0)), (double) getProperty (nameOfIndex (1)),
             (double) getProperty (nameOfIndex (2)), (double) getProperty (nameOfIndex (3)) };
}

bool RectangleDynamicObject::hasProperty (const juce::Identifier& name) const
{
    return indexOfName (name) >= 0;
}

void RectangleDynamicObject::setProperty (const juce::Identifier& name, const juce::var& newValue)
{
    // Other names are dropped silently. The cast keeps the stored type a double, so the text "12"
    // is stored as 12.0.
    if (indexOfName (name) >= 0)
        getProperties().set (name, (double) newValue);
}

bool RectangleDynamicObject::hasMethod (const juce::Identifier& name) const
{
    return methodTable->find (name) != nullptr;
}

juce::var RectangleDynamicObject::invokeMethod (juce::Identifier name, const juce::var::NativeFunctionArgs& call)
{
    if (auto m = methodTable->find (name))
        return m (*this, call);

    return juce::var::undefined();
}

juce::DynamicObject::Ptr ScriptingObjects::ScriptRectangle::clone()
{
    return new ScriptRectangle (getRectangle());
}

void ScriptingObjects::ScriptRectangle::assignByIndex (int index, const juce::var& newValue)
{
    if (juce::isPositiveAndBelow (index, 4))
        assignDotProperty (nameOfIndex (index), newValue);
}

juce::var ScriptingObjects::ScriptRectangle::getByIndex (int index) const
{
    if (juce::isPositiveAndBelow (index, 4))
        return (double) getProperty (nameOfIndex (index));

    return {};
}

int ScriptingObjects::ScriptRectangle::getIndexForKey (const juce::var& key) const
{
    // r["width"] is the width: reading the text as a number would give x for every name.
    if (key.isString())
    {
        const auto text = key.toString();

        if (const auto i = indexOfName (text); i >= 0)
            return i;

        // Text made of digits and minus signs is read as an index, so "2" gives 2. "1.5" holds
        // another character and gives -1, which getByIndex and assignByIndex then reject.
        return text.trim().containsOnly ("-0123456789") && text.trim().isNotEmpty() ? text.getIntValue() : -1;
    }

    return (int) key;
}

bool ScriptingObjects::ScriptRectangle::assignDotProperty (const juce::Identifier& name, const juce::var& newValue)
{
    setProperty (name, newValue);
    // The result says whether the name is one of the four, not whether the value changed.
    return hasProperty (name);
}

juce::var ScriptingObjects::ScriptRectangle::getDotProperty (const juce::Identifier& name) const
{
    return getProperty (name);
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
    // The numbers go out as an array value, so the shared writer applies the indent, line and
    // decimal settings.
    ObjectWithJSONConverter::writeJSON (out, juce::var (values), indentLevel, allOnOneLine, maximumDecimalPlaces);
}

// Works on the property set directly, so an object's own setProperty override doesn't run. The
// reference points into that set: use it before adding or removing properties, which can move the
// stored values.
juce::var& DynamicObjectHelpers::getOrCreatePropertySlot (juce::DynamicObject& object, const juce::Identifier& name)
{
    auto& properties = object.getProperties();

    if (auto* v = properties.getVarPointer (name))
        return *v;

    properties.set (name, juce::var::undefined());
    return *properties.getVarPointer (name);
}

} // namespace vezu
