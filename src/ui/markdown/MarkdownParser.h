// The markdown document: its text, the parsed element list, the style, and the prioritised
// image providers and link resolvers it consults while it is shown. The parse routine reads the
// text through a small cursor; block steps add at most one element each, the inline step fills
// the attributed text of the block being built.

#pragma once

#include "ui/markdown/AttributedTextBuilder.h"
#include "ui/markdown/MarkdownDataBase.h"
#include "ui/markdown/MarkdownHeader.h"
#include "ui/markdown/MarkdownLink.h"
#include "ui/markdown/MarkdownStyleData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{

class MarkdownParser
{
public:
    using StringWidthFunction = std::function<float (const juce::Font&, const juce::String&)>;

    struct HyperLink
    {
        bool valid = false;
        juce::Rectangle<float> area;
        MarkdownLink url;
        juce::String tooltip;
        juce::String displayString;
        juce::Range<int> textRange; // the parser's own name; the dialogs' summary says urlRange
    };

    struct ParsedCell
    {
        juce::AttributedString content;
        MarkdownLink imageLink;
        juce::Array<HyperLink> cellLinks;
    };

    using ParsedRow = juce::Array<ParsedCell>;

    // Language codes of fenced code blocks.
    enum Language
    {
        noLanguage = 0,
        cpp,
        javascript,
        javascriptEditable,
        javascriptSnippetEditable,
        floatingTile,
        xml,
        snippet,
        scriptContent,
        css
    };

    class Element
    {
    public:
        Element (MarkdownParser& parent, int lineNumber);
        virtual ~Element() = default;

        virtual void draw (juce::Graphics& g, juce::Rectangle<float> area) = 0;
        virtual float getHeightForWidth (float width) = 0;
        virtual float getTopMargin() const = 0;
        virtual juce::Component* createComponent (int maxWidth);
        virtual juce::String getTextQuery() const { return {}; }
        virtual void searchInContent (const juce::String& searchText);
        virtual void addImageLinks (juce::Array<MarkdownLink>& links);
        virtual juce::String getTextToCopy() const = 0;

        // Lays the element out at the export width and resolves its links through the
        // documentation database and the link resolvers; throws "Can't resolve link `...`"
        // for a document link none of them knows.
        // The parser core's own description of the export gives these two names and holds:
        // the block parser's and converter's summaries call them prepareLinksForHtmlExport
        // (with an unused base path) and generateHtmlAndResolveLinks.
        virtual void resolveLinksForExport();

        virtual juce::String generateHtml() const { return {}; }

        // Fills html with generateHtml, every "{LINKn}" replaced by the HTML path of hyperlink n.
        void generateHtmlWithLinks (juce::String& html, const juce::File& exportRoot) const;

        float getHeightForWidthCached (float width, bool forceUpdate = false);
        void drawHighlight (juce::Graphics& g, juce::Rectangle<float> area);

        // Character ranges of every non-overlapping occurrence; line feeds are not counted
        // unless asked, so the positions match the glyphs of a text layout.
        static juce::Array<juce::Range<int>> findSearchRanges (const juce::String& text,
                                                               const juce::String& searchString, bool countLineFeeds);

        // Hits of a text laid out at lastWidth and moved down by the top margin; elements that
        // lay their text out narrower or elsewhere give their own width and offset.
        void searchInAttributedString (const juce::AttributedString& s, const juce::String& searchString);
        void searchInAttributedString (const juce::AttributedString& s, const juce::String& searchString,
                                       float layoutWidth, juce::Point<float> layoutOffset);

        const juce::Array<HyperLink>& getHyperLinks() const noexcept { return hyperLinks; }
        int getLineNumber() const noexcept { return lineNumber; }
        float getLastHeight() const noexcept { return lastHeight; }
        float getLastWidth() const noexcept { return lastWidth; }
        MarkdownParser& getParent() noexcept { return parent; }

        juce::Array<HyperLink> hyperLinks;
        bool selected = false;
        int textPosition = 0; // where the element's block starts in the markdown text
        juce::Array<juce::Rectangle<float>> searchResults;
        StringWidthFunction searchWidthFunction; // empty: the parser's own

    protected:
        MarkdownParser& parent;
        float lastWidth = -1.0f;
        float lastHeight = 0.0f;
        int lineNumber = 0;
    };

    class TextBlock;
    class Headline;
    class BulletPointList;
    class EnumerationList;
    class Comment;
    class HorizontalRuler;
    class ActionButton;
    class ImageElement;
    class CodeBlock;
    class MarkdownTable;
    class ContentFooter;
    class SnippetTokeniser;

    class ImageProvider
    {
    public:
        explicit ImageProvider (MarkdownParser* p) : parent (p) {}
        virtual int getPriority() const { return 0; }
        virtual ~ImageProvider() = default;

        // The base answers every request of a non-zero width with an "Empty" placeholder.
        // The parser asks for at most maxImageSize pixels (getImage below).
        virtual juce::Image getImage (const MarkdownLink& link, float width);

        // Wider than any screen: an image made for the width of a text area is never larger.
        static constexpr int maxImageSize = 4096;
        virtual ImageProvider* clone (MarkdownParser* newParent) const { return new ImageProvider (newParent); }
        virtual juce::Identifier getId() const;

    protected:
        MarkdownParser* parent = nullptr;

    private:
        // Every image link the providers cannot show gets the same placeholder: one image per
        // width, however many links a document holds.
        juce::Image placeholder;
    };

    class LinkResolver
    {
    public:
        virtual ~LinkResolver() = default;

        // The markdown text behind a link, empty when this resolver does not know it.
        // The parser core's own description of the resolvers holds: resolveURL gives the text
        // and getFinalLink the link an export writes. The block parser's and the crawler's
        // summaries call the first getContent and give resolveURL the link-to-link slot.
        virtual juce::String resolveURL (const MarkdownLink& link) = 0;
        virtual LinkResolver* clone (MarkdownParser* newParent) const = 0;
        virtual juce::Identifier getId() const = 0;
        virtual void crawlFinished() {}
        virtual MarkdownLink getFinalLink (const MarkdownLink& link) { return link; }
        virtual juce::String getTextQuery() const { return {}; }
        virtual int getPriority() const = 0;
        virtual bool linkWasClicked (const MarkdownLink&) { return false; }
    };

    // Opens web links in the browser and follows anchors within the page.
    class FileBasedImageProvider;
    class URLImageProvider;
    class GlobalPathProvider;
    class FileLinkResolver;
    class FolderTocCreator;

    class DefaultLinkResolver : public LinkResolver
    {
    public:
        explicit DefaultLinkResolver (MarkdownParser* p) : parent (p) {}

        juce::String resolveURL (const MarkdownLink&) override { return {}; }
        LinkResolver* clone (MarkdownParser* newParent) const override { return new DefaultLinkResolver (newParent); }
        juce::Identifier getId() const override;
        int getPriority() const override { return 0; }
        bool linkWasClicked (const MarkdownLink& link) override;

    private:
        MarkdownParser* parent = nullptr;
    };

    // The read position over a copy of the text; every line feed moved past is counted. The
    // parser's own description names it, readLine and advanceIfNextIs so; the code editor's
    // summary calls them TextCursor, advanceLine and advanceIfNext.
    struct MarkdownTextIterator
    {
        explicit MarkdownTextIterator (const juce::String& t = {});

        juce::juce_wchar peek() const;
        bool next (juce::juce_wchar& c);
        bool advance();
        bool advance (int numCharacters);
        bool advance (const juce::String& s) { return advance (s.length()); }
        void skipWhitespace();
        bool advanceIfNextIs (juce::juce_wchar c);
        juce::String readLine();
        juce::String peekString (int numCharacters = -1) const;

        // The text up to the next c (or the end), which is left unread.
        juce::String readUntil (juce::juce_wchar c);

        // Moves past the current character; throws the located error text when it is not the
        // expected one. Returns false at the end of the text.
        bool match (juce::juce_wchar expected);

        bool isAtEnd() const { return position.isEmpty(); }

        juce::String text;
        juce::String::CharPointerType position;
        int lineNumber = 0;
    };

    MarkdownParser (const juce::String& markdownText, StringWidthFunction widthFunction = {});
    virtual ~MarkdownParser();

    virtual void parse();
    virtual void jumpToCurrentAnchor() {}
    virtual bool gotoLink (const MarkdownLink& link);

    void setNewText (const juce::String& newText);
    void setStyleData (const MarkdownStyleData& newStyle);
    const MarkdownStyleData& getStyleData() const noexcept { return styleData; }

    juce::String getCurrentText() const { return markdownCode; }
    MarkdownLink getLastLink() const { return currentLink; }
    void setCurrentLink (const MarkdownLink& link) { currentLink = link; }
    MarkdownHeader getHeader() const { return header; }
    juce::Result getParseResult() const { return currentParseResult; }

    void setImageProvider (ImageProvider* newProvider);
    void setLinkResolver (LinkResolver* newResolver);
    void clearResolvers();

    // The first provider's image; the width is limited to +-maxImageSize first (NaN asks for
    // none), so no text area, however wide, makes an image of its width. The parser's own
    // description names it so; the code editor's summary calls it resolveImage.
    juce::Image getImage (const MarkdownLink& link, float width);
    juce::String resolveLink (const MarkdownLink& link);
    juce::Array<MarkdownLink> getImageLinks() const;

    void setDatabaseHolder (MarkdownDatabaseHolder* holder) { databaseHolder = holder; }
    MarkdownDatabaseHolder* getDatabaseHolder() const noexcept { return databaseHolder; }
    void setCreateFooter (bool shouldCreate) { createFooter = shouldCreate; }
    bool hasLinks() const noexcept { return containsLinks; }

    int getNumElements() const noexcept { return elements.size(); }
    Element* getElement (int index) const { return elements[index]; }

    const juce::OwnedArray<ImageProvider>& getImageProviders() const noexcept { return imageProviders; }
    const juce::OwnedArray<LinkResolver>& getLinkResolvers() const noexcept { return linkResolvers; }
    const StringWidthFunction& getStringWidthFunction() const noexcept { return stringWidthFunction; }

protected:
    juce::OwnedArray<Element> elements;

private:
    friend class MarkdownParserSteps;

    // Block steps
    void parseHeader();
    void parseBlock();
    bool parseHorizontalRuler();
    void parseTextBlock();
    void parseHeadline();
    void parseBulletList();
    void parseEnumeration();
    void parseComment();
    Element* parseImage();
    bool isImageLink() const;
    void parseButton();
    void parseCodeBlock();
    void parseTable();
    ParsedRow parseTableRow();
    bool parseTableCell (ParsedCell& cell, bool isHeader);
    bool isEmptyCellEnd() const;
    void skipCellSeparator (bool firstCell);

    // Inline steps
    void parseInline();
    void parseLink();

    // The parser's own description names it so; the dialogs' summary calls it resetParseState.
    void resetCurrentBlock();
    void resetForNewBlock();
    void addCharacter (juce::juce_wchar c);
    void skipTagAndBlank();
    juce::Font getStyleFont (float height) const;

    juce::String markdownCode;
    MarkdownHeader header;
    MarkdownLink currentLink;
    bool containsLinks = false;
    bool createFooter = false;
    MarkdownDatabaseHolder* databaseHolder = nullptr;

    bool isBold = false, isItalic = false, isCode = false;
    juce::juce_wchar lastInlineEnd = 0; // what stopped the last inline step: a cell's bar or 0
    juce::Colour currentColour;
    juce::Font currentFont;
    MarkdownStyleData styleData;
    StringWidthFunction stringWidthFunction;
    MarkdownTextIterator iterator;
    juce::Result currentParseResult;
    juce::OwnedArray<ImageProvider> imageProviders;
    // The parse routine's scratch, named as the routine's own description gives it; the parser's
    // summary calls them currentlyParsedBlock and currentLinks.
    AttributedTextBuilder currentBlock;
    juce::Array<HyperLink> pendingLinks;
    juce::OwnedArray<LinkResolver> linkResolvers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MarkdownParser)
};

} // namespace vezu
