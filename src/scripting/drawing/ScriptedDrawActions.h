// The draw actions that the Graphics object records. Each keeps its operation name and the
// converted arguments it was recorded with, so recordings can be compared and shown.
#pragma once

#include "scripting/drawing/DrawActions.h"

namespace vezu::ScriptedDrawActions
{

using DrawActions::ActionBase;

/** An action that replays one drawing function with the values it captured. */
class Action final : public ActionBase
{
public:
    using Function = std::function<void (juce::Graphics&)>;

    Action (const juce::Identifier& operation, juce::Array<juce::var> arguments, Function f)
        : name (operation), args (std::move (arguments)), function (std::move (f))
    {
    }

    void draw (juce::Graphics& g) override { function (g); }
    juce::Identifier getActionName() const override { return name; }

    /** The converted arguments, in recording order. */
    const juce::Array<juce::var>& getArguments() const noexcept { return args; }

private:
    const juce::Identifier name;
    const juce::Array<juce::var> args;
    const Function function;
};

/** A post effect that runs one function on the layer's image, named with the arguments it was
    recorded with. */
class PostEffect final : public DrawActions::PostActionBase
{
public:
    using Function = std::function<void (juce::Image&, float)>;
    using ContextFunction = std::function<void (DrawActions::PostEffectContext&)>;

    PostEffect (const char* n, juce::Array<juce::var> a, Function f)
        : PostEffect (
              n, std::move (a), [f = std::move (f)] (DrawActions::PostEffectContext& c) { f (c.image, c.scaleFactor); },
              false)
    {
    }

    /** An effect that works on the whole context; usesMask: it takes one of the mask slots. */
    PostEffect (const char* n, juce::Array<juce::var> a, ContextFunction f, bool usesMask)
        : name (n), args (std::move (a)), function (std::move (f)), mask (usesMask)
    {
    }

    void apply (DrawActions::PostEffectContext& context) override { function (context); }
    bool needsMaskImage() const override { return mask; }
    juce::Identifier getName() const override { return name; }
    juce::Array<juce::var> getArguments() const override { return args; }

private:
    const juce::Identifier name;
    const juce::Array<juce::var> args;
    const ContextFunction function;
    const bool mask;
};

ActionBase* fillAll (juce::Colour c);
ActionBase* setColour (juce::Colour c);
ActionBase* setOpacity (float alpha);
ActionBase* fillRect (juce::Rectangle<float> area);
ActionBase* drawRect (juce::Rectangle<float> area, float borderSize);
/** Corners: one size with the uniform flag, or four rounded flags (top-left, top-right,
    bottom-left, bottom-right). */
struct Corners
{
    float size = 0.0f;
    bool uniform = true;
    bool rounded[4] = { true, true, true, true };
};

ActionBase* fillRoundedRect (juce::Rectangle<float> area, Corners corners);
ActionBase* drawRoundedRectangle (juce::Rectangle<float> area, Corners corners, float borderSize);
ActionBase* setGradientFill (const juce::ColourGradient& gradient);
ActionBase* addTransform (const juce::AffineTransform& t);
ActionBase* drawFittedText (const juce::String& text, juce::Rectangle<int> area, juce::Justification j, int maxLines,
                            float minimumScale);
ActionBase* drawMultiLineText (const juce::String& text, int startX, int baselineY, int maxWidth, juce::Justification j,
                               float leading);

/** The blurred shadow of a rectangle. */
ActionBase* drawDropShadow (juce::Rectangle<int> area, juce::Colour c, int radius);

/** The blurred shadow of a path (drop, or inner when inner is set). */
ActionBase* drawShadowFromPath (const juce::Path& p, juce::Colour c, int radius, juce::Point<int> offset, int spread,
                                bool inner);

/** Post effects, appended to the innermost open layer. */
/** The post effect behind the Graphics method gaussianBlur keeps the effect's own spelling. */
DrawActions::PostActionBase* guassianBlur (int amount);
DrawActions::PostActionBase* boxBlur (int amount);
DrawActions::PostActionBase* desaturate();
ActionBase* drawLine (juce::Line<float> line, float thickness);
ActionBase* drawHorizontalLine (int y, float x1, float x2);
ActionBase* drawVerticalLine (int x, float y1, float y2);
ActionBase* fillEllipse (juce::Rectangle<float> area);
ActionBase* drawEllipse (juce::Rectangle<float> area, float thickness);
ActionBase* fillPath (const juce::Path& p);
ActionBase* drawPath (const juce::Path& p, const juce::PathStrokeType& stroke);
ActionBase* setFont (const juce::Font& f);
ActionBase* drawText (const juce::String& text, juce::Rectangle<float> area, juce::Justification j);

/** The image scaled by scale (image pixels per area pixel), its rows starting at yOffset. */
ActionBase* drawImage (const juce::Image& image, juce::Rectangle<float> area, float scale, int yOffset);

/** The image fitted into the area with the placement flags (36: centred). */
ActionBase* drawImageWithin (const juce::Image& image, juce::Rectangle<float> area, int placement);

} // namespace vezu::ScriptedDrawActions
