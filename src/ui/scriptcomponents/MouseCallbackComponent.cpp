/*
 * Turns mouse, menu, touch and file-drag input into property objects and hands them to weakly held
 * listeners. Mouse messages are filled into one reused object per action, while menu results and
 * file events get a fresh object each time. The two level numbers gate this: callbackLevel decides
 * whether mouse input is reported and which keys are set, and fileDropLevel does the same for the
 * kinds of file event. A press runs through touch tracking, learn handling, dragging, the popup
 * menu, the click message and the floating popup in that order, and an early return along the way
 * cuts off the rest.
 */
#include "ui/scriptcomponents/MouseCallbackComponent.h"
#include "ui/look/PopupLookAndFeel.h"

#include "ui/floatingtiles/ComponentWithBackendConnection.h"

#include "control/InterfaceServices.h"
#include "runtime/threading/LockedListenerCalls.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/widgets/SubmenuComboBox.h"

namespace vezu
{

MouseCallbackComponent::Listener::~Listener()
{
    // Weak references to this listener read null from here on, which the delivery loops rely on
    // when they skip listeners that are gone.
    masterReference.clear();
}

MouseCallbackComponent::RectangleConstrainer::Listener::~Listener()
{
    masterReference.clear();
}

// Replaces the JUCE base check without calling it, so the base class's size and on-screen limits
// don't apply here. An empty dragging area leaves the bounds unconstrained.
void MouseCallbackComponent::RectangleConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                const juce::Rectangle<int>&,
                                                                const juce::Rectangle<int>&, bool, bool, bool, bool)
{
    if (draggingArea.getWidth() > 0 && draggingArea.getHeight() > 0)
    {
        // The top left is clamped first and the bottom right second, so the second rule wins. In
        // an area 0..100 wide, a component 30 wide at x = 90 ends at 120 and is moved to 70; one
        // 120 wide at x = 0 ends up at -20.
        bounds.setX (juce::jmax (bounds.getX(), draggingArea.getX()));
        bounds.setY (juce::jmax (bounds.getY(), draggingArea.getY()));

        // Larger than the area: aligned to its bottom right.
        if (bounds.getBottom() > draggingArea.getBottom())
            bounds.setY (draggingArea.getBottom() - bounds.getHeight());

        if (bounds.getRight() > draggingArea.getRight())
            bounds.setX (draggingArea.getRight() - bounds.getWidth());
    }

    // Listeners hear about each check, even when the bounds were not changed. The size is read
    // again on every pass and dead references are skipped, so a callback may alter the list.
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* l = listeners[i].get())
            l->boundsChanged (bounds);
}

MouseCallbackComponent::MouseCallbackComponent()
{
    // Each slot needs its own DynamicObject: vars share the object they point to, so one common
    // object would mix the keys of different actions.
    for (auto& o : eventObjects)
        o = juce::var (new juce::DynamicObject());

    setTouchEnabled (true);
}

MouseCallbackComponent::~MouseCallbackComponent()
{
    masterReference.clear();
}

juce::StringArray MouseCallbackComponent::getCallbackLevels (bool forFileDrops)
{
    if (forFileDrops)
        return { "No Callbacks", "Drop Only", "Drop & Hover", "All Callbacks" };

    // The order is part of the contract: setCallbackLevel takes the position in this list as the
    // level number, and getCallbackLevelName follows the same order.
    return { "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging",
             "All Callbacks" };
}

juce::StringArray MouseCallbackComponent::getCallbackPropertyNames()
{
    // These are the keys set by fillEventObject, plus "result" and "itemText" from showPopupMenu.
    // The file event keys "drop" and "fileName" are not in the list.
    return { "mouseDownX", "mouseDownY", "x",          "y",       "clicked", "doubleClick", "rightClick",
             "mouseUp",    "drag",       "isDragOnly", "dragX",   "dragY",   "insideDrag",  "hover",
             "result",     "itemText",   "shiftDown",  "cmdDown", "altDown", "ctrlDown" };
}

juce::Identifier MouseCallbackComponent::getEventKindName (int index)
{
    static const std::array<juce::Identifier, 11> names{ "Moved",    "Dragged",  "Clicked",  "DoubleClicked",
                                                         "MouseUp",  "Entered",  "FileMove", "FileEnter",
                                                         "FileExit", "FileDrop", "Nothing" };
    return juce::isPositiveAndBelow (index, (int) names.size()) ? names[(size_t) index] : juce::Identifier();
}

juce::Identifier MouseCallbackComponent::getCallbackLevelName (int index)
{
    static const std::array<juce::Identifier, 6> names{ "NoCallbacks",    "PopupMenuOnly", "ClicksOnly",
                                                        "ClicksAndEnter", "Drag",          "AllCallbacks" };
    return juce::isPositiveAndBelow (index, (int) names.size()) ? names[(size_t) index] : juce::Identifier();
}

void MouseCallbackComponent::setCallbackLevel (const juce::String& levelName)
{
    // The position in the list is the level, so "Clicks Only" gives 2. indexOf returns -1 for an
    // unknown name, which jmax lifts to 0.
    callbackLevel = juce::jmax (0, getCallbackLevels().indexOf (levelName));
}

void MouseCallbackComponent::setFileCallbackLevel (const juce::String& levelName, const juce::String& wildcards)
{
    if (levelName.isEmpty() || wildcards.isEmpty())
    {
        fileDropLevel = 0;
        fileWildcards.clear();
        return;
    }

    fileDropLevel = getCallbackLevels (true).indexOf (levelName);

    if (fileDropLevel > 0)
    {
        // Quoted text keeps its separators while splitting but also its quotes. Trimming comes
        // before unquoted(), which looks for a quote at the very first character: "*.wav"; *.mp3
        // with the first part quoted gives *.wav and *.mp3.
        fileWildcards = juce::StringArray::fromTokens (wildcards, ";,", "\"'");
        fileWildcards.trim();
        fileWildcards.removeEmptyStrings();

        for (auto& w : fileWildcards)
            w = w.unquoted();
    }
}

void MouseCallbackComponent::setPopupData (const juce::var& data, juce::Rectangle<int> area)
{
    popupData = data;
    popupArea = area;
}

FloatingTilePopup* MouseCallbackComponent::getCurrentPopup() const
{
    return dynamic_cast<FloatingTilePopup*> (currentPopup.getComponent());
}

void MouseCallbackComponent::setDraggingBounds (juce::Rectangle<int> area, RectangleConstrainer::Listener* l)
{
    constrainer.setDraggingArea (area);
    constrainer.addListener (l);
}

juce::LookAndFeel& MouseCallbackComponent::getPopupLookAndFeel() const
{
    // An image is never connected to a processor: without an instance the default look draws.
    if (connectedController != nullptr)
        if (auto* laf = mainLookAndFeelOf (*connectedController))
            return *laf;

    return juce::LookAndFeel::getDefaultLookAndFeel();
}

void MouseCallbackComponent::addMouseCallbackListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (l);
}

void MouseCallbackComponent::removeMouseCallbackListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeAllInstancesOf (l);
}

juce::PopupMenu MouseCallbackComponent::createPopupMenu (const juce::StringArray& items, const juce::Array<int>& ticked,
                                                         juce::LookAndFeel* laf)
{
    return SubmenuComboBox::createSubMenuFromItems (items, ticked, laf);
}

void MouseCallbackComponent::fillEventObject (juce::var& object, const juce::MouseEvent& e, int level, Action action,
                                              EnterState state)
{
    if (object.getDynamicObject() == nullptr)
        object = juce::var (new juce::DynamicObject());

    auto& o = *object.getDynamicObject();
    const auto& mods = e.mods;

    // Levels build on each other: a higher level sets the keys of the lower ones as well. Below
    // ClicksOnly no key is set.
    if (level >= ClicksOnly)
    {
        // Moves and enter or exit events report "rightClick" as false even with the right button
        // held.
        const bool rightClickAction = action == Action::Dragged || action == Action::Clicked ||
                                      action == Action::DoubleClicked || action == Action::MouseUp;
        const auto down = e.mouseDownPosition.roundToInt();

        o.setProperty ("clicked", action == Action::Clicked);
        o.setProperty ("doubleClick", action == Action::DoubleClicked);
        o.setProperty ("rightClick", mods.isRightButtonDown() && rightClickAction);
        o.setProperty ("mouseUp", action == Action::MouseUp);
        o.setProperty ("mouseDownX", down.x);
        o.setProperty ("mouseDownY", down.y);
        o.setProperty ("x", e.getPosition().x);
        o.setProperty ("y", e.getPosition().y);
        o.setProperty ("shiftDown", mods.isShiftDown());
        o.setProperty ("cmdDown", mods.isCtrlDown());
        o.setProperty ("altDown", mods.isAltDown());
        o.setProperty ("ctrlDown", mods.isCtrlDown());
    }

    if (level >= ClicksAndEnter)
        o.setProperty ("hover", state != EnterState::Exited);

    if (level >= Drag)
    {
        const auto x = (int) e.position.x, y = (int) e.position.y;
        const bool inside = e.eventComponent != nullptr && x >= 0 && y >= 0 && x < e.eventComponent->getWidth() &&
                            y < e.eventComponent->getHeight();
        // The offset is measured from where the button went down, not from the last event: pressed
        // at (10, 10) and now at (25, 7) gives dragX 15 and dragY -3. "isDragOnly" is set once
        // either rounded offset is not zero.
        const auto delta = (e.position - e.mouseDownPosition).roundToInt();

        o.setProperty ("insideDrag", inside ? 1 : 0);
        o.setProperty ("drag", action == Action::Dragged);
        o.setProperty ("isDragOnly", delta.x != 0 || delta.y != 0);
        o.setProperty ("dragX", delta.x);
        o.setProperty ("dragY", delta.y);
    }
}

void MouseCallbackComponent::sendMessage (const juce::MouseEvent& e, Action action, EnterState state)
{
    if (callbackLevel == NoCallbacks)
        return;

    // The object is reused for the next message of the same action, so a listener that keeps the
    // var sees its values change later.
    auto& object = eventObjects[(size_t) action];
    fillEventObject (object, e, callbackLevel, action, state);
    sendToListeners (object);
    repaint();
}

void MouseCallbackComponent::sendToListeners (const juce::var& event)
{
    callEachLockedListener (listenerLock, listeners, [&event] (Listener& l) { l.mouseCallback (event); });
}

void MouseCallbackComponent::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before anything can return, because mouseUp reads it to tell whether this press
    // already ended in a touch-and-hold.
    touchAndHoldFired = false;

    if (isTouchEnabled() && isTouchDevice())
        startTouch (e.getMouseDownPosition());

    // The learn handling of a right click opens nothing here.
    if (midiLearnEnabled && e.mods.isRightButtonDown())
        return;

    if (draggingEnabled)
    {
        dragger.startDraggingComponent (this, e);
        setAlwaysOnTop (true);
    }

    if (callbackLevel == NoCallbacks)
        return;

    // With popupOnRightClick off, a press without the right button opens the menu and a right
    // click goes on as a normal click. A press that opens the menu sends no click message, just
    // the menu's result.
    if (!popupMenuItems.isEmpty() && e.mods.isRightButtonDown() == popupOnRightClick)
    {
        showPopupMenu (e);
        return;
    }

    sendFrom (ClicksOnly, e, Action::Clicked);

    // A component that already sits inside a floating popup opens no further one from there.
    if (popupData.isObject() && findParentComponentOfClass<FloatingTilePopup>() == nullptr)
        toggleFloatingTilePopup();
}

void MouseCallbackComponent::toggleFloatingTilePopup()
{
    auto* root = findParentComponentOfClass<FloatingTile>();

    if (root != nullptr)
        root = root->getRootFloatingTile();
    else
        root = ComponentWithBackendConnection::findRootFloatingTile (this);

    if (root == nullptr)
        return;

    // currentPopup is a safe pointer: if the popup was deleted elsewhere it reads null, and the
    // next click opens a new one instead of trying to close the old.
    if (currentPopup != nullptr)
    {
        root->showPopupForComponent (nullptr, this, popupArea.getPosition());
        currentPopup = nullptr;
        return;
    }

    auto* window = findParentComponentOfClass<ModalBaseWindow>();
    // Inside a modal window that window's controller takes precedence over the connected one.
    auto* mc = window != nullptr ? window->getMainControllerToUse() : connectedController;
    auto tile = std::make_unique<FloatingTile> (mc, nullptr, popupData);
    tile->setOpaque (false);

    // The popup shows its title bar with this name.
    if (auto* content = tile->getCurrentFloatingPanel())
        tile->setName (content->getBestTitle());

    tile->setSize (popupArea.getWidth(), popupArea.getHeight());
    // release() gives up ownership of the tile here. The area is used twice: its size for the tile
    // and its position for the place of the popup.
    currentPopup = root->showPopupForComponent (tile.release(), this, popupArea.getPosition());
}

void MouseCallbackComponent::mouseDrag (const juce::MouseEvent& e)
{
    updateTouch (e.getPosition());

    if (draggingEnabled)
        dragger.dragComponent (this, e, &constrainer);

    ScriptMouseEvents::mouseDrag (e);
}

void MouseCallbackComponent::mouseUp (const juce::MouseEvent& e)
{
    abortTouch();

    // Undone before the touch check below, so a drag that ended in a touch-and-hold doesn't leave
    // the component on top.
    if (draggingEnabled)
        setAlwaysOnTop (false);

    // touchAndHold has already reported this press, so its release sends no mouse-up message.
    if (isTouchEnabled() && isTouchDevice() && touchAndHoldFired)
        return;

    ScriptMouseEvents::mouseUp (e);
}

int MouseCallbackComponent::runPopupMenu (juce::PopupMenu& menu, const juce::MouseEvent&)
{
    return PopupLookAndFeel::showAtComponent (menu, this, popupMenuAlign);
}

void MouseCallbackComponent::showPopupMenu (const juce::MouseEvent& e)
{
    auto menu = createPopupMenu (popupMenuItems, { selectedPopupIndex }, &getPopupLookAndFeel());
    const auto result = runPopupMenu (menu, e);

    auto* o = new juce::DynamicObject();
    const juce::var object (o);
    o->setProperty ("rightClick", e.mods.isRightButtonDown());
    o->setProperty ("result", result);
    // Menu ids start at 1 and list positions at 0: result 3 reads popupMenuItems[2]. A dismissed
    // menu is reported too, with result 0 and an empty text.
    o->setProperty ("itemText", result > 0 ? popupMenuItems[result - 1] : juce::String());
    sendToListeners (object);
}

void MouseCallbackComponent::touchAndHold (juce::Point<int> downPosition)
{
    // Set even when nothing is sent below, so the release after a long touch stays silent in those
    // cases too.
    touchAndHoldFired = true;

    if (midiLearnEnabled || callbackLevel == NoCallbacks)
        return;

    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto pos = downPosition.toFloat();
    // A made-up event with the right button set lets a long touch take the same path as a right
    // click, so "rightClick" comes out true.
    const juce::MouseEvent e (source, pos, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, this, this, juce::Time::getCurrentTime(), pos,
                              juce::Time::getCurrentTime(), 1, false);

    if (!popupMenuItems.isEmpty() && popupOnRightClick)
        showPopupMenu (e);
    else if (callbackLevel >= ClicksOnly)
        sendMessage (e, Action::Clicked);
}

bool MouseCallbackComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (fileDropLevel == 0 || fileWildcards.isEmpty() || files.isEmpty())
        return false;

    for (const auto& f : files)
    {
        bool matched = false;

        for (const auto& w : fileWildcards)
        {
            // Every file needs at least one match, so a.wav together with b.txt is refused for
            // *.wav. The absolute-path test comes first because juce::File expects a full path.
            // Matching ignores case.
            if ((w == "{FOLDER}" && juce::File::isAbsolutePath (f) && juce::File (f).isDirectory()) ||
                f.matchesWildcard (w, true))
            {
                matched = true;
                break;
            }
        }

        if (!matched)
            return false;
    }

    return true;
}

void MouseCallbackComponent::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    sendFileMessage (Action::FileEnter, files, { x, y });
}

void MouseCallbackComponent::fileDragMove (const juce::StringArray& files, int x, int y)
{
    sendFileMessage (Action::FileMove, files, { x, y });
}

void MouseCallbackComponent::fileDragExit (const juce::StringArray& files)
{
    sendFileMessage (Action::FileExit, files, {});
}

void MouseCallbackComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    sendFileMessage (Action::FileDrop, files, { x, y });
}

void MouseCallbackComponent::sendFileMessage (Action action, const juce::StringArray& files, juce::Point<int> position)
{
    // The numbers are positions in the drop level list: "Drop Only" (1) reports drops, "Drop &
    // Hover" (2) adds enter and exit, and "All Callbacks" (3) adds moves.
    const int required = action == Action::FileMove                                  ? 3
                         : action == Action::FileEnter || action == Action::FileExit ? 2
                         : action == Action::FileDrop                                ? 1
                                                                                     : 0;

    if (fileDropLevel < required)
        return;

    auto* o = new juce::DynamicObject();
    const juce::var object (o);
    o->setProperty ("x", position.x);
    o->setProperty ("y", position.y);
    o->setProperty ("hover", action != Action::FileExit);
    o->setProperty ("drop", action == Action::FileDrop);

    // One file arrives as a plain string, several as an array of strings, so a receiver has to
    // handle both.
    if (files.size() == 1)
        o->setProperty ("fileName", files[0]);
    else
    {
        juce::Array<juce::var> paths;

        for (const auto& f : files)
            paths.add (f);

        o->setProperty ("fileName", paths);
    }

    for (int i = 0; i < listeners.size(); ++i)
        if (auto* l = listeners[i].get())
            l->fileDropCallback (object);
}

} // namespace vezu
