#include "runtime/gui/ImageBlending.h"

#include <algorithm>
#include <cmath>

namespace vezu::ImageBlending
{

const juce::StringArray& getModeNames()
{
    static const juce::StringArray names{ "Normal",    "Lighten",     "Darken",     "Multiply",    "Average",
                                          "Add",       "Subtract",    "Difference", "Negation",    "Screen",
                                          "Exclusion", "Overlay",     "SoftLight",  "HardLight",   "ColorDodge",
                                          "ColorBurn", "LinearDodge", "LinearBurn", "LinearLight", "VividLight",
                                          "PinLight",  "HardMix",     "Reflect",    "Glow",        "Phoenix" };
    return names;
}

namespace
{
float clip (float v)
{
    return std::clamp (v, 0.0f, 1.0f);
}

float dodge (float a, float b)
{
    return b >= 1.0f ? 1.0f : clip (a / (1.0f - b));
}

float burn (float a, float b)
{
    return b <= 0.0f ? 0.0f : clip (1.0f - (1.0f - a) / b);
}

float overlay (float a, float b)
{
    return a < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
}

float reflect (float a, float b)
{
    return b >= 1.0f ? 1.0f : clip (a * a / (1.0f - b));
}
} // namespace

float blendChannel (int mode, float a, float b)
{
    switch (mode)
    {
    case 0:
        return b;
    case 1:
        return std::max (a, b);
    case 2:
        return std::min (a, b);
    case 3:
        return a * b;
    case 4:
        return (a + b) * 0.5f;
    case 5:
        return clip (a + b);
    case 6:
        return clip (a + b - 1.0f);
    case 7:
        return std::abs (a - b);
    case 8:
        return 1.0f - std::abs (1.0f - a - b);
    case 9:
        return 1.0f - (1.0f - a) * (1.0f - b);
    case 10:
        return a + b - 2.0f * a * b;
    case 11:
        return overlay (a, b);
    case 12:
        return b < 0.5f ? 2.0f * a * b + a * a * (1.0f - 2.0f * b)
                        : 2.0f * a * (1.0f - b) + std::sqrt (a) * (2.0f * b - 1.0f);
    case 13:
        return overlay (b, a);
    case 14:
        return dodge (a, b);
    case 15:
        return burn (a, b);
    case 16:
        return clip (a + b);
    case 17:
        return clip (a + b - 1.0f);
    case 18:
        return clip (a + 2.0f * b - 1.0f);
    case 19:
        return b < 0.5f ? burn (a, 2.0f * b) : dodge (a, 2.0f * (b - 0.5f));
    case 20:
        return b < 0.5f ? std::min (a, 2.0f * b) : std::max (a, 2.0f * (b - 0.5f));
    case 21:
        return (b < 0.5f ? burn (a, 2.0f * b) : dodge (a, 2.0f * (b - 0.5f))) < 0.5f ? 0.0f : 1.0f;
    case 22:
        return reflect (a, b);
    case 23:
        return reflect (b, a);
    case 24:
        return std::min (a, b) - std::max (a, b) + 1.0f;
    default:
        return a;
    }
}

void applyBlend (juce::Image& dst, const juce::Image& src, int mode, float alpha, juce::Point<int> position)
{
    if (!dst.isValid() || !src.isValid() || !juce::isPositiveAndBelow (mode, getModeNames().size()))
        return;

    const auto area = dst.getBounds().getIntersection (src.getBounds().withPosition (position));

    if (area.isEmpty())
        return;

    const juce::Image::BitmapData to (dst, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from (src, juce::Image::BitmapData::readOnly);
    const auto opacity = clip (alpha);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto base = to.getPixelColour (x, y);
            const auto top = from.getPixelColour (x - position.x, y - position.y);
            const auto topAlpha = top.getFloatAlpha() * opacity;

            if (topAlpha <= 0.0f)
                continue;

            auto channel = [&] (float a, float b)
            {
                // Over a transparent base the top shows as it is.
                const auto mixed = base.getFloatAlpha() > 0.0f ? blendChannel (mode, a, b) : b;
                return a + (mixed - a) * topAlpha;
            };

            const auto outAlpha = topAlpha + base.getFloatAlpha() * (1.0f - topAlpha);
            to.setPixelColour (x, y,
                               juce::Colour::fromFloatRGBA (channel (base.getFloatRed(), top.getFloatRed()),
                                                            channel (base.getFloatGreen(), top.getFloatGreen()),
                                                            channel (base.getFloatBlue(), top.getFloatBlue()),
                                                            outAlpha));
        }
    }
}

} // namespace vezu::ImageBlending
