#include "neural/NAMModel.h"

#include "neural/layers/Layer.h"

#include <nlohmann/json.hpp>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define VEZU_NAM_SSE 1
#endif

#include <cmath>

namespace vezu
{
namespace nam
{
namespace
{
constexpr float cubicFactor = 0.18342824f;
}

float fastTanh (float z) noexcept
{
    auto q = z * z;
    q = q * cubicFactor + 1.0f;
    const auto u = q * z;
    const auto v = u * u + 1.0f;
#if VEZU_NAM_SSE
    auto r = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (v)));
#else
    auto r = 1.0f / std::sqrt (v);
#endif
    r = (-0.5f * r) * ((v * r) * r - 3.0f);
    return r * u;
}

void fastTanh (float* values, int n) noexcept
{
#if VEZU_NAM_SSE
    const auto factor = _mm_set1_ps (cubicFactor), one = _mm_set1_ps (1.0f), minusHalf = _mm_set1_ps (-0.5f),
               three = _mm_set1_ps (3.0f);

    for (int i = 0; i < n; i += 4)
    {
        const auto z = _mm_loadu_ps (values + i);
        const auto q = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (z, z), factor), one);
        const auto u = _mm_mul_ps (q, z);
        const auto v = _mm_add_ps (_mm_mul_ps (u, u), one);
        auto r = _mm_rsqrt_ps (v);
        r = _mm_mul_ps (_mm_mul_ps (minusHalf, r), _mm_sub_ps (_mm_mul_ps (_mm_mul_ps (v, r), r), three));
        _mm_storeu_ps (values + i, _mm_mul_ps (r, u));
    }
#else
    for (int i = 0; i < n; ++i)
        values[i] = fastTanh (values[i]);
#endif
}
} // namespace nam

NAMModel::NAMModel (const juce::var& namDocument) : modelJson (namDocument.clone())
{
    constructionResult = loadWeights (juce::JSON::toString (namDocument, true, 15));
}

void NAMModel::reset() noexcept
{
    network.resetState();

    for (int i = 0; i < numSilentSamples; ++i)
        network.step (0.0f);
}

void NAMModel::process (const float* input, float* output) noexcept
{
    output[0] = outputGain * network.step (input[0]);
}

juce::Result NAMModel::loadWeights (const juce::String& jsonText)
{
    const auto document = nlohmann::json::parse (jsonText.toStdString());
    std::vector<float> numbers;

    try
    {
        const auto& w = document.at ("weights");

        if (!w.is_array())
            return juce::Result::fail ("\"weights\" is not an array");

        numbers.reserve (w.size());

        for (const auto& e : w)
        {
            if (!e.is_number() || !nn::fitsFloat (e.get<double>()))
                return juce::Result::fail ("\"weights\" holds an entry that is not a number a float can hold");

            numbers.push_back (e.get<float>());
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
    outputGain = *cursor++;
    jassert (cursor == numbers.data() + numWeights);
    return juce::Result::ok();
}

} // namespace vezu
