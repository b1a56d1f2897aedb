// The interface layer's markdown draw action for script markdown objects: it owns the renderer
// and installs the object's image provider, which scripts fill with path and pool-image entries.
#pragma once

#include "scripting/drawing/MarkdownObject.h"
#include "ui/markdown/MarkdownRenderer.h"

namespace vezu
{

class ScriptedMarkdownAction final : public DrawActions::MarkdownAction
{
public:
    explicit ScriptedMarkdownAction (MainController* mc);

    /** Makes script markdown objects use this class; call once at start-up. */
    static void registerFactory();

    void setText (const juce::String& text) override;
    void setStyleData (const juce::var& styleObject) override;
    juce::var getStyleData() const override;
    float getHeightForWidth (float width) override;
    void setImageProvider (const juce::var& entries) override;
    using DrawActions::MarkdownAction::draw;
    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;

    MarkdownRenderer& getRenderer() noexcept { return renderer; }

private:
    MainController* mc;
    MarkdownRenderer renderer;
};

} // namespace vezu
