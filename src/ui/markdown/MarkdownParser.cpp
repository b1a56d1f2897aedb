/*
 * Moves a cursor over markdown text, gives parsed elements their shared layout, search and export
 * behaviour, and looks up images and links. New text enters through setNewText, which drops the
 * old elements, sets the cursor to the start of the new text and calls parse. gotoLink records the
 * target in currentLink, offers it to the resolvers in priority order and, when none handles it,
 * loads the text that resolveLink finds. Elements keep the width and height of their last cached
 * layout, and a search by default places its hits with that width.
 */
#include "ui/markdown/MarkdownParser.h"

#include "runtime/threading/DesktopOpener.h"
#include "ui/markdown/MarkdownTextLayout.h"
#include "ui/markdown/MarkdownElements.h"

namespace vezu
{

//==============================================================================
MarkdownParser::MarkdownTextIterator::MarkdownTextIterator (const juce::String& t)
    : text (t), position (text.getCharPointer())
{
}

juce::juce_wchar MarkdownParser::MarkdownTextIterator::peek() const
{
    return *position;
}

bool MarkdownParser::MarkdownTextIterator::next (juce::juce_wchar& c)
{
    if (isAtEnd())
    {
        c = 0;
        return false;
    }

    c = position.getAndAdvance();

    if (c == '\n')
        ++lineNumber;

    return c != 0;
}

// The result tells whether text is left, not whether the cursor moved: stepping over the "b" of
// "ab" returns false.
bool MarkdownParser::MarkdownTextIterator::advance()
{
    if (!isAtEnd())
    {
        if (*position == '\n')
            ++lineNumber;

        ++position;
    }

    return !isAtEnd();
}

bool MarkdownParser::MarkdownTextIterator::advance (int numCharacters)
{
    for (int i = 0; i < numCharacters && !isAtEnd(); ++i)
        advance();

    return !isAtEnd();
}

// Line feeds count as whitespace, so this can run over blank lines into later ones; going through
// advance keeps lineNumber right.
void MarkdownParser::MarkdownTextIterator::skipWhitespace()
{
    while (!isAtEnd() && juce::CharacterFunctions::isWhitespace (*position))
        advance();
}

bool MarkdownParser::MarkdownTextIterator::advanceIfNextIs (juce::juce_wchar c)
{
    if (isAtEnd() || *position != c)
        return false;

    advance();
    return true;
}

// The line feed is part of the result: "ab\ncd" gives "ab\n", then "cd", then an empty string at
// the end.
juce::String MarkdownParser::MarkdownTextIterator::readLine()
{
    auto start = position;

    while (!isAtEnd())
    {
        const auto c = *position;
        advance();

        if (c == '\n')
            break;
    }

    return juce::String (start, position);
}

juce::String MarkdownParser::MarkdownTextIterator::readUntil (juce::juce_wchar c)
{
    const auto start = position;

    while (!isAtEnd() && *position != c)
        advance();

    return juce::String (start, position);
}

juce::String MarkdownParser::MarkdownTextIterator::peekString (int numCharacters) const
{
    if (numCharacters < 0)
        return juce::String (position);

    auto end = position;

    for (int i = 0; i < numCharacters && !end.isEmpty(); ++i)
        ++end;

    return juce::String (position, end);
}

// The character is consumed even when it differs, so a caller that catches the error continues
// behind it. The thrown object is a juce::String, not a std::exception.
bool MarkdownParser::MarkdownTextIterator::match (juce::juce_wchar expected)
{
    if (isAtEnd())
        return false;

    juce::juce_wchar actual = 0;
    next (actual);

    if (actual == expected)
        return true;

    // Counted afresh from the start of the text and from 1, whereas lineNumber starts at 0.
    int line = 1;

    for (auto p = text.getCharPointer(); p != position; ++p)
        if (*p == '\n')
            ++line;

    juce::String error;
    error << "Line " << line << " - "
          << "Error at '" << peekString (20) << "': "
          << "Expected: " << juce::String::charToString (expected)
          << ", Actual: " << juce::String::charToString (actual);
    throw error;
}

//==============================================================================
MarkdownParser::Element::Element (MarkdownParser& p, int line)
    : hyperLinks (p.pendingLinks), parent (p), lineNumber (line)
{
}

juce::Component* MarkdownParser::Element::createComponent (int)
{
    return nullptr;
}

void MarkdownParser::Element::searchInContent (const juce::String&) {}

void MarkdownParser::Element::addImageLinks (juce::Array<MarkdownLink>&) {}

// Links are replaced one by one: when one throws, those before it already hold their final
// address, while it keeps its own.
void MarkdownParser::Element::resolveLinksForExport()
{
    getHeightForWidth (850.0f);

    for (auto& h : hyperLinks)
    {
        auto link = h.url;

        if (auto* holder = parent.databaseHolder)
            link = holder->getDatabase().getLink (link.toString (MarkdownLink::UrlWithAnchor));

        // A chain, not a first match: each resolver gets what the one before it returned, highest
        // priority first.
        for (auto* r : parent.linkResolvers)
            link = r->getFinalLink (link);

        if (link.getType() == MarkdownLink::fileOrFolder)
            throw juce::String ("Can't resolve link `" + h.url.toString (MarkdownLink::UrlWithAnchor) + "`");

        h.url = link;
    }
}

void MarkdownParser::Element::generateHtmlWithLinks (juce::String& result, const juce::File&) const
{
    // One pass, so that an inserted address is never searched for placeholders again.
    const auto html = generateHtml();
    juce::MemoryOutputStream out;
    int position = 0;

    for (;;)
    {
        const auto start = html.indexOf (position, "{LINK");

        if (start < 0)
            break;

        const auto end = html.indexOfChar (start, '}');
        const auto number = end > start ? html.substring (start + 5, end) : juce::String();

        // At most nine digits keep getIntValue within an int, and the index must name an existing
        // hyperlink.
        if (number.isEmpty() || number.length() > 9 || !number.containsOnly ("0123456789") ||
            !juce::isPositiveAndBelow (number.getIntValue(), hyperLinks.size()))
        {
            // Copies only the "{LINK" and searches on right behind it. In "{LINK{LINK0}" the first
            // try reads "{LINK0" as the number and fails, the second reads 0.
            out << html.substring (position, start + 5);
            position = start + 5;
            continue;
        }

        out << html.substring (position, start)
            << hyperLinks.getReference (number.getIntValue()).url.toString (MarkdownLink::HtmlPath);
        position = end + 1;
    }

    out << html.substring (position);
    result = out.toUTF8();
}

// Remembers a single width. A change of content at the same width goes unnoticed unless
// forceUpdate is set.
float MarkdownParser::Element::getHeightForWidthCached (float width, bool forceUpdate)
{
    if (width == lastWidth && !forceUpdate)
        return lastHeight;

    // During this call lastWidth still holds the previous width.
    const auto h = getHeightForWidth (width);
    lastWidth = width;
    lastHeight = h;
    return h;
}

void MarkdownParser::Element::drawHighlight (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (selected)
    {
        g.setColour (parent.styleData.bgColour.contrasting (1.0f).withAlpha ((juce::uint8) 13));
        g.fillRoundedRectangle (area.expanded (0.0f, 6.0f), 3.0f);
    }

    // Hits are stored relative to the element's top left corner, so they stay right when the
    // element is drawn elsewhere.
    for (auto r : searchResults)
    {
        auto moved = r.translated (area.getX(), area.getY());
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (moved, 3.0f);
        g.drawRoundedRectangle (moved, 3.0f, 1.0f);
    }
}

juce::Array<juce::Range<int>> MarkdownParser::Element::findSearchRanges (const juce::String& text,
                                                                         const juce::String& searchString,
                                                                         bool countLineFeeds)
{
    juce::Array<juce::Range<int>> ranges;

    if (searchString.length() < 2)
        return ranges;

    // Without line feeds a hit may span a line break: "bc" is found in "ab\ncd" at 1 to 3. Case
    // matters.
    const auto haystack = countLineFeeds ? text : text.removeCharacters ("\n");
    int start = 0;

    while ((start = haystack.indexOf (start, searchString)) >= 0)
    {
        ranges.add ({ start, start + searchString.length() });
        // Continuing behind the hit keeps the ranges apart: "aa" in "aaaa" gives 0 to 2 and 2 to
        // 4, not 1 to 3.
        start += searchString.length();
    }

    return ranges;
}

void MarkdownParser::Element::searchInAttributedString (const juce::AttributedString& s,
                                                        const juce::String& searchString)
{
    // Needs a cached layout first: before one, lastWidth is -1 and the text is laid out 1 pixel
    // wide.
    searchInAttributedString (s, searchString, lastWidth, { 0.0f, getTopMargin() });
}

void MarkdownParser::Element::searchInAttributedString (const juce::AttributedString& s,
                                                        const juce::String& searchString, float layoutWidth,
                                                        juce::Point<float> layoutOffset)
{
    // Cleared before the early returns, so an empty or unmatched search removes the old
    // highlights.
    searchResults.clear();

    if (searchString.isEmpty())
        return;

    const auto ranges = findSearchRanges (s.getText(), searchString, false);

    if (ranges.isEmpty())
        return;

    // Laid out as the element draws it, all glyphs in one arrangement: glyph i is the i-th
    // character that is not a line feed, and a hit on a wrapped line is boxed where it is drawn.
    MarkdownTextLayout layout (s, juce::jmax (1.0f, layoutWidth),
                               searchWidthFunction ? searchWidthFunction : parent.stringWidthFunction, true);
    layout.addXOffset (layoutOffset.x);
    layout.addYOffset (layoutOffset.y);
    auto& glyphs = const_cast<juce::GlyphArrangement&> (layout.getNormalText());

    for (auto range : ranges)
    {
        juce::Rectangle<float> box;

        // One box per hit: when the hit wraps, the box encloses its parts on both lines. The limit
        // covers a layout with fewer glyphs than characters.
        for (int i = range.getStart(); i < juce::jmin (range.getEnd(), glyphs.getNumGlyphs()); ++i)
        {
            const auto b = glyphs.getGlyph (i).getBounds();
            box = box.isEmpty() ? b : box.getUnion (b);
        }

        if (!box.isEmpty())
            searchResults.add (box);
    }
}

//==============================================================================
juce::Image MarkdownParser::ImageProvider::getImage (const MarkdownLink&, float width)
{
    if (width == 0.0f)
        return {};

    // A negative width ends up as 1 pixel, since an image needs a positive size.
    const int w = juce::jmax (1, (int) width);

    // Just the last width is kept. The returned image shares its pixels with placeholder, so
    // painting into it would change later answers too.
    if (placeholder.isValid() && placeholder.getWidth() == w)
        return placeholder;

    juce::Image img (juce::Image::ARGB, w, 40, true);
    juce::Graphics g (img);
    g.fillAll (juce::Colour (0xff808080));
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, w, 40, 1);
    g.setFont (juce::Font (14.0f));
    g.drawText ("Empty", 0, 0, w, 40, juce::Justification::centred, true);
    placeholder = img;
    return img;
}

juce::Identifier MarkdownParser::ImageProvider::getId() const
{
    static const juce::Identifier id ("EmptyImageProvider");
    return id;
}

juce::Identifier MarkdownParser::DefaultLinkResolver::getId() const
{
    static const juce::Identifier id ("DefaultLinkResolver");
    return id;
}

bool MarkdownParser::DefaultLinkResolver::linkWasClicked (const MarkdownLink& link)
{
    if (link.getType() == MarkdownLink::web)
    {
        // A failed opening is only logged; the click still counts as handled, so gotoLink does not
        // replace the page.
        if (const auto r = DesktopOpener::openAddress (link.toString (MarkdownLink::UrlWithAnchor)); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

        return true;
    }

    // Handled: the resolvers' own description gives true, and it holds over the renderer's
    // summary table ("not handled"). With false, gotoLink would go on and replace the page by
    // the resolvers' text for a link that only names a headline of it.
    if (link.getType() == MarkdownLink::anchor && parent != nullptr)
    {
        // When gotoLink made this call, it has already stored the link in currentLink, so the
        // nested call sees the same page, jumps to the anchor and does not ask the resolvers
        // again.
        parent->gotoLink (link);
        return true;
    }

    return false;
}

//==============================================================================
MarkdownParser::MarkdownParser (const juce::String& markdownText, StringWidthFunction widthFunction)
    : markdownCode (markdownText.replace ("\r\n", "\n")), stringWidthFunction (std::move (widthFunction)),
      iterator (markdownCode), currentParseResult (juce::Result::fail ("Nothing parsed yet"))
{
    currentFont = styleData.font;

    if (!stringWidthFunction)
        stringWidthFunction = [] (const juce::Font& f, const juce::String& s) { return f.getStringWidthFloat (s); };

    // Both defaults have priority 0, so entries with a higher priority are asked before them. The
    // lists take ownership.
    setImageProvider (new ImageProvider (this));
    setLinkResolver (new DefaultLinkResolver (this));
}

MarkdownParser::~MarkdownParser()
{
    // Elements refer back to the parser, and their list is declared before the private members, so
    // without this it would be destroyed after them.
    elements.clear();
    masterReference.clear();
}

namespace
{
// A negative result puts a first, so the lists run from the highest priority to the lowest.
template <typename T> struct PriorityComparator
{
    static int compareElements (const T* a, const T* b)
    {
        const auto pa = a->getPriority(), pb = b->getPriority();
        return pa > pb ? -1 : (pa < pb ? 1 : 0);
    }
};

// Takes ownership in every case: an item whose id is already listed is deleted here, so the caller
// must not use its pointer afterwards. The first entry of an id stays; replacing it takes
// clearResolvers first.
template <typename T> void addByPriority (juce::OwnedArray<T>& list, T* item)
{
    std::unique_ptr<T> owned (item);

    if (owned == nullptr)
        return;

    for (auto* existing : list)
        if (existing->getId() == owned->getId())
            return;

    PriorityComparator<T> comparator;
    list.addSorted (comparator, owned.release());
}
} // namespace

void MarkdownParser::setImageProvider (ImageProvider* newProvider)
{
    addByPriority (imageProviders, newProvider);
}

void MarkdownParser::setLinkResolver (LinkResolver* newResolver)
{
    addByPriority (linkResolvers, newResolver);
}

// Removes the defaults as well. Until new entries are set, getImage returns a null image and
// resolveLink its "Can't resolve link" text.
void MarkdownParser::clearResolvers()
{
    imageProviders.clear();
    linkResolvers.clear();
}

juce::Image MarkdownParser::getImage (const MarkdownLink& link, float width)
{
    const auto limit = (float) ImageProvider::maxImageSize;
    // NaN is caught separately because it would pass through jlimit unchanged. A width of 10000
    // becomes 4096.
    width = std::isnan (width) ? 0.0f : juce::jlimit (-limit, limit, width);

    for (auto* p : imageProviders)
    {
        auto img = p->getImage (link, width);

        // The base provider returns a valid placeholder for a non-zero width, so providers sorted
        // behind it are not reached then.
        if (img.isValid())
            return img;
    }

    return {};
}

// An empty text means "not known here". The result is never empty, and gotoLink shows the closing
// message as the page.
juce::String MarkdownParser::resolveLink (const MarkdownLink& link)
{
    for (auto* r : linkResolvers)
    {
        auto text = r->resolveURL (link);

        if (text.isNotEmpty())
            return text;
    }

    return "Can't resolve link " + link.toString (MarkdownLink::UrlWithAnchor);
}

bool MarkdownParser::gotoLink (const MarkdownLink& link)
{
    if (link.toString (MarkdownLink::UrlWithoutAnchor) != currentLink.toString (MarkdownLink::UrlWithoutAnchor))
    {
        // Read before currentLink is overwritten, as the comparison after loading needs the old
        // anchor.
        const auto lastAnchor = currentLink.toString (MarkdownLink::AnchorWithHashtag);
        currentLink = link;

        for (auto* r : linkResolvers)
            if (r->linkWasClicked (link))
                return true;

        setNewText (resolveLink (link).replace ("\r\n", "\n"));

        const auto newAnchor = link.toString (MarkdownLink::AnchorWithHashtag);

        if (newAnchor.isEmpty() || newAnchor != lastAnchor)
            jumpToCurrentAnchor();

        return true;
    }

    // Same page: text and elements stay as they are, and only the anchor is followed.
    currentLink = link;
    jumpToCurrentAnchor();
    return true;
}

void MarkdownParser::setNewText (const juce::String& newText)
{
    resetCurrentBlock();
    elements.clear();

    juce::String text = newText;

    // Leaves line feeds alone as line ends, which the cursor counts: "a\r\nb" and "a\rb" both
    // become "a\nb".
    if (text.containsChar ('\r'))
        text = text.containsChar ('\n') ? text.removeCharacters ("\r") : text.replaceCharacter ('\r', '\n');

    markdownCode = text;
    // The cursor points into its own String, which shares the buffer, so it has to be rebuilt
    // whenever the text changes; the old one would go on reading the old text.
    iterator = MarkdownTextIterator (markdownCode);
    parse();
}

void MarkdownParser::setStyleData (const MarkdownStyleData& newStyle)
{
    styleData = newStyle;

    // A full parse rebuilds the elements, so pointers from getElement are dead afterwards, and the
    // selection and search hits they held are gone.
    if (markdownCode.isNotEmpty())
        setNewText (markdownCode);
}

juce::Array<MarkdownLink> MarkdownParser::getImageLinks() const
{
    juce::Array<MarkdownLink> links;

    // Links come in element order; an element that does not override addImageLinks adds nothing.
    for (auto* e : elements)
        e->addImageLinks (links);

    return links;
}

} // namespace vezu
