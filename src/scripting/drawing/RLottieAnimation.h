// A Lottie animation loaded through the Lottie manager, with a canvas image that frames are
// rendered into. The data is Lottie JSON when it starts with "{", else base-64 of its
// zstd-compressed form.
//
// The canvas is the drawing size times the scale factor and is drawn scaled back down by it; a
// frame is rendered only when it differs from the one the canvas holds.
//
// One thread at a time: the owner's (the scripting thread sets it up, the message thread draws).
#pragma once

#include "engine/lottie/RLottieManager.h"

#include <juce_graphics/juce_graphics.h>

namespace vezu
{

class RLottieAnimation
{
public:
    /** The most JSON a compressed animation may expand to. */
    static constexpr size_t maxJsonSize = size_t (32) << 20;

    /** The manager may be null: the data loads all the same (the renderer needs no manager). */
    RLottieAnimation (RLottieManager* manager, const juce::String& data);
    ~RLottieAnimation();

    /** The JSON text of data in either form; data that is neither JSON nor compressed JSON is
        given back unchanged. A compressed text whose JSON would exceed maxJsonSize, or that does
        not expand, gives an empty text; the result, when asked for, says why. */
    static juce::String decompressIfNeeded (const juce::String& data, juce::Result* result = nullptr);

    /** The compressed text form of a JSON text (zstd level 19, base-64). */
    static juce::Result compress (const juce::String& json, juce::String& compressed);

    /** Ok, or why the data was refused: it expands to too much, is no JSON, or the renderer
        must not be handed it (RLottieManager::checkAnimation). JSON that the renderer reads as
        no animation gives an invalid one with an ok result. */
    const juce::Result& getLoadResult() const noexcept { return loadResult; }

    /** The data was parsed and the canvas exists. */
    bool isValid() const noexcept { return animation != nullptr && canvas.isValid(); }

    int getNumFrames() const noexcept { return numFrames; }
    double getFrameRate() const noexcept { return frameRate; }

    /** Frames run 0 ... count: the count itself (where progress 1 lands) shows the last frame. */
    int getCurrentFrame() const noexcept { return currentFrame; }
    void setFrame (int frame) noexcept { currentFrame = juce::jlimit (0, juce::jmax (0, numFrames), frame); }

    /** The canvas image is remade only when its rounded scaled size changes. */
    void setSize (int width, int height);
    void setScaleFactor (float newScale);
    float getScaleFactor() const noexcept { return scaleFactor; }
    juce::Rectangle<int> getCanvasBounds() const;

    /** Renders the current frame into the canvas unless it holds it already, and gives it. */
    juce::Image renderCurrentFrame();

    /** Draws the current frame at the position, at the drawing size. */
    void render (juce::Graphics& g, juce::Point<int> topLeft);

    /** How many frames were rendered into the canvas so far. */
    int getNumFramesRendered() const noexcept { return numRendered; }

private:
    void updateCanvas();

    juce::WeakReference<RLottieManager> manager;
    RLottieManager::Handle animation = nullptr;
    juce::Result loadResult = juce::Result::ok();
    int numFrames = 0;
    double frameRate = 0.0;
    int currentFrame = 0;
    int lastRenderedFrame = -1;
    int numRendered = 0;
    int width = 0, height = 0;
    float scaleFactor = 1.0f;
    juce::Image canvas;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RLottieAnimation)
    JUCE_DECLARE_NON_COPYABLE (RLottieAnimation)
};

} // namespace vezu
