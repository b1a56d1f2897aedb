#include "ui/look/ExternalDataIcons.h"

#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/markdown/MarkdownLink.h"

namespace diza
{

namespace
{
juce::Path tableIcon()
{
    // A frame with a rising curve through three points.
    auto p = vezu::PathFactory::rectangles ({ { 0.0f, 0.0f, 1.0f, 0.06f }, { 0.0f, 0.94f, 1.0f, 0.06f } });
    juce::Path curve;
    curve.startNewSubPath (0.05f, 0.9f);
    curve.quadraticTo (0.45f, 0.85f, 0.5f, 0.5f);
    curve.quadraticTo (0.55f, 0.15f, 0.95f, 0.1f);
    juce::PathStrokeType (0.08f).createStrokedPath (curve, curve);
    p.addPath (curve);

    for (auto pt : { juce::Point<float> (0.05f, 0.9f), { 0.5f, 0.5f }, { 0.95f, 0.1f } })
        p.addEllipse (pt.x - 0.07f, pt.y - 0.07f, 0.14f, 0.14f);

    return p;
}

juce::Path sliderPackIcon()
{
    // Five bars of different heights.
    juce::Path p;
    const float heights[] = { 0.4f, 0.75f, 0.55f, 0.95f, 0.3f };

    for (int i = 0; i < 5; ++i)
        p.addRectangle (0.2f * (float) i + 0.02f, 1.0f - heights[i], 0.16f, heights[i]);

    return p;
}

juce::Path audioFileIcon()
{
    // A waveform between two lines.
    juce::Path wave;
    wave.startNewSubPath (0.0f, 0.5f);

    for (int i = 1; i <= 32; ++i)
    {
        const float x = (float) i / 32.0f;
        const float env = std::sin (x * juce::MathConstants<float>::pi);
        wave.lineTo (x, 0.5f + 0.45f * env * std::sin (x * 40.0f));
    }

    return vezu::PathFactory::stroked (wave, 0.05f);
}

juce::Path filterIcon()
{
    // A low-pass response: flat, a small resonance bump, then the slope.
    juce::Path curve;
    curve.startNewSubPath (0.0f, 0.4f);
    curve.lineTo (0.45f, 0.4f);
    curve.quadraticTo (0.6f, 0.1f, 0.68f, 0.45f);
    curve.lineTo (0.95f, 1.0f);

    auto p = vezu::PathFactory::stroked (curve, 0.08f, true);
    p.addRectangle (0.0f, 0.96f, 1.0f, 0.04f);
    return p;
}

juce::Path displayBufferIcon()
{
    // A screen with a trace.
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.1f, 1.0f, 0.8f, 0.1f);
    auto trace = vezu::PathFactory::polyline (
        { { 0.1f, 0.6f }, { 0.3f, 0.6f }, { 0.4f, 0.3f }, { 0.55f, 0.75f }, { 0.65f, 0.5f }, { 0.9f, 0.5f } });
    auto stroked = vezu::PathFactory::stroked (trace, 0.06f);
    p.setUsingNonZeroWinding (false);
    p.addPath (stroked);
    return p;
}
} // namespace

juce::Path ExternalDataIconFactory::createPath (const juce::String& name) const
{
    // The slot buttons ask by the kind name ("SliderPack"), the editors by the type id: the
    // cleaned key is the same for both.
    const auto key = getIconKey (name);

    if (key == "table")
        return tableIcon();
    if (key == "sliderpack")
        return sliderPackIcon();
    if (key == "audiofile")
        return audioFileIcon();
    if (key == "filter")
        return filterIcon();
    if (key == "displaybuffer")
        return displayBufferIcon();

    return {};
}

} // namespace diza
