// Rendered documents against reference images kept in the project (support/ReferenceImages.h:
// small per-pixel tolerance, VEZU_UPDATE_REFERENCES=1 writes them anew).

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/markdown/MarkdownRenderer.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("markdown");

juce::Image render (const juce::String& text, int width)
{
    MarkdownRenderer r ("");
    r.setNewText (text);
    const auto height = (int) std::ceil (r.getHeightForWidth ((float) width)) + 20;

    juce::Image img (juce::Image::RGB, width, height, true);
    juce::Graphics g (img);
    g.fillAll (r.getStyleData().bgColour);
    r.draw (g, { 0.0f, 10.0f, (float) width, (float) height - 20.0f });
    return img;
}

void checkAgainstReference (const juce::String& name, const juce::String& text, int width)
{
    test::expectMatchesReference (render (text, width), referenceFolder, name);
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
    checkAgainstReference ("code-and-link",
                           "Use `Engine.getSampleRate()` or read [the manual](manual) "
                           "for **bold** words that wrap onto the next line.",
                           300);
}
