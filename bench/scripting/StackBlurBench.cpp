// The stack blur of a layer (800 x 600 ARGB, radius 20) against JUCE's Gaussian convolution of
// the same image with a kernel of the same reach: the stack blur's cost must not grow with the
// radius, the convolution's grows with its square.

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include "scripting/drawing/StackBlur.h"

namespace
{

constexpr int radius = 20;

const juce::Image& picture()
{
    static const auto image = []
    {
        juce::Image i (juce::Image::ARGB, 800, 600, true, juce::SoftwareImageType());
        juce::Random random (3);

        for (int y = 0; y < i.getHeight(); ++y)
            for (int x = 0; x < i.getWidth(); ++x)
                i.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x / 4), (juce::uint8) (y / 3),
                                            (juce::uint8) random.nextInt (256), (juce::uint8) (128 + (x + y) % 128)));

        return i;
    }();

    return image;
}

void StackBlurOfALayer (benchmark::State& state)
{
    auto image = picture().createCopy();

    for (auto _ : state)
    {
        vezu::StackBlur::apply (image, (int) state.range (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * image.getWidth() * image.getHeight());
}
BENCHMARK (StackBlurOfALayer)->Arg (radius)->Arg (100)->Unit (benchmark::kMillisecond);

void JuceGaussianBlurOfALayer (benchmark::State& state)
{
    const auto& source = picture();
    auto target = source.createCopy();
    juce::ImageConvolutionKernel kernel (2 * radius + 1);
    kernel.createGaussianBlur ((float) radius);

    for (auto _ : state)
    {
        kernel.applyToImage (target, source, source.getBounds());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * source.getWidth() * source.getHeight());
}
BENCHMARK (JuceGaussianBlurOfALayer)->Unit (benchmark::kMillisecond)->Iterations (3);

} // namespace
