// The rectangle object and its shared method table, the property-slot helper and the names
// of the typed-parameter kinds.

#include "runtime/scripting/RectangleDynamicObject.h"
#include "runtime/scripting/VarTypeChecker.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{
using Rect = juce::ReferenceCountedObjectPtr<RectangleDynamicObject>;

TEST (RectangleDynamicObject, DescribesItselfAndWritesItsFourNumbers)
{
    Rect r (new RectangleDynamicObject ({ 10.0, 20.5, 100.0, 50.0 }));
    EXPECT_EQ (r->getObjectTypeName().toString(), "Rectangle");
    EXPECT_EQ (r->getDebugValue(), "10 20.5 100 50");
    EXPECT_EQ (JSONConvertible::toJSONString (juce::var (r.get())), "[10.0, 20.5, 100.0, 50.0]");

    // Inside other values too.
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("area", r.get());
    EXPECT_EQ (JSONConvertible::toJSONString (juce::var (o.get())), "{\"area\": [10.0, 20.5, 100.0, 50.0]}");
}

TEST (RectangleDynamicObject, AllRectanglesShareOneMethodTableWhileAnyLives)
{
    ASSERT_EQ (RectangleDynamicObject::getSharedMethodTable(), nullptr);

    std::vector<Rect> a, b;
    std::thread t1 (
        [&]
        {
            for (int i = 0; i < 100; ++i)
                a.push_back (new RectangleDynamicObject ({}));
        });
    std::thread t2 (
        [&]
        {
            for (int i = 0; i < 100; ++i)
                b.push_back (new RectangleDynamicObject ({}));
        });
    t1.join();
    t2.join();

    auto* table = &a.front()->getMethodTable();

    for (const auto& r : a)
        EXPECT_EQ (&r->getMethodTable(), table);

    for (const auto& r : b)
        EXPECT_EQ (&r->getMethodTable(), table);

    a.clear();
    EXPECT_NE (RectangleDynamicObject::getSharedMethodTable(), nullptr);
    b.clear();
    EXPECT_EQ (RectangleDynamicObject::getSharedMethodTable(), nullptr);

    Rect fresh (new RectangleDynamicObject ({}));
    EXPECT_NE (RectangleDynamicObject::getSharedMethodTable(), nullptr);
}

TEST (DynamicObjectHelpers, APropertySlotIsCreatedUndefinedOrReturnedUnchanged)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("kept", 5);

    auto& created = DynamicObjectHelpers::getOrCreatePropertySlot (*o, "new");
    EXPECT_TRUE (created.isUndefined());
    EXPECT_TRUE (o->hasProperty ("new"));
    created = "filled";
    EXPECT_EQ (o->getProperty ("new").toString(), "filled");

    auto& kept = DynamicObjectHelpers::getOrCreatePropertySlot (*o, "kept");
    EXPECT_EQ ((int) kept, 5);
    EXPECT_EQ (o->getProperties().size(), 2);
}

TEST (VarTypeChecker, EveryKindAndUnionHasItsName)
{
    const std::pair<int, const char*> names[] = {
        { 0, "undefined" },
        { 1, "int" },
        { 2, "double" },
        { 3, "number" },
        { 4, "string" },
        { 7, "Colour" },
        { 8, "Array" },
        { 9, "IndexOrArray" },
        { 16, "Buffer" },
        { 24, "AudioData" },
        { 28, "ObjectWithLength" },
        { 32, "JSON" },
        { 64, "ScriptObject" },
        { 96, "object" },
        { 128, "Function" },
        { 252, "ComplexType" },
        { 5, "Unknown" },
        { 255, "Unknown" },
    };

    for (const auto& [type, name] : names)
        EXPECT_EQ (VarTypeChecker::getTypeName (type).toString(), name) << type;
}
} // namespace
} // namespace vezu
