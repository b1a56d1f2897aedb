#include "radedodade/containers/RepitchNode.h"

#include <cmath>

namespace radedodade
{

namespace
{

constexpr int downFirst = 0, upFirst = 2;

} // namespace

void RepitchNode::Resampler::select (int newKind) noexcept
{
    kind = newKind;
    reset();
}

void RepitchNode::Resampler::reset() noexcept
{
    switch (kind)
    {
    case Cubic:
        cubic.reset();
        break;
    case Linear:
        linear.reset();
        break;
    case None:
        hold.reset();
        break;
    default:
        break;
    }
}

bool RepitchNode::Resampler::process (double speedRatio, const float* input, float* output, int numOut,
                                      int numIn) noexcept
{
    switch (kind)
    {
    case Cubic:
        cubic.process (speedRatio, input, output, numOut, numIn, 0);
        return true;
    case Linear:
        linear.process (speedRatio, input, output, numOut, numIn, 0);
        return true;
    case None:
        hold.process (speedRatio, input, output, numOut, numIn, 0);
        return true;
    default:
        return false;
    }
}

//==============================================================================
RepitchNode::RepitchNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

ParameterDataList RepitchNode::createInternalParameterList()
{
    ParameterData f ("RepitchFactor", ParameterRange (0.5, 2.0));
    f.info.setSkewForCentre (1.0);
    f.info.defaultValue = 1.0f;
    f.callback.referTo (this, setRepitchFactor);

    ParameterData i ("Interpolation");
    i.setValueNames ({ "Cubic", "Linear", "None" });
    i.info.defaultValue = 0.0f;
    i.callback.referTo (this, setInterpolation);

    return { f, i };
}

void RepitchNode::setRepitchFactor (void* o, double v)
{
    // One atomic word, no write lock: a factor sent by a modulation connection comes on the audio
    // thread, which must not wait for readers, and a block meeting the held lock would pass
    // unprocessed, a dropout at every factor change.
    static_cast<RepitchNode*> (o)->factor.store (juce::jlimit (0.5, 2.0, v), std::memory_order_relaxed);
}

void RepitchNode::setInterpolation (void* o, double v)
{
    // A value past the int range selects nothing, as any value outside 0 ... 2.
    const auto kind = std::isfinite (v) && std::abs (v) < 1.0e6 ? (int) v : -1;
    static_cast<RepitchNode*> (o)->requestedInterpolation.store (kind, std::memory_order_relaxed);
}

int RepitchNode::getBlockSizeForChildren() const
{
    return originalBlockSize == 1 ? 1 : 2 * originalBlockSize + 3;
}

int RepitchNode::getChildLength (int numSamples, double f) noexcept
{
    // Rounded in single precision, halves away from zero.
    return (int) std::round ((float) ((double) numSamples / f));
}

void RepitchNode::prepare (PrepareSpecs specs)
{
    SerialNode::prepare (specs);

    const auto blockSize = getLastSpecs().blockSize;
    const auto numChannels = juce::jmax (0, getLastSpecs().numChannels);

    if (blockSize == 1)
    {
        workBuffer = {};
        return;
    }

    // Grows only, so preparing for a smaller block keeps the room.
    const auto needed = (size_t) (2 * juce::jmax (0, blockSize) + 3) * (size_t) numChannels;

    if (workBuffer.size() < needed)
        workBuffer.assign (needed, 0.0f);
}

void RepitchNode::applyInterpolationRequest() noexcept
{
    const auto requested = requestedInterpolation.load (std::memory_order_relaxed);

    // The kind in use keeps its state: a connection that sends its value every block would
    // otherwise clear the interpolators' position and history each block, a click every block.
    if (requested == interpolationInUse)
        return;

    interpolationInUse = requested;

    for (auto& r : resamplers)
        r.select (requested);
}

void RepitchNode::reset()
{
    applyInterpolationRequest();

    for (auto& r : resamplers)
        r.reset();

    obj.reset();
}

void RepitchNode::process (ProcessDataDyn& d)
{
    applyInterpolationRequest();

    const auto numChannels = d.numChannels;
    const auto n = d.numSamples;

    if ((numChannels != 1 && numChannels != 2) || n <= 0 || !juce::isPositiveAndBelow (interpolationInUse, 3))
        return;

    const auto m = getChildLength (n, factor.load (std::memory_order_relaxed));

    // A block longer than prepared for (or frame processing, which has no buffer) passes.
    if (m <= 0 || m > getBlockSizeForChildren() || (size_t) (m * numChannels) > workBuffer.size())
        return;

    const auto x = (double) m / (double) n;
    float* channels[2] = { workBuffer.data(), workBuffer.data() + m };

    for (int c = 0; c < numChannels; ++c)
        resamplers[(size_t) (upFirst + c)].process ((double) n / (double) m, d.channels[c], channels[c], m, n);

    ProcessDataDyn inner = d;
    inner.channels = channels;
    inner.numSamples = m;
    inner.numChannels = numChannels;
    inner.events = nullptr;
    inner.numEvents = 0;
    obj.process (inner);

    for (int c = 0; c < numChannels; ++c)
        resamplers[(size_t) (downFirst + c)].process (x, channels[c], d.channels[c], n, m);
}

} // namespace radedodade
