// The flexible AHDSR envelope module: a 256-voice flex_ahdsr node driven by the modulator's
// voice calls, its shape shown and dragged in the graph of its display buffer. Drags set the
// module's attributes, so the attributes' listeners hear of them.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/modulators/Modulator.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"

namespace vezu
{

class FlexAhdsrEnvelope : public EnvelopeModulator, public ProcessorWithSingleStaticExternalData
{
public:
    using Node = radedodade::envelope::flex_ahdsr<flex_ahdsr_base::numVoicesOfModule>;
    using State = flex_ahdsr_base::State;

    /** The "FlexAHDSRGraph" floating-tile panel (in the floating tiles). */
    class Panel;

    enum SpecialParameters
    {
        Attack = EnvelopeModulator::numEnvelopeParameters,
        Hold,
        Decay,
        Sustain,
        Release,
        Mode,
        AttackLevel,
        AttackCurve,
        DecayCurve,
        ReleaseCurve,
        numTotalParameters
    };

    /** A drag of the graph becomes an attribute change of the module, told asynchronously. */
    struct AttributeDragHandler : public flex_ahdsr_base::DragHandlerBase
    {
        explicit AttributeDragHandler (FlexAhdsrEnvelope& e) : envelope (e) {}
        bool onDrag (int parameterIndex, double value) override;

        FlexAhdsrEnvelope& envelope;
    };

    FlexAhdsrEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~FlexAhdsrEnvelope() override;

    static juce::Identifier getClassType() { return "FlexAHDSR"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Flex AHDSR Envelope"; }
    juce::String getDescription() const override
    {
        return "A more complex AHDSR envelope modulator with draggable curves & more playback modes";
    }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;
    void reset (int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    void calculateBlock (int startSample, int numSamples) override;

    /** The node keeps every voice's state. */
    ModulatorState* createSubclassedState (int voiceIndex) const override { return new ModulatorState (voiceIndex); }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    Node& getNode() noexcept { return node; }
    const State& getVoiceState (int voiceIndex) noexcept { return node.getVoice (juce::jlimit (0, 255, voiceIndex)); }

protected:
    void applyAttribute (int index, float value) override;

private:
    int voiceFor (int voiceIndex) const noexcept { return isMonophonic.load() ? 0 : voiceIndex; }

    float attributes[numTotalParameters] = {};
    mutable radedodade::PolyHandler polyHandler{ true };
    Node node;
    AttributeDragHandler dragHandler{ *this };
};

} // namespace vezu
