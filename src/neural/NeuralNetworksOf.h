// An instance's neural networks, for files that know the main controller only by its
// declaration: the holder's type lives here, below the engine that owns one per instance.
#pragma once

#include "neural/NeuralNetwork.h"

namespace vezu
{

class MainController;
class ONNXLoader;

/** The networks of the main controller's instance, by id. Defined with the main controller. */
NeuralNetwork::Holder& neuralNetworksOf (MainController& mc) noexcept;

/** A new loader of ONNX models, which unpacks its runtime into the application data folder. */
juce::ReferenceCountedObjectPtr<ONNXLoader> makeOnnxModelLoaderOf (const MainController& mc);

} // namespace vezu
