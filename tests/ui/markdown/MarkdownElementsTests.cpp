// The elements that lay out their own parts or own child components: tables (column widths,
// heights, drawing and HTML), images (GIF overlay, size styles, provider requests), code blocks
// (collapsing, colouring, search, HTML) and the content footer (next page, height, navigation,
// and a worker that gives up on the message lock).

#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "ui/codeeditor/JavascriptTokeniser.h"
#include "ui/markdown/MarkdownCodeComponent.h"
#include "ui/markdown/MarkdownRenderer.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vezu
{

namespace
{
// Answers every link whose address contains the key with a solid picture, and counts the
// requests.
class SolidImageProvider : public MarkdownParser::ImageProvider
{
public:
    // The counter is borrowed and may be null. When given, it has to outlive the provider, because
    // getImage writes through it.
    SolidImageProvider (MarkdownParser* p, juce::String k, int w, int h, int* counter = nullptr)
        : ImageProvider (p), key (std::move (k)), width (w), height (h), requests (counter)
    {
    }

    int getPriority() const override { return 50; }
    juce::Identifier getId() const override { return "SolidImageProvider"; }

    // The requested width is ignored, so the picture keeps the size given to the constructor
    // whatever width the element is laid out for. The tests can then state heights as plain
    // numbers.
    juce::Image getImage (const MarkdownLink& link, float) override
    {
        // Counted before the key is compared, so a refused request counts too.
        // ProvidersAreAskedAgainOnlyWhileNoImageWasFound needs this: its missing picture expects 2
        // although nothing was ever returned for it.
        if (requests != nullptr)
            ++*requests;

        // An invalid image means "not mine". The key matches anywhere in the link, so "/images/"
        // answers for clip.gif as well as still.GIF.
        if (!link.toString (MarkdownLink::Everything).contains (key))
            return {};

        juce::Image img (juce::Image::ARGB, width, height, true);
        // Opaque red over the whole picture lets the drawing tests compare single pixels for
        // equality, right up to the picture's edges.
        img.clear (img.getBounds(), juce::Colours::red);
        return img;
    }

private:
    juce::String key;
    int width, height;
    int* requests;
};

// Finds the first element of a dynamic type in document order, or null if there is none, so
// callers check the result before using it. The pointer refers to an element of p and is good only
// while p keeps that element.
template <typename T> T* firstElementOf (MarkdownParser& p)
{
    for (int i = 0; i < p.getNumElements(); ++i)
        if (auto* e = dynamic_cast<T*> (p.getElement (i)))
            return e;

    return nullptr;
}

// There is no newline after the last line, so n is the exact line count, which the collapse tests
// depend on. For n = 2 the result is "var x0 = 0;", a newline and "var x1 = 1;".
juce::String numberedLines (int n)
{
    juce::StringArray lines;

    for (int i = 0; i < n; ++i)
        lines.add ("var x" + juce::String (i) + " = " + juce::String (i) + ";");

    return lines.joinIntoString ("\n");
}

// An empty word gives a plain fence. The closing fence gets its own line, so code is passed
// without a trailing newline.
juce::String codeFence (const juce::String& word, const juce::String& code)
{
    return "```" + word + "\n" + code + "\n```\n";
}
} // namespace

//==============================================================================
TEST (MarkdownTable, ColumnsShareTheWidthByWeightAndFixedColumnsKeepTheirPixels)
{
    struct Case
    {
        // The separator row alone sets the column widths here; the header and body texts are the
        // same in both cases.
        const char* separator;
        float width;
        std::vector<float> expected;
    };

    // In the first case the dashes are the weights: 3 + 3 + 6 = 12, so 480 pixels give 480 * 3 /
    // 12 = 120 twice and 480 * 6 / 12 = 240. In the second, two equal weights take 300 each of
    // 600, and the fixed 150 pixels bring the row to 750.
    const Case cases[] = {
        { "|---|---|------|", 480.0f, { 120.0f, 120.0f, 240.0f } },
        // The weights share the whole width: the fixed column overflows it.
        { "|---|---|:150|", 600.0f, { 300.0f, 300.0f, 150.0f } },
    };

    for (const auto& c : cases)
    {
        MarkdownParser p ("| A | B | C |\n" + juce::String (c.separator) + "\n| 1 | 2 | 3 |\n");
        p.parse();
        auto* table = firstElementOf<MarkdownParser::MarkdownTable> (p);
        ASSERT_NE (table, nullptr) << c.separator;

        // Called for its side effect: the layout fills in the cell areas read below. The height
        // itself does not matter here.
        table->getHeightForWidth (c.width);

        // The header and the body have to agree on the columns. getReference is needed for the
        // address, since operator[] of a juce::Array returns a copy.
        for (const auto* row : { &table->getHeaderRow(), &table->getRows().getReference (0) })
        {
            ASSERT_EQ (row->cells.size(), 3) << c.separator;
            // Running left edge. Columns abut without a gap, so in the first case the cells start
            // at 0, 120 and 240.
            float x = 0.0f;

            for (int i = 0; i < 3; ++i)
            {
                EXPECT_FLOAT_EQ (row->cells[i].area.getX(), x) << c.separator << " column " << i;
                EXPECT_FLOAT_EQ (row->cells[i].area.getWidth(), c.expected[(size_t) i])
                    << c.separator << " column " << i;
                x += c.expected[(size_t) i];
            }
        }
    }
}

// An empty cell keeps its column and draws nothing; a separator cell with ":" is 100000 plus the
// number after its first ":" (0 without one), and every cell's text starts at its column's left.
TEST (MarkdownTable, EmptyCellsKeepTheirColumnAndSeparatorColonsOnlyGiveWidths)
{
    // The first row has the empty cell, the second has text in all three columns. The second is
    // the yardstick for the row height and for where the text starts.
    MarkdownParser p ("| Left | Centre | Right |\n|:---|:---:|---:|\n| [a link](/x) | | empty middle |\n"
                      "| l | mid | end |\n");
    p.parse();
    auto* table = firstElementOf<MarkdownParser::MarkdownTable> (p);
    ASSERT_NE (table, nullptr);
    // In ":---", ":---:" and "---:" no number follows the first colon, so all three become 100000
    // + 0.
    EXPECT_EQ (table->getWidthValues(), juce::Array<int> ({ 100000, 100000, 100000 }));
    table->getHeightForWidth (600.0f);
    ASSERT_EQ (table->getRows().size(), 2);

    // The layout holds the glyphs of links apart from the normal text, so the box of a cell's
    // visible text is the union of both. The arguments 0, -1, false take the glyphs from the first
    // to the last and leave out whitespace.
    const auto textBox = [] (const MarkdownParser::MarkdownTable::Cell& c)
    {
        auto box = c.layout.getNormalText().getBoundingBox (0, -1, false);

        for (const auto& l : c.layout.getLinkTexts())
            box = box.isEmpty() ? l.getBoundingBox (0, -1, false) : box.getUnion (l.getBoundingBox (0, -1, false));

        return box;
    };

    const auto& first = table->getRows()[0];
    // The size is asserted first because the next checks index cells 1 and 2. If the empty cell
    // were dropped, "empty middle" would move into the middle column.
    ASSERT_EQ (first.cells.size(), 3) << "the empty cell is a cell";
    EXPECT_TRUE (first.cells[1].content.getText().isEmpty());
    EXPECT_FALSE (first.cells[1].image.isValid()) << "an empty cell has no picture";
    EXPECT_EQ (first.cells[2].content.getText().trim(), "empty middle");
    EXPECT_GE (textBox (first.cells[2]).getX(), first.cells[2].area.getX()) << "in the right column";
    EXPECT_FLOAT_EQ (first.height, table->getRows()[1].height) << "the empty cell does not grow its row";

    // Body row 0 is left out on purpose: its middle cell has no text, and the check for a
    // non-empty box below would fail on it.
    for (const auto* row : { &table->getHeaderRow(), &table->getRows().getReference (1) })
    {
        for (int column = 0; column < 3; ++column)
        {
            SCOPED_TRACE ("column " + juce::String (column) + " in row " + juce::String (row->rowIndex));
            const auto& cell = row->cells[column];
            const auto box = textBox (cell);
            ASSERT_FALSE (box.isEmpty());
            // The same rule holds for the ":---:" and "---:" columns, which shows that the colons
            // do not centre or right-align the text. Two pixels of slack allow for a glyph box
            // that does not begin exactly at the inset.
            EXPECT_NEAR (box.getX(), cell.area.getX() + row->inset, 2.0f);
        }
    }

    // ":150" gives 100000 + 150 = 100150. In ": x" the text after the colon is no number and
    // counts as 0, leaving 100000.
    MarkdownParser fixed ("| A | B |\n|:150|: x|\n| a | b |\n");
    fixed.parse();
    auto* fixedTable = firstElementOf<MarkdownParser::MarkdownTable> (fixed);
    ASSERT_NE (fixedTable, nullptr);
    EXPECT_EQ (fixedTable->getWidthValues(), juce::Array<int> ({ 100150, 100000 }));
}

// An empty cell, drawn as shown, draws nothing: no grey box of the picture placeholder.
TEST (MarkdownTable, AnEmptyCellDrawsNothing)
{
    SimpleMarkdownDisplay display;
    display.resizeToFit = true;
    display.setSize (400, 100);
    display.setText ("| Name | Value |\n|---|---|\n| Gain | |\n");
    // Posted messages are delivered before the table is looked up and the picture is taken, so
    // that both see the finished display.
    ASSERT_TRUE (vezu::test::pumpPosted());
    auto* table = firstElementOf<MarkdownParser::MarkdownTable> (display.renderer);
    ASSERT_NE (table, nullptr);

    // On a black background the placeholder's mid grey can be told from the page.
    const auto img = vezu::test::renderComponent (display, juce::Colours::black, juce::Image::RGB);
    auto grey = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            grey += img.getPixelAt (x, y) == juce::Colour (0xff808080) ? 1 : 0;

    // A few pixels are tolerated because the soft edges of the text may hit this exact grey. A
    // placeholder box would add far more: the one in AMissingPictureIsTheEmptyPlaceholder has over
    // 9000 pixels at this width.
    EXPECT_LT (grey, 20) << "no placeholder box";
    EXPECT_LT (table->getRows()[0].height, 40.0f) << "the row is one line of text high";
}

// With an inset of 8 above and below, a row is 16 plus its text. The table adds 20 once, so a
// header and one row make 20 + 2 * 16 plus the two text heights.
TEST (MarkdownTable, RowsAreTheirTextPlusTwiceTheInsetAndTheTableTwentyMore)
{
    MarkdownParser p ("| Name |\n|---|\n| Gain |\n");
    p.parse();
    auto* table = firstElementOf<MarkdownParser::MarkdownTable> (p);
    ASSERT_NE (table, nullptr);

    const auto height = table->getHeightForWidth (300.0f);
    // Lays the cell's text out separately, at the width left between the insets (300 - 16 = 284)
    // and with the parser's own width function, so that lines break and measure as they do in the
    // table.
    auto textHeight = [&p] (const MarkdownParser::MarkdownTable::Cell& c)
    { return MarkdownTextLayout (c.content, 300.0f - 16.0f, p.getStringWidthFunction(), false).getHeight(); };
    const auto headerText = textHeight (table->getHeaderRow().cells[0]);
    const auto bodyText = textHeight (table->getRows()[0].cells[0]);
    // Guards the sums below, which would prove little if the text had no height.
    ASSERT_GT (bodyText, 0.0f);

    EXPECT_FLOAT_EQ (table->getHeaderRow().height, 16.0f + headerText);
    EXPECT_FLOAT_EQ (table->getRows()[0].height, 16.0f + bodyText);
    EXPECT_FLOAT_EQ (height, 20.0f + 2.0f * 16.0f + headerText + bodyText);
    EXPECT_EQ (table->getTextToCopy(), "Table");
}

TEST (MarkdownTable, ImageCellsAreCentredAndExportAnImageTagButLinksInTextKeepOneCounter)
{
    MarkdownParser p ("| Picture | Text |\n|---|---|\n| ![amp](/images/amp.png) | [one](http://a.org) and "
                      "[two](http://b.org) |\n");
    // The provider has to be in place before the table is laid out, because the layout is where
    // the cell's picture is fetched.
    p.setImageProvider (new SolidImageProvider (&p, "amp", 20, 10));
    p.parse();
    auto* table = firstElementOf<MarkdownParser::MarkdownTable> (p);
    ASSERT_NE (table, nullptr);

    // Two columns of equal weight share 200 pixels, so the picture's cell is 100 wide.
    table->getHeightForWidth (200.0f);
    const auto& cell = table->getRows()[0].cells[0];
    ASSERT_TRUE (cell.image.isValid());
    EXPECT_EQ (cell.image.getWidth(), 20);

    // The image sits in the middle of its 100-pixel cell and of the row.
    const auto rowHeight = table->getRows()[0].height;
    juce::Image img (juce::Image::RGB, 200, 200, true);
    {
        // The inner scope ends the Graphics object before the pixels are read, so that its drawing
        // is complete by then.
        juce::Graphics g (img);
        table->draw (g, { 0.0f, 0.0f, 200.0f, 200.0f });
    }
    // The 10 is the upper half of the table's 20 extra pixels; the body row follows directly below
    // the header.
    const auto rowTop = 10 + (int) table->getHeaderRow().height;
    const auto imageTop = (int) ((float) rowTop + (rowHeight - 10.0f) / 2.0f);
    // A picture 20 wide in a cell of 100 leaves 40 on either side and covers columns 40 to 59. The
    // row sampled is 5 below the picture's top, in the middle of its 10 rows, so a rounding
    // difference in imageTop does no harm.
    EXPECT_EQ (img.getPixelAt (40, imageTop + 5), juce::Colours::red);
    EXPECT_EQ (img.getPixelAt (59, imageTop + 5), juce::Colours::red);
    EXPECT_NE (img.getPixelAt (39, imageTop + 5), juce::Colours::red);
    EXPECT_NE (img.getPixelAt (60, imageTop + 5), juce::Colours::red);

    const auto html = table->generateHtml();
    // The picture's address is written out directly, without its leading slash, and not as a
    // numbered placeholder.
    EXPECT_TRUE (html.startsWith ("<table><thead><td><b>Picture </b>\n</td>\n<td><b>Text </b>\n</td>\n</thead>\n"
                                  "<tr><td><img src=\"images/amp.png\"></img>\n</td>\n"))
        << html;
    // The picture in the first cell uses up no number, so the two text links are LINK0 and LINK1.
    // Both stand in one cell, and the count goes on from one to the next.
    EXPECT_TRUE (html.contains ("{LINK0}")) << html;
    EXPECT_TRUE (html.contains ("{LINK1}")) << html;
    EXPECT_TRUE (html.endsWith ("</tr>\n</table>\n")) << html;

    // A header cell never exports an image.
    MarkdownParser headerImage ("| ![amp](/images/amp.png) |\n|---|\n| x |\n");
    // No provider is set, as the export is checked for the tag only and needs no picture.
    headerImage.parse();
    EXPECT_FALSE (firstElementOf<MarkdownParser::MarkdownTable> (headerImage)->generateHtml().contains ("<img"));
}

//==============================================================================
TEST (MarkdownImage, TheSizeTextBecomesAMaximumWidthOfATwoThousandPixelPage)
{
    // 50% of the 2000 pixel page is written as 1000px, while the factor 0.5 stays relative as 50%.
    // 2500px is wider than the page and gets no style, just like a link without a size.
    const std::pair<const char*, const char*> cases[] = {
        { "/images/pic.png:50%", "<img style=\"max-width:1000px;\" src=\"{LINK0}\"></img>\n" },
        { "/images/pic.png:300px", "<img style=\"max-width:300px;\" src=\"{LINK0}\"></img>\n" },
        { "/images/pic.png:0.5", "<img style=\"max-width:50%;\" src=\"{LINK0}\"></img>\n" },
        { "/images/pic.png:2500px", "<img src=\"{LINK0}\"></img>\n" },
        { "/images/pic.png", "<img src=\"{LINK0}\"></img>\n" },
    };

    for (const auto& [link, expected] : cases)
    {
        MarkdownParser p ("![pic](" + juce::String (link) + ")\n");
        p.parse();
        auto* image = firstElementOf<MarkdownParser::ImageElement> (p);
        ASSERT_NE (image, nullptr) << link;
        EXPECT_EQ (image->generateHtml(), juce::String (expected)) << link;
    }
}

TEST (MarkdownImage, AGifGetsAnOverlayAndFiftyPixelsMoreButOnlyWithALowerCaseExtension)
{
    // The blank line between the two links makes them separate elements. The second differs in the
    // case of its extension.
    MarkdownParser p ("![clip](/images/clip.gif)\n\n![still](/images/still.GIF)\n");
    p.setImageProvider (new SolidImageProvider (&p, "/images/", 30, 20));
    p.parse();
    ASSERT_EQ (p.getNumElements(), 2);

    auto* gif = dynamic_cast<MarkdownParser::ImageElement*> (p.getElement (0));
    auto* still = dynamic_cast<MarkdownParser::ImageElement*> (p.getElement (1));
    ASSERT_NE (gif, nullptr);
    ASSERT_NE (still, nullptr);

    // The picture is 20 high and the GIF adds 50, hence 70.
    EXPECT_FLOAT_EQ (gif->getHeightForWidth (400.0f), 70.0f);
    auto* overlay = gif->createComponent (400);
    ASSERT_NE (overlay, nullptr);
    // The overlay has the element's full height, and is 50 wide although the picture has only 30.
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 50, 70));
    // A second call hands back the existing component instead of building another.
    EXPECT_EQ (gif->createComponent (400), overlay);
    EXPECT_EQ (&dynamic_cast<MarkdownParser::ImageElement::GifPlayer*> (overlay)->getImageElement(), gif);

    // ".GIF" in capitals is treated as a still picture: the height is the picture's own 20 and
    // there is no overlay.
    EXPECT_FLOAT_EQ (still->getHeightForWidth (400.0f), 20.0f);
    EXPECT_EQ (still->createComponent (400), nullptr);
}

TEST (MarkdownImage, ProvidersAreAskedAgainOnlyWhileNoImageWasFound)
{
    int requests = 0;
    MarkdownParser p ("![a](/images/found.png)\n\n![b](/images/missing.png)\n");
    // Without this the base provider would answer for the missing picture with its 40 pixel
    // placeholder. The height would not be 0, and the request would not stay unanswered.
    p.clearResolvers();
    p.setImageProvider (new SolidImageProvider (&p, "found", 10, 10, &requests));
    p.parse();

    auto* found = dynamic_cast<MarkdownParser::ImageElement*> (p.getElement (0));
    auto* missing = dynamic_cast<MarkdownParser::ImageElement*> (p.getElement (1));
    ASSERT_NE (found, nullptr);
    ASSERT_NE (missing, nullptr);

    // The first layout fetches the picture and the second uses the one already held. The count of
    // 1 also shows that parsing alone asks for nothing.
    found->getHeightForWidth (300.0f);
    found->getHeightForWidth (300.0f);
    EXPECT_EQ (requests, 1);

    requests = 0;
    EXPECT_FLOAT_EQ (missing->getHeightForWidth (300.0f), 0.0f);
    missing->getHeightForWidth (300.0f);
    // An invalid answer is not remembered, so both layouts ask again. A picture that turns up
    // later can therefore still be found.
    EXPECT_EQ (requests, 2);
}

TEST (MarkdownImage, ThePictureReachesHalfTheTopMarginIntoIt)
{
    MarkdownParser p ("![a](/images/a.png)\n");
    p.setImageProvider (new SolidImageProvider (&p, "a.png", 10, 10));
    p.parse();
    auto* image = firstElementOf<MarkdownParser::ImageElement> (p);
    ASSERT_NE (image, nullptr);
    image->getHeightForWidth (100.0f);

    juce::Image img (juce::Image::RGB, 100, 200, true);
    {
        juce::Graphics g (img);
        // The area starts at 100.7 and the picture 15 pixels above it, at 85.7, which is cut down
        // to 85. Its 10 rows are then 85 to 94. Rounding to the nearest pixel would start it at
        // 86, and the fraction is there to tell the two apart.
        image->draw (g, { 0.0f, 100.7f, 100.0f, 10.0f });
    }

    EXPECT_NE (img.getPixelAt (0, 84), juce::Colours::red);
    EXPECT_EQ (img.getPixelAt (0, 85), juce::Colours::red);
    EXPECT_EQ (img.getPixelAt (9, 94), juce::Colours::red);
    EXPECT_NE (img.getPixelAt (0, 95), juce::Colours::red);
}

//==============================================================================
// A picture nobody can show is the base provider's "Empty" placeholder: a grey box 40 pixels
// high across the width.
TEST (MarkdownImage, AMissingPictureIsTheEmptyPlaceholder)
{
    // No provider is set and the resolvers are not cleared, so the parser is left with what it has
    // from the start.
    MarkdownParser p ("![The cabinet's front](/images/nowhere.png)\n");
    p.parse();
    auto* image = firstElementOf<MarkdownParser::ImageElement> (p);
    ASSERT_NE (image, nullptr);
    EXPECT_FLOAT_EQ (image->getHeightForWidth (400.0f), 40.0f);

    juce::Image img (juce::Image::RGB, 400, 100, true);
    {
        juce::Graphics g (img);
        g.fillAll (juce::Colours::black);
        // The area leaves room above it, since a picture is drawn higher than the area it is
        // given. The scan below covers the whole image and does not depend on the exact position.
        image->draw (g, { 0.0f, 40.0f, 400.0f, 40.0f });
    }

    auto grey = 0, rightmost = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt (x, y) == juce::Colour (0xff808080))
            {
                ++grey;
                rightmost = juce::jmax (rightmost, x);
            }

    // A full box would be 400 * 40 = 16000 pixels. The limit of 9000 leaves room for the lettering
    // and the edges.
    EXPECT_GT (grey, 300 * 30) << "the grey box";
    EXPECT_GT (rightmost, 390) << "across the width";
}

// The line numbers stand apart from the code: a few pixels of background between the last pixel
// a number lights and the code's first column.
TEST (MarkdownCodeBlock, TheLineNumbersKeepAGapToTheCode)
{
    MarkdownRenderer r ("");
    // Twelve lines give a two-digit line number and stay below the limit at which a block starts
    // collapsed, so no veil lies over the gutter.
    r.setNewText (codeFence ("javascript", numberedLines (12)));
    // The code component is created by the layout; before it getCodeComponent has nothing to
    // return.
    r.getHeightForWidth (500.0f);
    auto* block = firstElementOf<MarkdownParser::CodeBlock> (r);
    ASSERT_NE (block, nullptr);
    auto* c = block->getCodeComponent();
    ASSERT_NE (c, nullptr);
    auto* editor = c->getEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_GT (editor->getWidth(), 100);

    const auto codeX = c->getGutterWidth();
    const auto lineHeight = editor->getLineHeight();
    const auto img = editor->createComponentSnapshot (editor->getLocalBounds());
    // Both samples lie where no glyph is expected: (1, 1) is in the gutter's corner, and the other
    // is just below the twelfth line, in the code's first column.
    const auto gutterBackground = img.getPixelAt (1, 1), codeBackground = img.getPixelAt (codeX, lineHeight * 12 + 1);

    // Line 12 has the widest number.
    auto lastLit = -1;

    for (int y = lineHeight * 11; y < lineHeight * 12; ++y)
        for (int x = 0; x < codeX; ++x)
            if (const auto p = img.getPixelAt (x, y); p != gutterBackground && p != codeBackground)
                lastLit = juce::jmax (lastLit, x);

    // With nothing drawn lastLit stays at -1, and the gap below would come out as the whole gutter
    // and pass.
    ASSERT_GE (lastLit, 0) << "no line number drawn";
    // The difference counts the untouched columns between the two. A number ending at 30 with code
    // starting at 36 leaves 36 - 1 - 30 = 5, which is just enough.
    EXPECT_GE (codeX - 1 - lastLit, 5) << "the number ends at " << lastLit << ", the code starts at " << codeX;
}

TEST (MarkdownCodeBlock, MoreThanTwentyLinesStartCollapsedUntilExpanded)
{
    // The values on either side of the limit: 20 lines are shown whole, 21 start collapsed.
    for (const int numLines : { 20, 21 })
    {
        MarkdownRenderer r ("");
        r.setNewText (codeFence ("javascript", numberedLines (numLines)));
        auto* block = firstElementOf<MarkdownParser::CodeBlock> (r);
        ASSERT_NE (block, nullptr);

        // Kept for the comparison after expanding, and also the call that creates the code
        // component.
        const auto height = r.getHeightForWidth (500.0f);
        auto* c = block->getCodeComponent();
        ASSERT_NE (c, nullptr);
        ASSERT_NE (c->getEditor(), nullptr);
        const auto lineHeight = c->getEditor()->getLineHeight();
        ASSERT_GT (lineHeight, 0);

        const bool collapsed = numLines > 20;
        EXPECT_EQ (c->isCollapsed(), collapsed) << numLines;
        EXPECT_EQ (c->getOverlay().isVisible(), collapsed) << numLines;
        EXPECT_EQ (c->getExpandButton()->isVisible(), collapsed) << numLines;
        EXPECT_EQ (c->getExpandButton()->getButtonText(), "Expand this code");
        EXPECT_TRUE (c->getEditor()->isReadOnly());

        // A collapsed block shows two lines; an open one shows its code plus two spare lines, so
        // 20 lines take 22. The block's own height is 20 pixels more than its component's.
        const auto expectedLines = collapsed ? 2 : numLines + 2;
        EXPECT_FLOAT_EQ (block->getHeightForWidth (500.0f), (float) (expectedLines * lineHeight) + 20.0f) << numLines;
        EXPECT_EQ (c->getHeight(), expectedLines * lineHeight) << numLines;
        EXPECT_EQ (c->getWidth(), 500);

        if (!collapsed)
            continue;

        // The veil covers the code right of the gutter; the button sits in its middle.
        const auto g = c->getGutterWidth();
        EXPECT_EQ (c->getOverlay().getBounds(), juce::Rectangle<int> (g, 0, 500 - g, 2 * lineHeight));
        // The button is 130 wide and one line high. With a gutter of 50 it would start at 50 +
        // (500 - 50 - 130) / 2 = 210, half a line below the top.
        EXPECT_EQ (c->getExpandButton()->getBounds(),
                   juce::Rectangle<int> (g + (500 - g - 130) / 2, (2 * lineHeight - lineHeight) / 2, 130, lineHeight));

        // The editor keeps its scroll bars under the veil, and the button has no tooltip.
        EXPECT_GT (c->getEditor()->getScrollbarThickness(), 0);
        EXPECT_TRUE (c->getExpandButton()->getTooltip().isEmpty());

        // Expanding lays the renderer's document out again with the whole block.
        c->getExpandButton()->triggerClick();
        // triggerClick only posts the click, so messages have to be pumped until it has arrived.
        ASSERT_TRUE (test::pumpUntil ([&] { return c->isExpanded(); }));
        EXPECT_FALSE (c->isCollapsed());
        // The block grows from 2 lines to 21 + 2 = 23, which is numLines more. The other heights
        // in the document are unchanged.
        EXPECT_FLOAT_EQ (r.getHeightForWidth (500.0f), height + (float) (numLines * lineHeight));
        // Another layout pass after expanding must not take the scroll bars away.
        c->resized();
        EXPECT_GT (c->getEditor()->getScrollbarThickness(), 0);
    }
}

// Every item is one line: an indented "- " line ends the list, and the copied text and the
// HTML are flat.
TEST (MarkdownBulletList, AnIndentedItemEndsTheList)
{
    MarkdownParser p ("- Amp\n  - Gain\n- Cabinet\n");
    p.parse();
    ASSERT_GE (p.getNumElements(), 3);
    auto* list = dynamic_cast<MarkdownParser::BulletPointList*> (p.getElement (0));
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->getRows().size(), 1);
    // The indented line becomes an ordinary text block and not a nested list, so "Cabinet" does
    // not join the first list either.
    EXPECT_NE (dynamic_cast<MarkdownParser::TextBlock*> (p.getElement (1)), nullptr);
    EXPECT_EQ (list->getTextToCopy(), "- Amp\n");
    EXPECT_EQ (list->generateHtml().removeCharacters ("\n"), "<ul><li>Amp</li></ul>");
}

TEST (MarkdownCodeBlock, ExpandingInAPlainParserOnlySetsTheFlag)
{
    // Thirty lines are over the limit, so the block starts collapsed.
    MarkdownParser p (codeFence ("", numberedLines (30)));
    p.parse();
    auto* block = firstElementOf<MarkdownParser::CodeBlock> (p);
    ASSERT_NE (block, nullptr);
    block->getHeightForWidth (400.0f);

    auto* c = block->getCodeComponent();
    // Calling the handler directly needs no message pumping, unlike the triggerClick in the
    // renderer test.
    c->buttonClicked (c->getExpandButton());
    EXPECT_TRUE (c->isExpanded());
    // A plain parser does not lay the document out again by itself, so the component keeps its
    // collapsed height of two lines although the flag is set.
    EXPECT_EQ (c->getHeight(), 2 * c->getEditor()->getLineHeight());
}

TEST (MarkdownCodeBlock, TheFenceWordChoosesTokeniserColoursAndHtmlClass)
{
    struct Case
    {
        const char* word;
        const char* htmlClass;
        bool hasTokeniser;
    };

    // The tokeniser and the HTML class are chosen separately. "snippet" has a tokeniser but
    // exports as JavaScript; "python" is unknown and gets no tokeniser, and its export falls back
    // to the same class.
    const Case cases[] = {
        { "cpp", "language-clike", true },
        { "xml", "language-xml", true },
        { "css", "language-css", true },
        { "snippet", "language-javascript", true },
        { "python", "language-javascript", false },
    };

    for (const auto& c : cases)
    {
        MarkdownParser p (codeFence (c.word, "int x = 1;"));
        p.parse();
        auto* block = firstElementOf<MarkdownParser::CodeBlock> (p);
        ASSERT_NE (block, nullptr) << c.word;
        block->getHeightForWidth (300.0f);

        auto* component = block->getCodeComponent();
        EXPECT_EQ (component->getTokeniser() != nullptr, c.hasTokeniser) << c.word;
        EXPECT_TRUE (
            block->generateHtml().startsWith ("<pre><code class=\"" + juce::String (c.htmlClass) + " line-numbers\">"))
            << c.word;
    }

    // A word the table does not know stays in the code.
    MarkdownParser unknown (codeFence ("python", "print (1)"));
    unknown.parse();
    EXPECT_TRUE (firstElementOf<MarkdownParser::CodeBlock> (unknown)->getCode().startsWith ("python"));

    // Only "cpp" blocks get the eleven colours; the others keep their tokeniser's scheme.
    MarkdownParser cpp (codeFence ("cpp", "int x = 1;"));
    cpp.parse();
    auto* cppBlock = firstElementOf<MarkdownParser::CodeBlock> (cpp);
    cppBlock->getHeightForWidth (300.0f);
    const auto scheme = cppBlock->getCodeComponent()->getEditor()->getColourScheme();
    // The size has to be right before indices 2 and 10 are read. Index 10 is the last of the
    // eleven.
    ASSERT_EQ (scheme.types.size(), 11);
    EXPECT_EQ (scheme.types[2].name, "Keyword");
    EXPECT_EQ (scheme.types[2].colour, juce::Colour (0xffbbbbff));
    EXPECT_EQ (scheme.types[10].name, "Preprocessor Text");

    // Script blocks of every kind are coloured by the script tokeniser, in its own scheme.
    for (auto* word : { "javascript", "!javascript", "!!javascript", "scriptcontent" })
    {
        MarkdownParser script (codeFence (word, "var x = 1;"));
        script.parse();
        auto* scriptBlock = firstElementOf<MarkdownParser::CodeBlock> (script);
        ASSERT_NE (scriptBlock, nullptr) << word;
        scriptBlock->getHeightForWidth (300.0f);
        auto* component = scriptBlock->getCodeComponent();
        // Only the type is checked, as the component holds its own tokeniser.
        EXPECT_NE (dynamic_cast<JavascriptTokeniser*> (component->getTokeniser()), nullptr) << word;
        const auto own = JavascriptTokeniser().getDefaultColourScheme();
        const auto shown = component->getEditor()->getColourScheme();
        ASSERT_EQ (shown.types.size(), own.types.size()) << word;
        EXPECT_EQ (shown.types[2].colour, own.types[2].colour) << word;
        // A known word is removed from the code, including its exclamation marks, and the line
        // break before the closing fence is not part of it.
        EXPECT_EQ (scriptBlock->getCode(), "var x = 1;") << word;
    }

    MarkdownParser xml (codeFence ("xml", "<a/>"));
    xml.parse();
    auto* xmlBlock = firstElementOf<MarkdownParser::CodeBlock> (xml);
    xmlBlock->getHeightForWidth (300.0f);
    // Here the scheme is compared with the tokeniser's by its number of types only.
    EXPECT_EQ (xmlBlock->getCodeComponent()->getEditor()->getColourScheme().types.size(),
               juce::XmlTokeniser().getDefaultColourScheme().types.size());
}

TEST (MarkdownCodeBlock, TheHtmlExportEscapesTheCode)
{
    MarkdownParser p (codeFence ("javascript", "if (a < b && c > d) x = \"<b>\";"));
    p.parse();
    // The angle brackets and ampersands are escaped while the quotes stay as they are. The export
    // needs no layout before it.
    EXPECT_EQ (firstElementOf<MarkdownParser::CodeBlock> (p)->generateHtml(),
               "<pre><code class=\"language-javascript line-numbers\">if (a &lt; b &amp;&amp; c &gt; d) x = "
               "\"&lt;b&gt;\";</code></pre>\n");
}

TEST (MarkdownCodeBlock, SearchHitsAreTheCharacterBoxesTenPixelsDown)
{
    MarkdownParser p (codeFence ("", "alpha beta\ngamma beta"));
    p.parse();
    auto* block = firstElementOf<MarkdownParser::CodeBlock> (p);
    ASSERT_NE (block, nullptr);
    block->getHeightForWidth (400.0f);

    block->searchInContent ("beta");
    ASSERT_EQ (block->searchResults.size(), 2);

    auto* editor = block->getCodeComponent()->getEditor();
    auto& doc = block->getCodeComponent()->getDocument();
    // "alpha beta" and its newline are 11 characters, so the first hit covers 6 to 9 and the
    // second 11 + 6 = 17 to 20. Joining the boxes of the first and last character gives the whole
    // word, as each hit lies on one line.
    const auto first = editor->getCharacterBounds ({ doc, 6 }).getUnion (editor->getCharacterBounds ({ doc, 9 }));
    const auto second = editor->getCharacterBounds ({ doc, 17 }).getUnion (editor->getCharacterBounds ({ doc, 20 }));
    // Hits are in the block's coordinates, and the editor starts 10 pixels below the block's top.
    EXPECT_EQ (block->searchResults[0], first.toFloat().translated (0.0f, 10.0f));
    EXPECT_EQ (block->searchResults[1], second.toFloat().translated (0.0f, 10.0f));
    EXPECT_GT (block->searchResults[1].getY(), block->searchResults[0].getY());

    // A search without hits has to clear the two found before.
    block->searchInContent ("delta");
    EXPECT_TRUE (block->searchResults.isEmpty());

    // "a" occurs in both lines, so the empty result shows that a single character is not searched
    // for.
    block->searchInContent ("a");
    EXPECT_TRUE (block->searchResults.isEmpty());
}

TEST (MarkdownCodeBlock, AFloatingTileSnapshotAsksForThePictureOfItsType)
{
    MarkdownParser p ("");

    // Without a "Type" the part of the file name after the underscore stays empty, but the link is
    // still formed.
    SnapshotMarkdownCodeComponent withoutType (MarkdownParser::floatingTile, "{ \"Size\": 3 }", &p);
    EXPECT_EQ (withoutType.getSnapshotLink().toString (MarkdownLink::UrlWithAnchor), "/images/floating-tile_.png");

    // Only the placeholder answers: 40 pixels of "Empty", 50 asked for.
    SnapshotMarkdownCodeComponent keyboard (MarkdownParser::floatingTile, "{ \"Type\": \"Keyboard\" }", &p);
    EXPECT_EQ (keyboard.getPreferredHeight(), 50);
    // The tile's whole JSON travels with the link as post data, while the address carries just the
    // type.
    EXPECT_EQ (keyboard.getSnapshotLink().getPostData(), "{ \"Type\": \"Keyboard\" }");

    juce::Array<MarkdownLink> links;
    keyboard.addImageLinks (links);
    ASSERT_EQ (links.size(), 1);
    // The type is put in lower case in the file name: "Keyboard" becomes "keyboard". The provider
    // key below is written the same way.
    EXPECT_TRUE (links[0].toString (MarkdownLink::UrlWithAnchor).endsWith ("floating-tile_keyboard.png"));

    p.setImageProvider (new SolidImageProvider (&p, "floating-tile_keyboard", 120, 80));
    // A new component is built after the provider is set, so that its picture comes from that
    // provider. At 80 pixels it is above the 50 seen with the placeholder, and its own height is
    // used.
    SnapshotMarkdownCodeComponent tall (MarkdownParser::floatingTile, "{ \"Type\": \"Keyboard\" }", &p);
    EXPECT_EQ (tall.getPreferredHeight(), 80);
    tall.setSize (200, 80);
    // The picture takes the place of the code, so the editor is hidden.
    EXPECT_FALSE (tall.getEditor()->isVisible());

    // The block's own export points at the same picture.
    MarkdownParser block (codeFence ("floating-tile", "{ \"Type\": \"Keyboard\" }"));
    block.parse();
    const auto html = firstElementOf<MarkdownParser::CodeBlock> (block)->generateHtml();
    EXPECT_TRUE (html.startsWith ("<p><img src=\"")) << html;
    EXPECT_TRUE (html.contains ("floating-tile_keyboard.png")) << html;
}

TEST (MarkdownCodeBlock, SnippetLinesAreContentFromTheirOpeningBrace)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("ab{cd}\nx");
    juce::CodeDocument::Iterator it (doc);
    MarkdownParser::SnippetTokeniser t;

    juce::Array<int> tokens;

    // The loop ends only because readNextToken moves the iterator on with each call.
    while (!it.isEOF())
        tokens.add (t.readNextToken (it));

    // Outside braces one token is one character. From the brace on, the rest of the line is a
    // single token of type 1, so the eight characters give five tokens. The values are indices
    // into the colour scheme checked below.
    EXPECT_EQ (tokens, (juce::Array<int>{ 0, 0, 1, 0, 0 }));

    const auto scheme = t.getDefaultColourScheme();
    ASSERT_EQ (scheme.types.size(), 2);
    EXPECT_EQ (scheme.types[0].name, "normal");
    EXPECT_EQ (scheme.types[1].colour, juce::Colour (0xff555555));
}

//==============================================================================
namespace
{
// A small table of contents with two pages, the first of which has a headline entry. It gives the
// footer a next page to find after "/amp" and none after "/cab".
struct TestDocumentation : public MarkdownDatabaseHolder
{
    TestDocumentation()
    {
        // This has to be a reference: filling a copy of the root would leave the database empty.
        auto& root = getDatabase().rootItem;
        auto item = [] (const char* title, const char* url)
        {
            MarkdownDataBase::Item i;
            i.tocString = title;
            i.url = MarkdownLink (juce::File(), url);
            return i;
        };

        auto amp = item ("Amplifier", "/amp");
        // The child is added before amp goes into the root, because push_back stores a copy and
        // later changes to amp would not reach it.
        amp.children.push_back (item ("Gain", "/amp#gain"));
        root.children.push_back (amp);
        root.children.push_back (item ("Cabinet", "/cab"));
    }

    void registerContentProcessor (MarkdownContentProcessor*) override {}
    void registerItemGenerators() override {}
    juce::File getCachedDocFolder() const override { return {}; }
    juce::File getDatabaseRootDirectory() const override { return {}; }
};

// The pages of the documentation by address.
struct TestPages : public MarkdownParser::LinkResolver
{
    juce::String resolveURL (const MarkdownLink& link) override
    {
        // The anchor is dropped, so "/amp#gain" resolves to the same page as "/amp".
        const auto url = link.toString (MarkdownLink::UrlWithoutAnchor);

        // The header between the dashes supplies the author and date the footer shows. The cabinet
        // page has none, which the last-page test uses to check the empty footer text.
        if (url == "/amp")
            return "---\nauthor: Ann\nmodified: 2026-12-01\n---\n# Amplifier\nThe amp page.";

        if (url == "/cab")
            return "# Cabinet\nThe cab page.";

        return {};
    }

    // The resolver has no state, so a fresh object is as good as a copy.
    LinkResolver* clone (MarkdownParser*) const override { return new TestPages(); }
    juce::Identifier getId() const override { return "TestPages"; }
    int getPriority() const override { return 10; }
};

// The footer is looked for only as the last element. The count is checked first so that an empty
// document does not ask for index -1; any other last element gives null.
MarkdownParser::ContentFooter* footerOf (MarkdownParser& p)
{
    return p.getNumElements() > 0 ? dynamic_cast<MarkdownParser::ContentFooter*> (p.getElement (p.getNumElements() - 1))
                                  : nullptr;
}
} // namespace

TEST (MarkdownContentFooter, ItIsFourRowUnitsHighAndNamesTheNextPage)
{
    TestDocumentation docs;
    MarkdownRenderer r ("");
    r.setDatabaseHolder (&docs);
    r.setCreateFooter (true);
    r.setLinkResolver (new TestPages());
    // The database, footer flag and resolver are set first because this call loads and parses the
    // page. The qualified name picks the parser's gotoLink over the renderer's.
    r.MarkdownParser::gotoLink (MarkdownLink (juce::File(), "/amp"));
    // The pixel values below follow from this size: a row unit is 2 * 18 = 36, and four of them
    // make 144.
    ASSERT_EQ (r.getStyleData().fontSize, 18.0f);

    auto* footer = footerOf (r);
    ASSERT_NE (footer, nullptr);
    EXPECT_EQ (footer->getTextToCopy(), "Author: Ann\nModified: 2026-12-01");

    EXPECT_FLOAT_EQ (footer->getHeightForWidth (600.0f), 144.0f);
    auto* content = footer->getContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 600, 144));

    // The headline entry of the same page is skipped.
    const auto links = footer->getFooterLinks();
    // In the table of contents "Gain" comes directly after "Amplifier", but its link leads to the
    // same page, so the footer moves on to "Cabinet".
    EXPECT_EQ (links.nextTitle, "Cabinet");
    EXPECT_EQ (links.nextLink.toString (MarkdownLink::UrlWithAnchor), "/cab");

    auto& next = content->getNextButton();
    auto& edit = content->getEditButton();
    EXPECT_TRUE (next.isEnabled());
    EXPECT_EQ (next.getHeight(), 36);
    EXPECT_EQ (edit.getHeight(), 36);
    EXPECT_EQ (next.getRight(), 600);
    EXPECT_EQ (edit.getX(), 0);
    EXPECT_EQ (content->getButtonLookAndFeel().iconSize, 36);

    const auto html = footer->generateHtml();
    EXPECT_TRUE (html.startsWith ("<div class=\"content-footer\"><span class=\"content-footer-left\"><a href=\""));
    EXPECT_TRUE (
        html.contains (">Cabinet</a>\n</span>\n\n<p class=\"content-footer-metadata\">Ann<br>2026-12-01<br></p>"))
        << html;

    // "Next" goes to the following page; back returns to this one.
    next.triggerClick();
    // The click is posted and arrives while messages are pumped, so the test waits for the new
    // page's text.
    ASSERT_TRUE (test::pumpUntil ([&] { return r.getCurrentText().contains ("The cab page."); }));
    ASSERT_TRUE (r.navigate (true));
    EXPECT_TRUE (r.getCurrentText().contains ("The amp page."));
}

TEST (MarkdownContentFooter, OnTheLastPageTheNextButtonIsDisabledAndFaint)
{
    TestDocumentation docs;
    MarkdownRenderer r ("");
    r.setDatabaseHolder (&docs);
    r.setCreateFooter (true);
    r.setLinkResolver (new TestPages());
    r.MarkdownParser::gotoLink (MarkdownLink (juce::File(), "/cab"));

    auto* footer = footerOf (r);
    ASSERT_NE (footer, nullptr);
    // The labels stay when the page has no header, with nothing after them.
    EXPECT_EQ (footer->getTextToCopy(), "Author: \nModified: ");
    footer->getHeightForWidth (400.0f);

    auto& next = footer->getContent()->getNextButton();
    EXPECT_FALSE (next.isEnabled());
    EXPECT_EQ (footer->getFooterLinks().nextLink.getType(), MarkdownLink::invalid);

    // Its text and icon are drawn at a tenth of the text colour's alpha: white on black is faint.
    auto img = vezu::test::renderComponent (next, std::nullopt, juce::Image::RGB);

    // Text and background are white and black, so one colour channel is enough to measure the
    // brightness.
    juce::uint8 brightest = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            brightest = juce::jmax (brightest, img.getPixelAt (x, y).getGreen());

    // A tenth of 255 is about 25, and the upper limit of 30 leaves a little slack. The lower limit
    // shows that the button is faint and not left undrawn.
    EXPECT_GT (brightest, 0);
    EXPECT_LE (brightest, 30);
}

TEST (MarkdownContentFooter, AWorkerAskedToStopGivesUpWaitingForTheMessageThread)
{
    TestDocumentation docs;
    MarkdownParser p (codeFence ("javascript", "var x = 1;"));
    p.setDatabaseHolder (&docs);
    p.setCreateFooter (true);
    p.parse();

    auto* footer = footerOf (p);
    auto* block = firstElementOf<MarkdownParser::CodeBlock> (p);
    ASSERT_NE (footer, nullptr);
    ASSERT_NE (block, nullptr);

    // Lays out both elements off the message thread. Each of them wants to create a component,
    // which needs the message lock.
    struct Layout : public juce::Thread
    {
        Layout (MarkdownParser::ContentFooter& f, MarkdownParser::CodeBlock& b)
            : juce::Thread ("markdown layout"), footer (f), block (b)
        {
        }

        void run() override
        {
            footerHeight = footer.getHeightForWidth (300.0f);
            blockHeight = block.getHeightForWidth (300.0f);
            // Set last, so that seeing it true means both heights have been written. The results
            // are atomic because the test reads this flag while the worker may still be running.
            finished = true;
        }

        MarkdownParser::ContentFooter& footer;
        MarkdownParser::CodeBlock& block;
        std::atomic<float> footerHeight{ 0.0f }, blockHeight{ 0.0f };
        std::atomic<bool> finished{ false };
    };

    // The message thread does not dispatch here, so the lock cannot be had.
    Layout worker (*footer, *block);
    worker.startThread();
    juce::Thread::sleep (100);
    // After 100 ms the worker is still held up at the lock, so the layout has not gone ahead
    // without it.
    EXPECT_FALSE (worker.finished);
    // The exit signal is what ends the wait; the lock itself is never granted here.
    worker.signalThreadShouldExit();
    ASSERT_TRUE (worker.waitForThreadToExit (5000));

    EXPECT_TRUE (worker.finished);
    // The height does not depend on the component, so giving up on the lock still returns the
    // right value, and no footer content or code component is left behind.
    EXPECT_FLOAT_EQ (worker.footerHeight, 144.0f);
    EXPECT_EQ (footer->getContent(), nullptr);
    EXPECT_EQ (block->getCodeComponent(), nullptr);
    EXPECT_GT (worker.blockHeight, 20.0f);

    // Let the abandoned lock requests run out; the block's height without its component was
    // the one it has with it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // This layout runs on the test's own thread and creates the component the worker had to do
    // without.
    EXPECT_FLOAT_EQ (worker.blockHeight, block->getHeightForWidth (300.0f));
    EXPECT_NE (block->getCodeComponent(), nullptr);
}

} // namespace vezu
