/*
 * Puts a popup next to a slider, with draggable indicators for the matrix connections of the
 * slider's target, and feeds the slider's own modulation display. showHoverPopup() collects the
 * connections, asks the look-and-feel for a layout and creates the popup, which edits the
 * connections in the shared value tree through the undo manager. Source indexes and names share
 * one order, and rebuild() refills what is derived from them after a mode change or a removal. The
 * slider owns the popup and deletes it with a delay, since the popup's own handlers may still be
 * running.
 */
#include "ui/widgets/SliderHoverPopup.h"

#include "control/ModuleHost.h"
#include "modules/modulators/MatrixModulator.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/core/Processor.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptSliderMatrix.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/css/CSSRootComponent.h"
#include "runtime/math/ModulationHelpers.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/matrix/MatrixBase.h"

namespace vezu
{

namespace
{
using ModulatorDragData = DiVivada::HoverPopupLookandFeel::ModulatorDragData;
using Converter = MatrixIds::Helpers::IntensityTextConverter;

constexpr int itemColourId = 0xff123533;
constexpr juce::uint32 closeAfterMs = 300;
constexpr int fadeOutMs = 150;

// Scripts get rectangle objects and may give back either those or arrays of four numbers.
juce::var rectangleToVar (juce::Rectangle<int> r)
{
    return VarConversions::rectangleToVar (r.toFloat(), true);
}

juce::Rectangle<int> rectangleFromVar (const juce::var& v)
{
    return VarConversions::toRectangleInt (v);
}

DiVivada* asSlider (juce::Component* c)
{
    return dynamic_cast<DiVivada*> (c);
}

// Null when any link is missing: the processor, its host or the main synth chain. Callers take
// null as having no matrix to work on.
GlobalModulatorContainer* sliderHoverPopupFirstContainerOf (Processor* p)
{
    if (p == nullptr)
        return nullptr;

    auto* host = p->getModuleHost();
    auto* root = host != nullptr ? host->getMainSynthChain() : nullptr;
    return root != nullptr ? ModulationMatrixHelpers::getFirstContainer (root) : nullptr;
}

// The slider's attribute index serves as the position in the script content's component list. The
// result is null for a processor without script content, an index out of range or a component of
// another type.
ScriptingApi::Content::ScriptSlider* scriptSliderOf (Processor* p, int index)
{
    auto* host = dynamic_cast<ProcessorWithScriptingContent*> (p);
    auto* content = host != nullptr ? host->getContent() : nullptr;

    if (content == nullptr || !juce::isPositiveAndBelow (index, content->getNumComponents()))
        return nullptr;

    return dynamic_cast<ScriptingApi::Content::ScriptSlider*> (content->getComponentByIndex (index));
}

/** The matrix modulator a slider for that target drives: its own processor, the module its
    script component is connected to, else the first in the module tree answering to the id. */
MatrixModulator* matrixModulatorFor (Processor* p, int index, const juce::String& targetId)
{
    if (auto* mm = dynamic_cast<MatrixModulator*> (p))
        return mm;

    auto* host = dynamic_cast<ProcessorWithScriptingContent*> (p);
    auto* content = host != nullptr ? host->getContent() : nullptr;

    if (content != nullptr && juce::isPositiveAndBelow (index, content->getNumComponents()))
        if (auto* c = content->getComponentByIndex (index))
            if (auto* mm = dynamic_cast<MatrixModulator*> (c->connectedProcessor.get()))
                return mm;

    // The casts above accept a null processor, but this call dereferences it, so p must be checked
    // before the function is called.
    return MatrixHelpers::findMatrixModulator (p->getMainController(), targetId);
}
} // namespace

// Layout -------------------------------------------------------------------------------------------

juce::var ModulatorDragData::toJSON() const
{
    // Nothing owns the object until the var at the end takes its reference, so a return in between
    // would leak it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("margin", margin);
    o->setProperty ("labelArea", rectangleToVar (labelArea));
    o->setProperty ("mouseSensitivity", mouseSensitivity);

    // A direction other than 2, 3 or 7 writes no property, and fromJSON() reads a missing one as
    // "Diagonal", which is 7.
    if (dragDirection == 2)
        o->setProperty ("dragDirection", "Horizontal");
    else if (dragDirection == 3)
        o->setProperty ("dragDirection", "Vertical");
    else if (dragDirection == 7)
        o->setProperty ("dragDirection", "Diagonal");

    juce::Array<juce::var> areas;

    for (auto r : dragAreas)
        areas.add (rectangleToVar (r));

    o->setProperty ("dragAreas", areas);
    return juce::var (o);
}

// Reads a layout over the present one: anything but an object changes nothing, and a missing
// margin or sensitivity keeps its value.
void ModulatorDragData::fromJSON (const juce::var& v)
{
    if (!v.isObject())
        return;

    margin = (int) v.getProperty ("margin", margin);

    labelArea = rectangleFromVar (v["labelArea"]);

    auto s = (double) v.getProperty ("mouseSensitivity", (double) mouseSensitivity);

    // A NaN would pass through the range check below, as its comparisons are all false. As 0 it is
    // lifted to 0.01 like other values that are too small.
    if (!std::isfinite (s))
        s = 0.0;

    mouseSensitivity = (float) juce::jlimit (0.01, 100.0, s);

    // An unknown text matches none of the branches and leaves the direction as it was.
    const auto direction = v.getProperty ("dragDirection", "Diagonal").toString();

    if (direction == "Diagonal")
        dragDirection = 7;
    else if (direction == "Horizontal")
        dragDirection = 2;
    else if (direction == "Vertical")
        dragDirection = 3;

    // An array replaces the old areas completely and its empty rectangles are dropped; anything
    // else keeps them. An empty array therefore leaves no areas, and showHoverPopup() then opens
    // no popup.
    if (const auto& areas = v["dragAreas"]; areas.isArray())
    {
        dragAreas.clear();

        for (const auto& a : *areas.getArray())
            if (const auto r = rectangleFromVar (a); r.getWidth() > 0 && r.getHeight() > 0)
                dragAreas.add (r);
    }
}

// Default look -------------------------------------------------------------------------------------

ModulatorDragData DiVivada::HoverPopupLookandFeel::getModulatorDragData (juce::Component& slider,
                                                                         juce::StringArray sourceNames)
{
    ModulatorDragData l;
    // The layout is in the coordinates of the slider's parent, because the popup becomes a sibling
    // of the slider, not its child.
    const auto b = slider.getBoundsInParent();
    const int n = sourceNames.size();
    // The width has to match what is cut off below: three sources give 200, made of 3 * 30 for the
    // items, a gap of 10 and 100 for the label.
    auto row = juce::Rectangle<int> (b.getX(), b.getBottom() + 5, 30 * n + 110, 30);

    for (int i = 0; i < n; ++i)
        l.dragAreas.add (row.removeFromLeft (30));

    row.removeFromLeft (10);
    l.labelArea = row.removeFromLeft (100);
    return l;
}

// The label names the hovered item, so without one nothing is drawn.
void DiVivada::HoverPopupLookandFeel::drawModulationDragBackground (juce::Graphics& g, juce::Component&,
                                                                    const ModulationDragInfo& d,
                                                                    juce::Rectangle<int> labelArea)
{
    if (!d.hover)
        return;

    g.setColour (juce::Colour (0xffe0e0e0));
    g.fillRoundedRectangle (labelArea.toFloat(), 3.0f);
    g.setColour (juce::Colour (0xff313131));
    g.setFont (juce::Font (13.0f));
    g.drawText (d.sourceName + ": " + d.valueText, labelArea.reduced (3, 0), juce::Justification::centredLeft, true);
}

void DiVivada::HoverPopupLookandFeel::drawModulationDragger (juce::Graphics& g, juce::Component& slider,
                                                             const ModulationDragInfo& d)
{
    const auto area = d.area.toFloat();
    const auto inner = area.reduced (4.0f);
    const auto centre = inner.getCentre();
    const auto rx = inner.getWidth() * 0.5f, ry = inner.getHeight() * 0.5f;

    // Both paths also span the item's corners, so their bounds cover the whole area.
    const auto arc = [&] (float from, float to)
    {
        juce::Path p;
        p.startNewSubPath (area.getTopLeft());
        p.startNewSubPath (area.getBottomRight());
        p.addCentredArc (centre.x, centre.y, rx, ry, 0.0f, from, to, true);
        return p;
    };

    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The dim track shows the full range. Angles are radians clockwise from the top, so -2.5 to
    // 2.5 leaves a gap at the bottom.
    g.setColour (juce::Colour (0x44000000));
    g.strokePath (arc (-2.5f, 2.5f), stroke);

    const auto v = d.value;
    float from = 0.0f, to = 1.0f;

    // Mode 0 fills from the left end: a value of 0.5 spans -2.5 to 0, the top. Mode 1 starts at
    // the top and follows the sign: -0.4 ends at -1. Mode 2 grows to both sides: 0.4 spans -1 to
    // 1.
    switch (d.mode)
    {
    case 0:
        from = -2.5f;
        to = 5.0f * v - 2.5f;
        break;
    case 1:
        from = 0.0f;
        to = 2.5f * v;
        break;
    case 2:
        from = -2.5f * v;
        to = 2.5f * v;
        break;
    default:
        break;
    }

    auto c = slider.findColour (itemColourId);

    // A fully transparent colour would make the value arc invisible, so a mostly opaque white is
    // used in its place.
    if (c.isTransparent())
        c = juce::Colours::white.withAlpha ((juce::uint8) 0xcc);

    g.setColour (c.withMultipliedAlpha (d.clicked ? 1.0f : 0.8f));
    g.strokePath (arc (from, to), stroke);
}

// Modulation updater -------------------------------------------------------------------------------

DiVivada::ModUpdater::ModUpdater (DiVivada& s, PooledUIUpdater* updater) : SimpleTimer (updater, false), slider (s)
{
    last.scaleValue = 1.0;
}

// The callback installed by setQuery() captures this object, so the slider must not keep it any
// longer.
DiVivada::ModUpdater::~ModUpdater()
{
    slider.onScaleModulation = {};
}

// The query, the drag callback and the timer are switched together: with a query the slider can
// pass drags on and the timer runs, without one both are off.
void DiVivada::ModUpdater::setQuery (Query q)
{
    query = std::move (q);

    if (query != nullptr)
    {
        slider.onScaleModulation = [this] (bool begin, float amount)
        { return query != nullptr && query->onDrag (slider.getProcessor(), begin, (double) amount); };
        start();
    }
    else
    {
        slider.onScaleModulation = {};
        stop();
    }
}

// Moves the shown modulation value towards the query's current one and repaints the slider as long
// as something changes.
void DiVivada::ModUpdater::timerCallback()
{
    auto* p = slider.getProcessor();

    if (query == nullptr || p == nullptr)
        return;

    auto d = query->getDisplayValue (p, slider.getValue(), slider.getControlRange());

    // An active modulation shows scale plus offset within 0 to 1: 0.5 and 0.3 give 0.8, while 0.7
    // and 0.6 give 1. An inactive one shows the plain slider value.
    const auto target = d.active ? juce::jlimit (0.0, 1.0, d.scaleValue + d.addValue) : d.normalisedValue;

    const bool same = d.normalisedValue == last.normalisedValue && d.scaleValue == last.scaleValue &&
                      d.addValue == last.addValue && d.active == last.active && d.modulationMin == last.modulationMin &&
                      d.modulationMax == last.modulationMax;

    // Equal query values are not enough to stop, since the smoothed value may still be on its way.
    // Once it is within 0.01 of the target, the repaints end.
    if (same && std::abs (lastSmoothed - target) <= 0.01)
        return;

    // Each update covers a tenth of the remaining distance: from 0 towards 0.8 the steps are 0.08,
    // then 0.152.
    const auto smoothed = 0.1 * target + 0.9 * lastSmoothed;
    auto shown = d;
    shown.lastModValue = smoothed; // the slider's own smoothed value, not the query's
    shown.writeToProperties (slider.getProperties());
    slider.repaint();

    last = d;
    lastSmoothed = smoothed;
}

// Popup --------------------------------------------------------------------------------------------

DiVivada::HoverPopup::HoverPopup (DiVivada& s, juce::ValueTree data, const juce::String& id,
                                  const juce::Array<int>& indexes, const juce::StringArray& names,
                                  const HoverPopupLookandFeel::ModulatorDragData& layout)
    : SimpleTimer (s.getProcessor() != nullptr ? s.getProcessor()->getModuleHost()->getGlobalUIUpdater() : nullptr,
                   false),
      slider (&s), targetId (id), matrixData (data), sourceIndexes (indexes), sourceNames (names),
      items (layout.dragAreas), labelArea (layout.labelArea), sensitivity (layout.mouseSensitivity),
      dragStyle (layout.dragDirection)
{
    setVisible (true);

    if (auto* parent = s.getParentComponent())
        parent->addChildComponent (this);

    // The popup spans the label, all items and the margin. A negative margin could turn the size
    // negative, hence the lower limit of 0 below.
    auto bounds = labelArea;

    for (auto r : items)
        bounds = bounds.getUnion (r);

    bounds = bounds.expanded (layout.margin);
    setBounds (bounds.withWidth (juce::jmax (0, bounds.getWidth())).withHeight (juce::jmax (0, bounds.getHeight())));

    // Popup and slider count as one area, including the gap between them, so the pointer can cross
    // over without starting the countdown. It is taken once and does not follow a slider that
    // moves later.
    hoverArea = getScreenBounds().getUnion (s.getScreenBounds());

    // The layout came in parent coordinates, while painting and hit tests need local ones. With an
    // item at (100, 55) as the top left of the layout and a margin of 10, the popup sits at (90,
    // 45) and the item moves to (10, 10).
    const auto offset = -getPosition();

    for (auto& r : items)
        r += offset;

    labelArea += offset;
    lastActivity = juce::Time::getMillisecondCounter();
    start();

    // A change of the container's selected source ends the popup.
    if (auto* c = sliderHoverPopupFirstContainerOf (s.getProcessor()))
    {
        container = c;
        addHoverPopupListener (c->getSelectedSourceBroadcaster(), *this,
                               [this] (int)
                               {
                                   keepOpen = false;
                                   close();
                               });
    }

    rebuild();
}

DiVivada::HoverPopup::~HoverPopup()
{
    // The broadcaster's callback works on this popup, so it is taken off the list before the popup
    // goes.
    if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
        c->getSelectedSourceBroadcaster().removeListener (this);

    detachFromUpdater();
}

// Closing is posted as a message, since the callers are the popup's own timer, mouse and listener
// callbacks. The message holds the slider, not the popup, and looks the popup up again when it
// runs.
void DiVivada::HoverPopup::close()
{
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<juce::Component> (slider)]
        {
            auto* s = asSlider (safe.getComponent());

            if (s == nullptr)
                return;

            // The animator fades a proxy picture of the component, so the popup itself can be
            // deleted straight after this call.
            if (auto* popup = s->getHoverPopup(); popup != nullptr && popup->isShowing())
                juce::Desktop::getInstance().getAnimator().fadeOut (popup, fadeOutMs);

            if (auto* popup = s->getHoverPopup())
                popup->setVisible (false);

            s->deleteHoverPopup();
        });
}

// Null when the slider or its processor is gone. A value tree accepts that and makes the change
// without an undo step.
juce::UndoManager* DiVivada::HoverPopup::getUndoManager() const
{
    auto* s = asSlider (slider.getComponent());
    auto* p = s != nullptr ? s->getProcessor() : nullptr;
    return p != nullptr ? p->getModuleHost()->getControlUndoManager() : nullptr;
}

// Derives converters and intensities anew from the source indexes and the matrix data. Once the
// slider is gone the lists stay empty, and the index checks in the handlers then turn edits away.
void DiVivada::HoverPopup::rebuild()
{
    values.clear();
    dragStartValues.clear();
    converters.clear();

    auto* s = asSlider (slider.getComponent());

    if (s == nullptr)
        return;

    auto* p = s->getProcessor();

    // A matrix modulator target reads in the units of the modulator's value; script sliders
    // describe their target per source.
    if (auto* host = p != nullptr ? p->getModuleHost() : nullptr;
        host != nullptr && host->getMatrixTargetIndex (targetId) == 1)
    {
        if (auto* mm = matrixModulatorFor (p, s->getAttributeIndex(), targetId))
        {
            const auto& range = mm->getRangeData();

            for (auto sourceIndex : sourceIndexes)
            {
                Converter::ConstructData d;
                d.target = mm;
                d.parameterIndex = MatrixModulator::Value;
                d.textConverter = range.mode;
                d.intensityMode = (int) getConnection (sourceIndex)[MatrixIds::Mode];
                d.targetRange = range.inputRange;
                d.owner = s;
                converters.add (new Converter (d));
            }
        }
    }
    else if (p != nullptr)
    {
        if (auto* ss = scriptSliderOf (p, s->getAttributeIndex()))
        {
            if (auto* connection = ss->getMatrixConnection())
            {
                for (auto sourceIndex : sourceIndexes)
                {
                    const auto info = connection->getTargetInfo (sourceIndex);
                    Converter::ConstructData d;
                    d.target = info.processor;
                    d.parameterIndex = info.componentIndex;
                    d.textConverter = info.mode;
                    d.intensityMode = (int) getConnection (sourceIndex)[MatrixIds::Mode];
                    d.targetRange = DualRangeData::Range (info.range);
                    d.owner = s;

                    if (d.target != nullptr)
                        converters.add (new Converter (d));
                }
            }
        }
    }

    for (auto sourceIndex : sourceIndexes)
    {
        values.push_back (getIntensity (sourceIndex));
        dragStartValues.push_back (values.back());
    }

    repaint();
}

// The first child matching both target and source wins. A ValueTree is a shared handle, so setting
// a property on the result changes the matrix data itself. Without a match the result is invalid,
// and its properties read as 0 or false.
juce::ValueTree DiVivada::HoverPopup::getConnection (int sourceIndex) const
{
    for (const auto& c : matrixData)
        if (c[MatrixIds::TargetId].toString() == targetId && (int) c[MatrixIds::SourceIndex] == sourceIndex)
            return c;

    return {};
}

float DiVivada::HoverPopup::getIntensity (int sourceIndex) const
{
    const auto c = getConnection (sourceIndex);
    return c.isValid() ? (float) (double) c[MatrixIds::Intensity] : 0.0f;
}

// Takes a position in the popup, not a source index as getConnection() does. The position must be
// valid: out of range the array gives 0, which would read the connection of source 0.
int DiVivada::HoverPopup::getMode (int itemIndex) const
{
    return (int) getConnection (sourceIndexes[itemIndex])[MatrixIds::Mode];
}

// Mode 0 allows 0 to 1, the other modes -1 to 1, so -0.3 becomes 0 in mode 0 and stays -0.3 in
// mode 2. A value that is not finite becomes 0 first, as the range check cannot catch a NaN.
float DiVivada::HoverPopup::limit (int itemIndex, double v) const
{
    const auto lower = getMode (itemIndex) == 0 ? 0.0 : -1.0;
    return (float) juce::jlimit (lower, 1.0, std::isfinite (v) ? v : 0.0);
}

void DiVivada::HoverPopup::setIntensity (int itemIndex, float v)
{
    if (!juce::isPositiveAndBelow (itemIndex, (int) values.size()))
        return;

    values[(size_t) itemIndex] = v;

    // A connection that has vanished from the tree is not created again; then the change stays in
    // the popup's own list.
    if (auto c = getConnection (sourceIndexes[itemIndex]); c.isValid())
        c.setProperty (MatrixIds::Intensity, (double) v, getUndoManager());

    repaint();
}

// Updates the popup after its caller took the connection out of the tree, as rebuild() reads the
// remaining ones from there.
void DiVivada::HoverPopup::removeEntry (int itemIndex)
{
    // With the last entry the popup itself goes. The lists stay as they are, because closing
    // happens later and the popup may be painted until then.
    if (sourceNames.size() <= 1)
    {
        close();
        return;
    }

    sourceNames.remove (itemIndex);
    sourceIndexes.remove (itemIndex);

    // The indicators left keep their places from the left; the popup keeps its bounds.
    items.removeLast();
    items.removeIf ([] (juce::Rectangle<int> r) { return r.isEmpty(); });
    // The old index may now mean the next entry or lie past the end, so nothing counts as hovered
    // until the mouse moves again.
    hoverIndex = -1;
    rebuild();
}

// Polls the pointer instead of relying on mouse-exit events, because the area that keeps the popup
// open also covers the slider and the gap.
void DiVivada::HoverPopup::timerCallback()
{
    auto pos = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();

    if (const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor(); scale != 1.0f)
        pos /= scale;

    const auto now = juce::Time::getMillisecondCounter();

    // With the last activity at 1000 ms, the popup is still open at 1300 and closes on the first
    // tick after that. The unsigned difference stays right when the millisecond counter wraps.
    if (keepOpen || hoverArea.contains (pos.roundToInt()))
        lastActivity = now;
    else if (now - lastActivity > closeAfterMs)
        close();
}

// Where items overlap the first one wins; -1 means that the point is on no item.
int DiVivada::HoverPopup::getItemAt (juce::Point<int> p) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].contains (p))
            return i;

    return -1;
}

// The margin and the gaps between items do not take the mouse, so clicks there reach the
// components behind the popup.
bool DiVivada::HoverPopup::hitTest (int x, int y)
{
    return labelArea.contains (x, y) || getItemAt ({ x, y }) != -1;
}

void DiVivada::HoverPopup::mouseMove (const juce::MouseEvent& e)
{
    hoverIndex = getItemAt (e.getPosition());
    repaint();
}

void DiVivada::HoverPopup::mouseEnter (const juce::MouseEvent&)
{
    // Ends a hold set by showHoverPopup(), the menu or a drag: with the pointer back on the popup,
    // its position decides again.
    keepOpen = false;
    repaint();
}

// The ids must match the cases of performMenuItem(), where 4 to 6 stand for modes 0 to 2.
juce::PopupMenu DiVivada::HoverPopup::createMenu (int itemIndex) const
{
    const auto c = getConnection (sourceIndexes[itemIndex]);
    const auto mode = (int) c[MatrixIds::Mode];

    juce::PopupMenu m;
    m.addItem (1, "Remove connection");
    m.addItem (2, "Enter value");
    m.addSeparator();
    m.addItem (3, "Inverted", true, (bool) c[MatrixIds::Inverted]);
    m.addItem (4, "Scaled", true, mode == 0);
    m.addItem (5, "Unipolar", true, mode == 1);
    m.addItem (6, "Bipolar", true, mode == 2);
    return m;
}

void DiVivada::HoverPopup::performMenuItem (int itemIndex, int result)
{
    // The menu was open in the meantime, so the entry it was opened for may no longer exist.
    if (!juce::isPositiveAndBelow (itemIndex, sourceIndexes.size()))
        return;

    auto c = getConnection (sourceIndexes[itemIndex]);
    auto* um = getUndoManager();

    switch (result)
    {
    // The menu was dismissed without a choice, so the hold set before it opened ends here.
    case 0:
        keepOpen = false;
        break;
    case 1:
        if (c.isValid())
            matrixData.removeChild (c, um);

        removeEntry (itemIndex);
        return;
    case 2:
        // showTextEditor() works on the hovered item, which can have changed while the menu was
        // open.
        hoverIndex = itemIndex;
        showTextEditor();
        break;
    case 3:
        if (c.isValid())
            c.setProperty (MatrixIds::Inverted, !(bool) c[MatrixIds::Inverted], um);
        break;
    case 4:
    case 5:
    case 6:
        // Id 5, for example, stores mode 1.
        if (c.isValid())
            c.setProperty (MatrixIds::Mode, result - 4, um);

        // The converters carry the mode they were built with, so they have to be made again.
        rebuild();
        break;
    default:
        break;
    }
}

void DiVivada::HoverPopup::mouseDown (const juce::MouseEvent& e)
{
    hoverIndex = getItemAt (e.getPosition());

    if (hoverIndex != -1 && e.mods.isRightButtonDown())
    {
        // The pointer may leave the popup on its way through the menu, which would otherwise start
        // the countdown.
        keepOpen = true;
        auto menu = createMenu (hoverIndex);
        // Events go on while the menu is open: they can delete this popup or move the hover index.
        // Hence the guarded pointer and the copy of the index.
        const juce::Component::SafePointer<juce::Component> safe (this);
        const auto index = hoverIndex;
        const auto result = PopupLookAndFeel::showAtComponent (menu, this, false);

        if (safe == nullptr)
            return;

        performMenuItem (index, result);
    }

    // Choosing a menu item may have reset the hover index to -1. The start value comes from the
    // tree, so changes made outside the popup since the last rebuild count too.
    if (juce::isPositiveAndBelow (hoverIndex, (int) dragStartValues.size()))
        dragStartValues[(size_t) hoverIndex] = getIntensity (sourceIndexes[hoverIndex]);

    repaint();
}

void DiVivada::HoverPopup::mouseDrag (const juce::MouseEvent& e)
{
    // Outside the popup the drag itself has to keep it open; inside, the timer sees the pointer
    // within the hover area.
    keepOpen = !getLocalBounds().contains (e.getPosition());

    auto* s = slider.getComponent();

    if (s == nullptr || !juce::isPositiveAndBelow (hoverIndex, (int) dragStartValues.size()))
        return;

    // Distances are measured in slider widths and heights. The lower limit of 1 avoids a division
    // by zero for an empty slider.
    auto dx = (double) e.getDistanceFromDragStartX() / juce::jmax (1, s->getWidth());
    auto dy = (double) e.getDistanceFromDragStartY() / juce::jmax (1, s->getHeight());

    if (dragStyle == 3)
        dx = 0.0;
    else if (dragStyle == 2)
        dy = 0.0;

    // Up counts as positive. On a slider of 100 x 50, going 40 right and 20 up gives 0.4 + 0.4,
    // times 0.25 at sensitivity 1, so 0.3 becomes 0.5. Working from the start value keeps rounding
    // and limits from adding up during the drag.
    const auto v = (dx - dy) * sensitivity * 0.25 + dragStartValues[(size_t) hoverIndex];
    setIntensity (hoverIndex, limit (hoverIndex, v));
}

void DiVivada::HoverPopup::mouseUp (const juce::MouseEvent& e)
{
    // On a mouse-up the modifiers still name the released button. A right click keeps the hold,
    // which a text editor opened from the menu needs.
    if (!e.mods.isRightButtonDown())
        keepOpen = false;

    repaint();
}

void DiVivada::HoverPopup::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!juce::isPositiveAndBelow (hoverIndex, sourceIndexes.size()))
        return;

    // The tree goes first, since removeEntry() rebuilds the popup from it.
    if (auto c = getConnection (sourceIndexes[hoverIndex]); c.isValid())
        matrixData.removeChild (c, getUndoManager());

    removeEntry (hoverIndex);
}

void DiVivada::HoverPopup::showTextEditor()
{
    // Without a converter the value has no text form to edit, so no editor opens.
    if (!juce::isPositiveAndBelow (hoverIndex, converters.size()))
        return;

    keepOpen = true;
    textEditor = std::make_unique<juce::TextEditor>();

    if (auto* s = slider.getComponent())
        textEditor->setLookAndFeel (&s->getLookAndFeel());

    addAndMakeVisible (*textEditor);
    textEditor->setBounds (labelArea);

    // Below a style-sheet root the editor looks like the rest of that interface.
    if (auto* root = simple_css::CSSRootComponent::findRootComponent (slider.getComponent()))
        if (auto sheet = root->css.getForComponent (textEditor.get()))
            simple_css::StyleSheet::applyStyleToJuceComponent (sheet, root, *textEditor, 0);

    textEditor->setText (converters[hoverIndex]->getText (values[(size_t) hoverIndex]), juce::dontSendNotification);
    textEditor->onReturnKey = [this] { applyEditorText(); };
    // Return and a click elsewhere both apply the text.
    textEditor->onFocusLost = [this] { applyEditorText(); };
    textEditor->grabKeyboardFocus();
}

void DiVivada::HoverPopup::applyEditorText()
{
    // Hiding the editor below can take its focus away and call this function again; the visibility
    // check ends that second run.
    if (textEditor == nullptr || !textEditor->isVisible())
        return;

    // Typed numbers can lie outside the range of the mode, so they pass the same limits as a drag.
    if (juce::isPositiveAndBelow (hoverIndex, converters.size()))
        setIntensity (hoverIndex, limit (hoverIndex, converters[hoverIndex]->getValue (textEditor->getText())));

    keepOpen = false;
    textEditor->setVisible (false);

    // This runs inside a callback of the editor, which therefore cannot be deleted yet. The weak
    // reference covers a popup that is deleted before the message arrives.
    juce::MessageManager::callAsync (
        [safe = juce::WeakReference<HoverPopup> (this)]
        {
            if (auto* p = safe.get())
                p->textEditor.reset();
        });
}

void DiVivada::HoverPopup::paint (juce::Graphics& g)
{
    auto* s = asSlider (slider.getComponent());

    if (s == nullptr)
        return;

    auto& laf = s->getHoverPopupLookAndFeel();
    const bool down = juce::Desktop::getInstance().getMainMouseSource().isDragging() || isMouseButtonDown (true);

    HoverPopupLookandFeel::ModulationDragInfo whole;
    whole.area = getLocalBounds();
    whole.targetName = targetId;
    whole.hover = hoverIndex != -1;
    whole.clicked = isMouseButtonDown (true);

    // A layout can hold more areas than there are sources, so a hovered item does not prove that a
    // source belongs to it.
    if (juce::isPositiveAndBelow (hoverIndex, sourceIndexes.size()))
    {
        whole.sourceIndex = sourceIndexes[hoverIndex];
        whole.sourceName = sourceNames[hoverIndex];
        whole.setMode (getMode (hoverIndex));
        whole.value = getShownValue (hoverIndex);

        // The array gives null for an index past its end. The value is then shown as a percentage:
        // 0.256 reads "26%".
        if (auto* c = converters[hoverIndex])
            whole.valueText = c->getText (whole.value);
        else
            whole.valueText = juce::String (juce::roundToInt (whole.value * 100.0f)) + "%";
    }

    laf.drawModulationDragBackground (g, *s, whole, labelArea);

    // The shorter list decides, so spare areas stay blank and sources without an area are left
    // out.
    for (int i = 0; i < items.size() && i < sourceIndexes.size(); ++i)
    {
        HoverPopupLookandFeel::ModulationDragInfo d;
        d.area = items[i];
        d.hover = i == hoverIndex;
        d.clicked = d.hover && down;
        d.sourceIndex = sourceIndexes[i];
        d.sourceName = sourceNames[i];
        d.setMode (getMode (i));
        d.value = getShownValue (i);
        laf.drawModulationDragger (g, *s, d);
    }
}

// The slider's side ----------------------------------------------------------------------------------

DiVivada::HoverPopupLookandFeel& DiVivada::getHoverPopupLookAndFeel()
{
    // The slider's own look counts too: script sliders carry theirs themselves.
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (auto* l = dynamic_cast<HoverPopupLookandFeel*> (&c->getLookAndFeel()))
            return *l;

    // Made on first use and kept by the slider, because callers receive a reference to it.
    if (defaultPopupLookAndFeel == nullptr)
        defaultPopupLookAndFeel = std::make_unique<HoverPopupLookandFeel>();

    return *defaultPopupLookAndFeel;
}

juce::String DiVivada::getMatrixTargetId() const
{
    auto* p = getProcessor();

    if (p == nullptr)
        return {};

    // A script slider names its target itself; its module's parameter names are the texts
    // MIDI learn lists show.
    if (auto* ss = scriptSliderOf (p, getAttributeIndex()))
        return ss->getScriptObjectProperty ("matrixTargetId").toString();

    // For other processors the parameter's name serves as the target id.
    return p->getParameterName (getAttributeIndex());
}

void DiVivada::deleteHoverPopup()
{
    // The popup may be the component whose handler runs: hide it now, delete it later.
    if (auto old = std::move (hoverPopup))
    {
        // The member is already null here, so the slider can create a new popup before the old one
        // is deleted.
        old->setVisible (false);

        if (auto* parent = old->getParentComponent())
            parent->removeChildComponent (old.get());

        // The message takes over ownership, as the popup may still have a handler on the call
        // stack.
        juce::MessageManager::callAsync ([p = old.release()] { delete p; });
    }
}

void DiVivada::showHoverPopup (bool show)
{
    // A slider without a modulation query has no popup to show.
    if (modUpdater == nullptr || modUpdater->getQuery() == nullptr)
        return;

    // An open popup is reused: showing it again holds it open, and hiding deletes it unless
    // something holds it.
    if (hoverPopup != nullptr)
    {
        if (show)
            hoverPopup->setKeepOpen (true);
        else if (!hoverPopup->isKeptOpen())
            deleteHoverPopup();

        return;
    }

    if (!show)
        return;

    auto* container = sliderHoverPopupFirstContainerOf (getProcessor());

    if (container == nullptr)
        return;

    const auto targetId = getMatrixTargetId();
    const auto matrixData = container->getMatrixData();
    juce::Array<int> indexes;

    for (const auto& c : matrixData)
        if (ValueTreeHelpers::hasTargetId (c, targetId))
            indexes.add ((int) c[MatrixIds::SourceIndex]);

    // A target without connections has nothing to edit, so no empty popup appears.
    if (indexes.isEmpty())
        return;

    const auto ids = container->getGlobalModulatorIds();
    juce::StringArray names;

    // A source index without a known id gets an empty name instead of being skipped, which keeps
    // names and indexes at the same positions.
    for (auto i : indexes)
        names.add (juce::isPositiveAndBelow (i, ids.size()) ? ids[i] : juce::String());

    const auto layout = getHoverPopupLookAndFeel().getModulatorDragData (*this, names);

    if (layout.dragAreas.isEmpty())
        return;

    // Other sliders' popups go first (collected, as deleting one changes the tree walked).
    juce::Array<juce::Component::SafePointer<DiVivada>> others;

    findHoverPopupRecursively (getTopLevelComponent(),
                               [this, &others] (HoverPopup& other)
                               {
                                   if (auto* owner = asSlider (other.getSlider()); owner != nullptr && owner != this)
                                       others.add (owner);

                                   // Refusing each popup keeps the search going through the whole
                                   // window.
                                   return false;
                               });

    for (auto& o : others)
        if (o != nullptr)
            o->deleteHoverPopup();

    deleteHoverPopup();
    // The popup adds itself to the slider's parent, but the slider stays its owner.
    hoverPopup = std::make_unique<HoverPopup> (*this, matrixData, targetId, indexes, names, layout);
}

// Generic helpers ----------------------------------------------------------------------------------

void addHoverPopupListener (LambdaBroadcaster<int>& broadcaster, DiVivada::HoverPopup& popup,
                            const std::function<void (int)>& callback)
{
    // The popup serves as the key under which its destructor removes the listener. The reference
    // handed to the lambda is ignored, so the callback works with what it captured.
    broadcaster.addListener (
        &popup, [callback] (DiVivada::HoverPopup&, int v) { callback (v); }, false);
}

// Visits the component and then its children, depth first, until the predicate accepts a popup;
// the result tells whether one was accepted. The predicate must not add or remove components, as
// the child lists are being walked.
bool findHoverPopupRecursively (juce::Component* c, const std::function<bool (DiVivada::HoverPopup&)>& predicate)
{
    if (c == nullptr)
        return false;

    if (auto* p = dynamic_cast<DiVivada::HoverPopup*> (c); p != nullptr && predicate (*p))
        return true;

    for (auto* child : c->getChildren())
        if (findHoverPopupRecursively (child, predicate))
            return true;

    return false;
}

} // namespace vezu
