#include "support/ReferenceImages.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace vezu::test
{

namespace
{
// The share of pixels whose channels differ by more than the tolerance; the difference image
// marks them in red.
double compare (const juce::Image& a, const juce::Image& b, int tolerance, int neighbourhood, juce::Image& difference)
{
    if (a.getBounds() != b.getBounds())
        return 1.0;

    difference = juce::Image (juce::Image::RGB, a.getWidth(), a.getHeight(), true);
    int bad = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            int d = 256;

            for (int dy = -neighbourhood; dy <= neighbourhood && d > tolerance; ++dy)
            {
                for (int dx = -neighbourhood; dx <= neighbourhood && d > tolerance; ++dx)
                {
                    const auto qx = x + dx, qy = y + dy;

                    if (qx < 0 || qy < 0 || qx >= b.getWidth() || qy >= b.getHeight())
                        continue;

                    const auto q = b.getPixelAt (qx, qy);
                    d = juce::jmin (d, juce::jmax (std::abs (p.getRed() - q.getRed()),
                                                   std::abs (p.getGreen() - q.getGreen()),
                                                   std::abs (p.getBlue() - q.getBlue())));
                }
            }

            if (d > tolerance)
            {
                ++bad;
                difference.setPixelAt (x, y, juce::Colours::red);
            }
        }
    }

    return (double) bad / (double) juce::jmax (1, a.getWidth() * a.getHeight());
}

bool updatingReferences()
{
    return juce::SystemStats::getEnvironmentVariable ("VEZU_UPDATE_REFERENCES", {}) == "1";
}
} // namespace

bool writePng (const juce::Image& img, const juce::File& f)
{
    // Written beside the target and renamed over it: test programs run side by side and read
    // these files, and JUCE's PNG reader crashes on a half-written one.
    juce::TemporaryFile temp (f, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile());

        if (out.failedToOpen() || !juce::PNGImageFormat().writeImageToStream (img, out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // rename() replaces the target in one step; JUCE's move deletes it first.
    if (std::rename (temp.getFile().getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()) != 0)
        return false;

    return true;
}

void expectMatchesReference (const juce::Image& image, const juce::File& folder, const juce::String& name,
                             double maxShare, int tolerance, int neighbourhood)
{
    const auto reference = folder.getChildFile (name + ".png");

    if (updatingReferences())
    {
        folder.createDirectory();
        writePng (image.convertedToFormat (juce::Image::RGB), reference);
        return;
    }

    ASSERT_TRUE (reference.existsAsFile()) << reference.getFullPathName();
    expectMatchesImage (image, juce::ImageFileFormat::loadFrom (reference), name, maxShare, tolerance, neighbourhood);
}

bool matchesReference (const juce::Image& image, const juce::File& folder, const juce::String& name, double maxShare,
                       int tolerance, int neighbourhood)
{
    if (updatingReferences())
        return true;

    const auto expected = juce::ImageFileFormat::loadFrom (folder.getChildFile (name + ".png"));

    if (!expected.isValid())
        return false;

    juce::Image difference;
    return compare (image.convertedToFormat (juce::Image::RGB), expected.convertedToFormat (juce::Image::RGB),
                    tolerance, neighbourhood, difference) <= maxShare;
}

void expectMatchesImage (const juce::Image& image, const juce::Image& expectedImage, const juce::String& name,
                         double maxShare, int tolerance, int neighbourhood)
{
    ASSERT_TRUE (expectedImage.isValid()) << name << ": no image to compare with";
    const auto actual = image.convertedToFormat (juce::Image::RGB);
    const auto expected = expectedImage.convertedToFormat (juce::Image::RGB);

    juce::Image difference;
    const auto share = compare (actual, expected, tolerance, neighbourhood, difference);

    if (share > maxShare)
    {
        const auto outDir = juce::File::getSpecialLocation (juce::File::tempDirectory);
        writePng (actual, outDir.getChildFile (name + "-actual.png"));

        if (difference.isValid())
            writePng (difference, outDir.getChildFile (name + "-difference.png"));

        ADD_FAILURE() << name << ": " << share * 100.0 << " % of pixels differ; actual image in "
                      << outDir.getFullPathName()
                      << " (a deliberate change: VEZU_UPDATE_REFERENCES=1 writes the reference anew)";
    }
}

juce::Image renderComponent (juce::Component& c, std::optional<juce::Colour> background,
                             juce::Image::PixelFormat format, bool ignoreAlphaLevel)
{
    juce::Image img (format, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (img);

    if (background)
        g.fillAll (*background);

    c.paintEntireComponent (g, ignoreAlphaLevel);
    return img;
}

} // namespace vezu::test
