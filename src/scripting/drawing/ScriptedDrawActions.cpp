#include "scripting/drawing/ScriptedDrawActions.h"

namespace vezu::ScriptedDrawActions
{

namespace
{
juce::var toVar (juce::Rectangle<float> r)
{
    return juce::Array<juce::var>{ r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

juce::var toVar (juce::Colour c)
{
    return (juce::int64) c.getARGB();
}

ActionBase* make (const char* name, juce::Array<juce::var> args, Action::Function f)
{
    return new Action (name, std::move (args), std::move (f));
}
} // namespace

ActionBase* fillAll (juce::Colour c)
{
    return make ("fillAll", { toVar (c) }, [c] (juce::Graphics& g) { g.fillAll (c); });
}

ActionBase* setColour (juce::Colour c)
{
    return make ("setColour", { toVar (c) }, [c] (juce::Graphics& g) { g.setColour (c); });
}

ActionBase* setOpacity (float alpha)
{
    return make ("setOpacity", { alpha }, [alpha] (juce::Graphics& g) { g.setOpacity (alpha); });
}

ActionBase* fillRect (juce::Rectangle<float> area)
{
    return make ("fillRect", { toVar (area) }, [area] (juce::Graphics& g) { g.fillRect (area); });
}

ActionBase* drawRect (juce::Rectangle<float> area, float borderSize)
{
    return make ("drawRect", { toVar (area), borderSize },
                 [area, borderSize] (juce::Graphics& g) { g.drawRect (area, borderSize); });
}

ActionBase* fillRoundedRect (juce::Rectangle<float> area, float cornerSize)
{
    return make ("fillRoundedRect", { toVar (area), cornerSize },
                 [area, cornerSize] (juce::Graphics& g) { g.fillRoundedRectangle (area, cornerSize); });
}

ActionBase* drawRoundedRectangle (juce::Rectangle<float> area, float cornerSize, float borderSize)
{
    return make ("drawRoundedRectangle", { toVar (area), cornerSize, borderSize },
                 [area, cornerSize, borderSize] (juce::Graphics& g)
                 { g.drawRoundedRectangle (area, cornerSize, borderSize); });
}

ActionBase* drawLine (juce::Line<float> line, float thickness)
{
    return make ("drawLine", { line.getStartX(), line.getStartY(), line.getEndX(), line.getEndY(), thickness },
                 [line, thickness] (juce::Graphics& g) { g.drawLine (line, thickness); });
}

ActionBase* drawHorizontalLine (int y, float x1, float x2)
{
    return make ("drawHorizontalLine", { y, x1, x2 },
                 [y, x1, x2] (juce::Graphics& g) { g.drawHorizontalLine (y, x1, x2); });
}

ActionBase* drawVerticalLine (int x, float y1, float y2)
{
    return make ("drawVerticalLine", { x, y1, y2 },
                 [x, y1, y2] (juce::Graphics& g) { g.drawVerticalLine (x, y1, y2); });
}

ActionBase* fillEllipse (juce::Rectangle<float> area)
{
    return make ("fillEllipse", { toVar (area) }, [area] (juce::Graphics& g) { g.fillEllipse (area); });
}

ActionBase* drawEllipse (juce::Rectangle<float> area, float thickness)
{
    return make ("drawEllipse", { toVar (area), thickness },
                 [area, thickness] (juce::Graphics& g) { g.drawEllipse (area, thickness); });
}

ActionBase* fillPath (const juce::Path& p)
{
    return make ("fillPath", { toVar (p.getBounds()) }, [p] (juce::Graphics& g) { g.fillPath (p); });
}

ActionBase* drawPath (const juce::Path& p, const juce::PathStrokeType& stroke)
{
    return make ("drawPath", { toVar (p.getBounds()), stroke.getStrokeThickness() },
                 [p, stroke] (juce::Graphics& g) { g.strokePath (p, stroke); });
}

ActionBase* setFont (const juce::Font& f)
{
    return make ("setFont", { f.getTypefaceName(), f.getHeight() }, [f] (juce::Graphics& g) { g.setFont (f); });
}

ActionBase* drawText (const juce::String& text, juce::Rectangle<float> area, juce::Justification j)
{
    return make ("drawText", { text, toVar (area), j.getFlags() },
                 [text, area, j] (juce::Graphics& g) { g.drawText (text, area, j); });
}

ActionBase* drawImage (const juce::Image& image, juce::Rectangle<float> area, float scale, int yOffset)
{
    return make ("drawImage", { toVar (area), scale, yOffset },
                 [image, area, scale, yOffset] (juce::Graphics& g)
                 {
                     if (!image.isValid() || scale <= 0.0f)
                         return;

                     const auto source = juce::Rectangle<int> (0, yOffset, juce::roundToInt (area.getWidth() * scale),
                                                               juce::roundToInt (area.getHeight() * scale));
                     const auto clipped = source.getIntersection (image.getBounds());

                     if (clipped.isEmpty())
                         return;

                     g.drawImage (image.getClippedImage (clipped), area, juce::RectanglePlacement::stretchToFit);
                 });
}

ActionBase* drawImageWithin (const juce::Image& image, juce::Rectangle<float> area, int placement)
{
    return make ("drawImageWithin", { toVar (area), placement },
                 [image, area, placement] (juce::Graphics& g)
                 {
                     if (image.isValid())
                         g.drawImageWithin (image, (int) area.getX(), (int) area.getY(), (int) area.getWidth(),
                                            (int) area.getHeight(), juce::RectanglePlacement (placement));
                 });
}

} // namespace vezu::ScriptedDrawActions
