// The labelled input elements: what they show for a state, what an edit stores and what their
// check says, radio groups and action triggers of buttons.

#include "dialogs/multipage/Asset.h"
#include "dialogs/multipage/InputElements.h"
#include "dialogs/multipage/ListElements.h"

#include "dialogs/multipage/ActionDialog.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/StyleSheetLookAndFeel.h"

#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vezu
{
namespace
{

using multipage::factory::Button;
using multipage::factory::Choice;
using multipage::factory::CodeEditor;
using multipage::factory::ColourChooser;
using multipage::factory::FileSelector;
using multipage::factory::LabelledComponent;
using multipage::factory::TextInput;

// Runs the element's check against the dialog's current state and returns its error text, empty
// when it passes. The check may also store a value, so callers read the state afterwards. For an
// unknown ID it returns a text no row expects, so the comparison fails without a null pointer
// being used.
juce::String checkMessage (test::ActionDialog& d, const juce::String& id)
{
    auto* e = d.findById (id);
    EXPECT_NE (e, nullptr) << id;
    return e != nullptr ? e->check (d.state->globalState).getErrorMessage() : "no element";
}

// Each row goes through a full round: the state is shown in the editor, a text is typed, the
// stored value is compared, and finally the check's message.
TEST (MultipageTextInput, ShownValueStoredValueAndCheck)
{
    struct Case
    {
        const char* what;
        const char* description;
        const char* state;
        const char* shown;
        const char* typed;
        // Parsed before the comparison; "null" is what a value that was not stored prints as.
        const char* stored; // JSON
        const char* message;
    };

    // Without a label the message starts with a blank, since the label is simply put in front.
    // With "ParseArray" the text is split at commas and trimmed, but empty entries stay: "a, b,,c"
    // gives four items, the third one empty. Clearing such a field stores an empty array. A number
    // is shown as text and comes back as text: 12 in the state, then "13" in quotes.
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
        // Leaves out the comma when a row has no further properties, as a trailing one would not
        // be valid JSON.
        const auto separator = juce::String (c.description).isEmpty() ? "" : ", ";
        test::ActionDialog d (
            { juce::String (R"({ "Type": "TextInput", "ID": "v")") + separator + c.description + " }" }, c.state);
        auto* input = d.find<TextInput> ("v");
        ASSERT_NE (input, nullptr) << c.what;
        auto& editor = *input->getTextEditor();
        EXPECT_EQ (editor.getText(), juce::String (c.shown)) << c.what;

        // Asks for a change message. The editor posts it and does not call its listeners at once,
        // so the value reaches the state only after the pump that follows.
        editor.setText (c.typed, true);
        test::ActionDialog::pump();
        // Compares printed JSON and not the var values, because a juce::var holding "13" equals
        // one holding 13, and the type is part of what is tested.
        EXPECT_EQ (juce::JSON::toString (d.value ("v"), true),
                   juce::JSON::toString (juce::JSON::fromString (c.stored), true))
            << c.what;
        EXPECT_EQ (checkMessage (d, "v"), juce::String (c.message)) << c.what;
    }
}

// The state holds a reference, "${notes}", and not the text. The file is changed after the asset
// has been created, so text kept from that moment would show up as "first".
TEST (MultipageTextInput, AnAssetReferenceShowsTheAssetFilesCurrentText)
{
    test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "v" })" }, R"({ "v": "${notes}" })");
    const auto file = d.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("first"));
    auto* asset = d.state->assets.add (new multipage::Asset (file.getFullPathName(), multipage::Asset::Text));
    // This ID is what ties the asset to the "${notes}" in the state.
    asset->id = "notes";
    ASSERT_TRUE (file.replaceWithText ("edited since"));

    // The asset was added after the dialog had been built, so the page has to be refreshed before
    // the reference can be resolved. The input is looked up after this, to get the element of the
    // refreshed page.
    d.dialog->refreshCurrentPage();
    auto* input = d.find<TextInput> ("v");
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getTextEditor()->getText(), "edited since") << "the asset is read again";
}

// One page with three inputs: a labelled one with fixed completions, one without label whose
// completions are dynamic, and a multi-line one with a height.
TEST (MultipageTextInput, LabelNoLabelItemsAndMultiline)
{
    test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "a", "Text": "Animal", "Items": ["Cat", "dog", "scan"] },
                             { "Type": "TextInput", "ID": "b", "NoLabel": true, "Items": "{DYNAMIC}" },
                             { "Type": "TextInput", "ID": "c", "Multiline": true, "Height": 50 })" });

    auto* a = d.find<TextInput> ("a");
    auto* b = d.find<TextInput> ("b");
    auto* c = d.find<TextInput> ("c");
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);

    // "{DYNAMIC}" is a marker and no completion: it sets the flag and leaves the item list empty,
    // while an array of names does the reverse.
    EXPECT_EQ (a->autocompleteItems, juce::StringArray ({ "Cat", "dog", "scan" }));
    EXPECT_FALSE (a->useDynamicAutocomplete);
    EXPECT_TRUE (b->useDynamicAutocomplete);
    EXPECT_TRUE (b->autocompleteItems.isEmpty());
    EXPECT_EQ (a->getAutocompleteId(), "a");

    const auto hasText = [] (LabelledComponent* e)
    {
        for (auto* child : e->getChildren())
            if (auto* t = dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*> (child))
                return t->getText();
        return juce::String ("<none>");
    };

    EXPECT_EQ (hasText (a), "Animal");
    EXPECT_EQ (hasText (b), "<none>");

    // The class lets style sheets treat a field without a label differently, so it must be on the
    // editor itself.
    const auto classes = simple_css::getClassSelectorsOfComponent (b->getTextEditor());
    EXPECT_NE (std::find (classes.begin(), classes.end(), simple_css::Selector (".no-label")), classes.end());

    EXPECT_TRUE (c->getTextEditor()->isMultiLine());
    // The requested height of 50 is not taken over as it stands; the inline style ends up with
    // 80px.
    EXPECT_EQ (c->getProperties()["inline-style"].toString(), "height:80px;");

    // The element's "Enabled" and "Code" are filled in.
    EXPECT_TRUE ((bool) a->getInfoObject()[multipage::DialogPropertyIds::Enabled]);
    // The description did not mention "Code", yet the property exists once the element has been
    // built.
    EXPECT_TRUE (a->getInfoObject().hasProperty (multipage::DialogPropertyIds::Code));
}

// Looks at the colours set on the editor itself and at the text it shows while empty, without any
// picture being drawn.
TEST (MultipageTextInput, TheEditorStartsWithTheEnginesTextEditorColours)
{
    test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "v", "EmptyText": "type here" })" });
    auto* input = d.find<TextInput> ("v");
    ASSERT_NE (input, nullptr);

    auto* e = input->getTextEditor();
    EXPECT_EQ (e->findColour (juce::TextEditor::textColourId), juce::Colours::black);
    EXPECT_EQ (e->findColour (juce::TextEditor::outlineColourId), juce::Colours::black.withAlpha (0.8f));
    EXPECT_EQ (e->findColour (juce::TextEditor::backgroundColourId), juce::Colours::white.withAlpha (0.45f));
    EXPECT_EQ (e->getTextToShowWhenEmpty(), "type here");
}

// Types an unfinished last entry, opens the completion list and applies the preselected item, then
// checks that the result went to the state.
TEST (MultipageTextInput, AChosenCompletionIsStored)
{
    test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "pets", "Text": "Pets", "Items": "Cat\ndog\nscan" })" });
    auto* input = d.find<TextInput> ("pets");
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->numRowsToShow, 4);

    input->getTextEditor()->setText ("ab, C", true);
    // Only the part after the last comma is matched. "C" is found in "Cat" and "scan", anywhere in
    // the word and in either case, but not in "dog".
    input->showAutocomplete ("ab, C");
    ASSERT_NE (input->getAutocomplete(), nullptr);
    EXPECT_EQ (input->getAutocomplete()->getShownItems(), juce::StringArray ({ "Cat", "scan" }));

    // Replaces just that last part, so "ab, C" becomes "ab, Cat" and the earlier entry is kept.
    // Applying also closes the list, as the last check shows.
    input->getAutocomplete()->applySelectedItem();
    test::ActionDialog::pump();
    EXPECT_EQ (d.value ("pets").toString(), "ab, Cat");
    EXPECT_EQ (input->getAutocomplete(), nullptr);
}

// The pause is counted from the last change: a tick that comes before it (the toolkit's timer
// can fire early) waits out the rest and reports nothing yet.
TEST (MultipageTextInput, ATickBeforeThePauseAfterTheLastChangeReportsNoChange)
{
    // The second row makes an earlier change 300 ms before the last one, to show that the waiting
    // starts again with each change.
    const struct
    {
        const char* what;
        int msBeforeTheLastChange; // an earlier change this long before the last, or 0
    } cases[] = { { "one change", 0 }, { "a second change within the pause", 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The script counts its own runs, so both a report that comes too soon and a doubled one
        // show up in "changes".
        test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "v", "CallOnTyping": true,
                                     "Code": "state.changes = state.changes + 1;" })" },
                              R"({ "changes": 0 })");
        auto* input = d.find<TextInput> ("v");
        ASSERT_NE (input, nullptr);
        auto& editor = *input->getTextEditor();

        // The first change starts the timer and the pump lets part of the pause go by. If the
        // pause were counted from here, the report would come some 300 ms too early and miss the
        // lower bound below.
        if (c.msBeforeTheLastChange > 0)
        {
            input->textEditorTextChanged (editor);
            test::ActionDialog::pump (c.msBeforeTheLastChange);
        }

        // Set without a message, then reported by a direct call, so that the moment of the last
        // change is known and does not depend on the message loop.
        editor.setText ("a", false);
        input->textEditorTextChanged (editor);
        const auto changed = juce::Time::getMillisecondCounterHiRes();
        // Called by hand right after the change, which stands for the earliest tick possible.
        input->timerCallback(); // an early tick
        EXPECT_EQ ((int) d.value ("changes"), 0) << "reported before the pause";
        EXPECT_TRUE (input->isTimerRunning()) << "the rest of the pause is waited out";

        // Waits for the real timer, with a limit of 3000 ms so that a report that does not come
        // fails the test and does not hang it.
        ASSERT_TRUE (test::pumpUntil ([&] { return (int) d.value ("changes") > 0; }, 3000));
        // Only a lower bound is checked. A busy machine may deliver the tick late, but it must not
        // come before the pause has passed.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - changed, 390.0);
        // Two changes in quick succession lead to one report, after which the text is in the
        // state.
        EXPECT_EQ ((int) d.value ("changes"), 1);
        EXPECT_EQ (d.value ("v").toString(), "a");
    }
}

// "UseInitValue" fills a gap only: an empty state receives 5, while a stored 7 stays as it is.
TEST (MultipageTextInput, InitValueOnlyWhenTheStateHasNone)
{
    for (const auto& [state, expected] : { std::pair{ "{}", 5 }, std::pair{ R"({ "v": 7 })", 7 } })
    {
        test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "v", "UseInitValue": true, "InitValue": 5 })" }, state);
        EXPECT_EQ ((int) d.value ("v"), expected) << state;
    }
}

// Covers the button that is alone with its ID: it stores a bool. Buttons that share an ID store an
// index and are tested next.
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

    // Without "ButtonType" a toggle button is made, and "Text" gives a push button that carries
    // the text itself.
    EXPECT_NE (dynamic_cast<juce::ToggleButton*> (&agree->getButton()), nullptr);
    EXPECT_NE (dynamic_cast<juce::TextButton*> (&txt->getButton()), nullptr);
    EXPECT_EQ (txt->getButton().getButtonText(), "Press");
    EXPECT_TRUE (opt->getButton().getToggleState());

    // Nothing has been stored for this button yet, and that counts as not ticked.
    EXPECT_EQ (checkMessage (d, "agree"), "You need to tick this button");
    // triggerClick() posts the click, so the state changes only once messages have been pumped.
    // The same holds for the other clicks in these tests.
    agree->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_TRUE ((bool) d.value ("agree"));
    EXPECT_EQ (checkMessage (d, "agree"), "");

    // This button started ticked from the state, so the click clears it. Since it is not required,
    // its check passes all the same.
    opt->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_FALSE ((bool) d.value ("opt"));
    EXPECT_EQ (checkMessage (d, "opt"), "");
}

// Sharing an ID is all it takes to form a group; the value under that ID is the index of the
// chosen button.
TEST (MultipageButton, ButtonsWithOneIdFormARadioGroup)
{
    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "mode", "Text": "A", "Required": true },
                             { "Type": "Button", "ID": "mode", "Text": "B", "Required": true },
                             { "Type": "Button", "ID": "mode", "Text": "C", "Required": true })" });

    const auto buttons = d.all<Button>();

    ASSERT_EQ (buttons.size(), 3u);

    // Each member knows the whole group, itself included, so any of them can clear the others or
    // judge whether one is chosen.
    for (auto* b : buttons)
        EXPECT_EQ (b->getRadioGroup().size(), 3);

    // With a group the message speaks of options, unlike the message of a single required button.
    EXPECT_EQ (buttons[0]->check (d.state->globalState).getErrorMessage(), "You need to select one option");

    buttons[1]->getButton().triggerClick();
    test::ActionDialog::pump();
    // The index counts from 0 in the order of the page, so button B stores 1.
    EXPECT_EQ ((int) d.value ("mode"), 1);
    EXPECT_FALSE (buttons[0]->getButton().getToggleState());
    EXPECT_TRUE (buttons[1]->getButton().getToggleState());

    buttons[2]->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_EQ ((int) d.value ("mode"), 2);
    EXPECT_FALSE (buttons[1]->getButton().getToggleState());

    // All three are required, and one choice satisfies them all, also the two that are not ticked.
    for (auto* b : buttons)
        EXPECT_TRUE (b->check (d.state->globalState).wasOk());

    // Read once more after the checks, because a check may write to the state: no unticked member
    // may replace the chosen index.
    EXPECT_EQ ((int) d.value ("mode"), 2);
}

// The reverse direction: an index already in the state ticks the matching button when the page is
// built, and leaves the other one off.
TEST (MultipageButton, TheStoredIndexSelectsTheRadioButton)
{
    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "mode", "Text": "A" },
                             { "Type": "Button", "ID": "mode", "Text": "B" })" },
                          R"({ "mode": 1 })");

    const auto buttons = d.all<Button>();

    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_FALSE (buttons[0]->getButton().getToggleState());
    EXPECT_TRUE (buttons[1]->getButton().getToggleState());
}

// The button and the action have the same ID, which is the only link between them.
TEST (MultipageButton, ATriggerPerformsTheActionOfItsId)
{
    // The script adds to its counter, so an action performed twice for one click would give 2.
    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "go", "Trigger": true, "Required": true },
                             { "Type": "JavascriptFunction", "ID": "go", "EventTrigger": "OnCall", "Code": "state.ran = (state.ran || 0) + 1;" })" });

    auto* b = d.find<Button> ("go");
    ASSERT_NE (b, nullptr);
    // A trigger works as a push button and does not stay down, yet the click still stores true
    // under its ID.
    EXPECT_FALSE (b->getButton().getClickingTogglesState());
    EXPECT_TRUE (b->check (d.state->globalState).wasOk()); // a trigger has nothing to tick

    b->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_EQ ((int) d.value ("ran"), 1);
    EXPECT_TRUE ((bool) d.value ("go"));
}

// First tests the icon factory alone with three icon texts, then a radio group of icon buttons in
// a dialog.
TEST (MultipageButton, IconButtonsDrawTheirEncodedPathOrTheDefault)
{
    // Much taller than wide, so that its bounds are easy to tell from those of the default icon.
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 30.0f);
    juce::MemoryOutputStream out;
    square.writePathToStream (out);
    // JUCE's own text form of a memory block, which differs from standard base64. Text from an
    // ordinary base64 encoder would not decode to the same bytes.
    const auto encoded = out.getMemoryBlock().toBase64Encoding();

    const std::pair<juce::String, bool> cases[] = { { encoded, true }, { "not a path", false }, { "", false } };

    for (const auto& [icon, decodes] : cases)
    {
        auto description = juce::JSON::parse (R"({ "Type": "Button", "ID": "i", "ButtonType": "Icon" })");
        description.getDynamicObject()->setProperty ("Icon", icon);
        const Button::IconFactory factory (nullptr, description);
        const auto p = factory.createPath ("anything");
        EXPECT_FALSE (p.isEmpty()) << icon;
        // The bounds tell which path was drawn: equal ones mean that the text was decoded, other
        // ones that the default was used. An undecodable or empty text must still give a path that
        // can be seen, hence the check before this one.
        EXPECT_EQ (p.getBounds() == square.getBounds(), decodes) << icon;
    }

    test::ActionDialog d ({ R"({ "Type": "Button", "ID": "mode", "ButtonType": "Icon" },
                             { "Type": "Button", "ID": "mode", "ButtonType": "Icon" })" },
                          R"({ "mode": 0 })");

    const auto buttons = d.all<Button>();

    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_NE (dynamic_cast<VezuShapeButton*> (&buttons[0]->getButton()), nullptr);
    EXPECT_TRUE (buttons[0]->getButton().getToggleState());
    buttons[1]->getButton().triggerClick();
    test::ActionDialog::pump();
    EXPECT_EQ ((int) d.value ("mode"), 1);
    EXPECT_FALSE (buttons[0]->getButton().getToggleState());
    EXPECT_TRUE (buttons[1]->getButton().getToggleState());
}

// "ValueMode" decides what the state holds for a chosen item: its text, its index or its ID.
TEST (MultipageChoice, ValueModes)
{
    struct Case
    {
        const char* mode;
        const char* state;
        const char* shown;
        // Counts from 0 in every mode, whatever the state holds.
        int choose; // item index
        const char* stored;
    };

    // For the second item, "Index" stores 1 and "ID" stores 2, since IDs start at 1. An ID of 0 or
    // an index of 9 matches no item and shows nothing. In "Text" mode a stored text that is not in
    // the list is still shown, as with "Other".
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

        // The synchronous notice makes the new value arrive in the state before the next line, so
        // no pumping is needed.
        cb.setSelectedItemIndex (c.choose, juce::sendNotificationSync);
        // Printed as JSON so that a text, which has quotes, cannot pass for a number.
        EXPECT_EQ (juce::JSON::toString (d.value ("v")), juce::String (c.stored)) << c.mode << " " << c.state;
        EXPECT_TRUE (choice->check (d.state->globalState).wasOk());
    }

    test::ActionDialog other ({ R"({ "Type": "Choice", "ID": "v", "Items": "One", "ValueMode": "Name" })" });
    auto* choice = other.find<Choice> ("v");
    ASSERT_NE (choice, nullptr);
    // An unknown mode gives -1, and choosing an item then stores nothing at all.
    EXPECT_EQ (choice->getValueMode(), -1);
    choice->getEditor<SubmenuComboBox>().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FALSE (other.hasValue ("v"));
}

// The editor does not need to report each keystroke: the text goes to the state when the page is
// checked, which happens on the way to the next page.
TEST (MultipageCodeEditor, TheCheckStoresTheTextAndThePageCanBeLeft)
{
    // Two separate strings in the list make two pages, so there is a page to move on to.
    test::ActionDialog d (
        { R"({ "Type": "CodeEditor", "ID": "code", "Syntax": "JSON" })", R"({ "Type": "TextInput", "ID": "next" })" },
        R"({ "code": "{ }" })");

    auto* editor = d.find<CodeEditor> ("code");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getEditorType().syntax, "JSON");
    EXPECT_EQ (editor->getEditorType().document.getAllContent(), "{ }");

    editor->getEditorType().document.replaceAllContent ("{ \"a\": 1 }");
    // Moving forward runs the check of the current page. The text just put into the document is
    // thereby stored, and the move succeeds only if the check passes.
    EXPECT_TRUE (d.dialog->navigate (true));
    EXPECT_EQ (d.value ("code").toString(), "{ \"a\": 1 }");
    EXPECT_EQ (d.currentPageIndex(), 1);
}

// Types a path, runs the check and looks at what was stored: for this element the check itself
// turns the text into a value.
TEST (MultipageFileSelector, TypedPathsChecksAndStoredPaths)
{
    struct Case
    {
        const char* what;
        const char* description;
        const char* typed; // "$dir" is the scratch folder
        const char* stored;
        const char* message;
    };

    // A file to open has to exist, a file to save need not. A missing folder is created by the
    // check, with its parents. Relative paths are not resolved, "C:\" is no absolute path on the
    // platform these tests run on, and "/" is refused although it is a directory. In each refused
    // row nothing is stored.
    const Case cases[] = {
        { "required, nothing typed", R"("Required": true)", "", "", "You need to select a file" },
        { "required folder, nothing typed", R"("Required": true, "Directory": true)", "", "",
          "You need to select a directory" },
        { "optional, nothing typed", "", "", "", "" },
        { "an existing file", R"("Required": true)", "$dir/existing.txt", "$dir/existing.txt", "" },
        { "a missing file", R"("Required": true)", "$dir/missing.txt", "", "You need to select a file" },
        { "a missing save file is stored", R"("Required": true, "SaveFile": true)", "$dir/out.txt", "$dir/out.txt",
          "" },
        { "a missing folder is created", R"("Directory": true)", "$dir/new/sub", "$dir/new/sub", "" },
        { "relative paths count for nothing", R"("Required": true, "SaveFile": true)", "out.txt", "",
          "You need to select a file" },
        { "a drive letter is no absolute path here", R"("Required": true, "SaveFile": true)", "C:\\out.txt", "",
          "You need to select a file" },
        { "the root is no file", R"("Required": true, "Directory": true)", "/", "", "You need to select a directory" },
    };

    for (const auto& c : cases)
    {
        const auto separator = juce::String (c.description).isEmpty() ? "" : ", ";
        test::ActionDialog d (
            { juce::String (R"({ "Type": "FileSelector", "ID": "f")") + separator + c.description + " }" }, "{}",
            test::ActionDialog::defaultProperties(),
            [] (const juce::File& dir) { dir.getChildFile ("existing.txt").replaceWithText ("x"); });

        const auto expand = [&] (const char* t)
        { return juce::String (t).replace ("$dir", d.folder.getFullPathName()); };
        auto* fs = d.find<FileSelector> ("f");
        ASSERT_NE (fs, nullptr) << c.what;

        // Without a notice, so that nothing but the check that follows can have read the text.
        fs->getSelector().getTextEditor().setText (expand (c.typed), false);
        EXPECT_EQ (checkMessage (d, "f"), juce::String (c.message)) << c.what;
        EXPECT_EQ (d.value ("f").toString(), expand (c.stored)) << c.what;

        // Looks on the disk and not only in the state: for the row with "$dir/new/sub" the folder
        // must really have been made.
        if (juce::String (c.description).contains ("Directory") && juce::String (c.stored).isNotEmpty())
        {
            EXPECT_TRUE (juce::File (expand (c.stored)).isDirectory()) << c.what;
        }
    }
}

// A path longer than its field shows in full, focused or not.
TEST (MultipageFileSelector, ALongPathShowsInFull)
{
    const juce::String path ("/tmp/a/folder/with/a/long/name/that/goes/on/and/on/for/ever/cabinets/cab.wav");
    test::ActionDialog d ({ R"({ "Type": "FileSelector", "ID": "f", "Text": "Impulse" })" },
                          R"({ "f": ")" + path + R"(" })");
    d.dialog->setSize (420, 300);
    // Keyboard focus needs a component that is on the desktop and visible, and the pumping lets
    // the window and its layout settle before the field is measured.
    d.dialog->addToDesktop (0);
    d.dialog->setVisible (true);
    ASSERT_TRUE (test::pumpPosted());
    test::ActionDialog::pump (100);

    auto* fs = d.find<FileSelector> ("f");
    ASSERT_NE (fs, nullptr);
    auto& selector = fs->getSelector();
    auto& field = selector.getTextEditor();
    // This and the next line check the test's own premise: the field has a usable width, and the
    // path is wider than it. If the layout or the font changed, the rest would prove nothing.
    ASSERT_GT (field.getWidth(), 100);
    ASSERT_GT (field.getFont().getStringWidthFloat (path), (float) field.getWidth()) << "the path is too long";
    EXPECT_EQ (field.getText(), path);
    // The check must also leave the path alone, so the selector's file is compared after it.
    EXPECT_TRUE (fs->checkGlobalState ({}).wasOk());
    EXPECT_EQ (selector.getCurrentFile(), juce::File (path));

    // Focus starts editing, a point at which a shortened text might be put in place of the path.
    field.grabKeyboardFocus();
    EXPECT_EQ (field.getText(), path);
}

// A listener counts the notices while different texts are typed. The state's "/tmp/start" is set
// from the beginning and serves as the value that refused texts must leave in place.
TEST (MultipageFileSelector, ReturnSetsAbsolutePathsAndNotifiesOncePerFile)
{
    test::ActionDialog d ({ R"({ "Type": "FileSelector", "ID": "f", "Text": "Target" })" }, R"({ "f": "/tmp/start" })");
    auto* fs = d.find<FileSelector> ("f");
    ASSERT_NE (fs, nullptr);
    auto& selector = fs->getSelector();
    EXPECT_EQ (selector.getName(), "Target");
    EXPECT_EQ (selector.getCurrentFile(), juce::File ("/tmp/start"));
    EXPECT_EQ (selector.getTextEditor().getText(), "/tmp/start");

    int notifications = 0;
    // Points at the counter in the test, which is declared first and so outlives it. It is weakly
    // referenceable for the broadcaster's list of listeners.
    struct Counter
    {
        explicit Counter (int& c) : count (&c) {}
        int* count;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Counter)
    } counter (notifications);
    selector.fileBroadcaster.addListener (
        &counter, [] (Counter& c, juce::File) { ++*c.count; }, false);

    // The notice goes out at a tick of the shared updater: wait for the count a return should
    // reach, then for two more ticks, by which any extra notice would have come.
    const auto typeAndReturn = [&] (const juce::String& text, int expected)
    {
        selector.getTextEditor().setText (text, false);
        selector.applyTypedPath();
        EXPECT_TRUE (test::pumpUntil ([&] { return notifications >= expected; })) << text;
        EXPECT_TRUE (test::pumpSharedTicks()) << text;
    };

    // The text is taken as typed: blanks make neither a path from the root nor an empty field.
    for (const auto* text : { "relative/path", " /tmp/other", "  " })
    {
        // None of the three is an absolute path. " /tmp/other" fails because of its leading blank,
        // and the two blanks do not count as clearing the field.
        typeAndReturn (text, 0);
        EXPECT_EQ (selector.getCurrentFile(), juce::File ("/tmp/start")) << text;
        EXPECT_EQ (notifications, 0) << text;
    }

    typeAndReturn ("/tmp/other", 1);
    EXPECT_EQ (d.value ("f").toString(), "/tmp/other");
    EXPECT_EQ (notifications, 1);

    // The count expected here is the same as before: letters in another case do not make a new
    // file.
    typeAndReturn ("/TMP/OTHER", 1); // the same file in other letters
    EXPECT_EQ (notifications, 1);

    // An empty text, unlike blanks, clears the selector, and that is a change of file which is
    // reported.
    typeAndReturn ("", 2);
    EXPECT_EQ (selector.getCurrentFile(), juce::File());
    EXPECT_EQ (notifications, 2);
}

TEST (MultipageFileSelector, UpAndDownPassToTheParentWhileThePathIsOneLine)
{
    test::ActionDialog d ({ R"({ "Type": "FileSelector", "ID": "f", "Text": "Target" })" }, R"({ "f": "/tmp/start" })");
    auto* fs = d.find<FileSelector> ("f");
    ASSERT_NE (fs, nullptr);
    auto& field = fs->getSelector().getTextEditor();

    // "consumed" is what keyPressed returns. With false, JUCE offers the key to the parent
    // component next, which is how the arrow keys get past the field.
    struct Case
    {
        int key;
        bool multiLine, consumed;
    };

    // Left is consumed even in one line, as it moves the caret there. Up and down have a use in
    // the field only once it has several lines.
    for (const auto& c : { Case{ juce::KeyPress::upKey, false, false }, Case{ juce::KeyPress::downKey, false, false },
                           Case{ juce::KeyPress::leftKey, false, true }, Case{ juce::KeyPress::upKey, true, true },
                           Case{ juce::KeyPress::downKey, true, true } })
    {
        field.setMultiLine (c.multiLine);
        EXPECT_EQ (field.keyPressed (juce::KeyPress (c.key)), c.consumed) << c.key << " multi-line " << c.multiLine;
    }
}

TEST (MultipageColourChooser, ShowsTheStoredColourAndStoresChanges)
{
    // 4278190335 is 0xFF0000FF, opaque blue: the state holds a colour as its ARGB number.
    test::ActionDialog d ({ R"({ "Type": "ColourChooser", "ID": "c", "Text": "Colour" })" }, R"({ "c": 4278190335 })");
    auto* cc = d.find<ColourChooser> ("c");
    ASSERT_NE (cc, nullptr);
    EXPECT_EQ (cc->getSelector().getCurrentColour(), juce::Colour (0xFF0000FF));

    cc->getSelector().setCurrentColour (juce::Colour (0x80FF0000), juce::sendNotificationSync);
    // 0x80FF0000 is 2164195328, more than a signed 32-bit int can hold. It has to stay a positive
    // 64-bit number, or a colour with a high alpha would come back negative.
    EXPECT_EQ ((juce::int64) d.value ("c"), (juce::int64) 0x80FF0000);
    EXPECT_TRUE (d.value ("c").isInt64() || d.value ("c").isInt());
    EXPECT_TRUE (cc->check (d.state->globalState).wasOk());
}

// Compares a whole page with a stored picture, to catch changes of layout or drawing that checks
// of single values miss.
TEST (MultipageInputPictures, APageWithEveryInput)
{
    test::ActionDialog d (
        { R"({ "Type": "TextInput", "ID": "name", "Text": "Name", "Help": "Your name" },
             { "Type": "TextInput", "ID": "tags", "NoLabel": true, "EmptyText": "Tags, comma separated" },
             { "Type": "Choice", "ID": "amp", "Text": "Amp", "Items": "Clean\nCrunch\nLead" },
             { "Type": "Button", "ID": "agree", "Text": "Agree" },
             { "Type": "Button", "ID": "apply", "ButtonType": "Text", "Text": "Apply", "Trigger": true },
             { "Type": "FileSelector", "ID": "ir", "Text": "Impulse" },
             { "Type": "ColourChooser", "ID": "colour", "Text": "Colour" },
             { "Type": "CodeEditor", "ID": "code", "Text": "Code" })" },
        R"({ "name": "Orvallis", "amp": "Crunch", "agree": true, "ir": "/tmp/cab.wav", "colour": 4278233855 })");

    d.dialog->setSize (800, 900);
    // Lays the page out once more at its final size, so the picture does not depend on messages
    // still waiting.
    d.dialog->resized();
    const auto image = d.dialog->createComponentSnapshot (d.dialog->getLocalBounds(), true, 1.0f);
    test::expectMatchesReference (image, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage"), "every-input",
                                  0.01, 24, 1);
}

// A form in both looks: a label wider than the others, a placeholder, a choice and a toggle.
struct ContrastForm
{
    explicit ContrastForm (const char* sheet)
        : d ({ R"({ "Type": "TextInput", "ID": "name", "Text": "Your name", "Help": "Shown in the title" },
               { "Type": "TextInput", "ID": "tags", "NoLabel": true, "EmptyText": "Tags, comma separated" },
               { "Type": "Choice", "ID": "amp", "Text": "Amp", "Items": "Clean\nCrunch\nLead" },
               { "Type": "Button", "ID": "agree", "Text": "Agree" })" },
             R"({ "name": "Orvallis", "amp": "Crunch" })")
    {
        // The style sheet is set on a dialog that has been built already. The refresh makes the
        // elements take up the new style, and the size comes last so that the layout uses it.
        d.dialog->setStyleSheetCollection (d.state->loadStyleSheet (sheet, {}));
        d.dialog->refreshCurrentPage();
        d.dialog->setSize (700, 600);
        d.dialog->resized();
    }

    // Converts a component's area to the dialog's coordinates, which are also those of a picture
    // taken of the whole dialog at scale 1.
    juce::Rectangle<int> boundsOf (juce::Component& c) const { return d.dialog->getLocalArea (&c, c.getLocalBounds()); }

    test::ActionDialog d;
};

// The relative luminance of WCAG: each channel is made linear first, with the straight part of the
// sRGB curve for dark values, and then weighted. The weights add up to 1, so black gives 0 and
// white 1. Alpha is ignored.
double wcagLuminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v)
    {
        const auto x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

// The order of the colours does not matter. Equal colours give 1, and black on white gives 1.05 /
// 0.05, which is 21, the largest possible value.
double wcagContrast (juce::Colour a, juce::Colour b)
{
    const auto la = wcagLuminance (a), lb = wcagLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The contrast of a text as drawn: its area's commonest colour is the background, and its
// glyphs' stems, the pixels farthest from it, are the text's full colour.
double drawnTextContrast (const juce::Image& image, juce::Rectangle<int> area)
{
    // Counts each exact colour in the area. The area must not be empty and must lie within the
    // picture: with no counted pixel there would be no commonest colour to read below.
    std::map<juce::uint32, int> counts;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    const auto background = juce::Colour (
        std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
    // The ratio of a colour to itself. An area with nothing drawn in it returns this value, which
    // is why a threshold slightly above 1 is enough to show that there is a text.
    double best = 1.0;

    // Takes the largest ratio, since the smoothed edges of the glyphs lie between the two colours
    // and would make the text seem weaker than it is.
    for (const auto& [argb, n] : counts)
        best = juce::jmax (best, wcagContrast (juce::Colour (argb), background));

    return best;
}

// Labels, typed text and buttons read at 4.5:1 or more against what lies behind them, in both
// looks; a placeholder is the editor's text colour at half alpha.
TEST (MultipageInputPictures, TextReachesTheReadingContrastInBothLooks)
{
    for (const auto* sheet : { "Dark", "Bright" })
    {
        SCOPED_TRACE (sheet);
        // A new form for each look, so that nothing of the first style sheet is left when the
        // second one is tested.
        ContrastForm f (sheet);
        auto& d = f.d;
        const auto image = d.dialog->createComponentSnapshot (d.dialog->getLocalBounds(), false, 1.0f);

        auto* name = d.find<TextInput> ("name");
        auto* tags = d.find<TextInput> ("tags");
        ASSERT_TRUE (name != nullptr && tags != nullptr);
        // If there were text in the field, no placeholder would be in use and the last check would
        // say nothing about it.
        ASSERT_TRUE (tags->getTextEditor()->isEmpty()) << "the placeholder shows";

        const struct
        {
            const char* what;
            juce::Component* c;
        } texts[] = {
            { "a label", name->getLabelDisplay() },
            { "a typed text", name->getEditorComponent() },
            { "a button", &d.dialog->getCancelButton() },
        };

        for (const auto& t : texts)
        {
            ASSERT_NE (t.c, nullptr) << t.what;
            EXPECT_GE (drawnTextContrast (image, f.boundsOf (*t.c)), 4.5) << t.what;
        }

        auto& editor = *tags->getTextEditor();
        // The property holds the ARGB value as a number. Going through a 64-bit integer keeps
        // colours whose alpha is 128 or more, which do not fit into a signed 32-bit int.
        const auto placeholder = juce::Colour (
            (juce::uint32) (
                juce::int64) editor.getProperties()[simple_css::StyleSheetLookAndFeel::placeholderColourProperty]);
        // 0x80 is 128 of 255, about one half. The cast picks the overload that takes a byte; the
        // other one takes a fraction from 0 to 1.
        EXPECT_EQ (placeholder, editor.findColour (juce::TextEditor::textColourId).withAlpha ((juce::uint8) 0x80));
    }
}

// Every kind of element's text, drawn shown and after the message loop, is drawn in both looks,
// and reads at 4.5:1 where the looks' colours give it: markdown, labels, fields, a toggle, a text
// button, a file path, a table's header and cells, tags, a fold bar, the step count, the footer.
TEST (MultipageInputPictures, EveryElementKindReadsInBothLooks)
{
    for (const auto* sheet : { "Dark", "Bright" })
    {
        SCOPED_TRACE (sheet);
        // "Lead" is in the stored tags and "Clean" is not, which gives one chosen and one plain
        // tag to measure.
        test::ActionDialog d ({ R"x({ "Type": "MarkdownText", "ID": "plain", "Text": "Plain words" },
                 { "Type": "MarkdownText", "ID": "code", "Text": "`inline_code`" },
                 { "Type": "MarkdownText", "ID": "link", "Text": "[a link](/somewhere)" },
                 { "Type": "TextInput", "ID": "name", "Text": "Name" },
                 { "Type": "Choice", "ID": "amp", "Text": "Amp", "Items": "Clean\nCrunch" },
                 { "Type": "Button", "ID": "agree", "Text": "Agree" },
                 { "Type": "Button", "ID": "apply", "ButtonType": "Text", "Text": "Apply" },
                 { "Type": "FileSelector", "ID": "ir", "Text": "Impulse" },
                 { "Type": "Table", "ID": "t", "Columns": "name:Cabinet\nname:Speaker", "Items": "Open back|2x12" },
                 { "Type": "TagList", "ID": "tags", "Items": "Clean\nLead" },
                 { "Type": "List", "Text": "Options", "Foldable": true, "Children": [] })x" },
                              R"({ "name": "Orvallis", "amp": "Crunch", "ir": "/tmp/cab.wav", "tags": ["Lead"] })");
        d.dialog->setStyleSheetCollection (d.state->loadStyleSheet (sheet, {}));
        d.dialog->refreshCurrentPage();
        d.dialog->setSize (700, 900);
        d.dialog->addToDesktop (0);
        d.dialog->setVisible (true);
        // The picture must be taken after these waits; until then parts of the page may not have
        // their final size or content.
        ASSERT_TRUE (test::pumpPosted());
        test::ActionDialog::pump (100);
        const auto image = d.dialog->createComponentSnapshot (d.dialog->getLocalBounds(), false, 1.0f);
        const auto boundsOf = [&] (juce::Component& c) { return d.dialog->getLocalArea (&c, c.getLocalBounds()); };

        auto* table = d.find<multipage::factory::Table> ("t");
        auto* tags = d.find<multipage::factory::TagList> ("tags");
        ASSERT_TRUE (table != nullptr && tags != nullptr);
        auto& list = table->getListBox();
        // Relative to the list box, so it goes through the same conversion to dialog coordinates
        // as the other areas.
        const auto firstRow = d.dialog->getLocalArea (&list, list.getRowPosition (0, true));

        std::vector<std::pair<std::string, juce::Rectangle<int>>> texts = {
            { "markdown text", boundsOf (*d.findById ("plain")) },
            { "inline code", boundsOf (*d.findById ("code")) },
            { "a link", boundsOf (*d.findById ("link")) },
            { "a label", boundsOf (*d.find<LabelledComponent> ("name")->getLabelDisplay()) },
            { "a typed text", boundsOf (*d.find<LabelledComponent> ("name")->getEditorComponent()) },
            { "a choice", boundsOf (*d.find<LabelledComponent> ("amp")->getEditorComponent()) },
            { "a toggle's label", boundsOf (*d.find<LabelledComponent> ("agree")->getLabelDisplay()) },
            { "a text button", boundsOf (*d.find<LabelledComponent> ("apply")->getEditorComponent()) },
            { "a file path", boundsOf (d.find<FileSelector> ("ir")->getSelector().getTextEditor()) },
            { "a table header", boundsOf (list.getHeader()) },
            { "a table cell", firstRow },
            { "a tag", boundsOf (*tags->getButtons()[0]) },
            { "a chosen tag", boundsOf (*tags->getButtons()[1]) },
            { "the step count", boundsOf (d.dialog->getTotalProgressBar()) },
            { "a footer button", boundsOf (d.dialog->getCancelButton()) },
        };

        // These take the looks' own colours, which make no promise of contrast: drawn is enough.
        const std::set<std::string> ownColours{ "inline code", "a link", "a tag", "the step count" };

        for (const auto& [what, area] : texts)
        {
            // An empty area would mean that the element was not laid out, and drawnTextContrast
            // needs at least one pixel to count.
            ASSERT_FALSE (area.isEmpty()) << what;
            // Cut to the picture, because an element may reach beyond the visible dialog and
            // pixels are read one by one.
            EXPECT_GE (drawnTextContrast (image, area.getIntersection (image.getBounds())),
                       ownColours.count (what) > 0 ? 1.2 : 4.5)
                << what;
        }

        // Takes the window away before the next look opens its own.
        d.dialog->removeFromDesktop();
    }
}

// The leftmost column in the area that holds a pixel of the text (apart from the commonest colour).
int firstTextColumn (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    const auto background = juce::Colour (
        std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);

    // Columns are the outer loop, so the first hit is the leftmost one. The limit of 1.2 passes
    // over pixels that hardly differ from the background.
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (wcagContrast (image.getPixelAt (x, y), background) > 1.2)
                return x - area.getX();

    return -1;
}

// A placeholder starts where typed text starts.
TEST (MultipageInputPictures, APlaceholderStartsWhereTypedTextStarts)
{
    for (const auto* sheet : { "Dark", "Bright" })
    {
        SCOPED_TRACE (sheet);
        // The same word stands in one field as typed text and in the other as placeholder. Both
        // therefore begin with the same glyph, and a difference in the first column can only come
        // from the position.
        test::ActionDialog d ({ R"({ "Type": "TextInput", "ID": "typed", "NoLabel": true, "EmptyText": "Hint" },
                                   { "Type": "TextInput", "ID": "empty", "NoLabel": true, "EmptyText": "Hint" })" },
                              R"({ "typed": "Hint" })");
        d.dialog->setStyleSheetCollection (d.state->loadStyleSheet (sheet, {}));
        d.dialog->refreshCurrentPage();
        d.dialog->setSize (700, 400);
        d.dialog->resized();
        const auto image = d.dialog->createComponentSnapshot (d.dialog->getLocalBounds(), false, 1.0f);
        const auto fieldOf = [&] (const char* id)
        {
            auto* e = d.find<TextInput> (id)->getEditorComponent();
            // Three pixels are cut off on each side, as a field's border also differs from the
            // background and would be taken for the start of the text.
            return d.dialog->getLocalArea (e, e->getLocalBounds()).reduced (3);
        };

        const auto typed = firstTextColumn (image, fieldOf ("typed"));
        const auto hint = firstTextColumn (image, fieldOf ("empty"));
        // Both results are tested for -1 first: two fields without any text would otherwise agree
        // perfectly.
        ASSERT_GE (typed, 0);
        ASSERT_GE (hint, 0) << "the placeholder is drawn";
        // Two pixels of play allow for the smoothing of glyph edges, which depends on the text's
        // colour and strength.
        EXPECT_NEAR (hint, typed, 2) << "the placeholder is aligned with typed text";
    }
}

// Each label is a text item of its own row, as wide as its text (at least 70 px): its field
// starts after it, so a longer label moves its field right; a label-less input spans the row.
TEST (MultipageInputPictures, EachLabelTakesTheWidthOfItsText)
{
    for (const auto* sheet : { "Dark", "Bright" })
    {
        SCOPED_TRACE (sheet);
        ContrastForm f (sheet);
        auto* name = f.d.find<LabelledComponent> ("name");
        auto* amp = f.d.find<LabelledComponent> ("amp");
        auto* tags = f.d.find<LabelledComponent> ("tags");
        ASSERT_TRUE (name && amp && tags);

        // For both labelled rows the label keeps the least width, and the field begins at or after
        // the label's right edge.
        for (auto* e : { name, amp })
        {
            const auto label = f.boundsOf (*e->getLabelDisplay());
            EXPECT_GE (label.getWidth(), 70) << e->getLabel();
            EXPECT_GE (f.boundsOf (*e->getEditorComponent()).getX(), label.getRight()) << e->getLabel();
        }

        // "Amp" needs less than the least width and gets exactly 70, while "Your name" needs more,
        // so the field of that row has to start further to the right.
        EXPECT_EQ (f.boundsOf (*amp->getLabelDisplay()).getWidth(), 70) << "a short label takes the least width";
        EXPECT_GT (f.boundsOf (*name->getLabelDisplay()).getWidth(), 70) << "a longer one its text";
        EXPECT_GT (f.boundsOf (*name->getEditorComponent()).getX(), f.boundsOf (*amp->getEditorComponent()).getX());
        // The input without a label begins where the labels of the other rows begin, so no gap is
        // left in place of the missing one.
        EXPECT_EQ (f.boundsOf (*tags->getEditorComponent()).getX(), f.boundsOf (*amp->getLabelDisplay()).getX());
    }
}

// The bright style: dark text on its light grey, inputs with a visible box, help icons beside them.
TEST (MultipageInputPictures, TheBrightStyleIsReadable)
{
    test::ActionDialog d ({ R"({ "Type": "MarkdownText", "Text": "Set the **amp** up." },
             { "Type": "TextInput", "ID": "name", "Text": "Your name", "Help": "Shown in the title" },
             { "Type": "TextInput", "ID": "tags", "NoLabel": true, "EmptyText": "Tags, comma separated" },
             { "Type": "Choice", "ID": "amp", "Text": "Amp", "Items": "Clean\nCrunch\nLead" },
             { "Type": "Button", "ID": "agree", "Text": "Agree" },
             { "Type": "CodeEditor", "ID": "code", "Text": "Code" })" },
                          R"({ "name": "Orvallis", "amp": "Crunch", "code": "var x = 1;" })");

    // The order matters as in the form above: first the style, then the refresh that applies it to
    // the elements, then the size.
    d.dialog->setStyleSheetCollection (d.state->loadStyleSheet ("Bright", {}));
    d.dialog->refreshCurrentPage();
    d.dialog->setSize (700, 600);
    d.dialog->resized();
    const auto image = d.dialog->createComponentSnapshot (d.dialog->getLocalBounds(), true, 1.0f);
    // Compared with its own reference picture and with the same limits as the page of all inputs.
    test::expectMatchesReference (image, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage"), "bright-style",
                                  0.01, 24, 1);
}

} // namespace
} // namespace vezu
