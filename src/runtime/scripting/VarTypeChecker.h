// The value kinds that typed parameters of script functions accept, as bit sets, and their names.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu::VarTypeChecker
{

enum VarTypes
{
    Undefined = 0,
    Integer = 1,
    Double = 2,
    Number = Integer | Double,
    String = 4,
    Colour = Integer | Double | String,
    Array = 8,
    IndexOrArray = Integer | Array,
    Buffer = 16,
    AudioData = Buffer | Array,
    ObjectWithLength = String | Array | Buffer,
    JSON = 32,
    ScriptObject = 64,
    Object = JSON | ScriptObject,
    Function = 128,
    ComplexType = String | Array | Buffer | JSON | ScriptObject | Function
};

/** "int", "Colour", "ComplexType" ...; "Unknown" for a value that is not a listed kind. The
    script namespaces' description names it so; the interpreter's summary, ScriptTypeName::forCode. */
juce::Identifier getTypeName (int type);

} // namespace vezu::VarTypeChecker
