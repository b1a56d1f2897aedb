// The popups a root tile keeps: the current one, the detached ones and their listeners.

#include "ui/floatingtiles/FloatingTile.h"

#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/floatingtiles/ResizableViewport.h"

namespace vezu
{

// Popups --------------------------------------------------------------------------------------

bool FloatingTile::containsResizableCorner (const juce::Component* c)
{
    if (c == nullptr)
        return false;

    if (dynamic_cast<const juce::ResizableCornerComponent*> (c) != nullptr)
        return true;

    // Searches depth first and stops at the first corner found at any level.
    for (auto* child : c->getChildren())
        if (containsResizableCorner (child))
            return true;

    return false;
}

// Returns c itself when it is null or already brings a resize corner, so nothing gets two of them.
// The height of the top-level component is passed on to the viewport.
juce::Component* FloatingTile::wrapInResizableViewport (juce::Component* c, int maximised)
{
    if (c == nullptr || containsResizableCorner (c))
        return c;

    auto* viewport = new ResizableViewport (getTopLevelComponent()->getHeight(), maximised != 0);
    viewport->setViewedContent (c);
    return viewport;
}

// Takes ownership of c on every path. A null c closes the current popup, and the result is then
// null; detached popups are left alone.
FloatingTilePopup* FloatingTile::showPopupForComponent (juce::Component* c, juce::Component* attachTo,
                                                        juce::Point<int> offset)
{
    auto* root = getRootFloatingTile();

    if (root == nullptr)
    {
        delete c;
        return nullptr;
    }

    // A request from inside a popup must not replace the popup it came from. The component goes
    // into a call-out box instead, and the enclosing popup is returned.
    if (auto* enclosing = attachTo != nullptr ? attachTo->findParentComponentOfClass<FloatingTilePopup>() : nullptr)
    {
        if (c != nullptr)
        {
            auto* top = root->getTopLevelComponent();
            // The call-out box takes its area in the coordinates of its parent, so the point is
            // converted to those of top; the area itself has no size.
            const auto point = top->getLocalPoint (attachTo, offset);
            juce::CallOutBox::launchAsynchronously (std::unique_ptr<juce::Component> (c),
                                                    juce::Rectangle<int> (point, point), top);
        }

        return enclosing;
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (root->currentPopup != nullptr)
    {
        // The fade's proxy snapshots at the scale of a display: without one it has none.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            animator.animateComponent (root->currentPopup.get(), root->currentPopup->getBounds(), 0.0f, 150, true, 1.0,
                                       1.0);
        root->currentPopup->setVisible (false);
    }

    if (c != nullptr)
    {
        // The assignment deletes the previous popup. The new one has to be a child of the root
        // before updatePosition, which looks for its tile among its parents.
        root->currentPopup = std::make_unique<FloatingTilePopup> (c, attachTo, offset);
        root->addAndMakeVisible (root->currentPopup.get());
        root->currentPopup->updatePosition();

        // Checked again because updatePosition closes a popup that has no target.
        if (auto* p = root->currentPopup.get())
        {
            // JUCE's fadeIn does nothing for a component that is already visible and opaque, so
            // the popup is hidden first.
            p->setVisible (false);
            animator.fadeIn (p, 150);
            grabFocusLater (p, true);
        }
    }
    else
    {
        root->currentPopup.reset();
    }

    // Listeners are held weakly; entries whose listener has been deleted are dropped before the
    // round of calls.
    root->popupListeners.removeIf ([] (const juce::WeakReference<PopupListener>& l) { return l.get() == nullptr; });

    for (int i = 0; i < root->popupListeners.size(); ++i)
        if (auto* l = root->popupListeners[i].get())
            l->popupChanged (c);

    return root->currentPopup.get();
}

// Moves ownership between currentPopup and detachedPopups without deleting p. A popup found in
// neither is ignored, and popup listeners are not told.
void FloatingTile::togglePopupDetached (FloatingTilePopup* p)
{
    if (p == nullptr)
        return;

    if (currentPopup.get() == p)
    {
        detachedPopups.add (currentPopup.release());
        return;
    }

    const auto index = detachedPopups.indexOf (p);

    if (index >= 0)
    {
        // removeAndReturn hands the popup over without deleting it. The popup that was current
        // until now is destroyed last, when currentPopup already holds its successor.
        auto* again = detachedPopups.removeAndReturn (index);
        auto previous = std::move (currentPopup);
        currentPopup.reset (again);
        previous.reset();
    }
}

// The current popup goes through showPopupForComponent, so it fades and listeners are told; a
// detached one is deleted at once. Either way p is invalid afterwards.
void FloatingTile::removePopup (FloatingTilePopup* p)
{
    if (p == nullptr)
        return;

    if (currentPopup.get() == p)
        showPopupForComponent (nullptr, nullptr, {});
    else if (detachedPopups.contains (p))
        detachedPopups.removeObject (p);
}

// Returns true when the button was switched on; opening the popup is left to the caller. A first
// click sets the flag and returns true, a second one finds it set, closes the popup and returns
// false. The flag's address is kept, so it must stay valid until clearPopupToggle forgets it.
bool FloatingTile::togglePopupButton (juce::Component* button, bool* flag)
{
    if (flag != nullptr && *flag)
    {
        clearPopupToggle();
        showPopupForComponent (nullptr, nullptr, {});
        return false;
    }

    // Switches off the button remembered before, so at most one is remembered at a time.
    clearPopupToggle();

    if (flag != nullptr)
        *flag = true;

    popupButton = button;
    popupButtonFlag = flag;
    return true;
}

void FloatingTile::clearPopupToggle()
{
    if (popupButton != nullptr && popupButtonFlag != nullptr)
    {
        *popupButtonFlag = false;
        popupButton->repaint();
    }

    popupButton = nullptr;
    popupButtonFlag = nullptr;
}

void FloatingTile::addPopupListener (PopupListener* l)
{
    // A listener added twice is still called once per change.
    popupListeners.addIfNotAlreadyThere (l);
}

void FloatingTile::removePopupListener (PopupListener* l)
{
    popupListeners.removeAllInstancesOf (l);
}

} // namespace vezu
