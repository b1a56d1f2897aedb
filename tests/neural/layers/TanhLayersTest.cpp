#include "neural/layers/DenseLayers.h"
#include "neural/layers/RecurrentLayers.h"
#include "runtime/math/FloatKernels.h"
#include "support/TanhHardCases.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu::nn
{
namespace
{

using test::bitsOf;
using test::fromBits;

} // namespace

// The activation layer's tanh is correctly rounded, in place and into another buffer.
TEST (TanhLayers, TheActivationIsCorrectlyRoundedInPlaceAndCopied)
{
    std::vector<float> in, want;
    for (const auto& [x, y] : test::tanhHardCases)
    {
        in.insert (in.end(), { fromBits (x), -fromBits (x) });
        want.insert (want.end(), { fromBits (y), -fromBits (y) });
    }

    ActivationLayer layer (Activation::tanh, (int) in.size());
    std::vector<float> out (in.size());
    layer.forward (in.data(), out.data());
    auto inPlace = in;
    layer.forward (inPlace.data(), inPlace.data());

    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_EQ (bitsOf (out[i]), bitsOf (want[i])) << std::hexfloat << in[i];
        EXPECT_EQ (bitsOf (inPlace[i]), bitsOf (want[i])) << std::hexfloat << in[i];
    }
}

// An LSTM cell whose input and output gates are open and forget gate shut: the candidate is
// tanh(x) and the output tanh(tanh(x)), both correctly rounded.
TEST (TanhLayers, TheLstmCandidateAndOutputAreCorrectlyRounded)
{
    for (const auto& [x, y] : test::tanhHardCases)
    {
        LSTMLayer lstm (1, 1);
        lstm.setInputWeight (2, 0, 0, 1.0f); // g = tanh(x)
        lstm.setBias (0, 0, 100.0f);         // i = 1
        lstm.setBias (1, 0, -100.0f);        // f = 0
        lstm.setBias (3, 0, 100.0f);         // o = 1
        lstm.reset();

        const float input = fromBits (x);
        float output = 0.0f;
        lstm.forward (&input, &output);

        EXPECT_EQ (bitsOf (output), bitsOf (FloatKernels::tanh (fromBits (y)))) << std::hexfloat << input;
    }
}

} // namespace vezu::nn
