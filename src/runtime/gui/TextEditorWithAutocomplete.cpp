/*
 * Runs a completion list from a typing pause to the inserted text. A text change restarts the
 * timer; once the pause is over, showAutocomplete() builds the popup or hands the new text to the
 * open one, which filters its items, keeps a selection and draws the visible rows. The mix-in owns
 * the popup, while the popup reaches the mix-in through a weak reference. dismissAutocomplete()
 * deletes the popup at once, so code running inside a popup callback goes through cancel(), which
 * posts the dismissal instead.
 */
#include "runtime/gui/TextEditorWithAutocomplete.h"

#include "runtime/gui/OpenGLWindow.h"
#include "runtime/updaters/SafeLambda.h"

namespace vezu
{

namespace
{
// A cross-cast: the mix-in is no Component itself, so this is null unless the concrete class also
// derives from one.
juce::Component* autocompleteOwnerComponent (TextEditorWithAutocompleteComponent& o)
{
    return dynamic_cast<juce::Component*> (&o);
}

// Later, so that no popup is deleted from inside one of its own callbacks.
void closeAutocompleteLater (TextEditorWithAutocompleteComponent* o)
{
    if (o == nullptr)
        return;

    SafeAsyncCall::callAsync<TextEditorWithAutocompleteComponent> (*o,
                                                                   [] (TextEditorWithAutocompleteComponent& p)
                                                                   {
                                                                       // The popup may already be gone when this runs;
                                                                       // dismissAutocomplete() then just stops the timer.
                                                                       // The focus goes back to the editor because the
                                                                       // popup can take it.
                                                                       p.dismissAutocomplete();

                                                                       if (auto* e = p.getTextEditor())
                                                                           e->grabKeyboardFocus();
                                                                   });
}
} // namespace

// Drawing ---------------------------------------------------------------------------------

void TextEditorWithAutocompleteComponent::LookAndFeelMethods::drawAutocompleteBackground (juce::Graphics& g,
                                                                                          juce::TextEditor& editor,
                                                                                          juce::Rectangle<float>& area,
                                                                                          const juce::StringArray& rows,
                                                                                          int selectedRow)
{
    // The 10 pixel margin leaves room for the shadow. The constructor's size and position and the
    // bounds in resized() count on the same margin.
    const juce::Rectangle<float> panel (area.getX() + 10.0f, area.getY() + 10.0f,
                                        juce::jmax (0.0f, area.getWidth() - 20.0f),
                                        juce::jmax (0.0f, area.getHeight() - 20.0f));

    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xB2), 10, {})
        .drawForRectangle (g, panel.toNearestInt());

    g.setColour (juce::Colour (0xFF222222));
    g.fillRoundedRectangle (panel, 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4C));
    g.drawRoundedRectangle (panel, 5.0f, 2.0f);

    auto text = panel;
    text.removeFromLeft (juce::jmin (text.getWidth(), 10.0f));
    text.removeFromTop (juce::jmin (text.getHeight(), 2.5f));
    // Handed back before the loop below eats rows off the top of text.
    area = text;

    g.setFont (editor.getFont());

    if (rows.isEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
        g.drawText ("No items found", text, juce::Justification::centred);
        return;
    }

    for (int i = 0; i < rows.size(); ++i)
    {
        const auto row = text.removeFromTop (juce::jmin (text.getHeight(), (float) Autocomplete::rowHeight));
        auto colour = juce::Colours::white.withAlpha ((juce::uint8) 0x99);

        if (i == selectedRow)
        {
            g.setColour (colour);
            // The left edge is a fixed 13, which is 3 inside the panel only while the area starts
            // at x 0, as the one paint() passes does.
            g.fillRoundedRectangle (13.0f, row.getY() + 1.0f, juce::jmax (0.0f, row.getWidth() - 6.0f),
                                    juce::jmax (0.0f, row.getHeight() - 2.0f), 3.0f);
            colour = juce::Colours::black.withAlpha ((juce::uint8) 0xCC);
        }

        g.setColour (colour);
        g.drawText (rows[i], row, juce::Justification::centredLeft, true);
    }
}

// Popup -----------------------------------------------------------------------------------

TextEditorWithAutocompleteComponent::Autocomplete::Autocomplete (TextEditorWithAutocompleteComponent& o, int rows)
    : juce::ComponentMovementWatcher (autocompleteOwnerComponent (o)), visibleRows (rows), owner (&o)
{
    auto* editor = o.getTextEditor();
    jassert (editor != nullptr);

    if (editor != nullptr)
        font = editor->getFont();

    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);
    fader.addScrollBarToAnimate (scrollBar);

    // The popup filters its own copy, so items the owner fetches while it is open show up only in
    // the next popup.
    allItems = o.autocompleteItems;
    scrollBar.setSingleStepSize (0.2);

    // With no match this already calls cancel(). As the dismissal is posted, the constructor can
    // finish and the owner can store the popup before it is closed.
    updateItems (editor != nullptr ? editor->getText() : juce::String());

    const auto editorWidth = editor != nullptr ? editor->getWidth() : 0;
    // Four rows give 4 * 28 + 25 = 137: 20 for the margins, 112 for the rows and 2.5 of padding
    // above and below them.
    setSize (juce::jmax (editorWidth + 20, 300), visibleRows * rowHeight + 25);
    setWantsKeyboardFocus (true);

    auto* ownerComponent = autocompleteOwnerComponent (o);
    juce::Component* host = nullptr;

    // Only the nearest Parent is asked. If it declines, the search ends and host stays null for
    // the window lookups below.
    for (auto* p = ownerComponent != nullptr ? ownerComponent->getParentComponent() : nullptr; p != nullptr;
         p = p->getParentComponent())
        if (auto* ap = dynamic_cast<Parent*> (p))
        {
            if (ap->hostsAutocompletePopup())
                host = p;

            break;
        }

    if (host == nullptr && ownerComponent != nullptr)
        host = dynamic_cast<juce::Component*> (TopLevelWindowWithOptionalOpenGL::findParent (ownerComponent));

    if (host == nullptr && ownerComponent != nullptr)
        host = ownerComponent->getTopLevelComponent();

    if (host == nullptr || editor == nullptr)
        return;

    host->addAndMakeVisible (this);
    // The position is in the host's coordinates. Taking off 10 cancels the margin: for an editor
    // at x 50 the popup sits at 40 and its panel starts at 50.
    const auto topLeft = host->getLocalPoint (editor, juce::Point<int>());
    setTopLeftPosition (topLeft.x - 10, topLeft.y + editor->getHeight());

    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeIn (this, 150);
}

TextEditorWithAutocompleteComponent::Autocomplete::~Autocomplete()
{
    // An effect a host put on the popup goes first; clearing it repaints the area it covered.
    setComponentEffect (nullptr);
    // The fader is declared after the bar, so it is destroyed first and takes its own listener and
    // look off a bar that still exists.
    scrollBar.removeListener (this);
}

void TextEditorWithAutocompleteComponent::Autocomplete::updateItems (const juce::String& text)
{
    // Without a comma the whole text is the input. "Red, Bl" gives "bl", which matches "Blue"
    // because the candidates are lowered too.
    const auto input = text.fromLastOccurrenceOf (",", false, false).toLowerCase().trim();

    items.clearQuick();

    for (const auto& candidate : allItems)
        if (input.isEmpty() || candidate.toLowerCase().contains (input))
            items.add (candidate);

    // Limits come first, since the bar constrains its current range to them: two items with four
    // visible rows give the range 0 to 2.
    scrollBar.setRangeLimits (0.0, (double) items.size());
    scrollBar.setCurrentRange (0.0, (double) visibleRows);

    selectItem (0);

    if (items.isEmpty())
        cancel();
}

void TextEditorWithAutocompleteComponent::Autocomplete::selectItem (int index)
{
    selectedIndex = index;
    auto range = scrollBar.getCurrentRange();

    if (!range.contains ((double) index))
    {
        // A row above the shown ones becomes the first; one below them the fourth.
        const auto start = index < range.getStart() ? (double) index : (double) (index - 3);
        // With ten items and rows 0 to 3 shown, selecting 4 asks for start 1 and shows rows 1 to
        // 4. Constraining keeps the range inside the list.
        const auto limits = scrollBar.getRangeLimit();
        const auto newRange = limits.constrainRange (range.movedToStartAt (start));

        if (newRange != range)
            scrollBar.setCurrentRange (newRange);
    }

    repaint();
}

void TextEditorWithAutocompleteComponent::Autocomplete::applySelectedItem()
{
    const auto candidate = items[selectedIndex];

    if (auto* o = owner.get())
        if (auto* editor = o->getTextEditor())
        {
            const auto text = editor->getText();
            // "Red, bl" with "Blue" selected becomes "Red, Blue"; earlier entries stay as typed.
            const auto newText =
                text.contains (",") ? text.upToLastOccurrenceOf (",", false, false) + ", " + candidate : candidate;
            editor->setText (newText, true);
        }

    cancel();
}

void TextEditorWithAutocompleteComponent::Autocomplete::cancel()
{
    closeAutocompleteLater (owner.get());
}

void TextEditorWithAutocompleteComponent::Autocomplete::mouseDown (const juce::MouseEvent& e)
{
    // From a shown row to a list index: y 50 with the list scrolled to 2 gives 35 / 28 = 1, so
    // item 3. Clicks below the last item change nothing.
    const auto row = (e.getPosition().y - 15) / rowHeight + (int) scrollBar.getCurrentRangeStart();

    if (juce::isPositiveAndBelow (row, items.size()))
        selectItem (row);
}

void TextEditorWithAutocompleteComponent::Autocomplete::mouseDoubleClick (const juce::MouseEvent&)
{
    // The mouseDown that comes before a double-click has already selected the row under the mouse.
    applySelectedItem();
}

void TextEditorWithAutocompleteComponent::Autocomplete::mouseWheelMove (const juce::MouseEvent& e,
                                                                        const juce::MouseWheelDetails& wheel)
{
    scrollBar.mouseWheelMove (e, wheel);
}

void TextEditorWithAutocompleteComponent::Autocomplete::paint (juce::Graphics& g)
{
    auto* o = owner.get();
    auto* editor = o != nullptr ? o->getTextEditor() : nullptr;

    if (editor == nullptr)
        return;

    // Wheel steps can leave a fractional start, while rows are drawn whole.
    const auto first = juce::roundToInt (scrollBar.getCurrentRangeStart());
    juce::StringArray rows;

    // Indices past the end add empty strings, so a short list still has visibleRows rows. An empty
    // rows array is kept for the "No items found" text.
    if (!items.isEmpty())
        for (int i = 0; i < visibleRows; ++i)
            rows.add (items[first + i]);

    auto area = getLocalBounds().toFloat();
    // Once the selection is scrolled out of view this index matches no row and nothing is
    // highlighted.
    drawing.drawAutocompleteBackground (g, *editor, area, rows, selectedIndex - first);
}

bool TextEditorWithAutocompleteComponent::Autocomplete::keyPressed (const juce::KeyPress& k)
{
    if (k.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto code = k.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const auto next = selectedIndex + (code == juce::KeyPress::upKey ? -1 : 1);

        // The selection does not wrap; at either end the key is left unhandled.
        if (!juce::isPositiveAndBelow (next, items.size()))
            return false;

        selectItem (next);
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::tabKey)
    {
        applySelectedItem();
        return true;
    }

    return false;
}

void TextEditorWithAutocompleteComponent::Autocomplete::resized()
{
    const auto w = juce::jmax (getWidth() - 20, 0);
    const auto h = juce::jmax (getHeight() - 20, 0);
    // At 300 pixels wide the bar gets x 275 and width 14, ending one pixel inside the panel's
    // right edge at 290.
    const auto s = juce::jmin (w, 16);
    scrollBar.setBounds (10 + w - s + 1, 11, juce::jmax (s - 2, 0), juce::jmax (h - 2, 0));
}

void TextEditorWithAutocompleteComponent::Autocomplete::componentVisibilityChanged()
{
    if (auto* c = getComponent(); c != nullptr && c->isShowing())
        cancel();
}

// Navigator -------------------------------------------------------------------------------

bool TextEditorWithAutocompleteComponent::AutocompleteNavigator::keyPressed (const juce::KeyPress& key,
                                                                             juce::Component*)
{
    const auto mods = key.getModifiers();
    const auto plain = !mods.isAnyModifierKeyDown();

    // Unlike Tab in the popup's own keyPressed(), this inserts nothing. It works without a popup
    // too and consumes the key even when no sibling follows.
    if (key.getKeyCode() == juce::KeyPress::tabKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        if (parent.getAutocomplete() != nullptr)
            parent.dismissAutocomplete();

        if (auto* e = parent.getTextEditor())
            if (auto* p = e->getParentComponent())
            {
                // The next field is the next sibling in child order, so the order in which the
                // parent holds its children matters.
                const auto index = p->getIndexOfChildComponent (e);

                if (auto* next = p->getChildComponent (index + 1))
                    next->grabKeyboardFocus();
            }

        return true;
    }

    auto* popup = parent.getAutocomplete();

    if (popup == nullptr || !plain)
        return false;

    const auto code = key.getKeyCode();

    // Return and Escape are not taken here; the text editor callbacks at the end handle them.
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return false;

    const auto next = popup->getSelectedIndex() + (code == juce::KeyPress::upKey ? -1 : 1);

    if (!juce::isPositiveAndBelow (next, popup->getShownItems().size()))
        return false;

    popup->selectItem (next);
    return true;
}

// Mix-in ----------------------------------------------------------------------------------

TextEditorWithAutocompleteComponent::~TextEditorWithAutocompleteComponent()
{
    // Cleared first, so the popup finds no owner while it is destroyed. The derived part is
    // already gone by now, and getTextEditor() is pure virtual at this level.
    masterReference.clear();
    autocompleteItems.clear();
    currentAutocomplete.reset();
    stopTimer();
}

void TextEditorWithAutocompleteComponent::timerCallback()
{
    // A change at 1000 and a callback at 1250 leave 150 ms to wait. The unsigned difference stays
    // right when the counter wraps.
    const auto left = pauseMilliseconds - (int) (juce::Time::getMillisecondCounter() - lastChangeMs);

    if (left > 0)
    {
        startTimer (left);
        return;
    }

    // JUCE timers repeat until stopped.
    stopTimer();
    pauseElapsed();
}

void TextEditorWithAutocompleteComponent::pauseElapsed()
{
    // If the user has left the editor during the pause, nothing opens.
    if (auto* e = getTextEditor(); e != nullptr && e->hasKeyboardFocus (false))
        showAutocomplete (e->getText());
}

void TextEditorWithAutocompleteComponent::showAutocomplete (const juce::String& text)
{
    if (useDynamicAutocomplete)
    {
        // Emptied first, so stale items do not survive when no ancestor is a Parent.
        autocompleteItems.clear();

        if (auto* c = autocompleteOwnerComponent (*this))
            for (auto* p = c->getParentComponent(); p != nullptr; p = p->getParentComponent())
                if (auto* ap = dynamic_cast<Parent*> (p))
                {
                    autocompleteItems = ap->getAutocompleteItems (getAutocompleteId());
                    break;
                }
    }

    if (autocompleteItems.isEmpty() || currentAutocomplete != nullptr)
    {
        if (currentAutocomplete != nullptr)
        {
            // Empty text closes an open popup, yet with none open it falls through to a new one
            // that lists every item.
            if (text.isNotEmpty())
                currentAutocomplete->updateItems (text);
            else
                currentAutocomplete.reset();
        }

        return;
    }

    currentAutocomplete = std::make_unique<Autocomplete> (*this, numRowsToShow);
}

void TextEditorWithAutocompleteComponent::dismissAutocomplete()
{
    // Also ends a pending pause, which could otherwise reopen the list just after it was closed.
    stopTimer();

    if (currentAutocomplete == nullptr)
        return;

    // The fade runs on a proxy image, which is why the popup itself can be deleted right below. It
    // has to start while the popup is still visible.
    if (currentAutocomplete->isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (
            currentAutocomplete.get(), currentAutocomplete->getBounds(), 0.0f, 150, true, 1.0, 1.0);

    currentAutocomplete->setVisible (false);
    currentAutocomplete.reset();
}

void TextEditorWithAutocompleteComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (currentAutocomplete != nullptr)
        currentAutocomplete->applySelectedItem();
}

void TextEditorWithAutocompleteComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape opens the list without waiting for the pause and uses the items already held; a
    // Parent is not asked again.
    if (currentAutocomplete != nullptr)
        dismissAutocomplete();
    else
        currentAutocomplete = std::make_unique<Autocomplete> (*this, numRowsToShow);
}

} // namespace vezu
