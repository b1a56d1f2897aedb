// A content component in a zoomable viewport below a 24-pixel toolbar of action buttons,
// spacers and a bookmark chooser. The derived class decides which buttons exist and what a
// bookmark does; the toolbar is rebuilt whenever the viewport gets a new content.
//
// Message thread only.
#pragma once

#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "runtime/gui/PathFactory.h"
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

    /** An icon button bound to a content component: the callbacks receive the content, the
        state one picks the on colour, the enabled one dims the icon and blocks clicks. A button
        whose content is gone keeps its defaults (off, enabled) and ignores clicks. */
    template <class ContentType, class PathFactoryType>
    class ActionButtonBase : public juce::Component, public ButtonWithStateFunction, public juce::SettableTooltipClient
    {
    public:
        using Callback = std::function<bool (ContentType&)>;

        ActionButtonBase (ContentType* content, const juce::String& iconId) : target (content)
        {
            setName (iconId);
            PathFactoryType factory;
            icon = factory.createPath (iconId);
            setSize (toolbarHeight, toolbarHeight);
            setRepaintsOnMouseActivity (true);
            setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF90FFB1));
            setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFAAAAAA));
        }

        ContentType* getContent() const { return dynamic_cast<ContentType*> (target.getComponent()); }

        bool isOn() const
        {
            auto* c = getContent();
            return c != nullptr && stateFunction && stateFunction (*c);
        }

        bool isActive() const
        {
            auto* c = getContent();
            return c == nullptr || !enabledFunction || enabledFunction (*c);
        }

        bool hasChanged() override
        {
            bool changed = false;

            if (stateFunction)
            {
                const auto s = isOn();
                changed |= s != lastState;
                lastState = s;
            }

            if (enabledFunction)
            {
                const auto e = isActive();
                changed |= e != lastEnabled;
                lastEnabled = e;
            }

            return changed;
        }

        /** The icon's colour with the opacity for the mouse state. */
        juce::Colour getIconColour() const
        {
            const auto enabled = isActive();
            const auto down = isMouseButtonDown() && isMouseOver();
            auto alpha = !enabled ? 0.3f : (isMouseOver() ? 0.9f : 0.7f) + (down ? 0.1f : 0.0f);
            const auto c = findColour (isOn() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
            return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) std::floor (alpha * 255.0f + 0.5f)));
        }

        /** The area the icon is drawn into. */
        juce::Rectangle<float> getIconArea() const
        {
            const auto margin = isMouseButtonDown() && isMouseOver() && isActive() ? 5 : 4;
            return juce::Rectangle<int> (margin, margin, juce::jmax (0, getWidth() - 2 * margin),
                                         juce::jmax (0, getHeight() - 2 * margin))
                .toFloat();
        }

        void resized() override { PathFactory::scalePathToComponent (icon, *this, 2.0f); }

        void paint (juce::Graphics& g) override
        {
            PathFactory::scalePathToArea (icon, getIconArea());
            g.setColour (getIconColour());
            g.fillPath (icon);
        }

        void mouseDown (const juce::MouseEvent&) override
        {
            auto* c = getContent();

            if (c == nullptr || !isActive())
                return;

            if (actionFunction)
                actionFunction (*c);

            juce::Component::SafePointer<juce::Component> safeThis (this);
            auto refresh = [safeThis]
            {
                if (auto* b = safeThis.getComponent())
                    b->repaint();
            };

            if (juce::MessageManager::existsAndIsCurrentThread())
                refresh();
            else
                juce::MessageManager::callAsync (refresh);
        }

        Callback stateFunction, enabledFunction, actionFunction;

    private:
        juce::Path icon;
        juce::Component::SafePointer<juce::Component> target;
        bool lastState = false, lastEnabled = false;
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
    // The wrapper's own description names it so; the graph editor's summary calls it addBookmarkChooser.
    void addBookmarkComboBox();

    /** Appends an item to the toolbar (owned) and shows it. */
    void addToolbarItem (juce::Component* c);

    void zoomFactorChanged (float) override {}
    // The wrapper's own description names the bookmark choice comboBoxChanged and the button pass
    // its timer; the graph editor's summary calls them bookmarkChosen and updateButtonStates.
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ZoomableViewport& getCanvas() noexcept { return canvas; }
    juce::ComboBox* getBookmarkBox() const noexcept { return bookmarkBox; }
    int getNumToolbarItems() const noexcept { return actionButtons.size(); }

    /** The step of the bookmark zoom, for derived classes; the base does not read it. */
    float getBookmarkStep() const noexcept { return bookmarkStep; }
    juce::Component* getToolbarItem (int index) const { return actionButtons[index]; }

    /** Called with the content at the end of every layout. */
    std::function<void (juce::Component*)> layoutCallback;

private:
    // The wrapper's own description names it so; the graph editor's summary calls it rebuildBookmarkChooser.
    void refreshBookmarks();

    ZoomableViewport canvas;
    juce::OwnedArray<juce::Component> actionButtons;
    juce::ComboBox* bookmarkBox = nullptr;
    GlobalVezuLookAndFeel lookAndFeel;
    valuetree::ChildListener bookmarkListener;
    float bookmarkStep;
    juce::ValueTree bookmarkTree;

    JUCE_DECLARE_NON_COPYABLE (WrapperWithMenuBarBase)
};

} // namespace vezu
