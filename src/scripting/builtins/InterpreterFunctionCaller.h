// The part of ScriptFunctionCaller that knows the interpreter's function values: it tells a
// script function or an inline function by its type and counts its parameters. The evaluator
// derives from it and adds the call over its calling scope.

#pragma once

#include "scripting/builtins/ScriptFunctionCaller.h"

namespace vezu::builtins
{

class InterpreterFunctionCaller : public ScriptFunctionCaller
{
public:
    /** The parameter count of a script function or an inline function; -1 for anything else. */
    int getNumParameters (const juce::var& f) const override;
};

} // namespace vezu::builtins
