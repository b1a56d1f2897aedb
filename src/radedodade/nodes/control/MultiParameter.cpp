/*
 * Turns writes to a logic's inputs into sends through the node's output, for one voice or many.
 * setInput() writes the logics between beginWrite() and endWrite(), then sendPending() claims the
 * dirty flag and passes getValue() on. processCall() repeats that send in each processing call,
 * which picks up values set outside a voice and delays that have run out. getUIData() uses the two
 * write counters to recognise a copy disturbed by a write. A polyphonic node sends nothing until
 * prepare() has given it a voice handler.
 */
#include "radedodade/nodes/control/MultiParameter.h"

#include "radedodade/core/OpaqueNode.h"

namespace radedodade::control
{

template <int NV, typename P, typename Logic> juce::Identifier multi_parameter<NV, P, Logic>::getNodeTypeId()
{
    static const juce::Identifier id (Logic::id);
    return id;
}

template <int NV, typename P, typename Logic>
multi_parameter<NV, P, Logic>::multi_parameter()
    : polyphonic_base (getNodeTypeId()), pimpl::parameter_node_base<P> (getNodeTypeId())
{
    // blend is neither normalised nor unnormalised, so it gets no marker.
    if constexpr (Logic::unnormalised)
        unscaledMarker = std::make_unique<pimpl::no_mod_normalisation> (getNodeTypeId(), Logic::getUnscaledInputs());
}

template <int NV, typename P, typename Logic> void multi_parameter<NV, P, Logic>::prepare (PrepareSpecs specs)
{
    polyHandler = specs.voiceIndex;
    logics.prepare (specs.voiceIndex);
}

template <int NV, typename P, typename Logic> void multi_parameter<NV, P, Logic>::reset() noexcept
{
    // Of the logics only logic_op goes back to a start state; the others keep their inputs through
    // a reset.
    if constexpr (std::is_same_v<Logic, multilogic::logic_op>)
    {
        beginWrite();
        logics.forEachAddressed ([] (Logic& l) { l.reset(); });
        endWrite();
    }
}

template <int NV, typename P, typename Logic> void multi_parameter<NV, P, Logic>::beginWrite() noexcept
{
    // Raised before any field changes. The fence pairs with the acquire fence in getUIData(): a
    // copy that picked up part of this write then finds the count changed and is dropped.
    writesBegun.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
}

template <int NV, typename P, typename Logic> void multi_parameter<NV, P, Logic>::endWrite() noexcept
{
    // Counters rather than a flag let writers on several threads overlap: with two begun and one
    // ended, the numbers still differ and the data counts as being written.
    writesEnded.fetch_add (1, std::memory_order_release);
}

template <int NV, typename P, typename Logic> Logic multi_parameter<NV, P, Logic>::getUIData() const
{
    // Ended is read first: a write begun after it makes the two differ.
    const auto ended = writesEnded.load (std::memory_order_acquire);
    const auto begun = writesBegun.load (std::memory_order_acquire);

    if (begun == ended)
    {
        Logic copy (const_cast<multi_parameter*> (this)->logics[0]);
        std::atomic_thread_fence (std::memory_order_acquire);

        // Catches a write that began during the copy: if both counts were 7 before it and begun is
        // now 8, the copy may be mixed and is not kept.
        if (writesBegun.load (std::memory_order_relaxed) == begun)
            lastUIData = copy;
    }

    return lastUIData;
}

template <int NV, typename P, typename Logic> void multi_parameter<NV, P, Logic>::sendPending() noexcept
{
    if constexpr (NV > 1)
    {
        // Outside a voice the flag stays raised, so each voice sends its own value when it is next
        // rendered.
        if (polyHandler == nullptr || logics.getVoiceIndex() == -1)
            return;
    }

    auto& l = logics.getCurrent();

    // The flag is claimed before the value is computed. A write that comes in between raises it
    // again and is sent later; clearing it afterwards would lose that write.
    if (l.dirty.exchange (false))
        this->p.call (l.getValue());
}

template <int NV, typename P, typename Logic> void multi_parameter<NV, P, Logic>::processCall (int numSamples) noexcept
{
    // The count moves on before the send below, so a delay that ends in this call goes out in this
    // call. With several voices only the rendered one advances, which keeps their delays
    // independent.
    if constexpr (std::is_same_v<Logic, multilogic::delay_cable>)
    {
        if constexpr (NV > 1)
        {
            if (polyHandler != nullptr && logics.getVoiceIndex() != -1)
            {
                beginWrite();
                logics.getCurrent().advance (numSamples);
                endWrite();
            }
        }
        else
        {
            beginWrite();
            logics.getCurrent().advance (numSamples);
            endWrite();
        }
    }
    else
        juce::ignoreUnused (numSamples);

    sendPending();
}

namespace
{
template <typename Node, int I> ParameterData describe (Node& node, const multilogic::InputInfo& info)
{
    ParameterRange r (info.minimum, info.maximum, info.step);

    // Puts the listed centre at mid travel: Gamma runs from 0.5 to 2 and gets 1 there instead of
    // 1.25. A centre of 0 means a linear range.
    if (info.centre != 0.0)
        r.setSkewForCentre (info.centre);

    auto d = createParameterData<&Node::template setInput<I>> (node, I, info.name, r, info.defaultValue);

    if (info.valueNames.size() > 1)
        d.setValueNames (info.valueNames);

    return d;
}
} // namespace

template <int NV, typename P, typename Logic>
void multi_parameter<NV, P, Logic>::createParameters (ParameterDataList& list)
{
    const auto inputs = Logic::getInputs();
    const int n = (int) inputs.size();

    // The index is a template argument of setInput(), so a loop cannot supply it. Six inputs, as
    // minmax has, are the most this handles; a logic with more needs a further branch.
    if (n > 0)
        list.add (describe<multi_parameter, 0> (*this, inputs[0]));
    if (n > 1)
        list.add (describe<multi_parameter, 1> (*this, inputs[1]));
    if (n > 2)
        list.add (describe<multi_parameter, 2> (*this, inputs[2]));
    if (n > 3)
        list.add (describe<multi_parameter, 3> (*this, inputs[3]));
    if (n > 4)
        list.add (describe<multi_parameter, 4> (*this, inputs[4]));
    if (n > 5)
        list.add (describe<multi_parameter, 5> (*this, inputs[5]));
}

// The template's members are defined in this source file, so a new logic needs its own line below,
// which creates the monophonic and the 256-voice node.
#define VEZU_MULTI_PARAMETER(logic)                                                                                    \
    template class multi_parameter<1, parameter::dynamic_base_holder, multilogic::logic>;                              \
    template class multi_parameter<256, parameter::dynamic_base_holder, multilogic::logic>;

VEZU_MULTI_PARAMETER (bipolar)
VEZU_MULTI_PARAMETER (blend)
VEZU_MULTI_PARAMETER (intensity)
VEZU_MULTI_PARAMETER (pma)
VEZU_MULTI_PARAMETER (pma_unscaled)
VEZU_MULTI_PARAMETER (minmax)
VEZU_MULTI_PARAMETER (logic_op)
VEZU_MULTI_PARAMETER (compare)
VEZU_MULTI_PARAMETER (bang)
VEZU_MULTI_PARAMETER (change)
VEZU_MULTI_PARAMETER (delay_cable)

#undef VEZU_MULTI_PARAMETER

} // namespace radedodade::control
