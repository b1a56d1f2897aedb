/*
 * Builds body components from creator functions and stacks components by the sizes they prefer.
 * Creators are installed by name in one process-wide map behind a mutex; a factory copies the ones
 * it wants into its own list, so they must be installed before they are asked for. For layout, the
 * extents measured from the child list and the bounds handed out later follow the same rules on
 * margins, gaps and hidden children. A resize request climbs to the outermost sized ancestor,
 * whose new size then drives the layout downwards.
 */
#include "runtime/gui/ComponentWithPreferredSize.h"

#include <map>
#include <mutex>

namespace vezu
{

namespace
{
struct InstalledCreators
{
    std::mutex lock;
    std::map<juce::String, ComponentWithPreferredSize::BodyFactory::Creator> byName;
};

// Every plug-in instance installs them as it is made, and two instances may be made at once.
InstalledCreators& installedCreators()
{
    // A function-local static is built on the first call, and the language makes that
    // initialisation thread-safe, so the mutex itself needs no guard.
    static InstalledCreators creators;
    return creators;
}
} // namespace

void ComponentWithPreferredSize::BodyFactory::registerFunction (Creator c)
{
    // create() calls its entries without a check, so an empty creator must not enter the list.
    if (c != nullptr)
        creators.push_back (std::move (c));
}

bool ComponentWithPreferredSize::BodyFactory::registerInstalledFunction (const juce::Identifier& name)
{
    // Copied out under the lock and registered after its release; the map keeps its own creator
    // for other factories.
    Creator found;

    {
        auto& installed = installedCreators();
        const std::lock_guard<std::mutex> sl (installed.lock);
        const auto it = installed.byName.find (name.toString());

        if (it == installed.byName.end())
            return false;

        found = it->second;
    }

    registerFunction (std::move (found));
    return true;
}

std::unique_ptr<ComponentWithPreferredSize>
ComponentWithPreferredSize::BodyFactory::create (juce::Component* mapComponent, const juce::var& entry) const
{
    // Registration order is priority: the first creator to return a non-null view wins and later
    // ones are not called. The raw pointer passes into the caller's ownership.
    for (const auto& c : creators)
        if (auto* view = c (mapComponent, entry))
            return std::unique_ptr<ComponentWithPreferredSize> (view);

    return nullptr;
}

void ComponentWithPreferredSize::BodyFactory::installCreator (const juce::Identifier& name, Creator c)
{
    auto& installed = installedCreators();
    const std::lock_guard<std::mutex> sl (installed.lock);
    // Installing a name again replaces its creator, but factories that have already copied the old
    // one keep it.
    installed.byName[name.toString()] = std::move (c);
}

//==============================================================================
void ComponentWithPreferredSize::setLayoutChildren (juce::Array<ComponentWithPreferredSize*> newChildren, Layout mode,
                                                    int padding, Margins margins, bool stretchChildren)
{
    // The measuring and layout loops dereference children unchecked, so nulls go here.
    newChildren.removeAllInstancesOf (nullptr);
    childLayout.childList = std::move (newChildren);
    childLayout.layout = mode;
    childLayout.gap = juce::jmax (0, padding);
    childLayout.margin = margins;
    childLayout.stretch = stretchChildren;
}

namespace
{
bool isShownLayoutChild (const ComponentWithPreferredSize* c)
{
    // A child without a component has no visibility to ask about and counts as shown.
    auto* component = c->asComponent();
    return component == nullptr || component->isVisible();
}
} // namespace

int ComponentWithPreferredSize::getLayoutExtent (bool heights) const
{
    const auto along = heights ? Layout::vertical : Layout::horizontal;
    const auto sizeOf = [heights] (const ComponentWithPreferredSize* c)
    { return heights ? c->getPreferredHeight() : c->getPreferredWidth(); };
    const auto margins = heights ? childLayout.margin.top + childLayout.margin.bottom
                                 : childLayout.margin.left + childLayout.margin.right;
    int extent = 0;

    // Along the stacking direction sizes add up. Heights 20, 0 and 30 with a gap of 5 and margins
    // of 4 + 4 give 20 + 5 + 0 + 30 + 8 = 63.
    if (childLayout.layout == along)
    {
        // Hidden children take no room, and an empty one no gap after it.
        for (int i = 0; i < childLayout.childList.size(); ++i)
        {
            auto* c = childLayout.childList.getUnchecked (i);

            if (!isShownLayoutChild (c))
                continue;

            const auto size = sizeOf (c);
            extent += size;

            if (size != 0 && i < childLayout.childList.size() - 1)
                extent += childLayout.gap;
        }

        // With nothing to show the margins vanish too, so an empty container collapses to 0.
        return extent == 0 ? 0 : extent + margins;
    }

    // Across the stacking direction, or with no layout set, the largest shown child decides, and
    // the margins count even when there is none.
    for (auto* c : childLayout.childList)
        if (isShownLayoutChild (c))
            extent = juce::jmax (extent, sizeOf (c));

    return extent + margins;
}

int ComponentWithPreferredSize::getLayoutHeight() const
{
    return getLayoutExtent (true);
}

int ComponentWithPreferredSize::getLayoutWidth() const
{
    return getLayoutExtent (false);
}

void ComponentWithPreferredSize::addChildWithPreferredSize (ComponentWithPreferredSize* child)
{
    auto* self = asComponent();
    auto* c = child != nullptr ? child->asComponent() : nullptr;

    if (c == nullptr)
        return;

    // The child gets its size before it joins the parent. It enters the layout list even when this
    // object has no component to add it to.
    c->setSize (child->getPreferredWidth(), child->getPreferredHeight());
    childLayout.childList.add (child);

    if (self != nullptr)
        self->addAndMakeVisible (c);
}

void ComponentWithPreferredSize::layoutChildren()
{
    auto* self = asComponent();

    if (self == nullptr || childLayout.layout == Layout::none)
        return;

    auto area = self->getLocalBounds();
    area.removeFromTop (juce::jmin (childLayout.margin.top, area.getHeight()));
    area.removeFromBottom (juce::jmin (childLayout.margin.bottom, area.getHeight()));
    area.removeFromLeft (juce::jmin (childLayout.margin.left, area.getWidth()));
    area.removeFromRight (juce::jmin (childLayout.margin.right, area.getWidth()));

    // Each child cuts its strip from what is left of the area, so list order is screen order and
    // late children shrink first: in a height of 100, children of 60 and 50 with a gap of 5 get 60
    // and 35.
    for (auto* child : childLayout.childList)
    {
        auto* c = child->asComponent();

        if (c == nullptr || !c->isVisible())
            continue;

        if (childLayout.layout == Layout::vertical)
        {
            auto row = area.removeFromTop (child->getPreferredHeight());
            c->setBounds (
                childLayout.stretch ? row : row.withWidth (juce::jmin (row.getWidth(), child->getPreferredWidth())));

            // Tests the height actually given, so an empty row adds no gap, as in
            // getLayoutExtent().
            if (row.getHeight() > 0)
                area.removeFromTop (juce::jmin (childLayout.gap, area.getHeight()));
        }
        else
        {
            auto column = area.removeFromLeft (child->getPreferredWidth());
            c->setBounds (childLayout.stretch
                              ? column
                              : column.withHeight (juce::jmin (column.getHeight(), child->getPreferredHeight())));

            if (column.getWidth() > 0)
                area.removeFromLeft (juce::jmin (childLayout.gap, area.getWidth()));
        }
    }
}

void ComponentWithPreferredSize::resizeToPreferredSize()
{
    auto* self = asComponent();

    if (self == nullptr)
        return;

    const auto w = juce::jmax (0, getPreferredWidth()), h = juce::jmax (0, getPreferredHeight());

    // setSize() does not trigger resized() when the size is unchanged, yet the children may need
    // new bounds, so it is called directly.
    if (self->getWidth() == w && self->getHeight() == h)
        self->resized();
    else
        self->setSize (w, h);
}

void ComponentWithPreferredSize::resizeTopLevelToPreferredSize (ComponentWithPreferredSize* c)
{
    if (c == nullptr)
        return;

    auto* top = c;

    // Goes on to the root instead of stopping at the first match, so the last one found is the
    // outermost; ancestors without a preferred size are passed over.
    for (auto* p = c->asComponent() != nullptr ? c->asComponent()->getParentComponent() : nullptr; p != nullptr;
         p = p->getParentComponent())
        if (auto* sized = dynamic_cast<ComponentWithPreferredSize*> (p))
            top = sized;

    top->resizeToPreferredSize();
}

} // namespace vezu
