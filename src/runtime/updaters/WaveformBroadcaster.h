// The source side of waveform displays: a module that draws a curve (an oscillator's shape, a
// shaper's transfer function) hands out its tables, and its updater delivers them to the
// displays that registered when they changed.
#pragma once

#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"
#include "runtime/updaters/SuspendableTimer.h"

#include <atomic>
#include <functional>

namespace vezu
{

/** Message thread, apart from triggerWaveformUpdate(), which any thread may call. */
class WaveformBroadcaster : public SuspendableTimer::Manager
{
public:
    /** What a display implements to be given tables (the displays themselves live above). */
    class Display
    {
    public:
        virtual ~Display() = default;

        /** Which of the broadcaster's tables the display shows. */
        virtual int getWaveformDisplayIndex() const = 0;

        /** Stores the table (not owned) without redrawing. */
        virtual void setTableValues (const float* values, int numValues, float normalisation) = 0;

        virtual void rebuildPath() = 0;

        /** Set as the display registers, null as it leaves. */
        virtual void setWaveformBroadcaster (WaveformBroadcaster* b) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Display)
    };

    /** Drives a ring buffer from table 0: 128 samples of one channel, whatever is asked. */
    class BroadcasterPropertyObject : public SimpleRingBuffer::PropertyObject
    {
    public:
        static constexpr int tableLength = 128;

        explicit BroadcasterPropertyObject (WaveformBroadcaster* b);

        /** Forces "BufferLength" to 128 and "NumChannels" to 1; true when the value had to change,
            and for any other id. */
        bool validateInt (const juce::Identifier& id, int& value) const override;

        /** Copies table 0 into channel 0 when it has exactly 128 values. The broadcaster's
            description calls this hook fillReadBuffer; the property object's own description
            names the slot transformReadBuffer, which an override keeps. */
        void transformReadBuffer (juce::AudioSampleBuffer& b) override;

        /** Table 0 (upside down, so that high values are drawn high) fitted into the target. */
        juce::Path createPath (juce::Range<int> sampleRange, juce::Range<float> valueRange,
                               juce::Rectangle<float> targetBounds, double startValue) const override;

    private:
        juce::WeakReference<WaveformBroadcaster> broadcaster;
    };

    static constexpr int updateIntervalMs = 30;

    WaveformBroadcaster();
    ~WaveformBroadcaster() override;

    virtual int getNumWaveformDisplays() const { return 1; }

    /** The values of the table at the index, their count, and the factor a display multiplies
        them by. The broadcaster's own description names it so; the shapers' summary calls it
        getWaveformTable. */
    virtual void getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation) = 0;

    /** Any thread: the updater delivers the tables at its next tick. */
    void triggerWaveformUpdate() noexcept { updatePending.store (true, std::memory_order_release); }

    /** True once after each trigger. */
    bool takeWaveformUpdate() noexcept { return updatePending.exchange (false, std::memory_order_acq_rel); }

    /** Whether a display joins the values with lines (true) or draws them as steps. The module
        sets it as it hands out a table. The broadcaster's description gives this and the value
        transform as the members interpolationMode (1: linear) and scaleFunction; they sit behind
        these calls because tables are also handed out on the ring buffer's reading thread. */
    void setWaveformInterpolation (bool shouldInterpolate) noexcept { interpolate.store (shouldInterpolate); }
    bool isWaveformInterpolated() const noexcept { return interpolate.load(); }

    /** What a display applies to every value before drawing it; none by default. Set once, in
        the module's constructor. */
    void setWaveformValueTransform (std::function<float (float)> f) { valueTransform = std::move (f); }
    float transformWaveformValue (float v) const { return valueTransform ? valueTransform (v) : v; }

    //==============================================================================
    /** Registers the display (once) and tells it its broadcaster. The updater starts with the
        first display or data object, so modules nobody looks at keep no timer. */
    void addWaveformListener (Display* d);
    void removeWaveformListener (Display* d);
    int getNumWaveformListeners() const;

    /** Hands every table to the displays of its index and has them rebuild. */
    void updateData();

    /** Add: the data object's events (other than display positions) mark the tables changed,
        and a ring buffer is driven by this broadcaster's table 0. Remove: its events no longer
        reach the updater. Null does nothing. The broadcaster's own description names it
        connectWaveformUpdaterToData; the effects' summary calls it
        connectWaveformUpdaterToComplexUI. */
    void connectWaveformUpdaterToData (ComplexDataUIBase* data, bool shouldAdd);

    void suspendStateChanged (bool shouldBeSuspended) override;
    bool isWaveformUpdaterRunning() const noexcept { return updater.isTimerRunning(); }

private:
    struct Updater final : public SuspendableTimer, public ComplexDataUIUpdaterBase::EventListener
    {
        explicit Updater (WaveformBroadcaster& b) : owner (b) {}

        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var) override;
        void timerCallback() override;
        void startIfIdle();

        WaveformBroadcaster& owner;
    };

    std::atomic<bool> updatePending{ false };
    std::atomic<bool> interpolate{ true };
    std::function<float (float)> valueTransform;
    juce::Array<juce::WeakReference<Display>> displays;
    Updater updater{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveformBroadcaster)
};

} // namespace vezu
