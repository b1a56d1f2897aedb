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
    static InstalledCreators creators;
    return creators;
}
} // namespace

void ComponentWithPreferredSize::BodyFactory::registerFunction (Creator c)
{
    if (c != nullptr)
        creators.push_back (std::move (c));
}

bool ComponentWithPreferredSize::BodyFactory::registerInstalledFunction (const juce::Identifier& name)
{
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
    for (const auto& c : creators)
        if (auto* view = c (mapComponent, entry))
            return std::unique_ptr<ComponentWithPreferredSize> (view);

    return nullptr;
}

void ComponentWithPreferredSize::BodyFactory::installCreator (const juce::Identifier& name, Creator c)
{
    auto& installed = installedCreators();
    const std::lock_guard<std::mutex> sl (installed.lock);
    installed.byName[name.toString()] = std::move (c);
}

//==============================================================================
void ComponentWithPreferredSize::setLayoutChildren (juce::Array<ComponentWithPreferredSize*> newChildren, Layout mode,
                                                    int padding, Margins margins, bool stretchChildren)
{
    newChildren.removeAllInstancesOf (nullptr);
    childList = std::move (newChildren);
    layout = mode;
    gap = juce::jmax (0, padding);
    margin = margins;
    stretch = stretchChildren;
}

int ComponentWithPreferredSize::getLayoutHeight() const
{
    int extent = 0;

    for (auto* c : childList)
        extent = layout == Layout::vertical ? extent + c->getPreferredHeight()
                                            : juce::jmax (extent, c->getPreferredHeight());

    if (layout == Layout::vertical && childList.size() > 1)
        extent += gap * (childList.size() - 1);

    return extent + margin.top + margin.bottom;
}

int ComponentWithPreferredSize::getLayoutWidth() const
{
    int extent = 0;

    for (auto* c : childList)
        extent = layout == Layout::horizontal ? extent + c->getPreferredWidth()
                                              : juce::jmax (extent, c->getPreferredWidth());

    if (layout == Layout::horizontal && childList.size() > 1)
        extent += gap * (childList.size() - 1);

    return extent + margin.left + margin.right;
}

void ComponentWithPreferredSize::layoutChildren()
{
    auto* self = asComponent();

    if (self == nullptr || layout == Layout::none)
        return;

    auto area = self->getLocalBounds();
    area.removeFromTop (juce::jmin (margin.top, area.getHeight()));
    area.removeFromBottom (juce::jmin (margin.bottom, area.getHeight()));
    area.removeFromLeft (juce::jmin (margin.left, area.getWidth()));
    area.removeFromRight (juce::jmin (margin.right, area.getWidth()));

    for (auto* child : childList)
    {
        auto* c = child->asComponent();

        if (c == nullptr)
            continue;

        if (layout == Layout::vertical)
        {
            auto row = area.removeFromTop (child->getPreferredHeight());
            c->setBounds (stretch ? row : row.withWidth (juce::jmin (row.getWidth(), child->getPreferredWidth())));
            area.removeFromTop (juce::jmin (gap, area.getHeight()));
        }
        else
        {
            auto column = area.removeFromLeft (child->getPreferredWidth());
            c->setBounds (stretch ? column
                                  : column.withHeight (juce::jmin (column.getHeight(), child->getPreferredHeight())));
            area.removeFromLeft (juce::jmin (gap, area.getWidth()));
        }
    }
}

void ComponentWithPreferredSize::resizeToPreferredSize()
{
    auto* self = asComponent();

    if (self == nullptr)
        return;

    const auto w = juce::jmax (0, getPreferredWidth()), h = juce::jmax (0, getPreferredHeight());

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

    for (auto* p = c->asComponent() != nullptr ? c->asComponent()->getParentComponent() : nullptr; p != nullptr;
         p = p->getParentComponent())
        if (auto* sized = dynamic_cast<ComponentWithPreferredSize*> (p))
            top = sized;

    top->resizeToPreferredSize();
}

} // namespace vezu
