// Renders a script's list of message holders offline through the engine and reports to a script
// callback on the scripting thread: an object with "channels" (the channel buffers), "finished"
// and "progress".
#pragma once

#include "engine/rendering/AudioRendererBase.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <atomic>
#include <memory>

namespace vezu
{

class JavascriptProcessor;

class AudioRenderer final : public AudioRendererBase
{
public:
    /** Scripting or message thread. Copies the event of every message holder in the list (other
        values are skipped) and starts the render; nothing starts without events. */
    AudioRenderer (JavascriptProcessor* p, const juce::var& messageList, const juce::var& callback);

    /** Stops a running render within 1000 ms; the callback hears nothing more, not even a
        report that was still queued for the scripting thread. */
    ~AudioRenderer() override;

private:
    void update (bool finished, double progress) override;

    WeakCallbackHolder renderCallback;
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>> (true);
};

} // namespace vezu
