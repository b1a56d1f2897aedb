// The control nodes' inline editors, each built the way the graph builds it (through its node's
// creator, inside the node's box): what their timers take from the node, the faults of the pad
// and the fader's shapes, and pictures of each in a fixed state against kept references.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/factory/CompiledLibrary.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/NodeComponent.h"

#include "ui/radedodade/displays/ControlNodeEditorsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

namespace radedodade::control
{
namespace
{

// Builds each inline editor of the control nodes inside a live node box and ticks its timer by
// hand, so a test can step through states without waiting. The fixture puts one node into a
// network, asks the wrapper for its editor and seats that in a box; tests then change parameters
// or node data, call timerCallback and read the editor's state, a pixel or a whole picture. Modes
// are the exception: they reach their boxes through the message loop, so tests pump it until the
// text appears. A second fixture loads a complete network from disk, renders audio through it and
// ticks the smoother editors found in its graph.
struct CneHolder final : public DspNetwork::Holder
{
    CneHolder (vezu::MainController& c, bool poly) : mc (c), polyphonic (poly) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    bool isPolyphonic() const override { return polyphonic; }
    vezu::MainController& mc;
    bool polyphonic;
};

/** A network of one node type, the node's box and the editor its creator returns. */
struct CneFixture
{
    // Builds everything in the order the pieces depend on each other: the network, the node's tree
    // under the root, the node found by its id, its editor, and last the box around both. A node
    // that is no WrapperNode leaves the editor null, which the tests check before use.
    explicit CneFixture (const juce::String& path, bool poly = false) : holder (*mc.controller(), poly)
    {
        network = holder.getOrCreate ("editors");
        network->getRootNode()
            ->getValueTree()
            .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (testing::makeNode ("n", path), nullptr);
        node = network->getNodeWithId ("n");

        // The raw pointer from the creator belongs to the caller, so the unique_ptr takes it over
        // at once; the box only shows it as a child.
        if (auto* w = dynamic_cast<WrapperNode*> (node))
            editor.reset (w->createExtraComponent());

        box = std::make_unique<NodeComponent> (node);

        if (editor != nullptr)
        {
            // Leaves 30 pixels above the editor and 10 on the other sides. An editor of 200 x 210
            // gets a box of 220 x 250 and ends at x 210 and y 240 inside it.
            box->setSize (editor->getWidth() + 20, editor->getHeight() + 40);
            box->addAndMakeVisible (*editor);
            editor->setTopLeftPosition (10, 30);
        }
    }

    // Throws instead of asserting, because gtest's ASSERT macros work only in functions returning
    // void; the exception fails the test before a null editor can be dereferenced.
    template <typename T> T& get()
    {
        auto* e = dynamic_cast<T*> (editor.get());

        if (e == nullptr)
            throw std::runtime_error ("wrong editor type");

        return *e;
    }

    // Works without the message loop: the resetter test counts the reset directly after this call.
    // A misspelt name throws rather than leaving the test to run on with the old value.
    void setParameter (const juce::String& name, double v)
    {
        auto* p = node->getParameterFromName (name);

        if (p == nullptr)
            throw std::runtime_error ("no parameter " + name.toStdString());

        p->setValueProperty (v);
    }

    /** The mode boxes show a stored mode through the message loop. */
    static bool waitForMode (const juce::ComboBox& box, const juce::String& mode)
    {
        // Callers drop the result and compare the text again with EXPECT_EQ, so a mode that fails
        // to arrive is reported together with the text the box did show.
        return vezu::test::pumpUntil ([&] { return box.getText() == mode; });
    }

    // Draws the editor alone, without its box, on an opaque dark grey. The RGB format has no alpha
    // channel, so a test that needs the alpha of a painted shape has to draw into an image of its
    // own.
    juce::Image snapshot()
    {
        auto img = vezu::test::renderComponent (*editor, juce::Colour (0xff333333), juce::Image::RGB);
        return img;
    }

    void expectImage (const juce::String& name)
    {
        const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade/displays");
        vezu::test::expectMatchesReference (snapshot(), folder, name, 0.01, 24, 1);
    }

    // Declared first, so that JUCE is up before the first component is built and is shut down
    // after the last one is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::ScopedControlNodeEditors editorCreators;
    vezu::test::BareModuleHost mc;
    // Has to stay below mc: members are initialised in the order of declaration, and the
    // constructor hands *mc.controller() to this holder.
    CneHolder holder;
    DspNetwork* network = nullptr;
    NodeBase* node = nullptr;
    std::unique_ptr<juce::Component> editor; // outlives the box it sits in
    std::unique_ptr<NodeComponent> box;
};

// Compares exact types, sizes and one count. The table covers nodes with a display of their own;
// the second half covers those that get only the bare drag source.
TEST (ControlNodeEditors, EachNodeTypeGetsItsDisplayAtItsSize)
{
    struct Case
    {
        const char* path;
        bool poly;
        int w, h;
        const std::type_info& type;
    };

    const Case cases[] = {
        { "control.input_toggle", false, 300, 59, typeid (input_toggle_editor) },
        { "control.transport", false, 128, 32, typeid (TransportDisplay) },
        { "control.ppq", true, 128, 32, typeid (TransportDisplay) },
        { "control.tempo_sync", false, 200, 40, typeid (TempoDisplay) },
        { "control.resetter", false, 100, 30, typeid (resetter_editor) },
        { "control.xy", false, 200, 210, typeid (xy_editor) },
        { "control.smoothed_parameter", false, 200, 58, typeid (smoothers::dynamic_base::editor) },
        { "control.smoothed_parameter_unscaled", true, 200, 58, typeid (smoothers::dynamic_base::editor) },
        { "control.xfader", false, 256, 184, typeid (faders::dynamic::editor) },
        { "control.midi", false, 256, 58, typeid (midi_logic::dynamic::editor) },
        { "control.clone_cable", false, 150, 236, typeid (duplilogic::dynamic::editor) },
    };

    for (const auto& c : cases)
    {
        CneFixture f (c.path, c.poly);
        ASSERT_NE (f.editor, nullptr) << c.path;
        const auto& editor = *f.editor;
        // typeid on a reference to a polymorphic object yields its dynamic type and matches it
        // exactly, so an editor derived from the expected class would fail here, where a
        // dynamic_cast would let it through.
        EXPECT_TRUE (typeid (editor) == c.type) << c.path;
        EXPECT_EQ (f.editor->getWidth(), c.w) << c.path;
        EXPECT_EQ (f.editor->getHeight(), c.h) << c.path;
    }

    // The fifteen registrations of the bare drag source: four node types in both variants.
    const char* plain[] = {
        "control.bang",          "control.change",     "control.delay_cable",         "control.normaliser",
        "control.unscaler",      "control.locked_mod", "control.locked_mod_unscaled", "control.random",
        "control.clone_forward", "control.voice_bang", "routing.event_data_reader"
    };
    // Counts the combinations really built, so that a mistake in the skip rule below shows up as a
    // wrong total: eleven in the mono pass plus four in the poly pass.
    int registrations = 0;

    for (bool poly : { false, true })
    {
        for (const char* path : plain)
        {
            const juce::String p (path);
            // Picks the node types that are built in both variants. "control.voice_bang" also ends
            // with "bang" and has to be excluded by name, or the poly pass would take it as well.
            const bool pair = (p.endsWith ("bang") && !p.contains ("voice")) || p.endsWith ("change") ||
                              p.endsWith ("delay_cable") || p.endsWith ("event_data_reader");

            if (poly && !pair)
                continue;

            CneFixture f (path, poly);
            ASSERT_NE (f.editor, nullptr) << path << (poly ? " poly" : "");
            const auto& editor = *f.editor;
            EXPECT_TRUE (typeid (editor) == typeid (ModulationSourceBaseComponent)) << path;
            // The fixture has moved the editor to (10, 30) in its box, so the origin is dropped
            // and only the size is compared.
            EXPECT_EQ (f.editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 256, 28)) << path;
            ++registrations;
        }
    }

    EXPECT_EQ (registrations, 15);
}

// The least a compiled node needs for this test: it leaves the audio untouched and adds no
// parameters, so whatever editor appears comes from the wrapper and the library entry alone.
template <int NV> struct LibraryNode
{
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId() { return "compiled"; }
    static const char* getDescription() { return "compiled"; }
    void process (ProcessDataDyn&) {}
    void createParameters (ParameterDataList&) {}
};

/** Compiled entries without data: 0 with a modulation output, 1 without. */
struct NoDataLibrary : public dll::StaticLibraryHostFactory
{
    NoDataLibrary()
    {
        // The order of the loop sets the indices that bindToLibrary is given below: true comes
        // first and becomes entry 0, false becomes entry 1.
        for (bool mod : { true, false })
        {
            Entry e;
            e.id = mod ? "mod" : "plain";
            e.modulationOutput = mod;
            e.monophonic = [] (OpaqueNode* o) { o->create<LibraryNode<1>>(); };
            addEntry (e);
        }
    }
};

// Builds the nodes directly instead of through the fixture, since they have to be bound to a
// library first. Locals are destroyed in reverse order, so the editor and both nodes go before the
// library, and the library before the network.
TEST (ControlNodeEditors, ACompiledModulationNodeWithoutDataShowsItsDragSourceAlone)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::ScopedControlNodeEditors editorCreators;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    NoDataLibrary library;

    NodeBase::Ptr mod = new InterpretedModNode (&network, testing::makeNodeTree ("m", "project.mod"));
    ASSERT_TRUE (dynamic_cast<InterpretedModNode&> (*mod).bindToLibrary (library, 0));
    std::unique_ptr<juce::Component> editor (dynamic_cast<WrapperNode&> (*mod).createExtraComponent());
    ASSERT_NE (editor, nullptr);
    const auto& e = *editor;
    EXPECT_TRUE (typeid (e) == typeid (ModulationSourceBaseComponent));
    // No box has moved this editor, so its origin can be compared too. The drag source is 32
    // pixels high here, against 28 for the built-in nodes.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 256, 32));

    // The plain wrapper gets no editor.
    NodeBase::Ptr plain = new InterpretedNode (&network, testing::makeNodeTree ("p", "project.plain"));
    ASSERT_TRUE (dynamic_cast<InterpretedNode&> (*plain).bindToLibrary (library, 1));
    // The temporary unique_ptr takes ownership before the comparison, so an editor returned by
    // mistake fails the test without leaking.
    EXPECT_EQ (std::unique_ptr<juce::Component> (dynamic_cast<WrapperNode&> (*plain).createExtraComponent()), nullptr);
}

// Reads the lit box from painted pixels, so both the choice of box and its colour are covered.
TEST (ControlNodeEditors, TheToggleLightsTheBoxOfTheValueItSends)
{
    CneFixture f ("control.input_toggle");
    auto& e = f.get<input_toggle_editor>();
    e.timerCallback();
    EXPECT_EQ (e.dragger.getBounds(), juce::Rectangle<int> (0, 10, 300, 24));

    // Takes a new picture on each call and samples the middle of the box. Box 0 has its centre at
    // (150, 46.5), which toInt cuts to pixel (150, 46).
    const auto pixelOf = [&] (int index)
    {
        const auto img = f.snapshot();
        const auto c = e.getBox (index).getCentre().toInt();
        return img.getPixelAt (c.x, c.y).getARGB();
    };

    // Without a colour the boxes are 0xFFADADAD; "Input" 0 sends "Value1".
    EXPECT_EQ (e.getBox (0), juce::Rectangle<float> (103.0f, 44.0f, 94.0f, 5.0f));
    EXPECT_EQ (pixelOf (0), 0xFFADADADu);
    EXPECT_NE (pixelOf (1), 0xFFADADADu);

    // No tick is called between the change and the picture, so the lit box has to follow the
    // parameter without one. Both boxes are read again, as lighting the second without darkening
    // the first would also be wrong.
    f.setParameter ("Input", 1.0);
    EXPECT_EQ (pixelOf (1), 0xFFADADADu);
    EXPECT_NE (pixelOf (0), 0xFFADADADu);
    f.expectImage ("control-input-toggle-value2");
}

TEST (ControlNodeEditors, TheTransportShowsStopUntilAClockPlays)
{
    CneFixture f ("control.transport");
    auto& e = f.get<TransportDisplay>();
    e.timerCallback(); // no main controller's window above: the flag stays
    EXPECT_FALSE (e.isPlaying());
    // The icon keeps a margin of 4 pixels in a square as high as the editor, 32 - 2 * 4 = 24, and
    // the drag source takes the remaining 128 - 32 = 96 pixels.
    EXPECT_EQ (e.getIconArea(), juce::Rectangle<float> (4.0f, 4.0f, 24.0f, 24.0f));
    EXPECT_EQ (e.dragger.getBounds(), juce::Rectangle<int> (32, 0, 96, 32));
    f.expectImage ("control-transport-stopped");
}

TEST (ControlNodeEditors, TheTempoDisplayBlinksAtItsPeriod)
{
    CneFixture f ("control.tempo_sync");
    auto& e = f.get<TempoDisplay>();
    ASSERT_TRUE (e.hasNode());
    double now = 1000.0;
    // Replaces the display's clock. The variable is captured by reference, so each later change of
    // now is what the next tick sees, and the test can land exactly on the edge of a period.
    e.now = [&] { return now; };

    // The node's period at the host's tempo; the lamp flips once a period has passed.
    auto* tempo = static_cast<tempo_sync<1>*> (static_cast<WrapperNode*> (f.node)->getWrappedObject());
    e.timerCallback();
    const auto period = tempo->getCurrentTempoMilliseconds();
    ASSERT_GT (period, 0.0);
    EXPECT_DOUBLE_EQ (e.getShownPeriod(), period);
    const bool first = e.isFlashing();

    // Exactly one period after the first tick the lamp still holds; one millisecond later it
    // flips. The comparison is therefore strict, and a display that used "at least" would fail at
    // the first check.
    now += period;
    e.timerCallback();
    EXPECT_EQ (e.isFlashing(), first);
    now += 1.0;
    e.timerCallback();
    EXPECT_NE (e.isFlashing(), first);
    EXPECT_TRUE (first); // the first tick flipped the lamp on: 0 ms had passed since "never"
    f.expectImage ("control-tempo-sync-dark");

    // A display for another node never takes a period: at 0 ms it blinks on every tick.
    TempoDisplay other (nullptr, nullptr);
    other.now = [&] { return now; };
    EXPECT_FALSE (other.hasNode());

    for (int i = 0; i < 4; ++i)
    {
        const bool before = other.isFlashing();
        // Time has to advance even at a period of 0 ms, because the lamp flips only when more than
        // its period has passed; 1 ms is enough for each tick.
        now += 1.0;
        other.timerCallback();
        EXPECT_NE (other.isFlashing(), before);
        EXPECT_EQ (other.getShownPeriod(), 0.0);
    }
}

// Follows the dot through one full fade: a reset sets the alpha to 0.7, each tick without a new
// reset multiplies it by 0.8, and 0.1 is the lowest it gets.
TEST (ControlNodeEditors, TheResetterDotFlashesAndFadesToItsFloor)
{
    CneFixture f ("control.resetter");
    auto& e = f.get<resetter_editor>();
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.getFlashAlpha(), 0.1f);

    auto* node = static_cast<resetter*> (static_cast<WrapperNode*> (f.node)->getWrappedObject());
    // Compared relative to this count, as resets during the setup would otherwise spoil an
    // absolute number.
    const int before = node->getNumResets();
    f.setParameter ("Value", 1.0);
    EXPECT_EQ (node->getNumResets(), before + 1);
    // From 0.7 the eighth fade gives about 0.1174; the next would give 0.0939 and is held at 0.1.
    // The later entries are rounded to four digits, which is why the comparison allows 1.0e-4.
    const float expected[] = {
        0.7f, 0.56f, 0.448f, 0.3584f, 0.28672f, 0.229376f, 0.1835f, 0.1468f, 0.1174f, 0.1f, 0.1f
    };

    for (auto a : expected)
    {
        e.timerCallback();
        EXPECT_NEAR (e.getFlashAlpha(), a, 1.0e-4);
    }

    f.setParameter ("Value", 0.5); // every call resets
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.getFlashAlpha(), 0.7f);
    f.expectImage ("control-resetter-flash");
}

// Checks the pad's handles, its trail of past positions, and the way a drag is turned into two
// parameter values, including sizes at which that division has no meaning.
TEST (ControlNodeEditors, TheXyPadKeepsNineteenPositionsAndWritesNothingWithoutRoom)
{
    CneFixture f ("control.xy");
    // Two outputs, one handle each: X lies along the bottom edge of the pad and Y stands along its
    // right edge.
    f.node->setNodeProperty (PropertyIds::NumParameters, 2);
    auto& e = f.get<xy_editor>();
    ASSERT_NE (e.getHandle (0), nullptr);
    EXPECT_EQ (e.getHandle (0)->textFunction (0), "X");
    EXPECT_EQ (e.getHandle (1)->textFunction (1), "Y");
    EXPECT_EQ (e.getHandle (1)->getBounds(), juce::Rectangle<int> (174, 2, 24, 168));
    EXPECT_EQ (e.getHandle (0)->getBounds(), juce::Rectangle<int> (2, 174, 168, 24));

    // A still pad fills its trail with copies of where it stands.
    for (int i = 0; i < 25; ++i)
        e.timerCallback();

    ASSERT_EQ (e.getTrail().size(), 19u);
    for (const auto& p : e.getTrail())
        EXPECT_EQ (p, e.getPosition());

    // A drag at the pad's middle: x 0.5 and y 0.5 on a 170-pixel pad (its dot travels 146).
    auto* x = f.node->getParameterFromIndex (0);
    auto* y = f.node->getParameterFromIndex (1);
    // The dot's centre starts 13 pixels in and travels 146, so 86 means (86 - 13) / 146 = 0.5 in
    // both directions.
    e.writePosition ({ 13.0f + 73.0f, 13.0f + 73.0f });
    EXPECT_NEAR (x->getValue(), 0.5, 1.0e-6);
    EXPECT_NEAR (y->getValue(), 0.5, 1.0e-6);

    // Pads of 24 pixels and less in either direction leave the parameters alone.
    for (auto size :
         { juce::Point<int> (54, 210), juce::Point<int> (200, 64), juce::Point<int> (10, 10), juce::Point<int> (0, 0) })
    {
        // The pad is 30 pixels narrower and 40 lower than the editor, as 200 x 210 gives 170 x
        // 170. A width of 54 or a height of 64 thus leaves 24, and 24 less the dot's 24 is a
        // travel of 0; smaller sizes make it negative. Dividing by either would write infinite,
        // undefined or mirrored values to the parameters.
        e.setSize (size.x, size.y);
        e.writePosition ({ 30.0f, 30.0f });
        EXPECT_NEAR (x->getValue(), 0.5, 1.0e-6) << size.toString();
        EXPECT_NEAR (y->getValue(), 0.5, 1.0e-6) << size.toString();
        EXPECT_TRUE (std::isfinite (x->getValue()) && std::isfinite (y->getValue()));
    }

    // Moving outputs leave a trail behind the dot.
    e.setSize (200, 210);
    for (int i = 0; i < 10; ++i)
    {
        // Ten positions, with x rising from 0.2 to 0.2 + 0.06 * 9 = 0.74 and y falling from 0.8 to
        // 0.35. The tick belongs inside the loop: it is what records each position in the trail.
        x->setValueProperty (0.2 + 0.06 * i);
        y->setValueProperty (0.8 - 0.05 * i);
        e.timerCallback();
    }

    EXPECT_NEAR (e.getPosition().real(), 0.74f, 1.0e-4f);
    f.expectImage ("control-xy-trail");
}

// Sets the smoother's change flag by hand instead of rendering a ramp, which makes the result of
// each single tick predictable.
TEST (ControlNodeEditors, TheSmootherLampShowsTheTicksInWhichTheValueMoved)
{
    CneFixture f ("control.smoothed_parameter");
    auto& e = f.get<smoothers::dynamic_base::editor>();
    // The stored colour is fully transparent, yet the lamp is visible: painting applies an alpha
    // of its own, so what appears is black at 0x66.
    EXPECT_EQ (e.getLampColour(), juce::Colour (0));
    EXPECT_EQ (e.getLampArea(), juce::Rectangle<float> (181.0f, 39.0f, 14.0f, 14.0f));

    auto* object = static_cast<smoothed_parameter<1>*> (static_cast<WrapperNode*> (f.node)->getWrappedObject());
    auto* smoother = object->getSmootherObject();

    // The lamp alone, at alpha 0x66: black before the first tick.
    const auto lampPixel = [&]
    {
        juce::Image img (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (img);
        e.paint (g);
        const auto c = e.getLampArea().getCentre().toInt();
        return img.getPixelAt (c.x, c.y);
    };

    EXPECT_EQ (lampPixel().getAlpha(), 0x66);
    EXPECT_EQ (lampPixel().withAlpha (1.0f), juce::Colours::black);

    // The first tick connects the mode box to the node; only then can pumping the message loop
    // bring up the stored mode.
    e.timerCallback();
    f.waitForMode (e.getModeSelector(), "Linear Ramp");
    EXPECT_EQ (e.getModeSelector().getText(), "Linear Ramp");
    EXPECT_EQ (e.getModeSelector().getNumItems(), 3);

    struct Step
    {
        bool moved;
        juce::uint32 colour;
    };

    // The order matters: a still tick after a moved one shows that the tick consumes the flag, and
    // two moved ticks in a row show that it can be set again straight away.
    for (auto s : { Step{ true, 0xff90ffb1 }, Step{ false, 0xff808080 }, Step{ true, 0xff90ffb1 },
                    Step{ true, 0xff90ffb1 }, Step{ false, 0xff808080 } })
    {
        if (s.moved)
            smoother->valueChanged.store (1);

        e.timerCallback();
        EXPECT_EQ (e.getLampColour().getARGB(), s.colour);

        const auto pixel = lampPixel();
        EXPECT_EQ (pixel.getAlpha(), 0x66);
        // JUCE stores ARGB pixels multiplied by their alpha. At 0x66, which is 102, one stored
        // step is worth 255 / 102 = 2.5 levels after converting back, so an exact match can't be
        // expected.
        EXPECT_LE (std::abs ((int) pixel.getGreen() - (int) juce::Colour (s.colour).getGreen()), 2);
        EXPECT_LE (std::abs ((int) pixel.getRed() - (int) juce::Colour (s.colour).getRed()), 2);
    }
}

// Runs as one sequence: the loop over the output counts ends on four, and the colours, outlines,
// markers and picture below it all rely on those four shapes.
TEST (ControlNodeEditors, TheFaderDrawsAShapeForEachOfItsFirstEightOutputs)
{
    CneFixture f ("control.xfader");
    auto& e = f.get<faders::dynamic::editor>();
    auto& graph = e.getGraph();
    EXPECT_EQ (graph.getBounds(), juce::Rectangle<int> (0, 34, 256, 70));
    f.waitForMode (e.getModeSelector(), "Linear");
    EXPECT_EQ (e.getModeSelector().getText(), "Linear");
    EXPECT_EQ (e.getModeSelector().getNumItems(), 9);

    struct Case
    {
        int outputs, shapes;
    };

    // Ten outputs show the limit of eight shapes and zero an empty graph. Keep the case with four
    // last, since the rest of the test goes on with what it leaves behind.
    for (auto c : { Case{ 10, 8 }, Case{ 0, 0 }, Case{ 1, 1 }, Case{ 4, 4 } })
    {
        f.node->setNodeProperty (PropertyIds::NumParameters, c.outputs);
        graph.rebuildFaders();
        EXPECT_EQ (graph.getFaderPaths().size(), c.shapes) << c.outputs;
    }

    EXPECT_NEAR (faders::dynamic::editor::FaderGraph::getShapeColour (0, 1).getHue(), 0.2f, 1.0e-3f);

    // Four shapes step by 0.15 from a hue of 0.2. Hue and saturation are compared with a tolerance
    // because a juce::Colour holds only 8 bits per channel.
    const float hues[] = { 0.2f, 0.35f, 0.5f, 0.65f };
    for (int i = 0; i < 4; ++i)
    {
        const auto c = faders::dynamic::editor::FaderGraph::getShapeColour (i, 4);
        EXPECT_NEAR (c.getHue(), hues[i], 1.0e-3f);
        EXPECT_NEAR (c.getSaturation(), 0.3f, 1.0e-2f);
        EXPECT_EQ (c.getAlpha(), 0x66);
    }

    // The shapes fill the graph inside a 2-pixel border, their bottoms on its bottom edge.
    for (const auto& p : graph.getFaderPaths())
    {
        EXPECT_NEAR (p.getBounds().getX(), 2.0f, 1.0e-3f);
        EXPECT_NEAR (p.getBounds().getRight(), 254.0f, 1.0e-3f);
        EXPECT_NEAR (p.getBounds().getBottom(), 68.0f, 1.0e-3f);
    }

    // The input arrives through the node's display record, once.
    f.setParameter ("Value", 0.3);
    graph.timerCallback();
    EXPECT_NEAR (graph.getInputValue(), 0.3, 1.0e-6);
    // Overwrites the value just received. The tick that follows must leave the 0 alone, which
    // proves that a record already read is not delivered a second time.
    graph.setInputValue (0.0);
    graph.timerCallback();
    EXPECT_EQ (graph.getInputValue(), 0.0);

    // The probe at x 0 runs left of the shapes' 2-pixel border: no markers.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (graph.getMarker (i).isOrigin()) << i;

    // Inside, each marker sits on its shape's outline, on the input line.
    graph.setInputValue (0.3);
    // Shapes without a marker are skipped in the loop below; this count ensures that at least one
    // was compared, or the loop could pass without testing anything.
    int markers = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto m = graph.getMarker (i);

        if (m.isOrigin())
            continue;

        ++markers;
        EXPECT_NEAR (m.x, 0.3f * 256.0f, 1.0e-3f);
        juce::Point<float> nearest;
        // The marker need not be a point of the path itself, so its distance to the closest point
        // of the outline is measured, with 1.5 pixels allowed. The line is at 0.3 * 256 = 76.8.
        graph.getFaderPaths().getReference (i).getNearestPoint (m, nearest);
        EXPECT_LT (nearest.getDistanceFrom (m), 1.5f) << i;
    }

    EXPECT_GE (markers, 1);

    graph.setInputValue (0.3);
    // The number of outputs has changed since the editor was built, so the handle list is
    // refreshed before the picture is taken.
    e.getOutputList()->updateHandles();
    e.setSize (256, 184);
    f.expectImage ("control-xfader-four");
}

// Two timers work together here: the meter's own tick fetches the value, while the editor's tick
// carries the node's colour over to the bar. Each is called separately to show which one does
// what.
TEST (ControlNodeEditors, TheMidiMeterShowsEachNewValueInTheNodesColour)
{
    CneFixture f ("control.midi");
    auto& e = f.get<midi_logic::dynamic::editor>();
    EXPECT_EQ (e.getMeter().getColour (vezu::VuMeter::ledColour), juce::Colour (0xff808080));
    f.waitForMode (e.getModeSelector(), "Gate");
    EXPECT_EQ (e.getModeSelector().getText(), "Gate");
    EXPECT_EQ (e.getModeSelector().getNumItems(), 5);
    EXPECT_EQ (e.getMeter().getBounds(), juce::Rectangle<int> (0, 0, 256, 8));
    EXPECT_EQ (e.getModeSelector().getBounds(), juce::Rectangle<int> (0, 26, 100, 24));
    EXPECT_EQ (e.dragger.getBounds(), juce::Rectangle<int> (110, 26, 146, 24));

    auto& meter = e.getMeter();
    ASSERT_NE (meter.source, nullptr);
    EXPECT_EQ (meter.getColour (vezu::VuMeter::backgroundColour), juce::Colour (0xff333333));

    // Without a colour of its own the node tints the bar white.
    e.timerCallback();
    EXPECT_EQ (meter.getColour (vezu::VuMeter::ledColour), juce::Colours::white);

    meter.source->write (0.6f);
    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.getLeftValue(), 0.6f);
    // Puts a different value into the meter by hand. If the next tick read the old 0.6 again it
    // would overwrite this 0.1, so the check shows that a written value is taken only once.
    meter.setPeak (0.1f, 0.0f);
    meter.timerCallback(); // nothing new
    EXPECT_FLOAT_EQ (meter.getLeftValue(), 0.1f);
    // Written again so that the picture below shows a bar at 0.6 and not the 0.1 set by hand.
    meter.source->write (0.6f);
    meter.timerCallback();

    // The colour is stored as text in the node's tree and reaches the bar with the editor's next
    // tick, where it replaces the white.
    f.node->getValueTree().setProperty (PropertyIds::NodeColour, "0xFF55AA88", nullptr);
    e.timerCallback();
    EXPECT_EQ (meter.getColour (vezu::VuMeter::ledColour), juce::Colour (0xFF55AA88));
    f.expectImage ("control-midi");
}

TEST (ControlNodeEditors, TheCloneCableGraphDrawsADotPerClone)
{
    CneFixture f ("control.clone_cable");
    auto& e = f.get<duplilogic::dynamic::editor>();
    // The 150-pixel square follows the mode box and ends at y 188; with a gap of 10 the drag
    // source begins at 198, ends at 226 and leaves 10 below it.
    EXPECT_EQ (e.getGraphArea(), juce::Rectangle<float> (0.0f, 38.0f, 150.0f, 150.0f));
    EXPECT_EQ (e.dragger.getBounds(), juce::Rectangle<int> (0, 198, 150, 28));

    e.timerCallback();
    f.waitForMode (e.getModeSelector(), "Spread");
    EXPECT_EQ (e.getModeSelector().getText(), "Spread");
    EXPECT_EQ (e.getModeSelector().getNumItems(), 9);

    struct Case
    {
        int clones, dots;
    };

    // A single clone draws no dot at all, while two already draw both. The 8 stands last because
    // the picture at the end is taken with it.
    for (auto c : { Case{ 40, 40 }, Case{ 1, 0 }, Case{ 2, 2 }, Case{ 8, 8 } })
    {
        f.setParameter ("NumClones", c.clones);
        // The dots are counted while painting, so the editor has to be drawn before the count is
        // read; the image itself is thrown away.
        f.snapshot();
        EXPECT_EQ (e.getNumDotsPainted(), c.dots) << c.clones;
    }

    f.setParameter ("Value", 0.8);
    f.setParameter ("Gamma", 0.3);
    f.expectImage ("control-clone-cable-spread");
}

/** The embedded preamp in the graph editor, rendering a sine while its editors are ticked. */
struct CnePreamp
{
    // Wraps the network file in the tree layout that restoreNetworks reads, then sets channels and
    // playback up before the graph is built. Throws if the file can't be parsed, since a
    // constructor can't use gtest's ASSERT macros.
    CnePreamp()
    {
        const auto file = juce::File (VEZU_PRODUCT_DIR).getChildFile ("Networks/script_fx2.xml");
        const auto xml = juce::parseXML (file);

        if (xml == nullptr)
            throw std::runtime_error ("no preamp network");

        juce::ValueTree state ("Processor");
        state.getOrCreateChildWithName ("Networks", nullptr).appendChild (juce::ValueTree::fromXml (*xml), nullptr);
        holder.restoreNetworks (state);
        network = holder.getActiveNetwork();
        network->setNumChannels (2);
        network->prepareToPlay (44100.0, 512);
        graph = std::make_unique<DspNetworkGraph> (network);
        // Lets pending messages run before the editors are gathered: collect walks the graph once,
        // and an editor that appeared later would never be ticked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        collect (*graph);
    }

    // Walks the whole component tree depth first. The pointers it keeps don't own anything; the
    // editors belong to the graph's boxes and stay valid only as long as those do.
    void collect (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* e = dynamic_cast<smoothers::dynamic_base::editor*> (child))
                editors.add (e);

            collect (*child);
        }
    }

    /** The editor in the box of the node with this id. */
    smoothers::dynamic_base::editor* editorOf (const juce::String& id) const
    {
        for (auto* e : editors)
            if (auto* nc = e->findParentComponentOfClass<NodeComponent>())
                if (nc->getNode() != nullptr && nc->getNode()->getId() == id)
                    return e;

        return nullptr;
    }

    void render (int numBlocks)
    {
        float* channels[] = { left.data(), right.data() };

        for (int b = 0; b < numBlocks; ++b)
        {
            // The network works on these buffers in place, so they are refilled for each block.
            // The phase runs on between calls, which keeps the sine free of jumps; 0.0157 radians
            // per sample are about 110 Hz at 44.1 kHz.
            for (int i = 0; i < 512; ++i)
                left[(size_t) i] = right[(size_t) i] = 0.25f * (float) std::sin (0.0157 * (double) (phase++));

            ProcessDataDyn block;
            block.channels = channels;
            block.numChannels = 2;
            block.numSamples = 512;
            network->process (block);
        }
    }

    // JUCE timers fire through the message loop, so while a test renders without pumping it, the
    // lamps change on these calls.
    void tick()
    {
        for (auto* e : editors)
            e->timerCallback();
    }

    juce::Image snapshot() const
    {
        auto img = vezu::test::renderComponent (*graph, std::nullopt, juce::Image::RGB);
        return img;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::ScopedControlNodeEditors editorCreators;
    testing::TestHolder holder;
    DspNetwork* network = nullptr;
    std::unique_ptr<DspNetworkGraph> graph;
    juce::Array<smoothers::dynamic_base::editor*> editors;
    // As long as the block size given to prepareToPlay and render. Braces around the 512 would
    // make a vector with one element of that value.
    std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);
    int phase = 0;
};

// Checks the lamps against real audio processing: whether a smoother moved is worked out from its
// value before and after each block, independently of the flag that the editor reads.
TEST (ControlNodeEditors, ThePreampsSmoothersLightTheirLampsWhileDriveMovesAndGreyOnceSettled)
{
    CnePreamp p;
    ASSERT_EQ (p.network->getErrorHandler().getNumErrors(), 0);
    ASSERT_EQ (p.editors.size(), 2);
    auto* drive = p.editorOf ("drive_smoother");
    auto* level = p.editorOf ("level_smoother");
    ASSERT_NE (drive, nullptr);
    ASSERT_NE (level, nullptr);

    // The stored modes, once the first tick has bound the boxes.
    p.tick();
    vezu::test::pumpUntil (
        [&] {
            return drive->getModeSelector().getText() == "Linear Ramp" &&
                   level->getModeSelector().getText() == "Linear Ramp";
        });
    EXPECT_EQ (drive->getModeSelector().getText(), "Linear Ramp");
    EXPECT_EQ (level->getModeSelector().getText(), "Linear Ramp");

    // Let both ramps to their stored values end.
    p.render (40);
    p.tick();
    p.render (2);
    p.tick();
    const juce::Colour grey (smoothers::dynamic_base::editor::idleColour);
    const juce::Colour lit (smoothers::dynamic_base::editor::activeColour);
    EXPECT_EQ (drive->getLampColour(), grey);
    EXPECT_EQ (level->getLampColour(), grey);

    // "Drive" from 50 % to 90 %: a 49.1 ms ramp (four steps, one a block, from the block after
    // the change) lights the drive lamp on each tick after a block that moved it; the level
    // does not move.
    auto* driveParameter = p.network->getRootNode()->getParameterFromName ("Drive");
    ASSERT_NE (driveParameter, nullptr);
    driveParameter->setValueProperty (0.9);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    int litTicks = 0;

    // Eight blocks for four steps, so the loop also covers ticks on which the drive lamp has to be
    // grey.
    for (int b = 0; b < 8; ++b)
    {
        const float before = drive->getObject()->get();
        p.render (1);
        const bool moved = drive->getObject()->get() != before;
        p.tick();
        EXPECT_EQ (drive->getLampColour(), moved ? lit : grey) << "block " << b;
        EXPECT_EQ (level->getLampColour(), grey) << "block " << b;
        litTicks += moved ? 1 : 0;

        // The counter has just gone up, so this is the second moving block. Testing moved as well
        // keeps a still block from taking the picture again while the counter stands at 2.
        if (moved && litTicks == 2)
        {
            const auto img = p.snapshot();
            // The lamp's centre is known in the editor's own coordinates, but the picture covers
            // the whole graph, so the point is converted. The lamp is half transparent there,
            // hence only green against red is compared.
            const auto at = p.graph->getLocalPoint (drive, drive->getLampArea().getCentre().toInt());
            const auto pixel = img.getPixelAt (at.x, at.y);
            EXPECT_GT (pixel.getGreen(), pixel.getRed()) << pixel.toString(); // green over the box
            vezu::test::expectMatchesReference (img, folder, "preamp-smoothers-drive-moving", 0.01, 24, 1);
        }
    }

    EXPECT_EQ (litTicks, 4);
    EXPECT_FLOAT_EQ (drive->getObject()->get(), 0.9f);

    // The same two rounds as before the change: the first tick uses up whatever was still flagged,
    // the second must find both smoothers at rest.
    p.render (20);
    p.tick();
    p.render (2);
    p.tick();
    EXPECT_EQ (drive->getLampColour(), grey);
    EXPECT_EQ (level->getLampColour(), grey);
    vezu::test::expectMatchesReference (p.snapshot(), folder, "preamp-smoothers-settled", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade::control
