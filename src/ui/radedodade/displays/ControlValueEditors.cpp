/*
 * Shows the values of the arithmetic, blend and MIDI controller nodes, hosts the data editors of
 * the slider bank and the file analyser, and registers the functions that create these displays.
 * The blend and MIDI displays copy values on a timer tick and paint from the copy, while the pma
 * display reads its node as it paints. Their geometry comes from small helpers that the paint
 * methods share. The two hosting editors stop their own timer and only lay out their children, so
 * the children must exist before the first resized() that uses them.
 */
#include "ui/radedodade/displays/ControlValueEditors.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/control/EventNodes.h"
#include "radedodade/nodes/control/FileAnalyser.h"
#include "radedodade/nodes/control/PackNodes.h"
#include "radedodade/nodes/control/ValueNodes.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/RadedodadeComboBoxLookAndFeel.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/displays/ConverterEditor.h"
#include "ui/radedodade/displays/DataSlotEditor.h"

#include <cmath>

namespace radedodade::control
{

// Null outside a node box, and for a box without a node. The answer depends on the parents, so it
// is null during an editor's constructor and callers ask again when they need it.
NodeBase* getNodeOfNodeBox (const juce::Component& c)
{
    auto* nc = c.findParentComponentOfClass<NodeComponent>();
    return nc != nullptr ? nc->getNode() : nullptr;
}

ParameterRange getValueRangeOfNodeBox (const juce::Component& c)
{
    auto* node = getNodeOfNodeBox (c);

    // The range belongs to the parameter called "Value". Without a node or such a parameter, 0 ...
    // 1 is used. Painting reads it anew, so an edited range shows with the next repaint.
    if (auto* value = node != nullptr ? node->getParameterFromName ("Value") : nullptr)
        return readRangeFromTree (value->getTreeData());

    return ParameterRange (0.0, 1.0);
}

namespace
{
juce::Path pmaArc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;

    // An arc whose end is not after its start gives an empty path, so a zero amount strokes
    // nothing. Callers must pass the smaller angle first.
    if (to > from)
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);

    return p;
}

juce::Colour pmaBrighter (juce::Colour c)
{
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * 1.1f));
}

/** The colour of the enclosing node box: its node colour, white when it has none, transparent
    outside a node box. */
juce::Colour blendThumbColour (const juce::Component& c)
{
    auto* nc = c.findParentComponentOfClass<NodeComponent>();

    if (nc == nullptr)
        return juce::Colours::transparentBlack;

    const auto colour = nc->getNode() != nullptr ? nc->getNode()->getColour() : juce::Colour();
    // Tests the alpha alone, so any fully transparent node colour turns into white.
    return colour.getAlpha() != 0 ? colour : juce::Colours::white;
}
} // namespace

// pma ----------------------------------------------------------------------------------------

template <typename Logic>
pma_editor<Logic>::pma_editor (pimpl::combined_parameter_base<Logic>* node, vezu::PooledUIUpdater* updater)
    : ModulationSourceBaseComponent (updater), object (node)
{
    // The icon must exist before setSize(), because resized() scales it into place.
    dragPath = createTargetIcon();
    setSize (300, 120);
}

template <typename Logic> pma_editor<Logic>::~pma_editor()
{
    object = nullptr;
}

template <typename Logic>
juce::Component* pma_editor<Logic>::createExtraComponent (void* nodeObject, vezu::PooledUIUpdater* updater)
{
    // nodeObject must have been a mothernode* when it was turned into a void*, as static_cast
    // cannot check that. The dynamic_cast then finds the logic's base, or gives null for another
    // node, and the editor shows its empty tracks.
    return new pma_editor (dynamic_cast<pimpl::combined_parameter_base<Logic>*> (static_cast<mothernode*> (nodeObject)),
                           updater);
}

template <typename Logic> juce::StringArray pma_editor<Logic>::getRangeLabels (const ParameterRange& r)
{
    const auto interval = r.range.interval;
    // The number of decimals follows the step size: 0.01 gives 2 and 0.001 gives 3. Steps of 0.1
    // or coarser, and a range without a step, give 1. The test also keeps the logarithm away from
    // 0.
    const int finer = interval > 0.0 ? juce::roundToInt (-std::log10 (interval)) : 0;
    const int decimals = finer >= 2 ? finer : 1;

    // The middle label is the value at the middle of the range's own mapping, so it fits the top
    // of the arc even where that is not the mean of both ends.
    return { juce::String (r.range.start, decimals), juce::String (r.convertFrom0to1 (0.5, false), decimals),
             juce::String (r.range.end, decimals) };
}

template <typename Logic>
typename pma_editor<Logic>::Positions pma_editor<Logic>::getPositions (const Logic& data, const ParameterRange& r)
{
    const double value = data.value, multiplied = value * data.mulValue.get();
    double output = multiplied + data.addValue.get();

    // Only pma limits its sum to 0 ... 1 before the conversion. With value 0.5, factor 2 and
    // offset 0.3 the sum 1.3 becomes 1.0 here, while pma_unscaled keeps 1.3.
    if constexpr (std::is_same_v<Logic, multilogic::pma>)
        output = juce::jlimit (0.0, 1.0, output);

    return { r.convertTo0to1 (value, false), r.convertTo0to1 (multiplied, false), r.convertTo0to1 (output, false) };
}

template <typename Logic> float pma_editor<Logic>::getAngle (double normalised)
{
    // Angles are in radians, clockwise from the top: 0 maps to -2.5, 0.5 to 0 and 1 to 2.5. The
    // limit stops positions outside the range at the ends of the track.
    return juce::jlimit (-2.5f, 2.5f, -2.5f + 5.0f * (float) normalised);
}

template <typename Logic> juce::Colour pma_editor<Logic>::getTrackColour() const
{
    auto c = juce::Colour (0xff4f4f4f);

    // Hovering raises the brightness by a tenth, and a held button raises it by a tenth again:
    // about 0.31, 0.34 and 0.37.
    if (isMouseOver (true))
    {
        c = pmaBrighter (c);

        if (isMouseButtonDown (true))
            c = pmaBrighter (c);
    }

    return c;
}

template <typename Logic> void pma_editor<Logic>::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Puts the icon 5 pixels below the middle, at the same centre that paint() uses for the arcs:
    // (150, 65) at 300 x 120.
    vezu::PathFactory::scalePathToArea (dragPath,
                                        juce::Rectangle<int> ((w - 28) / 2, (h - 28) / 2 + 5, 28, 28).toFloat());
    getProperties().set ("circleOffsetX", 0.0);
    getProperties().set ("circleOffsetY", 2.0 - (double) h * 0.5);
}

template <typename Logic> void pma_editor<Logic>::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto range = getValueRangeOfNodeBox (*this);
    const auto labels = getRangeLabels (range);

    const juce::Point<float> centre ((w - 85.0f) / 2.0f + 42.5f, (h - 85.0f) / 2.0f + 5.0f + 42.5f);
    const auto track = getTrackColour();
    // Goes through pmaArc(), so an arc without length draws nothing.
    const auto stroke = [&] (float radius, float from, float to, juce::Colour c, float width)
    {
        g.setColour (c);
        g.strokePath (pmaArc (centre, radius, from, to), juce::PathStrokeType (width));
    };
    // Gives the two angles of an arc from the start of the range to x. For 0.5 that is -2.5 to 0.
    // A negative x gives -2.5 twice because of the limit in getAngle(), and so no arc.
    const auto fromStart = [] (double x)
    { return std::pair (getAngle (juce::jmin (x, 0.0)), getAngle (juce::jmax (x, 0.0))); };

    // The grey tracks come first, as the coloured arcs are painted over them. The outer ring shows
    // the offset, the middle one the output and the inner one the input.
    stroke (42.5f, -2.5f, 2.5f, track, 3.0f);
    stroke (37.5f, -2.5f, 2.5f, track, 5.0f);
    stroke (32.5f, -2.5f, 2.5f, track, 3.0f);
    g.setColour (track);
    g.fillPath (dragPath);

    auto* node = object.get();

    // Without a node the tracks, the icon and the labels are still drawn.
    if (node != nullptr)
    {
        // One copy serves the whole drawing, so the arcs and the two dots belong to the same set
        // of values.
        const auto data = node->getUIData();
        const auto p = getPositions (data, range);
        const auto addColour = juce::Colour::fromHSV (0.2f, 0.3f, 1.0f, 1.0f).withAlpha ((juce::uint8) 0xCC);
        const auto valueColour = juce::Colour::fromHSV (0.5f, 0.3f, 1.0f, 1.0f).withAlpha ((juce::uint8) 0xCC);
        const auto column = w / 3.0f;
        // The centre of a five-pixel dot at the bottom edge, in one of three equal columns: x 50,
        // 150 or 250 at a width of 300.
        const auto dot = [&] (int col) {
            return juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ column * ((float) col + 0.5f), h - 2.5f });
        };

        const auto a1 = getAngle (p.multiplied), a2 = getAngle (p.output);
        // Spans from the product to the output, which is the part the offset adds. Product 0.25
        // and output 0.5 give -1.25 to 0. A negative offset swaps the two angles, hence the
        // sorting.
        stroke (42.5f, juce::jmin (a1, a2), juce::jmax (a1, a2), addColour, 2.0f);
        // An offset of exactly 0 has no effect, so its dot is dimmed.
        g.setColour (addColour.withMultipliedAlpha (data.addValue.get() == 0.0 ? 0.2f : 1.0f));
        g.fillEllipse (dot (2));

        const auto [o1, o2] = fromStart (p.output);
        stroke (37.5f, o1, o2, juce::Colour (0xffd7d7d7), 4.0f);

        const auto [v1, v2] = fromStart (p.input);
        // The input is drawn faintly first and the product goes over it, wider and stronger. With
        // a factor below 1 the faint rest shows how much the factor takes away.
        stroke (32.5f, v1, v2, valueColour.withAlpha ((juce::uint8) juce::roundToInt (0xCC * 0.4)), 2.0f);
        // A factor of exactly 1 leaves the value as it is, so this dot is dimmed.
        g.setColour (valueColour.withMultipliedAlpha (data.mulValue.get() == 1.0 ? 0.2f : 1.0f));
        g.fillEllipse (dot (1));

        const auto [m1, m2] = fromStart (p.multiplied);
        stroke (32.5f, m1, m2, valueColour, 3.0f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4C));
    g.setFont (juce::Font (14.0f));
    const auto half = getWidth() / 2;

    // Three boxes of 70 pixels, centred as a group: they start at x 45, 115 and 185 when the
    // editor is 300 wide.
    for (int i = 0; i < 3; ++i)
        g.drawText (labels[i], juce::Rectangle<int> (half - 105 + 70 * i, 80, 70, 15), juce::Justification::centred);
}

// The member functions of the template are defined here and not in a header, so other source files
// can link only to the logics instantiated here. A further logic needs its own line.
template class pma_editor<multilogic::pma>;
template class pma_editor<multilogic::pma_unscaled>;

// blend --------------------------------------------------------------------------------------

blend_editor::blend_editor (pimpl::combined_parameter_base<multilogic::blend>* node, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (node, updater), dragger (updater)
{
    addAndMakeVisible (dragger);
    setSize (256, 50);
}

juce::Component* blend_editor::createExtraComponent (void* nodeObject, vezu::PooledUIUpdater* updater)
{
    return new blend_editor (
        dynamic_cast<pimpl::combined_parameter_base<multilogic::blend>*> (static_cast<mothernode*> (nodeObject)),
        updater);
}

void blend_editor::timerCallback()
{
    auto* node = getObject();

    if (node == nullptr)
        return;

    const auto data = node->getUIData();

    // Compares the three inputs and repaints on a change in any of them. Thumb and text are both
    // computed from lastData, so they agree with each other even if the node moves on before the
    // painting.
    if (data.alpha.get() == lastData.alpha.get() && data.value1.get() == lastData.value1.get() &&
        data.value2.get() == lastData.value2.get())
        return;

    lastData = data;
    repaint();
}

void blend_editor::resized()
{
    // Centres the drag source in the left third; getTrack() takes the right two thirds.
    const int third = getWidth() / 3;
    dragger.setBounds ((third - 32) / 2, (getHeight() - 32) / 2, 32, 32);
}

juce::Rectangle<float> blend_editor::getTrack() const
{
    // At 256 x 50, t is 170 and the track is (126, 15, 90, 20), with 40 pixels free on both sides
    // of it.
    const int w = getWidth(), h = getHeight(), t = 2 * w / 3;
    return juce::Rectangle<int> (w - t + 40, 15, juce::jmax (t - 80, 0), juce::jmax (h - 30, 0)).toFloat();
}

juce::Rectangle<float> blend_editor::getThumb() const
{
    const auto track = getTrack();
    const auto d = juce::jmax (track.getHeight() - 8.0f, 0.0f);
    // The thumb moves over the track's width less a margin of 4 at both ends and its own diameter.
    // In the default size that is 70 pixels: alpha 0 puts its left edge at 130 and alpha 1 at 200.
    const auto x = track.getX() + 4.0f + (float) lastData.alpha.get() * (track.getWidth() - 8.0f - d);
    return { x, 19.0f, d, d };
}

juce::String blend_editor::getText() const
{
    return juce::String (lastData.getValue(), 2);
}

void blend_editor::paint (juce::Graphics& g)
{
    const auto track = getTrack();
    vezu::RadedodadeComboBoxLookAndFeel::drawDarkBackground (g, track, true);

    const auto thumb = getThumb();
    g.setColour (blendThumbColour (*this));
    g.fillEllipse (thumb);
    g.setFont (juce::Font (14.0f));
    // The text goes below the track, which ends at y 35 in the default size, in a box as high as
    // the thumb.
    g.drawText (getText(),
                juce::Rectangle<float> (track.getX() + 4.0f, 39.0f, track.getWidth() - 8.0f, thumb.getHeight()),
                juce::Justification::centred);
}

// midi_cc ------------------------------------------------------------------------------------

midi_cc_editor::midi_cc_editor (mothernode* node, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (node, updater), dragger (updater)
{
    addAndMakeVisible (dragger);
    setSize (256, 32);
}

juce::Component* midi_cc_editor::createExtraComponent (void* nodeObject, vezu::PooledUIUpdater* updater)
{
    return new midi_cc_editor (static_cast<mothernode*> (nodeObject), updater);
}

void midi_cc_editor::timerCallback()
{
    // The check waits for the first tick inside a node box, because the constructor runs before
    // the editor has a parent.
    if (!contextChecked)
    {
        if (auto* node = getNodeOfNodeBox (*this))
        {
            // Set before the check, so a check that throws is not repeated on later ticks.
            contextChecked = true;
            auto* network = node->getRootNetwork();

            try
            {
                // Reports a failure by throwing an Error, which is then shown at the node. When it
                // returns normally, the node's clearable errors are removed.
                NetworkErrorHandler::checkMidiContext (node);

                if (network != nullptr)
                    network->getErrorHandler().removeError (node, Error::AllClearable);
            }
            catch (const Error& e)
            {
                if (network != nullptr)
                    network->getErrorHandler().addError (node, e);
            }
        }
    }

    auto* cc = dynamic_cast<midi_cc*> (getObject());
    // Without a node the value counts as unchanged, so the bar keeps its length and only fades.
    const double value = cc != nullptr ? cc->p.getDisplayValue() : lastValue;

    if (value != lastValue)
    {
        lastValue = value;
        // A changed value sets full brightness. Without changes the alpha falls by a tenth of
        // itself a tick, 0.9, 0.81, 0.729 and so on, and stops at 0.5 on the seventh tick.
        alpha = 1.0f;
    }
    else
    {
        alpha = juce::jmax (alpha * 0.9f, 0.5f);
    }

    repaint();
}

void midi_cc_editor::resized()
{
    // The dragger takes up to 24 pixels at the bottom. Its top edge is also the height of the
    // value strip in getBar() and paint(): 8 pixels at the default height of 32.
    const int h = juce::jmin (getHeight(), 24);
    dragger.setBounds (0, getHeight() - h, getWidth(), h);
}

juce::Rectangle<float> midi_cc_editor::getBar() const
{
    const auto g = (float) dragger.getY();
    const auto m = juce::jmax (g - 4.0f, 0.0f);
    const auto full = juce::jmax ((float) getWidth() - 4.0f, 0.0f);
    // The bar is at least as wide as it is high, so a value of 0 still shows as a round dot. At
    // 256 x 32 it is 4 high, and 0.5 gives a width of 126.
    return { 2.0f, 2.0f, juce::jmax (m, (float) juce::jlimit (0.0, 1.0, lastValue) * full), m };
}

void midi_cc_editor::paint (juce::Graphics& g)
{
    const auto gap = (float) dragger.getY();
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), gap), gap / 2.0f, 1.0f);

    const auto bar = getBar();
    g.fillRoundedRectangle (bar, bar.getHeight() / 2.0f);
}

// sliderbank ---------------------------------------------------------------------------------

namespace
{
parameter::dynamic_list* sliderbankOutputs (sliderbank_pack* pack)
{
    // The outputs belong to the bank that consumes the pack, not to the pack. Null without a pack
    // or with a consumer of another type.
    auto* bank = pack != nullptr ? dynamic_cast<sliderbank*> (&pack->getConsumer()) : nullptr;
    return bank != nullptr ? &bank->getOutputs() : nullptr;
}
} // namespace

sliderbank_editor::sliderbank_editor (sliderbank_pack* pack, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (sliderbankOutputs (pack), updater)
{
    // This editor has nothing of its own to refresh; the updater is handed on to the two child
    // editors.
    stop();

    if (pack != nullptr)
    {
        packEditor = std::make_unique<data::ui::pimpl::sliderpack_editor> (updater, pack);
        addAndMakeVisible (*packEditor);
    }

    // Made even without outputs, with a null list, because resized() uses it without a check. For
    // the same reason setSize() has to stay last.
    listEditor = std::make_unique<parameter::ui::dynamic_list_editor> (getObject(), updater);
    addAndMakeVisible (*listEditor);
    setSize (256, 200);
}

sliderbank_editor::~sliderbank_editor()
{
    listEditor = nullptr;
    packEditor = nullptr;
}

void sliderbank_editor::resized()
{
    auto b = getLocalBounds();

    // The top 130 pixels are cut off with or without a pack editor, so the list keeps its place:
    // the lower 70 pixels at the default height.
    if (packEditor != nullptr)
        packEditor->setBounds (b.removeFromTop (juce::jmin (b.getHeight(), 130)));
    else
        b.removeFromTop (juce::jmin (b.getHeight(), 130));

    listEditor->setBounds (b);
}

// registration -------------------------------------------------------------------------------

namespace
{
template <typename Logic, typename Editor> void installValueLogicEditor()
{
    // Each logic type has its own static slot. The object arrives with its exact type, so the
    // editor's constructor is called directly and the cast from void* in createExtraComponent() is
    // not needed.
    pimpl::combined_parameter_base<Logic>::editorFactory = [] (pimpl::combined_parameter_base<Logic>* o,
                                                               vezu::PooledUIUpdater* u) -> juce::Component*
    { return new Editor (o, u); };
}
} // namespace

void registerControlValueEditors()
{
    installValueLogicEditor<multilogic::pma, pma_editor<multilogic::pma>>();
    installValueLogicEditor<multilogic::pma_unscaled, pma_editor<multilogic::pma_unscaled>>();
    installValueLogicEditor<multilogic::blend, blend_editor>();

    pimpl::editor_factory<midi_cc>::function = [] (midi_cc* n, vezu::PooledUIUpdater* u) -> juce::Component*
    { return new midi_cc_editor (n, u); };
    pimpl::editor_factory<converter>::function = [] (converter* n, vezu::PooledUIUpdater* u) -> juce::Component*
    { return new conversion_logic::dynamic::editor (n, u); };
    // Registered for the pair of node and data type, so the function receives the slider pack and
    // not the node. The file analyser below works the same way with its audio file.
    pimpl::editor_factory<sliderbank, sliderbank_pack>::function =
        [] (sliderbank_pack* s, vezu::PooledUIUpdater* u) -> juce::Component* { return new sliderbank_editor (s, u); };
    pimpl::editor_factory<file_analyser, data::dynamic::audiofile>::function =
        [] (data::dynamic::audiofile* s, vezu::PooledUIUpdater* u) -> juce::Component*
    { return new file_analysers::dynamic::editor (s, u); };
}

} // namespace radedodade::control

namespace radedodade::file_analysers
{

dynamic::editor::editor (data::dynamic::audiofile* slot, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (slot, updater), modeSelector ("Peak", PropertyIds::Mode)
{
    // The selector and the file editor do the showing, so no timer is needed here.
    stop();
    addAndMakeVisible (modeSelector);

    if (slot != nullptr)
    {
        fileEditor = std::make_unique<data::ui::pimpl::audiofile_editor> (updater, slot);
        addAndMakeVisible (*fileEditor);

        // A slot that already knows its node fills the selector at once; otherwise
        // parentHierarchyChanged() does it when the editor enters a node box.
        if (auto* node = slot->getOwnerNode())
            modeSelector.initModes (getModes(), node);
    }

    // Gives 28 pixels to the selector and 100 to the file editor. Without a slot the lower part
    // stays blank.
    setSize (500, 128);
}

dynamic::editor::~editor()
{
    fileEditor = nullptr;
}

// JUCE calls this whenever the chain of parents changes, so initModes() can run again after the
// constructor's call. Outside a node box nothing happens.
void dynamic::editor::parentHierarchyChanged()
{
    // A slot not bound to its node yet: the node box that shows the editor names it.
    if (auto* node = control::getNodeOfNodeBox (*this))
        modeSelector.initModes (getModes(), node);
}

void dynamic::editor::resized()
{
    auto b = getLocalBounds();
    modeSelector.setBounds (b.removeFromTop (juce::jmin (b.getHeight(), 28)));

    if (fileEditor != nullptr)
        fileEditor->setBounds (b);
}

} // namespace radedodade::file_analysers
