/*
 * Frames a component with a close button and a drag handle and keeps the frame placed inside the
 * enclosing tile. Moves and size changes of the content or the target arrive as component listener
 * callbacks and, while the popup is attached, lead to updatePosition. Closing takes the same path:
 * once target is null, updatePosition asks the tile to drop the popup, which deletes this object,
 * so callers must not touch members afterwards. The toggle state of moveButton decides whether the
 * popup is detached, and only then can it be dragged.
 */
#include "ui/floatingtiles/FloatingTilePopup.h"

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileButtons.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

namespace
{
class PopupCloseButton : public juce::Button
{
public:
    PopupCloseButton() : juce::Button ("closeButton"), cross (PathFactory::cross ({ 0.0f, 0.0f, 1.0f, 1.0f })) {}

    void resized() override
    {
        // Leaves 7 pixels free on each side: a 24 by 24 button gets a 10 by 10 cross at (7, 7).
        const juce::Rectangle<float> area (7.0f, 7.0f, juce::jmax (0.0f, (float) getWidth() - 14.0f),
                                           juce::jmax (0.0f, (float) getHeight() - 14.0f));

        // The path is transformed in place, so each fit starts from the previous result. An empty
        // area is skipped because a path squeezed to nothing could not be scaled up again.
        if (!area.isEmpty())
            cross.applyTransform (cross.getTransformToScaleToFit (area, true));
    }

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        const auto b = getLocalBounds().toFloat();
        g.setColour (juce::Colour (0xff212121));
        g.fillEllipse (b);
        g.setColour (juce::Colour (0xff6a6a6a));
        g.drawEllipse (b.reduced (2.0f), 1.0f);
        g.setColour (juce::Colours::white.withAlpha (down ? 0.9f : (over ? 0.7f : 0.5f)));
        g.strokePath (cross, juce::PathStrokeType (2.0f));
    }

private:
    juce::Path cross;
};
} // namespace

// Takes ownership of c but only watches attachedTo. Either may be null; without a target, the
// first updatePosition inside a tile closes the popup.
FloatingTilePopup::FloatingTilePopup (juce::Component* c, juce::Component* attachedTo, juce::Point<int> o)
    : target (attachedTo), offset (o), content (c)
{
    moveButton = std::make_unique<juce::ShapeButton> ("move", juce::Colours::white.withAlpha (0.5f),
                                                      juce::Colours::white.withAlpha (0.8f), juce::Colours::white);
    moveButton->setShape (FloatingTileIcons::dragHandle(), false, true, false);
    // JUCE flips the toggle state before it calls buttonClicked, so isDetached already gives the
    // new state there.
    moveButton->setClickingTogglesState (true);
    moveButton->addListener (this);
    addAndMakeVisible (moveButton.get());

    if (content != nullptr)
    {
        content->addComponentListener (this);
        addAndMakeVisible (content.get());
    }

    closeButton = std::make_unique<PopupCloseButton>();
    closeButton->addListener (this);
    addAndMakeVisible (closeButton.get());

    if (target != nullptr)
        target->addComponentListener (this);

    // Must come last: the size change runs resized, which uses both buttons.
    setSize (getRectangle (RectangleType::FullBounds).getWidth(), getRectangle (RectangleType::FullBounds).getHeight());
}

FloatingTilePopup::~FloatingTilePopup()
{
    stopListeningToTarget();

    // The content is a member and is destroyed after this body, so without this its deletion would
    // call back into a half-destroyed popup.
    if (content != nullptr)
        content->removeComponentListener (this);
}

void FloatingTilePopup::stopListeningToTarget()
{
    if (target != nullptr)
        target->removeComponentListener (this);
}

// A name made of blanks counts as no title. The title strip then has no height, and resized
// shrinks the drag handle to nothing.
bool FloatingTilePopup::hasTitle() const
{
    return content != nullptr && content->getName().trim().isNotEmpty();
}

bool FloatingTilePopup::isDetached() const
{
    return moveButton->getToggleState();
}

// Derives the layout from the content size. Content of 300 by 200 with a title gives full bounds
// of 340 by 262, a box of 316 by 238 at (12, 12) and the content at (20, 42); without a title the
// heights lose 22 and the content starts at y 20.
juce::Rectangle<int> FloatingTilePopup::getRectangle (RectangleType t) const
{
    const int w = content != nullptr ? content->getWidth() : 0;
    const int h = content != nullptr ? content->getHeight() : 0;
    const int title = hasTitle() ? 22 : 0;
    const juce::Rectangle<int> box (12, 12, juce::jmax (0, w + 16), juce::jmax (0, h + 16 + title));

    switch (t)
    {
    case RectangleType::FullBounds:
        return { 0, 0, juce::jmax (0, w + 40), juce::jmax (0, h + 40 + title) };
    case RectangleType::BoxPath:
        return box;
    case RectangleType::Title:
        return box.withHeight (juce::jmin (title, box.getHeight()));
    case RectangleType::CloseButton:
        // Reads the popup's current size rather than the content's, so the popup has to be resized
        // before this is asked for.
        return { juce::jmax (0, getWidth() - 24), 0, juce::jmin (getWidth(), 24), juce::jmin (getHeight(), 24) };
    case RectangleType::ContentBounds:
        return { 20, title > 0 ? 42 : 20, w, h };
    }

    return {};
}

void FloatingTilePopup::updatePosition()
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
        return;

    if (auto* t = target.getComponent())
    {
        const auto p = tile->getLocalPoint (t, offset);
        const int W = tile->getWidth(), H = tile->getHeight(), w = getWidth(), h = getHeight();

        // Centres the popup on the target point, or pushes it against the right edge when its
        // right half does not fit. With W 800 and w 200, p.x 300 gives 200, 750 gives 600, and 50
        // is held at 0.
        const int x = (w / 2 < W - p.x) ? juce::jmax (p.x - w / 2, 0) : juce::jmax (W - w, 0);
        // Opens downwards if there is room, otherwise above the point with a gap of 30. With H 600
        // and h 200, p.y 100 stays 100 and 500 becomes 270.
        const int y = (h < H - p.y) ? p.y : juce::jmax (p.y - h - 30, 0);

        setBounds (x, y, w, h);
        resized();
        repaint();
        return;
    }

    // The target is gone: closing deletes this popup, so nothing may follow.
    if (tile->getCurrentPopup() == this)
        tile->showPopupForComponent (nullptr, nullptr, {});
    else
        tile->removePopup (this);
}

// Clearing the target makes updatePosition take its closing branch. Outside a tile the popup stays
// alive, without a target.
void FloatingTilePopup::deleteAndClose()
{
    stopListeningToTarget();
    target = nullptr;
    updatePosition();
}

void FloatingTilePopup::resized()
{
    closeButton->setBounds (getRectangle (RectangleType::CloseButton));

    const auto title = getRectangle (RectangleType::Title);
    const auto side = juce::jmin (title.getWidth(), title.getHeight());
    moveButton->setBounds (title.getX() + 2, title.getY() + 2, juce::jmax (0, side - 4), juce::jmax (0, side - 4));

    if (content != nullptr)
        content->setTopLeftPosition (getRectangle (RectangleType::ContentBounds).getPosition());
}

void FloatingTilePopup::buttonClicked (juce::Button* b)
{
    if (b == closeButton.get())
    {
        // The popup, and this button with it, may be deleted by this call, hence the immediate
        // return.
        deleteAndClose();
        return;
    }

    if (b == moveButton.get())
    {
        if (auto* tile = findParentComponentOfClass<FloatingTile>())
            tile->togglePopupDetached (this);

        const bool detached = isDetached();
        // Not the dragging hand: JUCE decodes that cursor from a GIF its own loader reads out of
        // bounds (UndefinedBehaviorSanitizer).
        setMouseCursor (detached ? juce::MouseCursor::UpDownLeftRightResizeCursor : juce::MouseCursor::NormalCursor);

        if (detached)
        {
            // From here on the popup no longer hears of its target, so the target's deletion does
            // not close it.
            stopListeningToTarget();
        }
        else
        {
            updatePosition();

            if (target != nullptr)
                target->addComponentListener (this);
        }

        if (onDetachChange)
            onDetachChange (detached);
    }
}

void FloatingTilePopup::componentMovedOrResized (juce::Component& c, bool, bool)
{
    if (&c == content.get())
    {
        // Placing the content in resized also leads here. The loop ends because an unchanged size
        // or position sends no further callback.
        setSize (getRectangle (RectangleType::FullBounds).getWidth(),
                 getRectangle (RectangleType::FullBounds).getHeight());

        if (isDetached())
        {
            // Demanding the full height and width on every side keeps the whole popup within its
            // limits after it has grown.
            constrainer.setMinimumOnscreenAmounts (getHeight(), getWidth(), getHeight(), getWidth());
            constrainer.checkComponentBounds (this);
        }
        else
        {
            updatePosition();
        }

        return;
    }

    if (&c == target.getComponent() && !isDetached())
        updatePosition();
}

void FloatingTilePopup::componentBeingDeleted (juce::Component& c)
{
    if (&c == target.getComponent())
    {
        // JUCE notifies listeners at the start of a component's destructor, so target still
        // matches c here and the listener can be removed.
        c.removeComponentListener (this);
        target = nullptr;
        updatePosition();
    }
}

void FloatingTilePopup::mouseDown (const juce::MouseEvent&)
{
    if (isDetached())
    {
        toFront (true);
        grabKeyboardFocus();
    }
}

void FloatingTilePopup::mouseDrag (const juce::MouseEvent& e)
{
    if (!isDetached() || !e.mouseWasDraggedSinceMouseDown())
        return;

    if (!dragging)
    {
        // The first drag event only records the grab point; the popup moves from the second one
        // on.
        dragging = true;
        dragger.startDraggingComponent (this, e);
    }
    else
    {
        dragger.dragComponent (this, e, &constrainer);
    }
}

void FloatingTilePopup::mouseUp (const juce::MouseEvent&)
{
    // Lets the next drag record a new grab point.
    dragging = false;
}

bool FloatingTilePopup::keyPressed (const juce::KeyPress& key)
{
    // Comparing with the key code alone would take a shifted Escape too.
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        deleteAndClose();
        return true;
    }

    return false;
}

} // namespace vezu
