// The filter drag overlay's spectrum behind the graph and the icons of its type menu.

#include "ui/complexdata/FilterDragOverlay.h"
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/markdown/MarkdownLink.h"

namespace vezu
{

FilterDragOverlay::FFTDisplay::FFTDisplay (FilterDragOverlay& p) : parent (p)
{
    // Set as the component's own colour so that it can be replaced from outside;
    // getColourForAnalyserBase() looks it up again on each call.
    setColour (fillColour, juce::Colours::white.withAlpha ((juce::uint8) 0x99));

    // Read at each paint, so the curve follows the graph through every resize.
    setFrequencyToXFunction ([this] (float frequency) { return parent.graph.freqToX (frequency); });
    // The overlay declares eq before the spectrum, so it is already valid here. The graph is
    // declared after it and does not exist yet, so it may be used inside the function above but
    // not in this constructor.
    setComplexDataUIBase (parent.eq->getFFTBuffer());
}

FilterDragOverlay::FFTDisplay::~FFTDisplay() = default;

juce::Colour FilterDragOverlay::FFTDisplay::getColourForAnalyserBase (int colourId)
{
    switch (colourId)
    {
    case bgColour:
        return juce::Colours::transparentBlack;
    case fillColour:
        return findColour (fillColour);
    case lineColour:
        return juce::Colours::white.withAlpha ((juce::uint8) 0x33);
    default:
        return juce::Colour (0xff0000ff);
    }
}

double FilterDragOverlay::FFTDisplay::getSamplerate() const
{
    auto* module = parent.processor.get();
    // A rate of 0 or less, as from a module not yet prepared, is replaced too.
    return module != nullptr && module->getSampleRate() > 0.0 ? module->getSampleRate() : 44100.0;
}

bool FilterDragOverlay::FFTDisplay::isShowingSpectrum() const
{
    auto* buffer = parent.eq->getFFTBuffer();
    auto* module = parent.processor.get();
    // A missing module counts as not bypassed, so the buffer alone decides then.
    return buffer != nullptr && buffer->isActive() && (module == nullptr || !module->isBypassed());
}

void FilterDragOverlay::FFTDisplay::paint (juce::Graphics& g)
{
    if (isShowingSpectrum())
        drawSpectrum (g);
}

juce::Path FilterDragOverlay::Factory::createPath (const juce::String& name) const
{
    const auto url = getIconKey (name);
    // Registered before the comparison, so names without an icon are registered as well.
    registerId (url);

    // Each curve is the band's response drawn in a 10 by 6 box.
    juce::Path p;

    if (url == "low-pass")
    {
        // The y axis points down, so a smaller y means a higher level: the line runs flat at 2,
        // bulges slightly and falls to 6 at the bottom.
        p.startNewSubPath (0.0f, 2.0f);
        p.lineTo (5.0f, 2.0f);
        p.quadraticTo (7.0f, 1.0f, 9.0f, 6.0f);
    }
    else if (url == "high-pass")
    {
        p.startNewSubPath (1.0f, 6.0f);
        p.quadraticTo (3.0f, 1.0f, 5.0f, 2.0f);
        p.lineTo (10.0f, 2.0f);
    }
    else if (url == "low-shelf")
    {
        p.startNewSubPath (0.0f, 1.0f);
        p.lineTo (3.0f, 1.0f);
        p.cubicTo (5.0f, 1.0f, 5.0f, 4.0f, 7.0f, 4.0f);
        p.lineTo (10.0f, 4.0f);
    }
    else if (url == "high-shelf")
    {
        p.startNewSubPath (0.0f, 4.0f);
        p.lineTo (3.0f, 4.0f);
        p.cubicTo (5.0f, 4.0f, 5.0f, 1.0f, 7.0f, 1.0f);
        p.lineTo (10.0f, 1.0f);
    }
    else if (url == "peak")
    {
        // Rises from the base line at 5 to the top at 0 in the middle, x = 5, and comes back
        // symmetrically.
        p.startNewSubPath (0.0f, 5.0f);
        p.lineTo (3.0f, 5.0f);
        p.cubicTo (4.5f, 5.0f, 4.5f, 0.0f, 5.0f, 0.0f);
        p.cubicTo (5.5f, 0.0f, 5.5f, 5.0f, 7.0f, 5.0f);
        p.lineTo (10.0f, 5.0f);
    }
    else
    {
        // Left unstroked and empty, which fillPopupMenu() takes as the sign to add no image.
        return p;
    }

    // A stroked outline, so the icon fills like any other menu image.
    return PathFactory::stroked (p, 0.8f, true);
}

} // namespace vezu
