/*
 * Shows a waveform with editable sample ranges and turns mouse drags into range changes. Ranges
 * are kept in samples: refreshSampleAreaBounds converts them to pixel boxes, and mouseUp converts
 * a dragged box back to samples before listeners are told. In between, checkBounds keeps the box
 * within its limits. The conversions depend on the display's width and the thumbnail's length, so
 * boxes must be refreshed when either changes. The playback position is atomic because other
 * threads may set it; the rest belongs to the message thread.
 */
#include "ui/complexdata/AudioDisplayComponent.h"

#include "pools/pools/AudioFormatRegistry.h"

#include <cmath>

namespace vezu
{

using SampleArea = AudioDisplayComponent::SampleArea;

//==============================================================================

SampleArea::SampleArea (int type, AudioDisplayComponent* parent) : parentWaveform (parent), areaType (type)
{
    leftEdge = std::make_unique<AreaEdge> (this, juce::ResizableEdgeComponent::leftEdge);
    rightEdge = std::make_unique<AreaEdge> (this, juce::ResizableEdgeComponent::rightEdge);
    edgeLookAndFeel = std::make_unique<EdgeLookAndFeel> (*this);

    for (auto* e : { leftEdge.get(), rightEdge.get() })
    {
        addAndMakeVisible (e);
        e->setLookAndFeel (edgeLookAndFeel.get());
        // The area listens to its edges, so its own mouse handlers run after an edge has handled
        // the same event and resized the box.
        e->addMouseListener (this, true);
    }

    // The box lets clicks through to whatever lies below; just the edges can take them, and they
    // do so once the area is enabled.
    setInterceptsMouseClicks (false, true);
    setAreaEnabled (false);
}

SampleArea::~SampleArea()
{
    // JUCE expects that no component still uses a look-and-feel when it is deleted, so both edges
    // let go of it before anything is destroyed.
    for (auto* e : { leftEdge.get(), rightEdge.get() })
    {
        e->removeMouseListener (this);
        e->setLookAndFeel (nullptr);
    }

    leftEdge = nullptr;
    rightEdge = nullptr;
    edgeLookAndFeel = nullptr;
}

void SampleArea::setAreaEnabled (bool shouldBeEnabled)
{
    areaEnabled = shouldBeEnabled;
    leftEdge->setInterceptsMouseClicks (areaEnabled, false);
    rightEdge->setInterceptsMouseClicks (areaEnabled, false);
    repaint();
}

void SampleArea::setSampleRange (juce::Range<int> r)
{
    sampleRange = r;
    repaint();
}

void SampleArea::setGamma (float newGamma)
{
    gamma = juce::jlimit (0.125f, 16.0f, newGamma);
    repaint();
}

void SampleArea::setReversed (bool shouldBeReversed)
{
    reversed = shouldBeReversed;
    repaint();
}

void SampleArea::setAllowedPixelRanges (juce::Range<int> leftRange, juce::Range<int> rightRange)
{
    // The limits are pixels at the present width and do not follow a later resize until this is
    // called again. When just one range is empty, its edge is pinned to that single position.
    if (leftRange.isEmpty() && rightRange.isEmpty())
    {
        useConstrainer = false;
        return;
    }

    useConstrainer = true;
    leftEdgeLimits = { getXForSample (leftRange.getStart()), getXForSample (leftRange.getEnd()) };
    rightEdgeLimits = { getXForSample (rightRange.getStart()), getXForSample (rightRange.getEnd()) };
}

void SampleArea::setEdgeVisible (bool left, bool shouldBeVisible)
{
    (left ? leftEdge : rightEdge)->setVisible (shouldBeVisible);
}

bool SampleArea::isEdgeVisible (bool left) const
{
    return (left ? leftEdge : rightEdge)->isVisible();
}

int SampleArea::getXForSample (int sample) const
{
    const int total = parentWaveform->getTotalSampleAmount();

    // Fewer than two samples span no distance: every sample sits at the left side.
    const double proportion = total > 1 ? juce::jmin ((double) sample / (double) (total - 1), 1.0) : 0.0;
    // With 101 samples across 500 pixels, sample 50 gives 50 / 100 = 0.5 and x = 250. Samples
    // beyond the last one stay at the right side.
    const int x = (int) std::nearbyint ((double) parentWaveform->getWidth() * proportion);

    // An area may sit in a component other than the waveform. Its bounds are relative to that
    // parent, so x is converted to the parent's coordinates.
    if (auto* p = getParentComponent(); p != nullptr && p != parentWaveform)
        return p->getLocalPoint (parentWaveform, juce::Point<int> (x, 0)).x;

    return x;
}

int SampleArea::getSampleForX (int x) const
{
    if (auto* p = getParentComponent(); p != nullptr && p != parentWaveform)
        x = parentWaveform->getLocalPoint (p, juce::Point<int> (x, 0)).x;

    const int w = parentWaveform->getWidth();

    // Without a width the division below has no usable result to convert to int.
    if (w <= 0)
        return 0;

    return (int) ((double) parentWaveform->getTotalSampleAmount() * (double) x / (double) w);
}

juce::Colour SampleArea::getColourForAreaType (int type)
{
    switch (type)
    {
    case 0:
        return juce::Colours::white;
    case 1:
        return juce::Colour (0xff5e892f);
    case 2:
        return juce::Colour (0xff59a2b1);
    case 3:
        return juce::Colour (0xffcfc75c);
    default:
        return juce::Colour (0x00000000);
    }
}

void SampleArea::resized()
{
    leftEdge->setBounds (0, 0, 8, getHeight());
    rightEdge->setBounds (getWidth() - 8, 0, 8, getHeight());
}

void SampleArea::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (areaType == 3)
    {
        juce::Path p;

        auto pointAt = [&] (float t)
        {
            // Gamma bends the fade: halfway along with gamma 2 the curve has risen 0.5 * 0.5 =
            // 0.25 of the height, so y = 0.75 h. Gamma 1 is a straight line, which is why the
            // loops below are skipped for it. Reversing mirrors x and leaves y alone.
            const float y = h - std::pow (t / w, gamma) * h;
            return juce::Point<float> (reversed ? w - t : t, y);
        };

        if (!reversed)
        {
            p.startNewSubPath (0.0f, h);

            if (gamma != 1.0f)
                for (float t = 0.0f; t < w; t += 3.0f)
                    p.lineTo (pointAt (t));

            p.lineTo (w, 0.0f);
            p.lineTo (w, h);
        }
        else
        {
            p.startNewSubPath (w, h);

            if (gamma != 1.0f)
                for (float t = 0.0f; t < w; t += 3.0f)
                    p.lineTo (pointAt (t));

            p.lineTo (0.0f, 0.0f);
            p.lineTo (0.0f, h);
        }

        p.closeSubPath();

        const auto c = getColourForAreaType (3);
        g.setColour (c.withAlpha (areaEnabled ? 0.1f : 0.05f));
        g.fillPath (p);
        g.setColour (c.withAlpha ((juce::uint8) 76));
        g.strokePath (p, juce::PathStrokeType (1.0f));
        return;
    }

    // Other area types are drawn by the thumbnail's look-and-feel; nothing appears if it lacks the
    // thumbnail methods.
    if (auto* laf = parentWaveform != nullptr ? parentWaveform->getThumbnailLookAndFeel() : nullptr)
        laf->drawThumbnailRange (g, *parentWaveform->getThumbnail(), getLocalBounds().toFloat(), areaType,
                                 getColourForAreaType (areaType), areaEnabled);
}

void SampleArea::mouseDown (const juce::MouseEvent& e)
{
    // The width at the press lets mouseUp tell a real change from a plain click.
    prevDragWidth = getWidth();
    leftEdgeClicked = e.eventComponent == leftEdge.get();
    parentWaveform->setCurrentArea (this);
}

void SampleArea::mouseDrag (const juce::MouseEvent&)
{
    // The edge has already resized the box, so the bounds are corrected first. This area is then
    // skipped in the refresh: its sample range stays the old one until mouseUp, and refreshing it
    // would snap the box back under the mouse.
    checkBounds();
    parentWaveform->refreshSampleAreaBounds (this);
}

void SampleArea::mouseUp (const juce::MouseEvent& e)
{
    checkBounds();
    leftEdgeClicked = e.eventComponent == leftEdge.get();

    // An unchanged width leaves the range as it was and sends no message.
    if (getWidth() == prevDragWidth)
        return;

    if (leftEdgeClicked)
    {
        sampleRange.setStart (getSampleForX (getX()));

        if (sampleRange.getEnd() < sampleRange.getStart())
            sampleRange.setEnd (sampleRange.getStart());
    }
    else
    {
        // Range::setEnd lowers the start itself when it lies beyond.
        sampleRange.setEnd (getSampleForX (getRight()));
    }

    // Sent after the range is stored, so listeners that read the area see the new values.
    parentWaveform->sendAreaChangedMessage();
}

// Corrects bounds that an edge drag has just set: first the minimum width, then the parent's
// borders, then the optional limits. Each step moves one side and keeps the opposite one in place.
void SampleArea::checkBounds()
{
    int x = getX();
    int width = getWidth();
    const int right = x + width;
    const int height = getHeight();

    // Two edges of 8 pixels need 16 to lie side by side. If the left edge is dragged to x = 90
    // with the right side at 100, the box becomes 84 to 100.
    if (width < 16)
    {
        setBounds (leftEdgeClicked ? right - 16 : x, 0, 16, height);
        return;
    }

    if (x < 0)
    {
        setBounds (0, 0, right, height);
        x = 0;
        width = right;
    }

    if (auto* p = getParentComponent(); p != nullptr && right > p->getWidth())
    {
        setBounds (x, 0, p->getWidth() - x, height);
        width = p->getWidth() - x;
    }

    if (!useConstrainer)
        return;

    const int r = x + width;

    // With a left limit starting at 50, a box from 40 to 200 becomes 50 to 200, so its width is
    // 150.
    if (x < leftEdgeLimits.getStart() || x > leftEdgeLimits.getEnd())
    {
        const int nx = x < leftEdgeLimits.getStart() ? leftEdgeLimits.getStart() : leftEdgeLimits.getEnd();
        setBounds (nx, 0, r - nx, height);
    }
    else if (r < rightEdgeLimits.getStart() || r > rightEdgeLimits.getEnd())
    {
        const int nr = r < rightEdgeLimits.getStart() ? rightEdgeLimits.getStart() : rightEdgeLimits.getEnd();
        setBounds (x, 0, nr - x, height);
    }
}

void SampleArea::AreaEdge::paint (juce::Graphics& g)
{
    // Without the edge methods, JUCE's own painting ends up in drawStretchableLayoutResizerBar of
    // the area's EdgeLookAndFeel.
    if (auto* m = dynamic_cast<EdgeLookAndFeelMethods*> (&getLookAndFeel()))
        m->drawAreaEdge (g, *this, left, isMouseOver(), isMouseButtonDown());
    else
        juce::ResizableEdgeComponent::paint (g);
}

void SampleArea::EdgeLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool,
                                                                   bool isMouseOver, bool isMouseDragging)
{
    if (isMouseDragging)
    {
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 76));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
        // The bright line marks the outer side of the box: the first column for the left edge, the
        // last for the right.
        g.fillRect (area.leftEdgeClicked ? 0 : w - 1, 0, 1, h);
    }
    else
    {
        g.fillAll (getColourForAreaType (area.areaType).withAlpha (isMouseOver ? (juce::uint8) 51 : (juce::uint8) 0));
    }
}

//==============================================================================

AudioDisplayComponent::AudioDisplayComponent()
{
    AudioFormatRegistry::registerFormats (afm);
    thumbnail = std::make_unique<VezuAudioThumbnail>();
    addAndMakeVisible (*thumbnail);
    thumbnail->setLookAndFeel (&defaultLookAndFeel);
    selfReference = this;
}

AudioDisplayComponent::~AudioDisplayComponent()
{
    // Cleared first, so that a repaint still queued by setPlaybackPosition finds null instead of a
    // display being destroyed.
    masterReference.clear();
    areas.clear();
    thumbnail->setLookAndFeel (nullptr);
    thumbnail = nullptr;
}

VezuAudioThumbnail::LookAndFeelMethods* AudioDisplayComponent::getThumbnailLookAndFeel() const
{
    return thumbnail != nullptr ? dynamic_cast<VezuAudioThumbnail::LookAndFeelMethods*> (&thumbnail->getLookAndFeel())
                                : nullptr;
}

int AudioDisplayComponent::getTotalSampleAmount() const
{
    // For example, 44100 Hz and 2 seconds give 88200; a fraction of a sample is cut off.
    return (int) (getSampleRate() * thumbnail->getLengthInSeconds());
}

void AudioDisplayComponent::refreshSampleAreaBounds (SampleArea* areaToSkip)
{
    for (int i = 0; i < areas.size(); ++i)
    {
        auto* a = areas[i];

        if (a == areaToSkip)
            continue;

        const int l = a->getXForSample (a->getSampleRange().getStart());
        const int r = a->getXForSample (a->getSampleRange().getEnd());

        a->leftEdge->setTooltip (juce::String (a->getSampleRange().getStart()));
        a->rightEdge->setTooltip (juce::String (a->getSampleRange().getEnd()));

        // The first area alone sets the thumbnail's active range.
        if (i == 0)
            thumbnail->setActivePixelRange (l, r);

        a->setBounds (l, 0, r - l, getHeight());
    }

    repaint();
}

void AudioDisplayComponent::sendAreaChangedMessage()
{
    const int index = areas.indexOf (currentArea);

    // Counting down lets a listener remove itself during the callback without another one being
    // skipped.
    for (int i = areaListeners.size(); --i >= 0;)
        areaListeners[i]->rangeChanged (this, index);

    repaint();
}

void AudioDisplayComponent::setPlaybackPosition (double p)
{
    // The exchange stores the new position and returns the old one, so setting the same value
    // again costs no repaint.
    if (playbackPosition.exchange (p) == p)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        repaint();
        return;
    }

    // The message holds a weak reference, as the display may be deleted before it runs.
    auto safeThis = selfReference;
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (auto* d = safeThis.get())
                d->repaint();
        });
}

void AudioDisplayComponent::resized()
{
    thumbnail->setBounds (getLocalBounds());
    // setBounds calls resized just when the size changes; this call makes the thumbnail update in
    // the other case too.
    thumbnail->resized();
    refreshSampleAreaBounds (nullptr);
    updateRanges (nullptr);
}

void AudioDisplayComponent::paintOverChildren (juce::Graphics& g)
{
    // Past this check the first area exists, so it is used below without a null test.
    if (thumbnail->getLengthInSeconds() == 0.0 || areas.isEmpty())
        return;

    auto* laf = getThumbnailLookAndFeel();
    auto* first = areas.getFirst();
    const int total = getTotalSampleAmount();

    // Sample lines appear from 10 whole pixels per sample: 1000 pixels show them for 100 samples
    // but not for 101, where the integer division gives 9.
    if (total > 0 && getWidth() / total > 9)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));

        for (int i = 0; i < total; ++i)
            g.fillRect (first->getXForSample (i), 0, 1, getHeight());
    }

    double pos = playbackPosition.load();

    if (pos > 0.0 && first->getWidth() > 0 && laf != nullptr)
    {
        pos = juce::jlimit (0.0, 1.0, pos);
        playbackPosition.store (pos);
        // The position is relative to the first area, not the display: 0.25 in an area at x = 100
        // with width 400 puts the ruler at 200. Position 0 draws none.
        const double x = first->getX() + pos * first->getWidth();
        laf->drawThumbnailRuler (g, *thumbnail, (int) x);
    }
}

void AudioDisplayComponent::mouseMove (const juce::MouseEvent& e)
{
    if (getWidth() > 0)
        hoverSample = (float) e.x / (float) getWidth() * (float) getTotalSampleAmount();
}

} // namespace vezu
