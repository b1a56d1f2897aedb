/*
 * Computes one modulation value per voice from the event that starts it: a constant, the velocity,
 * the key number, a random number, a slider chosen by the note, or a value stored for the event.
 * Each class does this in calculateVoiceStartValue(). Where a lookup table takes part, the raw
 * value of 0 to 1 is its x position, and without a table the raw value passes through. The restore
 * methods call the base class first, then set attributes through applyAttribute() and hand saved
 * curves or sliders to the data object as text.
 */
#include "modules/modulators/VoiceStartModulators.h"

#include "modules/modulators/AttributeValues.h"

#include <cmath>
#include <cstring>

namespace vezu
{

namespace
{
const juce::Identifier voiceStartModulatorsInvertedId ("Inverted");
const juce::Identifier voiceStartModulatorsUseTableId ("UseTable");
const juce::Identifier decibelModeId ("DecibelMode");
const juce::Identifier velocityTableId ("VelocityTableData");
const juce::Identifier midiTableId ("MidiTableData");
const juce::Identifier randomTableId ("RandomTableData");
const juce::Identifier sliderPackId ("SliderPackData");
const juce::Identifier slotIndexId ("SlotIndex");
const juce::Identifier voiceStartModulatorsDefaultValueId ("DefaultValue");

// The count is tested first because getTableUnchecked() is called with a fixed index of 0. A table
// of another class also ends as nullptr, which voiceStartModulatorsLookUp() accepts.
SampleLookupTable* voiceStartModulatorsFirstTable (ProcessorWithSingleStaticExternalData& h)
{
    return h.getNumDataObjects (diza::ExternalData::DataType::Table) > 0
               ? dynamic_cast<SampleLookupTable*> (h.getTableUnchecked (0))
               : nullptr;
}

/** The table at x with the position posted to its editors; x itself without a table. */
float voiceStartModulatorsLookUp (SampleLookupTable* t, double x) noexcept
{
    return t != nullptr ? t->getInterpolatedValue (x, juce::sendNotificationAsync) : (float) x;
}

juce::String voiceStartModulatorsTableText (ProcessorWithSingleStaticExternalData& h)
{
    auto* t = h.getNumDataObjects (diza::ExternalData::DataType::Table) > 0 ? h.getTableUnchecked (0) : nullptr;
    return t != nullptr ? t->toBase64String() : juce::String();
}

void voiceStartModulatorsRestoreTable (ProcessorWithSingleStaticExternalData& h, const juce::ValueTree& v,
                                       const juce::Identifier& id)
{
    if (auto* t = h.getNumDataObjects (diza::ExternalData::DataType::Table) > 0 ? h.getTableUnchecked (0) : nullptr)
        t->fromBase64String (v.getProperty (id, juce::String()).toString());
}

/** Zero, subnormals, infinities and NaN (exponent bits all clear or all set) count as 0. */
float makeSafe (float v) noexcept
{
    // Works on the bit pattern, so no floating-point comparison with NaN is needed: 1.0f is
    // 0x3f800000, whose exponent field is 127, and passes unchanged. memcpy is the well-defined
    // way to read those bits.
    juce::uint32 bits;
    std::memcpy (&bits, &v, sizeof (bits));
    const auto exponent = (bits >> 23) & 0xffu;
    return (exponent == 0u || exponent == 0xffu) ? 0.0f : v;
}
} // namespace

//==============================================================================
ConstantModulator::ConstantModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode)
{
    updateNumAttributes();
}

float ConstantModulator::calculateVoiceStartValue (const VezuEvent&)
{
    return getMode() == GainMode ? 0.0f : 1.0f;
}

//==============================================================================
VelocityModulator::VelocityModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode), LookupTableProcessor (mc, 1)
{
    parameterNames.add (voiceStartModulatorsInvertedId);
    parameterNames.add (voiceStartModulatorsUseTableId);
    parameterNames.add (decibelModeId);
    updateNumAttributes();
    updateTable();
}

VelocityModulator::~VelocityModulator()
{
    table = nullptr;
}

// Keeps the pointer so that a note needs no cast. externalDataLinked() has to call this again, as
// a newly linked table has its own address and needs the MIDI text as well.
void VelocityModulator::updateTable()
{
    table = voiceStartModulatorsFirstTable (*this);

    if (table != nullptr)
        table->setXTextConverter (ModulationHelpers::getMidiValueText);
}

void VelocityModulator::externalDataLinked (DataType t, int)
{
    if (t == DataType::Table)
        updateTable();
}

float VelocityModulator::getAttribute (int index) const
{
    switch (index)
    {
    case Inverted:
        return inverted ? 1.0f : 0.0f;
    case UseTable:
        return useTable ? 1.0f : 0.0f;
    case DecibelMode:
        return decibelMode ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// Inverted and UseTable turn on at exactly 1, so 0.9 counts as off, while DecibelMode turns on
// from 0.5. NaN fails each of these comparisons and switches off.
void VelocityModulator::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Inverted:
        inverted = value == 1.0f;
        break;
    case UseTable:
        useTable = value == 1.0f;
        break;
    case DecibelMode:
        decibelMode = value >= 0.5f;
        break;
    default:
        break;
    }
}

// The order matters: the inversion acts on the velocity, the table then reshapes the inverted
// value, and the decibel step comes last on whatever the table gave. Velocity 127 inverted is 0,
// so the table is read at its start.
float VelocityModulator::calculateVoiceStartValue (const VezuEvent& e)
{
    float v = (float) e.getVelocity() / 127.0f;

    if (inverted)
        v = 1.0f - v;

    if (useTable)
        v = voiceStartModulatorsLookUp (table, (double) v);

    if (!decibelMode)
        return v;

    // Maps 0 to 1 onto -100 to 0 dB and then to a gain: 0.8 is -20 dB and gives 0.1, 1 gives 1. At
    // -100 dB and below the result is exactly 0 instead of a tiny rest.
    const float d = v * 100.0f - 100.0f;
    return d > -100.0f ? std::pow (10.0f, d * 0.05f) : 0.0f;
}

juce::ValueTree VelocityModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    v.setProperty (voiceStartModulatorsUseTableId, useTable ? 1.0 : 0.0, nullptr);
    v.setProperty (voiceStartModulatorsInvertedId, inverted ? 1.0 : 0.0, nullptr);
    v.setProperty (decibelModeId, decibelMode ? 1.0 : 0.0, nullptr);

    // The points are stored only while the table is in use; a curve drawn with the switch off is
    // not part of the tree.
    if (useTable && table != nullptr)
        v.setProperty (velocityTableId, table->toBase64String(), nullptr);

    return v;
}

void VelocityModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);
    // UseTable has to be restored before the test at the end, which decides by it whether the
    // table text is read.
    applyAttribute (UseTable, (float) (double) v.getProperty (voiceStartModulatorsUseTableId, 0.0));
    applyAttribute (Inverted, (float) (double) v.getProperty (voiceStartModulatorsInvertedId, 0.0));
    applyAttribute (DecibelMode, (float) (double) v.getProperty (decibelModeId, 0.0));

    if (useTable && table != nullptr)
        table->fromBase64String (v.getProperty (velocityTableId, juce::String()).toString());
}

//==============================================================================
KeyModulator::KeyModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode), LookupTableProcessor (mc, 1)
{
    updateNumAttributes();

    if (auto* t = voiceStartModulatorsFirstTable (*this))
        t->setXTextConverter (ModulationHelpers::getNoteNameText);
}

KeyModulator::~KeyModulator() = default;

// Note 60 gives 60 / 127, about 0.47, as x. The table is fetched anew for each note, so there is
// no kept pointer to renew when another table is linked.
float KeyModulator::calculateVoiceStartValue (const VezuEvent& e)
{
    return voiceStartModulatorsLookUp (voiceStartModulatorsFirstTable (*this), (double) e.getNoteNumber() / 127.0);
}

juce::ValueTree KeyModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    v.setProperty (midiTableId, voiceStartModulatorsTableText (const_cast<KeyModulator&> (*this)), nullptr);
    return v;
}

void KeyModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);
    voiceStartModulatorsRestoreTable (*this, v, midiTableId);
}

//==============================================================================
RandomModulator::RandomModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode), LookupTableProcessor (mc, 1),
      randomGenerator (juce::Time::currentTimeMillis())
{
    parameterNames.add (voiceStartModulatorsUseTableId);
    updateNumAttributes();
}

RandomModulator::~RandomModulator() = default;

float RandomModulator::getAttribute (int index) const
{
    if (index == UseTable)
        return useTable ? 1.0f : 0.0f;

    return -1.0f;
}

void RandomModulator::applyAttribute (int index, float value)
{
    // NaN compares unequal to 0: it switches the table on.
    if (index == UseTable)
        useTable = value != 0.0f;
}

// One number is drawn for each note, with or without the table. With the table the draw is the x
// position, so the curve shapes how often each value occurs: a flat curve at 0.5 gives 0.5 for all
// notes. The generator is seeded from the clock, so instances built in the same millisecond start
// from the same seed.
float RandomModulator::calculateVoiceStartValue (const VezuEvent&)
{
    const float r = randomGenerator.nextFloat();
    return useTable ? voiceStartModulatorsLookUp (voiceStartModulatorsFirstTable (*this), (double) r) : r;
}

juce::ValueTree RandomModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    v.setProperty (voiceStartModulatorsUseTableId, useTable ? 1.0 : 0.0, nullptr);
    v.setProperty (randomTableId, voiceStartModulatorsTableText (const_cast<RandomModulator&> (*this)), nullptr);
    return v;
}

void RandomModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);
    applyAttribute (UseTable, (float) (double) v.getProperty (voiceStartModulatorsUseTableId, 0.0));
    voiceStartModulatorsRestoreTable (*this, v, randomTableId);
}

//==============================================================================
ArrayModulator::ArrayModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode), SliderPackProcessor (mc, 1)
{
    updateNumAttributes (numSliders);
    updateSliderPack();

    // Only the pack present at construction is filled with 1; a pack linked later goes through
    // updateSliderPack() alone, which sets no values itself.
    if (sliderPack != nullptr)
        for (int i = 0; i < numSliders; ++i)
            sliderPack->setValue (i, 1.0f, juce::dontSendNotification);
}

ArrayModulator::~ArrayModulator()
{
    sliderPack = nullptr;
}

// Looks the pack up again and gives it numSliders sliders from 0 to 1 in steps of 0.001. A linked
// pack is adjusted in the same way, so other users of that pack see the change.
void ArrayModulator::updateSliderPack()
{
    sliderPack = getNumDataObjects (DataType::SliderPack) > 0 ? getSliderPackUnchecked (0) : nullptr;

    if (sliderPack == nullptr)
        return;

    sliderPack->setNumSliders (numSliders);
    sliderPack->setRange (0.0, 1.0, 0.001);
}

void ArrayModulator::externalDataLinked (DataType t, int)
{
    if (t == DataType::SliderPack)
        updateSliderPack();
}

float ArrayModulator::getAttribute (int index) const
{
    return sliderPack != nullptr ? sliderPack->getValue (index) : 0.0f;
}

void ArrayModulator::applyAttribute (int index, float value)
{
    if (sliderPack != nullptr)
        sliderPack->setValue (index, value, juce::sendNotificationAsync);
}

float ArrayModulator::calculateVoiceStartValue (const VezuEvent& e)
{
    if (sliderPack == nullptr)
        return 1.0f;

    const int n = e.getNoteNumber();

    // Editors show which slider the note read.
    sliderPack->setHighlightedIndex (n);

    // Never waits for the pack: while an editor holds it, the values copied last time are read.
    const int numRead = sliderPack->getValuesWithoutWaiting (lastValues.data(), numSliders);

    // A negative count means nothing was copied; numLastValues then has to stay with the older
    // contents of lastValues. If the last copy brought 64 values, note 60 reads lastValues[60] and
    // note 70 gets the default.
    if (numRead >= 0)
        numLastValues = numRead;

    // A linked pack may hold fewer sliders than there are notes.
    if (!juce::isPositiveAndBelow (n, numLastValues))
        return sliderPack->getDefaultValue();

    return lastValues[(size_t) n];
}

juce::ValueTree ArrayModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    v.setProperty (sliderPackId, sliderPack != nullptr ? sliderPack->toBase64String() : juce::String(), nullptr);
    return v;
}

void ArrayModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);

    if (sliderPack != nullptr)
        sliderPack->fromBase64String (v.getProperty (sliderPackId, juce::String()).toString());
}

//==============================================================================
EventDataModulator::EventDataModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode), storage (EventDataStorage::getOrCreate (mc))
{
    parameterNames.add (slotIndexId);
    parameterNames.add (voiceStartModulatorsDefaultValueId);
    updateNumAttributes();
}

float EventDataModulator::getAttribute (int index) const
{
    switch (index)
    {
    case SlotIndex:
        return (float) slotIndex;
    case DefaultValue:
        return defaultValue;
    default:
        return 0.0f;
    }
}

void EventDataModulator::applyAttribute (int index, float value)
{
    // Comes before the conversions because a NaN would pass through jlimit() unchanged and has no
    // valid integer value. It becomes 0 here: slot 0, or a default of 0.
    value = makeSafe (value);

    switch (index)
    {
    case SlotIndex:
        // -1 wraps to 255 and ends up at 16, which addresses the same slot as 0.
        slotIndex = juce::jmin<juce::uint8> (modulators::truncateToByte (value), 16);
        break;
    case DefaultValue:
        defaultValue = juce::jlimit (0.0f, 1.0f, value);
        break;
    default:
        break;
    }
}

float EventDataModulator::calculateVoiceStartValue (const VezuEvent& e)
{
    if (storage == nullptr || e.getEventId() == 0)
        return defaultValue;

    double value = 0.0;

    // slotIndex lies from 0 to 16, and the remainder folds 16 onto slot 0 so the lookup stays
    // within 16 slots. When the storage reports no value, the result is the default rather than 0.
    if (!storage->getEventData (e.getEventId(), slotIndex % 16, value))
        return defaultValue;

    return juce::jlimit (0.0f, 1.0f, (float) value);
}

juce::ValueTree EventDataModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    v.setProperty (slotIndexId, (double) slotIndex, nullptr);
    v.setProperty (voiceStartModulatorsDefaultValueId, (double) defaultValue, nullptr);
    return v;
}

void EventDataModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);
    // Missing properties give slot 0 and a default value of 0; values that are present are limited
    // by applyAttribute().
    applyAttribute (SlotIndex, (float) (double) v.getProperty (slotIndexId, 0.0));
    applyAttribute (DefaultValue, (float) (double) v.getProperty (voiceStartModulatorsDefaultValueId, 0.0));
}

} // namespace vezu
