// A content component in a zoomable viewport below a 24-pixel toolbar of action buttons,
// spacers and a bookmark chooser. The derived class decides which buttons exist and what a
// bookmark does; the toolbar is rebuilt whenever the viewport gets a new content.
//
// Message thread only.
#pragma once

#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/widgets/ZoomableViewport.h"

namespace vezu
{

class WrapperWithMenuBarBase : public juce::Component,
                               public juce::ComboBox::Listener,
                               public ZoomableViewport::ZoomListener,
                               public juce::Timer
{
public:
    static constexpr int toolbarHeight = 24;
    static constexpr const char* addBookmarkText = "Add new bookmark";

    /** A toolbar button whose look follows a state: the timer repaints it when it changed. */
    struct ButtonWithStateFunction
    {
        virtual ~ButtonWithStateFunction() = default;
        virtual bool hasChanged() = 0;
    };

    struct Spacer : public juce::Component
    {
        Spacer() { setSize (10, toolbarHeight); }
    };

    /** Takes ownership of the content. */
    explicit WrapperWithMenuBarBase (juce::Component* content);
    ~WrapperWithMenuBarBase() override;

    /** Called after the items were cleared: the derived class adds its own. */
    virtual void rebuildToolbar() {}

    /** Asked before each item on every timer tick; false ends the tick. */
    virtual bool refreshButtonStates() { return true; }

    /** The bookmark to show after "Add new bookmark" was chosen; -1 for none. */
    virtual int getCurrentBookmarkIndex() { return -1; }

    /** The ";"-separated "Value" of the chosen bookmark. */
    virtual void applyBookmark (const juce::StringArray& ids) { juce::ignoreUnused (ids); }

    /** The tree whose children ("ID", "Value") are the bookmarks. */
    virtual void getBookmarkTree (juce::ValueTree& tree) { juce::ignoreUnused (tree); }

    virtual void addButton (const juce::String& name) { juce::ignoreUnused (name); }

    void addSpacer();
    void addBookmarkComboBox();

    /** Appends an item to the toolbar (owned) and shows it. */
    void addToolbarItem (juce::Component* c);

    void zoomFactorChanged (float) override {}
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ZoomableViewport& getCanvas() noexcept { return canvas; }
    juce::ComboBox* getBookmarkBox() const noexcept { return bookmarkBox; }
    int getNumToolbarItems() const noexcept { return actionButtons.size(); }
    juce::Component* getToolbarItem (int index) const { return actionButtons[index]; }

    /** Called with the content at the end of every layout. */
    std::function<void (juce::Component*)> layoutCallback;

private:
    void refreshBookmarks();

    ZoomableViewport canvas;
    juce::OwnedArray<juce::Component> actionButtons;
    juce::ComboBox* bookmarkBox = nullptr;
    GlobalVezuLookAndFeel lookAndFeel;
    valuetree::ChildListener bookmarkListener;
    juce::ValueTree bookmarkTree;

    JUCE_DECLARE_NON_COPYABLE (WrapperWithMenuBarBase)
};

} // namespace vezu
