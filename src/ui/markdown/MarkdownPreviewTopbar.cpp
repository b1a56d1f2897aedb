/*
 * Lays out the bar above the document and runs the search popup that hangs below its field.
 * Opening the field's editor creates the popup, and typing feeds it text; after a short pause it
 * searches the shown page and the database entries and fits its height to the outcome. Buttons act
 * on the preview's renderer, contents tree and mouse mode, while typed paths and chosen results
 * both end in the renderer's gotoLink. The popup belongs to the preview, not to the bar, and the
 * two share their state through the preview's public members. Closing the popup from one of its
 * results is posted to the message thread, because it deletes that result.
 */
#include "ui/markdown/MarkdownPreview.h"

#include "runtime/gui/PathFactory.h"
#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

namespace
{
// Cuts a slot of width h off the left of area and returns button bounds 12 pixels inside it. As
// area shrinks by reference, successive calls place buttons side by side. With h = 40 and an area
// 300 wide starting at 0, the button gets x 12, y 12 and a size of 16 by 16, and 260 pixels
// remain. When less than h is left the slot narrows, and the size stops at 0 instead of going
// negative.
juce::Rectangle<int> topbarSlot (juce::Rectangle<int>& area, int h)
{
    const auto s = juce::jmin (area.getWidth(), h);
    const auto slot = area.removeFromLeft (s);
    return { slot.getX() + 12, 12, juce::jmax (0, s - 24), juce::jmax (0, h - 24) };
}

// The same slot taken from the right end: an area 300 wide from 0 with h = 40 puts the button at x
// = 272.
juce::Rectangle<int> topbarSlotFromRight (juce::Rectangle<int>& area, int h)
{
    const auto s = juce::jmin (area.getWidth(), h);
    const auto slot = area.removeFromRight (s);
    return { slot.getX() + 12, 12, juce::jmax (0, s - 24), juce::jmax (0, h - 24) };
}

// Icons of the bar, drawn in a 100 x 100 box.
juce::Path createTopbarIcon (const juce::String& name)
{
    // Stays empty when no branch matches the name.
    juce::Path p;

    if (name == "back" || name == "forward")
    {
        p.addTriangle (10.0f, 50.0f, 55.0f, 10.0f, 55.0f, 90.0f);
        p.addRectangle (50.0f, 38.0f, 40.0f, 24.0f);

        // Mirrors the back arrow at x = 50, so its tip moves from x = 10 to x = 90.
        if (name == "forward")
            p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 50.0f, 50.0f));
    }
    else if (name == "search")
    {
        p = PathFactory::magnifier();
    }
    else if (name == "home")
    {
        p.addTriangle (50.0f, 8.0f, 8.0f, 50.0f, 92.0f, 50.0f);
        p.addRectangle (20.0f, 50.0f, 60.0f, 42.0f);
    }
    else if (name == "drag")
    {
        p.addPath (PathFactory::rectangles ({ { 42.0f, 5.0f, 16.0f, 90.0f }, { 5.0f, 42.0f, 90.0f, 16.0f } }));
    }
    else if (name == "select")
    {
        p.addPath (PathFactory::rectangles ({ { 5.0f, 5.0f, 90.0f, 90.0f }, { 15.0f, 15.0f, 70.0f, 70.0f } }));
        // Even-odd filling turns the inner rectangle into a hole, which leaves a frame 10 units
        // thick.
        p.setUsingNonZeroWinding (false);
    }
    else if (name == "sun")
    {
        p.addEllipse (28.0f, 28.0f, 44.0f, 44.0f);

        // Eight rays, 45 degrees apart. The bar starts above the disc, from y = 2 to y = 20, and
        // leaves a gap of 8 units to the disc's edge at 28.
        for (int i = 0; i < 8; ++i)
        {
            juce::Path ray;
            ray.addRectangle (46.0f, 2.0f, 8.0f, 18.0f);
            p.addPath (
                ray, juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::pi / 4.0f, 50.0f, 50.0f));
        }
    }
    else if (name == "night")
    {
        p.addEllipse (10.0f, 10.0f, 80.0f, 80.0f);
        p.addEllipse (35.0f, 2.0f, 70.0f, 70.0f);
        // Even-odd filling empties the overlap of the two discs, which cuts the first one down to
        // a crescent.
        p.setUsingNonZeroWinding (false);
    }
    else if (name == "book")
    {
        p.addPath (PathFactory::rectangles ({ { 10.0f, 15.0f, 36.0f, 70.0f }, { 54.0f, 15.0f, 36.0f, 70.0f } }));
    }
    else if (name == "rebuild")
    {
        p.addCentredArc (50.0f, 50.0f, 38.0f, 38.0f, 0.0f, 0.3f, 5.5f, true);
        // Icons are filled, so the open arc must first become an outline 12 units wide. The arrow
        // head is added afterwards to keep it out of the stroking.
        juce::PathStrokeType (12.0f).createStrokedPath (p, p);
        p.addTriangle (5.0f, 30.0f, 35.0f, 30.0f, 20.0f, 55.0f);
    }
    else if (name == "edit")
    {
        p.addRectangle (40.0f, 5.0f, 20.0f, 70.0f);
        p.addTriangle (40.0f, 78.0f, 60.0f, 78.0f, 50.0f, 95.0f);
        p.applyTransform (juce::AffineTransform::rotation (0.6f, 50.0f, 50.0f));
    }
    else if (name == "lock")
    {
        p.addRoundedRectangle (15.0f, 45.0f, 70.0f, 50.0f, 6.0f);
        juce::Path shackle;
        // Runs from the left over the top to the right and ends at y = 45, where the body of the
        // lock begins.
        shackle.addCentredArc (50.0f, 45.0f, 22.0f, 30.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, true);
        juce::PathStrokeType (10.0f).createStrokedPath (shackle, shackle);
        p.addPath (shackle);
    }

    return p;
}
} // namespace

juce::Path MarkdownPreview::Topbar::TopbarPaths::createPath (const juce::String& name) const
{
    // The icon branches compare with lower-case words while the buttons pass names such as "Back",
    // so the lookup goes through the key.
    const auto id = getIconKey (name);

    for (const auto* known :
         { "back", "forward", "search", "home", "drag", "select", "sun", "night", "book", "rebuild", "edit", "lock" })
        registerId (known);

    return createTopbarIcon (id);
}

//==============================================================================
MarkdownPreview::Topbar::Topbar (MarkdownPreview& preview)
    : parent (preview), tocButton ("TOC", this, factory), homeButton ("Home", this, factory),
      backButton ("Back", this, factory), forwardButton ("Forward", this, factory),
      nightButton ("Sun", this, factory, "Night"), selectButton ("Select", this, factory, "Drag"),
      rebuildButton ("Rebuild", this, factory), editButton ("Edit", this, factory, "Lock")
{
    searchIcon = factory.createPath ("Search");
    parent.holder.addDatabaseListener (this);

    selectButton.enableToggleMode();
    editButton.enableToggleMode();

    for (auto* b : { &homeButton, &tocButton, &backButton, &forwardButton, &nightButton })
        addAndMakeVisible (b);

    addAndMakeVisible (searchLabel);

    for (auto* b : { &selectButton, &editButton, &rebuildButton })
        addAndMakeVisible (b);

    nightButton.setClickingTogglesState (true);

    searchLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x22000000));
    const auto& style = parent.internalComponent.styleData;
    searchLabel.setFont (style.font.withHeight (style.fontSize));
    // Losing the focus keeps (commits) the typed text.
    searchLabel.setEditable (true, false, false);
    searchLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    searchLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    searchLabel.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    searchLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff90ffb1));
    searchLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    searchLabel.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
    searchLabel.addListener (this);

    // Checks the cache once at the start, without waiting for a notification.
    databaseWasRebuilt();
}

MarkdownPreview::Topbar::~Topbar()
{
    // The holder is not owned by the bar, so it must not be left with a pointer to a deleted
    // listener.
    parent.holder.removeDatabaseListener (this);
}

void MarkdownPreview::Topbar::showSearchPopup()
{
    // One popup at a time: while it is open, further typing reaches it through
    // textEditorTextChanged.
    if (parent.currentSearchResults != nullptr)
        return;

    parent.currentSearchResults = std::make_unique<SearchResults> (*this);
    auto* popup = parent.currentSearchResults.get();
    // A child of the preview rather than of the bar, so that it can extend over the document
    // below.
    parent.addAndMakeVisible (popup);

    const auto fieldBounds = parent.getLocalArea (this, searchLabel.getBounds());
    // The width must be in place before timerCallback runs, because the results are measured
    // against the viewport's width. The height of 24 only lasts until that call.
    popup->setBounds (fieldBounds.getX(), fieldBounds.getBottom(), fieldBounds.getWidth(), 24);

    auto text = searchLabel.getText();

    // During an edit the label still holds the last committed text; the current one is in the
    // editor.
    if (auto* editor = searchLabel.getCurrentTextEditor())
        text = editor->getText();

    popup->setSearchText (text);
    // Searches at once instead of after the delay that setSearchText has just started. The
    // callback also stops that timer.
    popup->timerCallback();
    popup->grabKeyboardFocus();
}

void MarkdownPreview::Topbar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff444444));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    // The path is empty after a layout without the search field, and then nothing is drawn.
    g.fillPath (searchIcon);
}

void MarkdownPreview::Topbar::resized()
{
    const auto options = parent.viewOptions;
    const auto h = getHeight();
    auto area = getLocalBounds();

    for (auto* b : { &tocButton, &nightButton, &selectButton })
        b->setColours (juce::Colours::white.withAlpha ((juce::uint8) 0xcc), juce::Colours::white, juce::Colours::white);

    homeButton.setVisible (false);

    // The calls below run in visual order, each taking its slot from what the earlier ones left of
    // area. A hidden component takes no slot, so the others close up.
    auto place = [&] (juce::Component& c, bool shown, bool fromRight = false)
    {
        c.setVisible (shown);

        if (shown)
            c.setBounds (fromRight ? topbarSlotFromRight (area, h) : topbarSlot (area, h));
    };

    place (tocButton, (options & ShowTocTree) != 0);
    place (rebuildButton, (options & ShowEditButtons) != 0);
    place (backButton, (options & ShowNavigation) != 0);
    place (forwardButton, (options & ShowNavigation) != 0);
    // Either of the two flags is enough to show this button.
    place (nightButton, (options & (ShowNightMode | ShowTopbar)) != 0);
    place (selectButton, true);
    place (editButton, (options & ShowEditButtons) != 0, true);

    if ((options & ShowSearchField) != 0)
    {
        const auto s = juce::jmin (area.getWidth(), h);
        const auto slot = area.removeFromLeft (s);
        // The else branch may have emptied the icon in an earlier layout, so it is created again
        // before scaling.
        searchIcon = factory.createPath ("Search");
        PathFactory::scalePathToArea (
            searchIcon,
            juce::Rectangle<int> (slot.getX() + 12, 12, juce::jmax (0, s - 24), juce::jmax (0, h - 24)).toFloat());
        searchLabel.setVisible (true);
        // slot.getX() + s is where the remaining area starts, and 5 pixels stay free on both
        // sides. With h = 40 and 300 pixels left from x = 200, the label starts at 245 and is 250
        // wide.
        searchLabel.setBounds (slot.getX() + s + 5, 5, juce::jmax (0, area.getWidth() - 10), juce::jmax (0, h - 10));
    }
    else
    {
        searchLabel.setVisible (false);
        searchIcon.clear();
    }
}

void MarkdownPreview::Topbar::buttonClicked (juce::Button* b)
{
    auto& ic = parent.internalComponent;

    if (b == &rebuildButton)
        parent.rebuildDatabase();
    else if (b == &editButton)
        parent.enableEditing (editButton.getToggleState());
    else if (b == &forwardButton)
        parent.renderer.navigate (false);
    else if (b == &backButton)
        parent.renderer.navigate (true);
    else if (b == &tocButton)
    {
        // Changing the visibility of a child does not lay out its parent, so the preview has to
        // divide its space again.
        parent.toc.setVisible (!parent.toc.isVisible());
        parent.resized();
    }
    else if (b == &nightButton)
    {
        // The click has already flipped the toggle state, so "on" selects the bright style from
        // here on.
        ic.styleData = nightButton.getToggleState() ? MarkdownStyleData::createBrightStyle() : MarkdownStyleData();
        parent.renderer.setStyleData (ic.styleData);
        parent.repaint();
        nightButton.refreshShape();
    }
    else if (b == &selectButton)
        parent.setMouseMode (selectButton.getToggleState() ? LassoSelect : DragScroll);
}

void MarkdownPreview::Topbar::labelTextChanged (juce::Label* l)
{
    // Called when an edit is committed, which includes losing the focus. Text without a leading
    // slash is a search and leads nowhere from here.
    const auto text = l->getText();

    if (text.startsWith ("/"))
        parent.renderer.gotoLink (MarkdownLink (parent.holder.getDatabaseRootDirectory(), text));
}

void MarkdownPreview::Topbar::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The label creates a new editor for each edit, so the bar has to attach itself every time.
    // Key listeners are asked before the editor itself, which is how keyPressed can take Return,
    // Tab and the arrows away from it.
    editor.addListener (this);
    editor.addKeyListener (this);
    editor.addMouseListener (this, true);
    showSearchPopup();
}

void MarkdownPreview::Topbar::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    editor.removeListener (this);
}

void MarkdownPreview::Topbar::textEditorTextChanged (juce::TextEditor& editor)
{
    // Null once the popup has been closed, for example with Escape, while the editor is still
    // open.
    if (auto* popup = parent.currentSearchResults.get())
        popup->setSearchText (editor.getText());
}

void MarkdownPreview::Topbar::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    parent.closeSearchPopup();
}

void MarkdownPreview::Topbar::databaseWasRebuilt()
{
    if (!parent.holder.isCachedContentMissing())
    {
        rebuildRequested = false;
        return;
    }

    // A rebuild that cannot fetch the documentation leaves it missing and notifies again:
    // asking every time would never end.
    if (rebuildRequested)
        return;

    rebuildRequested = true;
    juce::WeakReference<MarkdownDatabaseHolder> safeHolder (&parent.holder);
    juce::Component::SafePointer<MarkdownPreview> safePreview (&parent);

    // Posted because the constructor calls this method too, and at that point a subclass's
    // rebuildDatabase cannot be reached yet. Holder and preview may both be gone when the message
    // runs, hence the two checks.
    juce::MessageManager::callAsync (
        [safeHolder, safePreview]
        {
            if (safeHolder != nullptr && safePreview != nullptr)
                safePreview->rebuildDatabase();
        });
}

bool MarkdownPreview::Topbar::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    // With Shift, Ctrl or Alt held the keys go on to the editor, so selecting text with Shift and
    // an arrow still works. Plain ones are consumed even when no popup is open.
    const auto plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    auto* popup = parent.currentSearchResults.get();

    if (key.getKeyCode() == juce::KeyPress::upKey && plain)
    {
        if (popup != nullptr)
            popup->selectNext (false);

        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::downKey && plain)
    {
        if (popup != nullptr)
            popup->selectNext (true);

        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey && plain)
    {
        auto text = searchLabel.getText();

        if (auto* editor = searchLabel.getCurrentTextEditor())
            text = editor->getText();

        if (text.startsWith ("/"))
        {
            parent.renderer.gotoLink (MarkdownLink (parent.rootDirectory, text));
            // The argument true discards the editor's text. Committing it would call
            // labelTextChanged, which would follow the typed path a second time.
            searchLabel.hideEditor (true);
            searchLabel.setText ("", juce::dontSendNotification);
            parent.closeSearchPopup();
        }
        else if (popup != nullptr)
            popup->gotoSelection();

        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::tabKey && plain)
    {
        // Tab steps through the hits on the page just like a click on the arrow, so both share the
        // code in buttonClicked.
        if (popup != nullptr)
            popup->getNextButton().triggerClick();

        return true;
    }

    return false;
}

//==============================================================================
MarkdownPreview::Topbar::SearchResults::SearchResults (Topbar& p)
    : parent (p), nextButton ("Forward", this, p.factory), prevButton ("Back", this, p.factory)
{
    shadower.setOwner (this);
    addAndMakeVisible (viewport);
    // A drag that begins on a result scrolls the list; mouseUp of the result therefore ignores the
    // release after a drag.
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // The argument false leaves the ownership here: content is a member, and the viewport must not
    // delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    // Added hidden, because resized shows these three only while the page has hits.
    addChildComponent (nextButton);
    addChildComponent (prevButton);
    addChildComponent (pageSearchLabel);
    // Black on the pale red: the light background leaves white text unreadable.
    pageSearchLabel.setColour (juce::Label::backgroundColourId, juce::Colours::red.withSaturation (0.3f));
    pageSearchLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    // The counter reads 0 until the arrows step to a hit; every hit is highlighted at once.
    pageSearchLabel.setTooltip ("The marked hit and the hits on this page: 0 until the arrows step to one; "
                                "all hits are highlighted");
}

void MarkdownPreview::Topbar::SearchResults::setSearchText (const juce::String& text)
{
    searchString = text;
    // Starting a running timer again resets its countdown, so the search waits until 200 ms have
    // passed without a change.
    startTimer (200);
    selectedIndex = 0;
}

void MarkdownPreview::Topbar::SearchResults::timerCallback()
{
    auto& preview = parent.parent;
    pageMatches = preview.renderer.searchInContent (searchString);
    updatePageSearchLabel();
    preview.repaint();
    rebuildList();
    // The list gets at most 350 pixels, and the hit row adds 32. Content of 500 pixels gives a
    // popup of 382 with page hits and 350 without.
    setSize (getWidth(), juce::jmin (350, content.getHeight()) + (pageMatches.isEmpty() ? 0 : 32));
    // setSize does not call resized when the size stays the same, yet the hit row may have to
    // appear or vanish.
    resized();
    // A JUCE timer repeats until it is stopped; one search per pause is enough.
    stopTimer();
}

void MarkdownPreview::Topbar::SearchResults::rebuildList()
{
    if (parent.database == nullptr)
        return;

    const auto width = viewport.getMaximumVisibleWidth();

    if (searchString.isEmpty())
    {
        // The plain pointers go first, since clearing matches deletes the components behind them.
        displayedItems.clear();
        matches.clear();
        content.setSize (width, 20);
        return;
    }

    auto list = parent.database->getFlatList();
    displayedItems.clear();
    matches.clear();

    if (searchString.startsWith ("/"))
    {
        // A leading slash asks for one exact address, so the list holds one entry or none.
        const MarkdownLink target (parent.parent.rootDirectory, searchString);

        for (const auto& i : list)
        {
            if (i.url.equalsFull (target))
            {
                matches.add (new ItemComponent (i));
                break;
            }
        }
    }
    else
    {
        // Heavier entries come first, and equal weights keep their order. Sorting has to precede
        // the limit of 50, or a heavy match late in the list could be cut off.
        std::stable_sort (list.begin(), list.end(),
                          [] (const MarkdownDataBase::Item& a, const MarkdownDataBase::Item& b)
                          { return a.getWeight() > b.getWeight(); });

        for (const auto& i : list)
        {
            if (matches.size() >= 50)
                break;

            if (i.matchesSearch (searchString))
                matches.add (new ItemComponent (i));
        }
    }

    int y = 0;

    for (auto* m : matches)
    {
        content.addAndMakeVisible (m);
        displayedItems.add (m);
        const auto h = m->calculateHeight (width);
        m->setBounds (0, y, width, h);
        // A result of height 0 takes no gap either. Heights of 40, 0 and 30 put the results at 0,
        // 42 and 42 and make the content 74 high.
        y += h > 0 ? h + 2 : 0;
    }

    content.setSize (width, y);
}

void MarkdownPreview::Topbar::SearchResults::selectNext (bool forward)
{
    // Without a selection, or after the selected result was deleted, both directions start at the
    // first one. With five results, forward from index 4 wraps to 0 and back from 0 wraps to 4.
    if (selectedItem == nullptr)
        selectedIndex = 0;
    else if (forward)
        selectedIndex = displayedItems.isEmpty() ? 0 : (selectedIndex + 1) % displayedItems.size();
    else
        selectedIndex = selectedIndex - 1 < 0 ? displayedItems.size() - 1 : selectedIndex - 1;

    // For an empty list the array returns a null pointer, and the block below is skipped.
    selectedItem = displayedItems[selectedIndex];

    if (auto* s = selectedItem.getComponent())
    {
        for (auto* d : displayedItems)
        {
            // Clearing the flag on the others also removes a mark left by the mouse, so a single
            // result stands out.
            d->hover = d == s;
            d->repaint();
        }

        const auto visible = viewport.getViewArea();

        // A result above the view is aligned with its top edge, one below with its bottom edge.
        // With a view of 200 pixels at 0 and a result from 210 to 250, the view moves to 50.
        if (!visible.contains (s->getPosition()))
        {
            if (s->getY() < visible.getY())
                viewport.setViewPosition (0, s->getY());
            else
                viewport.setViewPosition (0, s->getBottom() - visible.getHeight());
        }
    }
}

void MarkdownPreview::Topbar::SearchResults::gotoSelection()
{
    // Null when nothing is selected or the list has been rebuilt since; Return then has no effect.
    if (auto* s = selectedItem.getComponent())
        s->gotoLink();
}

void MarkdownPreview::Topbar::SearchResults::updatePageSearchLabel()
{
    // The document's font and size, which zoom and the day/night switch change.
    const auto& style = parent.parent.internalComponent.styleData;
    pageSearchLabel.setFont (style.font.withHeight (style.fontSize));

    if (pageMatches.isEmpty())
        pageSearchLabel.setText ("No matches", juce::dontSendNotification);
    else
        pageSearchLabel.setText ("Search in current page:" + juce::String (pageIndex + 1) + "/" +
                                     juce::String (pageMatches.getNumRectangles()),
                                 juce::dontSendNotification);
}

void MarkdownPreview::Topbar::SearchResults::buttonClicked (juce::Button* b)
{
    const auto numHits = pageMatches.getNumRectangles();

    // With three hits, next goes from -1 to 0, 1, 2 and back to 0; prev goes from -1 or from 0 to
    // 2.
    if (b == &nextButton)
        pageIndex = numHits > 0 ? (pageIndex + 1) % numHits : 0;
    else if (b == &prevButton)
        pageIndex = pageIndex - 1 < 0 ? numHits - 1 : pageIndex - 1;

    // Shrinks the popup to the hit row, so the results do not cover the page while stepping. The
    // next search gives it its full height again.
    setSize (getWidth(), 32);
    // An index that fits no hit, as on a page without any, yields an empty rectangle.
    const auto hit =
        juce::isPositiveAndBelow (pageIndex, numHits) ? pageMatches.getRectangle (pageIndex) : juce::Rectangle<float>();
    parent.parent.internalComponent.setSearchHighlight (hit);
    updatePageSearchLabel();
}

void MarkdownPreview::Topbar::SearchResults::resized()
{
    auto area = getLocalBounds();
    const auto hasHits = !pageMatches.isEmpty();

    nextButton.setVisible (hasHits);
    prevButton.setVisible (hasHits);
    pageSearchLabel.setVisible (hasHits);

    if (hasHits)
    {
        // When buttonClicked has reduced the popup to 32 pixels, the row takes all of it and the
        // viewport below gets no height.
        auto row = area.removeFromTop (juce::jmin (32, area.getHeight()));
        const auto r = row.getHeight();

        // Taken from the right end, so next is the outer button and prev sits to its left. The
        // label gets the rest of the row.
        for (auto* b : { &nextButton, &prevButton })
        {
            const auto slot = row.removeFromRight (juce::jmin (32, row.getWidth()));
            b->setBounds (slot.getX() + 6, 6, juce::jmax (0, slot.getWidth() - 12), juce::jmax (0, r - 12));
        }

        pageSearchLabel.setBounds (row);
    }

    viewport.setBounds (area);
}

void MarkdownPreview::Topbar::SearchResults::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff333333));
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
}

//==============================================================================
MarkdownPreview::Topbar::SearchResults::ItemComponent::ItemComponent (const MarkdownDataBase::Item& i)
    : item (i), descriptionRenderer (i.description)
{
    // Parsed up front, since calculateHeight asks for the text's height before anything is
    // painted.
    descriptionRenderer.parse();
}

int MarkdownPreview::Topbar::SearchResults::ItemComponent::calculateHeight (int width)
{
    const auto title = item.keywords.isEmpty() ? juce::String() : item.keywords[0];
    // The title column is the text width plus 20 pixels. With a title of 60 pixels in a result 300
    // wide, t is 80 and the description gets 300 - 10 - 80 = 210.
    const auto t = (int) std::ceil (juce::Font (14.0f).getStringWidthFloat (title)) + 20;
    titleArea = { 0, 0, t, 0 };

    // Measured for the first width only. rebuildList creates new components for each search, so a
    // later search measures again.
    if (cachedHeight == 0)
        cachedHeight = (int) descriptionRenderer.getHeightForWidth ((float) (width - 10 - t));

    titleArea.setHeight (cachedHeight);
    return cachedHeight;
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::gotoLink()
{
    auto* preview = findParentComponentOfClass<MarkdownPreview>();

    if (preview == nullptr)
        return;

    preview->renderer.gotoLink (item.url.withRoot (preview->rootDirectory, true));

    juce::Component::SafePointer<MarkdownPreview> safePreview (preview);
    // The popup owns this component, so closing it here would delete the object whose mouse
    // callback is still running.
    juce::MessageManager::callAsync (
        [safePreview]
        {
            if (safePreview != nullptr)
            {
                safePreview->closeSearchPopup();
                safePreview->topbar.searchLabel.setText ("", juce::dontSendNotification);
            }
        });
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseDown (const juce::MouseEvent& e)
{
    down = true;
    repaint();

    if (e.mods.isRightButtonDown())
    {
        if (auto* preview = findParentComponentOfClass<MarkdownPreview>())
        {
            juce::PopupMenu m;
            m.setLookAndFeel (&preview->popupLaf);
            preview->addEditingMenuItems (m);
            juce::Component::SafePointer<MarkdownPreview> safePreview (preview);
            // Copied into the callback, because a new search can delete this component while the
            // menu is open.
            const auto link = item.url;
            m.showMenuAsync ({},
                             [safePreview, link] (int r)
                             {
                                 if (safePreview != nullptr)
                                     safePreview->performPopupMenuAction (r, link);
                             });
        }
    }
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseUp (const juce::MouseEvent& e)
{
    down = false;
    repaint();

    // The right button's menu opens asynchronously, so its release still arrives here: following
    // the link would change the page behind the open menu.
    if (!e.mouseWasDraggedSinceMouseDown() && !e.mods.isRightButtonDown())
        gotoLink();
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff808080).withAlpha (down ? 0.6f : (hover ? 0.3f : 0.1f)));
    g.setColour (item.colour);
    g.fillRect (0, 0, 3, getHeight());

    // In a narrow popup the title is limited to the component's width, and drawText then ends the
    // text with an ellipsis.
    const auto title = titleArea.withWidth (juce::jmin (titleArea.getWidth(), getWidth()));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (title);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (item.keywords.isEmpty() ? juce::String() : item.keywords[0], title, juce::Justification::centred, true);

    const auto t = title.getWidth();
    // The width has to agree with calculateHeight, again 210 for a result 300 wide and a title
    // column of 80. Otherwise lines would break differently from the height that was measured.
    descriptionRenderer.draw (g,
                              { (float) t + 5.0f, 0.0f, (float) juce::jmax (0, getWidth() - t - 10),
                                (float) juce::jmax (0, getHeight() - 10) },
                              {});
}

} // namespace vezu
