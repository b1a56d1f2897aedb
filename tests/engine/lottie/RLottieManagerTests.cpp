// The Lottie manager: the main controller's one, made on first request, and the handle calls.

#include "engine/lottie/RLottieManager.h"

#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// 40 x 40 pixels, 25 frames at 25 fps: a 20-pixel square that moves from left to right.
const char* const movingSquare =
    R"({"v":"5.5.2","fr":25,"ip":0,"op":25,"w":40,"h":40,"layers":[{"ddd":0,"ind":1,"ty":1,"sc":"#ff8000",)"
    R"("sw":20,"sh":20,"ip":0,"op":25,"st":0,"ks":{"o":{"a":0,"k":100},"p":{"a":1,"k":[{"t":0,"s":[10,20,0],)"
    R"("e":[30,20,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":24}]},"a":{"a":0,"k":[10,10,0]},)"
    R"("s":{"a":0,"k":[100,100,100]},"r":{"a":0,"k":0}}}]})";

struct PlainManager final : RLottieManager
{
    juce::File getLibraryFolder() const override { return {}; }
};

std::vector<uint32_t> renderFrame (RLottieManager::Handle h, int frame)
{
    std::vector<uint32_t> pixels (40 * 40, 0u);
    RLottieManager::render (h, frame, pixels.data(), 40, 40, 40 * 4);
    return pixels;
}

} // namespace

TEST (RLottieManager, TheMainControllersManagerIsMadeOnceOnFirstRequestAndReady)
{
    test::HeadlessModuleHost mc;
    RLottieManager* fromThreads[2] = {};
    std::thread a ([&] { fromThreads[0] = mc.host()->getRLottieManager(); });
    std::thread b ([&] { fromThreads[1] = mc.host()->getRLottieManager(); });
    a.join();
    b.join();

    auto* m = mc.host()->getRLottieManager();
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (fromThreads[0], m);
    EXPECT_EQ (fromThreads[1], m);
    EXPECT_TRUE (m->getErrorMessage().isEmpty());
    EXPECT_TRUE (m->getLibraryFolder().isDirectory()) << m->getLibraryFolder().getFullPathName();

    auto* h = m->createAnimation (movingSquare);
    ASSERT_NE (h, nullptr);
    EXPECT_EQ (RLottieManager::getNumFrames (h), 25);
    EXPECT_DOUBLE_EQ (RLottieManager::getFrameRate (h), 25.0);
    RLottieManager::destroy (h);
}

TEST (RLottieManager, AManagerThatIsNotInitialisedLoadsNothingAndSaysWhy)
{
    PlainManager m;
    EXPECT_TRUE (m.getErrorMessage().contains ("init()"));
    EXPECT_EQ (m.createAnimation (movingSquare), nullptr);

    EXPECT_TRUE (m.init().wasOk());
    EXPECT_TRUE (m.getErrorMessage().isEmpty());
    EXPECT_EQ (m.createAnimation ("{\"not\": \"an animation\"}"), nullptr);
    EXPECT_EQ (m.createAnimation ({}), nullptr);

    // Null handles answer zero and render nothing.
    EXPECT_EQ (RLottieManager::getNumFrames (nullptr), 0);
    EXPECT_EQ (RLottieManager::getFrameRate (nullptr), 0.0);
    EXPECT_EQ (renderFrame (nullptr, 0), std::vector<uint32_t> (40 * 40, 0u));
    RLottieManager::destroy (nullptr);
}

TEST (RLottieManager, AFrameAtOrPastTheCountRendersTheLastFrame)
{
    PlainManager m;
    m.init();
    auto* h = m.createAnimation (movingSquare);
    ASSERT_NE (h, nullptr);

    const auto last = renderFrame (h, 24);
    EXPECT_NE (renderFrame (h, 0), last);
    EXPECT_EQ (renderFrame (h, 25), last);
    EXPECT_EQ (renderFrame (h, 1000), last);
    EXPECT_EQ (renderFrame (h, -3), renderFrame (h, 0));
    RLottieManager::destroy (h);
}

TEST (RLottieManager, TextsThatDifferGetDifferentCacheKeys)
{
    const juce::String a (movingSquare);
    const auto b = a.replace ("\"op\":25", "\"op\":24");
    EXPECT_NE (RLottieManager::getCacheKey (a), RLottieManager::getCacheKey (b));
    EXPECT_EQ (RLottieManager::getCacheKey (a), RLottieManager::getCacheKey (juce::String (movingSquare)));

    PlainManager m;
    m.init();
    auto* ha = m.createAnimation (a);
    auto* hb = m.createAnimation (b);
    EXPECT_EQ (RLottieManager::getNumFrames (ha), 25);
    EXPECT_EQ (RLottieManager::getNumFrames (hb), 24);
    RLottieManager::destroy (ha);
    RLottieManager::destroy (hb);
}

} // namespace vezu
