// A Lottie animation parsed by rlottie, with a canvas image that frames are rendered into.
// The data is Lottie JSON when it starts with "{", else base-64 of its zstd-compressed form.
#pragma once

#include <juce_graphics/juce_graphics.h>

struct Lottie_Animation_S;

namespace vezu
{

class LottieAnimation
{
public:
    explicit LottieAnimation (const juce::String& data);
    ~LottieAnimation();

    /** The data was parsed and the canvas exists. */
    bool isValid() const noexcept { return animation != nullptr && canvas.isValid(); }

    int getNumFrames() const noexcept { return numFrames; }
    double getFrameRate() const noexcept { return frameRate; }

    int getCurrentFrame() const noexcept { return currentFrame; }
    void setFrame (int frame) noexcept { currentFrame = frame; }

    /** The canvas image is remade only when its rounded scaled size changes. */
    void setSize (int width, int height);
    void setScale (float newScale);
    juce::Rectangle<int> getCanvasBounds() const;

    /** Renders the current frame into the canvas and gives it. */
    juce::Image renderCurrentFrame();

private:
    void updateCanvas();

    Lottie_Animation_S* animation = nullptr;
    int numFrames = 0;
    double frameRate = 0.0;
    int currentFrame = 0;
    int width = 0, height = 0;
    float scale = 1.0f;
    juce::Image canvas;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LottieAnimation)
    JUCE_DECLARE_NON_COPYABLE (LottieAnimation)
};

} // namespace vezu
