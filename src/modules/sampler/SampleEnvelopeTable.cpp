/*
 * Builds, edits and reads the curves that shape a sound's gain, pitch and low-pass cutoff along
 * its length. An edit of a curve is written back to the sample's property as text and, after a
 * short pause, rebuildLookup turns the curve into one ready value per 32 samples. getValueAtSample
 * reads those values by position. A read-write lock joins the two sides: a rebuild takes it for
 * writing, a reader merely tries it and falls back to a neutral value.
 */
#include "modules/sampler/ModulatorSamplerSound.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SampleMap.h"

#include <cmath>

namespace vezu
{

using EnvelopeTable = ModulatorSamplerSound::EnvelopeTable;

void ModulatorSamplerSound::updateEnvelope (EnvelopeKind k, const juce::String& text)
{
    auto& e = envelopes[(size_t) k];

    // A table property that was never set reads as the integer 0: no table.
    const bool removing = text.isEmpty() || text == "0";

    // Goes on just when the slot changes between empty and filled. Text for a slot that already
    // holds a table returns here, so that table keeps its own content.
    if (removing == (e == nullptr))
        return;

    // The voices read the slot every block while the render holds the audio lock: the table is
    // built before and deleted after the swap, so the audio thread never waits for either.
    std::unique_ptr<EnvelopeTable> other;

    if (!removing)
        other = std::make_unique<EnvelopeTable> (*this, k, text);

    {
        LockHelper audioLock (mainController, LockHelpers::Type::AudioLock);

        // Nothing was swapped yet: the slot keeps what it had, and a table built above is dropped
        // with its pointer.
        if (audioLock.mustStop())
            return;

        e.swap (other);
    }

    // After the swap this pointer holds the old table, which is deleted on return, outside the
    // audio lock.
    if (removing)
    {
        if (other->writingBack)
        {
            // Removed from within its own edit: gone with the message, whether it runs or is
            // dropped; no rebuild may follow.
            other->detached = true;
            other->stopTimer();
            // The table's own onComplexDataEvent is still on the call stack and reads its members
            // afterwards, so ownership moves into a message. A shared pointer is used because the
            // callback must be copyable.
            std::shared_ptr<EnvelopeTable> leaving (other.release());
            juce::MessageManager::callAsync ([leaving] {});
        }

        return;
    }

    // From now on the voices filter this sound.
    if (k == LowPass)
        if (auto* m = map.get(); m != nullptr && m->getSampler()->getEnvelopeFilter() == nullptr)
            m->getSampler()->createEnvelopeFilter();
}

EnvelopeTable::EnvelopeTable (ModulatorSamplerSound& s, EnvelopeKind k, const juce::String& tableText)
    : table (new SampleLookupTable()), kind (k), sound (s)
{
    table->setUndoManager (s.getMainController() != nullptr ? hostOf (s.getMainController())->getControlUndoManager()
                                                            : nullptr);
    table->getUpdater().addEventListener (this);

    if (auto* mc = s.getMainController())
        table->setGlobalUIUpdater (hostOf (mc)->getGlobalUIUpdater());

    // Empty or unreadable text gives the default curve.
    if (tableText.isEmpty() || !table->fromBase64String (tableText))
        table->reset();

    switch (kind)
    {
    case Gain:
        table->setYTextConverter (&EnvelopeTable::getGainText);
        // A height of 0.5 is neutral for gain and pitch: convert turns it into a factor of 1. For
        // the low-pass table that height is 1.0, which gives 20000 Hz.
        table->setStartAndEndValues (0.5f, 0.5f);
        break;
    case Pitch:
        table->setYTextConverter (&EnvelopeTable::getPitchText);
        table->setStartAndEndValues (0.5f, 0.5f);
        break;
    case LowPass:
    case numEnvelopeKinds:
        table->setYTextConverter (&EnvelopeTable::getFrequencyText);
        table->setStartAndEndValues (1.0f, 1.0f);
        break;
    }

    table->refreshLookup();
    // The listener was registered before the curve was loaded, so a rebuild may be scheduled by
    // now; the next call does that work at once.
    stopTimer();
    rebuildLookup();
}

EnvelopeTable::~EnvelopeTable()
{
    stopTimer();

    {
        // Waits for a reader that is still inside getValueAtSample.
        const SimpleReadWriteLock::ScopedWriteLock sl (lock);
        table->getUpdater().removeEventListener (this);
    }

    values.free();
    table = nullptr;
    masterReference.clear();
}

void EnvelopeTable::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t == ComplexDataUIUpdaterBase::EventType::DisplayPosition)
        return;

    static const juce::Identifier ids[] = { SampleIds::GainTable, SampleIds::PitchTable, SampleIds::LowPassTable };
    // Lets updateEnvelope see that a removal comes from inside this call, when the table must not
    // be deleted at once.
    writingBack = true;
    sound.setSampleProperty (ids[juce::jlimit (0, 2, (int) kind)], table->toBase64String(), true);
    writingBack = false;

    // A further event restarts the 200 ms, so a drag with many events ends in one rebuild.
    if (!detached)
        startTimer (200);
}

void EnvelopeTable::timerCallback()
{
    rebuildLookup();
    stopTimer();
}

float EnvelopeTable::convert (float v) const noexcept
{
    switch (kind)
    {
    case Gain:
        return 2.0f * v;
    case Pitch:
        return std::pow (2.0f, (2.0f * v - 1.0f) / 12.0f);
    case LowPass:
    case numEnvelopeKinds:
        break;
    }

    // At a height of 1 the logarithm is minus infinity and its exponential 0, which gives exactly
    // 20000 Hz.
    return 20000.0f * (1.0f - std::exp (0.2f * std::log (1.0f - v)));
}

float EnvelopeTable::getNeutralValue (EnvelopeKind k) noexcept
{
    return k == LowPass ? 20000.0f : 1.0f;
}

void EnvelopeTable::rebuildLookup()
{
    // One value per 32 samples plus a closing one: 44100 samples give 1378 + 1 = 1379 values.
    const int number = sound.getFileLength() / 32 + 1;

    const int end = sound.getPropertyValueWithDefault (SampleIds::SampleEnd);
    const int start = juce::jmin (sound.getPropertyValueWithDefault (SampleIds::SampleStart), end);

    // The offsets change with the values: a voice reading them holds the read lock.
    const SimpleReadWriteLock::ScopedWriteLock sl (lock);
    startOffset = start;
    endOffset = end;

    if (number <= 0)
        return;

    values.realloc ((size_t) number);
    numValues = number;

    if (number > 1)
        table->fillExternalLookupTable (values.get(), number - 1);

    // The curve fills all values but the last, which repeats its neighbour so that positions at
    // the very end of the file have an entry.
    values[number - 1] = number > 1 ? values[number - 2] : 0.0f;

    for (int i = 0; i < number; ++i)
        values[i] = convert (values[i]);
}

float EnvelopeTable::getValueAtSample (double x) const
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // Rebuilt on another thread: the kind's neutral value, not 1.0, which for the low-pass
    // table would be a 1 Hz cutoff, a dropout for the block.
    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return getNeutralValue (kind);

    if (numValues <= 0)
        return getNeutralValue (kind);

    double position = x + startOffset;

    if (const auto* s = sound.getReferenceToSound (0))
    {
        const int loopStart = s->getLoopStart();
        const double length = s->getLoopLength();

        if (s->isLoopEnabled() && length > 0.0 && x > loopStart - startOffset)
        {
            double d = x - loopStart;

            if (d < 0.0)
                d = length - std::fmod (-d, length);

            position = loopStart + std::fmod (d, length);
        }
    }

    // Takes the nearest value without interpolation; 0.03125 is 1/32, the spacing rebuildLookup
    // uses, and both must change together. Position 100 gives 3.125 and so entry 3. Positions
    // outside the file hold the first or last value.
    const int index = juce::jlimit (0, numValues - 1, (int) std::nearbyint (position * 0.03125));
    return values[index];
}

// Shows the factor from convert in decibels, with a floor of -100 for silence: 0.5 reads 0.0dB and
// 1.0 reads 6.0dB.
juce::String EnvelopeTable::getGainText (float v)
{
    const float g = 2.0f * v;
    float d = -100.0f;

    if (g > 0.0f)
        d = juce::jmax (-100.0f, 20.0f * std::log10 (g));

    return juce::String (d, 1) + "dB";
}

juce::String EnvelopeTable::getPitchText (float v)
{
    return juce::String (juce::roundToInt ((2.0f * v - 1.0f) * 100.0f)) + " ct";
}

juce::String EnvelopeTable::getFrequencyText (float v)
{
    const float f = 20000.0f * (1.0f - std::pow (1.0f - v, 0.2f));

    if (f > 1000.0f)
        return juce::String (f / 1000.0f, 1) + " kHz";

    return juce::String (juce::roundToInt (f)) + " Hz";
}

} // namespace vezu
