#include "radedodade/containers/OversampleNode.h"

#include "radedodade/containers/BlockChunks.h"
#include "radedodade/containers/OnePoleChildren.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"

#include <exception>

namespace radedodade
{

namespace
{

int factorForIndex (double v)
{
    return 1 << juce::jlimit (0, 4, (int) v);
}

// 0 selects the polyphase IIR filters, 1 the FIR ones.
int filterTypeForIndex (double v)
{
    using Type = vezu::HalfBandOversampler::FilterType;
    return juce::jlimit (0, 1, (int) v) == 0 ? (int) Type::polyphaseIir : (int) Type::firEquiripple;
}

} // namespace

OversampleBase::OversampleBase (DspNetwork* network, juce::ValueTree d, int factor)
    : SerialNode (network, d), fixedFactor (factor), requestedFactor (factor > 0 ? factor : 1),
      factorInUse (factor > 0 ? factor : 1)
{
    obj.initialise (this);
    initListeners();
}

OversampleBase::~OversampleBase() = default;

ParameterDataList OversampleBase::createInternalParameterList()
{
    ParameterDataList list;

    if (fixedFactor < 0)
    {
        ParameterData p ("Oversampling");
        p.setValueNames ({ "None", "2x", "4x", "8x", "16x" });
        // A fresh container oversamples 2x: one placed to oversample does so from the start. The
        // container's own description gives this default of 1; the template instances' summary
        // says 0, but the container's parameters are its own.
        p.info.defaultValue = 1.0f;
        p.callback.referTo (this, setOversamplingFactor);
        list.add (p);
    }

    ParameterData f ("FilterType");
    f.setValueNames ({ "Polyphase", "FIR" });
    f.info.defaultValue = 0.0f;
    f.callback.referTo (this, setFilterType);
    list.add (f);

    return list;
}

void OversampleBase::setOversamplingFactor (void* o, double v)
{
    auto& self = *static_cast<OversampleBase*> (o);
    self.requestedFactor.store (factorForIndex (v), std::memory_order_release);
    self.requestChange();
}

void OversampleBase::setFilterType (void* o, double v)
{
    auto& self = *static_cast<OversampleBase*> (o);
    self.requestedFilterType.store (filterTypeForIndex (v), std::memory_order_release);
    self.requestChange();
}

void OversampleBase::requestChange()
{
    // A prepare that is running reads the requests itself, or leaves them to a later rebuild.
    if (!preparing.load (std::memory_order_acquire))
        rebuilder.request (getRootNetwork());
}

void OversampleBase::rebuild()
{
    const auto f = requestedFactor.load (std::memory_order_acquire);
    const auto ft = requestedFilterType.load (std::memory_order_acquire);
    PrepareSpecs specs;
    bool needsOversampler = false;

    {
        // Preparations on other threads write what is read here.
        ScopedNetworkWriteLock sl (getRootNetwork());

        // An unchanged factor and filter type keep the oversampler and the children as they
        // are: a modulation connection sends its value every block, and preparing again for it
        // would reset every child each block and take the network's write lock, so the audio
        // thread would skip blocks.
        if (f == factorInUse && ft == filterTypeInUse)
            return;

        specs = getLastSpecs();
        needsOversampler = !isBypassed() && preparedBlockSize > 0;
    }

    // Built before the swap, so the audio thread is kept out only for the swap and the
    // children's preparation.
    auto os = needsOversampler ? createOversampler (specs, f, ft) : nullptr;

    ScopedNetworkWriteLock sl (getRootNetwork());
    prebuilt = std::move (os);
    prepareAgain();
    prebuilt = nullptr;
}

std::unique_ptr<OversampleBase::Oversampler> OversampleBase::createOversampler (const PrepareSpecs& specs, int factor,
                                                                                int filterType)
{
    // The framework oversampler's normal-quality filters, latency unrounded, in our walk.
    const auto numChannels = juce::jlimit (1, maxChannels, specs.numChannels);
    const auto stages = juce::roundToInt (std::log2 ((double) factor));
    return std::make_unique<Oversampler> (numChannels, stages, (Oversampler::FilterType) filterType,
                                          juce::jmax (1, specs.blockSize));
}

double OversampleBase::getSampleRateForChildren() const
{
    return originalSampleRate * (preparedBypassed ? 1 : factorInUse);
}

int OversampleBase::getBlockSizeForChildren() const
{
    return originalBlockSize * (preparedBypassed ? 1 : factorInUse);
}

void OversampleBase::prepare (PrepareSpecs specs)
{
    if (specs.blockSize == 1)
        Error::throwError (Error::IllegalFrameCall);

    checkNetworkSampleRate (specs.sampleRate);
    checkChannelLimit (specs);

    struct Preparing
    {
        explicit Preparing (OversampleBase& o) : self (o) { self.preparing.store (true); }

        ~Preparing()
        {
            self.preparing.store (false);

            // A factor or filter type set on another thread after the requests were read (not
            // after a failure: the rebuild would fail the same way on every tick).
            if (std::uncaught_exceptions() == exceptionsBefore &&
                (self.requestedFactor.load (std::memory_order_acquire) != self.factorInUse ||
                 self.requestedFilterType.load (std::memory_order_acquire) != self.filterTypeInUse))
                self.rebuilder.requestLater();
        }

        OversampleBase& self;
        const int exceptionsBefore = std::uncaught_exceptions();
    } const marker (*this);

    NodeBase::prepare (specs);

    onePoleHead = nullptr;
    preparedBypassed = isBypassed();
    factorInUse = requestedFactor.load (std::memory_order_acquire);
    filterTypeInUse = requestedFilterType.load (std::memory_order_acquire);

    prepareContainer (specs);

    if (preparedBypassed)
        return;

    // Only a running oversampler is refused: while bypassed the children run at the host rate.
    if (specs.voiceIndex != nullptr && specs.voiceIndex->isEnabled())
        Error::throwError (Error::IllegalPolyphony);

    preparedBlockSize = getLastSpecs().blockSize;
    preparedChannels = juce::jlimit (0, maxChannels, getLastSpecs().numChannels);

    if (preparedBlockSize <= 0)
        return;

    auto os = std::move (prebuilt);

    if (os == nullptr || os->getFactor() != factorInUse || os->getNumChannels() != juce::jmax (1, preparedChannels) ||
        os->getMaxBlockSize() < preparedBlockSize || (int) os->getFilterType() != filterTypeInUse)
        os = createOversampler (getLastSpecs(), factorInUse, filterTypeInUse);

    // Either the network's write lock is held or nothing processes yet.
    std::swap (oversampler, os);
    findOnePoleHead();
}

void OversampleBase::findOnePoleHead()
{
    if (!getChildNodes().isEmpty())
        onePoleHead = one_pole_children::find (getChildNodes().getObjectPointerUnchecked (0));
}

namespace
{

// FilterNodeBase::process up to the filtering, then the sub-type's recursion as the
// oversampler runs it.
vezu::HalfBandOversampler::OnePole beginOnePole (one_pole_children::Filter& filter, float* const* channels,
                                                 int numChannels, int numSamples)
{
    juce::AudioBuffer<float> view (channels, numChannels, numSamples);
    vezu::FilterBlock block (view, 0, numSamples);
    auto& f = filter.node.getCurrentFilter();
    f.beginBlock (block);

    auto& sub = f.getSubType();
    vezu::HalfBandOversampler::OnePole pole;
    pole.a = sub.getInputCoefficient();
    pole.b = sub.getFeedbackCoefficient();
    pole.mode = sub.getMode();
    pole.states = sub.getStates();
    return pole;
}

} // namespace

void OversampleBase::processRaised (ProcessDataDyn& piece, Oversampler& os, bool fuseHead,
                                    one_pole_children::Filter* thenFirst, one_pole_children::Filter* thenSecond)
{
    constexpr int onePoleChannels = vezu::SimpleOnePoleSubType::maxChannels;

    const auto numChannels = juce::jmin (piece.numChannels, preparedChannels);
    auto& list = getChildNodes();
    const bool headInPlace =
        fuseHead && onePoleHead != nullptr && !list.isEmpty() && list.getObjectPointerUnchecked (0) == onePoleHead;
    auto* filter = headInPlace ? one_pole_children::active (*onePoleHead) : nullptr;
    float* const* up = nullptr;
    int first = 0;

    // The same conditions under which the chain and the node would run the filter on the block.
    if (filter != nullptr && os.canFilterUp() && numChannels <= onePoleChannels)
    {
        const auto pole = beginOnePole (*filter, piece.channels, numChannels, piece.numSamples * os.getFactor());
        up = os.processSamplesUp (piece.channels, numChannels, piece.numSamples, pole);
        first = 1;
    }
    else
    {
        up = os.processSamplesUp (piece.channels, numChannels, piece.numSamples);
    }

    float* channels[maxChannels] = {};

    for (int c = 0; c < numChannels; ++c)
        channels[c] = up[c];

    ProcessDataDyn ud = piece;
    ud.channels = channels;
    ud.numChannels = numChannels;
    ud.numSamples = piece.numSamples * os.getFactor();

    obj.process (ud, first);

    if (thenFirst != nullptr && thenSecond != nullptr)
    {
        // After the children, as the chain would begin them.
        const auto f = beginOnePole (*thenFirst, piece.channels, numChannels, piece.numSamples);
        const auto g = beginOnePole (*thenSecond, piece.channels, numChannels, piece.numSamples);
        os.processSamplesDown (piece.channels, numChannels, piece.numSamples, f, g);
    }
    else
    {
        os.processSamplesDown (piece.channels, numChannels, piece.numSamples);
    }
}

bool OversampleBase::processThen (ProcessDataDyn& d, one_pole_children::Filter& first,
                                  one_pole_children::Filter& second)
{
    auto* os = oversampler.get();

    // The chain filters min (channels, 16) channels of the whole block; processRaised min
    // (channels, prepared) channels of each piece.
    if (isBypassed() || preparedBypassed || os == nullptr || !os->canFilterUp() || d.numSamples > preparedBlockSize ||
        d.numChannels > preparedChannels || d.numChannels > vezu::SimpleOnePoleSubType::maxChannels)
        return false;

    // The chain hands over a pair only while the signal display is off.
    processRaised (d, *os, true, &first, &second);
    return true;
}

void OversampleBase::process (ProcessDataDyn& d)
{
    if (preparedBypassed)
    {
        obj.process (d);
        return;
    }

    auto* os = oversampler.get();

    if (os == nullptr)
        return;

    // A fused head records no peaks: while the signal display shows them, it runs apart.
    const auto fuseHead = !isRecordingSignalPeaks();
    forEachBlockPiece (d, preparedBlockSize, [&] (ProcessDataDyn& piece) { processRaised (piece, *os, fuseHead); });
}

void OversampleBase::handleVezuEvent (vezu::VezuEvent& e)
{
    obj.handleVezuEvent (e);
}

void OversampleBase::reset()
{
    if (oversampler != nullptr)
        oversampler->reset();

    obj.reset();
}

void OversampleBase::setBypassed (bool shouldBeBypassed)
{
    const auto changed = shouldBeBypassed != isBypassed();
    NodeBase::setBypassed (shouldBeBypassed);

    // prepareAgain looks at the stored specs under the lock: nothing before the first prepare.
    // An unchanged state prepares nothing: a script that sets the state on every control or
    // timer callback would otherwise reset every child (tails cut off) each time and take the
    // network's write lock, so the audio thread would skip blocks.
    if (changed && !preparing.load())
        prepareAgain();
}

} // namespace radedodade
