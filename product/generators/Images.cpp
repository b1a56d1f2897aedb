// Generates the product's interface images.
//
//   orvallis-generate-images <output folder> <display font .ttf>
//
// Drawn with JUCE's software renderer so the result is the same on every machine.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

// The leading ff is the alpha byte, so these colours are opaque; drawing code that needs a fainter
// tone takes it with withAlpha.
const juce::Colour panelDark{ 0xff1b1d20 };
const juce::Colour panelLight{ 0xff2c3035 };
const juce::Colour amber{ 0xffe8a33d };
const juce::Colour cream{ 0xffe9e2d0 };

// main sets this before it draws anything, because logo() and aboutPage() read it through
// display(), and it clears it again before returning.
juce::Typeface::Ptr displayFace;

juce::Font display (float height)
{
    // The bold default font is a fallback for an unset face; main stops with an error in that
    // case, so the images it saves use the loaded face.
    return displayFace != nullptr ? juce::Font (displayFace).withHeight (height)
                                  : juce::Font (height, juce::Font::bold);
}

juce::Image background()
{
    juce::Image image (juce::Image::ARGB, 1000, 600, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient (panelLight, 0, 0, panelDark, 0, 600, false));
    g.fillAll();

    // Brushed metal: fine horizontal streaks from a fixed seed.
    juce::Random random (7);
    // Each row takes one random number, in order from the top, so an extra draw would change every
    // streak below it. The alpha runs from 0.015 to just under 0.035.
    for (int y = 0; y < 600; ++y)
    {
        g.setColour (juce::Colours::white.withAlpha (0.015f + 0.02f * random.nextFloat()));
        g.drawHorizontalLine (y, 0.0f, 1000.0f);
    }

    // Speaker grille across the lower part.
    juce::Rectangle<float> grille (40, 330, 920, 230);
    g.setColour (juce::Colour (0xff101112));
    g.fillRoundedRectangle (grille, 10.0f);
    g.setColour (juce::Colour (0xff2a2520));
    // Bars stand 7 pixels apart and are 2 wide: the first is centred at x = 46, the last at 956,
    // inside the grille's right edge at 960.
    for (float x = grille.getX() + 6; x < grille.getRight(); x += 7.0f)
        g.drawLine (x, grille.getY() + 4, x, grille.getBottom() - 4, 2.0f);
    g.setColour (cream.withAlpha (0.25f));
    g.drawRoundedRectangle (grille, 10.0f, 2.0f);

    // Control strip outline.
    g.setColour (cream.withAlpha (0.18f));
    g.drawRoundedRectangle (40, 110, 920, 190, 8.0f, 1.5f);
    return image;
}

juce::Image logo()
{
    juce::Image image (juce::Image::ARGB, 400, 80, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setFont (display (64.0f));
    g.setColour (cream);
    // drawText shortens text that is too wide with an ellipsis, so a wider display font needs a
    // smaller height or a wider image.
    g.drawText ("ORVALLIS", image.getBounds(), juce::Justification::centred);
    return image;
}

// A vertical film strip: frame i shows the pointer at i / (frames - 1) of a 270 degree arc.
juce::Image knobStrip (int frames, int size)
{
    // The strip is one frame wide: 64 frames of 96 pixels give an image of 96 x 6144. At least two
    // frames are needed, as the angle below divides by frames - 1.
    juce::Image image (juce::Image::ARGB, size, size * frames, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    for (int i = 0; i < frames; ++i)
    {
        // Frame i starts at y = i * size. The 10 percent margin on each side (9.6 pixels at size
        // 96) keeps the 2 pixel rim from spilling into the neighbouring frames.
        const auto area = juce::Rectangle<float> (0.0f, static_cast<float> (i * size), static_cast<float> (size),
                                                  static_cast<float> (size))
                              .reduced (size * 0.1f);
        const auto centre = area.getCentre();
        const auto radius = area.getWidth() * 0.5f;

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4f55), centre.x, area.getY(),
                                                 juce::Colour (0xff15171a), centre.x, area.getBottom(), false));
        g.fillEllipse (area);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (area, 2.0f);

        // Angles count clockwise from the top, so the pointer runs from -135 to +135 degrees. With
        // 64 frames none points straight up: frames 31 and 32 stand about 2 degrees to either
        // side.
        const auto angle =
            juce::MathConstants<float>::pi * (-0.75f + 1.5f * static_cast<float> (i) / static_cast<float> (frames - 1));
        const auto tip = centre.getPointOnCircumference (radius * 0.8f, angle);
        g.setColour (cream);
        // The pointer covers 30 to 80 percent of the radius, clear of both the centre and the rim.
        g.drawLine ({ centre.getPointOnCircumference (radius * 0.3f, angle), tip }, size * 0.05f);
    }
    return image;
}

juce::Image switchStrip (int size)
{
    juce::Image image (juce::Image::ARGB, size, size * 2, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Frame 0, at the top of the strip, is the off state and frame 1 the on state.
    for (int on = 0; on < 2; ++on)
    {
        const auto area = juce::Rectangle<float> (0.0f, static_cast<float> (on * size), static_cast<float> (size),
                                                  static_cast<float> (size))
                              .reduced (size * 0.2f);
        g.setColour (juce::Colour (0xff2a2d31));
        g.fillRoundedRectangle (area, size * 0.08f);
        // The lever takes the middle 40 percent of the width and half the height of the plate: the
        // upper half when on, the lower half when off.
        const auto lever = area.reduced (area.getWidth() * 0.3f, 0)
                               .withHeight (area.getHeight() * 0.5f)
                               .withY (on ? area.getY() : area.getCentreY());
        g.setColour (on ? amber : cream.withAlpha (0.6f));
        g.fillRoundedRectangle (lever, size * 0.05f);
    }
    return image;
}

juce::Image tubeGlow()
{
    juce::Image image (juce::Image::ARGB, 120, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Radial: the second point only sets the radius, here 100 pixels around (60, 120). The glow
    // reaches zero alpha at the ellipse's top edge, while the bottom edge, 70 pixels from the
    // centre, cuts it off at about a quarter.
    juce::ColourGradient glow (amber.withAlpha (0.9f), 60, 120, amber.withAlpha (0.0f), 60, 20, true);
    glow.addColour (0.4, juce::Colour (0xffff7a1a).withAlpha (0.5f));
    g.setGradientFill (glow);
    g.fillEllipse (10, 20, 100, 170);
    return image;
}

juce::Image meter (int segments)
{
    juce::Image image (juce::Image::ARGB, 16, segments * 8, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    for (int i = 0; i < segments; ++i)
    {
        // Segment 0 is at the top and has level 1. With 24 segments the upper 3 are red, the next
        // 5 amber and the remaining 16 green; segment 2, at 0.917, is the last red one.
        const auto level = 1.0f - static_cast<float> (i) / static_cast<float> (segments);
        const auto colour = level > 0.9f ? juce::Colours::red : level > 0.7f ? amber : juce::Colour (0xff6fcf5a);
        g.setColour (colour);
        // Each segment fills 6 of its 8 rows, which leaves a transparent gap of 2 pixels between
        // neighbours.
        g.fillRect (2, i * 8 + 1, 12, 6);
    }
    return image;
}

// The about badge is 80 x 30 and keeps its lower two thirds for the version line, so the picture
// has the badge's proportions (drawn at four times its size) and a small wordmark on top.
juce::Image aboutPage()
{
    juce::Image image (juce::Image::ARGB, 320, 120, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (panelLight, 0, 0, panelDark, 0, 120, false));
    // The image starts transparent, so the corners outside the rounded plate stay see-through.
    g.fillRoundedRectangle (image.getBounds().toFloat(), 12.0f);
    g.setColour (cream);
    g.setFont (display (30.0f));
    // The text box ends at y = 40, exactly the upper third of the 120 pixel height.
    g.drawText ("ORVALLIS", 0, 6, 320, 34, juce::Justification::centred);
    return image;
}

bool save (const juce::File& file, const juce::Image& image)
{
    // FileOutputStream appends to an existing file, so without the delete a second run would put
    // the new PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: orvallis-generate-images <output folder> <display font .ttf>\n";
        return 2;
    }

    // Fonts and glyph caches are JUCE singletons: the initialiser frees them at exit.
    juce::ScopedJuceInitialiser_GUI juceInit;

    // getChildFile returns an absolute path unchanged, so both relative and absolute arguments
    // work.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    root.createDirectory();

    juce::MemoryBlock fontData;
    if (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).loadFileAsData (fontData))
        displayFace = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    // Covers both a file that could not be read and data that gave no typeface.
    if (displayFace == nullptr)
    {
        std::cerr << "orvallis-generate-images: cannot load the display font " << argv[2] << "\n";
        return 1;
    }

    // All images are drawn here, before the first file is written, so the typeface has to be
    // loaded by now.
    const std::pair<const char*, juce::Image> images[] = {
        { "background.png", background() }, { "logo.png", logo() },          { "knob.png", knobStrip (64, 96) },
        { "switch.png", switchStrip (48) }, { "tube_glow.png", tubeGlow() }, { "meter.png", meter (24) },
        { "about.png", aboutPage() },
    };

    for (const auto& [name, image] : images)
    {
        // The first failure ends the run; files saved before it stay in the folder.
        if (!save (root.getChildFile (name), image))
        {
            std::cerr << "orvallis-generate-images: cannot write " << name << "\n";
            return 1;
        }
    }

    // The variable outlives main, so the typeface is let go here, while juceInit still keeps JUCE
    // running.
    displayFace = nullptr;
    return 0;
}
