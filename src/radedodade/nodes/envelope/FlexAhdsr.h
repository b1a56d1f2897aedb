// The flexible AHDSR envelope: attack, hold, decay, sustain and release with their own curve
// exponents, three playback modes (one-shot, held note, loop) and levels and curves that glide
// over 20 ms. flex_ahdsr_base is what the module, the network node and the graph share: the
// per-voice state machine, the parameter records and the two calls the graph makes.
//
// Threads: parameter setters write plain per-voice fields where the parameter changes (no
// lock; outside rendering all voices); ticks, gates and resets run on the audio thread; the
// display is told through the ring buffer's updater.
#pragma once

#include "radedodade/core/DynamicList.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "runtime/realtime/LinearRamp.h"

namespace vezu
{

class flex_ahdsr_base
{
public:
    static constexpr int displayTypeId = 2003;

    /** The envelope's graph editor, defined by the interface layer. */
    class FlexAhdsrGraph;

    /** The display buffer holds one channel of the ten parameter values. */
    static constexpr int numDisplayValues = 10;
    static constexpr int numVoicesOfModule = 256;

    enum Parameter
    {
        Attack = 0,
        Hold,
        Decay,
        Sustain,
        Release,
        Mode,
        AttackLevel,
        AttackCurve,
        DecayCurve,
        ReleaseCurve,
        numParameters
    };

    enum Stage
    {
        Idle = 0,
        AttackStage,
        HoldStage,
        DecayStage,
        SustainStage,
        ReleaseStage,
        Done
    };

    enum PlayMode
    {
        Trigger = 0,
        Note,
        Loop
    };

    /** A straight glide to a target over a fixed number of steps (a jump with no steps). */
    using Ramp = vezu::LinearRamp<float>;

    struct Segment
    {
        Segment() { curve.setValueWithoutRamp (1.0f); }

        Ramp curve;
        float lengthSamples = 0.0f;
        Ramp level;
    };

    /** One voice. Named as the voice state's own description names it (FlexAhdsrVoiceState,
        keyDown, advanceSegment); the envelope module's description calls them State, gate and
        advance. */
    struct FlexAhdsrVoiceState
    {
        FlexAhdsrVoiceState();

        /** The next value; 0 when idle, done or without a running length. */
        float tick() noexcept;

        /** Into the next segment of non-zero length (zero-length ones complete at once). */
        void advanceSegment() noexcept;

        /** Gate on: from the current value into the attack. Gate off: into the release. */
        void setGate (bool on) noexcept;

        /** Position, values and stage back to idle, every ramp at its target. */
        void reset() noexcept;

        /** The sustain target x, the attack and hold targets at least the attack level; each
            glides through its ramp. */
        void setSustainLevel (float x) noexcept;

        bool isActive() const noexcept { return stage != Idle && stage != Done && !notYetRun; }

        /** The display position: the stage plus the fraction of its segment played. */
        float getDisplayPosition() const noexcept
        {
            return length > 0.0f ? (float) stage + position / length : (float) stage;
        }

        // The envelope's own description names these stage, value and notYetRun; the modulation
        // matrix's description of the voice state calls them segment, output and untouched. The
        // envelope owns its core: its names hold.
        int mode = Note;
        int stage = Idle;
        Segment segments[6];
        float position = 0.0f;
        float length = 0.0f;
        float value = 0.0f;
        float startValue = 0.0f;
        float attackLevel = 1.0f;
        bool keyDown = false;
        bool notYetRun = true;
    };

    using State = FlexAhdsrVoiceState;

    /** The ten values the graph draws, in parameter order (the mode reads 0, curves 0 ... 1). */
    struct Parameters
    {
        float values[numParameters] = {};
    };

    /** Offered every drag of the graph first; true when it took the change. */
    struct DragHandlerBase
    {
        virtual ~DragHandlerBase() = default;
        virtual bool onDrag (int parameterIndex, double value)
        {
            juce::ignoreUnused (parameterIndex, value);
            return false;
        }
    };

    /** The display buffer's property object: one channel of the ten values, which the read copy
        takes from the writer while it is a flexible envelope. */
    class Properties : public SimpleRingBuffer::PropertyObject
    {
    public:
        explicit Properties (SimpleRingBuffer::WriterBase* w) : PropertyObject (w) {}

        int getClassIndex() const override { return displayTypeId; }
        bool validateInt (const juce::Identifier& id, int& value) const override;
        void initialiseRingBuffer (SimpleRingBuffer* b) override;
        void transformReadBuffer (juce::AudioSampleBuffer& b) override;

        /** The writer's values without the mode, nine little-endian floats in base-64 text;
            empty without a writer. */
        juce::String getStateAsBase64() const override;

        /** Hands each of the nine values to the writer as a graph edit would; a missing one
            reads 0, and so does one that is zero, subnormal, infinite or not a number. */
        void restoreStateFromBase64 (const juce::String& b64) override;

        /** The graph draws its own shape. */
        juce::Path createPath (juce::Range<int>, juce::Range<float>, juce::Rectangle<float>, double) const override
        {
            return {};
        }
    };

    virtual ~flex_ahdsr_base() = default;

    /** Writes the ten display values of the voice shown last into values (numParameters floats). */
    virtual void fillDisplayValues (float* values) = 0;

    /** What the graph asks of segment k (Stage) of the voice shown last, by kind. */
    enum SegmentQuery
    {
        CurveQuery = 0, // the curve target as a 0 ... 1 curve value
        LengthQuery,    // the segment's length in samples
        LevelQuery      // the level target
    };

    /** 0 for a segment or kind outside the lists. */
    virtual float getSegmentValue (int segment, int kind) = 0;

    /** A drag of the graph: the handler first, else the node's own setter. */
    virtual void setParameterFromGraph (int index, double value) = 0;

    /** 2^((x - 0.5) * 8): 1/16 at 0, 1 (a straight line) at 0.5, 16 at 1. */
    static float curveToExponent (double x) noexcept;
    static float exponentToCurve (float g) noexcept;

    static void registerPropertyObject();
};

} // namespace vezu

namespace radedodade::envelope
{

/** The network's flexible AHDSR ("flex_ahdsr"): multiplies the signal by the envelope, sends the
    value on output 0 and the gate on output 1. The module runs a 256-voice instance with its own
    drag handler and no outputs. */
template <int NV, typename ParameterType = parameter::dynamic_list>
class flex_ahdsr : public pimpl::envelope_base,
                   public mothernode,
                   public vezu::flex_ahdsr_base,
                   public data::display_buffer_base<1>
{
public:
    using State = vezu::flex_ahdsr_base::State;

    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A more advanced AHDSR with draggable curves & more playback modes"; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    flex_ahdsr();

    static juce::Component* createExtraComponent (flex_ahdsr& node, radedodade::data::pimpl::dynamic_base* slot,
                                                  vezu::PooledUIUpdater* updater)
    {
        return pimpl::displays::create (pimpl::displays::flexAhdsrFactory, &node, slot, updater);
    }

    /** Binds the outputs and lets graph drags set the network parameter of the node. */
    void initialise (NodeBase* node);

    void prepare (PrepareSpecs specs) override;

    /** The addressed voices back to idle. */
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { processFrameData (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processFrameData (f.data(), 2); }

    void setAttack (double ms) { setTime (vezu::flex_ahdsr_base::Attack, ms); }
    void setHold (double ms) { setTime (vezu::flex_ahdsr_base::Hold, ms); }
    void setDecay (double ms) { setTime (vezu::flex_ahdsr_base::Decay, ms); }
    void setRelease (double ms) { setTime (vezu::flex_ahdsr_base::Release, ms); }
    void setSustain (double v);
    void setMode (double v);
    void setAttackLevel (double v);
    void setAttackCurve (double v) { setCurve (vezu::flex_ahdsr_base::AttackCurve, v); }
    void setDecayCurve (double v) { setCurve (vezu::flex_ahdsr_base::DecayCurve, v); }
    void setReleaseCurve (double v) { setCurve (vezu::flex_ahdsr_base::ReleaseCurve, v); }

    /** By index 0 ... 9. */
    void setParameter (int index, double value);

    void createParameters (ParameterDataList& list);

    void setRingBufferType (vezu::SimpleRingBuffer& b) override;

    void fillDisplayValues (float* values) override;
    float getSegmentValue (int segment, int kind) override;
    void setParameterFromGraph (int index, double value) override;

    /** Who a graph drag goes to first (null: the node's setter). */
    void setDragHandler (DragHandlerBase* h) noexcept { dragHandler = h; }

    /** The voice of a poly handler index; -1 addresses all. */
    State& getVoice (int index) noexcept { return states[index]; }
    State& getCurrentVoice() noexcept { return states.getCurrent(); }
    PerVoiceData<State, NV>& getStates() noexcept { return states; }

    /** Records the voice shown, and moves the display to its position. */
    void updateDisplay (const State& s, int voiceIndex) noexcept;

    double getTime (int index) const noexcept { return times[juce::jlimit (0, 3, timeSlot (index))]; }

private:
    static int timeSlot (int parameterIndex) noexcept
    {
        return parameterIndex == vezu::flex_ahdsr_base::Release ? 3 : parameterIndex;
    }

    static int segmentOfTime (int parameterIndex) noexcept
    {
        return parameterIndex == vezu::flex_ahdsr_base::Release ? (int) ReleaseStage : parameterIndex + 1;
    }

    void setTime (int index, double ms);
    void setCurve (int index, double x);
    void postChange (int index);
    void processFrameData (float* data, int numChannels) noexcept;

    // The network node's own handler: a drag sets the node's parameter, so it is stored.
    struct parameter_handler : public DragHandlerBase
    {
        bool onDrag (int parameterIndex, double value) override;
        NodeBase* node = nullptr;
    };

    double sampleRate = 44100.0;
    PerVoiceData<State, NV> states;
    bool display = true;
    int shownVoice = 0;
    double times[4] = { 5.0, 0.0, 300.0, 300.0 };
    parameter_handler parameterHandler;
    DragHandlerBase* dragHandler = nullptr;
};

} // namespace radedodade::envelope
