// The parse routine: front matter, the block grammar, inline runs and tables.

#include "ui/look/FontStyleMapping.h"
#include "ui/markdown/MarkdownElements.h"
#include "ui/markdown/MarkdownParser.h"

namespace vezu
{

namespace
{
const juce::Colour linkTextColour (0xff90ffb1);

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Characters that end a paragraph or an enumeration item when a line starts with them.
bool startsNewBlock (juce::juce_wchar c)
{
    // A line that starts with '*', '_', '`' or '$' continues the paragraph above it, although
    // parseBlock gives these characters a meaning of their own at the start of a block.
    return c == '\n' || c == '!' || c == '#' || c == '-' || c == '>' || c == '|' || isDigit (c);
}

bool isLineEnd (juce::juce_wchar c)
{
    return c == 0 || c == '\n' || c == '\r';
}

// Characters gathered one at a time: a juce::String copies itself on every append.
struct CharacterCollector
{
    void add (juce::juce_wchar c) { chars.push_back (c); }

    juce::String toString() const
    {
        // The vector holds no terminating zero, so the count passed along bounds the read. An
        // empty vector may have a null data pointer and is handled apart.
        return chars.empty() ? juce::String() : juce::String (juce::CharPointer_UTF32 (chars.data()), chars.size());
    }

    std::vector<juce::juce_wchar> chars;
};
} // namespace

juce::Font MarkdownParser::getStyleFont (float height) const
{
    return styleData.font.withHeight (height);
}

// Text and links are cleared together because the range of a pending link is an offset into the
// text of currentBlock.
void MarkdownParser::resetCurrentBlock()
{
    currentBlock.clear();
    pendingLinks.clear();
}

void MarkdownParser::resetForNewBlock()
{
    currentFont = getStyleFont (styleData.fontSize);
    currentColour = styleData.textColour;
    resetCurrentBlock();
}

void MarkdownParser::addCharacter (juce::juce_wchar c)
{
    currentBlock.append (c, currentFont, currentColour);
}

// Moves past one character, whichever it is, and then past at most one blank: "- item" leaves
// "item", while a second blank would become part of the text.
void MarkdownParser::skipTagAndBlank()
{
    if (iterator.isAtEnd())
        return;

    iterator.advance();
    iterator.advanceIfNextIs (' ');
}

bool MarkdownParser::isImageLink() const
{
    return iterator.peekString (2) == "![";
}

//==============================================================================
void MarkdownParser::parse()
{
    // The routines called from here report errors by throwing a juce::String, which the catch
    // below turns into currentParseResult. Elements added before the throw stay in the list.
    containsLinks = false;

    try
    {
        if (iterator.peekString (3) == "---")
            parseHeader();

        // Positions count characters and are summed from block to block, so each step walks only
        // the text since the previous block. The first step also covers the front matter: a header
        // of 40 characters puts the first block at 40.
        const auto textStart = iterator.text.getCharPointer();
        auto blockStart = textStart;
        int blockPosition = 0;

        while (!iterator.isAtEnd())
        {
            const auto numBefore = elements.size();
            blockPosition += (int) blockStart.lengthUpTo (iterator.position);
            blockStart = iterator.position;
            parseBlock();

            // One block can add no element (a blank line), one, or two (an enumeration and the
            // text that ended it). Those new ones share the start position of the block.
            for (int i = numBefore; i < elements.size(); ++i)
                elements[i]->textPosition = blockPosition;
        }

        if (createFooter && (elements.isEmpty() || dynamic_cast<ContentFooter*> (elements.getLast()) == nullptr))
        {
            elements.add (new ContentFooter (*this, iterator.lineNumber, header));
            elements.getLast()->textPosition = iterator.text.length();
        }

        currentParseResult = juce::Result::ok();
    }
    catch (const juce::String& error)
    {
        currentParseResult = juce::Result::fail (error);
    }
}

// Picks the routine from the first character without consuming it. The chosen branch has to move
// the iterator forward, because parse() calls this again until the end is reached.
void MarkdownParser::parseBlock()
{
    const auto c = iterator.peek();

    switch (c)
    {
    case '*':
    case '-':
    case '_':
        // The ruler test comes first because "---" would otherwise be read as a bullet. When it
        // fails it has consumed nothing, so the list or text routine gets the whole line.
        if (parseHorizontalRuler())
            return;

        if (c == '-')
            parseBulletList();
        else
            parseTextBlock();

        return;
    case '\n':
        iterator.match ('\n');
        return;
    case '!':
        if (isImageLink())
            elements.add (parseImage());
        else
            parseTextBlock();
        return;
    case '#':
        parseHeadline();
        return;
    case '$':
        parseButton();
        return;
    case '>':
        parseComment();
        return;
    case '`':
        if (iterator.peekString (3) == "```")
            parseCodeBlock();
        else
            parseTextBlock();
        return;
    case '|':
        parseTable();
        return;
    default:
        if (c >= '1' && c <= '9')
            parseEnumeration();
        else
            parseTextBlock();
        return;
    }
}

bool MarkdownParser::parseHorizontalRuler()
{
    const auto start = iterator.peekString (3);

    if (start != "---" && start != "___" && start != "***")
        return false;

    iterator.readLine();
    elements.add (new HorizontalRuler (*this, iterator.lineNumber));
    return true;
}

void MarkdownParser::parseTextBlock()
{
    resetForNewBlock();
    // parseInline sets this same alpha of 0xcc when a code span closes, so the two places have to
    // be changed together.
    currentColour = styleData.textColour.withAlpha ((juce::uint8) 0xcc);
    const int line = iterator.lineNumber;

    // The body must run before the test. A block can start with a character that startsNewBlock
    // reports, such as the '!' of "!note" or a leading 0; testing first would consume nothing and
    // keep parse() on the same spot forever.
    do
    {
        parseInline();
    } while (!iterator.isAtEnd() && !startsNewBlock (iterator.peek()));

    elements.add (new TextBlock (*this, line, currentBlock.toAttributedString()));
}

void MarkdownParser::parseHeadline()
{
    resetCurrentBlock();
    const int line = iterator.lineNumber;
    currentColour = linkTextColour;

    int level = 0;

    while (iterator.advanceIfNextIs ('#'))
        ++level;

    // Keeps the index into the size factors between 0 and 3: "######" counts 6, becomes level 4
    // and reads index 3.
    level = juce::jlimit (1, 4, level);
    currentFont =
        styleData.getBoldFont().withHeight (styleData.fontSize * styleData.headlineFontSizeFactors[(size_t) level - 1]);
    iterator.skipWhitespace();

    juce::String iconLinkText;

    if (iterator.peek() == '!')
    {
        iterator.match ('!');
        iterator.match ('[');

        juce::juce_wchar c = 0;

        while (iterator.next (c) && c != ']')
        {
        }

        iterator.match ('(');
        CharacterCollector link;

        while (iterator.next (c) && c != ')')
            link.add (c);

        iconLinkText = link.toString();
    }

    parseInline();
    // The flag outlives the block. Left set by an unpaired "**", it would make the next "**"
    // switch bold off instead of on.
    isBold = false;

    // Has to be read before the add below. A headline made from the front matter already fills the
    // list, so a '#' line after it is not the first.
    const bool first = elements.isEmpty();
    elements.add (new Headline (*this, line, level, iconLinkText, currentBlock.toAttributedString(), first));
}

void MarkdownParser::parseBulletList()
{
    const int line = iterator.lineNumber;
    juce::Array<juce::AttributedString> items;
    juce::Array<juce::Array<HyperLink>> itemLinks;

    // Every item is one line.
    while (iterator.peek() == '-')
    {
        skipTagAndBlank();
        resetCurrentBlock();
        resetForNewBlock();
        parseInline();
        itemLinks.add (pendingLinks);
        items.add (currentBlock.toAttributedString());
    }

    elements.add (new BulletPointList (*this, line, items, itemLinks));
    currentFont = getStyleFont (styleData.fontSize);
}

// Reads items until a line does not start with a digit, and rewinds when the digits prove to be
// ordinary text. After "1. a", a line "2020 was dry" closes the list with one item and becomes a
// text block of its own.
void MarkdownParser::parseEnumeration()
{
    const int line = iterator.lineNumber;
    juce::Array<juce::AttributedString> items;
    juce::Array<juce::Array<HyperLink>> itemLinks;

    const auto finishList = [&]
    {
        elements.add (new EnumerationList (*this, line, items, itemLinks));
        currentFont = getStyleFont (styleData.fontSize);
    };

    for (;;)
    {
        if (!isDigit (iterator.peek()))
        {
            finishList();
            return;
        }

        // Keeps position and line number for the rewind, since the digits must be consumed before
        // it is known whether a dot follows.
        const auto itemStart = iterator;

        while (isDigit (iterator.peek()))
            skipTagAndBlank();

        if (iterator.peek() != '.')
        {
            if (!items.isEmpty())
                finishList();

            iterator = itemStart;
            parseTextBlock();
            return;
        }

        skipTagAndBlank();
        resetCurrentBlock();
        resetForNewBlock();

        // An item goes on over lines until one starts a block; one that starts so is empty.
        while (!iterator.isAtEnd() && !startsNewBlock (iterator.peek()))
            parseInline();

        itemLinks.add (pendingLinks);
        items.add (currentBlock.toAttributedString());
    }
}

void MarkdownParser::parseComment()
{
    resetForNewBlock();
    skipTagAndBlank();

    const int line = iterator.lineNumber;
    parseInline();
    elements.add (new Comment (*this, line, currentBlock.toAttributedString()));
}

// Returns a new element that the caller has to take over: parseBlock puts it into elements, while
// parseTableCell holds it in a unique_ptr just long enough to read its link.
MarkdownParser::Element* MarkdownParser::parseImage()
{
    iterator.match ('!');
    iterator.match ('[');

    const auto name = iterator.readUntil (']');
    iterator.match (']');
    iterator.match ('(');

    const auto linkText = iterator.readUntil (')');
    iterator.match (')');

    return new ImageElement (*this, iterator.lineNumber, name, linkText);
}

void MarkdownParser::parseButton()
{
    iterator.match ('$');
    iterator.match ('[');

    CharacterCollector text, link;
    juce::juce_wchar c = 0;

    while (iterator.next (c))
    {
        if (c == ']')
        {
            iterator.match ('(');

            while (iterator.next (c) && c != ')')
                link.add (c);

            break;
        }

        text.add (c);
    }

    elements.add (new ActionButton (*this, iterator.lineNumber, text.toString(), link.toString()));
}

void MarkdownParser::parseCodeBlock()
{
    const int line = iterator.lineNumber;

    for (int i = 0; i < 3; ++i)
        iterator.match ('`');

    // The closing fence is collected with the code and cut off afterwards, as it is known only at
    // its third backtick. Other characters reset the count: for "a``b```" it runs 0, 1, 2, 0, 1,
    // 2, 3.
    CharacterCollector buffer;
    int run = 0;
    juce::juce_wchar c = 0;

    for (;;)
    {
        if (!iterator.next (c))
            throw juce::String ("end tag ``` missing");

        buffer.add (c);
        run = (c == '`') ? run + 1 : 0;

        if (run == 3)
            break;
    }

    auto code = buffer.toString().upToLastOccurrenceOf ("```", false, false);

    // The first entry that the code starts with wins. No entry is the beginning of another, so the
    // order is free, but a longer tag that begins like a present one would have to stand before
    // it.
    static const std::pair<const char*, int> languages[] = {
        { "cpp", cpp },
        { "javascript", javascript },
        { "!javascript", javascriptEditable },
        { "!!javascript", javascriptSnippetEditable },
        { "floating-tile", floatingTile },
        { "css", css },
        { "xml", xml },
        { "snippet", snippet },
        { "scriptcontent", scriptContent },
    };

    int language = noLanguage;

    for (const auto& l : languages)
    {
        if (code.startsWith (l.first))
        {
            language = l.second;
            code = code.substring ((int) strlen (l.first));
            break;
        }
    }

    elements.add (new CodeBlock (*this, line, code.trim(), language));
}

//==============================================================================
// Cells are written "| a | b |". The first cell skips its bar and one blank; a later cell's
// bar was consumed by the inline step, so only a blank is skipped. Skipping any character there
// would cut the first letter off every cell written without the blank ("|A|B|" would lose its
// cell B), so such a cell keeps its first character.
void MarkdownParser::skipCellSeparator (bool firstCell)
{
    if (firstCell)
        skipTagAndBlank();
    else
        iterator.advanceIfNextIs (' ');
}

// Fills the cell and reports whether it holds a picture or text. On false the callers ask
// isEmptyCellEnd() as well, to tell an empty cell from a line that simply ended.
bool MarkdownParser::parseTableCell (ParsedCell& cell, bool isHeader)
{
    if (isImageLink())
    {
        std::unique_ptr<Element> img (parseImage());

        if (auto* ie = dynamic_cast<ImageElement*> (img.get()))
            cell.imageLink = ie->getImageLink();

        // The picture ends the cell: its closing bar is not the start of another one.
        while (iterator.peek() == ' ')
            iterator.advance();

        iterator.advanceIfNextIs ('|');
    }
    else
    {
        parseInline();

        if (isHeader)
        {
            currentBlock.setFont (styleData.getBoldFont());
        }
        else
        {
            cell.cellLinks = pendingLinks;
        }

        cell.content = currentBlock.toAttributedString();
    }

    return cell.imageLink.getType() != MarkdownLink::invalid || cell.content.getText().isNotEmpty();
}

// Reads a header line, a line of column rules and then the body rows. In "| A | B |" the first
// cell skips the leading bar, parseInline stops behind the bar after A and then behind the one
// after B, and the newline left over ends the loop. The loop thus relies on the line closing with
// a bar.
void MarkdownParser::parseTable()
{
    const int startLine = iterator.lineNumber;
    ParsedRow headerRow;
    bool firstCell = true;

    while (!isLineEnd (iterator.peek()))
    {
        skipCellSeparator (firstCell);

        // A first cell that starts with '-' or '=' already belongs to the rule line: the table has
        // no header, headerRow stays empty and the widths are read from this line.
        if (firstCell && (iterator.peek() == '-' || iterator.peek() == '='))
            break;

        firstCell = false;
        resetForNewBlock();
        resetCurrentBlock();

        ParsedCell cell;

        if (parseTableCell (cell, true) || isEmptyCellEnd())
            headerRow.add (cell);
    }

    if (!iterator.advance())
        throw juce::String ("Table lines needed");

    // Below a header, the line "|---|:150|" gives 0 for the empty cell before the leading bar,
    // which is skipped, then 3 for the dashes, then fixedWidthOffset + 150.
    juce::Array<int> widths;

    while (!isLineEnd (iterator.peek()))
    {
        resetCurrentBlock();
        parseInline();

        const auto blockText = currentBlock.getText();
        const auto s = blockText.trim();
        int value = 0;

        if (!s.contains (":"))
        {
            if (!s.containsOnly ("-=_ "))
                throw juce::String ("Table lines illegal text: " + blockText);

            value = s.length();
        }
        else
        {
            // ":150" is a column of fixed pixels.
            value = MarkdownTable::fixedWidthOffset +
                    blockText.fromFirstOccurrenceOf (":", false, false).trimStart().getIntValue();
        }

        // An empty cell, such as the one before a leading bar, adds nothing.
        if (value != 0)
            widths.add (value);
    }

    // Fails when the text ends with the rule line. A newline followed by a line without a bar
    // passes, and the table then has an empty body.
    if (!iterator.advance())
        throw juce::String ("No table rows defined");

    juce::Array<ParsedRow> body;

    while (iterator.peek() == '|')
        body.add (parseTableRow());

    elements.add (new MarkdownTable (*this, startLine, headerRow, widths, body));
}

MarkdownParser::ParsedRow MarkdownParser::parseTableRow()
{
    ParsedRow row;
    bool firstCell = true;

    for (;;)
    {
        if (isLineEnd (iterator.peek()))
        {
            // Consumes the newline, so that the loop in parseTable sees the first character of the
            // next line and goes on only for another bar.
            iterator.advance();
            row.minimiseStorageOverheads();
            return row;
        }

        skipCellSeparator (firstCell);
        firstCell = false;
        resetCurrentBlock();
        resetForNewBlock();

        ParsedCell cell;

        // An empty cell still takes its column, or the cells after it would move one left.
        if (parseTableCell (cell, false) || isEmptyCellEnd())
            row.add (cell);
    }
}

bool MarkdownParser::isEmptyCellEnd() const
{
    // The inline step stopped at the bar that closes the cell, not at the line's end.
    return lastInlineEnd == '|';
}

//==============================================================================
void MarkdownParser::parseHeader()
{
    iterator.advance (3);
    iterator.match ('\n');

    juce::StringArray lines;

    for (;;)
    {
        if (iterator.peekString (3) == "---")
            break;

        const auto line = iterator.readLine().trim();

        if (line.isEmpty())
            break;

        lines.add (line);
    }

    header = {};

    for (const auto& line : lines)
    {
        // A "key: value" line opens a new item and a "- value" line adds to the last one, so
        // "tags:", "- a" and "- b" give one item with two values. Only the first colon splits:
        // "title: A: B" keeps the value "A: B". A line "- a: b" is a list value because it starts
        // with a dash.
        if (line.contains (":") && !line.startsWith ("-"))
        {
            MarkdownHeader::Item item;
            item.key = line.upToFirstOccurrenceOf (":", false, false).trim();
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();

            if (value.isNotEmpty())
                item.values.add (value);

            header.items.add (item);
            continue;
        }

        const auto value = line.contains ("-") ? line.fromFirstOccurrenceOf ("-", false, false).trim() : juce::String();

        if (value.isEmpty())
            throw juce::String ("Error at YAML Header parsing: no value");

        if (header.items.isEmpty())
            throw juce::String ("Error at YAML Header parsing: no item for list");

        header.items.getReference (header.items.size() - 1).values.add (value);
    }

    iterator.match ('-');
    iterator.match ('-');
    iterator.match ('-');
    iterator.match ('\n');

    const auto title = header.getKeywords()[0];

    if (title.isNotEmpty())
    {
        juce::AttributedString content;
        content.setJustification (juce::Justification::topLeft);
        content.setWordWrap (juce::AttributedString::byWord);
        content.setLineSpacing (0.0f);
        content.append (title, styleData.getBoldFont().withHeight (1.5f * styleData.fontSize + 21.0f),
                        styleData.headlineColour);

        elements.add (new Headline (*this, iterator.lineNumber, 1, header.getKeyValue ("icon"), content, true));
    }
}

//==============================================================================
void MarkdownParser::parseInline()
{
    // Adds one run of text to currentBlock and consumes the character that ends it: a newline, a
    // carriage return or a bar outside code. The style marks are toggles kept in members, so a run
    // can start inside a style that an earlier line opened. Starting at zero ends the run at once
    // when nothing is left to read.
    juce::juce_wchar c = 0;
    lastInlineEnd = 0;
    iterator.next (c);

    for (;;)
    {
        if (c == 0 || c == '\n' || c == '\r')
            return;

        switch (c)
        {
        case ' ':
            // Two blanks make a line break in the text; the newline that ends a source line adds
            // nothing.
            if (iterator.peek() == ' ')
            {
                iterator.advance();
                addCharacter ('\n');
            }
            else
            {
                addCharacter (' ');
            }
            break;
        case '*':
            if (isCode)
            {
                addCharacter (c);
            }
            else if (iterator.advanceIfNextIs ('*'))
            {
                isBold = !isBold;
                // The height is carried over because a headline runs in a larger size than body
                // text.
                const auto h = currentFont.getHeight();
                currentFont = isBold ? styleData.getBoldFont().withHeight (h) : getStyleFont (h);
            }
            else
            {
                isItalic = !isItalic;
                currentFont =
                    isItalic ? FontStyleMapping::makeItalic (currentFont) : FontStyleMapping::makePlain (currentFont);
            }
            break;
        case '`':
        {
            isCode = !isCode;
            // The look of the present font must be read before it is replaced below. In "**a `b`
            // c**" the code font takes the bold flag over from a, and the closing backtick reads
            // it back from the code font, so c is bold again.
            const auto h = currentFont.getHeight();
            const bool wasBold = currentFont.getTypefaceStyle().contains ("Bold");
            const bool wasItalic = currentFont.isItalic();
            const bool wasUnderlined = currentFont.isUnderlined();

            currentFont = isCode ? MarkdownFonts::getCode() : getStyleFont (styleData.fontSize);
            currentColour = isCode ? styleData.textColour : styleData.textColour.withAlpha ((juce::uint8) 0xcc);

            int flags = juce::Font::plain;

            if (wasBold)
                flags |= juce::Font::bold;
            if (wasItalic)
                flags |= juce::Font::italic;
            if (wasUnderlined)
                flags |= juce::Font::underlined;

            currentFont = currentFont.withHeight (h).withStyle (flags);
            break;
        }
        case '|':
            if (!isCode)
            {
                // The bar is consumed but not added, so the next cell starts behind it. Inside
                // code it is plain text, which lets a cell show one.
                lastInlineEnd = c;
                return;
            }

            addCharacter (c);
            break;
        case '[':
            if (isCode)
                addCharacter (c);
            else
                parseLink();
            break;
        default:
            addCharacter (c);
            break;
        }

        if (!iterator.next (c))
            return;
    }
}

// Called with the '[' already consumed. Backticks in the link text are dropped and switch the
// whole link to the code font.
void MarkdownParser::parseLink()
{
    CharacterCollector linkChars, targetChars;
    bool codeInLink = false, complete = false;
    juce::juce_wchar c = 0;

    while (iterator.next (c))
    {
        if (c == '`')
        {
            codeInLink = true;
            continue;
        }

        if (c == ']')
        {
            if (iterator.advanceIfNextIs ('('))
            {
                while (iterator.next (c))
                {
                    if (c == ')')
                    {
                        complete = true;
                        break;
                    }

                    targetChars.add (c);
                }
            }

            break;
        }

        linkChars.add (c);
    }

    auto linkText = linkChars.toString();
    const auto target = targetChars.toString();

    if (linkText.toLowerCase().startsWith ("button: "))
        linkText = linkText.substring (8);

    // Brackets without a target are put back as text: "[x] done" adds "[x]", and parseInline goes
    // on with " done".
    if (!complete)
    {
        currentBlock.append ("[" + linkText + "]");
        return;
    }

    // Taken before the append, as the range of the link starts here: after "See " the link "docs"
    // gets the range 4 to 8.
    const int start = currentBlock.length();

    currentFont = codeInLink ? MarkdownFonts::getCode (styleData.fontSize) : getStyleFont (styleData.fontSize);
    currentFont.setUnderline (true);
    currentBlock.append (linkText, currentFont, linkTextColour);

    currentFont.setUnderline (false);
    currentFont = isCode ? MarkdownFonts::getCode (styleData.fontSize) : getStyleFont (styleData.fontSize);

    HyperLink l;
    l.valid = true;
    l.url =
        MarkdownLink (databaseHolder != nullptr ? databaseHolder->getDatabaseRootDirectory() : juce::File(), target);
    l.displayString = linkText;
    l.textRange = { start, start + linkText.length() };
    pendingLinks.add (l);
    containsLinks = true;
}

} // namespace vezu
