/*
 * Turns CSS colour and gradient text into JUCE objects and back, and blends two such values.
 * parseColour picks a reader by prefix; parseLinearGradient splits its arguments outside
 * parentheses and sends each stop through parseColour. gradientToString writes direction words and
 * eight-digit stops that these parsers can read again, so a blend can be kept as text, as
 * TransitionCalculator does with its start value.
 */
#include "ui/css/ColourInfo.h"

#include "runtime/gui/NamedColours.h"
#include "runtime/text/TextReaders.h"

#include <cmath>

namespace vezu::simple_css
{

namespace
{

// Every character counts: a hexadecimal digit shifts in, anything else sets all bits, so the
// "x" of "0x" leaves F digits where the following digits do not reach.
juce::uint32 readHex (const juce::String& text)
{
    juce::uint32 v = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto d = juce::CharacterFunctions::getHexDigitValue (*p);
        v = d >= 0 ? (v << 4) | (juce::uint32) d : 0xFFFFFFFFu;
    }

    return v;
}

juce::Colour parseFunctionColour (const juce::String& text)
{
    juce::String inner;

    // Without an opening bracket inner stays empty, the numbers below read as 0 and the result is
    // opaque black; a missing closing bracket just takes the rest of the text.
    if (text.containsChar ('('))
    {
        inner = text.fromFirstOccurrenceOf ("(", false, false);

        if (inner.containsChar (')'))
            inner = inner.upToFirstOccurrenceOf (")", false, false);
    }

    auto parts = juce::StringArray::fromTokens (inner, ",", "\"'");
    parts.trim();

    int alpha = 255;

    // Limited before rounding: a huge alpha rounded to an int wraps to any value.
    if (parts.size() >= 4)
    {
        const auto a255 = readDoubleValue (parts[3]) * 255.0;
        alpha = std::isnan (a255) ? 0 : juce::roundToInt (juce::jlimit (0.0, 255.0, a255));
    }

    // parts yields an empty string past its end, so a missing component counts as 0: "rgb(10)" is
    // 10, 0, 0.
    const int a = parts[0].getIntValue(), b = parts[1].getIntValue(), c = parts[2].getIntValue();

    if (text.startsWith ("hsl"))
        return juce::Colour::fromHSL ((float) a / 255.0f, (float) b / 255.0f, (float) c / 255.0f,
                                      (float) alpha / 255.0f);

    return juce::Colour ((juce::uint8) (a & 0xff), (juce::uint8) (b & 0xff), (juce::uint8) (c & 0xff),
                         (juce::uint8) alpha);
}

bool isCorner (juce::Point<float> p, float x, float y)
{
    return p.x == x && p.y == y;
}
} // namespace

// Splits at the separator only at bracket depth 0, so "red, rgba(0, 0, 0, 1)" at a comma gives two
// trimmed parts. With keepEmpty, "a,,b" gives three parts and later indexes stay in place; an
// empty text gives no parts either way.
juce::StringArray splitOutsideParentheses (const juce::String& text, juce::juce_wchar separator, bool keepEmpty)
{
    juce::StringArray parts;
    juce::String current;
    int depth = 0;

    if (text.isEmpty())
        return parts;

    const auto flush = [&]
    {
        if (auto t = current.trim(); keepEmpty || t.isNotEmpty())
            parts.add (t);

        current = {};
    };

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        // A stray ")" must not push the depth below 0, or later separators would no longer split.
        if (c == '(')
            ++depth;
        else if (c == ')')
            depth = juce::jmax (0, depth - 1);

        if (c == separator && depth == 0)
            flush();
        else
            current += c;
    }

    flush();
    return parts;
}

// The order of the tests decides overlaps: "10px" is a Size because that test comes before the one
// for a leading digit, while "10" gets through to Number.
ValueType getValueType (const juce::String& text)
{
    if (text.startsWith ("var(--"))
        return ValueType::Variable;

    if (text.startsWith ("#") || text.startsWith ("rgba(") || text.startsWith ("hsl(") || text.startsWith ("rgb("))
        return ValueType::Colour;

    if (text.endsWith ("px") || text.endsWith ("%") || text.endsWith ("em"))
        return ValueType::Size;

    if (getNamedColour (text).found)
        return ValueType::Colour;

    if (text.startsWith ("linear-gradient"))
        return ValueType::Gradient;

    if (juce::CharacterFunctions::isDigit (text[0]))
        return ValueType::Number;

    return ValueType::Undefined;
}

NamedColour getNamedColour (const juce::String& text)
{
    // The match is exact, case included, and skips table entries that are not marked as CSS names.
    for (const auto& k : NamedColours::table)
        if (k.isIn (NamedColours::css) && text == k.name)
            return { true, juce::Colour (k.argb) };

    return {};
}

// Short text counts as having zeros in front: "ff0000" becomes 0x00ff0000, a fully transparent
// red. Colour::toString writes such a colour in the same way, without leading zeros.
juce::Colour parseHexColour (const juce::String& text)
{
    return juce::Colour (readHex (text));
}

juce::Colour parseColour (const juce::String& text)
{
    if (text.startsWithChar ('#'))
    {
        juce::String rest;

        // The short form doubles each digit: "#f80" becomes "ff8800".
        if (text.length() == 4)
        {
            for (int i = 1; i < 4; ++i)
                rest << juce::String::charToString (text[i]) << juce::String::charToString (text[i]);
        }
        else
            rest = text.substring (1, 1000);

        // Six digits leave the FF in the alpha place, eight push it out: "#ff8800" reads as
        // 0xffff8800, "#80ff8800" as 0x80ff8800.
        return juce::Colour (readHex ("0xFF" + rest));
    }

    if (text.startsWith ("0x"))
        return juce::Colour (readHex (text));

    if (text.startsWith ("rgb") || text.startsWith ("hsl"))
        return parseFunctionColour (text);

    return getNamedColour (text).colour;
}

juce::ColourGradient parseLinearGradient (juce::Rectangle<float> area, const juce::String& arguments)
{
    const auto parts = splitOutsideParentheses (arguments, ',', true);
    const auto x = area.getX(), y = area.getY(), r = area.getRight(), b = area.getBottom();

    juce::ColourGradient g;
    g.isRadial = false;
    // Top to bottom is the direction when the first part names none; that part is then a stop
    // itself and firstStop stays 0.
    g.point1 = { x, y };
    g.point2 = { x, b };

    int firstStop = 0;
    const auto first = parts[0];

    if (first.startsWith ("to "))
    {
        const auto words = first.substring (3);
        const bool left = words.contains ("left"), right = words.contains ("right");
        const bool top = words.contains ("top"), bottom = words.contains ("bottom");
        const bool horizontal = left != right, vertical = top != bottom;

        using P = juce::Point<float>;
        P p1, p2;

        if (horizontal && !top && !bottom)
            std::tie (p1, p2) = right ? std::pair (P (x, y), P (r, y)) : std::pair (P (r, y), P (x, y));
        else if (vertical && !left && !right)
            std::tie (p1, p2) = bottom ? std::pair (P (x, y), P (x, b)) : std::pair (P (x, b), P (x, y));
        else if (horizontal && vertical)
        {
            if (right && bottom)
                std::tie (p1, p2) = std::pair (P (x, y), P (r, b));
            else if (left && bottom)
                std::tie (p1, p2) = std::pair (P (r, y), P (x, b));
            else if (right && top)
                std::tie (p1, p2) = std::pair (P (x, b), P (r, y));
            else
                std::tie (p1, p2) = std::pair (P (r, b), P (x, y));
        }

        g.point1 = p1;
        g.point2 = p2;
        firstStop = 1;
    }
    else if (first.endsWith ("deg"))
    {
        const auto angle = (float) first.getIntValue();
        const auto centre = area.getCentre();
        const auto half = juce::jmax (area.getWidth(), area.getHeight()) * 0.5f;
        // The line is as long as the longer side and turns around the centre. At 0deg theta is pi,
        // which puts point1 at the bottom and point2 at the top; 90deg runs left to right.
        const auto theta = angle / 180.0f * 3.1415927f + 3.1415927f;
        const auto rotate = [&] (float dy)
        { return juce::Point<float> (centre.x - dy * std::sin (theta), centre.y + dy * std::cos (theta)); };

        g.point1 = rotate (-half);
        g.point2 = rotate (half);
        firstStop = 1;
    }

    const auto n = parts.size();
    juce::Colour last;

    for (int k = firstStop; k < n; ++k)
    {
        const auto pieces = splitOutsideParentheses (parts[k], ' ');

        if (pieces.size() <= 1)
        {
            last = parseColour (parts[k]);
            // Stops without a position are spread evenly: three stops after a direction give n = 4
            // and firstStop = 1, so 0, 0.5 and 1. jmax avoids a division by zero with a single
            // stop.
            auto pos = (double) (k - firstStop) / (double) juce::jmax (n - 1 - firstStop, 1);

            if (!std::isnormal (pos))
                pos = 0.0;

            g.addColour (juce::jlimit (0.0, 1.0, pos), last);
        }
        else
        {
            last = parseColour (pieces[0]);

            // The gradient needs a colour from 0 on, so a first stop of "red 20% 60%" adds red at
            // 0, 0.2 and 0.6.
            if (g.getNumColours() == 0)
                g.addColour (0.0, last);

            for (int i = 1; i < pieces.size(); ++i)
                g.addColour ((double) pieces[i].getIntValue() / 100.0, last);
        }
    }

    // Fills up to two stops; with no stop at all, last is still the default transparent colour.
    while (g.getNumColours() < 2)
        g.addColour (1.0, last);

    return g;
}

juce::String gradientToString (juce::Rectangle<float> area, const juce::ColourGradient& gradient)
{
    const auto x = area.getX(), y = area.getY(), r = area.getRight(), b = area.getBottom();
    const auto p1 = gradient.point1, p2 = gradient.point2;
    // A p2 on a corner of the area gives direction words, any other p2 an angle with 0 pointing
    // up: p2 level with p1 and to its right gives atan2 (w, 0), so 90deg.
    juce::String direction;

    if (isCorner (p2, x, y))
        direction = isCorner (p1, x, b) ? "to top" : isCorner (p1, r, b) ? "to left top" : "to left";
    else if (isCorner (p2, r, y))
        direction = isCorner (p1, x, y) ? "to right" : isCorner (p1, x, b) ? "to right top" : "to top";
    else if (isCorner (p2, x, b))
        direction = isCorner (p1, x, y)   ? "to bottom"
                    : isCorner (p1, r, y) ? "to left bottom"
                    : isCorner (p1, r, b) ? "to left"
                                          : "to bottom";
    else if (isCorner (p2, r, b))
        direction = isCorner (p1, x, y) ? "to right bottom" : isCorner (p1, r, y) ? "to bottom" : "to right";
    else
        direction = juce::String (juce::roundToInt (std::atan2 (p2.x - p1.x, p1.y - p2.y) * 57.295776f)) + "deg";

    juce::String s ("linear-gradient(" + direction);

    // All eight digits: "#" prefixes the text with an opaque alpha that only eight digits push out,
    // so a transparent stop written short ("#0") would read back opaque.
    for (int i = 0; i < gradient.getNumColours(); ++i)
        s << ", #"
          << juce::String::toHexString ((int) gradient.getColourAtPosition (gradient.getColourPosition (i)).getARGB())
                 .paddedLeft ('0', 8);

    return s + ")";
}

juce::String ColourInfo::toString (juce::Rectangle<float> area) const
{
    return isGradient() ? gradientToString (area, gradient) : colour.toString();
}

// Two plain colours blend to a plain colour; as soon as one side is a gradient, the result is one.
ColourInfo ColourInfo::interpolate (const ColourInfo& a, const ColourInfo& b, float t)
{
    if (!a.isGradient() && !b.isGradient())
        return a.colour.interpolatedWith (b.colour, t);

    juce::ColourGradient g;
    g.isRadial = false;

    if (a.isGradient() && b.isGradient())
    {
        g.point1 = a.gradient.point1 + (b.gradient.point1 - a.gradient.point1) * t;
        g.point2 = a.gradient.point2 + (b.gradient.point2 - a.gradient.point2) * t;
    }
    else
    {
        // A plain colour has no direction, so the gradient side lends its end points.
        const auto& source = a.isGradient() ? a.gradient : b.gradient;
        g.point1 = source.point1;
        g.point2 = source.point2;
    }

    // The side with more stops sets the positions, a on a tie, and both sides are sampled there. A
    // plain side gives the same colour at each position: black against a white-to-red gradient at
    // t = 0.5 ends half-way to white and half-way to red.
    const auto& longer = b.gradient.getNumColours() > a.gradient.getNumColours() ? b.gradient : a.gradient;
    const auto colourAt = [] (const ColourInfo& v, double pos)
    { return v.isGradient() ? v.gradient.getColourAtPosition (pos) : v.colour; };

    for (int i = 0; i < longer.getNumColours(); ++i)
    {
        const auto pos = longer.getColourPosition (i);
        g.addColour (pos, colourAt (a, pos).interpolatedWith (colourAt (b, pos), t));
    }

    return { juce::Colour(), g };
}

} // namespace vezu::simple_css
