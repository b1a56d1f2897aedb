/*
 * Draws five nodes that combine several parameters into one value. Three of them show the mapping
 * as a dashed curve with the part that belongs to the current value drawn solid on top; the other
 * two show two input lamps, an operator symbol and an output lamp. All of them paint from
 * lastData, a snapshot of the node's data, and the differsForEditor overloads tell whether two
 * snapshots differ in a way that shows. For the curves, resized sets the area, rebuildPaths turns
 * the snapshot into paths fitted to it, and paint only strokes these paths.
 */
#include "ui/radedodade/displays/CombinedParameterEditors.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/PixelAlignedDrawer.h"
#include "ui/radedodade/NodeComponent.h"

#include <cmath>

namespace radedodade::control
{

// Compares exactly, without a tolerance, so even the smallest change counts. A field that starts
// to influence the drawing must be added to the overload of its type, or a change to it goes
// unnoticed here.
bool differsForEditor (const multilogic::intensity& a, const multilogic::intensity& b) noexcept
{
    return a.intensityValue.get() != b.intensityValue.get() || a.value.get() != b.value.get();
}

bool differsForEditor (const multilogic::bipolar& a, const multilogic::bipolar& b) noexcept
{
    return a.value.get() != b.value.get() || a.gamma.get() != b.gamma.get() || a.scale.get() != b.scale.get();
}

bool differsForEditor (const multilogic::minmax& a, const multilogic::minmax& b) noexcept
{
    return a.minimum.get() != b.minimum.get() || a.maximum.get() != b.maximum.get() || a.skew.get() != b.skew.get() ||
           a.step.get() != b.step.get() || a.inverted.get() != b.inverted.get() || a.value.get() != b.value.get();
}

bool differsForEditor (const multilogic::compare& a, const multilogic::compare& b) noexcept
{
    return a.comparator.get() != b.comparator.get() || a.left.get() != b.left.get() || a.right.get() != b.right.get();
}

bool differsForEditor (const multilogic::logic_op& a, const multilogic::logic_op& b) noexcept
{
    return a.op.get() != b.op.get() || a.left.get() != b.left.get() || a.right.get() != b.right.get();
}

juce::String getOperatorSymbol (const multilogic::compare& data)
{
    static const char* const symbols[] = { "==", "!=", ">", "<", ">=", "<=", "min", "max" };
    // The index is clamped to the table, so a comparator of 9 reads as "max" and -1 as "==".
    return symbols[juce::jlimit (0, 7, data.comparator.get())];
}

juce::String getOperatorSymbol (const multilogic::logic_op& data)
{
    switch (data.op.get())
    {
    case 0:
        return "AND";
    case 1:
        return "OR";
    case 2:
        return "XOR";
    // An unknown operator gives an empty text, unlike the clamped table above, and the frame is
    // then drawn without a symbol.
    default:
        return {};
    }
}

namespace
{
template <typename Logic, typename Editor> juce::Component* makeLogicEditor (void* object, vezu::PooledUIUpdater* u)
{
    // A void pointer may only be cast back to the type it was made from, so the caller must pass a
    // mothernode pointer. The dynamic_cast then finds the logic base, and gives null for a node of
    // another kind. The new editor is returned as a raw pointer that nothing here keeps, so the
    // caller owns it.
    auto* base = dynamic_cast<pimpl::combined_parameter_base<Logic>*> (static_cast<radedodade::mothernode*> (object));
    return new Editor (base, u);
}

juce::Rectangle<float> reducedNotBelowZero (juce::Rectangle<float> r, float amount)
{
    // The position moves by the full amount even when the size stops at zero: 200 by 12 reduced by
    // 10 becomes 180 by 0. A negative amount enlarges the rectangle, which paintFrame uses.
    return { r.getX() + amount, r.getY() + amount, juce::jmax (0.0f, r.getWidth() - 2.0f * amount),
             juce::jmax (0.0f, r.getHeight() - 2.0f * amount) };
}

/** The colour of the first enclosing node box: its node colour unless transparent. */
juce::Colour combinedEditorCurveColour (const juce::Component& c, juce::Colour whenTransparent, juce::Colour outside)
{
    if (auto* nc = c.findParentComponentOfClass<NodeComponent>())
    {
        // A missing node gives the default colour, whose alpha is 0, and so ends up with
        // whenTransparent too.
        const auto colour = nc->getNode() != nullptr ? nc->getNode()->getColour() : juce::Colour();
        return colour.getAlpha() != 0 ? colour : whenTransparent;
    }

    return outside;
}

/** Fixes a path's bounds to the unit frame's corners, so mapping the bounds maps the frame. */
void addFrameCorners (juce::Path& p, juce::Point<float> a, juce::Point<float> b)
{
    // A sub-path of one point draws nothing but still widens the bounds. The order matters: b is
    // the last start, so a lineTo that follows directly draws from b.
    p.startNewSubPath (a);
    p.startNewSubPath (b);
}

void mapBoundsOnto (juce::Path& p, juce::Rectangle<float> target)
{
    // JUCE counts a path that has only start points as empty, so frame corners alone are left
    // unscaled.
    if (p.isEmpty() || !vezu::PathFactory::canScalePath (p, target))
        return;

    // Passing false lets width and height scale separately, as the curve must fill the target
    // whatever its own units are.
    p.applyTransform (p.getTransformToScaleToFit (target, false));
}
} // namespace

template <typename Logic> juce::Rectangle<float> mapping_editor<Logic>::getTarget() const
{
    // Leaves 10 pixels between the frame and the curve: an area 208 wide gives a target 188 wide.
    return reducedNotBelowZero (area, 10.0f);
}

template <typename Logic> void mapping_editor<Logic>::paintCurves (juce::Graphics& g, juce::Colour curveColour)
{
    const float p = vezu::PixelAlignedDrawer (g, this).getPixelSize();

    juce::Path dashed;
    const float dashes[] = { 4.0f * p, 4.0f * p };
    juce::PathStrokeType (2.0f * p, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, fullPath, dashes, 2);

    g.setColour (curveColour);
    // The dashed stroke is already an outline of the dashes, so it is filled, not stroked. The
    // value path is drawn after it and twice as wide, so it covers the dashes.
    g.fillPath (dashed);
    g.strokePath (valuePath,
                  juce::PathStrokeType (4.0f * p, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

namespace
{
void paintMappingBackground (juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> area, bool grid)
{
    g.setColour (juce::Colour (0xff262626));
    g.fillRect (area);
    g.setColour (juce::Colour (0xff060609));
    g.drawRect (area, 1.0f);

    if (!grid)
        return;

    vezu::PixelAlignedDrawer d (g, &c);
    const auto inner = area.reduced (5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    d.drawHorizontalLine (area.getCentreY(), inner.getX(), inner.getRight());
    d.drawVerticalLine (area.getCentreX(), inner.getY(), inner.getBottom());
    d.drawRect (inner);
}
} // namespace

// intensity ----------------------------------------------------------------------------------

intensity_editor::intensity_editor (pimpl::combined_parameter_base<multilogic::intensity>* node,
                                    vezu::PooledUIUpdater* updater)
    : mapping_editor (node, updater)
{
    // setSize calls resized at once, so the area and the paths exist when the constructor returns.
    setSize (256, 256);
}

juce::Component* intensity_editor::createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
{
    return makeLogicEditor<multilogic::intensity, intensity_editor> (object, updater);
}

void intensity_editor::resized()
{
    // At 256 by 256 the dragger takes the bottom 28 pixels, side is 228, and the area becomes a
    // 208 pixel square at (24, 10). The paths are stored in component pixels, so they must be
    // rebuilt after the area changes.
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmin (28, h);
    dragger.setBounds (0, h - b, w, b);
    const float side = (float) (h - b);
    area = { ((float) w - side) / 2.0f + 10.0f, 10.0f, juce::jmax (0.0f, side - 20.0f),
             juce::jmax (0.0f, side - 20.0f) };
    rebuildPaths();
}

void intensity_editor::rebuildPaths()
{
    fullPath.clear();
    valuePath.clear();

    const float i = (float) lastData.intensityValue.get(), v = (float) lastData.value.get();

    for (auto* p : { &fullPath, &valuePath })
    {
        // The corners keep the short value path on the same scale as the full one; without them it
        // would be stretched over the whole target. The last corner is (0, 1), so the next line
        // runs up the left edge from the bottom to the height i.
        addFrameCorners (*p, { 1.0f, 0.0f }, { 0.0f, 1.0f });
        p->lineTo (0.0f, i);
    }

    fullPath.lineTo (1.0f, 0.0f);
    // This point lies on the full line from (0, i) to (1, 0). With i = 0.8 and v = 0.25 it is
    // (0.25, 0.6), so the solid part covers the first quarter.
    valuePath.lineTo (v, (1.0f - v) * i);

    mapBoundsOnto (fullPath, getTarget());
    mapBoundsOnto (valuePath, getTarget());
    repaint();
}

void intensity_editor::paint (juce::Graphics& g)
{
    paintMappingBackground (g, *this, area, true);
    const auto fallback = juce::Colours::white.withAlpha ((juce::uint8) 0xcc);
    paintCurves (g, combinedEditorCurveColour (*this, fallback, fallback));
}

// bipolar ------------------------------------------------------------------------------------

bipolar_editor::bipolar_editor (pimpl::combined_parameter_base<multilogic::bipolar>* node,
                                vezu::PooledUIUpdater* updater)
    : mapping_editor (node, updater)
{
    setSize (256, 256);
}

juce::Component* bipolar_editor::createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
{
    return makeLogicEditor<multilogic::bipolar, bipolar_editor> (object, updater);
}

void bipolar_editor::resized()
{
    // At 256 by 256, 28 pixels go to the dragger and 10 to the gap, which leaves a square of 218
    // at x = 19.
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmin (28, h);
    dragger.setBounds (0, h - b, w, b);
    int a = h - b;
    a -= juce::jmin (10, a);
    const int side = juce::jmin (a, w);
    area = juce::Rectangle<int> ((w - side) / 2, (a - side) / 2, side, side).toFloat();
}

void bipolar_editor::rebuildPaths()
{
    fullPath.clear();
    valuePath.clear();

    const double value = lastData.value, scale = lastData.scale, gamma = lastData.gamma;

    addFrameCorners (fullPath, { 0.0f, 0.0f }, { 1.0f, 1.0f });
    addFrameCorners (valuePath, { 0.0f, 0.0f }, { 1.0f, 1.0f });

    const float width = area.getWidth();
    bool fullStarted = false, valueStarted = false;

    // One point per pixel of width. An area of zero width skips the loop, so the division below
    // never sees zero.
    for (float d = 0.0f; d < width; d += 1.0f)
    {
        const double x = (double) d / (double) width;
        double g = x - 0.5;

        // The distance from the centre is widened to -1..1, bent by the exponent and halved again.
        // The sign is handled apart because pow of a negative base with a fractional exponent is
        // not a number. For x = 0.75 and gamma = 2, g goes from 0.25 to 0.125.
        if (gamma != 1.0)
            g = (g >= 0.0 ? 1.0 : -1.0) * std::pow (std::abs (2.0 * g), gamma) * 0.5;

        // Screen y grows downwards, hence the 1 minus. With g = 0.125 and a scale of 1, y is
        // 0.375.
        const juce::Point<float> pt ((float) x, (float) (1.0 - (g * scale + 0.5)));

        if (!fullStarted)
            fullPath.startNewSubPath (pt);
        else
            fullPath.lineTo (pt);

        fullStarted = true;

        // The solid part runs between the centre and the value: 0.8 marks x from 0.5 to 0.8, and
        // 0.2 marks x from 0.2 to 0.5. At exactly 0.5 no point qualifies.
        const bool inValue = value > 0.5 ? (x > 0.5 && x < value) : (x > value && x < 0.5);

        if (inValue)
        {
            // The first marked point must open its own sub-path, or a line would join it to the
            // frame corner (1, 1).
            if (!valueStarted)
                valuePath.startNewSubPath (pt);
            else
                valuePath.lineTo (pt);

            valueStarted = true;
        }
    }

    vezu::PathFactory::scalePathToArea (fullPath, getTarget());
    vezu::PathFactory::scalePathToArea (valuePath, getTarget());
    repaint();
}

void bipolar_editor::paint (juce::Graphics& g)
{
    paintMappingBackground (g, *this, area, true);
    const auto fallback = juce::Colours::white.withAlpha ((juce::uint8) 0xcc);
    paintCurves (g, combinedEditorCurveColour (*this, fallback, fallback));
}

// minmax -------------------------------------------------------------------------------------

minmax_editor::minmax_editor (pimpl::combined_parameter_base<multilogic::minmax>* node, vezu::PooledUIUpdater* updater,
                              const juce::File& presetFile)
    : mapping_editor (node, updater), presets (presetFile)
{
    presetSelector.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    presetSelector.setLookAndFeel (&selectorLaf);

    // JUCE reserves item id 0 for "nothing selected", so ids are the index plus one, and an index
    // of -1, which would give 0, is left out.
    for (const auto& p : presets.getPresets())
        if (p.name.isNotEmpty() && p.index != -1)
            presetSelector.addItem (p.name, p.index + 1);

    presetSelector.addListener (this);
    addAndMakeVisible (presetSelector);
    // Comes last because it runs resized, which places the selector and builds the paths.
    setSize (256, 128);
}

minmax_editor::~minmax_editor()
{
    presetSelector.removeListener (this);
    // The selector must let go of selectorLaf before that object is destroyed with the editor.
    presetSelector.setLookAndFeel (nullptr);
}

juce::Component* minmax_editor::createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
{
    return makeLogicEditor<multilogic::minmax, minmax_editor> (object, updater);
}

void minmax_editor::resized()
{
    // At 256 by 128 the dragger is 28 square in the bottom right corner, the selector takes 218
    // pixels to its left, and the area is 256 by 90.
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmin (28, h), c = juce::jmin (28, w);
    dragger.setBounds (w - c, h - b, c, b);
    const int gap = juce::jmin (10, w - c);
    presetSelector.setBounds (0, h - b, w - c - gap, b);
    area = juce::Rectangle<int> (0, 0, w, (h - b) - juce::jmin (10, h - b)).toFloat();
    rebuildPaths();
}

void minmax_editor::rebuildPaths()
{
    fullPath.clear();
    valuePath.clear();

    const auto r = lastData.getRange();
    const int n = getWidth();

    // Without a width or a rising range there is nothing to divide by or to draw. The paths are
    // already cleared, so the old curve vanishes. The negated test also catches a bound that is
    // not a number.
    if (n == 0 || !(r.range.end > r.range.start))
    {
        repaint();
        return;
    }

    const float lo = (float) r.convertFrom0to1 (0.0, false), hi = (float) r.convertFrom0to1 (1.0, false);

    for (auto* p : { &fullPath, &valuePath })
    {
        // Output values are negated so that larger ones appear higher. The four corners span both
        // outputs over the full width, and the last one, (0, -lo), is where the curve starts.
        addFrameCorners (*p, { 1.0f, -hi }, { 1.0f, -lo });
        addFrameCorners (*p, { 0.0f, -hi }, { 0.0f, -lo });
    }

    const double v = lastData.value;

    for (int i = 0; i < n; i += 3)
    {
        const double x = (double) i / (double) n;
        // Snapping makes the steps visible. For a plain range of 0 to 10 with an interval of 2 and
        // n = 256, i = 84 gives about 3.28, which snaps to 4, so y is -4.
        const float y = (float) -r.range.snapToLegalValue (r.convertFrom0to1 (x, false));
        fullPath.lineTo ((float) x, y);

        if (v > x)
            valuePath.lineTo ((float) x, y);
    }

    // The loop stops short of x = 1 (255 / 256 at this editor's initial width), so the end is
    // added by hand. The value path gets it only at full value.
    fullPath.lineTo (1.0f, -hi);

    if (v == 1.0)
        valuePath.lineTo (1.0f, -hi);

    mapBoundsOnto (fullPath, getTarget());
    mapBoundsOnto (valuePath, getTarget());
    repaint();
}

void minmax_editor::paint (juce::Graphics& g)
{
    paintMappingBackground (g, *this, area, false);

    const auto r = lastData.getRange();
    g.setFont (juce::Font (vezu::EmbeddedTypefaces::getUIBold()).withHeight (14.0f));
    g.setColour (juce::Colours::white);
    const auto text = "[" + juce::String (r.range.start) + " - " + juce::String (r.range.end) + "]";
    // A skew below 1 keeps a rising curve low for most of the width, so the text moves to the top,
    // away from it.
    g.drawText (text, area.reduced (10.0f),
                r.range.skew < 1.0 ? juce::Justification::centredTop : juce::Justification::centredBottom, true);

    // Outside a node box the curve colour is fully transparent, so only the background and the
    // range text show.
    paintCurves (g, combinedEditorCurveColour (*this, juce::Colours::white, juce::Colours::transparentBlack));
}

void minmax_editor::comboBoxChanged (juce::ComboBox*)
{
    const auto text = presetSelector.getText();

    // Matches by the shown text, not by the item id. If several presets share a name they are
    // applied in turn, and the last one stays.
    for (const auto& p : presets.getPresets())
        if (p.name == text)
            applyPreset (p.range);
}

void minmax_editor::applyPreset (const ParameterRange& range)
{
    auto* nc = findParentComponentOfClass<NodeComponent>();

    // Presets reach the parameters through the enclosing node box, so without one the choice
    // changes nothing.
    if (nc == nullptr || nc->getNode() == nullptr)
        return;

    // Holds a reference for the rest of the method, as the property writes below can run
    // listeners.
    NodeBase::Ptr node (nc->getNode());
    auto* um = node->getUndoManager();

    auto setValue = [&] (int index, double value)
    {
        if (auto* p = node->getParameterFromIndex (index))
            p->getTreeData().setProperty (PropertyIds::Value, value, um);
    };

    // Parameters 1 and 2 hold the two ends of the output, so their own ranges must cover the
    // preset's range. Parameters the node lacks are skipped here and in setValue.
    for (int index : { 1, 2 })
        if (auto* p = node->getParameterFromIndex (index))
            writeRangeToTree (p->getTreeData(), range, um);

    // An inverted preset swaps the ends and sets the flag: 20 to 20000 inverted writes 20000 to
    // parameter 1, 20 to parameter 2 and 1 to parameter 5.
    setValue (1, range.inverted ? range.range.end : range.range.start);
    setValue (2, range.inverted ? range.range.start : range.range.end);
    setValue (3, range.range.skew);
    setValue (4, range.range.interval);
    setValue (5, range.inverted ? 1.0 : 0.0);

    rebuildPaths();
}

// decision editors ---------------------------------------------------------------------------

template <typename Logic> void decision_editor<Logic>::resized()
{
    // The dragger is centred in the right third: at 256 by 60, t is 85 and the dragger lands at
    // (185, 16).
    const int w = this->getWidth(), h = this->getHeight(), t = w / 3;
    this->dragger.setBounds (w - t + (t - 56) / 2, (h - 28) / 2, 56, 28);
}

// Index 0 and 1 are the inputs, centred in the left and middle thirds; any other index gives the
// output lamp in the right half of the dragger. That one reads the dragger's bounds, so resized
// must have run. At 256 by 60 the lamps start at x = 34.5, 119.5 and 219.
template <typename Logic> juce::Rectangle<float> decision_editor<Logic>::getLamp (int index) const
{
    const float w = (float) this->getWidth(), h = (float) this->getHeight(), t = (float) (this->getWidth() / 3);
    const float y = (h - 16.0f) / 2.0f;

    if (index == 0)
        return { (t - 16.0f) / 2.0f, y, 16.0f, 16.0f };

    if (index == 1)
        return { t + (juce::jmin (w - t, t) - 16.0f) / 2.0f, y, 16.0f, 16.0f };

    const auto d = this->dragger.getBounds().toFloat();
    return { d.getX() + d.getWidth() / 2.0f + (d.getWidth() / 2.0f - 16.0f) / 2.0f,
             d.getY() + (d.getHeight() - 16.0f) / 2.0f, 16.0f, 16.0f };
}

template <typename Logic> void decision_editor<Logic>::paintFrame (juce::Graphics& g, const juce::String& symbol)
{
    const auto inputs = getLamp (0).getUnion (getLamp (1));
    vezu::RadedodadeComboBoxLookAndFeel::drawDarkBackground (g, reducedNotBelowZero (inputs, -6.0f), true);

    // The paint methods fill their lamps after this call without setting a colour, so they rely on
    // this one staying set.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));

    for (int i = 0; i < 3; ++i)
        g.drawEllipse (getLamp (i), 2.0f);

    g.setFont (juce::Font ("Consolas", 15.0f, juce::Font::plain));
    g.drawText (symbol, inputs, juce::Justification::centred, true);
}

compare_editor::compare_editor (pimpl::combined_parameter_base<multilogic::compare>* node,
                                vezu::PooledUIUpdater* updater)
    : decision_editor (node, updater)
{
    setSize (256, 60);
}

juce::Component* compare_editor::createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
{
    return makeLogicEditor<multilogic::compare, compare_editor> (object, updater);
}

juce::Rectangle<float> compare_editor::getLampFill (juce::Rectangle<float> lamp, double v)
{
    // The inset shrinks the disc as v falls: v = 1 gives a diameter of 10, 0.5 gives 5 and 0 gives
    // none. A value below 0 is held at size zero.
    const float d = 3.0f + 5.0f * (float) (1.0 - v);
    const float size = juce::jmax (0.0f, 16.0f - 2.0f * d);
    return { lamp.getX() + d, lamp.getY() + d, size, size };
}

void compare_editor::paint (juce::Graphics& g)
{
    paintFrame (g, getOperatorSymbol (lastData));

    // The order must match the lamp indices: left, right, result.
    const double values[] = { lastData.left.get(), lastData.right.get(), lastData.getValue() };

    for (int i = 0; i < 3; ++i)
        g.fillEllipse (getLampFill (getLamp (i), values[i]));
}

logic_op_editor::logic_op_editor (pimpl::combined_parameter_base<multilogic::logic_op>* node,
                                  vezu::PooledUIUpdater* updater)
    : decision_editor (node, updater)
{
    setSize (256, 60);
}

juce::Component* logic_op_editor::createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
{
    return makeLogicEditor<multilogic::logic_op, logic_op_editor> (object, updater);
}

void logic_op_editor::paint (juce::Graphics& g)
{
    paintFrame (g, getOperatorSymbol (lastData));

    // Any input state other than On leaves its lamp empty, so unlike the compare editor there is
    // no size in between.
    const bool on[] = { lastData.left.get() == multilogic::logic_op::On,
                        lastData.right.get() == multilogic::logic_op::On, lastData.getValue() > 0.5 };

    for (int i = 0; i < 3; ++i)
        if (on[i])
            g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (getLamp (i).getCentre()));
}

namespace
{
template <typename Logic, typename Editor> void registerLogicEditor()
{
    // The factory is a static member for each logic type, so one assignment serves all nodes of
    // that type, and a repeated call just sets it again.
    pimpl::combined_parameter_base<Logic>::editorFactory = [] (pimpl::combined_parameter_base<Logic>* o,
                                                               vezu::PooledUIUpdater* u) -> juce::Component*
    { return new Editor (o, u); };
}
} // namespace

void registerCombinedParameterEditors()
{
    registerLogicEditor<multilogic::intensity, intensity_editor>();
    registerLogicEditor<multilogic::bipolar, bipolar_editor>();
    registerLogicEditor<multilogic::minmax, minmax_editor>();
    registerLogicEditor<multilogic::compare, compare_editor>();
    registerLogicEditor<multilogic::logic_op, logic_op_editor>();
}

// The template members are defined in this source file, so these instantiations are what other
// sources link against. A new logic type needs its own line here.
template class mapping_editor<multilogic::intensity>;
template class mapping_editor<multilogic::bipolar>;
template class mapping_editor<multilogic::minmax>;
template class decision_editor<multilogic::compare>;
template class decision_editor<multilogic::logic_op>;

} // namespace radedodade::control
