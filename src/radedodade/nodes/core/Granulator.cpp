/*
 * Plays short windows of a sample, the grains, while notes are held, and adds them to a stereo
 * signal. Note and pedal events maintain the list of held notes; for each frame processStereo may
 * start a grain through scheduleGrain and then sums the running ones. Grains point into the audio
 * data, so a block or frame is rendered under the data's read lock when there is a data object,
 * and setExternalData clears them. Pitch, size and density all go through updateGrainTiming, which
 * derives the length, spacing and level of the grains.
 */
#include "radedodade/nodes/core/Granulator.h"

#include "radedodade/core/OpaqueNode.h"

#include <cmath>

namespace radedodade::core
{

namespace
{
// A failed try still permits reading if the lock is disabled, or if this thread holds the write
// access itself, so that no other thread can be changing the data.
bool mayRead (const vezu::SimpleReadWriteLock::ScopedTryReadLock& sl, const vezu::SimpleReadWriteLock& lock) noexcept
{
    return sl.holdsLock() || !lock.isEnabled() || lock.writeAccessIsLockedByCurrentThread();
}

float readClamped (const diza::StereoSample::ChannelView& v, double position) noexcept
{
    const int last = juce::jmax (v.size, 1) - 1;

    if (v.data == nullptr || v.size <= 0)
        return 0.0f;

    // Position 2.25 reads a quarter of the way from sample 2 to sample 3. Both indexes are
    // clamped, so at the end the last sample stands in for its missing neighbour.
    const int i = (int) position;
    const float a = v.data[juce::jlimit (0, last, i)];
    const float b = v.data[juce::jlimit (0, last, i + 1)];
    return a + (b - a) * (float) (position - (double) i);
}
} // namespace

juce::Identifier granulator::getNodeTypeId()
{
    static const juce::Identifier id ("granulator");
    return id;
}

double granulator::draw() noexcept
{
    // The unsigned cast maps the whole int range to 0 up to, but not including, 1.
    return (double) (juce::uint32) juce::Random::getSystemRandom().nextInt() / 4294967296.0;
}

float granulator::drawFloat() noexcept
{
    // A double just below 1 can round up to 1.0f, so the cap keeps the result below 1.
    return juce::jmin ((float) draw(), 0.9999999f);
}

bool granulator::Grain::tick (float& sumLeft, float& sumRight) noexcept
{
    // The squared envelope gives a soft start: halfway through the fade the amplitude is 0.25.
    const float amplitude = envelope * envelope * gain;
    sumLeft += readClamped (left, position) * amplitude * gainLeft;
    sumRight += readClamped (right, position) * amplitude * gainRight;

    position += increment;

    // A grain that does not move on (a "Pitch" of 0 or below) would never end.
    if (!(increment > 0.0) || !(position < (double) left.size))
    {
        // The negated comparisons also end a grain whose increment or position is NaN.
        state = Idle;
        return false;
    }

    const int k = (int) position;
    const int n = left.size;
    // The sum counts the borders already passed. With 1000 samples and a fade of 250, index 100
    // gives 0, 500 gives 1 and 800 gives 2, so the state constants must keep this order.
    state = (k >= n - fadeLength ? 1 : 0) + (k >= n ? 1 : 0) + (k >= fadeLength ? 1 : 0);

    // The fade is measured in source samples, so its step is scaled by the increment: at double
    // speed it takes half as many output samples.
    if (state == FadeIn)
        envelope += fadeIncrement * (float) increment;
    else if (state == FadeOut)
        envelope -= fadeIncrement * (float) increment;
    else if (state == Sustain)
        envelope = 1.0f;

    return state != Idle;
}

void granulator::updateGrainTiming() noexcept
{
    grainLength = (double) grainSizeMs * 0.001 * sampleRate;

    const double raw = grainLength * (1.0 - density) / pitch;
    // The conversion to int stays in range: a negative or NaN product becomes 0, and a huge or
    // infinite one 2000000000.
    const int product = raw >= 0.0 && raw < 2.0e9 ? (int) raw : (raw >= 2.0e9 ? 2000000000 : 0);
    // 80 ms at 44100 Hz are 3528 samples; at density 0 and pitch 1 the spacing is 1764, so grains
    // overlap by half. Density 0.9 would give 176 and is raised to 400.
    grainSpacing = product / 2;

    if (grainSpacing <= 400)
        grainSpacing = 400;

    // Closer grains add up to more level and are turned down: a spacing of half the grain length
    // gives 0.5 to the power 0.3, about 0.81.
    gainCompensation = grainLength > 0.0 ? std::pow ((float) grainSpacing / (float) grainLength, 0.3f) : 1.0f;
}

void granulator::prepare (PrepareSpecs specs) noexcept
{
    // The rate is a divisor in scheduleGrain, so a rate of 0 or below keeps the earlier one.
    if (specs.sampleRate > 0.0)
        sampleRate = specs.sampleRate;

    updateGrainTiming();
}

void granulator::reset() noexcept
{
    numHeldNotes = 0;
    heldNotes.fill ({});
}

void granulator::setExternalData (const diza::ExternalData& d, int)
{
    sampleData = d;

    if (d.sampleRate != 0.0)
        dataSampleRate = d.sampleRate;

    // The grains' windows showed the data that goes.
    for (auto& g : grains)
        g = Grain();

    heldNotes.fill ({});
    numHeldNotes = 0;
    updateGrainTiming();
}

void granulator::noteOff (const vezu::VezuEvent& e) noexcept
{
    for (int i = 0; i < NumHeldNotes; ++i)
    {
        if (heldNotes[(size_t) i].isEmpty() || heldNotes[(size_t) i].getEventId() != e.getEventId())
            continue;

        // While the pedal is down the note stays held, and its note-off is stored once, to be
        // replayed when the pedal comes up.
        if (sustainPedal)
        {
            bool known = false;

            for (int k = 0; k < numSustainedNoteOffs; ++k)
                known = known || sustainedNoteOffs[(size_t) k] == e;

            if (!known)
            {
                sustainedNoteOffs[(size_t) numSustainedNoteOffs] = e;
                // Stopping at NumHeldNotes - 1 keeps the write index inside the array; once there,
                // further entries overwrite that last slot.
                numSustainedNoteOffs = juce::jmin (numSustainedNoteOffs + 1, NumHeldNotes - 1);
            }
        }
        else
        {
            numHeldNotes = juce::jmax (numHeldNotes - 1, 0);
            // The last held note fills the gap, so the list stays packed at the front, where
            // scheduleGrain picks from it.
            heldNotes[(size_t) i] = heldNotes[(size_t) numHeldNotes];
            heldNotes[(size_t) numHeldNotes] = {};
        }
    }
}

void granulator::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (e.isController() && e.getControllerNumber() == 64)
    {
        sustainPedal = e.getValue() > 64;

        if (!sustainPedal)
        {
            // The pedal is already marked as up, so noteOff now removes the notes instead of
            // storing their note-offs again.
            for (int i = 0; i < numSustainedNoteOffs; ++i)
                noteOff (sustainedNoteOffs[(size_t) i]);

            sustainedNoteOffs.fill ({});
            numSustainedNoteOffs = 0;
        }
    }
    else if (e.isAllNotesOff())
    {
        // A count of 0 stops new grains; those already sounding play to their end.
        numHeldNotes = 0;
        sustainedNoteOffs.fill ({});
        numSustainedNoteOffs = 0;
    }
    else if (e.isNoteOn())
    {
        heldNotes[(size_t) numHeldNotes] = e;
        numHeldNotes = juce::jmin (numHeldNotes + 1, NumHeldNotes - 1);
    }
    else if (e.isNoteOff())
    {
        noteOff (e);
    }
}

void granulator::scheduleGrain() noexcept
{
    // Both counters move back together long before they could overflow.
    if (sampleCounter > 1000000000)
    {
        sampleCounter -= 500000000;
        nextGrainTime -= 500000000;
    }

    if (++sampleCounter - nextGrainTime <= grainSpacing)
        return;

    // The wait for the next grain counts from this time, which is moved by up to 15 percent of the
    // spacing either way. A spacing of 1000 gives waits of about 850 to 1150 samples, so the
    // grains do not fall into a steady beat.
    nextGrainTime = (int) ((draw() - 0.5) * (double) grainSpacing * 0.3 + (double) sampleCounter);

    // Source samples per output sample: a 48000 Hz file at 96000 Hz output and pitch 1 advances by
    // 0.5.
    double increment = dataSampleRate * pitch / sampleRate;
    diza::StereoSample s;

    if (numHeldNotes > 0)
    {
        const auto& note = heldNotes[(size_t) (std::abs (randomNoteIndex) % numHeldNotes)];

        if (sampleData.getSampleForEvent (s, note))
        {
            // Without isXYZ the root is note 64, so note 76 doubles the increment and note 52
            // halves it.
            const double root = sampleData.isXYZ != 0 ? s.rootNote : 64.0;
            increment *= std::pow (2.0, (s.noteNumber - root) / 12.0);
        }

        // Drawn for the next grain; the modulo above folds it into the notes held by then.
        randomNoteIndex = (int) (drawFloat() * 190.0f);
    }

    const int n = s.left.size;
    const int length = (int) grainLength;

    // Every window lies inside the audio: a file shorter than one grain starts none.
    if (n == 0 || length <= 0 || length > n || !(increment > 0.0) || !std::isfinite (increment))
        return;

    // With 100000 samples, a grain of 4000 and position 0.5 the base is 46000, and spread 0.5 adds
    // up to 2000.
    int start =
        (int) (draw() * (double) spread * grainLength + (double) (int) (((double) n - 2.0 * grainLength) * position));
    start = (start / 4) * 4;
    // In a file shorter than two grains the base can be negative. The limit comes after the
    // rounding, so the window is sure to stay inside the audio.
    start = juce::jlimit (0, n - length, start);

    // The first idle slot takes the grain; if all are busy, it is dropped.
    for (auto& g : grains)
    {
        if (g.state != Grain::Idle)
            continue;

        g.position = 0.0;
        g.envelope = 0.0f;
        g.state = Grain::FadeIn;
        g.left = { s.left.data + start, length };
        // A missing or too short right channel is replaced by the left one.
        g.right = { (s.right.data != nullptr && s.right.size >= start + length ? s.right.data : s.left.data) + start,
                    length };

        // A quarter of the grain fades in and a quarter fades out; 4000 samples give a fade of
        // 1000 and a step of 0.001.
        const int fade = length / 4;

        if (fade != g.fadeLength)
        {
            g.fadeLength = fade;
            g.fadeIncrement = fade > 0 ? 1.0f / (float) fade : 1.0f;
        }

        g.increment = increment;
        g.gain = 1.0f;

        // One draw moves both sides in opposite directions: d = 0.25 at spread 1 gives 1.5 left
        // and 0.5 right.
        const float d = drawFloat() - 0.5f;
        g.gainLeft = 1.0f + d * 2.0f * spread;
        g.gainRight = 1.0f - d * 2.0f * spread;
        // Detune is in octaves: at 1 the factor lies between 0.5 and 2.
        g.increment *= std::pow (2.0, (2.0 * draw() - 1.0) * detune);
        return;
    }
}

void granulator::processStereo (float& left, float& right) noexcept
{
    // Just the start of grains depends on held notes; running grains are summed below even after
    // the last release.
    if (numHeldNotes != 0)
        scheduleGrain();

    float sumLeft = 0.0f, sumRight = 0.0f;

    for (auto& g : grains)
        if (g.state != Grain::Idle)
            g.tick (sumLeft, sumRight);

    left += gainCompensation * sumLeft;
    right += gainCompensation * sumRight;
}

void granulator::process (ProcessDataDyn& data) noexcept
{
    const bool connected = sampleData.dataType != diza::ExternalData::DataType::numDataTypes &&
                           sampleData.numSamples != 0 && sampleData.numChannels != 0 && sampleData.data != nullptr;

    if (!connected || data.numChannels != 2)
        return;

    if (sampleData.obj != nullptr)
    {
        auto& lock = sampleData.obj->getDataLock();
        const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

        if (!mayRead (sl, lock))
            return;

        for (int i = 0; i < data.numSamples; ++i)
            processStereo (data.channels[0][i], data.channels[1][i]);
    }
    else
    {
        for (int i = 0; i < data.numSamples; ++i)
            processStereo (data.channels[0][i], data.channels[1][i]);
    }
}

void granulator::processFrame (StereoFrame& frame) noexcept
{
    // Under the lock as a block is: the grains point into the audio data, which a new file
    // replaces (and frees) under the write lock.
    if (sampleData.obj != nullptr)
    {
        auto& lock = sampleData.obj->getDataLock();
        const vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

        if (mayRead (sl, lock))
            processStereo (frame[0], frame[1]);
    }
    else
        processStereo (frame[0], frame[1]);
}

int granulator::getNumActiveGrains() const noexcept
{
    int n = 0;

    for (const auto& g : grains)
        n += g.state != Grain::Idle ? 1 : 0;

    return n;
}

void granulator::setPosition (double v) noexcept
{
    position = juce::jlimit (0.0, 1.0, v);

    if (sampleData.isXYZ == 0 && sampleData.obj != nullptr)
        sampleData.obj->setDisplayPosition ((float) ((double) sampleData.numSamples * position - grainLength));
}

void granulator::setPitch (double v) noexcept
{
    pitch = v;
    const float gainFactor = (float) std::pow (v, 0.3);

    for (auto& g : grains)
    {
        g.gain *= gainFactor;
        g.increment = v;
    }

    updateGrainTiming();
}

void granulator::setGrainSize (double ms) noexcept
{
    grainSizeMs = (int) juce::jlimit (20.0, 800.0, ms);
    updateGrainTiming();
}

void granulator::setDensity (double v) noexcept
{
    // Kept below 1 so that the factor 1 - density in updateGrainTiming does not reach 0.
    density = juce::jlimit (0.0, 0.99, v);
    updateGrainTiming();
}

void granulator::createParameters (ParameterDataList& list)
{
    ParameterRange pitchRange (0.5, 2.0);
    // With 1.0 at the centre, the octave down and the octave up each get half of the control's
    // travel.
    pitchRange.setSkewForCentre (1.0);

    list.add (createParameterData<&granulator::setPosition> (*this, 0, "Position", ParameterRange (0.0, 1.0), 0.0));
    list.add (createParameterData<&granulator::setPitch> (*this, 1, "Pitch", pitchRange, 1.0));
    list.add (
        createParameterData<&granulator::setGrainSize> (*this, 2, "GrainSize", ParameterRange (20.0, 800.0), 80.0));
    list.add (createParameterData<&granulator::setDensity> (*this, 3, "Density", ParameterRange (0.0, 1.0), 0.0));
    list.add (createParameterData<&granulator::setSpread> (*this, 4, "Spread", ParameterRange (0.0, 1.0), 0.0));
    list.add (createParameterData<&granulator::setDetune> (*this, 5, "Detune", ParameterRange (0.0, 1.0), 0.0));
}

} // namespace radedodade::core
