// The editor side of completion: when the popup opens, follows the typing and closes, how the
// chosen code goes in, and the placeholders of inserted code that Tab steps through.
#include "runtime/gui/OpenGLWindow.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "ui/codeeditor/TextEditor.h"

namespace mcl
{

// Runs code completion inside the editor, from the popup opening to stepping through the
// placeholders of inserted code. updateAutocomplete reads the text around a single caret, stores
// the identifier to replace in autocompleteSelection, then opens, refreshes or closes the popup.
// closeAutocomplete leads to closeAutocompleteNow, which drops the popup and hands any chosen text
// to insertAutocompleteText while that selection is still set. Insertion turns the given ranges
// into placeholders, and selectNextParameter walks them. Placeholder changes made as undoable pass
// through an Action, which holds the state before and after and applies either by calling
// setParameters again with undoable off.
TextEditor::Action::Action (TextEditor& e, const Autocomplete::ParameterSelection::List& newList,
                            Autocomplete::ParameterSelection::Ptr newCurrentParameter)
    : editor (&e), oldParameters (e.parameterSelections), newParameters (newList), oldCurrent (e.currentParameter),
      newCurrent (std::move (newCurrentParameter))
{
}

// Passes false for undoable because setParameters would otherwise create another Action and
// recurse. Returning false reports failure to the undo manager when the editor no longer exists,
// since the history can outlive it.
bool TextEditor::Action::perform()
{
    if (auto* e = editor.get())
    {
        e->setParameters (newParameters, newCurrent, false);
        return true;
    }

    return false;
}

bool TextEditor::Action::undo()
{
    if (auto* e = editor.get())
    {
        e->setParameters (oldParameters, oldCurrent, false);
        return true;
    }

    return false;
}

// With undoable set, nothing changes here directly: the undo manager takes ownership of the new
// Action and performs it at once, which re-enters this method with the flag off and reaches the
// code below. The state is therefore already updated when the undoable call returns.
void TextEditor::setParameters (const Autocomplete::ParameterSelection::List& list,
                                Autocomplete::ParameterSelection::Ptr current, bool undoable)
{
    if (undoable)
    {
        codeDocument.getUndoManager().perform (new Action (*this, list, current));
        return;
    }

    parameterSelections = list;
    currentParameter = current;
    // The normal highlight is hidden for as long as a placeholder is current.
    highlight.setVisible (currentParameter == nullptr);

    if (currentParameter != nullptr)
        document.setSelections ({ currentParameter->getSelection() }, false);

    // A component can take keyboard focus only while it is on screen, and undo may run when the
    // editor is not.
    if (isShowing())
        grabKeyboardFocus();

    repaint();
}

void TextEditor::clearParameters()
{
    setParameters ({}, nullptr, true);
}

bool TextEditor::selectParameter (int index)
{
    setParameters (parameterSelections, parameterSelections[index], true);
    return true;
}

// Returns false only when no placeholder is current, so the caller can tell that the step was not
// used. With three placeholders and index 1 current, next is 2 and gets selected; a further call
// gives 3, which ends the walk and puts the caret at postParameterPosition.
bool TextEditor::selectNextParameter()
{
    if (currentParameter == nullptr)
        return false;

    const auto next = parameterSelections.indexOf (currentParameter) + 1;

    // indexOf gives -1 for a placeholder that is not in the list, making next 0; the lower bound
    // sends that case to the ending below instead of restarting at the first one.
    if (next > 0 && next < parameterSelections.size())
    {
        setParameters (parameterSelections, parameterSelections[next], true);
        return true;
    }

    setParameters (parameterSelections, nullptr, true);
    document.setSelections ({ Selection (postParameterPosition) }, true);
    return true;
}

// Outlines are built from the current selections and then moved into the editor's coordinates, so
// they go stale after an edit, scroll or zoom and have to be recomputed before use.
void TextEditor::refreshParameterOutlines()
{
    for (auto* p : parameterSelections)
    {
        p->outline = HighlightComponent::outlinePath (document, p->getSelection().oriented());
        p->outline.applyTransform (transform);
    }
}

// Tests the bounding box of each outline, not its exact shape, and the first hit wins. Right and
// bottom edges are excluded, so a point on the border between two touching boxes belongs to one of
// them only. Gives -1 when nothing is hit.
int TextEditor::getParameterIndexAt (juce::Point<float> position)
{
    refreshParameterOutlines();

    for (int i = 0; i < parameterSelections.size(); ++i)
    {
        const auto area = parameterSelections.getUnchecked (i)->outline.getBounds();

        if (area.getX() <= position.x && position.x < area.getRight() && area.getY() <= position.y &&
            position.y < area.getBottom())
            return i;
    }

    return -1;
}

vezu::MarkdownLink TextEditor::getLink() const
{
    if (currentAutocomplete != nullptr)
        if (auto* token = currentAutocomplete->getSelectedToken();
            token != nullptr && token->getDocumentationLink().isNotEmpty())
            return vezu::MarkdownLink::createWithoutRoot (token->getDocumentationLink());

    return {};
}

// The popup is placed in the window where possible so that it can extend past the editor's own
// bounds. The editor itself is the last resort.
juce::Component* TextEditor::getAutocompleteParent()
{
    if (auto* window = vezu::TopLevelWindowWithOptionalOpenGL::findParent (this))
        if (auto* c = dynamic_cast<juce::Component*> (window))
            return c;

    if (auto* top = getTopLevelComponent(); top != this && dynamic_cast<vezu::TopLevelWindowWithKeyMappings*> (top))
        return top;

    return this;
}

// In the points used here x is the line and y the column. Passing force skips the test for
// matching tokens, but the checks for a single caret, comments and keyboard focus still apply.
void TextEditor::updateAutocomplete (bool force)
{
    if (!autocompleteEnabled)
        return;

    if (document.getNumSelections() != 1)
    {
        closeAutocomplete (true, {}, {});
        return;
    }

    const auto p = document.getSelection (0).oriented().tail;

    if (p == Selection::Point())
        return;

    auto s = p, e = p, l = p;
    document.navigate (s, Target::identifier, Direction::previousColumn);
    document.navigate (e, Target::identifier, Direction::nextColumn);
    document.navigate (l, Target::lineStart, Direction::previousColumn);

    const auto lineText = document.getSelectedText (Selection (l, p));

    // Only the text from the line start to the caret is examined, so a comment that begins after
    // the caret does not stop completion.
    if (lineText.contains ("//") || lineText.trimStart().startsWith ("/*"))
    {
        closeAutocomplete (true, {}, {});
        return;
    }

    autocompleteSelection = Selection (s, e);
    const auto input = document.getSelectedText (autocompleteSelection);

    auto previousStart = s;
    document.navigate (previousStart, Target::expression, Direction::previousColumn);
    const auto previous = document.getSelectedText (Selection (previousStart, s)).removeCharacters ("!");
    // A trailing dot counts as member access unless the expression begins with a digit, so "foo."
    // keeps the popup open with nothing typed after it, while "1." is taken as a number.
    const auto memberAccess = !juce::CharacterFunctions::isDigit (previous[0]) && previous.endsWith (".");

    auto* parent = getAutocompleteParent();

    // Has to come before hasMatch, so that a collection without background building is searched
    // with up-to-date tokens.
    if (tokenCollection != nullptr && !tokenCollection->buildsInBackground())
        tokenCollection->rebuild();

    if (!force)
    {
        auto match = false;

        if (input.isNotEmpty() && tokenCollection != nullptr && !juce::CharacterFunctions::isDigit (input[0]))
            match = tokenCollection->hasMatch (input, previous, p.x);

        if (!match && !memberAccess)
        {
            closeAutocomplete (false, {}, {});
            repaint();
            return;
        }
    }

    if (!hasKeyboardFocus (true))
    {
        if (currentAutocomplete != nullptr)
        {
            // The popup is registered as a key listener by plain pointer, so it must be removed
            // before it is destroyed.
            removeKeyListener (currentAutocomplete.get());
            currentAutocomplete = nullptr;
        }

        return;
    }

    if (currentAutocomplete != nullptr)
    {
        currentAutocomplete->setInput (input, previous, p.x);
    }
    else if (tokenCollection != nullptr)
    {
        currentAutocomplete = std::make_unique<Autocomplete> (tokenCollection, input, previous, p.x, this);
        parent->addAndMakeVisible (*currentAutocomplete);
        addKeyListener (currentAutocomplete.get());
    }

    if (currentAutocomplete == nullptr)
        return;

    const auto anchor = input.isNotEmpty() ? s : Selection::Point (p.x, p.y + 1);
    const auto box = glyphBox (anchor);
    const auto onEditor = juce::Point<float> (box.getX(), box.getBottom()).transformedBy (transform);
    auto topLeft = parent->getLocalPoint (this, onEditor.roundToInt());
    const auto h = currentAutocomplete->getHeight();

    // When the popup would overrun the parent's bottom edge, it goes above the line instead. With
    // a parent height of 600, y at 500, h of 200 and a scaled line height of 30, y becomes 270 and
    // the popup ends at 470, the top of the line.
    if (topLeft.y + h > parent->getHeight())
        topLeft.y -= h + juce::roundToInt (box.getHeight() * scale);

    currentAutocomplete->setTopLeftPosition (topLeft);
}

// Without an open popup this returns early and textToInsert is not inserted. The async form lets
// the current call finish before the popup is destroyed, which matters when the request comes from
// the popup itself.
void TextEditor::closeAutocomplete (bool async, const juce::String& textToInsert, juce::Array<juce::Range<int>> ranges)
{
    if (!autocompleteEnabled || currentAutocomplete == nullptr)
        return;

    if (async)
    {
        juce::Component::SafePointer<TextEditor> safeThis (this);

        juce::MessageManager::callAsync (
            [safeThis, textToInsert, ranges]
            {
                // Both are checked again because the editor may have been deleted, or the popup
                // closed by another call, before the message arrives.
                if (safeThis != nullptr && safeThis->currentAutocomplete != nullptr)
                    safeThis->closeAutocompleteNow (textToInsert, ranges);
            });
    }
    else
    {
        closeAutocompleteNow (textToInsert, ranges);
    }

    repaint();
}

void TextEditor::closeAutocompleteNow (const juce::String& textToInsert, juce::Array<juce::Range<int>> ranges)
{
    // Moving the pointer out first leaves currentAutocomplete null, so a nested close request
    // during the teardown returns early. The popup is destroyed at the end of this block, before
    // any text goes in.
    if (auto popup = std::move (currentAutocomplete))
    {
        removeKeyListener (popup.get());

        // The fade runs on a proxy image of the popup, so the real component can be hidden and
        // deleted straight away. It must start while the popup is still visible.
        if (popup->isShowing())
            juce::Desktop::getInstance().getAnimator().animateComponent (popup.get(), popup->getBounds(), 0.0f, 300,
                                                                         true, 1.0, 1.0);

        popup->setVisible (false);

        if (auto* parent = popup->getParentComponent())
            parent->removeChildComponent (popup.get());
    }

    if (textToInsert.isNotEmpty())
        insertAutocompleteText (textToInsert, ranges);

    autocompleteSelection = {};
    repaint();
}

void TextEditor::insertAutocompleteText (const juce::String& text, juce::Array<juce::Range<int>> ranges)
{
    auto code = text;
    const auto line = autocompleteSelection.oriented().head.x;

    if (auto range = document.getFoldState().getRangeContaining (line))
    {
        auto label = range->start.getLineText().trim();

        if (languageManager != nullptr)
            languageManager->processFoldLabel (label);

        // Inside a fold labelled "namespace Foo" the prefix is "Foo.", so "Foo.bar(x)" goes in as
        // "bar(x)" and a range of 8 to 9 moves to 4 to 5. An empty label leaves just the dot,
        // which the length check rejects.
        const auto prefix = label.replace ("namespace ", "").upToFirstOccurrenceOf ("(", false, false).trim() + ".";

        if (prefix.length() > 1 && code.startsWith (prefix))
        {
            code = code.substring (prefix.length());

            for (auto& r : ranges)
                r -= prefix.length();
        }
    }

    if (code.containsChar ('\n'))
    {
        const auto& lineText = document.getLine (line);
        const auto indentation = lineText.substring (0, lineText.length() - lineText.trimStart().length())
                                     .upToFirstOccurrenceOf ("\n", false, false);

        if (indentation.isNotEmpty())
        {
            // Continuation lines take the indentation of the line being completed. The added
            // characters would put the ranges out of step with the code, so they are dropped and
            // no placeholders are made; unindented code keeps them.
            code = code.replace ("\n", "\n" + indentation);
            ranges.clear();
        }
    }

    {
        // Selecting the typed identifier makes insert replace it. Change handling is off only
        // within this scope, so the lines, folds, row positions and view are refreshed explicitly
        // afterwards.
        const juce::ScopedValueSetter<bool> svs (suppressChangeHandling, true);
        document.setSelections ({ autocompleteSelection }, false);
        insert (code);
    }

    const auto firstLine = autocompleteSelection.oriented().head.x;
    document.refreshLines ({ firstLine, firstLine + juce::StringArray::fromLines (code).size() + 1 });
    updateFoldRanges();

    juce::CodeDocument::Position caretPosition (document.createPosition (document.getSelection (0).head));
    caretPosition.setPositionMaintained (true);

    updateLineBreakWidth();
    document.updateRowPositions();
    updateViewTransform();
    translateView (0.0f, 0.0f);

    const auto length = code.length();

    if (parameterSelections.isEmpty())
        setParameters ({}, nullptr, true);

    // A completion accepted while a placeholder is already current keeps the existing list, and
    // its own ranges are ignored.
    if (currentParameter == nullptr)
    {
        clearParameters();

        if (!ranges.isEmpty())
        {
            Autocomplete::ParameterSelection::List list;
            const auto c = caretPosition.getPosition();

            // The caret sits at the end of the inserted code, so offsets are counted back from it.
            // For "bar(x)" with length 6 and the caret at 106, the range 4 to 5 becomes 104 to
            // 105.
            for (const auto& r : ranges)
                list.add (new Autocomplete::ParameterSelection (document, c + r.getStart() - length,
                                                                c + r.getEnd() - length));

            setParameters (list, list[0], true);
            // Assigning copies only the index: maintained, it follows typing over the
            // placeholders, so the last Tab lands after the code, not inside it.
            postParameterPosition = caretPosition;
            postParameterPosition.setPositionMaintained (true);
        }
    }

    if (currentParameter != nullptr)
        document.setSelections ({ currentParameter->getSelection() }, false);
}

// Drops the popup directly, because closeAutocomplete does nothing once autocompleteEnabled is
// false.
void TextEditor::disableAutocomplete()
{
    autocompleteEnabled = false;

    if (currentAutocomplete != nullptr)
        removeKeyListener (currentAutocomplete.get());

    currentAutocomplete = nullptr;
}

bool TextEditor::setTokenCollectionForLanguage (const juce::Identifier& languageId, TokenCollection::Ptr collection)
{
    if (languageManager != nullptr && collection != nullptr && languageManager->getLanguageId() == languageId)
    {
        if (tokenCollection != nullptr)
            tokenCollection->removeListener (this);

        tokenCollection = collection;
        tokenCollection->addListener (this);

        // A collection can be shared by several editors, so providers are added only when it has
        // none; otherwise each editor would add them again.
        if (tokenCollection->getNumTokenProviders() == 0)
            languageManager->addTokenProviders (*tokenCollection);
    }

    return false;
}

// Searches depth first from root and returns the first collection held by another editor of the
// same language, or null if there is none. This editor is skipped, though its children are still
// visited.
TokenCollection::Ptr TextEditor::findTokenCollectionForLanguage (juce::Component& root,
                                                                 const juce::Identifier& languageId) const
{
    if (auto* e = dynamic_cast<TextEditor*> (&root); e != nullptr && e != this && e->tokenCollection != nullptr &&
                                                     e->languageManager != nullptr &&
                                                     e->languageManager->getLanguageId() == languageId)
        return e->tokenCollection;

    for (auto* child : root.getChildren())
        if (auto found = findTokenCollectionForLanguage (*child, languageId))
            return found;

    return nullptr;
}

void TextEditor::setTokenCollectionForAllEditors (juce::Component& root, const juce::Identifier& languageId,
                                                  TokenCollection::Ptr collection)
{
    if (collection == nullptr)
        return;

    // A named std::function is used so that the lambda can call itself. Editors of another
    // language are visited too, but setTokenCollectionForLanguage leaves them unchanged.
    const std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* e = dynamic_cast<TextEditor*> (&c))
            e->setTokenCollectionForLanguage (languageId, collection);

        for (auto* child : c.getChildren())
            visit (*child);
    };

    visit (root);
}

} // namespace mcl
