// The component that holds one panel of a data-described layout, its layout data ("LayoutData")
// and an optional title bar with four small buttons (fold, close, move, resize). Tiles nest
// through container panels into trees; the root tile dispatches key presses and owns the popups
// that panels open. Layout editing exists but is off unless the root switches it on.
//
// Message thread only.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"

namespace vezu
{

class FloatingTileContainer;
class FloatingTilePopup;

namespace dummy
{
/** An empty base kept for profiling tools. */
struct DummyProfiledComponent
{
    virtual ~DummyProfiledComponent() = default;
};
} // namespace dummy

/** Base of the component that shows a script interface: tiles below it fill with their panel's
    background colour and show no close button. */
struct ScriptContentHost
{
    virtual ~ScriptContentHost() = default;
};

class FloatingTile : public juce::Component, public dummy::DummyProfiledComponent
{
public:
    class LayoutData;
    class FoldButton;
    class CloseButton;
    class MoveButton;
    class ResizeButton;
    class TilePopupLookAndFeel;

    enum class ParentType
    {
        Root = 0,
        Horizontal, ///< side by side, sized by width (a VerticalTile)
        Vertical,   ///< stacked, sized by height (a HorizontalTile)
        Tabs,
        Other
    };

    static constexpr int titleBarHeight = 18;

    /** The colour scheme that chooses tile backgrounds (0 dark, 1 bright); always 0 here. */
    static int getColourScheme() noexcept { return 0; }

    FloatingTile (MainController* mc, FloatingTileContainer* parent, juce::var description = {});
    ~FloatingTile() override;

    // Content -------------------------------------------------------------------------------

    /** A void description gives the "Empty" placeholder; else the panel its "Type" names, which
        then reads the whole description. */
    void setContent (const juce::var& description);
    void setContent (std::unique_ptr<juce::Component> newContent);
    void setNewContent (const juce::Identifier& panelId);

    /** A text that does not parse changes nothing. */
    void loadFromJSON (const juce::String& json);
    juce::String exportAsJSON() const;

    void resetLayout();

    // Queries -------------------------------------------------------------------------------

    ParentType getParentType() const;
    FloatingTile* getRootFloatingTile();
    const FloatingTile* getRootFloatingTile() const;
    FloatingTileContainer* getParentContainer() const noexcept { return parentContainer; }

    FloatingTileContent* getCurrentFloatingPanel();
    const FloatingTileContent* getCurrentFloatingPanel() const;
    juce::Component* getContentComponent() const noexcept { return content.get(); }

    bool isEmpty() const;
    bool isContainer() const;
    bool isFolded() const;
    bool canBeFolded() const;
    bool isRoot() const { return getParentType() == ParentType::Root; }

    bool inLayoutMode() const;
    bool isInEditableContainer() const;
    bool canEditLayout() const;
    bool isInVerticalContainer() const { return getParentType() == ParentType::Vertical; }

    bool showsTitleBar() const;
    bool showsFoldButton() const;
    bool showsCloseButton() const;
    bool showsMoveButton() const;
    bool showsResizeButton() const;

    /** The area below the title bar; empty when folded. */
    juce::Rectangle<int> getContentBounds() const;

    juce::Path getIcon() const;

    bool getSetupPanelsImmediately() const;
    bool hasOpenPopup() const;
    MainController* getMainController() const noexcept { return mainController; }

    LayoutData& getLayoutData() noexcept { return *layoutData; }
    const LayoutData& getLayoutData() const noexcept { return *layoutData; }
    const FloatingTileContent::Factory& getPanelFactory() const noexcept { return panelFactory; }

    /** The title area's edges as the last layout left them. */
    int getTitleLeft() const noexcept { return titleLeft; }
    int getTitleRight() const noexcept { return titleRight; }

    juce::Button* getFoldButton() const noexcept;
    juce::Button* getCloseButton() const noexcept;
    juce::Button* getMoveButton() const noexcept;
    juce::Button* getResizeButton() const noexcept;

    // Flags ---------------------------------------------------------------------------------

    void setVital (bool shouldBeVital) { vital = shouldBeVital; }
    bool isVital() const noexcept { return vital; }
    void setCloseTogglesVisibility (bool shouldToggle) { closeTogglesVisibility = shouldToggle; }
    bool getCloseTogglesVisibility() const noexcept { return closeTogglesVisibility; }
    void setSetupPanelsImmediately (bool immediately) { setupPanelsImmediately = immediately; }

    /** Set by a script interface's floating-tile component on the tile it creates, before it
        gets its content: panels then leave the styling to the interface. */
    void setCreatedByScript (bool shouldBe) noexcept { createdByScript = shouldBe; }
    bool isCreatedByScript() const noexcept { return createdByScript; }

    /** On the root: switches layout editing for the whole tree. Nothing in the product calls it. */
    void setLayoutModeEnabled (bool shouldBeEnabled);
    bool isLayoutModeEnabled() const noexcept { return layoutModeEnabled; }

    void setCloseButtonHovered (bool hovered);

    // Layout changes ------------------------------------------------------------------------

    void setFolded (bool shouldBeFolded);

    /** Writes "Folded" -1: the tile cannot be folded from now on. */
    void disableFolding();

    /** Returns the tile whose fold state changed last, or null. */
    FloatingTile* toggleFold();

    void toggleAbsoluteSize();
    // The tile's own description names it applyFixedContentSize; the widgets' summary calls it applyContentFixedSize.
    void applyFixedContentSize();

    void setSwapMode (bool on, FloatingTile* source);
    bool isSwapSource() const;
    bool isInSwapMode() const;
    void swapTiles (FloatingTile* source, FloatingTile* target);
    void swapContainerType (const juce::Identifier& panelId);

    /** Opens a JSON editor on the panel's description in a popup at the move button. */
    void editJSON();

    /** What the close button does. */
    void closeTile();

    // Refresh steps -------------------------------------------------------------------------

    void refreshContentBounds();
    // The tile's own description names these refreshFoldIcon and refreshResizeIcon; the widgets'
    // summary calls them refreshFoldButton and refreshResizeButton.
    void refreshFoldIcon();
    void refreshResizeIcon();
    void refreshButtons();
    void refreshMouseClickTarget();
    void refreshRootLayout();

    // Popups (on the root) ------------------------------------------------------------------

    /** Opens, replaces or (without a component) closes the root's current popup. */
    FloatingTilePopup* showPopupForComponent (juce::Component* c, juce::Component* attachTo, juce::Point<int> offset);
    FloatingTilePopup* getCurrentPopup() const noexcept { return currentPopup.get(); }
    void togglePopupDetached (FloatingTilePopup* p);
    void removePopup (FloatingTilePopup* p);
    int getNumDetachedPopups() const noexcept { return detachedPopups.size(); }

    /** Links a button's toggle flag to the next popup: false (and the popup closed) when the
        flag was already set. */
    bool togglePopupButton (juce::Component* button, bool* flag);
    // The tile's own description names it so; the graph editor's summary calls it clearPopupOwner.
    void clearPopupToggle();

    struct PopupListener
    {
        virtual ~PopupListener() = default;
        virtual void popupChanged (juce::Component* newComponent) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (PopupListener)
    };

    void addPopupListener (PopupListener* l);
    void removePopupListener (PopupListener* l);

    /** For a popup: the component itself when it sizes itself with a resize corner of its own
        (containsResizableCorner); else a new resizable viewport that owns it, as tall at most as
        the tile's top-level component and maximised when asked. The caller owns the result. */
    juce::Component* wrapInResizableViewport (juce::Component* c, int maximised);

    /** Whether the component or one below it is a resize corner. */
    static bool containsResizableCorner (const juce::Component* c);

    // Tile iterator -------------------------------------------------------------------------

    /** Every panel of type T below the start tile, depth first, the start tile's own excluded. */
    template <class T> static juce::Array<T*> collectPanels (FloatingTile* start)
    {
        juce::Array<T*> result;
        collectPanelsInto (start, start,
                           [&result] (FloatingTileContent* p)
                           {
                               if (auto* t = dynamic_cast<T*> (p))
                                   result.add (t);
                           });
        return result;
    }

    // juce::Component -----------------------------------------------------------------------

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    /** 100 ms later, when the component still exists and is showing, it takes the keyboard focus
        (and is repainted when asked: a new popup). */
    static void grabFocusLater (juce::Component* c, bool repaintAfterwards = false);
    static void collectPanelsInto (FloatingTile* t, FloatingTile* start,
                                   const std::function<void (FloatingTileContent*)>& f);

    bool hasAncestor (const std::function<bool (juce::Component*)>& test) const;
    void refreshParentContainer();
    void installContent (std::unique_ptr<juce::Component> newContent);
    bool dispatchKey (const juce::KeyPress& key);

    juce::Component::SafePointer<juce::Component> popupButton;
    bool* popupButtonFlag = nullptr;
    MainController* mainController = nullptr;
    bool vital = false;
    bool closeTogglesVisibility = false;
    bool createdByScript = false;
    bool closeButtonHovered = false;
    bool layoutModeEnabled = false;
    bool setupPanelsImmediately = true;
    int titleLeft = 0;
    int titleRight = 0;
    std::unique_ptr<LayoutData> layoutData;
    std::unique_ptr<TilePopupLookAndFeel> popupLookAndFeel;
    juce::Component::SafePointer<juce::Component> swapSource;
    std::unique_ptr<CloseButton> closeButton;
    std::unique_ptr<MoveButton> moveButton;
    std::unique_ptr<FoldButton> foldButton;
    std::unique_ptr<ResizeButton> resizeButton;
    std::unique_ptr<juce::Component> content;
    bool contentTakesClicks = true, contentChildrenTakeClicks = true; // the panel's own choice
    juce::OwnedArray<FloatingTilePopup> detachedPopups;
    std::unique_ptr<FloatingTilePopup> currentPopup;
    juce::Array<juce::WeakReference<PopupListener>> popupListeners;
    FloatingTileContainer* parentContainer = nullptr;
    FloatingTileContent::Factory panelFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingTile)
};

/** The tile's layout properties, kept in one shared JSON-like object: a panel restored from a
    description changes that description's "LayoutData" object when its tile folds or resizes. */
class FloatingTile::LayoutData : public ObjectWithDefaultProperties
{
public:
    enum LayoutDataIds
    {
        ID = 0,
        Size,
        Folded,
        Visible,
        ForceFoldButton,
        ForceShowTitle,
        MinSize,
        FocusKeyPress,
        FoldKeyPress,
        numProperties
    };

    LayoutData();

    /** The layout object itself, not a copy. */
    juce::var toDynamicObject() const override { return layoutObject; }

    /** Takes the object itself; a value that is no object gives a new empty object. */
    void fromDynamicObject (const juce::var& object) override;

    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numProperties; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    /** A new object with all nine defaults; swap mode off. */
    void reset();

    juce::String getID() const;
    double getCurrentSize() const;
    bool isAbsolute() const { return getCurrentSize() > 0.0; }
    bool isFolded() const;
    bool canBeFolded() const;
    bool isVisible() const;
    bool hasForcedFoldButton() const;
    int getForceShowTitle() const;
    int getMinSize() const;
    juce::String getFocusKeyPress() const;
    juce::String getFoldKeyPress() const;

    void setId (const juce::String& id) { set (ID, id); }
    void setCurrentSize (double size) { set (Size, size); }
    void setFoldState (int state) { set (Folded, state); }
    void setVisible (bool visible) { set (Visible, visible); }
    void setForceFoldButton (bool force) { set (ForceFoldButton, force ? 1 : 0); }
    void setForceShowTitle (int mode) { set (ForceShowTitle, mode); }
    void setMinSize (int size) { set (MinSize, size); }

    /** Writes any layout key. */
    void set (int index, const juce::var& value);
    juce::var get (int index) const { return getPropertyWithDefault (layoutObject, index); }

    bool isSwapping() const noexcept { return swapping; }
    void setSwapping (bool on) noexcept { swapping = on; }

private:
    juce::var layoutObject;
    bool swapping = false;
};

} // namespace vezu
