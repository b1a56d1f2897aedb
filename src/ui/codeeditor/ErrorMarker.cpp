/*
 * Turns a compile message into a marked range of text, draws and describes that range, and works
 * out an edit for it. A marker is built from a message or a known range, holds two document
 * positions that follow edits, and derives its underlines and hover area from them in
 * rebuildArea(). Drawing and tooltips read only that derived geometry, so it has to be rebuilt
 * once text or layout has changed. The button starts from the editor's current error, computes a
 * replacement and applies it as a selection followed by an insert.
 */
#include "ui/codeeditor/ErrorMarker.h"

#include "runtime/text/TextSimilarity.h"
#include "scripting/completion/SimpleDocumentTokenProvider.h"
#include "ui/codeeditor/TextEditor.h"

namespace mcl
{

namespace
{
/** The number at the start of the text (after blanks, with an optional minus): 0 when there
    is none; numbers past the int range saturate instead of wrapping into a valid line. */
juce::int64 leadingMarkerNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 v = 0;

    // Capping v at every digit keeps it within the int range, so v * 10 + 9 always fits in 64
    // bits, however many digits follow.
    for (; *p >= '0' && *p <= '9'; ++p)
        v = juce::jmin ((juce::int64) std::numeric_limits<int>::max(), v * 10 + (juce::int64) (*p - '0'));

    return negative ? -v : v;
}
} // namespace

ErrorMarker::ErrorMarker (TextDocument& doc, const juce::String& messageText, bool warning)
    : document (&doc), start (doc.getCodeDocument(), 0, 0), end (doc.getCodeDocument(), 0, 0), isWarning (warning)
{
    const auto afterLine = messageText.fromFirstOccurrenceOf ("Line ", false, false);
    message = afterLine.fromFirstOccurrenceOf (": ", false, false);

    const auto lineNumber = leadingMarkerNumber (afterLine);

    // A line the document does not have marks nothing: nothing is read outside the text.
    if (!messageText.contains ("Line ") || lineNumber < 1 || lineNumber > (juce::int64) doc.getNumLines())
        return;

    const auto line = (int) lineNumber - 1;
    const auto columnText = messageText.contains (", column ")
                                ? messageText.fromFirstOccurrenceOf ("column ", false, false)
                                : messageText.fromFirstOccurrenceOf ("(", false, false);
    // Up to the next ")", when there is one.
    const auto column = (int) juce::jmax ((juce::int64) -1, leadingMarkerNumber (columnText));

    const auto& text = doc.getLine (line);
    const auto n = text.trimCharactersAtEnd (" \t\n\r").trimCharactersAtStart (" \t\n\r").length();

    Selection range;

    // With n = 10, a column of 9 or more, or a negative one, marks the line from its first
    // non-blank to its end instead of a single identifier.
    if (column >= n - 1 || column < 0)
    {
        wholeLine = true;
        const auto firstNonBlank = text.length() - text.trimStart().length();
        range = Selection ({ line, firstNonBlank }, { line, doc.getColumnCount (line) });
    }
    else
    {
        // In these points x is the line and y the column. Both start at the reported column and
        // move apart to the edges of the identifier; if neither moves, b goes one column further
        // so that the range is not empty.
        juce::Point<int> a (line, column), b (line, column);
        doc.navigate (a, NavigationTarget::dottedIdentifier, NavigationDirection::previousColumn);
        doc.navigate (b, NavigationTarget::dottedIdentifier, NavigationDirection::nextColumn);

        if (a == b)
            b.y = juce::jmin (doc.getColumnCount (line), b.y + 1);

        range = Selection (a, b);
    }

    start = doc.createPosition (range.head);
    end = doc.createPosition (range.tail);
    // Must be set before maintain(), because rebuildArea() gives an invalid marker no geometry.
    valid = true;
    maintain();
}

// The message is kept as given, nothing is parsed from it, and wholeLine stays false.
ErrorMarker::ErrorMarker (TextDocument& doc, const Selection& range, const juce::String& messageText, bool warning)
    : document (&doc), start (doc.createPosition (range.oriented().head)),
      end (doc.createPosition (range.oriented().tail)), message (messageText), isWarning (warning), valid (true)
{
    maintain();
}

// The code document keeps pointers to maintained positions, so they are unregistered here and the
// document has to outlive the marker.
ErrorMarker::~ErrorMarker()
{
    start.setPositionMaintained (false);
    end.setPositionMaintained (false);
}

// From here on edits shift start and end, but area and underlines keep their old values until
// rebuildArea() runs again.
void ErrorMarker::maintain()
{
    start.setPositionMaintained (true);
    end.setPositionMaintained (true);
    rebuildArea();
}

Selection ErrorMarker::getErrorSelection() const
{
    return Selection (start.getLineNumber(), start.getIndexInLine(), end.getLineNumber(), end.getIndexInLine());
}

void ErrorMarker::rebuildArea()
{
    underlines.clearQuick();
    area = {};

    if (!valid)
        return;

    const auto s = getErrorSelection();
    underlines = document->getSelectionUnderlines (s, 3);
    const auto boxes = document->getSelectionArea (s);

    // Only the first box becomes the hover area. A selection without boxes falls back to the
    // character bounds at its head.
    if (!boxes.isEmpty())
        area = boxes.getRectangle (0);
    else
        area = document->getCharacterBounds (s.head, TextDocument::afterLastCharacter);

    if (wholeLine && !underlines.isEmpty())
        area = area.withWidth (underlines.getFirst().getLength());
}

void ErrorMarker::drawSquiggle (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour colour) const
{
    // Each underline is copied, so the stored ones stay untransformed for the next call. A line
    // from x = 10 to 17 at y = 50 becomes a path through (12, 47), (14, 49) and (16, 47) that ends
    // at (17, 50).
    for (auto u : underlines)
    {
        u.applyTransform (t);
        const auto x1 = u.getStartX(), y1 = u.getStartY();
        juce::Path p;
        p.startNewSubPath (x1, y1);
        auto up = true;

        for (auto x = juce::jmin (x1, u.getEndX()) + 2.0f; x < juce::jmax (x1, u.getEndX()); x += 2.0f)
        {
            p.lineTo (x, up ? y1 - 3.0f : y1 - 1.0f);
            up = !up;
        }

        p.lineTo (u.getEnd());
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.0f));
    }
}

TooltipWithArea::Data ErrorMarker::getTooltip (const juce::AffineTransform& t, juce::Point<float> position) const
{
    // The transform brings the area into the space of the position. The right and bottom edges
    // count as outside, so touching areas do not both answer.
    const auto a = area.transformedBy (t);

    if (!valid ||
        !(position.x >= a.getX() && position.x < a.getRight() && position.y >= a.getY() && position.y < a.getBottom()))
        return {};

    TooltipWithArea::Data d;
    d.anchor = { a.getX(), a.getBottom() + 5.0f };
    d.id = "error" + d.anchor.toString();
    d.text = message;
    return d;
}

// Quick fix ----------------------------------------------------------------------------------------

QuickFixButton::QuickFixButton (TextEditor& e) : editor (e)
{
    // A wrench.
    icon.addRoundedRectangle (0.0f, 0.4f, 1.0f, 0.2f, 0.1f);
    icon.addEllipse (0.7f, 0.25f, 0.5f, 0.5f);
    // The shape is built in unit coordinates; resized() fits it to the button.
    icon.applyTransform (juce::AffineTransform::rotation (-0.7f));
}

bool QuickFixButton::computeFix()
{
    // Nothing is cached between calls: the range and replacement are derived from the error that
    // is current now.
    const auto* error = editor.currentError.get();

    if (error == nullptr || !error->isValid())
        return false;

    auto& doc = editor.getTextDocument();

    if (error->message.contains ("when expecting ';'"))
    {
        // The range shrinks to the point reached by going back over the blanks before the error,
        // so the semicolon lands behind the preceding text.
        auto p = error->getErrorSelection().head;
        doc.navigate (p, NavigationTarget::blanks, NavigationDirection::previousColumn);
        errorRange = Selection (p);
        replacement = ";\n";
        return true;
    }

    TokenCollection::List tokens;

    if (editor.tokenCollection != nullptr)
        tokens = editor.tokenCollection->copyTokens();

    SimpleDocumentTokenProvider words (editor.getCodeDocument());
    words.addTokens (tokens);

    errorRange = error->getErrorSelection();
    wrongText = doc.getSelectedText (errorRange);
    const auto ns = editor.findEnclosingNamespace (errorRange.head.x);

    juce::StringArray names;

    for (auto* t : tokens)
    {
        // Tokens are reduced to bare names: "Foo.bar(x)" becomes "Foo.bar", and inside namespace
        // Foo just "bar", as it would be written there.
        auto name = t->text.upToFirstOccurrenceOf ("(", false, false);

        if (ns.isNotEmpty() && name.startsWith (ns + "."))
            name = name.fromFirstOccurrenceOf (ns + ".", false, false);

        // A name the wrong text already ends with would suggest what is there: "Foo.bar" rules out
        // both "bar" and "Foo.bar".
        if (name.isEmpty() || wrongText.endsWith (name))
            continue;

        names.addIfNotAlreadyThere (name);
    }

    replacement = vezu::TextSimilarity::suggestClosest (wrongText, names, 0.3);

    if (replacement.isEmpty())
        return false;

    description = "Replace `" + wrongText + "` with `" + replacement + "`";
    setTooltip (description);
    return replacement != wrongText;
}

void QuickFixButton::applyFix()
{
    // Computed again so that errorRange fits the text as it is now, not as it was when the button
    // was shown.
    if (!computeFix() || replacement.isEmpty())
        return;

    auto& doc = editor.getTextDocument();
    doc.setSelections ({ errorRange }, true);
    editor.insert (replacement);

    // The owner recompiles on F5.
    const juce::KeyPress recompile (juce::KeyPress::F5Key);

    // Goes outwards from the nearest parent and stops at the first component that accepts the key.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (p->keyPressed (recompile))
            break;
}

void QuickFixButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag, or was released outside the button, applies nothing.
    if (e.mouseWasClicked() && getLocalBounds().contains (e.getPosition()))
        applyFix();
}

void QuickFixButton::resized()
{
    const auto h = (float) getHeight();
    // At 80 by 24 the inset is 4 and the icon gets a 16 by 16 area in the left square; paint()
    // leaves that square out of the label's space.
    const auto i = h / 6.0f;
    const auto side = (float) juce::jmin (getWidth(), getHeight());
    vezu::PathFactory::scalePathToArea (icon, { i, i, side - 2.0f * i, h - 2.0f * i });
}

void QuickFixButton::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto h = b.getHeight();
    juce::Colour top (0xffbb3434), bottom (0xffaa2f2f);

    if (isMouseButtonDown() && isMouseOver())
        top = juce::Colour (0xffaf3f3f), bottom = juce::Colour (0xffbb3434);
    else if (isMouseOver())
        top = juce::Colour (0xffc14646), bottom = juce::Colour (0xffbb3434);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillRoundedRectangle (b, h / 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (b.reduced (1.0f), juce::jmax (0.0f, h / 2.0f - 2.0f), 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.fillPath (icon);
    g.setFont (juce::Font (14.0f).withHeight (0.55f * h));
    const auto side = (float) juce::jmin (getWidth(), getHeight());
    g.drawText ("Fix", b.withTrimmedLeft (side), juce::Justification::centred);
}

} // namespace mcl
