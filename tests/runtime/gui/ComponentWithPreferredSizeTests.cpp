// The installed view creators: every plug-in instance installs them as it is made, on whatever
// thread its host makes it, while an open map of another instance may look one up.

#include "runtime/gui/ComponentWithPreferredSize.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

TEST (ComponentWithPreferredSize, CreatorsInstalledFromSeveralThreadsAtOnceAreFoundByName)
{
    using Factory = ComponentWithPreferredSize::BodyFactory;
    const auto none = [] (juce::Component*, const juce::var&) -> ComponentWithPreferredSize* { return nullptr; };
    std::atomic<int> found{ 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back (
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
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

    EXPECT_EQ (found.load(), 800);

    Factory factory;
    EXPECT_TRUE (factory.registerInstalledFunction ("ThreadedItem7"));
    EXPECT_FALSE (factory.registerInstalledFunction ("NoSuchThreadedItem"));
    EXPECT_EQ (factory.getNumCreators(), 1);
}

} // namespace
} // namespace vezu
