// What the Graphics object records for each call (one table of calls and their actions), the
// missing-image placeholder, path fitting, and a replay of a recording into pixels.

#include "scripting/content/ScriptPanel.h"
#include "control/FontProvider.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/drawing/ScriptedPostDrawActions.h"
#include "scripting/drawing/ScriptedDrawActions.h"
#include "scripting/drawing/ScriptShader.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ScriptedInterface.h"

#include <atomic>
#include <functional>
#include <thread>

namespace vezu::test
{
namespace
{
using Panel = ScriptingApi::Content::ScriptPanel;

// The fixture behind most of these tests. A test hands record() the body of a paint routine and
// gets the recording back as text, or afterwards asks panel P for its draw action handler and
// replays the same recording into an image. Either way the calls run through the real script
// engine.
struct Recording : ::testing::Test
{
    // Declared before the module, because the module is constructed with this host's controller.
    // Members are destroyed in reverse order, so the host also outlives the module.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    /** The actions one paint routine body records, as "name args" lines. */
    juce::StringArray record (const juce::String& body)
    {
        // The whole script is compiled anew on every call, so Q starts as a fresh, empty path each
        // time and shapes added by one recording do not reach the next. The body becomes the
        // inside of the paint function and may use both g and Q. Any test that calls
        // engine->evaluate on P or Q must have called this first, if only with an empty body.
        compileScript (module, "const var P = Content.addPanel(\"P\", 0, 0);\n"
                               "const var Q = Content.createPath();\n"
                               "P.setPaintRoutine(function(g) {" +
                                   body + "});");

        auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
        juce::String error;
        // The routine is run here directly, so its actions can be read on the next lines without
        // waiting for a repaint. A script error is reported with EXPECT, as the ASSERT macros
        // cannot be used in a function that returns a value; the lines recorded so far are still
        // returned.
        p->recordPaintRoutine (true, error);
        EXPECT_TRUE (error.isEmpty()) << error;

        juce::StringArray lines;

        // The returned list lives until the loop ends and keeps the actions alive while they are
        // described. What leaves the function is plain text, so callers may record again without
        // disturbing earlier results.
        for (auto* a : p->getDrawActionHandler()->getPublishedActions())
            lines.add (describe (a));

        return lines;
    }

    /** "name args", a layer as "layer{children|effects}". */
    static juce::String describe (DrawActions::ActionBase* a)
    {
        // Layers are described recursively, so a layer inside a layer appears as nested braces.
        if (auto* layer = dynamic_cast<DrawActions::ActionLayer*> (a))
        {
            juce::StringArray children, effects;

            for (auto* c : layer->getChildren())
                children.add (describe (c));

            for (auto* e : layer->getPostActions())
                effects.add (e->getName().toString() + " " + juce::JSON::toString (e->getArguments(), true));

            // The braces and the bar are written even when a side is empty: a layer without
            // children or effects reads "layer{|}", one with a single fill reads "layer{fillAll
            // [0]|}". The expected texts in the tests depend on this exact form.
            return a->getActionName().toString() + "{" + children.joinIntoString (";") + "|" +
                   effects.joinIntoString (";") + "}";
        }

        if (auto* action = dynamic_cast<ScriptedDrawActions::Action*> (a))
            return a->getActionName().toString() + " " + juce::JSON::toString (action->getArguments(), true);

        // An action that carries no script arguments is given by its bare name, without a trailing
        // space or brackets. This is why the tables expect plain "addShader" and
        // "addDropShadowFromAlpha".
        return a->getActionName().toString();
    }
};
} // namespace

// Each row is one paint routine body and the full text it must record. Several top-level actions
// would be joined by line breaks, and an empty expectation means that the call recorded nothing at
// all.
TEST_F (Recording, EachCallRecordsItsActionWithConvertedArguments)
{
    struct Case
    {
        const char* call;
        const char* expected;
    };

    // Colours appear as unsigned decimals: 0xFF000000 is 4278190080 and 0xFFFFFFFF is 4294967295.
    // Values that cannot be converted become zeros, so a colour given as [1] records 0 and a NaN
    // line width records 0.0. Blend mode names are case sensitive: "multiply" opens no layer, and
    // the fill after it lands at the top level. A layer that is never ended is still recorded, and
    // an endLayer without a layer does nothing. The comparison is textual, so even the sign in
    // "-0.0" counts.
    const Case cases[] = {
        { "g.fillAll(0xFF112233);", "fillAll [4279312947]" },
        { "g.setColour(\"0xFF00FF00\");", "setColour [4278255360]" },
        { "g.setColour([1]);", "setColour [0]" },
        { "g.fillRect([1, 2, 3, 4]);", "fillRect [[1.0, 2.0, 3.0, 4.0]]" },
        { "g.fillRect(5);", "fillRect [[0.0, 0.0, 0.0, 0.0]]" },
        { "g.drawRect([0, 0, 10, 10], Math.sqrt(-1));", "drawRect [[0.0, 0.0, 10.0, 10.0], 0.0]" },
        // The arguments are x1, x2, y1, y2.
        { "g.drawLine(10, 20, 30, 40, 2);", "drawLine [10.0, 30.0, 20.0, 40.0, 2.0]" },
        { "g.fillRoundedRectangle([0, 0, 4, 4], {CornerSize: 2});",
          "fillRoundedRect [[0.0, 0.0, 4.0, 4.0], [2.0, true, true, true, true, true]]" },
        { "g.fillEllipse([0, 0, 4, 4]);", "fillEllipse [[0.0, 0.0, 4.0, 4.0]]" },
        { "g.drawAlignedText(\"a\", [0, 0, 4, 4], \"left\");", "drawText [\"a\", [0.0, 0.0, 4.0, 4.0], 1]" },
        { "g.drawImage(\"missing\", [0, 0, 0, 20], 0, 0);", "" },
        { "Q.addRectangle([10, 10, 20, 20]); g.fillPath(Q, [0, 0, 10, 10]);", "fillPath [[0.0, 0.0, 10.0, 10.0]]" },
        { "Q.addRectangle([10, 10, 20, 20]); g.fillPath(Q, 0);", "fillPath [[10.0, 10.0, 20.0, 20.0]]" },
        // A fill into an area without extent still records; a stroke does not.
        { "Q.addRectangle([10, 10, 20, 20]); g.fillPath(Q, [5, 5, 0, 10]);", "fillPath [[5.0, 5.0, 0.0, 10.0]]" },
        { "Q.addRectangle([10, 10, 20, 20]); g.drawPath(Q, [5, 5, 0, 10], 1);", "" },
        { "g.fillPath(Q, 0);", "" },
        { "g.fillPath(5, 0);", "" },
        // Effects go into the innermost layer, clamped to 0..100; without a layer they are dropped.
        { "g.beginLayer(false); g.gaussianBlur(150); g.boxBlur(-5); g.endLayer();",
          "layer{|guassianBlur [100];boxBlur [0]}" },
        { "g.gaussianBlur(150);", "" },
        { "g.endLayer(); g.beginLayer(true); g.fillRect([0, 0, 1, 1]);", "layer{fillRect [[0.0, 0.0, 1.0, 1.0]]|}" },
        { "g.beginBlendLayer(\"multiply\", 0.5); g.fillAll(0);", "fillAll [0]" },
        { "g.beginBlendLayer(\"Multiply\", 0.5); g.fillAll(0);", "blendLayer{fillAll [0]|}" },
        // A short "Rounded" array: the missing corners are square.
        { "g.fillRoundedRectangle([0, 0, 4, 4], {CornerSize: 2, Rounded: [true]});",
          "fillRoundedRect [[0.0, 0.0, 4.0, 4.0], [2.0, false, true, false, false, false]]" },
        // A position that is not two numbers: the missing coordinates are 0.
        { "g.drawMultiLineText(\"t\", [5], 100, \"left\", 0);", "drawMultiLineText [\"t\", 5, 0, 100, 1, 0.0]" },
        { "g.drawMultiLineText(\"t\", 7, 100, \"left\", 0);", "drawMultiLineText [\"t\", 0, 0, 100, 1, 0.0]" },
        { "g.setGradientFill([0xFF000000, 0, 0, 0xFFFFFFFF, 0, 100, true]);",
          "setGradientFill [4278190080, 4294967295, true]" },
        { "g.setGradientFill([0xFF000000, 0, 0, 0xFFFFFFFF, 0]);", "" },
        { "g.rotate(Math.sqrt(-1), [0, 0]);", "addTransform [1.0, -0.0, 0.0, 0.0, 1.0, 0.0]" },
        // The unit triangle's bounds go onto the area.
        { "g.drawTriangle([0, 0, 10, 10], 0, 2);", "drawPath [[0.0, 0.0, 10.0, 10.0], 2.0]" },
        { "g.fillTriangle([5, 5, 10, 20], 0);", "fillPath [[5.0, 5.0, 10.0, 20.0]]" },
        { "g.beginLayer(false); g.applyGamma(2); g.applySepia(); g.applySharpness(-1); g.applyVignette(1, 1, 1);"
          "g.applyHSL(180, 100, 0); g.applyGradientMap(0xFF000000, 0xFFFFFFFF); g.endLayer();",
          "layer{|applyGamma [2.0];applySepia [];applySharpness [-1];applyVignette [1.0, 1.0, 1.0];"
          "applyHSL [180.0, 100.0, 0.0];applyGradientMap [4278190080, 4294967295]}" },
        { "g.applyGamma(2); g.applySepia();", "" },
        { "Q.addRectangle([0, 0, 4, 4]); g.beginLayer(false); g.applyMask(Q, [1, 2, 3, 4], true); g.endLayer();",
          "layer{|applyMask [[1.0, 2.0, 3.0, 4.0], true]}" },
        { "g.beginLayer(false); g.applyMask(5, [1, 2, 3, 4], true); g.endLayer();", "layer{|}" },
        // Noise covers the panel unless an area is given; an empty area or a text records none.
        { "g.addNoise(2);", "addNoise [1.0, 1.0, [0, 0, 100, 50], false]" },
        { "g.addNoise({alpha: 0.5, scaleFactor: 4, area: [1, 2, 3, 4], monochromatic: true});",
          "addNoise [0.5, 2.0, [1, 2, 3, 4], true]" },
        { "g.addNoise({alpha: 0.5, area: [0, 0, 0, 4]});", "" },
        { "g.addNoise(\"much\");", "" },
        // Integer areas round their components to the nearest integer.
        { "g.flip(true, [0, 0, 10.6, 10]);", "addTransform [-1.0, 0.0, 11.0, 0.0, 1.0, 0.0]" },
        { "g.flip(false, [0, 0, 10, 19.5]);", "addTransform [1.0, 0.0, 0.0, 0.0, -1.0, 20.0]" },
        { "g.addNoise({alpha: 0.5, area: [0.4, 0, 7.6, 7.5]});", "addNoise [0.5, 1.0, [0, 0, 8, 8], false]" },
        { "g.drawRepaintMarker(\"\");", "drawRepaintMarker [\"anonymous repaint\"]" },
        { "g.addDropShadowFromAlpha(0xFF000000, 4);", "addDropShadowFromAlpha" },
        { "g.drawDropShadow([1, 2, 3, 4], 0xFF000000, 5);", "drawDropShadow [[1, 2, 3, 4], 4278190080, 5]" },
        // No shadow object: a transparent shadow of radius 1.
        { "g.drawAlignedTextShadow(\"a\", [0, 0, 10, 10], \"left\", 5);",
          "drawTextShadow [\"a\", [0.0, 0.0, 10.0, 10.0], 1, 0, 1, 0, 0, 0, false]" },
        { "g.drawAlignedTextShadow(\"a\", [0, 0, 10, 10], \"left\", {Radius: 3, Offset: [1, 2], Inner: true});",
          "drawTextShadow [\"a\", [0.0, 0.0, 10.0, 10.0], 1, 4278190080, 3, 1, 2, 0, true]" },
        // Values of the wrong object type record nothing.
        { "g.drawSVG(5, [0, 0, 1, 1], 1); g.drawFFTSpectrum(5, [0, 0, 1, 1]); g.drawMarkdownText(5);"
          "g.applyShader(5, [0, 0, 1, 1]); g.drawSVG(Q, [0, 0, 1, 1], 1); g.applyShader(Q, [0, 0, 1, 1]);",
          "" },
        { "g.drawSVG(Content.createSVG(\"\"), [1, 2, 3, 4], 0.5);", "drawSVG [0.5, [1.0, 2.0, 3.0, 4.0]]" },
        // An FFT object that made no spectrogram yet: its quality and no image.
        { "g.drawFFTSpectrum(Engine.createFFT(), [1, 2, 3.4, 4]);", "drawFFTSpectrum [0, null, [1, 2, 3, 4]]" },
        { "g.applyShader(Content.createShader(\"\"), [0.5, 1.5, 10, 10]);", "addShader" },
    };

    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the call is
    // printed to identify the row. Rows may come in any order because record() gives each a new Q;
    // the row that fills an empty path relies on that.
    for (const auto& c : cases)
        EXPECT_EQ (record (c.call).joinIntoString ("\n"), c.expected) << c.call;
}

// An image name that was never loaded still draws something in its area. The placeholder sets its
// own colours and does not restore the script's, which later calls can notice.
TEST_F (Recording, AMissingImageRecordsThePlaceholderWhoseColourStays)
{
    const auto lines = record ("g.drawImage(\"never\", [0, 0, 50, 20], 0, 0); g.drawRect([0, 0, 1, 1], 1);");

    juce::StringArray names;

    // Cuts each line at its first space to leave the action's name; a line without arguments stays
    // whole.
    for (const auto& l : lines)
        names.add (l.upToFirstOccurrenceOf (" ", false, false));

    // The first six names belong to the placeholder and the last drawRect is the script's own. No
    // setColour stands between the placeholder's rectangle and the script's, so the script's
    // rectangle is drawn in the placeholder's last colour.
    EXPECT_EQ (names.joinIntoString (","), "setColour,fillRect,setColour,drawRect,setFont,drawText,drawRect");
    // Index 2 is the second setColour, and 4278190080 is opaque black, the colour that stays in
    // force afterwards.
    EXPECT_EQ (lines[2], "setColour [4278190080]");
}

TEST_F (Recording, PathBoundsScaleAndARecordingReplaysIntoPixels)
{
    // Compiles the script with an empty paint routine, so that Q exists before the engine
    // evaluates expressions on it.
    record ("");
    auto* engine = module.getScriptEngine();
    engine->evaluate ("Q.addRectangle([10, 10, 20, 20])");
    // The argument multiplies position and size alike: the rectangle [10, 10, 20, 20] at factor 2
    // gives [20, 20, 40, 40].
    EXPECT_EQ (juce::JSON::toString (engine->evaluate ("Q.getBounds(2.0)"), true), "[20.0, 20.0, 40.0, 40.0]");

    // The line's arguments are x1, x2, y1, y2, so this one runs level from (0, 20) to (10, 20)
    // and, 2 thick, covers rows 19 and 20. Read as two points it would run from (0, 10) to (20,
    // 20) and miss the pixel checked at (5, 20).
    record ("g.fillAll(0xFF000000); g.setColour(0xFFFFFFFF); g.fillEllipse([0, 0, 10, 10]);"
            "g.setColour(0xFF00FF00); g.drawLine(0, 10, 20, 20, 2);");
    auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
    const auto image = p->getDrawActionHandler()->drawToImage (20, 30);

    // The ellipse's centre is white, while the corner (0, 0) of its bounding square lies outside
    // the curve and keeps the black background. The last point, (15, 25), is clear of both shapes.
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xFF000000u);
    EXPECT_EQ (image.getPixelAt (5, 20).getARGB(), 0xFF00FF00u);
    EXPECT_EQ (image.getPixelAt (15, 25).getARGB(), 0xFF000000u);
}

// drawPath and a path's createStrokedPath read a stroke object through one converter: the same
// object, unknown style names included, strokes the same outline in both.
TEST_F (Recording, DrawPathStrokesAsThePathsOwnStrokedOutline)
{
    // An open path of two lines has one corner and two free ends, so a difference in either the
    // joint style or the end cap style shows up in the pixels.
    const juce::String shape = "Q.clear(); Q.startNewSubPath(4, 4); Q.lineTo(10, 18); Q.lineTo(16, 4);"
                               "g.fillAll(0xFF000000); g.setColour(0xFFFFFFFF);";
    // Looks the panel up at the time of each call, since every record() in the loop compiles the
    // script again before the handler is needed.
    const auto handler = [this]
    { return dynamic_cast<Panel*> (module.getContent()->getComponent ("P"))->getDrawActionHandler(); };

    // The three objects cover styles left out, style names that are not known, and known names
    // other than those used above. The second must be treated alike by both calls, whatever style
    // it falls back to.
    for (const auto* stroke : { "{\"Thickness\": 5}",
                                "{\"Thickness\": 5, \"JointStyle\": \"x\", "
                                "\"EndCapStyle\": \"y\"}",
                                "{\"Thickness\": 5, \"JointStyle\": \"beveled\", \"EndCapStyle\": \"square\"}" })
    {
        // An area of 0 leaves the path at its own coordinates. The fill below passes 0 as well, so
        // neither outline is moved or scaled and the two images can be compared pixel by pixel.
        record (shape + "g.drawPath(Q, 0, " + stroke + ");");
        const auto drawn = handler()->drawToImage (20, 24);

        record (shape + "g.fillPath(Q.createStrokedPath(" + stroke + ", []), 0);");
        const auto filled = handler()->drawToImage (20, 24);

        // Counting first gives one message per stroke object instead of up to 480 for the 20 x 24
        // pixels.
        int differing = 0;

        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 20; ++x)
                differing += drawn.getPixelAt (x, y) != filled.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << stroke;
    }
}

TEST_F (Recording, LayersBlendLayersAndShadowsReplayAtEveryPixelScale)
{
    // A white square in a layer, multiplied with red by a blend layer, and a white shadow of a
    // square to the right that fades out before the image's edge.
    record ("g.fillAll(0xFF000000);"
            "g.beginLayer(false); g.setColour(0xFFFFFFFF); g.fillRect([0, 0, 10, 10]); g.gaussianBlur(0); g.endLayer();"
            "g.beginBlendLayer(\"Multiply\", 1.0); g.setColour(0xFFFF0000); g.fillRect([0, 0, 20, 20]); g.endLayer();"
            "Q.addRectangle([25, 5, 10, 10]);"
            "g.drawDropShadowFromPath(Q, [25, 5, 10, 10], 0xFFFFFFFF, 4, [0, 0]);");

    auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));

    for (int scale : { 1, 2 })
    {
        const auto image = p->getDrawActionHandler()->drawToImage (40, 20, (float) scale);
        // Maps a point in script coordinates to the pixel that shows it, so one set of checks
        // serves both scales: at scale 2 the point (5, 5) is read at pixel (10, 10).
        auto at = [&] (int x, int y) { return image.getPixelAt (x * scale, y * scale); };

        // White multiplied by red is red. The point (15, 15) lies in the red square but outside
        // the white one, so there the red meets the black background and black remains. Painted
        // without blending, both points would be red.
        EXPECT_EQ (at (5, 5).getARGB(), 0xFFFF0000u) << "white times red, scale " << scale;
        EXPECT_EQ (at (15, 15).getARGB(), 0xFF000000u) << "black times red, scale " << scale;
        // The shadow's square spans x 25 to 35 and y 5 to 15. Its middle is nearly full white; x
        // 36 is just past the edge, where the blur must give an in-between value, hence the two
        // bounds; (39, 2) is beyond its reach.
        EXPECT_GT (at (30, 10).getRed(), 200) << "inside the shadow, scale " << scale;
        EXPECT_GT (at (36, 10).getRed(), 10) << "the shadow's edge, scale " << scale;
        EXPECT_LT (at (36, 10).getRed(), 250) << "the shadow's edge, scale " << scale;
        EXPECT_EQ (at (39, 2).getARGB(), 0xFF000000u) << "beyond the shadow, scale " << scale;
    }
}

TEST (DrawActionHandler, AFlushTellsTheListenersInTheOrderTheyWereAdded)
{
    // A listener that appends its id to a shared vector, which gives the order of the calls, and
    // keeps the flags it was last given. The value -1 stands for not told yet and differs from the
    // 0 a plain flush() delivers.
    struct Told : DrawActions::Handler::Listener
    {
        Told (std::vector<int>& o, int i) : order (o), id (i) {}
        void newPaintActionsAvailable (int f) override
        {
            order.push_back (id);
            flags = f;
        }
        // Refers to the test's own vector, which is declared before the listeners and so outlives
        // them.
        std::vector<int>& order;
        int id, flags = -1;
    };

    std::vector<int> order;
    DrawActions::Handler handler;
    Told first (order, 1), second (order, 2), third (order, 3);
    // Held by a pointer so that it can be destroyed before the flush while the other listeners
    // stay.
    auto gone = std::make_unique<Told> (order, 4);

    // The listener that will vanish is added second, between first and second. The handler
    // therefore has to skip a dead entry in the middle of its list and still reach those behind
    // it.
    for (auto* l : { &first, gone.get(), &second, &third })
        handler.addDrawActionListener (l);

    // It is destroyed without being removed from the handler, so the flush must cope with a
    // listener that is simply gone.
    gone.reset();
    handler.flush();
    // The message loop is run until three calls have arrived, or the wait gives up. The comparison
    // with the whole vector then also catches a wrong order.
    ASSERT_TRUE (test::pumpUntil ([&] { return order.size() >= 3; }));
    EXPECT_EQ (order, (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ (first.flags, 0);

    // Flags other than 0 are kept for every later notification; 0 leaves them.
    for (int flags : { 5, 0 })
    {
        // Without this the three ids of the previous round would satisfy the wait at once, and the
        // flags would be read before the new notification came.
        order.clear();
        handler.flush (flags);
        ASSERT_TRUE (test::pumpUntil ([&] { return order.size() >= 3; }));
        // After flush(5) the flags are 5. The flush(0) that follows must deliver 5 again, not 0.
        EXPECT_EQ (third.flags, 5) << flags;
    }
}

// A weak reference to a recorded action follows it until the last list that holds it goes.
TEST (DrawActionReferences, AWeakReferenceSeesTheActionGoWithItsLastHolder)
{
    // The first holder of the action. The list added below is the second, and the weak reference
    // counts as neither.
    DrawActions::ActionBase::Ptr strong (ScriptedDrawActions::fillAll (juce::Colours::red));
    const juce::WeakReference<DrawActions::ActionBase> weak (strong.get());
    DrawActions::ActionBase::List list;
    list.add (strong);

    // One step of a sequence: what it lets go of, and whether the action must still exist
    // afterwards. The steps build on one another and cannot be reordered.
    struct Step
    {
        const char* what;
        std::function<void()> release;
        bool alive;
    };

    // The first step releases nothing and shows the starting state. The second drops the pointer,
    // which leaves the list as the last holder; the third empties the list and with it the action
    // goes.
    for (const auto& s : { Step{ "held by the list and a pointer", [] {}, true },
                           Step{ "held by the list", [&] { strong = nullptr; }, true },
                           Step{ "released", [&] { list.clear(); }, false } })
    {
        s.release();
        EXPECT_EQ (weak.get() != nullptr, s.alive) << s.what;
    }
}

TEST_F (Recording, AnIteratorWalksACopyOfThePublishedActionsAndTellsWhatTheyNeed)
{
    // The number of top-level actions, and what the iterator must report about the list as a
    // whole. A layer counts as one action, however many children and effects it holds.
    struct Case
    {
        const char* body;
        int numActions;
        bool cached, onParent;
    };

    const Case cases[] = {
        { "g.fillAll(0xFF000000); g.setColour(0xFFFFFFFF);", 2, false, false },
        { "g.beginLayer(false); g.fillAll(0xFFFF0000); g.gaussianBlur(0); g.endLayer();", 1, true, false },
        { "g.beginBlendLayer(\"Multiply\", 1.0); g.fillRect([0, 0, 2, 2]); g.endLayer();", 1, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        record (c.body);
        auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
        // Made before the next recording replaces the published actions. If it followed the new
        // list, the first case would count 1 action instead of 2, and the layer cases would no
        // longer ask for a cached image.
        DrawActions::Handler::Iterator it (p->getDrawActionHandler());

        // Later recordings do not reach a cursor made before them.
        record ("g.fillAll(0xFF000000);");

        int n = 0;
        while (it.getNextAction() != nullptr)
            ++n;

        EXPECT_EQ (n, c.numActions);
        // Asking again after the end gives null again rather than starting over.
        EXPECT_EQ (it.getNextAction(), nullptr);
        // Both answers are read after the walk has finished, so they must describe the whole list
        // and not the current position. Any layer asks for a cached image; of these cases, just
        // the blend layer also asks to draw on the parent.
        EXPECT_EQ (it.wantsCachedImage(), c.cached);
        EXPECT_EQ (it.wantsToDrawOnParent(), c.onParent);
    }

    // An iterator may be made without a handler. It then behaves like one over an empty list.
    DrawActions::Handler::Iterator none (nullptr);
    EXPECT_EQ (none.getNextAction(), nullptr);
    EXPECT_FALSE (none.wantsCachedImage());
}

// The offscreen image of a component's replay is drawn back with the inverse of the scale it
// was drawn at, which stops at 4: above that the recording still covers the component.
TEST_F (Recording, AReplayWithLayersCoversTheComponentAtEveryPixelScale)
{
    record ("g.beginLayer(false); g.fillAll(0xFFFF0000); g.gaussianBlur(0); g.endLayer(); g.setColour(0xFF0000FF); "
            "g.fillRect([10, 10, 10, 10]);");
    auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));

    // The scales lie on both sides of the limit of 4, with 4 itself included.
    for (int scale : { 1, 2, 4, 5, 8 })
    {
        juce::Component c;
        c.setSize (20, 20);
        // The target has the component's size times the scale, so the recording fills it exactly
        // when the replay is placed correctly.
        juce::Image image (juce::Image::ARGB, 20 * scale, 20 * scale, true);

        {
            // The context is closed before any pixel is read, so that all drawing has reached the
            // image.
            juce::Graphics g (image);
            // The transform is how the replay learns the pixel scale, as it would from a display;
            // the component itself stays 20 x 20.
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            p->getDrawActionHandler()->draw (g, c);
        }

        // One logical pixel in from the edges (above 4 the image is upscaled, which softens them).
        const auto nearEnd = 19 * scale - 1, mid = 15 * scale;
        // At scale 8 the target is 160 pixels wide, nearEnd is 151 and mid is 120. The offscreen
        // image stops at 80 pixels; drawn back at 1/8 instead of 1/4 it would cover 10 of the 20
        // logical pixels, and this point would stay empty.
        EXPECT_EQ (image.getPixelAt (nearEnd, scale).getARGB(), 0xFFFF0000u)
            << "the layer's right side, scale " << scale;
        EXPECT_EQ (image.getPixelAt (scale, nearEnd).getARGB(), 0xFFFF0000u) << "its bottom, scale " << scale;
        EXPECT_EQ (image.getPixelAt (nearEnd, nearEnd).getARGB(), 0xFF0000FFu)
            << "the square's corner, scale " << scale;
        EXPECT_EQ (image.getPixelAt (mid, mid).getARGB(), 0xFF0000FFu) << "scale " << scale;
    }
}

// A shadow's path is scaled into the area keeping its proportions, centred; a path without
// extent keeps its coordinates. The first argument shows the path's bounds.
TEST_F (Recording, ShadowPathsFitTheAreaKeepingTheirProportions)
{
    // The statements that build the path, the shadow call to make, and the path's bounds after
    // fitting.
    struct Case
    {
        const char* path;
        const char* call;
        const char* bounds;
    };

    // A 10 x 20 path in a 40 x 40 area can grow by 4 across but 2 down; the smaller factor gives
    // 20 x 40, centred at x = (40 - 20) / 2 = 10. A 40 x 10 path keeps factor 1 and moves to y =
    // 15. The line has no height, so no factor can be derived and it stays where it was.
    const Case cases[] = {
        { "Q.addRectangle([0, 0, 10, 20]);", "drawDropShadowFromPath", "[10.0, 0.0, 20.0, 40.0]" },
        { "Q.addRectangle([5, 5, 40, 10]);", "drawInnerShadowFromPath", "[0.0, 15.0, 40.0, 10.0]" },
        { "Q.startNewSubPath(5, 5); Q.lineTo(25, 5);", "drawDropShadowFromPath", "[5.0, 5.0, 20.0, 0.0]" },
    };

    for (const auto& c : cases)
    {
        const auto lines = record (juce::String ("Q.clear();") + c.path + "g." + c.call +
                                   "(Q, [0, 0, 40, 40], 0xFFFFFFFF, 4, [0, 0]);");
        ASSERT_EQ (lines.size(), 1) << c.path;
        // Comparing just the start of the line leaves the other arguments out of the test. The
        // inner shadow is recorded under the same action name as the drop shadow, so one prefix
        // fits both calls.
        EXPECT_TRUE (lines[0].startsWith (juce::String ("drawDropShadowFromPath [") + c.bounds)) << lines[0];
    }
}

TEST_F (Recording, PostEffectsChangeTheLayersPixels)
{
    // The effect is applied to a layer filled with one colour; both colours are ARGB values.
    struct Case
    {
        const char* effect;
        juce::uint32 fill, expected;
    };

    // Red turned by half the hue circle is cyan; gamma 1 keeps every byte; sepia tints white;
    // a black-to-white gradient map turns white into the colour at 255/256; one soften pass
    // of a plain area keeps it.
    for (const auto& c :
         { Case{ "g.applyHSL(180, 100, 0);", 0xFFFF0000, 0xFF00FFFF },
           Case{ "g.applyGamma(1);", 0xFF336699, 0xFF336699 }, Case{ "g.applySepia();", 0xFFFFFFFF, 0xFFFFFFEE },
           Case{ "g.applyGradientMap(0xFF000000, 0xFFFFFFFF);", 0xFFFFFFFF, 0xFFFDFDFD },
           Case{ "g.applySharpness(-1);", 0xFF808080, 0xFF808080 },
           Case{ "g.applyVignette(1, 1, 1);", 0xFF123456, 0xFF123456 },
           // The soften pass makes a new image; the layer shows its pixels: (255 + 8 x 128) / 9.
           Case{ "g.setColour(0xFFFFFFFF); g.fillRect([5, 5, 1, 1]); g.applySharpness(-1);", 0xFF808080, 0xFF8E8E8E },
           Case{ "g.desaturate();", 0xFFFF0000, 0xFF555555 } })
    {
        // The fill is written into the script as a positive decimal number, so 0xFFFF0000 becomes
        // 4294901760. The effect text may also draw first, as the single white dot before the
        // soften pass does, because it is placed before endLayer.
        record ("g.beginLayer(false); g.fillAll(" + juce::String ((juce::int64) c.fill) + "); " + c.effect +
                " g.endLayer();");
        auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
        const auto image = p->getDrawActionHandler()->drawToImage (10, 10);
        // For the dot case this is the dot's own pixel: (255 + 8 x 128) / 9 is 142, or 0x8E. For
        // desaturate, red's 255 is shared over three channels, which gives 85, or 0x55.
        EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), c.expected) << c.effect;
    }

    // Blurs of amount 1 and 2 are both the stack blur of radius 2, at every pixel scale: the
    // radius is the amount, not scaled with the replay.
    for (int scale : { 1, 2 })
    {
        // Holds the image for amount 1 at index 0 and the one for amount 2 at index 1.
        std::vector<juce::Image> blurred;

        for (const auto* amount : { "1", "2" })
        {
            record (juce::String (
                        "g.beginLayer(false); g.setColour(0xFFFFFFFF); g.fillRect([4, 4, 2, 2]); g.gaussianBlur(") +
                    amount + "); g.endLayer();");
            auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
            blurred.push_back (p->getDrawActionHandler()->drawToImage (10, 10, (float) scale));
        }

        for (int y = 0; y < 10 * scale; ++y)
            for (int x = 0; x < 10 * scale; ++x)
                ASSERT_EQ (blurred[0].getPixelAt (x, y), blurred[1].getPixelAt (x, y))
                    << x << " " << y << " scale " << scale;

        // These two checks prove that a blur took place, since two unblurred images would also be
        // equal. The square's corner must have lost some opacity, and two pixels to the left of
        // the square, x 2 at scale 1 and x 6 at scale 2, some must have arrived.
        EXPECT_LT (blurred[0].getPixelAt (4 * scale, 4 * scale).getAlpha(), 255) << scale;
        EXPECT_GT (blurred[0].getPixelAt (4 * scale - 2, 4 * scale).getAlpha(), 0) << scale;
    }

    // A mask keeps the layer inside the path (outside it when inverted), at every pixel scale.
    for (const auto* invert : { "false", "true" })
    {
        // The path's bounds equal the mask area, so fitting moves nothing and the mask is exactly
        // the left half of the 10 x 10 layer.
        record ("Q.addRectangle([0, 0, 5, 10]); g.beginLayer(false); g.fillAll(0xFFFFFFFF);"
                "g.applyMask(Q, [0, 0, 5, 10], " +
                juce::String (invert) + "); g.endLayer();");
        auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));

        for (int scale : { 1, 2 })
        {
            const auto image = p->getDrawActionHandler()->drawToImage (10, 10, (float) scale);
            const bool inverted = juce::String (invert) == "true";
            // x 2 is inside the path and x 8 outside. Inverting swaps the expected alphas, so a
            // mask that had no effect would fail in both modes.
            EXPECT_EQ (image.getPixelAt (2 * scale, 5 * scale).getAlpha(), inverted ? 0 : 255) << invert << scale;
            EXPECT_EQ (image.getPixelAt (8 * scale, 5 * scale).getAlpha(), inverted ? 255 : 0) << invert << scale;
        }
    }
}

TEST_F (Recording, AMaskWithNoExtentClearsTheLayerUnlessInverted)
{
    // The path and area of the mask, and the one alpha expected over the whole layer.
    struct Case
    {
        const char* path;
        const char* area;
        bool invert;
        int alpha;
    };

    // The mask can lack an extent in three ways: an empty path, a line without width, or an area
    // without width. Nothing is inside such a mask, so the plain form clears the layer and the
    // inverted form leaves all of it.
    for (const auto& c : { Case{ "", "[0, 0, 5, 10]", false, 0 }, Case{ "", "[0, 0, 5, 10]", true, 255 },
                           Case{ "Q.startNewSubPath(0, 0); Q.lineTo(0, 10);", "[0, 0, 5, 10]", false, 0 },
                           Case{ "Q.addRectangle([0, 0, 5, 10]);", "[0, 0, 0, 10]", false, 0 },
                           Case{ "Q.addRectangle([0, 0, 5, 10]);", "[0, 0, 0, 10]", true, 255 } })
    {
        record (juce::String (c.path) + "g.beginLayer(false); g.fillAll(0xFFFFFFFF); g.applyMask(Q, " + c.area + ", " +
                (c.invert ? "true" : "false") + "); g.endLayer();");
        auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
        const auto image = p->getDrawActionHandler()->drawToImage (10, 10);

        // One point lies within x 0 to 5 and one beyond. Both need the same alpha, which shows
        // that the result covers the layer and not just the mask's area.
        for (int x : { 2, 8 })
            EXPECT_EQ (image.getPixelAt (x, 5).getAlpha(), c.alpha) << c.path << c.area << c.invert << x;
    }
}

TEST_F (Recording, EachMaskOfALayerDrawsIntoASlotOfTheLayer)
{
    // The left half masked by one path, the top half by another: the top left quarter stays.
    record ("var R = Content.createPath(); R.addRectangle([0, 0, 10, 5]);"
            "Q.addRectangle([0, 0, 5, 10]); g.beginLayer(false); g.fillAll(0xFFFFFFFF);"
            "g.applyMask(Q, [0, 0, 5, 10], false); g.applyGamma(1); g.applyMask(R, [0, 0, 10, 5], false);"
            "g.endLayer();");
    auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
    // This list keeps the layer alive, so the raw pointer taken from it stays valid through the
    // replays below.
    const auto actions = p->getDrawActionHandler()->getPublishedActions();
    ASSERT_EQ (actions.size(), 1);
    auto* layer = dynamic_cast<DrawActions::ActionLayer*> (actions.getFirst().get());
    ASSERT_NE (layer, nullptr);

    juce::StringArray masks;

    // Marks each effect with "+" if it needs a mask image and "-" if not. The gamma between the
    // two masks shows that an effect's position in the list is not the same thing as its mask
    // slot.
    for (auto* e : layer->getPostActions())
        masks.add (e->getName().toString() + (e->needsMaskImage() ? "+" : "-"));

    EXPECT_EQ (masks.joinIntoString (" "), "applyMask+ applyGamma- applyMask+");

    // Going from 1 to 2 and back to 1 makes the replay use its kept mask slots at a changed pixel
    // size in both directions.
    for (int scale : { 1, 2, 1 })
    {
        const auto image = p->getDrawActionHandler()->drawToImage (10, 10, (float) scale);
        auto alphaAt = [&] (int x, int y) { return image.getPixelAt (x * scale, y * scale).getAlpha(); };
        // (2, 2) lies within both masks. (8, 2) passes the top mask but not the left one, and (2,
        // 8) the reverse; if the second mask overwrote or reused the first one's image, one of
        // them would stay visible.
        EXPECT_EQ (alphaAt (2, 2), 255) << scale;
        EXPECT_EQ (alphaAt (8, 2), 0) << scale;
        EXPECT_EQ (alphaAt (2, 8), 0) << scale;
        EXPECT_EQ (layer->getNumMaskSlots(), 2) << "one slot per mask, kept between replays";
    }
}

TEST_F (Recording, NoiseAtTheDisplayScaleUsesTheScaleOfTheLastReplayClamped)
{
    record ("");
    auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));

    struct Case
    {
        float replayScale;
        const char* expected;
    };

    // The middle value is the scale that reaches the action: 1 and 1.5 pass unchanged, while 3 is
    // limited to 2.
    for (const auto& c : { Case{ 1.0f, "addNoise [0.5, 1.0, [0, 0, 8, 8], false]" },
                           Case{ 1.5f, "addNoise [0.5, 1.5, [0, 0, 8, 8], false]" },
                           Case{ 3.0f, "addNoise [0.5, 2.0, [0, 0, 8, 8], false]" } })
    {
        // What a replay for the panel on a display of that scale leaves in the handler.
        p->getDrawActionHandler()->setGlobalBounds ({}, {}, c.replayScale);
        // A scaleFactor of -1 asks for the display scale. The script is compiled again inside
        // record(), after the scale was set, so the expected text also requires that the handler's
        // scale survives a compile.
        EXPECT_EQ (record ("g.addNoise({alpha: 0.5, scaleFactor: -1, area: [0, 0, 8, 8]});").joinIntoString ("\n"),
                   juce::String (c.expected))
            << c.replayScale;
    }
}

TEST_F (Recording, AnImageFrameIsDrawnAtItsOwnScaleIntoTheTruncatedArea)
{
    // A strip of two 20 x 20 frames: red above green.
    juce::Image strip (juce::Image::ARGB, 20, 40, true);
    strip.clear ({ 0, 0, 20, 20 }, juce::Colours::red);
    strip.clear ({ 0, 20, 20, 20 }, juce::Colours::green);

    // A frame is chosen by a vertical offset into the strip, in the strip's pixels. One pixel of
    // the 20 x 20 result is checked per case, and 0 means that nothing was drawn there.
    struct Case
    {
        juce::Rectangle<float> area;
        float scale;
        int yOffset;
        int x, y;
        juce::uint32 expected;
    };

    // Taken from the constants because juce's green is 0xFF008000, not the full 0xFF00FF00.
    const auto red = juce::Colours::red.getARGB(), green = juce::Colours::green.getARGB();

    for (const auto& c : {
             Case{ { 0, 0, 20, 20 }, 1.0f, 20, 10, 10, green },
             // Half of the frame lies beyond the strip: the rest of the area stays empty.
             Case{ { 0, 0, 20, 20 }, 1.0f, 30, 10, 5, green },
             Case{ { 0, 0, 20, 20 }, 1.0f, 30, 10, 15, 0u },
             // Scale 2: the 10 x 10 area shows the whole first frame; x 0.6 is drawn from x 0.
             Case{ { 0.6f, 0, 10, 10 }, 2.0f, 0, 0, 5, red },
             Case{ { 0.6f, 0, 10, 10 }, 2.0f, 0, 10, 5, 0u },
         })
    {
        // The action is handed to a handler of its own, without a paint routine. The flush
        // publishes it, and drawToImage replays what has been published.
        DrawActions::Handler handler;
        handler.addDrawAction (ScriptedDrawActions::drawImage (strip, c.area, c.scale, c.yOffset));
        handler.flush();

        const auto image = handler.drawToImage (20, 20);
        // With offset 30 the strip has 10 rows left, so y 5 shows its row 35 and y 15 would need
        // row 45. In the last two cases x 0.6 is cut to 0, so the area covers x 0 to 9; rounded to
        // 1 it would leave x 0 empty and paint x 10.
        EXPECT_EQ (image.getPixelAt (c.x, c.y).getARGB(), c.expected)
            << c.area.toString() << " y offset " << c.yOffset << " at " << c.x << ", " << c.y;
    }
}

TEST_F (Recording, ATextShadowTakesTheFontOfItsPaintNotOneLeftByAnEarlierPaint)
{
    const juce::String shadow = "g.drawAlignedTextShadow(\"Wide\", [0, 0, 100, 50], \"left\", {Radius: 2});";

    record (shadow);
    // The reference: this shadow painted when no font was ever set in the recording.
    const auto fresh =
        dynamic_cast<Panel*> (module.getContent()->getComponent ("P"))->getDrawActionHandler()->drawToImage (100, 50);

    // A first paint sets a big font; the second paints the same shadow without any setFont, so
    // its text (and the shadow under it) is drawn with the replay's default font.
    record ("g.setFont(\"Sans\", 40);" + shadow);
    auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
    const auto big = p->getDrawActionHandler()->drawToImage (100, 50);
    auto* engine = module.getScriptEngine();
    ASSERT_NE (engine, nullptr);
    // The routine is replaced through the engine instead of by record(), which would compile the
    // script again first. The second paint thus follows the first on the same running script, and
    // a font left behind would still be there.
    engine->evaluate ("P.setPaintRoutine(function(g) { " + shadow + " });");
    juce::String error;
    p->recordPaintRoutine (true, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    const auto again = p->getDrawActionHandler()->drawToImage (100, 50);

    // The second count guards the first: if font size made no difference to the image, equal
    // pixels would prove nothing.
    int differing = 0, bigDiffers = 0;

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
        {
            differing += fresh.getPixelAt (x, y) != again.getPixelAt (x, y) ? 1 : 0;
            bigDiffers += fresh.getPixelAt (x, y) != big.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_EQ (differing, 0) << "the second paint's shadow is laid out with the default font";
    EXPECT_GT (bigDiffers, 0) << "a 40 pixel font lays the shadow out elsewhere";
}

TEST (NoiseMaps, OneCacheServesEveryHandlerAndIsFreedWithTheLastThatHoldsIt)
{
    // A weak pointer lets the test watch the cache without keeping it alive. Each lock() below is
    // a temporary that ends with its statement, so the test never becomes a holder itself.
    std::weak_ptr<DrawActions::NoiseMapManager> cache;
    DrawActions::ActionBase::Ptr kept;

    {
        DrawActions::Handler first, second;
        // Assigned to the outer pointer, so this action outlives both handlers when the block
        // ends.
        kept = ScriptedPostDrawActions::addNoise (1.0f, 1.0f, { 0, 0, 8, 8 }, true);
        first.addDrawAction (kept.get());
        first.flush();

        // The replay is what needs the noise image, so the cache is looked up and counted after
        // it.
        const auto image = first.drawToImage (8, 8);
        cache = DrawActions::NoiseMapManager::getSharedIfAlive();
        ASSERT_NE (cache.lock(), nullptr);
        // Both handlers must return the very same object, hence the comparison of addresses.
        EXPECT_EQ (&first.getNoiseMapManager(), cache.lock().get());
        EXPECT_EQ (&second.getNoiseMapManager(), cache.lock().get());
        EXPECT_EQ (cache.lock()->getNumNoiseMaps(), 1u);
        EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 255) << "monochromatic noise is opaque";

        // Another handler gets the same cache: the noise image is not made twice.
        second.addDrawAction (ScriptedPostDrawActions::addNoise (1.0f, 1.0f, { 0, 0, 8, 8 }, true));
        second.flush();
        second.drawToImage (8, 8);
        // The second action has the same size and settings as the first, so the count stays at 1.
        EXPECT_EQ (cache.lock()->getNumNoiseMaps(), 1u);
    }

    // A recorded noise action that outlives the handlers still draws with the cache.
    ASSERT_FALSE (cache.expired());
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g (image);
        // Drawn without a handler: the action itself is what still holds the cache.
        kept->draw (g);
    }
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 255);

    // The handlers are gone already, so this releases the last holder.
    kept = nullptr;
    EXPECT_TRUE (cache.expired()) << "the noise images are freed with the last holder";
}

TEST_F (Recording, DefaultIsTheGlobalFontAtItsOwnHeightAndANamedFontTakesTheSize)
{
    // Asked for with size 1, while the cases below pass 40 and 9. The same height is expected in
    // all of them, which shows that the size is ignored for "Default".
    const auto globalHeight = mc.host()->getFontProvider().getFontFromString ("Default", 1.0f).getHeight();

    struct Case
    {
        const char* call;
        float height;
    };

    const Case cases[] = {
        { "g.setFont(\"Default\", 40);", globalHeight },
        { "g.setFontWithSpacing(\"Default\", 9, 0.1);", globalHeight },
        { "g.setFont(\"Sans\", 40);", 40.0f },
        { "g.setFont(\"Sans Bold\", 9);", 9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        const auto lines = record (c.call);
        ASSERT_EQ (lines.size(), 1);
        // The text after the first space is the JSON array of arguments, and its second element is
        // the font height. A space inside the font's name does no harm, since the first space is
        // the one after the action's name.
        const auto args = juce::JSON::parse (lines[0].fromFirstOccurrenceOf (" ", false, false));
        EXPECT_FLOAT_EQ ((float) args[1], c.height);
    }
}

TEST_F (Recording, StringWidthsAreMeasuredWithTheLastFontAndSpacing)
{
    // The width is known just inside the paint routine, so the script stores it as text in a
    // property of the panel, from where the test can read it.
    record ("g.setFontWithSpacing(\"Default\", 20, 0.1); P.set(\"text\", \"\" + g.getStringWidth(\"abc\"));");
    auto* p = module.getContent()->getComponent ("P");
    EXPECT_FLOAT_EQ ((float) p->getPropertyValue ("text").toString().getDoubleValue(),
                     mc.host()->getFontProvider().measureTextWidth ("Default", "abc", 20.0f, 0.1f));
}

TEST (PathObjectDebugger, APathShowsItsBoundsInTheDebugger)
{
    // The var owns the object by reference count, and the raw pointer below is valid as long as it
    // lives.
    const juce::var keep (new ScriptingObjects::PathObject (nullptr));
    auto* path = dynamic_cast<ScriptingObjects::PathObject*> (keep.getObject());

    struct Case
    {
        juce::Rectangle<float> area;
        const char* shown;
    };

    for (const auto& c : { Case{ {}, "0 0 0 0" }, Case{ { 1.0f, 2.0f, 30.0f, 4.5f }, "1 2 30 4.5" } })
    {
        // One path object serves both cases, so the earlier shape has to go first.
        path->getPath().clear();

        // An empty rectangle is not added, which leaves a path without any points to be shown as
        // "0 0 0 0". Whole numbers appear without decimals, while 4.5 keeps its fraction.
        if (!c.area.isEmpty())
            path->getPath().addRectangle (c.area);

        EXPECT_EQ (path->getDebugValue(), c.shown);
        EXPECT_EQ (path->getDebugName(), "Path");
    }
}

TEST (PathObjectDebugger, TheMethodsAreRegisteredInTheirListedOrder)
{
    const juce::var keep (new ScriptingObjects::PathObject (nullptr));
    auto* path = dynamic_cast<ScriptingObjects::PathObject*> (keep.getObject());

    // Each argument count keeps its own table: its slots follow the order of registration.
    const char* expected[] = {
        "closeSubPath clear getLength toString toBase64",
        ("loadFromData addEllipse addRectangle roundCorners getPointOnPath contains getBounds setBounds fromString "
         "getYAt"),
        "startNewSubPath lineTo addRoundedRectangle createStrokedPath",
        "addArc addRoundedRectangleCustomisable addTriangle getIntersection",
        "quadraticTo cubicTo addQuadrilateral addPolygon",
        "addArrow addStar scaleToFit",
    };

    // The argument count is the index into the expected texts, so the loop's limit and the number
    // of rows must change together.
    for (int numArguments = 0; numArguments <= 5; ++numArguments)
    {
        juce::StringArray names;

        // Slots without a name are skipped, so a gap between two methods would go unnoticed; just
        // their order is checked. A method in a slot beyond 63 would not be seen.
        for (int slot = 0; slot < 64; ++slot)
            if (const auto name = path->getFunctionName (numArguments, slot); !name.isNull())
                names.add (name.toString());

        EXPECT_EQ (names.joinIntoString (" "), expected[numArguments]) << numArguments << " arguments";
    }
}

TEST_F (Recording, PathMethodsBuildTheShapesTheirArgumentsDescribe)
{
    record ("");
    auto* engine = module.getScriptEngine();

    // Statements separated by semicolons, and the JSON text of the last one's value.
    struct Case
    {
        const char* calls;
        const char* result;
    };

    // For scaleToFit, a 10 x 20 rectangle in a 5 x 5 box is scaled by 0.25 to 2.5 x 5 and centred
    // at x = (5 - 2.5) / 2 = 1.25. A level line at y 5 stroked 2 thick spans y 4 to 6. On the line
    // to (10, 20), x 5 gives y 10, while x 15 lies beyond it and gives null. A polygon with one
    // side or a star with one point adds nothing.
    for (const auto& c :
         { Case{ "Q.addPolygon([10, 10], 1, 5, 0); Q.getBounds(1)", "[0.0, 0.0, 0.0, 0.0]" },
           Case{ "Q.addPolygon([10, 10], 4, 5, 0); Q.getBounds(1)", "[5.0, 5.0, 10.0, 10.0]" },
           Case{ "Q.addTriangle([0, 0], [10, 0], [0, 10]); Q.getBounds(1)", "[0.0, 0.0, 10.0, 10.0]" },
           Case{ "Q.addQuadrilateral([0, 0], [4, 0], [4, 4], [0, 4]); Q.getBounds(1)", "[0.0, 0.0, 4.0, 4.0]" },
           Case{ "Q.setBounds([1, 2, 3, 4]); Q.getBounds(1)", "[1.0, 2.0, 3.0, 4.0]" },
           Case{ "Q.addRectangle([0, 0, 10, 20]); Q.scaleToFit(0, 0, 5, 5, true); Q.getBounds(1)",
                 "[1.25, 0.0, 2.5, 5.0]" },
           Case{ "Q.addStar([0, 0], 1, 1, 2, 0); Q.getBounds(1)", "[0.0, 0.0, 0.0, 0.0]" },
           Case{ "Q.addArc([0, 0, 10, 10], 0, 3.1415927); Q.getBounds(1)[2] > 4.9", "true" },
           Case{ "Q.startNewSubPath(0, 0); Q.lineTo(3, 4); Q.getLength()", "5.0" },
           Case{ "Q.startNewSubPath(0, 0); Q.lineTo(3, 4); Q.getPointOnPath(5)", "[3.0, 4.0]" },
           Case{ "Q.fromString(\"m 1 2 l 4 2 l 4 6 l 1 6 z\"); Q.getBounds(1)", "[1.0, 2.0, 3.0, 4.0]" },
           Case{ "Q.addRectangle([1, 2, 3, 4]); Q.toString()", "\"m 1 6 l 1 2 4 2 4 6 z\"" },
           Case{ "Q.addRectangle([1, 2, 3, 4]); Q.loadFromData(Q.toBase64()); Q.getBounds(1)", "[1.0, 2.0, 3.0, 4.0]" },
           Case{ "Q.addRectangle([1, 2, 3, 4]); Q.loadFromData(7); Q.getBounds(1)", "[1.0, 2.0, 3.0, 4.0]" },
           Case{ "Q.startNewSubPath(0, 0); Q.lineTo(10, 20); Q.getYAt(5)", "10.0" },
           Case{ "Q.startNewSubPath(0, 0); Q.lineTo(10, 20); Q.getYAt(15)", "null" },
           Case{ "Q.addRectangle([0, 0, 10, 10]); Q.getIntersection([5, -5], [5, 5], false)", "[5.0, 5.0]" },
           Case{ "Q.addRectangle([0, 0, 10, 10]); Q.getIntersection([20, -5], [20, 5], false)", "false" },
           Case{ "Q.startNewSubPath(0, 5); Q.lineTo(10, 5); Q.createStrokedPath(2, [0]).getBounds(1)",
                 "[0.0, 4.0, 10.0, 2.0]" },
           Case{ "Q.addRoundedRectangleCustomisable([0, 0, 10, 10], [2, 2], [true]); Q.getBounds(1)",
                 "[0.0, 0.0, 10.0, 10.0]" },
           // Start and line coordinates are cleaned (a subnormal float is 0) ...
           Case{ "Q.startNewSubPath(1e-40, 1e-40); Q.lineTo(10, 10); Q.getBounds(1)", "[0.0, 0.0, 10.0, 10.0]" },
           // ... and point arrays read their first two elements, whatever their length.
           Case{ "Q.addTriangle([2, 2, 9], [10, 2, 9], [2, 10, 9]); Q.getBounds(1)", "[2.0, 2.0, 8.0, 8.0]" },
           Case{ "Q.addQuadrilateral([1, 1, 0], [4, 1, 0], [4, 4, 0], [1, 4, 0]); Q.getBounds(1)",
                 "[1.0, 1.0, 3.0, 3.0]" },
           Case{ "Q.startNewSubPath(0, 0); Q.cubicTo([0, 8, 1], [8, 8, 1], 8, 0); Q.getBounds(1)[3] > 5.9", "true" } })
    {
        // Q is shared by all rows, as the script is compiled once for this test.
        engine->evaluate ("Q.clear()");
        const auto statements = juce::StringArray::fromTokens (c.calls, ";", "");
        juce::var last;

        // Each statement is evaluated by itself and the engine keeps Q between them. Only the last
        // value counts, so a row has to end with the expression to be checked.
        for (const auto& statement : statements)
            last = engine->evaluate (statement.trim());

        EXPECT_EQ (juce::JSON::toString (last, true), c.result) << c.calls;
    }
}

namespace
{
/** A real typeface that counts every glyph lookup. */
struct CountingTypeface : juce::Typeface
{
    // The base class is initialised before inner, so the name and style are read before the
    // pointer is moved away.
    explicit CountingTypeface (juce::Typeface::Ptr realTypeface)
        : juce::Typeface (realTypeface->getName(), realTypeface->getStyle()), inner (std::move (realTypeface))
    {
    }

    // Metrics are passed on without counting: they can be asked for without laying out any glyphs,
    // which is what the test is about.
    float getAscent() const override { return inner->getAscent(); }
    float getDescent() const override { return inner->getDescent(); }
    float getHeightToPointsFactor() const override { return inner->getHeightToPointsFactor(); }

    float getStringWidth (const juce::String& text) override
    {
        ++lookups;
        return inner->getStringWidth (text);
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        ++lookups;
        inner->getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        ++lookups;
        return inner->getOutlineForGlyph (glyph, path);
    }

    juce::Typeface::Ptr inner;
    // Atomic, because typefaces may be used from more than one thread and this one is meant to be.
    std::atomic<int> lookups{ 0 };
};
} // namespace

TEST (TextShadow, GlyphsAreLaidOutWhereTheShadowIsDrawnNotWhereTheScriptRecordsIt)
{
    // Typefaces are shared by the process: a script thread that lays out glyphs races the message
    // thread's painting inside FreeType.
    auto* counting = new CountingTypeface (juce::Font (14.0f).getTypefacePtr());
    // Takes ownership of the typeface. The raw pointer is kept beside it to read the counter.
    juce::Typeface::Ptr typeface (counting);
    const juce::Font font (typeface);

    DrawActions::ActionBase::Ptr action;
    std::thread scriptThread (
        [&]
        {
            action = ScriptedPostDrawActions::drawTextShadow ("SHADOW", { 0, 0, 80, 24 }, juce::Justification::centred,
                                                              juce::Colours::white, 2, {}, 0, false);
        });
    // The join makes the action written by the thread visible here, and puts the check of the
    // counter after the whole recording.
    scriptThread.join();
    EXPECT_EQ (counting->lookups.load(), 0);

    juce::Image image (juce::Image::ARGB, 80, 24, true);

    // The same action is drawn twice, with a new context each time, so drawing it once must not
    // leave it unusable.
    for (int pass = 0; pass < 2; ++pass)
    {
        juce::Graphics g (image);
        // The action was created without a font, so it has to take the context's. That is how the
        // counting typeface gets to the layout.
        g.setFont (font.withHeight (16.0f));
        action->draw (g);
    }

    EXPECT_GT (counting->lookups.load(), 0);
    // The text is centred in the 80 x 24 area, so its middle is covered, while the corner (1, 1)
    // is out of reach of both the glyphs and a blur of radius 2.
    EXPECT_GT (image.getPixelAt (40, 12).getAlpha(), 0) << "the shadow lies under the text";
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

} // namespace vezu::test

namespace vezu::test
{
// A shader list with nothing that needs a layer image replays straight into the component's
// context: the shader's kept render is still drawn at the handler's scale.
TEST_F (Recording, AShaderReplaysAtTheHandlersScaleWithoutLayers)
{
    // Compiled directly instead of through record(), since the script needs a shader that the test
    // can reach by the name S.
    compileScript (module, "const var S = Content.createShader(\"\");\n"
                           "S.setEnableCachedBuffer(true);\n"
                           "const var P = Content.addPanel(\"P\", 0, 0);\n"
                           "P.setPaintRoutine(function(g) { g.applyShader(S, [2, 2, 8, 8]); });");

    auto* p = dynamic_cast<Panel*> (module.getContent()->getComponent ("P"));
    juce::String error;
    p->recordPaintRoutine (true, error);
    ASSERT_TRUE (error.isEmpty()) << error;

    auto* shader = ScriptingObjects::ScriptShader::fromVar (module.getScriptEngine()->evaluate ("S"));
    ASSERT_NE (shader, nullptr);
    shader->setCompileResult (juce::Result::ok());
    shader->prepareScreenshot();

    // What the frame buffer gave at a pixel scale of 2: 16 pixels for the 8-point area.
    juce::Image render (juce::Image::ARGB, 16, 16, true);
    // A plain red image stands for the shader's output, so any red pixel in the target must have
    // come from the stored image.
    render.clear (render.getBounds(), juce::Colours::red);
    shader->storeCachedImage (render);

    auto* handler = p->getDrawActionHandler();
    // Sets the scale to 2 on the handler alone; the context below has no transform. The replay
    // must therefore take the scale from here.
    handler->setGlobalBounds ({ 0, 0, 40, 40 }, { 0, 0, 40, 40 }, 2.0f);

    juce::Image target (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    // The mode is switched on the class and not on one shader, so it has to be switched off again
    // below. A check that returns early must not be placed in between.
    ScriptingObjects::ScriptShader::setScreenshotMode (true);
    {
        juce::Graphics g (target);
        handler->draw (g);
    }
    ScriptingObjects::ScriptShader::setScreenshotMode (false);

    // The 16 pixels at scale 2 fill the 8-point area from 2 to 10, so (5, 5) is inside and (12,
    // 12) outside.
    EXPECT_EQ (target.getPixelAt (5, 5).getARGB(), 0xffff0000u);
    EXPECT_EQ (target.getPixelAt (12, 12).getAlpha(), 0) << "drawn at scale 1 it would cover 2..18";
}
} // namespace vezu::test
