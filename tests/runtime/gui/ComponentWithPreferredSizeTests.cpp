// The installed view creators: every plug-in instance installs them as it is made, on whatever
// thread its host makes it, while an open map of another instance may look one up. The child
// layout: hidden children take no room, empty ones no gap.

#include "runtime/gui/ComponentWithPreferredSize.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// Checks two parts of ComponentWithPreferredSize: the creators that factories share by name, and
// the vertical layout of children. The first test has four threads install and look up overlapping
// names, then reads a shared counter once they are joined. The second feeds lists of SizedBox
// children through setLayoutChildren, compares getLayoutHeight with a sum worked out by hand, then
// sizes the container and compares the children's tops.
TEST (ComponentWithPreferredSize, CreatorsInstalledFromSeveralThreadsAtOnceAreFoundByName)
{
    using Factory = ComponentWithPreferredSize::BodyFactory;
    const auto none = [] (juce::Component*, const juce::var&) -> ComponentWithPreferredSize* { return nullptr; };
    std::atomic<int> found{ 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop changes it while the thread runs. The rest is
        // captured by reference, so found and none must outlive the joins.
        threads.emplace_back (
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    // i % 8 runs through 0 to 7 and so covers the four names the threads look up.
                    // Each name is therefore reinstalled by one thread while another may be
                    // searching for it.
                    Factory::installCreator ("ThreadedItem" + juce::String (i % 8), none);
                    Factory::installCreator ("ThreadedItem" + juce::String (t), none);
                    Factory factory;

                    if (factory.registerInstalledFunction ("ThreadedItem" + juce::String (t)))
                        found.fetch_add (1);
                }
            });
    }

    for (auto& t : threads)
        t.join();

    // 4 threads times 200 rounds: a single failed lookup leaves the count below 800.
    EXPECT_EQ (found.load(), 800);

    Factory factory;
    EXPECT_TRUE (factory.registerInstalledFunction ("ThreadedItem7"));
    EXPECT_FALSE (factory.registerInstalledFunction ("NoSuchThreadedItem"));
    // The failed lookup of the unknown name must add nothing, so one creator is registered, not
    // two.
    EXPECT_EQ (factory.getNumCreators(), 1);
}

// A component whose preferred size is fixed at construction and independent of its bounds, which
// stay empty until something sizes it.
struct SizedBox : juce::Component, ComponentWithPreferredSize
{
    SizedBox (int w, int h) : width (w), height (h) {}
    int getPreferredHeight() const override { return height; }
    int getPreferredWidth() const override { return width; }
    void resized() override { layoutChildren(); }
    int width, height;
};

TEST (ComponentWithPreferredSize, AVerticalLayoutCountsAndPlacesOnlyVisibleChildrenWithGapsAfterNonEmptyOnes)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, bool>> heights; // preferred height, visible
        // Expected getLayoutHeight, margins included. With nothing to show it is 0, not 16,
        // because the margins go too.
        int preferredHeight;
        std::vector<int> tops; // of the visible children, in order
    };

    // Gap 4, margins 10 above and 6 below.
    const Case cases[] = {
        { "three shown", { { 20, true }, { 30, true }, { 10, true } }, 10 + 20 + 4 + 30 + 4 + 10 + 6, { 10, 34, 68 } },
        { "the middle one hidden", { { 20, true }, { 30, false }, { 10, true } }, 10 + 20 + 4 + 10 + 6, { 10, 34 } },
        { "an empty one takes no gap",
          { { 20, true }, { 0, true }, { 10, true } },
          10 + 20 + 4 + 10 + 6,
          { 10, 34, 34 } },
        { "nothing to show", { { 0, true }, { 25, false } }, 0, { 10 } },
        { "no children", {}, 0, {} },
    };

    for (const auto& c : cases)
    {
        SizedBox container (200, 0);
        std::vector<std::unique_ptr<SizedBox>> children;
        juce::Array<ComponentWithPreferredSize*> list;

        for (const auto& [h, shown] : c.heights)
        {
            children.push_back (std::make_unique<SizedBox> (50, h));
            container.addChildComponent (*children.back());
            children.back()->setVisible (shown);
            list.add (children.back().get());
        }

        container.setLayoutChildren (list, ComponentWithPreferredSize::Layout::vertical, 4, { 10, 6, 0, 0 }, true);
        EXPECT_EQ (container.getLayoutHeight(), c.preferredHeight) << c.name;
        // The size change already lays out through resized, so the call after it is a second pass,
        // which must leave the tops where they were.
        container.setSize (200, 300);
        container.layoutChildren();

        std::vector<int> tops;

        for (auto& child : children)
            if (child->isVisible())
                tops.push_back (child->getY());

        EXPECT_EQ (tops, c.tops) << c.name;
    }

    // Added children are sized, listed and shown.
    SizedBox container (200, 100);
    SizedBox child (40, 12);
    container.addChildWithPreferredSize (&child);
    EXPECT_EQ (child.getParentComponent(), &container);
    EXPECT_TRUE (child.isVisible());
    EXPECT_EQ (child.getBounds().getWidth(), 40);
    EXPECT_EQ (child.getBounds().getHeight(), 12);
    EXPECT_EQ (container.getLayoutChildren().size(), 1);
}

} // namespace
} // namespace vezu
