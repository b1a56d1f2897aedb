// The labelled input elements: what they show for a state, what an edit stores and what their
// check says, radio groups and action triggers of buttons.

#include "dialogs/multipage/InputElements.h"

#include "dialogs/multipage/ActionDialog.h"
#include "ui/css/ComponentSelectors.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using multipage::factory::Button;
using multipage::factory::Choice;
using multipage::factory::CodeEditor;
using multipage::factory::LabelledComponent;
using multipage::factory::TextInput;

juce::String checkMessage (test::ActionDialog& d, const juce::String& id)
{
    auto* e = d.findById (id);
    EXPECT_NE (e, nullptr) << id;
    return e != nullptr ? e->check (d.state->globalState).getErrorMessage() : "no element";
}

TEST (MultipageTextInput, ShownValueStoredValueAndCheck)
{
    struct Case
    {
        const char* what;
        const char* description;
        const char* state;
        const char* shown;
        const char* typed;
        const char* stored; // JSON
        const char* message;
    };

    const Case cases[] = {
        { "required and empty", R"("Text": "Name", "Required": true)", "{}", "", "", "null", "Name must not be empty" },
        { "required without label", R"("Required": true)", "{}", "", "", "null", " must not be empty" },
        { "required and typed", R"("Text": "Name", "Required": true)", "{}", "", "Bob", R"("Bob")", "" },
        { "shows the stored text", R"("Text": "Name")", R"({ "v": "Alice" })", "Alice", "Alice2", R"("Alice2")", "" },
        { "array typed", R"("ParseArray": true)", "{}", "", "a, b,,c", R"(["a", "b", "", "c"])", "" },
        { "array shown", R"("ParseArray": true)", R"({ "v": ["x", "y"] })", "x, y", "", "[]", "" },
        { "numbers show as text", "", R"({ "v": 12 })", "12", "13", R"("13")", "" },
    };

    for (const auto& c : cases)
    {
        const auto separator = juce::String (c.description).isEmpty() ? "" : ", ";
        test::ActionDialog d (
            { juce::String (R"({ "Type": "TextInput", "ID": "v")") + separator + c.description + " }" }, c.state);
        auto* input = d.find<TextInput> ("v");
        ASSERT_NE (input, nullptr) << c.what;
        auto& editor = *input->getTextEditor();
        EXPECT_EQ (editor.getText(), juce::String (c.shown)) << c.what;

        editor.setText (c.typed, true);
        test::ActionDialog::pump();
        EXPECT_EQ (juce::JSON::toString (d.value ("v"), true),
                   juce::JSON::toString (juce::JSON::fromString (c.stored), true))
            << c.what;
        EXPECT_EQ (checkMessage (d, "v"), juce::String (c.message)) << c.what;
    }
}

TEST (MultipageTextInput, LabelNoLabelItemsAndMultiline)
{
    test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "a", "Text": "Animal", "Items": ["Cat", "dog", "scan"] },
                             { "Type": "TextInput", "ID": "b", "NoLabel": true, "Items": "{DYNAMIC}" },
                             { "Type": "TextInput", "ID": "c", "Multiline": true, "Height": 50 })" });

    auto* a = d.find<TextInput> ("a");
    auto* b = d.find<TextInput> ("b");
    auto* c = d.find<TextInput> ("c");
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);

    EXPECT_EQ (a->autocompleteItems, juce::StringArray ({ "Cat", "dog", "scan" }));
    EXPECT_FALSE (a->useDynamicAutocomplete);
    EXPECT_TRUE (b->useDynamicAutocomplete);
    EXPECT_TRUE (b->autocompleteItems.isEmpty());
    EXPECT_EQ (a->getAutocompleteKey(), "a");

    const auto hasText = [] (LabelledComponent* e)
    {
        for (auto* child : e->getChildren())
            if (auto* t = dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*> (child))
                return t->getText();
        return juce::String ("<none>");
    };

    EXPECT_EQ (hasText (a), "Animal");
    EXPECT_EQ (hasText (b), "<none>");

    const auto classes = simple_css::getClassSelectorsOfComponent (b->getTextEditor());
    EXPECT_NE (std::find (classes.begin(), classes.end(), simple_css::Selector (".no-label")), classes.end());

    EXPECT_TRUE (c->getTextEditor()->isMultiLine());
    EXPECT_EQ (c->getProperties()["inline-style"].toString(), "height:80px;");

    // The element's "Enabled" and "Code" are filled in.
    EXPECT_TRUE ((bool) a->getInfoObject()[multipage::PropertyIds::Enabled]);
    EXPECT_TRUE (a->getInfoObject().hasProperty (multipage::PropertyIds::Code));
}

TEST (MultipageTextInput, InitValueOnlyWhenTheStateHasNone)
{
    for (const auto& [state, expected] : { std::pair{ "{}", 5 }, std::pair{ R"({ "v": 7 })", 7 } })
    {
        test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "v", "UseInitValue": true, "InitValue": 5 })" }, state);
        EXPECT_EQ ((int) d.value ("v"), expected) << state;
    }
}

TEST (MultipageButton, SingleButtonsStoreTheirTickAndRequiredOnesMustBeTicked)
{
    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "agree", "Text": "Agree", "Required": true },
                             { "Type": "Button", "ID": "opt", "Text": "Optional" },
                             { "Type": "Button", "ID": "txt", "ButtonType": "Text", "Text": "Press" })" },
                          R"({ "opt": true })");

    auto* agree = d.find<Button> ("agree");
    auto* opt = d.find<Button> ("opt");
    auto* txt = d.find<Button> ("txt");
    ASSERT_TRUE (agree != nullptr && opt != nullptr && txt != nullptr);

    EXPECT_NE (dynamic_cast<juce::ToggleButton*> (&agree->getButton()), nullptr);
    EXPECT_NE (dynamic_cast<juce::TextButton*> (&txt->getButton()), nullptr);
    EXPECT_EQ (txt->getButton().getButtonText(), "Press");
    EXPECT_TRUE (opt->getButton().getToggleState());

    EXPECT_EQ (checkMessage (d, "agree"), "You need to tick this button");
    agree->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_TRUE ((bool) d.value ("agree"));
    EXPECT_EQ (checkMessage (d, "agree"), "");

    opt->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_FALSE ((bool) d.value ("opt"));
    EXPECT_EQ (checkMessage (d, "opt"), "");
}

TEST (MultipageButton, ButtonsWithOneIdFormARadioGroup)
{
    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "mode", "Text": "A", "Required": true },
                             { "Type": "Button", "ID": "mode", "Text": "B", "Required": true },
                             { "Type": "Button", "ID": "mode", "Text": "C", "Required": true })" });

    std::vector<Button*> buttons;
    multipage::Dialog::callRecursive (d.dialog.get(),
                                      [&] (multipage::PageBase* e)
                                      {
                                          if (auto* b = dynamic_cast<Button*> (e))
                                              buttons.push_back (b);
                                          return false;
                                      });

    ASSERT_EQ (buttons.size(), 3u);

    for (auto* b : buttons)
        EXPECT_EQ (b->getRadioGroup().size(), 3);

    EXPECT_EQ (buttons[0]->check (d.state->globalState).getErrorMessage(), "You need to select one option");

    buttons[1]->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_EQ ((int) d.value ("mode"), 1);
    EXPECT_FALSE (buttons[0]->getButton().getToggleState());
    EXPECT_TRUE (buttons[1]->getButton().getToggleState());

    buttons[2]->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_EQ ((int) d.value ("mode"), 2);
    EXPECT_FALSE (buttons[1]->getButton().getToggleState());

    for (auto* b : buttons)
        EXPECT_TRUE (b->check (d.state->globalState).wasOk());

    EXPECT_EQ ((int) d.value ("mode"), 2);
}

TEST (MultipageButton, TheStoredIndexSelectsTheRadioButton)
{
    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "mode", "Text": "A" },
                             { "Type": "Button", "ID": "mode", "Text": "B" })" },
                          R"({ "mode": 1 })");

    std::vector<Button*> buttons;
    multipage::Dialog::callRecursive (d.dialog.get(),
                                      [&] (multipage::PageBase* e)
                                      {
                                          if (auto* b = dynamic_cast<Button*> (e))
                                              buttons.push_back (b);
                                          return false;
                                      });

    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_FALSE (buttons[0]->getButton().getToggleState());
    EXPECT_TRUE (buttons[1]->getButton().getToggleState());
}

TEST (MultipageButton, ATriggerPerformsTheActionOfItsId)
{
    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "go", "Trigger": true, "Required": true },
                             { "Type": "JavascriptFunction", "ID": "go", "EventTrigger": "OnCall", "Code": "state.ran = (state.ran || 0) + 1;" })" });

    auto* b = d.find<Button> ("go");
    ASSERT_NE (b, nullptr);
    EXPECT_FALSE (b->getButton().getClickingTogglesState());
    EXPECT_TRUE (b->check (d.state->globalState).wasOk()); // a trigger has nothing to tick

    b->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_EQ ((int) d.value ("ran"), 1);
    EXPECT_TRUE ((bool) d.value ("go"));
}

TEST (MultipageChoice, ValueModes)
{
    struct Case
    {
        const char* mode;
        const char* state;
        const char* shown;
        int choose; // item index
        const char* stored;
    };

    const Case cases[] = {
        { "Text", R"({ "v": "Two" })", "Two", 2, R"("Three")" },
        { "Text", R"({ "v": "Other" })", "Other", 0, R"("One")" },
        { "Index", R"({ "v": 1 })", "Two", 0, "0" },
        { "Index", R"({ "v": 9 })", "", 2, "2" },
        { "ID", R"({ "v": 3 })", "Three", 1, "2" },
        { "ID", R"({ "v": 0 })", "", 0, "1" },
    };

    for (const auto& c : cases)
    {
        test::ActionDialog d (
            { juce::String (R"({ "Type": "Choice", "ID": "v", "Items": "One\nTwo\nThree", "ValueMode": ")") + c.mode +
              "\" }" },
            c.state);
        auto* choice = d.find<Choice> ("v");
        ASSERT_NE (choice, nullptr);
        auto& cb = choice->getEditor<SubmenuComboBox>();
        EXPECT_EQ (cb.getText(), juce::String (c.shown)) << c.mode << " " << c.state;

        cb.setSelectedItemIndex (c.choose, juce::sendNotificationSync);
        EXPECT_EQ (juce::JSON::toString (d.value ("v")), juce::String (c.stored)) << c.mode << " " << c.state;
        EXPECT_TRUE (choice->check (d.state->globalState).wasOk());
    }

    test::ActionDialog other ({ R"({ "Type": "Choice", "ID": "v", "Items": "One", "ValueMode": "Name" })" });
    auto* choice = other.find<Choice> ("v");
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->getValueMode(), -1);
    choice->getEditor<SubmenuComboBox>().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FALSE (other.hasValue ("v"));
}

TEST (MultipageCodeEditor, TheCheckStoresTheTextAndThePageCanBeLeft)
{
    test::ActionDialog d (
        { R"({ "Type": "CodeEditor", "ID": "code", "Syntax": "JSON" })", R"({ "Type": "TextInput", "ID": "next" })" },
        R"({ "code": "{ }" })");

    auto* editor = d.find<CodeEditor> ("code");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getEditorType().syntax, "JSON");
    EXPECT_EQ (editor->getEditorType().document.getAllContent(), "{ }");

    editor->getEditorType().document.replaceAllContent ("{ \"a\": 1 }");
    EXPECT_TRUE (d.dialog->navigate (true));
    EXPECT_EQ (d.value ("code").toString(), "{ \"a\": 1 }");
    EXPECT_EQ (d.currentPageIndex(), 1);
}

} // namespace
} // namespace vezu
