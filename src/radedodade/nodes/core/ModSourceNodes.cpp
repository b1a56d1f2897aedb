/*
 * Gives the signal readers built on mod_base their ids, registrations and parameters, and combines
 * two of them into the matrix node. extra_mod also checks that its index names a slot that drives
 * a parameter, both when the index changes and at each prepare. matrix_mod passes each table it
 * receives to a main and an auxiliary source, renders both, and lets applyToTarget use the second
 * as the intensity of the first. What it reports to the display and through handleModulation is
 * that finished modulation, not the changed target.
 */
#include "radedodade/nodes/core/ModSourceNodes.h"

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/realtime/BlockSplitter.h"

#include <cmath>

namespace radedodade::core
{

namespace
{
ParameterData withNames (ParameterData p, const juce::StringArray& names)
{
    p.setValueNames (names);
    return p;
}
} // namespace

//==============================================================================
template <int NV> juce::Identifier global_mod<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("global_mod");
    return id;
}

template <int NV> global_mod<NV>::global_mod() : Base (getNodeTypeId())
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::NeedsModConfig);
}

template <int NV> void global_mod<NV>::setMode (double v)
{
    // The number selects the formula in dynamic_internal::combine. With Value 0.2, Intensity 0.5
    // and a signal of 0.5, Unipolar gives 0.2 + 0.25 = 0.45, while Bipolar gives 0.2, since 0.5 is
    // its zero point.
    this->config.mode = (int) std::nearbyint (v);
}

template <int NV> void global_mod<NV>::createParameters (ParameterDataList& list)
{
    // The setter is a member of the base, so the node is passed as Base. The range starts at 0,
    // although setSourceIndex also accepts -1.
    list.add (createParameterData<&Base::setSourceIndex> (static_cast<Base&> (*this), 0, "Index",
                                                          ParameterRange (0.0, 16.0, 1.0), 0.0));
    list.add (
        createParameterData<&Base::setValue> (static_cast<Base&> (*this), 1, "Value", ParameterRange (0.0, 1.0), 1.0));
    list.add (withNames (createParameterData<&Base::setProcessSignal> (static_cast<Base&> (*this), 2, "ProcessSignal"),
                         { "Disabled", "Enabled" }));
    list.add (
        withNames (createParameterData<&global_mod::setMode> (*this, 3, "Mode"), { "Gain", "Unipolar", "Bipolar" }));
    list.add (createParameterData<&Base::setIntensity> (static_cast<Base&> (*this), 4, "Intensity",
                                                        ParameterRange (-1.0, 1.0), 1.0));
}

// The base has to be instantiated for the same voice counts in ModBase.cpp, or these will not
// link.
template class global_mod<1>;
template class global_mod<256>;

//==============================================================================
template <int NV> juce::Identifier pitch_mod<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("pitch_mod");
    return id;
}

template <int NV> pitch_mod<NV>::pitch_mod() : Base (getNodeTypeId())
{
    // The signal carries frequency ratios such as 0.5 or 2, which do not fit a range of 0 to 1.
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::UseUnnormalisedModulation);
}

template <int NV> void pitch_mod<NV>::createParameters (ParameterDataList& list)
{
    // There is no index parameter here, so the source index stays at the 0 it starts with.
    list.add (withNames (createParameterData<&Base::setProcessSignal> (static_cast<Base&> (*this), 0, "ProcessSignal"),
                         { "Disabled", "Enabled" }));
}

template class pitch_mod<1>;
template class pitch_mod<256>;

//==============================================================================
void ec::initialise (NodeBase* n)
{
    node = n;
    // Stopping both listeners first lets this run again for another node, or with null to detach,
    // without reports from the previous node's trees.
    indexListener.stopListening();
    parameterListener.stopListening();

    if (n == nullptr)
        return;

    parameterTree = n->getParameterTree();

    // Reports the present children at once, and the "Index" tree when it is made later.
    parameterListener.setCallback (
        parameterTree, vezu::valuetree::AsyncMode::Synchronously,
        [this] (juce::ValueTree child, bool wasAdded)
        {
            // Other children are ignored. The value is watched asynchronously, so the check runs
            // after the change and not inside it.
            if (wasAdded && child[PropertyIds::ID].toString() == "Index")
                indexListener.setCallback (child, { PropertyIds::Value }, vezu::valuetree::AsyncMode::Asynchronously,
                                           [this] (const juce::Identifier& id, const juce::var& v)
                                           { onIndexChange (id, v); });
        });
}

void ec::onIndexChange (const juce::Identifier&, const juce::var& value)
{
    // Rounds and limits exactly as setSourceIndex does, so the slot that is checked is the slot
    // that is read.
    checkIndex (juce::jlimit (-1, 16, (int) std::nearbyint ((double) value)));
}

void ec::checkCurrentIndex()
{
    // A node whose "Index" child does not exist yet is left unchecked; the listener sees the child
    // when it is added.
    auto p = parameterTree.getChildWithProperty (PropertyIds::ID, "Index");

    if (p.isValid())
        checkIndex (juce::jlimit (-1, 16, (int) std::nearbyint ((double) p[PropertyIds::Value])));
}

void ec::checkIndex (int index)
{
    auto* n = node.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    // Without a node or its network there is no error handler to report to.
    if (network == nullptr)
        return;

    auto& errors = network->getErrorHandler();
    // The old error goes first, so that moving to an assigned slot clears it and a wrong index
    // does not rely on an earlier report.
    errors.removeError (n, Error::ValueMismatch);

    const auto& table = network->getModulationProperties();
    // The range test has to come first: it keeps -1 and indices past the last slot from being used
    // to read the array. A negative entry means that the slot drives no parameter.
    const bool assigned = juce::isPositiveAndBelow (index, modulation::ParameterProperties::numSlots) &&
                          table.parameterOfSlot[(size_t) index] >= 0;

    // The message counts slots from one, so index 3 is reported as #4.
    if (!assigned)
        errors.addError (n, Error{ Error::ValueMismatch, 0, 0 },
                         "No parameter assigned to modulation slot #" + juce::String (index + 1));
}

void ec::prepare()
{
    if (auto* n = node.get())
    {
        NetworkErrorHandler::checkMidiContext (n);
        // Every prepare clears the node's errors first: without the check again, an index
        // whose slot drives no parameter would lose its error at the next prepare.
        checkCurrentIndex();
    }
}

template <int NV> juce::Identifier extra_mod<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("extra_mod");
    return id;
}

template <int NV> extra_mod<NV>::extra_mod() : Base (getNodeTypeId())
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::NeedsModConfig);
}

template <int NV> void extra_mod<NV>::prepare (PrepareSpecs specs)
{
    // Runs before the base's prepare, which throws when the sample rates differ; the index has
    // been checked by then.
    config.prepare();
    Base::prepare (specs);
}

template <int NV> void extra_mod<NV>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&Base::setSourceIndex> (static_cast<Base&> (*this), 0, "Index",
                                                          ParameterRange (0.0, 16.0, 1.0), 0.0));
    list.add (withNames (createParameterData<&Base::setProcessSignal> (static_cast<Base&> (*this), 1, "ProcessSignal"),
                         { "Disabled", "Enabled" }));
}

template class extra_mod<1>;
template class extra_mod<256>;

//==============================================================================
template <int NV> juce::Identifier matrix_mod<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("matrix_mod");
    return id;
}

template <int NV>
matrix_mod<NV>::matrix_mod()
    : polyphonic_base (getNodeTypeId()), mainSource (global_mod<NV>::getNodeTypeId()),
      auxSource (global_mod<NV>::getNodeTypeId())
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsProcessingVezuEvent);
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsFixRuntimeTarget);

    // The two sources register under their own id as a global modulator does.
    NodePropertyRegistry::addNodeToProperty (global_mod<NV>::getNodeTypeId(), PropertyIds::NeedsModConfig);
    // A mod_base starts at index 0. Setting -1 matches the defaults of "SourceIndex" and
    // "AuxIndex", so both sources start without a slot.
    mainSource.setSourceIndex (-1);
    auxSource.setSourceIndex (-1);
}

template <int NV> matrix_mod<NV>::~matrix_mod()
{
    // Has to happen before the two sources are destroyed, because onValue passes tables straight
    // to them.
    disconnectFromSource();
}

template <int NV> void matrix_mod<NV>::onValue (const modulation::SignalSource& table)
{
    // Each source keeps its own copy behind its own lock, so one may take a new table over a call
    // earlier than the other.
    mainSource.onValue (table);
    auxSource.onValue (table);
}

template <int NV> void matrix_mod<NV>::prepare (PrepareSpecs newSpecs)
{
    // Stays false until the end. If a source throws because of its sample rate, processing does
    // nothing instead of running half prepared.
    prepared = false;
    specs = newSpecs;
    mainSource.prepare (specs);
    auxSource.prepare (specs);

    const auto size = (size_t) juce::jmax (0, specs.blockSize);

    // The buffers only grow, so preparing again with a smaller block keeps the memory. Both follow
    // the same rule and therefore have the same length.
    if (mainValues.size() < size)
        mainValues.assign (size, 0.0f);

    if (auxValues.size() < size)
        auxValues.assign (size, 0.0f);

    display.prepare (specs);
    // A block size of 0 at the first prepare leaves the buffers empty, and the node stays
    // unprepared; process therefore never splits a block by a capacity of 0.
    prepared = !mainValues.empty();
}

template <int NV> void matrix_mod<NV>::reset() noexcept
{
    mainSource.reset();
    auxSource.reset();
}

template <int NV> void matrix_mod<NV>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    // Recorded for every event, not just note-ons, since process shows only the voice that had the
    // latest event.
    lastEventVoice = getAddressedVoiceIndex (specs.voiceIndex);

    if (!e.isNoteOn())
        return;

    mainSource.handleVezuEvent (e);
    auxSource.handleVezuEvent (e);
}

template <int NV> void matrix_mod<NV>::setMode (double v)
{
    matrixMode = (int) std::nearbyint (v);
}

template <int NV> void matrix_mod<NV>::applyToTarget (float* s, float* a, const float* b, int n) noexcept
{
    // s is the target and may be null, a holds the main signal and is overwritten with the
    // finished modulation, b is the intensity. Inversion comes before the mode, so 0.2 enters the
    // formulas as 0.8. An intensity of 0 leaves the target alone in each mode: Scale then
    // multiplies by 1, the other two add 0.
    if (inverted)
        for (int k = 0; k < n; ++k)
            a[k] = 1.0f - a[k];

    const auto z = zeroPosition;

    // One loop per mode, so that each runs without a branch.
    switch (matrixMode)
    {
    case Scale:
        // Fades from 1 towards the signal as the intensity rises: a signal of 0.4 at intensity 0.5
        // gives 0.2 + 0.5 = 0.7.
        for (int k = 0; k < n; ++k)
            a[k] = b[k] * a[k] + (1.0f - b[k]);

        // Scales the distance from z, which itself stays fixed. For a target of 0.9 and a factor
        // of 0.5, z at 0.5 gives 0.7 and z at 0 gives 0.45.
        if (s != nullptr)
            for (int k = 0; k < n; ++k)
                s[k] = (s[k] - z) * a[k] + z;
        break;
    case Unipolar:
    case Bipolar:
        // Unipolar scales the signal as it is. Bipolar first spreads 0 to 1 over -1 to 1, so a
        // signal of 0.75 at intensity 0.5 adds 0.25 and a signal of 0.5 adds nothing.
        if (matrixMode == Unipolar)
            for (int k = 0; k < n; ++k)
                a[k] = b[k] * a[k];
        else
            for (int k = 0; k < n; ++k)
                a[k] = (float) (2.0 * (double) a[k] - 1.0) * b[k];

        if (s != nullptr)
            juce::FloatVectorOperations::add (s, a, n);
        break;
    // Any other mode leaves the target untouched, and a keeps the signal after a possible
    // inversion.
    default:
        break;
    }
}

template <int NV> bool matrix_mod<NV>::renderSignals (float* m, float* i, int n) noexcept
{
    mainSource.takeOverTable();
    auxSource.takeOverTable();

    // On false the caller's buffers have not been written. The auxiliary source only has to be
    // ready: without a signal its value ramp alone is the intensity.
    if (!prepared || n <= 0 || !mainSource.isReady() || !auxSource.isReady() || !mainSource.hasSignal())
        return false;

    mainSource.renderSource (m, n);
    // Goes through matrix_aux: value 0.8, intensity 0.5 and a signal of 0.2 give (0.1 + 0.5) * 0.8
    // = 0.48. The two signals are returned separately here, without applyToTarget.
    auxSource.renderSource (i, n);
    return true;
}

template <int NV> float matrix_mod<NV>::applyToValue (float value) noexcept
{
    if (!mainSource.hasSignal())
        return value;

    // Both reads leave the ramps and read positions where they are, so this uses the latest
    // rendered state and does not move playback on.
    float m = mainSource.getCurrentValue();
    const float i = auxSource.getCurrentValue();
    applyToTarget (&value, &m, &i, 1);
    setLastValue (m);
    return value;
}

template <int NV> void matrix_mod<NV>::process (ProcessDataDyn& data) noexcept
{
    mainSource.takeOverTable();
    auxSource.takeOverTable();

    if (!prepared || data.numSamples <= 0)
        return;

    auto* a = mainValues.data();
    auto* b = auxValues.data();
    const int capacity = (int) mainValues.size();
    // Compared once for the whole block: other voices are still processed but do not draw.
    const bool showVoice = getAddressedVoiceIndex (specs.voiceIndex) == lastEventVoice;
    float first = 0.0f;

    // A block longer than the prepared size runs in pieces of it.
    vezu::BlockSplitter::forEachPiece (data.numSamples, capacity,
                                       [&] (int start, int n)
                                       {
                                           // Read positions and ramps live in the voice state, so
                                           // each piece carries on where the one before it
                                           // stopped. The target is offset by start, while the two
                                           // work buffers are reused from their beginning.
                                           mainSource.renderSource (a, n);
                                           auxSource.renderSource (b, n);
                                           applyToTarget (data.numChannels > 0 ? data.channels[0] + start : nullptr, a,
                                                          b, n);

                                           // Taken after applyToTarget, so it is the finished
                                           // modulation at the first sample of the block; later
                                           // pieces leave it alone.
                                           if (start == 0)
                                               first = a[0];

                                           if (showVoice)
                                               display.updateBuffer (a, n);
                                       });

    modValue = first;
    modChanged = true;
}

template <int NV> void matrix_mod<NV>::processFrameData (float* frame) noexcept
{
    mainSource.takeOverTable();
    auxSource.takeOverTable();

    if (!prepared)
        return;

    // Each source moves on by one sample, and both must be read in every frame to stay in step.
    float a = mainSource.getFrameValue();
    const float b = auxSource.getFrameValue();
    applyToTarget (frame, &a, &b, 1);
    display.updateBuffer ((double) a, 1);
    modValue = a;
    modChanged = true;
}

template <int NV> bool matrix_mod<NV>::handleModulation (double& value) noexcept
{
    if (!modChanged)
        return false;

    // One processed block or frame gives one report; until the next one the caller gets false and
    // value is not written.
    modChanged = false;
    value = (double) modValue;
    return true;
}

template <int NV> void matrix_mod<NV>::createParameters (ParameterDataList& list)
{
    // -1 belongs to the range here, so a matrix can be left without a source; applyToValue then
    // returns its input unchanged.
    list.add (createParameterData<&matrix_mod::setSourceIndex> (*this, 0, "SourceIndex",
                                                                ParameterRange (-1.0, 16.0, 1.0), -1.0));
    list.add (createParameterData<&matrix_mod::setIntensity> (*this, 1, "Intensity", ParameterRange (-1.0, 1.0), 0.0));
    list.add (
        withNames (createParameterData<&matrix_mod::setMode> (*this, 2, "Mode"), { "Scale", "Unipolar", "Bipolar" }));
    list.add (
        withNames (createParameterData<&matrix_mod::setInverted> (*this, 3, "Inverted"), { "Normal", "Inverted" }));
    list.add (
        createParameterData<&matrix_mod::setAuxIndex> (*this, 4, "AuxIndex", ParameterRange (-1.0, 16.0, 1.0), -1.0));
    list.add (
        createParameterData<&matrix_mod::setAuxIntensity> (*this, 5, "AuxIntensity", ParameterRange (0.0, 1.0), 0.0));
    list.add (
        withNames (createParameterData<&matrix_mod::setZeroPosition> (*this, 6, "ZeroPosition"), { "Left", "Center" }));
}

template class matrix_mod<1>;
template class matrix_mod<256>;

} // namespace radedodade::core
