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
        the declarations the builder's pre-pass operations refuse: passed over in silence, the
        constants of such a block would land in the root namespace (or in the inner one), where
        the script's qualified names do not find them. An "include" without "(" is
        passed over: the main parse reports it. The pre-pass's own description names it so; the
        engine's summary calls it preparseDeclarations. */
    static void preprocessCode (ScriptParser& builder, const juce::String& text, const juce::String& fileName);

    /** The text without the namespace blocks whose names no later token uses; adds the number
        of removed blocks to counter. Compiles nothing; a text the tokenizer refuses part-way
        keeps the blocks found up to there. */
    static juce::String removeUnusedNamespaces (const juce::String& text, int& counter);

private:
    static void preprocessCode (ScriptParser& builder, const juce::String& text, const juce::String& fileName,
                                juce::StringArray& visited);
};

} // namespace vezu
