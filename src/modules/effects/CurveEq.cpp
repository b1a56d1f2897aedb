/*
 * Runs a list of filter bands in series over the audio and copies the result to a spectrum
 * display. Attributes are addressed by one flat index, band times BandOffset plus the parameter,
 * and stored under the same numbering. Threads that change the list take the main controller's
 * audio lock first and bandLock for writing second; readers, the audio thread and attribute
 * setters hold bandLock for reading. The audio thread never waits for a writer: it skips the bands
 * for that block, and a clear it could not do is owed to a later block.
 */
#include "modules/effects/CurveEq.h"

#include "control/ModuleHost.h"
#include "runtime/realtime/BlockSplitter.h"

#include <cmath>
#include <iterator>

namespace vezu
{

namespace
{
// The inverse of curveEqDecibelsToGain(), including its floor: -100 dB becomes a factor of exactly
// 0, and 0 reads back as -100. 6 dB becomes a factor of about 1.995.
float gainToDecibels (double gain)
{
    return gain > 0.0 ? juce::jmax (-100.0f, static_cast<float> (20.0 * std::log10 (gain))) : -100.0f;
}

double curveEqDecibelsToGain (float dB)
{
    return dB <= -100.0f ? 0.0 : std::pow (10.0, dB * 0.05);
}

// The number is the flat attribute index, not the band: with five parameters per band, Band7 holds
// the Q of the second band.
juce::Identifier bandProperty (int index)
{
    return juce::Identifier ("Band" + juce::String (index));
}

// The audio lock of the main controller, or nothing without one.
struct OptionalAudioLock
{
    // Without a main controller the pointer stays null and both ends do nothing. The critical
    // section is re-entrant, so a thread that already holds the audio lock may come through here
    // again.
    explicit OptionalAudioLock (MainController* mc)
        : lock (mc != nullptr ? &hostOf (mc)->getAudioLockWithTrace() : nullptr)
    {
        if (lock != nullptr)
            lock->enter();
    }

    ~OptionalAudioLock()
    {
        if (lock != nullptr)
            lock->exit();
    }

    juce::CriticalSection* lock;
};
} // namespace

CurveEq::CurveEq (ModuleHost* mc, const juce::String& id)
    : MasterEffectProcessor (mc, id), ProcessorWithStaticExternalData (mc, 0, 0), spectrum (getDisplayBuffer (0))
{
    CurveEqSpectrumBuffer::setUp (*spectrum);

    // Not limited to a stereo pair: the first two connected channels, or one.
    getMatrix().setNumAllowedConnections (-1);

    completeModulationChains();

    for (auto* name : { "Gain", "Freq", "Q", "Enabled", "Type", "BandOffset" })
        parameterNames.add (juce::Identifier (name));
}

CurveEq::~CurveEq() = default;

ProcessorDocumentation* CurveEq::getDocumentation() const
{
    // The sixth entry is the stride between bands, not an attribute of its own.
    static constexpr const char* texts[][2] = {
        { "Gain", "The gain in decibels if supported from the filter type." },
        { "Freq", "The frequency in Hz." },
        { "Q", "The bandwidth of the filter if supported." },
        { "Enabled", "the state of the filter band." },
        { "Type", "the filter type of the filter band." },
        { "BandOffset", "the offset that can be used to get the desired formula." },
    };

    auto* d = new ProcessorDocumentation();

    for (int i = 0; i < (int) std::size (texts); ++i)
        d->addParameter ({ i, texts[i][0], texts[i][0], texts[i][1], {} });

    return d;
}

// Gives a band neutral settings and the current sample rate, so it can be rendered as soon as it
// is in the list. It touches no shared list, so callers build bands before they take the write
// lock.
std::unique_ptr<CurveEq::Band> CurveEq::makeBand() const
{
    auto b = std::make_unique<Band>();
    auto& f = b->filter;
    f.setNumChannels (2);
    f.setQ (1.0);
    f.setFrequency (1000.0);
    f.setGain (1.0);
    f.setSmoothingTime (smoothingTime);
    f.setSampleRate (bandSampleRate);
    return b;
}

int CurveEq::getNumFilterBands() const
{
    SimpleReadWriteLock::ScopedReadLock sl (bandLock);
    return static_cast<int> (bands.size());
}

int CurveEq::getNumParameters() const
{
    return getNumFilterBands() * BandOffset;
}

float CurveEq::getAttribute (int index) const
{
    // Checked before the division, which rounds towards zero: -1 / BandOffset is 0 and would name
    // the first band.
    if (index < 0)
        return 0.0f;

    SimpleReadWriteLock::ScopedReadLock sl (bandLock);
    const auto bandIndex = static_cast<size_t> (index / BandOffset);

    if (bandIndex >= bands.size())
        return 0.0f;

    const auto& b = bands[bandIndex]->filter;

    switch (index % BandOffset)
    {
    // The target values are reported, not the ones a glide has reached, so a value just set reads
    // back at once.
    case Gain:
        return gainToDecibels (b.getTargetGain());
    case Freq:
        return static_cast<float> (b.getTargetFrequency());
    case Q:
        return static_cast<float> (b.getTargetQ());
    case Enabled:
        return bands[bandIndex]->enabled.load() ? 1.0f : 0.0f;
    case Type:
        return static_cast<float> (b.getMode());
    default:
        return 0.0f;
    }
}

std::optional<juce::Range<double>> CurveEq::getAttributeRange (int index) const
{
    // The band count is read under the lock inside getNumParameters(); after that only the index
    // is used, so no lock is needed here.
    if (!juce::isPositiveAndBelow (index, getNumParameters()))
        return std::nullopt;

    switch (index % BandOffset)
    {
    case Gain:
        // The attribute is in decibels; the band's clamp is on the linear factor.
        return juce::Range<double> (-100.0, gainToDecibels (Filter::maxGain));
    case Freq:
        return juce::Range<double> (Filter::minFrequency, Filter::maxFrequency);
    case Q:
        return juce::Range<double> (Filter::minQ, Filter::maxQ);
    case Enabled:
        return juce::Range<double> (0.0, 1.0);
    case Type:
        return juce::Range<double> (0.0, (double) (StaticBiquadSubType::numModes - 1));
    default:
        return std::nullopt;
    }
}

// Holds bandLock for reading although it changes a band: the lock protects the list, so the band
// cannot be removed while its filter is being set. The lambda limits the lock to that part, and
// the change message goes out after it is released.
void CurveEq::applyAttribute (int index, float value)
{
    if (index == -1)
        return;

    // A band that does not exist is ignored, but the change is still signalled below.
    [&]
    {
        SimpleReadWriteLock::ScopedReadLock sl (bandLock);

        if (index < 0)
            return;

        const auto bandIndex = static_cast<size_t> (index / BandOffset);

        if (bandIndex >= bands.size())
            return;

        auto& b = bands[bandIndex]->filter;

        switch (index % BandOffset)
        {
        case Gain:
            // The attribute is in decibels while the filter takes a linear factor; getAttribute()
            // converts back.
            b.setGain (curveEqDecibelsToGain (value));
            break;
        case Freq:
            b.setFrequency (value);
            break;
        case Q:
            b.setQ (value);
            break;
        case Enabled:
            bands[bandIndex]->enabled.store (value >= 0.5f);
            break;
        case Type:
        {
            const int newType = static_cast<int> (value);

            // Setting the type it already has must not clear the filter, which would interrupt the
            // sound for no change.
            if (newType != b.getMode())
            {
                // The filter state belongs to the render: it clears it before the next piece.
                b.setMode (newType);
                bands[bandIndex]->resetPending.store (true);
            }
            break;
        }
        default:
            break;
        }
    }();

    sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);
}

void CurveEq::prepareToPlay (double newSampleRate, int newBlockSize)
{
    OptionalAudioLock audioLock (getMainController());
    MasterEffectProcessor::prepareToPlay (newSampleRate, newBlockSize);

    // An unchanged rate leaves the bands alone. The member is updated along with them because
    // makeBand() gives it to bands added later.
    if (newSampleRate > 0.0 && newSampleRate != bandSampleRate)
    {
        bandSampleRate = newSampleRate;
        SimpleReadWriteLock::ScopedReadLock sl (bandLock);

        for (auto& b : bands)
            b->filter.setSampleRate (newSampleRate);
    }

    clearAudioState();
}

void CurveEq::clearAudioState() noexcept
{
    // Bands that another thread holds now start afresh in the first block that gets them: the
    // reset also puts the gain glides at their targets, and a band gliding from the old
    // preset's gain behind a fade-in plays louder than either preset.
    clearNowOrOwe (
        [this]() noexcept
        {
            // A thread that holds the write lock already has the list to itself. It takes no read
            // lock, so it must not release one either; the flag is tested again before exitRead().
            const bool ownWrite = bandLock.writeAccessIsLockedByCurrentThread();

            // Returning false leaves the clear owed; processEffectRange() settles it through
            // clearIfOwed() once it has the bands.
            if (!ownWrite && !enterBandReadForAudio())
                return false;

            resetBands();

            if (!ownWrite)
                bandLock.exitRead();

            return true;
        });
}

void CurveEq::resetBands() noexcept
{
    for (auto& band : bands)
        band->filter.reset();
}

bool CurveEq::enterBandReadForAudio() const noexcept
{
    // Readers hold the spin flag only for a counter update, so a failed attempt is retried a few
    // times. A writer holds the flag while it waits for the readers to leave, which may take as
    // long as a band display takes to read: the block then skips the bands rather than spin.
    for (int attempt = 0; attempt < maxBandReadAttempts; ++attempt)
    {
        if (bandLock.tryEnterRead())
            return true;

        // With a writer present or the lock disabled, another attempt has no prospect, so the loop
        // ends early.
        if (bandLock.writeAccessIsLocked() || !bandLock.isEnabled())
            break;
    }

    // A pure counter that orders no other data, so relaxed is enough. It also counts failed
    // attempts made by clearAudioState().
    skippedBlocks.fetch_add (1, std::memory_order_relaxed);
    return false;
}

void CurveEq::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    const bool ownWrite = bandLock.writeAccessIsLockedByCurrentThread();

    if (ownWrite || enterBandReadForAudio())
    {
        // An owed clear comes before any band renders, so the old filter state is not heard in
        // this block.
        clearIfOwed ([this]() noexcept { resetBands(); });
        const int numChannels = b.getNumChannels();

        // Filters update their coefficients in beginBlock() once per piece, so the piece size sets
        // how finely a glide is followed within a long block.
        BlockSplitter::forEachPiece (numSamples, pieceSize,
                                     [&] (int done, int n)
                                     {
                                         FilterBlock piece (b, startSample + done, n);

                                         // Enabled bands two at a time in one pass; an odd last one alone.
                                         Filter* waiting = nullptr;

                                         for (auto& band : bands)
                                         {
                                             // The test comes before resetPending is taken, so a
                                             // type change on a disabled band stays pending and
                                             // clears its state in the first piece after it is
                                             // enabled.
                                             if (!band->enabled.load (std::memory_order_relaxed))
                                                 continue;

                                             auto& f = band->filter;

                                             const bool typeChanged =
                                                 band->resetPending.exchange (false, std::memory_order_relaxed);

                                             // A new channel count clears the state as well.
                                             if (f.getNumChannels() != numChannels)
                                                 f.setNumChannels (numChannels);
                                             else if (typeChanged)
                                                 f.reset();

                                             // For a pair this runs on both filters before either
                                             // has processed the piece, so it must not depend on
                                             // the audio the first one will produce.
                                             f.beginBlock (piece);

                                             if (waiting == nullptr)
                                             {
                                                 // The first of a pair is only remembered. With three
                                                 // enabled bands the first two run together and the
                                                 // third is left for the call after the loop; list
                                                 // order is kept.
                                                 waiting = &f;
                                                 continue;
                                             }

                                             StaticBiquadSubType::processCascade (waiting->getSubType(), f.getSubType(),
                                                                                  b, piece.startSample, n);
                                             waiting = nullptr;
                                         }

                                         if (waiting != nullptr)
                                             waiting->getSubType().processSamples (b, piece.startSample, n);
                                     });

        if (!ownWrite)
            bandLock.exitRead();
    }

    // Written after the bands, so the display shows the output. It runs outside the band lock and
    // also when the bands were skipped.
    CurveEqSpectrumBuffer::write (*spectrum, b, startSample, numSamples);
}

void CurveEq::sendBandEvent (const juce::String& name, int index)
{
    const juce::ScopedLock sl (statsLock);

    // The statistics object exists only after createFilterStatistics() has been called; until then
    // there is nobody to tell.
    if (stats != nullptr)
        stats->sendEvent (name, index);
}

void CurveEq::afterBandListChange()
{
    sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);
    updateNumAttributes();
}

// Inserts before the band at the index, or appends when the index names none. The event and the
// change messages follow after the write lock is released, so a listener that reads the bands does
// not meet this thread's own write lock.
void CurveEq::addFilterBand (double frequency, double linearGain, int index)
{
    OptionalAudioLock audioLock (getMainController());

    auto b = makeBand();
    b->filter.setMode (StaticBiquadSubType::peak);
    b->filter.setGain (linearGain);
    b->filter.setFrequency (frequency);

    int eventIndex = index;

    {
        SimpleReadWriteLock::ScopedWriteLock sl (bandLock);

        if (index < 0 || index >= static_cast<int> (bands.size()))
        {
            // Taken before the band goes in, so the size is the index it will get: with three
            // bands, -1 is reported as 3.
            if (index < 0)
                eventIndex = static_cast<int> (bands.size());

            bands.push_back (std::move (b));
        }
        else
        {
            bands.insert (bands.begin() + index, std::move (b));
        }
    }

    sendBandEvent ("BandAdded", eventIndex);
    afterBandListChange();
}

void CurveEq::removeFilterBand (int index)
{
    OptionalAudioLock audioLock (getMainController());
    std::unique_ptr<Band> removed;

    {
        SimpleReadWriteLock::ScopedWriteLock sl (bandLock);

        // -1 names the last band, as it does when adding: the event then names a band that went.
        if (index == -1)
            index = static_cast<int> (bands.size()) - 1;

        // An index that names no band removes nothing; listeners still hear of the attempt.
        if (juce::isPositiveAndBelow (index, static_cast<int> (bands.size())))
        {
            // Only moved out here; the band is destroyed below, after the write lock, so that
            // freeing it does not prolong the time the audio thread is shut out.
            removed = std::move (bands[static_cast<size_t> (index)]);
            bands.erase (bands.begin() + index);

            // Gives memory back once less than half is used: with a capacity of 16 that starts at
            // 7 bands, while 8 keep it.
            if (bands.size() < bands.capacity() / 2)
                bands.shrink_to_fit();
        }
    }

    removed.reset();
    sendBandEvent ("BandRemoved", index);
    afterBandListChange();
}

void CurveEq::setFFTEnabled (bool shouldBeEnabled)
{
    spectrum->setActive (shouldBeEnabled);

    const juce::ScopedLock sl (statsLock);

    if (stats != nullptr)
        stats->sendEvent ("FFTEnabled", shouldBeEnabled);
}

FilterDisplayCoefficients CurveEq::getBandCoefficients (int bandIndex) const
{
    SimpleReadWriteLock::ScopedReadLock sl (bandLock);

    if (!juce::isPositiveAndBelow (bandIndex, static_cast<int> (bands.size())))
        return {};

    // The coefficients are returned by value, so a display can use them after the lock is released
    // and the band is gone.
    return bands[static_cast<size_t> (bandIndex)]->filter.getDisplayCoefficients();
}

juce::String CurveEq::getTypeName (int bandIndex) const
{
    SimpleReadWriteLock::ScopedReadLock sl (bandLock);

    if (!juce::isPositiveAndBelow (bandIndex, static_cast<int> (bands.size())))
        return {};

    return StaticBiquadSubType::getModeNames()[bands[static_cast<size_t> (bandIndex)]->filter.getMode()];
}

ProcessorFilterStatistics::Ptr CurveEq::createFilterStatistics()
{
    const juce::ScopedLock sl (statsLock);

    // Created at the first request and handed out again afterwards, so all callers share one
    // object and get the same events.
    if (stats == nullptr)
        stats = new CurveEqFilterStats (*this);

    statistics = stats.get();
    return statistics;
}

juce::ValueTree CurveEq::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    // Read once, so that NumFilters and the number of stored properties agree: three bands give 15
    // attributes, Band0 to Band14.
    const int numAttributes = getNumParameters();

    v.setProperty ("NumFilters", numAttributes / BandOffset, nullptr);

    for (int i = 0; i < numAttributes; ++i)
        v.setProperty (bandProperty (i), static_cast<double> (getAttribute (i)), nullptr);

    v.setProperty ("FFTEnabled", isFFTEnabled(), nullptr);
    return v;
}

void CurveEq::restoreFromValueTree (const juce::ValueTree& v)
{
    {
        OptionalAudioLock audioLock (getMainController());

        MasterEffectProcessor::restoreFromValueTree (v);

        // A missing or negative count gives an empty list rather than a huge reservation.
        const int numFilters = juce::jmax (0, static_cast<int> (v.getProperty ("NumFilters", 0)));
        std::vector<std::unique_ptr<Band>> newBands;
        newBands.reserve (static_cast<size_t> (numFilters));

        for (int i = 0; i < numFilters; ++i)
            newBands.push_back (makeBand());

        {
            SimpleReadWriteLock::ScopedWriteLock sl (bandLock);
            // The finished list goes in with one swap, so the write lock is held briefly. The old
            // bands are now in newBands and are destroyed after the lock is released.
            bands.swap (newBands);
        }

        newBands.clear();

        // Has to follow the swap: applyAttribute() ignores bands that are not in the list, and it
        // takes bandLock for reading. A missing property counts as 0, which leaves that band
        // disabled if it is the Enabled one.
        for (int i = 0; i < numFilters * BandOffset; ++i)
            setAttribute (i, static_cast<float> (v.getProperty (bandProperty (i), 0.0)), juce::dontSendNotification);

        // Still under the lock: no block renders the new bands with the old spectrum state.
        updateNumAttributes();
        setFFTEnabled (v.getProperty ("FFTEnabled", false));
    }
}

} // namespace vezu
