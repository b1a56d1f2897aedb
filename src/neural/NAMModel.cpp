#include "neural/NAMModel.h"

#include "neural/layers/Layer.h"

#include <nlohmann/json.hpp>

#include "neural/NAMKernels.h"

#include <cmath>

namespace vezu
{
namespace nam
{
float fastTanh (float z) noexcept
{
    alignas (32) float frame[4] = { z, 0.0f, 0.0f, 0.0f };
    Kernels::tanhFrame<4> (frame);
    return frame[0];
}

} // namespace nam

float nam::Network::processSample (float sample) noexcept
{
    return outputGain * nam::Kernels::step (*this, sample);
}

NAMModel::NAMModel (const juce::var& namDocument) : modelJson (namDocument.clone())
{
    constructionResult = loadWeights (juce::JSON::toString (namDocument, true, 15));
}

void NAMModel::reset() noexcept
{
    network.resetState();

    // Only the histories matter here: the outputs of the silent steps are dropped.
    for (int i = 0; i < numSilentSamples; ++i)
        network.processSample (0.0f);
}

void NAMModel::process (const float* input, float* output) noexcept
{
    output[0] = network.processSample (input[0]);
}

juce::Result NAMModel::loadWeights (const juce::String& jsonText)
{
    // A text that is not JSON leaves with the parser's exception, for the caller to report.
    const auto document = nlohmann::json::parse (jsonText.toStdString());
    std::vector<float> numbers;

    try
    {
        // The library's own errors for a missing key, a document or value of the wrong type and
        // an element that is no number.
        const auto values = document.at ("weights").get<std::vector<double>>();
        numbers.reserve (values.size());

        for (const auto v : values)
        {
            // A larger number would be undefined to convert.
            if (!nn::fitsFloat (v))
                return juce::Result::fail ("\"weights\" holds a number a float cannot hold");

            numbers.push_back ((float) v);
        }
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }

    // Never read past the numbers that are there; a longer array keeps its tail unread.
    if (numbers.size() < (size_t) numWeights)
        return juce::Result::fail ("\"weights\" holds " + juce::String ((int) numbers.size()) + " numbers, " +
                                   juce::String (numWeights) + " are needed");

    nam::Cursor cursor = numbers.data();
    network.first.setWeights (cursor);
    network.second.setWeights (cursor);
    network.outputGain = *cursor++;
    jassert (cursor == numbers.data() + numWeights);
    return juce::Result::ok();
}

} // namespace vezu
