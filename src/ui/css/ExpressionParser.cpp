/*
 * Turns one value text of a sheet into a float in two steps: parseNode builds a small tree of
 * literals and function calls, and evaluateNode folds it against the context. Texts that do not
 * start with a letter skip the tree and are read as one literal. A syntax error travels up through
 * the shared result object, which stops the parsing at every level.
 */
#include "ui/css/ExpressionParser.h"

#include "runtime/text/TextReaders.h"

#include <cmath>
#include <cwctype>
#include <limits>

namespace vezu::simple_css
{

namespace
{
float rangeChecked (double v)
{
    // Tested after the narrowing, so a double that is finite but too large for a float becomes 0
    // as well.
    const auto f = static_cast<float> (v);
    return std::isnormal (f) ? f : 0.0f;
}

bool atEnd (ExpressionParser::Position p, ExpressionParser::Position end)
{
    // Must hold false before a position is read: it covers both the given end and the terminating
    // null.
    return p.getAddress() >= end.getAddress() || p.isEmpty();
}

bool isSpace (juce::juce_wchar c)
{
    return std::iswspace (static_cast<wint_t> (c)) != 0;
}

// Indexed by ExpressionType, so the order here must follow the enum.
const char* const typeNames[] = { "none", "value", "calc", "min", "max", "clamp" };
} // namespace

void ExpressionParser::skipWhitespace (Position& position, Position end)
{
    while (!atEnd (position, end) && isSpace (*position))
        ++position;
}

float ExpressionParser::evaluateLiteral (const juce::String& text, const Context& context)
{
    const auto full =
        static_cast<double> (context.useWidth ? context.fullArea.getWidth() : context.fullArea.getHeight());

    // Comes before the number is read, as the word holds none.
    if (text == "auto")
        return rangeChecked (full);

    const auto n = readDoubleValue (text);

    if (text.endsWith ("vh"))
        return rangeChecked (n * 0.01 * static_cast<double> (context.fullArea.getHeight()));

    // Every unit ending in "x" reads as pixels.
    if (text.endsWithChar ('x'))
        return rangeChecked (n);

    // With useWidth and an area 200 wide, "50%" gives 100.
    if (text.endsWithChar ('%'))
        return rangeChecked (n * full * 0.01);

    // "rem" reads like "em": there is no root font size here.
    if (text.endsWith ("em"))
        return rangeChecked (n * static_cast<double> (context.fontSize));

    // Angles come out in radians: "180deg" gives about 3.14.
    if (text.endsWith ("deg"))
        return rangeChecked (n / 180.0 * 3.1415927);

    return rangeChecked (n);
}

ExpressionParser::Node ExpressionParser::parseNode (Position& position, Position end, juce::Result& result, int depth)
{
    Node node;

    // The top node has depth 0 and literals count too, so a node at depth 65 fails.
    if (depth > maximumDepth)
    {
        result = juce::Result::fail ("expression nested too deeply");
        return node;
    }

    const auto first = atEnd (position, end) ? juce::juce_wchar() : *position;

    // The first letter alone decides: "c" and "m" start a function, anything else is a literal.
    if (first != 'c' && first != 'm')
    {
        node.type = ExpressionType::value;
        const auto start = position;

        while (!atEnd (position, end))
        {
            const auto c = *position;

            // A minus or plus does not end a literal, so an operator is found only after white
            // space: "100% - 8px" gives "100%", then "-", then "8px".
            if (isSpace (c) || c == ',' || c == ')')
                break;

            ++position;
        }

        // Cut once: a string grown a character at a time costs the square of its length.
        node.text = juce::String (start, position);
        skipWhitespace (position, end);
        return node;
    }

    const auto nameStart = position;

    for (;;)
    {
        // Steps first, since the first letter is already known; the name therefore has at least
        // one character. A bare word returns as a none node, which evaluates to 0.
        ++position;

        // A bare word ("cover") ends the text inside its name.
        if (atEnd (position, end))
            return node;

        if (*position == '(' || isSpace (*position))
            break;
    }

    const juce::String name (nameStart, position);

    auto found = false;

    for (int i = 0; i < juce::numElementsInArray (typeNames); ++i)
    {
        // The name may be a prefix and the first entry that fits wins: "c" gives calc, "cl" clamp,
        // "m" min and "ma" max.
        if (juce::String (typeNames[i]).startsWith (name))
        {
            node.type = static_cast<ExpressionType> (i);
            found = true;
            break;
        }
    }

    if (!found)
    {
        result = juce::Result::fail ("Unknown expression type " + name);
        return node;
    }

    skipWhitespace (position, end);

    if (atEnd (position, end))
    {
        result = juce::Result::fail (juce::String ("expected: ") + "(" + ", got EOF");
        return node;
    }

    if (*position != '(')
    {
        result =
            juce::Result::fail (juce::String ("expected: ") + "(" + ", got: " + juce::String::charToString (*position));
        return node;
    }

    ++position;

    if (atEnd (position, end))
        return node;

    for (;;)
    {
        node.children.push_back (parseNode (position, end, result, depth + 1));

        // Checked after each child, so a failure deep in the tree unwinds through all callers
        // without reading on.
        if (result.failed() || atEnd (position, end))
            return node;

        if (*position == ')')
        {
            ++position;
            return node;
        }

        skipWhitespace (position, end);

        if (atEnd (position, end))
            return node;

        // A comma lands here like an operator; min, max and clamp ignore op, while calc gives 0
        // for one.
        node.op = static_cast<int> (*position);
        ++position;
        // The next child has to start on its first character, because white space would end its
        // literal at once.
        skipWhitespace (position, end);

        if (atEnd (position, end))
            return node;
    }
}

float ExpressionParser::evaluateNode (const Node& node, const Context& context)
{
    // Shared by min and by a calc that does not have two operands, so "calc(12px)" gives 12.
    auto smallest = [&]()
    {
        if (node.children.empty())
            return 0.0f;

        auto v = std::numeric_limits<float>::max();

        for (const auto& c : node.children)
            v = juce::jmin (v, evaluateNode (c, context));

        return v;
    };

    switch (node.type)
    {
    case ExpressionType::none:
        return 0.0f;

    case ExpressionType::value:
        return evaluateLiteral (node.text, context);

    case ExpressionType::calc:
    {
        // Exactly one operator on two operands; longer formulas nest.
        if (node.children.size() != 2)
            return smallest();

        const auto a = evaluateNode (node.children[0], context);
        const auto b = evaluateNode (node.children[1], context);

        switch (node.op)
        {
        case '+':
            return a + b;
        case '-':
            return a - b;
        case '*':
            return a * b;
        case '/':
            // A divisor of zero or below gives 0 instead of an infinite or negative quotient.
            return b > 0.0f ? a / b : 0.0f;
        default:
            return 0.0f;
        }
    }

    case ExpressionType::min:
        return smallest();

    case ExpressionType::max:
    {
        if (node.children.empty())
            return 0.0f;

        auto v = std::numeric_limits<float>::lowest();

        for (const auto& c : node.children)
            v = juce::jmax (v, evaluateNode (c, context));

        return v;
    }

    case ExpressionType::clamp:
    {
        if (node.children.size() != 3)
            return 0.0f;

        const auto lo = evaluateNode (node.children[0], context);
        const auto v = evaluateNode (node.children[1], context);
        const auto hi = evaluateNode (node.children[2], context);
        // The lower limit is tested first and wins when the limits cross: clamp(10px, 5px, 8px)
        // gives 10, while clamp(10px, 50px, 30px) gives 30.
        return lo > v ? lo : juce::jmin (v, hi);
    }
    }

    return 0.0f;
}

float ExpressionParser::evaluate (const juce::String& text, const Context& context)
{
    const auto first = text.isEmpty() ? juce::juce_wchar() : text[0];

    // Numbers, signs and a leading dot go straight to the literal, so "-3px" never reaches the
    // parser.
    if (std::iswalpha (static_cast<wint_t> (first)) == 0)
        return evaluateLiteral (text, context);

    auto position = text.getCharPointer();
    const auto end = position.findTerminatingNull();
    auto result = juce::Result::ok();
    const auto node = parseNode (position, end, result);

    if (result.failed())
        return context.fontSize;

    // Checked once more, since arithmetic on valid literals can still overflow.
    return rangeChecked (evaluateNode (node, context));
}

} // namespace vezu::simple_css
