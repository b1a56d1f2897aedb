// Values beside code lines while debugging: one component per value of the language manager,
// placed right of its column, with the value object's icon; the call-out wrapper around what a
// click shows.
#include "CodeEditorTestSupport.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::InplaceDebugValue;
using mcl::TextEditor;
using DebugValue = TextEditor::InplaceDebugValueComponent;

// The name returned here is the key for both checks on the second value: it has to resolve to a
// non-empty icon path and to appear among the component's ids.
struct ProfileObject : InplaceDebugValue::ValueObject
{
    juce::String getIconName() const override { return "profile"; }
};

// Hands out a list the test can edit later, which is how one editor is seen first with two values
// and then with none.
struct DebugValueLanguage : EditorBraceLanguage
{
    bool getInplaceDebugValues (InplaceDebugValue::List& list) const override
    {
        for (auto* v : values)
            list.add (v);

        // False for an empty list, so a language without values reports that it has none.
        return !values.isEmpty();
    }

    InplaceDebugValue::List values;
};

InplaceDebugValue::Ptr makeDebugValue (int line, int column, const juce::String& text, bool withObject)
{
    // The value is reference counted, so the list and a component built from it can both hold it.
    InplaceDebugValue::Ptr v (new InplaceDebugValue());
    v->line = line;
    v->column = column;
    v->text = text;

    if (withObject)
        v->valueObject = new ProfileObject();

    return v;
}

TEST (CodeEditorDebugValues, OneComponentPerValueRightOfItsColumnAndRebuiltWithTheFoldRanges)
{
    GridDocument g ("var a = 1;\nvar b = 2;\n{\n  c();\n}");
    TextEditor editor (g.doc);
    editor.setSize (400, 200);
    auto language = std::make_unique<DebugValueLanguage>();
    // Taken before the move below; the editor owns the language from then on, and the pointer is
    // good while the editor keeps it.
    auto* l = language.get();
    l->values.add (makeDebugValue (0, 9, "1.0", false));
    l->values.add (makeDebugValue (1, 9, "2.0", true));
    editor.setLanguageManager (std::move (language));

    ASSERT_EQ (editor.debugValueComponents.size(), 2);
    auto* plain = editor.debugValueComponents[0];
    auto* profiled = editor.debugValueComponents[1];
    EXPECT_EQ (plain->getParentComponent(), &editor);
    EXPECT_TRUE (plain->icon.isEmpty());
    EXPECT_FALSE (profiled->icon.isEmpty()) << "the value object's icon";
    EXPECT_TRUE (profiled->getIdList().contains ("profile"));

    // "var a = 1;" has ten characters, so column 9 is the semicolon and column 10 lies just past
    // the text, which is why the lookup passes afterLastCharacter.
    const auto box = g.doc.getCharacterBounds ({ 0, 10 }, mcl::TextDocument::afterLastCharacter)
                         .transformedBy (editor.getTransform());
    EXPECT_NEAR ((float) plain->getX(), box.getX(), 1.0f) << "one character right of the column";
    // "1.0" is three characters: three cells plus 20 pixels that do not depend on the text.
    EXPECT_NEAR ((float) plain->getWidth(), 3.0f * box.getWidth() + 20.0f, 1.0f);
    // Both texts are three characters long, so a difference in width can only come from the icon.
    EXPECT_GT (profiled->getWidth(), plain->getWidth()) << "room for the icon";

    // Zoomed, they follow the text.
    const auto width = plain->getWidth();
    editor.zoom (2.0f);
    // The tolerance is doubled as well, since the rounding of the first width to whole pixels is
    // multiplied by two.
    EXPECT_NEAR ((float) plain->getWidth(), 2.0f * (float) width, 2.0f);

    // Clearing the list tells the editor nothing; the components go when updateFoldRanges asks the
    // language again.
    l->values.clear();
    editor.updateFoldRanges();
    EXPECT_TRUE (editor.debugValueComponents.isEmpty());

    EXPECT_TRUE (DebugValue (editor, makeDebugValue (0, 0, "x", false)).createPath ("unknown").isEmpty());
}

TEST (CodeEditorDebugValues, TheWrapperKeepsItsContentWithAMarginAndFollowsItsSize)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize (10, 10);
    // The wrapper takes ownership, so a plain pointer is kept to inspect and resize the content.
    auto* c = content.get();
    DebugValue::WrapperComponent wrapper (std::move (content));
    // 10 pixels of content and a margin of 10 on either side make 30.
    EXPECT_EQ (wrapper.getWidth(), 30);
    EXPECT_EQ (wrapper.getHeight(), 30);
    wrapper.resized();
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (10, 10, 10, 10));

    wrapper.setTopLeftPosition (5, 7);
    // Only the content is resized; the wrapper has to follow by itself to 40 + 20 by 20 + 20 and
    // keep its position.
    c->setSize (40, 20);
    EXPECT_EQ (wrapper.getBounds(), juce::Rectangle<int> (5, 7, 60, 40));
}

} // namespace
} // namespace vezu::test
