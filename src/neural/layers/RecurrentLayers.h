// Recurrent layers in the gate order and bias layout of Keras exports: the state carries over
// from one frame to the next until reset.
#pragma once

#include "neural/layers/Layer.h"

namespace vezu::nn
{

/** What the recurrent layers share: input and recurrent weights and the input bias, for each
    input (or previous unit) all gates' units one after the other, the column order of Keras
    kernels. */
class GatedRecurrentLayer : public Layer
{
public:
    /** Loading thread. */
    void setInputWeight (int gate, int unit, int input, float value) noexcept;
    void setRecurrentWeight (int gate, int unit, int from, float value) noexcept;
    void setBias (int gate, int unit, float value) noexcept;

    int getNumGates() const noexcept { return numGates; }

protected:
    GatedRecurrentLayer (int numInputs, int numUnits, int numGates);

    const int units, numGates;
    AlignedFloats wx, wh, bias;
};

/** Gated recurrent unit, gates update (z), reset (r) and candidate (h), the reset gate applied
    after the recurrent product (separate input and recurrent biases):
        z = σ(Wz·x + bz + Uz·h + cz), r = σ(Wr·x + br + Ur·h + cr)
        n = tanh(Wn·x + bn + r ⊙ (Un·h + cn)),  h' = (1 − z) ⊙ n + z ⊙ h */
class GRULayer final : public GatedRecurrentLayer
{
public:
    /** Gate 0 = z, 1 = r, 2 = n; the bias of setBias is the input one. */
    GRULayer (int numInputs, int numUnits);

    juce::String getName() const override { return "gru"; }
    void reset() noexcept override;
    void forward (const float* input, float* output) noexcept override;

    /** Loading thread. */
    void setRecurrentBias (int gate, int unit, float value) noexcept;

private:
    AlignedFloats bh, state, xPart, hPart;
};

/** Long short-term memory, gates input (i), forget (f), cell (g) and output (o):
        c' = σ(f) ⊙ c + σ(i) ⊙ tanh(g),  h' = σ(o) ⊙ tanh(c') */
class LSTMLayer final : public GatedRecurrentLayer
{
public:
    /** Gate 0 = i, 1 = f, 2 = g, 3 = o. */
    LSTMLayer (int numInputs, int numUnits);

    juce::String getName() const override { return "lstm"; }
    void reset() noexcept override;
    void forward (const float* input, float* output) noexcept override;

private:
    AlignedFloats hidden, cell, gates;
};

} // namespace vezu::nn
