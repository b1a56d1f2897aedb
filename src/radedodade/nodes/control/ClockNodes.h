// Control nodes driven by time rather than by their inputs: control.timer ticks at an interval
// while it is active, and three listeners of the network's tempo relay: control.tempo_sync (the
// length of a note value at the host tempo, in milliseconds), control.transport (playing or
// stopped) and control.ppq (the position within a loop of note values). They process no audio;
// the modulation wrapper asks for a new value after every call.
//
// The relay calls the listeners on the thread that updates the clock (the audio thread during
// playback, the preparing thread when a node registers), and parameters may be set from any
// thread: everything both sides touch is kept in shared fields.

#pragma once

#include "engine/TempoListener.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/nodes/control/ModeHolders.h"

#include <memory>

namespace radedodade
{

/** A logic object that a node takes its values from: a few built-in modes, and "Custom" for code
    of its user. No such code can be built here, so "Custom" gives the neutral value. */
class OptionalDizaSource
{
public:
    /** What runs a source's custom code in a test; there is only the one that does nothing. */
    struct DizaTestBase
    {
        virtual ~DizaTestBase() = default;
    };

    struct DummyCallbackHandler
    {
    };

    template <typename Handler> struct Tester : public DizaTestBase
    {
    };

    virtual ~OptionalDizaSource() = default;

    virtual std::unique_ptr<DizaTestBase> createTester() = 0;
    virtual void initialise (NodeBase* node) { parentNode = node; }
    virtual juce::String getCodeTemplate() const { return {}; }
    virtual juce::Identifier getId() const = 0;
    virtual bool getOptionFlag() const { return false; }

    NodeBase* getParentNode() const { return parentNode.get(); }

protected:
    juce::WeakReference<NodeBase> parentNode;
};

namespace control
{

/** The timer's value source: "Ping" (1.0), "Toggle" (flips each voice between 0 and 1),
    "Random" (the next number of the sequence all timers share), "Custom" and unknown names (0.0). */
class diza_timer : public OptionalDizaSource, public SelectableMode
{
public:
    static constexpr int maxVoices = 256;
    static juce::StringArray getModes() { return { "Ping", "Toggle", "Random", "Custom" }; }

    diza_timer() : SelectableMode (getModes(), "Ping") {}

    std::unique_ptr<DizaTestBase> createTester() override { return std::make_unique<Tester<DummyCallbackHandler>>(); }

    /** Binds "Mode" to the node and applies the stored text. */
    void initialise (NodeBase* node) override;
    juce::Identifier getId() const override;
    bool getOptionFlag() const override { return true; }

    /** A new mode clears the node's errors; "Toggle" starts the selected voices from 0. The
        timer modes' description calls it updateMode; the mode holder's one callback keeps its name. */
    void onModeChange (const juce::String& newMode) override;

    void prepare (PolyHandler* handler) noexcept { toggleState.prepare (handler); }

    /** In "Toggle": the selected voices start from 0 again. */
    void resetToggleState() noexcept;

    /** The value of the next tick by the mode, also kept for the editor (any thread). */
    double getTimerValue() noexcept;

    double getLastValue() const noexcept { return lastValue; }

    /** True once after each new value, for the editor. */
    bool readDisplayFlag() noexcept { return displayFlag.exchange (false); }

private:
    PerVoiceData<shared_value<double>, maxVoices> toggleState;
    shared_value<double> lastValue{ 0.0 };
    shared_value<bool> displayFlag{ false };

    // Declared last, so it is cleared first when the source goes.
    JUCE_DECLARE_WEAK_REFERENCEABLE (diza_timer)
};

/** Counts the samples of its calls while "Active" and takes the source's next value every
    "Interval" milliseconds, once per call at most; the value is sent after the call. A switch
    of "Active" and a reset send a value at once. */
template <int NV> class timer : public mothernode, public polyphonic_base, public pimpl::templated_mode
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Create a periodic modulation signal if active"; }
    static constexpr bool isNormalisedModulation() { return true; }

    timer();

    void initialise (NodeBase* node) { source.initialise (node); }
    void prepare (PrepareSpecs specs);
    void reset();

    void process (ProcessDataDyn& d) noexcept { tick (d.numSamples); }
    void processFrame (MonoFrame&) noexcept { tick (1); }
    void processFrame (StereoFrame&) noexcept { tick (1); }

    bool handleModulation (double& v) noexcept;

    /** Any thread. */
    void setActive (double v);
    void setInterval (double milliseconds);

    void createParameters (ParameterDataList& list);

    struct State
    {
        shared_value<bool> active{ false };
        shared_value<double> intervalMs{ 500.0 };
        shared_value<int> samplesBetweenTicks{ 22050 };
        shared_value<int> samplesLeft{ 22050 };
        shared_value<int> changed{ 0 };
        shared_value<double> value{ 0.0 };
    };

    const State& getState (int voice) noexcept { return states[voice]; }

    diza_timer source;

private:
    void tick (int numSamples) noexcept;

    shared_value<double> sampleRate{ 44100.0 };
    PerVoiceData<State, NV> states;
};

/** Registers with the network's tempo relay at its first preparation and leaves it when it
    goes. The tempo listener's own description names its notifications transportChanged and
    transportJumped; the node descriptions call them onTransportChange and onResync. */
class clock_base : public mothernode, public vezu::TempoListener
{
public:
    ~clock_base() override;

protected:
    void attachTo (PrepareSpecs specs);

private:
    diza::Types::DllBoundaryTempoSyncer* tempoSyncer = nullptr;
};

/** What the tempo display reads of a tempo node. */
class tempo_sync_base : public clock_base
{
public:
    /** The first voice's period in milliseconds; any thread. */
    virtual double getCurrentTempoMilliseconds() const = 0;
};

/** The length of the "Tempo" note value times "Multiplier" at the host tempo, in milliseconds,
    or "UnsyncedTime" while "Enabled" is off; sent after a call whenever it changed. */
template <int NV> class tempo_sync : public tempo_sync_base, public polyphonic_base, public pimpl::no_mod_normalisation
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Sends the tempo duration as modulation signal"; }
    static constexpr bool isNormalisedModulation() { return false; }

    tempo_sync();

    void prepare (PrepareSpecs specs);
    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}
    bool handleModulation (double& v) noexcept;

    void tempoChanged (double newTempo) override;

    double getCurrentTempoMilliseconds() const override { return getUIData().currentTempoMilliseconds; }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<tempo_sync_base, mothernode>::template createFrom<tempo_sync> (object, updater);
    }

    /** Any thread; each recomputes the selected voices' durations. */
    void setTempo (double v);
    void setMultiplier (double v);
    void setEnabled (double v);
    void setUnsyncedTime (double v);

    void createParameters (ParameterDataList& list);

    struct State
    {
        void refresh() noexcept;

        shared_value<double> currentTempoMilliseconds{ 500.0 };
        shared_value<double> lastTempoMilliseconds{ 0.0 };
        shared_value<bool> enabled{ false };
        shared_value<double> unsyncedTime{ 0.0 };
        shared_value<double> multiplier{ 1.0 };
        shared_value<int> tempoIndex{ 8 };
        shared_value<double> bpm{ 120.0 };
    };

    /** A copy of the first voice's state, for the editor. */
    struct UIData
    {
        double currentTempoMilliseconds, unsyncedTime, multiplier, bpm;
        bool enabled;
        int tempoIndex;
    };

    UIData getUIData() const;

private:
    template <typename F> void update (F&& f)
    {
        states.forEachAddressed (
            [&] (State& s)
            {
                f (s);
                s.refresh();
            });
    }

    PerVoiceData<State, NV> states;
};

/** What the transport and position nodes share: the tempo relay registration and, per voice,
    the value sent last (T is bool for the transport, double for the position). */
template <typename T, int NV> class transport_base : public clock_base, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;

    void prepare (PrepareSpecs specs)
    {
        attachTo (specs);
        lastSent.prepare (specs.voiceIndex);
    }

    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}

protected:
    explicit transport_base (const juce::Identifier& nodeId) : polyphonic_base (nodeId) {}

    /** The value once per change for the current voice. */
    bool sendIfChanged (T now, double& v) noexcept
    {
        auto& last = lastSent.getCurrent();

        if (now == last.get())
            return false;

        last = now;
        v = (double) now;
        return true;
    }

private:
    PerVoiceData<shared_value<T>, NV> lastSent;
};

/** 1.0 when the host starts playing, 0.0 when it stops, each once. */
template <int NV> class transport : public transport_base<bool, NV>
{
public:
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Sends a modulation signal when the transport state changes"; }
    static constexpr bool isNormalisedModulation() { return false; }

    transport() : transport_base<bool, NV> (getNodeTypeId()) {}

    bool handleModulation (double& v) noexcept { return this->sendIfChanged (playing, v); }

    void transportChanged (bool isPlaying, double) override { playing = isPlaying; }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<pimpl::transport_display_kind, mothernode>::template createFrom<transport> (
            object, updater);
    }

private:
    shared_value<bool> playing{ false };
};

/** The playback position within a loop of "Tempo" × "Multiplier" quarter notes, 0 ... 1, sent
    whenever it changed. A stop keeps the last position. */
template <int NV> class ppq : public transport_base<double, NV>
{
public:
    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "Sends a modulation signal with the playback position in quarters when the clock starts.";
    }
    static constexpr bool isNormalisedModulation() { return false; }

    ppq() : transport_base<double, NV> (getNodeTypeId()) {}

    bool handleModulation (double& v) noexcept { return this->sendIfChanged (normalisedPosition, v); }

    void transportChanged (bool isPlaying, double ppqPosition) override;
    void transportJumped (double ppqPosition) override;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<pimpl::transport_display_kind, mothernode>::template createFrom<ppq> (object,
                                                                                                           updater);
    }

    /** Any thread. */
    void setTempo (double v);
    void setMultiplier (double v);

    void createParameters (ParameterDataList& list);

    double getNormalisedPosition() const noexcept { return normalisedPosition; }

private:
    void refresh() noexcept;

    shared_value<double> position{ 0.0 }, loopLength{ 1.0 }, normalisedPosition{ 0.0 };
    shared_value<int> tempoIndex{ 5 };
    shared_value<double> multiplier{ 1.0 };
};

} // namespace control
} // namespace radedodade
