/*
 * Draws a wavetable as a receding stack of waveform outlines, with the current table and its
 * glowing neighbours painted over them. rebuildPaths turns the sound into outlines and matching
 * reference lines, two arrays that share one index. paint goes through them from back to front and
 * sets flags on the component, which the look-and-feel reads back while it draws each table.
 * timerCallback polls displayDataFunction: another sound triggers a rebuild, another index a
 * repaint. The panel creates the component, supplies that function from the connected synth, and
 * saves and restores the display settings.
 */
#include "ui/complexdata/WaterfallComponent.h"

#include "control/ModuleHost.h"
#include "engine/files/FrontendHandler.h"
#include "modules/synths/WavetableSynth.h"
#include "runtime/audio/WavChunkCheck.h"
#include "runtime/math/DisplayValues.h"
#include "scripting/api/core/VarConversions.h"

#include <cmath>

namespace vezu
{

namespace
{
juce::Colour colourOf (WaterfallComponent& wc, int id)
{
    // With false, parent components are not searched: the colour comes from the component itself
    // or else from its look-and-feel.
    return wc.findColour (id, false);
}

// Clamps before narrowing, so a gain above 1 saturates instead of wrapping: 200 * 1.5 gives 300
// and is stored as 255.
juce::uint8 alphaByte (double a)
{
    return static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (std::round (a))));
}
} // namespace

//==============================================================================
float WaterfallComponent::AlphaData::getNeighbourAlpha (int t, int a, int n) const
{
    // This test comes first, so with the glow off even the current table gets 0; drawWavetablePath
    // gives that table full strength by itself.
    if (neighbourGlow == 0.0f)
        return 0.0f;

    // The current table gets the full 1, not scaled by neighbourGlow.
    if (t == a)
        return 1.0f;

    // Distance is a share of the whole stack, so the same glow settings reach across more tables
    // when there are more of them. A count of 0 is treated as the greatest distance.
    const float distance = n != 0 ? static_cast<float> (std::abs (t - a)) / static_cast<float> (n) : 1.0f;
    const float v = 1.0f - distance;
    const float range = smoothHigh - smoothLow;

    // Equal bounds would divide by zero: the range is then a step at its bound.
    float x = range > 0.0f ? (v - smoothLow) / range : (v >= smoothLow ? 1.0f : 0.0f);
    x = juce::jlimit (0.0f, 1.0f, x);
    // Smoothstep easing, flat at both bounds. Table 8 with table 0 current out of 32 has v = 0.75;
    // with bounds 0.5 and 1, x is 0.5 and s is 0.5, so a neighbourGlow of 0.4 returns 0.2.
    const float s = juce::jlimit (0.0f, 1.0f, x * x * (3.0f - 2.0f * x));
    return juce::jlimit (0.0f, 1.0f, neighbourGlow * s);
}

// A partial update: keys that are absent keep their current value, and a value that is not an
// object changes nothing. A caller that wants defaults for absent keys must start from a fresh
// AlphaData.
void WaterfallComponent::AlphaData::fromVar (const juce::var& v)
{
    auto* obj = v.getDynamicObject();

    if (obj == nullptr)
        return;

    auto readFloat = [obj] (const char* key, float& target)
    {
        // A missing property reads as void, which converts to 0, so without this check every
        // absent key would zero its setting.
        if (obj->hasProperty (key))
            target = static_cast<float> (obj->getProperty (key));
    };

    auto readColour = [obj] (const char* key, juce::uint32& target)
    {
        if (obj->hasProperty (key))
            target = VarConversions::toColour (obj->getProperty (key));
    };

    if (auto* range = obj->getProperty ("SmoothRange").getArray())
    {
        // Only two different bounds make a range; anything else keeps the current one.
        if (range->size() >= 2)
        {
            const auto a = static_cast<float> ((*range)[0]);
            const auto b = static_cast<float> ((*range)[1]);

            if (a != b)
            {
                // Sorted, so that getNeighbourAlpha can rely on low <= high: [0.9, 0.2] is kept as
                // 0.2 and 0.9.
                smoothLow = juce::jmin (a, b);
                smoothHigh = juce::jmax (a, b);
            }
        }
    }

    readFloat ("NeighbourGlow", neighbourGlow);
    readFloat ("FillGain", fillGain);
    readFloat ("FillGainCenter", fillGainCenter);
    readFloat ("Decay3D", decay3D);
    readFloat ("PeakGain", peakGain);
    readFloat ("ActiveGlowRadius", activeGlowRadius);
    readColour ("ActiveGlowColour", activeGlowColour);
    readColour ("HighlightColour", highlightColour);

    if (obj->hasProperty ("PrerenderBackground"))
        prerenderBackground = static_cast<bool> (obj->getProperty ("PrerenderBackground"));

    if (obj->hasProperty ("NumHighlights"))
        numHighlights = static_cast<int> (obj->getProperty ("NumHighlights"));
}

// Writes the same keys that fromVar reads, so a key renamed in one has to be renamed in the other.
// The panel also compares this output with that of a default AlphaData to decide whether to save
// it.
juce::var WaterfallComponent::AlphaData::toVar() const
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("NeighbourGlow", neighbourGlow);
    // Widened to 64 bits because an ARGB value with a high alpha does not fit a signed 32-bit int:
    // 0xffffffff would turn into -1.
    obj->setProperty ("ActiveGlowColour", static_cast<juce::int64> (activeGlowColour));
    obj->setProperty ("ActiveGlowRadius", activeGlowRadius);
    obj->setProperty ("Decay3D", decay3D);
    obj->setProperty ("FillGain", fillGain);
    obj->setProperty ("FillGainCenter", fillGainCenter);
    obj->setProperty ("PeakGain", peakGain);
    obj->setProperty ("PrerenderBackground", prerenderBackground);
    obj->setProperty ("NumHighlights", numHighlights);
    obj->setProperty ("HighlightColour", static_cast<juce::int64> (highlightColour));
    obj->setProperty ("SmoothRange", juce::Array<juce::var> ({ smoothLow, smoothHigh }));
    return juce::var (obj);
}

//==============================================================================
WaterfallComponent::LookAndFeelMethods::LookAndFeelMethods()
{
    // Fills slot 0, so rebuildPaths finds a shadow there and replaces just its colour and radius;
    // offset and spread stay as set here.
    glow.setShadow (0, { juce::Colours::white, 10, {}, 0 });
}

//==============================================================================
void WaterfallComponent::LookAndFeelMethods::drawWavetableBackground (juce::Graphics& g, WaterfallComponent& wc,
                                                                      bool isEmpty)
{
    g.fillAll (colourOf (wc, bgColour));
    g.setColour (colourOf (wc, textColour));

    if (isEmpty)
    {
        g.setFont (juce::Font (14.0f));
        g.drawText ("No preview available", wc.getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // Index 0 is the front table and the last index the rear one. The fallback is a named local
    // because f and b are references and need it alive until the frame is drawn.
    const auto& lines = wc.getReferenceLines();
    const ReferenceLines none;
    const auto& f = lines.isEmpty() ? none : lines.getReference (0);
    const auto& b = lines.isEmpty() ? none : lines.getReference (lines.size() - 1);

    // The first eight lines outline the front and the rear table; the last six join their left and
    // right ends in depth at top, centre and bottom. With a single table both outlines coincide
    // and the joining lines have no length.
    const juce::Line<float> frame[] = {
        { f.top.getStart(), f.bottom.getStart() },
        { f.top.getEnd(), f.bottom.getEnd() },
        { b.top.getStart(), b.bottom.getStart() },
        { b.top.getEnd(), b.bottom.getEnd() },
        f.top,
        f.bottom,
        b.top,
        b.bottom,
        { f.top.getStart(), b.top.getStart() },
        { f.centre.getStart(), b.centre.getStart() },
        { f.bottom.getStart(), b.bottom.getStart() },
        { f.top.getEnd(), b.top.getEnd() },
        { f.centre.getEnd(), b.centre.getEnd() },
        { f.bottom.getEnd(), b.bottom.getEnd() },
    };

    g.setColour (colourOf (wc, frameColour));

    for (const auto& l : frame)
        g.drawLine (l);
}

void WaterfallComponent::LookAndFeelMethods::drawWavetablePath (juce::Graphics& g, WaterfallComponent& wc,
                                                                const juce::Path& p, int tableIndex, bool isStereo,
                                                                int currentTableIndex, int numTables)
{
    const auto& ad = wc.alphaData;
    // While the background snapshot is taken no table counts as current and none glows, because
    // the image is kept while the current index moves on.
    const bool active = tableIndex == currentTableIndex && !wc.isRendering();
    const float glowAlpha = wc.isRendering() ? 0.0f : ad.getNeighbourAlpha (tableIndex, currentTableIndex, numTables);
    const float e = active ? 1.0f : glowAlpha;
    const auto bounds = p.getBounds();

    // A stereo outline holds the left channel in its first half and the right channel in its
    // second, hence the two letters and the divider in the middle.
    if (active && isStereo)
    {
        g.setColour (colourOf (wc, textColour));
        g.setFont (juce::Font (14.0f));
        g.drawText ("L    R", bounds, juce::Justification::centredTop, true);

        if (bounds.getHeight() > 0.0f)
        {
            // Rounded down to a whole pixel so that the one pixel wide divider is not smeared over
            // two columns.
            g.setColour (colourOf (wc, frameColour));
            g.fillRect (juce::Rectangle<float> (std::floor (bounds.getX() + bounds.getWidth() * 0.5f), bounds.getY(),
                                                1.0f, bounds.getHeight()));
        }
    }

    const auto c1 = colourOf (wc, activeLineColour);
    auto c2 = colourOf (wc, lineColour);
    const float w = active ? wc.lineThickness.x : wc.lineThickness.y;

    if (wc.isHighlighted() && !active)
        c2 = juce::Colour (ad.highlightColour);

    // Neighbours in the glow pass have already been drawn in their own colour. Fading from
    // transparent adds just the glow on top instead of painting the line colour a second time.
    if (wc.isGlowPass())
        c2 = juce::Colours::transparentBlack;

    // The proportion counts towards c2: e = 1 gives the active colour, e = 0 the line colour, and
    // e = 0.2 takes 80 percent of the line colour.
    auto v = c1.interpolatedWith (c2, 1.0f - e);

    if (!active)
    {
        const float r =
            numTables != 0 ? juce::jlimit (0.0f, 1.0f, static_cast<float> (tableIndex) / static_cast<float> (numTables))
                           : 0.0f;
        // Tables fade with their index, that is towards the back. Table 16 of 32 with a decay3D of
        // 0.5 keeps 1 - 0.5 * 0.5 = 0.75 of its alpha, so 200 becomes 150.
        v = v.withAlpha (alphaByte ((1.0f - r * ad.decay3D) * v.getAlpha()));
    }

    // The gradients run across the table, from its top line towards its bottom line.
    juce::Point<float> centre, end;

    // An index without reference lines leaves both gradient points at the origin.
    if (juce::isPositiveAndBelow (tableIndex, wc.getReferenceLines().size()))
    {
        const auto& rl = wc.getReferenceLines().getReference (tableIndex);
        // The angle is measured clockwise from straight up, so a level top line gives half pi. The
        // end point then lies at a right angle to the top line, at the length of the left edge: a
        // top line from (5, 5) to (205, 5) with a height of 100 gives the centre (105, 5) and the
        // end (105, 105).
        const float theta = std::atan2 (rl.top.getEndX() - rl.top.getStartX(), rl.top.getStartY() - rl.top.getEndY());
        const float d = rl.top.getStart().getDistanceFrom (rl.bottom.getStart());
        const float halfPi = juce::MathConstants<float>::halfPi;
        centre = rl.top.getPointAlongLineProportionally (0.5f);
        end = { centre.x - d * std::sin (theta - halfPi), centre.y + d * std::cos (theta - halfPi) };
    }

    if (ad.peakGain != 1.0f && !wc.isGlowPass())
    {
        // Brightness is multiplied at the top line, unchanged half way and divided at the far end.
        // A brightness of 0.1 with a peakGain of 7 runs from 0.7 over 0.1 to about 0.014; the
        // current table keeps its plain colour at the far end so that it does not darken.
        const float b = v.getBrightness();
        const auto peak = v.withBrightness (juce::jmin (b * ad.peakGain, 1.0f));
        const auto far = active ? v : v.withBrightness (juce::jmin (b / ad.peakGain, 1.0f));
        juce::ColourGradient grad (peak, centre, far, end, false);
        grad.addColour (0.5, v);
        g.setGradientFill (grad);
    }
    else
    {
        g.setColour (v);
    }

    std::optional<juce::ColourGradient> fillGradient;

    if (ad.fillGain != ad.fillGainCenter)
    {
        // The outer gain applies at both ends and the centre gain half way between. Both scale the
        // line's own alpha, and alphaByte caps the result.
        const auto outer = v.withAlpha (alphaByte (v.getAlpha() * ad.fillGain));
        fillGradient.emplace (outer, centre, outer, end, false);
        fillGradient->addColour (0.5, v.withAlpha (alphaByte (v.getAlpha() * ad.fillGainCenter)));
    }

    const juce::PathStrokeType stroke (w, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.strokePath (p, stroke);

    // A glow colour with zero alpha switches the blur off altogether, which saves its cost on each
    // paint.
    if (juce::Colour (ad.activeGlowColour).getAlpha() != 0 && active)
    {
        // The painter blurs the outline afresh on every paint, so there is no stroke to compare
        // and no cached blur to mark as changed.
        juce::Path outline;
        stroke.createStrokedPath (outline, p);
        glow.render (g, outline);
    }

    // The glow pass in paint can reach the current table itself, and filling it there as well
    // would lay the translucent fill down twice.
    if (ad.fillGain > 0.001f && active && !wc.isGlowPass())
    {
        // Closed on a copy, as the outline itself must stay open. It starts and ends on the centre
        // line, so closing it adds the straight base that the fill rests on.
        auto filled = p;

        if (!filled.isEmpty())
            filled.closeSubPath();

        if (fillGradient.has_value())
            g.setGradientFill (*fillGradient);
        else
            g.setColour (v.withAlpha (alphaByte (juce::jlimit (0.0f, 1.0f, ad.fillGain) * 255.0f)));

        g.fillPath (filled);
    }
}

//==============================================================================
WaterfallComponent::WaterfallComponent (Processor* p, WavetableSound::Ptr s)
    : SimpleTimer (p != nullptr ? p->getModuleHost()->getGlobalUIUpdater() : nullptr),
      ControlledObject (p != nullptr ? p->getMainController() : nullptr), synth (p), sound (std::move (s))
{
    // Applies until fromDynamicObject replaces alphaData as a whole.
    alphaData.peakGain = 7.0f;
    // isInterestedInFileDrag looks up the dragged file's extension among these formats.
    vezu::registerBasicAudioFormats (formatManager);
    setLookAndFeel (&defaultLookAndFeel);
    setOpaque (true);

    setColour (bgColour, juce::Colour (0xff222222));
    setColour (activeLineColour, juce::Colours::white);
    // The cast selects the overload that takes a byte from 0 to 255; a plain int would be
    // ambiguous between that one and the float overload.
    setColour (lineColour, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x14)));
    setColour (frameColour, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x0d)));
    setColour (textColour, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
}

WaterfallComponent::~WaterfallComponent()
{
    detachFromUpdater();
    // defaultLookAndFeel is a member and goes before the Component base does, so the base must not
    // be left pointing to it.
    setLookAndFeel (nullptr);
}

bool WaterfallComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (!isEnabled() || files.isEmpty())
        return false;

    // Paths from other systems may use backslashes.
    const auto name = files[0].fromLastOccurrenceOf ("\\", false, false);
    // The dot is checked first because fromLastOccurrenceOf returns the whole string when nothing
    // matches. The extension keeps its dot, as in ".wav", and a dot in a folder name before a
    // backslash no longer counts.
    const auto extension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
    return extension.isNotEmpty() && formatManager.findFormatForFileExtension (extension) != nullptr;
}

void WaterfallComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Gives null both for a synth that has gone and for one that cannot load a sample; the drop is
    // then ignored.
    auto* audioSynth = dynamic_cast<AudioSampleProcessor*> (synth.get());

    if (!isEnabled() || files.isEmpty() || audioSynth == nullptr)
        return;

    auto* host = getModuleHost();
    const PoolReferenceResolver* resolver = host != nullptr ? host->getFrontendHandler() : nullptr;
    const PoolEntryReference ref (resolver, juce::File (files[0]).getFullPathName(), FileHandlerBase::AudioFiles);
    // Nothing is rebuilt here. If the load leads to another sound, timerCallback notices it and
    // rebuilds the outlines.
    audioSynth->setLoadedFile (ref.getReferenceString());
}

void WaterfallComponent::setDisplacement (juce::Point<float> d)
{
    if (d != displacement)
    {
        displacement = d;
        repaint();
    }
}

void WaterfallComponent::timerCallback()
{
    // Without a source there is nothing to follow (the panel always sets one).
    if (!displayDataFunction)
        return;

    const auto data = displayDataFunction();
    // Maps a position from 0 to 1 onto the existing outlines: with 32 of them, 0.25 gives 7.75 and
    // so index 8. Without outlines the result is -1 or 0, and paint accepts neither.
    const int index = juce::roundToInt (static_cast<float> (paths.size() - 1) * data.tablePosition);

    // Compares identity: a sound object that is changed in place does not cause a rebuild.
    if (data.sound.get() != sound.get())
    {
        sound = data.sound;
        rebuildPaths();
    }

    if (index != currentTableIndex)
    {
        currentTableIndex = index;
        repaint();
    }
}

// Picks the source table for display slot i, or two neighbouring ones and the share of the second.
// When there is nothing to choose from, the default choice is returned.
WaterfallComponent::SourceChoice WaterfallComponent::chooseSourceTables (int i, int numDisplay, int numTables,
                                                                         bool reversed)
{
    SourceChoice c;

    if (numTables <= 0 || numDisplay <= 0)
        return c;

    // Equal counts need no resampling: slot i shows table i, or counted from the end when
    // reversed, so slot 0 of 32 shows table 31.
    if (numTables == numDisplay)
    {
        c.k0 = c.k1 = reversed ? numTables - 1 - i : i;
        return c;
    }

    // Slot 5 of 32 over 10 tables gives p = 1.5625, so tables 1 and 2 are mixed with 0.5625 of the
    // second. With 64 tables p is the whole number 2i, and every other table is shown unmixed.
    const double p = static_cast<double> (i) / numDisplay * numTables;
    c.k0 = juce::jlimit (0, numTables - 1, static_cast<int> (p));
    const double f = p - std::floor (p);
    c.k1 = juce::jmin (c.k0 + 1, numTables - 1);
    // A fraction up to 0.001 counts as whole, which saves a second table copy. Past the last table
    // there is no partner: slot 31 of 32 over 10 tables gives 9.6875, and both indexes end up at
    // 9.
    c.blended = c.k0 != c.k1 && f > 0.001;
    c.blend = c.blended ? static_cast<float> (f) : 0.0f;

    if (!c.blended)
        c.k1 = c.k0;

    return c;
}

// Works in three steps: plot each table in the same flat rectangle, shift and slant the copies
// into a stack, then squeeze the stack back into the component. Everything is built in local
// arrays and swapped in at the end, so outlines and reference lines change together.
void WaterfallComponent::rebuildPaths()
{
    juce::Array<juce::Path> newPaths;
    juce::Array<ReferenceLines> newLines;

    const float m = margin;
    // A component smaller than its margins gives 0, not a negative size. The plotting loop then
    // does not run, so nothing is divided by W.
    const float W = juce::jmax (static_cast<float> (getWidth()) - 2.0f * m, 0.0f);
    const float H = juce::jmax (static_cast<float> (getHeight()) - 2.0f * m, 0.0f);
    const ReferenceLines area{ { m, m, m + W, m },
                               { m, m + H * 0.5f, m + W, m + H * 0.5f },
                               { m, m + H, m + W, m + H } };

    if (auto* s = sound.get(); s != nullptr && s->isPlayable())
    {
        const int T = s->amount;
        const int L = s->tableSize;
        // Both the flag and a second channel are required, because the copy below reads channel 1
        // for stereo.
        stereo = s->stereo && s->wavetables.getNumChannels() > 1;
        const int numChannels = stereo ? 2 : 1;
        // Stereo puts both channels one after the other into one buffer. Tables of 2048 samples
        // give S = 4096, drawn over the same width.
        const int S = numChannels * L;

        float G = 0.0f;

        // A sound that peaks at 0 everywhere skips the loop below, and the empty result shows the
        // "No preview available" text.
        for (auto peak : s->tablePeaks)
            G = juce::jmax (G, peak);

        auto gainOf = [s] (int k)
        { return juce::isPositiveAndBelow (k, (int) s->tablePeaks.size()) ? s->tablePeaks[(size_t) k] : 0.0f; };

        std::vector<float> a ((size_t) S), b ((size_t) S);
        // The lower bound keeps x moving; a step of 0 would never leave the plotting loop.
        const float step = juce::jmax (0.01f, downsamplingFactor);

        for (int i = 0; G > 0.0f && i < numDisplayTables; ++i)
        {
            const auto choice = chooseSourceTables (i, numDisplayTables, T, s->reversed != 0.0f);
            const float f = choice.blend;

            for (int c = 0; c < numChannels; ++c)
            {
                std::copy_n (s->getTable (c, choice.k0), L, a.data() + c * L);

                if (choice.blended)
                    std::copy_n (s->getTable (c, choice.k1), L, b.data() + c * L);
            }

            // Used just to detect silence; the plotted samples are not scaled by it. With a blend
            // of 0.25 between a silent table and one that peaks at 0.8 it is 0.2, so the mix is
            // drawn.
            const float gain =
                choice.blended ? f * gainOf (choice.k1) + (1.0f - f) * gainOf (choice.k0) : gainOf (choice.k0);

            // Skipped slots get no outline at all, so there can be fewer outlines than display
            // tables.
            if (gain == 0.0f)
                continue;

            juce::Path p;
            // The first two moves draw nothing but stretch the path's bounds over the full height,
            // which the stereo label and divider depend on even for a quiet table. The third
            // starts the curve on the centre line.
            p.startNewSubPath (m, m);
            p.startNewSubPath (m, m + H);
            p.startNewSubPath (m, m + H * 0.5f);

            for (float x = 0.0f; x < W; x += step)
            {
                // Converts pixels to a fractional sample position: x = 50 of 200 pixels with S =
                // 4096 gives 1024. The two indexes are capped so that neither rounding nor the
                // last sample reads past the buffer.
                const float q = x / W * static_cast<float> (S);
                const int j0 = juce::jmin (static_cast<int> (q), S - 1);
                const int j1 = juce::jmin (j0 + 1, S - 1);
                const float alpha = q - static_cast<float> (j0);
                float value = (1.0f - alpha) * a[(size_t) j0] + alpha * a[(size_t) j1];

                if (choice.blended)
                    value = f * ((1.0f - alpha) * b[(size_t) j0] + alpha * b[(size_t) j1]) + (1.0f - f) * value;

                // Beyond full scale a table is drawn beyond the area. Only non-finite and absurd
                // values are limited: the path filling crashes on coordinates far outside it.
                p.lineTo (m + x, m + (1.0f - DisplayValues::clamp (value, -1000.0f, 1000.0f)) * H * 0.5f);
            }

            // Ends at the right edge on the centre line whatever the step, which gives the fill
            // its level base.
            p.lineTo (m + W, m + H * 0.5f);
            // Both arrays grow together, as drawing looks up an outline's reference lines by the
            // same index.
            newPaths.add (p);
            newLines.add (area);
        }
    }

    const int N = newPaths.size();

    if (N > 0)
    {
        // Widens the spacing when slots were skipped, so the stack keeps roughly its depth: 8
        // outlines for 32 slots give 4, and outline n sits where slot 4n would.
        const float K = static_cast<float> (numDisplayTables) / static_cast<float> (N);
        juce::Rectangle<float> u;
        bool hasUnion = false;

        // Puts the reference lines through the same transforms as the outlines; otherwise the
        // frame and the gradients would drift away from the curves.
        auto moveLines = [] (ReferenceLines& rl, const juce::AffineTransform& t)
        {
            for (auto* l : { &rl.top, &rl.centre, &rl.bottom })
            {
                auto s = l->getStart(), e = l->getEnd();
                s.applyTransform (t);
                e.applyTransform (t);
                *l = { s, e };
            }
        };

        for (int n = 0; n < N; ++n)
        {
            const float offset = static_cast<float> (n) * K;
            // Moves each outline by its depth and slants it by adding isometricFactor * x to y.
            // With a displacement of (0.5, -1), an offset of 4 moves it 2 to the right and 4 up.
            const juce::AffineTransform t (1.0f, 0.0f, offset * displacement.x, isometricFactor, 1.0f,
                                           offset * displacement.y);
            newPaths.getReference (n).applyTransform (t);
            auto& rl = newLines.getReference (n);
            moveLines (rl, t);

            const juce::Rectangle<float> r (rl.top.getStart(), rl.bottom.getEnd());

            // Flat rectangles stay out of the union: the fit below cannot be solved for an area
            // without width or height.
            if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
            {
                u = hasUnion ? u.getUnion (r) : r;
                hasUnion = true;
            }
        }

        if (hasUnion)
        {
            // Maps three corners of the stack onto the area inside the margins, so width and
            // height scale independently. Without slant, 32 outlines of 200 x 100 displaced by
            // (0.5, -1) span 215.5 x 131 and are squeezed back to 200 x 100.
            const auto fit = juce::AffineTransform::fromTargetPoints (u.getTopLeft(), { m, m }, u.getTopRight(),
                                                                      { m + W, m }, u.getBottomLeft(), { m, m + H });

            for (int n = 0; n < N; ++n)
            {
                newPaths.getReference (n).applyTransform (fit);
                moveLines (newLines.getReference (n), fit);
            }
        }
    }

    // Has to happen before the snapshot below, whose paint reads these members.
    paths.swapWith (newPaths);
    referenceLines.swapWith (newLines);

    if (alphaData.prerenderBackground && getWidth() > 0 && getHeight() > 0)
    {
        // Makes paint draw the stack afresh instead of the old image, and leaves out the current
        // table and the glow.
        const juce::ScopedValueSetter<bool> svs (rendering, true);
        backgroundImage = createComponentSnapshot (getLocalBounds(), true, 2.0f);
    }

    if (auto* m2 = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        auto shadow = m2->glow.shadows.empty() ? melatonin::ShadowParameters() : m2->glow.shadows.front();
        shadow.colour = juce::Colour (alphaData.activeGlowColour);
        shadow.radius = static_cast<int> (alphaData.activeGlowRadius);
        m2->glow.setShadow (0, shadow);
    }

    repaint();
}

WaterfallComponent::LookAndFeelMethods& WaterfallComponent::getDrawingMethods()
{
    // A look-and-feel set from outside need not implement these methods; the built-in one then
    // does the drawing.
    if (auto* m = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        return *m;

    return defaultLookAndFeel;
}

void WaterfallComponent::drawTable (juce::Graphics& g, LookAndFeelMethods& m, int t)
{
    const auto p = juce::isPositiveAndBelow (t, paths.size()) ? paths.getReference (t) : juce::Path();
    m.drawWavetablePath (g, *this, p, t, stereo, currentTableIndex, paths.size());
}

void WaterfallComponent::paint (juce::Graphics& g)
{
    auto& m = getDrawingMethods();
    const int N = paths.size();
    const int D = numDisplayTables;

    // The image replaces just the stack; the current table and its glow are still painted over it
    // below. They use the drawnOrder that the snapshot's own paint filled.
    if (alphaData.prerenderBackground && !rendering && backgroundImage.isValid())
    {
        g.drawImage (backgroundImage, getLocalBounds().toFloat());
    }
    else
    {
        m.drawWavetableBackground (g, *this, N == 0);

        if (N > 0 && D > 0)
        {
            drawnOrder.clearQuick();
            // Spreads D draws over N outlines. With N = 16 and D = 32 the step is 0.5, so an index
            // can occur more than once.
            const double step = D > 1 ? static_cast<double> (N) / D : 0.0;
            juce::Array<int> order;

            for (int n = 0; n < D; ++n)
                order.add (static_cast<int> (std::nearbyint (n * step)));

            // The highest index lies furthest back and must be painted first, so that nearer
            // tables cover it.
            std::reverse (order.begin(), order.end());

            // More highlights than tables leave no period: nothing is highlighted then.
            const int period = alphaData.numHighlights > 0 ? D / alphaData.numHighlights : 0;
            const bool canHighlight = period > 0 && juce::Colour (alphaData.highlightColour).getAlpha() != 0;
            int c = 0;

            for (auto e : order)
            {
                // Rounding can reach N: with a step of 0.5, entry 31 gives 15.5, which rounds to
                // 16.
                if (e >= N)
                    continue;

                drawnOrder.add (e);
                // Counted from the front: with D = 32 and 4 highlights the period is 8, so if no
                // entry is skipped, c = 7, 15, 23 and 31 are highlighted, the last being the front
                // table.
                const juce::ScopedValueSetter<bool> svs (highlight, canHighlight && (D - c - 1) % period == 0);
                drawTable (g, m, e);
                ++c;
            }
        }
    }

    if (rendering || currentTableIndex == -1 || currentTableIndex >= N)
        return;

    if (alphaData.neighbourGlow == 0.0f)
    {
        drawTable (g, m, currentTableIndex);
        return;
    }

    int P = -1;

    // drawnOrder descends, so the first smaller index is the nearest table in front of the current
    // one. For 31 down to 0 with table 10 current, P is 22, the position of table 9.
    for (int i = 0; i < drawnOrder.size(); ++i)
    {
        if (drawnOrder[i] < currentTableIndex)
        {
            P = i;
            break;
        }
    }

    auto glowRun = [&] (int first, int last, int direction)
    {
        for (int k = first; k <= last; ++k)
        {
            const int pos = P + direction * k;

            if (!juce::isPositiveAndBelow (pos, drawnOrder.size()))
                continue;

            const int t = drawnOrder[pos];

            // The glow weakens with distance, so once one table falls below the threshold those
            // further out need no check.
            if (alphaData.getNeighbourAlpha (t, currentTableIndex, N) < 0.01f)
                break;

            const juce::ScopedValueSetter<bool> svs (glowPass, true);
            drawTable (g, m, t);
        }
    };

    // The order keeps the depth: glow behind, then the current table, then glow in front. In the
    // example above the first run starts at position 21, which is table 10 itself, and goes back
    // from there; the last one starts at table 9.
    glowRun (1, 7, -1);
    drawTable (g, m, currentTableIndex);
    glowRun (0, 7, 1);
}

//==============================================================================
WaterfallComponent::Panel::Panel (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    // itemColour3 starts with zero alpha and becomes the line colour in buildContent, so until it
    // is set, tables other than the current one show just through glow or highlight.
    const std::pair<int, juce::uint32> colours[] = { { ColourHolder::bgColour, 0xff222222 },
                                                     { ColourHolder::textColour, 0x80ffffff },
                                                     { ColourHolder::itemColour1, 0xffffffff },
                                                     { ColourHolder::itemColour2, 0x0dffffff },
                                                     { ColourHolder::itemColour3, 0x00ffffff } };

    for (const auto& [index, argb] : colours)
    {
        getColourHolder().setColour (index, juce::Colour (argb));
        getColourHolder().setDefaultColour (index, juce::Colour (argb));
    }
}

namespace
{
juce::var pointVar (juce::Point<float> p)
{
    return juce::Array<juce::var> ({ p.x, p.y });
}
} // namespace

juce::var WaterfallComponent::Panel::toDynamicObject() const
{
    auto obj = PanelWithProcessorConnection::toDynamicObject();

    // Compared as JSON: arrays and objects are equal by content, not identity.
    auto store = [&] (int index, const juce::var& value)
    {
        const auto defaultValue = getDefaultProperty (index);

        if (juce::JSON::toString (value, true) != juce::JSON::toString (defaultValue, true))
            storePropertyUnlessDefault (obj, index, value);
    };

    // Without a display every value is its default, and defaults are not written.
    const auto* wc = getWaterfall();

    if (wc == nullptr)
        return obj;

    store (Displacement, pointVar (wc->displacement));
    store (LineThickness, pointVar (wc->lineThickness));
    store (NumDisplayTables, wc->numDisplayTables);
    store (IsometricFactor, wc->isometricFactor);
    // Saved as one object: a single changed field writes all of them.
    store (AlphaDataId, wc->alphaData.toVar());
    store (DownsamplingFactor, wc->downsamplingFactor);
    store (GainGamma, wc->gainGamma);
    store (Margin, wc->margin);
    return obj;
}

void WaterfallComponent::Panel::fromDynamicObject (const juce::var& object)
{
    PanelWithProcessorConnection::fromDynamicObject (object);

    auto* wc = getWaterfall();

    if (wc == nullptr)
        return;

    // This is the plotting step in pixels, so larger means coarser: 2 over a width of 200 plots
    // 100 points.
    wc->downsamplingFactor =
        juce::jlimit (0.25f, 8.0f, static_cast<float> (getPropertyWithDefault (object, DownsamplingFactor)));
    wc->numDisplayTables = static_cast<int> (getPropertyWithDefault (object, NumDisplayTables));
    wc->lineThickness = VarConversions::toPointFloat (getPropertyWithDefault (object, LineThickness));
    wc->isometricFactor = static_cast<float> (getPropertyWithDefault (object, IsometricFactor));
    wc->gainGamma = static_cast<float> (getPropertyWithDefault (object, GainGamma));
    wc->margin = static_cast<float> (getPropertyWithDefault (object, Margin));
    wc->setDisplacement (VarConversions::toPointFloat (getPropertyWithDefault (object, Displacement)));

    // Starts from defaults rather than the current settings, so keys missing from the object do
    // not keep values from an earlier state.
    AlphaData ad;
    ad.fromVar (getPropertyWithDefault (object, AlphaDataId));
    wc->alphaData = ad;
    wc->repaint();
}

// Used for both saving and loading. Values equal to their default are not written, so changing a
// default also changes how layouts saved without that value look.
juce::var WaterfallComponent::Panel::getDefaultProperty (int index) const
{
    switch (index)
    {
    case Displacement:
        return pointVar ({ 0.5f, -1.0f });
    case LineThickness:
        return pointVar ({ 2.0f, 1.0f });
    case IsometricFactor:
        return 0.0;
    case AlphaDataId:
        return AlphaData().toVar();
    case NumDisplayTables:
        return 32;
    case DownsamplingFactor:
        return 2.0;
    case GainGamma:
        return 1.0;
    case Margin:
        return 5.0;
    default:
        return index < Displacement ? PanelWithProcessorConnection::getDefaultProperty (index) : juce::var();
    }
}

juce::Identifier WaterfallComponent::Panel::getDefaultablePropertyId (int index) const
{
    // Indexed by distance from Displacement, so the names must stay in the order of the
    // enumerators.
    static const char* const names[] = { "Displacement",     "LineThickness",      "IsometricFactor", "AlphaData",
                                         "NumDisplayTables", "DownsamplingFactor", "GainGamma",       "Margin" };

    if (index >= Displacement && index < numSpecialPanelIds)
        return names[index - Displacement];

    return index < Displacement ? PanelWithProcessorConnection::getDefaultablePropertyId (index) : juce::Identifier();
}

void WaterfallComponent::Panel::listSelectableModules (juce::StringArray& ids)
{
    fillModuleListWithType<WavetableSynth> (ids);
}

void WaterfallComponent::Panel::listSelectableIndexes (juce::StringArray& names)
{
    if (auto* synth = dynamic_cast<WavetableSynth*> (getConnectedProcessor()))
        for (int i = 0; i < synth->getNumSounds(); ++i)
            if (auto* s = dynamic_cast<WavetableSound*> (synth->getSound (i).get()))
                names.add (juce::MidiMessage::getMidiNoteName (s->rootNote, true, true, 1));
}

juce::Component* WaterfallComponent::Panel::buildContent (int index)
{
    auto* synth = dynamic_cast<WavetableSynth*> (getConnectedProcessor());

    if (synth == nullptr)
        return nullptr;

    // A negative index, meaning no selection, falls back to the first sound.
    const int soundIndex = juce::jmax (index, 0);

    // Looks the sound up anew on each call instead of holding on to it, so the display follows
    // when the synth puts another sound into this slot.
    auto soundAt = [soundIndex] (WavetableSynth& s) -> WavetableSound::Ptr
    {
        if (soundIndex < s.getNumSounds())
            return dynamic_cast<WavetableSound*> (s.getSound (soundIndex).get());

        return nullptr;
    };

    auto wc = std::make_unique<WaterfallComponent> (synth, soundAt (*synth));
    // An opaque component must cover its whole area; with a translucent background the parent has
    // to be painted behind it.
    wc->setOpaque (getColourHolder().getColour (ColourHolder::bgColour).isOpaque());

    const std::pair<int, int> colours[] = { { bgColour, ColourHolder::bgColour },
                                            { activeLineColour, ColourHolder::itemColour1 },
                                            { frameColour, ColourHolder::itemColour2 },
                                            { lineColour, ColourHolder::itemColour3 },
                                            { textColour, ColourHolder::textColour } };

    for (const auto& [id, holderId] : colours)
        wc->setColour (id, getColourHolder().getColour (holderId));

    // Held weakly because the component may outlive the synth; the function then returns empty
    // display data.
    juce::WeakReference<Processor> weakSynth (synth);

    wc->displayDataFunction = [weakSynth, soundAt]() -> DisplayData
    {
        auto* s = dynamic_cast<WavetableSynth*> (weakSynth.get());

        if (s == nullptr)
            return {};

        const float v = s->getDisplayTableIndex();
        const float r = s->getReversedAmount();
        // Blends between the position and its mirror image: v = 0.25 stays 0.25 for r = 0 and
        // becomes 0.75 for r = 1, while r = 0.5 gives 0.5 for any v.
        return { (1.0f - r) * v + (1.0f - v) * r, soundAt (*s) };
    };

    // The caller takes ownership of the component.
    return wc.release();
}

} // namespace vezu
