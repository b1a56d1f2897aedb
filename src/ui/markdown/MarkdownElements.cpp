#include "ui/markdown/MarkdownElements.h"

namespace vezu
{

namespace HtmlHelpers
{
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

juce::String attributedStringToHtml (const juce::AttributedString& s, int& linkCounter)
{
    // One walk over the text and a growing stream: cutting each run from the start of the
    // text and appending to a string would cost the square of the runs.
    juce::MemoryOutputStream html;
    auto position = s.getText().getCharPointer();
    int index = 0;

    for (int i = 0; i < s.getNumAttributes(); ++i)
    {
        const auto& attribute = s.getAttribute (i);
        const auto& font = attribute.font;

        for (; index < attribute.range.getStart() && !position.isEmpty(); ++index)
            ++position;

        auto end = position;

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
    if (width == cachedWidth)
        return cachedHeight;

    layout = MarkdownTextLayout (content, width, parent.stringWidthFunction, false);
    layout.addYOffset (getTopMargin());
    layout.styleData = parent.styleData;
    layout.updateHyperlinkAreas (hyperLinks, getTopMargin());

    cachedWidth = width;
    cachedHeight = layout.getHeight() + 2.0f * inset;
    return cachedHeight;
}

void MarkdownParser::TextBlock::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    area.removeFromTop (juce::jmin (inset, area.getHeight()));
    area.removeFromBottom (juce::jmin (inset, area.getHeight()));
    drawHighlight (g, area);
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
    anchorURL = "#" + content.getText().toLowerCase().replace (" ", "-");

    const auto& style = p.styleData;

    if (auto* m = style.getMarginOverride (12 + level))
    {
        topMargin = m->marginTop;
        bottomGap = m->marginBottom;
    }
    else
    {
        topMargin = style.fontSize / 17.0f * (float) ((4 - level) * 5) + 15.0f;
        bottomGap = 10.0f;
    }

    if (!isFirst)
        topMargin += 20.0f;
}

float MarkdownParser::Headline::getHeightForWidth (float width)
{
    const auto& style = parent.styleData;

    layout = MarkdownTextLayout (content, width, parent.stringWidthFunction, false);
    layout.styleData = style;
    layout.addYOffset (style.headlineFontSizeFactors[(size_t) level - 1] * style.fontSize);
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
        iconImage = parent.getImage (iconLink, layout.getHeight());
        parent.styleData.textColour = previousColour;
    }

    return layout.getHeight() + bottomGap;
}

void MarkdownParser::Headline::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    anchorY = area.getY() - 15.0f;
    area.removeFromBottom (juce::jmin (bottomGap, area.getHeight()));

    float ruleOffset = 0.0f;

    if (iconImage.isValid())
    {
        const auto s = juce::jmin (area.getWidth(), (float) iconImage.getHeight());

        if (!g.getClipBounds().isEmpty())
            g.drawImageAt (iconImage, juce::roundToInt (area.getX()) + 5, (int) area.getY());

        area.removeFromLeft (s + juce::jmin (area.getWidth() - s, 5.0f));
        ruleOffset = 15.0f;
    }

    drawHighlight (g, area);

    if (level <= 3)
    {
        const auto left = area.getX() + ruleOffset;

        if (area.getRight() > left)
        {
            g.setColour (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x33));
            g.fillRect (left, (float) (int) (area.getY() + area.getHeight()), area.getRight() - left, 1.0f);
        }
    }

    layout.draw (g, area.getTopLeft());
}

void MarkdownParser::Headline::addImageLinks (juce::Array<MarkdownLink>& links)
{
    if (iconLink.getType() != MarkdownLink::invalid)
        links.add (iconLink.withExtraString ("256px"));
}

juce::String MarkdownParser::Headline::generateHtml() const
{
    juce::String inner;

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

        if (i < itemLinks.size())
            r.rowLinks = itemLinks[i];

        hyperLinks.addArray (r.rowLinks);
        rows.add (std::move (r));
    }
}

float MarkdownParser::BulletPointList::getHeightForWidth (float width)
{
    if (width == cachedWidth)
        return cachedHeight;

    cachedWidth = width;
    hyperLinks.clear();

    const auto indent = parent.styleData.fontSize * 1.2f;
    float h = 0.0f;

    for (auto& r : rows)
    {
        r.layout = MarkdownTextLayout (r.content, width - indent, parent.stringWidthFunction, false);
        r.layout.addXOffset (indent);
        r.layout.styleData = parent.styleData;
        h += rowGap;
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
    float rowTop = inset;

    for (const auto& r : rows)
    {
        rowTop += rowGap;
        searchInAttributedString (r.content, s);

        for (auto hit : searchResults)
            all.add (hit.translated (indent, rowTop));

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

    for (const auto& r : rows)
        inner << "<li>" << toHtml (r.content) << "</li>\n";

    return HtmlHelpers::wrapInTag (inner.toUTF8(), getListTag());
}

void MarkdownParser::EnumerationList::drawRowMarker (juce::Graphics& g, int rowIndex, juce::Rectangle<float> rowArea,
                                                     juce::Rectangle<float> area)
{
    const auto font = parent.styleData.getBoldFont();
    const auto colour = parent.styleData.textColour;
    g.setFont (font);
    g.setColour (colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.8f))));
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
    return parent.styleData.fontSize / 17.0f * margin;
}

float MarkdownParser::Comment::getTopMargin() const
{
    return scaledMargin();
}

float MarkdownParser::Comment::getHeightForWidth (float width)
{
    const auto m = scaledMargin();
    const auto innerWidth = width - 2.0f * m;

    if (innerWidth == cachedWidth)
        return cachedHeight;

    cachedWidth = innerWidth;
    layout = MarkdownTextLayout (content, innerWidth - m, parent.stringWidthFunction, false);
    layout.addYOffset (getTopMargin() + m);
    layout.addXOffset (m);
    layout.styleData = parent.styleData;
    layout.updateHyperlinkAreas (hyperLinks, getTopMargin());

    cachedHeight = layout.getHeight() + 3.0f * m;
    return cachedHeight;
}

void MarkdownParser::Comment::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto m = scaledMargin();
    area.setHeight (area.getHeight() - juce::jmin (area.getHeight(), 2.0f * m));
    drawHighlight (g, area);

    g.setColour (juce::Colour (0xff808080).withAlpha ((juce::uint8) 0x33));
    g.fillRect (area);
    g.fillRect (area.withWidth (juce::jmax (0.0f, parent.styleData.fontSize / 17.0f * 3.0f)));
    layout.draw (g, area.getTopLeft());
}

void MarkdownParser::Comment::searchInContent (const juce::String& s)
{
    searchInAttributedString (content, s);
    const auto m = scaledMargin();

    for (auto& r : searchResults)
        r = r.translated (m, m);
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
    g.fillRect (area.getX(), (float) (int) (area.getY() + 1.0f), area.getWidth(), 1.0f);
}

//==============================================================================
MarkdownParser::ActionButton::ActionButton (MarkdownParser& p, int line, const juce::String& t, const juce::String& u)
    : Element (p, line), buttonLookAndFeel (p), text (t), url (u)
{
}

MarkdownParser::ActionButton::~ActionButton()
{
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

    if (&button->getLookAndFeel() != &buttonLookAndFeel)
        button->setLookAndFeel (&buttonLookAndFeel);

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
            if (auto* p = safeParent.get())
                p->gotoLink (link);
        });
}

void MarkdownParser::ActionButton::ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button&,
                                                                            const juce::Colour&, bool over, bool down)
{
    g.setColour (parent->styleData.linkBgColour);
    g.fillRect (g.getClipBounds());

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
    HyperLink l;
    l.valid = true;
    l.url = imageLink;
    l.displayString = imageName;
    hyperLinks.add (l);
}

float MarkdownParser::ImageElement::getHeightForWidth (float width)
{
    if (width != lastImageWidth)
    {
        image = parent.getImage (imageLink, width);
        lastImageWidth = width;
    }

    return image.isValid() ? (float) image.getHeight() : 0.0f;
}

void MarkdownParser::ImageElement::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (image.isValid())
        g.drawImageAt (image, (int) area.getX(), (int) area.getY());
}

//==============================================================================
MarkdownParser::CodeBlock::CodeBlock (MarkdownParser& p, int line, const juce::String& c, int lang)
    : Element (p, line), code (c), language (lang)
{
    juce::ignoreUnused (useSnapshot);
}

float MarkdownParser::CodeBlock::getHeightForWidth (float)
{
    const auto numLines = juce::StringArray::fromLines (code).size();
    return (float) numLines * parent.styleData.fontSize * 1.5f;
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
        c.widthSpec = widths[i];
        r.cells.add (c);
    }

    return r;
}

MarkdownParser::MarkdownTable::MarkdownTable (MarkdownParser& p, int line, const ParsedRow& header,
                                              const juce::Array<int>& widths, const juce::Array<ParsedRow>& body)
    : Element (p, line), headerRow (makeRow (header, -1, widths)), widthValues (widths), style (p.styleData)
{
    for (int i = 0; i < body.size(); ++i)
        rows.add (makeRow (body[i], i, widths));

    juce::ignoreUnused (lastTableWidth, lastTableHeight);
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
    : Element (p, line)
{
    const auto font = p.getStyleFont (p.styleData.fontSize);

    for (auto* key : { "author", "modified" })
    {
        const auto value = header.getKeyValue (key);

        if (value.isNotEmpty())
            metadata.append (juce::String (key) + ": " + value + "\n", font, p.styleData.textColour);
    }
}

} // namespace vezu
