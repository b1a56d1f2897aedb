// "Tabs": the container that shows one of its tiles at a time below a 24-pixel tab bar. Each tab
// has a close button, the bar an add button, and a tab's context menu renames, exports,
// replaces, closes, moves and sorts tabs.
//
// Message thread only.
#pragma once

#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/look/PopupLookAndFeel.h"

#include <functional>

namespace vezu
{

class FloatingTabComponent : public FloatingTileContainer, public juce::TabbedComponent
{
public:
    class LookAndFeel;
    class CloseButton;

    enum TabPropertyIds
    {
        CurrentTab = FloatingTileContainer::numContainerPropertyIds,
        CycleKeyPress,
        numTabPropertyIds
    };

    static constexpr int tabBarDepth = 24;

    explicit FloatingTabComponent (FloatingTile* parent);
    ~FloatingTabComponent() override;

    static juce::Identifier getPanelId();
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    juce::String getTitle() const override { return {}; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numTabPropertyIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    juce::Rectangle<int> getContainerBounds() const override;
    void refreshLayout() override;
    void componentAdded (FloatingTile* t) override;
    void componentRemoved (FloatingTile* t) override;

    const juce::Identifier& getCycleKeyPress() const noexcept { return cycleKeyPress; }
    void setCycleKeyPress (const juce::Identifier& command) { cycleKeyPress = command; }

    /** What the add button does; an empty function restores the default (a new empty tab). */
    void setAddButtonCallback (std::function<void()> f);
    juce::Button& getAddButton() noexcept { return *addTileButton; }

    /** The modifier flags of the back and forward mouse buttons (our JUCE patch gives them). */
    static constexpr int backButtonFlag = 128, forwardButtonFlag = 256;

    /** What the forward (true) and back mouse buttons do on the tabbed component itself: the
        next or previous tab, wrapping round. */
    void selectAdjacentTab (bool forward);

    /** The close button of the tab, or null when it has none (a vital tile, a fixed container). */
    CloseButton* getCloseButton (int tabIndex) const;

    /** What a click on the tab's close button does: an empty tab goes at once, another after
        the user agrees. */
    void closeTabFromButton (int tabIndex);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

    /** The result ids of the tab context menu. */
    enum TabMenuItem
    {
        RenameTab = 1,
        ExportTab,
        ReplaceTab,
        CloseAllTabs,
        MoveToFront,
        SortTabs,
        CloseOtherTabs
    };

    void popupMenuClickOnTab (int tabIndex, const juce::String& tabName) override;
    void performTabMenuAction (int result, int tabIndex);

    /** Replaces the tab's content by the description; text that is no JSON object changes
        nothing and gives the reason. */
    juce::Result replaceTabWithJSON (int tabIndex, const juce::String& json);

    /** Moves the tab and its tile. */
    void moveTabTo (int from, int to, bool animate);

    /** Module-connection panels to the front by their index (ties keep their order), the
        other tabs after them in their order. */
    void sortTabs();

    /** Leaves only the tab, at the front. */
    void closeOtherTabs (int tabIndex);

    /** The tab shape: a rectangle with its two upper corners cut off by 3 pixels. */
    static juce::Path getTabOutline (juce::Rectangle<float> r);

private:
    void updateTabs();
    void addEmptyTab();

    juce::Identifier cycleKeyPress;
    std::function<void()> addButtonCallback;
    std::unique_ptr<LookAndFeel> tabLookAndFeel;
    PopupLookAndFeel popupLookAndFeel;
    std::unique_ptr<juce::ShapeButton> addTileButton;
};

class FloatingTabComponent::LookAndFeel : public juce::LookAndFeel_V3
{
public:
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    juce::Rectangle<int> getTabButtonExtraComponentBounds (const juce::TabBarButton& button,
                                                           juce::Rectangle<int>& textArea,
                                                           juce::Component& extraComponent) override;
    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;
};

class FloatingTabComponent::CloseButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    CloseButton();
    void buttonClicked (juce::Button*) override;
};

} // namespace vezu
