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

// Answers with an empty library folder, so the tests that use it also show that loading and
// rendering get by without one.
struct PlainManager final : RLottieManager
{
    juce::File getLibraryFolder() const override { return {}; }
};

// The pixels start at zero, so a result that is still all zero means that nothing was drawn. The
// last argument is the length of a line in bytes, 40 pixels of 4 bytes each. The size matches the
// "w" and "h" of the animations here.
std::vector<uint32_t> renderFrame (RLottieManager::Handle h, int frame)
{
    std::vector<uint32_t> pixels (40 * 40, 0u);
    RLottieManager::render (h, frame, pixels.data(), 40, 40, 40 * 4);
    return pixels;
}

// One shape layer whose shapes are the given items.
juce::String shapeLayerAnimation (const juce::String& shapes, const juce::String& assets = "[]",
                                  const juce::String& extraLayers = {})
{
    // The pieces are joined as plain text. shapes and assets must be whole JSON arrays with their
    // brackets, while extraLayers follows the first layer directly and must begin with its own
    // comma.
    return R"({"v":"5.5.2","fr":25,"ip":0,"op":25,"w":40,"h":40,"assets":)" + assets +
           R"(,"layers":[{"ddd":0,"ind":1,"ty":4,"ip":0,"op":25,"st":0,"ks":{"o":{"a":0,"k":100},)"
           R"("p":{"a":0,"k":[20,20,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]},"r":{"a":0,"k":0}},)"
           R"("shapes":)" +
           shapes + "}" + extraLayers + "]}";
}

// A group of three items (rectangle, fill, transform).
const char* const squareGroup =
    R"({"ty":"gr","it":[{"ty":"rc","d":1,"s":{"a":0,"k":[2,2]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},)"
    R"({"ty":"fl","c":{"a":0,"k":[1,0.5,0,1]},"o":{"a":0,"k":100}},)"
    R"({"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]})";

// copies is the whole JSON value of "c", so a caller can pass a fixed count or an animated one.
// Each copy is moved one pixel to the right of the one before, so the first ones lie inside the
// view.
juce::String repeater (const juce::String& copies)
{
    return R"({"ty":"rp","c":)" + copies +
           R"(,"o":{"a":0,"k":0},"m":1,"tr":{"ty":"tr","p":{"a":0,"k":[1,0]},"a":{"a":0,"k":[0,0]},)"
           R"("s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"so":{"a":0,"k":100},"eo":{"a":0,"k":100}}})";
}

// Takes a double because the tests ask for counts beyond any integer type, such as 1e300.
juce::String copiesOf (double n)
{
    return R"({"a":0,"k":)" + juce::String (n, 0) + "}";
}

// Precompositions p0 ... p(levels - 1), each showing the next one ten times; the last one a square.
juce::String fanOutAssets (int levels)
{
    juce::StringArray assets;

    // Each level multiplies by ten, and the last one holds ten layers with a square each. With
    // three levels p0 shows p1 ten times and p1 shows p2 ten times, which gives 10 * 10 * 10 =
    // 1000 squares; six levels give a million from a short text.
    for (int i = 0; i < levels; ++i)
    {
        juce::StringArray layers;

        for (int j = 0; j < 10; ++j)
            layers.add (i + 1 < levels
                            ? R"({"ty":0,"refId":"p)" + juce::String (i + 1) +
                                  R"(","ip":0,"op":25,"st":0,"w":40,"h":40})"
                            : R"({"ty":4,"ip":0,"op":25,"st":0,"shapes":[)" + juce::String (squareGroup) + "]}");

        assets.add (R"({"id":"p)" + juce::String (i) + R"(","layers":[)" + layers.joinIntoString (",") + "]}");
    }

    return "[" + assets.joinIntoString (",") + "]";
}

// Begins with a comma because it is passed as extraLayers. It shows p0 once, which sets the whole
// chain of precompositions going.
const char* const showsP0 = R"(,{"ty":0,"refId":"p0","ip":0,"op":25,"st":0,"w":40,"h":40})";

} // namespace

TEST (RLottieManager, AnimationsThatWouldDrawTooManyShapesAreRefusedBeforeTheRenderer)
{
    // The renderer builds every copy up front: a million took 447 MB, ten million aborted.
    struct Case
    {
        const char* name;
        juce::String json;
        const char* error; // empty: loads
    };

    // A repeater inside a group that is itself repeated, so the counts multiply: inner * outer
    // squares.
    const auto nested = [] (int inner, int outer)
    {
        return "[{\"ty\":\"gr\",\"it\":[" + juce::String (squareGroup) + "," + repeater (copiesOf (inner)) + "]}," +
               repeater (copiesOf (outer)) + "]";
    };

    // The limit is on the product and not on a single count: 400 * 400 = 160000 is refused
    // although each 400 is small, while 50 * 50 = 2500 loads. The animated count starts at 3 and
    // reaches a million at frame 20, so judging by its first value would let it through. The
    // precomposition that shows itself has no finite count and gets its own message.
    const Case cases[] = {
        { "ten million copies",
          shapeLayerAnimation ("[" + juce::String (squareGroup) + "," + repeater (copiesOf (1e7)) + "]"),
          "more than 100000 shapes" },
        { "a million copies",
          shapeLayerAnimation ("[" + juce::String (squareGroup) + "," + repeater (copiesOf (1e6)) + "]"),
          "more than 100000 shapes" },
        { "1e300 copies",
          shapeLayerAnimation ("[" + juce::String (squareGroup) + "," + repeater (copiesOf (1e300)) + "]"),
          "more than 100000 shapes" },
        { "1000 copies",
          shapeLayerAnimation ("[" + juce::String (squareGroup) + "," + repeater (copiesOf (1000)) + "]"), "" },
        { "400 copies of 400 nested", shapeLayerAnimation (nested (400, 400)), "more than 100000 shapes" },
        { "50 copies of 50 nested", shapeLayerAnimation (nested (50, 50)), "" },
        { "copies animated up to a million",
          shapeLayerAnimation ("[" + juce::String (squareGroup) + "," +
                               repeater (R"({"a":1,"k":[{"t":0,"s":[3]},{"t":20,"s":[1000000]}]})") + "]"),
          "more than 100000 shapes" },
        { "six levels of precompositions shown ten times each", shapeLayerAnimation ("[]", fanOutAssets (6), showsP0),
          "more than 100000 shapes" },
        { "three levels of precompositions shown ten times each", shapeLayerAnimation ("[]", fanOutAssets (3), showsP0),
          "" },
        { "a precomposition that shows itself",
          shapeLayerAnimation ("[]", R"([{"id":"p0","layers":[{"ty":0,"refId":"p0","ip":0,"op":25,"st":0}]}])",
                               showsP0),
          "shows itself" },
        { "no JSON", "{\"v\": ", "no JSON" },
        { "100,000 brackets", juce::String::repeatedString ("[", 100000), "no JSON" },
    };

    PlainManager m;
    m.init();

    for (const auto& c : cases)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Starts as ok, so a failure seen below must have been written by createAnimation.
        auto r = juce::Result::ok();
        auto* h = m.createAnimation (c.json, &r);
        const auto refused = juce::String (c.error).isNotEmpty();

        EXPECT_EQ (h == nullptr, refused) << c.name;
        EXPECT_EQ (r.failed(), refused) << c.name;
        EXPECT_TRUE (r.getErrorMessage().contains (c.error)) << c.name << ": " << r.getErrorMessage();
        // The static check must give the same message as loading does, without a manager or a
        // handle.
        EXPECT_EQ (RLottieManager::checkAnimation (c.json).getErrorMessage(), r.getErrorMessage()) << c.name;

        if (h != nullptr)
        {
            EXPECT_EQ (RLottieManager::getNumFrames (h), 25) << c.name;

            // The repeated squares lie in the shape layer's view.
            if (c.json.contains ("\"rp\""))
            {
                // Compared with an untouched buffer: a single drawn pixel is enough. The case with
                // nested precompositions has no repeater and is not rendered.
                EXPECT_NE (renderFrame (h, 3), std::vector<uint32_t> (40 * 40, 0u)) << c.name << " draws";
            }
        }

        // For the refused cases the handle is null here, which destroy accepts.
        RLottieManager::destroy (h);

        // Milliseconds here; a loose bound for a busy machine.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0) << c.name;
    }
}

TEST (RLottieManager, TheMainControllersManagerIsMadeOnceOnFirstRequestAndReady)
{
    test::HeadlessModuleHost mc;
    // Each thread writes its own slot, and both are joined before the slots are read, so no lock
    // is needed. The two requests may meet while no manager exists yet, and both must still get
    // the same one.
    RLottieManager* fromThreads[2] = {};
    std::thread a ([&] { fromThreads[0] = mc.host()->obtainLottieManager().get(); });
    std::thread b ([&] { fromThreads[1] = mc.host()->obtainLottieManager().get(); });
    a.join();
    b.join();

    auto* m = mc.host()->obtainLottieManager().get();
    // Checked before the comparisons, since three null pointers would also be equal.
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

TEST (RLottieManager, AManagerThatIsNotInitialisedSaysSoAndStillLoads)
{
    PlainManager m;
    // Until init() has run, the message names the call that is needed; a successful init() clears
    // it.
    EXPECT_TRUE (m.getErrorMessage().contains ("init()"));

    // Loading needs no state of the manager: the renderer is linked in.
    auto* early = m.createAnimation (movingSquare);
    ASSERT_NE (early, nullptr);
    EXPECT_GT (RLottieManager::getNumFrames (early), 0);
    RLottieManager::destroy (early);

    EXPECT_TRUE (m.init().wasOk());
    EXPECT_TRUE (m.getErrorMessage().isEmpty());
    // Well-formed JSON is not enough to get a handle. No result is passed here, so the null handle
    // is the only sign of the refusal.
    EXPECT_EQ (m.createAnimation ("{\"not\": \"an animation\"}"), nullptr);
    EXPECT_EQ (m.createAnimation ({}), nullptr);

    // Null handles answer zero and render nothing.
    EXPECT_EQ (RLottieManager::getNumFrames (nullptr), 0);
    EXPECT_EQ (RLottieManager::getFrameRate (nullptr), 0.0);
    // The buffer comes back as renderFrame filled it, with zeros.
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
    // Without this check the comparisons below would also pass for a renderer that draws the same
    // picture for each frame.
    EXPECT_NE (renderFrame (h, 0), last);
    // 25 frames have the numbers 0 to 24, so 25 and 1000 both end at 24, and -3 is raised to 0.
    EXPECT_EQ (renderFrame (h, 25), last);
    EXPECT_EQ (renderFrame (h, 1000), last);
    EXPECT_EQ (renderFrame (h, -3), renderFrame (h, 0));
    RLottieManager::destroy (h);
}

TEST (RLottieManager, TextsThatDifferGetDifferentCacheKeys)
{
    const juce::String a (movingSquare);
    // Changes the end frame of both the animation and its layer. The two texts have the same
    // length, so a key made from the length alone could not tell them apart.
    const auto b = a.replace ("\"op\":25", "\"op\":24");
    EXPECT_NE (RLottieManager::getCacheKey (a), RLottieManager::getCacheKey (b));
    // A new string with the same text must give the same key: the content counts, not the object.
    EXPECT_EQ (RLottieManager::getCacheKey (a), RLottieManager::getCacheKey (juce::String (movingSquare)));

    PlainManager m;
    m.init();
    auto* ha = m.createAnimation (a);
    auto* hb = m.createAnimation (b);
    // If the two texts shared a cached animation, both handles would report the same number of
    // frames.
    EXPECT_EQ (RLottieManager::getNumFrames (ha), 25);
    EXPECT_EQ (RLottieManager::getNumFrames (hb), 24);
    RLottieManager::destroy (ha);
    RLottieManager::destroy (hb);
}

} // namespace vezu
