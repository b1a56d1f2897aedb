// The language interface's defaults: line comments, XML fold labels and the brace ranges.

#include "CodeEditorTestSupport.h"

#include "support/MessageLoop.h"
#include "ui/codeeditor/LanguageManager.h"
#include "ui/codeeditor/Languages.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{
// Checks what a language inherits from mcl::LanguageManager, then what the concrete languages put
// in its place. BraceLanguage supplies a tokeniser and an id and leaves fold labels and token
// providers empty, so the comment and folding results seen through it come from the base class.
// The earlier tests put text into a document, hand that to a language and compare the text or the
// number of fold ranges that comes out. The last two derive their own Language from it and compare
// the tokenCollection pointers of several editors, where identity shows the sharing.
struct BraceLanguage : mcl::LanguageManager
{
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override
    {
        return std::make_unique<juce::CPlusPlusCodeTokeniser>();
    }

    juce::Identifier getLanguageId() const override { return "Test"; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (mcl::TokenCollection&) override {}
};

TEST (CodeEditorLanguage, LineCommentsAfterTheIndentation)
{
    struct Case
    {
        const char* line;
        // Caret column within the tested line. "    // word" is tried at 0 and at 9 with the same
        // answer, as the line decides and not the side of the slashes the caret is on.
        int column;
        bool commented;
    } cases[] = {
        { "    // word", 0, true },    { "    // word", 9, true }, { "//", 1, true },
        { "word // later", 2, false }, { "  / / x", 0, false },    { "", 0, false },
    };

    for (const auto& c : cases)
    {
        GridDocument g (juce::String ("first\n") + c.line + "\nlast");
        BraceLanguage language;
        EXPECT_EQ (language.isLineCommented (g.doc, mcl::Selection ({ 1, c.column })), c.commented) << c.line;
    }
}

TEST (CodeEditorLanguage, TogglingCommentsAddsAndRemovesTheSlashes)
{
    GridDocument g ("  a;\n  b;");
    BraceLanguage language;
    // One caret on each line, both right behind the two blanks of indentation.
    g.doc.setSelections ({ mcl::Selection ({ 0, 2 }), mcl::Selection ({ 1, 2 }) }, false);

    // The flag gives the direction: true inserts the slashes, false takes them out. They go behind
    // the indentation with no blank after them, so "  a;" becomes "  //a;".
    language.toggleLineComment (g.doc, true);
    EXPECT_EQ (g.code.getAllContent(), "  //a;\n  //b;");
    EXPECT_TRUE (language.isLineCommented (g.doc, g.doc.getSelection (1)));

    // The insertion changed the text around the carets, so they are put back to known places
    // before the removal.
    g.doc.setSelections ({ mcl::Selection ({ 0, 2 }), mcl::Selection ({ 1, 2 }) }, false);
    language.toggleLineComment (g.doc, false);
    EXPECT_EQ (g.code.getAllContent(), "  a;\n  b;");
}

TEST (CodeEditorLanguage, XmlFoldLabels)
{
    struct Case
    {
        const char* line;
        // Expected result. The rows show that attribute order does not decide: ID wins over an
        // earlier Type, name is used and not file, and FileName wins over ID. A tag without
        // attributes stays as it is.
        const char* label;
    } cases[] = {
        { "  <Processor Type=\"Gain\" ID=\"Main Gain\">", "<Processor (Main Gain)>" },
        { "<Item name=\"first\" file=\"a.wav\">", "<Item (first)>" },
        { "<Sample FileName=\"x.wav\" ID=\"s\"/>", "<Sample (x.wav)>" },
        { "<Empty>", "<Empty>" },
        { "</Item>", "</Item/>" }, // does not parse: kept as rewritten
    };

    for (const auto& c : cases)
    {
        juce::String text (c.line);
        // Rewrites the string in place, so text is both the input and the result.
        mcl::LanguageManager::getXmlTagLabel (text);
        EXPECT_EQ (text, c.label) << c.line;
    }
}

TEST (CodeEditorLanguage, DefaultRangesAreBraceRanges)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("#if {\nf() {\n}");
    BraceLanguage language;
    mcl::FoldState state;

    // "#" acts as "/": the "{" on line 0 opens a range that is never closed.
    state.setRanges (language.createFoldableLineRanges (doc));
    EXPECT_EQ (state.allRanges.size(), 0);

    language.skipHashLines = true;
    state.setRanges (language.createFoldableLineRanges (doc));
    EXPECT_EQ (state.allRanges.size(), 1);
    // The returned owner is a temporary that dies with this statement, so the raw pointer is
    // compared here and not kept.
    EXPECT_NE (dynamic_cast<juce::XmlTokeniser*> (mcl::LanguageManager::createXmlTokeniser().get()), nullptr);
}

TEST (CodeEditorLanguage, EachLanguageHasItsIdTokeniserFoldingAndLabels)
{
    juce::CodeDocument code;
    mcl::TextDocument doc (code);
    // The Faust language takes a reference to an editor. It is declared before the table so that
    // it outlives the languages in it.
    mcl::TextEditor editor (doc);

    const struct
    {
        std::shared_ptr<mcl::LanguageManager> language;
        const char* id;
        // False means that createCodeTokeniser returns null, as Markdown does here; callers have
        // to allow for that.
        bool hasTokeniser;
        const char* text;
        // In the XML text only <A> spans lines, while the self-closed <B/> adds no range. Markdown
        // gets a range for each of its two headings, with no closing mark needed.
        int numRanges;
        const char* line;
        const char* label;
    } cases[] = {
        { std::make_shared<mcl::XmlLanguageManager>(), "XML", true, "<A>\n<B/>\n</A>", 1, "<Item ID=\"x\">",
          "<Item (x)>" },
        { std::make_shared<mcl::MarkdownLanguageManager>(), "Markdown", false, "# One\ntext\n# Two\nmore", 2, "# One",
          "# One" },
        { std::make_shared<mcl::ZidiDoredoLanguageManager>(), "ZidiDoredo", true, "f() {\n}", 1, "f() {", "f() {" },
        { std::make_shared<mcl::CLikeLanguageManager> (mcl::LanguageIds::DIZA), "DIZA", true, "f() {\n}", 1, "f() {",
          "f() {" },
        { std::make_shared<mcl::CLikeLanguageManager> (mcl::LanguageIds::GLSL), "GLSL", true, "f() {\n}", 1, "f() {",
          "f() {" },
        { std::make_shared<mcl::FaustLanguageManager> (editor), "Faust", true, "f() {\n}", 1, "f() {", "f() {" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.language->getLanguageId(), juce::Identifier (c.id));
        EXPECT_EQ (c.language->createCodeTokeniser() != nullptr, c.hasTokeniser) << c.id;

        // A new document and fold state per case, so no range of the previous language is counted.
        juce::CodeDocument d;
        d.replaceAllContent (c.text);
        mcl::FoldState state;
        state.setRanges (c.language->createFoldableLineRanges (d));
        EXPECT_EQ (state.allRanges.size(), c.numRanges) << c.id;

        juce::String label (c.line);
        c.language->processFoldLabel (label);
        EXPECT_EQ (label, c.label) << c.id;
    }
}

TEST (CodeEditorLanguage, AFaustEditorGetsACollectionOfTheLibraryAndItsDocumentsWords)
{
    juce::CodeDocument code;
    code.replaceAllContent ("process = myOwnWord;");
    mcl::TextDocument doc (code);
    mcl::TextEditor editor (doc);
    editor.setLanguageManager (std::make_unique<mcl::FaustLanguageManager> (editor));

    ASSERT_NE (editor.tokenCollection, nullptr);
    EXPECT_EQ (editor.tokenCollection->getLanguage(), mcl::LanguageIds::Faust);
    EXPECT_EQ (editor.tokenCollection->getNumTokenProviders(), 2);
    EXPECT_TRUE (editor.prependPreviousToken);

    const auto has = [&] (const char* text)
    {
        // Kept in a local because begin and end must belong to the same copy. It is fetched again
        // on each call, so polling sees words that have arrived since.
        const auto tokens = editor.tokenCollection->copyTokens();
        return std::any_of (tokens.begin(), tokens.end(), [&] (auto* t) { return t->text == text; });
    };

    // Built in the background: the library's names and the document's words both arrive.
    EXPECT_TRUE (pumpUntil ([&] { return has ("aa.clip") && has ("myOwnWord"); }));
}

TEST (CodeEditorLanguage, ACollectionIsSharedByEveryEditorOfItsLanguageBelowTheRoot)
{
    // The id is a member, so one class can stand for Faust in two editors and for GLSL in a third.
    struct Language : BraceLanguage
    {
        explicit Language (const char* i) : id (i) {}
        juce::Identifier getLanguageId() const override { return id; }
        juce::Identifier id;
    };

    juce::CodeDocument code;
    mcl::TextDocument doc (code);
    juce::Component root, group;
    mcl::TextEditor a (doc), b (doc), other (doc);
    a.setLanguageManager (std::make_unique<Language> ("Faust"));
    b.setLanguageManager (std::make_unique<Language> ("Faust"));
    other.setLanguageManager (std::make_unique<Language> ("GLSL"));
    root.addChildComponent (a);
    root.addChildComponent (group);
    // One level deeper than the first editor: the walk from the root has to go into nested
    // components. None of them is made visible, so it cannot depend on that.
    group.addChildComponent (b);
    group.addChildComponent (other);

    mcl::TokenCollection::Ptr shared = new mcl::TokenCollection ("Faust", false);
    mcl::TextEditor::setTokenCollectionForAllEditors (root, "Faust", shared);

    EXPECT_EQ (a.tokenCollection, shared);
    EXPECT_EQ (b.tokenCollection, shared);
    // Still null: its id does not match, and this Language sets up no collection itself.
    EXPECT_EQ (other.tokenCollection, nullptr);
}

// Set up in a window, an editor takes the collection another editor of its language there has;
// the first brings its own, an editor of another language or outside the window keeps its own.
TEST (CodeEditorLanguage, AnEditorSetUpInAWindowSharesTheCollectionOfItsLanguage)
{
    struct Language : BraceLanguage
    {
        explicit Language (const char* i) : id (i) {}
        juce::Identifier getLanguageId() const override { return id; }

        // As the Faust language does: a collection of its own when the editor has none.
        void setupEditor (mcl::TokenCollection::Ptr& tokens) override
        {
            // Only an empty pointer is filled. Assigning regardless would throw away a collection
            // the editor had already been given.
            if (tokens == nullptr)
                tokens = new mcl::TokenCollection (id, false);
        }

        juce::Identifier id;
    };

    juce::CodeDocument code;
    mcl::TextDocument doc (code);
    juce::Component root, group;
    mcl::TextEditor first (doc), second (doc), other (doc), outside (doc);
    root.addChildComponent (first);
    root.addChildComponent (group);
    group.addChildComponent (second);
    group.addChildComponent (other);

    const struct
    {
        mcl::TextEditor& editor;
        const char* language;
        // Points to the editor and not to its collection, which does not exist yet when this table
        // is built. The order of the rows matters: first must be set up before second can share
        // with it.
        mcl::TextEditor* sharesWith; // null: a collection of its own
    } steps[] = {
        { first, "Faust", nullptr },
        { second, "Faust", &first },
        { other, "GLSL", nullptr },
        { outside, "Faust", nullptr },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.language);
        s.editor.setLanguageManager (std::make_unique<Language> (s.language));
        // Needed before the comparison below, where two null pointers would pass as a shared
        // collection.
        ASSERT_NE (s.editor.tokenCollection, nullptr);

        if (s.sharesWith != nullptr)
        {
            EXPECT_EQ (s.editor.tokenCollection, s.sharesWith->tokenCollection);
            continue;
        }

        // The new collection must differ from that of the other three editors. Those not set up
        // yet hold null, which differs as well; the last step compares outside with two Faust
        // editors that do have one.
        for (auto* e : { &first, &second, &other, &outside })
            EXPECT_TRUE (e == &s.editor || e->tokenCollection != s.editor.tokenCollection);
    }
}

} // namespace
} // namespace vezu::test
