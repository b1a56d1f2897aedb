/*
 * Carries a module's curve tables to the displays registered for them and into connected ring
 * buffers. A trigger or a data event only sets one pending flag; the updater's timer takes that
 * flag and lets updateData() push each table to the displays that ask for its index. A ring buffer
 * instead pulls table 0 through the property object it was given, outside that timer. Displays and
 * property objects are linked by weak references, so either side may go first.
 */
#include "runtime/updaters/WaveformBroadcaster.h"

#include "runtime/math/DisplayValues.h"

namespace vezu
{

namespace
{
const juce::Identifier waveformBroadcasterBufferLengthId ("BufferLength");
const juce::Identifier waveformBroadcasterNumChannelsId ("NumChannels");
} // namespace

//==============================================================================
WaveformBroadcaster::BroadcasterPropertyObject::BroadcasterPropertyObject (WaveformBroadcaster* b)
    : PropertyObject (nullptr), broadcaster (b)
{
}

bool WaveformBroadcaster::BroadcasterPropertyObject::validateInt (const juce::Identifier& id, int& value) const
{
    // The broadcaster's own sense, not the base's: true when the value had to be forced, and for
    // every other id. The ring buffer itself never reads the answer.
    auto force = [&value] (int wanted)
    {
        const bool changed = value != wanted;
        value = wanted;
        return changed;
    };

    // A request for 512 becomes 128 and returns true; a request for 128 stays and returns false.
    if (id == waveformBroadcasterBufferLengthId)
        return force (tableLength);

    if (id == waveformBroadcasterNumChannelsId)
        return force (1);

    return true;
}

void WaveformBroadcaster::BroadcasterPropertyObject::transformReadBuffer (juce::AudioSampleBuffer& b)
{
    auto* source = broadcaster.get();

    // A buffer shorter than 128 samples is left as it was, since the copy below writes the full
    // table length.
    if (source == nullptr || b.getNumChannels() < 1 || b.getNumSamples() < tableLength)
        return;

    // Preset to null and zero so that a module that hands out nothing is told apart from one with
    // a table.
    const float* values = nullptr;
    int numValues = 0;
    float normalisation = 1.0f;
    source->getWaveformTableValues (0, values, numValues, normalisation);

    // A table of another length is not resampled; the buffer then keeps its earlier contents.
    if (values == nullptr || numValues != tableLength)
        return;

    // JUCE skips work on a buffer still flagged as clear, so the flag must be off once it holds
    // real samples.
    b.setNotClear();
    juce::FloatVectorOperations::copy (b.getWritePointer (0), values, tableLength);
}

juce::Path WaveformBroadcaster::BroadcasterPropertyObject::createPath (juce::Range<int>, juce::Range<float>,
                                                                       juce::Rectangle<float> targetBounds,
                                                                       double startValue) const
{
    juce::Path p;
    auto* source = broadcaster.get();

    if (source == nullptr)
        return p;

    const float* values = nullptr;
    int numValues = 0;
    float normalisation = 1.0f;
    source->getWaveformTableValues (0, values, numValues, normalisation);

    // The three starts keep the outline's bounds at 0 ... -1 whatever the table holds.
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (0.0f, -1.0f);
    // The outline really begins here: with a start value of 0.5 it rises or falls from y = -0.5 to
    // the first table value, both at x = 0.
    p.startNewSubPath (0.0f, -static_cast<float> (startValue));

    if (values != nullptr)
        for (int i = 0; i < numValues; ++i)
            p.lineTo (static_cast<float> (i), -DisplayValues::clampMagnitude (values[i]));

    const auto bounds = p.getBounds();

    // Mapping three corners needs a source and a target with an area. 128 values span x = 0 to 127
    // and are fitted; a single value has width 0 and the path is returned unscaled.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f && targetBounds.getWidth() > 0.0f &&
        targetBounds.getHeight() > 0.0f)
        p.applyTransform (juce::AffineTransform::fromTargetPoints (
            bounds.getTopLeft(), targetBounds.getTopLeft(), bounds.getTopRight(), targetBounds.getTopRight(),
            bounds.getBottomLeft(), targetBounds.getBottomLeft()));

    return p;
}

//==============================================================================
WaveformBroadcaster::WaveformBroadcaster() = default;

WaveformBroadcaster::~WaveformBroadcaster()
{
    for (auto& d : displays)
        if (auto* display = d.get())
            display->setWaveformBroadcaster (nullptr);

    // The tick ends in a virtual call the derived module implements, so the timer must not outlive
    // this point. Clearing the weak references makes property objects left in ring buffers see
    // null.
    updater.stopTimer();
    masterReference.clear();
}

void WaveformBroadcaster::addWaveformListener (Display* d)
{
    if (d == nullptr)
        return;

    // Done before the duplicate check, so registering again still points the display back at this
    // broadcaster.
    d->setWaveformBroadcaster (this);

    for (auto& existing : displays)
        if (existing.get() == d)
            return;

    displays.removeIf ([] (const juce::WeakReference<Display>& r) { return r.get() == nullptr; });
    displays.add (d);
    updater.startIfIdle();
}

void WaveformBroadcaster::removeWaveformListener (Display* d)
{
    if (d == nullptr)
        return;

    d->setWaveformBroadcaster (nullptr);
    displays.removeIf ([d] (const juce::WeakReference<Display>& r) { return r.get() == d || r.get() == nullptr; });
}

int WaveformBroadcaster::getNumWaveformListeners() const
{
    int n = 0;

    for (auto& d : displays)
        n += d.get() != nullptr ? 1 : 0;

    return n;
}

void WaveformBroadcaster::updateData()
{
    // The count is asked again after each table: a module may change it while handing one out.
    for (int i = 0; i < getNumWaveformDisplays(); ++i)
    {
        const float* values = nullptr;
        int numValues = 0;
        float normalisation = 1.0f;
        getWaveformTableValues (i, values, numValues, normalisation);

        // A display may leave while another rebuilds.
        const auto current = displays;

        for (auto& d : current)
        {
            // Checked again for each entry of the copy, because rebuilding one display may have
            // deleted a later one.
            if (auto* display = d.get(); display != nullptr && display->getWaveformDisplayIndex() == i)
            {
                display->setTableValues (values, numValues, normalisation);
                display->rebuildPath();
            }
        }
    }
}

void WaveformBroadcaster::connectWaveformUpdaterToData (ComplexDataUIBase* data, bool shouldAdd)
{
    if (data == nullptr)
        return;

    if (!shouldAdd)
    {
        // Only the events are unhooked: a ring buffer keeps its property object, and the timer
        // goes on running.
        data->getUpdater().removeEventListener (&updater);
        return;
    }

    data->getUpdater().addEventListener (&updater);

    if (auto* rb = dynamic_cast<SimpleRingBuffer*> (data))
    {
        rb->setPropertyObject (new BroadcasterPropertyObject (this));
        rb->setRingBufferSize (1, BroadcasterPropertyObject::tableLength);
    }

    updater.startIfIdle();
}

void WaveformBroadcaster::suspendStateChanged (bool shouldBeSuspended)
{
    // The timer keeps its interval while suspended and only restarts when it had one.
    updater.suspendTimer (shouldBeSuspended);
}

//==============================================================================
void WaveformBroadcaster::Updater::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayPosition)
        owner.triggerWaveformUpdate();
}

void WaveformBroadcaster::Updater::timerCallback()
{
    // The flag is cleared before delivery. Ten triggers between two ticks cost one update, and a
    // trigger that arrives during the update is served at the next tick.
    if (owner.takeWaveformUpdate())
        owner.updateData();
}

void WaveformBroadcaster::Updater::startIfIdle()
{
    // Any interval other than -1 means the timer was started before. It may be suspended now, and
    // starting it here would override that.
    if (getTimerInterval() == -1)
        startTimer (updateIntervalMs);
}

} // namespace vezu
