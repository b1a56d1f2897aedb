// The filter drag overlay's spectrum behind the graph and the icons of its type menu.

#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/fft/RealFft.h"
#include "runtime/math/DisplayValues.h"
#include "ui/complexdata/FilterDragOverlay.h"
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/markdown/MarkdownLink.h"

namespace vezu
{

namespace
{
constexpr float floorDb = -90.0f;
} // namespace

struct FilterDragOverlay::FFTDisplay::Transform
{
    explicit Transform (int order) : fft (RealFft::create (order, RealFft::Implementation::fftw))
    {
        const auto n = fft != nullptr ? fft->getSize() : 0;
        input.resize ((size_t) n);
        spectrum.resize ((size_t) n + 2);
        window.resize ((size_t) n);

        for (int i = 0; i < n; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) n);
    }

    std::unique_ptr<RealFft> fft;
    std::vector<float> input, spectrum, window;
};

FilterDragOverlay::FFTDisplay::FFTDisplay (FilterDragOverlay& p) : parent (p)
{
    setColour (fillColour, juce::Colours::white.withAlpha ((juce::uint8) 0x99));
}

FilterDragOverlay::FFTDisplay::~FFTDisplay() = default;

juce::Colour FilterDragOverlay::FFTDisplay::getColourForAnalyserBase (int colourId)
{
    switch (colourId)
    {
    case bgColour:
        return juce::Colours::transparentBlack;
    case fillColour:
        return findColour (fillColour);
    case lineColour:
        return juce::Colours::white.withAlpha ((juce::uint8) 0x33);
    default:
        return juce::Colour (0xff0000ff);
    }
}

bool FilterDragOverlay::FFTDisplay::isShowingSpectrum() const
{
    auto* buffer = parent.eq->getFFTBuffer();
    auto* module = parent.processor.get();
    return buffer != nullptr && buffer->isActive() && (module == nullptr || !module->isBypassed());
}

juce::Path FilterDragOverlay::FFTDisplay::createSpectrumPath()
{
    juce::Path p;
    auto* buffer = parent.eq->getFFTBuffer();

    if (buffer == nullptr || buffer->getNumSamples() < 256 || getWidth() <= 0 || getHeight() <= 0)
        return p;

    copy.setSize (buffer->getNumChannels(), buffer->getNumSamples(), false, false, true);
    buffer->read (copy);

    const auto order = juce::jmin (13, (int) std::floor (std::log2 ((double) copy.getNumSamples())));

    if (transform == nullptr || transform->fft == nullptr || transform->fft->getOrder() != order)
        transform = std::make_unique<Transform> (order);

    if (transform->fft == nullptr)
        return p;

    // The newest samples, channels averaged, through a Hann window.
    const auto n = transform->fft->getSize();
    const auto start = copy.getNumSamples() - n;
    const auto channels = juce::jmax (1, copy.getNumChannels());

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;

        for (int c = 0; c < copy.getNumChannels(); ++c)
            sum += copy.getSample (c, start + i);

        transform->input[(size_t) i] = sum / (float) channels * transform->window[(size_t) i];
    }

    transform->fft->forward (transform->input.data(), transform->spectrum.data());

    auto* module = parent.processor.get();
    const auto sampleRate = module != nullptr && module->getSampleRate() > 0.0 ? module->getSampleRate() : 44100.0;
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The loudest bin of each pixel column, on the graph's own frequency axis.
    std::vector<float> columns ((size_t) getWidth(), floorDb);

    for (int k = 1; k <= n / 2; ++k)
    {
        const auto frequency = (float) ((double) k * sampleRate / (double) n);
        const auto x = (int) parent.graph.freqToX (frequency);

        if (!juce::isPositiveAndBelow (x, getWidth()))
            continue;

        const auto re = transform->spectrum[(size_t) (2 * k)], im = transform->spectrum[(size_t) (2 * k + 1)];
        // A full-scale sine reads 0 dB: the window halves the amplitude, a bin holds half of it.
        const auto amplitude = std::sqrt (re * re + im * im) * 4.0f / (float) n;
        const auto db = juce::jmax (floorDb, juce::Decibels::gainToDecibels (amplitude, floorDb));
        columns[(size_t) x] = juce::jmax (columns[(size_t) x], db);
    }

    p.startNewSubPath (0.0f, h);

    for (size_t x = 0; x < columns.size(); ++x)
        if (columns[x] > floorDb)
            p.lineTo ((float) x, DisplayValues::clamp (h * columns[x] / floorDb, 0.0f, h));

    p.lineTo (w, h);
    p.closeSubPath();
    return p;
}

void FilterDragOverlay::FFTDisplay::paint (juce::Graphics& g)
{
    if (!isShowingSpectrum())
        return;

    LookAndFeelMethods drawing;
    auto* laf = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());
    auto& d = laf != nullptr ? *laf : drawing;

    d.drawOscilloscopeBackground (g, *this, getLocalBounds().toFloat());

    const auto spectrumPath = createSpectrumPath();

    // Lines at 5, 50 and 500 of a thousand steps: a decade grid over the graph's span.
    juce::Path grid;
    const auto w = (float) getWidth();

    for (float v : { 5.0f, 50.0f, 500.0f })
    {
        const auto x = std::log (v) / std::log (1000.0f) * (w - 5.0f) + 2.5f;
        grid.startNewSubPath (x, 0.0f);
        grid.lineTo (x, (float) getHeight());
    }

    d.drawAnalyserGrid (g, *this, grid);
    d.drawOscilloscopePath (g, *this, spectrumPath);
}

juce::Path FilterDragOverlay::Factory::createPath (const juce::String& name) const
{
    const auto url = getIconKey (name);
    registerId (url);

    // Each curve is the band's response drawn in a 10 by 6 box.
    juce::Path p;

    if (url == "low-pass")
    {
        p.startNewSubPath (0.0f, 2.0f);
        p.lineTo (5.0f, 2.0f);
        p.quadraticTo (7.0f, 1.0f, 9.0f, 6.0f);
    }
    else if (url == "high-pass")
    {
        p.startNewSubPath (1.0f, 6.0f);
        p.quadraticTo (3.0f, 1.0f, 5.0f, 2.0f);
        p.lineTo (10.0f, 2.0f);
    }
    else if (url == "low-shelf")
    {
        p.startNewSubPath (0.0f, 1.0f);
        p.lineTo (3.0f, 1.0f);
        p.cubicTo (5.0f, 1.0f, 5.0f, 4.0f, 7.0f, 4.0f);
        p.lineTo (10.0f, 4.0f);
    }
    else if (url == "high-shelf")
    {
        p.startNewSubPath (0.0f, 4.0f);
        p.lineTo (3.0f, 4.0f);
        p.cubicTo (5.0f, 4.0f, 5.0f, 1.0f, 7.0f, 1.0f);
        p.lineTo (10.0f, 1.0f);
    }
    else if (url == "peak")
    {
        p.startNewSubPath (0.0f, 5.0f);
        p.lineTo (3.0f, 5.0f);
        p.cubicTo (4.5f, 5.0f, 4.5f, 0.0f, 5.0f, 0.0f);
        p.cubicTo (5.5f, 0.0f, 5.5f, 5.0f, 7.0f, 5.0f);
        p.lineTo (10.0f, 5.0f);
    }
    else
    {
        return p;
    }

    // A stroked outline, so the icon fills like any other menu image.
    return PathFactory::stroked (p, 0.8f, true);
}

} // namespace vezu
