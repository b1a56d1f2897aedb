// Helpers for the parser tests: a compact printed form of syntax trees and token streams, and
// an engine-like fixture that runs the declaration pre-pass and the main parse.

#pragma once

#include "scripting/interpreter/DeclarationPrepass.h"

namespace vezu::test
{

using RootObject = VezuJavascriptEngine::RootObject;

/** "Line L, column C: message", the form the tests compare errors by. */
inline juce::String locatedErrorText (const RootObject::Error& e)
{
    return "Line " + juce::String (e.lineNumber) + ", column " + juce::String (e.columnNumber) + ": " + e.errorMessage;
}

/** S-expression form of a tree: (op a b), {statement; statement}, .scoped(...) and so on. */
juce::String printTree (RootObject::Statement* s);

/** The token kinds and values of a text, separated by blanks, ending in "$eof"; or
    "error: Line L, column C: message". */
juce::String printTokens (const juce::String& code);

/** A small API class: constants PI and NUM, methods of 0, 1 and 2 arguments. */
class TestApiClass : public ApiClass
{
public:
    explicit TestApiClass (const juce::Identifier& typeName);
    juce::Identifier getObjectTypeName() const override { return name; }

private:
    juce::Identifier name;
};

/** One engine's root data with two API classes ("Math", "Engine") and two callbacks
    ("onNoteOn" without parameters, "onControl" with two). */
struct ScriptFixture
{
    ScriptFixture();

    /** The printed tree of a program, or "error: Line L, column C: message". */
    juce::String parse (const juce::String& code);

    /** Parses and gives the tree; a parse error fails the test. */
    std::unique_ptr<RootObject::BlockStatement> parseTree (const juce::String& code);

    RootObject::VezuSpecialData& data() { return root->getSpecialData(); }

    RootObject::Ptr root;
    RootObject::ScriptParser::IncludeContext::Ptr includes;
    juce::StringPairArray embeddedScripts;
};

} // namespace vezu::test
