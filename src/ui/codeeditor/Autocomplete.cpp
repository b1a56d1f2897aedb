/*
 * Filters a private list of tokens by what has been typed and shows the matches as rows, with a
 * help box for the selected one. setInput is the centre: it rebuilds the rows, picks a selection
 * and a window of visible rows, then calls selectionChanged, which brings scroll bar, help box and
 * layout into line. Keys, wheel and scroll bar share selectedIndex and displayedRange, so code
 * that changes them has to update the layout afterwards. Choices leave through closeAutocomplete
 * on the editor, which is held weakly and can be null.
 */
#include "ui/codeeditor/Autocomplete.h"

#include "scripting/completion/SimpleDocumentTokenProvider.h"
#include "ui/codeeditor/TextEditor.h"

namespace mcl
{

Autocomplete::ParameterSelection::ParameterSelection (TextDocument& doc, int startIndex, int endIndex)
    : start (doc.getCodeDocument(), startIndex), end (doc.getCodeDocument(), endIndex)
{
    // Maintained positions are shifted by the code document on insertions and deletions, so
    // getSelection stays right after edits in front of the placeholder. The text below is a
    // snapshot taken once and does not follow.
    start.setPositionMaintained (true);
    end.setPositionMaintained (true);
    text = doc.getCodeDocument().getTextBetween (start, end);
}

Selection Autocomplete::ParameterSelection::getSelection() const
{
    return { start.getLineNumber(), start.getIndexInLine(), end.getLineNumber(), end.getIndexInLine() };
}

Autocomplete::Item::Item (TokenCollection::Token::Ptr t, const juce::String& i) : token (std::move (t)), input (i) {}

bool Autocomplete::Item::isSelected() const
{
    if (auto* a = findParentComponentOfClass<Autocomplete>())
        return a->items[a->selectedIndex] == this;

    return false;
}

void Autocomplete::Item::mouseUp (const juce::MouseEvent&)
{
    repaint();

    if (auto* a = findParentComponentOfClass<Autocomplete>())
        if (auto* e = a->editor.get())
            e->closeAutocomplete (true, token->getCodeToInsert (input), token->getRangesToSelect (input));
}

juce::AttributedString Autocomplete::Item::createDisplayText() const
{
    juce::AttributedString s;
    const auto text = token->text;
    // Searching in lower case finds a match whatever its capitals: input "get" in "widGetBox"
    // gives index 3, so the parts are "wid", "Get" and "Box". Empty input gives index 0 and an
    // empty bold part.
    const auto i = input.isEmpty() ? 0 : text.toLowerCase().indexOf (input.toLowerCase());

    auto* a = findParentComponentOfClass<Autocomplete>();
    const auto font = a != nullptr ? a->getRowFont() : juce::Font ("Consolas", 16.0f, juce::Font::plain);

    const auto before = i <= 0 ? juce::String() : text.substring (0, i);
    const auto matched = text.substring (i, i + input.length());
    const auto after = text.substring (i + input.length());

    s.append (before, font, juce::Colours::white.withAlpha ((juce::uint8) 178));
    s.append (matched, font.boldened(), juce::Colours::white);
    s.append (after, font, juce::Colours::white.withAlpha (0.7f));
    return s;
}

void Autocomplete::Item::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xFF373737));

    auto rowColour = juce::Colour (isMouseOverOrDragging (true) ? 0xFF4C4C4C : 0xFF444444);

    if (isMouseButtonDown (true))
    {
        // Moves a channel towards 255 by shrinking its distance to it: 76 becomes 255 - 179 / 1.1,
        // which is 92 after truncation. A value of 255 stays 255, so the cast cannot overflow.
        const auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255.0 - (255.0 - c) / 1.1); };
        rowColour = juce::Colour (brighten (rowColour.getRed()), brighten (rowColour.getGreen()),
                                  brighten (rowColour.getBlue()), rowColour.getAlpha());
    }

    const auto strip = juce::jmin (w, 3);
    const juce::Rectangle<int> row (strip, 0, w - strip, h - juce::jmin (h, 1));
    g.setColour (rowColour);
    g.fillRect (row);

    if (isSelected())
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF666666), 0.0f, 0.0f, juce::Colour (0xFF555555), 0.0f,
                                                 (float) h, false));
        g.fillRect (row);
    }

    g.setColour (token->colour);
    g.fillRect (0, 0, strip, h - juce::jmin (h, 1));

    auto area =
        juce::Rectangle<float> ((float) (w - 10), 0.8f * (float) h).withCentre (getLocalBounds().toFloat().getCentre());
    area.removeFromLeft (juce::jmin (area.getWidth(), 3.0f));
    auto text = createDisplayText();
    text.setJustification (juce::Justification::centredLeft);
    text.draw (g, area);
}

Autocomplete::HelpPopup::HelpPopup (Autocomplete& a) : owner (a)
{
    display.resizeToFit = true;
    addAndMakeVisible (display);
    owner.addComponentListener (this);
}

Autocomplete::HelpPopup::~HelpPopup()
{
    owner.removeComponentListener (this);
}

void Autocomplete::HelpPopup::updateText()
{
    auto* t = owner.getSelectedToken();

    if (t == nullptr)
        return;

    if (t->description.isEmpty())
    {
        setVisible (false);
        return;
    }

    setVisible (true);
    display.setSize (juce::jmax (0, getWidth() - 20), juce::jmax (1, display.getHeight()));
    display.setText (t->description);
}

void Autocomplete::HelpPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF333333));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.drawRect (getLocalBounds(), 1);
}

void Autocomplete::HelpPopup::resized()
{
    display.setBounds (10, 10, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 20));
}

void Autocomplete::HelpPopup::componentMovedOrResized (juce::Component& c, bool, bool)
{
    // Sits directly below the list. Text 100 high gives a box 120 high, the 20 being the margins
    // that resized leaves; from 230 on the height stays at 250.
    setTopLeftPosition (c.getX(), c.getBottom());
    const auto contentHeight = juce::roundToInt (display.getTextHeight());
    setSize (juce::jmax (c.getWidth(), 300), juce::jmin (contentHeight + 20, 250));
}

Autocomplete::Autocomplete (TokenCollection::Ptr c, const juce::String& input, const juce::String& previousToken,
                            int lineNumber, TextEditor* e)
    : collection (std::move (c)), editor (e)
{
    if (collection != nullptr)
        allTokens = collection->copyTokens();

    if (e != nullptr)
        SimpleDocumentTokenProvider::collectDocumentWords (allTokens, e->getCodeDocument());

    addAndMakeVisible (scrollBar);
    fader.addScrollBarToAnimate (scrollBar);
    setInput (input, previousToken, lineNumber);
    scrollBar.addListener (this);
}

Autocomplete::~Autocomplete()
{
    scrollBar.removeListener (this);
    // The help box holds a reference to this object and unregisters from it on destruction, so it
    // goes first, while the list is whole.
    helpPopup = nullptr;
    items.clear();
}

// Runs through the criteria in turn and returns at the first that separates the two; negative puts
// a first. For input "get", a collection token "widget" comes before the document word "getX":
// both contain the input, and the document word loses at the second test, before startsWith is
// reached.
int Autocomplete::compareForInput (const TokenCollection::Token* a, const TokenCollection::Token* b,
                                   const juce::String& input)
{
    const auto first = [] (bool x, bool y) { return x == y ? 0 : (x ? -1 : 1); };

    if (input.isNotEmpty())
        if (const auto r = first (a->text.contains (input), b->text.contains (input)))
            return r;

    constexpr auto wordPriority = SimpleDocumentTokenProvider::wordPriority;

    if (const auto r = first (a->priority != wordPriority, b->priority != wordPriority))
        return r;

    if (const auto r = first (a->text.startsWith (input), b->text.startsWith (input)))
        return r;

    if (a->priority != b->priority)
        return a->priority > b->priority ? -1 : 1;

    return a->text.compare (b->text);
}

void Autocomplete::setInput (const juce::String& input, const juce::String& previousToken, int lineNumber)
{
    auto* e = editor.get();
    // currentInput is what gets highlighted and passed on for insertion, with the previous token
    // in front if the editor asks for it; matching and sorting below use the bare input.
    currentInput = (e != nullptr && e->prependPreviousToken) ? previousToken + input : input;

    // Read before the rows are cleared, since it comes from the selected row. A new row whose text
    // equals it is selected again.
    const auto previouslySelected = getSelectedCode();

    items.clear();
    selectedIndex = 0;

    std::vector<TokenCollection::Token*> matches;
    matches.reserve ((size_t) maxRows);

    for (auto* t : allTokens)
    {
        if (t->matches (input, previousToken, lineNumber))
            matches.push_back (t);

        if ((int) matches.size() > maxRows)
            break;
    }

    // For empty input the tokens stay in the order they were gathered. The stable sort keeps that
    // order too for tokens that compare equal.
    if (input.isNotEmpty() && matches.size() >= 2)
        std::stable_sort (matches.begin(), matches.end(),
                          [&input] (auto* a, auto* b) { return compareForInput (a, b, input) < 0; });

    for (auto* t : matches)
    {
        auto* item = items.add (new Item (t, currentInput));
        addAndMakeVisible (item);

        if (t->text == previouslySelected)
            selectedIndex = items.size() - 1;
    }

    const auto numRows = items.size();

    // With 20 rows and selection 18, the window 18 to 25 is moved to end at 20, giving 13 to 20;
    // selection 0 gives 0 to 7.
    if (numRows <= maxVisibleRows)
        displayedRange = { 0, numRows };
    else
        displayedRange = juce::Range<int> (selectedIndex, selectedIndex + maxVisibleRows)
                             .movedToEndAt (juce::jmin (numRows, selectedIndex + maxVisibleRows));

    // The limits have to be set before selectionChanged, because the scroll bar confines its
    // current range to them.
    scrollBar.setRangeLimits (0.0, (double) numRows, juce::dontSendNotification);
    selectionChanged();

    const auto height = getNumDisplayedRows() * getRowHeight();

    if (numRows == 0 || isOnlyExactMatch())
    {
        dismiss();
        return;
    }

    int width = minimumWidth;
    const auto font = getRowFont();

    for (auto* item : items)
        width = juce::jmax (width, (int) std::ceil (font.getStringWidthFloat (item->token->text)) + 30);

    setSize (width, height);
    // setSize calls this by itself if the size differs, but the new rows need bounds even when it
    // does not.
    resized();
    repaint();
}

void Autocomplete::moveSelection (bool down, int count)
{
    selectedIndex = down ? juce::jmin (items.size() - 1, selectedIndex + count) : juce::jmax (0, selectedIndex - count);
    selectionChanged();
}

void Autocomplete::keepDisplayedRangeInside()
{
    // The start is checked last, so it wins if the range is longer than the list. Range 5 to 12
    // over 10 rows becomes 3 to 10.
    if (displayedRange.getEnd() > items.size())
        displayedRange = displayedRange.movedToEndAt (items.size());

    if (displayedRange.getStart() < 0)
        displayedRange = displayedRange.movedToStartAt (0);
}

void Autocomplete::selectionChanged()
{
    if (displayedRange.isEmpty())
    {
        helpPopup = nullptr;
        return;
    }

    if (selectedIndex < displayedRange.getStart())
        displayedRange = displayedRange.movedToStartAt (selectedIndex);
    else if (selectedIndex >= displayedRange.getEnd())
        displayedRange = displayedRange.movedToEndAt (selectedIndex + 1);

    keepDisplayedRangeInside();
    scrollBar.setCurrentRange (displayedRange.getStart(), displayedRange.getLength());

    // The box is added to the parent because a child would be clipped to the list's bounds, and it
    // takes the list's transform to match its zoom. helpAllowed stays false until a key reaches
    // keyPressed, so merely opening the list shows no help.
    if (helpAllowed && helpPopup == nullptr && getParentComponent() != nullptr)
    {
        helpPopup = std::make_unique<HelpPopup> (*this);
        getParentComponent()->addAndMakeVisible (*helpPopup);
        helpPopup->setTransform (getTransform());
    }

    if (helpPopup != nullptr)
    {
        // Both calls are needed: the first sets the width the text is laid out in, the second
        // reads the height that the new text then has.
        helpPopup->componentMovedOrResized (*this, true, true);
        helpPopup->updateText();
        helpPopup->componentMovedOrResized (*this, true, true);
    }

    resized();
    repaint();
}

// Closing is put off because setInput gets here, even from the constructor, while its caller is
// still using the object. The safe pointer covers the list being deleted before the message
// arrives.
void Autocomplete::dismiss()
{
    setSize (0, 0);
    juce::Component::SafePointer<Autocomplete> safeThis (this);

    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                if (auto* e = safeThis->editor.get())
                    e->closeAutocomplete (false, {}, {});
        });
}

bool Autocomplete::isOnlyExactMatch() const
{
    return items.size() == 1 && items[0]->token->text == currentInput;
}

TokenCollection::Token* Autocomplete::getSelectedToken() const
{
    if (auto* item = items[selectedIndex])
        return item->token.get();

    return nullptr;
}

juce::String Autocomplete::getSelectedCode() const
{
    if (auto* t = getSelectedToken())
        return t->getCodeToInsert (currentInput);

    return {};
}

juce::Array<juce::Range<int>> Autocomplete::getSelectedRanges (const juce::String& input) const
{
    if (auto* t = getSelectedToken())
        return t->getRangesToSelect (input);

    return {};
}

float Autocomplete::getZoom() const
{
    if (auto* e = editor.get())
    {
        const auto& t = e->getTransform();
        return (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5f;
    }

    return 1.0f;
}

int Autocomplete::getRowHeight() const
{
    return juce::roundToInt (28.0f * getZoom());
}

juce::Font Autocomplete::getRowFont() const
{
    return juce::Font ("Consolas", 16.0f * getZoom(), juce::Font::plain);
}

void Autocomplete::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A deltaY of 0.25 moves the view up two rows. The selection stays put and may leave the view;
    // the next selectionChanged fetches it back.
    const auto start = (int) ((float) displayedRange.getStart() - wheel.deltaY * 8.0f);
    displayedRange = displayedRange.movedToStartAt (start);
    keepDisplayedRangeInside();
    scrollBar.setCurrentRange (displayedRange.getStart(), displayedRange.getLength(), juce::dontSendNotification);
    resized();
}

void Autocomplete::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF282828));
}

void Autocomplete::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFF434343));
    g.drawRect (getLocalBounds(), 1);
}

void Autocomplete::resized()
{
    const auto showScrollBar = items.size() != getNumDisplayedRows();
    scrollBar.setVisible (showScrollBar);

    auto area = getLocalBounds();

    if (showScrollBar)
        scrollBar.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 10)));

    const auto h = getRowHeight();

    // Rows outside the window are placed above or below the list and get clipped: with start 3 and
    // height 28, row 1 lies at -56 and row 3 at 0.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (0, (i - displayedRange.getStart()) * h, area.getWidth(), h);
}

bool Autocomplete::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    helpAllowed = true;
    auto* e = editor.get();
    const auto mods = key.getModifiers();
    const auto plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();

    const auto repaintEditor = [e]
    {
        if (e != nullptr)
            e->repaint();
    };

    if (!plain || e == nullptr)
    {
        repaintEditor();
        return false;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // Fetched before selectNextParameter runs, so the code is the one selected at the key
        // press. If the editor did step to another placeholder, no ranges are passed for
        // selection.
        const auto code = getSelectedCode();

        if (e->selectNextParameter())
            e->closeAutocomplete (false, code, {});
        else
            e->closeAutocomplete (true, code, getSelectedRanges (currentInput));

        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        e->closeAutocomplete (true, {}, {});
        return true;
    }

    if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
    {
        // Unlike escape, the arrow is not consumed, so it can still move the caret.
        e->closeAutocomplete (true, {}, {});
        return false;
    }

    if (key == juce::KeyPress::pageDownKey || key == juce::KeyPress::pageUpKey)
    {
        moveSelection (key == juce::KeyPress::pageDownKey, maxVisibleRows);
        repaintEditor();
        return false;
    }

    if (key == juce::KeyPress::downKey || key == juce::KeyPress::upKey)
    {
        moveSelection (key == juce::KeyPress::downKey, 1);
        return true;
    }

    repaintEditor();
    return false;
}

void Autocomplete::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    displayedRange = displayedRange.movedToStartAt ((int) newRangeStart);
    resized();
}

} // namespace mcl
