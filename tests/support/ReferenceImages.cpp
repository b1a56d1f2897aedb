#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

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
} // namespace

void writePng (const juce::Image& img, const juce::File& f)
{
    f.deleteFile();
    juce::FileOutputStream out (f);
    juce::PNGImageFormat().writeImageToStream (img, out);
}

void expectMatchesReference (const juce::Image& image, const juce::File& folder, const juce::String& name,
                             double maxShare, int tolerance, int neighbourhood)
{
    const auto actual = image.convertedToFormat (juce::Image::RGB);
    const auto reference = folder.getChildFile (name + ".png");

    if (juce::SystemStats::getEnvironmentVariable ("VEZU_UPDATE_REFERENCES", {}) == "1")
    {
        folder.createDirectory();
        writePng (actual, reference);
        return;
    }

    ASSERT_TRUE (reference.existsAsFile()) << reference.getFullPathName();
    const auto expected = juce::ImageFileFormat::loadFrom (reference).convertedToFormat (juce::Image::RGB);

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

} // namespace vezu::test
