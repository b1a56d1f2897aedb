/*
 * Turns saved panel properties into a running level meter for one routable module. Loading a state
 * fills the panel's fields first and connects the module last, because connecting leads to
 * buildContent, which copies those fields into a fresh InternalComp and hands the decay factors to
 * the module's matrix. From then on the component works alone: a timer tick reads the matrix into
 * values, maxima and hold counters, and a change asks for a repaint that draws from those arrays
 * without touching the matrix levels. The component holds the matrix weakly and must tell it which
 * channels it watches, and later that it has stopped.
 */
#include "ui/floatingtiles/MatrixPeakMeter.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

namespace
{
// Same order as SpecialPanelIds from SegmentLedSize on. The constructor pairs these keys with
// defaults by position, so a new id needs its key and default at the matching place.
const char* const matrixPeakMeterKeys[] = { "SegmentLedSize", "UseSourceChannels", "ChannelIndexes", "UpDecayTime",
                                            "DownDecayTime",  "SkewFactor",        "PaddingSize",    "ShowMaxPeak" };
}

MatrixPeakMeter::MatrixPeakMeter (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    const auto* k = matrixPeakMeterKeys;
    // These defaults, not the initialisers in the class, are what loading falls back on for a
    // property that is not there. An absent decay time therefore loads as 0, which
    // computeDecayFactor turns into a factor of 1.
    addPanelProperties (SegmentLedSize, { { k[0], 0.0 },
                                          { k[1], false },
                                          { k[2], juce::var (juce::Array<juce::var>()) },
                                          { k[3], 0.0 },
                                          { k[4], 0.0 },
                                          { k[5], 1.0 },
                                          { k[6], 1.0 },
                                          { k[7], true } });

    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0xff000000 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0xff555555 },
                                               { ColourHolder::itemColour2, 0xff222222 } });
}

MatrixPeakMeter::~MatrixPeakMeter() = default;

juce::var MatrixPeakMeter::toDynamicObject() const
{
    auto obj = PanelWithProcessorConnection::toDynamicObject();

    juce::Array<juce::var> indexes;

    for (auto i : channelIndexes)
        indexes.add (i);

    storePropertyUnlessDefault (obj, SegmentLedSize, segmentLedSize);
    storePropertyUnlessDefault (obj, UpDecayTime, upDecayTime);
    storePropertyUnlessDefault (obj, DownDecayTime, downDecayTime);
    storePropertyUnlessDefault (obj, UseSourceChannels, useSourceChannels);
    storePropertyUnlessDefault (obj, SkewFactor, skewFactor);
    storePropertyUnlessDefault (obj, PaddingSize, paddingSize);
    // Collapsed to 1.0 or 0.0 on saving: the field is a float that is only ever tested against
    // zero, so a loaded 0.5 is written back as 1.0.
    storePropertyUnlessDefault (obj, ShowMaxPeak, showMaxPeak != 0.0f ? 1.0 : 0.0);
    storePropertyUnlessDefault (obj, ChannelIndexes, juce::var (indexes));
    return obj;
}

void MatrixPeakMeter::fromDynamicObject (const juce::var& object)
{
    auto get = [&] (int index) { return getPropertyWithDefault (object, index); };

    segmentLedSize = (float) get (SegmentLedSize);
    upDecayTime = (float) get (UpDecayTime);
    downDecayTime = (float) get (DownDecayTime);
    useSourceChannels = (bool) get (UseSourceChannels);
    skewFactor = (float) get (SkewFactor);
    paddingSize = (float) get (PaddingSize);
    showMaxPeak = (float) get (ShowMaxPeak);

    // Kept: a default list lives only in this var.
    const auto indexes = get (ChannelIndexes);

    // A value that is not an array leaves the present channel list as it is; an empty array clears
    // it, which readPeaks takes as showing the channels in order.
    if (const auto* list = indexes.getArray())
    {
        channelIndexes.clear();

        for (const auto& v : *list)
            channelIndexes.add ((int) v);
    }

    // Connects the module, which builds the content with the values above.
    PanelWithProcessorConnection::fromDynamicObject (object);
}

float MatrixPeakMeter::computeDecayFactor (float timeMs, double blocksPerSecond)
{
    // Tested first because both values end up as divisors below.
    if (blocksPerSecond <= 0.0 || timeMs == 0.0f)
        return 1.0f;

    // With 48000 Hz and blocks of 480 samples there are 100 blocks per second, so 100 ms gives exp
    // (-0.628), about 0.53, and 1000 ms gives about 0.94: longer times lie closer to 1.
    const auto c =
        (float) std::exp ((1000.0f / timeMs) * (-juce::MathConstants<float>::twoPi) / (float) blocksPerSecond);
    // Very short times underflow to zero or a denormal and very small negative ones overflow to
    // infinity; both become 0. Other negative times give a result above 1, which is limited to 1.
    return std::isnormal (c) ? juce::jlimit (0.0f, 1.0f, c) : 0.0f;
}

juce::Component* MatrixPeakMeter::buildContent (int)
{
    auto* module = getConnectedProcessor();
    auto* routable = dynamic_cast<RoutableProcessor*> (module);

    // The cast also yields null for a null module, so this one test covers both an unconnected
    // panel and a module without routing, and module can be used freely below.
    if (routable == nullptr)
        return nullptr;

    auto& matrix = routable->getMatrix();
    auto c = std::make_unique<InternalComp> (getMainController(), &matrix);
    c->useSourceChannels = useSourceChannels;

    const auto blockSize = module->getLargestBlockSize();
    // Blocks per second. A block size of 0, as before the module is prepared, gives a rate of 0
    // and so factors of 1 instead of a division by zero.
    const auto rate = blockSize > 0 ? module->getSampleRate() / (double) blockSize : 0.0;
    matrix.setPeakFactors (computeDecayFactor (upDecayTime, rate), computeDecayFactor (downDecayTime, rate));

    // Maps the panel's colours to the ids 0 to 3 that the drawing method looks up on the
    // component. Note the crossing: itemColour2 is the track, itemColour1 the level.
    const std::pair<int, int> colours[] = { { 0, ColourHolder::bgColour },
                                            { 1, ColourHolder::itemColour2 },
                                            { 2, ColourHolder::itemColour1 },
                                            { 3, ColourHolder::textColour } };

    for (auto [id, holderId] : colours)
        c->setColour (id, getColourHolder().getColour (holderId));

    if (c->findColour (0).isOpaque())
        c->setOpaque (true);

    c->skewFactor = skewFactor;
    c->segmentLedSize = segmentLedSize;
    c->paddingSize = paddingSize;
    c->showMaxPeak = showMaxPeak != 0.0f;
    c->setChannelIndexes (channelIndexes);
    // Ownership passes to the caller with the raw pointer.
    return c.release();
}

void MatrixPeakMeter::listSelectableModules (juce::StringArray& ids)
{
    auto* host = getModuleHost();
    auto* root = getRootModule();

    if (host == nullptr || root == nullptr)
        return;

    // Held until the ids are collected, so it covers both the walk through the module tree and the
    // use of the modules found.
    const juce::ScopedLock sl (host->getLockForKind (LockHelpers::Type::IteratorLock));

    for (auto& p : ProcessorHelpers::collectProcessorsOfType<Processor> (root))
        if (dynamic_cast<RoutableProcessor*> (p.get()) != nullptr)
            ids.add (p->getId());
}

// The meter ------------------------------------------------------------------------------------

MatrixPeakMeter::InternalComp::InternalComp (MainController* mc, RoutableProcessor::MatrixData* m)
    : ControlledObject (mc), SimpleTimer (mc != nullptr ? hostOf (mc)->getGlobalUIUpdater() : nullptr, mc != nullptr),
      matrix (m)
{
}

MatrixPeakMeter::InternalComp::~InternalComp()
{
    // Stopped before anything else, so that no further tick is requested while the members are
    // being torn down.
    stop();

    if (auto* m = matrix.get())
    {
        // The matrix outlives this meter or is already gone, hence the weak pointer test. The call
        // gets a copy, which keeps the member list independent of what happens to the argument.
        auto old = channelIndexes;
        m->setDisplayedChannels (old, false);
    }
}

void MatrixPeakMeter::InternalComp::setChannelIndexes (const juce::Array<int>& indexes)
{
    if (auto* m = matrix.get())
    {
        // Has to happen before the assignment below, which discards the only record of the
        // channels being watched.
        auto old = channelIndexes;
        m->setDisplayedChannels (old, false);
    }

    channelIndexes = indexes;

    if (auto* m = matrix.get())
    {
        auto watched = channelIndexes;
        m->setDisplayedChannels (watched, true);
    }
}

void MatrixPeakMeter::InternalComp::timerCallback()
{
    // While hidden, levels and hold counters stand still, so a held maximum resumes its remaining
    // ticks when the meter shows again.
    if (isShowing())
        readPeaks();
}

void MatrixPeakMeter::InternalComp::readPeaks()
{
    auto* m = matrix.get();

    if (m == nullptr)
        return;

    const auto n =
        juce::jmin ((int) maxChannels, useSourceChannels ? m->getNumSourceChannels() : m->getNumDestinationChannels());
    // A list shorter than n sets the number of meters; an empty or longer one gives n. With 8
    // channels and the list 2, 5 there are two meters; with 2 channels and a list of four, the
    // first two entries are used.
    const auto shown = (!channelIndexes.isEmpty() && channelIndexes.size() < n) ? channelIndexes.size() : n;
    bool changed = shown != numChannels;
    numChannels = shown;

    for (int i = 0; i < numChannels; ++i)
    {
        // Entries outside the range are pulled to its nearest end, so 9 reads channel 7 of 8. With
        // n at 0 the loop does not run, so the limits are never reversed.
        const auto channel = i < channelIndexes.size() ? juce::jlimit (0, n - 1, channelIndexes[i]) : i;
        // The skew bends the scale before anything is compared or stored: a gain of 0.25 with a
        // skew of 0.5 reads as 0.5. Maxima are therefore skewed values too.
        const auto x = std::pow (m->getGainValue (channel, useSourceChannels), skewFactor);

        if (showMaxPeak)
        {
            // Only a strictly higher level restarts the hold. Otherwise the counter runs down, and
            // on the 40th tick the maximum drops to 0, so the next tick takes up whatever level is
            // present as the new maximum.
            if (x > maxPeaks[i])
            {
                maxPeaks[i] = x;
                holdCounters[i] = holdTicks;
                changed = true;
            }
            else if (holdCounters[i] > 0 && --holdCounters[i] == 0)
            {
                maxPeaks[i] = 0.0f;
                changed = true;
            }
        }

        changed = changed || std::abs (x - values[i]) > 0.001f;
        values[i] = x;
    }

    if (changed)
        repaint();
}

void MatrixPeakMeter::InternalComp::paint (juce::Graphics& g)
{
    if (matrix.get() == nullptr || numChannels == 0)
        return;

    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());

    if (methods == nullptr)
        methods = &defaultMethods;

    // Orientation follows the shape: taller than wide draws upright bars, and a square counts as
    // horizontal.
    methods->drawMatrixPeakMeter (g, values, showMaxPeak ? maxPeaks : nullptr, numChannels, getWidth() < getHeight(),
                                  segmentLedSize, paddingSize, this);
}

// Default drawing ------------------------------------------------------------------------------

void MatrixPeakMeter::LookAndFeelMethods::drawMatrixPeakMeter (juce::Graphics& g, const float* peakValues,
                                                               const float* maxPeaks, int numChannels, bool isVertical,
                                                               float segmentSize, float padding, juce::Component* c)
{
    auto b = c->getLocalBounds().toFloat();
    auto area = juce::Rectangle<float> (b.getX() + padding, b.getY() + padding,
                                        juce::jmax (0.0f, b.getWidth() - 2.0f * padding),
                                        juce::jmax (0.0f, b.getHeight() - 2.0f * padding));

    g.fillAll (c->findColour (0));

    if (numChannels <= 0)
        return;

    // What remains after the gaps between channels is shared evenly: 21 pixels, two channels and a
    // padding of 1 give 10 each.
    const auto channelSize =
        ((isVertical ? area.getWidth() : area.getHeight()) - padding * (float) (numChannels - 1)) / (float) numChannels;

    juce::RectangleList<float> lit, unlit, maxima;

    for (int i = 0; i < numChannels; ++i)
    {
        auto channel = isVertical ? area.removeFromLeft (channelSize) : area.removeFromTop (channelSize);

        if (isVertical)
            area.removeFromLeft (padding);
        else
            area.removeFromTop (padding);

        const auto peak = peakValues[i];
        const auto length = isVertical ? channel.getHeight() : channel.getWidth();

        // Sizes below one pixel select continuous bars; the segment code below divides by a step
        // built from this size.
        if (segmentSize < 1.0f)
        {
            g.setColour (c->findColour (1));
            g.fillRect (channel);

            g.setColour (c->findColour (2));
            const auto bar = juce::jlimit (0.0f, length, length * peak);

            if (isVertical)
                g.fillRect (channel.withTop (channel.getBottom() - bar));
            else
                g.fillRect (channel.withWidth (bar));

            if (maxPeaks != nullptr && maxPeaks[i] > 0.0f)
            {
                const auto position = juce::jmin (length, length * maxPeaks[i]);
                g.setColour (c->findColour (3));

                if (isVertical)
                    g.fillRect (channel.getX(), channel.getBottom() - position, channel.getWidth(), 2.0f);
                else
                {
                    // The marker ends at the maximum and narrows when that lies under two pixels
                    // from the start, so it does not stick out to the left of the channel.
                    const auto w = juce::jmin (2.0f, position);
                    g.fillRect (channel.getX() + position - w, channel.getY(), w, channel.getHeight());
                }
            }

            continue;
        }

        // One segment plus its gap. A length of 100 with size 4 and padding 1 makes 20 segments,
        // and a peak of 0.5 lights 10. Rounding can also count a last segment that only partly
        // fits.
        const auto step = segmentSize + padding;
        const auto numSegments = juce::roundToInt (length / step);
        const auto numLit = juce::roundToInt ((float) numSegments * peak);
        // The rounded index of a maximum: 0 marks the lowest segment. A full maximum's index would
        // lie one past the last segment and mark nothing: it marks the last one.
        const auto maxSegment = maxPeaks != nullptr
                                    ? juce::jmin (numSegments - 1, juce::roundToInt ((float) numSegments * maxPeaks[i]))
                                    : -1;

        for (int s = 0; s < numSegments; ++s)
        {
            // Segments are cut from the low end, so index 0 is the lowest level. The cut stops at
            // what is left of the channel, which is why the gap is limited to the segment's own
            // size and empty remainders are skipped.
            auto segment = isVertical ? channel.removeFromBottom (step) : channel.removeFromLeft (step);

            if (isVertical)
                segment.removeFromTop (juce::jmin (padding, segment.getHeight()));
            else
                segment.removeFromRight (juce::jmin (padding, segment.getWidth()));

            if (segment.isEmpty())
                continue;

            (s < numLit ? lit : unlit).add (segment);

            if (s == maxSegment)
                maxima.add (segment);
        }
    }

    if (!lit.isEmpty() || !unlit.isEmpty())
    {
        g.setColour (c->findColour (2));
        g.fillRectList (lit);
        g.setColour (c->findColour (1));
        g.fillRectList (unlit);
        // Filled last, since a maximum's segment is also in the lit or unlit list and would
        // otherwise be painted over.
        g.setColour (c->findColour (3));
        g.fillRectList (maxima);
    }
}

} // namespace vezu
