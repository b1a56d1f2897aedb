// The multi-input control nodes (control.pma, control.logic_op, control.change ...): one node
// template over a logic of MultiLogic.h, per voice, that sends the logic's output through its
// one output whenever the logic has a new one.
//
// Threads: an input may be set on any thread (the audio thread for connections from other
// nodes, the message thread from outside). It writes the addressed logics' shared fields and
// sends at once when it reaches the rendered voice (or the monophonic logic); a polyphonic node
// set from outside a voice sends at each voice's next processing call. The send claims the
// dirty flag with one exchange, so a value goes out once, and the audio thread never locks.
// Editors poll a copy of the logic: writers count the writes they begin and end, and a copy
// that overlapped one is dropped in favour of the last whole one, so no writer ever waits.
#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/nodes/control/MultiLogic.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vezu
{
class VezuEvent;
}

namespace radedodade::control
{

template <int NV, typename ParameterType, typename Logic>
class multi_parameter : public mothernode,
                        public polyphonic_base,
                        public pimpl::combined_parameter_base<Logic>,
                        public pimpl::parameter_node_base<ParameterType>,
                        public pimpl::no_processing
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return Logic::description; }
    static constexpr bool isNormalisedModulation() { return Logic::normalised; }

    multi_parameter();

    void prepare (PrepareSpecs specs) override;
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}
    void process (ProcessDataDyn& data) noexcept { processCall (data.numSamples); }
    void processFrame (MonoFrame&) noexcept { processCall (1); }
    void processFrame (StereoFrame&) noexcept { processCall (1); }

    /** Results leave through the node's own output. */
    bool handleModulation (double&) noexcept { return false; }

    /** Any thread: input I of the addressed logics, then the send. */
    template <int I> void setInput (double value)
    {
        beginWrite();
        logics.forEachAddressed ([value] (Logic& l) { l.set (I, value); });
        endWrite();
        sendPending();
    }

    void createParameters (ParameterDataList& list);

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        using Base = pimpl::combined_parameter_base<Logic>;
        return Base::editorFactory != nullptr ? Base::editorFactory (static_cast<multi_parameter*> (object), updater)
                                              : nullptr;
    }

    /** Message thread: the first voice's logic as a whole; while a write is under way, the
        last whole copy. */
    Logic getUIData() const override;

    /** The logic of a voice (tests, editors). */
    Logic& getLogic (int voice) noexcept { return logics[voice]; }

private:
    void processCall (int numSamples) noexcept;
    void sendPending() noexcept;
    void beginWrite() noexcept;
    void endWrite() noexcept;

    PolyHandler* polyHandler = nullptr;
    PerVoiceData<Logic, NV> logics;
    std::unique_ptr<pimpl::no_mod_normalisation> unscaledMarker;

    std::atomic<std::uint32_t> writesBegun{ 0 }, writesEnded{ 0 };
    mutable Logic lastUIData{};
};

} // namespace radedodade::control
