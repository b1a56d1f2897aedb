/*
 * Steps gated recurrent layers one frame at a time. Each forward first forms the weighted sums of
 * all gates from the input and the previous state, then walks the units to apply the gate
 * functions, updates the state in place and copies it to output. The weight setters and the matrix
 * products share one layout, so a change to either must be made to both.
 */
#include "neural/layers/RecurrentLayers.h"

#include "runtime/math/FloatKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vezu::nn
{
namespace
{
float sigmoid (float x) noexcept
{
    return 1.0f / (1.0f + std::exp (-x));
}

// out = Σ over c of column c × vector[c], for input-major matrices (n columns of `rows` values).
void multiply (const float* matrix, const float* vector, int rows, int n, float* out) noexcept
{
    // Cleared first because the columns are accumulated into out.
    juce::FloatVectorOperations::clear (out, rows);

    for (int c = 0; c < n; ++c)
        juce::FloatVectorOperations::addWithMultiply (out, matrix + (size_t) (c * rows), vector[c], rows);
}
} // namespace

GatedRecurrentLayer::GatedRecurrentLayer (int numInputs, int numUnits, int gateCount)
    : Layer (numInputs, numUnits), units (numUnits), numGates (gateCount),
      wx ((size_t) (gateCount * numUnits * numInputs), 0.0f), wh ((size_t) (gateCount * numUnits * numUnits), 0.0f),
      bias ((size_t) (gateCount * numUnits), 0.0f)
{
}

void GatedRecurrentLayer::setInputWeight (int gate, int unit, int input, float value) noexcept
{
    // Each input owns a block of numGates × units values. With 3 gates of 2 units, input 1, gate
    // 2, unit 0 is at 1 × 6 + 2 × 2 + 0 = 10.
    wx[(size_t) (input * numGates * units + gate * units + unit)] = value;
}

void GatedRecurrentLayer::setRecurrentWeight (int gate, int unit, int from, float value) noexcept
{
    wh[(size_t) (from * numGates * units + gate * units + unit)] = value;
}

void GatedRecurrentLayer::setBias (int gate, int unit, float value) noexcept
{
    bias[(size_t) (gate * units + unit)] = value;
}

GRULayer::GRULayer (int numInputs, int numUnits)
    : GatedRecurrentLayer (numInputs, numUnits, 3), bh ((size_t) (3 * numUnits), 0.0f), state ((size_t) numUnits, 0.0f),
      xPart ((size_t) (3 * numUnits), 0.0f), hPart ((size_t) (3 * numUnits), 0.0f)
{
}

void GRULayer::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0f);
}

void GRULayer::forward (const float* input, float* output) noexcept
{
    // Both products are finished before the loop, since it overwrites the state they read. They
    // are kept apart because the reset gate scales the recurrent part and its bias, but not the
    // input part.
    multiply (wx.data(), input, 3 * units, getInputSize(), xPart.data());
    multiply (wh.data(), state.data(), 3 * units, units, hPart.data());

    for (int j = 0; j < units; ++j)
    {
        const auto z = sigmoid (xPart[(size_t) j] + bias[(size_t) j] + hPart[(size_t) j] + bh[(size_t) j]);
        const auto rj = (size_t) (units + j), nj = (size_t) (2 * units + j);
        const auto r = sigmoid (xPart[rj] + bias[rj] + hPart[rj] + bh[rj]);
        const auto n = FloatKernels::tanh (xPart[nj] + bias[nj] + r * (hPart[nj] + bh[nj]));
        // z is the share of the old state that is kept: with z = 0.75, n = 1 and an old state of
        // 0.2, the new state is 0.25 + 0.15 = 0.4.
        state[(size_t) j] = (1.0f - z) * n + z * state[(size_t) j];
    }

    std::copy (state.begin(), state.end(), output);
}

void GRULayer::setRecurrentBias (int gate, int unit, float value) noexcept
{
    bh[(size_t) (gate * units + unit)] = value;
}

LSTMLayer::LSTMLayer (int numInputs, int numUnits)
    : GatedRecurrentLayer (numInputs, numUnits, 4), hidden ((size_t) numUnits, 0.0f), cell ((size_t) numUnits, 0.0f),
      gates ((size_t) (4 * numUnits), 0.0f)
{
}

void LSTMLayer::reset() noexcept
{
    std::fill (hidden.begin(), hidden.end(), 0.0f);
    std::fill (cell.begin(), cell.end(), 0.0f);
}

void LSTMLayer::forward (const float* input, float* output) noexcept
{
    multiply (wx.data(), input, 4 * units, getInputSize(), gates.data());
    juce::FloatVectorOperations::add (gates.data(), bias.data(), 4 * units);

    // The recurrent part reads the previous hidden state, so it is added before any is updated.
    for (int c = 0; c < units; ++c)
        juce::FloatVectorOperations::addWithMultiply (gates.data(), wh.data() + (size_t) (c * 4 * units),
                                                      hidden[(size_t) c], 4 * units);

    for (int j = 0; j < units; ++j)
    {
        const auto i = sigmoid (gates[(size_t) j]);
        const auto f = sigmoid (gates[(size_t) (units + j)]);
        const auto g = FloatKernels::tanh (gates[(size_t) (2 * units + j)]);
        const auto o = sigmoid (gates[(size_t) (3 * units + j)]);
        // The cell comes first because the hidden value is taken from the updated cell. With f =
        // 0.5, an old cell of 2, i = 1 and g = 0.5, the new cell is 1.5. Overwriting hidden here
        // cannot disturb later units, whose gate sums are already complete.
        cell[(size_t) j] = f * cell[(size_t) j] + i * g;
        hidden[(size_t) j] = o * FloatKernels::tanh (cell[(size_t) j]);
    }

    std::copy (hidden.begin(), hidden.end(), output);
}

} // namespace vezu::nn
