/*
 * Steps the low pass voices and switches between the three smoothers. dynamic forwards targets,
 * times and resets to the current smoother only, and keeps the last output for get. A mode change
 * waits in requestedMode until advance or reset takes it up, before doing anything else. The new
 * smoother then gets the time and target that dynamic has kept, because it received neither while
 * inactive.
 */
#include "radedodade/nodes/control/Smoothers.h"

#include <cmath>

namespace radedodade::smoothers
{

void base::prepare (PrepareSpecs specs)
{
    sampleRate = getControlRate (specs);
    refreshVoices (-1);
}

//==============================================================================

float low_pass_voice::advance (State& s, bool enabled) noexcept
{
    float r = s.target;

    if (enabled && s.smoothing)
    {
        r = s.filter.smooth (s.target);
        const float d = r - s.target;
        // With target 1, a filter output of 0.9995 ends the smoothing but is still returned once;
        // the next call returns exactly 1.
        s.smoothing = !(-0.001f < d && d < 0.001f);
        s.lastValue = r;
    }

    return r;
}

void low_pass_voice::reset (State& s) noexcept
{
    s.smoothing = false;
    s.lastValue = s.target;
    s.filter.resetToValue (s.target);
}

void low_pass_voice::setTarget (State& s, double newTarget) noexcept
{
    const auto x = (float) newTarget;

    if (x != s.target)
    {
        s.target = x;
        s.smoothing = x != s.lastValue;
    }
}

void low_pass_voice::setTime (State& s, double rate, double milliseconds) noexcept
{
    s.filter.setSampleRate (rate);
    s.filter.setSmoothingTime (milliseconds);
}

//==============================================================================

juce::StringArray getModes()
{
    return { "NoSmoothing", "Linear Ramp", "Low Pass" };
}

dynamic_base::dynamic_base() : SelectableMode (getModes(), "Linear Ramp") {}

dynamic_base::~dynamic_base()
{
    masterReference.clear();
}

void dynamic_base::onModeChange (const juce::String& newMode)
{
    SelectableMode::onModeChange (newMode);
    const int index = getModeIndex();
    requestedMode.store (index == 0 || index == 2 ? index : 1, std::memory_order_release);
}

template <int NV> dynamic<NV>::dynamic() = default;

template <int NV> void dynamic<NV>::takeModeRequest() noexcept
{
    if (requestedMode.load (std::memory_order_relaxed) < 0)
        return;

    // The exchange takes the request and clears it in one step, so a mode stored right afterwards
    // is kept for the next call.
    const int mode = requestedMode.exchange (-1, std::memory_order_acquire);

    if (mode < 0)
        return;

    current = mode == 0   ? static_cast<base*> (&noSmoothing)
              : mode == 2 ? static_cast<base*> (&lowPass)
                          : static_cast<base*> (&linearRamp);

    // The time may have changed while this smoother was inactive, so it catches up before its
    // voices are used.
    if (current->smoothingTime != smoothingTime)
    {
        current->smoothingTime = smoothingTime;
        current->refreshVoices (-1);
    }

    // Every voice of the new smoother stands at the target at once.
    current->setVoices (target, -1);
    // Must follow setVoices: a reset before it would jump to the target this smoother held when it
    // was last active.
    current->resetVoices (-1);
}

template <int NV> void dynamic<NV>::reset()
{
    takeModeRequest();
    base::reset();
}

template <int NV> void dynamic<NV>::resetVoices (int voiceIndex)
{
    current->resetVoices (voiceIndex);
}

template <int NV> void dynamic<NV>::setVoices (double newTarget, int voiceIndex)
{
    // Kept for a later mode change, which gives every voice this one target, the last one set for
    // whichever voice.
    target = newTarget;
    current->setVoices (newTarget, voiceIndex);
}

template <int NV> float dynamic<NV>::advance()
{
    takeModeRequest();

    // Targets still reach the active smoother while disabled, but it is not stepped and the output
    // stays frozen.
    if (!enabled)
        return get();

    const float v = current->advance();

    // A NaN never equals the last output, so it counts as a change.
    if (!(v == lastValue.load (std::memory_order_relaxed)))
    {
        lastValue.store (v, std::memory_order_relaxed);
        valueChanged.store (1, std::memory_order_relaxed);
    }

    return v;
}

template <int NV> void dynamic<NV>::prepare (PrepareSpecs specs)
{
    sampleRate = getControlRate (specs);
    lowPass.prepare (specs);
    linearRamp.prepare (specs);
    noSmoothing.prepare (specs);
}

template <int NV> void dynamic<NV>::refreshVoices (int voiceIndex)
{
    if (current->smoothingTime != smoothingTime)
    {
        current->smoothingTime = smoothingTime;
        current->refreshVoices (voiceIndex);
    }
}

template struct dynamic<1>;
template struct dynamic<256>;

} // namespace radedodade::smoothers
