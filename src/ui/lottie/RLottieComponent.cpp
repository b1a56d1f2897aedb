/*
 * Keeps a current frame number that the timer, setProgress and setCurrentFrame change, and that
 * paint hands to the animation just before rendering. Changing the frame only requests a repaint,
 * so several changes between two paints cost one rendering.
 */
#include "ui/lottie/RLottieComponent.h"

#include <cmath>

namespace vezu
{

RLottieComponent::RLottieComponent (RLottieManager* m) : manager (m)
{
    setOpaque (true);
}

RLottieComponent::~RLottieComponent()
{
    stopTimer();
}

void RLottieComponent::loadAnimation (const juce::String& data)
{
    // A playing component goes on playing the new animation: its panel's button still reads
    // "Stop".
    animation = std::make_unique<RLottieAnimation> (manager.get(), RLottieAnimation::decompressIfNeeded (data));
    animation->setScaleFactor (2.0f);
    currentFrame = 0;
    // The new animation doesn't know the component's size yet, and no resize may follow.
    resized();
    repaint();
}

void RLottieComponent::play()
{
    if (animation == nullptr)
        return;

    const auto rate = animation->getFrameRate();

    // 60 frames per second give 16 ms; rates above 1000 would truncate to 0, so 1 ms is the floor.
    if (rate > 0.0 && std::isfinite (rate))
        startTimer (juce::jmax (1, (int) (1000.0 / rate)));
}

void RLottieComponent::stop()
{
    stopTimer();
}

double RLottieComponent::getProgress() const
{
    if (animation == nullptr || animation->getNumFrames() <= 0)
        return 0.0;

    return (double) currentFrame / (double) animation->getNumFrames();
}

void RLottieComponent::setProgress (double p)
{
    if (animation == nullptr || !std::isfinite (p))
        return;

    // With 200 frames, 0.25 gives frame 50. The limit keeps a huge p from overflowing the int.
    setCurrentFrame (juce::roundToInt ((double) animation->getNumFrames() * juce::jlimit (-1.0, 2.0, p)));
}

void RLottieComponent::setCurrentFrame (int frame)
{
    currentFrame = frame;
    repaint();
}

void RLottieComponent::setBackgroundColour (juce::Colour c)
{
    backgroundColour = c;
    setOpaque (c.isOpaque());
    repaint();
}

void RLottieComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (animation != nullptr)
    {
        animation->setFrame (currentFrame);
        animation->render (g, { 0, 0 });
    }
}

void RLottieComponent::resized()
{
    if (animation != nullptr)
        animation->setSize (getWidth(), getHeight());
}

void RLottieComponent::timerCallback()
{
    if (animation == nullptr || animation->getNumFrames() <= 0)
        return;

    // Wraps to the start: with 100 frames, 99 is followed by 0.
    currentFrame = (currentFrame + 1) % animation->getNumFrames();
    repaint();
}

} // namespace vezu
