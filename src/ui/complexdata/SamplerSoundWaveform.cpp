/*
 * Draws one sampler sound as a waveform with its range areas, and a ruler with time labels above
 * it. setSoundToDisplay is the entry: it checks that the sound can be shown, hands a reader to the
 * thumbnail and ends in resized(), which lays out the areas from the sound's properties through
 * updateRanges. A timer polls playbackStateFunction for the play position and the start marker,
 * while mouseMove stores hoverX and the kind of hover for paintOverChildren to draw later. The
 * sampler reference and currentSound can both be null, so they are tested before use. Ruler and
 * waveform hold separate time formats, which the ruler's setTimeMode sets to the same unit.
 */
#include "ui/complexdata/SamplerSoundWaveform.h"

#include "control/ModuleHost.h"
#include "streaming/sampler/StreamingSamplerSound.h"
#include "runtime/gui/PathFactory.h"

#include <cmath>

namespace vezu
{

namespace
{
// Property of the sample map's tree that setSoundToDisplay listens to; its value ends up as the
// gamma of the loop crossfade area.
const juce::Identifier crossfadeGammaId ("CrossfadeGamma");

constexpr juce::uint32 startMarkerColour = 0xff5e892f;
constexpr juce::uint32 releaseColour = 0xff944891;

int propertyOf (const ModulatorSamplerSound& s, const juce::Identifier& id)
{
    return static_cast<int> (s.getSampleProperty (id));
}

// The first multi-mic sample stands for the whole sound wherever sample rate or direction is
// needed. Gives null for no sound and for a sound without samples, so callers must test the
// result.
StreamingSamplerSound* firstSampleOf (const ModulatorSamplerSound* s)
{
    return s != nullptr && s->getNumMultiMicSamples() > 0 ? s->getReferenceToSound (0) : nullptr;
}
} // namespace

//==============================================================================
SamplerSoundWaveform::SamplerSoundWaveform (ModulatorSampler* s) : sampler (s)
{
    // The play area has index 0 and is the parent of the other areas, so it has to exist before
    // they are added. Their x positions are therefore relative to it, which paint() has to allow
    // for.
    for (int i = 0; i < numAreas; ++i)
    {
        areas.add (new SampleArea (i, this));

        if (i == 0)
            addAndMakeVisible (areas[0]);
        else
            areas[0]->addAndMakeVisible (areas[i]);
    }

    setColour (0, juce::Colour (0xff383838));

    // Lets processorDeleted() stop the timer when the sampler goes away before this display does.
    if (s != nullptr)
        s->addDeleteListener (this);

    areas[0]->setAreaEnabled (false);
    startTimer (30);
}

SamplerSoundWaveform::~SamplerSoundWaveform()
{
    // The sampler may have been deleted first; the weak reference is then null and there is
    // nothing to unregister from.
    if (auto* s = sampler.get())
        s->removeDeleteListener (this);

    getThumbnail()->setLookAndFeel (nullptr);
    currentSound = nullptr;
    sampler = nullptr;
    crossfadeListener.stopListening();
    stopTimer();
    // Posted crossfade callbacks hold weak references to this object. Clearing the master makes
    // them find null instead of a destroyed component.
    masterReference.clear();
}

// Turns a position from 0 to 1 into text in the chosen unit. A sample rate of zero means that no
// sound is loaded and gives an empty string. Example: x = 0.5 of 44100 samples at 44100 Hz is
// sample 22050, which reads "22050", "500 ms" or "00:00:500".
juce::String SamplerSoundWaveform::getTimeText (const TimeFormat& format, double x)
{
    if (format.sampleRate <= 0.0)
        return {};

    // Rounded to a whole sample first, so that the three units describe the same sample.
    const auto p = std::round (x * format.numSamples);

    if (format.mode == Samples)
        return juce::String (static_cast<juce::int64> (p));

    const double ms = p / juce::jmax (format.sampleRate, 1.0) * 1000.0;

    if (format.mode == Milliseconds)
        return juce::String (juce::roundToInt (ms)) + " ms";

    const auto seconds = static_cast<juce::int64> (ms) / 1000;
    // Minutes wrap at 60 and no hour is written: 3725 seconds give 62 minutes, shown as
    // "02:05:000".
    const auto minutes = (seconds / 60) % 60;
    const auto millis = static_cast<juce::int64> (std::round (ms)) % 1000;
    return juce::String (minutes).paddedLeft ('0', 2) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2) + ":" +
           juce::String (millis).paddedLeft ('0', 3);
}

juce::Identifier SamplerSoundWaveform::getSampleIdForArea (int areaIndex, const juce::MouseEvent& e) const
{
    return getSampleIdForArea (areaIndex, e.mods.isRightButtonDown());
}

juce::Identifier SamplerSoundWaveform::getSampleIdForArea (int areaIndex, bool rightButton) const
{
    // currentAreaIndex starts as numAreas, which is one past the last area; such an index yields
    // the null identifier here.
    if (!juce::isPositiveAndBelow (areaIndex, areas.size()))
        return {};

    // Play and loop areas have two ends, so the button picks one: left for the start, right for
    // the end. The start-modulation area has one property for both buttons, and the crossfade area
    // falls to the default and sets nothing.
    switch (areaIndex)
    {
    case PlayArea:
        return rightButton ? SampleIds::SampleEnd : SampleIds::SampleStart;
    case SampleStartArea:
        return SampleIds::SampleStartMod;
    case LoopArea:
        return rightButton ? SampleIds::LoopEnd : SampleIds::LoopStart;
    default:
        return {};
    }
}

//==============================================================================
void SamplerSoundWaveform::setSoundToDisplay (ModulatorSamplerSound* s)
{
    // The old sound's play position means nothing for the new one, so it goes back to the start
    // before anything else changes.
    if (getPlaybackPosition() != 0.0)
    {
        setPlaybackPosition (0.0);
        repaint();
    }

    // Zeroed until a reader has been opened below. On the early returns it stays zero, so
    // getTimeText gives no text and mouseMove maps sample positions to x = 0.
    timeFormat.numSamples = 0.0;
    timeFormat.sampleRate = 0.0;

    if (s != currentSound.get())
        currentSound = s;

    // The listener is attached anew on each call, because the sampler may have another sample map
    // by now. This happens before the checks on the sound, so the gamma is followed even while
    // nothing is shown.
    crossfadeListener.stopListening();

    if (auto* smp = sampler.get(); smp != nullptr && smp->getSampleMap() != nullptr)
    {
        juce::WeakReference<SamplerSoundWaveform> safe (this);
        // Synchronous for the current value at once; the map's loading thread writes the tree too,
        // and a change from there is posted to the message thread.
        crossfadeListener.setCallback (smp->getSampleMap()->getValueTree(), { crossfadeGammaId },
                                       valuetree::DeliveryMode::Synchronous,
                                       [safe] (const juce::Identifier& id, const juce::var& v)
                                       {
                                           // Identifier and value are captured by copy, since a
                                           // posted call runs after the listener's arguments are
                                           // gone. The weak reference covers a display deleted in
                                           // the meantime.
                                           auto apply = [safe, id, v]
                                           {
                                               if (auto* w = safe.get())
                                                   w->setCrossfadeGamma (id, v);
                                           };

                                           if (juce::MessageManager::existsAndIsCurrentThread())
                                               apply();
                                           else
                                               juce::MessageManager::callAsync (apply);
                                       });
    }

    // One null or missing sample among the mic positions is enough to hide the whole sound; the
    // loop below ends at the first one it finds.
    bool canShow = s != nullptr && !s->isPurged() && s->getNumMultiMicSamples() > 0;

    for (int i = 0; canShow && i < s->getNumMultiMicSamples(); ++i)
        if (auto* sample = s->getReferenceToSound (i); sample == nullptr || sample->isMissing())
            canShow = false;

    if (!canShow)
    {
        // With no current sound, hovering and the release overlay do nothing more than repaint or
        // return. The areas are collapsed and the null reader empties the thumbnail, so nothing of
        // the previous sound remains.
        currentSound = nullptr;

        for (auto* a : areas)
            a->setBounds ({});

        getThumbnail()->loadFromReader (nullptr);
        return;
    }

    auto* first = firstSampleOf (s);
    const bool reversed = first->isReversed();

    // One edge is shown per area, and the two areas use opposite ones. A reversed sound swaps
    // both, because its start modulation and its crossfade lie on the other side of their anchor
    // points.
    areas[SampleStartArea]->setEdgeVisible (true, reversed);
    areas[SampleStartArea]->setEdgeVisible (false, !reversed);
    areas[LoopCrossfadeArea]->setEdgeVisible (false, reversed);
    areas[LoopCrossfadeArea]->setEdgeVisible (true, !reversed);

    // Owned here until release() passes the reader to the thumbnail; the channel count must be
    // read before that.
    std::unique_ptr<juce::AudioFormatReader> reader (s->createAudioReader (0));

    if (reader == nullptr)
        return;

    numChannels = static_cast<int> (reader->numChannels);
    getThumbnail()->setWaveformGain (soundGainProduct());
    getThumbnail()->loadFromReader (reader.release());

    timeFormat.numSamples = static_cast<double> (s->getFileLength());
    timeFormat.sampleRate = first->getSampleRate();
    // Called directly because the component's size has not changed, yet the thumbnail and the
    // areas need a new layout for this sound.
    resized();
}

// Normalisation gain times the sound's volume as a linear factor. A volume of -100 dB or less
// counts as silence. Example: -6 dB is about 0.5, so with a normalisation gain of 2 the waveform
// is drawn at about its original height.
float SamplerSoundWaveform::soundGainProduct() const
{
    if (currentSound == nullptr)
        return 1.0f;

    const auto volume = static_cast<double> (currentSound->getSampleProperty (SampleIds::Volume));
    const float v = volume <= -100.0 ? 0.0f : juce::Decibels::decibelsToGain (static_cast<float> (volume), -100.0f);
    return getNormalisationGain() * v;
}

float SamplerSoundWaveform::getNormalisationGain() const
{
    return currentSound != nullptr ? currentSound->getNormalizationGain() : 1.0f;
}

float SamplerSoundWaveform::getDisplayGain() const
{
    return soundGainProduct() * extraDisplayGain;
}

// setSoundToDisplay sets the gain once when it loads a sound; this sends it again after volume or
// normalisation has changed.
void SamplerSoundWaveform::updateDisplayGain()
{
    getThumbnail()->setWaveformGain (getDisplayGain());
}

// The identifier is ignored because the listener watches a single property. The value is held
// between 0.125 and 16, so a stored 0 becomes 0.125 and the curve never gets a zero or negative
// exponent.
void SamplerSoundWaveform::setCrossfadeGamma (const juce::Identifier&, const juce::var& value)
{
    areas[LoopCrossfadeArea]->setGamma (juce::jlimit (0.125f, 16.0f, static_cast<float> (value)));
    areas[LoopCrossfadeArea]->repaint();
}

// Gives -1 when there is no sample to ask, so a caller can tell "none" from a real rate.
double SamplerSoundWaveform::getSampleRate() const
{
    auto* first = firstSampleOf (currentSound.get());
    return first != nullptr ? first->getSampleRate() : -1.0;
}

juce::Range<int> SamplerSoundWaveform::allowedRange (const juce::Identifier& id) const
{
    return currentSound != nullptr ? currentSound->getPropertyRange (id) : juce::Range<int>();
}

//==============================================================================
void SamplerSoundWaveform::updateRanges (SampleArea* areaToSkip)
{
    // Without a sound there are no properties to read, so the areas are only placed again.
    if (currentSound == nullptr)
    {
        refreshSampleAreaBounds (areaToSkip);
        return;
    }

    // Only the last area asks for repositioning. All four ranges are then up to date when the
    // bounds are computed, and the layout runs once instead of four times.
    for (int i = PlayArea; i < numAreas; ++i)
        updateRange (i, i == LoopCrossfadeArea);
}

// Reads the sound's properties afresh and turns them into the area's sample range and the limits
// for its two edges. Pass reposition as true when the bounds must follow at once; otherwise the
// caller has to refresh them.
void SamplerSoundWaveform::updateRange (int index, bool reposition)
{
    auto* s = currentSound.get();
    auto* a = areas[index];

    if (s == nullptr || a == nullptr)
        return;

    using namespace SampleIds;
    const int start = propertyOf (*s, SampleStart);
    const int end = propertyOf (*s, SampleEnd);
    const int loopStart = propertyOf (*s, LoopStart);
    const int loopEnd = propertyOf (*s, LoopEnd);
    const int crossfade = propertyOf (*s, LoopXFade);
    const int startMod = propertyOf (*s, SampleStartMod);
    auto* first = firstSampleOf (s);
    const bool reversed = first != nullptr && first->isReversed();

    switch (index)
    {
    case PlayArea:
        // The jmax here and in the cases below keeps the end from falling before the start, so
        // inconsistent properties give an empty range and not a negative one.
        a->setSampleRange ({ start, juce::jmax (start, end) });
        a->setAllowedPixelRanges (allowedRange (SampleStart), allowedRange (SampleEnd));
        break;
    case SampleStartArea:
        if (reversed)
        {
            // A reversed sound starts from its end, so the modulation range reaches backwards from
            // there: end 10000 and modulation 500 give 9500 to 10000.
            const int from = end - startMod;
            a->setSampleRange ({ from, juce::jmax (from, end) });
            a->setAllowedPixelRanges ({ 0, juce::jmax (end, 0) }, allowedRange (SampleEnd));
        }
        else
        {
            a->setSampleRange ({ start, juce::jmax (start, start + startMod) });
            // SampleStartMod is a length counted from SampleStart, while areas work in absolute
            // samples. Its limits are shifted to match: 0 to 500 with a start of 1000 becomes 1000
            // to 1500.
            a->setAllowedPixelRanges (allowedRange (SampleStart), allowedRange (SampleStartMod) + start);
        }
        break;
    case LoopArea:
        a->setVisible (static_cast<bool> (s->getSampleProperty (LoopEnabled)));
        a->setSampleRange ({ loopStart, juce::jmax (loopStart, loopEnd) });
        a->setAllowedPixelRanges (allowedRange (LoopStart), allowedRange (LoopEnd));
        break;
    case LoopCrossfadeArea:
        a->setReversed (reversed);

        // The crossfade lies just before the loop start, or just after the loop end when reversed.
        // With a length of 1000, a loop start of 5000 gives 4000 to 5000; reversed, a loop end of
        // 9000 gives 9000 to 10000.
        if (reversed)
            a->setSampleRange ({ loopEnd, juce::jmax (loopEnd, loopEnd + crossfade) });
        else
            a->setSampleRange ({ loopStart - crossfade, juce::jmax (loopStart - crossfade, loopStart) });
        break;
    default:
        break;
    }

    a->repaint();

    if (reposition)
        refreshSampleAreaBounds (nullptr);
}

//==============================================================================
void SamplerSoundWaveform::resized()
{
    getThumbnail()->setBounds (getLocalBounds());
    // setBounds() calls resized() only when the size changes. The explicit call makes sure that
    // the thumbnail lays itself out after a mere change of sound as well.
    getThumbnail()->resized();
    refreshSampleAreaBounds (nullptr);
    updateRanges (nullptr);

    // Has to follow updateRanges, which sets the loop area's visibility from LoopEnabled and would
    // undo this.
    if (showOnlyEnabledAreas)
        for (auto* a : areas)
            a->setVisible (a->isAreaEnabled());
}

void SamplerSoundWaveform::mouseMove (const juce::MouseEvent& e)
{
    if (showOnlyEnabledAreas)
        return;

    const int w = juce::jmax (1, getWidth());
    // The product is formed in 64 bits, since length times pixel can exceed an int. Example: 88200
    // samples, x = 100 and a width of 400 give sample 22050.
    hoverSample = static_cast<float> (
        static_cast<juce::int64> (getSampleRate() * getThumbnail()->getLengthInSeconds()) * e.x / w);

    if (currentSound == nullptr)
    {
        repaint();
        return;
    }

    const double n = timeFormat.numSamples;
    const auto t = getTimeText (static_cast<double> (e.x) / w);
    auto snap = [this] (int p) { return zeroCrossingSnap ? getThumbnail()->snapToZeroCrossing (p) : p; };
    // Turns a sample back into a pixel: sample 2500 of 10000 in a width of 500 is x = 125. An
    // unknown length gives 0 and avoids a division by zero.
    auto toX = [n, w] (double p) { return n > 0.0 ? juce::roundToInt (p / n * w) : 0; };

    // Release-start mode takes precedence, so modifier keys do not turn a click into a preview
    // while it is on.
    previewHover = !releaseStartMode && (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown());

    if (previewHover)
    {
        setTooltip ("Click to preview from " + t);
        setMouseCursor (createPreviewCursor());
        hoverX = e.x;
    }
    else if (releaseStartMode)
    {
        setTooltip ("Click to set release start offset from " + t);
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
        hoverX = zeroCrossingSnap ? toX (snap (juce::roundToInt (static_cast<double> (e.x) / w * n))) : e.x;
    }
    else if (currentAreaIndex < areas.size())
    {
        // A right button held during the move selects the other end of the area, just as in the
        // click itself.
        const auto id = getSampleIdForArea (currentAreaIndex, e);

        if (id.isNull())
        {
            hoverX = -1;
            setTooltip (t);
            setMouseCursor (juce::MouseCursor::NormalCursor);
        }
        else
        {
            const int x = e.getEventRelativeTo (this).x;
            int p = juce::roundToInt (static_cast<double> (x) / w * n);
            auto r = allowedRange (id);

            // The range must be in absolute samples before the position is clamped to it, so the
            // modulation range is moved by the sample start. For loop and sample start the range
            // is joined with that of the matching end; otherwise the hover line would stop at the
            // start's limit.
            if (id == SampleIds::SampleStartMod)
                r += propertyOf (*currentSound, SampleIds::SampleStart);
            else if (id == SampleIds::LoopStart)
                r = r.getUnionWith (allowedRange (SampleIds::LoopEnd));
            else if (id == SampleIds::SampleStart)
                r = r.getUnionWith (allowedRange (SampleIds::SampleEnd));

            p = snap (juce::jlimit (r.getStart(), r.getEnd(), p));
            hoverX = toX (p);
            setTooltip ("Set " + id.toString() + " to " + t);
            setMouseCursor (juce::MouseCursor::CrosshairCursor);
        }
    }

    repaint();
}

void SamplerSoundWaveform::mouseExit (const juce::MouseEvent&)
{
    // -1 tells paintOverChildren to draw no hover line.
    hoverX = -1;
    repaint();
}

// The speaker's points are in arbitrary units; the transform fits them into the 30 by 30 image and
// keeps their proportions. The hot spot at 15, 15 is the image's centre.
juce::MouseCursor SamplerSoundWaveform::createPreviewCursor()
{
    auto speaker = PathFactory::polygon ({ { 1239.27f, 442.537f },
                                           { 1452.12f, 268.273f },
                                           { 1452.12f, 785.232f },
                                           { 1239.27f, 610.968f },
                                           { 1063.78f, 610.968f },
                                           { 1063.78f, 442.537f } });

    juce::Image img (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (img);
    speaker.applyTransform (speaker.getTransformToScaleToFit ({ 0.0f, 0.0f, 30.0f, 30.0f }, true));
    g.setColour (juce::Colours::white);
    g.fillPath (speaker);
    return juce::MouseCursor (img, 15, 15);
}

//==============================================================================
void SamplerSoundWaveform::timerCallback()
{
    auto* host = sampler != nullptr ? sampler->getModuleHost() : nullptr;
    const bool nowPreviewing = host != nullptr && host->getPreviewPosition() > 0;

    // Repaints only when a preview begins or ends, not on each tick.
    if (nowPreviewing != previewing)
    {
        previewing = nowPreviewing;
        repaint();
    }

    const auto state = playbackStateFunction ? playbackStateFunction() : PlaybackState();
    // Stored before the early returns, because paintOverChildren needs the release fade's length
    // and gamma even when no voice is playing.
    lastState = state;

    if (!state.hasStartedVoice && !previewing)
        return;

    // Another sound's voice must not move this display, so the position returns to 0 once. During
    // a preview the voice's sound is not compared.
    if (currentSound == nullptr || (!previewing && state.voiceSound != currentSound.get()))
    {
        if (getPlaybackPosition() != 0.0)
            setPlaybackPosition (0.0);

        return;
    }

    auto* first = firstSampleOf (currentSound.get());
    // The state counts in the file's order, so the position is mirrored for a reversed sound: 0.25
    // becomes 0.75.
    startPosition =
        first != nullptr && first->isReversed() ? 1.0 - state.sampleStartPosition : state.sampleStartPosition;

    if (state.playbackPosition != getPlaybackPosition())
        setPlaybackPosition (state.playbackPosition);
}

void SamplerSoundWaveform::paint (juce::Graphics& g)
{
    g.fillAll (findColour (0));

    auto* startArea = areas[SampleStartArea];

    // startPosition stays at -1 until a voice or preview has been followed, and no marker is drawn
    // before that.
    if (getTotalSampleAmount() != 0 && !startArea->getSampleRange().isEmpty() && startPosition != -1.0)
    {
        // The start area is a child of the play area, so both x offsets are added. With the play
        // area at 100, the start area at 0 inside it and 50 wide, a position of 0.5 lands on x =
        // 125.
        const int x =
            static_cast<int> (startArea->getWidth() * startPosition) + areas[PlayArea]->getX() + startArea->getX();
        const int h = getY() + getHeight() - 2;

        g.setColour (juce::Colour (startMarkerColour));

        if (h > 0)
            g.fillRect (x, 1, 1, h);

        // A translucent band of 10 pixels around the marker, held at the left border when the
        // marker is closer than 5 pixels to it.
        g.setColour (juce::Colour (startMarkerColour).withAlpha (static_cast<juce::uint8> (0x4c)));
        g.fillRect (juce::jmax (x - 5, 0), 1, 10, getHeight() - 2);
    }
}

void SamplerSoundWaveform::paintOverChildren (juce::Graphics& g)
{
    AudioDisplayComponent::paintOverChildren (g);

    if (currentSound == nullptr)
        return;

    const int releaseStart = propertyOf (*currentSound, SampleIds::ReleaseStart);
    const int total = getTotalSampleAmount();

    // A ReleaseStart of 0 means that no offset is set. The test of the total also guards the
    // divisions below.
    if (releaseStart != 0 && total > 0)
    {
        // Samples scaled to the full width: offset 12000 of 48000 in 800 pixels is x = 200. The
        // fade's width uses the same scale.
        const int x = juce::roundToInt (static_cast<double> (getWidth()) * releaseStart / total);
        const auto c = juce::Colour (releaseColour);
        g.setColour (c.withAlpha (static_cast<juce::uint8> (0xb2)));
        g.fillRect (x, 0, 1, getHeight());
        g.fillRect (x, 0, 30, 7);

        const int fadeWidth = juce::roundToInt (static_cast<double> (getWidth()) * lastState.releaseFadeLength / total);
        const juce::Rectangle<float> fade (static_cast<float> (x), 0.0f, static_cast<float> (fadeWidth),
                                           static_cast<float> (getHeight()));
        g.setColour (c.withAlpha (static_cast<juce::uint8> (0x33)));
        g.fillRect (fade);

        if (!fade.isEmpty())
        {
            juce::Path curve;
            curve.startNewSubPath (0.0f, 0.0f);
            // The curve is built in a unit square and then scaled to the fade. Since y grows
            // downwards, it falls from full level to zero. Gamma 1 puts the control point at 0.5,
            // a straight line; gamma 2 puts it at 0.25, so the level stays high for longer.
            curve.quadraticTo (0.5f, std::pow (0.5f, lastState.releaseFadeGamma), 1.0f, 1.0f);
            curve.applyTransform (
                juce::AffineTransform::scale (fade.getWidth(), fade.getHeight()).translated (fade.getX(), fade.getY()));
            g.setColour (c.withAlpha (static_cast<juce::uint8> (0xb2)));
            g.strokePath (curve,
                          juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    if (hoverX == -1)
        return;

    juce::Colour lineColour;

    if (releaseStartMode)
    {
        lineColour = juce::Colour (releaseColour);
    }
    else if (previewHover)
    {
        // A preview hover gets a plain thin line without the time box, hence the return.
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
        g.drawVerticalLine (hoverX, 0.0f, static_cast<float> (getHeight()));
        return;
    }
    else
    {
        lineColour = SampleArea::getColourForAreaType (currentAreaIndex);
    }

    g.setColour (lineColour);

    // Dashes of 4 pixels with gaps of 2; jmin cuts the last one at the bottom edge.
    for (int y = 0; y < getHeight(); y += 6)
        g.fillRect (hoverX, y, 1, juce::jmin (4, getHeight() - y));

    // Taken from hoverX and not from the mouse, so the box tells the time of the clamped and
    // snapped position that the line shows.
    const auto text = getTimeText (static_cast<double> (hoverX) / juce::jmax (1, getWidth()));
    const juce::Font f (14.0f);
    const juce::Rectangle<int> box (hoverX, 0, f.getStringWidth (text) + 15, 20);
    g.fillRect (box);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xcc)));
    g.setFont (f);
    g.drawText (text, box, juce::Justification::centred, true);
}

//==============================================================================
SampleTimelineComponent::SampleTimelineComponent (SamplerSoundWaveform& w, juce::Component* o)
    : waveform (w), overlay (o)
{
    addAndMakeVisible (waveform);

    if (overlay != nullptr)
        addAndMakeVisible (overlay);
}

void SampleTimelineComponent::resized()
{
    // The ruler takes the top 24 pixels. In a lower component it takes the whole height and the
    // waveform gets none.
    const int h = juce::jmin (getHeight(), 24);
    waveform.setBounds (0, h, getWidth(), getHeight() - h);

    if (overlay != nullptr)
        overlay->setBounds (0, h, getWidth() + 1, getHeight() - h + 1);
}

void SampleTimelineComponent::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (13.0f));

    // The format is refreshed at each paint, so the ruler needs no notice of a new sound. Without
    // a sound it keeps the last length and rate.
    if (auto* s = waveform.getCurrentSound(); s != nullptr && s->getNumMultiMicSamples() > 0)
    {
        format.numSamples = static_cast<double> (s->getFileLength());
        format.sampleRate = s->getReferenceToSound (0)->getSampleRate();
    }

    const int w = getWidth();
    const int h = juce::jmin (getHeight(), 24);

    for (int x = 0; x < w; x += 200)
    {
        // The last label gets only what is left: a width of 450 gives segments of 200, 200 and 50
        // pixels.
        const int segment = juce::jmin (200, w - x);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1a)));
        g.fillRect (x, 3, 1, 21);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x66)));
        g.drawText (SamplerSoundWaveform::getTimeText (format, static_cast<double> (x) / w),
                    juce::Rectangle<int> (x + 5, 0, juce::jmax (segment - 10, 0), h), juce::Justification::centredLeft,
                    true);
    }
}

void SampleTimelineComponent::setTimeMode (int mode)
{
    // The ruler and the waveform's hover text use their own formats, so both must be switched
    // together.
    format.mode = mode;
    waveform.setTimeMode (mode);
    waveform.repaint();
    repaint();
}

void SampleTimelineComponent::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu m;
    m.setLookAndFeel (&popupLookAndFeel);
    // Item ids are the TimeMode values plus one, because a menu result of 0 means it was
    // dismissed. The callback subtracts the one again.
    m.addItem (1, "Samples", true, format.mode == SamplerSoundWaveform::Samples);
    m.addItem (2, "Milliseconds", true, format.mode == SamplerSoundWaveform::Milliseconds);
    m.addItem (3, "Seconds", true, format.mode == SamplerSoundWaveform::Seconds);

    // The menu is asynchronous and may outlive this component, so the callback checks a safe
    // pointer first.
    juce::Component::SafePointer<SampleTimelineComponent> safe (this);
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                     [safe] (int result)
                     {
                         if (safe != nullptr && result > 0)
                             safe->setTimeMode (result - 1);
                     });
}

} // namespace vezu
