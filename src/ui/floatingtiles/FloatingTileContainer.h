// Panels that hold further tiles: the container base (child tiles in order, written under
// "Content") and the resizable containers that lay their tiles out along one axis. The tab
// container is in FloatingTabComponent.h.
#pragma once

#include "ui/floatingtiles/FloatingTile.h"

namespace vezu
{

class FloatingTileContainer : public FloatingTileContent
{
public:
    enum ContainerPropertyIds
    {
        Dynamic = FloatingTileContent::numPropertyIds,
        Content,
        numContainerPropertyIds
    };

    explicit FloatingTileContainer (FloatingTile* parent);
    ~FloatingTileContainer() override;

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numContainerPropertyIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    bool showTitleInPresentationMode() const override { return false; }

    /** The area the tiles are laid out in. */
    virtual juce::Rectangle<int> getContainerBounds() const = 0;

    /** Lays this container and every container below it out again. */
    virtual void refreshLayout();

    virtual void componentAdded (FloatingTile* t) = 0;
    virtual void componentRemoved (FloatingTile* t) = 0;

    /** Takes ownership. */
    void addFloatingTile (FloatingTile* t);

    /** The tile must be one of this container's; it is deleted. */
    void removeFloatingTile (FloatingTile* t);
    void removeAllTiles();
    void moveFloatingTile (int from, int to);
    void notifySiblingChange();

    int getNumComponents() const noexcept { return components.size(); }
    FloatingTile* getComponent (int index) const { return components[index]; }
    int getIndexOf (const FloatingTile* t) const { return components.indexOf (t); }
    int getNumVisibleComponents() const;
    int getNumVisibleAndResizableComponents() const;

    bool isDynamic() const noexcept { return dynamic; }
    void setIsDynamic (bool shouldBeDynamic) { dynamic = shouldBeDynamic; }

    void setSwapMode (bool enabled, FloatingTile* source);

    /** The nearest container at or above a tile. */
    static FloatingTileContainer* getParentContainer (FloatingTile* t);

protected:
    bool dynamic = true;
    juce::Component::SafePointer<juce::Component> swapSource;
    juce::OwnedArray<FloatingTile> components;
};

class ResizableFloatingTileContainer : public FloatingTileContainer,
                                       public juce::Component,
                                       public juce::Button::Listener
{
public:
    class InternalResizer;

    ResizableFloatingTileContainer (FloatingTile* parent, bool isVerticalTile);
    ~ResizableFloatingTileContainer() override;

    juce::String getTitle() const override { return getCustomTitle(); }

    juce::Rectangle<int> getContainerBounds() const override;
    void refreshLayout() override;
    void componentAdded (FloatingTile* t) override;
    void componentRemoved (FloatingTile* t) override;

    /** True when the tiles are stacked top to bottom. */
    virtual bool isVertical() const { return vertical; }

    void setAnimateNextLayout (bool animate) noexcept { animateNextLayout = animate; }
    void rebuildResizers();
    int getNumResizers() const noexcept { return resizers.size(); }
    InternalResizer* getResizer (int index) const { return resizers[index]; }

    void buttonClicked (juce::Button* b) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    int getStart (juce::Rectangle<int> r) const { return vertical ? r.getY() : r.getX(); }
    int getExtent (juce::Rectangle<int> r) const { return vertical ? r.getHeight() : r.getWidth(); }
    int getEnd (juce::Rectangle<int> r) const { return vertical ? r.getBottom() : r.getRight(); }

private:
    void performLayout (juce::Rectangle<int> area);
    void placeChild (juce::Component* c, int offset, int size, juce::Rectangle<int> area);

    const bool vertical;
    bool animateNextLayout = false;
    juce::OwnedArray<InternalResizer> resizers;
    std::unique_ptr<juce::ShapeButton> addTileButton;
};

/** The divider between tile index and tile index + 1. */
class ResizableFloatingTileContainer::InternalResizer : public juce::Component
{
public:
    InternalResizer (ResizableFloatingTileContainer& parent, int index);

    bool isDragEnabled() const;
    bool hasPanelsOnBothSides() const { return !prevPanels.isEmpty() && !nextPanels.isEmpty(); }
    static constexpr int getPreferredSize() { return 4; }

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override { active = false; }
    void paint (juce::Graphics& g) override;

private:
    ResizableFloatingTileContainer& parent;
    const int index;
    juce::Array<juce::Component::SafePointer<FloatingTile>> prevPanels, nextPanels;
    juce::Array<double> prevSizes, nextSizes;
    double prevShare = 0.0, nextShare = 0.0;
    int downPosition = 0;
    bool active = false;
};

/** "HorizontalTile": tiles stacked top to bottom, sized by height. */
class HorizontalTile : public ResizableFloatingTileContainer
{
public:
    explicit HorizontalTile (FloatingTile* parent) : ResizableFloatingTileContainer (parent, true) {}
    static juce::Identifier getPanelId();
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
};

/** "VerticalTile": tiles side by side, sized by width. */
class VerticalTile : public ResizableFloatingTileContainer
{
public:
    explicit VerticalTile (FloatingTile* parent) : ResizableFloatingTileContainer (parent, false) {}
    static juce::Identifier getPanelId();
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
};

} // namespace vezu
