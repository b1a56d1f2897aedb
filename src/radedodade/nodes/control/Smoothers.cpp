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

template <int NV> float linear_ramp<NV>::get() const
{
    const auto& s = state.get();
    return (float) (enabled ? s.getValue() : s.getTarget());
}

template <int NV> void linear_ramp<NV>::resetVoices (int voiceIndex)
{
    state.forEachAddressed (voiceIndex, [] (State& s) { s.jump(); });
}

template <int NV> void linear_ramp<NV>::setVoices (double x, int voiceIndex)
{
    state.forEachAddressed (voiceIndex, [x] (State& s) { s.setTarget (x); });
}

template <int NV> float linear_ramp<NV>::advance()
{
    auto& s = state.get();

    if (!enabled)
        return (float) s.getTarget();

    return (float) s.valueThenAdvance();
}

template <int NV> void linear_ramp<NV>::prepare (PrepareSpecs specs)
{
    base::prepare (specs);
    state.prepare (specs.voiceIndex);
}

template <int NV> void linear_ramp<NV>::refreshVoices (int voiceIndex)
{
    const int steps = sampleRate > 0.0 ? State::stepsForMilliseconds (sampleRate, smoothingTime) : 0;
    state.forEachAddressed (voiceIndex, [steps] (State& s) { s.setRampLength (steps); });
}

//==============================================================================

template <int NV> float low_pass<NV>::get() const
{
    return state.get().lastValue;
}

template <int NV> void low_pass<NV>::resetVoices (int voiceIndex)
{
    state.forEachAddressed (voiceIndex,
                            [] (State& s)
                            {
                                s.smoothing = false;
                                s.lastValue = s.target;
                                s.filter.resetToValue (s.target);
                            });
}

template <int NV> void low_pass<NV>::setVoices (double newTarget, int voiceIndex)
{
    const auto x = (float) newTarget;

    state.forEachAddressed (voiceIndex,
                            [x] (State& s)
                            {
                                if (x != s.target)
                                {
                                    s.target = x;
                                    s.smoothing = x != s.lastValue;
                                }
                            });
}

template <int NV> float low_pass<NV>::advance()
{
    auto& s = state.get();
    float r = s.target;

    if (enabled && s.smoothing)
    {
        r = s.filter.smooth (s.target);
        const float d = r - s.target;
        s.smoothing = !(-0.001f < d && d < 0.001f);
        s.lastValue = r;
    }

    return r;
}

template <int NV> void low_pass<NV>::prepare (PrepareSpecs specs)
{
    base::prepare (specs);
    state.prepare (specs.voiceIndex);
}

template <int NV> void low_pass<NV>::refreshVoices (int voiceIndex)
{
    const double rate = sampleRate, time = smoothingTime;

    state.forEachAddressed (voiceIndex,
                            [rate, time] (State& s)
                            {
                                s.filter.setSampleRate (rate);
                                s.filter.setSmoothingTime (time);
                            });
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

    const int mode = requestedMode.exchange (-1, std::memory_order_acquire);

    if (mode < 0)
        return;

    current = mode == 0   ? static_cast<base*> (&noSmoothing)
              : mode == 2 ? static_cast<base*> (&lowPass)
                          : static_cast<base*> (&linearRamp);

    if (current->smoothingTime != smoothingTime)
    {
        current->smoothingTime = smoothingTime;
        current->refreshVoices (-1);
    }

    // Every voice of the new smoother stands at the target at once.
    current->setVoices (target, -1);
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
    target = newTarget;
    current->setVoices (newTarget, voiceIndex);
}

template <int NV> float dynamic<NV>::advance()
{
    takeModeRequest();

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

template struct linear_ramp<1>;
template struct linear_ramp<256>;
template struct low_pass<1>;
template struct low_pass<256>;
template struct dynamic<1>;
template struct dynamic<256>;

} // namespace radedodade::smoothers
