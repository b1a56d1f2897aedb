// The elements a parse makes: text blocks, headlines, lists, comments, rulers and buttons, and
// the image, code, table and footer elements as far as the parser fills them.

#pragma once

#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownParser.h"
#include "ui/markdown/MarkdownTextLayout.h"
#include "ui/markdown/ViewportWithScrollCallback.h"

namespace vezu
{

namespace HtmlHelpers
{
// Turns parsed document content into objects that measure, draw, search, copy and export
// themselves. The classes implement one Element interface: a caller asks getHeightForWidth() for
// the space at a given width, then draws into that area, keeping the top margin apart from the
// measured content. Buttons, code blocks and the footer have an empty draw() and show a child
// component from createComponent() instead. Text, list and comment elements keep the last width
// and height next to their text layout, so those values belong together and go stale together. For
// HTML export, generateHtml() produces the markup, and the free functions here build tags and
// convert attributed text.
juce::String wrapInTag (const juce::String& content, const juce::String& tag, const juce::String& attributes = {});
// Handles a single run of s, so text with mixed styles takes one call for each run.
juce::String getSnippetHtml (const juce::AttributedString& s, int runIndex);
// linkCounter is taken by reference, so a caller that passes the same variable again carries the
// count on from one string to the next instead of restarting it.
juce::String attributedStringToHtml (const juce::AttributedString& s, int& linkCounter);
} // namespace HtmlHelpers

class MarkdownParser::TextBlock : public Element
{
public:
    TextBlock (MarkdownParser& parent, int lineNumber, const juce::AttributedString& content);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 10.0f; }
    // The offset moves matches from layout coordinates to element coordinates, which start above
    // the top margin: 10 + 5 puts the layout's origin at y = 15. The search uses lastWidth, so it
    // describes the text as wrapped at that width and depends on a width having been set before.
    void searchInContent (const juce::String& s) override
    {
        searchInAttributedString (content, s, lastWidth, { 0.0f, getTopMargin() + inset });
    }
    juce::String getTextToCopy() const override { return content.getText(); }
    juce::String generateHtml() const override;

    const juce::AttributedString& getContent() const noexcept { return content; }

private:
    juce::AttributedString content;
    MarkdownTextLayout layout;
    // Space above the text inside the element. searchInContent() adds it to the top margin, so
    // draw() has to shift the text by the same amount or the search marks would sit off the words.
    float inset = 5.0f;
    // Starts below zero, a value no real width equals, so a comparison with a requested width
    // cannot match before a width has been stored. The same start value is used by the other
    // elements that remember a width.
    float cachedWidth = -1.0f;
    float cachedHeight = -1.0f;
};

class MarkdownParser::Headline : public Element
{
public:
    Headline (MarkdownParser& parent, int lineNumber, int level, const juce::String& iconLinkText,
              const juce::AttributedString& content, bool isFirst);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    // Stored for each headline, unlike the constant margins of most other elements, so two
    // headlines can stand at different distances from the text before them.
    float getTopMargin() const override { return topMargin; }
    void searchInContent (const juce::String& s) override;
    void addImageLinks (juce::Array<MarkdownLink>& links) override;
    juce::String getTextToCopy() const override { return content.getText(); }
    juce::String generateHtml() const override;

    int getLevel() const noexcept { return level; }
    const juce::AttributedString& getContent() const noexcept { return content; }
    juce::String getAnchorURL() const { return anchorURL; }
    const MarkdownLink& getIconLink() const noexcept { return iconLink; }
    float getBottomGap() const noexcept { return bottomGap; }

    // Set by the renderer's layout: the document position above the top margin.
    float yPosition = 0.0f;

private:
    float topMargin = 0.0f;
    float bottomGap = 10.0f;
    float anchorY = 0.0f;
    juce::String anchorURL;
    juce::AttributedString content;
    MarkdownTextLayout layout;
    int level = 1;
    bool isFirst = false;
    MarkdownLink iconLink;
    juce::Image iconImage;
};

class MarkdownParser::BulletPointList : public Element
{
public:
    // The two arrays run in parallel: itemLinks holds one array of links for each entry of items,
    // in the same order.
    BulletPointList (MarkdownParser& parent, int lineNumber, const juce::Array<juce::AttributedString>& items,
                     const juce::Array<juce::Array<HyperLink>>& itemLinks);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 10.0f; }
    void searchInContent (const juce::String& s) override;
    juce::String getTextToCopy() const override;
    juce::String generateHtml() const override;
    // Virtual so that a derived list can change its HTML tag: EnumerationList returns "ol" here
    // and inherits generateHtml() unchanged.
    virtual juce::String getListTag() const { return "ul"; }

    // Keeps an item's text, its layout and its links in one object, so they cannot get out of step
    // as three separate arrays could.
    struct Row
    {
        juce::AttributedString content;
        MarkdownTextLayout layout;
        juce::Array<HyperLink> rowLinks;
    };

    const juce::Array<Row>& getRows() const noexcept { return rows; }

protected:
    // The hook for what stands in front of a row. EnumerationList replaces this step alone and
    // inherits draw(), the measuring and the search, so a change to the row geometry here affects
    // both kinds of list.
    virtual void drawRowMarker (juce::Graphics& g, int rowIndex, juce::Rectangle<float> rowArea,
                                juce::Rectangle<float> area);

    float inset = 8.0f;
    float rowGap = 10.0f;
    juce::Array<Row> rows;
    float cachedWidth = -1.0f;
    float cachedHeight = -1.0f;
};

class MarkdownParser::EnumerationList : public BulletPointList
{
public:
    using BulletPointList::BulletPointList;

    // Overridden because copied plain text has no tag to tell the two kinds of list apart, and the
    // difference has to be in the text itself.
    juce::String getTextToCopy() const override;
    juce::String getListTag() const override { return "ol"; }

protected:
    void drawRowMarker (juce::Graphics& g, int rowIndex, juce::Rectangle<float> rowArea,
                        juce::Rectangle<float> area) override;
};

class MarkdownParser::Comment : public Element
{
public:
    Comment (MarkdownParser& parent, int lineNumber, const juce::AttributedString& content);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override;
    void searchInContent (const juce::String& s) override;
    juce::String getTextToCopy() const override { return content.getText(); }
    juce::String generateHtml() const override;

    const juce::AttributedString& getContent() const noexcept { return content; }

private:
    float scaledMargin() const;

    // The value before scaling; scaledMargin() gives the one to use. Measuring and drawing need
    // the same scaled value, or the text would not fit the height reserved for it.
    float margin = 12.0f;
    float cachedWidth = -1.0f;
    float cachedHeight = -1.0f;
    MarkdownTextLayout layout;
    juce::AttributedString content;
};

class MarkdownParser::HorizontalRuler : public Element
{
public:
    using Element::Element;

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    // The width is ignored, so there is no layout to cache and the height is the same in every
    // document.
    float getHeightForWidth (float) override { return 22.0f; }
    float getTopMargin() const override { return 10.0f; }
    juce::String getTextToCopy() const override { return {}; }
};

// Listens to its own button. The listener base is private, so outside code cannot register the
// element with other buttons.
class MarkdownParser::ActionButton : public Element, private juce::Button::Listener
{
public:
    ActionButton (MarkdownParser& parent, int lineNumber, const juce::String& text, const juce::String& url);
    ~ActionButton() override;

    // Empty because the visible part is the child component, which paints itself; the element only
    // reserves the height for it.
    void draw (juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 20.0f; }
    juce::Component* createComponent (int maxWidth) override;
    juce::String getTextToCopy() const override { return text; }

    juce::String getText() const { return text; }
    juce::String getURL() const { return url; }

private:
    struct ButtonLookAndFeel : public juce::LookAndFeel_V3
    {
        explicit ButtonLookAndFeel (MarkdownParser& p) : parent (&p) {}

        void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over,
                                   bool down) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool over, bool down) override;

        // Not owned. The parser has to outlive this object, since the pointer is stored once and
        // is not cleared here.
        MarkdownParser* parent;
    };

    void buttonClicked (juce::Button*) override;

    // Declared before the button on purpose of lifetime: members are destroyed in reverse order,
    // so the button goes first and cannot outlive the object that draws it.
    ButtonLookAndFeel buttonLookAndFeel;
    std::unique_ptr<juce::TextButton> button;
    juce::String text;
    juce::String url;
};

class MarkdownParser::ImageElement : public Element
{
public:
    // The clickable cover of an animated picture: a grey veil with a play symbol. A press
    // registers it with the scrolling viewport around it; it does not animate the picture.
    class GifPlayer : public juce::Component, public ViewportWithScrollCallback::Listener
    {
    public:
        explicit GifPlayer (ImageElement& e) : parent (&e) {}

        ImageElement& getImageElement() const noexcept { return *parent; }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void scrolled (juce::Rectangle<int>) override {}

    private:
        // Not owned. The element holds this player in gifPlayer, so the element lives at least as
        // long as the player and the pointer stays valid.
        ImageElement* parent;
    };

    ImageElement (MarkdownParser& parent, int lineNumber, const juce::String& imageName, const juce::String& linkText);
    ~ImageElement() override;

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 30.0f; }
    juce::Component* createComponent (int maxWidth) override;
    // Adds the link without a condition, for animated and still pictures alike.
    void addImageLinks (juce::Array<MarkdownLink>& links) override { links.add (imageLink); }
    juce::String getTextToCopy() const override { return imageName; }
    juce::String generateHtml() const override;

    juce::String getImageName() const { return imageName; }
    const MarkdownLink& getImageLink() const noexcept { return imageLink; }
    bool isAnimated() const noexcept { return isGif; }

private:
    std::unique_ptr<GifPlayer> gifPlayer;
    bool isGif = false;
    juce::Image image;
    float lastImageWidth = -1.0f;
    juce::String imageName;
    MarkdownLink imageLink;
    bool fileNameEndsInGif = false;
    int linkIndex = 0;
};

// A forward declaration is enough for the unique_ptr members below, as long as the code that
// destroys the object sees the full type. This is why CodeBlock declares its destructor here and
// defines it elsewhere; an inline or defaulted one in this header would not compile.
class MarkdownCodeComponentBase;

class MarkdownParser::CodeBlock : public Element
{
public:
    CodeBlock (MarkdownParser& parent, int lineNumber, const juce::String& code, int language);
    ~CodeBlock() override;

    void draw (juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 30.0f; }
    juce::Component* createComponent (int maxWidth) override;
    void searchInContent (const juce::String& s) override;
    void addImageLinks (juce::Array<MarkdownLink>& links) override;
    juce::String getTextToCopy() const override { return code; }
    juce::String generateHtml() const override;

    juce::String getCode() const { return code; }
    int getLanguage() const noexcept { return language; }
    // Returns null while no component is held, so callers must check the result. The element keeps
    // ownership.
    MarkdownCodeComponentBase* getCodeComponent() const noexcept { return codeComponent.get(); }

    /** Shows the block as a picture of its floating-tile layout; set before the first layout. */
    void setUseSnapshot (bool shouldUseSnapshot) noexcept { useSnapshot = shouldUseSnapshot; }

private:
    // Being const, it cannot store what it builds in codeComponent; ownership passes to the caller
    // through the returned pointer.
    std::unique_ptr<MarkdownCodeComponentBase> makeComponent() const;

    bool useSnapshot = false;
    std::unique_ptr<MarkdownCodeComponentBase> codeComponent;
    juce::String code;
    int language = noLanguage;
};

class MarkdownParser::MarkdownTable : public Element
{
public:
    struct Cell
    {
        juce::AttributedString content;
        MarkdownTextLayout layout;
        MarkdownLink imageLink;
        int index = 0;
        juce::Rectangle<float> area;
        // Uses the same encoding as the table's width values, so it must be checked against
        // fixedWidthOffset before it is read as pixels or as a weight.
        int widthSpec = 0;
        juce::Image image;
        juce::Array<HyperLink> cellLinks;
    };

    struct Row
    {
        float inset = 8.0f;
        juce::Array<Cell> cells;
        int rowIndex = -1;
        // Negative until a layout has set it, so a row has no usable height before the table has
        // been measured.
        float height = -1.0f;
        int totalWeight = 0;
    };

    // Width values above this are fixed widths of (value - fixedWidthOffset) pixels; the others
    // are weights that share the table's width.
    static constexpr int fixedWidthOffset = 100000;

    MarkdownTable (MarkdownParser& parent, int lineNumber, const ParsedRow& header, const juce::Array<int>& widths,
                   const juce::Array<ParsedRow>& body);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 10.0f; }
    void addImageLinks (juce::Array<MarkdownLink>& links) override;
    juce::String getTextToCopy() const override { return "Table"; }
    juce::String generateHtml() const override;

    const Row& getHeaderRow() const noexcept { return headerRow; }
    const juce::Array<Row>& getRows() const noexcept { return rows; }
    // Returns the encoded values, fixed widths and weights mixed, so they cannot simply be added
    // up as pixels.
    const juce::Array<int>& getWidthValues() const noexcept { return widthValues; }

private:
    // Static, so it cannot reach the table's members and takes the column widths as an argument.
    // It serves rows before they are part of the table.
    static Row makeRow (const ParsedRow& cells, int rowIndex, const juce::Array<int>& widths);
    // y is passed by reference so that the vertical position can move on from one row to the next;
    // rows therefore have to be laid out from top to bottom.
    void layoutRow (Row& r, float width, float& y);
    void drawRow (juce::Graphics& g, Row& r, juce::Rectangle<float> rowArea, float textOffset);

    Row headerRow;
    juce::Array<Row> rows;
    juce::Array<int> widthValues;
    float lastTableWidth = -1.0f;
    float lastTableHeight = -1.0f;
    MarkdownStyleData style;
};

class MarkdownParser::ContentFooter : public Element
{
public:
    // Where the page stands in its documentation: computed from the parser's database.
    struct FooterLinks
    {
        MarkdownLink currentLink;
        MarkdownLink nextLink;
        juce::String nextTitle;
    };

    // "Edit on GitHub" at the left, "Next: " and the following page's title at the right, a
    // rule and the page's author and modification date below.
    class Content : public juce::Component, private juce::Button::Listener
    {
    public:
        class Factory : public PathFactory
        {
        public:
            juce::String getId() const override { return "FooterFactory"; }
            juce::Path createPath (const juce::String& name) const override;
        };

        struct ButtonLookAndFeel : public juce::LookAndFeel_V3
        {
            void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over,
                                       bool down) override;
            void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool over, bool down) override;

            // Starts at 0, which leaves no room for an icon, so it has to be set before the
            // buttons are painted.
            int iconSize = 0;
            juce::Colour textColour;
            juce::Font font;
            Factory icons;
            // A separate copy from Content::nextTitle. The drawing methods receive only the
            // button, so a changed title has to be written here as well.
            juce::String nextTitle;
        };

        Content (ContentFooter& footer, const FooterLinks& links);
        ~Content() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::TextButton& getNextButton() noexcept { return nextButton; }
        juce::TextButton& getEditButton() noexcept { return editButton; }
        const ButtonLookAndFeel& getButtonLookAndFeel() const noexcept { return buttonLookAndFeel; }

    private:
        // Both buttons can report here, and the pointer tells them apart.
        void buttonClicked (juce::Button* b) override;

        // Declared before the buttons so that it is destroyed after them.
        ButtonLookAndFeel buttonLookAndFeel;
        juce::TextButton nextButton{ "Next" };
        juce::TextButton editButton{ "Edit on GitHub" };
        juce::String nextTitle;
        // Not owned. The footer owns this component through its content member, so the footer
        // outlives it.
        ContentFooter* parent;
        MarkdownLink currentLink;
        MarkdownLink nextLink;
    };

    ContentFooter (MarkdownParser& parent, int lineNumber, const MarkdownHeader& header);
    ~ContentFooter() override;

    void draw (juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 30.0f; }
    juce::Component* createComponent (int maxWidth) override;
    juce::String getTextToCopy() const override { return metadata.getText(); }
    juce::String generateHtml() const override;

    // Returned by value: the result is a snapshot, and a later change in the database shows only
    // after another call.
    FooterLinks getFooterLinks() const;

    /** The height of one button row: twice the style font's height, in whole pixels. */
    int getRowUnit() const;

    // Null while no component is held; the footer keeps ownership.
    Content* getContent() const noexcept { return content.get(); }

private:
    std::unique_ptr<Content> content;
    juce::AttributedString metadata;
    juce::String author, modified;
};

} // namespace vezu
