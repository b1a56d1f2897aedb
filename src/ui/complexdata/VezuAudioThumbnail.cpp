/*
 * Turns channel samples or an audio reader into cached waveform outlines and paints them. The
 * setters store their input under dataLock and call requestRecalculation, which runs runPass at
 * once or, for long content, starts generator through handleAsyncUpdate. runPass copies its input
 * under the lock, computes without it, swaps the results in and queues a repaint. paint then
 * passes the shapes to the look-and-feel for drawing. In the DecimatedCurve mode the pass only
 * stores a reduced buffer, and paint builds the visible part from it.
 */
#include "ui/complexdata/VezuAudioThumbnail.h"

#include "runtime/math/DisplayValues.h"
#include "ui/look/PixelAlignedDrawer.h"

#include <cmath>
#include <vector>

namespace vezu
{

namespace
{
// Tells an outline from a path that only holds startNewSubPath points. computeChannelShape uses
// such points to set the bounds, and they must not count as something to draw or fit.
bool hasSegment (const juce::Path& p)
{
    juce::Path::Iterator it (p);

    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo ||
            it.elementType == juce::Path::Iterator::cubicTo)
            return true;

    return false;
}

// The cap at 255 matters because a larger value would wrap in the uint8 cast: 200 * 1.5 = 300
// would end up as 44. An alpha of 162 scaled by 0.3 gives 49.
juce::Colour scaledAlpha (juce::Colour c, float factor)
{
    return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * factor)));
}

// jlimit would pass NaN on, which a damaged float file can hold.
float clampUnit (float v)
{
    return DisplayValues::clamp (v, -1.0f, 1.0f);
}

juce::Range<float> findRange (const float* data, int num)
{
    return juce::FloatVectorOperations::findMinAndMax (data, num);
}

juce::Viewport* findViewport (juce::Component& c)
{
    return c.findParentComponentOfClass<juce::Viewport>();
}
} // namespace

//==============================================================================
// Default drawing

void VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailBackground (juce::Graphics& g, VezuAudioThumbnail& th,
                                                                      bool areaIsEnabled, juce::Rectangle<int> area)
{
    const float f = areaIsEnabled ? 1.0f : 0.3f;
    auto bg = scaledAlpha (th.findColour (backgroundColour), f);
    auto fill = scaledAlpha (th.findColour (fillColour), f);

    if (!bg.isTransparent())
    {
        g.setColour (bg);
        g.fillRect (area);
    }

    // waveformOpacity acts squared, as for the path and the bars: at 0.5 the lines get an alpha of
    // 0.25 * 0.15, about 0.04.
    g.setColour (fill.withAlpha (th.waveformOpacity * th.waveformOpacity * 0.15f));

    if (th.getRenderOptions().drawHorizontalLines && th.getWidth() > 0)
    {
        g.fillRect (0, area.getY() + area.getHeight() / 4, th.getWidth(), 1);
        g.fillRect (0, area.getY() + 3 * area.getHeight() / 4, th.getWidth(), 1);
    }
}

void VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailPath (juce::Graphics& g, VezuAudioThumbnail& th,
                                                                bool areaIsEnabled, const juce::Path& path)
{
    const float o2 = th.waveformOpacity * th.waveformOpacity;
    const float f = areaIsEnabled ? 1.0f : 0.3f;
    auto fill = scaledAlpha (scaledAlpha (th.findColour (fillColour), o2), f);
    auto outline = scaledAlpha (scaledAlpha (th.findColour (outlineColour), o2), f);

    if (!fill.isTransparent())
    {
        g.setColour (fill);
        g.fillPath (path);
    }

    if (!outline.isTransparent())
    {
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailBars (juce::Graphics& g, VezuAudioThumbnail& th,
                                                                bool areaIsEnabled,
                                                                const juce::RectangleList<int>& bars)
{
    // paint already holds dataLock when it gets here, and getRenderOptions takes it again. That
    // works because the same thread may re-enter a juce::CriticalSection.
    const bool decimated = th.getRenderOptions().displayMode == (int) DisplayMode::DecimatedCurve;
    auto c = th.findColour (decimated ? outlineColour : fillColour);
    c = scaledAlpha (c, th.waveformOpacity * th.waveformOpacity * (areaIsEnabled ? 1.0f : 0.3f));

    if (!c.isTransparent())
    {
        g.setColour (c);
        g.fillRectList (bars);
    }
}

void VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailText (juce::Graphics& g, VezuAudioThumbnail&,
                                                                const juce::String& text, juce::Rectangle<float> area)
{
    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
    g.fillRect (area);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.drawRect (area, 1.0f);
    g.drawText (text, area, juce::Justification::centred, true);
}

// The tint fills the whole clip, so the caller limits it by setting the clip region; only the
// frame follows area.
void VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailRange (juce::Graphics& g, VezuAudioThumbnail& th,
                                                                 juce::Rectangle<float> area, int,
                                                                 juce::Colour areaColour, bool areaEnabled)
{
    g.setColour (areaColour.withAlpha (areaEnabled ? 0.1f : 0.02f));
    g.fillRect (g.getClipBounds());
    g.setColour (areaColour.withAlpha ((juce::uint8) 76));
    PixelAlignedDrawer d (g, &th);
    d.drawRect (area);
}

void VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailRuler (juce::Graphics& g, VezuAudioThumbnail& th,
                                                                 int xPosition)
{
    g.setColour (juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 13));
    g.fillRect (xPosition, 0, xPosition == 0 ? 5 : 10, th.getHeight());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 153));
    g.drawLine ((float) xPosition, 0.0f, (float) xPosition, (float) th.getHeight(), 0.5f);
}

// Default hook that keeps the given options. requestRecalculation and lookAndFeelChanged store
// whatever an override returns instead.
VezuAudioThumbnail::RenderOptions
VezuAudioThumbnail::LookAndFeelMethods::getThumbnailRenderOptions (VezuAudioThumbnail&, const RenderOptions& o)
{
    return o;
}

//==============================================================================

VezuAudioThumbnail::VezuAudioThumbnail() : generator (*this)
{
    spectrumParameters = new Spectrum2D::Parameters();

    // The initial delivery runs a synchronous pass over the empty content.
    spectrumParameters->notifier.addListener (this,
                                              [] (VezuAudioThumbnail& t, const juce::Identifier&, int)
                                              {
                                                  {
                                                      // The inner scope ends the lock before
                                                      // requestRecalculation, which may run a whole pass
                                                      // on this thread.
                                                      const juce::ScopedLock sl (t.dataLock);
                                                      t.spectrogramDirty = true;
                                                  }
                                                  t.requestRecalculation (false);
                                              });

    setLookAndFeel (&defaultLookAndFeel);
    setColour (backgroundColour, juce::Colour (0x00000000));
    setColour (fillColour, juce::Colour (0xffcccccc));
    setColour (outlineColour, juce::Colour (0xa2181818));
    setInterceptsMouseClicks (false, false);
    // The painted result is cached as an image, so a change to what is drawn shows only after a
    // repaint.
    setBufferedToImage (true);
}

VezuAudioThumbnail::~VezuAudioThumbnail()
{
    // Detaches from defaultLookAndFeel before it goes away: JUCE asserts when a look-and-feel is
    // destroyed while still in use.
    setLookAndFeel (nullptr);
    spectrumParameters->notifier.removeListener (this);

    // A pass that ignores the exit request for longer than the grace time is still waited
    // for: killing it would leave it writing into the members below.
    generator.signalThreadShouldExit();

    if (!generator.waitForThreadToExit (400))
        generator.waitForThreadToExit (-1);

    // Comes after the wait because runPass triggers an update at its end; cancelling earlier could
    // leave one pending for a destroyed object.
    cancelPendingUpdate();

    const juce::ScopedLock sl (dataLock);
    leftBars.clear();
    rightBars.clear();
    leftShape.clear();
    rightShape.clear();
    leftChannel = juce::var();
    rightChannel = juce::var();
    pendingReader.reset();
    masterReference.clear();
}

// Null when the active look-and-feel does not implement LookAndFeelMethods; drawing and the
// fetching of options are then skipped.
VezuAudioThumbnail::LookAndFeelMethods* VezuAudioThumbnail::getDrawingInterface()
{
    return dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());
}

// Drops a waiting reader, so that the next pass uses these buffers and not the older source.
void VezuAudioThumbnail::setChannelBuffers (const juce::var& left, const juce::var& right)
{
    {
        const juce::ScopedLock sl (dataLock);
        pendingReader.reset();

        auto hasSamples = [] (const juce::var& v)
        {
            auto* b = VariantBuffer::fromVar (v);
            return b != nullptr && b->size() > 0;
        };

        // Going from empty to empty needs no pass. Clearing filled content does, since the old
        // shapes must disappear.
        if (!hasSamples (leftChannel) && !hasSamples (left))
            return;

        leftChannel = left;
        rightChannel = right;

        // Cleared content has no length: a display would otherwise keep a grid for it.
        auto* b = VariantBuffer::fromVar (left);
        lengthInSeconds = b != nullptr ? b->size() / sampleRate : 0.0;
    }

    requestRecalculation (false);
}

// The rate is stored first because setChannelBuffers divides by it: 88200 samples at 44100 last 2
// seconds. A rate of zero or below keeps the previous one.
void VezuAudioThumbnail::setChannelBuffersWithRate (double newSampleRate, const juce::var& left, const juce::var& right)
{
    if (newSampleRate > 0.0)
    {
        const juce::ScopedLock sl (dataLock);
        sampleRate = newSampleRate;
    }

    setChannelBuffers (left, right);
}

// Takes ownership of reader, which the next runPass moves out and decodes. A negative
// actualNumSamples stands for the reader's whole length, and a null reader clears the content.
void VezuAudioThumbnail::loadFromReader (juce::AudioFormatReader* reader, juce::int64 actualNumSamples)
{
    bool cleared = false;

    {
        const juce::ScopedLock sl (dataLock);

        // reset deletes the object it already holds, so without this test passing the same pointer
        // twice would leave a dangling reader.
        if (reader != pendingReader.get())
            pendingReader.reset (reader);

        if (reader != nullptr)
        {
            pendingReaderLength = actualNumSamples < 0 ? reader->lengthInSamples : actualNumSamples;
            lengthInSeconds = reader->sampleRate > 0.0 ? (double) pendingReaderLength / reader->sampleRate : 0.0;

            if (reader->sampleRate > 0.0)
                sampleRate = reader->sampleRate;
        }
        else
        {
            cleared = true;
        }
    }

    if (cleared)
        clearContent();

    {
        const juce::ScopedLock sl (dataLock);
        spectrogramDirty = true;
    }

    requestRecalculation (false);
}

// Drops the samples, the shapes and a waiting reader together and sets hidden, so paint draws
// nothing until a pass finishes. The repaint goes through the async update, which also works off
// the message thread.
void VezuAudioThumbnail::clearContent()
{
    {
        const juce::ScopedLock sl (dataLock);
        leftChannel = juce::var();
        rightChannel = juce::var();
        leftShape.clear();
        rightShape.clear();
        leftBars.clear();
        rightBars.clear();
        spectrogramImage = {};
        hidden = true;
        pendingReader.reset();
    }

    requestRepaint();
}

double VezuAudioThumbnail::getLengthInSeconds() const
{
    const juce::ScopedLock sl (dataLock);
    return lengthInSeconds;
}

// A gain other than 1 turns off scaleVertically, which fits a channel to its own peak. Setting the
// gain back to 1 does not turn it on again.
void VezuAudioThumbnail::setWaveformGain (float gain)
{
    const juce::ScopedLock sl (dataLock);

    if (gain != 1.0f)
        options.scaleVertically = false;

    options.displayGain = gain;
}

bool VezuAudioThumbnail::isVerticallyScaled() const
{
    const juce::ScopedLock sl (dataLock);
    return options.scaleVertically;
}

// The lines are drawn during paint and are not part of the shapes, so a repaint is enough and no
// pass runs.
void VezuAudioThumbnail::setShowQuarterLines (bool shouldShow)
{
    {
        const juce::ScopedLock sl (dataLock);
        options.drawHorizontalLines = shouldShow;
    }
    repaint();
}

// Stores margins, not positions: in a width of 400, (100, 300) gives 100 on each side. After a
// resize to 500 the right margin is still 100, so the active part ends at 400.
void VezuAudioThumbnail::setActivePixelRange (int left, int right)
{
    {
        const juce::ScopedLock sl (dataLock);
        leftInactiveWidth = left;
        rightInactiveWidth = getWidth() - right;
    }
    repaint();
}

float VezuAudioThumbnail::applyGain (float sample) const
{
    const juce::ScopedLock sl (dataLock);
    return clampUnit (sample * options.displayGain);
}

VezuAudioThumbnail::RenderOptions VezuAudioThumbnail::getRenderOptions() const
{
    const juce::ScopedLock sl (dataLock);
    return options;
}

void VezuAudioThumbnail::setRenderOptions (const RenderOptions& newOptions)
{
    {
        const juce::ScopedLock sl (dataLock);

        if (options == newOptions)
            return;

        options = newOptions;
    }

    requestRecalculation (false);
}

// Returns a copy that can be used without the lock. In the DecimatedCurve mode it holds at most
// the visible part, and it is empty between a pass and the next paint.
juce::Path VezuAudioThumbnail::getShape (bool left) const
{
    const juce::ScopedLock sl (dataLock);
    return left ? leftShape : rightShape;
}

juce::RectangleList<int> VezuAudioThumbnail::getBars (bool left) const
{
    const juce::ScopedLock sl (dataLock);
    return left ? leftBars : rightBars;
}

juce::var VezuAudioThumbnail::getChannel (bool left) const
{
    const juce::ScopedLock sl (dataLock);
    return left ? leftChannel : rightChannel;
}

// Finds the index nearest to p where the left channel changes sign; p comes back unchanged when it
// is out of range or no change exists. Samples of exactly 0 do not count as a change, and on equal
// distance the later index wins. For -0.2, 0.1, 0.5, 0.3, -0.4 and p = 2 the candidates are 1 and
// 3, so the result is 3.
int VezuAudioThumbnail::snapToZeroCrossing (int p) const
{
    juce::var l;

    {
        const juce::ScopedLock sl (dataLock);
        // The copied var shares ownership of the buffer, which stays alive during the scan even if
        // another thread replaces leftChannel.
        l = leftChannel;
    }

    auto* b = VariantBuffer::fromVar (l);

    if (b == nullptr || !juce::isPositiveAndBelow (p, b->size()))
        return p;

    const float* d = b->getReadPointer();
    const int n = b->size();
    // A sample of exactly 0 at p counts as negative, so the search then looks for a positive one.
    const bool sign = d[p] > 0.0f;

    int forward = -1;

    for (int f = p; f < n; ++f)
    {
        if (d[f] != 0.0f && (d[f] > 0.0f) != sign)
        {
            // Of the two samples around the crossing, the one closer to zero is taken.
            forward = (f > 0 && std::abs (d[f - 1]) < std::abs (d[f])) ? f - 1 : f;
            break;
        }
    }

    for (int i = p; i >= 0; --i)
    {
        if (d[i] != 0.0f && (d[i] > 0.0f) != sign)
        {
            const int candidate = (i + 1 < n && std::abs (d[i + 1]) < std::abs (d[i])) ? i + 1 : i;

            if (forward == -1)
                return candidate;

            return std::abs (candidate - p) < std::abs (forward - p) ? candidate : forward;
        }
    }

    return forward != -1 ? forward : p;
}

// Decides where the pass runs: on the calling thread when synchronously is set or the content is
// shorter than multithreadThreshold, otherwise by way of handleAsyncUpdate, which starts
// generator.
void VezuAudioThumbnail::requestRecalculation (bool synchronously)
{
    // The look-and-feel (and the component tree it is found through) belong to the message
    // thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* laf = getDrawingInterface())
        {
            bool fetch;
            RenderOptions current;

            {
                const juce::ScopedLock sl (dataLock);
                fetch = !optionsFetched;
                current = options;
            }

            // An override may take long or call back, so it runs outside the lock. With
            // dynamicOptions set, optionsFetched stays false and the next request on the message
            // thread fetches again.
            if (fetch)
            {
                auto fetched = laf->getThumbnailRenderOptions (*this, current);
                const juce::ScopedLock sl (dataLock);
                options = fetched;
                optionsFetched = !options.dynamicOptions;
            }
        }
    }

    double n;

    {
        const juce::ScopedLock sl (dataLock);
        // The number of samples, reduced by a manual factor: 10 seconds at 44100 with a factor of
        // 2 compare 220500 with the threshold.
        n = lengthInSeconds * sampleRate;

        if (options.manualDownSampleFactor > 0.0f)
            n /= options.manualDownSampleFactor;

        if (synchronously || juce::roundToInt (n) < options.multithreadThreshold)
        {
            // Hides the old shapes until runPass has swapped in the new ones.
            hidden = true;
        }
        else
        {
            recalculationPending = true;
            // The update arrives on the message thread, where generator is restarted. Several
            // requests made before then merge into one restart.
            triggerAsyncUpdate();
            return;
        }
    }

    runPass (nullptr);
}

// Component::repaint belongs to the message thread, so this only sets a flag and leaves the call
// to handleAsyncUpdate.
void VezuAudioThumbnail::requestRepaint()
{
    {
        const juce::ScopedLock sl (dataLock);
        repaintPending = true;
    }
    triggerAsyncUpdate();
}

void VezuAudioThumbnail::handleAsyncUpdate()
{
    bool restart, doRepaint;

    {
        // The flag is read and cleared in one locked step, so a request that arrives later sets it
        // again and is not lost.
        const juce::ScopedLock sl (dataLock);
        restart = recalculationPending;
        recalculationPending = false;
    }

    if (restart)
    {
        // Waits without limit for the previous run to end, because startThread has no effect on a
        // thread that is still running.
        generator.stopThread (-1);
        generator.startThread (juce::Thread::Priority::normal);
        repaint();
    }

    {
        const juce::ScopedLock sl (dataLock);
        doRepaint = repaintPending;
        repaintPending = false;
    }

    if (doRepaint)
        repaint();
}

// Multiplies the scales of this component and its parents, each taken as the mean of its x and y
// factors: 2 inside a parent at 1.5 gives 3. runPass uses the product to compute more points for a
// magnified waveform.
void VezuAudioThumbnail::updateTransformScale()
{
    float scale = 1.0f;

    for (auto* c = static_cast<juce::Component*> (this); c != nullptr; c = c->getParentComponent())
    {
        if (c->isTransformed())
        {
            const auto t = c->getTransform();
            scale *= (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5f;
        }
    }

    const juce::ScopedLock sl (dataLock);
    transformScale = scale;
}

void VezuAudioThumbnail::resized()
{
    {
        // runPass may run off the message thread, so it reads these copies instead of asking the
        // component for its size.
        const juce::ScopedLock sl (dataLock);
        passWidth = getWidth();
        passHeight = getHeight();
    }

    updateTransformScale();

    if (rebuildOnResize)
        requestRecalculation (false);
    else
        repaint();
}

void VezuAudioThumbnail::parentHierarchyChanged()
{
    updateTransformScale();
}

// Asks the new look-and-feel for options whatever optionsFetched says, but requests a pass only
// when they differ.
void VezuAudioThumbnail::lookAndFeelChanged()
{
    auto* laf = getDrawingInterface();

    if (laf == nullptr)
        return;

    const auto current = getRenderOptions();
    const auto fetched = laf->getThumbnailRenderOptions (*this, current);

    if (fetched != current)
    {
        {
            const juce::ScopedLock sl (dataLock);
            options = fetched;
        }
        requestRecalculation (false);
    }
}

//==============================================================================
// The pass

void VezuAudioThumbnail::runPass (juce::Thread* thread)
{
    // Without a thread the pass is synchronous and cannot be cancelled.
    auto shouldExit = [thread] { return thread != nullptr && thread->threadShouldExit(); };

    int width, height;
    float scale;
    RenderOptions o;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 readerLength = -1;
    juce::var left, right;

    {
        // Takes one consistent snapshot, so that the slow work below needs no lock and does not
        // block the setters or paint.
        const juce::ScopedLock sl (dataLock);
        width = passWidth;
        height = passHeight;
        scale = transformScale;
        o = options;
        // Moving the reader out makes this pass its only owner, so a later loadFromReader cannot
        // delete it during the read.
        reader = std::move (pendingReader);
        readerLength = pendingReaderLength;

        if (reader == nullptr)
        {
            left = leftChannel;
            right = rightChannel;
        }

        spectrogramDirty = false;
    }

    if (reader != nullptr)
    {
        // A negative length falls back to the reader's own. The result is limited to
        // maxScriptSamples, so longer content is cut there.
        const int num = (int) juce::jlimit ((juce::int64) 0, (juce::int64) VariantBuffer::maxScriptSamples,
                                            readerLength < 0 ? reader->lengthInSamples : readerLength);

        if (shouldExit())
            return;

        auto* l = new VariantBuffer (num);
        // The var takes a reference at once, so an early return below frees the buffer.
        left = juce::var (l);
        VariantBuffer* r = nullptr;

        if (reader->numChannels > 1)
        {
            r = new VariantBuffer (num);
            right = juce::var (r);
        }

        // A mono reader gets no second destination. right then stays void, which later selects the
        // layout with a single lane.
        float* dest[2] = { l->getWritePointer(), r != nullptr ? r->getWritePointer() : nullptr };

        if (num > 0)
            reader->read (dest, r != nullptr ? 2 : 1, 0, num);

        if (shouldExit())
            return;

        sampleDataBroadcaster.sendMessage (juce::sendNotificationAsync, left, right);

        const juce::ScopedLock sl (dataLock);
        leftChannel = left;
        rightChannel = right;
    }

    auto* lb = VariantBuffer::fromVar (left);
    auto* rb = VariantBuffer::fromVar (right);
    const bool stereo = rb != nullptr;
    const float pixelWidth = (float) width * scale;

    juce::Path newLeft, newRight;
    juce::RectangleList<int> newLeftBars, newRightBars;
    juce::AudioBuffer<float> decimated;

    if (lb != nullptr && lb->size() > 0)
        computeChannelShape (newLeft, decimated, o, pixelWidth, lb->getReadPointer(), lb->size(), true, stereo, thread);

    if (rb != nullptr && rb->size() > 0)
        computeChannelShape (newRight, decimated, o, pixelWidth, rb->getReadPointer(), rb->size(), false, stereo,
                             thread);

    const auto w = (float) width, h = (float) height;

    // Each channel gets its own half when the right one has an outline; otherwise the left one
    // gets the full height. In the DecimatedCurve mode the shapes have no segments yet, so
    // fitShapeToLane leaves them alone.
    if (lb != nullptr && (hasSegment (newRight) || !newRightBars.isEmpty()))
    {
        fitShapeToLane (newLeft, { 0.0f, 0.0f, w, h * 0.5f }, lb->getReadPointer(), lb->size());
        fitShapeToLane (newRight, { 0.0f, h * 0.5f, w, h * 0.5f }, rb->getReadPointer(), rb->size());
    }
    else if (lb != nullptr)
    {
        fitShapeToLane (newLeft, { 0.0f, 0.0f, w, h }, lb->getReadPointer(), lb->size());
    }

    {
        const juce::ScopedLock sl (dataLock);
        // Swapping keeps the lock short: the old paths move into the locals and are freed at the
        // end of the method.
        leftShape.swapWithPath (newLeft);
        rightShape.swapWithPath (newRight);
        leftBars.swapWith (newLeftBars);
        rightBars.swapWith (newRightBars);

        // Only this field is copied back, because a setter may have changed the other options
        // during the pass.
        if (o.displayMode == (int) DisplayMode::DecimatedCurve)
            options.useRectList = o.useRectList;

        decimatedBuffer.makeCopyOf (decimated);
        hidden = false;
        repaintPending = true;
    }

    triggerAsyncUpdate();
}

// Fills shape with an outline in units of samples or windows, which fitShapeToLane later stretches
// to pixels. In the DecimatedCurve mode shape stays empty and decimated is filled instead; the
// left channel must then come first, because it alone sets the size of that buffer.
void VezuAudioThumbnail::computeChannelShape (juce::Path& shape, juce::AudioBuffer<float>& decimated, RenderOptions& o,
                                              float W, const float* data, int N, bool isLeft, bool stereo,
                                              juce::Thread* thread) const
{
    shape.clear();

    // Before the first layout there is no samples-per-pixel ratio: the shape stays empty.
    if (W <= 0.0f || N <= 0)
        return;

    auto shouldExit = [thread] { return thread != nullptr && thread->threadShouldExit(); };

    // Samples per pixel. For 441000 samples over 1600 pixels s is about 275.6 and r is 276; k
    // becomes 2, so one window covers a stride of 552 samples.
    const float s = (float) N / W;
    const int r = juce::roundToInt (s);

    int k = juce::jlimit (1, 3, (int) std::nearbyint (W / 1000.0f));

    if (o.manualDownSampleFactor != -1.0f)
        k = (int) o.manualDownSampleFactor;

    // At least 1, because r is 0 below half a sample per pixel, and the loops would never end with
    // a step of 0.
    const int stride = juce::jmax (1, r * k);

    if (o.displayMode == (int) DisplayMode::DecimatedCurve)
    {
        auto& mo = o;
        const int t = juce::jmax (1, r);
        // Above 20 samples per pixel the values are meant for bars. The step is halved while the
        // window spans two steps, so windows overlap: with t = 100, a window of 100 samples starts
        // every 50.
        mo.useRectList = t > 20;
        const int step = mo.useRectList ? t / 2 : t;
        const int numValues = N / step;

        if (isLeft)
            decimated.setSize (stereo ? 2 : 1, numValues);

        // Without a left channel decimated has no channels, so channel becomes -1 and the test in
        // the loop skips the write.
        const int channel = juce::jmin (isLeft ? 0 : 1, decimated.getNumChannels() - 1);
        const int window = mo.useRectList ? 2 * step : step;
        int toggle = 0;

        for (int i = 0; i < N; i += step)
        {
            // A remainder after the last full step has no index of its own: with N = 105 and step
            // = 10, i = 100 gives 10, which is held at 9.
            const int index = juce::jlimit (0, juce::jmax (0, numValues - 1), i / step);
            const auto range = findRange (data + i, juce::jmin (window, N - i));
            const float lo = range.getStart(), hi = range.getEnd();
            // Maximum and minimum alternate from value to value, so a line through them shows both
            // sides of the wave. Below 10 samples per step the extreme with the larger magnitude
            // is used instead.
            float v = toggle == 0 ? hi : lo;

            if (step < 10)
                v = std::abs (lo) > std::abs (hi) ? lo : hi;

            v = clampUnit (v);
            toggle = 1 - toggle;

            if (channel >= 0 && index < decimated.getNumSamples())
                decimated.setSample (channel, index, v);
        }

        return;
    }

    const float gain = o.displayGain;

    // These points draw nothing but count in the bounds that fitShapeToLane stretches to the lane.
    // Using plus and minus the same value keeps zero in the middle: samples from -0.2 to 0.5 get
    // bounds of at least -0.5 to 0.5.
    if (o.scaleVertically)
    {
        const auto range = findRange (data, N);
        const float p = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
        shape.startNewSubPath (0.0f, p);
        shape.startNewSubPath (0.0f, -p);
    }
    else
    {
        shape.startNewSubPath (0.0f, -1.0f);
        shape.startNewSubPath (0.0f, 1.0f);
    }

    shape.startNewSubPath (0.0f, 0.0f);

    bool symmetric = stride > 60;

    // With forceSymmetry at 0 the stride decides, 2 demands the mirrored outline, and any other
    // value rules it out.
    if (o.forceSymmetry == 2)
        symmetric = true;
    else if (o.forceSymmetry != 0)
        symmetric = false;

    auto closeShape = [&shape]
    {
        if (hasSegment (shape))
            shape.closeSubPath();
    };

    if (symmetric)
    {
        // One peak per window, mirrored: the outline runs forward at y and back at -y, and closing
        // it gives a filled band. Here x counts windows, not samples as in the branches below.
        std::vector<juce::Point<float>> points;

        for (int i = 0; i < N; i += stride)
        {
            if (shouldExit())
                return;

            const auto range = findRange (data + i, juce::jmin (stride, N - i));
            float m = juce::jlimit (0.0f, 1.0f, juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())));
            m = clampUnit (m * gain);
            points.push_back ({ (float) (i / stride), 10.0f * m });
        }

        auto yAt = [&points] (size_t j) { return j < points.size() ? points[j].y : 0.0f; };

        bool removedRun = false;

        // Shortens runs of silence to their ends. For y values 0, 0, 0, 0, 5 the points at x = 1
        // and 2 go and a second zero point is added at x = 3, leaving x = 0, 3, 3, 4. After an
        // erase j stays, because the next point has moved into its place.
        for (size_t j = 1; j + 1 < points.size();)
        {
            if (points[j].y <= 0.0f && points[j - 1].y == 0.0f && yAt (j + 1) == 0.0f)
            {
                points.erase (points.begin() + (std::ptrdiff_t) j);
                removedRun = true;
                continue;
            }

            const float mean = (points[j - 1].y + yAt (j + 1)) * 0.5f;

            if (removedRun)
                points.insert (points.begin() + (std::ptrdiff_t) j, { points[j].x, 0.0f });

            removedRun = false;

            if (mean < 0.0f)
                points.erase (points.begin() + (std::ptrdiff_t) j);

            ++j;
        }

        for (const auto& p : points)
            shape.lineTo (p.x, p.y);

        for (auto it = points.rbegin(); it != points.rend(); ++it)
            shape.lineTo (it->x, -it->y);
    }
    else if (s > 1.0f)
    {
        // Runs forward along the maxima and back along the minima, negated because y grows
        // downwards. Holding maxima at or above 0 and minima at or below 0 makes the shape reach
        // the zero line: a window from 0.2 to 0.6 spans 0 to 0.6.
        for (int i = stride; i < N; i += stride)
        {
            if (shouldExit())
                return;

            const float v = juce::jmax (0.0f, findRange (data + i, juce::jmin (stride, N - i)).getEnd());
            shape.lineTo ((float) i, -clampUnit (v * gain));
        }

        for (int i = N - 1; i >= 0; i -= stride)
        {
            if (shouldExit())
                return;

            const float v = juce::jmin (0.0f, findRange (data + i, juce::jmin (stride, N - i)).getStart());
            shape.lineTo ((float) i, -clampUnit (v * gain));
        }
    }
    else
    {
        // With at most one sample per pixel each sample becomes a point. The last point, on the
        // zero line, lets the closing segment return along that line.
        for (int i = 1; i < N; ++i)
        {
            if (shouldExit())
                return;

            shape.lineTo ((float) i, -clampUnit (data[i] * gain));
        }

        shape.lineTo ((float) N, 0.0f);
    }

    closeShape();
}

// Maps the bounds of the shape to the lane, each axis on its own, so the units used by
// computeChannelShape do not matter. Bounds without height are left alone, as scaling them would
// divide by zero.
void VezuAudioThumbnail::fitShapeToLane (juce::Path& shape, juce::Rectangle<float> lane, const float* data,
                                         int numSamples)
{
    if (!hasSegment (shape) || shape.getBounds().getHeight() == 0.0f || numSamples <= 0)
        return;

    const auto range = findRange (data, numSamples);

    // A constant channel becomes a flat line in the middle of the lane; fitted like the others,
    // samples that are all 0.5 would fill a solid block.
    if (range.getStart() == range.getEnd())
    {
        shape.clear();
        shape.startNewSubPath (lane.getX(), lane.getCentreY());
        shape.lineTo (lane.getRight(), lane.getCentreY());
        shape.closeSubPath();
        return;
    }

    if (std::isfinite (lane.getY()) && std::isfinite (lane.getHeight()))
        shape.scaleToFit (lane.getX(), lane.getY(), lane.getWidth(), lane.getHeight(), false);
}

//==============================================================================
// Painting

void VezuAudioThumbnail::paint (juce::Graphics& g)
{
    // Held for the whole paint, because the shapes read and rebuilt below may be swapped by a pass
    // on another thread.
    const juce::ScopedLock sl (dataLock);

    if (hidden)
        return;

    if (spectrogramImage.isValid() && spectrogramOpacity > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (spectrogramOpacity));
        juce::Graphics::ScopedSaveState ss (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        Spectrum2D::draw (g, spectrogramImage, getLocalBounds(), juce::Graphics::highResamplingQuality);
    }

    if (leftInactiveWidth > 0 || rightInactiveWidth > 0)
    {
        // R is limited to what L leaves, so the margins cannot overlap: in a width of 400, margins
        // of 300 and 200 become 300 and 100.
        const int L = juce::jmin (getWidth(), juce::jmax (0, leftInactiveWidth));
        const int R = juce::jmin (getWidth() - L, juce::jmax (0, rightInactiveWidth));

        {
            // The channels are drawn twice with complementary clips: first the active middle, then
            // the margins in their disabled look.
            juce::Graphics::ScopedSaveState ss (g);
            g.excludeClipRegion ({ 0, 0, L, getHeight() });
            g.excludeClipRegion ({ getWidth() - R, 0, R, getHeight() });
            drawChannels (g, true);
        }

        {
            juce::Graphics::ScopedSaveState ss (g);
            g.excludeClipRegion ({ L, 0, getWidth() - L - R, getHeight() });
            drawChannels (g, false);
        }
    }
    else
    {
        drawChannels (g, true);
    }
}

void VezuAudioThumbnail::drawChannels (juce::Graphics& g, bool enabled)
{
    auto* laf = getDrawingInterface();

    if (laf == nullptr)
        return;

    auto drawContent = [&] (bool isLeft)
    {
        const auto& shape = isLeft ? leftShape : rightShape;
        const auto& bars = isLeft ? leftBars : rightBars;

        if (hasSegment (shape))
            laf->drawThumbnailPath (g, *this, enabled, shape);
        else if (!bars.isEmpty())
            laf->drawThumbnailBars (g, *this, enabled, bars);
    };

    if (VariantBuffer::fromVar (rightChannel) != nullptr)
    {
        // The upper lane takes the odd pixel: a height of 101 splits into 51 and 50.
        const juce::Rectangle<int> top (0, 0, getWidth(), getHeight() - getHeight() / 2);
        const juce::Rectangle<int> bottom (0, getHeight() - getHeight() / 2, getWidth(), getHeight() / 2);

        laf->drawThumbnailBackground (g, *this, enabled, top);
        // Built during paint because the visible part depends on the viewport position. In other
        // display modes these calls return at once and keep the shapes from the pass.
        buildVisibleShape (true, top);
        buildVisibleShape (false, bottom);
        drawContent (true);
        laf->drawThumbnailBackground (g, *this, enabled, bottom);
        g.setOpacity (waveformOpacity);
        drawContent (false);
    }
    else
    {
        const auto lane = getLocalBounds();
        laf->drawThumbnailBackground (g, *this, enabled, lane);
        buildVisibleShape (true, lane);
        drawContent (true);
    }
}

// Replaces the shape and bars of one channel with those for the visible part of decimatedBuffer.
// The caller must hold dataLock, as paint does.
void VezuAudioThumbnail::buildVisibleShape (bool isLeft, juce::Rectangle<int> lane)
{
    if (options.displayMode != (int) DisplayMode::DecimatedCurve)
        return;

    auto& shape = isLeft ? leftShape : rightShape;
    auto& bars = isLeft ? leftBars : rightBars;
    shape.clear();
    bars.clear();

    const int n = decimatedBuffer.getNumSamples();

    if (n == 0 || decimatedBuffer.getNumChannels() == 0 || lane.getWidth() <= 0)
        return;

    int x = 0, visibleWidth = getWidth();

    if (auto* vp = findViewport (*this))
    {
        const auto area = vp->getViewArea();
        x = area.getX();
        visibleWidth = area.getWidth();
    }

    const double lw = (double) lane.getWidth();
    // Maps visible pixels to buffer indices: with n = 2000, a lane 1000 wide and a view 300 wide
    // at x = 200, start is 400 and end is 1000.
    const int start = juce::jlimit (0, n - 1, juce::roundToInt (n * x / lw));
    const int end = juce::jlimit (0, n - 1, juce::roundToInt (n * juce::jmax ((x + visibleWidth) / lw, x / lw)));

    // One index (or none) has no x extent to map onto the visible range.
    if (end <= start || visibleWidth <= 0)
        return;

    const int channel = juce::jmin (isLeft ? 0 : 1, decimatedBuffer.getNumChannels() - 1);
    const float* d = decimatedBuffer.getReadPointer (channel);

    auto value = [&] (int i)
    {
        const float v = clampUnit (d[i] * options.displayGain);
        // Whatever is not a normal number, including tiny denormal values, is drawn as 0.
        return std::isnormal (v) ? v : 0.0f;
    };

    if (!options.useRectList)
    {
        // The first two points draw nothing but hold the bounds at full scale and over the whole
        // index range, so the transform does not blow up a quiet passage.
        shape.startNewSubPath ((float) start, -1.0f);
        shape.startNewSubPath ((float) end, 1.0f);
        shape.startNewSubPath ((float) start, -value (start));

        for (int i = start + 1; i < end; ++i)
            shape.lineTo ((float) i, -value (i));

        const auto b = shape.getBounds();

        if (b.getWidth() > 0.0f && b.getHeight() > 0.0f)
            shape.applyTransform (
                juce::AffineTransform::translation (-b.getX(), -b.getY())
                    .scaled ((float) visibleWidth / b.getWidth(), (float) lane.getHeight() / b.getHeight())
                    .translated ((float) x, (float) lane.getY()));
        return;
    }

    // In the example above, 300 pixels for 600 indices give a step of 0.5 and a bar width of 1.
    const float step = (float) visibleWidth / (float) (end - start);
    const int barWidth = juce::roundToInt (step * 1.5f);

    for (int i = start, k = 0; i < end; ++i, ++k)
    {
        // Bars are centred in the lane: a value of 0.5 in a lane 100 high gives 50 pixels,
        // starting 25 below the top. Bars lower than one pixel are left out.
        const float h = std::abs (value (i)) * (float) lane.getHeight();

        if (barWidth > 0 && (int) h > 0)
            bars.addWithoutMerging ({ (int) ((float) k * step + (float) x),
                                      (int) ((float) (lane.getY() + lane.getHeight() / 2) - h / 2.0f), barWidth,
                                      (int) h });
    }
}

//==============================================================================

juce::Image VezuAudioThumbnail::renderPreviewImage (const juce::AudioBuffer<float>& buffer, int width)
{
    VezuAudioThumbnail t;
    // Must come before setSize, which could otherwise start a pass while there is no content.
    t.setRebuildOnResize (false);
    t.setSize (width, 150);

    auto& b = const_cast<juce::AudioBuffer<float>&> (buffer);
    const int n = buffer.getNumSamples();

    {
        const juce::ScopedLock sl (t.dataLock);

        if (buffer.getNumChannels() > 0)
            t.leftChannel = juce::var (new VariantBuffer (b.getWritePointer (0), n));

        if (buffer.getNumChannels() > 1)
            t.rightChannel = juce::var (new VariantBuffer (b.getWritePointer (1), n));

        t.options.drawHorizontalLines = true;
        t.lengthInSeconds = n / t.sampleRate;
    }

    // Needs the size and samples set above. It finishes on this thread and clears hidden, so the
    // snapshot finds complete shapes to paint.
    t.runPass (nullptr);
    return t.createComponentSnapshot (t.getLocalBounds(), true, 1.0f);
}

} // namespace vezu
