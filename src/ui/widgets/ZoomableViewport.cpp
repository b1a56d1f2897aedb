#include "ui/widgets/ZoomableViewport.h"

namespace vezu
{

// The viewport scrolls over this: the content's size times the zoom, with the scaled content
// centred in it when it is smaller than the visible area.
class ZoomableViewport::Holder : public juce::Component, private juce::ComponentListener
{
public:
    explicit Holder (ZoomableViewport& o) : owner (o) {}
    ~Holder() override { setContent (nullptr); }

    void setContent (juce::Component* c)
    {
        if (content != nullptr)
        {
            content->removeComponentListener (this);
            removeChildComponent (content);
        }

        content = c;

        if (content != nullptr)
        {
            addAndMakeVisible (content);
            content->addComponentListener (this);
        }
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            owner.updateContentLayout();
    }

    ZoomableViewport& owner;
    juce::Component* content = nullptr;
};

ZoomableViewport::ZoomableViewport (juce::Component* c) : content (c), holder (std::make_unique<Holder> (*this))
{
    holder->setContent (content.get());
    viewport.setViewedComponent (holder.get(), false);
    viewport.setScrollBarsShown (true, true);
    addAndMakeVisible (viewport);
}

ZoomableViewport::~ZoomableViewport()
{
    viewport.setViewedComponent (nullptr, false);
    holder = nullptr;
}

void ZoomableViewport::setNewContent (juce::Component* newContent)
{
    holder->setContent (newContent);
    content.reset (newContent);
    updateContentLayout();

    if (contentFunction)
        contentFunction (newContent);
}

void ZoomableViewport::addZoomListener (ZoomListener* l)
{
    listeners.addIfNotAlreadyThere (l);
}

void ZoomableViewport::removeZoomListener (ZoomListener* l)
{
    listeners.removeAllInstancesOf (l);
}

void ZoomableViewport::setMaxZoomFactor (float newMax)
{
    maxZoom = juce::jmax (minZoom, newMax);

    if (zoomFactor > maxZoom)
        setZoomFactor (maxZoom);
}

void ZoomableViewport::setZoomFactor (float newZoom, juce::Point<float> centre)
{
    newZoom = juce::jlimit (minZoom, maxZoom, newZoom);

    if (newZoom != zoomFactor)
    {
        zoomFactor = newZoom;
        updateContentLayout();

        listeners.removeIf ([] (const juce::WeakReference<ZoomListener>& l) { return l.get() == nullptr; });

        for (int i = listeners.size(); --i >= 0;)
            if (auto* l = listeners[i].get())
                l->zoomChanged (zoomFactor);
    }

    if (content != nullptr && !centre.isOrigin())
    {
        const auto p = centre.transformedBy (content->getTransform()).roundToInt();
        viewport.setViewPosition (p.x - viewport.getViewWidth() / 2, p.y - viewport.getViewHeight() / 2);
    }
}

void ZoomableViewport::updateContentLayout()
{
    if (content == nullptr)
    {
        holder->setSize (0, 0);
        return;
    }

    const auto scaledWidth = juce::roundToInt ((float) content->getWidth() * zoomFactor);
    const auto scaledHeight = juce::roundToInt ((float) content->getHeight() * zoomFactor);
    const auto w = juce::jmax (scaledWidth, viewport.getMaximumVisibleWidth());
    const auto h = juce::jmax (scaledHeight, viewport.getMaximumVisibleHeight());

    holder->setSize (w, h);

    // The transform scales about the content's own origin, so the offset is in scaled pixels.
    const auto x = (float) ((w - scaledWidth) / 2), y = (float) ((h - scaledHeight) / 2);
    content->setTransform (juce::AffineTransform::scale (zoomFactor).translated (x, y));
}

void ZoomableViewport::resized()
{
    viewport.setBounds (getLocalBounds());
    updateContentLayout();
}

void ZoomableViewport::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1d1d));
}

} // namespace vezu
