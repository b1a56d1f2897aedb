/*
 * Gives a script its handle to a neural network that other handles may share, and passes build,
 * load and run calls on to it. The calls that change or export a model go through guarded(), which
 * turns failures into console messages; those that bring in a whole model then call
 * resizeBuffers() to renew this handle's own buffers. process() compares these buffers with the
 * network's current sizes before it runs instance 0. The ONNX side works apart from that network:
 * loadOnnxModel() makes the loader and sizes onnxOutputs, which processFFTSpectrum() then fills
 * from an FFT object's spectrogram.
 */
#include "scripting/api/data/ScriptNeuralNetwork.h"

#include "control/ModuleHost.h"
#include "engine/CodeHandler.h"
#include "neural/DynamicModel.h"
#include "neural/NeuralNetworksOf.h"
#include "neural/ONNXLoader.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/TextReaders.h"
#include "scripting/api/data/ScriptFFT.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
// Adapts a void method with one argument to the form addFunction1 takes, returning undefined to
// the interpreter. The method is a template argument, so each instance is a plain function without
// captured state.
template <void (ScriptNeuralNetwork::*Method) (const juce::var&)>
juce::var callWithOne (ApiClass* o, const juce::var& a)
{
    (ApiClass::as<ScriptNeuralNetwork> (o).*Method) (a);
    return juce::var::undefined();
}
} // namespace

// A null controller or an empty id leaves the network null. The handle then reports that it does
// not exist, guarded() skips its work and process() returns 0.
ScriptNeuralNetwork::ScriptNeuralNetwork (JavascriptProcessor* p, MainController* mc, const juce::String& networkId)
    : ConstScriptingObject (p, 0), mainController (mc)
{
    if (mc != nullptr && networkId.isNotEmpty())
        network = neuralNetworksOf (*mc).getOrCreate (networkId);

    // The id may name a model another handle or a node loaded already.
    resizeBuffers();

    addFunction1 ("process", [] (ApiClass* o, const juce::var& input)
                  { return ApiClass::as<ScriptNeuralNetwork> (o).process (input); });
    addFunction0 ("clearModel",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptNeuralNetwork> (o).clearModel();
                      return juce::var::undefined();
                  });
    addFunction1 ("build", callWithOne<&ScriptNeuralNetwork::build>);
    addFunction0 ("reset",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptNeuralNetwork> (o).reset();
                      return juce::var::undefined();
                  });
    addFunction1 ("loadWeights", callWithOne<&ScriptNeuralNetwork::loadWeights>);
    addFunction1 ("createModelJSONFromTextFile", [] (ApiClass* o, const juce::var& f)
                  { return ApiClass::as<ScriptNeuralNetwork> (o).createModelJSONFromTextFile (f); });
    addFunction1 ("loadTensorFlowModel", callWithOne<&ScriptNeuralNetwork::loadTensorFlowModel>);
    addFunction1 ("loadPytorchModel", callWithOne<&ScriptNeuralNetwork::loadPytorchModel>);
    addFunction1 ("loadNAMModel", callWithOne<&ScriptNeuralNetwork::loadNAMModel>);
    addFunction0 ("getModelJSON", [] (ApiClass* o) { return ApiClass::as<ScriptNeuralNetwork> (o).getModelJSON(); });
    addFunction2 ("loadOnnxModel", [] (ApiClass* o, const juce::var& data, const juce::var& n)
                  { return juce::var (ApiClass::as<ScriptNeuralNetwork> (o).loadOnnxModel (data, (int) n)); });
    addFunction3 ("processFFTSpectrum", [] (ApiClass* o, const juce::var& fft, const juce::var& w, const juce::var& h)
                  { return ApiClass::as<ScriptNeuralNetwork> (o).processFFTSpectrum (fft, (int) w, (int) h); });
}

ScriptNeuralNetwork::~ScriptNeuralNetwork() = default;

// Runs f only when there is a network, so the lambdas passed in use the pointer without a check. A
// failed Result and a thrown error end up in the same message. The function is noexcept, so the
// catch-all is needed: an exception that got past it would end the program.
template <typename F> void ScriptNeuralNetwork::guarded (const char* method, F&& f) noexcept
{
    if (network == nullptr)
        return;

    // What the network lets pass (the model code's and the JSON library's errors, a failed
    // allocation) stops here, so it never reaches the interpreter: no script error is raised,
    // but the reason goes to the console and the network keeps its model.
    juce::String failure;

    try
    {
        if (const juce::Result r = f(); r.failed())
            failure = r.getErrorMessage();
    }
    catch (const juce::Result& r)
    {
        // juce::Result does not derive from std::exception, so a thrown one needs its own handler
        // to keep its message.
        failure = r.getErrorMessage();
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    catch (...)
    {
        failure = "failed";
    }

    if (failure.isNotEmpty())
        report (juce::String ("NeuralNetwork.") + method + ": " + failure);
}

// Called from guarded() after its try block, so it has to swallow its own exceptions. When the
// script processor is gone, the stored controller is used and the message names no module.
void ScriptNeuralNetwork::report (const juce::String& message) const noexcept
{
    try
    {
        auto* jp = getScriptProcessor();

        if (auto* mc = jp != nullptr ? jp->getScriptMainController() : mainController)
            hostOf (mc)->writeToConsole (message, CodeHandler::Error, jp != nullptr ? jp->getScriptModule() : nullptr);
    }
    catch (...)
    {
    }
}

bool ScriptNeuralNetwork::mayAllocate() const noexcept
{
    auto* host = mainController != nullptr ? hostOf (mainController) : nullptr;
    // Without a host the thread cannot be determined, and allocation is then allowed.
    return host == nullptr || host->getCurrentThread() != KillStateTypes::AudioThread;
}

// Works in stages: read the sizes, renew buffers that do not fit, choose where the output goes,
// then run the model on a number, an array or a Buffer. The output Buffer is reused from call to
// call, so a script that wants to keep a result has to copy it.
juce::var ScriptNeuralNetwork::process (const juce::var& input)
{
    int n = 0, m = 0;

    // A load on another thread holds the lock: nothing runs, as the model would be skipped.
    if (network == nullptr || !network->tryGetSizes (n, m))
        return outputBuffer != nullptr ? juce::var (outputBuffer.get()) : juce::var (0.0);

    // No model yet: nothing runs; void until a model has made the buffers.
    if (n == 0 || m == 0)
        return outputBuffer != nullptr ? juce::var (outputBuffer.get()) : juce::var();

    // A model built or loaded through another handle or a node: this handle's buffers are
    // made for it here (never on the audio thread, which then gets what the buffers allow).
    const auto buffersFit = (n < 2 || (inputBuffer != nullptr && inputBuffer->size() >= n)) &&
                            (m < 2 || (outputBuffer != nullptr && outputBuffer->size() == m));

    // If the sizes cannot be read again inside resizeBuffers(), the old buffers stay, so the code
    // below still checks them.
    if (!buffersFit && mayAllocate())
        resizeBuffers();

    float single = 0.0f;
    float* out = &single;
    // The capacity goes along with the pointer because the output buffer may still have an earlier
    // model's size: with 4 outputs and a buffer of 2, only 2 values have room.
    int capacity = 1;

    if (m != 1)
    {
        // Several outputs but no buffer, as when a new model is first seen on the audio thread:
        // there is nowhere to write, so the result is void.
        if (outputBuffer == nullptr)
            return {};

        out = outputBuffer->getWritePointer();
        capacity = outputBuffer->size();
    }

    // Captures by reference and reads single when called, so it must be called after the model has
    // run or the output was cleared.
    auto result = [&] { return m == 1 ? juce::var ((double) single) : juce::var (outputBuffer.get()); };

    // An input the model cannot take gives 0 on every output, not the last call's answer.
    auto zero = [&]
    {
        // Clears no more than the buffer holds and no more than the model has outputs.
        juce::FloatVectorOperations::clear (out, juce::jmin (capacity, m));
        return result();
    };

    if (n == 1)
    {
        const auto x = (float) (double) input;
        network->processChecked (0, &x, 1, out, capacity);
        return result();
    }

    if (auto* a = input.getArray())
    {
        // The input buffer is this handle's: one made for an earlier model may be too short.
        if (a->size() != n || inputBuffer == nullptr || inputBuffer->size() < n)
            return zero();

        auto* in = inputBuffer->getWritePointer();

        for (int i = 0; i < n; ++i)
            in[i] = VariantBuffer::sanitize (VariantBuffer::narrow ((double) a->getReference (i)));

        network->processChecked (0, in, n, out, capacity);
        return result();
    }

    if (auto* b = VariantBuffer::fromVar (input))
    {
        // Only a Buffer longer than the input count is used; the model reads its first n samples.
        if (b->size() <= n)
            return zero();

        // The model reads the script's Buffer directly; unlike an array, it needs no copy into
        // inputBuffer.
        network->processChecked (0, b->getReadPointer(), b->size(), out, capacity);
        return result();
    }

    return zero();
}

// Makes new buffers instead of resizing the old ones, so a Buffer the script kept from an earlier
// process() call stays valid but gets no further results. A size of 0 or 1 leaves the existing
// buffer in place, as single values do not pass through one.
void ScriptNeuralNetwork::resizeBuffers()
{
    int n = 0, m = 0;

    if (network == nullptr || !network->tryGetSizes (n, m))
        return;

    if (n > 1)
        inputBuffer = new VariantBuffer (n);
    if (m > 1)
        outputBuffer = new VariantBuffer (m);
}

// The buffers are kept, so process() can still return the output Buffer when the network reports
// sizes of 0.
void ScriptNeuralNetwork::clearModel()
{
    guarded ("clearModel",
             [this]
             {
                 network->clearModel();
                 return juce::Result::ok();
             });
}

void ScriptNeuralNetwork::build (const juce::var& layerDescriptions)
{
    guarded ("build",
             [&]
             {
                 const auto r = network->build (layerDescriptions);
                 // Runs before the result is checked, so it also runs after a failed build; the
                 // buffers then follow whatever sizes the network still reports.
                 resizeBuffers();
                 return r;
             });
}

void ScriptNeuralNetwork::reset()
{
    guarded ("reset",
             [this]
             {
                 network->reset (-1);
                 return juce::Result::ok();
             });
}

void ScriptNeuralNetwork::loadWeights (const juce::var& weights)
{
    // The weights travel as JSON text on one line, with up to 15 decimal places to keep rounding
    // small. The buffers are not renewed here, as process() compares their sizes on its next call
    // anyway.
    guarded ("loadWeights", [&] { return network->loadWeights (juce::JSON::toString (weights, true, 15)); });
}

// Converts the text without touching the network's model, but since it runs through guarded(), a
// handle without a network gives void. An argument that is no File object also gives void, without
// a console message.
juce::var ScriptNeuralNetwork::createModelJSONFromTextFile (const juce::var& file)
{
    juce::var result;

    if (auto* f = ScriptFile::fromVar (file))
    {
        juce::String text;

        // A file beyond the bound gives the void value like any failed load, its reason on the console.
        guarded ("createModelJSONFromTextFile",
                 [&]
                 {
                     if (BoundedFileRead::readText (f->getFile(), text, DynamicModel::maxModelTextBytes) ==
                         BoundedFileRead::Outcome::tooLarge)
                         return juce::Result::fail (
                             BoundedFileRead::describeTooLarge (f->getFile(), DynamicModel::maxModelTextBytes));

                     result = DynamicModel::createModelJSONFromText (text);
                     return juce::Result::ok();
                 });
    }

    return result;
}

// This loader and the two after it follow build(): the network takes the model, the buffers are
// renewed for its sizes, and only then does guarded() look at the result.
void ScriptNeuralNetwork::loadTensorFlowModel (const juce::var& model)
{
    guarded ("loadTensorFlowModel",
             [&]
             {
                 const auto r = network->loadTensorFlowModel (model);
                 resizeBuffers();
                 return r;
             });
}

void ScriptNeuralNetwork::loadPytorchModel (const juce::var& model)
{
    guarded ("loadPytorchModel",
             [&]
             {
                 const auto r = network->loadPytorchModel (model);
                 resizeBuffers();
                 return r;
             });
}

void ScriptNeuralNetwork::loadNAMModel (const juce::var& model)
{
    guarded ("loadNAMModel",
             [&]
             {
                 const auto r = network->loadNAMModel (model);
                 resizeBuffers();
                 return r;
             });
}

juce::var ScriptNeuralNetwork::getModelJSON()
{
    // Filled through the lambda's reference, since guarded() passes no value back; it stays void
    // when the call throws.
    juce::var result;
    guarded ("getModelJSON",
             [&]
             {
                 result = network->getModelJSON();
                 return juce::Result::ok();
             });
    return result;
}

// Does not use guarded(), because it needs the main controller and not the network. Every failure
// is reported as false, with nothing written to the console.
bool ScriptNeuralNetwork::loadOnnxModel (const juce::var& modelData, int numOutputValues)
{
    if (mainController == nullptr)
        return false;

    try
    {
        // The loader is made on the first call and reused by later ones; until then
        // processFFTSpectrum() returns an empty array.
        if (onnx == nullptr)
            onnx = makeOnnxModelLoaderOf (*mainController);

        // The script's count is clamped before it sizes the vector: -5 gives 0 values and 2000000
        // gives 1048576.
        onnxOutputs.assign ((size_t) juce::jlimit (0, maxOnnxOutputs, numOutputValues), 0.0f);

        juce::MemoryBlock bytes;

        if (!readBase64Block (modelData.toString(), bytes))
            return false;

        return onnx->loadModel (bytes).wasOk();
    }
    catch (...)
    {
        return false;
    }
}

juce::var ScriptNeuralNetwork::processFFTSpectrum (const juce::var& fftObject, int width, int height)
{
    juce::Array<juce::var> result;
    auto* fft = ScriptFFT::fromVar (fftObject);

    if (fft == nullptr || onnx == nullptr || !onnx->hasModel())
        return result;

    try
    {
        // The frequency axis comes first in this call, so height goes before width: width 128 and
        // height 64 ask for an image 128 wide and 64 high.
        const auto image = fft->getSpectrumImage (false, height, width);
        const auto parameters = fft->getParameters();
        // False when the FFT object has no parameters or no lookup table.
        const auto flag =
            parameters != nullptr && parameters->lut != nullptr && parameters->lut->getColourScheme() == 0;

        onnx->runModel (image, onnxOutputs, flag);

        result.ensureStorageAllocated ((int) onnxOutputs.size());

        for (auto v : onnxOutputs)
            result.add ((double) v);
    }
    catch (...)
    {
        // An exception may come halfway through the copy; clearing makes sure the script gets
        // either all values or none.
        result.clear();
    }

    return result;
}

} // namespace vezu::ScriptingObjects
