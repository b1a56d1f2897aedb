// The colour getter of style sheets, with its cache, background area and running transitions.

#include "ui/css/Animator.h"
#include "ui/css/ExpressionParser.h"
#include "ui/css/StyleSheet.h"

namespace vezu::simple_css
{

namespace
{
// Lengths resolve against the width or the height of the area, as useWidth says, and "em" against
// a fixed 16 pixels, whatever font the sheet sets.
float styleSheetColoursEvaluate (const juce::String& text, bool useWidth, juce::Rectangle<float> area)
{
    ExpressionParser::Context context;
    context.useWidth = useWidth;
    context.fullArea = area;
    context.fontSize = 16.0f;
    return ExpressionParser::evaluate (text, context);
}

/** color-mix(space, first [share], second): the first colour's share of the blend. */
juce::Colour mixColours (const juce::String& text)
{
    // Cutting at the last closing parenthesis keeps a nested "rgb(...)" whole, and the split then
    // skips commas inside such parentheses. The first part, the colour space, is not read.
    const auto inner = text.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
    const auto parts = splitOutsideParentheses (inner, ',', true);

    const auto first = parts[1].upToFirstOccurrenceOf (" ", false, false);
    // The unit square as the area turns a percentage into a fraction: "30%" gives 0.3.
    const auto share = parts[1].containsChar (' ')
                           ? styleSheetColoursEvaluate (parts[1].fromFirstOccurrenceOf (" ", false, false).trim(),
                                                        false, { 0.0f, 0.0f, 1.0f, 1.0f })
                           : 0.0f;
    const auto second = parts[2].upToFirstOccurrenceOf (" ", false, false);

    // interpolatedWith wants the second colour's part, hence the inversion: a share of 0.3 moves
    // 0.7 of the way to the second colour.
    return parseColour (first).interpolatedWith (parseColour (second), 1.0f - share);
}
} // namespace

ColourInfo StyleSheet::parseColourValue (const juce::String& text, juce::Rectangle<float> area,
                                         juce::Colour defaultColour)
{
    // A text that still names a variable can mean another colour once that variable changes, so it
    // is neither looked up nor stored.
    const bool cacheable = !text.contains ("var(--");
    const bool gradient = text.startsWith ("linear-gradient");

    // A gradient's points depend on the area (and its plain colour on the default), so these
    // count in its key: keyed by text alone, a sheet shared by components of other sizes would
    // draw every later one with the first one's points.
    const auto key = gradient ? (text + "|" + area.toString() + "|" + defaultColour.toString()).hashCode64()
                              : (int64_t) text.hashCode();

    if (cacheable)
        if (auto it = colourCache.find (key); it != colourCache.end())
            return it->second;

    ColourInfo result;

    if (text.startsWith ("color-mix"))
        result = mixColours (text);
    else if (gradient)
        result = { defaultColour,
                   parseLinearGradient (
                       area, text.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false)) };
    else if (text.startsWith ("rgb") || text.startsWith ("hsl") || text.startsWithChar ('#') ||
             getNamedColour (text).found)
        // Stored colours are hexadecimal, but a script's style variables arrive as written: read as
        // hexadecimal, "red" would be FFFFFFED and "#ff0000" transparent.
        result = parseColour (text);
    else
        result = parseHexColour (text);

    if (cacheable)
        colourCache[key] = result;

    return result;
}

// Besides returning the colour, this resizes and moves the caller's area to fit "background-size"
// and "background-position". Size comes first, since the position is evaluated against the resized
// area. For the colour, a running transition wins over the stored value, and the default comes
// last.
ColourInfo StyleSheet::getColourOrGradient (juce::Rectangle<float>& area, PropertyKey key, juce::Colour defaultColour)
{
    key.appendSuffix ("color");

    // An ARGB of 0 means that the caller has no default, so the sheet's own entry is used. Other
    // colours passed in win over it, even an invisible one such as 00FFFFFF.
    if (defaultColour.getARGB() == 0)
        if (auto it = defaultColours.find (key.name); it != defaultColours.end())
            defaultColour = it->second;

    const PropertyKey sizeKey ("background-size", key.state, key.element);

    if (!getAnimatedValue (sizeKey).active)
    {
        if (const auto size = getPropertyValueString (sizeKey); PropertyValue (PropertyType::Background, size).isSet())
        {
            // One value serves both sides: "50%" turns 200 x 100 into 100 x 50. Setting the height
            // leaves the width as it was, so the second line still sees the original width.
            area.setHeight (styleSheetColoursEvaluate (size, false, area));
            area.setWidth (styleSheetColoursEvaluate (size, true, area));
        }
    }

    const PropertyKey positionKey ("background-position", key.state, key.element);

    if (const auto moving = getAnimatedValue (positionKey); moving.active)
    {
        const auto p = (float) moving.progress;
        const auto blend = [&] (bool useWidth, float origin)
        {
            // The origin is in both terms, so it cancels out of the blend: from 0px to 40px at a
            // quarter, with an origin of 10, gives 10 * 0.75 + 50 * 0.25 = 20.
            return (origin + styleSheetColoursEvaluate (moving.startValue, useWidth, area)) * (1.0f - p) +
                   (origin + styleSheetColoursEvaluate (moving.endValue, useWidth, area)) * p;
        };

        const auto newX = blend (true, area.getX());
        const auto newY = blend (false, area.getY());
        area.setPosition (newX, newY);
    }
    else if (const auto position = getPropertyValueString (positionKey);
             PropertyValue (PropertyType::Background, position).isSet())
    {
        const auto dx = styleSheetColoursEvaluate (position, true, area);
        const auto dy = styleSheetColoursEvaluate (position, false, area);
        area.translate (dx, dy);
    }

    if (const auto running = getAnimatedValue (key); running.active)
    {
        // A copy of the area as sized and moved above; the functions below hold it by value and
        // not the caller's reference.
        const auto heldArea = area;

        return TransitionCalculator<ColourInfo>{
            *this,
            animator,
            key.name,
            running,
            [this, heldArea, defaultColour] (const juce::String& t)
            { return parseColourValue (t, heldArea, defaultColour); },
            ColourInfo::interpolate,
            [heldArea] (const ColourInfo& c) { return c.toString (heldArea); }
        }.calculate();
    }

    // Variables are resolved before parsing, so a changed variable gives another text and with it
    // another cache key.
    if (const auto v = getPropertyValue (key); v.isSet())
        return parseColourValue (v.getValue (varProperties), area, defaultColour);

    return defaultColour;
}

} // namespace vezu::simple_css
