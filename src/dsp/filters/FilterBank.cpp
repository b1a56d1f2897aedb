// A switchable filter: eighteen modes over seven filter types, as one filter or one per voice.
#include "dsp/filters/FilterBank.h"

#include "dsp/filters/LadderSubType.h"
#include "dsp/filters/MoogFilterSubType.h"
#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/PhaseAllpassSubType.h"
#include "dsp/filters/RingmodFilterSubType.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/filters/StateVariableFilterSubType.h"
#include "dsp/filters/StaticBiquadSubType.h"

#include <algorithm>
#include <array>
#include <thread>

namespace vezu
{
namespace
{

// Reads the target getters, so the result shows what the filter was asked for, not a smoothed
// value on its way there.
template <class SubType> FilterBank::FilterValues valuesOf (const MultiChannelFilter<SubType>& f, int kind)
{
    FilterBank::FilterValues v;
    v.kind = kind;
    v.subMode = f.getMode();
    v.sampleRate = f.getSampleRate();
    v.frequency = f.getTargetFrequency();
    v.q = f.getTargetQ();
    v.gain = f.getTargetGain();
    v.numChannels = f.getNumChannels();
    return v;
}

// One filter serves all voices: the voice index is ignored, so resetting one voice clears the
// filter for all of them.
template <class SubType> class InternalMonoBank final : public FilterBank::InternalBankBase
{
public:
    InternalMonoBank() : InternalBankBase (SubType::bankKind) {}

    void setSampleRate (double sr) override { filter.setSampleRate (sr); }
    void setMode (int m) override { filter.setMode (m); }
    void setSmoothingTime (double s) override { filter.setSmoothingTime (s); }
    void setFrequency (double f) override { filter.setFrequency (f); }
    void setQ (double newQ) override { filter.setQ (newQ); }
    void setGain (double g) override { filter.setGain (g); }

    void render (FilterRenderData& data) noexcept override { filter.process (data); }
    void resetVoice (int) noexcept override { filter.reset(); }

    int getNumFilters() const noexcept override { return 1; }
    FilterBank::FilterValues getFilterValues (int) const override { return valuesOf (filter, kind); }

private:
    MultiChannelFilter<SubType> filter;
};

// One filter per voice and a spare. Settings go to all filters in use, while rendering and
// resetting touch only the selected one, so each voice keeps its own signal state.
template <class SubType> class InternalPolyBank final : public FilterBank::InternalBankBase
{
public:
    // The count is held within the size of the array. With a count of 0, every index leads to the
    // spare.
    explicit InternalPolyBank (int voiceCount)
        : InternalBankBase (SubType::bankKind), count (std::clamp (voiceCount, 0, FilterBank::maxVoices))
    {
    }

    void setSampleRate (double sr) override
    {
        forEach ([sr] (Filter& f) { f.setSampleRate (sr); });
    }
    void setMode (int m) override
    {
        forEach ([m] (Filter& f) { f.setMode (m); });
    }
    void setSmoothingTime (double s) override
    {
        forEach ([s] (Filter& f) { f.setSmoothingTime (s); });
    }
    void setFrequency (double hz) override
    {
        forEach ([hz] (Filter& f) { f.setFrequency (hz); });
    }
    void setQ (double newQ) override
    {
        forEach ([newQ] (Filter& f) { f.setQ (newQ); });
    }
    void setGain (double g) override
    {
        forEach ([g] (Filter& f) { f.setGain (g); });
    }

    void render (FilterRenderData& data) noexcept override { select (data.voiceIndex).process (data); }
    void resetVoice (int voiceIndex) noexcept override { select (voiceIndex).reset(); }

    int getNumFilters() const noexcept override { return count; }
    FilterBank::FilterValues getFilterValues (int voiceIndex) const override
    {
        // select() is not const because it hands out a writable filter. valuesOf() takes it as
        // const and only reads, so the cast changes nothing.
        return valuesOf (const_cast<InternalPolyBank*> (this)->select (voiceIndex), kind);
    }

private:
    using Filter = MultiChannelFilter<SubType>;

    // Compared as unsigned, so negative indices reach the spare too.
    Filter& select (int voiceIndex) noexcept
    {
        // With a count of 8, index 7 gives the last voice, while 8 and -1 give the spare, since -1
        // becomes the largest unsigned value.
        return static_cast<unsigned> (voiceIndex) < static_cast<unsigned> (count)
                   ? filters[static_cast<size_t> (voiceIndex)]
                   : spare;
    }

    // The spare gets each setting too, so an index out of range still meets a filter that is set
    // up like the others. Array entries from count upwards are left alone; count is fixed, so
    // select() never reaches them.
    template <typename F> void forEach (F&& f)
    {
        for (int i = 0; i < count; ++i)
            f (filters[static_cast<size_t> (i)]);
        f (spare);
    }

    const int count;
    std::array<Filter, FilterBank::maxVoices> filters;
    Filter spare;
};

// Only a count of exactly 1 gives the mono bank. A count of 0 or below gives a per-voice bank in
// which just the spare is used.
template <class SubType> std::unique_ptr<FilterBank::InternalBankBase> makeBank (int voiceCount)
{
    if (voiceCount == 1)
        return std::make_unique<InternalMonoBank<SubType>>();
    return std::make_unique<InternalPolyBank<SubType>> (voiceCount);
}

using Design = FilterBank::DisplayDesign;

// Indexed by mode number; each row holds the bank kind, the sub mode within it and the curve to
// draw. Mode 12, for example, runs kind 2 with sub mode 3 and draws a notch. A kind of -1 means
// that no bank belongs to the mode: setMode() leaves the running bank alone and only the drawn
// curve changes. The order of the rows is therefore the meaning of the mode numbers.
constexpr std::array<FilterBank::ModeEntry, FilterBank::numModes> modeTable{ {
    { 4, 0, Design::lowPass },
    { 4, 1, Design::highPassWithQ },
    { 4, 2, Design::lowShelf },
    { 4, 3, Design::highShelf },
    { 4, 4, Design::peak },
    { 4, 5, Design::lowPassWithQ },
    { 2, 0, Design::lowPassWithQ },
    { 2, 1, Design::highPassWithQ },
    { 0, 0, Design::lowPassWithQ },
    { 5, 0, Design::lowPass },
    { 5, 1, Design::highPass },
    { -1, -1, Design::peak },
    { 2, 3, Design::notch },
    { 2, 2, Design::bandPass },
    { 6, 0, Design::allPass },
    { 1, 0, Design::lowPassTwiceQ },
    { -1, -1, Design::highPassTwiceQ },
    { 7, 0, Design::allPass },
} };

} // namespace

// Marks the time in which the audio side uses a bank. The epoch is odd while a scope is open and
// even when none is, so scopes must not nest or overlap: two open at once would make it even again
// and a rebuild would not wait.
class FilterBank::AudioScope
{
public:
    explicit AudioScope (FilterBank& b) noexcept : owner (b)
    {
        // Entering first and reading the pointer second (both sequentially consistent) means a
        // rebuild that swapped before this read is seen, and one that swaps later sees the
        // epoch odd and waits for the destructor.
        owner.audioEpoch.fetch_add (1, std::memory_order_seq_cst);
        bank = owner.internalBank.load (std::memory_order_seq_cst);
    }

    // The release pairs with the acquire in waitForAudioToLeave(), so all work on the bank is
    // finished before a rebuild deletes it.
    ~AudioScope() { owner.audioEpoch.fetch_add (1, std::memory_order_release); }

    // Valid only while the scope lives; a rebuild may delete the bank afterwards.
    InternalBankBase* bank;

private:
    FilterBank& owner;
};

const FilterBank::ModeEntry* FilterBank::getModeEntry (int m) noexcept
{
    return m >= 0 && m < numModes ? &modeTable[static_cast<size_t> (m)] : nullptr;
}

FilterBank::FilterBank (int numVoices) : voiceCount (numVoices)
{
    // The first bank has to be in place before setSampleRate() runs, because the setters use the
    // pointer without testing it.
    rebuildInternalBank (StateVariableFilterSubType::bankKind, 0);
    setSampleRate (44100.0);
}

FilterBank::~FilterBank()
{
    // Nothing waits for the audio thread here, so rendering must have ended before the object is
    // destroyed.
    delete internalBank.exchange (nullptr);
}

std::unique_ptr<FilterBank::InternalBankBase> FilterBank::createInternalBank (int newKind) const
{
    switch (newKind)
    {
    case MoogFilterSubType::bankKind:
        return makeBank<MoogFilterSubType> (voiceCount);
    case LadderSubType::bankKind:
        return makeBank<LadderSubType> (voiceCount);
    case StateVariableFilterSubType::bankKind:
        return makeBank<StateVariableFilterSubType> (voiceCount);
    case StaticBiquadSubType::bankKind:
        return makeBank<StaticBiquadSubType> (voiceCount);
    case SimpleOnePoleSubType::bankKind:
        return makeBank<SimpleOnePoleSubType> (voiceCount);
    case PhaseAllpassSubType::bankKind:
        return makeBank<PhaseAllpassSubType> (voiceCount);
    case RingmodFilterSubType::bankKind:
        return makeBank<RingmodFilterSubType> (voiceCount);
    default:
        // An unknown kind gives null, and rebuildInternalBank() then keeps the bank it has.
        return nullptr;
    }
}

// The lock lets one mode change run at a time, from the new number to the deletion of the old
// bank. The call may allocate, block and wait for a render to end, so it does not belong on the
// audio thread.
void FilterBank::setMode (int newMode)
{
    const juce::ScopedLock sl (modeLock);

    // The number is stored even when no bank belongs to it, so the display follows the mode while
    // the sound stays as it was.
    if (mode.exchange (newMode, std::memory_order_relaxed) == newMode)
        return;

    if (const auto* entry = getModeEntry (newMode); entry != nullptr && entry->kind >= 0)
        rebuildInternalBank (entry->kind, entry->subMode);
}

void FilterBank::rebuildInternalBank (int newKind, int newSubMode)
{
    // Going from mode 4 to mode 11 and back finds kind 4 with sub mode 4 still running, so the
    // bank and its filter state are kept.
    if (newKind == getKind() && newSubMode == getSubMode())
        return;

    // Built before the spin lock is taken, so setters on other threads do not spin during the
    // allocation.
    auto newBank = createInternalBank (newKind);
    if (newBank == nullptr)
        return;

    newBank->setMode (newSubMode);
    std::unique_ptr<InternalBankBase> old;

    {
        // Under the lock, so that a value set meanwhile is not lost between the two banks.
        const juce::SpinLock::ScopedLockType sl (lock);
        newBank->setFrequency (getFrequency());
        newBank->setGain (getGain());
        newBank->setQ (getQ());
        newBank->setSampleRate (getSampleRate());
        kind.store (newKind, std::memory_order_relaxed);
        subMode.store (newSubMode, std::memory_order_relaxed);
        // From here on new scopes get the new bank. The old one is only held, since a scope opened
        // earlier may still be using it.
        old.reset (internalBank.exchange (newBank.release(), std::memory_order_seq_cst));
    }

    // Waiting and deleting come after the spin lock is released, so a long render does not hold up
    // the setters.
    waitForAudioToLeave();
    old.reset();
}

// An even epoch means that no scope is open, and a later one reads the new pointer. An odd epoch
// may belong to a scope with the old bank, and any change ends the wait: from 7, both 8 and 9 show
// that this scope has closed. Called from inside a scope, it would wait for itself forever.
void FilterBank::waitForAudioToLeave() const noexcept
{
    const auto epoch = audioEpoch.load (std::memory_order_seq_cst);
    if ((epoch & 1u) == 0)
        return;

    while (audioEpoch.load (std::memory_order_acquire) == epoch)
        std::this_thread::yield();
}

// The value and the running bank change under the lock that also covers the swap, so a new bank
// either copies this value or receives it directly. While the lock is held the bank cannot be
// swapped out, and so cannot be deleted.
void FilterBank::setFrequency (double hz)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    frequency.store (hz, std::memory_order_relaxed);
    internalBank.load (std::memory_order_relaxed)->setFrequency (hz);
}

void FilterBank::setGain (double gainFactor)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // Narrowed to float for both the store and the bank, so a bank built later starts from the
    // same gain as the running one.
    gain.store (static_cast<float> (gainFactor), std::memory_order_relaxed);
    internalBank.load (std::memory_order_relaxed)->setGain (static_cast<float> (gainFactor));
}

void FilterBank::setQ (double newQ)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    q.store (newQ, std::memory_order_relaxed);
    internalBank.load (std::memory_order_relaxed)->setQ (newQ);
}

void FilterBank::setSampleRate (double newSampleRate)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    internalBank.load (std::memory_order_relaxed)->setSampleRate (newSampleRate);
}

void FilterBank::reset() noexcept
{
    // A mono bank ignores the index and resets its one filter; in a per-voice bank, -1 selects the
    // spare.
    resetVoice (-1);
}

void FilterBank::resetVoice (int voiceIndex) noexcept
{
    const AudioScope scope (*this);
    scope.bank->resetVoice (voiceIndex);
}

// Takes no lock, so neither a setter nor a rebuild can hold up the audio thread. The scope keeps
// the bank alive until render() returns.
void FilterBank::renderMono (FilterRenderData& data) noexcept
{
    const AudioScope scope (*this);
    scope.bank->render (data);
}

// Takes the same path as renderMono(); a per-voice bank picks its filter by data.voiceIndex.
void FilterBank::renderVoice (FilterRenderData& data) noexcept
{
    const AudioScope scope (*this);
    scope.bank->render (data);
}

// These are three separate stores, so a reader in between may combine a new frequency with an old
// gain. Only the drawn curve depends on them.
void FilterBank::setDisplayValues (float newFrequency, float gainFactor, float qFactor) noexcept
{
    displayFrequency.store (newFrequency, std::memory_order_relaxed);
    displayGain.store (gainFactor, std::memory_order_relaxed);
    displayQ.store (qFactor, std::memory_order_relaxed);
}

// The display frequency stands in for the set one, while gain and Q are factors on the set values:
// a Q of 2 with a factor of 0.5 is drawn as 1.
juce::IIRCoefficients FilterBank::getDisplayCoefficients() const
{
    return makeDisplayCoefficients (getMode(), getSampleRate(), displayFrequency.load (std::memory_order_relaxed),
                                    getQ() * displayQ.load (std::memory_order_relaxed),
                                    getGain() * displayGain.load (std::memory_order_relaxed));
}

juce::IIRCoefficients FilterBank::makeDisplayCoefficients (int m, double sr, double f, double newQ, double g)
{
    const auto* entry = getModeEntry (m);
    if (entry == nullptr)
        return {};

    // The negated comparison also catches a rate that is not a number, which a plain "below 1"
    // test would let through.
    if (!(sr >= 1.0))
        sr = 44100.0;

    // Not jlimit: below 40 Hz the lower limit passes the upper one.
    f = std::min (std::max (f, 20.0), sr * 0.5);
    // Limited before the doubling below, so the designs with twice the Q range from 0.6 to 16.
    newQ = juce::jlimit (0.3, 8.0, newQ);
    // A gain of 0 is drawn as 0.01, which is -40 dB.
    const auto gainFactor = static_cast<float> (juce::jlimit (0.01, 32.0, g));

    switch (entry->design)
    {
    case Design::lowPass:
        return juce::IIRCoefficients::makeLowPass (sr, f);
    case Design::highPass:
        return juce::IIRCoefficients::makeHighPass (sr, f);
    case Design::lowPassWithQ:
        return juce::IIRCoefficients::makeLowPass (sr, f, newQ);
    case Design::highPassWithQ:
        return juce::IIRCoefficients::makeHighPass (sr, f, newQ);
    case Design::lowShelf:
        return juce::IIRCoefficients::makeLowShelf (sr, f, newQ, gainFactor);
    case Design::highShelf:
        return juce::IIRCoefficients::makeHighShelf (sr, f, newQ, gainFactor);
    case Design::peak:
        return juce::IIRCoefficients::makePeakFilter (sr, f, newQ, gainFactor);
    case Design::notch:
        return juce::IIRCoefficients::makeNotchFilter (sr, f, newQ);
    case Design::bandPass:
        return juce::IIRCoefficients::makeBandPass (sr, f, newQ);
    case Design::allPass:
        return juce::IIRCoefficients::makeAllPass (sr, f, newQ);
    case Design::lowPassTwiceQ:
        return juce::IIRCoefficients::makeLowPass (sr, f, 2.0 * newQ);
    case Design::highPassTwiceQ:
        return juce::IIRCoefficients::makeHighPass (sr, f, 2.0 * newQ);
    }

    return {};
}

// The lock keeps the bank from being swapped and deleted while it is read. A per-voice bank
// answers an index out of range with the spare's values.
FilterBank::FilterValues FilterBank::getFilterValues (int voiceIndex) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return internalBank.load (std::memory_order_relaxed)->getFilterValues (voiceIndex);
}

// The bank's own count, which is the clamped one for a per-voice bank and so can differ from
// voiceCount; the spare is not counted.
int FilterBank::getNumFilters() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return internalBank.load (std::memory_order_relaxed)->getNumFilters();
}

} // namespace vezu
