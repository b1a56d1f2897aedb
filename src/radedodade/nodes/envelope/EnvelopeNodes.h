// The envelope family: "envelope.ahdsr" and "envelope.simple_ar" multiply the signal by their
// envelope and send its value (output 0) and gate (output 1) through a two-output list, with a
// display buffer of their curve (types 2002 and 2001); "envelope.voice_manager" and
// "envelope.silent_killer" end voices of a polyphonic network; and the placeholder "core.faust".
//
// The mono envelopes count held notes and honour the sustain pedal; the 256-voice ones open and
// close the gate of the voice being rendered. The state machines are vezu::SimpleArEnvelopeState
// and vezu::AhdsrEnvelopeVoice (runtime/math), which the envelope modulators share.
//
// Threads: parameter setters run where the parameter changes (plain fields of the addressed
// voices, no lock), events, process, frames and reset on the audio thread, prepare under the
// network's lock. Display changes only post a message to the ring buffer's updater.

#pragma once

#include "radedodade/core/DynamicList.h"
#include "runtime/realtime/BlockSplitter.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/math/EnvelopeStates.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{
class PooledUIUpdater;
} // namespace vezu

namespace radedodade::data::pimpl
{
class dynamic_base;
} // namespace radedodade::data::pimpl

namespace radedodade::envelope
{

namespace pimpl
{

/** What both envelopes share: the two outputs and the note counting of the mono forms. */
class envelope_base : public polyphonic_base
{
public:
    explicit envelope_base (const juce::Identifier& nodeId);
    ~envelope_base() override;

    /** Binds the outputs to the node and makes them two (without undo). */
    void initialiseOutputs (NodeBase* node);

    /** Note counting with the sustain pedal: setGate (true / false) when the gate changes. With
        retrigger every note-on opens the gate again. Audio thread. */
    template <typename F> void handleMonoEvent (const vezu::VezuEvent& e, bool retrigger, F&& setGate);

    /** After a block or frame: the value while active, and on a change of the active state the
        new gate on output 1 and 0 on output 0. */
    void postProcess (bool wasActive, bool isActive, float value) noexcept;

    /** Output 1 and then output 0 receive 0. */
    void sendZeros() noexcept;

    void clearNoteCounters() noexcept
    {
        numHeld = 0;
        numPedalHeld = 0;
    }

    parameter::dynamic_list& getOutputs() noexcept { return outputs; }
    int getNumHeldNotes() const noexcept { return numHeld; }

protected:
    parameter::dynamic_list outputs;
    bool pedal = false;
    int numHeld = 0;
    int numPedalHeld = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (envelope_base)
};

/** The node calls both envelopes answer alike; a frame of either width runs through the
    envelope's processFrameData (data, numChannels). */
template <class Envelope, int NV> struct envelope_node
{
    static constexpr int NumVoices = NV;
    bool isProcessingVezuEvent() const noexcept { return true; }

    void initialise (NodeBase* node) { self().initialiseOutputs (node); }
    void processFrame (MonoFrame& f) noexcept { self().processFrameData (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { self().processFrameData (f.data(), 2); }

private:
    Envelope& self() noexcept { return static_cast<Envelope&> (*this); }
};

/** Set by the interface layer: the inline displays of the three envelopes, each given the
    envelope and its display buffer slot (null while unset: the node shows none). */
struct displays
{
    using Factory = juce::Component* (*) (envelope_base* envelope, data::pimpl::dynamic_base* slot,
                                          vezu::PooledUIUpdater* updater);
    static Factory ahdsrFactory, flexAhdsrFactory, arFactory;

    static juce::Component* create (Factory f, envelope_base* envelope, data::pimpl::dynamic_base* slot,
                                    vezu::PooledUIUpdater* updater)
    {
        return f != nullptr ? f (envelope, slot, updater) : nullptr;
    }
};

template <typename F> void envelope_base::handleMonoEvent (const vezu::VezuEvent& e, bool retrigger, F&& setGate)
{
    if (e.isAllNotesOff())
    {
        clearNoteCounters();
        setGate (false);
    }
    else if (e.isController() && e.getControllerNumber() == 64)
    {
        const bool down = e.getVelocity() > 64;

        if (pedal && !down)
        {
            numHeld = juce::jmax (numHeld - numPedalHeld, 0);
            numPedalHeld = 0;

            if (numHeld == 0)
                setGate (false);
        }

        pedal = down;
    }
    else if (e.isNoteOn())
    {
        ++numHeld;

        if (numHeld == 1 || retrigger)
            setGate (true);
    }
    else if (e.isNoteOff())
    {
        if (pedal)
            ++numPedalHeld;
        else
        {
            numHeld = juce::jmax (numHeld - 1, 0);

            if (numHeld == 0)
                setGate (false);
        }
    }
}

/** A block without channels or samples is left alone (and sends nothing). */
inline bool hasAudio (const ProcessDataDyn& d) noexcept
{
    return d.numChannels > 0 && d.numSamples > 0 && d.channels != nullptr;
}

/** Channel 0 of a block, or the first two channels, times the envelope: render (gains, n) makes
    the gains of the next n samples into a local buffer. */
template <typename Render> void multiplyByEnvelope (ProcessDataDyn& d, Render&& render) noexcept
{
    constexpr int chunk = 64;
    float gains[chunk];
    const int numChannels = juce::jmin (2, d.numChannels);

    vezu::BlockSplitter::forEachPiece (d.numSamples, chunk,
                                       [&] (int start, int n)
                                       {
                                           render (gains, n);

                                           for (int c = 0; c < numChannels; ++c)
                                               juce::FloatVectorOperations::multiply (d.channels[c] + start, gains, n);
                                       });
}

/** The same for an envelope that stands still for the block. */
inline void multiplyByConstant (ProcessDataDyn& d, float v) noexcept
{
    for (int c = 0; c < juce::jmin (2, d.numChannels); ++c)
        juce::FloatVectorOperations::multiply (d.channels[c], v, d.numSamples);
}

/** The property object of an envelope's display: one channel of a fixed length, drawn from the
    envelope that writes the buffer. */
class envelope_display_properties : public vezu::SimpleRingBuffer::PropertyObject
{
public:
    int getClassIndex() const override { return typeId; }
    bool validateInt (const juce::Identifier& id, int& value) const override;
    void initialiseRingBuffer (vezu::SimpleRingBuffer* b) override;

protected:
    envelope_display_properties (vezu::SimpleRingBuffer::WriterBase* w, mothernode* envelopeNode, int typeIdToUse,
                                 int bufferLength);

    juce::WeakReference<mothernode> envelope;

private:
    const int typeId, length;
};

/** The display part of simple_ar: the attack, release and curve its property object draws. */
class simple_ar_base : public mothernode, public data::display_buffer_base<1>
{
public:
    static constexpr int displayTypeId = 2001;
    static constexpr int displayLength = 1024;

    using State = vezu::SimpleArEnvelopeState;

    /** The read buffer is a simulated attack, one sample at the top and the release, on a time
        scale that fits both with a further 100 ms into 512 samples. */
    class PropertyObject : public envelope_display_properties
    {
    public:
        explicit PropertyObject (vezu::SimpleRingBuffer::WriterBase* w);

        /** None: the node's own display draws the curve. */
        vezu::ComplexDataUIBase::EditorBase* createComponent() override { return nullptr; }

        void transformReadBuffer (juce::AudioSampleBuffer& b) override;

        /** The curve for attack a, release r (ms) and curve c into 1024 values. */
        static void render (double a, double r, double c, float* data, int numValues);
    };

    simple_ar_base();
    ~simple_ar_base() override;

    void setRingBufferType (vezu::SimpleRingBuffer& b) override;

    /** 0 attack, 1 release, 2 curve: stored, and the display redraws; 3: the display position. */
    void setDisplayValue (int index, double value);

    double getDisplayValue (int index) const noexcept { return displayValues[(size_t) juce::jlimit (0, 2, index)]; }

protected:
    double displayValues[3] = { 10.0, 10.0, 0.0 };
};

/** The shared settings of ahdsr and its display part. */
class ahdsr_base : public mothernode, public data::display_buffer_base<1>, public vezu::AhdsrEnvelopeSettings
{
public:
    static constexpr int displayTypeId = 2002;
    static constexpr int numDisplayValues = 9;

    using state_base = vezu::AhdsrEnvelopeVoice;

    /** The node's parameters, numbered as the display values they show. */
    enum Parameters
    {
        Attack = 0,
        AttackLevel,
        Hold,
        Decay,
        Sustain,
        Release,
        AttackCurve,
        Retrigger,
        Gate
    };

    /** Nine values: attack (ms), attack level (dB), hold, decay (ms), sustain (dB), release (ms),
        attack curve, retrigger and gate; the outline draws the first seven. */
    class AhdsrRingBufferProperties : public envelope_display_properties
    {
    public:
        explicit AhdsrRingBufferProperties (vezu::SimpleRingBuffer::WriterBase* w);

        void transformReadBuffer (juce::AudioSampleBuffer& b) override;
        juce::Path createPath (juce::Range<int> sampleRange, juce::Range<float> valueRange,
                               juce::Rectangle<float> targetBounds, double startValue) const override;

        /** The outline of nine values in bounds of w x h (3 pixels of margin). */
        static juce::Path createOutline (const float* v, float w, float h);
    };

    ahdsr_base();
    ~ahdsr_base() override;

    void setRingBufferType (vezu::SimpleRingBuffer& b) override;

    /** Stores the display copy and lets the display redraw. With isGain, the two levels (attack
        level and sustain, 0 ... 1) are stored in decibels (levelToDecibels). */
    void setDisplayValue (int index, float value, bool isGain = false);

    float getDisplayValue (int index) const noexcept
    {
        return displayValues[(size_t) juce::jlimit (0, numDisplayValues - 1, index)];
    }

    /** 20 log10 of the level within 0 ... 1, at least -100. */
    static float levelToDecibels (float gain) noexcept;

protected:
    // In parameter order, so slots 7 and 8 hold retrigger and gate, as the envelope node's own
    // description gives them (it owns the node); the display's summary has the decay curve at 7.
    // The outline reads slots 0 to 6 only.
    float displayValues[numDisplayValues] = { 10.0f, 0.0f, 20.0f, 300.0f, -6.0206f, 20.0f, 0.5f, 0.0f, 0.0f };

    // The display clock: every displayUpdateInterval samples the position of the rendered voice.
    double displayUpdateRate = 30.0;
    int displayUpdateInterval = 1;
    int displayUpdateCounter = 0;
    int lastDisplayedState = vezu::AhdsrEnvelopeVoice::IDLE;
    int samplesInState = 0;
};

} // namespace pimpl

//==============================================================================
/** Attack, hold, decay, sustain and release; "Retrigger" makes every note of the mono form
    restart the attack (from the current value). */
template <int NV, typename ParameterType = parameter::dynamic_list>
class ahdsr : public pimpl::envelope_base,
              public pimpl::ahdsr_base,
              public pimpl::envelope_node<ahdsr<NV, ParameterType>, NV>
{
public:
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "The AHDSR envelope from VEZU"; }

    ahdsr();

    /** The display of a network node, over the slot the node's wrapper gives its buffer. */
    static juce::Component* createExtraComponent (ahdsr& node, data::pimpl::dynamic_base* slot,
                                                  vezu::PooledUIUpdater* updater)
    {
        return pimpl::displays::create (pimpl::displays::ahdsrFactory, &node, slot, updater);
    }

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& d) noexcept;

    void setAttack (double ms);
    void setAttackLevel (double gain);
    void setHold (double ms);
    void setDecay (double ms);
    void setSustain (double gain);
    void setRelease (double ms);
    void setAttackCurve (double c);
    void setRetrigger (double v);
    void setGate (double v);

    void createParameters (ParameterDataList& list);

    /** The state of the voice being rendered (tests). */
    state_base& getCurrentVoice() noexcept { return states.getCurrent(); }
    state_base& getVoice (int index) noexcept { return states[index]; }

private:
    /** The sanitised value, shown and stored in the shared settings; the caller updates the
        voices. */
    template <typename R>
    float storeSetting (int index, double value, R (vezu::AhdsrEnvelopeSettings::*store) (float) noexcept);

    /** storeSetting, then the addressed voices take the time and recalculate that stage. */
    template <typename R>
    void setStageTime (int index, double ms, R (vezu::AhdsrEnvelopeSettings::*store) (float) noexcept,
                       float state_base::*time, void (state_base::*recalculate)() noexcept);

    void setGateOf (state_base& s, bool on) noexcept;
    void processFrameData (float* data, int numChannels) noexcept;
    friend struct pimpl::envelope_node<ahdsr<NV, ParameterType>, NV>;
    void afterProcessing (state_base& s, bool wasActive, int numSamples) noexcept;

    PerVoiceData<state_base, NV> states;
    bool retrigger = false;
};

/** Attack and release of a gate, by a one-pole follower, a linear ramp or a power curve. */
template <int NV, typename ParameterType = parameter::dynamic_list>
class simple_ar : public pimpl::envelope_base,
                  public pimpl::simple_ar_base,
                  public pimpl::envelope_node<simple_ar<NV, ParameterType>, NV>
{
public:
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A simple attack / release envelope"; }

    simple_ar();

    static juce::Component* createExtraComponent (simple_ar& node, data::pimpl::dynamic_base* slot,
                                                  vezu::PooledUIUpdater* updater)
    {
        return pimpl::displays::create (pimpl::displays::arFactory, &node, slot, updater);
    }

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& d) noexcept;

    void setAttack (double ms);
    void setRelease (double ms);
    void setGate (double v);
    void setAttackCurve (double c);

    void createParameters (ParameterDataList& list);

    State& getCurrentVoice() noexcept { return states.getCurrent(); }

private:
    /** The attack or release (display value 0 or 1) of the addressed voices. */
    void setTime (int index, float State::*time, double ms);

    void processFrameData (float* data, int numChannels) noexcept;
    friend struct pimpl::envelope_node<simple_ar<NV, ParameterType>, NV>;

    PerVoiceData<State, NV> states;
};

//==============================================================================
/** Holds the network's voice record, through which its nodes end voices. */
class voice_manager_base : public mothernode
{
public:
    class editor;

    /** Set by the interface layer: builds the inline editor with the "panic" button. */
    using EditorFactory = juce::Component* (*) (voice_manager_base* object, vezu::PooledUIUpdater* updater);
    static EditorFactory editorFactory;

    static juce::Component* createEditor (voice_manager_base* object, vezu::PooledUIUpdater* updater)
    {
        return editorFactory != nullptr ? editorFactory (object, updater) : nullptr;
    }

    void prepare (PrepareSpecs specs) { polyHandler = specs.voiceIndex; }

    /** Asks the host to end the current voice (voice 0 when polyphony is off); nothing without
        a handler, or when the host's resetter is starting that voice. */
    void resetCurrentVoice() const;

    PolyHandler* getPolyHandler() const noexcept { return polyHandler; }

protected:
    PolyHandler* polyHandler = nullptr;
};

/** "Kill Voice" below 0.5 while a voice renders ends that voice. */
class voice_manager : public voice_manager_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Sends a voice reset message when `Value < 0.5`"; }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return createEditor (static_cast<voice_manager*> (object), updater);
    }

    void process (ProcessDataDyn&) noexcept {}
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}

    void setKillVoice (double v);
    void createParameters (ParameterDataList& list);
};

/** Ends a released voice once one of its blocks is silent (every sample within 10^-4.5). */
template <int NV> class silent_killer : public voice_manager_base, public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Send a voice reset message as soon when silence is detected"; }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return createEditor (static_cast<silent_killer*> (object), updater);
    }

    silent_killer();

    void prepare (PrepareSpecs specs);
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;
    void process (ProcessDataDyn& d) noexcept;

    /** Stored; the silence test uses its fixed level. */
    void setThreshold (double dB);
    void setActive (double v);

    void createParameters (ParameterDataList& list);

private:
    PerVoiceData<bool, NV> noteHeld;
    double threshold = 0.0;
    bool active = false;
};

} // namespace radedodade::envelope

namespace radedodade::core
{

/** Stands for the node of a compiler this build has not: its prepare records error 20. */
class faust : public mothernode
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return ""; }

    void prepare (PrepareSpecs);
    void process (ProcessDataDyn&) noexcept {}
};

} // namespace radedodade::core
