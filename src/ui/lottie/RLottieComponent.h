// A component that shows and plays one Lottie animation: its canvas is twice the component's
// pixel size and is drawn at half size. Playback steps one frame per 1000 / frame rate ms and
// loops.
//
// Message thread only.
#pragma once

#include "scripting/drawing/RLottieAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class RLottieComponent : public juce::Component, public juce::Timer
{
public:
    /** The manager may be null: then no animation loads. */
    explicit RLottieComponent (RLottieManager* manager);
    ~RLottieComponent() override;

    /** Replaces the animation by one made from the data (JSON or its compressed form). */
    void loadAnimation (const juce::String& data);

    RLottieAnimation* getAnimation() const noexcept { return animation.get(); }

    /** Starts looping at the animation's frame rate; nothing without a frame rate above 0. */
    void play();
    void stop();
    bool isPlaying() const { return isTimerRunning(); }

    /** currentFrame / numFrames; 0 without frames. */
    double getProgress() const;

    /** The frame nearest to numFrames * p; painting keeps it within 0 ... numFrames. */
    void setProgress (double p);

    int getCurrentFrame() const noexcept { return currentFrame; }
    void setCurrentFrame (int frame);

    void setBackgroundColour (juce::Colour c);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    juce::Colour backgroundColour{ 0xff000000 };
    int currentFrame = 0;
    std::unique_ptr<RLottieAnimation> animation;
    juce::WeakReference<RLottieManager> manager;

    JUCE_DECLARE_NON_COPYABLE (RLottieComponent)
};

} // namespace vezu
