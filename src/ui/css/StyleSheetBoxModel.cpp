// The box model getters of style sheets: pixel values, areas inside and outside margins and
// paddings, boxes and pseudo-element areas, borders and outlines, fonts, text and alignment.

#include "ui/css/Animator.h"

#include "runtime/math/Interpolation.h"
#include "runtime/text/TextReaders.h"
#include "ui/css/ExpressionParser.h"
#include "ui/css/StyleSheet.h"

namespace vezu::simple_css
{

namespace
{
// The test looks for parts of names, so "margin-top" and "border-top-left-radius" both count as
// vertical, while "max-height" and "min-height" do not. The answer picks the axis on which
// getPixelValue resolves percentages and "auto".
bool isVertical (const juce::String& name)
{
    return name.contains ("top") || name.contains ("bottom") || name == "font-size" || name == "height";
}

// Packs the axis, the area and the font size into the context that the expression parser reads
// relative units from. With useWidth false, a percentage refers to the height of the area.
float evaluate (const juce::String& text, bool useWidth, juce::Rectangle<float> area, float fontSize)
{
    ExpressionParser::Context context;
    context.useWidth = useWidth;
    context.fullArea = area;
    context.fontSize = fontSize;
    return ExpressionParser::evaluate (text, context);
}

juce::String floatToText (float v)
{
    return juce::String (v);
}

// Numbers the sides 0 top, 1 left, 2 bottom, 3 right, the order of sideNames and of the cases in
// sideStrip; a change to one must be made in the others. The result 4 means that the name belongs
// to no single side, as for "border-width" or "border-radius". Only the start of the name is
// tested, so "border-top-left-radius" gives 0.
int getSideIndex (const juce::String& name)
{
    if (!name.startsWith ("border-"))
        return 4;

    const auto side = name.substring (7);

    if (side.startsWith ("top"))
        return 0;

    if (side.startsWith ("left"))
        return 1;

    if (side.startsWith ("bottom"))
        return 2;

    if (side.startsWith ("right"))
        return 3;

    return 4;
}

juce::Rectangle<float> sideStrip (juce::Rectangle<float> a, int side, float w)
{
    // A border thicker than the area is cut to it, so the strip does not stick out at the far
    // edge: in an area of 100 by 20, a width of 30 gives a top strip 20 high and a left strip 30
    // wide.
    const auto h = juce::jmin (a.getHeight(), w), v = juce::jmin (a.getWidth(), w);

    switch (side)
    {
    case 0:
        return { a.getX(), a.getY(), a.getWidth(), h };
    case 1:
        return { a.getX(), a.getY(), v, a.getHeight() };
    case 2:
        return { a.getX(), a.getBottom() - h, a.getWidth(), h };
    default:
        return { a.getRight() - v, a.getY(), v, a.getHeight() };
    }
}

const char* const sideNames[] = { "top", "left", "bottom", "right" };
} // namespace

// A running transition comes first, then the value written in the sheet, and the default only when
// neither exists. The name in the key decides the axis through isVertical, which is why callers
// pass full names such as "margin-left".
float StyleSheet::getPixelValue (juce::Rectangle<float> area, const PropertyKey& key, float defaultValue)
{
    const auto toPixels = [this, area, &key] (const juce::String& text)
    {
        const bool vertical = isVertical (key.name);

        if (text == "auto")
        {
            // "auto" is half the free space between the reference size and the area, which centres
            // the box: a reference 200 wide and an area 100 wide give 50. Both reference
            // dimensions must be known, otherwise the answer is -1, which callers have to expect.
            if (referenceSize.width > 0.0f && referenceSize.height > 0.0f)
                return vertical ? (referenceSize.height - area.getHeight()) * 0.5f
                                : (referenceSize.width - area.getWidth()) * 0.5f;

            return -1.0f;
        }

        return evaluate (text, !vertical, area, defaultFontSize);
    };

    // The calculator is given toPixels as well, so the values of a transition go through the same
    // "auto" and percentage rules as a static value.
    if (const auto running = getAnimatedValue (key); running.active)
        return TransitionCalculator<float>{ *this, animator, key.name, running, toPixels, linearBlend, floatToText }
            .calculate();

    const auto v = getPropertyValue (key);
    return v.isSet() ? toPixels (v.getValue (varProperties)) : defaultValue;
}

// Unlike getPixelValue, this tells "not set" apart from 0 by an empty optional, and the caller
// names the axis instead of leaving it to the property name. getBounds needs the first to leave a
// box where it is when no offset is given.
std::optional<float> StyleSheet::getPositionValue (const PropertyKey& key, juce::Rectangle<float> area, bool useWidth)
{
    const auto toPixels = [this, area, useWidth] (const juce::String& text)
    { return evaluate (text, useWidth, area, defaultFontSize); };

    if (const auto running = getAnimatedValue (key); running.active)
        return TransitionCalculator<float>{ *this, animator, key.name, running, toPixels, linearBlend, floatToText }
            .calculate();

    const auto v = getPropertyValue (key);

    if (!v.isSet())
        return {};

    return toPixels (v.getValue (varProperties));
}

float StyleSheet::getOpacity (int state)
{
    const PropertyKey key ("opacity", state);
    const auto toValue = [] (const juce::String& text) {
        // The unit square makes a percentage come out as a fraction of 1, so "50%" and "0.5" mean
        // the same opacity.
        return evaluate (text, false, { 0.0f, 0.0f, 1.0f, 1.0f }, 16.0f);
    };

    if (const auto running = getAnimatedValue (key); running.active)
        return TransitionCalculator<float>{ *this, animator, key.name, running, toValue, linearBlend, floatToText }
            .calculate();

    const auto v = getPropertyValue (key);
    // Without a value the element is fully opaque.
    return v.isSet() ? toValue (v.getValue (varProperties)) : 1.0f;
}

// Shrinks the area by the four sides of the key, "margin" or "padding" for example. expandArea
// goes the other way.
juce::Rectangle<float> StyleSheet::getArea (juce::Rectangle<float> area, const PropertyKey& key)
{
    // The sides are measured against the untouched area, so that cutting the left side does not
    // change what a percentage on the right side means.
    const auto reference = area;

    const auto side = [&] (const char* suffix) { return getPixelValue (reference, key.withSuffix (suffix), 0.0f); };

    // Each cut is limited to what is left. In an area 10 wide, a left and a right side of 8 take 8
    // and then 2, and the width ends at 0 instead of below it.
    const auto left = juce::jmin (area.getWidth(), side ("left"));
    area.removeFromLeft (left);
    area.removeFromTop (juce::jmin (area.getHeight(), side ("top")));
    area.removeFromBottom (juce::jmin (area.getHeight(), side ("bottom")));
    area.removeFromRight (juce::jmin (area.getWidth(), side ("right")));

    // An automatic left margin should move the box, not narrow it. With a reference 200 wide and
    // an area 100 wide, the cut of 50 leaves x at 50 and a width of 50; restoring the size gives
    // 50 to 150, which is centred.
    if (key.name == "margin" && getPropertyValueString (key.withSuffix ("left")) == "auto")
        area.setSize (reference.getWidth(), reference.getHeight());

    return area;
}

// Grows the area outwards by the four sides of the key, with percentages taken of the area passed
// in. getLocalBoundsFromText uses it to get from the text's size to the outer size.
juce::Rectangle<float> StyleSheet::expandArea (juce::Rectangle<float> area, const PropertyKey& key)
{
    const auto reference = area;
    const auto side = [&] (const char* suffix) { return getPixelValue (reference, key.withSuffix (suffix), 0.0f); };

    const auto l = side ("left"), r = side ("right"), t = side ("top"), b = side ("bottom");

    // setLeft keeps the right edge in place, so it already widens the area by the left side, and
    // setWidth then adds the right side alone. From x 0 and width 100, sides of 4 and 6 give x -4
    // and width 110. Top and height work in the same way.
    area.setLeft (area.getX() - l);
    area.setWidth (juce::jmax (0.0f, area.getWidth() + r));
    area.setTop (area.getY() - t);
    area.setHeight (juce::jmax (0.0f, area.getHeight() + b));
    return area;
}

// Settles the size first and then the position, because "right" and "bottom" offsets need the
// final width and height. The size properties can make the box smaller than the area but not
// larger, while the offsets may push it outside.
juce::Rectangle<float> StyleSheet::getBounds (juce::Rectangle<float> area, int64_t stateAndElement)
{
    const PropertyKey base ({}, stateAndElement);
    const auto keyOf = [&base] (const char* name)
    {
        auto k = base;
        k.name = name;
        return k;
    };
    const auto isSetFor = [this, &keyOf] (const char* name) { return getPropertyValue (keyOf (name)).isSet(); };

    // "auto" keeps the size measured: a text's width stays its own. Read as a pixel value it
    // would be -1 (or half the free reference width), and a box written "width: auto" would
    // collapse to nothing.
    const auto isSizeSet = [this, &keyOf, &isSetFor] (const char* name)
    { return isSetFor (name) && getPropertyValueString (keyOf (name)).trim() != "auto"; };

    const auto r = area;
    auto w = r.getWidth();

    if (isSizeSet ("width"))
        w = getPixelValue (r, keyOf ("width"));

    // The maximum is applied before the minimum, so the minimum wins when they conflict: a width
    // of 300 with a maximum of 200 and a minimum of 250 becomes 250, still limited by the area
    // below.
    if (isSetFor ("max-width"))
        w = juce::jmin (w, getPixelValue (r, keyOf ("max-width")));

    if (isSetFor ("min-width"))
        w = juce::jmax (w, getPixelValue (r, keyOf ("min-width")));

    auto box = area;
    const bool keepsRight = base.element == PseudoElementType::After || base.element == PseudoElementType::After2;

    // After elements stay at the right edge and give up room on their left. In an area from 0 to
    // 100, a width of 30 gives 70 to 100 here and 0 to 30 for other elements.
    if (keepsRight)
        box.setLeft (box.getRight() - juce::jmin (box.getWidth(), w));
    else
        box.setWidth (juce::jmin (box.getWidth(), w));

    auto h = box.getHeight();

    if (isSizeSet ("height"))
        h = getPixelValue (box, keyOf ("height"));

    // Height limits are read with the width's percentages, as the vertical rule only covers
    // the names with "top", "bottom" and "height" alone.
    if (isSetFor ("max-height"))
        h = juce::jmin (h, getPixelValue (r, keyOf ("max-height")));

    if (isSetFor ("min-height"))
        h = juce::jmax (h, getPixelValue (r, keyOf ("min-height")));

    box.setHeight (juce::jmin (box.getHeight(), h));

    // Offsets are measured from the original area and move the box without resizing it. The later
    // ones overwrite the earlier ones, so "bottom" beats "top" and "right" beats "left". With an
    // area from 0 to 200 and a box 50 wide, "right: 10px" puts x at 140.
    if (const auto top = getPositionValue (keyOf ("top"), r, false))
        box.setY (r.getY() + *top);

    if (const auto left = getPositionValue (keyOf ("left"), r, true))
        box.setX (r.getX() + *left);

    if (const auto bottom = getPositionValue (keyOf ("bottom"), r, false))
        box.setY (r.getBottom() - *bottom - box.getHeight());

    if (const auto right = getPositionValue (keyOf ("right"), r, true))
        box.setX (r.getRight() - *right - box.getWidth());

    return box;
}

// A pseudo-element takes up room only if its slot has a "content" property; otherwise the empty
// rectangle tells callers to skip it.
juce::Rectangle<float> StyleSheet::getPseudoArea (juce::Rectangle<float> area, int state, PseudoElementType element)
{
    // "display" is read for state 0 whatever state was asked for, so hiding does not depend on the
    // state passed in.
    if (getPropertyValueString ({ "display", 0, element }) == "none")
        return {};

    for (const auto& p : properties[(size_t) element])
    {
        if (p.name == "display")
            return {};

        if (p.name == "content")
            return getBounds (area, makeStateAndElement (state, element));
    }

    return {};
}

// Takes the room of pseudo-elements at the left and right edges away from the area left for the
// content. Every element is laid out in what the earlier ones left over, so the order of the list
// matters. From 0 to 200, a Before of 20 and an After of 30 leave 20 to 170.
juce::Rectangle<float> StyleSheet::truncateArea (juce::Rectangle<float> area, int state)
{
    for (auto element :
         { PseudoElementType::Before, PseudoElementType::Before2, PseudoElementType::After, PseudoElementType::After2 })
    {
        const auto p = getPseudoArea (area, state, element);

        // Empty areas stand for pseudo-elements that do not exist or are hidden. Those with
        // position index 2 lie over the content and take nothing from it.
        if (p.getWidth() <= 0.0f || p.getHeight() <= 0.0f ||
            getPositionType (makeStateAndElement (state, element)) == 2)
            continue;

        const auto amount = juce::jmin (area.getWidth(), p.getWidth());

        // Only an element lying exactly on an edge takes room; one that an offset has moved away
        // from it leaves the area as it is. An element that fills the whole width is handled by
        // the left branch.
        if (p.getX() == area.getX())
            area.removeFromLeft (amount);
        else if (p.getRight() == area.getRight())
            area.removeFromRight (amount);
    }

    return area;
}

// Works from the inside out: the measured text, the size limits, the padding and then the margin.
// As expandArea takes percentages of what it is given, a margin percentage refers to the box with
// its padding.
juce::Rectangle<float> StyleSheet::getLocalBoundsFromText (const juce::String& text, int64_t stateAndElement)
{
    const PropertyKey base ({}, stateAndElement);
    const auto f = getFont (stateAndElement, {});
    const auto t = getText (text, stateAndElement);

    auto box = juce::Rectangle<float> (0.0f, 0.0f, f.getStringWidthFloat (t), f.getHeight());
    box = getBounds (box, stateAndElement);
    box = expandArea (box, { "padding", base.state, base.element });
    box = expandArea (box, { "margin", base.state, base.element });

    // Room for the Before elements is added only when the element itself is measured, as a
    // pseudo-element does not contain the others.
    if (base.element == PseudoElementType::None)
    {
        for (auto element : { PseudoElementType::Before, PseudoElementType::Before2 })
        {
            const auto p = getPseudoArea (box, 0, element);
            const auto position = getPositionType (makeStateAndElement (0, element));

            // Widens the box on the left, the right edge staying in place: a box of 80 with a
            // Before of 20 becomes 100. The second Before is then measured in the widened box.
            if (p.getWidth() > 0.0f && p.getHeight() > 0.0f && position != 2 && position != 3)
                box.setLeft (box.getX() - p.getWidth());
        }
    }

    // Only the size is handed on. The growth to the left and any offsets have moved the origin,
    // which callers of local bounds do not want.
    return { 0.0f, 0.0f, box.getWidth(), box.getHeight() };
}

int StyleSheet::getPositionType (int64_t stateAndElement) const
{
    // A negative keyword index is raised to 0, so an unknown word behaves like the first one in
    // the list. truncateArea and getLocalBoundsFromText compare the result with 2 and 3.
    return juce::jmax (0, getKeywordIndex (PropertyKey ("position", stateAndElement), 0));
}

// Gives the four sides the common width and fill first and then puts the individual values over
// them. The changed flag tells whether any side ended up different from the common border.
StyleSheet::BorderData StyleSheet::getBorderData (juce::Rectangle<float> area, int64_t stateAndElement)
{
    const PropertyKey base ({}, stateAndElement);
    const auto& slot = properties[(size_t) base.element];

    // Without any property for a single side the default BorderData is returned, and no width or
    // colour is evaluated.
    if (std::none_of (slot.begin(), slot.end(), [] (const Property& p) { return getSideIndex (p.name) < 4; }))
        return {};

    const auto keyOf = [&base] (const juce::String& name)
    {
        auto k = base;
        k.name = name;
        return k;
    };

    BorderData data;
    auto colourArea = area;
    data.totalArea = area;
    data.defaultWidth = getPixelValue (area, keyOf ("border-width"), 0.0f);
    data.defaultFill = getColourOrGradient (colourArea, keyOf ("border-color"), {});

    for (int i = 0; i < 4; ++i)
        data.sides[i] = { sideStrip (area, i, data.defaultWidth), data.defaultFill };

    for (int i = 0; i < 4; ++i)
    {
        const auto key = keyOf (juce::String ("border-") + sideNames[i] + "-width");

        // A side can be in transition without a static value, so both are checked. Sides with
        // neither keep the strip of the common width.
        if (getPropertyValue (key).isSet() || getAnimatedValue (key).active)
        {
            // Left and right widths take percentages of the area's width, top and bottom of its
            // height.
            const auto w = getPositionValue (key, area, i == 1 || i == 3).value_or (0.0f);
            data.sides[i].sideArea = sideStrip (area, i, w);

            // The tolerance keeps rounding differences from marking the border as changed.
            if (std::abs (w - data.defaultWidth) > 0.001f)
                data.changed = true;
        }
    }

    for (int i = 0; i < 4; ++i)
    {
        // Starts from the full area for every side, so that nothing done to it for one side
        // carries over to the next.
        colourArea = area;
        const auto fill = getColourOrGradient (colourArea, keyOf (juce::String ("border-") + sideNames[i] + "-color"),
                                               data.defaultFill.colour);

        if (fill != data.sides[i].fill)
        {
            data.sides[i].fill = fill;
            data.changed = true;
        }
    }

    return data;
}

void StyleSheet::drawBorderSides (const BorderData& data, juce::Graphics& g)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto& side = data.sides[i];

        // The colour says nothing about a gradient, so a side with a gradient is drawn even if its
        // plain colour is transparent.
        if (side.fill.colour.getAlpha() == 0 && !side.fill.isGradient())
            continue;

        const auto s = side.sideArea;
        const auto x = s.getX(), y = s.getY(), w = s.getWidth(), h = s.getHeight();
        // The thickness lies across the strip: its height for top and bottom, its width for left
        // and right.
        const auto t = (i == 0 || i == 2) ? h : w;

        juce::Path p;

        // Each side is a trapezoid whose inner edge is shorter by the thickness at both ends, so
        // that neighbours of equal width meet in a diagonal. A top strip of 100 by 4 at the origin
        // has the corners (0, 0), (100, 0), (96, 4) and (4, 4).
        switch (i)
        {
        case 0:
            p.addQuadrilateral (x, y, x + w, y, x + w - t, y + t, x + t, y + t);
            break;
        case 1:
            p.addQuadrilateral (x, y, x + t, y + t, x + t, y + h - t, x, y + h);
            break;
        case 2:
            p.addQuadrilateral (x, y + h, x + t, y, x + w - t, y, x + w, y + h);
            break;
        default:
            p.addQuadrilateral (x + w, y, x + w, y + h, x, y + h - t, x, y + t);
            break;
        }

        if (side.fill.isGradient())
            g.setGradientFill (side.fill.gradient);
        else
            g.setColour (side.fill.colour);

        g.fillPath (p);
    }
}

// Returns the outline of the box: a shape stored in "background-image", a plain rectangle or a
// rounded one.
juce::Path StyleSheet::getBorderPath (juce::Rectangle<float> area, int64_t stateAndElement)
{
    const PropertyKey base ({}, stateAndElement);
    const auto keyOf = [&base] (const char* name)
    {
        auto k = base;
        k.name = name;
        return k;
    };

    const auto tl = getPixelValue (area, keyOf ("border-top-left-radius"));
    const auto tr = getPixelValue (area, keyOf ("border-top-right-radius"));
    const auto bl = getPixelValue (area, keyOf ("border-bottom-left-radius"));
    const auto br = getPixelValue (area, keyOf ("border-bottom-right-radius"));

    juce::Path p;

    // Any image value that is neither a linear gradient nor a URL is taken as Base64 path data. If
    // it cannot be read, the path returned is empty; there is no fallback to the rectangle or the
    // radii.
    if (const auto image = getPropertyValueString (keyOf ("background-image"));
        image.isNotEmpty() && !image.startsWith ("linear-gradient") && !image.startsWith ("url"))
    {
        juce::MemoryBlock mb;

        if (readBase64Block (image, mb) && mb.getSize() > 0)
            p.loadPathFromData (mb.getData(), mb.getSize());

        // The shape is scaled to the area with its proportions kept and is centred in it, so it
        // may leave space on two sides.
        if (!p.isEmpty())
            p.applyTransform (p.getTransformToScaleToFit (area, true, juce::Justification::centred));

        return p;
    }

    if (tl == 0.0f && tr == 0.0f && bl == 0.0f && br == 0.0f)
        p.addRectangle (area);
    else if (tl == tr && tl == bl && tl == br)
        p.addRoundedRectangle (area, tl);
    else
    {
        // JUCE takes one corner size and a switch for each corner, so differing radii are drawn
        // with the largest. Radii of 4, 8, 0 and 0 give two corners of 8 and two square ones.
        const auto r = juce::jmax (juce::jmax (tl, tr), juce::jmax (bl, br));
        p.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), r, r, tl > 0.0f, tr > 0.0f,
                               bl > 0.0f, br > 0.0f);
    }

    return p;
}

juce::String StyleSheet::getURL (const PropertyKey& key) const
{
    const auto v = getPropertyValueString (key);

    if (!v.startsWith ("url("))
        return {};

    // Cutting at the last closing bracket keeps brackets inside the address: "url(a(1).png)" gives
    // "a(1).png".
    auto inner = v.fromFirstOccurrenceOf ("url(", false, false).upToLastOccurrenceOf (")", false, false);

    // One pair of matching quotes is removed. The length check keeps a single quote character from
    // counting as both the opening and the closing one.
    if (inner.length() >= 2 && ((inner.startsWithChar ('\'') && inner.endsWithChar ('\'')) ||
                                (inner.startsWithChar ('"') && inner.endsWithChar ('"'))))
        inner = inner.substring (1, inner.length() - 1);

    return inner;
}

// Builds the font in steps that depend on their order: family, size and style first, then a custom
// font in place of the system one, and last the stretch and spacing, so that these reach custom
// fonts too.
juce::Font StyleSheet::getFont (int64_t stateAndElement, juce::Rectangle<float> area)
{
    const PropertyKey base ({}, stateAndElement);
    const auto keyOf = [&base] (const char* name)
    {
        auto k = base;
        k.name = name;
        return k;
    };

    auto family = getPropertyValueString (keyOf ("font-family"));

    if (family.isEmpty() || family == "sans-serif")
        family = juce::Font::getDefaultSansSerifFontName();
    else if (family == "monospace")
        family = juce::Font::getDefaultMonospacedFontName();

    const auto size = getPixelValue (area, keyOf ("font-size"), defaultFontSize);

    int flags = juce::Font::plain;

    // Weights are compared by their place in the keyword list, so reordering that list changes
    // which words count as bold. Without a weight the index is 1, which is not bold.
    if (getKeywordIndex (keyOf ("font-weight"), 1) > 3)
        flags |= juce::Font::bold;

    // "font-style" is no listed property, so its words are read from their list directly.
    if (keywords->valueLists.at ("font-style").indexOf (getPropertyValueString (keyOf ("font-style"))) > 0)
        flags |= juce::Font::italic;

    juce::Font f (family, juce::jlimit (0.1f, 10000.0f, size), flags);

    for (const auto& custom : customFonts)
    {
        if (custom.family == family)
        {
            // The custom font comes with its own height and style, so the requested ones have to
            // be set again. The first entry with the family's exact name is used.
            f = custom.font;
            f.setHeight (size);
            f.setStyleFlags (flags);
            break;
        }
    }

    if (const auto stretch = getPropertyValue (keyOf ("font-stretch")); stretch.isSet())
        f.setHorizontalScale (evaluate (stretch.getValue (varProperties), false, { 0.0f, 0.0f, 1.0f, 1.0f }, 1.0f));

    if (const auto spacing = getPropertyValue (keyOf ("letter-spacing")); spacing.isSet())
    {
        // JUCE expects the extra kerning as a proportion of the font height, hence the division: 2
        // pixels at size 16 give 0.125. The size check prevents a division by zero.
        if (const auto text = spacing.getValue (varProperties); text != "normal" && size > 0.0f)
            f.setExtraKerningFactor (evaluate (text, false, { 0.0f, 0.0f, size, size }, size) / size);
    }

    return f;
}

juce::String StyleSheet::getText (const juce::String& text, int64_t stateAndElement) const
{
    auto t = text;

    // A "content" value replaces the text passed in, even if it is empty. The transform is applied
    // afterwards and so covers both sources.
    if (const auto content = getPropertyValue (PropertyKey ("content", stateAndElement)); content.isSet())
        t = content.getValue (varProperties);

    if (t.isEmpty())
        return t;

    const auto transform = getPropertyValueString (PropertyKey ("text-transform", stateAndElement));

    if (transform == "uppercase")
        return t.toUpperCase();

    if (transform == "lowercase")
        return t.toLowerCase();

    return t;
}

// Horizontal and vertical flags are worked out separately and combined at the end. A missing or
// unknown word leaves the caller's horizontal default and vertical centring. "start" and "end"
// stand for left and right whatever the direction of the text.
juce::Justification StyleSheet::getJustification (int64_t stateAndElement, int defaultHorizontal) const
{
    int horizontal = defaultHorizontal;
    const auto align = getPropertyValueString (PropertyKey ("text-align", stateAndElement));

    if (align == "start" || align == "left")
        horizontal = juce::Justification::left;
    else if (align == "end" || align == "right")
        horizontal = juce::Justification::right;
    else if (align == "center")
        horizontal = juce::Justification::horizontallyCentred;

    int vertical = juce::Justification::verticallyCentred;
    const auto v = getPropertyValueString (PropertyKey ("vertical-align", stateAndElement));

    if (v == "top" || v == "text-top")
        vertical = juce::Justification::top;
    else if (v == "bottom" || v == "text-bottom")
        vertical = juce::Justification::bottom;

    return juce::Justification (horizontal | vertical);
}

juce::MouseCursor StyleSheet::getMouseCursor() const
{
    const PropertyKey key ("cursor", 0);

    if (!getPropertyValue (key).isSet())
        return {};

    // Indexed by the position of the word in the keyword list for "cursor", so both must keep the
    // same order.
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::NormalCursor,      juce::MouseCursor::PointingHandCursor, juce::MouseCursor::WaitCursor,
        juce::MouseCursor::CrosshairCursor,   juce::MouseCursor::IBeamCursor,        juce::MouseCursor::CopyingCursor,
        juce::MouseCursor::DraggingHandCursor
    };

    const auto index = getKeywordIndex (key, 0);
    // An index of -1 or one beyond the table gives the default cursor instead of reading outside
    // the array.
    return juce::isPositiveAndBelow (index, (int) std::size (cursors)) ? juce::MouseCursor (cursors[index])
                                                                       : juce::MouseCursor();
}

} // namespace vezu::simple_css
