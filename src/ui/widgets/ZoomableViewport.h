// A scrollable area that shows one content component scaled by a zoom factor. Its owner may
// replace the content (a callback hears of it) and listeners hear of every zoom change.
//
// Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{

class ZoomableViewport : public juce::Component
{
public:
    /** Told of each new zoom factor; held weakly. */
    struct ZoomListener
    {
        virtual ~ZoomListener() = default;
        virtual void zoomChanged (float newZoomFactor) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (ZoomListener)
    };

    static constexpr float defaultMaxZoom = 3.0f;
    static constexpr float minZoom = 0.25f;

    /** Takes ownership of the content (may be null). */
    explicit ZoomableViewport (juce::Component* content);
    ~ZoomableViewport() override;

    juce::Component* getContentComponent() const noexcept { return content.get(); }

    /** Replaces (and deletes) the content, then calls the content-replaced callback with the
        new one. */
    void setNewContent (juce::Component* newContent);

    /** Called with the new content whenever it is replaced. */
    std::function<void (juce::Component*)> contentFunction;

    void addZoomListener (ZoomListener* l);
    void removeZoomListener (ZoomListener* l);

    float getZoomFactor() const noexcept { return zoomFactor; }
    float getMaxZoomFactor() const noexcept { return maxZoom; }
    void setMaxZoomFactor (float newMax);

    /** Limited to the minimum and maximum; for a centre other than (0, 0) (in the content's
        coordinates) the view scrolls so that the point is in the middle. */
    void setZoomFactor (float newZoom, juce::Point<float> centre = {});

    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    class Holder;

    void updateContentLayout();

    std::unique_ptr<juce::Component> content;
    std::unique_ptr<Holder> holder;
    juce::Viewport viewport;
    float zoomFactor = 1.0f;
    float maxZoom = defaultMaxZoom;
    juce::Array<juce::WeakReference<ZoomListener>> listeners;

    JUCE_DECLARE_NON_COPYABLE (ZoomableViewport)
};

} // namespace vezu
