// The host parameter of one interface control flagged "isPluginParameter": its name, group,
// range and steps by control type, texts both ways, host values set as the script processor's
// attribute, and the control's changes reported back to the host.
//
// Threads: the host calls from the message or the audio thread. A value from the audio thread,
// or from any thread while the audio plays, is stored atomically (getValue reports it at once)
// and applied on the scripting thread; a preset or state restored after it wins over it. A jump
// told between blocks waits there a while for the rest of a snapshot (see jumpHoldMs). A host value is stepped as its
// control steps it: getValue reports the step at once, and the host hears it from the message thread.
#pragma once

#include "engine/automation/VezuPluginParameterBase.h"
#include "processors/core/Processor.h"
#include "scripting/content/ScriptingContent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vezu
{

class ProcessorWithScriptingContent;

class ScriptedControlAudioParameter final : public juce::AudioProcessorParameterWithID,
                                            public VezuPluginParameterBase,
                                            private juce::Timer
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    enum Type
    {
        Slider = 0,
        Button,
        ComboBox,
        Panel,
        Other
    };

    /** The kind host code looks parameters up by (with the component index). */
    static constexpr int parameterKind = 2;

    static Type getType (const ScriptComponent& c);

    /** "pluginParameterName", or the component's id when that is empty. */
    static juce::String getParameterName (const ScriptComponent& c);

    ScriptedControlAudioParameter (ScriptComponent& c, juce::AudioProcessor* plugin, Processor* scriptProcessor,
                                   int parameterIndex, int componentIndex);
    ~ScriptedControlAudioParameter() override;

    // juce::AudioProcessorParameter -------------------------------------------------------------

    float getValue() const override;
    void setValue (float newNormalisedValue) override;
    float getDefaultValue() const override;
    juce::String getLabel() const override { return type == Slider ? suffix : juce::String(); }

    /** Continuous for a slider with step 0; 0 for a slider or panel over an empty range. */
    int getNumSteps() const override;

    /** Buttons, combo boxes and sliders with a step. The plug-in wrapper passes a step count
        only for a discrete parameter: without it a host draws and automates a switch or a list
        as a continuous knob and writes values between its states. */
    bool isDiscrete() const override;
    bool isBoolean() const override { return type == Button && !emptyRange; }

    juce::String getText (float normalisedValue, int maximumLength) const override;

    /** Normalised, as hosts expect; a text that names no item keeps the current value. */
    float getValueForText (const juce::String& text) const override;

    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return isMeta; }

    // VezuPluginParameterBase --------------------------------------------------------------------

    bool isAutomatableByHost() const override { return true; }
    juce::NormalisableRange<double> getParameterRange() const override;
    int getControlledAttributeIndex() const override { return componentIndex; }
    ValueToTextConverter getValueToTextConverter() const override { return converter; }
    juce::String getValueAsText() const override { return getText (getValue(), 10000); }
    juce::String getParameterIdText() const override { return getParameterID(); }
    float getCurrentValue() const override { return getValue(); }
    void disconnect() override;
    void takeCurrentValueSilently() override;
    bool isHostValueWaiting() const noexcept override { return isHostValuePending(); }

    /** A host value waits for the scripting thread and no restore came after it. */
    bool isHostValuePending() const noexcept;

    int getParameterKind() const noexcept override { return parameterKind; }
    juce::String getParameterGroup() const override { return group; }
    int getComponentIndex() const noexcept { return componentIndex; }
    Type getControlType() const noexcept { return type; }
    const juce::String& getGroupName() const noexcept { return group; }
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }

    /** A host value still waiting for the scripting thread, as a plain value: getValue reports
        it, so a state taken now holds it. */
    bool getPendingHostValue (float& plainValue) const noexcept;
    bool isControlOf (const Processor& p) const noexcept { return scriptProcessor.get() == &p; }

private:
    struct AttributeWatcher;

    /** The attribute listener's callback, on the thread that set the attribute: the component's
        attribute goes to the host. The interface rendering builds this parameter and its own
        description names the callback onAttributeChange; the script processors' summary of it
        says onAttributeChanged. */
    void onAttributeChange (Processor* p, int index);

    void setup (ScriptComponent& c);
    float normalise (float plainValue) const;

    /** The plain value a normalised one steps to (finite or not, in range or not). */
    float toLegalPlainValue (float normalisedValue) const;

    /** The host values up to number n were applied (or superseded); never goes back. */
    void markHostValuesApplied (juce::uint32 n) noexcept;
    juce::uint32 getRestoreSerial() const noexcept;
    void applyHostValue (float plainValue);
    void timerCallback() override;

    std::unique_ptr<AttributeWatcher> attributeWatcher;
    ValueToTextConverter converter;
    juce::NormalisableRange<float> range{ 0.0f, 1.0f };
    bool emptyRange = false;
    Type type = Other;
    [[maybe_unused]] juce::AudioProcessor* const plugin;
    juce::WeakReference<Processor> scriptProcessor;
    ProcessorWithScriptingContent* const contentHost; // valid while scriptProcessor is
    juce::String suffix;
    juce::StringArray items;
    bool isMeta = false;
    const int componentIndex;
    juce::String group;

    // A host value from the audio thread, waiting for the scripting thread. Each one stored gets
    // the next number; a job clears only the numbers it saw, so a newer value stays pending.
    std::atomic<float> pendingPlainValue{ 0.0f }, pendingNormalisedValue{ 0.0f };
    std::atomic<juce::uint32> pendingRestoreSerial{ 0 };
    std::atomic<juce::uint32> hostValueNumber{ 0 }, appliedHostValueNumber{ 0 };

    // The host set a value between two steps; it still holds that value, not the step.
    std::atomic<bool> hostHoldsOffStepValue{ false };

    // A host sets a snapshot control by control between two blocks, and on a loaded machine it
    // may stall among them for tens of milliseconds. A jump it told waits this long for the
    // rest, which the duck of the snapshot covers: put in at once, a new drive played into the
    // old output level, louder than either preset, until the duck came. Automation steps that
    // large from the host's main thread go in this much later.
    static constexpr juce::uint32 jumpHoldMs = 150;
    std::atomic<juce::uint32> jumpHeldUntilMs{ 0 }; // 0: not held

    JUCE_DECLARE_NON_COPYABLE (ScriptedControlAudioParameter)
};

} // namespace vezu
