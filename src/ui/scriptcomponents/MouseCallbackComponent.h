// The interactive surface behind script panels and images: it turns mouse, popup-menu,
// touch-and-hold and file drag-and-drop activity into script-readable event objects for its
// listeners, as much as the callback level asks for. It can show a popup menu of script-given
// items, open a floating-tile popup and be dragged inside a bounding rectangle.
//
// Threads: message thread only; the listener list may change while a message is delivered.
#pragma once

#include "ui/modal/TouchAndHoldComponent.h"
#include "ui/scriptcomponents/ScriptMouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vezu
{

class FloatingTilePopup;
class MainController;

class MouseCallbackComponent : public ScriptMouseEvents<juce::Component>,
                               public TouchAndHoldComponent,
                               public juce::FileDragAndDropTarget
{
public:
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void mouseCallback (const juce::var& event) = 0;
        virtual void fileDropCallback (const juce::var& event) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** Keeps a dragged component inside an area and tells its listeners where it went. */
    class RectangleConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener();
            virtual void boundsChanged (const juce::Rectangle<int>& newBounds) = 0;

        private:
            JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
        };

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        void setDraggingArea (juce::Rectangle<int> area) noexcept { draggingArea = area; }
        juce::Rectangle<int> getDraggingArea() const noexcept { return draggingArea; }
        void addListener (Listener* l) { listeners.add (l); }

    private:
        juce::Rectangle<int> draggingArea;
        juce::Array<juce::WeakReference<Listener>> listeners;
    };

    MouseCallbackComponent();
    ~MouseCallbackComponent() override;

    /** The mouse levels, or with forFileDrops the drop levels ("No Callbacks", "Drop Only",
        "Drop & Hover", "All Callbacks"). */
    static juce::StringArray getCallbackLevels (bool forFileDrops = false);
    static juce::StringArray getCallbackPropertyNames();

    /** The identifiers of the event kinds ("Moved" .. "Nothing") and of the callback levels
        ("NoCallbacks" .. "AllCallbacks"); an index outside the list gives the empty one. */
    static juce::Identifier getEventKindName (int index);
    static juce::Identifier getCallbackLevelName (int index);

    /** An unknown name gives NoCallbacks. */
    void setCallbackLevel (const juce::String& levelName);
    int getCallbackLevel() const noexcept override { return callbackLevel; }

    /** Empty strings switch drops off; wildcards split at ';' and ',' (quoted text stays one). */
    void setFileCallbackLevel (const juce::String& levelName, const juce::String& wildcards);
    int getFileDropLevel() const noexcept { return fileDropLevel; }
    const juce::StringArray& getFileDropWildcards() const noexcept { return fileWildcards; }

    void setPopupMenuItems (const juce::StringArray& items) { popupMenuItems = items; }
    void setPopupOnRightClick (bool b) noexcept { popupOnRightClick = b; }
    void setPopupMenuAlign (bool b) noexcept { popupMenuAlign = b; }
    void setSelectedPopupIndex (int i) noexcept { selectedPopupIndex = i; }
    void setEnableMidiLearn (bool b) noexcept { midiLearnEnabled = b; }
    void setDraggingEnabled (bool b) noexcept { draggingEnabled = b; }
    bool isDraggingEnabled() const noexcept { return draggingEnabled; }

    /** A floating-tile description and where (and how large) its popup opens. */
    void setPopupData (const juce::var& data, juce::Rectangle<int> area);
    FloatingTilePopup* getCurrentPopup() const;

    void setDraggingBounds (juce::Rectangle<int> area, RectangleConstrainer::Listener* l);
    RectangleConstrainer& getConstrainer() noexcept { return constrainer; }

    /** The instance whose look-and-feel draws the popup menu; null uses the default one. */
    void setConnectedMainController (MainController* mc) noexcept { connectedController = mc; }
    juce::LookAndFeel& getPopupLookAndFeel() const;

    void addMouseCallbackListener (Listener* l);
    void removeMouseCallbackListener (Listener* l);

    static juce::PopupMenu createPopupMenu (const juce::StringArray& items, const juce::Array<int>& ticked,
                                            juce::LookAndFeel* laf);

    /** Refills the object with the keys of the level. */
    static void fillEventObject (juce::var& object, const juce::MouseEvent& e, int level, Action action,
                                 EnterState state);

    void sendMessage (const juce::MouseEvent& e, Action action, EnterState state = EnterState::Nothing) override;
    void sendToListeners (const juce::var& event);
    void sendFileMessage (Action action, const juce::StringArray& files, juce::Point<int> position);

    /** The object the last message of the kind was sent in. */
    const juce::var& getEventObject (Action a) const { return eventObjects[(size_t) a]; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void touchAndHold (juce::Point<int> downPosition) override;

protected:
    /** Shows the menu and returns the chosen id, 0 when dismissed. */
    virtual int runPopupMenu (juce::PopupMenu& menu, const juce::MouseEvent& e);

private:
    void showPopupMenu (const juce::MouseEvent& e);
    void toggleFloatingTilePopup();

    std::array<juce::var, 10> eventObjects;
    int fileDropLevel = 0;
    juce::StringArray fileWildcards;
    juce::var popupData;
    juce::Rectangle<int> popupArea;
    juce::Component::SafePointer<juce::Component> currentPopup;
    bool touchAndHoldFired = false;
    int callbackLevel = NoCallbacks;
    juce::StringArray popupMenuItems;
    bool popupOnRightClick = true, popupMenuAlign = false, draggingEnabled = false, midiLearnEnabled = false;
    int selectedPopupIndex = 0;
    RectangleConstrainer constrainer;
    juce::ComponentDragger dragger;
    MainController* connectedController = nullptr;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MouseCallbackComponent)
    JUCE_DECLARE_NON_COPYABLE (MouseCallbackComponent)
};

} // namespace vezu
