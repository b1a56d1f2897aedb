// Control-rate smoothers: one step per processing call of their owner, so their rate is the
// sample rate over the block size. No smoothing, a linear ramp, a one-pole low pass over
// vezu::Smoother, and the dynamic smoother that holds one of each and switches by "Mode".

#pragma once

#include "runtime/realtime/LinearRamp.h"
#include "runtime/realtime/Smoother.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/nodes/control/ModeHolders.h"

#include <atomic>

namespace radedodade::smoothers
{

/** set, reset, advance, prepare and refreshSmoothingTime run on the audio thread (or where the
    network is prepared). In the 256-voice kinds set, reset and refreshSmoothingTime act on the
    addressed voices, advance and get on the rendered one; the ...Voices forms take the voice
    index from the caller (-1: all voices), for changes another thread asked for. */
struct base
{
    virtual ~base() = default;

    virtual float get() const = 0;
    virtual void reset() { resetVoices (getAddressedVoice()); }
    virtual void set (double newTarget) { setVoices (newTarget, getAddressedVoice()); }
    virtual float advance() = 0;

    /** The control rate (sample rate / block size), then every voice's step count or filter. */
    virtual void prepare (PrepareSpecs specs);

    virtual void refreshSmoothingTime() { refreshVoices (getAddressedVoice()); }
    virtual void initialise (NodeBase*) {}

    virtual void resetVoices (int voiceIndex) = 0;
    virtual void setVoices (double newTarget, int voiceIndex) = 0;
    virtual void refreshVoices (int voiceIndex) = 0;

    /** The voice index the plain forms address now (-1: all). */
    virtual int getAddressedVoice() const { return -1; }

    static double getControlRate (const PrepareSpecs& specs) noexcept
    {
        return specs.blockSize > 0 ? specs.sampleRate / (double) specs.blockSize : 0.0;
    }

    double sampleRate = 0.0;
    double smoothingTime = 0.0;
    bool enabled = true;
};

/** One value for all voices. */
template <int NV> struct no : public base
{
    float get() const override { return value; }
    float advance() override { return value; }
    void resetVoices (int) override {}
    void setVoices (double newTarget, int) override { value = (float) newTarget; }
    void refreshVoices (int) override {}

    float value = 0.0f;
};

/** A smoother with a state per voice. Voice holds the State and what a step, a new target, a
    reset and a new smoothing time do to one voice; the voices are addressed here. */
template <class Voice, int NV> struct per_voice : public base
{
    using State = typename Voice::State;

    float get() const override { return Voice::get (state.getCurrent(), enabled); }
    float advance() override { return Voice::advance (state.getCurrent(), enabled); }

    void prepare (PrepareSpecs specs) override
    {
        base::prepare (specs);
        state.prepare (specs.voiceIndex);
    }

    void resetVoices (int voiceIndex) override { state.forEachAddressed (voiceIndex, Voice::reset); }

    void setVoices (double newTarget, int voiceIndex) override
    {
        state.forEachAddressed (voiceIndex, [newTarget] (State& s) { Voice::setTarget (s, newTarget); });
    }

    void refreshVoices (int voiceIndex) override
    {
        const double rate = sampleRate, time = smoothingTime;
        state.forEachAddressed (voiceIndex, [rate, time] (State& s) { Voice::setTime (s, rate, time); });
    }

    int getAddressedVoice() const override { return state.getVoiceIndex(); }

    PerVoiceData<State, NV> state;
};

/** A voice of the linear ramp: advance returns the value before the step, so the first call
    after a new target returns the old value; the ramp ends on the sum of its steps. */
struct ramp_voice
{
    using State = vezu::LinearRamp<double, false>;

    static float get (const State& s, bool enabled) noexcept
    {
        return (float) (enabled ? s.getValue() : s.getTarget());
    }

    static float advance (State& s, bool enabled) noexcept
    {
        return (float) (enabled ? s.valueThenAdvance() : s.getTarget());
    }

    static void reset (State& s) noexcept { s.jump(); }
    static void setTarget (State& s, double x) noexcept { s.setTarget (x); }

    static void setTime (State& s, double rate, double milliseconds) noexcept
    {
        s.setRampLength (rate > 0.0 ? State::stepsForMilliseconds (rate, milliseconds) : 0);
    }
};

/** A voice of the one-pole low pass: it stops smoothing once within 0.001 of the target and
    returns the target from then on. */
struct low_pass_voice
{
    struct State
    {
        bool smoothing = false;
        float lastValue = 0.0f;
        float target = 0.0f;
        vezu::Smoother filter;
    };

    static float get (const State& s, bool) noexcept { return s.lastValue; }
    static float advance (State& s, bool enabled) noexcept;
    static void reset (State& s) noexcept;
    static void setTarget (State& s, double newTarget) noexcept;
    static void setTime (State& s, double rate, double milliseconds) noexcept;
};

template <int NV> struct linear_ramp : public per_voice<ramp_voice, NV>
{
};

template <int NV> struct low_pass : public per_voice<low_pass_voice, NV>
{
};

/** The "Mode" names in index order; any other text selects the linear ramp. */
juce::StringArray getModes();

/** The dynamic smoother's mode property and what its editor reads. A mode change arrives on the
    thread that changes "Mode" while the audio thread may be advancing: it is stored as one
    request, and the audio thread switches (and jumps every voice of the new smoother to the
    target) at its next call. */
struct dynamic_base : public base, public SelectableMode
{
    class editor;

    static constexpr const char* modeNamespace = "smoothers";

    dynamic_base();
    ~dynamic_base() override;

    void initialise (NodeBase* node) override { SelectableMode::initialise (node); }
    void onModeChange (const juce::String& newMode) override;

    /** The last output; any thread. */
    float get() const override { return lastValue.load (std::memory_order_relaxed); }

    /** Set by each new output; the editor's timer reads and clears it. */
    std::atomic<int> valueChanged{ 0 };

protected:
    /** 0 no smoothing, 1 linear ramp, 2 low pass; -1 while nothing waits. */
    std::atomic<int> requestedMode{ -1 };
    std::atomic<float> lastValue{ 0.0f };
    double target = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamic_base)
};

template <int NV> struct dynamic : public dynamic_base
{
    dynamic();

    /** The last output while disabled; otherwise one step of the active smoother. A mode
        change waiting is carried out first (also by reset). */
    float advance() override;
    void reset() override;

    /** All three smoothers; the active one stays. */
    void prepare (PrepareSpecs specs) override;

    void resetVoices (int voiceIndex) override;
    void setVoices (double newTarget, int voiceIndex) override;

    /** Hands the smoothing time to the active smoother when it differs from its own. */
    void refreshVoices (int voiceIndex) override;

    int getAddressedVoice() const override { return linearRamp.getAddressedVoice(); }

    /** The smoother in use (audio thread; a mode change waits for the next advance or reset). */
    base* getActiveSmoother() const noexcept { return current; }

    no<NV> noSmoothing;
    linear_ramp<NV> linearRamp;
    low_pass<NV> lowPass;

private:
    void takeModeRequest() noexcept;

    base* current = &linearRamp;
};

} // namespace radedodade::smoothers
