#include "support/ReferenceImages.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

namespace vezu::test
{

namespace
{
// Differing pixels this close together are a change, not anti-aliasing noise: a label or a
// cable that moved differs in a patch, noise in a few pixels scattered over the picture.
constexpr int patchSize = 16;

// The sanitizer builds (another compiler, another optimisation, several times slower) draw the
// displays that follow the interface ticks a step apart and some curves a pixel apart: there
// the pictures keep to the share, and the release build checks that nothing drawn moved.
constexpr int maxPatchDifference = VEZU_BUILT_WITH_SANITIZER ? patchSize * patchSize : 8;

struct Comparison
{
    double share = 1.0; // of the pixels that differ
    int worstPatch = 0; // differing pixels in the worst patchSize square
    juce::Rectangle<int> worstPatchArea;

    bool passes (double maxShare) const { return share <= maxShare && worstPatch <= maxPatchDifference; }
};

// The pixels whose channels differ by more than the tolerance, marked in red in the difference
// image, as a share and in the worst square patch.
Comparison compare (const juce::Image& a, const juce::Image& b, int tolerance, int neighbourhood,
                    juce::Image& difference)
{
    Comparison result;

    if (a.getBounds() != b.getBounds())
        return result;

    const int w = a.getWidth(), h = a.getHeight();
    difference = juce::Image (juce::Image::RGB, w, h, true);

    // Sums of differing pixels above and left of each corner, for the patches.
    std::vector<int> sums ((size_t) ((w + 1) * (h + 1)), 0);
    auto sumAt = [&] (int x, int y) -> int& { return sums[(size_t) (y * (w + 1) + x)]; };
    int bad = 0;

    for (int y = 0; y < h; ++y)
    {
        int rowBad = 0;

        for (int x = 0; x < w; ++x)
        {
            const auto p = a.getPixelAt (x, y);
            int d = 256;

            for (int dy = -neighbourhood; dy <= neighbourhood && d > tolerance; ++dy)
            {
                for (int dx = -neighbourhood; dx <= neighbourhood && d > tolerance; ++dx)
                {
                    const auto qx = x + dx, qy = y + dy;

                    if (qx < 0 || qy < 0 || qx >= w || qy >= h)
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
                ++rowBad;
                difference.setPixelAt (x, y, juce::Colours::red);
            }

            sumAt (x + 1, y + 1) = sumAt (x + 1, y) + rowBad;
        }
    }

    // Every patch position, also across the grid: a change on a border counts whole.
    const int pw = juce::jmin (patchSize, w), ph = juce::jmin (patchSize, h);

    for (int y = 0; y + ph <= h; ++y)
    {
        for (int x = 0; x + pw <= w; ++x)
        {
            const int n = sumAt (x + pw, y + ph) - sumAt (x, y + ph) - sumAt (x + pw, y) + sumAt (x, y);

            if (n > result.worstPatch)
            {
                result.worstPatch = n;
                result.worstPatchArea = { x, y, pw, ph };
            }
        }
    }

    result.share = (double) bad / (double) juce::jmax (1, w * h);
    return result;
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
                    tolerance, neighbourhood, difference)
        .passes (maxShare);
}

void expectMatchesImage (const juce::Image& image, const juce::Image& expectedImage, const juce::String& name,
                         double maxShare, int tolerance, int neighbourhood)
{
    ASSERT_TRUE (expectedImage.isValid()) << name << ": no image to compare with";
    const auto actual = image.convertedToFormat (juce::Image::RGB);
    const auto expected = expectedImage.convertedToFormat (juce::Image::RGB);

    juce::Image difference;
    const auto result = compare (actual, expected, tolerance, neighbourhood, difference);

    if (!result.passes (maxShare))
    {
        const auto outDir = juce::File::getSpecialLocation (juce::File::tempDirectory);
        writePng (actual, outDir.getChildFile (name + "-actual.png"));

        if (difference.isValid())
            writePng (difference, outDir.getChildFile (name + "-difference.png"));

        juce::String what;

        if (actual.getBounds() != expected.getBounds())
            what << "the sizes differ (" << actual.getWidth() << " x " << actual.getHeight() << " against "
                 << expected.getWidth() << " x " << expected.getHeight() << ")";
        else if (result.share > maxShare)
            what << result.share * 100.0 << " % of pixels differ";
        else
            what << result.worstPatch << " pixels differ in the " << patchSize << " x " << patchSize << " square at "
                 << result.worstPatchArea.getX() << ", " << result.worstPatchArea.getY()
                 << " (something drawn moved or changed there)";

        ADD_FAILURE() << name << ": " << what << "; actual image in " << outDir.getFullPathName()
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
