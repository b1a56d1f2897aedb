// An envelope modulator whose output is a smoothed base value modulated by every connection of
// the modulation matrix that names its target id. It follows the matrix data of the first
// global modulator container below the root: one row per matching connection, each evaluated by
// a matrix_mod node reading the container's signal table, per voice where a source is
// polyphonic. The rows live here because their evaluator is a network node.
//
// Threads: the matrix, range and registry listeners, the rows and the evaluation lists change on
// the message or scripting thread; evaluators are connected and rows deleted under the audio
// lock, the lists swapped under the write side of the row lock. The audio thread only tries
// that lock's read side and outputs the base value when it is taken.
#pragma once

#include "processors/modulators/Modulator.h"
#include "processors/synth/DualRangeData.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "radedodade/nodes/core/ModSourceNodes.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/realtime/LinearRamp.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <array>
#include <memory>
#include <vector>

namespace vezu
{

class ModulatorChain;

class MatrixModulator : public EnvelopeModulator,
                        public diza::ExternalDataHolder,
                        public Chain::Handler::Listener,
                        private juce::ValueTree::Listener
{
public:
    enum SpecialParameters
    {
        Value = EnvelopeModulator::numEnvelopeParameters,
        SmoothingTime,
        numTotalParameters
    };

    /** One matrix connection and its evaluator. */
    struct Item : private juce::ValueTree::Listener
    {
        Item (MatrixModulator& owner, const juce::ValueTree& connection);
        ~Item() override;

        /** Applies one property of the connection to the evaluator. */
        void connectionPropertyChanged (const juce::Identifier& id, const juce::var& value);

        MatrixModulator& owner;
        juce::ValueTree connection;
        radedodade::core::matrix_mod<256> evaluator;
        bool isScale = true;
        bool isBipolar = false;
        bool isUnipolar = false;
        float intensity = 1.0f;
        float auxIntensity = 0.0f;
        bool inverted = false;
        float dragStartIntensity = 1.0f;
        int sourceIndex = -1;
        SimpleRingBuffer::Ptr displayBuffer;

    private:
        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override;
    };

    struct State : public EnvelopeModulator::ModulatorState
    {
        explicit State (int v) : ModulatorState (v) {}
    };

    MatrixModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~MatrixModulator() override;

    static juce::Identifier getClassType() { return "MatrixModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Matrix Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that combines multiple global modulators with intensity modulation";
    }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    /** The target id for "Value"; the base names otherwise. */
    juce::String getParameterName (int index) const override;

    /** Type 2: the drag and display-range query; nothing for the others. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    void setBypassed (bool shouldBeBypassed, juce::NotificationType n = juce::dontSendNotification) override;
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    void reset (int voiceIndex) override;
    void calculateBlock (int startSample, int numSamples) override;

    ModulatorState* createSubclassedState (int voiceIndex) const override { return new State (voiceIndex); }

    /** The custom id when set, else the module id. */
    juce::String getTargetId() const { return customId.isNotEmpty() ? customId : getId(); }
    void setCustomId (const juce::String& id) { customId = id; }

    /** Does nothing once connected: the first container below the root stays the one. */
    void connectToGlobalContainer();
    GlobalModulatorContainer* getContainer() const noexcept
    {
        return dynamic_cast<GlobalModulatorContainer*> (container.get());
    }

    /** For "Value": the connection of (target, source), made when there is none. */
    void connectMatrixSource (int parameterIndex, int sourceIndex) override;

    /** With begin, records every connected row's intensity; later calls move them by
        delta / 3 through the undo manager (Scale rows not below 0). */
    void offsetIntensities (bool begin, float delta);

    /** What the query of type 2 finds, in normalised values of the target's input range; active
        while the modulator has connections. */
    ModulationDisplayValue getModulationDisplayRange (double value, juce::NormalisableRange<double> range);

    /** Takes the record, writes it into the "ValueRange" tree; the pitch mode becomes unipolar
        and the pan mode bipolar, both at full intensity. */
    void setRangeData (const DualRangeData& d);
    const DualRangeData& getRangeData() const noexcept { return targetProperties; }
    juce::ValueTree getValueRange() const { return valueRange; }

    int getNumItems() const noexcept { return (int) items.size(); }
    Item* getItem (int index) const noexcept;
    bool hasPolyphonicSources() const noexcept { return polyphonicSources; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    // Chain::Handler::Listener: a container added to the root connects this modulator. The
    // matrix's own description calls this mainChainChanged; the chain handler's name holds, as
    // the interface is the handler's.
    void processorChanged (Chain::Handler::EventType t, Processor* p) override;

    // ExternalDataHolder: one display buffer per row.
    int getNumDataObjects (DataType t) const override;
    Table* getTable (int) override { return nullptr; }
    SliderPackData* getSliderPack (int) override { return nullptr; }
    MultiChannelAudioBuffer* getAudioFile (int) override { return nullptr; }
    FilterDataObject* getFilterData (int) override { return nullptr; }
    SimpleRingBuffer* getDisplayBuffer (int index) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    friend struct Item;
    class MatrixModulationQuery;

    void setValue (float x);
    void setSmoothingTime (float ms);
    void setRange (bool input, juce::NormalisableRange<double> range);
    void rangePropertyChanged (bool input, const juce::Identifier& id);
    void targetPropertiesChanged (MatrixIds::Helpers::Properties* registry, const juce::String& id);

    void matrixChildChanged (juce::ValueTree connection, bool added);
    /** A connection's source or mode changed: this target's rows are rebuilt. */
    void matrixPropertyChanged (const juce::ValueTree& connection, const juce::Identifier& id);
    void rebuildEvaluationLists();
    void prepareEvaluator (Item& item);

    /** Disconnects the row's evaluator from its source (under the audio lock while audio runs). */
    void disconnectEvaluator (Item& item);
    void updateBypassAfterChange();

    /** Keeps out the audio thread while audio runs and the controller is not going down. */
    std::unique_ptr<juce::ScopedLock> lockAudio();

    // juce::ValueTree::Listener: the matrix data, the two range trees.
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override;

    ModulatorChain* getParentChain() const;

    juce::String customId;
    juce::ValueTree valueRange{ "ValueRange" };
    bool updatingProperties = false;
    DualRangeData targetProperties;
    bool polyphonicSources = false;
    std::array<bool, 256> voicePlaying{};
    mutable SimpleReadWriteLock itemLock;
    radedodade::PolyHandler polyHandler;
    juce::WeakReference<Processor> container;
    juce::ValueTree matrixData;

    std::vector<std::unique_ptr<Item>> items;
    std::vector<radedodade::core::matrix_mod<256>*> scaleNodes, addNodes, allNodes;

    float value = 0.0f;
    float smoothingTime = 50.0f;
    vezu::LinearRamp<float> smoother;
    int preparedBlockSize = 0;
    std::vector<float> modValues, intensityValues;
};

} // namespace vezu
