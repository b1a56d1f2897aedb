/*
 * Stacks a strip of tool items above a zoomable canvas and keeps both in step with the canvas
 * content. When the content changes, the strip is emptied, the derived class refills it through
 * rebuildToolbar, and a layout follows. A 100 ms timer polls the items and repaints those whose
 * state changed. The bookmark chooser mirrors the children of a value tree and ends with one extra
 * entry that is a command.
 */
#include "ui/floatingtiles/WrapperWithMenuBarBase.h"

#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

WrapperWithMenuBarBase::WrapperWithMenuBarBase (juce::Component* content) : canvas (content), bookmarkStep (1.5f)
{
    addAndMakeVisible (canvas);
    canvas.addZoomListener (this);

    canvas.setContentChangedCallback (
        [this] (juce::Component*)
        {
            // actionButtons owns the box, so this plain pointer is reset before clear() deletes
            // what it points to.
            bookmarkBox = nullptr;
            actionButtons.clear();
            rebuildToolbar();
            resized();
        });

    startTimer (100);
}

WrapperWithMenuBarBase::~WrapperWithMenuBarBase()
{
    stopTimer();
    // The bookmark and content callbacks capture this, so both are detached before the members
    // they use are destroyed.
    bookmarkListener.clear();
    canvas.removeZoomListener (this);
    canvas.setContentChangedCallback (nullptr);
    bookmarkBox = nullptr;
    actionButtons.clear();
}

void WrapperWithMenuBarBase::addToolbarItem (juce::Component* c)
{
    actionButtons.add (c);
    addAndMakeVisible (c);
}

void WrapperWithMenuBarBase::addSpacer()
{
    addToolbarItem (new Spacer());
}

void WrapperWithMenuBarBase::addBookmarkComboBox()
{
    auto* box = new juce::ComboBox();
    box->setLookAndFeel (&lookAndFeel);
    box->addListener (this);
    GlobalVezuLookAndFeel::setDefaultColours (*box);
    bookmarkBox = box;

    getBookmarkTree (bookmarkTree);
    bookmarkListener.setCallback (bookmarkTree, valuetree::AsyncMode::Asynchronous,
                                  [this] (juce::ValueTree, bool) { refreshBookmarks(); });
    refreshBookmarks();

    box->setSize (100, toolbarHeight);
    addToolbarItem (box);
}

void WrapperWithMenuBarBase::refreshBookmarks()
{
    if (bookmarkBox == nullptr)
        return;

    juce::StringArray ids;

    for (const auto& child : bookmarkTree)
        ids.add (child["ID"].toString());

    ids.add (addBookmarkText);

    // Ids are positions counted from 1: two bookmarks get 1 and 2, the command entry 3, and 0
    // means no selection. Restoring silently keeps a mere list update from applying a bookmark.
    const auto selected = bookmarkBox->getSelectedId();
    bookmarkBox->clear (juce::dontSendNotification);
    bookmarkBox->addItemList (ids, 1);
    bookmarkBox->setSelectedId (selected, juce::dontSendNotification);
}

void WrapperWithMenuBarBase::comboBoxChanged (juce::ComboBox* box)
{
    if (box != bookmarkBox || box == nullptr)
        return;

    if (box->getSelectedItemIndex() == box->getNumItems() - 1)
    {
        const auto index = getCurrentBookmarkIndex();

        if (index == -1)
            box->setSelectedId (0, juce::dontSendNotification);
        else
            box->setSelectedItemIndex (index, juce::dontSendNotification);

        return;
    }

    // Bookmarks are looked up by the shown text, so of two children with the same "ID" the first
    // one is applied.
    const auto child = bookmarkTree.getChildWithProperty ("ID", box->getText());

    if (child.isValid())
        applyBookmark (juce::StringArray::fromTokens (child["Value"].toString(), ";", ""));
}

void WrapperWithMenuBarBase::timerCallback()
{
    for (auto* item : actionButtons)
    {
        if (!refreshButtonStates())
            break;

        if (auto* s = dynamic_cast<ButtonWithStateFunction*> (item); s != nullptr && s->hasChanged())
            item->repaint();
    }
}

void WrapperWithMenuBarBase::resized()
{
    const auto w = getWidth();
    int x = 0;

    for (auto* item : actionButtons)
    {
        item->setTopLeftPosition (x, 0);
        // The step is capped at the space left. With a width of 200, an item 24 wide at 190
        // advances x by 10 instead of 27, and later items all start at 200, out of view.
        x += juce::jmin (item->getWidth() + 3, juce::jmax (0, w - x));
    }

    // Below 24 pixels of height the toolbar takes everything and the canvas gets height 0, not a
    // negative one.
    const auto t = juce::jmin (getHeight(), toolbarHeight);
    canvas.setBounds (0, t, w, getHeight() - t);

    if (layoutCallback)
        layoutCallback (canvas.getContentComponent());
}

void WrapperWithMenuBarBase::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> bar (0, 0, getWidth(), juce::jmin (getHeight(), toolbarHeight));
    g.setColour (juce::Colour (0xff333333));
    g.fillRect (bar);
    PopupLookAndFeel::drawBevelOverlay (g, bar);
}

} // namespace vezu
