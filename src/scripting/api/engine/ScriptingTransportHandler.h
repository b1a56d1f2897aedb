// The "TransportHandler" object of Engine.createTransportHandler: script functions for tempo,
// play state, time signature, beats, grid ticks and the plug-in's bypass, and the controls of
// the main controller's master clock.
//
// Design: each event has a synchronous slot (an inline function, run on the audio thread inside
// the block) and a deferred one (the latest values, delivered once per pooled-UI tick as a
// scripting-thread job). The audio thread reads the slots under the audio lock, so a slot is
// swapped under that lock and the old callback deleted after it; arguments are stored in
// atomics, because the audio thread writes them while the message thread reads them.
#pragma once

#include "control/ControlledObject.h"
#include "engine/TempoListener.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <array>
#include <atomic>
#include <memory>

namespace vezu::ScriptingApi
{

class TransportHandler final : public ConstScriptingObject,
                               public TempoListener,
                               public ControlledObject,
                               public PooledUIUpdater::Listener
{
public:
    enum SyncModes
    {
        Inactive = 0,
        ExternalOnly,
        InternalOnly,
        PreferInternal,
        PreferExternal,
        SyncInternal
    };

    /** The events, in the order of their slots. */
    enum Event
    {
        Tempo = 0,
        Transport,
        Signature,
        Beat,
        Grid,
        numEvents
    };

    /** One registered script function and the latest values for it. */
    class Callback final : public PooledUIUpdater::Broadcaster
    {
    public:
        /** Throws the script error when a synchronous function is no inline function or has the
            wrong parameter count. */
        Callback (TransportHandler& parent, const juce::Identifier& name, const juce::var& f, bool synchronous,
                  int numArgs, const char* argumentTypes);
        ~Callback() override;

        /** The audio thread (or the registering thread when forced): stores the values; runs the
            function at once when synchronous or forced, else asks for a deferred delivery. */
        void call (double a, double b, double c, bool force);

        bool isSynchronous() const noexcept { return synchronous; }
        bool matches (const juce::var& f) const { return holder.matches (f); }

    private:
        friend class TransportHandler;
        int fillArguments (juce::var* args) const noexcept;

        juce::WeakReference<TransportHandler> parent;
        const bool synchronous;
        const int numArgs;
        const char* const types; // one letter per argument: d(ouble), i(nt), b(ool)
        std::array<std::atomic<double>, 3> values{};
        WeakCallbackHolder holder;
    };

    explicit TransportHandler (JavascriptProcessor* p);
    ~TransportHandler() override;

    juce::Identifier getObjectTypeName() const override;
    bool objectExists() const override { return true; }

    /** The scripting thread. sync selects the slot (see ApiHelpers::isSynchronous). */
    void setOnEvent (Event e, const juce::var& sync, const juce::var& f);
    void setOnBypass (const juce::var& f);
    void setEnableGrid (bool shouldBeEnabled, int tempoFactor);
    void setInternalClock (int timestamp, bool start);

    // TempoListener: the audio thread, inside the block.
    void tempoChanged (double newTempo) override;
    void transportChanged (bool isPlaying, double ppqPosition) override;
    void signatureChanged (int numerator, int denominator) override;
    void beatReached (int beatIndex, bool isNewBar) override;
    void gridReached (int gridIndex, int timestamp, bool firstGridInPlayback) override;

    void handlePooledMessage (PooledUIUpdater::Broadcaster* b) override;

    /** The number of slots that hold a function (for tests and the debugger). */
    int getNumCallbacks() const;
    bool hasCallback (Event e, bool synchronous) const;

private:
    void registerMethods();
    /** A report of the script's mistake: the parts are joined and shown only to a development
        reader, never built on the audio thread. */
    template <typename... Parts> void reportScriptError (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }
    void send (Event e, double a, double b = 0.0, double c = 0.0);
    void replaceSlot (std::unique_ptr<Callback>& slot, std::unique_ptr<Callback> newOne);

    /** Empties the slot when its callback calls the same function. */
    void clearCallbackIfSameFunction (std::unique_ptr<Callback>& slot, const juce::var& f);

    std::atomic<double> bpm{ 120.0 };
    std::atomic<bool> playing{ false };
    std::atomic<int> nominator{ 4 }, denominator{ 4 };
    std::atomic<int> beatIndex{ 0 };
    std::atomic<bool> newBar{ true };
    std::atomic<int> gridIndex{ 0 }, gridTimestamp{ 0 };
    std::atomic<bool> firstGridInPlayback{ false };

    // Guards the deferred slots against the message thread's deliveries.
    juce::CriticalSection slotLock;
    std::unique_ptr<Callback> syncSlots[numEvents], deferredSlots[numEvents];
    std::unique_ptr<Callback> bypassCallback;
    bool listensToBypass = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransportHandler)
};

} // namespace vezu::ScriptingApi
