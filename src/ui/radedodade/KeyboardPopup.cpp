#include "ui/radedodade/KeyboardPopup.h"

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/threading/DesktopOpener.h"
#include "runtime/updaters/SafeLambda.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "ui/radedodade/NodeComponent.h"

namespace radedodade
{

namespace
{

const juce::String popupClipboardPrefix ("RadedoDade");

juce::Font getPopupListFont()
{
    return juce::Font ("Consolas", 14.0f, juce::Font::plain);
}

bool hasNoPopupModifiers (const juce::KeyPress& k)
{
    return !k.getModifiers().isShiftDown() && !k.getModifiers().isCtrlDown() && !k.getModifiers().isAltDown();
}

NodeBase* popupNodeOf (const juce::var& v)
{
    return dynamic_cast<NodeBase*> (v.getObject());
}

} // namespace

//==============================================================================
juce::Path KeyboardPopup::Factory::createPath (const juce::String& id) const
{
    const auto key = getIconKey (id);
    registerId (key);
    juce::Path p;

    if (id != "help")
        return p;

    // A question mark in a ring.
    p.addPieSegment (0.0f, 0.0f, 100.0f, 100.0f, 0.0f, juce::MathConstants<float>::twoPi, 0.84f);

    juce::Path hook, stroke;
    hook.addCentredArc (50.0f, 38.0f, 14.0f, 14.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::pi, true);
    hook.lineTo (50.0f, 62.0f);
    juce::PathStrokeType (9.0f).createStrokedPath (stroke, hook);
    p.addPath (stroke);
    p.addEllipse (44.5f, 68.0f, 11.0f, 11.0f);
    return p;
}

//==============================================================================
void KeyboardPopup::OneLiner::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x1a000000));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
KeyboardPopup::TagList::Tag::Tag (const juce::String& name)
{
    setName (name);
    setRepaintsOnMouseActivity (true);
    setSize ((int) std::ceil (juce::Font (14.0f).getStringWidthFloat (name)) + 25, 28);
}

juce::Colour KeyboardPopup::TagList::Tag::getColourFor (int index, int numTags)
{
    const auto hue = numTags > 0 ? (float) index / (float) numTags * 0.6f + 0.2f : 0.2f;
    return juce::Colour::fromHSV (hue, 0.3f, 1.0f, 1.0f);
}

void KeyboardPopup::TagList::Tag::paint (juce::Graphics& g)
{
    int index = 0, numTags = 1;

    if (auto* list = dynamic_cast<TagList*> (getParentComponent()))
    {
        index = list->tags.indexOf (this);
        numTags = list->tags.size();
    }

    auto colour = getColourFor (index, numTags);
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    const auto radius = area.getHeight() * 0.5f;
    g.setFont (juce::Font (14.0f));

    if (active)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, radius);
        g.setColour (juce::Colours::black);
    }
    else
    {
        colour = colour.withAlpha ((juce::uint8) 0xb2);
        g.setColour (colour);
        g.drawRoundedRectangle (area, radius, 1.5f);
    }

    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, false);
}

void KeyboardPopup::TagList::Tag::mouseDown (const juce::MouseEvent&)
{
    if (auto* list = dynamic_cast<TagList*> (getParentComponent()))
        list->toggleTag (getName());
}

KeyboardPopup::TagList::TagList (KeyboardPopup& p, DspNetwork& network) : popup (p)
{
    int width = 0;

    for (const auto& id : network.getFactoryIds())
    {
        auto* t = tags.add (new Tag (id));
        addAndMakeVisible (t);
        width += t->getWidth() + 3;
    }

    setSize (width, 32);
}

void KeyboardPopup::TagList::resized()
{
    int x = 0;

    for (auto* t : tags)
    {
        t->setTopLeftPosition (x, 2);
        x += t->getWidth() + 3;
    }
}

void KeyboardPopup::TagList::toggleTag (const juce::String& tag)
{
    currentTag = currentTag != tag ? tag : juce::String();
    popup.setSearchText (currentTag);

    for (auto* t : tags)
    {
        t->active = currentTag.isNotEmpty() && currentTag == t->getName();
        t->repaint();
    }
}

juce::Colour KeyboardPopup::TagList::getColourForTag (const juce::String& tag) const
{
    for (int i = 0; i < tags.size(); ++i)
        if (tags[i]->getName() == tag)
            return Tag::getColourFor (i, tags.size());

    return {};
}

//==============================================================================
KeyboardPopup::PopupList::Item::Item (PopupList& l, const Entry& e, bool isSelected)
    : selected (isSelected), list (l), entry (e), deleteButton ("delete", this, factory)
{
    static const char* iconNames[] = { "clipboard", "oldnode", "newnode" };

    if (juce::isPositiveAndBelow (entry.kind, 3))
        icon = factory.createPath (iconNames[entry.kind]);

    addChildComponent (deleteButton);
    deleteButton.setVisible (entry.kind == Entry::UnusedNode);
    deleteButton.setTooltip ("Delete this node");
    setWantsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
}

void KeyboardPopup::PopupList::Item::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    float alpha = 0.0f;

    if (isMouseOverOrDragging (true))
        alpha += 0.02f;

    if (isMouseButtonDown (true))
        alpha += 0.05f;

    if (selected)
        alpha += 0.06f;

    if (alpha != 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) h * 0.5f);
    }

    const juce::Rectangle<float> iconArea (6.0f, 6.0f, (float) (juce::jmin (w, h) - 12), (float) (h - 12));
    auto p = icon;

    if (vezu::PathFactory::canScalePath (p, iconArea))
        vezu::PathFactory::scalePathToArea (p, iconArea);

    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colours::white.withAlpha (selected ? 1.0f : 0.7f));

    auto textArea = getLocalBounds();
    textArea.removeFromLeft (juce::jmin (w, h) + 10);
    g.drawText (entry.name, textArea.reduced (3), juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha (selected ? 0.6f : 0.3f));
    g.fillPath (p);
}

void KeyboardPopup::PopupList::Item::resized()
{
    deleteButton.setBounds (getLocalBounds().removeFromRight (getHeight()).reduced (3));
}

void KeyboardPopup::PopupList::Item::mouseDown (const juce::MouseEvent&)
{
    list.setSelected (this, false);
}

void KeyboardPopup::PopupList::Item::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown())
        list.popup.addNode (entry.source);
}

bool KeyboardPopup::PopupList::Item::keyPressed (const juce::KeyPress& k)
{
    if (!hasNoPopupModifiers (k))
        return false;

    const auto code = k.getKeyCode();

    if (code == juce::KeyPress::F1Key)
        return list.popup.keyPressed (k, this);

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const auto step = code == juce::KeyPress::upKey ? -1 : 1;
        const auto index = juce::jlimit (0, juce::jmax (0, list.getNumRows() - 1), list.getSelectedIndex() + step);
        list.setSelected (list.getRow (index), false);
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        list.popup.addNode (list.getSelectedSource());
        return true;
    }

    return false;
}

void KeyboardPopup::PopupList::Item::buttonClicked (juce::Button*)
{
    if (auto* network = list.network.get())
        network->deleteIfUnused (entry.source);

    // The row goes with the rebuild, so it must not be running this call then.
    vezu::SafeAsyncCall::callAsync<PopupList> (list, [] (PopupList& l) { l.rebuildEntries(); });
}

//==============================================================================
KeyboardPopup::PopupList::PopupList (KeyboardPopup& p, DspNetwork& n) : popup (p), network (&n)
{
    rebuildEntries();
}

KeyboardPopup::PopupList::~PopupList()
{
    masterReference.clear();
}

void KeyboardPopup::PopupList::rebuildEntries()
{
    entries.clear();

    const auto clipboard = juce::SystemClipboard::getTextFromClipboard();

    if (clipboard.startsWith (popupClipboardPrefix))
        entries.add ({ Entry::Clipboard, clipboard, readClipboardTree (clipboard)[PropertyIds::ID].toString() });

    if (auto* n = network.get())
    {
        for (const auto& id : n->getUnusedNodeIds())
            entries.add ({ Entry::UnusedNode, id, id });

        for (const auto& path : n->getAllFactoryPaths())
            entries.add ({ Entry::NodeType, path, path });
    }

    rebuildRows (listWidth, true);
}

void KeyboardPopup::PopupList::rebuildRows (int minimumWidth, bool force)
{
    if (minimumWidth == listWidth && !force)
        return;

    rows.clear();
    listWidth = minimumWidth;
    const auto font = getPopupListFont();

    for (const auto& e : entries)
    {
        if (searchTerm.isNotEmpty() && !e.name.contains (searchTerm))
            continue;

        if (searchTerm == e.name)
            selectedIndex = rows.size();

        auto* item = rows.add (new Item (*this, e, rows.size() == selectedIndex));
        addAndMakeVisible (item);
        listWidth = juce::jmax (listWidth, (int) std::ceil (font.getStringWidthFloat (e.name)) + 20);
    }

    // An exact match further down moves the selection: one row is highlighted.
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->selected = i == selectedIndex;

    setSize (listWidth, rowHeight * rows.size());
    resized();
}

void KeyboardPopup::PopupList::resized()
{
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, rowHeight * i, listWidth, rowHeight);
}

void KeyboardPopup::PopupList::setSelected (Item* item, bool force)
{
    const auto index = rows.indexOf (item);

    if (index == selectedIndex && !force)
        return;

    selectedIndex = index;

    if (item != nullptr)
    {
        popup.showPreviewFor (item->getEntry().name);
        vezu::SafeAsyncCall::callAsync<PopupList> (*this, [] (PopupList& l) { l.resized(); });
    }
    else
    {
        popup.clearPreview();
    }

    for (int i = 0; i < rows.size(); ++i)
    {
        rows[i]->selected = i == selectedIndex;
        rows[i]->repaint();
    }
}

juce::String KeyboardPopup::PopupList::getSelectedSource() const
{
    if (auto* r = rows[selectedIndex])
        return r->getEntry().source;

    return {};
}

//==============================================================================
KeyboardPopup::KeyboardPopup (NodeBase* c, int index)
    : container (c), insertIndex (index), network (c->getRootNetwork()), tagList (*this, *c->getRootNetwork()),
      list (*this, *c->getRootNetwork()), helpButton ("help", this, factory)
{
    viewport.setLookAndFeel (&laf);

    setName ("Create Node");
    addAndMakeVisible (helpButton);
    addAndMakeVisible (tagList);
    addAndMakeVisible (searchField);

    searchField.setFont (getPopupListFont());
    searchField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xccffffff));
    searchField.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x8090ffb1));
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
    searchField.addListener (this);

    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarThickness (14);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    setSize (tagList.getWidth(), 324);
    searchField.addKeyListener (this);

    // The first row is highlighted; its preview waits for the first selection change.
    list.rebuildRows (tagList.getWidth() / 2 - 14, true);
}

KeyboardPopup::~KeyboardPopup()
{
    masterReference.clear();
    searchField.removeKeyListener (this);
    searchField.removeListener (this);
    previewCreator.reset();
    viewport.setViewedComponent (nullptr, false);
    viewport.setLookAndFeel (nullptr);
}

juce::ValueTree KeyboardPopup::readClipboardTree (const juce::String& text)
{
    if (!text.contains (popupClipboardPrefix))
        return {};

    return vezu::ValueTreeConverters::convertBase64ToValueTree (
        text.fromFirstOccurrenceOf (popupClipboardPrefix, false, false));
}

void KeyboardPopup::setSearchText (const juce::String& text)
{
    searchField.setText (text, juce::dontSendNotification);
    list.setSearchTerm (searchField.getText().toLowerCase());
    list.rebuildRows (list.getListWidth(), true);
    list.setSelected (list.getRow (0), true);
    list.rebuildRows (tagList.getWidth() / 2 - viewport.getScrollBarThickness(), true);
    resized();
}

void KeyboardPopup::addNode (const juce::String& source)
{
    if (source.isEmpty())
        return;

    // Creation outlives the popup (it only needs the container); a gone container ends it.
    juce::MessageManager::callAsync (
        [c = container, index = insertIndex, source]
        {
            auto* target = c.get();
            auto* n = target != nullptr ? target->getRootNetwork() : nullptr;
            auto* assignable = dynamic_cast<vezu::AssignableObject*> (target);

            if (n == nullptr || assignable == nullptr)
                return;

            NodeBase* newNode = nullptr;
            const bool paste = source.startsWith (popupClipboardPrefix);

            try
            {
                if (paste)
                {
                    // The row's own text: the clipboard may have changed since the list was built.
                    const auto tree = readClipboardTree (source);

                    if (!tree.isValid())
                        return;

                    juce::Array<DspNetwork::IdChange> changes;
                    const auto copy = n->cloneValueTreeWithNewIds (tree, changes, true);
                    newNode = n->buildNodeFromTree (n->isPolyphonic(), copy, true);
                }
                else
                {
                    newNode = popupNodeOf (n->get (source));

                    if (newNode == nullptr)
                        newNode = popupNodeOf (n->create (source, {}));
                }
            }
            catch (const juce::String&)
            {
                // The network's owner is gone: nothing to add to.
                return;
            }

            if (newNode == nullptr)
                return;

            assignable->assignByIndex (index, juce::var (newNode));
            n->getSelection().deselectAll();
            n->addToSelection (newNode, juce::ModifierKeys());

            if (paste)
                n->runPostInitFunctions();
        });
}

juce::Rectangle<float> KeyboardPopup::getPreviewArea() const
{
    const auto w = getWidth();
    const auto vb = viewport.getBounds();
    const auto h = (float) juce::jmax (vb.getHeight() - 20, 0);

    return { (float) (w / 2 + 10), (float) (vb.getY() + 10), (float) juce::jmax (vb.getWidth() - 20, 0),
             h - juce::jmin (h, 32.0f) };
}

void KeyboardPopup::scrollToShow (int rowY)
{
    const auto area = viewport.getViewArea();
    const auto top = area.getY(), bottom = area.getBottom();

    if (rowY >= top && rowY + rowHeight <= bottom)
        return;

    if (rowY + rowHeight > bottom)
        viewport.setViewPosition (0, rowY + rowHeight + top - bottom);
    else
        viewport.setViewPosition (0, rowY);
}

juce::URL KeyboardPopup::getHelpURL() const
{
    if (documentationBase.isEmpty())
        return {};

    juce::String name;

    if (auto* r = list.getRow (list.getSelectedIndex()))
        name = r->getEntry().name;

    const auto factoryPart = name.contains (".") ? name.upToFirstOccurrenceOf (".", false, false) : name;
    const auto nodePart = name.fromFirstOccurrenceOf (".", false, false);

    return juce::URL (documentationBase)
        .getChildURL ("radedodade")
        .getChildURL ("list")
        .getChildURL (factoryPart)
        .getChildURL (nodePart + ".html");
}

void KeyboardPopup::paint (juce::Graphics& g)
{
    auto magnifier = vezu::PathFactory::magnifier();
    magnifier.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
    magnifier.applyTransform (
        magnifier.getTransformToScaleToFit ({ 6.0f, 6.0f, 20.0f, 20.0f }, true, juce::Justification::centred));
    g.setColour (juce::Colour (0xccffffff));
    g.fillPath (magnifier);

    const auto area = getPreviewArea();

    if (previewImage.isValid())
    {
        g.drawImage (previewImage, area, juce::RectanglePlacement::centred);
        return;
    }

    g.setColour (juce::Colour (0x0d000000));
    g.fillRoundedRectangle (area.reduced (3.0f), 10.0f);
    g.setColour (juce::Colour (0x4cffffff));
    g.setFont (juce::Font (14.0f));
    g.drawText ("Nothing selected", area, juce::Justification::centred, false);
}

void KeyboardPopup::resized()
{
    const auto w = getWidth();
    auto b = getLocalBounds();

    auto top = b.removeFromTop (32).reduced (3);
    helpButton.setBounds (top.removeFromRight (top.getHeight()).reduced (2));
    top.removeFromLeft (top.getHeight());
    searchField.setBounds (top.reduced (8, 0));

    b.removeFromTop (10);
    tagList.setBounds (b.removeFromTop (32));
    list.rebuildRows (tagList.getWidth() / 2 - viewport.getScrollBarThickness(), false);

    b.removeFromTop (10);
    const auto rest = b;
    viewport.setBounds (b.removeFromLeft (w / 2));

    if (oneLiner != nullptr)
        oneLiner->setBounds (w / 2, juce::jmax (rest.getY(), rest.getBottom() - 32), w - w / 2,
                             juce::jmin (32, rest.getHeight()));
}

void KeyboardPopup::textEditorTextChanged (juce::TextEditor&)
{
    setSearchText (searchField.getText());
}

bool KeyboardPopup::keyPressed (const juce::KeyPress& k, juce::Component*)
{
    if (!hasNoPopupModifiers (k))
        return false;

    const auto code = k.getKeyCode();

    if (code == juce::KeyPress::F1Key)
    {
        buttonClicked (&helpButton);
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        // The overlay that shows the popup closes on the same key.
        addNode ({});
        return false;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const auto index = code == juce::KeyPress::upKey
                               ? juce::jmax (list.getSelectedIndex() - 1, 0)
                               : juce::jmin (list.getSelectedIndex() + 1, list.getNumRows() - 1);
        list.setSelected (list.getRow (index), false);
        scrollToShow (index * rowHeight);

        if (auto* r = list.getRow (list.getSelectedIndex()))
            searchField.setText (r->getEntry().name, juce::dontSendNotification);

        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        addNode (list.getSelectedSource());
        return true;
    }

    return false;
}

void KeyboardPopup::buttonClicked (juce::Button* b)
{
    if (b != &helpButton)
        return;

    if (const auto url = getHelpURL(); url.isWellFormed())
    {
        if (const auto r = vezu::DesktopOpener::openAddress (url.toString (true)); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());
    }
}

//==============================================================================
void KeyboardPopup::showPreviewFor (const juce::String& entryName)
{
    previewCreator.reset();
    previewCreator = std::make_unique<ImagePreviewCreator> (*this, entryName);

    oneLiner = std::make_unique<OneLiner>();

    if (auto* n = previewCreator->getNode())
        oneLiner->text = n->getNodeDescription();

    addAndMakeVisible (*oneLiner);
    resized();
}

void KeyboardPopup::clearPreview()
{
    previewCreator.reset();
    previewImage = {};
    repaint();
}

void KeyboardPopup::setPreviewImage (const juce::Image& img)
{
    previewImage = img;
    repaint();
}

} // namespace radedodade
