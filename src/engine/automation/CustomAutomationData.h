// A custom automation slot: one automatable value the project defines itself (name, range,
// step, default, text display) that forwards every new value to its connections: module
// attributes, earlier slots (meta automation) and global cables. Host automation, MIDI learn,
// macros and scripts all set it through setValueAndCallConnections, so every source of change
// ends in the same clamping, snapping, fan-out and notification.
//
// The slot has no lock: setValueAndCallConnections runs on whatever thread sets the value
// (audio, message, scripting or preset-loading) and neither allocates nor locks by itself.
#pragma once

#include "control/ControlledObject.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/dispatch/SingleValueSource.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vezu
{

class Processor;

class UserPresetHandler::CustomAutomationData : public juce::ReferenceCountedObject,
                                                public dispatch::SourceOwner,
                                                public ControlledObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CustomAutomationData>;
    using List = juce::ReferenceCountedArray<CustomAutomationData>;

    /** One target of the slot's values. */
    struct ConnectionBase : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ConnectionBase>;

        ~ConnectionBase() override = default;

        virtual bool isValid() const = 0;
        virtual void call (float newValue, dispatch::DispatchType n) = 0;
        virtual juce::String getDisplayString() const = 0;
        virtual float getLastValue() const = 0;

        /** Lets a connection that also delivers values into the slot reach it; given only once
            every connection of the slot was made. */
        virtual void linkBack (CustomAutomationData&) {}
    };

    struct ProcessorConnection;
    struct MetaConnection;

    /** The two-way link to a global cable. Declared here, defined with the cables (the routing
        library sits above the engine, which may not include it). */
    struct CableConnection;

    /** Builds the connection of a "cableId" element (the routing layer installs it); without
        one such elements are unknown targets. Throws a juce::String on failure. */
    using CableConnectionFactory =
        std::function<ConnectionBase::Ptr (CustomAutomationData& owner, const juce::String& cableId)>;
    static void setCableConnectionFactory (CableConnectionFactory f);

    using ConnectionFilter = std::function<bool (const ConnectionBase&)>;

    /** Never throws: a faulty description gives a usable slot whose result tells the fault. */
    CustomAutomationData (const List& slotsSoFar, MainController* mc, int index, const juce::var& description);
    ~CustomAutomationData() override;

    /** Any thread. Sanitises, limits and snaps the value (a custom snapping of the range decides,
        else the interval), stores it, calls the connections (not with dontSendNotification) and
        publishes it. Returns whether the value source sent the change. */
    bool setValueAndCallConnections (float newValue, dispatch::DispatchType n,
                                     const ConnectionFilter* filter = nullptr);

    /** Message thread, before values are set: a function (start, end, value) that snaps a limited
        value in place of the interval grid. */
    void setCustomSnapping (juce::NormalisableRange<float>::ValueRemapFunction f);

    /** Takes the value of the connection at the (clamped) index without calling any
        connection, and publishes it synchronously. Nothing without connections. */
    void updateFromConnectionValue (int preferredIndex);

    /** The value within the range (x limited to 0..1), as values arriving from a cable map. */
    float convertFrom0to1 (float x) const noexcept;

    /** Zero, subnormal, infinite and NaN become 0. */
    static float sanitise (float v) noexcept;

    int getIndex() const noexcept { return index; }
    const juce::String& getId() const noexcept { return id; }
    const juce::String& getGroup() const noexcept { return group; }
    float getLastValue() const noexcept { return lastValue.load(); }
    float getDefaultValue() const noexcept { return defaultValue; }
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    const ValueToTextConverter& getConverter() const noexcept { return converter; }
    bool allowsMidiAutomation() const noexcept { return allowMidi; }
    bool allowsHostAutomation() const noexcept { return allowHost; }
    const juce::Result& getResult() const noexcept { return result; }
    const juce::ReferenceCountedArray<ConnectionBase>& getConnections() const noexcept { return connections; }

    /** True when a meta connection drives a slot that the host automates. */
    bool drivesHostAutomatedSlot() const;
    dispatch::SingleValueSource<float>& getValueSource() noexcept { return *valueSource; }

    /** The pair (index, last value) that slot callbacks receive; refreshed on every change. */
    const juce::var* getCallbackArguments() const noexcept { return callbackArguments; }

private:
    ConnectionBase::Ptr createConnection (const List& slotsSoFar, const juce::var& element);
    void storeValue (float v) noexcept;

    ValueToTextConverter converter;
    const int index;
    juce::String id, group;
    std::atomic<float> lastValue{ 0.0f };
    bool allowMidi = true, allowHost = true;
    float defaultValue = 0.0f;
    juce::NormalisableRange<float> range;
    juce::Result result = juce::Result::ok();
    juce::var callbackArguments[2];
    std::unique_ptr<dispatch::SingleValueSource<float>> valueSource;
    juce::ReferenceCountedArray<ConnectionBase> connections;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CustomAutomationData)
    JUCE_DECLARE_NON_COPYABLE (CustomAutomationData)
};

} // namespace vezu
