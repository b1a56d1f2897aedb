// Rendered documents against reference images kept in the project (small per-pixel tolerance).
// VEZU_UPDATE_REFERENCES=1 writes the references anew; a failure writes the actual image and
// the difference next to the test's temporary folder.

#include "tools/markdown/MarkdownRenderer.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
// Holds one PNG per name passed to checkAgainstReference, read in a normal run and overwritten in
// an update run.
const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("markdown");

// The image is as tall as the text at this width plus 20 pixels, 10 above and 10 below. A layout
// change that alters the height therefore alters the image size too, which compare counts as a
// full mismatch.
juce::Image render (const juce::String& text, int width)
{
    MarkdownRenderer r ("");
    r.setNewText (text);
    const auto height = (int) std::ceil (r.getHeightForWidth ((float) width)) + 20;

    juce::Image img (juce::Image::RGB, width, height, true);
    juce::Graphics g (img);
    // The image starts out black and RGB has no transparency, so the style's background has to be
    // painted before the text.
    g.fillAll (r.getStyleData().bgColour);
    r.draw (g, { 0.0f, 10.0f, (float) width, (float) height - 20.0f });
    return img;
}

void writePng (const juce::Image& img, const juce::File& f)
{
    // FileOutputStream appends to an existing file; without the deletion the new PNG would land
    // behind the old bytes.
    f.deleteFile();
    juce::FileOutputStream out (f);
    juce::PNGImageFormat().writeImageToStream (img, out);
}

// The share of pixels whose channels differ by more than the tolerance.
double compare (const juce::Image& a, const juce::Image& b, juce::Image& difference)
{
    // Returns before the difference image is assigned, so it stays invalid and the caller writes
    // none.
    if (a.getBounds() != b.getBounds())
        return 1.0;

    difference = juce::Image (juce::Image::RGB, a.getWidth(), a.getHeight(), true);
    int bad = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The channel that differs most decides: 100 against 125 in green alone gives 25 and
            // counts, 24 does not.
            const auto d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()));

            if (d > 24)
            {
                ++bad;
                difference.setPixelAt (x, y, juce::Colours::red);
            }
        }
    }

    return (double) bad / (double) (a.getWidth() * a.getHeight());
}

void checkAgainstReference (const juce::String& name, const juce::String& text, int width)
{
    const auto actual = render (text, width);
    const auto reference = referenceFolder.getChildFile (name + ".png");

    // An update run returns here, before anything is compared.
    if (juce::SystemStats::getEnvironmentVariable ("VEZU_UPDATE_REFERENCES", {}) == "1")
    {
        referenceFolder.createDirectory();
        writePng (actual, reference);
        return;
    }

    // A failed ASSERT leaves this function alone, so the test goes on to its next document.
    ASSERT_TRUE (reference.existsAsFile()) << reference.getFullPathName();
    const auto expected = juce::ImageFileFormat::loadFrom (reference).convertedToFormat (juce::Image::RGB);

    juce::Image difference;
    const auto share = compare (actual, expected, difference);

    // For an image of 420 x 200 pixels, 84000 in all, up to 168 may differ.
    if (share > 0.002)
    {
        const auto outDir = juce::File::getSpecialLocation (juce::File::tempDirectory);
        writePng (actual, outDir.getChildFile (name + "-actual.png"));

        if (difference.isValid())
            writePng (difference, outDir.getChildFile (name + "-difference.png"));

        FAIL() << name << ": " << share * 100.0 << " % of pixels differ; actual image in " << outDir.getFullPathName();
    }
}
} // namespace

TEST (MarkdownRendering, DocumentsMatchTheirReferenceImages)
{
    checkAgainstReference ("headlines",
                           "# Amplifier\nThe first stage.\n\n## Tone stack\nText below.\n\n"
                           "### Third level\n#### Fourth level has no rule",
                           420);
    checkAgainstReference ("lists-and-comment",
                           "- Gain\n- Bass and *treble*\n\n1. Plug in\n2. Play\n\n"
                           "> A note in a grey box\n\n---\n\nAfter the ruler.",
                           420);
    // Narrower than the other two documents, so that the paragraph has to wrap.
    checkAgainstReference ("code-and-link",
                           "Use `Engine.getSampleRate()` or read [the manual](manual) "
                           "for **bold** words that wrap onto the next line.",
                           300);
}
