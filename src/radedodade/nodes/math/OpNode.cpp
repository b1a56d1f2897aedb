/*
 * Applies one operation to each sample of a block or frame, in place. A call reads the current
 * voice's value once, lets Op::skips decide whether there is anything to do, turns the value into
 * the operand and hands it to Op::block or Op::apply. setValue fills the slots those calls read,
 * so the two sides share nothing but relaxed atomics.
 */
#include "radedodade/nodes/math/OpNode.h"

#include "radedodade/nodes/math/MathOperations.h"

namespace radedodade::math
{

template <typename Op, int NV> OpNode<Op, NV>::OpNode()
{
    for (auto& v : value)
        v.store (0.0f, std::memory_order_relaxed);
}

template <typename Op, int NV> void OpNode<Op, NV>::process (ProcessDataDyn& data) noexcept
{
    // A single load keeps the skip test and the operand on the same value even if setValue runs
    // during the block.
    const float v = getValue();

    if (Op::skips (v))
        return;

    const float operand = Op::operand (v);

    for (int c = 0; c < data.numChannels; ++c)
        Op::block (data.channels[c], data.numSamples, operand);
}

template <typename Op, int NV> void OpNode<Op, NV>::processFrame (MonoFrame& frame) noexcept
{
    const float v = getValue();

    if (!Op::skips (v))
        frame[0] = Op::apply (frame[0], Op::operand (v));
}

template <typename Op, int NV> void OpNode<Op, NV>::processFrame (StereoFrame& frame) noexcept
{
    const float v = getValue();

    if (Op::skips (v))
        return;

    const float operand = Op::operand (v);
    frame[0] = Op::apply (frame[0], operand);
    frame[1] = Op::apply (frame[1], operand);
}

template <typename Op, int NV> void OpNode<Op, NV>::setValue (double newValue) noexcept
{
    const auto v = (float) newValue;
    value.forEachAddressed ([v] (std::atomic<float>& slot) { slot.store (v, std::memory_order_relaxed); });
}

template <typename Op, int NV> void OpNode<Op, NV>::createParameters (ParameterDataList& list)
{
    ParameterData p ("Value", { 0.0, 1.0 });
    p.info.index = 0;
    p.info.defaultValue = Op::defaultValue;
    // The lambda captures nothing and gets the node back as a void pointer, so the cast has to
    // name the type of the object passed here.
    p.callback.referTo (this, [] (void* obj, double v) { static_cast<OpNode*> (obj)->setValue (v); });
    list.add (std::move (p));
}

#define VEZU_MATH_POLY_OP(name)                                                                                        \
    template class OpNode<Operations::name, 1>;                                                                        \
    template class OpNode<Operations::name, 256>;
// The member bodies live in this source file, so only the voice counts listed here link; asking
// for 256 voices of a mono operation fails at link time.
#define VEZU_MATH_MONO_OP(name) template class OpNode<Operations::name, 1>;

VEZU_MATH_POLY_OP (add)
VEZU_MATH_POLY_OP (sub)
VEZU_MATH_POLY_OP (mul)
VEZU_MATH_POLY_OP (div)
VEZU_MATH_POLY_OP (tanh)
VEZU_MATH_POLY_OP (fmod)
VEZU_MATH_POLY_OP (clip)
VEZU_MATH_POLY_OP (square)
VEZU_MATH_POLY_OP (sqrt)
VEZU_MATH_POLY_OP (pow)
VEZU_MATH_POLY_OP (intensity)
VEZU_MATH_MONO_OP (fill1)
VEZU_MATH_MONO_OP (clear)
VEZU_MATH_MONO_OP (sin)
VEZU_MATH_MONO_OP (pi)
VEZU_MATH_MONO_OP (sig2mod)
VEZU_MATH_MONO_OP (mod2sig)
VEZU_MATH_MONO_OP (rect)
VEZU_MATH_MONO_OP (mod_inv)
VEZU_MATH_MONO_OP (inv)
VEZU_MATH_MONO_OP (abs)

#undef VEZU_MATH_POLY_OP
#undef VEZU_MATH_MONO_OP

} // namespace radedodade::math
