// Rendered documents against reference images kept in the project (support/ReferenceImages.h:
// small per-pixel tolerance, VEZU_UPDATE_REFERENCES=1 writes them anew).

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"
#include "InkBounds.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
// Both the plain documents and the component page keep their images in this folder, so a name may
// be used only once across the tests below.
const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("markdown");

// Lays the text out at the given width and draws it with a margin of 10 pixels above and below.
// The image height comes from the layout, so a change in line height or wrapping changes the size
// of the image as well as its pixels.
juce::Image render (const juce::String& text, int width)
{
    MarkdownRenderer r ("");
    r.setNewText (text);
    // The text must be set before this, as the height is that of the current text. A layout of
    // 93.4 pixels is rounded up to 94 and gives an image 114 high, so the last line is not cut
    // off.
    const auto height = (int) std::ceil (r.getHeightForWidth ((float) width)) + 20;

    juce::Image img (juce::Image::RGB, width, height, true);
    juce::Graphics g (img);
    // The image starts out black, so the renderer's own background colour goes in first; text and
    // boxes then blend against what the style expects.
    g.fillAll (r.getStyleData().bgColour);
    // Takes back the 20 pixels added to the height: for an image 114 high the area runs from y =
    // 10 to y = 104.
    r.draw (g, { 0.0f, 10.0f, (float) width, (float) height - 20.0f });
    return img;
}

// The name picks the reference image. A changed text or width needs that image written anew, since
// the drawing will no longer match it.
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

namespace
{
// A picture with some structure, so that a shifted or scaled drawing shows.
class PatternImageProvider : public MarkdownParser::ImageProvider
{
public:
    using ImageProvider::ImageProvider;

    int getPriority() const override { return 50; }
    juce::Identifier getId() const override { return "PatternImageProvider"; }

    // Ignores the width it is asked for and gives a fixed 160 by 60 picture, so any scaling in the
    // result is the renderer's doing. Links without "cabinet" in them get a null image.
    juce::Image getImage (const MarkdownLink& link, float) override
    {
        if (!link.toString (MarkdownLink::UrlWithAnchor).contains ("cabinet"))
            return {};

        juce::Image img (juce::Image::ARGB, 160, 60, true);
        juce::Graphics g (img);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkorange, 0.0f, 0.0f, juce::Colours::darkblue, 160.0f,
                                                 60.0f, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        // The circle spans x 50 to 100 and y 5 to 55: centred in height, but its middle at x = 75
        // is left of the picture's middle at 80, so a mirrored drawing would show too.
        g.drawEllipse (50.0f, 5.0f, 50.0f, 50.0f, 3.0f);
        return img;
    }
};

// Holds two top-level items put in by hand. It registers no generators and gives empty files for
// both folders, so the page does not depend on documents on disk.
struct ReferenceDocumentation : public MarkdownDatabaseHolder
{
    ReferenceDocumentation()
    {
        // Both pairs deduce to a pair of const char*, whatever the length of the texts; the braced
        // list needs that one common type.
        for (auto [title, url] : { std::pair{ "Cabinets", "/cabinets" }, std::pair{ "Microphones", "/microphones" } })
        {
            MarkdownDataBase::Item i;
            i.tocString = title;
            i.url = MarkdownLink (juce::File(), url);
            getDatabase().rootItem.children.push_back (i);
        }
    }

    void registerContentProcessor (MarkdownContentProcessor*) override {}
    void registerItemGenerators() override {}
    juce::File getCachedDocFolder() const override { return {}; }
    juce::File getDatabaseRootDirectory() const override { return {}; }
};
} // namespace

// The elements with parts of their own, drawn by a display with its child components: a
// picture, a long code block behind its veil, a table and the page footer.
TEST (MarkdownRendering, APageWithPictureCodeTableAndFooterMatchesItsReferenceImage)
{
    // Declared before the display so that it is destroyed after it, because the renderer is handed
    // a plain pointer to it.
    ReferenceDocumentation docs;
    SimpleMarkdownDisplay display;
    display.resizeToFit = true;
    display.setSize (520, 100);
    display.renderer.setDatabaseHolder (&docs);
    display.renderer.setCreateFooter (true);
    display.renderer.setImageProvider (new PatternImageProvider (&display.renderer));
    // The same link as the first of the holder's two items, which leaves "/microphones" as the
    // entry that follows the current page.
    display.renderer.setCurrentLink (MarkdownLink (juce::File(), "/cabinets"));

    juce::StringArray code;

    for (int i = 0; i < 24; ++i)
        code.add ("var level" + juce::String (i) + " = Engine.getDecibelsForGainFactor (" + juce::String (i) + ");");

    display.setText ("---\nauthor: Ann\nmodified: 2026-12-30\n---\n"
                     "# Cabinets\n![The cabinet](/images/cabinet.png)\n\n"
                     "```javascript\n" +
                     code.joinIntoString ("\n") +
                     "\n```\n\n"
                     "| Speaker | Size | Notes |\n|---|---|------|\n| Alnico | 12 | Bright and *open* |\n"
                     "| Ceramic | 10 | Tight lows |\n");

    // The display started 100 pixels high, so this shows that it has grown to fit its text.
    // Otherwise the picture would be compared with a cropped page.
    ASSERT_GT (display.getHeight(), 300);
    auto img = vezu::test::renderComponent (display, display.renderer.getStyleData().bgColour, juce::Image::RGB);

    test::expectMatchesReference (img, referenceFolder, "picture-code-table-footer", 0.002, 24, 1);
}

// At a narrow width every cell's text stays inside its own column, wrapped onto more lines.
TEST (MarkdownRendering, ATableAtANarrowWidthKeepsEachCellsTextInsideItsColumn)
{
    checkAgainstReference ("table-narrow",
                           "| Parameter | Values | Description |\n|---|---|---|\n"
                           "| Oversampling | 1x, 2x, 4x, 8x | Runs the shaper at a higher rate so that its harmonics "
                           "fold back less. |\n"
                           "| Gain | -24 dB to +24 dB | Level into the shaper. |\n",
                           360);
}

TEST (MarkdownRendering, ASearchHitOnAWrappedLineIsBoxedOnTheDrawnWord)
{
    // Too long for one line at 220 pixels, which pushes "zebra" onto a later one. Each document
    // holds "many" and "zebra" just once, and the hit counts below rely on that.
    const juce::String filler = "many words fill the first lines of this text so that it wraps ";
    const std::pair<const char*, juce::String> documents[] = {
        { "paragraph", filler + "before the zebra ends it." },
        { "headline", "# " + filler + "zebra" },
        { "bullet list", "- short\n- " + filler + "before the zebra ends it." },
        { "comment", "> " + filler + "before the zebra ends it." },
    };

    for (const auto& [name, text] : documents)
    {
        MarkdownRenderer r ("");
        r.setNewText (text);
        const auto width = 220.0f;
        // The cast drops the fraction and the added pixel makes up for it: 93.4 becomes 94. The
        // page has no margin, so search rectangles and drawn pixels share the same coordinates.
        juce::Image page (juce::Image::ARGB, (int) width, (int) r.getHeightForWidth (width) + 1, true);
        {
            // The graphics context ends with this block, so that its drawing is finished before
            // the pixels are read.
            juce::Graphics g (page);
            r.draw (g, page.getBounds().toFloat());
        }

        const auto first = r.searchInContent ("many");
        const auto hits = r.searchInContent ("zebra");
        ASSERT_EQ (hits.getNumRectangles(), 1) << name;
        ASSERT_EQ (first.getNumRectangles(), 1) << name;

        const auto box = hits.getRectangle (0);
        // Proves that the word really wrapped: its box starts below the box of a word on the first
        // line.
        EXPECT_GT (box.getY(), first.getRectangle (0).getBottom()) << name;

        // The word's ink, looked for a little above and below the box (less than the gap to the
        // next line), lies within it and fills its width.
        const auto ink = test::findLightInk (page, box.toNearestInt().expanded (0, 4));

        ASSERT_FALSE (ink.isEmpty()) << name;
        // A box 40 pixels wide needs more than 32 pixels of ink, so one that is much too wide for
        // the word fails.
        EXPECT_GT ((float) ink.getWidth(), 0.8f * box.getWidth()) << name;
        EXPECT_TRUE (box.expanded (1.0f).contains (ink.toFloat()))
            << name << ": box " << box.toString() << ", ink " << ink.toString();
    }
}
