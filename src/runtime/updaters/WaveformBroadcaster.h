// The source side of waveform displays: a module that draws a curve (a shaper's transfer
// function, say) hands out its tables and flags when they changed.
#pragma once

#include <atomic>
#include <functional>

namespace vezu
{

/** Displays poll takeWaveformUpdate() on their own timer and fetch the tables when it is true.
    Message thread, apart from the flag, which any thread may set. */
class WaveformBroadcaster
{
public:
    virtual ~WaveformBroadcaster() = default;

    virtual int getNumWaveformTables() const { return 1; }

    /** The values of the table at the index, their count, and the factor a display multiplies
        them by. */
    virtual void getWaveformTable (int tableIndex, const float*& data, int& numValues, float& normalisation) = 0;

    /** Any thread. */
    void triggerWaveformUpdate() noexcept { updatePending.store (true, std::memory_order_release); }

    /** True once after each trigger. */
    bool takeWaveformUpdate() noexcept { return updatePending.exchange (false, std::memory_order_acq_rel); }

    /** Whether a display joins the values with lines (true) or draws them as steps. The module
        sets it as it hands out a table. */
    void setWaveformInterpolation (bool shouldInterpolate) noexcept { interpolate.store (shouldInterpolate); }
    bool isWaveformInterpolated() const noexcept { return interpolate.load(); }

    /** What a display applies to every value before drawing it; none by default. Set once, in
        the module's constructor. */
    void setWaveformValueTransform (std::function<float (float)> f) { valueTransform = std::move (f); }
    float transformWaveformValue (float v) const { return valueTransform ? valueTransform (v) : v; }

private:
    std::atomic<bool> updatePending{ false };
    std::atomic<bool> interpolate{ true };
    std::function<float (float)> valueTransform;
};

} // namespace vezu
