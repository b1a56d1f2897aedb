/*
 * Implements control nodes whose setters send straight through the output p, inside the parameter
 * callback and with no queue in between. Each createParameters ties the setters to numbered
 * parameters, so a parameter change runs from the setter into p.call in one go. The toggle
 * remembers its values per voice and the converter remembers its last input, so a switch or a new
 * sample rate can send again without a new value. The template bodies live here, so the explicit
 * instantiations decide which variants other files can link.
 */
#include "radedodade/nodes/control/ValueNodes.h"

#include "radedodade/core/OpaqueNode.h"

#include <cmath>

namespace radedodade::control
{

//==============================================================================
template <int NV, typename P> juce::Identifier input_toggle<NV, P>::getNodeTypeId()
{
    static const juce::Identifier id ("input_toggle");
    return id;
}

template <int NV, typename P>
input_toggle<NV, P>::input_toggle()
    : value_node_base (getNodeTypeId()), polyphonic_base (getNodeTypeId()),
      no_mod_normalisation (getNodeTypeId(), { "Value1", "Value2" })
{
}

template <int NV, typename P> void input_toggle<NV, P>::setInput (double v)
{
    // 0.49 picks the first value and 0.5 the second; NaN also picks the second, since the
    // comparison is then false.
    const bool first = v < 0.5;

    // The switch itself sends, so the receiver gets the stored value of the chosen side at once,
    // even if neither value parameter moves.
    states.forEachAddressed (
        [&] (State& s)
        {
            s.useValue1 = first;
            p.call (first ? s.value1 : s.value2);
        });
}

template <int NV, typename P> void input_toggle<NV, P>::setValue1 (double v)
{
    states.forEachAddressed (
        [&] (State& s)
        {
            // Stored even while the other side is selected, so that a later setInput sends the
            // latest value.
            s.value1 = v;

            if (s.useValue1)
                p.call (v);
        });
}

template <int NV, typename P> void input_toggle<NV, P>::setValue2 (double v)
{
    states.forEachAddressed (
        [&] (State& s)
        {
            s.value2 = v;

            if (!s.useValue1)
                p.call (v);
        });
}

template <int NV, typename P> void input_toggle<NV, P>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&input_toggle::setInput> (*this, 0, "Input", ParameterRange (0.0, 1.0, 1.0), 0.0));
    list.add (createParameterData<&input_toggle::setValue1> (*this, 1, "Value1"));
    list.add (createParameterData<&input_toggle::setValue2> (*this, 2, "Value2"));
}

template class input_toggle<1>;
template class input_toggle<256>;

//==============================================================================
template <bool N, bool L> juce::Identifier value_forwarder<N, L>::getNodeTypeId()
{
    // Each instantiation has its own static, so the four combinations keep separate ids: <true,
    // true> yields "locked_mod", <false, false> "unscaler".
    static const juce::Identifier id (L ? (N ? "locked_mod" : "locked_mod_unscaled") : (N ? "normaliser" : "unscaler"));
    return id;
}

template <bool N, bool L> const char* value_forwarder<N, L>::getDescription()
{
    if constexpr (L)
        return N ? "Adds a scaled modulation dragger to its immediate locked node container parent"
                 : "Adds a unscaled modulation dragger to its immediate locked node container parent";
    else
        return N ? "normalises the input value" : "forwards the raw parameter value";
}

template <bool N, bool L> value_forwarder<N, L>::value_forwarder() : value_node_base (getNodeTypeId())
{
    // The normalised forms skip this and leave the pointer null.
    if constexpr (!N)
        unscaledMarker = std::make_unique<pimpl::no_mod_normalisation> (getNodeTypeId(), juce::StringArray ("Value"));
}

template <bool N, bool L> void value_forwarder<N, L>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&value_forwarder::setValue> (*this, 0, "Value"));
}

template class value_forwarder<true, false>;
template class value_forwarder<false, false>;
template class value_forwarder<true, true>;
template class value_forwarder<false, true>;

//==============================================================================
juce::Identifier random::getNodeTypeId()
{
    static const juce::Identifier id ("random");
    return id;
}

random::random() : value_node_base (getNodeTypeId()) {}

void random::setValue (double)
{
    // The argument is ignored: the call is only a trigger, so two calls with the same value draw
    // two numbers.
    p.call (getNextValue());
}

void random::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&random::setValue> (*this, 0, "Value"));
}

//==============================================================================
juce::Identifier resetter::getNodeTypeId()
{
    static const juce::Identifier id ("resetter");
    return id;
}

void resetter::setValue (double)
{
    // Counted before sending, so a receiver that asks for the count during the calls already sees
    // this reset.
    ++numResets;
    // The order matters: ending on 1 leaves a gate-like target open, while the reverse would leave
    // it closed.
    p.call (0.0);
    p.call (1.0);
}

void resetter::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&resetter::setValue> (*this, 0, "Value"));
}

//==============================================================================
juce::Identifier converter::getNodeTypeId()
{
    static const juce::Identifier id ("converter");
    return id;
}

converter::converter()
    : value_node_base (getNodeTypeId()), templated_mode (getNodeTypeId(), conversion_logic::dynamic::modeNamespace),
      no_mod_normalisation (getNodeTypeId(), { "Value" })
{
}

double converter::convert (int modeIndex, double x, double sr) noexcept
{
    switch (modeIndex)
    {
    // 1000 / x is its own inverse, so one line serves both directions: 20 ms gives 50 Hz and 50 Hz
    // gives 20 ms.
    case 0: // Ms2Freq
    case 1: // Freq2Ms
        return x == 0.0 ? 0.0 : 1000.0 / x;
    case 2:
        return x > (double) 0.001f ? sr / x : 0.0;
    case 3:
        return x * 0.001 * sr;
    case 4:
        // The rate is 0 until prepare has run, hence the test. At 48000, 480 gives 10, which case
        // 3 turns back into 480.
        return sr == 0.0 ? 0.0 : x / sr * 1000.0;
    case 5:
        // Inputs below 1 count as 1, which caps the result at 60000; 500 gives 60 / 0.5 = 120.
        return 60.0 / (juce::jmax (1.0, x) * 0.001);
    case 6:
        return 12.0 * std::log2 (x);
    case 7:
        return std::pow (2.0, x / 12.0);
    case 8:
        return 1200.0 * std::log2 (x);
    case 9:
        return std::pow (2.0, x / 1200.0);
    case 10:
        // Rounds to a whole step first: 0.5 gives 63.5, which becomes 64 in the default rounding
        // mode, and so about 329.6.
        return 440.0 * std::pow (2.0, (std::nearbyint (127.0 * x) - 69.0) / 12.0);
    case 11:
        return x * 0.00005;
    case 12:
        // Zero and negative inputs skip the logarithm; 0.1 gives -20, and 0.000001 is raised from
        // -120 to -100.
        return x <= 0.0 ? -100.0 : juce::jmax (-100.0, 20.0 * std::log10 (x));
    case 13:
        // The floor of case 12 maps back to exact silence instead of 0.00001; -20 gives 0.1.
        return x > -100.0 ? std::pow (10.0, x * 0.05) : 0.0;
    default:
        return x;
    }
}

void converter::prepare (PrepareSpecs specs)
{
    sampleRate = specs.sampleRate;

    // Before the first setValue there is nothing to repeat, and the initial 0 must not go out as
    // if it had been set.
    if (hasInput)
        p.call (convert (mode.getModeIndex(), lastInput, sampleRate));
}

void converter::setValue (double v)
{
    // The raw input is kept, not the result, because a new rate needs a fresh conversion.
    lastInput = v;
    hasInput = true;
    p.call (convert (mode.getModeIndex(), v, sampleRate));
}

void converter::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&converter::setValue> (*this, 0, "Value"));
}

} // namespace radedodade::control
