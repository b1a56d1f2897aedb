/*
 * Turns signals from a pushed table into modulation values, one per block or frame, or a whole
 * rendered buffer. A pushed table waits behind the spin lock until takeOverTable or prepare copies
 * it into the working table, decides anew whether it can be read, and fetches the voices' signals
 * again. The block and frame paths then read a raw value, keep it as the voice's lastValue and
 * combine it with the two ramps. They leave their result in modValue with modChanged set, which
 * handleModulation hands out once. Nothing is rendered before prepare has supplied specs whose
 * sample rate equals the table's.
 */
#include "radedodade/nodes/core/ModBase.h"

#include "radedodade/core/NetworkError.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>

namespace radedodade
{

namespace modulation
{

namespace
{
void jumpToTarget (SmoothedFloat& r) noexcept
{
    r.jump();
}

// Rounds before limiting, so 16.7 becomes 17 and then 16, while anything below -1 ends at -1. The
// cast comes before the limit, so v itself has to fit an int.
int roundIndex (double v) noexcept
{
    return juce::jlimit (-1, 16, (int) std::nearbyint (v));
}
} // namespace

template <int NV, class Indexer, int Type, class Config>
mod_base<NV, Indexer, Type, Config>::mod_base (const juce::Identifier& nodeId) : polyphonic_base (nodeId)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::IsProcessingVezuEvent);
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::IsFixRuntimeTarget);
}

template <int NV, class Indexer, int Type, class Config> mod_base<NV, Indexer, Type, Config>::~mod_base()
{
    // The members are destroyed before the base classes, so the connection has to end here, while
    // the lock and the waiting table still exist for a last onValue.
    this->disconnectFromSource();
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::onValue (const SignalSource& newTable)
{
    // The pushing thread may wait here. A second push before the audio thread has taken over the
    // first replaces it, so just the newest table arrives.
    const juce::SpinLock::ScopedLockType sl (incomingLock);
    incoming = newTable;
    hasIncoming.store (true, std::memory_order_release);
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::takeOverTable() noexcept
{
    // The flag is tested without the lock, which keeps the usual call, with nothing pushed, down
    // to one atomic load.
    if (!hasIncoming.load (std::memory_order_acquire))
        return;

    const juce::SpinLock::ScopedTryLockType sl (incomingLock);

    // When a push is under way the flag stays set: the old table serves this call and the next one
    // tries again.
    if (!sl.isLocked())
        return;

    table = incoming;
    // Cleared while the lock is held. A push waiting for the lock sets the flag again afterwards,
    // so its table is not lost.
    hasIncoming.store (false, std::memory_order_relaxed);
    updateProcessingMode();

    // The voices' signals point into the old table's objects: fetch them again.
    resetVoiceStates (-1);
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::updateProcessingMode() noexcept
{
    // NotReady remains when the specs are incomplete or the table has no sample rate. With both
    // known, the rates must be exactly equal: a 44100 table in a 48000 network gives
    // SampleRateMismatch and ready stays false. Here that is only recorded; prepare is what turns
    // it into an error.
    status = NotReady;
    ready = false;

    if (specs.numChannels > 0 && specs.sampleRate > 0.0 && specs.blockSize > 0 && table.sampleRate > 0.0)
    {
        if (table.sampleRate == specs.sampleRate)
        {
            status = Ready;
            ready = true;
        }
        else
            status = SampleRateMismatch;
    }
}

template <int NV, class Indexer, int Type, class Config>
bool mod_base<NV, Indexer, Type, Config>::isPolyphonicFetch() const noexcept
{
    // With one voice there is no per-voice fetch to ask about, so the poly handler is not
    // consulted. Otherwise the answer goes to the table's getSignal and decides whether a note-on
    // sets the read position.
    if constexpr (NV == 1)
        return false;
    else
        return voices.getPolyHandler() != nullptr && voices.getPolyHandler()->isEnabled();
}

template <int NV, class Indexer, int Type, class Config>
bool mod_base<NV, Indexer, Type, Config>::isFirstVoice() const noexcept
{
    // Used to let a single voice feed the display. Zero and negative voice indices both count as
    // the first.
    if constexpr (NV == 1)
        return true;
    else
        return voices.getVoiceIndex() <= 0;
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::prepare (PrepareSpecs newSpecs)
{
    {
        // Waits for the lock instead of only trying it, so that the rate check below judges the
        // newest table. The inner scope releases the lock before anything can throw.
        const juce::SpinLock::ScopedLockType sl (incomingLock);

        if (hasIncoming.load (std::memory_order_relaxed))
        {
            table = incoming;
            hasIncoming.store (false, std::memory_order_relaxed);
        }
    }

    specs = newSpecs;
    updateProcessingMode();

    // Throwing here skips the ramps, voices and display, while specs, status and ready already
    // describe the new state.
    if (status == SampleRateMismatch)
        Error::throwError (Error::SampleRateMismatch, (int) table.sampleRate, (int) specs.sampleRate);

    voices.prepare (specs.voiceIndex);

    // The ramps step once per block unless the signal is rendered or the configuration asks for
    // the sample rate. At 48000 Hz with blocks of 480 the block rate is 100 steps per second, so a
    // 20 ms glide takes 2 steps; at the sample rate it takes 960.
    const auto rate = (Config::rampsAtSampleRate || processSignal || specs.blockSize <= 0)
                          ? specs.sampleRate
                          : specs.sampleRate / (double) specs.blockSize;

    voices.forEachAddressed (
        [rate] (ModVoiceState& s)
        {
            s.valueRamp.prepare (rate, 20.0);
            s.intensityRamp.prepare (rate, 20.0);
        });

    display.prepare (specs);
    resetVoiceStates (voices.getVoiceIndex());
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::resetVoiceStates (int voiceIndex) noexcept
{
    // No note is at hand here, so an empty event stands in for one when the signals are fetched.
    const vezu::VezuEvent empty;
    const auto poly = isPolyphonicFetch();

    voices.forEachAddressed (voiceIndex,
                             [&] (ModVoiceState& s)
                             {
                                 s.signal = table.getSignal (sourceIndex, empty, poly);
                                 jumpToTarget (s.valueRamp);
                                 jumpToTarget (s.intensityRamp);
                                 // Until a signal value has been read, getCurrentValue combines
                                 // this target instead of a value left from an earlier signal.
                                 s.lastValue = s.valueRamp.getTarget();
                                 s.readIndex = 0;
                             });
}

template <int NV, class Indexer, int Type, class Config> void mod_base<NV, Indexer, Type, Config>::reset() noexcept
{
    takeOverTable();
    resetVoiceStates (voices.getVoiceIndex());
}

template <int NV, class Indexer, int Type, class Config>
float mod_base<NV, Indexer, Type, Config>::readAt (ModVoiceState& s) noexcept
{
    const int count = *s.signal.numValues;

    // The valid count is read through its pointer at each call, so a stored position may lie
    // beyond it. With a count of 64, position 70 wraps to 6, and a negative position becomes 0.
    if (s.readIndex >= count || s.readIndex < 0)
        s.readIndex = juce::jmax (0, s.readIndex) % count;

    return s.signal.data[s.readIndex];
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::advanceRead (ModVoiceState& s, int n) noexcept
{
    const int count = *s.signal.numValues;
    // Keeps the remainder when it wraps: position 60 plus 16 with a count of 64 gives 12.
    // renderSource differs and starts over at 0.
    s.readIndex = (juce::jmax (0, s.readIndex) + n) % count;
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    // Done for each event, before the note-on test, so that a note fetches its signal from the
    // newest table.
    takeOverTable();

    if (!e.isNoteOn())
        return;

    const auto poly = isPolyphonicFetch();
    auto& s = voices.getCurrent();
    s.signal = table.getSignal (sourceIndex, e, poly);

    if constexpr (NV > 1)
    {
        // The time stamp becomes the read position, so a polyphonic note stamped 32 starts with
        // value 32 of the buffer. A monophonic fetch keeps the position it had.
        if (poly)
            s.readIndex = e.getTimeStamp();

        // A new note starts with settled ramps instead of finishing the glide of the voice's
        // previous note.
        jumpToTarget (s.valueRamp);
        jumpToTarget (s.intensityRamp);
    }

    if (s.signal.isValid())
        s.lastValue = s.signal.hasBuffer() ? readAt (s) : s.signal.constant;

    modValue = s.lastValue;
    modChanged = true;
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::renderSource (float* o, int n) noexcept
{
    if (!ready || n <= 0)
        return;

    auto& s = voices.getCurrent();

    // Without a signal the value ramp alone is the output, one step per sample; neither combine
    // nor the intensity ramp takes part.
    if (!s.signal.isValid())
    {
        for (int i = 0; i < n; ++i)
            o[i] = s.valueRamp.valueThenAdvance();
    }
    else
    {
        if (s.signal.hasBuffer())
        {
            // Never past the valid count: a block longer than what is left holds the last
            // value, and the next block starts over at the source's next block.
            const int count = *s.signal.numValues;

            if (s.readIndex >= count || s.readIndex < 0)
                s.readIndex = 0;

            // With n 64, a count of 48 and position 32, 16 values are copied, the other 48 samples
            // repeat the last one, and the position returns to 0.
            const int available = juce::jmin (n, count - s.readIndex);
            juce::FloatVectorOperations::copy (o, s.signal.data + s.readIndex, available);

            if (available < n)
                juce::FloatVectorOperations::fill (o + available, o[available - 1], n - available);

            s.readIndex += available;

            if (s.readIndex == count)
                s.readIndex = 0;

            // Stored before the loops below overwrite o with combined values, because
            // getCurrentValue applies combine itself.
            s.lastValue = o[n - 1];
        }
        else
        {
            s.lastValue = s.signal.constant;
            juce::FloatVectorOperations::fill (o, s.signal.constant, n);
        }

        if (!s.valueRamp.isRamping() && !s.intensityRamp.isRamping())
        {
            // Settled ramps: one pair for the whole block, a loop the compiler can vectorise.
            const auto a = s.valueRamp.getValue();
            const auto b = s.intensityRamp.getValue();
            const auto c = config;

            for (int i = 0; i < n; ++i)
                o[i] = c.combine (o[i], a, b);
        }
        else
        {
            // Both ramps step together even if only one is gliding, so each sample gets the pair
            // that belongs to it.
            for (int i = 0; i < n; ++i)
            {
                const auto a = s.valueRamp.valueThenAdvance();
                const auto b = s.intensityRamp.valueThenAdvance();
                o[i] = config.combine (o[i], a, b);
            }
        }
    }

    modValue = o[0];
    modChanged = true;
}

template <int NV, class Indexer, int Type, class Config>
float mod_base<NV, Indexer, Type, Config>::getCurrentValue() noexcept
{
    auto& s = voices.getCurrent();

    if (!s.signal.isValid())
        return s.valueRamp.getValue();

    // Reads the ramps without advancing them, so repeated calls between two renders give the same
    // result.
    return config.combine (s.lastValue, s.valueRamp.getValue(), s.intensityRamp.getValue());
}

template <int NV, class Indexer, int Type, class Config>
float mod_base<NV, Indexer, Type, Config>::getBlockValue (ModVoiceState& s, int n) noexcept
{
    if (!s.signal.isValid())
        return s.valueRamp.valueThenAdvance();

    float v;

    if (s.signal.hasBuffer())
    {
        v = readAt (s);
        // The position moves by the whole block although one value is used: blocks of 64 read
        // values 0, 64, 128 and so on. The ramps below still step just once.
        advanceRead (s, n);
    }
    else
        v = s.signal.constant;

    s.lastValue = v;
    const auto a = s.valueRamp.valueThenAdvance();
    const auto b = s.intensityRamp.valueThenAdvance();
    return config.combine (v, a, b);
}

template <int NV, class Indexer, int Type, class Config>
float mod_base<NV, Indexer, Type, Config>::getFrameValue() noexcept
{
    if (!ready)
        return 0.0f;

    const auto v = getBlockValue (voices.getCurrent(), 1);
    modValue = v;
    modChanged = true;
    return v;
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::process (ProcessDataDyn& data) noexcept
{
    takeOverTable();

    if (!ready || data.numSamples <= 0)
        return;

    const int n = data.numSamples;
    float first;

    // The rendered signal replaces the first channel; other channels are not touched. Without it,
    // audio passes unchanged and one value stands for the block.
    if (processSignal && data.numChannels > 0)
    {
        renderSource (data.channels[0], n);
        first = data.channels[0][0];
    }
    else
        first = getBlockValue (voices.getCurrent(), n);

    // The second argument grows with the block and is at least 2: 512 samples pass 16, 32 samples
    // pass 2.
    if (isFirstVoice())
        display.updateBuffer ((double) first, juce::jmax (2, n / 32));

    modValue = first;
    modChanged = true;
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::processFrameData (float* frame) noexcept
{
    takeOverTable();

    if (!ready)
        return;

    const auto v = getFrameValue();

    // The counter advances only for the first voice, as the left side is tested first, so the
    // display gets every 64th of that voice's frames.
    if (isFirstVoice() && ++displayCounter >= 64)
    {
        displayCounter = 0;
        display.updateBuffer ((double) v, 2);
    }

    if (processSignal)
        frame[0] = v;
}

template <int NV, class Indexer, int Type, class Config>
bool mod_base<NV, Indexer, Type, Config>::handleModulation (double& value) noexcept
{
    if (!modChanged)
        return false;

    // Clearing the flag makes each value go out once. Several values computed between two calls
    // leave just the latest.
    modChanged = false;
    value = (double) modValue;
    return true;
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::setSourceIndex (double v)
{
    sourceIndex = roundIndex (v);
    // Fetches the new slot's signal for the addressed voices at once, which also ends their glides
    // and restarts their read positions.
    resetVoiceStates (voices.getVoiceIndex());
}

template <int NV, class Indexer, int Type, class Config> void mod_base<NV, Indexer, Type, Config>::setValue (double v)
{
    // Only the target changes, so the voices glide to it. Negative values are let through here,
    // although a parameter may offer a narrower range.
    const auto t = (float) juce::jlimit (-1.0, 1.0, v);
    voices.forEachAddressed ([t] (ModVoiceState& s) { s.valueRamp.setTarget (t); });
}

template <int NV, class Indexer, int Type, class Config>
void mod_base<NV, Indexer, Type, Config>::setIntensity (double v)
{
    const auto t = (float) juce::jlimit (-1.0, 1.0, v);
    voices.forEachAddressed ([t] (ModVoiceState& s) { s.intensityRamp.setTarget (t); });
}

// The member functions are defined in this source file, so a voice count, source kind or
// configuration used elsewhere needs its line here or it will not link.
template class mod_base<1, vezu::runtime_target::indexers::fix_hash<1>, 4, config::dynamic_internal>;
template class mod_base<256, vezu::runtime_target::indexers::fix_hash<1>, 4, config::dynamic_internal>;
template class mod_base<1, vezu::runtime_target::indexers::fix_hash<90001>, 5, config::pass_internal>;
template class mod_base<256, vezu::runtime_target::indexers::fix_hash<90001>, 5, config::pass_internal>;
template class mod_base<1, vezu::runtime_target::indexers::fix_hash<5000>, 5, config::pass_internal>;
template class mod_base<256, vezu::runtime_target::indexers::fix_hash<5000>, 5, config::pass_internal>;
template class mod_base<1, vezu::runtime_target::indexers::fix_hash<1>, 4, config::matrix_main>;
template class mod_base<256, vezu::runtime_target::indexers::fix_hash<1>, 4, config::matrix_main>;
template class mod_base<1, vezu::runtime_target::indexers::fix_hash<1>, 4, config::matrix_aux>;
template class mod_base<256, vezu::runtime_target::indexers::fix_hash<1>, 4, config::matrix_aux>;

} // namespace modulation
} // namespace radedodade
