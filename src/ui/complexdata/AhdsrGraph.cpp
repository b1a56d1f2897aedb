/*
 * Turns envelope values into one outline and four closed segment paths, and draws them with a
 * highlight and a ball. Shape events reach refresh(), which copies the values and rebuilds the
 * paths on a change; position events only store ballPosition and repaint. The segment paths share
 * their curves with the outline, so the highlight fits it exactly. Painting goes through the
 * LookAndFeelMethods of the current look-and-feel, and nothing is drawn without one.
 */
#include "ui/complexdata/AhdsrGraph.h"

#include "radedodade/nodes/envelope/EnvelopeNodes.h"

#include <cmath>

namespace vezu
{

namespace
{
using Display = radedodade::envelope::pimpl::ahdsr_base;
// refresh() ignores buffers of any other length, so a differing constant would leave the graph
// without updates.
static_assert (AhdsrGraph::numValues == Display::numDisplayValues);
} // namespace

AhdsrGraph::DefaultLookAndFeel::DefaultLookAndFeel()
{
    // The colours a host leaves unset (a module panel sets all four).
    setColour (0, juce::Colours::transparentBlack);
    setColour (1, juce::Colour (0x1affffff));
    setColour (2, juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 76));
    setColour (3, juce::Colour (0x0dffffff));
}

void AhdsrGraph::LookAndFeelMethods::drawAhdsrBackground (juce::Graphics& g, AhdsrGraph& graph)
{
    g.setColour (graph.getColourForAnalyserBase (RingBufferComponentBase::bgColour));
    g.fillRect (graph.getLocalBounds());
}

void AhdsrGraph::LookAndFeelMethods::drawAhdsrPath (juce::Graphics& g, AhdsrGraph& graph, const juce::Path& p,
                                                    bool isActive)
{
    // The active segment is a faint white overlay (26 of 255, about 10 %) on the outline drawn
    // before it, so background and border are left alone.
    if (isActive)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
        g.fillPath (p);
        return;
    }

    if (graph.isFlatLook())
    {
        g.setColour (graph.findColour (0));
        g.fillRect (g.getClipBounds());
        g.setColour (graph.findColour (1));
        g.fillPath (p);
        g.setColour (graph.findColour (2));
        g.strokePath (p, juce::PathStrokeType (1.0f));
        g.setColour (graph.findColour (3));
    }
    else
    {
        GlobalVezuLookAndFeel::fillDataPath (g, p);
        g.setColour (graph.findColour (2));
        g.strokePath (p, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 26));
    }

    // The border uses the colour set last in the branch above.
    g.drawRect (graph.getLocalBounds().toFloat(), 1.0f);
}

void AhdsrGraph::LookAndFeelMethods::drawAhdsrBall (juce::Graphics& g, AhdsrGraph& graph, juce::Point<float> p)
{
    // Opaque, although the outline shares this colour with a low alpha.
    g.setColour (graph.findColour (2).withAlpha ((juce::uint8) 255));
    g.fillRoundedRectangle (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p), 2.0f);
}

//==============================================================================
AhdsrGraph::AhdsrGraph()
{
    setSpecialLookAndFeel (new DefaultLookAndFeel(), true);
    // The painted image is cached, so a change of state shows only after a repaint().
    setBufferedToImage (true);
    // Set on the component itself, this wins over colour 2 of whichever look-and-feel is in use.
    setColour (2, juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 76));
}

AhdsrGraph::~AhdsrGraph() = default;

void AhdsrGraph::enableFlatLook()
{
    flatLook = true;
    repaint();
}

void AhdsrGraph::refresh()
{
    if (rb == nullptr)
        return;

    const auto& b = rb->getReadBuffer();

    if (b.getNumChannels() < 1 || b.getNumSamples() != numValues)
        return;

    const float* v = b.getReadPointer (0);
    float* const targets[] = { &attack, &attackLevel, &hold, &decay, &sustain, &release, &attackCurve };
    bool changed = false;

    // The index serves both arrays, so targets must keep the order of the display values, with an
    // entry for each index up to AttackCurve.
    for (int i = 0; i <= Display::AttackCurve; ++i)
    {
        if (*targets[i] != v[i])
        {
            *targets[i] = v[i];
            changed = true;
        }
    }

    if (changed)
        rebuildPaths();

    repaint();
}

void AhdsrGraph::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    if (t == ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged)
    {
        ballPosition = (float) value;
        repaint();
        return;
    }

    RingBufferComponentBase::onComplexDataEvent (t, value);
}

void AhdsrGraph::resized()
{
    rebuildPaths();
}

void AhdsrGraph::rebuildPaths()
{
    // Values that arrive before the first layout are already stored, and resized() builds the
    // paths from them.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    ++numRebuilds;

    // Leaves 3 pixels at each edge. S is the width of a 20000 time: at a component width of 106, W
    // is 100 and S is 20, so attack and hold take up to 20 each for times up to 20000, and the
    // release starts at 80.
    const float W = (float) getWidth() - 6.0f, H = (float) getHeight() - 6.0f, S = 0.2f * W;

    // Negative times and levels above 0 dB would put negative numbers under the fractional
    // powers; NaN becomes the lower end.
    auto clampTime = [] (float t) { return t > 0.0f ? t : 0.0f; };
    auto clampLevel = [] (float l) { return l > -100.0f ? juce::jmin (l, 0.0f) : -100.0f; };

    // 0 lands at the top (y = 3) and -100 on the baseline. The power spreads out the loud end:
    // -3.125 is already a quarter of the way down, as (1/32)^0.4 = 0.25.
    auto levelToY = [&] (float level)
    { return H * std::pow (1.0f - (100.0f + clampLevel (level)) / 100.0f, 0.4f) + 3.0f; };
    // The fifth root keeps short times visible: 625 is 1/32 of 20000 but still gets half of S.
    auto timeToWidth = [&] (float t) { return std::pow (clampTime (t) / 20000.0f, 0.2f) * S; };

    const float curve = std::isfinite (attackCurve) ? attackCurve : 0.0f;
    const float bottom = H + 3.0f;
    const float sustainY = levelToY (sustain);
    // Smaller y is higher, so the peak is never drawn below the sustain level.
    const float peakY = juce::jmin (sustainY, levelToY (attackLevel));

    fullPath.clear();
    attackPath.clear();
    holdPath.clear();
    decayPath.clear();
    releasePath.clear();

    const float attackX = 3.0f + timeToWidth (attack);
    // The curve moves the control point from peak height (0, bulging up) to the baseline (1,
    // sagging); 0.5 puts it midway between the end points, which gives a straight line.
    const juce::Point<float> attackControl ((3.0f + attackX) * 0.5f, peakY + (bottom - peakY) * curve);

    for (auto* p : { &fullPath, &attackPath })
    {
        p->startNewSubPath (3.0f, bottom);
        p->quadraticTo (attackControl, { attackX, peakY });
    }

    attackPath.lineTo (attackX, bottom);
    attackPath.closeSubPath();

    const float holdX = attackX + timeToWidth (hold);
    holdPath.startNewSubPath (attackX, bottom);
    holdPath.lineTo (attackX, peakY);
    holdPath.lineTo (holdX, peakY);
    holdPath.lineTo (holdX, bottom);
    holdPath.closeSubPath();
    fullPath.lineTo (holdX, peakY);

    const float releaseX = 0.8f * W;
    // Decay gets four times the width of the other times but stops where the release begins.
    const float decayEndX = juce::jmin (releaseX, holdX + 4.0f * timeToWidth (decay));
    decayPath.startNewSubPath (holdX, bottom);
    decayPath.lineTo (holdX, peakY);

    // With the control point straight below the peak, the curve falls steeply and then flattens.
    // The level line up to releaseX belongs to decayPath too, so the decay highlight also covers
    // the sustain.
    for (auto* p : { &fullPath, &decayPath })
    {
        p->quadraticTo ({ holdX, sustainY }, { decayEndX, sustainY });
        p->lineTo (releaseX, sustainY);
    }

    decayPath.lineTo (releaseX, bottom);
    decayPath.closeSubPath();

    const float endX = releaseX + timeToWidth (release);
    releasePath.startNewSubPath (releaseX, bottom);
    releasePath.lineTo (releaseX, sustainY);

    // The outline starts and ends on the baseline, so filling it closes it along the bottom
    // without an extra line.
    for (auto* p : { &fullPath, &releasePath })
        p->quadraticTo ({ releaseX, bottom }, { endX, bottom });

    releasePath.closeSubPath();
}

const juce::Path* AhdsrGraph::getActivePath() const noexcept
{
    // Written as a negation so that NaN, like the initial -1, means no active segment.
    if (!(ballPosition >= 0.0f))
        return nullptr;

    switch ((int) ballPosition)
    {
    case 0:
        return &attackPath;
    case 1:
        return &holdPath;
    case 2:
        return &decayPath;
    case 3:
    case 5:
        return &releasePath;
    default:
        return nullptr;
    }
}

std::optional<juce::Point<float>> AhdsrGraph::getBallPoint() const
{
    auto* p = getActivePath();

    if (p == nullptr)
        return std::nullopt;

    // The fraction runs across the segment's own width: at position 1.25, with a hold from x = 23
    // to 43, the ball is at x = 28.
    const auto b = p->getBounds();
    const float fraction = std::fmod (ballPosition, 1.0f);
    const float x = b.getX() + fraction * b.getWidth();
    // The line runs downwards, so the start of the part inside the outline is the point on the
    // curve. It ends one pixel above the baseline; where the outline lies lower than that, nothing
    // is left and no ball is drawn.
    const auto line = fullPath.getClippedLine ({ x, 0.0f, x, (float) getHeight() - 4.0f }, false);

    if (line.getLength() == 0.0f)
        return std::nullopt;

    return line.getStart();
}

void AhdsrGraph::paint (juce::Graphics& g)
{
    auto* methods = getSpecialLookAndFeel<LookAndFeelMethods> (this);

    if (methods == nullptr)
        return;

    methods->drawAhdsrBackground (g, *this);
    methods->drawAhdsrPath (g, *this, fullPath, false);

    if (auto* active = getActivePath())
    {
        methods->drawAhdsrPath (g, *this, *active, true);

        if (auto ball = getBallPoint())
            methods->drawAhdsrBall (g, *this, *ball);
    }
}

} // namespace vezu
