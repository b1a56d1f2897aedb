// Engine.playBuffer: one or two script buffers played through the main controller's preview
// player, with the play position reported to a script function every UI tick and (false, 1.0)
// once the preview ends.
//
// Threads: playBuffer runs on the scripting thread; the job's timer and the end report run on
// the message thread; the script function always runs as a queued scripting-thread call. The
// current job is exchanged and read under the handler's lock and deleted outside it.
#pragma once

#include "control/ControlledObject.h"
#include "engine/TempoListener.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vezu::ScriptingApi
{

class Engine::PreviewHandler final : public ControlledObject, private juce::AsyncUpdater, public BufferPreviewListener
{
public:
    class Job final : public ControlledObject, public PooledUIUpdater::SimpleTimer
    {
    public:
        /** Takes at most the first two buffers of an array; one buffer plays on both sides. */
        Job (JavascriptProcessor* p, const juce::var& buffers, const juce::var& callback, double sampleRate);
        ~Job() override;

        bool hasAudio() const noexcept { return numChannels > 0 && numSamples > 0; }
        int getNumChannels() const noexcept { return numChannels; }
        int getNumSamples() const noexcept { return numSamples; }
        double getSampleRate() const noexcept { return sampleRate; }
        float* const* getChannelPointers() noexcept { return channelPointers; }

        /** Queues (isPlaying, progress) for the script; the first report that it stopped is the
            last one. */
        void report (bool isPlaying, double progress);

        /** The main controller plays this job's audio: only then can its end be reported. */
        void markStarted() noexcept { started = true; }
        bool hasStarted() const noexcept { return started; }

    private:
        void timerCallback() override;

        juce::var reportArgs[2];
        juce::var heldBuffers;
        WeakCallbackHolder positionCallback;
        double sampleRate = 0.0;
        float* channelPointers[2] = {};
        int numChannels = 0;
        int numSamples = -1;
        bool stopped = false;
        bool started = false;
    };

    explicit PreviewHandler (JavascriptProcessor* p);
    ~PreviewHandler() override;

    /** Stops the running preview and starts the buffers; a value without a buffer changes
        nothing (the running preview and its job go on). */
    void playScriptBuffer (const juce::var& buffers, const juce::var& callback, double sampleRate);

    void previewStateChanged (bool isPlaying, const juce::AudioSampleBuffer& buffer) override;

private:
    void handleAsyncUpdate() override;

    JavascriptProcessor* processor;
    juce::CriticalSection jobLock;
    std::unique_ptr<Job> playingJob;
};

} // namespace vezu::ScriptingApi
