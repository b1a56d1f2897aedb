// The common part of every host parameter (a plug-in parameter the DAW sees): it listens to a
// float value of the engine and forwards its changes, normalised, to the host.
//
// Values arrive on the audio, scripting or message thread; the host is only ever told on the
// message thread. Off the message thread a change stores the value and flags it for the next tick
// of a lock-free updater (the audio thread takes no lock and posts no message).

#pragma once

#include "control/ControlledObject.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/dispatch/SingleValueSource.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vezu
{

class MainController;

class VezuPluginParameterBase : public ControlledObject, public dispatch::ListenerOwner, private LockfreeAsyncUpdater
{
public:
    /** parameterIndex orders the host parameters (ascending). */
    VezuPluginParameterBase (MainController* mc, int parameterIndex);
    ~VezuPluginParameterBase() override;

    //==============================================================================
    // What the derived host parameter implements.
    virtual bool isAutomatableByHost() const = 0;
    virtual juce::NormalisableRange<double> getParameterRange() const = 0;
    virtual int getControlledAttributeIndex() const = 0;
    virtual ValueToTextConverter getValueToTextConverter() const = 0;
    virtual juce::String getValueAsText() const = 0;
    virtual juce::String getParameterIdText() const = 0;
    virtual float getCurrentValue() const = 0;

    /** What scripts tell host parameters apart by: 1 a custom automation slot, 2 an interface
        control; getControlledAttributeIndex is the index within that kind. */
    virtual int getParameterKind() const noexcept { return 0; }
    virtual juce::String getParameterGroup() const { return {}; }

    /** The host parameter's name, at most 10000 characters (empty when this is none). */
    juce::String getDisplayName() const;

    /** Stops listening; the base only raises the flag, derived classes also unregister. */
    virtual void disconnect() { disconnected.store (true); }
    bool isDisconnected() const noexcept { return disconnected.load(); }

    //==============================================================================
    /** Any thread. A new plain value: normalised with the range (anything but a normal float
        counts as 0, a value beyond the range as its nearer end) and, when it differs from the last one, sent to the
       host (at once on the message thread, else from the message thread later). The index is
       the sending source's and is not used (-1 when there is none). */
    void sendValueToHost (int sourceIndex, float newPlainValue);

    /** The listener that calls sendValueToHost; derived classes register it at their source. */
    dispatch::SingleValueSource<float>::Listener& getValueListener() noexcept { return valueListener; }

    /** Whether value changes reach the host; with false only the last value follows them. */
    void setSendToHost (bool shouldSend) noexcept { sendToHost.store (shouldSend); }

    /** Tells the host the last value again although it did not change: the host holds a value
        the parameter stepped away from. At once on the message thread, else from it later. */
    void resendLastValue();

    /** Takes the source's current value as the one the host knows, without telling it (after
        the instance set its start state). */
    virtual void takeCurrentValueSilently() {}

    /** How far (of the normalised range) a host value moves to count as a jump: enough jumps
        together make a host's snapshot, which ducks the sound while its values go in. */
    static constexpr float snapshotJumpSize = 0.1f;

    /** A value the host set waits to be applied: it is newer than the last value, so that one
        is not told to the host over it. */
    virtual bool isHostValueWaiting() const noexcept { return false; }
    int getParameterIndex() const noexcept { return parameterIndex; }

    /** Message thread, while the host parameters are made: the position in their final order. */
    void setParameterIndex (int newIndex) noexcept { parameterIndex = newIndex; }

    /** The last normalised value sent (or to be sent) to the host; any thread. */
    float getLastValue() const noexcept { return lastValue.load(); }

    /** True while the value is being handed to the host: derived classes ignore the host's
        setValue then, so that the value is not fed back. */
    bool isNotifyingHost() const noexcept { return notifying.load(); }

    /** Any thread, no lock. While set, derived classes ignore the host's setValue too: a
        control that has already set its value raises it around its gesture call, so that the
        host's answer to the gesture does not undo the edit. The next value change clears it. */
    void setIgnoreHostValue (bool shouldIgnore) noexcept { ignoreHostValue.store (shouldIgnore); }
    bool isIgnoringHostValue() const noexcept { return ignoreHostValue.load(); }

    /** Whether the calling thread is handing one of these values to the host right now: the
        processor's parameter listeners then hear the instance's own change, not the host's. */
    static bool isTellingHostOnThisThread() noexcept;

    /** -1, 0 or 1 by parameter index, for sorting the host parameters. */
    static int compareIndex (const VezuPluginParameterBase* a, const VezuPluginParameterBase* b) noexcept;

private:
    /** Message thread: gives the last value to the host parameter this object is. */
    void handleAsyncUpdate() override;

    int parameterIndex;
    std::atomic<float> lastValue{ 0.0f };
    std::atomic<bool> notifying{ false };
    dispatch::SingleValueSource<float>::Listener valueListener;
    std::atomic<bool> sendToHost{ true };
    std::atomic<bool> ignoreHostValue{ false };
    std::atomic<bool> disconnected{ false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (VezuPluginParameterBase)
    JUCE_DECLARE_NON_COPYABLE (VezuPluginParameterBase)
};

} // namespace vezu
