// The code editor's find bar: a one-line search field with option toggles (case, regular
// expression, whole word) and buttons for the previous and next match, selecting all matches
// and closing. It searches as the user types and keeps the matches in the document's search
// results, which the editor draws. Message thread only.
#pragma once

#include "ui/codeeditor/TextDocument.h"
#include "ui/look/VezuShapeButton.h"

namespace mcl
{

class SearchBoxComponent : public juce::Component,
                           public juce::KeyListener,
                           public juce::TextEditor::Listener,
                           public juce::Button::Listener,
                           public vezu::PathFactory
{
public:
    struct Listener
    {
        virtual ~Listener();
        virtual void onSearchResultsChanged() {}

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    SearchBoxComponent (TextDocument& doc, float scale);
    ~SearchBoxComponent() override;

    void addListener (Listener* l);
    void notifyListeners();

    /** The matches of the text with the current options, each from its start (head) to its end
        (tail), in document order; stored in the document. A bad pattern finds nothing. */
    void search (const juce::String& text);

    /** The match after (or before) the first selection's start, wrapping around; it becomes the
        only selection, undoably. */
    void gotoMatch (bool next);
    void selectAllMatches();

    /** "N matches" for the document's current results. */
    juce::String getMatchLabelText() const;

    juce::Path createPath (const juce::String& name) const override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void textEditorTextChanged (juce::TextEditor&) override { search (searchField.getText()); }
    void buttonClicked (juce::Button* b) override { gotoMatch (b != &prevButton); }

    TextDocument& document;
    juce::TextEditor searchField;
    vezu::VezuShapeButton caseButton, regexButton, wholeButton, nextButton, prevButton, selectAllButton, closeButton;

private:
    juce::Font getLabelFont() const;
    void sendEscapeToParent();

    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SearchBoxComponent)
};

} // namespace mcl
