// The existence answers of the script object base and what the validity test makes of them.

#include "runtime/scripting/ConstScriptingObject.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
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

class Wrapper : public PlainObject
{
public:
    explicit Wrapper (bool there) : wrappedIsThere (there) {}
    bool objectExists() const override { return wrappedIsThere; }
    bool objectDeleted() const override { return !objectExists(); }
    bool wrappedIsThere;
};
} // namespace

TEST (ConstScriptingObject, TheBaseAnswersNotDeletedAndOnlyAnExistingObjectIsValid)
{
    PlainObject plain;
    AlwaysThere there;
    Wrapper wrapped (true), gone (false);

    struct Case
    {
        const char* what;
        const ConstScriptingObject& object;
        bool exists, deleted, valid;
    };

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
