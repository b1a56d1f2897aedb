// The script methods of the panel, in their registration order.

#include "scripting/content/ScriptPanel.h"
#include "scripting/content/ScriptControlHelpers.h"

namespace vezu::ScriptingApi
{

using Panel = Content::ScriptPanel;

namespace
{
using Args = juce::var::NativeFunctionArgs;

using ScriptControlHelpers::arg;
} // namespace

// Builds the table of functions a script can call on the panel. The registered lambdas capture the
// raw this pointer and hold no reference, so none of them may run after the panel is gone.
void Panel::addPanelMethods()
{
    // Adapter for methods without a result: it turns a void lambda into one that returns a var.
    // Methods that do have a result are registered without it and build their own var.
    auto noResult = [] (auto f)
    {
        // f is copied into the returned lambda because the parameter itself ends when noResult
        // returns.
        return [f] (const Args& a) -> juce::var
        {
            f (a);
            return juce::var::undefined();
        };
    };

    setMethod ("repaint", noResult ([this] (const Args&) { repaint(); }));
    // Takes the same route as repaint, so a script cannot count on the panel being painted when
    // the call returns.
    setMethod ("repaintImmediately", noResult ([this] (const Args&) { repaint(); }));
    setMethod ("setPaintRoutine", noResult ([this] (const Args& a) { setPaintRoutine (arg (a, 0)); }));
    setMethod ("setImage", noResult ([this] (const Args& a)
                                     { setImage (arg (a, 0).toString(), (int) arg (a, 1), (int) arg (a, 2)); }));
    setMethod ("setMouseCallback", noResult ([this] (const Args& a) { setMouseCallback (arg (a, 0)); }));
    setMethod ("setLoadingCallback", noResult ([this] (const Args& a) { setLoadingCallback (arg (a, 0)); }));
    setMethod ("setTimerCallback", noResult ([this] (const Args& a) { setTimerCallback (arg (a, 0)); }));
    setMethod ("setFileDropCallback",
               noResult ([this] (const Args& a)
                         { setFileDropCallback (arg (a, 0).toString(), arg (a, 1).toString(), arg (a, 2)); }));
    // The cast drops a fraction: an interval of 33.7 starts the timer with 33 ms.
    setMethod ("startTimer", noResult ([this] (const Args& a) { startTimerFromScript ((int) arg (a, 0)); }));
    setMethod ("stopTimer", noResult ([this] (const Args&) { stopTimerFromScript(); }));
    setMethod ("loadImage",
               noResult ([this] (const Args& a) { loadImage (arg (a, 0).toString(), arg (a, 1).toString()); }));
    setMethod ("unloadAllImages", noResult ([this] (const Args&) { unloadAllImages(); }));
    setMethod ("isImageLoaded", [this] (const Args& a) { return juce::var (isImageLoaded (arg (a, 0).toString())); });
    // Kept as the script passed it, with no conversion or repaint at this point.
    setMethod ("setDraggingBounds", noResult ([this] (const Args& a) { draggingBounds = arg (a, 0); }));
    setMethod ("setPopupData", noResult ([this] (const Args& a) { setPopupData (arg (a, 0), arg (a, 1)); }));
    // The script supplies both values, the old one first. Swapping them would make undo restore
    // the new value.
    setMethod ("setPanelValueWithUndo",
               noResult ([this] (const Args& a) { setPanelValueWithUndo (arg (a, 0), arg (a, 1)); }));
    setMethod ("showAsPopup", noResult ([this] (const Args& a) { showAsPopup ((bool) arg (a, 0)); }));
    setMethod ("closeAsPopup", noResult ([this] (const Args&) { closeAsPopup(); }));
    // Sets the flag only; a popup that is already open is not told from here.
    setMethod ("setIsModalPopup", noResult ([this] (const Args& a) { modalPopup = (bool) arg (a, 0); }));
    // Reads the flag that markShownAsPopup also writes, so the answer includes changes made by the
    // on-screen overlay.
    setMethod ("isVisibleAsPopup", [this] (const Args&) { return juce::var (shownAsPopup); });
    setMethod ("addChildPanel", [this] (const Args&) { return juce::var (addChildPanel()); });
    setMethod ("removeFromParent", [this] (const Args&) { return juce::var (removeFromParent()); });
    setMethod ("getChildPanelList",
               [this] (const Args&)
               {
                   // A fresh array for each call: a script that edits it leaves childPanels as it
                   // was, though the entries are the panels themselves. Without children the
                   // result is an empty array.
                   juce::Array<juce::var> list;

                   for (auto* c : childPanels)
                       list.add (juce::var (c));

                   return juce::var (list);
               });
    setMethod ("getParentPanel",
               [this] (const Args&)
               {
                   // Tested first because a null pointer wrapped in a var would count as an
                   // object, while the empty var below is void.
                   if (auto* p = getParentPanel())
                       return juce::var (p);

                   return juce::var();
               });
    setMethod ("setMouseCursor",
               noResult ([this] (const Args& a) { setMouseCursor (arg (a, 0), arg (a, 1), arg (a, 2)); }));
    setMethod ("getAnimationData", [this] (const Args&) { return getAnimationData(); });
    setMethod ("setAnimation", noResult ([this] (const Args& a) { setAnimation (arg (a, 0).toString()); }));
    setMethod ("setAnimationFrame", noResult ([this] (const Args& a) { setAnimationFrame ((int) arg (a, 0)); }));
    // The finish function is the third script argument: a call with (files, true, done) passes on
    // files and done.
    setMethod ("startExternalFileDrag",
               [this] (const Args& a) { return juce::var (startExternalFileDrag (arg (a, 0), arg (a, 2))); });
    // True whether or not a shown interface took the drag.
    setMethod ("startInternalDrag",
               [this] (const Args& a)
               {
                   getContent().startInternalDrag (this, arg (a, 0));
                   return juce::var (true);
               });
}

} // namespace vezu::ScriptingApi
