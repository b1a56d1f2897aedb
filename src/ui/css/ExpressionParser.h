// Numeric value texts of style sheets ("12px", "50%", "2em", "calc(100% - 8px)") evaluated to
// one float against a reference area.
//
// Threads: any; it keeps no state.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vezu::simple_css
{

struct ExpressionParser
{
    /** What relative units refer to. Only the size of fullArea is read. */
    struct Context
    {
        /** "%" and "auto" refer to the width (else the height) of fullArea. */
        bool useWidth = false;
        juce::Rectangle<float> fullArea;

        /** What "em" multiplies; also the result of a text that does not parse. */
        float fontSize = 16.0f;
    };

    /** The kind of a node; the names double as the function names ("cal" reads as "calc"). */
    enum class ExpressionType
    {
        none = 0,
        value,
        calc,
        min,
        max,
        clamp
    };

    struct Node
    {
        ExpressionType type = ExpressionType::none;

        /** The operator read between two children; the last one read wins. */
        int op = 0;

        /** The literal of a value node. */
        juce::String text;
        std::vector<Node> children;
    };

    using Position = juce::CharPointer_UTF8;

    /** Never fails: a text that does not parse gives the context's font size, and zero,
        subnormal, infinite and NaN results become 0. */
    static float evaluate (const juce::String& text, const Context& context);

    /** Functions nested deeper than this fail to parse: the tree is walked recursively, and a
        hostile text must not exhaust the stack. */
    static constexpr int maximumDepth = 64;

    /** Parses one node and moves the position past it. A syntax error sets result to a failure
        and returns what was read so far. */
    static Node parseNode (Position& position, Position end, juce::Result& result, int depth = 0);

    static float evaluateNode (const Node& node, const Context& context);

    /** One number with its unit. */
    static float evaluateLiteral (const juce::String& text, const Context& context);

    static void skipWhitespace (Position& position, Position end);
};

} // namespace vezu::simple_css
