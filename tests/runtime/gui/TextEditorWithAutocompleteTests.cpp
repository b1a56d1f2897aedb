// Completion popups: the filter on the text after the last comma, inserting the chosen item,
// keys and mouse rows, the pause timer and the items an ancestor supplies.

#include "runtime/gui/TextEditorWithAutocomplete.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

struct AutocompleteHost : public juce::Component
{
    // Plays the owner of a popup. It supplies the editor and the id the base class asks for, and
    // registers itself and the base's navigator with the editor by hand.
    struct Input : public juce::Component, public TextEditorWithAutocompleteComponent
    {
        Input()
        {
            addAndMakeVisible (editor);
            addAndMakeVisible (sibling);
            editor.addListener (this);
            editor.addKeyListener (&navigator);
            // The owner gets a second focusable child below the editor, so the editor is not the
            // only place the focus can go.
            sibling.setWantsKeyboardFocus (true);
            setBounds (0, 0, 200, 64);
            editor.setBounds (0, 0, 200, 32);
            sibling.setBounds (0, 32, 200, 32);
        }

        // This body runs before the members and the base are destroyed, so the editor drops its
        // pointers while the editor, this listener and the navigator still exist.
        ~Input() override
        {
            editor.removeKeyListener (&navigator);
            editor.removeListener (this);
        }

        juce::TextEditor* getTextEditor() override { return &editor; }
        juce::String getAutocompleteId() const override { return "animals"; }

        // Counts each elapsed pause before the base handles it, so the timer test can tell that it
        // fired even when no popup follows.
        void pauseElapsed() override
        {
            ++updates;
            TextEditorWithAutocompleteComponent::pauseElapsed();
        }

        juce::TextEditor editor;
        juce::TextEditor sibling;
        int updates = 0;
    };

    AutocompleteHost()
    {
        setSize (400, 400);
        addAndMakeVisible (input);
        // "C" occurs in "Cat" and "scan" but not in "dog", so a filtered row number can differ
        // from the item's index here.
        input.autocompleteItems = { "Cat", "dog", "scan" };
    }

    // Puts the text in without a change message (the false), then asks for the popup directly, so
    // no test has to wait for the pause timer.
    void open (const juce::String& text)
    {
        input.editor.setText (text, false);
        input.showAutocomplete (text);
    }

    // Dereferences without a check, so call it only while a popup exists; where there may be none,
    // test getAutocomplete() first.
    TextEditorWithAutocompleteComponent::Autocomplete& popup() { return *input.getAutocomplete(); }

    Input input;
};

// Runs the message loop for a while so that work posted for later, such as the closing of a popup,
// takes place.
void pumpAutocomplete (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// In "ab, C" the part after the comma is trimmed to "C", which matches two items. "cat," leaves an
// empty part, and that filters nothing out. The first shown row starts out selected.
TEST (TextEditorWithAutocomplete, TheFilterUsesThePartAfterTheLastComma)
{
    struct Case
    {
        const char* text;
        juce::StringArray shown;
    };

    const Case cases[] = {
        { "ab, C", { "Cat", "scan" } },                                  // case-insensitive "contains"
        { "", { "Cat", "dog", "scan" } },     { "x,  DO  ", { "dog" } }, // trimmed
        { "cat,", { "Cat", "dog", "scan" } }, { "an", { "scan" } },
    };

    for (const auto& c : cases)
    {
        AutocompleteHost host;
        host.open (c.text);
        // A fatal check, because popup() on the next line would dereference null.
        ASSERT_NE (host.input.getAutocomplete(), nullptr) << c.text;
        EXPECT_EQ (host.popup().getShownItems(), c.shown) << c.text;
        EXPECT_EQ (host.popup().getSelectedIndex(), 0);
    }
}

// The row counts within the filtered list: for "ab, C" row 1 is "scan", although its index among
// all items is 2. Text up to the last comma is kept as typed, so "x,y" gains no space, and text
// without a comma is replaced whole.
TEST (TextEditorWithAutocomplete, ChoosingAnItemReplacesThePartAfterTheLastComma)
{
    struct Case
    {
        const char* text;
        int row;
        const char* result;
    };

    const Case cases[] = {
        { "ab, C", 0, "ab, Cat" },
        { "ab, C", 1, "ab, scan" },
        { "x,y, o", 0, "x,y, dog" },
        { "sc", 0, "scan" },
    };

    for (const auto& c : cases)
    {
        AutocompleteHost host;
        host.open (c.text);
        // Selecting only moves the highlight; the text changes when the selection is applied.
        host.popup().selectItem (c.row);
        host.popup().applySelectedItem();
        EXPECT_EQ (host.input.editor.getText(), juce::String (c.result)) << c.text;

        // Closing runs later, never inside the popup's own callback.
        EXPECT_NE (host.input.getAutocomplete(), nullptr);
        pumpAutocomplete();
        EXPECT_EQ (host.input.getAutocomplete(), nullptr);
    }
}

// The popup and the navigator move the same selection: one down key sent to each takes it from 0
// to 2. A false result means that the key was not used, as happens at either end of the list.
TEST (TextEditorWithAutocomplete, KeysOfThePopupAndOfTheNavigator)
{
    AutocompleteHost host;
    host.open ("");
    auto& p = host.popup();
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);

    EXPECT_FALSE (p.keyPressed (up)); // already at the top
    EXPECT_TRUE (p.keyPressed (down));
    EXPECT_TRUE (host.input.navigator.keyPressed (down, &host.input.editor));
    EXPECT_EQ (p.getSelectedIndex(), 2);
    EXPECT_FALSE (host.input.navigator.keyPressed (down, &host.input.editor)); // last item
    // Down with Shift held is a different key press and leaves the selection alone, as does a
    // letter.
    EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (p.getSelectedIndex(), 2);

    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (host.input.editor.getText(), "scan");
    // Once the pending close has run, getAutocomplete() returns null, so p is not used after this.
    pumpAutocomplete();
    EXPECT_EQ (host.input.getAutocomplete(), nullptr);

    // Without a popup the arrows are not used; Tab always is.
    EXPECT_FALSE (host.input.navigator.keyPressed (down, &host.input.editor));
    host.open ("");
    // Tab closes the popup at once; unlike after Return, the loop need not run before the check.
    EXPECT_TRUE (host.input.navigator.keyPressed (juce::KeyPress (juce::KeyPress::tabKey), &host.input.editor));
    EXPECT_EQ (host.input.getAutocomplete(), nullptr);

    // Escape in the editor toggles the list.
    host.input.textEditorEscapeKeyPressed (host.input.editor);
    EXPECT_NE (host.input.getAutocomplete(), nullptr);
    host.input.textEditorEscapeKeyPressed (host.input.editor);
    EXPECT_EQ (host.input.getAutocomplete(), nullptr);
}

// Eight items share a popup four rows high: 4 * 28 + 25 = 137. Row 1 starts at y = 43 and row 3 at
// 43 + 2 * 28 = 99, while y = 0, above the rows, still counts as row 0.
TEST (TextEditorWithAutocomplete, MouseRowsFollowTheScrollPosition)
{
    AutocompleteHost host;
    host.input.autocompleteItems = { "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7" };
    host.open ("");
    auto& p = host.popup();
    EXPECT_EQ (p.getHeight(), 4 * 28 + 25);
    EXPECT_EQ (p.getWidth(), 300);

    struct Case
    {
        int y, expected;
    };

    for (const auto& c : { Case{ 0, 0 }, Case{ 42, 0 }, Case{ 43, 1 }, Case{ 99, 3 } })
    {
        const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, (float) c.y }, {},
                                         1.0f, 0, 0, 0, 0, &p, &p, {}, { 20.0f, (float) c.y }, {}, 1, false);
        p.mouseDown (e);
        EXPECT_EQ (p.getSelectedIndex(), c.expected) << c.y;
    }

    // Selecting outside the shown rows scrolls them: a row below them becomes the fourth shown,
    // one above them the first, within the eight rows there are; rows count from the first shown.
    const struct
    {
        int selected, firstShown;
    } steps[] = { { 6, 3 }, { 1, 1 }, { 2, 1 }, { 0, 0 }, { 7, 4 } };

    // Each step starts from the scroll position the last one left, so their order matters.
    // Selecting 6 makes 6 - 3 = 3 the first shown row; selecting 2 when rows 1 to 4 are shown
    // scrolls nothing.
    for (const auto& step : steps)
    {
        p.selectItem (step.selected);
        EXPECT_EQ (p.getScrollBar().getCurrentRangeStart(), (double) step.firstShown) << step.selected;
    }

    // The last step left row 4 as the first shown. A press at y = 50 hits the second visible row
    // (43 to 70), hence item 4 + 1 = 5.
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 50.0f }, {}, 1.0f, 0,
                                     0, 0, 0, &p, &p, {}, { 20.0f, 50.0f }, {}, 1, false);
    p.mouseDown (e);
    EXPECT_EQ (p.getSelectedIndex(), 5);
}

// Empty text opens a full list when there is no popup, but closes one that is already open, and
// does so at once. A filter without matches empties the list first and closes the popup only when
// the message loop runs.
TEST (TextEditorWithAutocomplete, EmptyTextOrNoMatchClosesThePopup)
{
    AutocompleteHost host;
    host.open ("c");
    host.input.showAutocomplete ("");
    EXPECT_EQ (host.input.getAutocomplete(), nullptr);

    host.open ("c");
    host.input.showAutocomplete ("zzz");
    EXPECT_TRUE (host.popup().getShownItems().isEmpty());
    pumpAutocomplete();
    EXPECT_EQ (host.input.getAutocomplete(), nullptr);
}

TEST (TextEditorWithAutocomplete, DynamicItemsComeFromTheNearestParent)
{
    // Stands in for an ancestor that supplies items and records the key it was asked for.
    struct Provider : public juce::Component, public TextEditorWithAutocompleteComponent::Parent
    {
        juce::StringArray getAutocompleteItems (const juce::String& key) override
        {
            lastKey = key;
            return { "from parent" };
        }

        juce::String lastKey;
    };

    AutocompleteHost host;
    // With this set, the host's own three items are ignored, so nothing opens until an ancestor
    // supplies some.
    host.input.useDynamicAutocomplete = true;
    host.open ("");
    EXPECT_EQ (host.input.getAutocomplete(), nullptr); // nobody supplies items

    // Declared after host and so destroyed first; a juce::Component detaches its children then and
    // does not delete them.
    Provider provider;
    provider.setSize (400, 400);
    provider.addAndMakeVisible (host);
    host.open ("");
    ASSERT_NE (host.input.getAutocomplete(), nullptr);
    EXPECT_EQ (provider.lastKey, "animals");
    EXPECT_EQ (host.popup().getShownItems(), juce::StringArray ("from parent"));
    // The popup becomes a child of the supplier itself, not of the host between it and the editor.
    EXPECT_EQ (host.popup().getParentComponent(), &provider);
}

// The changes come 200 ms apart, and about 400 ms after the first one no update may have happened
// yet.
TEST (TextEditorWithAutocomplete, ThePauseTimerFiresOnceAfterTheLastChange)
{
    AutocompleteHost host;
    host.input.textEditorTextChanged (host.input.editor);
    pumpAutocomplete (200);
    host.input.textEditorTextChanged (host.input.editor);
    pumpAutocomplete (200);
    host.input.textEditorTextChanged (host.input.editor);
    EXPECT_EQ (host.input.updates, 0);
    EXPECT_TRUE (test::pumpUntil ([&] { return host.input.updates > 0; }));
    // A repeating timer would get time here to raise the count to 2.
    pumpAutocomplete (500);
    EXPECT_EQ (host.input.updates, 1);

    // Without the keyboard focus the editor gets no popup.
    EXPECT_EQ (host.input.getAutocomplete(), nullptr);
    EXPECT_FALSE (host.input.isTimerRunning());
}

TEST (TextEditorWithAutocomplete, DestroyingTheOwnerDeletesItsPopup)
{
    auto host = std::make_unique<AutocompleteHost>();
    host->open ("");
    // A SafePointer turns null when its component is deleted, so the deletion can be checked
    // without touching freed memory.
    juce::Component::SafePointer<juce::Component> popup (host->input.getAutocomplete());
    ASSERT_NE (popup.getComponent(), nullptr);
    host.reset();
    EXPECT_EQ (popup.getComponent(), nullptr);
    pumpAutocomplete(); // the pending close finds no owner
}

TEST (TextEditorWithAutocomplete, DefaultDrawingWithAndWithoutRows)
{
    juce::TextEditor editor;
    TextEditorWithAutocompleteComponent::LookAndFeelMethods drawing;

    // Passed by reference: it goes in as the whole popup area and comes back as the area left for
    // the content. It is declared outside the lambda so that the checks can read it.
    juce::Rectangle<float> content;
    const auto render = [&] (const juce::StringArray& rows, int selected)
    {
        // The image starts fully transparent, so an alpha above 0 shows that something was drawn
        // at that pixel. Its height of 137 is that of a four-row popup.
        juce::Image image (juce::Image::ARGB, 320, 137, true);
        juce::Graphics g (image);
        content = { 0.0f, 0.0f, 320.0f, 137.0f };
        drawing.drawAutocompleteBackground (g, editor, content, rows, selected);
        return image;
    };

    const auto empty = render ({}, 0);
    EXPECT_EQ (content, juce::Rectangle<float> (20.0f, 12.5f, 290.0f, 114.5f)) << "the content area is handed back";
    EXPECT_EQ (empty.getPixelAt (160, 20), juce::Colour (0xFF222222)); // the panel
    EXPECT_GT (empty.getPixelAt (5, 60).getAlpha(), 0);                // the shadow
    const auto selected = render ({ "Cat", "dog", "", "" }, 1);
    // The selected row's highlight starts at x = 13, one below the second row's top.
    const auto rowTop = 10.0f + 2.5f + 28.0f;
    // rowTop is 40.5, so y = 54 lies in the middle of the second row and y = 26 in the unselected
    // first one. Both that row and x = 12, left of the highlight, must show the bare panel colour.
    EXPECT_GT (selected.getPixelAt (200, (int) rowTop + 14).getBrightness(), 0.3f);
    EXPECT_EQ (selected.getPixelAt (12, (int) rowTop + 14), juce::Colour (0xFF222222));
    EXPECT_EQ (selected.getPixelAt (200, (int) rowTop - 14), juce::Colour (0xFF222222));
}

} // namespace
} // namespace vezu
