// The "NeuralNetwork" object of Engine.createNeuralNetwork: a script's handle to a network of the
// main controller by id. Every handle and every math.neural node of one id share the network, so
// a model loaded through one is the model of all. No method raises a script error: a failed
// build or load, a malformed document or a wrong argument leaves the state as it was.
//
// Threads: the loaders run on the calling script's thread; process() may run on the audio
// thread and never waits or allocates (it skips the model while a load swaps it).
#pragma once

#include "neural/NeuralNetwork.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/scripting/ConstScriptingObject.h"

#include <vector>

namespace vezu
{
class MainController;
class ONNXLoader;
} // namespace vezu

namespace vezu::ScriptingObjects
{

class ScriptNeuralNetwork final : public ConstScriptingObject
{
public:
    /** The network comes from the main controller's holder (a new empty one for a new id). */
    ScriptNeuralNetwork (JavascriptProcessor* p, MainController* mc, const juce::String& networkId);
    ~ScriptNeuralNetwork() override;

    juce::Identifier getObjectTypeName() const override { return "NeuralNetwork"; }
    bool objectExists() const override { return network != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    // Script methods ------------------------------------------------------------------------------

    /** A number for one input, an array of exactly as many numbers as the model takes, or a
        Buffer holding at least that many samples; a number (one output) or the output Buffer.
        Any other input gives 0 on every output. Without a model: nothing. */
    juce::var process (const juce::var& input);

    void clearModel();
    void build (const juce::var& layerDescriptions);
    void reset();
    void loadWeights (const juce::var& weights);
    juce::var createModelJSONFromTextFile (const juce::var& file);
    void loadTensorFlowModel (const juce::var& model);
    void loadPytorchModel (const juce::var& model);
    void loadNAMModel (const juce::var& model);
    juce::var getModelJSON();

    /** The model as base-64 text of a memory block; true when the runtime library took it. */
    bool loadOnnxModel (const juce::var& modelData, int numOutputValues);

    /** The ONNX model run on the FFT object's input spectrogram; empty before a model. */
    juce::var processFFTSpectrum (const juce::var& fftObject, int width, int height);

    /** The most ONNX output values a script may ask for. */
    static constexpr int maxOnnxOutputs = 1 << 20;

    // Native side -----------------------------------------------------------------------------------

    NeuralNetwork* getNetwork() const noexcept { return network.get(); }

private:
    /** Runs a loader; whatever it throws is swallowed (the script hears nothing). */
    /** Runs f (which gives a result) on the network; a failure or an exception is reported
        to the console, naming the method. */
    template <typename F> void guarded (const char* method, F&& f) noexcept;
    void report (const juce::String& message) const noexcept;

    /** New buffers for the sizes of instance 0 (only for sizes above one). */
    void resizeBuffers();

    /** False on the audio thread. */
    bool mayAllocate() const noexcept;

    NeuralNetwork::Ptr network;
    MainController* mainController;
    VariantBuffer::Ptr inputBuffer, outputBuffer;
    juce::ReferenceCountedObjectPtr<ONNXLoader> onnx;
    std::vector<float> onnxOutputs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptNeuralNetwork)
};

} // namespace vezu::ScriptingObjects
