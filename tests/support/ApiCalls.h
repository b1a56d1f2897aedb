// Calls of an API object's methods by name and argument count, as a script makes them.
#pragma once

#include "runtime/scripting/ApiClass.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu::test
{

/** The method of that name that takes exactly these arguments; a test failure and a void
    result when the object has none. */
inline juce::var callApiMethod (ApiClass* api, const char* name, std::vector<juce::var> args = {})
{
    int slot = -1, numArgs = -1;

    if (api == nullptr || !api->findFunction (name, slot, numArgs) || numArgs != (int) args.size())
    {
        ADD_FAILURE() << "no method " << name << " with " << args.size() << " arguments";
        return {};
    }

    return api->callFunction (slot, args.data(), numArgs);
}

inline juce::var callApiMethod (ApiClass& api, const char* name, std::vector<juce::var> args = {})
{
    return callApiMethod (&api, name, std::move (args));
}

/** The same on the API object a value holds. */
inline juce::var callApiMethod (const juce::var& object, const char* name, std::vector<juce::var> args = {})
{
    return callApiMethod (dynamic_cast<ApiClass*> (object.getObject()), name, std::move (args));
}

} // namespace vezu::test
