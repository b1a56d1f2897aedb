// A viewport for content too tall for its window: a resize grip at the bottom and a toggle that
// grows it to what the top-level window allows.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/VezuShapeButton.h"

namespace vezu
{

class ResizableViewport : public juce::Component,
                          public PathFactory,
                          public juce::Button::Listener,
                          public juce::ComponentListener
{
public:
    static constexpr int scrollBarThickness = 12;
    static constexpr int bottomStrip = 18;

    ResizableViewport (int maxHeight, bool maximised = false);
    ~ResizableViewport() override;

    juce::Path createPath (const juce::String& name) const override;

    /** Shows and owns the component and sizes this viewport around it. */
    void setViewedContent (juce::Component* content);

    /** An optional component above the viewport (owned). */
    void setTopComponent (juce::Component* c);

    void maximise();

    void buttonClicked (juce::Button* b) override;
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void resized() override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    VezuShapeButton& getMaximiseButton() noexcept { return maximiseButton; }
    juce::ResizableEdgeComponent& getResizer() noexcept { return resizer; }
    int getRestoreHeight() const noexcept { return restoreHeight; }

private:
    std::unique_ptr<juce::Component> topComponent;
    juce::ResizableEdgeComponent resizer;
    juce::Viewport viewport;
    ScrollbarFader::Laf scrollBarLookAndFeel;
    VezuShapeButton maximiseButton;
    int maxHeight = 0;
    int restoreHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (ResizableViewport)
};

} // namespace vezu
