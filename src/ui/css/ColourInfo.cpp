#include "ui/css/ColourInfo.h"

#include <cmath>

namespace vezu::simple_css
{

namespace
{
struct Keyword
{
    const char* name;
    juce::uint32 argb;
};

// The CSS colour keywords with their sRGB values.
const Keyword keywordTable[] = {
    { "transparent", 0x00000000 },
    { "aliceblue", 0xFFF0F8FF },
    { "antiquewhite", 0xFFFAEBD7 },
    { "aqua", 0xFF00FFFF },
    { "aquamarine", 0xFF7FFFD4 },
    { "azure", 0xFFF0FFFF },
    { "beige", 0xFFF5F5DC },
    { "bisque", 0xFFFFE4C4 },
    { "black", 0xFF000000 },
    { "blanchedalmond", 0xFFFFEBCD },
    { "blue", 0xFF0000FF },
    { "blueviolet", 0xFF8A2BE2 },
    { "brown", 0xFFA52A2A },
    { "burlywood", 0xFFDEB887 },
    { "cadetblue", 0xFF5F9EA0 },
    { "chartreuse", 0xFF7FFF00 },
    { "chocolate", 0xFFD2691E },
    { "coral", 0xFFFF7F50 },
    { "cornflowerblue", 0xFF6495ED },
    { "cornsilk", 0xFFFFF8DC },
    { "crimson", 0xFFDC143C },
    { "cyan", 0xFF00FFFF },
    { "darkblue", 0xFF00008B },
    { "darkcyan", 0xFF008B8B },
    { "darkgoldenrod", 0xFFB8860B },
    { "darkgray", 0xFFA9A9A9 },
    { "darkgreen", 0xFF006400 },
    { "darkgrey", 0xFFA9A9A9 },
    { "darkkhaki", 0xFFBDB76B },
    { "darkmagenta", 0xFF8B008B },
    { "darkolivegreen", 0xFF556B2F },
    { "darkorange", 0xFFFF8C00 },
    { "darkorchid", 0xFF9932CC },
    { "darkred", 0xFF8B0000 },
    { "darksalmon", 0xFFE9967A },
    { "darkseagreen", 0xFF8FBC8F },
    { "darkslateblue", 0xFF483D8B },
    { "darkslategray", 0xFF2F4F4F },
    { "darkslategrey", 0xFF2F4F4F },
    { "darkturquoise", 0xFF00CED1 },
    { "darkviolet", 0xFF9400D3 },
    { "deeppink", 0xFFFF1493 },
    { "deepskyblue", 0xFF00BFFF },
    { "dimgray", 0xFF696969 },
    { "dimgrey", 0xFF696969 },
    { "dodgerblue", 0xFF1E90FF },
    { "firebrick", 0xFFB22222 },
    { "floralwhite", 0xFFFFFAF0 },
    { "forestgreen", 0xFF228B22 },
    { "fuchsia", 0xFFFF00FF },
    { "gainsboro", 0xFFDCDCDC },
    { "ghostwhite", 0xFFF8F8FF },
    { "gold", 0xFFFFD700 },
    { "goldenrod", 0xFFDAA520 },
    { "gray", 0xFF808080 },
    { "green", 0xFF008000 },
    { "greenyellow", 0xFFADFF2F },
    { "grey", 0xFF808080 },
    { "honeydew", 0xFFF0FFF0 },
    { "hotpink", 0xFFFF69B4 },
    { "indianred", 0xFFCD5C5C },
    { "indigo", 0xFF4B0082 },
    { "ivory", 0xFFFFFFF0 },
    { "khaki", 0xFFF0E68C },
    { "lavender", 0xFFE6E6FA },
    { "lavenderblush", 0xFFFFF0F5 },
    { "lawngreen", 0xFF7CFC00 },
    { "lemonchiffon", 0xFFFFFACD },
    { "lightblue", 0xFFADD8E6 },
    { "lightcoral", 0xFFF08080 },
    { "lightcyan", 0xFFE0FFFF },
    { "lightgoldenrodyellow", 0xFFFAFAD2 },
    { "lightgray", 0xFFD3D3D3 },
    { "lightgreen", 0xFF90EE90 },
    { "lightgrey", 0xFFD3D3D3 },
    { "lightpink", 0xFFFFB6C1 },
    { "lightsalmon", 0xFFFFA07A },
    { "lightseagreen", 0xFF20B2AA },
    { "lightskyblue", 0xFF87CEFA },
    { "lightslategray", 0xFF778899 },
    { "lightslategrey", 0xFF778899 },
    { "lightsteelblue", 0xFFB0C4DE },
    { "lightyellow", 0xFFFFFFE0 },
    { "lime", 0xFF00FF00 },
    { "limegreen", 0xFF32CD32 },
    { "linen", 0xFFFAF0E6 },
    { "magenta", 0xFFFF00FF },
    { "maroon", 0xFF800000 },
    { "mediumaquamarine", 0xFF66CDAA },
    { "mediumblue", 0xFF0000CD },
    { "mediumorchid", 0xFFBA55D3 },
    { "mediumpurple", 0xFF9370DB },
    { "mediumseagreen", 0xFF3CB371 },
    { "mediumslateblue", 0xFF7B68EE },
    { "mediumspringgreen", 0xFF00FA9A },
    { "mediumturquoise", 0xFF48D1CC },
    { "mediumvioletred", 0xFFC71585 },
    { "midnightblue", 0xFF191970 },
    { "mintcream", 0xFFF5FFFA },
    { "mistyrose", 0xFFFFE4E1 },
    { "moccasin", 0xFFFFE4B5 },
    { "navajowhite", 0xFFFFDEAD },
    { "navy", 0xFF000080 },
    { "oldlace", 0xFFFDF5E6 },
    { "olive", 0xFF808000 },
    { "olivedrab", 0xFF6B8E23 },
    { "orange", 0xFFFFA500 },
    { "orangered", 0xFFFF4500 },
    { "orchid", 0xFFDA70D6 },
    { "palegoldenrod", 0xFFEEE8AA },
    { "palegreen", 0xFF98FB98 },
    { "paleturquoise", 0xFFAFEEEE },
    { "palevioletred", 0xFFDB7093 },
    { "papayawhip", 0xFFFFEFD5 },
    { "peachpuff", 0xFFFFDAB9 },
    { "peru", 0xFFCD853F },
    { "pink", 0xFFFFC0CB },
    { "plum", 0xFFDDA0DD },
    { "powderblue", 0xFFB0E0E6 },
    { "purple", 0xFF800080 },
    { "rebeccapurple", 0xFF663399 },
    { "red", 0xFFFF0000 },
    { "rosybrown", 0xFFBC8F8F },
    { "royalblue", 0xFF4169E1 },
    { "saddlebrown", 0xFF8B4513 },
    { "salmon", 0xFFFA8072 },
    { "sandybrown", 0xFFF4A460 },
    { "seagreen", 0xFF2E8B57 },
    { "seashell", 0xFFFFF5EE },
    { "sienna", 0xFFA0522D },
    { "silver", 0xFFC0C0C0 },
    { "skyblue", 0xFF87CEEB },
    { "slateblue", 0xFF6A5ACD },
    { "slategray", 0xFF708090 },
    { "slategrey", 0xFF708090 },
    { "snow", 0xFFFFFAFA },
    { "springgreen", 0xFF00FF7F },
    { "steelblue", 0xFF4682B4 },
    { "tan", 0xFFD2B48C },
    { "teal", 0xFF008080 },
    { "thistle", 0xFFD8BFD8 },
    { "tomato", 0xFFFF6347 },
    { "turquoise", 0xFF40E0D0 },
    { "violet", 0xFFEE82EE },
    { "wheat", 0xFFF5DEB3 },
    { "white", 0xFFFFFFFF },
    { "whitesmoke", 0xFFF5F5F5 },
    { "yellow", 0xFFFFFF00 },
    { "yellowgreen", 0xFF9ACD32 },
};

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
        const auto a255 = parts[3].getDoubleValue() * 255.0;
        alpha = std::isnan (a255) ? 0 : juce::roundToInt (juce::jlimit (0.0, 255.0, a255));
    }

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

juce::StringArray splitOutsideParentheses (const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray parts;
    juce::String current;
    int depth = 0;

    const auto flush = [&]
    {
        if (auto t = current.trim(); t.isNotEmpty())
            parts.add (t);

        current = {};
    };

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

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
    for (const auto& k : keywordTable)
        if (text == k.name)
            return { true, juce::Colour (k.argb) };

    return {};
}

juce::Colour parseHexColour (const juce::String& text)
{
    return juce::Colour (readHex (text));
}

juce::Colour parseColour (const juce::String& text)
{
    if (text.startsWithChar ('#'))
    {
        juce::String rest;

        if (text.length() == 4)
        {
            for (int i = 1; i < 4; ++i)
                rest << juce::String::charToString (text[i]) << juce::String::charToString (text[i]);
        }
        else
            rest = text.substring (1, 1000);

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
    const auto parts = splitOutsideParentheses (arguments, ',');
    const auto x = area.getX(), y = area.getY(), r = area.getRight(), b = area.getBottom();

    juce::ColourGradient g;
    g.isRadial = false;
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
            auto pos = (double) (k - firstStop) / (double) juce::jmax (n - 1 - firstStop, 1);

            if (!std::isnormal (pos))
                pos = 0.0;

            g.addColour (juce::jlimit (0.0, 1.0, pos), last);
        }
        else
        {
            last = parseColour (pieces[0]);

            if (g.getNumColours() == 0)
                g.addColour (0.0, last);

            for (int i = 1; i < pieces.size(); ++i)
                g.addColour ((double) pieces[i].getIntValue() / 100.0, last);
        }
    }

    while (g.getNumColours() < 2)
        g.addColour (1.0, last);

    return g;
}

juce::String gradientToString (juce::Rectangle<float> area, const juce::ColourGradient& gradient)
{
    const auto x = area.getX(), y = area.getY(), r = area.getRight(), b = area.getBottom();
    const auto p1 = gradient.point1, p2 = gradient.point2;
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
        const auto& source = a.isGradient() ? a.gradient : b.gradient;
        g.point1 = source.point1;
        g.point2 = source.point2;
    }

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
