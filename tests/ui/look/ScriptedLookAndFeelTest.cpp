// Widgets drawn through a script look-and-feel: what each function receives, the fallback when
// nothing (or nothing callable) is registered, a failing function, and the local and combined
// look-and-feels once their script object is gone.

#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/look/CustomColourIds.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/modal/MessageWithIcon.h"
#include "ui/widgets/HiComboBox.h"
#include "ui/widgets/MidiFileDragAndDropper.h"
#include "support/ReferenceImages.h"
#include "support/ScriptedInterface.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using ScriptLaf = ScriptingObjects::ScriptedLookAndFeel;

/** Every registered function records its property object under its name and fills red. */
juce::String recorder (const char* lafVar, std::initializer_list<const char*> names)
{
    // For the name "drawComboBox" the generated line registers a function that stores its object
    // in seen.drawComboBox and fills red. The text relies on the script variable seen, which the
    // fixture's compile puts in front, so it has to be compiled through that. A red pixel
    // afterwards shows that the function ran, and the stored object shows what it got.
    juce::String s;

    for (auto* n : names)
        s << lafVar << ".registerFunction(\"" << n << "\", function(g, obj) { seen." << n
          << " = obj; g.fillAll(0xFFFF0000); });\n";

    return s;
}

// The host is declared before the module that uses its controller, so it is built first and
// destroyed last. Each test gets its own pair, so no registration carries over from one test to
// the next.
struct ScriptedLaf : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };

    // Each compile starts with a fresh, empty seen, so the records of the previous script are
    // gone; a test that recompiles must paint again before it reads one.
    void compile (const juce::String& onInit) { compileScript (module, "var seen = {};\n" + onInit); }

    // Evaluating in the module's engine reads and sets the variables of the compiled script, so a
    // test can flip a flag such as fail without a recompile, which would register everything anew.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    /** The property object the named function received last, as JSON. */
    juce::var seen (const char* name) { return eval (juce::String ("seen.") + name); }

    static juce::Image paint (juce::Component& c) { return renderComponent (c); }

    static bool isRed (const juce::Image& img)
    {
        // The centre pixel stands for the whole image, and the colour must match exactly: a
        // translucent or blended red does not count.
        return img.getPixelAt (img.getWidth() / 2, img.getHeight() / 2) == juce::Colour (0xFFFF0000);
    }
};

/** The keys of a property object in the order they were set. */
juce::String keysOf (const juce::var& o)
{
    // A value that is no object gives an empty string. The order counts, so a test that compares
    // the joined keys also fails when two keys change places.
    juce::StringArray keys;

    if (auto* d = o.getDynamicObject())
        for (const auto& nv : d->getProperties())
            keys.add (nv.name.toString());

    return keys.joinIntoString (" ");
}

template <typename Draw> juce::Image drawInto (int w, int h, Draw&& drawing)
{
    // The image starts transparent, so pixels that the drawing leaves alone read as alpha 0.
    // Calling a look's function this way gives exact control of its arguments, without a widget's
    // own paint call in between.
    juce::Image img (juce::Image::ARGB, w, h, true);
    juce::Graphics g (img);
    drawing (g);
    return img;
}

TEST_F (ScriptedLaf, SliderButtonAndComboFunctionsReceiveTheWidgetsState)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawRotarySlider", "drawLinearSlider", "drawToggleButton", "drawComboBox" }));

    // The look gets the controller and not the script's object; it finds the registered functions
    // through it. That is why other tests can build a look first and compile later.
    ScriptLaf::Laf laf (mc.controller());

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setName ("Gain");
    knob.setRange (0.0, 10.0, 0.1);
    knob.setValue (2.5, juce::dontSendNotification);
    knob.setTextValueSuffix (" dB");
    // This id reaches the script as "bgColour". Opaque black, 0xFF000000, is 4278190080 as an
    // unsigned number, which is why the expected value is an int64: it does not fit a signed
    // 32-bit int.
    knob.setColour ((int) 0xFF123535, juce::Colour (0xFF000000));
    knob.setBounds (0, 0, 40, 40);
    knob.setLookAndFeel (&laf);

    juce::Slider range (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    range.setRange (0.0, 10.0);
    range.setMinAndMaxValues (2.0, 8.0, juce::dontSendNotification);
    range.setBounds (0, 0, 100, 20);
    range.setLookAndFeel (&laf);

    juce::ToggleButton toggle ("Bypass");
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setBounds (0, 0, 30, 30);
    toggle.setLookAndFeel (&laf);

    // The box has no items. The script then gets "enabled" as false and the text "(no choices)",
    // although the component itself was never disabled.
    juce::ComboBox empty;
    empty.setBounds (0, 0, 100, 24);
    empty.setLookAndFeel (&laf);

    for (juce::Component* c : std::initializer_list<juce::Component*>{ &knob, &range, &toggle, &empty })
        EXPECT_TRUE (isRed (paint (*c)));

    struct Case
    {
        const char* function;
        const char* key;
        juce::var expected;
    };

    // Style 9 is the numeric value of TwoValueHorizontal. The ends of 2 and 8 in a range of 0 to
    // 10 normalise to 0.2 and 0.8, and the knob's 2.5 to 0.25. An item colour that was not set
    // arrives as 0.
    const Case cases[] = {
        { "drawRotarySlider", "valueNormalized", 0.25 },
        { "drawRotarySlider", "value", 2.5 },
        { "drawRotarySlider", "valueAsText", "2.5 dB" },
        { "drawRotarySlider", "valueSuffixString", "2.5 dB" },
        { "drawRotarySlider", "suffix", " dB" },
        { "drawRotarySlider", "text", "Gain" },
        { "drawRotarySlider", "min", 0.0 },
        { "drawRotarySlider", "max", 10.0 },
        { "drawRotarySlider", "modulationActive", false },
        { "drawRotarySlider", "bgColour", (juce::int64) 4278190080LL },
        { "drawRotarySlider", "itemColour1", 0 },
        { "drawRotarySlider", "enabled", true },
        { "drawLinearSlider", "style", 9 },
        { "drawLinearSlider", "valueRangeStyleMin", 2.0 },
        { "drawLinearSlider", "valueRangeStyleMax", 8.0 },
        { "drawLinearSlider", "valueRangeStyleMinNormalized", 0.2 },
        { "drawLinearSlider", "valueRangeStyleMaxNormalized", 0.8 },
        { "drawToggleButton", "text", "Bypass" },
        { "drawToggleButton", "value", true },
        { "drawToggleButton", "down", false },
        { "drawComboBox", "text", "(no choices)" },
        { "drawComboBox", "enabled", false },
        { "drawComboBox", "active", false },
        { "drawComboBox", "hover", false },
    };

    for (const auto& c : cases)
    {
        const auto v = seen (c.function).getProperty (c.key, "<missing>");

        // Doubles get a tolerance. Other values compare as text, so an int and an int64 of the
        // same value match, and an absent key shows up as "<missing>".
        if (c.expected.isDouble())
            EXPECT_NEAR ((double) v, (double) c.expected, 1e-9) << c.function << " " << c.key;
        else
            EXPECT_EQ (v.toString(), c.expected.toString()) << c.function << " " << c.key;
    }

    // The scripted knob draws its own value text.
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (juce::JSON::toString (seen ("drawRotarySlider")["area"], true), "[0.0, 0.0, 40.0, 40.0]");

    // A skew of 0.5 raises the proportion to that power: 0.25 becomes 0.5. The script's normalised
    // value must follow the skew as the knob's position does.
    knob.setSkewFactor (0.5);
    paint (knob);
    EXPECT_NEAR ((double) seen ("drawRotarySlider")["valueNormalized"], 0.5, 1e-9);

    // An equal-ended range cannot be normalised: 0, not NaN.
    juce::Slider flat;
    // 1e-300 is lost when it is added to 3.0 in double precision, so both ends are 3.0 and the
    // length is 0. A plain (value - start) / length would be 0 / 0.
    flat.setRange (3.0, 3.0 + 1e-300);
    EXPECT_EQ (ScriptLaf::Laf::getNormalisedValue (flat, 3.0), 0.0);

    for (auto* c : std::initializer_list<juce::Component*>{ &knob, &range, &toggle, &empty })
        c->setLookAndFeel (nullptr);
}

TEST_F (ScriptedLaf, AKnobsModulationRangeReachesTheScriptMendedAsTheBuiltInKnobsReadIt)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawRotarySlider" }));
    ScriptLaf::Laf laf (mc.controller());

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 40, 40);
    knob.setLookAndFeel (&laf);
    knob.getProperties().set ("modulationActive", true);
    // The slider's own value is untouched at the bottom of its range; the script must get this
    // stored 0.375 instead, in each of the cases below.
    knob.getProperties().set ("valueNormalized", 0.375);

    struct Case
    {
        double storedMin, storedMax, seenMin, seenMax;
    };

    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The expected pairs follow when each end is mended alone and the maximum is then raised to
    // the minimum. NaN and the infinities become 0, and finite values are clamped to 0 ... 1. So {
    // 0.5, NaN } goes to { 0.5, 0 } and ends as { 0.5, 0.5 }, and { 0.6, 0.2 } ends as { 0.6, 0.6
    // }.
    const Case cases[] = {
        { 0.25, 0.75, 0.25, 0.75 }, { -0.5, 1.5, 0.0, 1.0 }, { nan, inf, 0.0, 0.0 },
        { 1e-40, -inf, 0.0, 0.0 },  { 0.5, nan, 0.5, 0.5 },  { 0.6, 0.2, 0.6, 0.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedMin) + " " + juce::String (c.storedMax));
        knob.getProperties().set ("modMinValue", c.storedMin);
        knob.getProperties().set ("modMaxValue", c.storedMax);
        EXPECT_TRUE (isRed (paint (knob)));
        const auto o = seen ("drawRotarySlider");
        EXPECT_NEAR ((double) o["modMinValue"], c.seenMin, 1e-6);
        EXPECT_NEAR ((double) o["modMaxValue"], c.seenMax, 1e-6);
        EXPECT_EQ ((double) o["valueNormalized"], 0.375);
    }

    knob.setLookAndFeel (nullptr);
}

TEST_F (ScriptedLaf, ALinearSliderInsideASliderPackReportsThePacksNameAndColours)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawLinearSlider" }));
    ScriptLaf::Laf laf (mc.controller());

    SliderPack pack;
    pack.setName ("Steps");
    // The four standard slider colours set on the pack become the script's keys: background is
    // "bgColour", thumb "itemColour1", text-box outline "itemColour2" and track "textColour".
    pack.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF101010));
    pack.setColour (juce::Slider::thumbColourId, juce::Colour (0xFF202020));
    pack.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF303030));
    pack.setColour (juce::Slider::trackColourId, juce::Colour (0xFF404040));
    pack.setBounds (0, 0, 100, 40);

    // A bar of the pack one level down, and a slider of its own name and colours outside.
    juce::Component holder;
    holder.setBounds (0, 0, 100, 40);
    // The bar's direct parent is the holder, so looking at the parent alone would miss the pack;
    // the search has to go further up the component tree.
    pack.addAndMakeVisible (holder);
    juce::Slider bar (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    bar.setName ("bar3");
    bar.setColour ((int) 0xFF123535, juce::Colour (0xFFABCDEF));
    bar.setBounds (0, 0, 10, 40);
    holder.addAndMakeVisible (bar);

    juce::Slider single (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    single.setName ("Alone");
    single.setColour ((int) 0xFF123535, juce::Colour (0xFFABCDEF));
    single.setBounds (0, 0, 100, 20);

    struct Case
    {
        juce::Slider* slider;
        const char* text;
        juce::int64 bg, item1, item2, textColour;
    };

    // The bar's own name and colour must not appear. Outside a pack the slider's own name and
    // colour count, and the colours it did not set are 0.
    const Case cases[] = {
        { &bar, "Steps", 0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040 },
        { &single, "Alone", 0xFFABCDEF, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        c.slider->setLookAndFeel (&laf);
        EXPECT_TRUE (isRed (paint (*c.slider)));
        const auto o = seen ("drawLinearSlider");
        EXPECT_EQ (o["text"].toString(), c.text);
        EXPECT_EQ ((juce::int64) o["bgColour"], c.bg);
        EXPECT_EQ ((juce::int64) o["itemColour1"], c.item1);
        EXPECT_EQ ((juce::int64) o["itemColour2"], c.item2);
        EXPECT_EQ ((juce::int64) o["textColour"], c.textColour);
        c.slider->setLookAndFeel (nullptr);
    }
}

TEST_F (ScriptedLaf, TheMidiDropZoneFunctionReceivesItsStateAndText)
{
    // The look is built before any script is compiled. This same look has to draw the default now
    // and the script's version after the compile below, so it cannot settle on either at
    // construction.
    ScriptLaf::Laf laf (mc.controller());
    MidiFileDragAndDropper dropper;
    dropper.setBounds (0, 0, 120, 40);
    dropper.setLookAndFeel (&laf);

    // Nothing registered: the default drawing, the panel's background.
    dropper.setColour (MidiFileDragAndDropper::backgroundColour, juce::Colour (0xff102030));
    EXPECT_EQ (paint (dropper).getPixelAt (60, 2), juce::Colour (0xff102030));

    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawMidiDropper" }));
    dropper.setHover (true);
    EXPECT_TRUE (isRed (paint (dropper)));

    const auto o = seen ("drawMidiDropper");
    EXPECT_EQ (o["text"].toString(), "Drop MIDI file here");
    EXPECT_TRUE ((bool) o["hover"]);
    EXPECT_FALSE ((bool) o["active"]);
    EXPECT_FALSE ((bool) o["externalDrag"]);
    EXPECT_EQ ((juce::int64) o["bgColour"], (juce::int64) 0xff102030);
    EXPECT_EQ ((juce::int64) o["itemColour"], (juce::int64) 0xffffffff);
    EXPECT_EQ (juce::JSON::toString (o["area"], true), "[0.0, 0.0, 120.0, 40.0]");

    dropper.setLookAndFeel (nullptr);
}

TEST_F (ScriptedLaf, ADialogButtonFunctionDrawsTheWholeButtonTextIncluded)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawDialogButton" }));

    ScriptLaf::Laf laf (mc.controller());
    juce::TextButton ok ("OK");
    ok.setBounds (0, 0, 60, 24);
    ok.setLookAndFeel (&laf);
    // The red fill covers the button's full 60 by 24 area, so each pixel must be red. Text that
    // the look added on top would leave at least one pixel in another colour.
    const auto img = paint (ok);
    ok.setLookAndFeel (nullptr);

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            ASSERT_EQ (img.getPixelAt (x, y), juce::Colour (0xFFFF0000)) << "no default text at " << x << ", " << y;

    EXPECT_EQ (seen ("drawDialogButton")["text"].toString(), "OK");
    EXPECT_EQ ((juce::int64) seen ("drawDialogButton")["textColour"], (juce::int64) 0xE6FFFFFF);
}

TEST_F (ScriptedLaf, ARegistryEntryThatIsNoFunctionDrawsByDefault)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "laf.registerFunction(\"drawRotarySlider\", 5);\n"
             "laf.registerFunction(\"drawToggleButton\", \"text\");\n");

    ScriptLaf::Laf laf (mc.controller());
    // The script object itself exists, so the fallback below comes from the entries not being
    // functions and not from a missing object.
    ASSERT_NE (laf.get(), nullptr);
    EXPECT_FALSE (laf.hasRegisteredFunction ("drawRotarySlider"));
    EXPECT_FALSE (laf.hasRegisteredFunction ("drawToggleButton"));

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 40, 40);
    // The knob is drawn first with the built-in look and then with the scripted one, at the same
    // size and value. The two images must match pixel by pixel, so the failed lookup may leave no
    // trace in the drawing.
    GlobalVezuLookAndFeel plain;
    knob.setLookAndFeel (&plain);
    const auto expected = paint (knob);
    knob.setLookAndFeel (&laf);
    const auto actual = paint (knob);
    knob.setLookAndFeel (nullptr);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (ScriptedLaf, AFailingFunctionShowsItsLastDrawingOnceThenEveryWidgetDrawsByDefault)
{
    // The function fills red and then calls something undefined once fail is set, so the same
    // registration first succeeds and later raises a script error.
    compile ("var fail = false;\n"
             "const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "laf.registerFunction(\"drawRotarySlider\", function(g, obj) {\n"
             "  g.fillAll(0xFFFF0000);\n"
             "  if (fail) noSuchFunction();\n"
             "});\n" +
             recorder ("laf", { "drawToggleButton" }));

    ScriptLaf::Laf laf (mc.controller());
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 40, 40);
    knob.setLookAndFeel (&laf);
    juce::ToggleButton toggle;
    toggle.setBounds (0, 0, 30, 30);
    toggle.setLookAndFeel (&laf);

    // A good call has to come first: its drawing is what the first failing paint shows.
    EXPECT_TRUE (isRed (paint (knob)));
    mc.drainConsole();
    // The drain before this one empties the console of earlier lines, so the count taken here is
    // that of an idle console, and the same count is expected after the failures.
    const auto linesBefore = mc.drainConsole().size();

    eval ("fail = true");
    EXPECT_TRUE (isRed (paint (knob))) << "the drawing of the last good call";
    const auto error = laf.get()->getLastError();
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_FALSE (error.startsWith ("drawRotarySlider")) << "the script's own error text: " << error;

    // The second paint after the error no longer shows the kept drawing. The toggle's function
    // never failed, yet it is off as well, because one error stops the functions of the whole
    // object.
    EXPECT_FALSE (isRed (paint (knob)));
    EXPECT_FALSE (isRed (paint (toggle))) << "no function of this object runs any more";
    EXPECT_EQ (mc.drainConsole().size(), linesBefore) << "the error stays in the object, not on the console";

    knob.setLookAndFeel (nullptr);
    toggle.setLookAndFeel (nullptr);
}

TEST_F (ScriptedLaf, ALayerOnTheParentWorksOnWhatLiesUnderTheWidget)
{
    // The layer starts as the parent's drawing under the knob; desaturated, the red turns grey.
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "laf.registerFunction(\"drawRotarySlider\", function(g, obj) {\n"
             "  g.beginLayer(true);\n"
             "  g.desaturate();\n"
             "  g.endLayer();\n"
             "});\n");

    struct RedParent : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFFFF0000)); }
    } parent;

    parent.setBounds (0, 0, 60, 60);
    ScriptLaf::Laf laf (mc.controller());
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (10, 10, 40, 40);
    knob.setLookAndFeel (&laf);
    parent.addAndMakeVisible (knob);

    // The parent is painted and not the knob: the layer needs the pixels under the knob to work
    // on, and these come from the parent's red fill.
    const auto img = paint (parent);
    // (30, 30) is the centre of the knob at (10, 10, 40, 40). Equal red, green and blue mean grey,
    // whatever its brightness, so the test does not depend on the desaturation formula.
    const auto under = img.getPixelAt (30, 30);
    EXPECT_EQ (under.getRed(), under.getGreen()) << under.toDisplayString (true);
    EXPECT_EQ (under.getGreen(), under.getBlue()) << under.toDisplayString (true);
    EXPECT_EQ (img.getPixelAt (2, 2), juce::Colour (0xFFFF0000)) << "outside the knob";

    knob.setLookAndFeel (nullptr);
}

TEST_F (ScriptedLaf, EachWidgetAndFunctionKeepsItsOwnGraphics)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawRotarySlider", "drawLinearSlider" }));

    ScriptLaf::Laf laf (mc.controller());
    juce::Slider a (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
        b (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

    for (auto* s : { &a, &b })
    {
        s->setBounds (0, 0, 30, 30);
        s->setLookAndFeel (&laf);
        // Painting twice shows that the second paint reuses the graphics of the first: two widgets
        // and four paints leave two cached entries.
        paint (*s);
        paint (*s);
    }

    EXPECT_EQ (laf.get()->getNumCachedGraphics(), 2);
    // The new style makes the slider call drawLinearSlider, a second function for the same widget.
    // That gets an entry of its own and the rotary one stays, so 2 becomes 3.
    a.setSliderStyle (juce::Slider::LinearHorizontal);
    paint (a);
    EXPECT_EQ (laf.get()->getNumCachedGraphics(), 3);

    a.setLookAndFeel (nullptr);
    b.setLookAndFeel (nullptr);
}

TEST_F (ScriptedLaf, NumberTagsPopupSizesAndDisplaysGoThroughTheirFunctions)
{
    // An array of two sets width and height, and a single number sets the height alone. A string
    // or an array that is too short is ignored, and the default size is used.
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "var sizes = { a: [200, 30], n: 30, s: \"x\", short: [5] };\n"
             "laf.registerFunction(\"getIdealPopupMenuItemSize\", function(obj) { seen.size = obj; "
             "return sizes[obj.text]; });\n" +
             recorder ("laf", { "drawNumberTag", "drawFilterPath", "drawPopupMenuItem" }));

    ScriptLaf::Laf laf (mc.controller());

    struct SizeCase
    {
        const char* text;
        int width, height;
    };

    auto defaultSize = [&laf] (const char* text)
    {
        // The start width of 77 is easy to recognise: it survives when the script sets the height
        // alone. The qualified call below skips the script's override and measures the default.
        int w = 77, h = 0;
        laf.PopupLookAndFeel::getIdealPopupMenuItemSize (text, false, 20, w, h);
        return juce::Point<int> (w, h);
    };

    const SizeCase sizes[] = {
        { "a", 200, 30 },
        { "n", 77, 30 },
        { "s", defaultSize ("s").x, defaultSize ("s").y },
        { "short", defaultSize ("short").x, defaultSize ("short").y },
    };

    for (const auto& c : sizes)
    {
        int w = 77, h = 0;
        laf.getIdealPopupMenuItemSize (c.text, false, 20, w, h);
        EXPECT_EQ (w, c.width) << c.text;
        EXPECT_EQ (h, c.height) << c.text;
    }

    EXPECT_EQ ((int) seen ("size")["standardMenuHeight"], 20);

    juce::Image img (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (img);
    juce::Component tag;
    laf.drawNumberTag (g, tag, juce::Colours::white, { 0, 0, 30, 30 }, 3, 14, 0);
    // The 0 passed last arrives as -1: the script gets one less than the argument.
    EXPECT_EQ ((int) seen ("drawNumberTag")["macroIndex"], -1);

    // Overwriting the record with 0 makes a further call visible, because the function would
    // replace the 0 with an object.
    eval ("seen.drawNumberTag = 0");
    laf.drawNumberTag (g, tag, juce::Colours::white, { 0, 0, 30, 30 }, 3, 14, -1);
    EXPECT_EQ ((int) seen ("drawNumberTag"), 0) << "-1 draws the default without a call";

    // A section header has no function of its own in this script; it goes through
    // drawPopupMenuItem with "isSectionHeader" set, so that function has to check the flags before
    // it draws.
    laf.drawPopupMenuSectionHeader (g, { 0, 0, 100, 20 }, "Header");
    const auto header = seen ("drawPopupMenuItem");
    EXPECT_TRUE ((bool) header["isSectionHeader"]);
    EXPECT_FALSE ((bool) header["isSeparator"]);
    EXPECT_EQ (header["text"].toString(), "Header");

    laf.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, false, false, false, false, {}, {}, nullptr, nullptr);
    EXPECT_TRUE ((bool) seen ("drawPopupMenuItem")["isSeparator"]);
    // No icon was passed, so the path is void, and a script can test for that.
    EXPECT_TRUE (seen ("drawPopupMenuItem")["path"].isVoid());

    FilterGraph graph;
    graph.setSize (200, 100);
    graph.setColour (0x403, juce::Colour (0xFF00FF00));
    // The colour set under the id 0x403 arrives as "itemColour3". For an empty path the path area
    // is four zeros, but "path" is still an object, so a script finds the key in that case too.
    laf.drawFilterPath (g, graph, juce::Path());
    const auto filter = seen ("drawFilterPath");
    EXPECT_EQ (juce::JSON::toString (filter["pathArea"], true), "[0.0, 0.0, 0.0, 0.0]");
    EXPECT_EQ (juce::JSON::toString (filter["area"], true), "[0.0, 0.0, 200.0, 100.0]");
    EXPECT_EQ ((juce::int64) filter["itemColour3"], (juce::int64) 0xFF00FF00);
    EXPECT_TRUE (filter["path"].isObject());
}

TEST_F (ScriptedLaf, LocalAndCombinedLookAndFeelsFallBackOnceTheirObjectIsGone)
{
    // The inline style sheet is what sets the two objects apart: the one that has it needs the
    // combined look, the plain one the local look.
    compile ("var single = Content.createLocalLookAndFeel();\n"
             "var combined = Content.createLocalLookAndFeel();\n"
             "combined.setInlineStyleSheet(\".scriptslider { background: red; }\");\n" +
             recorder ("single", { "drawRotarySlider" }) + recorder ("combined", { "drawRotarySlider" }));

    auto localLaf = createLocalScriptLookAndFeel (mc.controller(), eval ("single"));
    auto combinedLaf = createLocalScriptLookAndFeel (mc.controller(), eval ("combined"));
    EXPECT_NE (dynamic_cast<ScriptLaf::LocalLaf*> (localLaf.get()), nullptr);
    // If one class derived from the other, the cast before this one alone could not tell them
    // apart; this one makes sure the plain object did not get the combined look.
    EXPECT_EQ (dynamic_cast<ScriptLaf::CombinedLaf*> (localLaf.get()), nullptr);
    EXPECT_NE (dynamic_cast<ScriptLaf::CombinedLaf*> (combinedLaf.get()), nullptr);
    // A value that is no look object gives null, so a caller has to check the result before using
    // it.
    EXPECT_EQ (createLocalScriptLookAndFeel (mc.controller(), 3), nullptr);

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 40, 40);

    for (auto* laf : { localLaf.get(), combinedLaf.get() })
    {
        knob.setLookAndFeel (laf);
        EXPECT_TRUE (isRed (paint (knob)));
    }

    // An empty script drops both script objects while the two C++ looks live on in their pointers
    // here. A look must therefore neither keep its object alive nor hold a plain pointer to it:
    // get() has to turn null, and the knob has to paint with the default.
    compile ("");

    for (auto* laf : { localLaf.get(), combinedLaf.get() })
    {
        knob.setLookAndFeel (laf);
        EXPECT_EQ (dynamic_cast<ScriptLaf::LafBase*> (laf)->get(), nullptr);
        EXPECT_FALSE (isRed (paint (knob)));
    }

    knob.setLookAndFeel (nullptr);
}

TEST_F (ScriptedLaf, SliderPopupsTakeTheirLayoutAndDrawingFromTheScript)
{
    // The script changes the object it was given and returns it. sliderBounds[0] is 40, so the
    // first drag area becomes [40, 0, 20, 20]; the second has a width of 0 and is left out.
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "laf.registerFunction(\"getModulatorDragData\", function(obj) { seen.layout = obj;\n"
             "  obj.dragAreas = [[obj.sliderBounds[0], 0, 20, 20], [0, 0, 0, 5]];\n"
             "  obj.labelArea = [30, 0, 50, 20]; obj.dragDirection = \"Vertical\"; obj.mouseSensitivity = 500;\n"
             "  return obj; });\n" +
             recorder ("laf", { "drawModulationDragBackground", "drawModulationDragger" }));

    ScriptLaf::Laf laf (mc.controller());
    juce::Component parent;
    parent.setBounds (0, 0, 300, 200);
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    // The slider's bounds within its parent, and not its local ones, reach the script, together
    // with the parent's own bounds.
    slider.setBounds (40, 10, 100, 30);
    slider.setComponentID ("Knob");
    slider.setColour ((int) 0xff123533, juce::Colour (0xff00ff00));

    const auto layout = laf.getModulatorDragData (slider, { "LFO", "Env" });
    EXPECT_EQ (juce::JSON::toString (seen ("layout")["connections"], true), "[\"LFO\", \"Env\"]");
    EXPECT_EQ (juce::JSON::toString (seen ("layout")["sliderBounds"], true), "[40, 10, 100, 30]");
    EXPECT_EQ (juce::JSON::toString (seen ("layout")["parentBounds"], true), "[0, 0, 300, 200]");
    ASSERT_EQ (layout.dragAreas.size(), 1) << "an area without size is dropped";
    EXPECT_EQ (layout.dragAreas[0], juce::Rectangle<int> (40, 0, 20, 20));
    EXPECT_EQ (layout.labelArea, juce::Rectangle<int> (30, 0, 50, 20));
    // "Vertical" is turned into the number 3. The sensitivity of 500 is cut to 100, so a limit
    // applies to what the script returns.
    EXPECT_EQ (layout.dragDirection, 3);
    EXPECT_EQ (layout.mouseSensitivity, 100.0f);

    juce::Image img (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (img);
    DiVivada::HoverPopupLookandFeel::ModulationDragInfo d;
    d.area = { 0, 0, 30, 30 };
    d.setMode (2); // the range comes with the mode: -1 ... 1
    d.value = -0.25f;
    d.hover = true;
    d.sourceName = "Env";
    d.valueText = "-25%";
    laf.drawModulationDragBackground (g, slider, d, { 0, 0, 40, 20 });
    laf.drawModulationDragger (g, slider, d);

    const auto background = seen ("drawModulationDragBackground");
    EXPECT_EQ (background["hoverSourceName"].toString(), "Env");
    EXPECT_EQ (background["hoverText"].toString(), "-25%");
    // The script finds the hovered value under this exact key, so changing its spelling would cut
    // off scripts that read it.
    EXPECT_EQ ((double) background["hoverValugetIntere"], -0.25);
    EXPECT_FALSE (background.hasProperty ("hoverValue")) << "one key for the hovered value";
    EXPECT_EQ ((double) background["min"], -1.0);
    EXPECT_EQ ((double) seen ("drawModulationDragger")["value"], -0.25);
    EXPECT_EQ ((int) seen ("drawModulationDragger")["mode"], 2);
    EXPECT_TRUE (isRed (img));

    // The keys come in their documented order (the paint call adds "parentName" last); the first
    // item colour is "itemColour".
    auto keys = [] (const juce::var& o)
    {
        juce::StringArray names;

        for (const auto& p : o.getDynamicObject()->getProperties())
            names.add (p.name.toString());

        return names.joinIntoString (",");
    };

    // Both functions share these four colour keys in the middle. The background adds details of
    // the hovered source, the dragger its own value, source and mode.
    const juce::String colours = "bgColour,itemColour,itemColour2,textColour";
    EXPECT_EQ (keys (background), "id,area,labelArea," + colours +
                                      ",min,max,clicked,hover,targetName,hoverSourceName,hoverSourceIndex,"
                                      "hoverMode,hoverValugetIntere,hoverText,parentName");
    EXPECT_EQ (keys (seen ("drawModulationDragger")),
               "id,area," + colours + ",min,max,value,clicked,hover,targetName,sourceName,sourceIndex,mode,parentName");
    EXPECT_EQ ((juce::int64) seen ("drawModulationDragger")["itemColour"], (juce::int64) 0xff00ff00);
}

} // namespace
TEST_F (ScriptedLaf, AlertMessagesTakeTheScriptsStyleAndIcon)
{
    ScriptLaf::Laf laf (mc.controller());
    // The qualified call reaches the built-in icon past the script's override, as a reference for
    // what the look must give without a function.
    const auto builtIn = laf.MessageWithIcon::LookAndFeelMethods::createIcon (1);
    ASSERT_TRUE (builtIn.isValid());

    // Without functions: the starting style and the built-in icon.
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();");
    EXPECT_EQ (laf.getAlertWindowMarkdownStyleData().textColour, juce::Colour (0xccffffff));
    EXPECT_EQ (laf.getAlertWindowMarkdownStyleData().fontSize, 14.0f);
    EXPECT_EQ (laf.getAlertWindowMarkdownStyleData().font, MarkdownStyleData().font) << "not the alert window's font";
    EXPECT_EQ (laf.getAlertWindowMarkdownStyleData().boldFont, MarkdownStyleData().boldFont);
    EXPECT_EQ (laf.createIcon (1).getPixelAt (37, 41), builtIn.getPixelAt (37, 41));

    // The variable answer chooses what the style function returns. For the type "Error" the icon
    // function sets the type to -1: changing its argument is how a function that returns nothing
    // can still answer.
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "var answer = 0;\n"
             "laf.registerFunction(\"getAlertWindowMarkdownStyleData\", function(obj) {"
             "  seen.style = obj; return answer == 0 ? obj : {}; });\n"
             "laf.registerFunction(\"drawAlertWindowIcon\", function(g, obj) {"
             "  seen.icon = obj; g.fillAll(0xFFFF0000); if (obj.type == \"Error\") obj.type = -1; });");

    // Its own argument back keeps the starting style; an empty object zeroes colours and size.
    auto style = laf.getAlertWindowMarkdownStyleData();
    EXPECT_EQ (style.fontSize, 14.0f);
    EXPECT_EQ (style.textColour, juce::Colour (0xccffffff));
    EXPECT_EQ ((juce::int64) seen ("style")["textColour"], (juce::int64) 0xccffffff);

    // The style is read from the returned object and not merged with the starting one: {} has no
    // keys, so size and colours come out as 0.
    eval ("answer = 1");
    style = laf.getAlertWindowMarkdownStyleData();
    EXPECT_EQ (style.fontSize, 0.0f);
    EXPECT_EQ (style.textColour.getARGB(), 0u);
    EXPECT_EQ (style.headlineColour.getARGB(), 0u);

    // The script gets a name rather than a number: type 1 arrives as "Warning", and type 3, which
    // comes back invalid below, as "Error".
    const auto icon = laf.createIcon (1);
    EXPECT_EQ (seen ("icon")["type"].toString(), "Warning");
    EXPECT_EQ (icon.getWidth(), builtIn.getWidth());
    EXPECT_EQ (icon.getPixelAt (icon.getWidth() / 2, icon.getHeight() / 2).getARGB(), 0xffff0000u);
    EXPECT_FALSE (laf.createIcon (3).isValid()) << "type -1 asks for no icon";
}

TEST_F (ScriptedLaf, AnAlertMessageShowsTheIconTheScriptPaintsAtEachPaint)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "var iconColour = 0xFFFF0000; var iconCalls = 0;\n"
             "laf.registerFunction(\"drawAlertWindowIcon\", function(g, obj) {"
             "  iconCalls++; g.fillAll(iconColour); });");
    ScriptLaf::Laf laf (mc.controller());
    MessageWithIcon message (MessageWithIcon::Warning, &laf, "Careful");
    juce::AlertWindow window ("Title", {}, juce::MessageBoxIconType::NoIcon);
    window.setLookAndFeel (&laf);
    // As a child of the window the message inherits the look set there, so a paint that asks for
    // its look gets the scripted one.
    window.addCustomComponent (&message);
    EXPECT_EQ ((int) eval ("iconCalls"), 1) << "asked once to size the message";

    // Later paints show what the function draws now, not the icon it drew for the size.
    for (auto colour : { 0xFF00FF00u, 0xFF0000FFu })
    {
        // The colour changes through a variable while the registration stays. An icon kept from
        // the constructor would still be red and fail both rounds.
        eval ("iconColour = " + juce::String (colour));
        const auto img = paint (message);
        EXPECT_EQ (img.getPixelAt (37, 41), juce::Colour (colour));
    }

    // One call for the size and one for each of the two paints make 3.
    EXPECT_EQ ((int) eval ("iconCalls"), 3);
    // The window does not own the message, which is a local variable, so it is taken out again
    // before the window is destroyed.
    window.removeChildComponent (&message);
}

TEST_F (ScriptedLaf, APlayersDropAreaDrawsThroughTheScriptWhateverLookItHas)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawMidiDropper" }));
    auto player = std::make_unique<MidiPlayer> (mc.host(), "Player");
    juce::LookAndFeel_V4 plain;
    ScriptLaf::Laf scripted (mc.controller());

    // The casts give the three pointers one common type for the list. A plain LookAndFeel_V4 knows
    // nothing of drawMidiDropper, and null leaves the dropper without a look of its own, so the
    // player passed to the constructor is what ties the dropper to the script.
    for (auto* own : { (juce::LookAndFeel*) &plain, (juce::LookAndFeel*) &scripted, (juce::LookAndFeel*) nullptr })
    {
        // Clearing seen makes each round prove its own call; a record left by the round before
        // would otherwise pass.
        eval ("seen = {}");
        MidiFileDragAndDropper dropper (player.get());
        dropper.setBounds (0, 0, 120, 40);
        dropper.setLookAndFeel (own);
        EXPECT_TRUE (isRed (paint (dropper)));
        EXPECT_EQ (seen ("drawMidiDropper")["text"].toString(), "Drop MIDI file here");
        dropper.setLookAndFeel (nullptr);
    }
}

TEST_F (ScriptedLaf, ATableEditorDrawsOnlyItsScriptedPartsAndTheDefaultsOfTheRest)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawTablePath" }));
    ScriptLaf::Laf laf (mc.controller());
    TableEditor te;
    // An empty name next to a component id shows which of the two the script gets.
    te.setName ("");
    te.setComponentID ("Tbl");
    te.setBounds (0, 0, 100, 50);

    juce::Path curve;
    curve.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
    const auto scripted = drawInto (100, 50,
                                    [&] (juce::Graphics& g) {
                                        laf.drawTablePath (g, te, curve, { 0.0f, 0.0f, 100.0f, 50.0f }, 2.0f);
                                    });
    EXPECT_TRUE (isRed (scripted));

    const auto o = seen ("drawTablePath");
    EXPECT_EQ (o["id"].toString(), "Tbl") << "the widget's id, not its name";
    EXPECT_TRUE (o["path"].isObject());
    EXPECT_EQ (juce::JSON::toString (o["area"], true), "[0.0, 0.0, 100.0, 50.0]");
    EXPECT_EQ ((double) o["lineThickness"], 2.0);
    EXPECT_TRUE ((bool) o["enabled"]);
    EXPECT_EQ ((juce::int64) o["bgColour"], 0);

    // Points, ruler and background without a function draw exactly what the editor's own look draws.
    TableEditor::VezuTableLookAndFeel plain;
    // Each drawing goes once through the scripted look and once through the table's own look, on
    // two fresh images. The shared LookAndFeelMethods type lets one lambda serve both.
    const auto both = [&] (auto&& drawing)
    {
        return std::make_pair (drawInto (100, 50, [&] (juce::Graphics& g) { drawing (laf, g); }),
                               drawInto (100, 50, [&] (juce::Graphics& g) { drawing (plain, g); }));
    };

    const auto [point, plainPoint] = both (
        [&] (TableEditor::LookAndFeelMethods& m, juce::Graphics& g) {
            m.drawTablePoint (g, te, { 0.0f, 0.0f, 10.0f, 10.0f }, true, false, false);
        });
    const auto [ruler, plainRuler] = both (
        [&] (TableEditor::LookAndFeelMethods& m, juce::Graphics& g) {
            m.drawTableRuler (g, te, { 0.0f, 0.0f, 100.0f, 50.0f }, 1.0f, 0.5);
        });
    const auto [back, plainBack] = both (
        [&] (TableEditor::LookAndFeelMethods& m, juce::Graphics& g) {
            m.drawTableBackground (g, te, { 0.0f, 0.0f, 100.0f, 50.0f }, 0.5);
        });

    for (const auto& [a, b] :
         { std::make_pair (point, plainPoint), std::make_pair (ruler, plainRuler), std::make_pair (back, plainBack) })
        for (int y = 0; y < 50; y += 5)
            for (int x = 0; x < 100; x += 5)
                ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (ScriptedLaf, OnlyTheTableBackgroundTakesTheEditorsNameAsItsId)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawTableBackground", "drawTablePoint", "drawTableRuler" }));
    ScriptLaf::Laf laf (mc.controller());
    TableEditor te;
    te.setName ("");
    te.setComponentID ("Tbl");
    te.setBounds (0, 0, 100, 50);

    drawInto (100, 50,
              [&] (juce::Graphics& g)
              {
                  // The three functions run in one drawing on the same editor, so the differing
                  // ids come from the functions themselves. The background gets the empty name and
                  // does not fall back to the component id.
                  laf.drawTableBackground (g, te, { 0.0f, 0.0f, 100.0f, 50.0f }, 0.5);
                  laf.drawTablePoint (g, te, { 0.0f, 0.0f, 10.0f, 10.0f }, true, false, false);
                  laf.drawTableRuler (g, te, { 0.0f, 0.0f, 100.0f, 50.0f }, 1.0f, 0.5);
              });

    EXPECT_EQ (seen ("drawTableBackground")["id"].toString(), "") << "the editor's name, even an empty one";
    EXPECT_EQ (seen ("drawTablePoint")["id"].toString(), "Tbl");
    EXPECT_EQ (seen ("drawTableRuler")["id"].toString(), "Tbl");
}

TEST_F (ScriptedLaf, SliderPackAndTableRowFunctionsReceiveTheirStateAndTheDefaultsAreTheirOwn)
{
    // Before any script: the row look of the script table itself, a stripe on even rows and a
    // darker one on selected rows.
    ScriptLaf::Laf unscripted (mc.controller());
    ScriptTableListModel::LookAndFeelData d;
    d.bgColour = juce::Colour (0xFF202020);

    // The expected pixel is made the same way as the real one, by blending the translucent stripe
    // over the row colour, so both go through the same rounding and can be compared exactly.
    const auto expected = [&] (std::initializer_list<juce::uint32> stripes)
    {
        return drawInto (50, 20,
                         [&] (juce::Graphics& g)
                         {
                             g.fillAll (d.bgColour);

                             for (auto c : stripes)
                             {
                                 g.setColour (juce::Colour (c));
                                 g.fillRect (0, 0, 50, 20);
                             }
                         })
            .getPixelAt (25, 10);
    };

    EXPECT_EQ (drawInto (50, 20,
                         [&] (juce::Graphics& g) { unscripted.drawTableRowBackground (g, d, 0, 50, 20, false, false); })
                   .getPixelAt (25, 10),
               expected ({ 0x0D808080 }));
    // Row 1 is odd, selected and hovered: it gets one overlay at twice the stripe's alpha, 0x1A
    // against 0x0D, and nothing extra for the hover.
    EXPECT_EQ (
        drawInto (50, 20, [&] (juce::Graphics& g) { unscripted.drawTableRowBackground (g, d, 1, 50, 20, true, true); })
            .getPixelAt (25, 10),
        expected ({ 0x1A808080 }));

    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawSliderPackBackground", "drawTableRowBackground" }));
    ScriptLaf::Laf laf (mc.controller());
    SliderPack pack;
    pack.setName ("SP");
    pack.setBounds (0, 0, 160, 60);

    EXPECT_TRUE (isRed (drawInto (160, 60, [&] (juce::Graphics& g) { laf.drawSliderPackBackground (g, pack); })));
    const auto o = seen ("drawSliderPackBackground");
    // Cutting the list before "parentName" leaves the keys this function sets. The row function
    // further down needs no cut, since no widget is named for it.
    EXPECT_EQ (keysOf (o).upToFirstOccurrenceOf (" parentName", false, false),
               "id bgColour itemColour itemColour2 textColour numSliders displayIndex area");
    EXPECT_EQ (o["id"].toString(), "SP");
    EXPECT_EQ ((int) o["numSliders"], pack.getNumSliders());
    EXPECT_EQ ((int) o["displayIndex"], -1);

    // Unregistered: an intensity above 1 flashes opaque white.
    const auto flash = drawInto (160, 60,
                                 [&] (juce::Graphics& g) {
                                     // The 1.5 is limited to 1, so the colour is plain white. The
                                     // slider's area spans y = 20 to 60, so (5, 30) is inside it
                                     // and (5, 10) above it.
                                     laf.drawSliderPackFlashOverlay (g, pack, 0, { 0, 20, 10, 40 }, 1.5f);
                                 });
    EXPECT_EQ (flash.getPixelAt (5, 30), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (flash.getPixelAt (5, 10).getAlpha(), 0);

    // The rows: the function gets the look data and names no widget.
    EXPECT_TRUE (isRed (
        drawInto (50, 20, [&] (juce::Graphics& g) { laf.drawTableRowBackground (g, d, 3, 50, 20, true, false); })));
    const auto row = seen ("drawTableRowBackground");
    EXPECT_EQ (keysOf (row), "bgColour itemColour itemColour2 textColour rowIndex selected hover area");
    EXPECT_EQ ((int) row["rowIndex"], 3);
    EXPECT_EQ ((juce::int64) row["bgColour"], (juce::int64) 0xFF202020);
}

TEST_F (ScriptedLaf, WhatTheLookDrawsItselfLandsOnTheDevicePixelsOfThePixelAlignedDrawer)
{
    // At a zoom of 1.5 the area (1, 3, 21, 27) has its edges at device x 1.5 and 33, y 4.5 and 45.
    // The drawer rounds a half to the even pixel: the look's own fills and outlines start at
    // device column 2 and row 4 and end before column 33 and row 45, in whole pixels, where the
    // outline of the same area drawn through a drawer lies. A 33-unit display ends at 49.5:
    // before column 50.
    ScriptLaf::Laf laf (mc.controller());
    SliderPack pack;
    pack.setBounds (0, 0, 33, 33);
    AhdsrGraph graph;
    graph.setBounds (0, 0, 33, 33);
    graph.setColour (12, juce::Colour (0xFF2040C0));
    VezuAudioThumbnail th;
    th.setBounds (0, 0, 33, 33);

    const juce::Colour none, white (0xFFFFFFFF), blue (0xFF2040C0);
    // The alpha 0x1A is 0.1 of 255, rounded. The outline at 0.3 goes over that tint: 1 - 0.9 * 0.7
    // = 0.37, and 0.37 * 255 is about 94, or 0x5E.
    const juce::Colour tint (0x1AFFFFFF), outline (0x5EFFFFFF); // the range tinted at 0.1, outlined at 0.3 over it

    using Pixels = std::vector<std::pair<juce::Point<int>, juce::Colour>>;
    // Pixels are picked on both sides of an edge, such as columns 32 and 33, so that a shift by
    // one device pixel fails. 1 * 1.5 = 1.5 rounds to 2, and (1 + 21) * 1.5 = 33, so 32 is the
    // last column filled. For the 33-unit display 49.5 rounds to 50, and 49 is the last.
    const struct
    {
        const char* what;
        std::function<void (juce::Graphics&)> draw;
        Pixels expected;
    } cases[] = {
        { "flash overlay",
          [&] (juce::Graphics& g) {
              laf.drawSliderPackFlashOverlay (g, pack, 0, { 1, 3, 21, 27 }, 1.0f);
          },
          { { { 1, 20 }, none },
            { { 2, 20 }, white },
            { { 32, 20 }, white },
            { { 33, 20 }, none },
            { { 10, 3 }, none },
            { { 10, 4 }, white },
            { { 10, 44 }, white },
            { { 10, 45 }, none } } },
        { "envelope background",
          [&] (juce::Graphics& g) { laf.drawAhdsrBackground (g, graph); },
          { { { 0, 0 }, blue }, { { 49, 49 }, blue }, { { 50, 20 }, none }, { { 20, 50 }, none } } },
        { "range outline",
          [&] (juce::Graphics& g) {
              laf.drawThumbnailRange (g, th, { 1.0f, 3.0f, 21.0f, 27.0f }, 0, juce::Colours::white, true);
          },
          { { { 1, 20 }, tint },
            { { 2, 20 }, outline },
            { { 3, 20 }, tint },
            { { 32, 20 }, outline },
            { { 33, 20 }, tint },
            { { 10, 4 }, outline },
            { { 10, 44 }, outline },
            { { 10, 45 }, tint } } },
    };

    for (const auto& k : cases)
    {
        const auto img = drawInto (60, 60,
                                   [&] (juce::Graphics& g)
                                   {
                                       // The transform goes on before the drawing, so that the
                                       // look can read the real scale of 1.5 from the graphics
                                       // when it snaps.
                                       g.addTransform (juce::AffineTransform::scale (1.5f));
                                       k.draw (g);
                                   });

        for (const auto& [p, colour] : k.expected)
            EXPECT_EQ (img.getPixelAt (p.x, p.y).getARGB(), colour.getARGB()) << k.what << " at " << p.toString();

        // Whole pixels: nothing between the ground and the ink.
        std::set<juce::uint32> colours;

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                colours.insert (img.getPixelAt (x, y).getARGB());

        // An edge off the grid would be blended and add a third colour. For the range outline the
        // two are the tint and the outline: the tint covers the entire image, so no clear pixel is
        // left.
        EXPECT_EQ (colours.size(), 2u) << k.what;
    }
}

TEST_F (ScriptedLaf, AScrollbarFunctionGetsTheThumbAsItsHandle)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawScrollbar" }));
    ScriptLaf::Laf laf (mc.controller());

    struct Case
    {
        bool vertical;
        int w, h;
        const char* area;
        const char* handle;
    };

    // The thumb's start of 50 and size of 40 run along the bar: for the vertical one they become y
    // and height, for the horizontal one x and width. The other side is as thick as the bar.
    const Case cases[] = {
        { true, 10, 200, "[0.0, 0.0, 10.0, 200.0]", "[0.0, 50.0, 10.0, 40.0]" },
        { false, 200, 10, "[0.0, 0.0, 200.0, 10.0]", "[50.0, 0.0, 40.0, 10.0]" },
    };

    for (const auto& c : cases)
    {
        juce::ScrollBar bar (c.vertical);
        bar.setBounds (0, 0, c.w, c.h);
        EXPECT_TRUE (isRed (drawInto (c.w, c.h,
                                      [&] (juce::Graphics& g) {
                                          laf.drawScrollbar (g, bar, 0, 0, c.w, c.h, c.vertical, 50, 40, false, false);
                                      })));

        const auto o = seen ("drawScrollbar");
        EXPECT_EQ (juce::JSON::toString (o["area"], true), c.area);
        EXPECT_EQ (juce::JSON::toString (o["handle"], true), c.handle);
        EXPECT_EQ ((bool) o["vertical"], c.vertical);

        for (auto* key : { "bgColour", "itemColour", "itemColour2" })
            EXPECT_EQ ((juce::int64) o[key], 0) << key;
    }
}

TEST_F (ScriptedLaf, ThumbnailRenderOptionsAreReadBackKeyByKeyAndNonFiniteFactorsBecomeZero)
{
    using Options = VezuAudioThumbnail::RenderOptions;

    struct Case
    {
        const char* returned;
        std::function<void (Options&)> change;
    };

    // A key that is absent from the answer keeps its current value, and an answer that is no
    // object changes nothing. 1.0e300 is too large for a float and would be infinite, so it
    // becomes 0. A mode of 2.7 is cut to 2.
    const std::vector<Case> cases = {
        { "{ \"displayGain\": 2.0 }", [] (Options& o) { o.displayGain = 2.0f; } },
        { "{ \"manualDownSampleFactor\": 1.0e300 }", [] (Options& o) { o.manualDownSampleFactor = 0.0f; } },
        { "{ \"forceSymmetry\": true, \"displayMode\": 2.7 }",
          [] (Options& o)
          {
              o.forceSymmetry = 1;
              o.displayMode = 2;
          } },
        { "5", [] (Options&) {} },
        { "undefined", [] (Options&) {} },
    };

    VezuAudioThumbnail th;
    Options current;
    current.displayGain = 0.5f;
    current.multithreadThreshold = 1000;

    for (const auto& c : cases)
    {
        compile (
            juce::String ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
                          "laf.registerFunction(\"getThumbnailRenderOptions\", function(obj) { seen.options = obj; "
                          "return ") +
            c.returned + "; });");
        ScriptLaf::Laf laf (mc.controller());

        // The expected options are the current ones with the row's change on top, so the
        // comparison covers the untouched fields too.
        auto expected = current;
        c.change (expected);
        const auto got = laf.getThumbnailRenderOptions (th, current);
        EXPECT_TRUE (got == expected) << c.returned << ": gain " << got.displayGain << ", factor "
                                      << got.manualDownSampleFactor << ", mode " << got.displayMode;
        // The function is given the complete set of options in this order, even if it answers with
        // just one of them.
        EXPECT_EQ (keysOf (seen ("options")),
                   "displayMode manualDownSampleFactor drawHorizontalLines scaleVertically "
                   "displayGain useRectList forceSymmetry multithreadThreshold dynamicOptions");
    }
}

TEST_F (ScriptedLaf, KeyboardAndEnvelopeFunctionsReceiveTheirState)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawWhiteNote", "drawAhdsrPath" }));
    ScriptLaf::Laf laf (mc.controller());

    CustomKeyboardState state;
    state.setColourForSingleKey (60, juce::Colour (0xFF00FF00));
    juce::Component keyboard;
    keyboard.setBounds (0, 0, 200, 60);
    EXPECT_TRUE (isRed (drawInto (
        20, 60,
        [&] (juce::Graphics& g) { laf.drawWhiteNote (&state, &keyboard, 60, g, 0, 0, 20, 60, true, false, {}, {}); })));

    const auto key = seen ("drawWhiteNote");
    EXPECT_EQ (keysOf (key).upToFirstOccurrenceOf (" parentName", false, false),
               "area noteNumber hover down keyColour");
    EXPECT_EQ ((int) key["noteNumber"], 60);
    EXPECT_TRUE ((bool) key["down"]);
    // The colour comes from the keyboard state, where it was set for note 60 alone.
    EXPECT_EQ ((juce::int64) key["keyColour"], (juce::int64) 0xFF00FF00);

    // Before the envelope posts a state the display knows no stage.
    AhdsrGraph graph;
    // The graph sits at (40, 30) with a size of 100 by 50, but the script's area is that of the
    // curve, [0, 0, 50, 20]. Neither the position nor the size of the graph may show in it.
    graph.setBounds (40, 30, 100, 50);
    juce::Path curve;
    curve.addRectangle (0.0f, 0.0f, 50.0f, 20.0f);
    EXPECT_TRUE (isRed (drawInto (100, 50, [&] (juce::Graphics& g) { laf.drawAhdsrPath (g, graph, curve, false); })));
    const auto path = seen ("drawAhdsrPath");
    EXPECT_EQ ((int) path["currentState"], -1);
    EXPECT_FALSE ((bool) path["isActive"]);
    EXPECT_EQ (juce::JSON::toString (path["area"], true), "[0.0, 0.0, 50.0, 20.0]");

    // Unregistered: the background is the display's colour 12.
    graph.setColour (12, juce::Colour (0xFF123456));
    EXPECT_EQ (drawInto (100, 50, [&] (juce::Graphics& g) { laf.drawAhdsrBackground (g, graph); }).getPixelAt (50, 25),
               juce::Colour (0xFF123456));
}

TEST_F (ScriptedLaf, ARecompiledScriptDrawsOnlyWithWhatItRegistersNow)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "const var again = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawTablePath" }) + recorder ("again", { "drawTablePoint" }));
    // This one look lives through three compilations, so it has to look up the current script's
    // object each time instead of holding on to the first.
    ScriptLaf::Laf laf (mc.controller());
    TableEditor te;
    te.setBounds (0, 0, 100, 50);
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);

    const auto pathIsScripted = [&]
    {
        return isRed (drawInto (100, 50,
                                [&] (juce::Graphics& g) {
                                    laf.drawTablePath (g, te, p, { 0.0f, 0.0f, 100.0f, 50.0f }, 1.0f);
                                }));
    };
    const auto pointIsScripted = [&]
    {
        return isRed (drawInto (10, 10,
                                [&] (juce::Graphics& g) {
                                    laf.drawTablePoint (g, te, { 0.0f, 0.0f, 10.0f, 10.0f }, false, false, false);
                                }));
    };

    // One compilation asking twice gets one object that keeps both registrations.
    EXPECT_TRUE (pathIsScripted());
    EXPECT_TRUE (pointIsScripted());

    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" + recorder ("laf", { "drawTablePoint" }));
    // Registrations are not carried over: the path was scripted a moment ago, but the new script
    // registers the point alone.
    EXPECT_FALSE (pathIsScripted());
    EXPECT_TRUE (pointIsScripted());

    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();");
    EXPECT_FALSE (pointIsScripted());
}

TEST_F (ScriptedLaf, TagsDialogsAndCellsNameNoWidgetYetEachCallShowsItsOwnDrawing)
{
    // The colour depends on the text, so a drawing reused for the wrong component shows at once.
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n"
             "laf.registerFunction(\"drawPresetBrowserTag\", function(g, obj) { seen.tag = obj; "
             "g.fillAll(obj.text == \"A\" ? 0xFFFF0000 : 0xFF00FF00); });\n" +
             recorder ("laf", { "drawPresetBrowserDialog", "drawTableCell" }));
    ScriptLaf::Laf laf (mc.controller());

    juce::Component a, b;
    a.setBounds (0, 0, 40, 20);
    b.setBounds (50, 0, 40, 20);
    const auto tag = [&] (juce::Component& c, const char* text)
    {
        return drawInto (40, 20,
                         [&] (juce::Graphics& g)
                         { laf.drawPresetBrowserTag (g, c, true, false, true, false, text, c.getLocalBounds()); })
            .getPixelAt (20, 10);
    };

    // Both tags share one graphics object because the function names no widget. Drawing A, then B,
    // then A again proves that the shared object is refilled at each call rather than shown stale.
    EXPECT_EQ (tag (a, "A"), juce::Colour (0xFFFF0000));
    EXPECT_EQ (tag (b, "B"), juce::Colour (0xFF00FF00));
    EXPECT_EQ (tag (a, "A"), juce::Colour (0xFFFF0000));
    EXPECT_EQ (laf.get()->getNumCachedGraphics(), 1);
    EXPECT_EQ (keysOf (seen ("tag")),
               "area text hover blinking value selected bgColour itemColour itemColour2 textColour");
    EXPECT_EQ (juce::JSON::toString (seen ("tag")["area"], true), "[0.0, 0.0, 40.0, 20.0]");

    juce::Component dialog;
    dialog.setBounds (0, 0, 300, 200);
    EXPECT_TRUE (isRed (drawInto (
        300, 200,
        [&] (juce::Graphics& g) {
            laf.drawPresetBrowserDialog (g, dialog, { 0, 0, 300, 200 }, { 50, 50, 200, 100 }, "Rename", "New name");
        })));
    const auto d = seen ("drawPresetBrowserDialog");
    EXPECT_EQ (keysOf (d), "area labelArea title text bgColour itemColour itemColour2 textColour");
    EXPECT_EQ (d["title"].toString(), "Rename");

    ScriptTableListModel::LookAndFeelData look;
    EXPECT_TRUE (isRed (drawInto (
        60, 20, [&] (juce::Graphics& g) { laf.drawTableCell (g, look, "x", 2, 0, 60, 20, true, false, true); })));
    const auto cell = seen ("drawTableCell");
    EXPECT_EQ (keysOf (cell),
               "bgColour itemColour itemColour2 textColour text rowIndex columnIndex selected clicked hover area");
    // The cell was drawn with row 2 and column 0; the unequal numbers would expose a swap of the
    // two.
    EXPECT_EQ ((int) cell["columnIndex"], 0);
    EXPECT_EQ ((int) cell["rowIndex"], 2);
}

TEST_F (ScriptedLaf, WavetableAndMeterFunctionsReceiveTheirDisplaysState)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawWavetableBackground", "drawMatrixPeakMeter" }));
    ScriptLaf::Laf laf (mc.controller());

    // Outside a module-connected panel: no module id.
    WaterfallComponent waterfall (nullptr, nullptr);
    waterfall.setBounds (0, 0, 120, 60);
    EXPECT_TRUE (
        isRed (drawInto (120, 60, [&] (juce::Graphics& g) { laf.drawWavetableBackground (g, waterfall, true); })));
    const auto w = seen ("drawWavetableBackground");
    // The key is left out entirely and not sent with an empty value, so a script has to test for
    // it.
    EXPECT_FALSE (w.hasProperty ("processorId"));
    EXPECT_TRUE ((bool) w["isEmpty"]);
    // Without a component id or a tile there is no "id" either.
    EXPECT_EQ (keysOf (w).upToFirstOccurrenceOf (" parentName", false, false),
               "area isEmpty bgColour itemColour itemColour2 textColour");
    EXPECT_EQ ((juce::int64) w["bgColour"], (juce::int64) 0xff222222);

    // A meter wider than tall, maxima not shown.
    juce::Component meter;
    meter.setBounds (0, 0, 100, 20);
    const float peaks[] = { 0.5f, 0.25f };
    // The maxima are passed as a null pointer with 2 channels. The script still gets "maxPeaks" as
    // an array, with no elements, so a loop over it runs zero times. The peaks 0.5 and 0.25 are
    // exact in binary, so they print unchanged.
    EXPECT_TRUE (isRed (drawInto (100, 20,
                                  [&] (juce::Graphics& g)
                                  { laf.drawMatrixPeakMeter (g, peaks, nullptr, 2, false, 2.0f, 1.0f, &meter); })));
    const auto m = seen ("drawMatrixPeakMeter");
    EXPECT_EQ (juce::JSON::toString (m["peaks"], true), "[0.5, 0.25]");
    EXPECT_EQ (m["maxPeaks"].size(), 0);
    EXPECT_TRUE (m["maxPeaks"].isArray());
    EXPECT_FALSE ((bool) m["isVertical"]);
    EXPECT_EQ ((int) m["numChannels"], 2);
}

TEST_F (ScriptedLaf, FlexibleEnvelopeFunctionsReceiveTheGraphsColoursAndPaths)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawFlexAhdsrFullPath", "drawFlexAhdsrSegment" }));
    ScriptLaf::Laf laf (mc.controller());
    FlexAhdsrGraph graph;
    // A width of 15 is less than the two margins of 10, so the width of the path area would be -5
    // and stops at 0, while the height is 40 - 20 = 20.
    graph.setBounds (0, 0, 15, 40);

    EXPECT_TRUE (isRed (drawInto (15, 40, [&] (juce::Graphics& g) { laf.drawFlexAhdsrFullPath (g, graph); })));
    const auto full = seen ("drawFlexAhdsrFullPath");
    EXPECT_EQ (keysOf (full).upToFirstOccurrenceOf (" parentName", false, false),
               "area pathArea bgColour itemColour itemColour2 textColour path");
    EXPECT_EQ (juce::JSON::toString (full["pathArea"], true), "[10.0, 10.0, 0.0, 20.0]");

    // The colours the graph sets itself, the text colour among them.
    const std::pair<const char*, int> colours[] = { { "bgColour", 12 }, { "itemColour", 13 }, { "itemColour2", 14 } };

    for (const auto& [key, id] : colours)
    {
        // findColour falls back to the look or a default when the graph has no colour of its own,
        // so this makes sure that the comparison below is with a colour the graph has set.
        ASSERT_TRUE (graph.isColourSpecified (id)) << key;
        EXPECT_EQ ((juce::int64) full[key], (juce::int64) graph.findColour (id).getARGB()) << key;
    }

    EXPECT_EQ ((juce::int64) full["textColour"], (juce::int64) 0xffffffff);

    juce::Path segment;
    segment.addRectangle (0.0f, 0.0f, 5.0f, 5.0f);
    EXPECT_TRUE (isRed (
        drawInto (15, 40, [&] (juce::Graphics& g) { laf.drawFlexAhdsrSegment (g, graph, 2, segment, true, false); })));
    // The segment is passed with hover on and active off, so the two flags cannot be swapped
    // unnoticed.
    const auto s = seen ("drawFlexAhdsrSegment");
    EXPECT_EQ ((int) s["state"], 2);
    EXPECT_TRUE ((bool) s["hover"]);
    EXPECT_FALSE ((bool) s["active"]);
    EXPECT_TRUE (s["path"].isObject());
}

TEST_F (ScriptedLaf, HeaderFunctionsGetTheColumnIdAndTheTablesLookData)
{
    compile ("const var laf = Engine.createGlobalScriptLookAndFeel();\n" +
             recorder ("laf", { "drawTableHeaderColumn", "drawTableHeaderBackground" }));
    ScriptLaf::Laf laf (mc.controller());

    // Outside a script table the look data are the defaults: colours 0, sorted by nothing, ascending.
    juce::TableHeaderComponent header;
    header.setBounds (0, 0, 120, 20);
    EXPECT_TRUE (isRed (drawInto (60, 20,
                                  [&] (juce::Graphics& g)
                                  { laf.drawTableHeaderColumn (g, header, "Name", 1, 60, 20, true, false, 0); })));
    const auto o = seen ("drawTableHeaderColumn");
    EXPECT_EQ (keysOf (o).upToFirstOccurrenceOf (" parentName", false, false),
               "bgColour itemColour itemColour2 textColour text columnIndex hover down sortColumnId sortForwards area");
    EXPECT_EQ ((int) o["columnIndex"], 1);
    EXPECT_EQ ((int) o["sortColumnId"], 0);
    EXPECT_TRUE ((bool) o["sortForwards"]);
    EXPECT_EQ ((juce::int64) o["itemColour"], 0);

    // No width or height is passed here, so the area has to come from the header's own size.
    EXPECT_TRUE (isRed (drawInto (120, 20, [&] (juce::Graphics& g) { laf.drawTableHeaderBackground (g, header); })));
    EXPECT_EQ (juce::JSON::toString (seen ("drawTableHeaderBackground")["area"], true), "[0.0, 0.0, 120.0, 20.0]");
}

TEST_F (ScriptedLaf, AScriptLookInEffectBecomesTheWidgetsOwnAndAMacroWidgetTakesTheDefaultColoursFirst)
{
    GlobalVezuLookAndFeel plainLook;
    ScriptLaf::Laf scriptLook (mc.controller());
    const auto red = juce::Colours::red;

    struct Case
    {
        // Two conditions act together: a script look has to be in effect on the parent, and then
        // the kind of widget decides about the colours. A macro widget under a plain look keeps
        // its red.
        bool scriptParent, macroWidget;
        bool ownsScriptLook;
        juce::Colour textColour;
    };

    // A look that is no script look changes nothing; a plain component keeps its colours.
    const Case cases[] = { { true, false, true, red },
                           { true, true, true, juce::Colours::white },
                           { false, true, false, red },
                           { false, false, false, red } };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setLookAndFeel (c.scriptParent ? static_cast<juce::LookAndFeel*> (&scriptLook) : &plainLook);

        std::unique_ptr<juce::Component> widget;

        if (c.macroWidget)
            widget = std::make_unique<HiComboBox> ("Box");
        else
            widget = std::make_unique<juce::Component>();

        // The red is set before the call, so a change to white afterwards can come just from the
        // call.
        widget->setColour (textColourId, red);
        parent.addAndMakeVisible (*widget);

        // The widget has no look of its own at this point and inherits the parent's; the call
        // turns an inherited script look into the widget's own.
        GlobalVezuLookAndFeel::applyScriptLookAndFeel (mc.controller(), *widget);
        // Out of the parent the widget cannot inherit any more, so if it still reports the script
        // look, that look was set on it directly.
        parent.removeChildComponent (widget.get());

        SCOPED_TRACE (juce::String ((int) c.scriptParent) + " " + juce::String ((int) c.macroWidget));
        EXPECT_EQ (&widget->getLookAndFeel() == &scriptLook, c.ownsScriptLook);
        EXPECT_EQ (widget->findColour (textColourId), c.textColour);

        widget->setLookAndFeel (nullptr);
        parent.setLookAndFeel (nullptr);
    }
}

} // namespace vezu::test
