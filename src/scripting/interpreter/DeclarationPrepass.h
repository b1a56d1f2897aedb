// The pass over a program's tokens that runs before its main parse: it creates the namespaces
// and registers the constants, register slots and inline functions that the parser binds names
// to, also in included files.

#pragma once

#include "scripting/interpreter/ScriptParser.h"

namespace vezu
{

struct VezuJavascriptEngine::RootObject::DeclarationPrepass
{
    /** Registers the declarations of text (and of the files it includes) in the builder's
        root data. Raises a located error for a nested or repeated namespace block and for
        the declarations the builder's pre-pass operations refuse. */
    static void run (ScriptParser& builder, const juce::String& text, const juce::String& fileName);

private:
    static void run (ScriptParser& builder, const juce::String& text, const juce::String& fileName,
                     juce::StringArray& visited);
};

} // namespace vezu
