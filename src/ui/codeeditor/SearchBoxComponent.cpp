/*
 * Finds text in a document and steps through or selects what was found. Typing or toggling an
 * option runs search, which replaces the result list held by the document and tells the listeners;
 * the stepping, the selecting and the match label read that list back, so the box keeps no copy.
 * The next and previous buttons arrive through buttonClicked, the others through their own
 * onClick. Closing only sends an escape key to the parent, which decides what happens to the box.
 */
#include "ui/codeeditor/SearchBoxComponent.h"

#include "runtime/text/RegexHelpers.h"

#include <string>

namespace mcl
{

namespace
{
juce::Path searchIconFromText (const juce::String& text, bool underline)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (16.0f, juce::Font::bold), text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);

    if (underline)
    {
        // The bounds are read before the bar is added, so it is as wide as the glyphs and sits 2
        // units below their lowest outline.
        const auto b = p.getBounds();
        p.addRectangle (b.getX(), b.getBottom() + 2.0f, b.getWidth(), 1.5f);
    }

    return p;
}

// An underscore is not a word character, so a whole-word search for "foo" also finds it in
// "foo_bar".
bool isSearchWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

// A line's characters, walked once: indexing a juce::String walks its UTF-8 from the start,
// which made a search cost the square of the line's length (a minified script's line of
// 320,000 characters took 25 s).
std::u32string toCodePoints (const juce::String& text, bool lowerCase)
{
    std::u32string result;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Lower-casing maps one character to one character, so an index in the result is still the
        // column in the line.
        result.push_back ((char32_t) (lowerCase ? juce::CharacterFunctions::toLowerCase (c) : c));
    }

    return result;
}
} // namespace

SearchBoxComponent::Listener::~Listener()
{
    // Turns the weak references in the box's listener list to null, which notifyListeners skips.
    masterReference.clear();
}

SearchBoxComponent::SearchBoxComponent (TextDocument& doc, float scale)
    : document (doc), caseButton ("case", nullptr, *this), regexButton ("regex", nullptr, *this),
      wholeButton ("whole", nullptr, *this), nextButton ("next", this, *this), prevButton ("prev", this, *this),
      selectAllButton ("selectAll", nullptr, *this), closeButton ("close", nullptr, *this)
{
    searchField.setFont (document.getFont().withHeight (scale * document.getFontHeight()));
    searchField.setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
    addAndMakeVisible (searchField);
    searchField.addKeyListener (this);
    searchField.addListener (this);

    const std::pair<vezu::VezuShapeButton*, const char*> buttons[] = {
        { &caseButton, "Case sensitive search" },  { &regexButton, "Enable regex pattern matching" },
        { &wholeButton, "Search for whole word" }, { &nextButton, "Goto next match (Return)" },
        { &prevButton, "Goto previous match" },    { &selectAllButton, "Select all occurrences" },
        { &closeButton, "Close search (Escape)" },
    };

    for (auto [b, tip] : buttons)
    {
        b->setTooltip (tip);
        addAndMakeVisible (*b);
    }

    // Changing an option searches again for the text already in the field.
    for (auto* b : { &caseButton, &regexButton, &wholeButton })
    {
        b->enableToggleMode();
        b->onClick = [this] { search (searchField.getText()); };
    }

    caseButton.setToggleStateAndUpdateIcon (true);
    selectAllButton.onClick = [this] { selectAllMatches(); };
    closeButton.onClick = [this] { sendEscapeToParent(); };
}

SearchBoxComponent::~SearchBoxComponent()
{
    // The results belong to the document, so they would stay there after the box has gone. The
    // listeners are told before their list is emptied. The document must still exist at this
    // point.
    document.setSearchResults ({});
    notifyListeners();
    listeners.clear();
    masterReference.clear();
}

void SearchBoxComponent::addListener (Listener* l)
{
    listeners.addIfNotAlreadyThere (l);
}

void SearchBoxComponent::notifyListeners()
{
    // Runs over a copy, so a listener may add others or delete itself during the callback.
    for (auto& l : juce::Array<juce::WeakReference<Listener>> (listeners))
        if (auto* listener = l.get())
            listener->onSearchResultsChanged();
}

void SearchBoxComponent::search (const juce::String& text)
{
    juce::Array<Selection> results;

    // Empty text still reaches the end of the method, where the empty list replaces the old
    // results.
    if (text.isEmpty())
    {
        // Nothing to find.
    }
    else if (regexButton.getToggleState())
    {
        auto& code = document.getCodeDocument();

        // The pattern runs over the whole text rather than line by line, so each end of a match is
        // converted to its own line and column. The case and whole-word options are not read on
        // this path.
        for (auto r : vezu::RegexHelpers::getMatchRanges (text, code.getAllContent()))
        {
            const juce::CodeDocument::Position a (code, r.getStart()), b (code, r.getEnd());
            results.add (
                Selection ({ a.getLineNumber(), a.getIndexInLine() }, { b.getLineNumber(), b.getIndexInLine() }));
        }
    }
    else
    {
        const auto caseSensitive = caseButton.getToggleState();
        const auto whole = wholeButton.getToggleState();
        // The wanted text and the lines are lowered by the same rule; lowering just one of them
        // would lose matches.
        const auto wanted = toCodePoints (text, !caseSensitive);

        for (int line = 0; line < document.getNumLines(); ++line)
        {
            const auto content = toCodePoints (document.getLine (line), !caseSensitive);
            // An index past the end is no word character, so the end of a line closes a word.
            const auto isWordAt = [&content] (size_t i)
            { return i < content.size() && isSearchWordCharacter ((juce::juce_wchar) content[i]); };

            // Overlapping matches count, so each search starts one past the last match.
            for (auto i = content.find (wanted); i != std::u32string::npos; i = content.find (wanted, i + 1))
            {
                const auto end = i + wanted.size();

                // The test i > 0 comes first because i is unsigned and i - 1 would wrap. Searching
                // "cat" in "concat cat", the match at 3 is dropped for the "n" before it, and the
                // one at 7 is kept.
                if (whole && ((i > 0 && isWordAt (i - 1)) || isWordAt (end)))
                    continue;

                results.add (Selection ({ line, (int) i }, { line, (int) end }));
            }
        }
    }

    document.setSearchResults (results);
    notifyListeners();
}

// Comparison is strict, so a match that is already selected is passed over. With matches at
// columns 2, 8 and 14 of a line and the selection starting at 8, next gives 14 and previous gives
// 2; next from 14 wraps to 2.
void SearchBoxComponent::gotoMatch (bool next)
{
    const auto& results = document.getSearchResults();
    const auto current = document.getNumSelections() > 0 ? document.getSelection (0) : Selection();
    const auto s = current.oriented().head;
    auto startOf = [] (const Selection& m) { return m.oriented().head; };

    Selection chosen;

    if (!results.isEmpty())
    {
        // The wrap-around answer is set first and stands unless a loop below finds a match on the
        // wanted side.
        chosen = next ? results.getFirst() : results.getLast();

        if (next)
        {
            for (const auto& m : results)
            {
                if (Selection::isBefore (s, startOf (m)))
                {
                    chosen = m;
                    break;
                }
            }
        }
        else
        {
            for (int i = results.size(); --i >= 0;)
            {
                if (Selection::isBefore (startOf (results[i]), s))
                {
                    chosen = results[i];
                    break;
                }
            }
        }
    }

    const auto o = chosen.oriented();
    document.setSelections ({ Selection (o.head, o.tail) }, true);
    document.notifySelectionListeners();
    notifyListeners();
}

// The matches become the selections in one undoable action; the result list is then emptied, so
// the label reads "0 matches".
void SearchBoxComponent::selectAllMatches()
{
    const auto results = document.getSearchResults();
    document.setSelections (results, true);
    document.setSearchResults ({});
    document.notifySelectionListeners();
    notifyListeners();
}

juce::String SearchBoxComponent::getMatchLabelText() const
{
    return juce::String (document.getSearchResults().size()) + " matches";
}

juce::Path SearchBoxComponent::createPath (const juce::String& name) const
{
    // Names are compared by their key: the button made as "selectAll" is matched as "selectall".
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "next" || key == "prev")
    {
        // The triangle points down for next; the flip turns y into 0.6 - y, so previous points up
        // within the same bounds.
        p.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.6f);

        if (key == "prev")
            p.applyTransform (juce::AffineTransform::verticalFlip (0.6f));
    }
    else if (key == "selectall")
    {
        for (int i = 0; i < 3; ++i)
            p.addRoundedRectangle (0.0f, (float) i * 0.4f, 1.0f, 0.2f, 0.05f);
    }
    else if (key == "close")
    {
        p.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.2f);
        p.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.2f);
    }
    else if (key == "case")
        p = searchIconFromText ("Aa", false);
    else if (key == "regex")
        p = searchIconFromText (".*", false);
    else if (key == "whole")
        p = searchIconFromText ("ab", true);

    return p;
}

juce::Font SearchBoxComponent::getLabelFont() const
{
    auto f = searchField.getFont();
    return f.withHeight (f.getHeight() * 0.8f).boldened();
}

void SearchBoxComponent::resized()
{
    // Each size is clamped, so a tiny box gives empty parts rather than negative ones. At 600 by
    // 40, t is 2, r is 36, the right part is 138 wide and the left 462.
    const auto w = getWidth(), h = getHeight();
    const auto t = juce::jmin (h, 2);
    const auto r = h - t - juce::jmin (h - t, 2);
    const auto rightWidth = juce::jmin (w, 138);
    const auto leftWidth = w - rightWidth;

    // Leaves 6 pixels free on each side: a slot 32 wide in a row 36 high gives a button of 20 by
    // 24.
    auto place = [t, r] (juce::Component& c, int x, int width)
    { c.setBounds (x + 6, t + 6, juce::jmax (0, width - 12), juce::jmax (0, r - 12)); };

    // Room for a four-digit count is reserved whatever the label says, so the field does not shift
    // as the count changes.
    auto x = juce::jmin (leftWidth, (int) std::ceil (getLabelFont().getStringWidthFloat ("1230 matches")));

    for (auto* b : { &caseButton, &regexButton, &wholeButton })
    {
        const auto slot = juce::jmax (0, juce::jmin (32, leftWidth - x));
        place (*b, x, slot);
        x += slot;
    }

    searchField.setBounds (x, t, juce::jmax (0, leftWidth - x), r);

    x = leftWidth;

    // Three slots of 32, the gap of 10 and the close slot of 20 take 126 of the 138 pixels.
    for (auto* b : { &prevButton, &nextButton, &selectAllButton })
    {
        const auto slot = juce::jmax (0, juce::jmin (32, w - x));
        place (*b, x, slot);
        x += slot;
    }

    x = juce::jmin (w, x + 10);
    place (closeButton, x, juce::jmin (20, w - x));
}

void SearchBoxComponent::paint (juce::Graphics& g)
{
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xcc), 5, {})
        .drawForRectangle (g, getLocalBounds());
    g.fillAll (juce::Colour (0xff444444));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.setFont (getLabelFont());
    g.drawText (getMatchLabelText(), getLocalBounds().reduced (8, 0), juce::Justification::centredLeft);
}

// Handles Return and Escape without modifiers. Returning false leaves other keys, and Return with
// shift, command or alt, to whoever is asked next.
bool SearchBoxComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::returnKey && !mods.isShiftDown() && !mods.isCommandDown() &&
        !mods.isAltDown())
    {
        nextButton.triggerClick();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isAnyModifierKeyDown())
    {
        sendEscapeToParent();
        return true;
    }

    return false;
}

void SearchBoxComponent::sendEscapeToParent()
{
    // Later, on the message thread: the parent deletes this box when it handles the key.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<juce::Component> (getParentComponent())]
        {
            // The parent may be deleted before this message is delivered; the pointer is null
            // then.
            if (safe != nullptr)
                safe->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        });
}

} // namespace mcl
