// Helpers for the built-in class tests: calling a method by name and a typed printed form of
// values, so that tables can state results with their value kind ("int 3", "double 2.5").

#pragma once

#include "scripting/builtins/BuiltinClasses.h"

#include <gtest/gtest.h>

#include <functional>

namespace vezu::test
{

/** "void", "undefined", "bool true", "int 3", "int64 3", "double 2.5", "string 'x'",
    "[int 1, string 'a']", "object", "method". */
juce::String describe (const juce::var& v);

/** Calls the named native method of a class object with this-object and arguments. */
juce::var callMethod (juce::DynamicObject& classObject, const juce::String& name, const juce::var& thisObject,
                      const juce::Array<juce::var>& arguments = {});

/** Calls a method of an API class by name (through its slot tables). */
juce::var callApi (ApiClass& api, const juce::String& name, const juce::Array<juce::var>& arguments = {});

/** An array value from a list of values. */
juce::var array (std::initializer_list<juce::var> values);

/** A script-function stand-in: the test caller recognises it and runs its lambda. */
struct TestFunction : public juce::DynamicObject
{
    using Body = std::function<juce::var (const juce::var* args, int numArgs)>;

    TestFunction (int parameters, Body b) : numParameters (parameters), body (std::move (b)) {}

    int numParameters;
    Body body;
};

juce::var makeFunction (int numParameters, TestFunction::Body body);

/** Runs TestFunction values; records every call's scope object and argument count. */
struct TestCaller : public builtins::ScriptFunctionCaller
{
    int getNumParameters (const juce::var& f) const override;
    juce::var call (const juce::var& f, juce::DynamicObject& scopeObject, const juce::var& thisObject,
                    const juce::var* arguments, int numArguments) override;

    juce::Array<juce::DynamicObject*> scopeObjects; // only compared: they are gone after the call
    juce::Array<juce::var> scopeThisValues;
    juce::Array<int> argumentCounts;
    juce::Array<juce::var> thisObjects;
};

} // namespace vezu::test
