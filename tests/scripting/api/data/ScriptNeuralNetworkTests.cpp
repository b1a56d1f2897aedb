// The NeuralNetwork object in a script effect: a NAM model loaded through it and run by a
// math.neural node of the effect's network renders through the module as the model itself does.

#include "support/ModuleHostFixtures.h"

#include "neural/NAMModel.h"
#include "scripting/api/data/ScriptNeuralNetwork.h"
#include "scripting/processor/JavascriptMasterEffect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{
namespace
{

// The script writes the same numbers: 0.08 sin (0.37 i) cos (0.011 i), and an output gain of 1.5.
juce::var scriptNeuralNetworkDocument()
{
    // The formula is evaluated for each index, and the last weight is then replaced by the gain.
    // The script in the render test writes 13802 numbers and sets index 13801, so the two sets
    // agree only while numWeights is 13802.
    juce::Array<juce::var> w;
    for (int i = 0; i < NAMModel::numWeights; ++i)
        w.add (0.08 * std::sin (0.37 * i) * std::cos (0.011 * i));
    w.set (NAMModel::numWeights - 1, 1.5);

    // The juce::var returned takes over the object by reference counting, so nothing has to delete
    // it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("weights", w);
    return juce::var (o);
}

TEST (ScriptNeuralNetwork, AModelListingFileBeyondTheLimitGivesVoidAndAConsoleNote)
{
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "FX" };

    // The text has to be split into the callbacks before compileScript can compile them. /dev/zero
    // never ends, so this test only finishes because the reading stops at a limit.
    ASSERT_TRUE (fx.splitScriptIntoCallbacks (
        "const var nn = Engine.createNeuralNetwork(\"amp\");\n"
        "const var layers = nn.createModelJSONFromTextFile(FileSystem.fromAbsolutePath(\"/dev/zero\"));\n"
        "function prepareToPlay(sampleRate, blockSize) {}\n"
        "function processBlock(channels) {}\n"
        "function onControl(number, value) {}\n"));
    fx.compileScript();

    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();
    // The compilation still succeeds: an oversized file gives the script a void value and a
    // console line, not an error that stops it.
    EXPECT_TRUE (fx.getScriptEngine()->evaluate ("layers").isVoid());
    const auto console = mc.drainConsole().joinIntoString ("\n");
    EXPECT_TRUE (console.contains ("createModelJSONFromTextFile: /dev/zero is larger than 16 MB")) << console;
}

TEST (ScriptNeuralNetwork, AModelThatCannotBeMadeIsAConsoleErrorAndTheNetworkKeepsItsModel)
{
    // The network lets the model code's errors pass; the script object turns them into a
    // console error and the script goes on.
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "FX" };

    // The first load gives the network its model. The Pytorch load then fails on the layer name
    // Conv1d and build fails on its own list, yet the script must reach the line after them for
    // the compilation to count as good.
    ASSERT_TRUE (fx.splitScriptIntoCallbacks (
        "const var nn = Engine.createNeuralNetwork(\"amp\");\n"
        "nn.loadNAMModel({\"weights\": [1.5]});\n"
        "nn.loadPytorchModel({\"layers\": \"Sequential(\\n  (0): Conv1d(in_features=1, out_features=1)\\n)\", "
        "\"weights\": {}});\n"
        "nn.build([{\"Type\": \"Conv\"}]);\n"
        "const var after = 1;\n"
        "function prepareToPlay(sampleRate, blockSize) {}\n"
        "function processBlock(channels) {}\n"
        "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    const auto console = mc.drainConsole().joinIntoString ("\n");
    EXPECT_TRUE (console.contains ("NeuralNetwork.loadPytorchModel: Can't create layer with ID Conv1d")) << console;
    EXPECT_TRUE (console.contains ("NeuralNetwork.build: ")) << console;
    // getOrCreate finds the network the script made under the same name. The type of its instance
    // shows that neither failed call replaced or cleared the model.
    EXPECT_NE (dynamic_cast<NAMModel*> (mc.getNeuralNetworks().getOrCreate ("amp")->getInstance (0)), nullptr)
        << "the model loaded before stays";
}

TEST (ScriptNeuralNetwork, ANAMModelLoadedByAScriptRendersThroughAScriptEffectsNetwork)
{
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "FX" };

    // The node and the script object meet only through the name "amp": the model is loaded into
    // the network of that name, and the node picks it by its Model property.
    ASSERT_TRUE (fx.splitScriptIntoCallbacks (
        "const var w = [];\n"
        "for (i = 0; i < 13802; i++) w.push(0.08 * Math.sin(0.37 * i) * Math.cos(0.011 * i));\n"
        "w[13801] = 1.5;\n"
        "const var nn = Engine.createNeuralNetwork(\"amp\");\n"
        "nn.loadNAMModel({\"weights\": w});\n"
        "const var n = Engine.createDspNetwork(\"fx\");\n"
        "const var node = n.createAndAdd(\"math.neural\", \"nn\", n);\n"
        "node.set(\"Model\", \"amp\");\n"
        "function prepareToPlay(sampleRate, blockSize) {}\n"
        "function processBlock(channels) {}\n"
        "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    auto amp = mc.getNeuralNetworks().getOrCreate ("amp");
    ASSERT_NE (dynamic_cast<NAMModel*> (amp->getInstance (0)), nullptr);
    ASSERT_NE (fx.getActiveNetwork(), nullptr);
    ASSERT_NE (fx.getActiveNetwork()->getNodeWithId ("nn"), nullptr);

    fx.prepareToPlay (44100.0, 64);

    // A second model with the same weights, reset to start from a clean state, gives the
    // reference. It shares nothing with the one inside the effect.
    auto direct = std::make_unique<NAMModel> (scriptNeuralNetworkDocument());
    direct->reset();

    // The sine runs on across blocks: block 1 starts at sample 64, not at 0 again. Both channels
    // get the same signal, so one reference serves both.
    for (int block = 0; block < 6; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 64);

        for (int i = 0; i < 64; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.4f * std::sin (0.07f * (float) (block * 64 + i)));

        // Copied before the rendering, which overwrites the buffer in place. The reference then
        // replaces each sample by its own output, one at a time.
        std::vector<float> expected (buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
        for (auto& x : expected)
            direct->process (&x, &x);

        fx.renderMasterBlock (buffer);

        // The first block after a prepare may fade in; the model's state runs on regardless.
        if (block == 0)
            continue;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; i += 7)
                EXPECT_NEAR (buffer.getSample (c, i), expected[(size_t) i], 1.0e-5f)
                    << "block " << block << ", channel " << c << ", sample " << i;
    }
}

} // namespace
} // namespace vezu::test
