/*
 * Carries shadows through three forms: the tokens of a declaration, a compact text, and the
 * numbers the painters take. Lengths stay as text in the first two, so relative units are worked
 * out only when the stored text is read for an area. Blending works on the painters' numbers, and
 * its result can be written back as stored text. Writer and reader share one layout, so a change
 * to the separators or the order of the pieces has to be made in both.
 */
#include "ui/css/ShadowParser.h"

#include "ui/css/ColourInfo.h"
#include "ui/css/ExpressionParser.h"

#include <cmath>

namespace vezu::simple_css
{

// Fills in the optional lengths and moves the shadow to the result. For "2px 3px" the two steps
// add blur and spread, giving 2px, 3px, 0px, 0px.
void ShadowParser::finishShadow (Data& current, std::vector<Data>& result)
{
    if (current.lengths.size() < 3)
        current.lengths.add ("0px");

    if (current.lengths.size() < 4)
        current.lengths.add ("0px");

    result.push_back (std::move (current));
    // The moved-from record must be reset, or its flags and colour would leak into the next
    // shadow.
    current = {};
}

std::vector<ShadowParser::Data> ShadowParser::parseTokens (const juce::StringArray& tokens)
{
    std::vector<Data> result;
    Data current;

    for (auto token : tokens)
    {
        const bool breakBefore = token.startsWithChar (',');

        if (breakBefore)
            token = token.substring (1);

        const bool breakAfter = token.endsWithChar (',');

        if (breakAfter)
            token = token.dropLastCharacters (1);

        // A leading comma ends the shadow before this token is read, a trailing one after it. So
        // in "1px 2px red, 3px 4px" the colour belongs to the first shadow, and in "1px 2px ,red"
        // to the second.
        if (breakBefore && current.hasData)
            finishShadow (current, result);

        // Any token counts, an empty one left of a lone comma too: "a, ," ends with an empty shadow.
        const auto type = token.isEmpty() ? ValueType::Undefined : getValueType (token);

        // A token that is neither "inset", a colour nor a length is dropped, yet it still marks
        // the shadow as begun.
        if (token == "inset")
            current.inset = true;
        else if (type == ValueType::Colour)
            current.colour = parseColour (token);
        else if (type == ValueType::Size || type == ValueType::Number)
            current.lengths.add (token);

        current.hasData = true;

        if (breakAfter && current.hasData)
            finishShadow (current, result);
    }

    if (current.hasData)
        finishShadow (current, result);

    return result;
}

juce::String ShadowParser::toText (const std::vector<Data>& shadows)
{
    // A stream: appending to a string measures it again each time, the square of the layers.
    juce::MemoryOutputStream s;

    for (const auto& d : shadows)
    {
        s << "t:" << (d.inset ? "inset;" : "outer;") << "c:" << d.colour.toString() << ";p:[ ";

        for (const auto& l : d.lengths)
            s << l << " ";

        s << "]|";
    }

    return s.toUTF8();
}

std::vector<ShadowParser::Data> ShadowParser::parseStored (const juce::String& stored, juce::Rectangle<float> area)
{
    std::vector<Data> result;

    // Only the exact text "none" ends here; a part that begins with it is skipped in the loop
    // below.
    if (stored == "none")
        return result;

    ExpressionParser::Context context;
    context.useWidth = false;
    context.fullArea = area;
    context.fontSize = 16.0f;

    // Far beyond any screen, and small enough that sums of lengths stay ints.
    const auto length = [&context] (const juce::String& text) {
        // The limit comes before the rounding, since a float beyond the int range could not be
        // converted.
        return juce::roundToInt (
            juce::jlimit (-maximumLength, maximumLength, ExpressionParser::evaluate (text, context)));
    };

    auto parts = juce::StringArray::fromTokens (stored, "|", "");
    parts.removeEmptyStrings();

    for (const auto& part : parts)
    {
        // Each shadow is drawn at every paint; many declarations of one sheet may add up.
        if ((int) result.size() >= maximumShadows)
            break;

        if (part.startsWith ("none"))
            continue;

        // For "t:outer;c:ff000000;p:[ 0px 2px 4px 0px ]" the pieces are type, colour and lengths.
        // Cutting "p:" leaves the bracket as token 0, so x is token 1 and spread token 4. JUCE
        // returns an empty string for an index past the end, so a short part causes no bad access.
        const auto pieces = juce::StringArray::fromTokens (part, ";", "");
        const auto lengths = juce::StringArray::fromTokens (pieces[2].substring (2), " ", "");

        Data d;
        d.hasData = true;
        d.inset = pieces[0].contains ("inset");
        d.colour = parseHexColour (pieces[1].trim().substring (2));
        d.x = length (lengths[1]);
        d.y = length (lengths[2]);
        d.blur = length (lengths[3]);
        d.spread = length (lengths[4]);
        result.push_back (d);
    }

    return result;
}

std::vector<melatonin::ShadowParameters> ShadowParser::getParameters (const std::vector<Data>& shadows, bool inset)
{
    std::vector<melatonin::ShadowParameters> result;

    for (const auto& d : shadows)
    {
        if (d.inset != inset)
            continue;

        melatonin::ShadowParameters p;
        p.colour = d.colour;
        p.radius = d.blur;
        p.offset = { d.x, d.y };
        p.spread = d.spread;
        p.inner = d.inset;
        result.push_back (p);
    }

    return result;
}

std::vector<melatonin::ShadowParameters> ShadowParser::interpolate (const std::vector<melatonin::ShadowParameters>& a,
                                                                    const std::vector<melatonin::ShadowParameters>& b,
                                                                    float t)
{
    std::vector<melatonin::ShadowParameters> result;

    if (a.size() != b.size())
        return result;

    // In the default rounding mode halves go to the even number: 0 and 5 at t = 0.5 give 2.5 and
    // then 2, while 0 and 7 give 3.5 and then 4.
    const auto blend = [t] (int x, int y)
    { return (int) std::nearbyint ((double) x * (1.0 - (double) t) + (double) y * (double) t); };

    for (size_t i = 0; i < a.size(); ++i)
    {
        melatonin::ShadowParameters p;
        p.colour = a[i].colour.interpolatedWith (b[i].colour, t);
        // The flag cannot be blended, so a pair counts as inner when either side is.
        p.inner = a[i].inner || b[i].inner;
        p.radius = blend (a[i].radius, b[i].radius);
        p.offset = { blend (a[i].offset.x, b[i].offset.x), blend (a[i].offset.y, b[i].offset.y) };
        p.spread = blend (a[i].spread, b[i].spread);
        result.push_back (p);
    }

    return result;
}

juce::String ShadowParser::parametersToString (const std::vector<melatonin::ShadowParameters>& parameters)
{
    std::vector<Data> shadows;

    for (const auto& p : parameters)
    {
        Data d;
        d.hasData = true;
        d.inset = p.inner;
        d.colour = p.colour;
        // The order x, y, blur, spread is the one parseStored reads by position. The int fields of
        // the record stay 0, because toText writes only these texts.
        d.lengths = { juce::String (p.offset.x), juce::String (p.offset.y), juce::String (p.radius),
                      juce::String (p.spread) };
        shadows.push_back (d);
    }

    return toText (shadows);
}

} // namespace vezu::simple_css
