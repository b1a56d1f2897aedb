/*
 * Turns a MIDI controller, the pitch wheel or a macro control into a smoothed modulation signal.
 * An incoming value may pass through a lookup table and, for the two MIDI sources, an inversion,
 * and is then stored as an atomic target; calculateBlock later moves the output towards that
 * target. The shared base classes own the table, the smoothing and the common attributes, while
 * each module adds its own source and its saved properties. Attributes are restored before the
 * table, because for the MIDI modules the restored table switch decides whether the table is read
 * at all.
 */
#include "modules/modulators/ControlModulators.h"

#include "control/ModuleHost.h"
#include "modules/modulators/AttributeValues.h"
#include "processors/core/StoredAttributes.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

namespace
{
const juce::Identifier invertedId ("Inverted");
const juce::Identifier useTableId ("UseTable");
const juce::Identifier controllerNumberId ("ControllerNumber");
const juce::Identifier smoothTimeId ("SmoothTime");
const juce::Identifier defaultValueId ("DefaultValue");
const juce::Identifier macroIndexId ("MacroIndex");
const juce::Identifier macroValueId ("MacroValue");
const juce::Identifier controllerTableId ("ControllerTableData");
const juce::Identifier pitchwheelTableId ("PitchwheelTableData");
const juce::Identifier macroTableId ("MacroTableData");

// Applying DefaultValue runs a controller event that reads the table switch, the inversion and the
// controller number, so it belongs after them in this list.
const StoredAttribute controlAttributes[] = { { ControlModulator::UseTable, useTableId },
                                              { ControlModulator::Inverted, invertedId },
                                              { ControlModulator::ControllerNumber, controllerNumberId },
                                              { ControlModulator::SmoothTime, smoothTimeId },
                                              { ControlModulator::DefaultValue, defaultValueId } };

const StoredAttribute pitchwheelAttributes[] = { { PitchwheelModulator::UseTable, useTableId },
                                                 { PitchwheelModulator::Inverted, invertedId },
                                                 { PitchwheelModulator::SmoothTime, smoothTimeId } };

// MacroValue has no entry, so a saved tree holds the macro's index but not its value.
const StoredAttribute macroAttributes[] = { { MacroModulator::UseTable, useTableId },
                                            { MacroModulator::MacroIndex, macroIndexId },
                                            { MacroModulator::SmoothTime, smoothTimeId } };

SampleLookupTable* firstTable (ProcessorWithSingleStaticExternalData& h) noexcept
{
    // The count is checked first because the getter does no check of its own. A table of another
    // class also gives null, so callers need only one test.
    return h.getNumDataObjects (diza::ExternalData::DataType::Table) > 0
               ? dynamic_cast<SampleLookupTable*> (h.getTableUnchecked (0))
               : nullptr;
}

/** The table at x, the position posted to its editors; x without a table. */
float lookUp (ProcessorWithSingleStaticExternalData& h, float x) noexcept
{
    auto* t = firstTable (h);
    return t != nullptr ? t->getInterpolatedValue ((double) x, juce::sendNotificationAsync) : x;
}

juce::String tableText (const ProcessorWithSingleStaticExternalData& h)
{
    // The cast is there because the table getters are not const; the table is only read here.
    auto& holder = const_cast<ProcessorWithSingleStaticExternalData&> (h);
    auto* t =
        holder.getNumDataObjects (diza::ExternalData::DataType::Table) > 0 ? holder.getTableUnchecked (0) : nullptr;
    return t != nullptr ? t->toBase64String() : juce::String();
}

void restoreTable (ProcessorWithSingleStaticExternalData& h, const juce::ValueTree& v, const juce::Identifier& id)
{
    // Without a table the saved text is ignored and nothing changes.
    if (auto* t = h.getNumDataObjects (diza::ExternalData::DataType::Table) > 0 ? h.getTableUnchecked (0) : nullptr)
        t->fromBase64String (v.getProperty (id, juce::String()).toString());
}

} // namespace

//==============================================================================
SmoothedTargetModulator::SmoothedTargetModulator (ModuleHost* mc, const juce::String& id, int mode, float initialInput,
                                                  float initialTarget, int useTableIndex, int smoothTimeIndex)
    : TimeVariantModulator (mc, id, mode), LookupTableProcessor (mc, 1), inputValue (initialInput),
      targetValue (initialTarget), currentValue (initialTarget), useTableAttribute (useTableIndex),
      smoothTimeAttribute (smoothTimeIndex)
{
}

// The indices were handed over at construction because each module numbers its parameters its own
// way. An index that is neither of the two gives -1.
float SmoothedTargetModulator::getSharedAttribute (int index) const
{
    if (index == useTableAttribute)
        return useTable.load() ? 1.0f : 0.0f;

    if (index == smoothTimeAttribute)
        return smoothTime;

    return -1.0f;
}

// Returns whether the index was one of the shared ones, so a caller can tell an unknown index from
// an applied value. Any value other than 0 switches the table on.
bool SmoothedTargetModulator::applySharedAttribute (int index, float value)
{
    if (index == useTableAttribute)
        useTable.store (value != 0.0f);
    else if (index == smoothTimeAttribute)
        setSmoothTime (value);
    else
        return false;

    return true;
}

void SmoothedTargetModulator::prepareToPlay (double sampleRate, int blockSize)
{
    TimeVariantModulator::prepareToPlay (sampleRate, blockSize);
    smoother.prepareToPlay (sampleRate);
    // Set again to its own value after the smoother got the new sample rate, so the time is worked
    // out anew for that rate.
    smoother.setSmoothingTime (smoother.getSmoothingTime());

    // A rate of -1 skips this, and the stored time is then not applied again.
    if (sampleRate != -1.0)
        setSmoothTime (smoothTime);
}

void SmoothedTargetModulator::calculateBlock (int startSample, int numSamples)
{
    auto* values = getCalculatedValues() + startSample;
    // Read once, so the whole block heads for one target even if an event stores a new one
    // meanwhile.
    const float target = targetValue.load();
    const float delta = target - currentValue;

    // Within 0.001 the output snaps to the target and the block is constant: at 0.7995 with a
    // target of 0.8 it is filled with 0.8. This ends the approach, which smoothing alone would
    // draw out in ever smaller steps.
    if (delta > -0.001f && delta < 0.001f)
    {
        currentValue = target;
        juce::FloatVectorOperations::fill (values, target, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Kept per sample, so the next block compares its target with the last value actually put
        // out.
        currentValue = smoother.smooth (target);
        values[i] = currentValue;
    }
}

void SmoothedTargetModulator::setSmoothTime (float milliseconds)
{
    // A copy in milliseconds is kept for getSharedAttribute and for prepareToPlay, which applies
    // it again.
    smoothTime = milliseconds;
    smoother.setSmoothingTime ((double) milliseconds);
}

float SmoothedTargetModulator::lookUpInput() noexcept
{
    // With the table off the input passes unchanged, and no position is sent to the table's
    // editors.
    return useTable.load() ? lookUp (*this, inputValue) : inputValue;
}

//==============================================================================
MidiFollowingModulator::MidiFollowingModulator (ModuleHost* mc, const juce::String& id, int mode, float initialInput,
                                                float initialTarget, int useTableIndex, int smoothTimeIndex)
    : SmoothedTargetModulator (mc, id, mode, initialInput, initialTarget, useTableIndex, smoothTimeIndex)
{
    // Reports the current mode at once.
    if (auto* data = getMPEData())
        data->addListener (this);
}

MidiFollowingModulator::~MidiFollowingModulator()
{
    // The handler would otherwise go on notifying a destroyed module. The test for null mirrors
    // the constructor, where a module without a host was never added.
    if (auto* data = getMPEData())
        data->removeListener (this);
}

MidiControllerAutomationHandler::MPEData* MidiFollowingModulator::getMPEData() noexcept
{
    auto* host = Processor::getModuleHost();
    auto* handler = host != nullptr ? host->getMidiAutomationHandler() : nullptr;
    // Null without a host or without its automation handler, so each use has to test the result.
    return handler != nullptr ? &handler->getMPEData() : nullptr;
}

float MidiFollowingModulator::getSharedAttribute (int index) const
{
    // Index 0 is the inversion switch for every module built on this class; the base class only
    // sees the others.
    return index == 0 ? (inverted.load() ? 1.0f : 0.0f) : SmoothedTargetModulator::getSharedAttribute (index);
}

bool MidiFollowingModulator::applySharedAttribute (int index, float value)
{
    if (index != 0)
        return SmoothedTargetModulator::applySharedAttribute (index, value);

    inverted.store (value != 0.0f);
    return true;
}

void MidiFollowingModulator::follow (float input) noexcept
{
    // The raw input is stored before the lookup because lookUpInput reads it from the member.
    inputValue = input;
    const float v = lookUpInput();
    // Inversion comes after the table: an input of 0.25 that the table maps to 0.4 ends up as 0.6,
    // and without the table as 0.75. The atomic store hands the result to calculateBlock.
    targetValue.store (inverted.load() ? 1.0f - v : v);
}

//==============================================================================
ControlModulator::ControlModulator (ModuleHost* mc, const juce::String& id, int mode)
    : MidiFollowingModulator (mc, id, mode, 0.0f, 1.0f, UseTable, SmoothTime)
{
    if (auto* t = getControlTable())
        t->setXTextConverter (ModulationHelpers::getMidiValueText);

    parameterNames.add (invertedId);
    parameterNames.add (useTableId);
    parameterNames.add (controllerNumberId);
    parameterNames.add (smoothTimeId);
    parameterNames.add (defaultValueId);
    updateNumAttributes();
}

SampleLookupTable* ControlModulator::getControlTable() noexcept
{
    return firstTable (*this);
}

void ControlModulator::externalDataLinked (DataType t, int)
{
    // A table linked later has not been through the constructor, so it gets its axis text here.
    if (t == DataType::Table)
        if (auto* table = getControlTable())
            table->setXTextConverter (ModulationHelpers::getMidiValueText);
}

float ControlModulator::getAttribute (int index) const
{
    if (index == ControllerNumber)
        return (float) controllerNumber.load();

    if (index == DefaultValue)
        return defaultValue;

    return getSharedAttribute (index);
}

void ControlModulator::applyAttribute (int index, float value)
{
    switch (index)
    {
    case ControllerNumber:
        // Fractions are cut off, not rounded: 7.9 selects controller 7.
        controllerNumber.store (modulators::truncateToInt (value));
        break;
    case DefaultValue:
    {
        // The value is kept as given and getAttribute returns it unchanged; only the event below
        // uses its truncated byte, so 64.5 acts as 64 and gives about 0.504.
        defaultValue = value;

        // The stored value arrives as if a controller had sent it; its number byte also matches
        // the aftertouch and pitch-wheel settings, so it is always read as value / 127.
        const VezuEvent e (VezuEvent::Type::Controller, (uint8_t) (controllerNumber.load() & 0xff),
                           modulators::truncateToByte (value), 1);
        // The event is sent on channel 1, so it passes the channel test in handleVezuEvent even
        // while MPE is on.
        handleVezuEvent (e);
        break;
    }
    default:
        applySharedAttribute (index, value);
        break;
    }
}

void ControlModulator::handleVezuEvent (const VezuEvent& e)
{
    // With MPE on, the other channels carry the expression of single notes, which must not move a
    // modulator shared by all voices.
    if (mpeEnabled.load() && e.getChannel() != 1)
        return;

    if (e.isNoteOff())
        return;

    const int cn = controllerNumber.load();
    float input;

    // Aftertouch and pitch wheel are chosen through special controller numbers, and each needs
    // both the number and the event type to match. If either differs, the event can still count as
    // a plain controller with that number; anything else leaves the target alone.
    if (cn == aftertouchNumber && e.isAftertouch())
        input = (float) e.getValue() / 127.0f;
    else if (cn == pitchWheelNumber && e.isPitchBend())
        input = (float) e.getPitchWheelValue() / 16383.0f;
    else if (e.isController() && e.getNumber() == cn)
        input = (float) e.getValue() / 127.0f;
    else
        return;

    // A default value is cut to a byte, not to the MIDI range, so 200 would arrive as about 1.57;
    // the limit brings it to 1.
    follow (juce::jlimit (0.0f, 1.0f, input));
}

juce::ValueTree ControlModulator::exportAsValueTree() const
{
    auto v = TimeVariantModulator::exportAsValueTree();
    writeAttributes (*this, v, controlAttributes);

    // The table is only saved while in use; a tree written with the table off has no such
    // property.
    if (useTable.load())
        v.setProperty (controllerTableId, tableText (*this), nullptr);

    return v;
}

void ControlModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    TimeVariantModulator::restoreFromValueTree (v);
    readAttributes (v, controlAttributes, [this] (int index, float value) { applyAttribute (index, value); });

    // Tested after the attributes were read, so it is the restored switch that counts, not the one
    // from before.
    if (useTable.load())
        restoreTable (*this, v, controllerTableId);
}

//==============================================================================
PitchwheelModulator::PitchwheelModulator (ModuleHost* mc, const juce::String& id, int mode)
    : MidiFollowingModulator (mc, id, mode, 0.5f, 0.5f, UseTable, SmoothTime)
{
    if (auto* t = firstTable (*this))
        t->setXTextConverter (ModulationHelpers::getPitchWheelText);

    parameterNames.add (invertedId);
    parameterNames.add (useTableId);
    parameterNames.add (smoothTimeId);
    updateNumAttributes();
}

float PitchwheelModulator::getAttribute (int index) const
{
    return getSharedAttribute (index);
}

void PitchwheelModulator::applyAttribute (int index, float value)
{
    // An index outside the shared ones is ignored, since the result is not used.
    applySharedAttribute (index, value);
}

void PitchwheelModulator::handleVezuEvent (const VezuEvent& e)
{
    // With MPE on, bends on channels other than 1 belong to single notes and are skipped.
    if (!e.isPitchBend() || (mpeEnabled.load() && e.getChannel() != 1))
        return;

    // The ends 0 and 16383 map to exactly 0 and 1, while the centre of 8192 gives about 0.50003.
    follow ((float) e.getPitchWheelValue() / 16383.0f);
}

juce::ValueTree PitchwheelModulator::exportAsValueTree() const
{
    auto v = TimeVariantModulator::exportAsValueTree();
    writeAttributes (*this, v, pitchwheelAttributes);

    if (useTable.load())
        v.setProperty (pitchwheelTableId, tableText (*this), nullptr);

    return v;
}

void PitchwheelModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    TimeVariantModulator::restoreFromValueTree (v);
    readAttributes (v, pitchwheelAttributes, [this] (int index, float value) { applyAttribute (index, value); });

    // Follows the switch just restored, matching the condition under which the table was saved.
    if (useTable.load())
        restoreTable (*this, v, pitchwheelTableId);
}

//==============================================================================
MacroModulator::MacroModulator (ModuleHost* mc, const juce::String& id, int mode)
    : SmoothedTargetModulator (mc, id, mode, 0.0f, 1.0f, UseTable, SmoothTime)
{
    parameterNames.add (macroIndexId);
    parameterNames.add (smoothTimeId);
    parameterNames.add (useTableId);
    parameterNames.add (macroValueId);
    updateNumAttributes();
}

MacroModulator::~MacroModulator()
{
    // A synchronous removal: a later message would find the module gone.
    if (auto* b = connectedBroadcaster.get())
        b->removeAllConnectionsOf (this, dispatch::sendNotificationSync);
}

MacroControlBroadcaster* MacroModulator::getBroadcaster() const
{
    // The cast only serves to reach the host from a const method. Without a host there is no
    // broadcaster.
    auto* host = const_cast<MacroModulator*> (this)->Processor::getModuleHost();
    return host != nullptr ? host->getMainSynthChain() : nullptr;
}

void MacroModulator::addToMacroController (int n)
{
    // An unchanged index returns before anything is touched, so it neither rebuilds the connection
    // nor sends a change message.
    if (n == macroIndex)
        return;

    auto* b = getBroadcaster();

    // An index that names no macro control leaves the module unconnected.
    if (n < -1 || n >= MacroControlBroadcaster::numMacros || (n != -1 && b == nullptr))
        n = -1;

    // The corrected index is what gets stored: -5 becomes -1, and so does every index while there
    // is no broadcaster, so getAttribute reports the module as unconnected.
    macroIndex = n;

    if (b == nullptr)
        return;

    // Taken off every macro before being added to one, so the module never follows two at once.
    for (int i = 0; i < MacroControlBroadcaster::numMacros; ++i)
        if (auto* m = b->getMacroControlData (i))
            m->removeAllParametersWithProcessor (this);

    b->sendMacroChangeMessage();

    if (n == -1)
    {
        // Forgetting the broadcaster means the destructor has no connection left to remove.
        connectedBroadcaster = nullptr;
        return;
    }

    if (auto* m = b->getMacroControlData (n))
    {
        // Added directly: the broadcaster's own connect looks the module up in the tree, which a
        // module being restored has not joined yet.
        m->addParameter (this, MacroValue, "Macro Modulator", ValueToTextConverter(), getMacroRange());
        // Remembered only once the parameter was added; the destructor relies on it to take the
        // connection down.
        connectedBroadcaster = b;
    }
}

float MacroModulator::getAttribute (int index) const
{
    switch (index)
    {
    case MacroIndex:
        return (float) macroIndex;
    case MacroValue:
        // A constant, not the value last applied.
        return 1.0f;
    default:
        return getSharedAttribute (index);
    }
}

void MacroModulator::applyAttribute (int index, float value)
{
    switch (index)
    {
    case MacroIndex:
        addToMacroController (modulators::truncateToInt (value));
        break;
    case MacroValue:
        // Limited because it serves as the table position, which runs from 0 to 1.
        inputValue = juce::jlimit (0.0f, 1.0f, value);
        // Without the table the value passes unclamped.
        targetValue.store (useTable.load() ? lookUpInput() : value);
        break;
    default:
        applySharedAttribute (index, value);
        break;
    }
}

juce::ValueTree MacroModulator::exportAsValueTree() const
{
    auto v = TimeVariantModulator::exportAsValueTree();
    writeAttributes (*this, v, macroAttributes);
    // Saved whether or not the table is in use, unlike in the two MIDI modules, so a curve
    // survives being switched off.
    v.setProperty (macroTableId, tableText (*this), nullptr);
    return v;
}

void MacroModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    TimeVariantModulator::restoreFromValueTree (v);
    // Restoring the index goes through addToMacroController, so this step also makes the
    // connection.
    readAttributes (v, macroAttributes, [this] (int index, float value) { applyAttribute (index, value); });
    restoreTable (*this, v, macroTableId);
}

} // namespace vezu
