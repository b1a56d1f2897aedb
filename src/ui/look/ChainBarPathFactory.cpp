#include "ui/look/ChainBarPathFactory.h"

#include "ui/look/SanitizedNames.h"

namespace vezu
{

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::Path midi()
{
    // A DIN socket: the ring and its five pins.
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0, 0, 40, 40);
    p.addEllipse (4, 4, 32, 32);

    for (int i = 0; i < 5; ++i)
    {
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
    juce::Path p;
    p.addRectangle (16, 4, 8, 26);
    p.addRectangle (7, 13, 26, 8);
    p.addRectangle (4, 34, 32, 4);
    return p;
}

juce::Path pitch()
{
    // A sine wave.
    juce::Path wave;
    wave.startNewSubPath (0, 20);

    for (int i = 1; i <= 40; ++i)
        wave.lineTo ((float) i, 20.0f - 16.0f * std::sin ((float) i / 40.0f * 2.0f * pi));

    juce::Path p;
    juce::PathStrokeType (3.0f).createStrokedPath (p, wave);
    return p;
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
    juce::Path p;
    p.startNewSubPath (0, 180);
    p.lineTo (140, 180);
    p.lineTo (330, 0);
    p.lineTo (330, 548);
    p.lineTo (140, 368);
    p.lineTo (0, 368);
    p.closeSubPath();

    juce::Path wave;
    wave.addCentredArc (330, 274, 150, 150, 0, 0.2f * pi, 0.8f * pi, true);
    wave.addCentredArc (330, 274, 280, 280, 0, 0.2f * pi, 0.8f * pi, true);
    juce::Path waves;
    juce::PathStrokeType (40.0f).createStrokedPath (waves, wave);
    p.addPath (waves);
    return p;
}

juce::Path fft()
{
    juce::Path p;
    const float heights[] = { 30, 38, 24, 16, 20, 10, 6 };

    for (int i = 0; i < 7; ++i)
        p.addRectangle ((float) i * 6.0f, 40.0f - heights[i], 4.0f, heights[i]);

    return p;
}

juce::Path stereo()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addEllipse (0, 8, 24, 24);
    p.addEllipse (16, 8, 24, 24);
    return p;
}

juce::Path cpu()
{
    juce::Path p;
    p.setUsingNonZeroWinding (false);
    p.addRectangle (8, 8, 24, 24);
    p.addRectangle (14, 14, 12, 12);

    for (int i = 0; i < 4; ++i)
    {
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

juce::Path script()
{
    // Two angle brackets.
    juce::Path lines;
    lines.startNewSubPath (14, 8);
    lines.lineTo (2, 20);
    lines.lineTo (14, 32);
    lines.startNewSubPath (26, 8);
    lines.lineTo (38, 20);
    lines.lineTo (26, 32);

    juce::Path p;
    juce::PathStrokeType (4.0f).createStrokedPath (p, lines);
    return p;
}

juce::Path polyphonicEffects()
{
    juce::Path p;
    p.addStar ({ 14, 14 }, 5, 5, 13);
    p.addStar ({ 26, 26 }, 5, 5, 13);
    return p;
}

juce::Path voiceStartModulator()
{
    // A key press: a bar and a step.
    juce::Path p;
    p.addRectangle (0, 30, 40, 6);
    p.addRectangle (4, 4, 10, 26);
    p.addRectangle (18, 16, 10, 14);
    return p;
}

juce::Path timeVariantModulator()
{
    // A triangle wave.
    juce::Path wave;
    wave.startNewSubPath (0, 30);
    wave.lineTo (10, 10);
    wave.lineTo (20, 30);
    wave.lineTo (30, 10);
    wave.lineTo (40, 30);

    juce::Path p;
    juce::PathStrokeType (4.0f).createStrokedPath (p, wave);
    return p;
}

juce::Path envelope()
{
    juce::Path p;
    p.startNewSubPath (0, 40);
    p.lineTo (8, 2);
    p.lineTo (18, 16);
    p.lineTo (30, 16);
    p.lineTo (40, 40);
    p.closeSubPath();
    return p;
}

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
    { "script", script },
    { "polyphonic-effects", polyphonicEffects },
    { "voice-start-modulator", voiceStartModulator },
    { "time-variant-modulator", timeVariantModulator },
    { "envelope", envelope },
};
} // namespace

juce::Path ChainBarPathFactory::createPath (const juce::String& name) const
{
    const auto key = MarkdownLinkHelpers::getSanitizedFilename (name);
    juce::Path result;

    for (const auto& icon : chainBarPathFactoryIcons)
    {
        registerId (icon.name);

        if (key == icon.name)
            result = icon.create();
    }

    return result;
}

} // namespace vezu
