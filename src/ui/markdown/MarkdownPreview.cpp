/*
 * Shows a rendered markdown page next to a table-of-contents tree and keeps the two in step. Text
 * enters through setNewText, which hands style, text and resolvers to the renderer, parses, and
 * leaves either a page or an error message for paint. Scrolling and parsing pass the current
 * anchor and link on to the tree, and a click in the tree goes the other way through the
 * renderer's gotoLink. Page component, tree and tree items work on the one renderer owned by the
 * preview and hold references to it, so they must not outlive it.
 */
#include "ui/markdown/MarkdownPreview.h"

#include "runtime/threading/DesktopOpener.h"
#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

namespace
{
constexpr int previewMaxDocumentWidth = 800;
constexpr float previewBaseFontSize = 18.0f;

// Returns before anything is chosen. The callback runs later, when the component that opened the
// menu may be gone, so callers capture a SafePointer and test it first.
void showPreviewMenu (juce::PopupMenu& m, juce::LookAndFeel& plaf, std::function<void (int)> onResult)
{
    m.setLookAndFeel (&plaf);
    m.showMenuAsync (juce::PopupMenu::Options(), [f = std::move (onResult)] (int r) { f (r); });
}
} // namespace

//==============================================================================
MarkdownPreview::MarkdownPreview (MarkdownDatabaseHolder& h, MarkdownParser::StringWidthFunction widthFunction)
    : MarkdownContentProcessor (h), renderer ("", std::move (widthFunction), &layoutCache), toc (*this),
      viewport (*this), internalComponent (*this), topbar (*this), rootDirectory (h.getDatabaseRootDirectory())
{
    renderer.setDatabaseHolder (&h);
    renderer.setCreateFooter (h.getDatabase().createFooter);
    setLookAndFeel (&laf);

    // The false keeps the viewport from deleting the component, which is a member of this class.
    viewport.setViewedComponent (&internalComponent, false);
    viewport.addListener (&renderer);

    addAndMakeVisible (viewport);
    addAndMakeVisible (toc);
    addAndMakeVisible (topbar);
    setWantsKeyboardFocus (true);

    topbar.database = &h.getDatabase();
    h.addContentProcessor (this);
    setNewText (" ", true);
}

MarkdownPreview::~MarkdownPreview()
{
    // Everything registered in the constructor is undone while the members still exist. The
    // look-and-feel has to be cleared because laf is a member too and JUCE does not allow one to
    // be destroyed while a component still uses it.
    holder.removeContentProcessor (this);
    viewport.removeListener (&renderer);
    currentSearchResults = nullptr;
    viewport.setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

void MarkdownPreview::setNewText (const juce::String& text, bool scrollToTop)
{
    internalComponent.setNewText (text, scrollToTop);
}

// Dragging either scrolls or selects, never both: the viewport scrolls on drag only in DragScroll,
// and the lasso works only in LassoSelect.
void MarkdownPreview::setMouseMode (MouseMode m)
{
    viewport.setScrollOnDragMode (m == DragScroll ? juce::Viewport::ScrollOnDragMode::all
                                                  : juce::Viewport::ScrollOnDragMode::never);
    internalComponent.enableSelect = m == LassoSelect;
}

void MarkdownPreview::addEditingMenuItems (juce::PopupMenu& m) const
{
    m.addItem (CopyLink, "Copy link");

    if (editingEnabled)
    {
        m.addSectionHeader ("Editing Tools");
        m.addItem (EditCurrentPage, "Edit this page in new editor tab");
        m.addItem (CreateMarkdownLink, "Create markdown formatted link");
        m.addItem (RevealFile, "Show file");
        m.addItem (DebugExactContent, "Debug current content");
    }
}

// Returns true when the id was handled. An unknown id gives false, as does RevealFile when the
// link leads to neither a folder nor a file.
bool MarkdownPreview::performPopupMenuAction (int result, const MarkdownLink& link)
{
    switch (result)
    {
    case CopyLink:
        juce::SystemClipboard::copyTextToClipboard (link.toString (MarkdownLink::Everything));
        return true;
    case EditCurrentPage:
        editCurrentPage (link, false);
        return true;
    case CreateMarkdownLink:
        juce::SystemClipboard::copyTextToClipboard (link.toString (MarkdownLink::MarkdownLinkText));
        return true;
    case RevealFile:
    {
        const auto folder = link.toFile (MarkdownLink::PlainPath);

        const auto file = link.toFile (MarkdownLink::ContentFile);

        if (!folder.isDirectory() && !file.existsAsFile())
            return false;

        // The folder wins when both exist. If showing it fails, the error is only logged and the
        // action still counts as handled.
        const auto shown = folder.isDirectory() ? folder : file;

        if (const auto r = DesktopOpener::revealFile (shown); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

        return true;
    }
    case DebugExactContent:
        editCurrentPage ({}, true);
        return true;
    default:
        return false;
    }
}

bool MarkdownPreview::navigateWithMouseButtons (const juce::MouseEvent& e)
{
    const auto raw = e.mods.getRawFlags();

    // Flag 128 goes back and 256 forward, matching the "Back" entry of the page menu, which also
    // calls navigate with true. A true result tells the mouseDown handlers to stop there.
    if ((raw & 128) != 0 || (raw & 256) != 0)
    {
        renderer.navigate ((raw & 128) != 0);
        repaint();
        return true;
    }

    return false;
}

void MarkdownPreview::mouseDown (const juce::MouseEvent& e)
{
    closeSearchPopup();

    if (navigateWithMouseButtons (e))
        return;

    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu m;
        addEditingMenuItems (m);
        juce::Component::SafePointer<MarkdownPreview> safeThis (this);
        showPreviewMenu (m, popupLaf,
                         [safeThis] (int r)
                         {
                             // The link is read when the entry is chosen, not when the menu opens.
                             // The menu of InternalComponent instead fixes its link at the click.
                             if (safeThis != nullptr)
                                 safeThis->performPopupMenuAction (r, safeThis->renderer.getLastLink());
                         });
    }
}

void MarkdownPreview::paint (juce::Graphics& g)
{
    g.fillAll (internalComponent.styleData.bgColour);
}

bool MarkdownPreview::keyPressed (const juce::KeyPress& key)
{
    if (!key.getModifiers().isCommandDown())
        return false;

    if (key.getKeyCode() == 'C' || key.getKeyCode() == 'c')
    {
        const auto text = renderer.getSelectedText();

        // With nothing selected the clipboard keeps its content, but the key still counts as
        // handled and is not passed on.
        if (text.isNotEmpty())
            juce::SystemClipboard::copyTextToClipboard (text);

        return true;
    }

    if (key.getKeyCode() == 'F' || key.getKeyCode() == 'f')
    {
        topbar.searchLabel.showEditor();
        return true;
    }

    return false;
}

void MarkdownPreview::resized()
{
    auto area = getLocalBounds();

    if ((viewOptions & ShowTopbar) != 0)
    {
        topbar.setBounds (area.removeFromTop (juce::jmin (46, area.getHeight())));
        topbar.resized();
    }

    if ((viewOptions & ShowTocTree) != 0 && toc.isVisible())
        toc.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), toc.getPreferredWidth())));

    renderer.updateCreatedComponents();

    // The margins come off what the top bar and the tree left over. Each is limited to the
    // remaining size, so a very small window gives an empty area.
    area.removeFromLeft (juce::jmin (32, area.getWidth()));
    area.removeFromTop (juce::jmin (16, area.getHeight()));
    area.removeFromBottom (juce::jmin (16, area.getHeight()));
    area.removeFromRight (juce::jmin (16, area.getWidth()));
    viewport.setBounds (area);

    const auto oldWidth = internalComponent.getWidth();
    const auto newWidth =
        juce::jmax (0, juce::jmin (previewMaxDocumentWidth, viewport.getWidth() - scrollBarThickness));
    const auto h = (int) renderer.getHeightForWidth ((float) oldWidth);
    internalComponent.setSize (newWidth, h);
}

void MarkdownPreview::copyResolversToRenderer()
{
    copyResolversTo (renderer);
}

void MarkdownPreview::databaseWasRebuilt()
{
    // This copy is what link clicks in the page and in the tree resolve against, so it has to
    // follow the database.
    rootDirectory = holder.getDatabaseRootDirectory();
}

void MarkdownPreview::resolversUpdated()
{
    // Cleared before copying, so that a resolver dropped from the processor does not linger in the
    // renderer.
    renderer.clearResolvers();
    copyResolversToRenderer();
}

//==============================================================================
MarkdownPreview::CustomViewport::CustomViewport (MarkdownPreview& preview) : parent (preview)
{
    fader.addScrollBarToAnimate (getVerticalScrollBar());
    setScrollBarThickness (MarkdownPreview::scrollBarThickness);
}

void MarkdownPreview::CustomViewport::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    // Moves the selection in the tree along while the page scrolls. The tree expects the anchor
    // without its '#', so everything up to it is cut off.
    parent.toc.setCurrentAnchor (parent.renderer.getAnchorForY (area.getY()).fromFirstOccurrenceOf ("#", false, false));
    ViewportWithScrollCallback::visibleAreaChanged (area);
}

//==============================================================================
MarkdownPreview::InternalComponent::InternalComponent (MarkdownPreview& preview)
    : parent (preview), renderer (preview.renderer)
{
}

MarkdownPreview::InternalComponent::~InternalComponent()
{
    renderer.removeListener (this);
}

void MarkdownPreview::InternalComponent::setNewText (const juce::String& text, bool scrollToTop)
{
    searchHighlight = {};
    // The order matters. Parsing builds its fonts from the style data, so the style goes in first,
    // and the listener and resolvers have to be in place before parse() runs. The height is worked
    // out only once the component has a width, which it lacks before the first layout.
    renderer.setStyleData (styleData);
    renderer.addListener (this);
    renderer.setNewText (text);
    parent.copyResolversToRenderer();
    renderer.parse();

    if (getWidth() > 0)
        renderer.getHeightForWidth ((float) getWidth());

    const auto r = renderer.getParseResult();
    errorMessage = r.failed() ? r.getErrorMessage() : juce::String();

    if (scrollToTop)
        scrollToAnchor (0.0f);

    repaint();
}

void MarkdownPreview::InternalComponent::markdownWasParsed (const juce::Result& r)
{
    if (parent.holder.isCachedContentMissing())
        parent.viewport.setVisible (renderer.getCurrentText().isNotEmpty());
    else
        parent.viewport.setVisible (true);

    // Without a width nothing can be laid out yet, so the rest is left to a later call.
    if (getWidth() == 0)
        return;

    if (r.failed())
    {
        // On failure the component keeps its former size, and paint shows the message in place of
        // the page.
        errorMessage = r.getErrorMessage();
        repaint();
        return;
    }

    errorMessage = {};
    searchHighlight = {};
    parent.toc.setCurrentLink (renderer.getLastLink());
    const auto h = renderer.getHeightForWidth ((float) getWidth());
    renderer.setTargetComponent (this);
    setBounds (getX(), getY(), getWidth(), (int) h);
    renderer.updateCreatedComponents();

    // Only a link without an anchor goes to the top; otherwise this would undo the jump to the
    // anchor.
    if (renderer.getLastLink().toString (MarkdownLink::AnchorWithHashtag).isEmpty())
        scrollToAnchor (0.0f);

    repaint();
}

void MarkdownPreview::InternalComponent::scrollToAnchor (float y)
{
    // A source editor that re-renders the page while the user types keeps the place it shows.
    if (renderer.isSuppressingScrollRequests())
        return;

    if (auto* vp = findParentComponentOfClass<juce::Viewport>())
        vp->setViewPosition (0, (int) y);
}

void MarkdownPreview::InternalComponent::setSearchHighlight (juce::Rectangle<float> area)
{
    searchHighlight = area;
    // Leaves 32 pixels of context above the hit: one at y 500 scrolls to 468, one at y 20 to 0.
    scrollToAnchor (juce::jmax (0.0f, area.getY() - 32.0f));
    repaint();
}

int MarkdownPreview::InternalComponent::getTextHeight()
{
    return (int) renderer.getHeightForWidth ((float) getWidth());
}

// Zooms by changing font size and page width, then scrolls so that the text at the top of the view
// stays there. A factor of 1.5 gives a font size of 27 and a width of up to 1200. The text
// position must be read before anything changes, since the same y means other text afterwards.
void MarkdownPreview::InternalComponent::setZoomFactor (float z)
{
    z = juce::jlimit (0.5f, 3.0f, z);

    if (z == zoomFactor)
        return;

    zoomFactor = z;
    const auto topPosition = renderer.getTextPositionForY ((float) parent.viewport.getViewPositionY());
    const auto newWidth = juce::jmin (juce::roundToInt ((float) previewMaxDocumentWidth * z),
                                      parent.viewport.getWidth() - scrollBarThickness);

    // setBounds runs resized(), which jumps to the current anchor, so scroll requests are held
    // back until the new layout stands. The former setting is restored because a caller may have
    // switched it on already.
    const auto wasSuppressing = renderer.isSuppressingScrollRequests();
    renderer.setSuppressScrollRequests (true);
    styleData.fontSize = previewBaseFontSize * z;

    if (newWidth != getWidth())
        setBounds (getX(), getY(), juce::jmax (0, newWidth), getHeight());

    renderer.setStyleData (styleData);
    const auto y = renderer.getYForTextPosition (topPosition);
    renderer.setSuppressScrollRequests (wasSuppressing);
    renderer.scrollToY (y);
}

void MarkdownPreview::InternalComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto link = renderer.getHyperLinkAt (e, getLocalBounds().toFloat());

    if (link.url.getType() != MarkdownLink::invalid)
    {
        const auto tip = link.tooltip.isNotEmpty() ? link.tooltip : link.url.toString (MarkdownLink::UrlWithAnchor);
        setTooltip (tip);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    else
    {
        setTooltip ({});
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
}

void MarkdownPreview::InternalComponent::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (enableSelect ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::DraggingHandCursor);
}

void MarkdownPreview::InternalComponent::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MarkdownPreview::InternalComponent::mouseDown (const juce::MouseEvent& e)
{
    parent.closeSearchPopup();

    if (parent.navigateWithMouseButtons (e))
        return;

    if (enableSelect)
    {
        lasso = { e.getPosition(), e.getPosition() };
        renderer.updateSelection ({});
        repaint();
    }

    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu m;
        m.addItem (1, "Back", renderer.canNavigate (true));
        m.addItem (2, "Forward", renderer.canNavigate (false));
        parent.addEditingMenuItems (m);

        // Fixed at the click, with the anchor for the clicked height, so that the copied link
        // points at that section even if the page scrolls while the menu is open.
        const auto link = renderer.getLastLink().withAnchor (renderer.getAnchorForY (juce::roundToInt (e.position.y)));
        juce::Component::SafePointer<InternalComponent> safeThis (this);
        showPreviewMenu (m, parent.popupLaf,
                         [safeThis, link] (int r)
                         {
                             if (safeThis == nullptr)
                                 return;

                             if (r == 1 || r == 2)
                             {
                                 // The code goes on to performPopupMenuAction after navigating, so
                                 // the ids of the editing entries must stay clear of 1 and 2.
                                 safeThis->renderer.navigate (r == 1);
                                 safeThis->repaint();
                             }

                             safeThis->parent.performPopupMenuAction (r, link);
                         });
    }
}

void MarkdownPreview::InternalComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (!enableSelect)
        return;

    const auto a = e.getMouseDownPosition();
    const auto b = e.getPosition();
    lasso = juce::Rectangle<int> (a, b);
    renderer.updateSelection (lasso.toFloat());
    repaint();
}

void MarkdownPreview::InternalComponent::mouseUp (const juce::MouseEvent& e)
{
    // Only the drawn rectangle goes away. The selection stays in the renderer, where the copy
    // shortcut in MarkdownPreview::keyPressed picks it up.
    lasso = {};

    if (e.mods.isLeftButtonDown())
        renderer.navigateFromPosition (e.getPosition(), getLocalBounds().toFloat(), parent.rootDirectory);

    repaint();
}

void MarkdownPreview::InternalComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& d)
{
    // With the command key a wheel step of 0.5 adds 0.1 to the zoom. Without it the base class
    // passes the event up to the parent, which lets the viewport scroll.
    if (e.mods.isCommandDown())
        setZoomFactor (zoomFactor + 0.2f * d.deltaY);
    else
        juce::Component::mouseWheelMove (e, d);
}

void MarkdownPreview::InternalComponent::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    setZoomFactor (zoomFactor * scaleFactor);
}

void MarkdownPreview::InternalComponent::paint (juce::Graphics& g)
{
    g.fillAll (styleData.bgColour);

    juce::Rectangle<int> visible = getLocalBounds();

    // Hands the renderer just the part on screen. Outside such a viewport the whole component
    // counts as visible.
    if (auto* vp = findParentComponentOfClass<CustomViewport>())
        visible = vp->getViewArea();

    if (errorMessage.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (14.0f));
        g.drawText (errorMessage, visible, juce::Justification::centred, true);
        return;
    }

    renderer.draw (g, { 0.0f, 0.0f, (float) getWidth(), renderer.getHeightForWidth ((float) getWidth()) }, visible);

    if (lasso.getWidth() > 0 && lasso.getHeight() > 0)
    {
        g.setColour (styleData.headlineColour.withAlpha ((juce::uint8) 0x33));
        g.fillRect (lasso);
    }

    if (searchHighlight.getWidth() > 0.0f && searchHighlight.getHeight() > 0.0f)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawRoundedRectangle (searchHighlight, 2.0f, 2.0f);
    }
}

void MarkdownPreview::InternalComponent::resized()
{
    // Runs whenever the size changes, also from setBounds in markdownWasParsed and setZoomFactor.
    // The jump comes last because the place of the anchor depends on the new layout.
    renderer.updateCreatedComponents();
    renderer.updateHeight();
    renderer.jumpToCurrentAnchor();
}

//==============================================================================
MarkdownPreview::MarkdownDatabaseTreeview::MarkdownDatabaseTreeview (MarkdownPreview& preview) : parent (preview)
{
    parent.holder.addDatabaseListener (this);
    addAndMakeVisible (tree);
    tree.setColour (juce::TreeView::backgroundColourId, backgroundColour);
    tree.setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colour (0x00000000));
    tree.setColour (juce::TreeView::linesColourId, juce::Colour (0xffff0000));
    tree.setRootItemVisible (false);
    tree.getViewport()->setScrollBarsShown (true, false);
    tree.getViewport()->setScrollBarThickness (scrollBarThickness);
    fader.addScrollBarToAnimate (tree.getViewport()->getVerticalScrollBar());

    // The rebuild has to wait, as the preview is still being constructed here and the tree items
    // reach into it: they register with parent.toc and take their font from
    // parent.internalComponent. The safe pointer covers a tree that is destroyed before the call
    // arrives.
    juce::Component::SafePointer<MarkdownDatabaseTreeview> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->rebuild();
        });
}

MarkdownPreview::MarkdownDatabaseTreeview::~MarkdownDatabaseTreeview()
{
    parent.holder.removeDatabaseListener (this);
    // The tree view holds only a plain pointer to the root, so it lets go before the items are
    // deleted. They are deleted here, while the tree still exists, because each item removes
    // itself from it as a key listener.
    tree.setRootItem (nullptr);
    rootItem = nullptr;
}

void MarkdownPreview::MarkdownDatabaseTreeview::databaseWasRebuilt()
{
    juce::Component::SafePointer<MarkdownDatabaseTreeview> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->rebuild();
        });
}

void MarkdownPreview::MarkdownDatabaseTreeview::rebuild()
{
    tree.setRootItem (nullptr);
    rootItem = std::make_unique<Item> (parent.holder.getDatabase().rootItem, parent);
    tree.setRootItem (rootItem.get());
    rootItem->setOpen (true);
    resized();

    if (rootItem->getNumSubItems() == 1)
    {
        // JUCE reports openness only when it changes. Closing first makes sure that opening calls
        // itemOpennessChanged and builds the children anew.
        rootItem->getSubItem (0)->setOpen (false);
        rootItem->getSubItem (0)->setOpen (true);
    }

    if (pendingLink.getType() != MarkdownLink::invalid && pendingLink.toString (MarkdownLink::UrlWithAnchor) != "/")
    {
        // A copy is needed: setCurrentLink takes a reference and clears pendingLink once it has
        // found the item, but the anchor is still read from the link afterwards.
        const auto link = pendingLink;
        setCurrentLink (link);
        setCurrentAnchor (link.toString (MarkdownLink::AnchorWithoutHashtag));
        repaint();
    }
}

// Selects the entry for a page. Before the tree is built the link is only remembered, and
// rebuild() applies it later.
void MarkdownPreview::MarkdownDatabaseTreeview::setCurrentLink (const MarkdownLink& link)
{
    if (link.getType() == MarkdownLink::invalid)
        return;

    if (rootItem == nullptr)
    {
        pendingLink = link;
        return;
    }

    if (rootItem->getNumSubItems() == 0)
        return;

    bool found = false;

    // The |= does not stop at the first hit, so every top-level item is visited, and openPathTo
    // closes those that do not lead to the link.
    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
        found |= static_cast<Item*> (rootItem->getSubItem (i))->openPathTo (link);

    if (!found)
        return;

    if (auto* it = rootItem->findItem (link))
    {
        it->setSelected (true, true);
        it->setOpen (true);
        tree.scrollToKeepItemVisible (it);
    }

    pendingLink = {};
}

void MarkdownPreview::MarkdownDatabaseTreeview::setCurrentAnchor (const juce::String& anchor)
{
    if (rootItem == nullptr)
        return;

    // Finds only entries whose branch is open, as closed branches have no items. Without a match
    // the selection stays as it is.
    if (auto* it = rootItem->findItem (parent.renderer.getLastLink().withAnchor (anchor)))
    {
        it->setSelected (true, true);
        tree.scrollToKeepItemVisible (it);
    }
}

int MarkdownPreview::MarkdownDatabaseTreeview::getPreferredWidth() const
{
    // The value -1 means that no width is fixed; the widest item then decides, with 300 as the
    // minimum.
    if (fixedWidth != -1)
        return fixedWidth;

    if (rootItem == nullptr)
        return 300;

    return juce::jmax (300, rootItem->getItemWidth());
}

void MarkdownPreview::MarkdownDatabaseTreeview::setBackgroundColour (juce::Colour c)
{
    backgroundColour = c;
    tree.setColour (juce::TreeView::backgroundColourId, c);
}

juce::Font MarkdownPreview::MarkdownDatabaseTreeview::getTreeFont() const
{
    return parent.internalComponent.styleData.getBoldFont().withHeight (16.0f);
}

MarkdownPreview::MarkdownDatabaseTreeview::Item::Item (const MarkdownDataBase::Item& entry, MarkdownPreview& preview)
    : item (entry), parent (preview)
{
    // Each item listens to the tree's keys itself, and keyPressed lets only the selected one react
    // to the return key.
    parent.toc.tree.addKeyListener (this);
}

MarkdownPreview::MarkdownDatabaseTreeview::Item::~Item()
{
    parent.toc.tree.removeKeyListener (this);
}

bool MarkdownPreview::MarkdownDatabaseTreeview::Item::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey || !isSelected())
        return false;

    gotoLink();
    return true;
}

juce::String MarkdownPreview::MarkdownDatabaseTreeview::Item::getUniqueName() const
{
    return item.url.toString (MarkdownLink::UrlWithAnchor);
}

// Builds children on opening and deletes them on closing, so the tree holds items only for open
// branches. An item marked isAlwaysOpen keeps its children when closed. Clearing before the build
// prevents duplicates. An entry without a tocString is left out with all that lies below it, and
// opening a child runs this method again one level down.
void MarkdownPreview::MarkdownDatabaseTreeview::Item::itemOpennessChanged (bool isNowOpen)
{
    if (item.isAlwaysOpen && !isNowOpen)
        return;

    clearSubItems();

    if (!isNowOpen)
        return;

    const auto current = parent.renderer.getLastLink();

    for (const auto& c : item.children)
    {
        if (c.tocString.isEmpty())
            continue;

        auto* child = new Item (c, parent);
        addSubItem (child);

        if (c.isAlwaysOpen || current.isChildOf (c.url))
            child->setOpen (true);
    }
}

int MarkdownPreview::MarkdownDatabaseTreeview::Item::getItemWidth() const
{
    const auto f = parent.toc.getTreeFont();
    // The tree's own indent, which it keeps private: one step per level below the hidden root.
    auto level = 0;

    if (auto* view = getOwnerView())
    {
        // With open/close buttons shown, an item directly below the root counts one step; without
        // them it counts none. At two steps of 24 pixels, a text 100.4 wide gives 48 + 101 + 30 =
        // 179, and a wider child raises the result.
        level = view->areOpenCloseButtonsVisible() ? 0 : -1;

        for (auto* p = getParentItem(); p != nullptr; p = p->getParentItem())
            ++level;

        level *= view->getIndentSize();
    }

    auto w = level + (int) std::ceil (f.getStringWidthFloat (item.tocString)) + 30;

    for (int i = 0; i < getNumSubItems(); ++i)
        w = juce::jmax (w, getSubItem (i)->getItemWidth());

    return w;
}

void MarkdownPreview::MarkdownDatabaseTreeview::Item::paintItem (juce::Graphics& g, int width, int height)
{
    if (isSelected())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
    }

    // Bar and gap shrink with the row, so the text width never drops below zero: at a width of 6
    // the bar takes 3, the gap 3 and the text 0.
    const auto b = juce::jmin (width, 3);
    g.setColour (item.colour);
    g.fillRect (0, 1, b, juce::jmax (0, height - 2));

    const auto m = juce::jmin (width - b, 5);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.setFont (parent.toc.getTreeFont());
    g.drawText (item.tocString, b + m, 0, width - b - m, height, juce::Justification::centredLeft, true);
}

void MarkdownPreview::MarkdownDatabaseTreeview::Item::itemClicked (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu m;
        parent.addEditingMenuItems (m);
        // Guards the preview and copies the link instead of holding the item, because a rebuild
        // can delete the item while the menu is open.
        juce::Component::SafePointer<MarkdownPreview> safePreview (&parent);
        const auto link = item.url;
        showPreviewMenu (m, parent.popupLaf,
                         [safePreview, link] (int r)
                         {
                             if (safePreview != nullptr)
                                 safePreview->performPopupMenuAction (r, link);
                         });
        return;
    }

    setOpen (true);
    gotoLink();
}

void MarkdownPreview::MarkdownDatabaseTreeview::Item::gotoLink()
{
    parent.closeSearchPopup();

    parent.renderer.gotoLink (item.url.withRoot (parent.rootDirectory, true));
}

// Searches below this item and leaves open only the branches that lead to the link. It has to open
// first, since a closed item has no children to search, and closes again when nothing is found.
// The item that matches is not opened here; setCurrentLink does that.
bool MarkdownPreview::MarkdownDatabaseTreeview::Item::openPathTo (const MarkdownLink& link)
{
    if (item.url.equalsFull (link))
        return true;

    setOpen (true);
    bool found = false;

    for (int i = 0; i < getNumSubItems(); ++i)
        found |= static_cast<Item*> (getSubItem (i))->openPathTo (link);

    if (!found)
        setOpen (false);

    return found;
}

MarkdownPreview::MarkdownDatabaseTreeview::Item*
MarkdownPreview::MarkdownDatabaseTreeview::Item::findItem (const MarkdownLink& link)
{
    // Depth first, over items that exist at the moment. For this reason setCurrentLink calls
    // openPathTo before it searches.
    if (item.url.equalsFull (link))
        return this;

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* f = static_cast<Item*> (getSubItem (i))->findItem (link))
            return f;

    return nullptr;
}

} // namespace vezu
