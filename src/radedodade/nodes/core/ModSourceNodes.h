// The core nodes that read modulation signals of the module tree: "global_mod" (a modulator of
// the global modulator container, with value, intensity and mode), "pitch_mod" (the pitch chain
// of the sound generator hosting the network), "extra_mod" (an extra modulation slot of the
// hosting module) and "matrix_mod" (two global modulators as one modulation matrix row).

#pragma once

#include "radedodade/nodes/core/ModBase.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace radedodade
{
class NodeBase;
}

namespace radedodade::core
{

template <int NV>
class global_mod : public modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<1>, 4,
                                               modulation::config::dynamic_internal>
{
public:
    using Base =
        modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<1>, 4, modulation::config::dynamic_internal>;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return ""; }
    static constexpr bool isNormalisedModulation() { return true; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    global_mod();

    void setMode (double v);
    void createParameters (ParameterDataList& list);
};

template <int NV>
class pitch_mod : public modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<90001>, 5,
                                              modulation::config::pitch_config_internal>
{
public:
    using Base = modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<90001>, 5,
                                      modulation::config::pitch_config_internal>;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "Picks up the pitch modulation signal from the parent sound generator";
    }
    static constexpr bool isNormalisedModulation() { return false; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    pitch_mod();

    void createParameters (ParameterDataList& list);
};

/** The extra modulation node's watch over its "Index": an index whose slot drives no network
    parameter is error 2 of the node. The index reaches the check asynchronously, on the message
    thread. */
class ec
{
public:
    /** Listens to the node's "Index" parameter once it is there (the node's parameters are made
        after the node binds) and checks its current value with the first delivery. */
    void initialise (NodeBase* node);

    /** The node's place: an event context is needed (error 1 otherwise); then the index check. */
    void prepare();

    /** Error 2 for an index (-1 ... 16) whose slot has no parameter, else no error 2. */
    void checkIndex (int index);

    /** A delivered change of the index parameter's "Value". */
    void onIndexChange (const juce::Identifier& id, const juce::var& value);

private:
    void checkCurrentIndex();

    juce::WeakReference<NodeBase> node;
    juce::ValueTree parameterTree;
    vezu::valuetree::ChildListener parameterListener;
    vezu::valuetree::PropertyListener indexListener;
};

template <int NV>
class extra_mod : public modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<5000>, 5,
                                              modulation::config::extra_config_internal>
{
public:
    using Base = modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<5000>, 5,
                                      modulation::config::extra_config_internal>;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return ""; }
    static constexpr bool isNormalisedModulation() { return true; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    extra_mod();

    void initialise (NodeBase* node) { config.initialise (node); }
    void prepare (PrepareSpecs specs);
    void createParameters (ParameterDataList& list);

    ec config;
};

/** A main source scaled by an auxiliary intensity, applied to the first channel around a zero
    position ("Scale") or added to it, and sent as the modulation output. */
template <int NV>
class matrix_mod : public data::display_buffer_base<1>,
                   public polyphonic_base,
                   public vezu::runtime_target::indexable_target<vezu::runtime_target::indexers::fix_hash<1>, 4,
                                                                 modulation::SignalSource>
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "A modulator that connects to global modulators with the feature set of the modulation matrix";
    }
    static constexpr bool isNormalisedModulation() { return true; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    enum Mode
    {
        Scale = 0,
        Unipolar,
        Bipolar
    };

    matrix_mod();
    ~matrix_mod() override;

    void onValue (const modulation::SignalSource& table) override;

    /** Throws error 7 from a source; the node then processes nothing until a prepare succeeds. */
    void prepare (PrepareSpecs specs) override;
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;
    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& f) noexcept { processFrameData (f.data()); }
    void processFrame (StereoFrame& f) noexcept { processFrameData (f.data()); }
    bool handleModulation (double& value) noexcept;

    /** The display buffer slot's object: the row's values, without changing the plotter. */
    void setExternalData (const diza::ExternalData& d, int index) override { display.setExternalData (d, index); }

    void setSourceIndex (double v) { mainSource.setSourceIndex (v); }
    void setIntensity (double v) { auxSource.setValue (v); }
    void setMode (double v);
    void setInverted (double v) { inverted = v > 0.5; }
    void setAuxIndex (double v) { auxSource.setSourceIndex (v); }
    void setAuxIntensity (double v) { auxSource.setIntensity (v); }
    void setZeroPosition (double v) { zeroPosition = v > 0.5 ? 0.5f : 0.0f; }

    void createParameters (ParameterDataList& list);

    bool isPrepared() const noexcept { return prepared; }

    //==============================================================================
    // The row operations a matrix modulator drives for the voice its handler addresses. Audio
    // thread.

    /** Takes over a pushed table, then the row's source signal into m and its intensity into
        i (n at most the prepared block size). False, with nothing written, while the sources
        are not ready or the source slot delivers nothing: the row then contributes nothing. */
    bool renderSignals (float* m, float* i, int n) noexcept;

    /** Inverts m when set, then combines it with the target by the mode (Scale around the
        origin, Unipolar, Bipolar); m ends up holding the row's own contribution. A null target
        computes the contribution only. */
    void applyToTarget (float* target, float* m, const float* i, int n) noexcept;

    /** The contribution into the display buffer, when it takes it. */
    void writeToDisplay (const float* m, int n) noexcept { display.updateBuffer (m, n); }

    /** The row applied to one value with the voice's current source and intensity values (after
        the voice was started from its note-on); the value unchanged when the slot delivers
        nothing. */
    float applyToValue (float value) noexcept;

    /** The last contribution; reading it clears its changed flag. */
    float readLastValue() noexcept
    {
        modChanged = false;
        return modValue;
    }

    void setLastValue (float v) noexcept
    {
        modValue = v;
        modChanged = true;
    }

    void setScaleOrigin (float origin) noexcept { zeroPosition = origin; }
    float getScaleOrigin() const noexcept { return zeroPosition; }
    int getMode() const noexcept { return matrixMode; }
    bool isInverted() const noexcept { return inverted; }

    modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<1>, 4, modulation::config::matrix_main>
        mainSource;
    modulation::mod_base<NV, vezu::runtime_target::indexers::fix_hash<1>, 4, modulation::config::matrix_aux> auxSource;

private:
    void processFrameData (float* frame) noexcept;

    float zeroPosition = 0.0f;
    int lastEventVoice = -1;
    int matrixMode = Scale;
    PrepareSpecs specs;
    std::vector<float> mainValues, auxValues;
    bool prepared = false;
    bool modChanged = false;
    float modValue = 0.0f;
    bool inverted = false;
    data::display_buffer_base<1> display;
};

} // namespace radedodade::core
