// The debug logger's offline renderer: renders events through the engine and hands the finished
// channels to a callback as one multi-channel buffer.
#pragma once

#include "engine/rendering/AudioRendererBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vezu
{

class DebugRenderer final : public AudioRendererBase
{
public:
    /** Export thread: a buffer that refers to the rendered channels, valid during the call. */
    using Callback = std::function<void (const juce::AudioSampleBuffer&)>;

    explicit DebugRenderer (MainController* mc) : AudioRendererBase (mc) {}

    /** The callback goes first: a render stopped by the deletion reports nothing. */
    ~DebugRenderer() override;

    /** Before prepareAndStart. */
    void setCallback (Callback f)
    {
        const juce::ScopedLock sl (callbackLock);
        callback = std::move (f);
    }

private:
    void update (bool finished, double progress) override;

    juce::CriticalSection callbackLock;
    Callback callback;
};

} // namespace vezu
