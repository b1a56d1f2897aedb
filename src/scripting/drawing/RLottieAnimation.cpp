/*
 * Turns Lottie data into a renderer handle and draws its frames through one cached canvas image.
 * The constructor expands the text, creates the handle and reads the frame count and rate, but no
 * canvas exists until setSize gives it an area, since width and height start at zero. Size and
 * scale changes both end in updateCanvas, which drops or remakes the canvas and forgets which
 * frame it held. Drawing then renders only when the current frame differs from that record.
 */
#include "scripting/drawing/RLottieAnimation.h"

#include "pools/compression/ZCompressor.h"
#include "runtime/text/TextReaders.h"

#include <zstd.h>

namespace vezu
{

juce::String RLottieAnimation::decompressIfNeeded (const juce::String& data, juce::Result* result)
{
    const auto report = [result] (const juce::Result& r)
    {
        if (result != nullptr)
            *result = r;
    };

    // Starts from ok, so the paths that hand the data back unchanged leave a success behind; only
    // the two refusals below overwrite it.
    report (juce::Result::ok());

    if (data.trimStart().startsWithChar ('{'))
        return data;

    juce::MemoryBlock compressed;

    if (data.isEmpty() || !readBase64Block (data, compressed) || compressed.isEmpty())
        return data;

    // The frame header says how much it expands to: refuse more than an animation can need
    // before anything is allocated for it.
    const auto size = ZSTD_getFrameContentSize (compressed.getData(), compressed.getSize());

    // Text that happens to decode as base-64 but has no valid zstd header counts as uncompressed.
    if (size == ZSTD_CONTENTSIZE_ERROR)
        return data;

    // A frame may leave its size out; that is refused too, since the limit could not be checked.
    // Exactly 32 MB still passes.
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size > maxJsonSize)
    {
        report (juce::Result::fail ("The compressed animation would expand to more than " +
                                    juce::String ((int) (maxJsonSize >> 20)) + " MB"));
        return {};
    }

    juce::String json;

    if (const auto r = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expandToString (compressed, json);
        r.failed())
    {
        report (juce::Result::fail ("The compressed animation does not expand: " + r.getErrorMessage()));
        return {};
    }

    return json;
}

juce::Result RLottieAnimation::compress (const juce::String& json, juce::String& compressed)
{
    juce::MemoryBlock block;
    const auto r = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compressString (json, block);

    // On failure the caller's string keeps what it held.
    if (r.wasOk())
        compressed = block.toBase64Encoding();

    return r;
}

RLottieAnimation::RLottieAnimation (RLottieManager* m, const juce::String& data) : manager (m)
{
    const auto json = decompressIfNeeded (data, &loadResult);

    // A refused text comes back empty; skipping the parse keeps the reason for the refusal in
    // loadResult.
    if (loadResult.wasOk())
        animation = RLottieManager::createAnimation (json, &loadResult);

    numFrames = RLottieManager::getNumFrames (animation);
    frameRate = RLottieManager::getFrameRate (animation);
}

RLottieAnimation::~RLottieAnimation()
{
    masterReference.clear();

    // The handle does not depend on the manager: it is freed even when the manager went first.
    RLottieManager::destroy (animation);
}

void RLottieAnimation::setSize (int w, int h)
{
    width = w;
    height = h;
    updateCanvas();
}

void RLottieAnimation::setScaleFactor (float newScale)
{
    // render divides by the scale factor, so zero, negative, infinite and NaN values keep the old
    // one.
    if (newScale != scaleFactor && newScale > 0.0f && std::isfinite (newScale))
    {
        scaleFactor = newScale;
        updateCanvas();
    }
}

juce::Rectangle<int> RLottieAnimation::getCanvasBounds() const
{
    // A 100 x 40 drawing at a scale of 1.5 gets a 150 x 60 canvas.
    return { 0, 0, juce::roundToInt ((float) width * scaleFactor), juce::roundToInt ((float) height * scaleFactor) };
}

void RLottieAnimation::updateCanvas()
{
    const auto b = getCanvasBounds();

    if (animation == nullptr || b.getWidth() <= 0 || b.getHeight() <= 0)
    {
        canvas = {};
        // No real frame is negative, so -1 makes the next canvas render whatever the current frame
        // is.
        lastRenderedFrame = -1;
        return;
    }

    if (!canvas.isValid() || canvas.getBounds() != b)
    {
        canvas = juce::Image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true, juce::NativeImageType());
        lastRenderedFrame = -1;
    }
}

juce::Image RLottieAnimation::renderCurrentFrame()
{
    if (!isValid())
        return {};

    if (currentFrame != lastRenderedFrame)
    {
        const juce::Image::BitmapData pixels (canvas, juce::Image::BitmapData::writeOnly);

        // Premultiplied BGRA rows, which is JUCE's ARGB layout on little-endian machines.
        RLottieManager::render (animation, currentFrame, reinterpret_cast<uint32_t*> (pixels.data), pixels.width,
                                pixels.height, pixels.lineStride);
        lastRenderedFrame = currentFrame;
        ++numRendered;
    }

    return canvas;
}

void RLottieAnimation::render (juce::Graphics& g, juce::Point<int> topLeft)
{
    // Nothing would show, so the frame is not rendered either.
    if (g.getClipBounds().isEmpty())
        return;

    const auto img = renderCurrentFrame();

    if (!img.isValid())
        return;

    // The scaling comes before the translation, so topLeft stays in unscaled units.
    g.drawImageTransformed (
        img, juce::AffineTransform::scale (1.0f / scaleFactor).translated ((float) topLeft.x, (float) topLeft.y));
}

} // namespace vezu
