/*
 * Runs the script parser once over the text against a temporary root and turns whatever it throws
 * into a failed result.
 */
#include "scripting/interpreter/ExpressionCheck.h"

#include "scripting/interpreter/ScriptParser.h"

namespace vezu
{

juce::Result checkSingleExpression (const juce::String& text)
{
    using RootObject = VezuJavascriptEngine::RootObject;

    if (text.trim().isEmpty())
        return juce::Result::fail ("Empty expression");

    try
    {
        // A fresh root: the names of the text are bound to nothing, and nothing runs.
        RootObject::Ptr root (new RootObject());
        RootObject::ScriptParser parser (text, {}, nullptr);
        // Points into root's data, so root is declared before the parser and outlives it.
        parser.rootData = &root->getSpecialData();
        parser.currentNamespace = parser.rootData;
        parser.parseExpression();

        // With "a; b" parsing stops at the semicolon; throwing here gives leftovers the same
        // located message as a syntax error.
        if (parser.currentType != TokenTypes::eof)
            parser.throwError ("Found " + getTokenName (parser.currentType) + " after the expression");

        return juce::Result::ok();
    }
    catch (const RootObject::Error& e)
    {
        return juce::Result::fail (e.getLocationString() + ": " + e.errorMessage);
    }
    catch (...)
    {
        return juce::Result::fail ("Not an expression");
    }
}

} // namespace vezu
