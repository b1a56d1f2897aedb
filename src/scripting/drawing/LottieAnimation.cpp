/*
 * Turns Lottie text into an rlottie animation and renders one chosen frame at a time into a canvas
 * image that the object keeps. Plain JSON goes straight to the parser, other data is unpacked
 * first. Size and scale together decide the canvas, and it stays invalid until they give a
 * non-empty area, so a size must be set before a frame can be rendered.
 */
#include "scripting/drawing/LottieAnimation.h"

#include <rlottie_capi.h>
#include <zstd.h>

namespace vezu
{

namespace
{
// An animation larger than this is no animation we ship or accept.
constexpr unsigned long long maxUncompressedSize = 32u * 1024u * 1024u;

juce::String decodeCompressed (const juce::String& data)
{
    juce::MemoryBlock compressed;

    // This is JUCE's own base-64 form, a byte count and a dot before the characters; text without
    // that prefix fails here.
    if (!compressed.fromBase64Encoding (data) || compressed.getSize() == 0)
        return {};

    // The size is read from the frame header and checked before the buffer is allocated, so a
    // damaged header cannot ask for gigabytes.
    const auto size = ZSTD_getFrameContentSize (compressed.getData(), compressed.getSize());

    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > maxUncompressedSize)
        return {};

    juce::MemoryBlock out ((size_t) size);
    const auto written = ZSTD_decompress (out.getData(), out.getSize(), compressed.getData(), compressed.getSize());

    if (ZSTD_isError (written))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) written);
}
} // namespace

LottieAnimation::LottieAnimation (const juce::String& data)
{
    const auto json = data.trimStart().startsWith ("{") ? data : decodeCompressed (data);

    if (json.isEmpty())
        return;

    animation = lottie_animation_from_data (json.toRawUTF8(), "", "");

    if (animation != nullptr)
    {
        numFrames = (int) lottie_animation_get_totalframe (animation);
        frameRate = lottie_animation_get_framerate (animation);
    }

    updateCanvas();
}

LottieAnimation::~LottieAnimation()
{
    masterReference.clear();

    if (animation != nullptr)
        lottie_animation_destroy (animation);
}

void LottieAnimation::setSize (int w, int h)
{
    width = w;
    height = h;
    updateCanvas();
}

void LottieAnimation::setScale (float newScale)
{
    scale = newScale;
    updateCanvas();
}

juce::Rectangle<int> LottieAnimation::getCanvasBounds() const
{
    // A 100 by 33 size at scale 1.25 gives 125 by 41, from 41.25.
    return { 0, 0, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale) };
}

void LottieAnimation::updateCanvas()
{
    const auto b = getCanvasBounds();

    if (animation == nullptr || b.isEmpty())
    {
        canvas = {};
        return;
    }

    if (!canvas.isValid() || canvas.getBounds() != b)
        canvas = juce::Image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true, juce::SoftwareImageType());
}

juce::Image LottieAnimation::renderCurrentFrame()
{
    if (!isValid())
        return {};

    const juce::Image::BitmapData pixels (canvas, juce::Image::BitmapData::writeOnly);
    // setFrame stores any number, so the range is kept here: with 60 frames, 75 renders frame 59
    // and -3 renders frame 0.
    const auto frame = (size_t) juce::jlimit (0, juce::jmax (0, numFrames - 1), currentFrame);

    // rlottie writes premultiplied BGRA rows, which is JUCE's ARGB layout on little-endian.
    lottie_animation_render (animation, frame, reinterpret_cast<uint32_t*> (pixels.data), (size_t) pixels.width,
                             (size_t) pixels.height, (size_t) pixels.lineStride);
    // The returned image shares its pixels with the canvas, so the next render changes it too.
    return canvas;
}

} // namespace vezu
