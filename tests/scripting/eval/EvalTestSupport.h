// Runs programs on a fresh root and describes values with their kinds, for the evaluation tables.

#pragma once

#include "scripting/builtins/BuiltinClasses.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/support/ScriptTestSupport.h"

namespace vezu::test
{

/** "int64 2", "int 2", "double 3.5", "double inf", "bool true", "string abc", "undefined",
    "void", "array [int64 1, undefined]", "object", "buffer". */
juce::String describeValue (const juce::var& v);

/** A program that sets r and the description of r it gives, a row of the parameterised tables. */
struct ProgramCase
{
    const char* program;
    const char* expected;
};

/** The same with a name, for tables whose tests are named by their case. */
struct NamedProgramCase
{
    const char* name;
    const char* program;
    const char* expected;
};

/** A root with the built-in Object, Array, String and Integer classes installed. */
struct EvalFixture : public ScriptFixture
{
    EvalFixture();

    /** Parses and performs the program with the root as scope object; gives the description
        of the root variable r, or "error: " and the located message or thrown text. */
    juce::String run (const juce::String& code);

    /** A buffer stored as root variable name, every sample set to value. */
    VariantBuffer& addBuffer (const juce::Identifier& name, int numSamples, float value = 0.0f);
};

} // namespace vezu::test
