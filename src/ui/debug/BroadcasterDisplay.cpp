/*
 * Draws a live popup for one broadcaster and sends the user's edits back to it. The constructor
 * fills in the rows and the value text, and timerCallback() then keeps them in step. In the other
 * direction, the label's text is parsed and dispatched as a message, the two header buttons reset
 * the broadcaster or switch its breakpoint, and a row's toggle writes its target's enabled flag.
 * The display and its rows hold weak references, so the code has to cope with objects that have
 * gone. A tick gives up when the debug lock is taken, while edits and header buttons wait for it.
 */
#include "ui/debug/BroadcasterDisplay.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "runtime/text/JSONReader.h"
#include "ui/debug/ValueViewers.h"
#include "runtime/gui/PathFactory.h"
#include "ui/modal/AlertHelpers.h"

namespace vezu::ScriptingObjects
{

namespace
{
const juce::Colour highlightColour (0xff90ffb1);

// Alpha runs from 0 to 255; the cast picks the byte overload, as a float would be read as a
// proportion from 0 to 1. Example: 0x1a is 26 of 255, about a tenth opaque.
juce::Colour white (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}

// Null at any step of the chain gives a null updater, which the constructor passes on to the
// SimpleTimer base.
PooledUIUpdater* updaterOf (ScriptBroadcaster* b)
{
    auto* p = b != nullptr ? b->getScriptProcessor() : nullptr;
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;
    return mc != nullptr ? hostOf (mc)->getGlobalUIUpdater() : nullptr;
}

// The 15 is the maximum number of decimal places, so a double shown in the label and parsed back
// loses very little.
juce::String oneLineJson (const juce::var& v)
{
    return juce::JSON::toString (v, true, 15);
}
} // namespace

//==============================================================================
juce::Path ScriptBroadcaster::Display::Icons::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);
    registerId (key);
    juce::Path p;

    if (key == "reset")
    {
        // An arrow running back round a circle.
        p.addCentredArc (20, 20, 14, 14, 0, 0.6f, 5.6f, true);
        // Turns the arc into the outline of a 5 unit wide stroke before the arrowhead is added; in
        // the other order the head would be stroked too.
        juce::PathStrokeType (5.0f).createStrokedPath (p, p);
        p.addTriangle (22, 0, 22, 16, 10, 8);
    }
    else if (key == "breakpoint")
    {
        // A stop sign.
        p.addPath (PathFactory::polygon (
            { { 12, 0 }, { 28, 0 }, { 40, 12 }, { 40, 28 }, { 28, 40 }, { 12, 40 }, { 0, 28 }, { 0, 12 } }));
    }
    else if (key == "enable")
    {
        // A power switch.
        p.addCentredArc (20, 22, 15, 15, 0, 0.7f, 5.58f, true);
        juce::PathStrokeType (5.0f).createStrokedPath (p, p);
        p.addRoundedRectangle (17.5f, 0.0f, 5.0f, 20.0f, 2.0f);
    }
    else if (key == "workspace")
    {
        // A window with a title bar.
        p.setUsingNonZeroWinding (false);
        p.addRoundedRectangle (0.0f, 4.0f, 40.0f, 32.0f, 4.0f);
        // Under the even-odd rule this inner rectangle is a hole. It leaves 4 units at the sides
        // and below, and 10 above (from 4 to 14) as the title bar.
        p.addRectangle (4.0f, 14.0f, 32.0f, 18.0f);
    }
    else if (key == "delay")
    {
        // A clock face at ten past.
        p.setUsingNonZeroWinding (false);
        p.addEllipse (0, 0, 40, 40);
        // Even-odd again: the smaller ellipse cuts the disc down to a ring 4 units wide.
        p.addEllipse (4, 4, 32, 32);
        p.addPath (PathFactory::rectangles ({ { 18, 8, 4, 14 }, { 18, 18, 12, 4 } }));
    }

    return p;
}

//==============================================================================
ScriptBroadcaster::Display::Row::Row (TargetBase* t, const PathFactory& icons)
    : target (t), enableButton ("enable", this, icons), workspaceButton ("workspace", nullptr, icons)
{
    // Decided once, here: hasDelayIcon() only tests whether this path is empty, and paint() moves
    // the text aside accordingly.
    if (dynamic_cast<DelayedItem*> (t) != nullptr)
        delayIcon = icons.createPath ("delay");

    enableButton.enableToggleMode();
    enableButton.setToggleStateAndUpdateIcon (t != nullptr && t->enabled.load(), true);
    addAndMakeVisible (enableButton);
    addAndMakeVisible (workspaceButton);
}

// Tries the forms in a fixed order, so a debuggable object appears by its name before JSON is
// considered. Anything left over, such as a number, gives an empty text.
juce::String ScriptBroadcaster::Display::Row::getItemText() const
{
    auto* t = target.get();

    if (t == nullptr)
        return "Dangling";

    const auto& o = t->obj;

    if (o.isString())
        return o.toString();

    if (auto* d = dynamic_cast<DebugableObjectBase*> (o.getObject()))
        return d->getDebugName();

    if (o.getDynamicObject() != nullptr)
        return oneLineJson (o);

    return {};
}

void ScriptBroadcaster::Display::Row::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The limits keep the size from going negative in a very small row. At the usual height of 28
    // the button is 22 by 22.
    enableButton.setBounds (3, 3, juce::jlimit (0, 22, w - 6), juce::jmax (0, h - 6));
    workspaceButton.setBounds (w - 25, 3, 22, juce::jmax (0, h - 6));
}

void ScriptBroadcaster::Display::Row::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));

    g.setColour (white (0x1a));
    g.fillRoundedRectangle (box, 3.0f);
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    juce::Rectangle<int> textArea (39, 1, w - 50, h - 2);

    if (hasDelayIcon())
    {
        // Scaling works on a copy, so delayIcon keeps its own coordinates for the next paint.
        auto icon = delayIcon;
        auto* delayed = dynamic_cast<DelayedItem*> (target.get());
        PathFactory::scalePathToArea (icon, { 32.0f, 4.0f, 22.0f, (float) juce::jmax (0, h - 8) });
        g.setColour (delayed != nullptr && delayed->hasPendingCall() ? highlightColour : white (0x4c));
        g.fillPath (icon);
        // Starts 38 further right and is 38 narrower than the plain text area, so the right edge
        // stays at w - 11 in both cases.
        textArea = { 77, 1, w - 88, h - 2 };
    }

    g.setColour (white (0xb2));
    g.setFont (SimpleVarBody::getMonospaceFont());
    g.drawText (getItemText(), textArea.withWidth (juce::jmax (0, textArea.getWidth())),
                juce::Justification::centredLeft, true);
}

void ScriptBroadcaster::Display::Row::buttonClicked (juce::Button* b)
{
    if (b != &enableButton)
        return;

    // No debug lock is needed for the flag itself, which is read and written atomically. If the
    // target has gone, the click does nothing.
    if (auto* t = target.get())
        t->enabled.store (enableButton.getToggleState());
}

//==============================================================================
ScriptBroadcaster::Display::Display (ScriptBroadcaster* b)
    : ComponentForDebugInformation (b, b != nullptr ? b->getScriptProcessor() : nullptr,
                                    [] (DebugableObjectBase* d)
                                    { return dynamic_cast<ScriptBroadcaster*> (d) != nullptr; }),
      SimpleTimer (updaterOf (b)), resetButton ("reset", this, icons), breakpointButton ("breakpoint", this, icons)
{
    showError = [] (const juce::String& title, const juce::String& message, int iconType)
    { AlertHelpers::showMessageWindow (title, message, iconType); };

    if (b != nullptr)
        setName (b->getDebugName() + ": " + getExpression());

    resetButton.setTooltip ("Reset to initial value");
    breakpointButton.setTooltip ("Set a breakpoint when a message is sent");
    breakpointButton.enableToggleMode();
    breakpointButton.setToggleStateAndUpdateIcon (b != nullptr && b->isBreakpointEnabled(), true);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (breakpointButton);

    valueLabel.setEditable (true, false, false);
    valueLabel.setFont (SimpleVarBody::getMonospaceFont());
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    valueLabel.setColour (juce::Label::backgroundColourId, white (0x59));
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, highlightColour);
    valueLabel.setColour (juce::TextEditor::focusedOutlineColourId, highlightColour);
    valueLabel.setColour (juce::TextEditor::highlightColourId, highlightColour);
    valueLabel.addListener (this);
    addAndMakeVisible (valueLabel);

    if (b != nullptr)
    {
        // Passing false waits for the lock, so the popup opens with its content; the tick passes
        // true and gives up instead.
        const ScopedReadLock sl (*this, false);
        rebuildRows (*b);
        // Without dontSendNotification the label would report a change, and labelTextChanged()
        // would dispatch the shown values as a new message.
        valueLabel.setText (getValueText (b->getLastValues()), juce::dontSendNotification);
    }
    else
    {
        setSize (400, 60);
    }
}

ScriptBroadcaster::Display::~Display()
{
    // Ends the ticks while the rows and the label still exist; the SimpleTimer base is destroyed
    // only after these members.
    detachFromUpdater();
    valueLabel.removeListener (this);
}

void ScriptBroadcaster::Display::registerFactory()
{
    setDisplayFactory ([] (ScriptBroadcaster* b) -> juce::Component* { return new Display (b); });
}

// Looked up at each use rather than cached, so a different broadcaster may come back, or null.
// Callers test for null, and timerCallback() compares the result with shownBroadcaster.
ScriptBroadcaster* ScriptBroadcaster::Display::getBroadcaster()
{
    return dynamic_cast<ScriptBroadcaster*> (search());
}

// Example: the values 0.5 and 2 are written as [0.5, 2] and returned as 0.5, 2. No values give an
// empty text. labelTextChanged() puts the brackets back before parsing.
juce::String ScriptBroadcaster::Display::getValueText (const juce::Array<juce::var>& values)
{
    // "[" and "]" go, whatever the values wrote.
    return oneLineJson (juce::var (values)).substring (1).dropLastCharacters (1);
}

// Reads the target list, so the caller must hold the debug lock, as the constructor and the tick
// do.
void ScriptBroadcaster::Display::rebuildRows (ScriptBroadcaster& b)
{
    rows.clear();

    for (int i = 0; i < b.getNumTargets(); ++i)
        addAndMakeVisible (rows.add (new Row (b.getTarget (i), icons)));

    shownBroadcaster = &b;
    // The 60 covers the 28 high header, the gap of 5 and 27 for the value line. Three targets give
    // 60 + 84 = 144.
    setSize (400, 60 + 28 * rows.size());
    // setSize() calls resized() only when the size changes. A rebuild with the same number of rows
    // would otherwise leave the new rows without bounds.
    resized();
}

void ScriptBroadcaster::Display::timerCallback()
{
    auto* b = getBroadcaster();

    if (b == nullptr)
        return;

    const ScopedReadLock sl (*this, true);

    if (!sl.isLocked())
        return;

    // Another broadcaster may have the same number of targets, so the object is compared as well:
    // the old rows would still refer to the old targets.
    if (rows.size() != b->getNumTargets() || shownBroadcaster.get() != b)
        rebuildRows (*b);

    if (!valueLabel.isBeingEdited())
        valueLabel.setText (getValueText (b->getLastValues()), juce::dontSendNotification);

    // Row texts and the delay icon's colour are read while painting, so the repaint is what brings
    // them up to date.
    repaint();
}

void ScriptBroadcaster::Display::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (28);
    // Insets by 4, but by no more than half the size, so a cell never turns inside out: 28 by 28
    // becomes 20 by 20, and a 6 wide cell shrinks to 0.
    const auto cell = [] (juce::Rectangle<int> r)
    { return r.reduced (juce::jmin (4, r.getWidth() / 2, r.getHeight() / 2)); };

    resetButton.setBounds (cell (top.removeFromLeft (28)));
    breakpointButton.setBounds (cell (top.removeFromLeft (28)));

    for (auto* r : rows)
        r->setBounds (area.removeFromTop (28));

    area.removeFromTop (5);
    area.removeFromLeft (juce::jmin (95, area.getWidth())); // the caption
    area.removeFromLeft (juce::jmin (5, area.getWidth()));
    valueLabel.setBounds (area);
}

void ScriptBroadcaster::Display::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (28);
    // Repeats the arithmetic of resized(), header, rows and gap, so that the caption lands beside
    // the label. Change the two together.
    area.removeFromTop (28 * rows.size() + 5);

    g.setFont (juce::Font (14.0f));
    g.setColour (white (0xcc));
    g.drawText ("Current Value: ", area.removeFromLeft (juce::jmin (95, area.getWidth())),
                juce::Justification::centredRight, false);

    if (auto* b = shownBroadcaster.get(); b != nullptr && b->getNumSources() > 0)
        if (auto* s = b->getSource (0))
            g.drawText ("Source: " + s->getItemId().toString(), top, juce::Justification::centred, true);
}

void ScriptBroadcaster::Display::labelTextChanged (juce::Label* l)
{
    juce::var parsed;
    // The brackets turn the text into a JSON array, so 1, 2 parses to two values that can be
    // counted against the arguments.
    const auto r = JSONReader::parse ("[" + l->getText() + "]", parsed).toResult();
    juce::String error;

    if (r.failed())
    {
        error = r.getErrorMessage();
    }
    else if (auto* b = getBroadcaster())
    {
        try
        {
            // The lock lives only inside the try block. It is released before showError runs, also
            // after an exception, so an open message window does not hold up a compilation.
            const ScopedReadLock sl (*this, false);

            // A message with another number of values would go out padded with voids, which
            // delivers nothing: the edit says so instead.
            if (parsed.size() != b->getNumArguments())
                error = "argument amount mismatch. Expected: " + juce::String (b->getNumArguments());
            else
                b->dispatchMessage (parsed, false);
        }
        catch (const juce::String& s)
        {
            error = s;
        }
    }

    if (error.isNotEmpty() && showError != nullptr)
        showError ("Error at evaluating input", error, 3);
}

void ScriptBroadcaster::Display::buttonClicked (juce::Button* button)
{
    auto* b = getBroadcaster();

    if (b == nullptr)
        return;

    // Waits for the lock: a skipped tick is made up by the next one, but a skipped click would be
    // lost.
    const ScopedReadLock sl (*this, false);

    if (button == &resetButton)
        b->reset();
    else if (button == &breakpointButton)
        b->setBreakpointEnabled (breakpointButton.getToggleState());
}

} // namespace vezu::ScriptingObjects
