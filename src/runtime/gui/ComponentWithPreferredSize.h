// Components that tell their container how large they would like to be, the list layout of
// containers made of such components, and the factory that turns map entries into views.
//
// The factory sits this low because the items that register views (broadcaster sources and
// targets) live below the interface layer: the interface layer installs its views under names
// once at start-up, and an item adds a view by that name.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vezu
{

class ComponentWithPreferredSize
{
public:
    virtual ~ComponentWithPreferredSize() = default;

    virtual int getPreferredHeight() const = 0;
    virtual int getPreferredWidth() const = 0;

    /** Creators of views for the entries of a map; the first creator that answers a view wins. */
    class BodyFactory
    {
    public:
        /** (map component, entry) -> a new view owned by the caller, or null for entries it does not show. */
        using Creator =
            std::function<ComponentWithPreferredSize*(juce::Component* mapComponent, const juce::var& entry)>;

        void registerFunction (Creator c);

        /** Adds the creator installed under that name; false when none is. Any thread. */
        bool registerInstalledFunction (const juce::Identifier& name);

        /** The view of the first creator that answers one, or null. */
        std::unique_ptr<ComponentWithPreferredSize> create (juce::Component* mapComponent,
                                                            const juce::var& entry) const;

        int getNumCreators() const noexcept { return (int) creators.size(); }

        /** The interface layer's views, installed before any map is built. Any thread: a host
            creates the plug-in on a thread of its own, not the plug-in's message thread. */
        static void installCreator (const juce::Identifier& name, Creator c);

    private:
        std::vector<Creator> creators;
    };

    enum class Layout
    {
        none = 0,
        vertical = 1,
        horizontal = 2
    };

    struct Margins
    {
        int top = 0, bottom = 0, left = 0, right = 0;
    };

    /** The children the layout places, in order; the caller owns them and makes them its
        juce children. */
    void setLayoutChildren (juce::Array<ComponentWithPreferredSize*> newChildren, Layout mode, int padding,
                            Margins margins, bool stretchChildren);

    const juce::Array<ComponentWithPreferredSize*>& getLayoutChildren() const noexcept { return childLayout.childList; }

    /** The extent the visible children and margins need: along the layout the sum with a
        padding after each non-empty child but the last (0 when the children need nothing),
        across it the largest child with the margins. */
    int getLayoutHeight() const;
    int getLayoutWidth() const;

    /** Sizes the child to its preferred size, appends it to the laid-out children and makes it
        a visible child of this component. */
    void addChildWithPreferredSize (ComponentWithPreferredSize* child);

    /** Places the children in the component's bounds by their preferred sizes; with stretching
        each child takes the whole extent across the layout. A container's resized() calls it. */
    void layoutChildren();

    /** Sets the component's size to the preferred size; an unchanged size is laid out again
        (resized() is called all the same). */
    void resizeToPreferredSize();

    /** Resizes the outermost ancestor of c (or c itself) that has a preferred size. */
    static void resizeTopLevelToPreferredSize (ComponentWithPreferredSize* c);

    juce::Component* asComponent() { return dynamic_cast<juce::Component*> (this); }
    const juce::Component* asComponent() const { return dynamic_cast<const juce::Component*> (this); }

private:
    int getLayoutExtent (bool heights) const;

    /** The children this component places and how. */
    struct PreferredSizeLayout
    {
        juce::Array<ComponentWithPreferredSize*> childList;
        Layout layout = Layout::none;
        int gap = 0;
        Margins margin;
        bool stretch = false;
    };

    PreferredSizeLayout childLayout;
};

} // namespace vezu
