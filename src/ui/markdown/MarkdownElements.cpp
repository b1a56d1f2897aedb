/*
 * Implements the blocks a parsed markdown document is made of: each lays itself out for a width,
 * draws itself into the area it is given, and most also export HTML, with hooks for search, copied
 * text and image lists. The height query comes first, because it builds the layouts, images and
 * link areas that drawing, searching and clicking then read. Blocks with real widgets create them
 * on first demand and own them, handing out plain pointers. Fonts, colours and pictures come from
 * the parser, which must outlive its blocks. The exported HTML refers to links by their position
 * in the block's own link list, so the order in which links are added and the order in which they
 * are counted have to agree.
 */
#include "ui/markdown/MarkdownElements.h"

#include <cmath>

#include "runtime/threading/DesktopOpener.h"
#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownCodeComponent.h"
#include "ui/markdown/MarkdownComponentLock.h"

namespace vezu
{

namespace HtmlHelpers
{
// The content goes in as it stands, so calls nest from the inside out: wrapping "x" in "b" gives
// "<b>x</b>" and a line break, and that result can be the content of the next call.
juce::String wrapInTag (const juce::String& content, const juce::String& tag, const juce::String& attributes)
{
    juce::String s;
    s << "<" << tag;

    if (attributes.isNotEmpty())
        s << " " << attributes;

    s << ">" << content << "</" << tag << ">\n";
    return s;
}

juce::String getSnippetHtml (const juce::AttributedString& s, int runIndex)
{
    const auto range = s.getAttribute (runIndex).range;
    return s.getText().substring (range.getStart(), range.getEnd()).replace ("\n", "<br>");
}

// Every underlined run counts as one link and takes the next number, so a link has to be a single
// run. The counter is the caller's: starting at 3, a text with two links writes {LINK3} and
// {LINK4} and leaves 5, which lets rows and cells go on numbering through one shared list. A run
// gets one tag only, the first that fits, so a bold link is exported as a plain link.
juce::String attributedStringToHtml (const juce::AttributedString& s, int& linkCounter)
{
    // One walk over the text and a growing stream: cutting each run from the start of the
    // text and appending to a string would cost the square of the runs.
    juce::MemoryOutputStream html;
    // The pointer reads the attributed string's own text, so the string must stay unchanged during
    // the walk. Pointer and index move in step and only forwards, which relies on the runs being
    // in text order.
    auto position = s.getText().getCharPointer();
    int index = 0;

    for (int i = 0; i < s.getNumAttributes(); ++i)
    {
        const auto& attribute = s.getAttribute (i);
        const auto& font = attribute.font;

        // Characters between two runs are stepped over and not exported. The test for the end of
        // the text stops the walk when a range reaches past it.
        for (; index < attribute.range.getStart() && !position.isEmpty(); ++index)
            ++position;

        auto end = position;

        // The end of a range is exclusive: for the runs 0 to 3 and 3 to 5 of "ab cd" the first
        // snippet is "ab " and the second "cd", each starting where the one before stopped.
        for (; index < attribute.range.getEnd() && !end.isEmpty(); ++index)
            ++end;

        const auto snippet = juce::String (position, end).replace ("\n", "<br>");
        position = end;

        if (font.isUnderlined())
            html << wrapInTag (snippet, "a", "href=\"{LINK" + juce::String (linkCounter++) + "}\"");
        else if (font.isBold())
            html << wrapInTag (snippet, "b");
        else if (font.isItalic())
            html << wrapInTag (snippet, "i");
        else if (MarkdownFonts::isCodeFont (font))
            html << wrapInTag (snippet, "code");
        else
            html << snippet;
    }

    return html.toUTF8();
}
} // namespace HtmlHelpers

namespace
{
juce::String toHtml (const juce::AttributedString& s)
{
    // A counter of its own that starts at 0 is right only where one attributed string holds all
    // links of the block. Lists and tables pass a shared counter instead.
    int counter = 0;
    return HtmlHelpers::attributedStringToHtml (s, counter);
}
} // namespace

//==============================================================================
MarkdownParser::TextBlock::TextBlock (MarkdownParser& p, int line, const juce::AttributedString& c)
    : Element (p, line), content (c), layout (c, 0.0f, p.stringWidthFunction, false)
{
}

float MarkdownParser::TextBlock::getHeightForWidth (float width)
{
    // The cache is keyed by the width alone, so a change of style is not noticed while the width
    // stays the same.
    if (width == cachedWidth)
        return cachedHeight;

    layout = MarkdownTextLayout (content, width, parent.stringWidthFunction, false);
    // The layout is new, so the offset, the style and the link rectangles have to be set again;
    // link areas kept from the old width would no longer lie on the wrapped words.
    layout.addYOffset (getTopMargin());
    layout.styleData = parent.styleData;
    layout.updateHyperlinkAreas (hyperLinks, getTopMargin());

    cachedWidth = width;
    cachedHeight = layout.getHeight() + 2.0f * inset;
    return cachedHeight;
}

void MarkdownParser::TextBlock::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The search boxes are relative to the element's area, as the renderer's hits are: drawn
    // inside the inset they sat lower than the words.
    drawHighlight (g, area);
    // An area shorter than the two insets shrinks to nothing, and its height does not become
    // negative.
    area.removeFromTop (juce::jmin (inset, area.getHeight()));
    area.removeFromBottom (juce::jmin (inset, area.getHeight()));
    layout.draw (g, area.getTopLeft());
}

juce::String MarkdownParser::TextBlock::generateHtml() const
{
    return HtmlHelpers::wrapInTag (toHtml (content), "p");
}

//==============================================================================
MarkdownParser::Headline::Headline (MarkdownParser& p, int line, int lvl, const juce::String& iconLinkText,
                                    const juce::AttributedString& c, bool first)
    : Element (p, line), content (c), layout (c, 0.0f, p.stringWidthFunction, false), level (lvl), isFirst (first),
      iconLink (juce::File(), iconLinkText)
{
    // "Getting Started" becomes "#getting-started". Two headlines with the same text get the same
    // anchor, and other punctuation is kept as it is. The HTML export uses the same string without
    // its "#" as the id.
    anchorURL = "#" + content.getText().toLowerCase().replace (" ", "-");

    const auto& style = p.styleData;

    // The style may replace both margins for each level; level 1 asks with index 13, level 2 with
    // 14.
    if (auto* m = style.getMarginOverride (12 + level))
    {
        topMargin = m->marginTop;
        bottomGap = m->marginBottom;
    }
    else
    {
        // The margin shrinks with the level and the first part scales with the font: at size 17,
        // level 1 gets 15 + 15 = 30 and level 4 gets 0 + 15 = 15; at size 34, level 1 gets 30 + 15
        // = 45.
        topMargin = style.fontSize / 17.0f * (float) ((4 - level) * 5) + 15.0f;
        bottomGap = 10.0f;
    }

    // This is added to an overriding margin as well, so a headline further down always stands 20
    // lower than the same headline at the start of the document.
    if (!isFirst)
        topMargin += 20.0f;
}

float MarkdownParser::Headline::getHeightForWidth (float width)
{
    const auto& style = parent.styleData;

    // Nothing is cached here: each call lays the text out again and, when there is an icon, asks
    // for its image again.
    layout = MarkdownTextLayout (content, width, parent.stringWidthFunction, false);
    layout.styleData = style;
    // The text is moved down by the headline's own font size. The search passes the same offset,
    // and the two must stay equal for the hits to lie on the words. Levels count from 1, hence the
    // index less one.
    layout.addYOffset (style.headlineFontSizeFactors[(size_t) level - 1] * style.fontSize);
    // These colours go into the layout's copy of the style, so links and code inside a headline
    // take the headline's colour while the parser's style stays untouched.
    layout.styleData.textColour = style.headlineColour;
    layout.styleData.codeColour = style.headlineColour;
    layout.styleData.linkColour = style.headlineColour;
    layout.styleData.codeBgColour = juce::Colours::white.withAlpha ((juce::uint8) 0x1a);
    layout.styleData.linkBgColour = juce::Colours::white.withAlpha ((juce::uint8) 0x1a);

    if (iconLink.getType() != MarkdownLink::invalid)
    {
        // The icon is drawn in the headline's colour: the providers read the parent's style.
        const auto previousColour = parent.styleData.textColour;
        parent.styleData.textColour = style.headlineColour;
        // The icon is asked for at the height of the text, so the layout has to be complete before
        // this line.
        iconImage = parent.getImage (iconLink, layout.getHeight());
        parent.styleData.textColour = previousColour;
    }

    return layout.getHeight() + bottomGap;
}

void MarkdownParser::Headline::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The anchor position is known only from drawing, so it is current only after the headline was
    // drawn in its present place.
    anchorY = area.getY() - 15.0f;
    area.removeFromBottom (juce::jmin (bottomGap, area.getHeight()));

    float ruleOffset = 0.0f;

    if (iconImage.isValid())
    {
        // The icon is treated as a square, its height serving as its width too. With an area 300
        // wide and an icon 40 high, 45 are cut off on the left and 255 remain for the text; in an
        // area 42 wide all 42 go and no text width is left.
        const auto s = juce::jmin (area.getWidth(), (float) iconImage.getHeight());

        if (!g.getClipBounds().isEmpty())
            g.drawImageAt (iconImage, juce::roundToInt (area.getX()) + 5, (int) area.getY());

        area.removeFromLeft (s + juce::jmin (area.getWidth() - s, 5.0f));
        ruleOffset = 15.0f;
    }

    // Search boxes are measured from the text without the icon, so they are drawn only after the
    // icon's space was cut off.
    drawHighlight (g, area);

    if (level <= 3)
    {
        const auto left = area.getX() + ruleOffset;

        if (area.getRight() > left)
        {
            g.setColour (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x33));
            // The line sits at the lower edge of the area without the bottom gap, so the gap lies
            // below it. Cutting the position to a whole number keeps the line one sharp pixel
            // high.
            g.fillRect (left, (float) (int) (area.getY() + area.getHeight()), area.getRight() - left, 1.0f);
        }
    }

    layout.draw (g, area.getTopLeft());
}

void MarkdownParser::Headline::searchInContent (const juce::String& s)
{
    const auto& style = parent.styleData;
    searchInAttributedString (content, s, lastWidth,
                              { 0.0f, style.headlineFontSizeFactors[(size_t) level - 1] * style.fontSize });
}

void MarkdownParser::Headline::addImageLinks (juce::Array<MarkdownLink>& links)
{
    // The icon is listed with a fixed size, since this list can be asked for before any layout has
    // given the text a height.
    if (iconLink.getType() != MarkdownLink::invalid)
        links.add (iconLink.withExtraString ("256px"));
}

juce::String MarkdownParser::Headline::generateHtml() const
{
    juce::String inner;

    // The icon's path is written straight into the tag and takes no link number, so the links of
    // the text still start at 0.
    if (iconLink.getType() != MarkdownLink::invalid)
        inner << HtmlHelpers::wrapInTag ({}, "img", "src=\"" + iconLink.toString (MarkdownLink::HtmlPath) + "\"");

    inner << toHtml (content);
    return HtmlHelpers::wrapInTag (inner, "h" + juce::String (level), "id=\"" + anchorURL.substring (1) + "\"");
}

//==============================================================================
MarkdownParser::BulletPointList::BulletPointList (MarkdownParser& p, int line,
                                                  const juce::Array<juce::AttributedString>& items,
                                                  const juce::Array<juce::Array<HyperLink>>& itemLinks)
    : Element (p, line)
{
    for (int i = 0; i < items.size(); ++i)
    {
        Row r;
        r.content = items[i];
        r.layout = MarkdownTextLayout (items[i], 0.0f, p.stringWidthFunction, false);

        // There may be fewer link lists than items; the rows beyond them have no links. The
        // block's own list is all rows' links joined in row order, which is the order the HTML
        // export numbers them in.
        if (i < itemLinks.size())
            r.rowLinks = itemLinks[i];

        hyperLinks.addArray (r.rowLinks);
        rows.add (std::move (r));
    }

    rows.minimiseStorageOverheads();
}

float MarkdownParser::BulletPointList::getHeightForWidth (float width)
{
    if (width == cachedWidth)
        return cachedHeight;

    cachedWidth = width;
    // The row's links are the originals and this list is a copy made for each new width. Without
    // the clear, every change of width would add all links again, with their old areas still in
    // the list.
    hyperLinks.clear();

    // The text wraps in what is left beside the marker's column: at font size 17 the indent is
    // 20.4, so a list 300 wide wraps its rows at 279.6. Drawing and searching depend on the same
    // value.
    const auto indent = parent.styleData.fontSize * 1.2f;
    float h = 0.0f;

    for (auto& r : rows)
    {
        r.layout = MarkdownTextLayout (r.content, width - indent, parent.stringWidthFunction, false);
        r.layout.addXOffset (indent);
        r.layout.styleData = parent.styleData;
        h += rowGap;
        // At this point the sum holds the rows above and this row's gap but not the row itself, so
        // it is the row's top. With a gap of 5 and rows 20 high, the first row starts at 5 and the
        // second at 30, each plus margin and inset.
        r.layout.updateHyperlinkAreas (r.rowLinks, getTopMargin() + h + inset);
        h += r.layout.getHeight();
        hyperLinks.addArray (r.rowLinks);
    }

    cachedHeight = h + 2.0f * inset;
    return cachedHeight;
}

void MarkdownParser::BulletPointList::drawRowMarker (juce::Graphics& g, int, juce::Rectangle<float> rowArea,
                                                     juce::Rectangle<float> area)
{
    const auto font = parent.getStyleFont (parent.styleData.fontSize);
    g.setFont (font);
    g.setColour (parent.styleData.textColour);
    // The row decides the vertical place and the list's area the horizontal one, so the marker
    // stands in the indent to the left of the text, which the layout's x offset keeps free.
    g.drawText (
        juce::String::fromUTF8 (" \xe2\x80\xa2 "),
        juce::Rectangle<float> (area.getX(), rowArea.getY() - font.getHeight(), area.getWidth(), rowArea.getHeight()),
        juce::Justification::topLeft, true);
}

void MarkdownParser::BulletPointList::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    drawHighlight (g, area);
    area.removeFromTop (juce::jmin (inset, area.getHeight()));

    for (int i = 0; i < rows.size(); ++i)
    {
        auto& r = rows.getReference (i);
        // Gaps and heights are taken off in the same order as they were added up when the height
        // was computed. If the area is too short, the last rows get less height or none.
        area.removeFromTop (juce::jmin (rowGap, area.getHeight()));
        const auto rowArea = area.removeFromTop (juce::jmin (r.layout.getHeight(), area.getHeight()));

        drawRowMarker (g, i, rowArea, area);
        r.layout.draw (g, rowArea.getTopLeft());
    }
}

void MarkdownParser::BulletPointList::searchInContent (const juce::String& s)
{
    juce::RectangleList<float> all;
    const auto indent = parent.styleData.fontSize * 1.2f;
    // The walk repeats the drawing: inset, then gap and height for each row. The width is the
    // cached one, so the height must have been asked for first, or the hits would be measured with
    // other line breaks than those shown.
    float rowTop = inset;

    for (const auto& r : rows)
    {
        rowTop += rowGap;
        searchInAttributedString (r.content, s, cachedWidth - indent, { indent, rowTop });

        // The same member receives the hits of the next row, so each row's hits are gathered in a
        // list aside and written back at the end, with touching or overlapping boxes joined.
        for (auto hit : searchResults)
            all.add (hit);

        rowTop += r.layout.getHeight();
    }

    all.consolidate();
    searchResults.clearQuick();

    for (auto rect : all)
        searchResults.add (rect);
}

// Lists are written into a stream: appending row after row to a string copies it each time.
juce::String MarkdownParser::BulletPointList::getTextToCopy() const
{
    juce::MemoryOutputStream s;

    for (const auto& r : rows)
        s << "- " << r.content.getText() << "\n";

    return s.toUTF8();
}

juce::String MarkdownParser::BulletPointList::generateHtml() const
{
    juce::MemoryOutputStream inner;

    // The list's links are all rows' links in a row, so the numbering goes on across rows: a
    // counter per row sent every row's links to the first row's addresses.
    int linkCounter = 0;

    for (const auto& r : rows)
        inner << "<li>" << HtmlHelpers::attributedStringToHtml (r.content, linkCounter) << "</li>\n";

    // The tag is asked from the list, so numbered lists share this export and their numbers come
    // from the browser.
    return HtmlHelpers::wrapInTag (inner.toUTF8(), getListTag());
}

void MarkdownParser::EnumerationList::drawRowMarker (juce::Graphics& g, int rowIndex, juce::Rectangle<float> rowArea,
                                                     juce::Rectangle<float> area)
{
    const auto font = parent.styleData.getBoldFont();
    const auto colour = parent.styleData.textColour;
    g.setFont (font);
    // The number is drawn at 80 per cent of the text colour's opacity: an alpha of 255 becomes
    // 204.
    g.setColour (colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.8f))));
    // The number is the row's position counted from 1, whatever number the source text had; the
    // copied text counts in the same way.
    g.drawText (juce::String (rowIndex + 1) + ".",
                juce::Rectangle<float> (area.getX() + 5.0f, rowArea.getY() + 3.0f - font.getHeight(), area.getWidth(),
                                        rowArea.getHeight()),
                juce::Justification::topLeft, true);
}

juce::String MarkdownParser::EnumerationList::getTextToCopy() const
{
    juce::MemoryOutputStream s;
    int n = 1;

    for (const auto& r : rows)
        s << n++ << ". " << r.content.getText() << "\n";

    return s.toUTF8();
}

//==============================================================================
MarkdownParser::Comment::Comment (MarkdownParser& p, int line, const juce::AttributedString& c)
    : Element (p, line), layout (c, 0.0f, p.stringWidthFunction, false), content (c)
{
}

float MarkdownParser::Comment::scaledMargin() const
{
    // The margin is meant for font size 17 and grows with the font, so it is doubled at 34. All
    // geometry of this block uses the scaled value, and mixing in the plain one would shift text
    // and hits apart.
    return parent.styleData.fontSize / 17.0f * margin;
}

float MarkdownParser::Comment::getTopMargin() const
{
    return scaledMargin();
}

float MarkdownParser::Comment::getHeightForWidth (float width)
{
    const auto m = scaledMargin();
    // The cached width is this inner one, not the width passed in, and the text wraps one margin
    // narrower still. With a margin of 10, a width of 300 gives 280 for the cache and 270 for the
    // text. The search subtracts the margin from the cached width to arrive at the same 270.
    const auto innerWidth = width - 2.0f * m;

    if (innerWidth == cachedWidth)
        return cachedHeight;

    cachedWidth = innerWidth;
    layout = MarkdownTextLayout (content, innerWidth - m, parent.stringWidthFunction, false);
    layout.addYOffset (getTopMargin() + m);
    layout.addXOffset (m);
    layout.styleData = parent.styleData;
    layout.updateHyperlinkAreas (hyperLinks, getTopMargin());

    // Three margins are added here and drawing takes two of them off at the bottom, so the grey
    // box is the text height plus one margin and the rest is empty space below it.
    cachedHeight = layout.getHeight() + 3.0f * m;
    return cachedHeight;
}

void MarkdownParser::Comment::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto m = scaledMargin();
    area.setHeight (area.getHeight() - juce::jmin (area.getHeight(), 2.0f * m));
    // The hits are painted before the translucent grey, which therefore lies over them, and the
    // text comes last so that nothing covers it.
    drawHighlight (g, area);

    g.setColour (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x33));
    g.fillRect (area);
    // The bar at the left edge is the same translucent grey painted a second time, which makes it
    // denser than the box. It is 3 wide at font size 17.
    g.fillRect (area.withWidth (juce::jmax (0.0f, parent.styleData.fontSize / 17.0f * 3.0f)));
    layout.draw (g, area.getTopLeft());
}

void MarkdownParser::Comment::searchInContent (const juce::String& s)
{
    const auto m = scaledMargin();
    searchInAttributedString (content, s, cachedWidth - m, { m, getTopMargin() + m });
}

juce::String MarkdownParser::Comment::generateHtml() const
{
    return HtmlHelpers::wrapInTag (toHtml (content), "p", "class=\"comment\"");
}

//==============================================================================
void MarkdownParser::HorizontalRuler::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.getWidth() <= 0.0f)
        return;

    g.setColour (parent.styleData.tableLineColour);
    // The position is cut to a whole number so that the line covers one row of pixels and is not
    // smeared over two.
    g.fillRect (area.getX(), (float) (int) (area.getY() + 1.0f), area.getWidth(), 1.0f);
}

//==============================================================================
MarkdownParser::ActionButton::ActionButton (MarkdownParser& p, int line, const juce::String& t, const juce::String& u)
    : Element (p, line), buttonLookAndFeel (p), text (t), url (u)
{
}

MarkdownParser::ActionButton::~ActionButton()
{
    // The button must let go of the look and feel, which is a member of this element, before
    // either of them is destroyed.
    if (button != nullptr)
        button->setLookAndFeel (nullptr);
}

float MarkdownParser::ActionButton::getHeightForWidth (float)
{
    return (float) (int) parent.getStyleFont (parent.styleData.fontSize).getHeight() + 20.0f;
}

juce::Component* MarkdownParser::ActionButton::createComponent (int maxWidth)
{
    if (button == nullptr)
    {
        button = std::make_unique<juce::TextButton> (text);
        button->addListener (this);
    }

    // A new button still has the default look and feel and gets ours here; on later calls the test
    // avoids setting it again, which would make the button refresh for nothing.
    if (&button->getLookAndFeel() != &buttonLookAndFeel)
        button->setLookAndFeel (&buttonLookAndFeel);

    // Only the size is set, since the position belongs to whoever placed the button. The height is
    // the one reported to the layout, so the two cannot differ.
    button->setBounds (button->getX(), button->getY(), juce::jmin (maxWidth, 200),
                       (int) getHeightForWidth ((float) maxWidth));
    return button.get();
}

void MarkdownParser::ActionButton::buttonClicked (juce::Button*)
{
    // The link goes by value and the parser by weak reference: a new parse may delete this
    // element before the call runs.
    juce::WeakReference<MarkdownParser> safeParent (&parent);
    auto link = MarkdownLink (juce::File(), url);

    juce::MessageManager::callAsync (
        [safeParent, link]
        {
            // When the parser is gone by the time the message arrives, the click does nothing.
            if (auto* p = safeParent.get())
                p->gotoLink (link);
        });
}

void MarkdownParser::ActionButton::ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button&,
                                                                            const juce::Colour&, bool over, bool down)
{
    g.setColour (parent->styleData.linkBgColour);
    g.fillRect (g.getClipBounds());

    // The two tints add up: a button that is pressed with the mouse over it is darkened twice.
    if (over)
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));

    if (down)
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
}

void MarkdownParser::ActionButton::ButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool,
                                                                      bool)
{
    g.setFont (parent->getStyleFont (parent->styleData.fontSize));
    g.setColour (parent->styleData.textColour);
    g.drawText (b.getButtonText(), 0, 0, b.getWidth(), b.getHeight(), juce::Justification::centred, true);
}

//==============================================================================
MarkdownParser::ImageElement::ImageElement (MarkdownParser& p, int line, const juce::String& name,
                                            const juce::String& linkText)
    : Element (p, line), imageName (name), imageLink (juce::File(), linkText)
{
    // Links still pending from the block before come first; the export refers to this one.
    HyperLink l;
    l.valid = true;
    l.url = imageLink;
    l.displayString = imageName;
    // The number is read before the link is added, so it is the link's own index: with two links
    // pending it is 2 and the export writes {LINK2}. Swapping the two lines would point past the
    // end of the list.
    linkIndex = hyperLinks.size();
    hyperLinks.add (l);

    // The link's own spelling: its canonical form is lower case.
    fileNameEndsInGif =
        linkText.fromLastOccurrenceOf ("/", false, false).upToFirstOccurrenceOf (":", false, false).endsWith ("gif");
}

MarkdownParser::ImageElement::~ImageElement()
{
    // The player was given a reference to this element, so it goes first, while the element is
    // still whole.
    gifPlayer.reset();
}

float MarkdownParser::ImageElement::getHeightForWidth (float width)
{
    // A link such as "images/anim.gif:50%" counts as a gif, because the part after the last slash
    // and before the colon ends in "gif". The comparison minds upper and lower case. The flag also
    // decides whether a component is made, so the height has to be asked for before that.
    if (fileNameEndsInGif)
        isGif = true;

    const auto extra = isGif ? 50.0f : 0.0f;

    // The image is fetched again for a new width, and also on each call while there is none, so a
    // picture that becomes available later is still found. Until then the element has no height.
    if (image.isNull() || width != lastImageWidth)
    {
        lastImageWidth = width;
        image = parent.getImage (imageLink, width);
    }

    return image.isValid() ? (float) image.getHeight() + extra : 0.0f;
}

void MarkdownParser::ImageElement::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Images are painted with the opacity of the current colour, which the block drawn before may
    // have left translucent.
    g.setOpacity (1.0f);

    // The picture reaches half the top margin up into it.
    const auto x = (int) area.getX();
    const auto y = (int) ((float) (int) area.getY() - getTopMargin() * 0.5f);

    if (image.isValid())
        g.drawImageAt (image, x, y);
}

juce::Component* MarkdownParser::ImageElement::createComponent (int)
{
    if (!isGif)
        return nullptr;

    if (gifPlayer == nullptr)
        gifPlayer = std::make_unique<GifPlayer> (*this);

    const auto w = image.isValid() ? image.getWidth() : 0;
    const auto h = image.isValid() ? image.getHeight() : 0;
    // The 50 added here matches the extra height reported for gifs. Without an image the player is
    // still 50 by 50.
    gifPlayer->setSize (juce::jmax (w, 50), juce::jmax (h + 50, 50));
    return gifPlayer.get();
}

juce::String MarkdownParser::ImageElement::generateHtml() const
{
    constexpr double referenceWidth = 2000.0;
    double width = referenceWidth;
    const auto sizeText = imageLink.getExtraString();

    if (sizeText.isNotEmpty())
    {
        // With the reference width of 2000, a share of one half arrives as -0.5 and becomes 1000;
        // a size of 300 pixels stays 300. Anything larger than the reference is held to it.
        auto value = MarkdownLinkHelpers::getSizeFromExtraString (sizeText);

        // A share of the width is stored negative and becomes pixels of the reference width.
        if (value <= 0.0)
            value *= -referenceWidth;

        width = juce::jmin (value, referenceWidth);
    }

    juce::String attributes;

    // An image at the full reference width gets no limit at all, so a share of 100 per cent and a
    // size above 2000 are exported alike. A positive width of at most 1 is written as a
    // percentage, so 0.5 gives 50%.
    if (width != referenceWidth)
    {
        const auto maxWidth = width <= 1.0 ? juce::String (juce::roundToInt (width * 100.0)) + "%;"
                                           : juce::String (juce::roundToInt (width)) + "px;";
        attributes << "style=\"max-width:" << maxWidth << "\" ";
    }

    attributes << "src=\"{LINK" << linkIndex << "}\"";
    return HtmlHelpers::wrapInTag ({}, "img", attributes);
}

//==============================================================================
void MarkdownParser::ImageElement::GifPlayer::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MarkdownParser::ImageElement::GifPlayer::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MarkdownParser::ImageElement::GifPlayer::mouseDown (const juce::MouseEvent&)
{
    if (auto* p = getParentComponent())
    {
        auto* v = dynamic_cast<ViewportWithScrollCallback*> (p);

        // The search for an ancestor starts above the component it is called on, so the direct
        // parent has to be tested separately first.
        if (v == nullptr)
            v = p->findParentComponentOfClass<ViewportWithScrollCallback>();

        if (v != nullptr)
            v->addListener (this);
    }

    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MarkdownParser::ImageElement::GifPlayer::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x80));

    const auto cx = (w - 100) / 2, cy = (h - 100) / 2;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillEllipse ((float) cx, (float) cy, 100.0f, 100.0f);

    juce::Path play;
    play.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    // The triangle is 50 wide inside a circle of 100, so 25 would centre it; it sits 5 further
    // right.
    play.scaleToFit ((float) cx + 30.0f, (float) cy + 25.0f, 50.0f, 50.0f, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.fillPath (play);
}

//==============================================================================
MarkdownParser::CodeBlock::CodeBlock (MarkdownParser& p, int line, const juce::String& c, int lang)
    : Element (p, line), code (c), language (lang)
{
}

MarkdownParser::CodeBlock::~CodeBlock()
{
    codeComponent.reset();
}

std::unique_ptr<MarkdownCodeComponentBase> MarkdownParser::CodeBlock::makeComponent() const
{
    // The same factory serves the component that is shown and the one that measures search hits,
    // so both have the same text and font size. The editor is set up before the button and overlay
    // are made.
    if (useSnapshot)
        return std::make_unique<SnapshotMarkdownCodeComponent> (language, code, &parent);

    auto c = std::make_unique<MarkdownCodeComponentBase> (language, code, parent.styleData.fontSize, &parent);
    c->initialiseEditor();
    c->createButtonAndOverlay();
    return c;
}

juce::Component* MarkdownParser::CodeBlock::createComponent (int maxWidth)
{
    const ScopedMarkdownComponentLock lock;

    // Without the lock no component may be made or resized, so the caller gets what exists
    // already, which may be null. Callers have to check for that.
    if (!lock.isLocked())
        return codeComponent.get();

    if (codeComponent == nullptr)
        codeComponent = makeComponent();

    codeComponent->setSize (maxWidth, codeComponent->getPreferredHeight());
    // Setting the size a component already has does not trigger its layout, so it is run
    // explicitly; the content may have changed its preferred height or state since.
    codeComponent->resized();
    return codeComponent.get();
}

float MarkdownParser::CodeBlock::getHeightForWidth (float width)
{
    createComponent ((int) width);

    if (codeComponent != nullptr)
        return (float) codeComponent->getPreferredHeight() + 20.0f;

    // A worker that gave up on the lock: the editor's line height is its font's, rounded.
    const auto lineHeight = juce::roundToInt (MarkdownFonts::getCode (parent.styleData.fontSize).getHeight());
    const auto numLines = juce::StringArray::fromLines (code).size();
    // The estimate follows the closed and open states: a block with too many lines counts as 2,
    // otherwise two lines are added. Five lines at a line height of 18, if within the limit, give
    // 7 * 18 + 20 = 146.
    const auto lines = numLines > MarkdownCodeComponentBase::maxOpenLines ? 2 : numLines + 2;
    return (float) (lines * lineHeight) + 20.0f;
}

void MarkdownParser::CodeBlock::addImageLinks (juce::Array<MarkdownLink>& links)
{
    // The component has to exist before it can name its images, and the 800 only gives it some
    // width. When none could be made, the cast yields null and the list stays as it was.
    if (auto* c = dynamic_cast<MarkdownCodeComponentBase*> (createComponent (800)))
        c->addImageLinks (links);
}

void MarkdownParser::CodeBlock::searchInContent (const juce::String& s)
{
    // Old hits are cleared before the early return, so an empty or absent search text removes the
    // highlight. The test on the plain string also saves building an editor for blocks without a
    // hit.
    searchResults.clearQuick();

    if (s.isEmpty() || !code.contains (s))
        return;

    // Characters are measured in an editor of its own that is never shown nor scrolled.
    const auto measure = makeComponent();
    auto* editor = measure->getEditor();

    if (editor == nullptr)
        return;

    auto& doc = measure->getDocument();

    for (auto range : findSearchRanges (code, s, true))
    {
        juce::Rectangle<int> box;

        for (int i = range.getStart(); i < range.getEnd(); ++i)
        {
            // The ranges are found in the block's string but measured by index in the editor's
            // document, so both must hold the same characters. The box encloses every character of
            // a hit; one that spans a line break covers parts of both lines.
            const auto r = editor->getCharacterBounds (juce::CodeDocument::Position (doc, i));
            box = box.isEmpty() ? r : box.getUnion (r);
        }

        searchResults.add (box.toFloat().translated (0.0f, 10.0f));
    }
}

juce::String MarkdownParser::CodeBlock::generateHtml() const
{
    if (language == floatingTile)
    {
        // The tile's snapshot picture: an empty src would draw a broken image in every exported page.
        const MarkdownLink picture (juce::File(), MarkdownCodeHelpers::getFloatingTileImageURL (code));
        return MarkdownCodeHelpers::codeToHtml (language, code, picture.toString (MarkdownLink::HtmlPath));
    }

    return MarkdownCodeHelpers::codeToHtml (language, code);
}

//==============================================================================
MarkdownParser::MarkdownTable::Row MarkdownParser::MarkdownTable::makeRow (const ParsedRow& cells, int rowIndex,
                                                                           const juce::Array<int>& widths)
{
    Row r;
    r.rowIndex = rowIndex;

    for (int i = 0; i < cells.size(); ++i)
    {
        Cell c;
        c.content = cells[i].content;
        c.imageLink = cells[i].imageLink;
        c.cellLinks = cells[i].cellLinks;
        c.index = i;
        // A JUCE array answers an index past its end with a default value, so a cell beyond the
        // given widths has the width spec 0 and gets a column of zero width.
        c.widthSpec = widths[i];
        r.cells.add (c);
    }

    // An array grows by half again and by eight: a cell is large (a text layout), and most
    // rows hold few.
    r.cells.minimiseStorageOverheads();
    return r;
}

MarkdownParser::MarkdownTable::MarkdownTable (MarkdownParser& p, int line, const ParsedRow& header,
                                              const juce::Array<int>& widths, const juce::Array<ParsedRow>& body)
    : Element (p, line), headerRow (makeRow (header, -1, widths)), widthValues (widths), style (p.styleData)
{
    for (int i = 0; i < body.size(); ++i)
        rows.add (makeRow (body[i], i, widths));

    rows.minimiseStorageOverheads();
}

float MarkdownParser::MarkdownTable::getHeightForWidth (float width)
{
    if (width == lastTableWidth)
        return lastTableHeight;

    lastTableWidth = width;
    // The 20 are the 10 left free above and the 10 below the table when it is drawn. The separate
    // y counts only the rows, from the top of the header.
    float height = 20.0f;
    float y = 0.0f;
    hyperLinks.clear();

    // The header comes first and the body rows follow in order, since each row appends its links
    // to the shared list and the HTML export counts header before body.
    layoutRow (headerRow, width, y);
    height += headerRow.height;

    for (auto& r : rows)
    {
        layoutRow (r, width, y);
        height += r.height;
    }

    lastTableHeight = height;
    return height;
}

// Gives each cell its column, layout or image, and link areas, and moves y on to the top of the
// next row. A width spec above the fixed offset is a width in pixels with that offset added; any
// other spec is a weight. Weights 1 and 3 in a table 400 wide give columns of 100 and 300.
void MarkdownParser::MarkdownTable::layoutRow (Row& r, float width, float& y)
{
    r.height = 0.0f;
    r.totalWeight = 0;

    for (const auto& c : r.cells)
        if (c.widthSpec <= fixedWidthOffset)
            r.totalWeight += c.widthSpec;

    float x = 0.0f;

    for (auto& c : r.cells)
    {
        const auto spec = juce::isPositiveAndBelow (c.index, r.cells.size()) ? r.cells[c.index].widthSpec : 0;
        float columnWidth = 0.0f;

        // When no cell carries a weight the division is skipped and a column without a fixed width
        // stays at 0.
        if (spec > fixedWidthOffset)
            columnWidth = (float) (spec - fixedWidthOffset);
        else if (r.totalWeight >= 1)
            columnWidth = (float) spec / (float) r.totalWeight * width;

        const auto textWidth = columnWidth - 2.0f * r.inset;
        c.layout = MarkdownTextLayout (c.content, textWidth, parent.stringWidthFunction, false);
        c.layout.styleData = parent.styleData;

        float contentHeight = 0.0f;

        // Text wins over an image: a picture is fetched only for a cell without text, and drawing
        // goes by whether one is there.
        if (c.content.getText().isNotEmpty())
        {
            contentHeight = c.layout.getHeight();
        }
        else if (c.imageLink.getType() != MarkdownLink::invalid)
        {
            // Only an image cell asks the providers: the base provider answers any link with its
            // "Empty" picture, so every empty cell kept for its column would show that placeholder.
            c.image = parent.getImage (c.imageLink, textWidth - 4.0f);
            contentHeight = c.image.isValid() ? (float) c.image.getHeight() : 0.0f;
        }

        r.height = juce::jmax (r.height, 2.0f * r.inset + contentHeight);

        c.layout.addYOffset (2.0f * r.inset + 10.0f);
        c.layout.addXOffset (x + r.inset);
        c.layout.updateHyperlinkAreas (c.cellLinks, y + 2.0f * r.inset);
        hyperLinks.addArray (c.cellLinks);

        // The height stored here is only the tallest cell so far, because later cells may still
        // raise the row. Use the area for x and width, and the row's own height for everything
        // vertical.
        c.area = { x, 0.0f, columnWidth, r.height };
        x += columnWidth;
    }

    y += r.height;
}

void MarkdownParser::MarkdownTable::drawRow (juce::Graphics& g, Row& r, juce::Rectangle<float> rowArea,
                                             float textOffset)
{
    for (auto& c : r.cells)
    {
        if (!c.image.isValid())
        {
            // The layout already carries the cell's x offset, so text is drawn from the left edge
            // of the row. An image has no such offset and is centred with the cell's area: a
            // picture 50 wide in a column at 100 that is 200 wide starts at 175.
            c.layout.draw (g, rowArea.getTopLeft().translated (0.0f, -textOffset));
            continue;
        }

        g.setOpacity (1.0f);
        const auto ix =
            (int) (rowArea.getX() + c.area.getX() + (c.area.getWidth() - (float) c.image.getWidth()) / 2.0f);
        const auto iy = (int) (rowArea.getY() + (rowArea.getHeight() - (float) c.image.getHeight()) / 2.0f);
        g.drawImageAt (c.image, ix, iy);
    }
}

void MarkdownParser::MarkdownTable::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), w = area.getWidth(), h = area.getHeight();
    const auto gap = juce::jmin (h, 10.0f);
    const auto top = area.getY() + gap;
    // This undoes the 20 added to the height: a table given 200 has 180 for its rows. In a low
    // area both gaps are cut down, and the rest is 0 but never negative.
    auto fillLeft = (h - gap) - juce::jmin (h - gap, 10.0f);

    g.setColour (style.tableBgColour);
    g.fillRect (x, top, w, fillLeft);

    const auto headerHeight = juce::jmin (fillLeft, headerRow.height);
    g.setColour (style.tableHeaderBgColour);
    g.fillRect (x + 1.0f, top + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (headerHeight - 2.0f, 0.0f));
    g.setColour (style.tableLineColour);
    g.drawRect (x, top, w, headerHeight, 1.0f);

    const auto headerBottom = top + headerHeight;
    const auto fillBottom = top + fillLeft;

    if (fillBottom > headerBottom)
    {
        const auto lineHeight = fillBottom - headerBottom;
        g.fillRect ((float) (int) x, headerBottom, 1.0f, lineHeight);

        if (!headerRow.cells.isEmpty())
        {
            const auto lastIndex = headerRow.cells.getLast().index;

            // The body uses the header's column edges, as every row is laid out with the same
            // width list. The last column is left out because the table's right border is drawn
            // separately, one pixel inside the edge.
            for (const auto& c : headerRow.cells)
                if (c.index != lastIndex)
                    g.fillRect ((float) (int) (x + c.area.getRight()), headerBottom, 1.0f, lineHeight);
        }

        g.fillRect ((float) (int) (x + w) - 1.0f, headerBottom, 1.0f, lineHeight);
    }

    const auto textOffset = 20.0f - style.fontSize;
    drawRow (g, headerRow, { x, top, w, headerHeight }, textOffset);

    // A header without cells has no height, so this line forms the top border of the body. The
    // line colour set above still applies, since drawing an empty row changes nothing.
    if (headerRow.cells.isEmpty())
        g.fillRect (x, (float) (int) headerBottom, w, 1.0f);

    auto y = headerBottom;
    fillLeft -= headerHeight;

    for (auto& r : rows)
    {
        const auto rowHeight = juce::jmin (r.height, fillLeft);
        drawRow (g, r, { x, y, w, rowHeight }, textOffset);
        // The colour is set again for every row, because drawing the cells changes the colour or
        // the opacity in between.
        g.setColour (style.tableLineColour);
        y += rowHeight;
        g.fillRect (x, (float) (int) y, w, 1.0f);
        // Rows use up what is left of the area, so a table given too little height shortens the
        // last rows and does not paint below its box.
        fillLeft -= rowHeight;
    }
}

juce::String MarkdownParser::MarkdownTable::generateHtml() const
{
    // One counter runs through the header and all rows. Image cells write their path directly and
    // take no number.
    int linkCounter = 0;
    juce::MemoryOutputStream header;

    for (const auto& c : headerRow.cells)
        header << HtmlHelpers::wrapInTag (HtmlHelpers::attributedStringToHtml (c.content, linkCounter), "td");

    juce::MemoryOutputStream inner;
    inner << HtmlHelpers::wrapInTag (header.toUTF8(), "thead");

    for (const auto& r : rows)
    {
        juce::MemoryOutputStream cells;

        for (const auto& c : r.cells)
        {
            if (c.imageLink.getType() != MarkdownLink::invalid)
                cells << HtmlHelpers::wrapInTag (
                    HtmlHelpers::wrapInTag ({}, "img", "src=\"" + c.imageLink.toString (MarkdownLink::HtmlPath) + "\""),
                    "td");
            else
                cells << HtmlHelpers::wrapInTag (HtmlHelpers::attributedStringToHtml (c.content, linkCounter), "td");
        }

        inner << HtmlHelpers::wrapInTag (cells.toUTF8(), "tr");
    }

    return HtmlHelpers::wrapInTag (inner.toUTF8(), "table");
}

void MarkdownParser::MarkdownTable::addImageLinks (juce::Array<MarkdownLink>& links)
{
    auto addFrom = [&links] (const Row& r)
    {
        for (const auto& c : r.cells)
            if (c.imageLink.getType() != MarkdownLink::invalid)
                links.add (c.imageLink);
    };

    addFrom (headerRow);

    for (const auto& r : rows)
        addFrom (r);
}

//==============================================================================
MarkdownParser::ContentFooter::ContentFooter (MarkdownParser& p, int line, const MarkdownHeader& header)
    : Element (p, line), author (header.getKeyValue ("author")), modified (header.getKeyValue ("modified"))
{
    const auto font = p.getStyleFont (p.styleData.fontSize * 0.75f);
    const juce::Colour grey (0xff808080);
    metadata.append ("Author: " + author + "\n", font, grey);
    metadata.append ("Modified: " + modified, font, grey);
}

MarkdownParser::ContentFooter::~ContentFooter()
{
    // The content keeps a pointer to this footer, so it is destroyed first.
    content.reset();
}

int MarkdownParser::ContentFooter::getRowUnit() const
{
    // The font height is cut to a whole number before it is doubled: 19.6 gives 38, not 39. The
    // buttons, the icons and the footer's total height of four units are all built from this.
    return (int) parent.getStyleFont (parent.styleData.fontSize).getHeight() * 2;
}

MarkdownParser::ContentFooter::FooterLinks MarkdownParser::ContentFooter::getFooterLinks() const
{
    FooterLinks links;
    links.currentLink = parent.currentLink.withAnchor ({});
    // The current page also serves as the next one when there is no database or the page is not in
    // it; the title is then empty.
    links.nextLink = links.currentLink;

    if (parent.databaseHolder == nullptr)
        return links;

    auto& db = parent.databaseHolder->getDatabase();
    const auto& items = db.getFlatList();

    for (int i = 0; i < items.size(); ++i)
    {
        if (!items.getReference (i).url.equalsFull (links.currentLink))
            continue;

        // The headlines of the same page follow it in the list.
        int next = i + 1;

        // For a list holding A, A#x, A#y and B with page A shown, the index passes 1 and 2 and
        // stops at 3, which is B. After the last page an empty item takes the place of the next
        // one.
        while (next < items.size() && items.getReference (next).url.withAnchor ({}).equalsFull (links.currentLink))
            ++next;

        const auto nextItem = next < items.size() ? items[next] : MarkdownDataBase::Item();
        links.nextLink = db.getLink (nextItem.url.withAnchor ({}).toString (MarkdownLink::UrlWithAnchor));
        links.nextTitle = nextItem.tocString;
        break;
    }

    return links;
}

juce::Component* MarkdownParser::ContentFooter::createComponent (int maxWidth)
{
    // The links are looked up once, when the content is made; later calls only change its size, so
    // a rebuilt database shows up only in a new footer.
    if (content == nullptr)
        content = std::make_unique<Content> (*this, getFooterLinks());

    content->setSize (maxWidth, 4 * getRowUnit());
    return content.get();
}

float MarkdownParser::ContentFooter::getHeightForWidth (float width)
{
    const ScopedMarkdownComponentLock lock;

    // A thread that did not get the lock makes no component, yet returns the same height, because
    // that depends only on the font.
    if (lock.isLocked())
        createComponent ((int) width);

    return (float) (4 * getRowUnit());
}

juce::String MarkdownParser::ContentFooter::generateHtml() const
{
    const auto links = getFooterLinks();

    const auto left = HtmlHelpers::wrapInTag (
        HtmlHelpers::wrapInTag ("Edit on GitHub", "a", "href=\"" + links.currentLink.getEditLink() + "\""), "span",
        "class=\"content-footer-left\"");
    const auto right = HtmlHelpers::wrapInTag (
        "Next: " + HtmlHelpers::wrapInTag (links.nextTitle, "a",
                                           "href=\"" + links.nextLink.toString (MarkdownLink::HtmlPath) + "\""),
        "span", "class=\"content-footer-right\"");
    const auto meta =
        HtmlHelpers::wrapInTag (author + "<br>" + modified + "<br>", "p", "class=\"content-footer-metadata\"");

    return HtmlHelpers::wrapInTag (left + "\n" + right + "\n" + meta, "div", "class=\"content-footer\"");
}

//==============================================================================
MarkdownParser::ContentFooter::Content::Content (ContentFooter& f, const FooterLinks& links)
    : nextTitle (links.nextTitle), parent (&f), currentLink (links.currentLink), nextLink (links.nextLink)
{
    const auto& style = f.parent.styleData;
    buttonLookAndFeel.textColour = style.textColour;
    buttonLookAndFeel.font = f.parent.getStyleFont (style.fontSize);
    buttonLookAndFeel.nextTitle = nextTitle;

    for (auto* b : { &nextButton, &editButton })
    {
        addAndMakeVisible (b);
        b->addListener (this);
        b->setLookAndFeel (&buttonLookAndFeel);
    }

    // A disabled button is also how a missing next page is shown: its icon and text are painted at
    // a tenth of their opacity.
    nextButton.setEnabled (nextLink.getType() != MarkdownLink::invalid);
}

MarkdownParser::ContentFooter::Content::~Content()
{
    // The look and feel is a member here, so the buttons let go of it before any member is
    // destroyed.
    for (auto* b : { &nextButton, &editButton })
        b->setLookAndFeel (nullptr);
}

void MarkdownParser::ContentFooter::Content::resized()
{
    const auto u = parent->getRowUnit();
    const auto w = getWidth(), h = getHeight();
    buttonLookAndFeel.iconSize = u;

    const auto buttonHeight = juce::jmin (h, u);
    const auto& font = buttonLookAndFeel.font;
    // The three extra units leave room for the icon, the "Next: " in front of the title and the
    // margins. The next button takes its width first and the edit button gets at most the rest:
    // with a width of 300, a unit of 38 and a title 60 wide, that is 174 and up to 126.
    const auto nextWidth = juce::jmin (w, (int) std::ceil (font.getStringWidthFloat (nextTitle)) + 3 * u);
    nextButton.setBounds (w - nextWidth, 0, nextWidth, buttonHeight);

    const auto editWidth =
        juce::jmin (w - nextWidth, (int) std::ceil (font.getStringWidthFloat (editButton.getButtonText())) + 3 * u);
    editButton.setBounds (0, 0, editWidth, buttonHeight);
}

void MarkdownParser::ContentFooter::Content::paint (juce::Graphics& g)
{
    const auto u = parent->getRowUnit();
    const auto w = getWidth(), h = getHeight();
    const auto r = juce::jmin (h, u);
    const auto gap = juce::jmin (h - r, 10);
    const auto t = juce::jmin (h - r - gap, 2);

    g.setColour (buttonLookAndFeel.textColour.withAlpha ((juce::uint8) 0x33));
    g.fillRect (0, r + gap, w, t);

    const auto k = juce::jmin (h - r - gap - t, 6);
    parent->metadata.draw (g, juce::Rectangle<int> (10, r + gap + t + k + 10, juce::jmax (w - 20, 0),
                                                    juce::jmax (h - r - gap - t - k - 20, 0))
                                  .toFloat());
}

void MarkdownParser::ContentFooter::Content::buttonClicked (juce::Button* b)
{
    if (b == &editButton)
    {
        if (const auto r = DesktopOpener::openAddress (currentLink.getEditLink()); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

        return;
    }

    if (b != &nextButton)
        return;

    // A new parse deletes this footer: the call holds the parser weakly and the link by value.
    juce::WeakReference<MarkdownParser> safeParser (&parent->parent);
    auto link = nextLink;

    juce::MessageManager::callAsync (
        [safeParser, link]
        {
            if (auto* p = safeParser.get())
                p->gotoLink (link);
        });
}

void MarkdownParser::ContentFooter::Content::ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                                                      juce::Button& b,
                                                                                      const juce::Colour&, bool over,
                                                                                      bool down)
{
    const auto hover = juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x1a);

    if (over)
        g.fillAll (hover);

    if (down)
        g.fillAll (hover);

    // The two buttons share this look and feel and are told apart by their label, so a new label
    // for the edit button has to be changed in the text drawing as well.
    const auto isEdit = b.getButtonText() == "Edit on GitHub";
    const auto w = b.getWidth(), h = b.getHeight();
    const auto s = juce::jmin (w, iconSize);
    const auto boxX = isEdit ? 0 : w - s;
    // At a height of 38 the margin is 4, which leaves an icon of 30 by 30 in its square, at the
    // left end for the edit button and at the right end for the next button.
    const auto m = h / 8;

    auto icon = icons.createPath (isEdit ? "edit" : b.getButtonText());
    const juce::Rectangle<float> area ((float) (boxX + m), (float) m, (float) juce::jmax (s - 2 * m, 0),
                                       (float) juce::jmax (h - 2 * m, 0));

    if (PathFactory::scalePathToArea (icon, area))
    {
        g.setColour (textColour.withAlpha (b.isEnabled() ? 1.0f : 0.1f));
        g.fillPath (icon);
    }
}

void MarkdownParser::ContentFooter::Content::ButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b,
                                                                                bool, bool)
{
    const auto w = b.getWidth(), h = b.getHeight();
    const auto s = juce::jmin (w, iconSize);
    g.setColour (textColour.withAlpha (b.isEnabled() ? 1.0f : 0.1f));
    g.setFont (font);

    // The text keeps clear of the icon's square and of 5 on either side. In a next button 174 wide
    // with an icon of 38 it runs from 5 to 131, while the icon's square begins at 136.
    const auto width = juce::jmax (w - s - 10, 0), height = juce::jmax (h - 10, 0);

    if (b.getButtonText() == "Edit on GitHub")
        g.drawText (b.getButtonText(), s + 5, 5, width, height, juce::Justification::centredLeft, true);
    else
        g.drawText ("Next: " + nextTitle, 5, 5, width, height, juce::Justification::centredRight, true);
}

juce::Path MarkdownParser::ContentFooter::Content::Factory::createPath (const juce::String& name) const
{
    // A new icon needs its id in this list and a branch below; an unknown name yields an empty
    // path.
    for (auto* id : { "next", "discussion", "edit" })
        registerId (id);

    // Names are cleaned as link file names are: "Next" finds "next".
    const auto key = getIconKey (name);
    juce::Path p;

    if (key == "next")
    {
        // An arrow pointing right.
        p.addPath (PathFactory::polygon ({ { 0.0f, 40.0f },
                                           { 60.0f, 40.0f },
                                           { 60.0f, 15.0f },
                                           { 100.0f, 50.0f },
                                           { 60.0f, 85.0f },
                                           { 60.0f, 60.0f },
                                           { 0.0f, 60.0f } }));
    }
    else if (key == "discussion")
    {
        // A speech bubble.
        p.addRoundedRectangle (0.0f, 0.0f, 100.0f, 70.0f, 12.0f);
        p.addPath (PathFactory::polygon ({ { 20.0f, 65.0f }, { 20.0f, 95.0f }, { 50.0f, 65.0f } }));
    }
    else if (key == "edit")
    {
        // A pencil, drawn slanted.
        juce::Path pencil;
        pencil.addRectangle (0.0f, 0.0f, 20.0f, 80.0f);
        pencil.addPath (PathFactory::polygon ({ { 0.0f, 82.0f }, { 20.0f, 82.0f }, { 10.0f, 100.0f } }));
        // The turn of 45 degrees is about the middle of the upright pencil, at 10 and 50, which
        // brings its tip to the lower left. Coordinates may become negative, which does no harm
        // since the path is scaled into its area before it is filled.
        p.addPath (pencil, juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, 10.0f, 50.0f));
    }

    return p;
}

} // namespace vezu
