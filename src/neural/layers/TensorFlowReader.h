// Builds a layer stack from a model document in the TensorFlow JSON layout: "in_shape" and an
// array of "layers", each with its "type", output "shape", optional "activation" and its
// "weights" (Keras tensor layouts). Every size is checked against the numbers that are really
// there, so a bad document gives a ModelError naming the layer and never a stack that reads
// past its weights.
#pragma once

#include "neural/layers/Layer.h"

#include <nlohmann/json.hpp>

namespace vezu::nn
{

/** Loading thread. Throws ModelError for a document that cannot be built. */
std::unique_ptr<LayerStack> readTensorFlowModel (const nlohmann::json& document);

/** Largest number of units in one dimension, and of floats one layer may hold. */
constexpr int maxLayerSize = 1 << 16;
constexpr int maxLayerFloats = 1 << 24;

} // namespace vezu::nn
