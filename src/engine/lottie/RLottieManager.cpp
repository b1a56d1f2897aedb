#include "engine/lottie/RLottieManager.h"

#include <rlottie_capi.h>

#include <dlfcn.h>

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

RLottieManager::Handle RLottieManager::createAnimation (const juce::String& json) const
{
    if (errorMessage.isNotEmpty() || json.isEmpty())
        return nullptr;

    // No resource folder: an animation that names image files outside itself loads none.
    return lottie_animation_from_data (json.toRawUTF8(), getCacheKey (json).toRawUTF8(), "");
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
    lottie_animation_render (h, f, pixels, (size_t) width, (size_t) height, (size_t) bytesPerLine);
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
