// The existence answers of the script object base and what the validity test makes of them.

#include "runtime/scripting/ConstScriptingObject.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// Supplies only the type name, so both existence answers are those of the base class.
class PlainObject : public ConstScriptingObject
{
public:
    PlainObject() : ConstScriptingObject (nullptr, 0) {}
    juce::Identifier getObjectTypeName() const override { return "PlainObject"; }
};

class AlwaysThere : public PlainObject
{
public:
    bool objectExists() const override { return true; }
};

// Stands for an object that wraps another. objectDeleted is derived from objectExists, so the two
// answers cannot contradict each other when wrappedIsThere changes.
class Wrapper : public PlainObject
{
public:
    explicit Wrapper (bool there) : wrappedIsThere (there) {}
    bool objectExists() const override { return wrappedIsThere; }
    bool objectDeleted() const override { return !objectExists(); }
    bool wrappedIsThere;
};
class DynamicThing : public DynamicScriptingObject
{
public:
    DynamicThing() : DynamicScriptingObject (nullptr) {}
    juce::Identifier getObjectName() const override { return "DynamicThing"; }
    bool objectDeleted() const override { return false; }
    bool objectExists() const override { return true; }
};
} // namespace

// A dynamic script object keeps its members by name, as a dynamic object does, and its own name.
TEST (DynamicScriptingObject, KeepsItsNameAndItsMembersByName)
{
    // Held by a counted pointer because the var below counts references too: an object on the
    // stack would be deleted when the var lets go.
    juce::ReferenceCountedObjectPtr<DynamicThing> thing (new DynamicThing());
    EXPECT_EQ (thing->getScriptProcessor(), nullptr);
    // The name set by setName is separate from getObjectName, so it starts empty although the
    // object already answers "DynamicThing".
    EXPECT_TRUE (thing->getName().isEmpty());

    thing->setName ("thing");
    thing->setProperty ("value", 3);
    const juce::var asValue (thing.get());

    EXPECT_EQ (thing->getName(), "thing");
    EXPECT_EQ ((int) asValue["value"], 3);
    // The var gives back the plain dynamic object, and the cast shows that script code can still
    // find the scripting side of it.
    EXPECT_NE (dynamic_cast<ScriptingObject*> (asValue.getDynamicObject()), nullptr);
}

TEST (ConstScriptingObject, TheBaseAnswersNotDeletedAndOnlyAnExistingObjectIsValid)
{
    PlainObject plain;
    AlwaysThere there;
    Wrapper wrapped (true), gone (false);

    struct Case
    {
        const char* what;
        // A reference, so that the overrides of the real class are called. The objects above must
        // outlive the table.
        const ConstScriptingObject& object;
        bool exists, deleted, valid;
    };

    // The first row is the telling one: an object that overrides neither is not deleted, yet it is
    // invalid because it does not exist either. An object is valid here only when it exists and is
    // not deleted.
    const Case cases[] = {
        { "overrides neither", plain, false, false, false },
        { "exists always", there, true, false, true },
        { "wrapper, wrapped thing there", wrapped, true, false, true },
        { "wrapper, wrapped thing gone", gone, false, true, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.object.objectExists(), c.exists) << c.what;
        EXPECT_EQ (c.object.objectDeleted(), c.deleted) << c.what;
        EXPECT_EQ (c.object.checkValidObject(), c.valid) << c.what;
    }
}

} // namespace vezu
