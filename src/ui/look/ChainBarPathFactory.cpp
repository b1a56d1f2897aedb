/*
 * Builds vector icons by name from a table that pairs a key with a drawing function. A lookup
 * cleans the requested name, walks the table and runs the function whose key matches. Most shapes
 * drawn here fill a square of 40 units, but the speaker uses much larger coordinates, so a path
 * has to be scaled to its target area before drawing. Several shapes rely on even-odd filling to
 * cut holes.
 */
#include "ui/look/ChainBarPathFactory.h"

#include "processors/core/ModuleIcons.h"
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"

namespace vezu
{

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::Path midi()
{
    // A DIN socket: the ring and its five pins.
    juce::Path p;
    // With even-odd filling the inner ellipse cuts a hole into the outer one and the pins inside
    // are solid again. Non-zero winding would merge them all into one disc.
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0, 0, 40, 40);
    p.addEllipse (4, 4, 32, 32);

    for (int i = 0; i < 5; ++i)
    {
        // The angle runs from -pi to 0 in quarter-pi steps, clockwise from the top: i = 0 puts a
        // pin at (20, 30), i = 2 at (10, 20) and i = 4 at (20, 10).
        const auto a = -0.5f * pi + (float) i * pi / 4.0f - 0.5f * pi;
        p.addEllipse (20.0f + 10.0f * std::sin (a) - 2.0f, 20.0f - 10.0f * std::cos (a) - 2.0f, 4, 4);
    }

    return p;
}

juce::Path gain()
{
    juce::Path p;
    p.addTriangle (0, 40, 40, 40, 40, 0);
    return p;
}

juce::Path offset()
{
    // A plus sign over a base line.
    return PathFactory::rectangles ({ { 16, 4, 8, 26 }, { 7, 13, 26, 8 }, { 4, 34, 32, 4 } });
}

juce::Path pitch()
{
    // A sine wave.
    juce::Path wave;
    wave.startNewSubPath (0, 20);

    // One point per unit makes a full cycle over the width. Subtracting the sine makes the wave
    // rise first, to y = 4 at x = 10.
    for (int i = 1; i <= 40; ++i)
        wave.lineTo ((float) i, 20.0f - 16.0f * std::sin ((float) i / 40.0f * 2.0f * pi));

    return PathFactory::stroked (wave, 3.0f);
}

juce::Path fx()
{
    // A star.
    juce::Path p;
    p.addStar ({ 20, 20 }, 5, 8, 20);
    return p;
}

juce::Path sampleStart()
{
    juce::Path p;
    p.addRectangle (0, 0, 4, 40);
    p.addTriangle (8, 8, 8, 32, 32, 20);
    return p;
}

juce::Path groupFade()
{
    juce::Path p;
    p.addTriangle (0, 40, 20, 0, 20, 40);
    p.addTriangle (20, 0, 40, 40, 20, 40);
    p.addRectangle (19, 0, 2, 40);
    return p;
}

juce::Path speaker()
{
    auto p = PathFactory::polygon ({ { 0, 180 }, { 140, 180 }, { 330, 0 }, { 330, 548 }, { 140, 368 }, { 0, 368 } });

    juce::Path wave;
    // Both arcs centre on the middle of the cone's right edge (548 / 2 = 274) and open to the
    // right. The last argument starts a new sub-path, without which a line would join the two
    // arcs.
    wave.addCentredArc (330, 274, 150, 150, 0, 0.2f * pi, 0.8f * pi, true);
    wave.addCentredArc (330, 274, 280, 280, 0, 0.2f * pi, 0.8f * pi, true);
    p.addPath (PathFactory::stroked (wave, 40.0f));
    return p;
}

juce::Path fft()
{
    juce::Path p;
    const float heights[] = { 30, 38, 24, 16, 20, 10, 6 };

    // Bars are 4 wide at a step of 6, so the seventh ends at 40; subtracting the height stands
    // them on a common base line.
    for (int i = 0; i < 7; ++i)
        p.addRectangle ((float) i * 6.0f, 40.0f - heights[i], 4.0f, heights[i]);

    return p;
}

juce::Path stereo()
{
    juce::Path p;
    // Even-odd filling leaves the overlap of the two circles, between x = 16 and 24, empty.
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0, 8, 24, 24);
    p.addEllipse (16, 8, 24, 24);
    return p;
}

juce::Path cpu()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addPath (PathFactory::rectangles ({ { 8, 8, 24, 24 }, { 14, 14, 12, 12 } }));

    for (int i = 0; i < 4; ++i)
    {
        // The same four offsets (11, 16.5, 22, 27.5) place the pins on all four sides, two units
        // clear of the chip body.
        const auto x = 11.0f + (float) i * 5.5f;
        p.addRectangle (x, 0, 2, 6);
        p.addRectangle (x, 34, 2, 6);
        p.addRectangle (0, x, 6, 2);
        p.addRectangle (34, x, 6, 2);
    }

    return p;
}

juce::Path masterEffects()
{
    juce::Path p;
    p.addStar ({ 20, 20 }, 5, 8, 20);
    p.addRectangle (0, 36, 40, 4);
    return p;
}

juce::Path polyphonicEffects()
{
    juce::Path p;
    p.addStar ({ 14, 14 }, 5, 5, 13);
    p.addStar ({ 26, 26 }, 5, 5, 13);
    return p;
}

// Ties a key to the function that draws it. Two keys may share a function, as "offset" and
// "combined" do.
struct Icon
{
    const char* name;
    juce::Path (*create)();
};

// The order is the order in which the names are registered.
const Icon chainBarPathFactoryIcons[] = {
    { "midi", midi },
    { "gain", gain },
    { "offset", offset },
    { "combined", offset },
    { "pitch", pitch },
    { "fx", fx },
    { "sample-start", sampleStart },
    { "group-fade", groupFade },
    { "speaker", speaker },
    { "fft", fft },
    { "stereo", stereo },
    { "osc", pitch },
    { "cpu", cpu },
    { "master-effects", masterEffects },
    { "script", ModuleIcons::script },
    { "polyphonic-effects", polyphonicEffects },
    { "voice-start-modulator", ModuleIcons::voiceStartModulator },
    { "time-variant-modulator", ModuleIcons::timeVariantModulator },
    { "envelope", ModuleIcons::envelope },
};
} // namespace

juce::Path ChainBarPathFactory::createPath (const juce::String& name) const
{
    // Only the file-name form: a leading number or brackets make another name here.
    const auto key = MarkdownLinkHelpers::getSanitizedFilename (name);
    juce::Path result;

    // The loop has no early exit on purpose of registration: leaving at the match would skip
    // registerId for the names after it. A name without a match leaves the path empty.
    for (const auto& icon : chainBarPathFactoryIcons)
    {
        registerId (icon.name);

        if (key == icon.name)
            result = icon.create();
    }

    return result;
}

} // namespace vezu
