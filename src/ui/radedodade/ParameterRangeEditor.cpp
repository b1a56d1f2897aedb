/*
 * Edits a knob's range, skew and value in place, by dragging, typing or menu. A drag moves a
 * window of fractions over oldRange, the range at the start of the drag, and applyWindow turns it
 * into real limits that are written to the parameter tree. After the drag the new range becomes
 * oldRange and the window glides back to 0 ... 1. One timer drives the fades, the delayed close
 * and this glide, and much of the mouse and paint code checks whether it runs.
 */
#include "ui/radedodade/ParameterSlider.h"
#include "ui/look/PixelAlignedDrawer.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/math/ModulationHelpers.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>

namespace radedodade
{

namespace
{

constexpr juce::uint32 rangeEditorHighlight = 0xFF90FFB1;

juce::String middleValueText (double v)
{
    // The zeros go first and the point second, so 100.000000 becomes 100 and not 1, and 0.500000
    // becomes 0.5.
    return juce::String (v, 6, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// At most six significant digits, written plainly.
juce::String sixDigits (double v)
{
    if (v == 0.0 || !std::isfinite (v))
        return juce::String (std::isfinite (v) ? 0.0 : v);

    // The power of ten of the first digit decides how many decimals are left: 1234.5678 has 3, so
    // 2 decimals remain and it becomes 123457 / 100 = 1234.57. Zero has no logarithm and is
    // answered above.
    const auto digits = juce::jmax (0, 5 - (int) std::floor (std::log10 (std::abs (v))));
    return middleValueText (juce::roundToInt (v * std::pow (10.0, digits)) / std::pow (10.0, digits));
}

// The converter names the menu offers, "Undefined" (no converter) first.
const juce::StringArray& textConverterNames()
{
    static const juce::StringArray names{ "Undefined", "Frequency", "Time", "TempoSync", "Pan", "NormalizedPercentage",
                                          "Decibel" };
    return names;
}

// The menu lists each mode once.
juce::StringArray externalModulationModes()
{
    auto names = modulation::getTargetModeNames();
    names.removeDuplicates (false);
    return names;
}

} // namespace

ParameterSlider::RangeComponent::RangeComponent (bool isTemporary, ParameterSlider& k, const juce::File& presetFile)
    : knob (k), presets (presetFile), temporary (isTemporary)
{
    // While this tree is valid the parameter is driven by a connection: the value can then not be
    // dragged, and the menu can copy the range to the source.
    if (auto* p = knob.getParameter())
        sourceTree = p->getConnectionSourceTree (true);

    // originalRange stays as it was when the editor opened, for "Reset Range"; oldRange moves on
    // with each finished edit.
    originalRange = oldRange = getCurrentRange();
    window = ParameterRange (0.0, 1.0);
    dragStartWindow = window;
    namePrompt = [] { return vezu::AlertHelpers::askForName ("Range"); };

    setRepaintsOnMouseActivity (true);
    setAlpha (0.0f);
    startTimer (30);
    timerCallback();
}

ParameterSlider::RangeComponent::~RangeComponent()
{
    textEditor = nullptr;
    stopTimer();
}

// Reads the range from the slider, with an end that is never below the start, and the inversion
// from the tree, where either the plain property or the stored range can set it.
ParameterRange ParameterSlider::RangeComponent::getCurrentRange() const
{
    const auto start = knob.getMinimum();
    ParameterRange r (start, juce::jmax (knob.getMaximum(), start), knob.getInterval(), knob.getSkewFactor());
    r.range.symmetricSkew = false;
    r.inverted = (bool) knob.getParameterTree()[PropertyIds::Inverted] ||
                 readRangeFromTree (knob.getParameterTree(), RangeIdSet::RadedodadeIds).inverted;
    r.updateIdentity();
    return r;
}

// Writes the range to the parameter tree through the node's undo manager, if there is a node. Pass
// false for updateOldRange during a drag: the window's fractions refer to oldRange, and moving
// that with each mouse event would apply the same drag again and again.
void ParameterSlider::RangeComponent::applyRange (const ParameterRange& r, bool updateOldRange)
{
    auto tree = knob.getParameterTree();

    if (!tree.isValid())
        return;

    writeRangeToTree (tree, r, knob.getNode() != nullptr ? knob.getNode()->getUndoManager() : nullptr,
                      RangeIdSet::RadedodadeIds);

    if (updateOldRange)
        oldRange = r;

    repaint();
}

void ParameterSlider::RangeComponent::applyWindow (bool updateOldRange)
{
    const auto s0 = oldRange.range.start;
    const auto e0 = juce::jmax (oldRange.range.end, s0);

    // The window holds fractions of oldRange: 0.25 ... 1 over 0 to 100 gives 25 to 100, and an end
    // of 1.5 widens it to 150. The skew comes from dragSkew, which mouseDown has to set first.
    ParameterRange r (s0 + (e0 - s0) * window.range.start, s0 + (e0 - s0) * window.range.end, knob.getInterval(),
                      dragSkew, oldRange.inverted);
    r.range.symmetricSkew = false;
    applyRange (r, updateOldRange);
}

//==============================================================================
float ParameterSlider::RangeComponent::getPixel() const
{
    // The length of one screen pixel in component units, 0.5 at a scale of 2. The lower limit
    // keeps a scale of zero from dividing.
    return 1.0f / juce::jmax (0.01f, getApproximateScaleFactorForComponent (this));
}

juce::Rectangle<float> ParameterSlider::RangeComponent::getOuterArea() const
{
    const auto P = getPixel();
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The bottom 18 units are left to the text. At 200 x 76 and P = 1 this gives x = 3, width 194
    // and height 58.
    return { 3.0f * P, 0.0f, juce::jmax (0.0f, w - 6.0f * P), juce::jmax (0.0f, h - juce::jmin (h, 18.0f)) };
}

// The part of the outer area that the window covers. With clampWindow false the bar may run past
// the edges, as the window does while an end is dragged outwards.
juce::Rectangle<float> ParameterSlider::RangeComponent::getBarArea (bool clampWindow) const
{
    const auto P = getPixel();
    const auto outer = getOuterArea();
    const auto M = juce::jmax (0.0f, outer.getWidth() - 6.0f * P);

    auto o = (float) window.range.start, r = (float) window.range.end;

    if (clampWindow)
    {
        o = juce::jlimit (0.0f, 1.0f, o);
        r = juce::jlimit (0.0f, 1.0f, r);
    }

    // With an outer width of 194 and P = 1, M is 188. A window of 0.25 ... 1 then starts at 6 + 47
    // = 53 and is 141 wide. The inner jmin keeps the width from going negative when the ends
    // cross.
    const auto left = juce::jmin (M, M * o);
    const auto width = M - left - juce::jmin (M - left, (1.0f - r) * M);
    return { 6.0f * P + left, 3.0f * P, width, juce::jmax (0.0f, outer.getHeight() - 6.0f * P) };
}

juce::Rectangle<int> ParameterSlider::RangeComponent::getTextArea() const
{
    const auto h = juce::jmin (getHeight(), 24);
    return { 0, getHeight() - h, getWidth(), h };
}

int ParameterSlider::RangeComponent::getHitMode (juce::Point<int> position) const
{
    // The mode is held for the whole drag, so the pointer may leave the part it started on without
    // switching to another one.
    if (dragMode != None && isMouseButtonDown())
        return dragMode;

    if (!getLocalBounds().contains (position))
        return None;

    const auto b = getBarArea (true);
    const auto x = (float) position.x;

    // The ends are tested by x alone, so they reach down into the text strip as well. The left end
    // is tested first and wins where a narrow bar makes the two zones overlap.
    if (std::abs (x - b.getX()) < 8.0f)
        return LeftEnd;

    if (std::abs (x - b.getRight()) < 8.0f)
        return RightEnd;

    if (x < b.getX())
        return ValueArea;

    // Inside the bar a drag bends the curve. What remains, the strip below the bar and the space
    // to its right, edits the value.
    if (b.contains (position.toFloat()))
        return Skew;

    return ValueArea;
}

//==============================================================================
void ParameterSlider::RangeComponent::closeEditor (bool fade)
{
    if (fade)
    {
        fadingOut = true;
        fadingIn = false;
        startTimer (30);
        return;
    }

    juce::Component::SafePointer<ParameterSlider> safeKnob (&knob);
    juce::WeakReference<RangeComponent> safeThis (this);

    // Deferred so that the timer callback that asked for the removal has returned before the knob
    // removes the editor. Either of them may be gone by then, so both are checked.
    juce::MessageManager::callAsync (
        [safeKnob, safeThis]
        {
            auto* k = safeKnob.getComponent();
            auto* e = safeThis.get();

            if (k == nullptr || e == nullptr)
                return;

            // The animator fades a proxy image, which lets the editor itself be hidden right away.
            // It has to be started while the editor is still showing.
            if (e->isShowing())
                juce::Desktop::getInstance().getAnimator().animateComponent (e, e->getBounds(), 0.0f, 100, true, 1.0,
                                                                             1.0);

            e->setVisible (false);
            k->removeRangeEditor();
        });
}

void ParameterSlider::RangeComponent::startClosingIfLeft()
{
    // Children count as part of the editor here, so the mouse over an open text field keeps it
    // open. A sticky editor is left alone.
    if (temporary && !isMouseOver (true))
        closeEditor (true);
}

// Runs one job per tick, in this order: the wait before closing, the fade in, the fade out, and
// last the glide of the window back to the full width. Each earlier job returns, so the later ones
// pause until it is done.
void ParameterSlider::RangeComponent::timerCallback()
{
    if (closeTime != 0)
    {
        // The timer keeps running after the 500 ms, so the next tick starts the fade out.
        if (juce::Time::getMillisecondCounter() - closeTime > 500)
        {
            fadingOut = true;
            closeTime = 0;
        }

        return;
    }

    if (fadingIn)
    {
        // From 0 this takes seven ticks, about 210 ms. The knob gets the opposite alpha, so the
        // two cross-fade.
        alpha += 0.15f;

        if (alpha >= 1.0f)
        {
            alpha = 1.0f;
            stopTimer();
            fadingIn = false;
        }

        setAlpha (alpha);
        knob.setAlpha (1.0f - alpha);
        return;
    }

    if (fadingOut)
    {
        alpha -= 0.15f;
        setAlpha (juce::jmax (0.0f, alpha));
        knob.setAlpha (1.0f - juce::jmax (0.0f, alpha));

        if (alpha < 0.1f)
        {
            stopTimer();
            closeEditor (false);
        }

        return;
    }

    // Each tick removes 30 percent of the gap on both sides. A start of 0.25 goes to 0.175, then
    // 0.1225, and is within 0.01 after ten ticks, about 300 ms.
    window.range.start *= 0.7;
    window.range.end = 0.7 * window.range.end + 0.3;
    repaint();

    if (std::abs (1.0 - (window.range.end - window.range.start)) < 0.01)
    {
        // Snaps to the exact window, as the steps above only approach it. The mouse may have left
        // during the glide, when mouseExit starts no close, so that is checked here.
        window = ParameterRange (0.0, 1.0);
        stopTimer();
        startClosingIfLeft();
    }
}

//==============================================================================
void ParameterSlider::RangeComponent::mouseMove (const juce::MouseEvent& e)
{
    // A temporary editor lives only while Alt is held: the first move without it starts the fade,
    // unless the timer is already busy.
    if (temporary && !fadingOut && !isTimerRunning() && !e.mods.isAltDown())
        closeEditor (true);

    // Indexed by the hit mode, so the order has to follow the values of the modes.
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::NormalCursor, juce::MouseCursor::UpDownResizeCursor, juce::MouseCursor::LeftEdgeResizeCursor,
        juce::MouseCursor::RightEdgeResizeCursor, juce::MouseCursor::NormalCursor
    };

    setMouseCursor (cursors[juce::jlimit (0, 4, getHitMode (e.getPosition()))]);
    repaint();
}

void ParameterSlider::RangeComponent::mouseEnter (const juce::MouseEvent&)
{
    // Coming back cancels a pending close. A fade that has already begun turns round from the
    // alpha it has reached, without a jump.
    if (closeTime != 0 || fadingOut)
    {
        if (fadingOut)
        {
            fadingOut = false;
            fadingIn = true;
        }

        closeTime = 0;
        stopTimer();

        if (fadingIn)
            startTimer (30);
    }
}

void ParameterSlider::RangeComponent::mouseExit (const juce::MouseEvent&)
{
    dragMode = None;

    // A running fade or glide is not interrupted; the glide looks for the mouse itself when it
    // ends.
    if (temporary && !isTimerRunning())
    {
        // Zero means that no close is pending, so a clock that reads 0 is stored as 1.
        closeTime = juce::jmax (1u, juce::Time::getMillisecondCounter());
        startTimer (30);
    }

    repaint();
}

void ParameterSlider::RangeComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown())
    {
        // Made sticky first, so that the editor does not close under the text field when the mouse
        // leaves.
        temporary = false;
        showTextEditor (getHitMode (e.getPosition()));
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        // The menu answers later, when the editor may already be deleted, so the callback holds a
        // weak reference.
        juce::WeakReference<RangeComponent> safeThis (this);
        auto m = createMenu();
        m.setLookAndFeel (&knob.getKnobLookAndFeel());
        m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                         [safeThis] (int result)
                         {
                             if (auto* r = safeThis.get())
                             {
                                 r->performMenuItem (result);
                                 r->repaint();
                             }
                         });
        return;
    }

    dragMode = getHitMode (e.getPosition());
    // Fixes the range that the window's fractions refer to until the button is released.
    oldRange = getCurrentRange();

    // A click sets the value at once, without waiting for a drag. At width 200 and P = 1, x = 100
    // is (100 - 3) / 194 = 0.5 of the travel.
    if (dragMode == ValueArea && !sourceTree.isValid())
    {
        const auto P = getPixel();
        const auto p = juce::jlimit (
            0.0, 1.0, ((double) e.position.x - 3.0 * P) / juce::jmax (0.0, (double) getWidth() - 6.0 * P));
        knob.setValue (getCurrentRange().convertFrom0to1 (p, false), juce::sendNotificationSync);
    }

    // The drag is computed from this copy and the total distance, so rounding does not add up from
    // event to event. The skew is added because the window itself does not carry the knob's.
    dragStartWindow = window;
    dragStartWindow.range.skew = knob.getSkewFactor();
    dragSkew = knob.getSkewFactor();
    repaint();
}

void ParameterSlider::RangeComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isShiftDown() || !e.mouseWasDraggedSinceMouseDown())
        return;

    const auto P = (double) getPixel();
    const auto W = (double) getWidth(), H = (double) getHeight();

    if (dragMode == ValueArea && !sourceTree.isValid())
    {
        const auto p = juce::jlimit (0.0, 1.0, ((double) e.position.x - 3.0 * P) / juce::jmax (0.0, W - 6.0 * P));
        knob.setValue (getCurrentRange().convertFrom0to1 (p, false), juce::sendNotificationSync);
    }
    else if (dragMode == Skew)
    {
        const auto dy = (double) e.getDistanceFromDragStartY();
        // Dragging up by the height of the outer area doubles the skew, dragging down by it halves
        // it: at a height of 76 that is 58 units. The lower limit keeps the skew positive.
        dragSkew = juce::jmax (0.001, std::pow (2.0, -dy / juce::jmax (0.0, H - juce::jmin (H, 18.0))) *
                                          dragStartWindow.range.skew);
        window.range.skew = dragSkew;
        applyWindow (false);
    }
    else if (dragMode == LeftEnd || dragMode == RightEnd)
    {
        auto d = (double) e.getDistanceFromDragStartX() / juce::jmax (0.0, W - 6.0 * P);

        if (e.mods.isCommandDown())
            d -= std::fmod (d, 0.25);

        const auto s0 = dragStartWindow.range.start, e0 = dragStartWindow.range.end;
        const auto width = juce::jmax (e0, s0) - s0;

        if (dragMode == LeftEnd)
            window.range.start = juce::jmin (s0 + d * width, e0 - 0.05);
        else
            window.range.end = juce::jmax (e0 + d * width, s0 + 0.05);

        applyWindow (false);
    }

    repaint();
}

void ParameterSlider::RangeComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isShiftDown())
        return;

    // Commits the drag: the same limits are written once more and become oldRange. This has to
    // come before the glide below, which changes the window they are computed from.
    if (dragMode != None && e.mouseWasDraggedSinceMouseDown() && dragMode != ValueArea)
        applyWindow (true);

    if (dragMode == LeftEnd || dragMode == RightEnd)
    {
        fadingOut = false;
        // Starts the glide back to the full window. After a click without a drag the window is
        // already full, so the first tick ends it.
        startTimer (30);
    }

    dragMode = None;
    repaint();
}

void ParameterSlider::RangeComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto wasTemporary = temporary;
    temporary = !temporary;

    if (wasTemporary && !e.mods.isAltDown())
    {
        closeTime = juce::jmax (1u, juce::Time::getMillisecondCounter());
        startTimer (30);
    }
}

//==============================================================================
void ParameterSlider::RangeComponent::showTextEditor (int mode)
{
    if (mode == None)
    {
        // Return, Escape and a lost focus arrive from inside the text editor's own callbacks, so
        // it must not be deleted before they have returned.
        juce::WeakReference<RangeComponent> safeThis (this);
        juce::MessageManager::callAsync (
            [safeThis]
            {
                if (auto* r = safeThis.get())
                {
                    r->textEditor = nullptr;
                    r->resized();
                    r->repaint();
                }
            });
        return;
    }

    // Remembered for the Return key, as the mouse may be over another part by then.
    editMode = mode;
    textEditor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible (*textEditor);
    textEditor->addListener (this);

    const auto current = getCurrentRange();
    juce::String text;

    if (mode == ValueArea)
        text = knob.getTextFromValue (knob.getValue());
    else if (mode == Skew)
        text = sixDigits (current.convertFrom0to1 (0.5, false));
    else
        text = knob.getTextFromValue (mode == LeftEnd ? knob.getMinimum() : knob.getMaximum());

    textEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x8090FFB1));
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (rangeEditorHighlight));
    textEditor->setJustification (juce::Justification::centred);
    textEditor->setFont (juce::Font (14.0f));
    textEditor->setText (text, juce::dontSendNotification);
    textEditor->selectAll();
    textEditor->setBounds (getTextArea());
    // Comes last, since only a component that is already visible can take the focus.
    textEditor->grabKeyboardFocus();
}

// Returns false, with nothing written, for an unknown mode or a middle that no skew can produce. A
// value goes to the knob and leaves the range as it is.
bool ParameterSlider::RangeComponent::applyText (int mode, const juce::String& text)
{
    const auto v = knob.getValueFromText (text);
    auto r = getCurrentRange();

    if (mode == ValueArea)
    {
        knob.setValue (v, juce::sendNotificationAsync);
        return true;
    }

    if (mode == Skew)
    {
        // Only a middle strictly inside the range has a skew that puts it at half travel.
        const auto start = r.range.start, end = r.range.end;

        if (!vezu::RangeSkew::hasSkewForMiddle (start, end, v))
            return false;

        // For 0 to 100 with 25 typed as the middle the skew is 0.5, since 0.25 ^ 0.5 = 0.5.
        r.range.skew = vezu::RangeSkew::fromMiddle (start, end, v);
        r.range.symmetricSkew = false;
    }
    else if (mode == LeftEnd)
    {
        r.range.start = v;
    }
    else if (mode == RightEnd)
    {
        r.range.end = v;
    }
    else
    {
        return false;
    }

    applyRange (r, true);
    return true;
}

void ParameterSlider::RangeComponent::textEditorReturnKeyPressed (juce::TextEditor& e)
{
    // The text is read and applied first; the call after it only schedules the removal of the
    // editor.
    applyText (editMode, e.getText());
    showTextEditor (None);
}

void ParameterSlider::RangeComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    showTextEditor (None);
}

void ParameterSlider::RangeComponent::textEditorFocusLost (juce::TextEditor&)
{
    // Leaving the field drops the typed text, just like Escape.
    showTextEditor (None);
}

//==============================================================================
juce::PopupMenu ParameterSlider::RangeComponent::createMenu()
{
    juce::PopupMenu m;
    const auto current = getCurrentRange();
    auto tree = knob.getParameterTree();

    m.addItem (1, "Make sticky", true, !temporary);
    m.addSeparator();

    juce::PopupMenu presetMenu;

    for (const auto& p : presets.getPresets())
        presetMenu.addItem (9000 + p.index, p.name, true, p.range == current);

    m.addSubMenu ("Load Range Preset", presetMenu);
    m.addItem (3, "Save Range Preset");
    m.addSeparator();
    m.addItem (4, "Reset Range");
    m.addItem (6, "Reset skew", knob.getSkewFactor() != 1.0);
    m.addSeparator();
    m.addItem (5, "Invert range", true, current.inverted);
    m.addItem (7, "Copy range to source", sourceTree.isValid());
    m.addItem (8, "Set as default value");

    juce::PopupMenu converters;
    const auto& modes = textConverterNames();
    const auto currentConverter = tree[PropertyIds::TextToValueConverter].toString();

    for (int i = 0; i < juce::jmin (7, modes.size()); ++i)
        converters.addItem (5000 + i, modes[i], true, modes[i] == currentConverter);

    m.addSubMenu ("TextConverter", converters);

    auto* node = knob.getNode();
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    // External modulation is offered only for macro parameters of the network's root node.
    if (network != nullptr && network->getRootNode() == node &&
        dynamic_cast<NodeContainer::MacroParameter*> (knob.getParameter()) != nullptr)
    {
        juce::PopupMenu external;
        auto currentMode = tree[PropertyIds::ExternalModulation].toString();

        // A parameter without the property counts as disabled, so that entry gets the tick.
        if (currentMode.isEmpty())
            currentMode = "Disabled";

        const auto names = externalModulationModes();

        for (int i = 0; i < names.size(); ++i)
            external.addItem (6000 + i, names[i], true, names[i] == currentMode);

        m.addSubMenu ("External Modulation Mode", external);
    }

    return m;
}

void ParameterSlider::RangeComponent::performMenuItem (int result)
{
    auto tree = knob.getParameterTree();
    auto* node = knob.getNode();
    auto* um = node != nullptr ? node->getUndoManager() : nullptr;
    const auto current = getCurrentRange();

    // The menu was dismissed. The mouse may have left the editor while it was open, so a temporary
    // one closes now.
    if (result == 0)
    {
        startClosingIfLeft();
        return;
    }

    // The id blocks have no upper limit, so they are tested from the highest down: tested first,
    // 5000 would catch the presets too.
    if (result >= 9000)
    {
        for (const auto& p : presets.getPresets())
            if (p.index == result - 9000)
                applyRange (p.range, true);

        return;
    }

    if (result >= 6000)
    {
        const auto names = externalModulationModes();

        if (juce::isPositiveAndBelow (result - 6000, names.size()))
            tree.setProperty (PropertyIds::ExternalModulation, names[result - 6000], um);

        return;
    }

    if (result >= 5000)
    {
        const auto& modes = textConverterNames();

        if (juce::isPositiveAndBelow (result - 5000, modes.size()))
            tree.setProperty (PropertyIds::TextToValueConverter, modes[result - 5000], um);

        return;
    }

    switch (result)
    {
    case 1:
    {
        const auto wasSticky = !temporary;
        temporary = !temporary;

        // An editor that was sticky fades out at once, wherever the mouse is.
        if (wasSticky)
            closeEditor (true);

        break;
    }
    case 3:
    {
        const auto name = namePrompt ? namePrompt() : juce::String();

        // An empty name means that the prompt was cancelled, and nothing is saved.
        if (name.isNotEmpty())
            saveRangePreset (name);

        break;
    }
    case 4:
        applyRange (originalRange, true);
        break;
    case 6:
    {
        auto r = current;
        r.range.skew = 1.0;
        applyRange (r, true);
        break;
    }
    case 5:
    {
        auto r = current;
        r.inverted = !r.inverted;
        applyRange (r, true);
        break;
    }
    case 7:
    {
        // Two levels above the connection's source is either a parameter, which is used directly,
        // or a node, whose "Value" parameter is taken. With anything else the type test below
        // fails and nothing is written.
        auto target = sourceTree.getParent().getParent();

        if (target.hasType (PropertyIds::Node))
            target = target.getChildWithName (PropertyIds::Parameters).getChildWithProperty (PropertyIds::ID, "Value");

        if (target.hasType (PropertyIds::Parameter))
            writeRangeToTree (target, current, um, RangeIdSet::RadedodadeIds);

        break;
    }
    case 8:
        tree.setProperty (PropertyIds::DefaultValue, tree[PropertyIds::Value], um);
        break;
    default:
        break;
    }
}

juce::Result ParameterSlider::RangeComponent::saveRangePreset (const juce::String& name)
{
    return presets.addAndSave (name, getCurrentRange());
}

//==============================================================================
juce::Path ParameterSlider::RangeComponent::createCurve (bool valueOnly) const
{
    const auto r = getCurrentRange();
    const auto b = getBarArea (false);
    // Two points per unit of width: a bar 188 wide gives a step of 1 / 376.
    const auto step = 0.5 / juce::jmax (1.0, (double) b.getWidth());

    // The value at each point of the travel, upwards (the fit below flips nothing back).
    auto yAt = [&r] (double t)
    {
        // The height is the real value, not a proportion, so a range of 20 to 20000 gives a very
        // tall path. Only its shape matters, as paint stretches it into the bar.
        auto v = juce::jlimit (r.range.start, r.range.end, r.range.snapToLegalValue (r.convertFrom0to1 (t, false)));
        return (float) (r.inverted ? v : 1.0 - v);
    };

    double limit = 1.0;

    if (valueOnly)
    {
        auto n = r.range.convertTo0to1 (juce::jlimit (r.range.start, r.range.end, knob.getDisplayedValue()));
        // The value curve stops at this share of the travel; without inversion, a value at 0.3
        // stops it at 0.3.
        limit = r.inverted ? 1.0 - n : n;
    }

    juce::Path p;
    p.startNewSubPath (0.0f, yAt (0.0));

    for (double t = 0.0; t < 1.0; t += step)
        if (t < limit || !valueOnly)
            p.lineTo ((float) t, yAt (t));

    // One more start point at the end: the value curve gets the bounds of the whole one.
    p.startNewSubPath (1.0f, yAt (1.0));
    p.startNewSubPath (0.0f, yAt (0.0));

    return p;
}

void ParameterSlider::RangeComponent::paint (juce::Graphics& g)
{
    const auto P = getPixel();
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto outer = getOuterArea();

    g.setColour (juce::Colour (0xFF262626));
    g.fillRect (outer);
    g.setColour (juce::Colour (0xFF060609));
    vezu::PixelAlignedDrawer (g, this).drawRect (outer);

    // Unclamped, so the quarter lines move with the end that is being dragged, even past the edge.
    const auto unclamped = getBarArea (false);

    for (auto f : { 0.25f, 0.5f, 0.75f })
        g.fillRect (unclamped.getX() + unclamped.getWidth() * f, unclamped.getY(), P, unclamped.getHeight());

    const auto mouse = getMouseXYRelative();
    const auto hitMode = isMouseOver (true) ? getHitMode (mouse) : (int) None;

    {
        juce::Graphics::ScopedSaveState ss (g);
        const auto strip = juce::jmin (W, 3.0f * P + 2.0f);
        g.reduceClipRegion (
            juce::Rectangle<float> (strip, 0.0f, juce::jmax (0.0f, W - 2.0f * strip), H).toNearestInt());

        auto whole = createCurve (false);
        auto value = createCurve (true);
        const auto target = getBarArea (true).reduced (2.0f * P);

        const auto bounds = whole.getBounds();

        // A range without width draws a flat curve of no height: nothing to fit.
        if (target.getWidth() > 0.0f && target.getHeight() > 0.0f && bounds.getWidth() > 0.0f &&
            bounds.getHeight() > 0.0f && std::isfinite (bounds.getHeight()))
        {
            // One transform, taken from the whole curve, serves both paths, so the value curve
            // lies exactly on the dashed one.
            const auto t =
                juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit).getTransformToFit (bounds, target);
            whole.applyTransform (t);
            value.applyTransform (t);

            const auto a = juce::jmin (1.5f * P, 2.0f);
            juce::Path dashed;
            const float dashes[] = { 2.0f * a, 2.0f * a };
            juce::PathStrokeType (2.0f * a).createDashedStroke (dashed, whole, dashes, 2);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
            g.fillPath (dashed);

            const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
            g.setColour (juce::Colour (0xFF262626));
            // The wider dark stroke goes below the light one and leaves an edge of 0.75 * a on
            // each side, which sets the value off from the dashes.
            g.strokePath (value, juce::PathStrokeType (4.5f * a, joint, juce::PathStrokeType::rounded));
            g.setColour (juce::Colour (0xFF9099AA));
            g.strokePath (value, juce::PathStrokeType (3.0f * a, joint, juce::PathStrokeType::rounded));
        }
    }

    auto highlightAlpha = isMouseButtonDown (true) ? 0.7f : 0.5f;

    if (isMouseOver (true))
        highlightAlpha += 0.1f;

    const auto bar = getBarArea (true);

    if (!isTimerRunning() && (hitMode == LeftEnd || hitMode == RightEnd))
    {
        const auto w = juce::jmin (bar.getWidth(), 4.0f * P);
        g.setColour (juce::Colour (rangeEditorHighlight).withAlpha (highlightAlpha));
        g.fillRect (hitMode == LeftEnd ? bar.withWidth (w) : bar.withLeft (bar.getRight() - w));
    }

    // The text field covers the same area, so neither the text nor the value bar is drawn while it
    // is open.
    if (textEditor == nullptr)
    {
        juce::String text;
        const auto r = getCurrentRange();

        // During the glide oldRange is already the new range while the window still holds the old
        // fractions, so the limits computed from both would be wrong.
        if (!isTimerRunning())
        {
            if (hitMode == Skew)
                text = "Mid: " + sixDigits (r.convertFrom0to1 (0.5, false));
            else if (hitMode == LeftEnd || hitMode == RightEnd)
            {
                const auto s0 = oldRange.range.start, e0 = juce::jmax (oldRange.range.end, s0);
                text = knob.getTextFromValue (s0 + (e0 - s0) * window.range.start) + " - " +
                       knob.getTextFromValue (s0 + (e0 - s0) * window.range.end);
            }
        }

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (14.0f));
        g.drawText (text, getTextArea(), juce::Justification::centred);

        // A parameter driven by a connection gets no value bar, as it cannot be dragged.
        if (hitMode == ValueArea && !sourceTree.isValid())
        {
            const auto barHeight = juce::jmax (0.0f, juce::jmin (H, 24.0f) - 24.0f + 6.0f * P);
            const juce::Rectangle<float> full (3.0f * P, H - juce::jmin (H, 24.0f) + 12.0f - 3.0f * P,
                                               juce::jmax (0.0f, W - 6.0f * P), barHeight);
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.fillRoundedRectangle (full, barHeight * 0.5f);

            auto p = r.convertTo0to1 (knob.getDisplayedValue(), false);
            p = r.inverted ? 1.0 - p : p;
            // At least as wide as it is high, so the bar is still a full dot at the lowest value.
            const auto w = juce::jmin (full.getWidth(), juce::jmax (barHeight, full.getWidth() * (float) p));
            g.setColour (juce::Colours::white.withAlpha (isMouseButtonDown (true) ? 0.8f : 0.6f));
            g.fillRoundedRectangle (full.withWidth (w), barHeight * 0.5f);
        }
    }
}

} // namespace radedodade
