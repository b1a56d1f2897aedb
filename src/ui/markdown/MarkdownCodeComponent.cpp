/*
 * Shows a document's code blocks on screen and turns them into HTML. The base component owns the
 * text, its tokeniser and a read-only editor, and hides long code behind an overlay with a button
 * until it is clicked; the snapshot variant draws a picture instead. Construction runs in steps:
 * document and tokeniser first, then initialiseEditor(), then createButtonAndOverlay(). After that
 * the preferred height and resized() both follow the collapsed state, which a click changes before
 * the renderer is asked for new heights.
 */
#include "ui/markdown/MarkdownCodeComponent.h"

#include "runtime/text/JSONReader.h"
#include "ui/codeeditor/JavascriptTokeniser.h"
#include "ui/css/LanguageManager.h"
#include "ui/look/CodeEditorColours.h"
#include "ui/markdown/MarkdownComponentLock.h"
#include "ui/markdown/MarkdownElements.h"
#include "ui/markdown/MarkdownRenderer.h"

namespace vezu
{
namespace
{
// The framework's line numbers end 2 px before the code; the gutter narrows to leave a gap of
// the code's background between them.
struct GappedCodeEditor : juce::CodeEditorComponent
{
    using juce::CodeEditorComponent::CodeEditorComponent;

    // Also the least width a child must exceed to be narrowed, so the new width stays above zero.
    static constexpr int numberGap = 6;

    void resized() override
    {
        // The base layout comes first because it sets the gutter's width afresh; otherwise each
        // resize would narrow it further. A gutter 38 px wide with the code at 40 becomes 34 wide,
        // which leaves 6.
        juce::CodeEditorComponent::resized();

        // The gutter: the child along the whole left edge that is no scroll bar; it ends 2 px
        // before the code.
        for (auto* c : getChildren())
            if (c->getX() == 0 && c->getY() == 0 && c->getHeight() == getHeight() && c->getWidth() > numberGap &&
                dynamic_cast<juce::ScrollBar*> (c) == nullptr)
                c->setSize (c->getWidth() + 2 - numberGap, c->getHeight());
    }
};
} // namespace

//==============================================================================
int MarkdownParser::SnippetTokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    // nextChar() consumes a character on every call, so the editor's token loop moves on even for
    // plain text. In "ab{cd" the "a" and "b" are each a token of type 0 and "{cd" is one of type
    // 1.
    if (source.nextChar() == '{')
    {
        while (!source.isEOF())
        {
            const auto c = source.peekNextChar();

            // The line break stays unread and becomes a type 0 token on the next call, so the
            // content colour ends with its line.
            if (c == '\n' || c == '\r')
                break;

            source.skip();
        }

        return 1;
    }

    return 0;
}

juce::CodeEditorComponent::ColourScheme MarkdownParser::SnippetTokeniser::getDefaultColourScheme()
{
    // The editor finds colours by position: entry 0 is for the 0 that readNextToken() returns,
    // entry 1 for the 1. Keep the order.
    juce::CodeEditorComponent::ColourScheme scheme;
    scheme.set ("normal", juce::Colour (0xffaaaaaa));
    scheme.set ("content", juce::Colour (0xff555555));
    return scheme;
}

//==============================================================================
std::unique_ptr<juce::CodeTokeniser> MarkdownCodeHelpers::createTokeniser (int syntaxType)
{
    switch (syntaxType)
    {
    case MarkdownParser::cpp:
        return std::make_unique<juce::CPlusPlusCodeTokeniser>();
    case MarkdownParser::xml:
        return std::make_unique<juce::XmlTokeniser>();
    case MarkdownParser::snippet:
        return std::make_unique<MarkdownParser::SnippetTokeniser>();
    case MarkdownParser::css:
        return std::make_unique<simple_css::LanguageManager::Tokeniser>();
    case MarkdownParser::javascript:
    case MarkdownParser::javascriptEditable:
    case MarkdownParser::javascriptSnippetEditable:
    case MarkdownParser::floatingTile:
    case MarkdownParser::scriptContent:
        return std::make_unique<JavascriptTokeniser>();
    default:
        // A null tokeniser is allowed: the editor then shows the text without syntax colours.
        return {};
    }
}

juce::String MarkdownCodeHelpers::getFloatingTileImageURL (const juce::String& json)
{
    // {"Type": "Keyboard"} gives "/images/floating-tile_Keyboard.png". An object without "Type"
    // leaves that part of the name empty.
    return "/images/floating-tile_" + JSONReader::parse (json).getProperty ("Type", {}).toString() + ".png";
}

// A floating tile uses only the image path, other types only the code. The ampersand is escaped
// first: "a<b" becomes "a&lt;b", whereas escaping it last would give "a&amp;lt;b".
juce::String MarkdownCodeHelpers::codeToHtml (int syntaxType, const juce::String& code, const juce::String& imagePath)
{
    if (syntaxType == MarkdownParser::floatingTile)
        return HtmlHelpers::wrapInTag (HtmlHelpers::wrapInTag ({}, "img", "src=\"" + imagePath + "\""), "p");

    // Types not named below, snippets among them, keep the JavaScript class.
    const char* languageClass = "language-javascript";

    if (syntaxType == MarkdownParser::xml)
        languageClass = "language-xml";
    else if (syntaxType == MarkdownParser::css)
        languageClass = "language-css";
    else if (syntaxType == MarkdownParser::cpp)
        languageClass = "language-clike";

    // Code is text: a "<" or "&" in it would otherwise open tags and entities in the page.
    const auto escaped = code.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");

    juce::String html;
    html << "<pre><code class=\"" << languageClass << " line-numbers\">" << escaped << "</code></pre>\n";
    return html;
}

//==============================================================================
juce::Path MarkdownCodeComponentBase::Factory::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId ("copy");
    juce::Path p;

    if (key == "copy")
    {
        // Two overlapping sheets.
        p.addRoundedRectangle (0.0f, 0.0f, 60.0f, 75.0f, 6.0f);
        p.addRoundedRectangle (10.0f, 10.0f, 40.0f, 55.0f, 3.0f);
        p.addRoundedRectangle (30.0f, 25.0f, 60.0f, 75.0f, 6.0f);
        // With the even-odd rule, areas covered twice stay empty. The point (20, 20) lies in the
        // first two rectangles and is a hole, while (5, 5) lies in the first alone and is filled.
        p.setUsingNonZeroWinding (false);
    }

    return p;
}

//==============================================================================
MarkdownCodeComponentBase::MarkdownCodeComponentBase (int type, const juce::String& code, float size, MarkdownParser* p)
    : syntaxType (type), fontSize (size), document (std::make_unique<juce::CodeDocument>()),
      tokeniser (MarkdownCodeHelpers::createTokeniser (type)), parent (p)
{
    // The editor is still null at this point, which is why the size and layout methods check for
    // it.
    document->replaceAllContent (code);
}

MarkdownCodeComponentBase::~MarkdownCodeComponentBase()
{
    {
        // The editor goes first: it refers to the document and the tokeniser.
        const ScopedMarkdownComponentLock lock;
        editor.reset();
    }

    // The button refers to the look and feel without owning it, so it is detached before it goes.
    if (expandButton != nullptr)
        expandButton->setLookAndFeel (nullptr);

    expandButton.reset();
    tokeniser.reset();
    document.reset();
}

void MarkdownCodeComponentBase::initialiseEditor()
{
    const ScopedMarkdownComponentLock lock;

    editor = std::make_unique<GappedCodeEditor> (*document, tokeniser.get());

    if (syntaxType == MarkdownParser::cpp)
    {
        // The C++ tokeniser's token numbers index this scheme, so the entries must stay in the
        // order of its token types; the names don't decide the match.
        juce::CodeEditorComponent::ColourScheme scheme;

        // clang-format off
        static const std::pair<const char*, juce::uint32> cppColours[] = {
            { "Error", 0xffbb3333 }, { "Comment", 0xff77cc77 }, { "Keyword", 0xffbbbbff },
            { "Operator", 0xffcccccc }, { "Identifier", 0xffddddff }, { "Integer", 0xffddaadd },
            { "Float", 0xffeeaa00 }, { "String", 0xffddaaaa }, { "Bracket", 0xffffffff },
            { "Punctuation", 0xffcccccc }, { "Preprocessor Text", 0xffcc7777 },
        };
        // clang-format on

        for (const auto& c : cppColours)
            scheme.set (c.first, juce::Colour (c.second));

        editor->setColourScheme (scheme);
        editor->repaint();
    }

    applyDarkCodeEditorColours (*editor);

    // Scroll bars look their colours up on themselves, not on the editor that holds them.
    for (auto* child : editor->getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child))
            bar->setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x3dffffff));

    // Consolas where the system has it; elsewhere the documents' own monospace face: a missing
    // face falls back to a proportional one, and the code's columns would no longer line up.
    static const auto hasConsolas = juce::Font::findAllTypefaceNames().contains ("Consolas");
    // The font list is searched once and the answer kept, so a font installed while the program
    // runs goes unnoticed.
    editor->setFont (hasConsolas ? juce::Font ("Consolas", "Regular", fontSize) : MarkdownFonts::getCode (fontSize));
    editor->setReadOnly (true);
}

// The order of adding sets the stacking: editor at the bottom, overlay above it, button on top. On
// a repeated call the old button is detached from the look and feel before it is replaced.
void MarkdownCodeComponentBase::createButtonAndOverlay()
{
    if (editor != nullptr)
        addAndMakeVisible (*editor);

    addAndMakeVisible (overlay);

    if (expandButton != nullptr)
        expandButton->setLookAndFeel (nullptr);

    expandButton = std::make_unique<juce::TextButton> ("Expand this code");
    addAndMakeVisible (*expandButton);
    expandButton->setLookAndFeel (&buttonLookAndFeel);
    expandButton->addListener (this);
}

juce::String MarkdownCodeComponentBase::getHtml() const
{
    return MarkdownCodeHelpers::codeToHtml (syntaxType, document->getAllContent());
}

bool MarkdownCodeComponentBase::isCollapsed() const
{
    // A block of exactly maxOpenLines lines still counts as open.
    return !expanded && document->getNumLines() > maxOpenLines;
}

int MarkdownCodeComponentBase::getPreferredHeight()
{
    const auto lineHeight = editor != nullptr ? editor->getLineHeight() : 0;
    // Open blocks get two spare lines. At 20 px a line, 10 lines take 240 px when open and 40 px
    // when collapsed; without an editor the height is 0.
    return isCollapsed() ? 2 * lineHeight : lineHeight * (document->getNumLines() + 2);
}

int MarkdownCodeComponentBase::getGutterWidth() const
{
    if (editor == nullptr)
        return 0;

    // The left edge of the first character is where the code starts, so the overlay placed from
    // here leaves the line numbers uncovered.
    return editor->getCharacterBounds (juce::CodeDocument::Position (*document, 0)).getX();
}

void MarkdownCodeComponentBase::resized()
{
    if (editor == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();
    const auto collapsed = isCollapsed();

    editor->setBounds (0, 0, w, h);
    // Back to the top, so that a collapsed block shows its first lines.
    editor->scrollToLine (0);

    overlay.setVisible (collapsed);

    if (expandButton != nullptr)
        expandButton->setVisible (collapsed);

    if (!collapsed)
        return;

    // Limited to the component's width, so the overlay's width can't go negative: with w = 30 and
    // a gutter of 42 it becomes 0.
    const auto g = juce::jmin (w, getGutterWidth());
    const auto lineHeight = editor->getLineHeight();
    overlay.setBounds (g, 0, w - g, h);

    // Centred over the code, not the whole component: w = 600, g = 40, h = 40 and a line height of
    // 20 put the button at x = 255, y = 10.
    if (expandButton != nullptr)
        expandButton->setBounds (g + (w - g - 130) / 2, (h - lineHeight) / 2, 130, lineHeight);
}

void MarkdownCodeComponentBase::buttonClicked (juce::Button* b)
{
    if (b != expandButton.get())
        return;

    // Set before updateHeight(), so that a height computed from there is the open one. When the
    // parent is no renderer, only the flag changes.
    expanded = true;

    if (auto* r = dynamic_cast<MarkdownRenderer*> (parent))
        r->updateHeight();
}

//==============================================================================
SnapshotMarkdownCodeComponent::SnapshotMarkdownCodeComponent (int type, const juce::String& code, MarkdownParser* p)
    : MarkdownCodeComponentBase (type, code, p != nullptr ? p->getStyleData().fontSize : 18.0f, p)
{
    initialiseEditor();
    createButtonAndOverlay();

    // The URL carries just the tile's type, so two tiles of one type with different settings share
    // it; the code goes along as post data to tell them apart.
    if (type == MarkdownParser::floatingTile)
        snapshotLink =
            MarkdownLink (juce::File(), MarkdownCodeHelpers::getFloatingTileImageURL (code)).withPostData (code);
}

void SnapshotMarkdownCodeComponent::paint (juce::Graphics& g)
{
    // Nothing is loaded while painting: the picture appears only once getPreferredHeight() has
    // fetched it.
    if (snapshot.isValid() && !g.getClipBounds().isEmpty())
        g.drawImageAt (snapshot, 0, 0);
}

// The base version is not called, so the overlay and button get no bounds from it.
void SnapshotMarkdownCodeComponent::resized()
{
    // The picture takes the place of the code.
    if (editor != nullptr)
        editor->setVisible (false);
}

void SnapshotMarkdownCodeComponent::addImageLinks (juce::Array<MarkdownLink>& links)
{
    if (syntaxType == MarkdownParser::floatingTile)
        links.add (snapshotLink);
}

juce::String SnapshotMarkdownCodeComponent::getHtml() const
{
    // The code is left empty because a floating tile's HTML needs only the image path.
    return MarkdownCodeHelpers::codeToHtml (syntaxType, {}, snapshotLink.toString (MarkdownLink::HtmlPath));
}

int SnapshotMarkdownCodeComponent::getPreferredHeight()
{
    // Fetched on the first request for a height and then kept; while no picture arrives, each
    // further call asks again.
    if (syntaxType == MarkdownParser::floatingTile && snapshot.isNull() && parent != nullptr)
        snapshot = parent->getImage (snapshotLink, 800.0f);

    // At least 50 px: a picture 30 px high gives 50, one of 420 gives 420, and a missing one 50.
    return snapshot.isValid() ? juce::jmax (snapshot.getHeight(), 50) : 50;
}

} // namespace vezu
