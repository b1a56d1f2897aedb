// The method and constant tables of native script objects: limits, lookup, calls and the name
// lists of the debugger.

#include "runtime/scripting/ApiClass.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
class Api : public ApiClass
{
public:
    explicit Api (int numConstants) : ApiClass (numConstants) {}
    juce::Identifier getObjectTypeName() const override { return "Api"; }
};

// Shared by all tests through count0, so a test that reads it sets it to 0 first.
int calls = 0;

juce::var count0 (ApiClass*)
{
    ++calls;
    return 1;
}
} // namespace

TEST (ApiClass, FunctionNamesAreSortedByCodePointAndConstantsKeepTheirOrder)
{
    Api api (3);
    api.addFunction0 ("b", count0);
    api.addFunction1 ("a", [] (ApiClass*, const juce::var& v) { return v; });
    api.addFunction0 ("C", count0);
    api.addConstant ("Z", 1);
    api.addConstant ("A", 2);

    juce::Array<juce::Identifier> names;
    api.collectFunctionNames (names);
    // Upper case sorts before lower case: "C" is 67, "a" is 97 and "b" is 98.
    EXPECT_EQ (names, juce::Array<juce::Identifier> ({ "C", "a", "b" }));

    juce::Array<juce::Identifier> constants;
    api.collectConstantNames (constants);
    EXPECT_EQ (constants, juce::Array<juce::Identifier> ({ "Z", "A" }));
    // Child values follow the order of registration, so index 1 is "A".
    EXPECT_EQ ((int) api.getChildValue (1), 2);
}

TEST (ApiClass, RegistrationsPastTheLimitsAreDroppedAndNamed)
{
    Api api (1);
    api.addConstant ("KEPT", 1);
    api.addConstant ("LOST", 2);

    // One function more than there are slots: f0 to f63 fit and f64 is dropped.
    for (int i = 0; i < ApiClass::numSlots + 1; ++i)
        api.addFunction0 ("f" + juce::String (i), count0);

    EXPECT_EQ (api.getNumConstants(), 1);
    EXPECT_EQ (api.getConstantIndex ("LOST"), -1);

    int slot = 0, numArgs = 0;
    EXPECT_TRUE (api.findFunction ("f63", slot, numArgs));
    EXPECT_FALSE (api.findFunction ("f64", slot, numArgs));
    // The failed lookup overwrites the slot found for f63, so a stale index cannot be used by
    // mistake.
    EXPECT_EQ (slot, -1);
    // Constants and functions share one list, in the order they were refused, each name led by the
    // object's type name.
    EXPECT_EQ (api.getDroppedRegistrations(), juce::StringArray ({ "Api.LOST", "Api.f64" }));
}

TEST (ApiClass, CallsOutsideTheTablesCallNothing)
{
    Api api (0);
    api.addFunction0 ("f", count0);
    calls = 0;

    EXPECT_EQ ((int) api.callFunction (0, nullptr, 0), 1);
    EXPECT_TRUE (api.callFunction (64, nullptr, 0).isVoid());
    EXPECT_TRUE (api.callFunction (-1, nullptr, 0).isVoid());
    // The slot is taken, but 6 arguments are more than a call accepts.
    EXPECT_TRUE (api.callFunction (0, nullptr, 6).isVoid());
    EXPECT_TRUE (api.callFunction (1, nullptr, 0).isVoid()); // a free slot
    // Only the first call reached count0.
    EXPECT_EQ (calls, 1);
    // A constant index outside the table answers undefined, where a call outside it answers void.
    EXPECT_TRUE (api.getConstantValue (0).isUndefined());
}

} // namespace vezu
