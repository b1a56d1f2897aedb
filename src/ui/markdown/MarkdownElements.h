// The elements a parse makes: text blocks, headlines, lists, comments, rulers and buttons, and
// the image, code, table and footer elements as far as the parser fills them.

#pragma once

#include "ui/markdown/MarkdownParser.h"
#include "ui/markdown/MarkdownTextLayout.h"

namespace vezu
{

namespace HtmlHelpers
{
juce::String wrapInTag (const juce::String& content, const juce::String& tag, const juce::String& attributes = {});
juce::String getSnippetHtml (const juce::AttributedString& s, int runIndex);
juce::String attributedStringToHtml (const juce::AttributedString& s, int& linkCounter);
} // namespace HtmlHelpers

class MarkdownParser::TextBlock : public Element
{
public:
    TextBlock (MarkdownParser& parent, int lineNumber, const juce::AttributedString& content);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 10.0f; }
    void searchInContent (const juce::String& s) override { searchInAttributedString (content, s); }
    juce::String getTextToCopy() const override { return content.getText(); }
    juce::String generateHtml() const override;

    const juce::AttributedString& getContent() const noexcept { return content; }

private:
    juce::AttributedString content;
    MarkdownTextLayout layout;
    float inset = 5.0f;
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
    float getTopMargin() const override { return topMargin; }
    void searchInContent (const juce::String& s) override { searchInAttributedString (content, s); }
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
    BulletPointList (MarkdownParser& parent, int lineNumber, const juce::Array<juce::AttributedString>& items,
                     const juce::Array<juce::Array<HyperLink>>& itemLinks);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 10.0f; }
    void searchInContent (const juce::String& s) override;
    juce::String getTextToCopy() const override;
    juce::String generateHtml() const override;
    virtual juce::String getListTag() const { return "ul"; }

    struct Row
    {
        juce::AttributedString content;
        MarkdownTextLayout layout;
        juce::Array<HyperLink> rowLinks;
    };

    const juce::Array<Row>& getRows() const noexcept { return rows; }

protected:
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
    float getHeightForWidth (float) override { return 22.0f; }
    float getTopMargin() const override { return 10.0f; }
    juce::String getTextToCopy() const override { return {}; }
};

class MarkdownParser::ActionButton : public Element, private juce::Button::Listener
{
public:
    ActionButton (MarkdownParser& parent, int lineNumber, const juce::String& text, const juce::String& url);
    ~ActionButton() override;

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

        MarkdownParser* parent;
    };

    void buttonClicked (juce::Button*) override;

    ButtonLookAndFeel buttonLookAndFeel;
    std::unique_ptr<juce::TextButton> button;
    juce::String text;
    juce::String url;
};

class MarkdownParser::ImageElement : public Element
{
public:
    ImageElement (MarkdownParser& parent, int lineNumber, const juce::String& imageName, const juce::String& linkText);

    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 30.0f; }
    void addImageLinks (juce::Array<MarkdownLink>& links) override { links.add (imageLink); }
    juce::String getTextToCopy() const override { return imageName; }

    juce::String getImageName() const { return imageName; }
    const MarkdownLink& getImageLink() const noexcept { return imageLink; }

private:
    juce::Image image;
    float lastImageWidth = -1.0f;
    juce::String imageName;
    MarkdownLink imageLink;
};

class MarkdownParser::CodeBlock : public Element
{
public:
    CodeBlock (MarkdownParser& parent, int lineNumber, const juce::String& code, int language);

    void draw (juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth (float width) override;
    float getTopMargin() const override { return 30.0f; }
    juce::String getTextToCopy() const override { return code; }

    juce::String getCode() const { return code; }
    int getLanguage() const noexcept { return language; }

private:
    bool useSnapshot = false;
    juce::String code;
    int language = noLanguage;
};

class MarkdownParser::MarkdownTable : public Element
{
public:
    struct Cell
    {
        juce::AttributedString content;
        MarkdownLink imageLink;
        int index = 0;
        juce::Rectangle<float> area;
        int widthSpec = 0;
        juce::Image image;
        juce::Array<HyperLink> cellLinks;
    };

    struct Row
    {
        float inset = 8.0f;
        juce::Array<Cell> cells;
        int rowIndex = -1;
        float height = -1.0f;
        int totalWeight = 0;
    };

    MarkdownTable (MarkdownParser& parent, int lineNumber, const ParsedRow& header, const juce::Array<int>& widths,
                   const juce::Array<ParsedRow>& body);

    void draw (juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth (float) override { return 0.0f; }
    float getTopMargin() const override { return 10.0f; }
    void addImageLinks (juce::Array<MarkdownLink>& links) override;
    juce::String getTextToCopy() const override { return "Table"; }

    const Row& getHeaderRow() const noexcept { return headerRow; }
    const juce::Array<Row>& getRows() const noexcept { return rows; }
    const juce::Array<int>& getWidthValues() const noexcept { return widthValues; }

private:
    static Row makeRow (const ParsedRow& cells, int rowIndex, const juce::Array<int>& widths);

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
    ContentFooter (MarkdownParser& parent, int lineNumber, const MarkdownHeader& header);

    void draw (juce::Graphics&, juce::Rectangle<float>) override {}
    float getHeightForWidth (float) override { return 0.0f; }
    float getTopMargin() const override { return 30.0f; }
    juce::String getTextToCopy() const override { return metadata.getText(); }

private:
    juce::AttributedString metadata;
};

} // namespace vezu
