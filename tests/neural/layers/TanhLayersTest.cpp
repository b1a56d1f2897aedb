#include "neural/layers/DenseLayers.h"
#include "neural/layers/RecurrentLayers.h"
#include "runtime/math/FloatKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vezu::nn
{
namespace
{

float fromBits (uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

uint32_t bitsOf (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

// Inputs whose exact tanh lies nearest a midpoint between two floats, with that tanh rounded once.
const std::pair<uint32_t, uint32_t> hardCases[] = {
    { 0x3ac37de2u, 0x3ac37dd9u }, { 0x3eee0566u, 0x3ede3cbeu }, { 0x40acb4d0u, 0x3f7ffd50u },
    { 0x3cd41b91u, 0x3cd40f70u }, { 0x3ff8bc7eu, 0x3f75b4dfu }, { 0x3f97fbc7u, 0x3f546b44u },
    { 0x3ef6afeeu, 0x3ee537feu }, { 0x3f20b67fu, 0x3f0e786bu },
};

} // namespace

// The activation layer's tanh is correctly rounded, in place and into another buffer.
TEST (TanhLayers, TheActivationIsCorrectlyRoundedInPlaceAndCopied)
{
    std::vector<float> in, want;
    for (const auto& [x, y] : hardCases)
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
    for (const auto& [x, y] : hardCases)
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
