/*
 * Draws one waveform as a path with a point per pixel column, and supplies small icon paths for
 * the basic shapes. The values come from a processor that is a WaveformBroadcaster, through
 * setTableValues, or from the ring buffer, through refresh. Both routes fill the same pointer,
 * size and normalisation factor, which rebuildPath turns into the path; paint merely hands that
 * path to the look and feel. Setting values does not redraw, so a rebuildPath has to follow. The
 * nested panel creates the component for its connected processor and passes on its colours.
 */
#include "ui/complexdata/WaveformComponent.h"

#include "modules/synths/WavetableSynth.h"
#include "processors/core/ProcessorHelpers.h"
#include "runtime/math/DisplayValues.h"

namespace vezu
{

namespace
{
// Joins the points in order and closes the shape. The icons begin and end at the same height, so
// the closing edge runs along their zero line.
juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    p.setUsingNonZeroWinding (true);

    for (auto it = points.begin(); it != points.end(); ++it)
    {
        if (it == points.begin())
            p.startNewSubPath (*it);
        else
            p.lineTo (*it);
    }

    p.closeSubPath();
    return p;
}

juce::Path sineIcon()
{
    juce::Path p;
    p.setUsingNonZeroWinding (true);
    p.startNewSubPath (165.0f, 342.362f);
    p.cubicTo (165.0f, 342.362f, 170.0f, 327.362f, 175.0f, 327.362f);
    p.cubicTo (180.0f, 327.362f, 185.0f, 342.362f, 185.0f, 342.362f);
    p.cubicTo (185.0f, 342.362f, 190.0f, 357.362f, 195.0f, 357.362f);
    p.cubicTo (200.0f, 357.362f, 205.0f, 342.362f, 205.0f, 342.362f);
    p.closeSubPath();
    return p;
}

// These strings have to match the ones getBasicWaveformPath compares with, since createPath
// registers exactly this list.
const char* const basicWaveformNames[] = { "sine", "triangle", "saw", "square", "noise" };
} // namespace

// The coordinates are not relative to a common origin: the triangle spans y 357 to 387, the noise
// x 220 to 260. A caller has to fit the path into its own area. An unknown name gives an empty
// path.
juce::Path WaveformComponent::getBasicWaveformPath (const juce::String& name)
{
    using P = juce::Point<float>;

    if (name == "sine")
        return sineIcon();

    if (name == "triangle")
        return polygon (
            { P (160, 372.362f), P (170, 357.362f), P (180, 372.362f), P (190, 387.362f), P (200, 372.362f) });

    if (name == "saw")
        return polygon (
            { P (165, 407.362f), P (165, 392.362f), P (185, 407.362f), P (205, 422.362f), P (205, 407.362f) });

    if (name == "square")
        return polygon ({ P (165, 447.362f), P (165, 432.362f), P (185, 432.362f), P (185, 447.362f), P (185, 462.362f),
                          P (205, 462.362f), P (205, 447.362f) });

    if (name == "noise")
        return polygon ({ P (220, 422.362f), P (220, 407.362f), P (225, 407.362f), P (225, 432.362f), P (230, 432.362f),
                          P (230, 427.362f), P (235, 427.362f), P (235, 412.362f), P (240, 412.362f), P (240, 432.362f),
                          P (245, 432.362f), P (245, 417.362f), P (250, 417.362f), P (250, 412.362f), P (255, 412.362f),
                          P (255, 437.362f), P (260, 437.362f), P (260, 422.362f) });

    return {};
}

juce::Path WaveformComponent::BasicWaveformIcons::createPath (const juce::String& name) const
{
    for (auto* n : basicWaveformNames)
        registerId (n);

    return getBasicWaveformPath (getIconKey (name));
}

//==============================================================================
WaveformComponent::WaveformComponent (Processor* p, int index) : displayIndex (index), processor (p)
{
    setColour (bgColour, juce::Colours::transparentBlack);
    setColour (lineColour, juce::Colours::white);
    // The cast selects the overload taking an alpha of 0 to 255; 0x80 is about half opacity.
    setColour (fillColour, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x80)));
    // Painting is cached in an image, so a changed path shows up only after a repaint().
    setBufferedToImage (true);

    if (auto* b = dynamic_cast<WaveformBroadcaster*> (p))
    {
        b->addWaveformListener (this);

        const float* values = nullptr;
        int numValues = 0;
        float normalisation = 1.0f;
        b->getWaveformTableValues (displayIndex, values, numValues, normalisation);
        setTableValues (values, numValues, normalisation);
    }
}

WaveformComponent::~WaveformComponent()
{
    setLookAndFeel (nullptr);

    // The listener is removed only while both the broadcaster and the processor still exist.
    if (auto* b = broadcaster.get(); b != nullptr && processor.get() != nullptr)
        b->removeWaveformListener (this);
}

// Keeps the pointer without copying, so the values must stay alive until they are replaced.
void WaveformComponent::setTableValues (const float* values, int numValues, float normalisation)
{
    tableValues = values;
    tableSize = numValues;
    normalisationFactor = normalisation;
}

void WaveformComponent::setBlank (bool shouldBeBlank)
{
    if (blank != shouldBeBlank)
    {
        blank = shouldBeBlank;
        rebuildPath();
    }
}

void WaveformComponent::rebuildPath()
{
    // Cleared before the early returns, so a blank display or an empty table leaves no old curve
    // behind.
    path.clear();

    if (blank)
    {
        repaint();
        return;
    }

    auto* b = broadcaster.get();

    if (b == nullptr)
        return;

    if (tableSize == 0)
    {
        repaint();
        return;
    }

    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float centre = h * 0.5f;
    path.startNewSubPath (0.0f, centre);

    if (tableValues != nullptr && tableSize > 0)
    {
        // Table samples per pixel column; the check avoids dividing by zero before the component
        // has a size.
        const double step = w > 0.0f ? static_cast<double> (tableSize) / w : 0.0;
        const bool interpolate = b->isWaveformInterpolated();

        for (int x = 0; x < getWidth(); ++x)
        {
            const double q = x * step;
            const int i = juce::jlimit (0, tableSize - 1, static_cast<int> (q));
            float v = tableValues[i];

            if (interpolate)
            {
                // The last sample blends into the first, as the table is one cycle. With 100
                // samples on 400 pixels the step is 0.25: x = 399 gives q = 99.75, so i = 99 and
                // the result is a quarter of sample 99 plus three quarters of sample 0.
                const auto alpha = static_cast<float> (q - i);
                v = (1.0f - alpha) * v + alpha * tableValues[(i + 1) % tableSize];
            }

            // Transformed after interpolation and before scaling. At a height of 100 and a factor
            // of 1, a value of 1 lands at y = 1 and -1 at y = 99, leaving a pixel free at both
            // edges; a value of 2 would give -48 and is clamped to 0.
            v = b->transformWaveformValue (v);

            // Ring buffer values come straight from the signal: the path stays in the area.
            path.lineTo (static_cast<float> (x),
                         DisplayValues::clamp (centre - v * normalisationFactor * (h - 2.0f) * 0.5f, 0.0f, h));
        }
    }

    path.lineTo (w, centre);
    repaint();
}

void WaveformComponent::paint (juce::Graphics& g)
{
    if (auto* m = findLookAndFeelMethods())
    {
        m->drawOscilloscopeBackground (g, *this, getLocalBounds().toFloat());
        m->drawOscilloscopePath (g, *this, path);
    }
}

// Shows the first channel of the ring buffer, replacing any table values set before. A buffer
// without channels gives a null pointer and size 0, hence an empty path. Without a ring buffer
// nothing changes.
void WaveformComponent::refresh()
{
    if (rb != nullptr)
    {
        const auto& readBuffer = rb->getReadBuffer();
        tableValues = readBuffer.getNumChannels() > 0 ? readBuffer.getReadPointer (0) : nullptr;
        tableSize = tableValues != nullptr ? readBuffer.getNumSamples() : 0;
        normalisationFactor = 1.0f;
        rebuildPath();
    }
}

juce::Colour WaveformComponent::getColourForAnalyserBase (int colourId)
{
    // With false, colours set on parent components are not searched, just this component's own and
    // then its look and feel's.
    return findColour (colourId, false);
}

//==============================================================================
WaveformComponent::Panel::Panel (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    const std::pair<int, juce::uint32> colours[] = { { ColourHolder::bgColour, 0x00000000 },
                                                     { ColourHolder::itemColour1, 0xffffffff },
                                                     { ColourHolder::itemColour2, 0x80ffffff } };

    for (const auto& [index, argb] : colours)
    {
        // Current and default colour are set alike, so a new panel starts out at its defaults.
        getColourHolder().setColour (index, juce::Colour (argb));
        getColourHolder().setDefaultColour (index, juce::Colour (argb));
    }
}

void WaveformComponent::Panel::listSelectableModules (juce::StringArray& ids)
{
    fillModuleListWithType<WavetableSynth> (ids);
}

// Returns nullptr if no processor is connected or it is not a WaveformBroadcaster. An index of -1,
// no selection, shows the first waveform. The caller takes ownership of the result.
juce::Component* WaveformComponent::Panel::buildContent (int index)
{
    auto* module = getConnectedProcessor();

    if (dynamic_cast<WaveformBroadcaster*> (module) == nullptr)
        return nullptr;

    auto display = std::make_unique<WaveformComponent> (module, index == -1 ? 0 : index);

    const std::pair<int, int> colours[] = { { bgColour, ColourHolder::bgColour },
                                            { fillColour, ColourHolder::itemColour1 },
                                            { lineColour, ColourHolder::itemColour2 } };

    for (const auto& [displayId, panelId] : colours)
        display->setColour (displayId, getColourHolder().getColour (panelId));

    // An opaque component must fill its whole area, so this is set only when the background colour
    // has no transparency.
    if (display->findColour (bgColour).isOpaque())
        display->setOpaque (true);

    // The constructor only stores the table values; this builds the first path from them.
    display->rebuildPath();
    return display.release();
}

} // namespace vezu
