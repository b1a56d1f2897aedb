#include "ui/floatingtiles/WrapperWithMenuBarBase.h"

#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

WrapperWithMenuBarBase::WrapperWithMenuBarBase (juce::Component* content) : canvas (content)
{
    addAndMakeVisible (canvas);
    addChildComponent (overflowButton);
    canvas.addZoomListener (this);

    canvas.setContentChangedCallback (
        [this] (juce::Component*)
        {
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
    // Without a chosen bookmark the box says what it holds rather than standing empty.
    box->setTextWhenNothingSelected ("Bookmarks");
    box->setTooltip ("Bookmarks: choose one to select its nodes, or add the selection as a new one");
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
    int needed = 0;

    for (auto* item : actionButtons)
        needed += item->getWidth() + 3;

    // Items that do not fit whole are hidden and reached through the overflow menu at the end.
    const auto overflows = needed - 3 > w;
    const auto room = overflows ? w - toolbarHeight : w;
    int x = 0;

    for (auto* item : actionButtons)
    {
        const auto fits = x + item->getWidth() <= room;
        item->setVisible (fits);
        item->setTopLeftPosition (x, 0);

        if (fits)
            x += item->getWidth() + 3;
        else
            x = room;
    }

    overflowButton.setVisible (overflows);
    overflowButton.setBounds (juce::jmax (0, w - toolbarHeight), 0, toolbarHeight, toolbarHeight);

    const auto t = juce::jmin (getHeight(), toolbarHeight);
    canvas.setBounds (0, t, w, getHeight() - t);

    if (layoutCallback)
        layoutCallback (canvas.getContentComponent());
}

juce::PopupMenu WrapperWithMenuBarBase::createOverflowMenu()
{
    juce::PopupMenu m;
    m.setLookAndFeel (&lookAndFeel);

    for (auto* item : actionButtons)
    {
        auto* b = dynamic_cast<ButtonWithStateFunction*> (item);

        if (b == nullptr || item->isVisible())
            continue;

        auto text = item->getName();

        if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (item); t != nullptr && t->getTooltip().isNotEmpty())
            text = t->getTooltip();

        juce::Component::SafePointer<juce::Component> safe (item);
        juce::PopupMenu::Item entry (text);
        entry.setEnabled (b->canPerformAction());
        entry.setTicked (b->isOnState());
        entry.setAction (
            [safe]
            {
                if (auto* target = dynamic_cast<ButtonWithStateFunction*> (safe.getComponent()))
                    target->performAction();
            });
        m.addItem (std::move (entry));
    }

    return m;
}

WrapperWithMenuBarBase::OverflowButton::OverflowButton (WrapperWithMenuBarBase& o) : owner (o)
{
    setName ("overflow");
    setTooltip ("More tools");
    setRepaintsOnMouseActivity (true);
}

void WrapperWithMenuBarBase::OverflowButton::paint (juce::Graphics& g)
{
    // Three dots, in the buttons' icon grey.
    g.setColour (juce::Colour (0xFFAAAAAA).withAlpha (isMouseOver() ? 0.9f : 0.7f));
    const auto c = getLocalBounds().toFloat().getCentre();

    for (int i = -1; i <= 1; ++i)
        g.fillEllipse (c.x + (float) i * 6.0f - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
}

void WrapperWithMenuBarBase::OverflowButton::mouseDown (const juce::MouseEvent&)
{
    owner.createOverflowMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

void WrapperWithMenuBarBase::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> bar (0, 0, getWidth(), juce::jmin (getHeight(), toolbarHeight));
    g.setColour (juce::Colour (0xff333333));
    g.fillRect (bar);
    PopupLookAndFeel::drawBevelOverlay (g, bar);
}

} // namespace vezu
