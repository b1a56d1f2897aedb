// What the code editor shows about the code besides selections: the current error and the
// warnings with the quick fix, the hover tooltips, and the search box it opens.
#include "ui/codeeditor/TextEditor.h"

namespace mcl
{

// Replaces the current error, and an empty message just clears it. A message for which no valid
// marker can be made also leaves the editor without an error.
void TextEditor::setError (const juce::String& message)
{
    quickFixButton = nullptr;
    currentError = nullptr;

    if (message.isNotEmpty())
    {
        auto marker = std::make_unique<ErrorMarker> (document, message, false);

        if (marker->isValid())
        {
            currentError = std::move (marker);
            quickFixButton = std::make_unique<QuickFixButton> (*this);

            // The button stays only if a fix can be computed for the error.
            if (quickFixButton->computeFix())
                addAndMakeVisible (*quickFixButton);
            else
                quickFixButton = nullptr;
        }
    }

    updateViewTransform();
}

void TextEditor::addWarning (const juce::String& message)
{
    auto marker = std::make_unique<ErrorMarker> (document, message, true);

    // The list takes over the marker by release. An invalid marker stays with the unique_ptr and
    // is deleted on return.
    if (marker->isValid())
        warnings.add (marker.release());

    repaint();
}

void TextEditor::clearWarningsAndErrors()
{
    quickFixButton = nullptr;
    currentError = nullptr;
    warnings.clear();
    repaint();
}

// Climbs from the innermost fold range around the line to its parents and takes the first whose
// start line begins with "namespace". "namespace foo" gives "foo", and "namespace a::b" gives "a",
// since the name stops at the first character outside letters and digits. Without such a range the
// result is empty.
juce::String TextEditor::findEnclosingNamespace (int line)
{
    for (auto r = document.getFoldState().getRangeContaining (line); r != nullptr; r = r->getParent())
    {
        const auto text = r->start.getLineText().trim();

        if (text.startsWith ("namespace"))
        {
            auto rest = text.substring (juce::String ("namespace").length() + 1).trimStart();
            return rest.initialSectionContainingOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                .trim();
        }
    }

    return {};
}

void TextEditor::refreshDiagnosticAreas()
{
    if (currentError != nullptr)
        currentError->rebuildArea();

    for (auto* w : warnings)
        w->rebuildArea();
}

// Asks the sources in a fixed order and returns the first tooltip that isn't empty: placeholder,
// error, warnings, then the hover text for the identifier.
TooltipWithArea::Data TextEditor::getTooltip (juce::Point<float> position)
{
    if (const auto index = getParameterIndexAt (position); index != -1)
    {
        const auto area = parameterSelections.getUnchecked (index)->outline.getBounds();
        TooltipWithArea::Data d;
        d.id = "ps" + juce::String (index);
        d.anchor = area.getBottomLeft();
        d.text = parameterSelections.getUnchecked (index)->text;

        if (!d.isEmpty())
            return d;
    }

    // The markers' areas are rebuilt before they are tested against the position.
    refreshDiagnosticAreas();

    if (currentError != nullptr)
        if (auto d = currentError->getTooltip (transform, position); !d.isEmpty())
            return d;

    for (auto* w : warnings)
        if (auto d = w->getTooltip (transform, position); !d.isEmpty())
            return d;

    if (hoverTextFunction != nullptr && position.x > gutter.gutterWidth())
    {
        // Both points start under the mouse and move apart to the two ends of the identifier.
        auto a = getPointAtPosition (position);
        auto b = a;
        document.navigate (a, Target::identifier, Direction::previousColumn);
        document.navigate (b, Target::identifier, Direction::nextColumn);
        const auto identifier = document.getSelectedText (Selection (a, b));

        if (identifier.isNotEmpty())
        {
            TooltipWithArea::Data d;
            // In the editor's points x is the line and y the column, so a.x passes the line
            // number.
            d.text = hoverTextFunction (identifier, a.x);

            if (d.text.isNotEmpty())
            {
                const auto box = glyphBox (a).transformedBy (transform);
                d.id = identifier;
                d.anchor = { box.getX(), box.getBottom() };
                return d;
            }
        }
    }

    return {};
}

SearchBoxComponent& TextEditor::openSearchBox()
{
    auto box = std::make_unique<SearchBoxComponent> (document, getMeanScale (transform));
    auto& b = *box;
    // Moving the unique_ptr below leaves the box itself where it is, so b still refers to it.
    b.addListener (this);
    setSearchBox (std::move (box));

    const auto text = document.getSelectedText (document.getSelection (0));

    if (text.isNotEmpty())
    {
        // The text is set without a change message, and the search is then started by hand.
        b.searchField.setText (text, false);
        b.search (text);
    }

    // A component that isn't on screen can't take the keyboard focus.
    if (b.isShowing())
        b.searchField.grabKeyboardFocus();

    return b;
}

// Returns true even if there was nothing to delete, so the key counts as handled.
bool TextEditor::deleteCharacter (Direction direction)
{
    remove (direction);
    return true;
}

} // namespace mcl
