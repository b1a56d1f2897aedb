// Completions for a text editor: 400 ms after the user stops typing a popup list opens below the
// editor with the items that contain the text after the last comma; the cursor keys move its
// selection, Return, Tab or a double-click insert the chosen item, Escape toggles the list.
//
// Threads: message thread.
#pragma once

#include "runtime/gui/ScrollbarFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class TextEditorWithAutocompleteComponent : public juce::Timer, public juce::TextEditor::Listener
{
public:
    static constexpr int pauseMilliseconds = 400;

    /** An ancestor that supplies the items of dynamic inputs. */
    struct Parent
    {
        virtual ~Parent() = default;
        virtual juce::StringArray getAutocompleteItems (const juce::String& key) = 0;

        /** False stops the search for a host at this ancestor: the popup goes to the window. */
        virtual bool hostsAutocompletePopup() const { return true; }
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** The whole popup: shadowed panel, then the rows from the top; selectedRow counts from
            the first row given. The area becomes the content area the rows are drawn in.
            The interface belongs to the text editor, whose own description names the operation
            drawAutocompleteBackground; the popup's description calls it drawAutocompleteItems. */
        virtual void drawAutocompleteBackground (juce::Graphics& g, juce::TextEditor& editor,
                                                 juce::Rectangle<float>& area, const juce::StringArray& rows,
                                                 int selectedRow);
    };

    class Autocomplete : public juce::Component, public juce::ScrollBar::Listener, public juce::ComponentMovementWatcher
    {
    public:
        static constexpr int rowHeight = 28;

        Autocomplete (TextEditorWithAutocompleteComponent& owner, int numRowsToShow);
        ~Autocomplete() override;

        /** Keeps the candidates containing the (lower-case, trimmed) part after the last comma;
            closes the popup when none is left. */
        void updateItems (const juce::String& text);

        void selectItem (int index);

        /** Replaces the part after the last comma by the selection and closes the popup. */
        void applySelectedItem();

        void cancel();

        const juce::StringArray& getShownItems() const noexcept { return items; }
        int getSelectedIndex() const noexcept { return selectedIndex; }
        juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& k) override;
        void resized() override;

        void scrollBarMoved (juce::ScrollBar*, double) override { repaint(); }
        void componentMovedOrResized (bool, bool) override { cancel(); }
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override;

    private:
        juce::ScrollBar scrollBar{ true };
        ScrollbarFader fader;
        juce::Font font;
        int visibleRows = 0;
        int selectedIndex = 0;
        LookAndFeelMethods drawing;
        juce::StringArray allItems;
        juce::StringArray items;
        juce::WeakReference<TextEditorWithAutocompleteComponent> owner;
    };

    /** Up and Down move the popup's selection; Tab closes it and moves the focus on. */
    struct AutocompleteNavigator : public juce::KeyListener
    {
        explicit AutocompleteNavigator (TextEditorWithAutocompleteComponent& p) : parent (p) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

        TextEditorWithAutocompleteComponent& parent;
    };

    TextEditorWithAutocompleteComponent() = default;
    ~TextEditorWithAutocompleteComponent() override;

    /** Waits out the rest of the pause when JUCE's timer comes early (it counts its wait for a
        busy message thread against a restarted timer), then calls pauseElapsed(). */
    void timerCallback() override;

    /** The pause after the last change has passed: opens or refreshes the popup. */
    virtual void pauseElapsed();

    virtual juce::TextEditor* getTextEditor() = 0;

    /** The identifier a Parent gives items for. The mix-in's own description names it
        getAutocompleteId; the dialog text input's description calls it getAutocompleteKey. */
    virtual juce::String getAutocompleteId() const = 0;

    void textEditorTextChanged (juce::TextEditor&) override
    {
        lastChangeMs = juce::Time::getMillisecondCounter();
        startTimer (pauseMilliseconds);
    }
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    /** Refreshes dynamic items, then opens, filters or closes the popup for the text. */
    void showAutocomplete (const juce::String& text);

    /** Fades a showing popup out and deletes it. */
    void dismissAutocomplete();

    Autocomplete* getAutocomplete() const noexcept { return currentAutocomplete.get(); }

    AutocompleteNavigator navigator{ *this };
    juce::StringArray autocompleteItems;
    bool useDynamicAutocomplete = false;
    int numRowsToShow = 4;

private:
    std::unique_ptr<Autocomplete> currentAutocomplete;
    juce::uint32 lastChangeMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextEditorWithAutocompleteComponent)
};

} // namespace vezu
