// Decoding an 800 x 600 picture (PNG with alpha, JPEG) with the shared image reader, against
// JUCE's own readers on the same bytes: the checked reader must cost no more than JUCE's.

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include "runtime/gui/ImageDecoding.h"

namespace
{

// Generates one picture, encodes it to PNG and to JPEG in memory, and times two decoders on each
// of the two byte blocks. The blocks are built on first use and kept for the life of the process,
// so both decoders of a format read identical input. Pixels are made from coordinates and a seeded
// generator, without any file on disk.
juce::Image makePicture()
{
    juce::Image image (juce::Image::ARGB, 800, 600, true);
    // The fixed seed makes each call return the same pixels, so the PNG and the JPEG start from
    // one picture although each is encoded from its own copy.
    juce::Random random (7);

    // Red and green are ramps that end at 199 (799 / 4 and 599 / 3), blue is noise below 32, and
    // alpha cycles through 128 to 255, so the PNG carries varying alpha without a fully
    // transparent pixel.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x / 4), (juce::uint8) (y / 3),
                                            (juce::uint8) random.nextInt (32), (juce::uint8) (128 + (x + y) % 128)));

    return image;
}

juce::MemoryBlock encode (juce::ImageFileFormat& format)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (makePicture(), out);
    return out.getMemoryBlock();
}

const juce::MemoryBlock& png()
{
    // The lambda runs once, on the first call; later calls return a reference to the same block.
    static const auto bytes = []
    {
        juce::PNGImageFormat f;
        return encode (f);
    }();
    return bytes;
}

const juce::MemoryBlock& jpeg()
{
    static const auto bytes = []
    {
        juce::JPEGImageFormat f;
        return encode (f);
    }();
    return bytes;
}

void BM_DecodePngChecked (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (vezu::ImageDecoding::decode (png().getData(), png().getSize()));
}

void BM_DecodePngJuce (benchmark::State& state)
{
    for (auto _ : state)
    {
        // With false the stream reads the block in place instead of copying it, which is valid
        // because the static block outlives the stream. A new stream per pass starts at the first
        // byte again.
        juce::MemoryInputStream in (png(), false);
        benchmark::DoNotOptimize (juce::PNGImageFormat().decodeImage (in));
    }
}

void BM_DecodeJpegChecked (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (vezu::ImageDecoding::decode (jpeg().getData(), jpeg().getSize()));
}

void BM_DecodeJpegJuce (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::MemoryInputStream in (jpeg(), false);
        benchmark::DoNotOptimize (juce::JPEGImageFormat().decodeImage (in));
    }
}

} // namespace

BENCHMARK (BM_DecodePngChecked)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DecodePngJuce)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DecodeJpegChecked)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DecodeJpegJuce)->Unit (benchmark::kMillisecond);
