/*
 * Paints component boxes, text and images from the values of a style sheet. The drawing methods
 * first work out the pseudo-class state, read the sheet for it, shrink the area and then paint
 * from back to front. drawBackground for the component itself goes on to its pseudo-element boxes,
 * which come back to drawBackground and renderText with their own element. The members applyMargin
 * and currentPseudoElement steer such nested calls and are put back afterwards. drawBackground
 * leaves its transform on the graphics context, so a caller that paints more must save the state
 * around it.
 */
#include "ui/css/Renderer.h"

namespace vezu::simple_css
{

namespace
{
// Stretches the path to fill the target without keeping its proportions. An empty path comes back
// when either side has no width or height, since there is no scale to compute from a zero size.
juce::Path rescaled (const juce::Path& p, juce::Rectangle<float> target)
{
    if (target.getWidth() <= 0.0f || target.getHeight() <= 0.0f || p.getBounds().getWidth() <= 0.0f ||
        p.getBounds().getHeight() <= 0.0f)
        return {};

    auto copy = p;
    copy.scaleToFit (target.getX(), target.getY(), target.getWidth(), target.getHeight(), false);
    return copy;
}

// The order matters: boxes are painted in this order, and the room taken by an earlier one is gone
// for the later ones.
constexpr PseudoElementType pseudoSlots[] = { PseudoElementType::Before, PseudoElementType::Before2,
                                              PseudoElementType::After, PseudoElementType::After2 };
} // namespace

Renderer::Renderer (juce::Component* c, ComponentStateTracker& tracker, int index)
    : scope (CurrentComponentInfo (c, index)), componentInfo (c, index), stateTracker (tracker)
{
}

Renderer::~Renderer() = default;

// Collects the state as bit flags, starting from the bits set by hand in the "manualPseudoState"
// property. A null component has the plain state 0.
int Renderer::getPseudoClassState (juce::Component* c)
{
    if (c == nullptr)
        return 0;

    int state = (int) c->getProperties().getWithDefault ("manualPseudoState", 0);

    if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getToggleState())
        state |= Checked;

    if ((bool) c->getProperties().getWithDefault ("first-child", false))
        state |= FirstChild;

    if ((bool) c->getProperties().getWithDefault ("last-child", false))
        state |= LastChild;

    // Leaves before mouse and focus are looked at, so a disabled component gains no hover, active
    // or focus flag here; the flags collected so far stay.
    if (!c->isEnabled())
        return state | Disabled;

    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        if (under == nullptr)
            continue;

        // The pointer over a child counts as hover for the parent too. A touch source counts just
        // while it is dragging.
        if ((under == c || c->isParentOf (under)) && (source.isDragging() || !source.isTouch()))
            state |= Hover;

        // Stricter than hover: a press on a child does not make the parent active.
        if (under == c && source.getCurrentModifiers().isAnyMouseButtonDown())
            state |= Active;
    }

    if (c->hasKeyboardFocus (false))
        state |= Focus;

    return state;
}

int Renderer::getPseudoClassState() const
{
    // A forced state wins over the live one. The stored state is also the fallback when the
    // component no longer exists.
    if (stateIsForced)
        return pseudoClassState;

    if (auto* c = componentInfo.component.getComponent())
        return getPseudoClassState (c);

    return pseudoClassState;
}

void Renderer::setCurrentBrush (juce::Graphics& g, StyleSheet::Ptr sheet, juce::Rectangle<float> area,
                                const PropertyKey& key, juce::Colour defaultColour)
{
    if (sheet == nullptr)
        return;

    auto c = sheet->getColourOrGradient (area, key, defaultColour);

    // The opacity is read for the state without the element, so pseudo-element brushes fade along
    // with the component. It multiplies the alpha the colour already has: alpha 128 at opacity 0.5
    // becomes 64. The plain colour and the gradient stops are both faded, as the choice between
    // them comes later.
    if (const auto opacity = sheet->getOpacity (key.state); opacity != 1.0f)
    {
        const auto o = juce::jlimit (0.0f, 1.0f, opacity);
        const auto fade = [o] (juce::Colour colour)
        { return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * o))); };

        c.colour = fade (c.colour);

        for (int i = 0; i < c.gradient.getNumColours(); ++i)
            c.gradient.setColour (i, fade (c.gradient.getColour (i)));
    }

    if (c.isGradient())
        g.setGradientFill (c.gradient);
    else
        g.setColour (c.colour);
}

void Renderer::drawBackground (juce::Graphics& g, juce::Rectangle<float> area, StyleSheet::Ptr sheet,
                               PseudoElementType element)
{
    if (sheet == nullptr)
        return;

    const auto state = getPseudoClassState();
    const auto se = makeStateAndElement (state, element);
    const auto key = [state, element] (const char* name) { return PropertyKey (name, state, element); };

    // Returning here hides the pseudo-element boxes as well when the component itself is not
    // displayed.
    if (sheet->getPropertyValueString (key ("display")) == "none")
        return;

    // applyMargin is off when the caller passes an area that has already lost its margin; see the
    // end of drawImage.
    const auto box = applyMargin ? sheet->getArea (area, key ("margin")) : area;

    if (const auto t = sheet->getTransform (box, key ("transform")); !t.isIdentity())
        g.addTransform (t);

    const auto borderPath = sheet->getBorderPath (box, se);
    const auto bw = sheet->getPixelValue (box, key ("border-width"), 0.0f);
    const bool borderBox = sheet->getPropertyValueString (key ("box-sizing")) == "border-box";

    // A stroke lies half on either side of its path, so the path is moved in by half the border
    // width. For a box from 0 to 100 with a border of 4 it runs from 2 to 98, and the stroke
    // covers 0 to 4 and 96 to 100.
    const auto strokePath =
        rescaled (borderPath, { box.getX() + bw * 0.5f, box.getY() + bw * 0.5f, juce::jmax (box.getWidth() - bw, 0.0f),
                                juce::jmax (box.getHeight() - bw, 0.0f) });
    // With "border-box" the fill stops at the inner edge of the border, 4 to 96 in the same
    // example; otherwise it reaches the edge of the box and lies under the border.
    const auto fillPath =
        borderBox
            ? rescaled (borderPath, { box.getX() + bw, box.getY() + bw, juce::jmax (box.getWidth() - 2.0f * bw, 0.0f),
                                      juce::jmax (box.getHeight() - 2.0f * bw, 0.0f) })
            : borderPath;

    // An image takes the place of the shadows, fill and border below, because drawImage paints
    // shadows and a border of its own. Without a root component or a data provider, none of them
    // is painted.
    if (const auto url = sheet->getURL (key ("background-image")); url.isNotEmpty())
    {
        if (auto* root = CSSRootComponent::findRootComponent (componentInfo.component.getComponent()))
        {
            if (std::unique_ptr<StyleSheet::Collection::DataProvider> provider (root->createDataProvider());
                provider != nullptr)
            {
                const auto image = provider->loadImage (url);
                drawImage (g, image, box, sheet, false);
            }
        }
    }
    else
    {
        // Painted before the fill, which then covers the part of the shadow inside the box. The
        // inner shadow comes after the fill, or it would be hidden by it.
        stateTracker.drawShadow (g, fillPath, componentInfo, sheet->getShadow (box, key ("box-shadow"), false), false);

        setCurrentBrush (g, sheet, box, key ("background-color"), {});
        g.fillPath (fillPath);

        stateTracker.drawShadow (g, borderPath, componentInfo, sheet->getShadow (box, key ("box-shadow"), true), true);

        if (const auto border = sheet->getBorderData (box, se); border.changed)
            StyleSheet::drawBorderSides (border, g);
        else if (bw > 0.0f)
        {
            setCurrentBrush (g, sheet, box, key ("border-color"), {});
            g.strokePath (strokePath,
                          juce::PathStrokeType (bw, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    // The test on the element also ends the recursion: the boxes call drawBackground with an
    // element other than None.
    if (element == PseudoElementType::None && drawPseudoElements)
        drawPseudoElementBoxes (g, area, box, sheet, state);
}

void Renderer::drawPseudoElementBoxes (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> box,
                                       const StyleSheet::Ptr& sheet, int state)
{
    // The part of the box still free for relative boxes. Absolute ones are placed in the full
    // area, before the margin was taken off.
    auto base = box;

    for (auto t : pseudoSlots)
    {
        const bool relative = sheet->getPropertyValueString ({ "position", state, t }) != "absolute";
        const auto pa = sheet->getPseudoArea (relative ? base : area, state, t);

        // A box without size is not painted and takes no room.
        if (pa.getWidth() <= 0.0f || pa.getHeight() <= 0.0f)
            continue;

        const auto savedElement = currentPseudoElement;
        // Tells drawImage, should this box have a background image, not to truncate the area as it
        // does for the component itself.
        currentPseudoElement = t;

        {
            // Drops the transform drawBackground adds, which would otherwise move the boxes that
            // follow. The content text is painted inside the same scope, so it moves with its box.
            juce::Graphics::ScopedSaveState save (g);
            drawBackground (g, pa, sheet, t);

            if (drawPseudoContent)
                if (const auto content = sheet->getPropertyValueString ({ "content", state, t }); content.isNotEmpty())
                    renderText (g, pa, content, sheet, t, 0, true);
        }

        // Before2 and After2 take no room. A box flush with the left or right edge shortens the
        // base: with a base of 0 to 100 and a box of 0 to 20, the next one is placed in 20 to 100.
        if ((t == PseudoElementType::Before || t == PseudoElementType::After) && relative)
        {
            const auto w = juce::jmin (base.getWidth(), pa.getWidth());

            if (pa.getX() == base.getX())
                base.removeFromLeft (w);
            else if (pa.getRight() == base.getRight())
                base.removeFromRight (w);
        }

        currentPseudoElement = savedElement;
    }
}

void Renderer::renderText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                           StyleSheet::Ptr sheet, PseudoElementType element, juce::Justification justification,
                           bool truncateBeforeAndAfter)
{
    if (sheet == nullptr)
        return;

    const auto state = getPseudoClassState();
    const auto se = makeStateAndElement (state, element);
    const auto t = sheet->getText (text, se);

    if (t.isEmpty())
        return;

    auto a = sheet->getArea (sheet->getArea (area, { "margin", state, element }), { "padding", state, element });

    if (element == PseudoElementType::None && truncateBeforeAndAfter)
        a = sheet->truncateArea (a, state);

    g.setFont (sheet->getFont (se, a));

    // A justification without flags means none was given, so the sheet decides; one passed by the
    // caller wins over the sheet.
    if (justification.getFlags() == 0)
        justification = sheet->getJustification (se, juce::Justification::horizontallyCentred);

    if (const auto shadows = sheet->getShadow (a, { "text-shadow", state, element }, false); !shadows.empty())
        if (auto* entry = stateTracker.getEntry (componentInfo))
            entry->drawTextShadow (g, { a, justification, t }, shadows);

    // Set after the shadows, so that their painting cannot change the text's brush. Text without a
    // colour in the sheet is opaque black.
    setCurrentBrush (g, sheet, a, { "color", state, element }, juce::Colour (0xFF000000));
    g.drawText (t, a, justification, true);
}

void Renderer::drawImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                          StyleSheet::Ptr sheet, bool isContent)
{
    if (sheet == nullptr)
        return;

    {
        // Ends the transform set in this block before the pseudo-element boxes are painted further
        // down.
        juce::Graphics::ScopedSaveState outer (g);
        const auto state = getPseudoClassState();
        const auto key = [state] (const char* name) { return PropertyKey (name, state); };

        auto a = sheet->getArea (area, key ("margin"));

        if (isContent)
            a = sheet->getArea (a, key ("padding"));

        if (currentPseudoElement == PseudoElementType::None)
            a = sheet->truncateArea (a, state);

        const auto opacity = sheet->getOpacity (state);
        const auto alpha = opacity <= 0.0f ? 0 : opacity >= 1.0f ? 255 : juce::roundToInt (opacity * 255.0f);
        // JUCE fades an image by the alpha of the current colour, so black merely carries the
        // opacity here: 0.5 gives alpha 128.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) alpha));

        auto fit = sheet->getKeywordIndex (key (isContent ? "object-fit" : "background-size"), 0);
        auto r = a;

        // Index 0 keeps the image stretched over the whole area. For an area of 200 x 100 and an
        // image of 100 x 100 the ratios are 2 and 1: index 1 takes 1 and shows the whole image,
        // index 2 takes 2 and covers the area with 200 x 200, centred at y = -50. The check for a
        // valid image also prevents a division by zero.
        if (image.isValid() && fit != 0)
        {
            const auto rw = a.getWidth() / (float) image.getWidth(), rh = a.getHeight() / (float) image.getHeight();
            const auto scale = fit == 1   ? juce::jmin (rw, rh)
                               : fit == 2 ? juce::jmax (rw, rh)
                               : fit == 3 ? 1.0f
                                          : juce::jmax (juce::jmax (rw, rh), 1.0f);
            r.setSize ((float) image.getWidth() * scale, (float) image.getHeight() * scale);
            r.setPosition (a.getX() + (a.getWidth() - r.getWidth()) * 0.5f,
                           a.getY() + (a.getHeight() - r.getHeight()) * 0.5f);
        }

        // The visible part of the image, which the border, clip and shadows follow. In the example
        // above, index 1 gives 100 x 100 at x = 50, while index 2 is cut back to the area of 200 x
        // 100.
        juce::Rectangle<float> v (
            juce::jlimit (a.getX(), a.getX() + juce::jmax (a.getWidth() - r.getWidth(), 0.0f), r.getX()),
            juce::jlimit (a.getY(), a.getY() + juce::jmax (a.getHeight() - r.getHeight(), 0.0f), r.getY()),
            juce::jmin (a.getWidth(), r.getWidth()), juce::jmin (a.getHeight(), r.getHeight()));

        if (const auto t = sheet->getTransform (v, key ("transform")); !t.isIdentity())
            g.addTransform (t);

        const auto bw = sheet->getPixelValue (v, key ("border-width"), 0.0f);
        const auto borderPath = sheet->getBorderPath (v, makeStateAndElement (state, PseudoElementType::None));
        const auto path = rescaled (borderPath, v.reduced (bw * 0.5f));

        stateTracker.drawShadow (g, path, componentInfo, sheet->getShadow (v, key ("box-shadow"), false), false);

        {
            // The clip has to end before the border is stroked along the same path, or the outer
            // half of the stroke would be cut off.
            juce::Graphics::ScopedSaveState clip (g);

            if (!borderPath.isEmpty())
                g.reduceClipRegion (path);

            if (image.isValid())
                g.drawImage (image, r, juce::RectanglePlacement::stretchToFit, false);
        }

        stateTracker.drawShadow (g, path, componentInfo, sheet->getShadow (v, key ("box-shadow"), true), true);

        if (const auto border = sheet->getBorderData (v, makeStateAndElement (state, PseudoElementType::None));
            border.changed)
            StyleSheet::drawBorderSides (border, g);
        else if (bw > 0.0f)
        {
            setCurrentBrush (g, sheet, v, key ("border"), {});
            g.strokePath (path, juce::PathStrokeType (bw));
        }

        // Hands the final image box to the code after this block, which places the pseudo-element
        // boxes by it.
        area = v;
    }

    // For a background image, drawBackground takes care of the pseudo-element boxes itself. The
    // margin is switched off because this area has already lost it.
    if (isContent)
    {
        const auto saved = applyMargin;
        applyMargin = false;

        for (auto t : pseudoSlots)
            drawBackground (g, area, sheet, t);

        applyMargin = saved;
    }
}

} // namespace vezu::simple_css
