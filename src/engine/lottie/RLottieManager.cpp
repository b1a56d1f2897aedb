#include "engine/lottie/RLottieManager.h"

#include "runtime/text/JSONReader.h"

#include <rlottie_capi.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <map>

namespace vezu
{

RLottieManager::~RLottieManager()
{
    masterReference.clear();
}

juce::Result RLottieManager::init()
{
    errorMessage = {};
    return juce::Result::ok();
}

juce::String RLottieManager::getCacheKey (const juce::String& json)
{
    // The renderer hands out a cached model for a known key: the key must tell texts apart far
    // better than a 32-bit hash does.
    return juce::String::toHexString (json.hashCode64()) + "-" + juce::String (json.getNumBytesAsUTF8());
}

namespace
{
// Counts the shapes an animation draws, the way the renderer builds them: a repeater copies
// what comes before it in its list, a group draws its items, and a precomposition layer draws
// its asset's layers again.
class ShapeCounter
{
public:
    explicit ShapeCounter (const juce::var& root)
    {
        if (const auto* assetList = root["assets"].getArray())
            for (const auto& a : *assetList)
                if (a["id"].isString() && a["layers"].isArray())
                    assets.emplace (a["id"].toString(), Asset{ a["layers"], -1.0, false });
    }

    /** The count of the layers, or a failure. */
    juce::Result countLayers (const juce::var& layers, int depth, double& count)
    {
        count = 0.0;

        if (const auto* list = layers.getArray())
        {
            for (const auto& layer : *list)
            {
                auto n = 1.0;

                const auto& type = layer["ty"];

                if ((type.isInt() || type.isDouble()) && (double) type == 0.0 && layer["refId"].isString())
                {
                    if (const auto r = countAsset (layer["refId"].toString(), depth + 1, n); r.failed())
                        return r;
                }
                else if (layer["shapes"].isArray())
                {
                    n = countShapes (layer["shapes"]);
                }

                count += n;

                if (!(count <= RLottieManager::maxShapes))
                    return tooMany();
            }
        }

        return juce::Result::ok();
    }

private:
    struct Asset
    {
        juce::var layers;
        double count;
        bool counting;
    };

    static juce::Result tooMany()
    {
        return juce::Result::fail ("The animation would draw more than " +
                                   juce::String ((int) RLottieManager::maxShapes) +
                                   " shapes (its repeaters' copies multiplied)");
    }

    juce::Result countAsset (const juce::String& id, int depth, double& count)
    {
        const auto it = assets.find (id);
        count = 1.0;

        if (it == assets.end())
            return juce::Result::ok();

        auto& a = it->second;

        if (a.counting)
            return juce::Result::fail ("The animation's precomposition \"" + id + "\" shows itself");

        if (depth > RLottieManager::maxPrecompositionDepth)
            return juce::Result::fail ("The animation's precompositions nest deeper than " +
                                       juce::String (RLottieManager::maxPrecompositionDepth));

        if (a.count < 0.0)
        {
            a.counting = true;
            const auto r = countLayers (a.layers, depth, a.count);
            a.counting = false;

            if (r.failed())
                return r;
        }

        count = a.count;
        return juce::Result::ok();
    }

    // The largest number a property takes: a plain value, a vector's first, or the largest
    // start or end value of its key frames.
    static double getLargestValue (const juce::var& property)
    {
        const auto valueOf = [] (const juce::var& v) -> double
        {
            if (v.isArray())
                return v.size() > 0 && (v[0].isDouble() || v[0].isInt() || v[0].isInt64()) ? (double) v[0] : 0.0;

            return v.isDouble() || v.isInt() || v.isInt64() ? (double) v : 0.0;
        };

        const auto& k = property["k"];
        auto largest = valueOf (k);

        if (const auto* frames = k.getArray())
            for (const auto& f : *frames)
                if (f.isObject())
                    largest = juce::jmax (largest, valueOf (f["s"]), valueOf (f["e"]));

        return largest;
    }

    // Groups nest no deeper than the JSON reader's limit.
    double countShapes (const juce::var& items) const
    {
        auto count = 0.0;

        if (const auto* list = items.getArray())
        {
            for (const auto& item : *list)
            {
                const auto type = item["ty"].toString();

                if (type == "gr")
                    count += countShapes (item["it"]);
                else if (type == "rp")
                    count = juce::jmax (count, 1.0) * std::ceil (juce::jmax (0.0, getLargestValue (item["c"])));
                else
                    count += 1.0;

                if (!(count <= RLottieManager::maxShapes))
                    return std::numeric_limits<double>::infinity();
            }
        }

        return count;
    }

    std::map<juce::String, Asset> assets;
};
} // namespace

juce::Result RLottieManager::checkAnimation (const juce::String& json)
{
    juce::var root;

    if (const auto outcome = JSONReader::parse (json, root); outcome.failed())
        return juce::Result::fail ("The animation is no JSON it can read: " + outcome.message);

    auto count = 0.0;
    return ShapeCounter (root).countLayers (root["layers"], 0, count);
}

RLottieManager::Handle RLottieManager::createAnimation (const juce::String& json, juce::Result* result)
{
    const auto report = [result] (const juce::Result& r)
    {
        if (result != nullptr)
            *result = r;
    };

    report (juce::Result::ok());

    if (json.isEmpty())
        return nullptr;

    if (const auto r = checkAnimation (json); r.failed())
    {
        report (r);
        return nullptr;
    }

    // No resource folder: an animation that names image files outside itself loads none. The
    // renderer is a C++ library behind a C interface: none of its exceptions (an allocation
    // that fails) may reach the host.
    try
    {
        return lottie_animation_from_data (json.toRawUTF8(), getCacheKey (json).toRawUTF8(), "");
    }
    catch (...)
    {
        report (juce::Result::fail ("The Lottie renderer could not load the animation"));
        return nullptr;
    }
}

void RLottieManager::destroy (Handle h)
{
    if (h != nullptr)
        lottie_animation_destroy (h);
}

int RLottieManager::getNumFrames (Handle h)
{
    return h != nullptr ? (int) lottie_animation_get_totalframe (h) : 0;
}

double RLottieManager::getFrameRate (Handle h)
{
    return h != nullptr ? lottie_animation_get_framerate (h) : 0.0;
}

void RLottieManager::render (Handle h, int frame, uint32_t* pixels, int width, int height, int bytesPerLine)
{
    const auto numFrames = getNumFrames (h);

    if (numFrames <= 0 || pixels == nullptr || width <= 0 || height <= 0)
        return;

    // A frame equal to the count (where progress 1.0 lands) shows the last frame.
    const auto f = (size_t) juce::jlimit (0, numFrames - 1, frame);

    try
    {
        lottie_animation_render (h, f, pixels, (size_t) width, (size_t) height, (size_t) bytesPerLine);
    }
    catch (...)
    {
        // A frame that fails to render leaves what the canvas held.
    }
}

juce::File VezuRLottieManager::getLibraryFolder() const
{
    Dl_info info{};

    if (dladdr (reinterpret_cast<void*> (&lottie_animation_from_data), &info) != 0 && info.dli_fname != nullptr)
    {
        const auto path = juce::String::fromUTF8 (info.dli_fname);

        if (juce::File::isAbsolutePath (path))
            return juce::File (path).getParentDirectory();
    }

    return juce::File ("/usr/lib");
}

} // namespace vezu
