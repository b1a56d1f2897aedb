// The host parameter of one custom automation slot that allows host automation: the host's
// 0..1 value is mapped through the slot's range and set through the slot (synchronously, on the
// host's thread), and every change of the slot reaches the host.
#pragma once

#include "engine/automation/CustomAutomationData.h"
#include "engine/automation/VezuPluginParameterBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu
{

class CustomAutomationParameter final : public juce::AudioProcessorParameterWithID, public VezuPluginParameterBase
{
public:
    using Slot = UserPresetHandler::CustomAutomationData;

    /** The kind host code and scripts look parameters up by (with the slot index). */
    static constexpr int parameterKind = 1;

    CustomAutomationParameter (MainController* mc, Slot::Ptr slot, int parameterIndex);
    ~CustomAutomationParameter() override;

    // juce::AudioProcessorParameter -------------------------------------------------------------

    float getValue() const override;

    /** The host's thread (also the audio thread): sets the slot and calls its connections. */
    void setValue (float newNormalisedValue) override;
    float getDefaultValue() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override { return slot != nullptr && slot->drivesHostAutomatedSlot(); }

    // VezuPluginParameterBase --------------------------------------------------------------------

    bool isAutomatableByHost() const override { return true; }
    juce::NormalisableRange<double> getParameterRange() const override;
    int getControlledAttributeIndex() const override { return slotIndex; }
    ValueToTextConverter getValueToTextConverter() const override;
    juce::String getValueAsText() const override { return getText (getValue(), 10000); }
    juce::String getParameterIdText() const override { return getParameterID(); }
    float getCurrentValue() const override;
    int getParameterKind() const noexcept override { return parameterKind; }
    juce::String getParameterGroup() const override { return group; }

    /** Stops listening and lets the slot go (before the main controller that made it). */
    void disconnect() override;
    void takeCurrentValueSilently() override;

    Slot* getSlot() const noexcept { return slot.get(); }

private:
    float normalise (float plainValue) const noexcept;
    float toPlain (float normalisedValue) const noexcept;

    Slot::Ptr slot;
    const int slotIndex;
    const juce::String group;

    JUCE_DECLARE_NON_COPYABLE (CustomAutomationParameter)
};

} // namespace vezu
