/*
 * Chains layers for one frame; the returned pointer usually refers to a stack-owned buffer that
 * the next forward overwrites.
 */
#include "neural/layers/Layer.h"

namespace vezu::nn
{

void LayerStack::addLayer (std::unique_ptr<Layer> layer)
{
    jassert (layer != nullptr && layer->getInputSize() == getOutputSize());
    // The size is read before the move below empties the pointer; outputs[i] must stay paired with
    // layers[i].
    outputs.emplace_back ((size_t) layer->getOutputSize(), 0.0f);
    layers.push_back (std::move (layer));
}

const float* LayerStack::forward (const float* input) noexcept
{
    auto* current = input;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        layers[i]->forward (current, outputs[i].data());
        current = outputs[i].data();
    }

    return current;
}

void LayerStack::reset() noexcept
{
    for (auto& l : layers)
        l->reset();
}

} // namespace vezu::nn
