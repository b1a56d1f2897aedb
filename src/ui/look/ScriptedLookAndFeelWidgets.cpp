// The overrides of the scripted look-and-feel: each builds the property object of its function,
// runs it, and otherwise calls the default drawing of the same operation directly.

#include "control/FontProvider.h"
#include "control/ModuleHost.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/drawing/PathObject.h"
#include "processors/core/Processor.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"
#include "runtime/math/ModulationHelpers.h"
#include "ui/look/PixelAlignedDrawer.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/ScriptTableCells.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
using Object = juce::DynamicObject;
using Id = juce::Identifier;

// The script colour ids the component wrappers write.
constexpr int bgColourId = (int) 0xFF123535;
// Colour ids in JUCE are plain ints, and a value such as 0xFF123533 lies above the largest signed
// 32-bit int. The cast makes the wrap to a negative number explicit; the component that stores a
// colour has to use the same wrapped value for a lookup to find it.
constexpr int itemColourId = (int) 0xFF123533;
constexpr int itemColour2Id = (int) 0xFF123534;
constexpr int textColourId = (int) 0xFF123536;

// Goes through VarConversions, so that the "area" entries built with it share one form whatever
// widget they belong to. The modulation popups and the alert icon do not use it: they pass an
// array of four whole numbers.
juce::var area (juce::Rectangle<float> r)
{
    return VarConversions::rectangleToVar (r);
}

juce::var localArea (const juce::Component& c)
{
    // Local bounds start at 0, 0, so a component of 120 by 30 placed at 50, 10 in its parent gives
    // 0, 0, 120, 30. That is the coordinate system its own paint call draws in.
    return area (c.getLocalBounds().toFloat());
}

juce::var colourValue (juce::Colour c)
{
    // getARGB returns an unsigned 32-bit number. Stored as a 32-bit int, an opaque colour would
    // turn negative: 0xFFFFFFFF would arrive as -1 in place of 4294967295. The 64-bit type keeps
    // the value positive for the script.
    return (juce::int64) c.getARGB();
}

// A rectangle the look fills itself, its edges on the device pixels where the drawer puts its
// lines, so that a fill and an outline of one area meet at any zoom.
void fillOnDevicePixels (juce::Graphics& g, const PixelAlignedDrawer& d, juce::Rectangle<float> r)
{
    // A NaN x in the result is taken to mean that there is no snapped rectangle, and the fill then
    // uses the plain float rectangle. Without this test the NaN coordinates would go on into
    // fillRect. Only x is tested.
    const auto snapped = d.snapRectangle (r);
    g.fillRect (std::isnan (snapped.getX()) ? r : snapped);
}

// The table's four colours, for the functions of its rows, cells and headers.
juce::DynamicObject::Ptr tableObject (const ScriptTableListModel::LookAndFeelData& d)
{
    // The counted pointer owns the new object from the first line, so it lives on when it is
    // returned and while a var made from it refers to it.
    juce::DynamicObject::Ptr o = new Object();
    o->setProperty ("bgColour", colourValue (d.bgColour));
    // The first item colour has the key "itemColour" here, whereas writeScriptColours writes
    // "itemColour1". Scripts read these keys by name, so the two sets cannot be merged without
    // changing what a script sees.
    o->setProperty ("itemColour", colourValue (d.itemColour));
    o->setProperty ("itemColour2", colourValue (d.itemColour2));
    o->setProperty ("textColour", colourValue (d.textColour));
    return o;
}

// Writes the four script colours of a component under the keys that the slider, button, combo box
// and number tag functions read. Call it before any override of the same keys, as the slider pack
// branch of drawLinearSlider does: the later write wins.
void writeScriptColours (Object& o, const juce::Component* c)
{
    // Building an Identifier from text searches JUCE's string pool. As statics these are built
    // once, on the first call, and not again at each repaint. The static names at the top of the
    // drawing methods work the same way.
    static const Id bg ("bgColour"), item ("itemColour1"), item2 ("itemColour2"), text ("textColour");
    ScriptedLookAndFeel::Laf::writeComponentColour (o, bg, c, bgColourId);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, item, c, itemColourId);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, item2, c, itemColour2Id);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, text, c, textColourId);
}

/** A mouse button is down over the component (or, with children, one of them). */
bool isMouseButtonDownOver (const juce::Component& c, bool includeChildren)
{
    // Goes through all pointers of the desktop and not just the main mouse, so that with several
    // touches any one of them held on the component is enough.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        // In JUCE isDragging is true as soon as a button is held, even if the pointer has not
        // moved yet. A pointer that merely hovers is passed over here.
        if (!source.isDragging())
            continue;

        // A pointer may have no component of this application under it, so null is tested first.
        // isParentOf looks through all levels below c, so with includeChildren a label nested two
        // levels deep counts as well.
        if (auto* under = source.getComponentUnderMouse())
            if (under == &c || (includeChildren && c.isParentOf (under)))
                return true;
    }

    return false;
}

/** The modulation display state a slider keeps in its properties, read as the built-in knobs
    read it: a missing value reads as 0, a range end that is no plain number in 0 … 1 is mended. */
void writeModulationDisplay (Object& o, const juce::Slider& s, double computedNormalised)
{
    // The order of this list is tied to the indices used below: keys[3] is "modulationActive", for
    // instance. A key put in the middle shifts all that follow, so the setProperty calls have to
    // move with it.
    static const Id keys[] = { "valueNormalized", "scaledValue", "addValue",    "modulationActive",
                               "modMinValue",     "modMaxValue", "lastModValue" };
    const auto d = ModulationDisplayValue::fromProperties (s.getProperties());

    // With modulation active the stored value wins, otherwise the one the caller computed. For a
    // slider at 5 in a linear range of 0 to 10 the caller passes 0.5; if the properties hold an
    // active display with 0.7, the script gets 0.7, and 0.5 once the display is inactive.
    o.setProperty (keys[0], d.active ? d.normalisedValue : computedNormalised);
    o.setProperty (keys[1], d.scaleValue);
    o.setProperty (keys[2], d.addValue);
    o.setProperty (keys[3], d.active);
    o.setProperty (keys[4], d.modulationMin);
    o.setProperty (keys[5], d.modulationMax);
    o.setProperty (keys[6], d.lastModValue);
}

// Wraps a path for a script. The path is copied into the new object, so a script that scales or
// extends it leaves the widget's own path as it was, and may keep the object after the paint call
// has ended.
juce::var newPathObject (JavascriptProcessor* p, const juce::Path& path)
{
    auto* object = new PathObject (p);
    object->getPath() = path;
    // The raw pointer has no owner until this var takes it. The var then counts the reference, and
    // the object goes when the last var that holds it does.
    return juce::var (object);
}

// JUCE calls a path empty if it has no line or curve, even if a start point was set. Such a path
// gives 0, 0, 0, 0 here and not a rectangle at that point.
juce::var pathBounds (const juce::Path& p)
{
    return area (p.isEmpty() ? juce::Rectangle<float>() : p.getBounds());
}

// The colours come from the look-and-feel's own fields and not from a component, which is why
// callers pass *this. The second item colour is the background colour of the modal dialog.
void writeBrowserColours (Object& o, const PresetBrowserLookAndFeelMethods& m)
{
    static const Id bg ("bgColour"), item ("itemColour"), item2 ("itemColour2"), text ("textColour");
    o.setProperty (bg, colourValue (m.backgroundColour));
    o.setProperty (item, colourValue (m.highlightColour));
    o.setProperty (item2, colourValue (m.modalBackgroundColour));
    o.setProperty (text, colourValue (m.textColour));
}

// Relies on the component's colour ids following one another from firstId. With 0x400 and a count
// of 5 the text colour is read from 0x404; with a count of 3 only "bgColour", "itemColour1" and
// "itemColour2" are written and the script finds no "textColour". The count must not exceed the
// five keys.
void writeDisplayColours (Object& o, const juce::Component* c, int firstId, int count)
{
    static const Id keys[] = { "bgColour", "itemColour1", "itemColour2", "itemColour3", "textColour" };

    for (int i = 0; i < count; ++i)
        ScriptedLookAndFeel::Laf::writeComponentColour (o, keys[i], c, firstId + i);
}
} // namespace

// Sliders ------------------------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float start, float end, juce::Slider& s)
{
    static const Id name ("drawRotarySlider");

    // The pattern of most methods here: the property object is built only if the script has
    // registered a function of this name, so a look without one costs no more than the test. If
    // paint then returns false, control falls out of the block and the default draws, so the
    // widget does not stay blank.
    if (hasRegisteredFunction (name))
    {
        // The function gets the whole slider as its area, so the text box, which would sit on top
        // of part of it, is switched off before the bounds and texts are read. The change belongs
        // to the slider and outlasts this call.
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, -1, -1);

        juce::DynamicObject::Ptr o = new Object();
        const auto value = s.getValue();
        // The text is made from the same value that goes out as "value" and into the normalised
        // one, so that the three agree within one paint. The keys "valueAsText" and
        // "valueSuffixString" both carry this string.
        const auto text = s.getTextFromValue (value);

        addIdProperty (*o, &s);
        o->setProperty ("enabled", s.isEnabled());
        o->setProperty ("text", s.getName());
        o->setProperty ("area", localArea (s));
        o->setProperty ("valueAsText", text);
        o->setProperty ("value", value);
        writeModulationDisplay (*o, s, getNormalisedValue (s, value));
        o->setProperty ("valueSuffixString", text);
        o->setProperty ("suffix", s.getTextValueSuffix());
        o->setProperty ("skew", s.getSkewFactor());
        o->setProperty ("min", s.getMinimum());
        o->setProperty ("max", s.getMaximum());
        // With false as second argument only the slider itself counts. A button held on one of its
        // child components does not make the slider "clicked", which matches "hover" below.
        o->setProperty ("clicked", isMouseButtonDownOver (s, false));
        o->setProperty ("hover", s.isMouseOver (false));
        writeScriptColours (*o, &s);
        addParentTypeProperty (*o, &s);

        if (paint (g, name, o, &s))
            return;
    }

    // The qualified call goes to the inherited drawing directly. An unqualified one would be
    // dispatched back to this override and recurse without end.
    GlobalVezuLookAndFeel::drawRotarySlider (g, x, y, width, height, sliderPos, start, end, s);
}

// Serves stand-alone linear sliders as well as the bars of a slider pack. The pixel positions
// given as arguments go to the default drawing only; the script works from the values and their
// normalised forms and from the area.
void ScriptedLookAndFeel::Laf::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float minPos, float maxPos,
                                                 juce::Slider::SliderStyle style, juce::Slider& s)
{
    static const Id name ("drawLinearSlider");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        const auto value = s.getValue();
        const auto text = s.getTextFromValue (value);
        // In JUCE the minimum and maximum values exist for the two- and three-value styles only,
        // and reading them in another style trips an assertion. Other styles therefore report a
        // fixed 0 and 1.
        const bool twoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
        const auto rangeMin = twoValue ? s.getMinValue() : 0.0;
        const auto rangeMax = twoValue ? s.getMaxValue() : 1.0;

        addIdProperty (*o, &s);
        o->setProperty ("enabled", s.isEnabled());
        o->setProperty ("text", s.getName());
        writeModulationDisplay (*o, s, getNormalisedValue (s, value));
        o->setProperty ("area", localArea (s));
        o->setProperty ("valueAsText", text);
        o->setProperty ("valueSuffixString", text);
        o->setProperty ("suffix", s.getTextValueSuffix());
        o->setProperty ("skew", s.getSkewFactor());
        o->setProperty ("style", (int) style);
        o->setProperty ("min", s.getMinimum());
        o->setProperty ("max", s.getMaximum());
        o->setProperty ("value", value);
        o->setProperty ("valueRangeStyleMin", rangeMin);
        o->setProperty ("valueRangeStyleMax", rangeMax);
        // Both ends are turned into a fraction of the slider's range like the value itself, so a
        // script can draw the selected span without knowing the range or the skew. For a linear
        // range of 0 to 10 with ends at 2 and 8 that is 0.2 and 0.8.
        o->setProperty ("valueRangeStyleMinNormalized", getNormalisedValue (s, rangeMin));
        o->setProperty ("valueRangeStyleMaxNormalized", getNormalisedValue (s, rangeMax));
        o->setProperty ("clicked", isMouseButtonDownOver (s, false));
        o->setProperty ("hover", s.isMouseOver (false));
        writeScriptColours (*o, &s);

        // The bars of a slider pack carry no colours of their own: the pack's name and colours.
        if (auto* pack = s.findParentComponentOfClass<SliderPack>())
        {
            // This and the colours below replace entries written further up under the same keys,
            // so the block has to stay after the slider's own name and colours. Moved before them,
            // the bar's values would win.
            o->setProperty ("text", pack->getName());
            writeComponentColour (*o, "bgColour", pack, juce::Slider::backgroundColourId);
            // The pack keeps its colours under ids of juce::Slider: the thumb colour serves as
            // first item colour, the text box outline as second and the track as text colour.
            // writeSliderPackColours reads the same ids, but writes "itemColour" without the 1.
            writeComponentColour (*o, "itemColour1", pack, juce::Slider::thumbColourId);
            writeComponentColour (*o, "itemColour2", pack, juce::Slider::textBoxOutlineColourId);
            writeComponentColour (*o, "textColour", pack, juce::Slider::trackColourId);
        }

        addParentTypeProperty (*o, &s);

        if (paint (g, name, o, &s))
            return;
    }

    GlobalVezuLookAndFeel::drawLinearSlider (g, x, y, width, height, sliderPos, minPos, maxPos, style, s);
}

// Buttons ------------------------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted,
                                                 bool isDown)
{
    static const Id name ("drawToggleButton");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &b);
        o->setProperty ("area", localArea (b));
        o->setProperty ("enabled", b.isEnabled());
        o->setProperty ("text", b.getButtonText());
        o->setProperty ("over", isHighlighted);
        // Read from the mouse and not from isDown, so that a button held on a child of the toggle
        // counts too. The isDown argument reaches the default drawing only.
        o->setProperty ("down", isMouseButtonDownOver (b, true));
        o->setProperty ("value", b.getToggleState());
        writeScriptColours (*o, &b);
        addParentTypeProperty (*o, &b);

        if (paint (g, name, o, &b))
            return;
    }

    GlobalVezuLookAndFeel::drawToggleButton (g, b, isHighlighted, isDown);
}

// The script function for this is "drawDialogButton", a name that differs from the method's.
// drawButtonText tests the same name, so one function answers for both halves of a button.
void ScriptedLookAndFeel::Laf::drawButtonBackground (juce::Graphics& g, juce::Button& b,
                                                     const juce::Colour& backgroundColour, bool isOver, bool isDown)
{
    static const Id name ("drawDialogButton");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &b);
        o->setProperty ("area", localArea (b));
        o->setProperty ("text", b.getButtonText());
        o->setProperty ("enabled", b.isEnabled());
        o->setProperty ("over", isOver);
        o->setProperty ("down", isDown);
        o->setProperty ("value", b.getToggleState());
        // The background is the colour JUCE hands in for the button's current state, the text
        // colour a field of this look-and-feel. Neither is one of the script colour ids, so this
        // object has no item colours.
        o->setProperty ("bgColour", colourValue (backgroundColour));
        o->setProperty ("textColour", colourValue (textColour));
        addParentTypeProperty (*o, &b);

        if (paint (g, name, o, &b))
            return;
    }

    // Without a result from the script the tile that holds the button decides: in a preset browser
    // it gets the browser's buttons, anywhere else the alert window's. drawButtonText repeats this
    // choice, and the two must stay alike or text and background would come from different styles.
    if (getParentTileType (&b) == "PresetBrowser")
        drawPresetBrowserButtonBackground (g, b, isOver, isDown);
    else
        AlertWindowLookAndFeel::drawButtonBackground (g, b, backgroundColour, isOver, isDown);
}

// JUCE paints a text button in two calls, first the background, then the text. The registered
// function has had its turn in the first call and got the text in its object, so the default text
// would land on top of it.
void ScriptedLookAndFeel::Laf::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool isOver, bool isDown)
{
    static const Id name ("drawDialogButton");

    // The function draws the text itself.
    if (hasRegisteredFunction (name))
        return;

    if (getParentTileType (&b) == "PresetBrowser")
        drawPresetBrowserButtonText (g, b, isOver, isDown);
    else
        AlertWindowLookAndFeel::drawButtonText (g, b, isOver, isDown);
}

// Combo boxes and number tags ------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                             int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    static const Id name ("drawComboBox");

    if (hasRegisteredFunction (name))
    {
        // The shown text has three sources. A selected or typed text is used as it is; if it is
        // empty, a box with items gives its prompt for nothing selected, and one without items its
        // text for no choices.
        auto text = box.getText();

        if (text.isEmpty())
            text = box.getNumItems() > 0 ? box.getTextWhenNothingSelected() : box.getTextWhenNoChoicesAvailable();

        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &box);
        o->setProperty ("area", localArea (box));
        o->setProperty ("text", text);
        // In JUCE the id 0 stands for no selected item, so "active" tells a real choice from a
        // prompt that is passed in "text".
        o->setProperty ("active", box.getSelectedId() != 0);
        // A box without items reads as disabled even if the component is enabled, so that a script
        // can grey it out with one test.
        o->setProperty ("enabled", box.isEnabled() && box.getNumItems() > 0);
        // While the menu is open the pointer is usually over the menu and not over the box, so the
        // open menu counts as hover as well. Otherwise the box would lose its highlight the moment
        // it opens.
        o->setProperty ("hover", box.isMouseOver (true) || isMouseButtonDownOver (box, true) || box.isPopupActive());
        o->setProperty ("down", isMouseButtonDownOver (box, true));
        writeScriptColours (*o, &box);
        addParentTypeProperty (*o, &box);

        if (paint (g, name, o, &box))
            return;
    }

    PopupLookAndFeel::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

// The label inside the box would print the selected text a second time over what the script has
// drawn. It is therefore hidden as soon as a "drawComboBox" function exists, and its bounds are
// left alone.
void ScriptedLookAndFeel::Laf::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    static const Id name ("drawComboBox");

    if (hasRegisteredFunction (name))
        label.setVisible (false);
    else
        PopupLookAndFeel::positionComboBoxText (box, label);
}

// JUCE draws the prompt for an empty selection in a call of its own. drawComboBox has already put
// that prompt into "text", so with a function registered nothing is drawn here and the label is
// hidden, as in positionComboBoxText.
void ScriptedLookAndFeel::Laf::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                                    juce::Label& label)
{
    static const Id name ("drawComboBox");

    if (hasRegisteredFunction (name))
        label.setVisible (false);
    else
        PopupLookAndFeel::drawComboBoxTextWhenNothingSelected (g, box, label);
}

void ScriptedLookAndFeel::Laf::drawNumberTag (juce::Graphics& g, juce::Component& tag, juce::Colour colour,
                                              juce::Rectangle<int> tagArea, int offset, int size, int number)
{
    static const Id name ("drawNumberTag");

    // Asks only for a script object and leaves it to paint to report whether the function ran. The
    // number -1 goes straight to the default.
    if (get() != nullptr && number != -1)
    {
        juce::DynamicObject::Ptr o = new Object();
        o->setProperty ("area", area (tagArea.toFloat()));
        // The tag's number counts from 1 and the script's index from 0: a tag showing 3 reaches
        // the function as macroIndex 2.
        o->setProperty ("macroIndex", number - 1);
        writeScriptColours (*o, &tag);

        // No component is passed, so the tags of this look share the function's graphics and do
        // not each have their own. The tag itself supplies the colours only.
        if (paint (g, name, o, nullptr))
            return;
    }

    NumberTag::LookAndFeelMethods::drawNumberTag (g, tag, colour, tagArea, offset, size, number);
}

void ScriptedLookAndFeel::Laf::drawMidiDropper (juce::Graphics& g, juce::Rectangle<float> dropArea,
                                                const juce::String& text, MidiFileDragAndDropper& d)
{
    static const Id name ("drawMidiDropper");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &d);
        o->setProperty ("area", area (dropArea));
        o->setProperty ("hover", d.isHover());
        // True once the dropper holds a sequence. A script can tell by it an empty drop area from
        // a filled one, independently of the text.
        o->setProperty ("active", d.getCurrentSequence() != nullptr);
        o->setProperty ("externalDrag", d.isExternalDragActive());

        // Only what the drop area sets itself: a colour its look-and-feel supplies reads as 0.
        writeComponentColour (*o, "bgColour", &d, MidiFileDragAndDropper::backgroundColour);
        writeComponentColour (*o, "itemColour", &d, MidiFileDragAndDropper::outlineColour);
        writeComponentColour (*o, "textColour", &d, MidiFileDragAndDropper::textColour);
        o->setProperty ("text", text);

        if (paint (g, name, o, &d))
            return;
    }

    MidiFileDragAndDropper::LookAndFeelMethods::drawMidiDropper (g, dropArea, text, d);
}

// Table editor ------------------------------------------------------------------------------------

namespace
{
// The ids do not follow the order of the keys: 0x402 is the first item colour and 0x401 the
// second. A loop over consecutive ids, as in writeDisplayColours, would swap the two.
void writeTableColours (Object& o, const juce::Component* c)
{
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "bgColour", c, 0x400);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "itemColour", c, 0x402);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "itemColour2", c, 0x401);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "textColour", c, 0x403);
}

// Reads the pack's juce::Slider ids into the keys of the pack functions. Keep the choice of ids in
// step with the pack branch of drawLinearSlider, so that the background and the bars of one pack
// get the same colours.
void writeSliderPackColours (Object& o, const juce::Component* c)
{
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "bgColour", c, juce::Slider::backgroundColourId);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "itemColour", c, juce::Slider::thumbColourId);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "itemColour2", c, juce::Slider::textBoxOutlineColourId);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "textColour", c, juce::Slider::trackColourId);
}

// Here id 1 is the text colour and id 2 the item colour, so the ids are not in key order. No
// "itemColour2" is written; a script that asks for it finds no such key.
void writeThumbnailColours (Object& o, const juce::Component* c)
{
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "bgColour", c, 0);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "itemColour", c, 2);
    ScriptedLookAndFeel::Laf::writeComponentColour (o, "textColour", c, 1);
}

// Uses the ids 0 to 3 in key order. An envelope has a third item colour where the other widgets
// have a text colour, so its functions find no "textColour".
void writeEnvelopeColours (Object& o, const juce::Component* c)
{
    static const Id keys[] = { "bgColour", "itemColour", "itemColour2", "itemColour3" };

    for (int i = 0; i < 4; ++i)
        ScriptedLookAndFeel::Laf::writeComponentColour (o, keys[i], c, i);
}

/** The start of every table editor object, with the id of the widget rule; the background's
    takes the editor's name in its place, even an empty one. */
juce::DynamicObject::Ptr tableEditorObject (TableEditor& te)
{
    juce::DynamicObject::Ptr o = new Object();
    ScriptedLookAndFeel::Laf::addIdProperty (*o, &te);
    return o;
}

// Called after a method has added its own entries, since a DynamicObject keeps its keys in the
// order they were first set. The state, the colours and the parent type thus come last for each
// table function.
void finishTableEditorObject (Object& o, TableEditor& te)
{
    o.setProperty ("enabled", te.isEnabled());
    writeTableColours (o, &te);
    ScriptedLookAndFeel::Laf::addParentTypeProperty (o, &te);
}

// The id is simply the pack's name, without the id rule the other widgets use, and neither the
// enabled state nor the parent type is written. The four pack functions that start from this
// object add only what is special to them.
juce::DynamicObject::Ptr sliderPackObject (SliderPack& pack)
{
    juce::DynamicObject::Ptr o = new Object();
    o->setProperty ("id", pack.getName());
    writeSliderPackColours (*o, &pack);
    return o;
}

// Holds nothing but the id, because the thumbnail functions differ in the rest: the one for the
// text gets no colours, the others call writeThumbnailColours themselves.
juce::DynamicObject::Ptr thumbnailObject (VezuAudioThumbnail& th)
{
    juce::DynamicObject::Ptr o = new Object();
    ScriptedLookAndFeel::Laf::addIdProperty (*o, &th);
    return o;
}

// Shared by the path and the ball, so that both functions report the same "currentState" for one
// position of the graph. The script gets it as a plain int.
int envelopeState (const AhdsrGraph& graph)
{
    return (int) graph.getBallPosition();
}
} // namespace

void ScriptedLookAndFeel::Laf::drawTableBackground (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> a,
                                                    double rulerPosition)
{
    static const Id name ("drawTableBackground");

    if (hasRegisteredFunction (name))
    {
        auto o = tableEditorObject (te);
        o->setProperty ("area", area (a));
        // Setting an existing key replaces its value and keeps its place, so "id" stays at the
        // front of the object although the area was added in between.
        o->setProperty ("id", te.getName());
        o->setProperty ("position", rulerPosition);
        finishTableEditorObject (*o, te);

        if (paint (g, name, o, &te))
            return;
    }

    // The second stage for widgets that can also be styled by a sheet. It is reached if no
    // function is registered or paint returned false; sheetFallback is asked by function name and
    // may return null, in which case the built-in drawing follows. Exactly one of the two draws.
    if (auto* css = sheetFallback<TableEditor::LookAndFeelMethods> (name))
        css->drawTableBackground (g, te, a, rulerPosition);
    else
        TableEditor::LookAndFeelMethods::drawTableBackground (g, te, a, rulerPosition);
}

void ScriptedLookAndFeel::Laf::drawTablePath (juce::Graphics& g, TableEditor& te, juce::Path& p,
                                              juce::Rectangle<float> a, float lineThickness)
{
    static const Id name ("drawTablePath");

    if (hasRegisteredFunction (name))
    {
        // hasRegisteredFunction has just returned true, and the unchecked get() rests on that.
        // Keep path objects inside this block, or test get() first as drawPopupMenuItem does.
        const auto path = newPathObject (get()->getScriptProcessor(), p);
        auto o = tableEditorObject (te);
        o->setProperty ("path", path);
        o->setProperty ("area", area (a));
        o->setProperty ("lineThickness", (double) lineThickness);
        finishTableEditorObject (*o, te);

        if (paint (g, name, o, &te))
            return;
    }

    if (auto* css = sheetFallback<TableEditor::LookAndFeelMethods> (name))
        css->drawTablePath (g, te, p, a, lineThickness);
    else
        TableEditor::LookAndFeelMethods::drawTablePath (g, te, p, a, lineThickness);
}

// The object has no "area" key: "tablePoint" is the rectangle of the point itself, in the editor's
// coordinates. The dragged state arrives as "clicked".
void ScriptedLookAndFeel::Laf::drawTablePoint (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> tablePoint,
                                               bool isEdge, bool isHover, bool isDragged)
{
    static const Id name ("drawTablePoint");

    if (hasRegisteredFunction (name))
    {
        auto o = tableEditorObject (te);
        o->setProperty ("tablePoint", area (tablePoint));
        o->setProperty ("isEdge", isEdge);
        o->setProperty ("hover", isHover);
        o->setProperty ("clicked", isDragged);
        finishTableEditorObject (*o, te);

        if (paint (g, name, o, &te))
            return;
    }

    if (auto* css = sheetFallback<TableEditor::LookAndFeelMethods> (name))
        css->drawTablePoint (g, te, tablePoint, isEdge, isHover, isDragged);
    else
        TableEditor::LookAndFeelMethods::drawTablePoint (g, te, tablePoint, isEdge, isHover, isDragged);
}

// The ruler position is passed on as it came, without converting it to pixels. The script has to
// combine it with "area" itself. The background function gets the same value under the same key.
void ScriptedLookAndFeel::Laf::drawTableRuler (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> a,
                                               float lineThickness, double rulerPosition)
{
    static const Id name ("drawTableRuler");

    if (hasRegisteredFunction (name))
    {
        auto o = tableEditorObject (te);
        o->setProperty ("area", area (a));
        o->setProperty ("position", rulerPosition);
        o->setProperty ("lineThickness", (double) lineThickness);
        finishTableEditorObject (*o, te);

        if (paint (g, name, o, &te))
            return;
    }

    if (auto* css = sheetFallback<TableEditor::LookAndFeelMethods> (name))
        css->drawTableRuler (g, te, a, lineThickness, rulerPosition);
    else
        TableEditor::LookAndFeelMethods::drawTableRuler (g, te, a, lineThickness, rulerPosition);
}

// Slider pack -------------------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawSliderPackBackground (juce::Graphics& g, SliderPack& pack)
{
    static const Id name ("drawSliderPackBackground");

    if (hasRegisteredFunction (name))
    {
        auto o = sliderPackObject (pack);
        o->setProperty ("numSliders", pack.getNumSliders());
        // Without data there is nothing to point at, and -1 says so. The test is needed as the
        // pack can be painted before data is attached or after it has gone.
        o->setProperty ("displayIndex", pack.getData() != nullptr ? pack.getData()->getNextIndexToDisplay() : -1);
        o->setProperty ("area", localArea (pack));

        if (paint (g, name, o, &pack))
            return;
    }

    if (auto* css = sheetFallback<SliderPack::LookAndFeelMethods> (name))
        css->drawSliderPackBackground (g, pack);
    else
        SliderPack::LookAndFeelMethods::drawSliderPackBackground (g, pack);
}

// Draws the flash over one bar. Here "displayIndex" is the index of the flashing bar, while in the
// background function it is the next index of the data. There is no sheet stage: if the script
// does not draw, the look fills the bar itself.
void ScriptedLookAndFeel::Laf::drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                                           juce::Rectangle<int> sliderBounds, float intensity)
{
    static const Id name ("drawSliderPackFlashOverlay");

    if (hasRegisteredFunction (name))
    {
        auto o = sliderPackObject (pack);
        o->setProperty ("numSliders", pack.getNumSliders());
        o->setProperty ("displayIndex", sliderIndex);
        o->setProperty ("value", pack.getData() != nullptr ? (double) pack.getData()->getValue (sliderIndex) : 0.0);
        o->setProperty ("intensity", (double) intensity);
        // The script gets the whole column and not just the bar. A bar at x 20, y 30 with 10 by 50
        // pixels in a pack 100 high becomes 20, 0, 10, 100. The default below fills only the bar's
        // own bounds.
        o->setProperty (
            "area",
            area (juce::Rectangle<int> (sliderBounds.getX(), 0, sliderBounds.getWidth(), pack.getHeight()).toFloat()));

        if (paint (g, name, o, &pack))
            return;
    }

    PixelAlignedDrawer d (g, &pack);
    // JUCE expects a float alpha between 0 and 1 and asserts otherwise, so the intensity is
    // clamped: 1.3 flashes fully white and a negative value draws nothing visible. The script gets
    // the number unclamped.
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, intensity)));
    fillOnDevicePixels (g, d, sliderBounds.toFloat());
}

// The line goes out as four separate numbers and without an area. They are in the pack's
// coordinates, start point first, so a script can keep the direction of the drag.
void ScriptedLookAndFeel::Laf::drawSliderPackRightClickLine (juce::Graphics& g, SliderPack& pack,
                                                             juce::Line<float> line)
{
    static const Id name ("drawSliderPackRightClickLine");

    if (hasRegisteredFunction (name))
    {
        auto o = sliderPackObject (pack);
        o->setProperty ("x1", (double) line.getStartX());
        o->setProperty ("x2", (double) line.getEndX());
        o->setProperty ("y1", (double) line.getStartY());
        o->setProperty ("y2", (double) line.getEndY());

        if (paint (g, name, o, &pack))
            return;
    }

    if (auto* css = sheetFallback<SliderPack::LookAndFeelMethods> (name))
        css->drawSliderPackRightClickLine (g, pack, line);
    else
        SliderPack::LookAndFeelMethods::drawSliderPackRightClickLine (g, pack, line);
}

void ScriptedLookAndFeel::Laf::drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack, const juce::String& text)
{
    static const Id name ("drawSliderPackTextPopup");

    if (hasRegisteredFunction (name))
    {
        const auto dragged = pack.getCurrentlyDraggedSliderIndex();
        // The dragged slider comes first, so while a drag lasts the popup shows its value even if
        // the pointer has moved over a neighbour. A negative index means that none is dragged, and
        // the hovered one is taken.
        const auto index = dragged >= 0 ? dragged : pack.getCurrentlyHoveredSliderIndex();

        auto o = sliderPackObject (pack);
        o->setProperty ("index", index);
        // Read by the index chosen above and not parsed from the text, so the script has the plain
        // number beside the formatted string.
        o->setProperty ("value", pack.getValue (index));
        o->setProperty ("area", localArea (pack));
        o->setProperty ("text", text);

        if (paint (g, name, o, &pack))
            return;
    }

    if (auto* css = sheetFallback<SliderPack::LookAndFeelMethods> (name))
        css->drawSliderPackTextPopup (g, pack, text);
    else
        SliderPack::LookAndFeelMethods::drawSliderPackTextPopup (g, pack, text);
}

// Script table rows -------------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawTableRowBackground (juce::Graphics& g,
                                                       const ScriptTableListModel::LookAndFeelData& d, int rowNumber,
                                                       int width, int height, bool rowIsSelected, bool rowIsHovered)
{
    static const Id name ("drawTableRowBackground");

    if (hasRegisteredFunction (name))
    {
        auto o = tableObject (d);
        o->setProperty ("rowIndex", rowNumber);
        o->setProperty ("selected", rowIsSelected);
        o->setProperty ("hover", rowIsHovered);
        // The graphics of a row start at its top left corner, so only the size is needed. A table
        // row is no component of its own here, which is also why paint gets a null component.
        o->setProperty ("area", area ({ 0.0f, 0.0f, (float) width, (float) height }));

        if (paint (g, name, o, nullptr))
            return;
    }

    ScriptTableListModel::LookAndFeelMethods::drawTableRowBackground (g, d, rowNumber, width, height, rowIsSelected,
                                                                      rowIsHovered);
}

// Thumbnails -------------------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawThumbnailBackground (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                                        juce::Rectangle<int> a)
{
    static const Id name ("drawThumbnailBackground");

    if (hasRegisteredFunction (name))
    {
        auto o = thumbnailObject (th);
        o->setProperty ("area", area (a.toFloat()));
        // This is the state of the drawn area and not of the component: one thumbnail can show
        // enabled and disabled parts, and this method is told which one it is painting.
        o->setProperty ("enabled", areaIsEnabled);
        writeThumbnailColours (*o, &th);

        if (paint (g, name, o, &th))
            return;
    }

    if (auto* css = sheetFallback<VezuAudioThumbnail::LookAndFeelMethods> (name))
        css->drawThumbnailBackground (g, th, areaIsEnabled, a);
    else
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailBackground (g, th, areaIsEnabled, a);
}

void ScriptedLookAndFeel::Laf::drawThumbnailPath (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                                  const juce::Path& path)
{
    static const Id name ("drawThumbnailPath");

    if (hasRegisteredFunction (name))
    {
        auto o = thumbnailObject (th);
        // The area is the bounding box of the waveform path and not that of the widget, so a
        // script can fit a gradient to the waveform itself. A path without lines gives a zero
        // rectangle.
        o->setProperty ("area", pathBounds (path));
        o->setProperty ("enabled", areaIsEnabled);
        o->setProperty ("path", newPathObject (get()->getScriptProcessor(), path));
        writeThumbnailColours (*o, &th);

        if (paint (g, name, o, &th))
            return;
    }

    if (auto* css = sheetFallback<VezuAudioThumbnail::LookAndFeelMethods> (name))
        css->drawThumbnailPath (g, th, areaIsEnabled, path);
    else
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailPath (g, th, areaIsEnabled, path);
}

// The object holds id, area and text but no colours, unlike that of the other thumbnail functions,
// so a script has to bring its own colour for the text.
void ScriptedLookAndFeel::Laf::drawThumbnailText (juce::Graphics& g, VezuAudioThumbnail& th, const juce::String& text,
                                                  juce::Rectangle<float> a)
{
    static const Id name ("drawThumbnailText");

    if (hasRegisteredFunction (name))
    {
        auto o = thumbnailObject (th);
        o->setProperty ("area", area (a));
        o->setProperty ("text", text);

        if (paint (g, name, o, &th))
            return;
    }

    if (auto* css = sheetFallback<VezuAudioThumbnail::LookAndFeelMethods> (name))
        css->drawThumbnailText (g, th, text, a);
    else
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailText (g, th, text, a);
}

void ScriptedLookAndFeel::Laf::drawThumbnailRange (juce::Graphics& g, VezuAudioThumbnail& th, juce::Rectangle<float> a,
                                                   int areaIndex, juce::Colour areaColour, bool areaEnabled)
{
    static const Id name ("drawThumbnailRange");

    if (hasRegisteredFunction (name))
    {
        auto o = thumbnailObject (th);
        o->setProperty ("area", area (a));
        o->setProperty ("rangeIndex", areaIndex);
        // The range's colour comes in as an argument, since each range can have its own. The
        // colours of the thumbnail are added under their usual keys beside it.
        o->setProperty ("rangeColour", colourValue (areaColour));
        o->setProperty ("enabled", areaEnabled);
        writeThumbnailColours (*o, &th);

        if (paint (g, name, o, &th))
            return;
    }

    if (auto* css = sheetFallback<VezuAudioThumbnail::LookAndFeelMethods> (name))
    {
        css->drawThumbnailRange (g, th, a, areaIndex, areaColour, areaEnabled);
        return;
    }

    // The look's own range, as the thumbnail draws it: the clip tinted, the outline on the
    // device's pixels.
    PixelAlignedDrawer d (g, &th);
    // A disabled range keeps a faint tint of 2 percent in place of 10, so that it stays visible.
    // The outline below has the same strength in both states. withAlpha replaces the alpha that
    // areaColour brought along.
    g.setColour (areaColour.withAlpha (areaEnabled ? 0.1f : 0.02f));
    g.fillRect (g.getClipBounds());
    // The cast picks the overload that takes 0 to 255; a plain 76 would fit the float version just
    // as well and not compile. 76 of 255 is an opacity of about 0.3.
    g.setColour (areaColour.withAlpha ((juce::uint8) 76));
    d.drawRect (a);
}

// The script gets the area of the whole thumbnail and the ruler's x as a separate whole number, so
// it can draw a line of any height or width at that place.
void ScriptedLookAndFeel::Laf::drawThumbnailRuler (juce::Graphics& g, VezuAudioThumbnail& th, int xPosition)
{
    static const Id name ("drawThumbnailRuler");

    if (hasRegisteredFunction (name))
    {
        auto o = thumbnailObject (th);
        o->setProperty ("area", localArea (th));
        o->setProperty ("xPosition", xPosition);
        writeThumbnailColours (*o, &th);

        if (paint (g, name, o, &th))
            return;
    }

    if (auto* css = sheetFallback<VezuAudioThumbnail::LookAndFeelMethods> (name))
        css->drawThumbnailRuler (g, th, xPosition);
    else
        VezuAudioThumbnail::LookAndFeelMethods::drawThumbnailRuler (g, th, xPosition);
}

// Lets a script adjust how the waveform is computed. Nothing is drawn, so the function's return
// value is what counts: changes to the object it was given take effect only if it returns that
// object.
VezuAudioThumbnail::RenderOptions
ScriptedLookAndFeel::Laf::getThumbnailRenderOptions (VezuAudioThumbnail&,
                                                     const VezuAudioThumbnail::RenderOptions& current)
{
    static const Id name ("getThumbnailRenderOptions");

    if (!hasRegisteredFunction (name))
        return current;

    juce::DynamicObject::Ptr o = new Object();
    o->setProperty ("displayMode", current.displayMode);
    o->setProperty ("manualDownSampleFactor", (double) current.manualDownSampleFactor);
    o->setProperty ("drawHorizontalLines", current.drawHorizontalLines);
    o->setProperty ("scaleVertically", current.scaleVertically);
    o->setProperty ("displayGain", (double) current.displayGain);
    o->setProperty ("useRectList", current.useRectList);
    o->setProperty ("forceSymmetry", current.forceSymmetry);
    o->setProperty ("multithreadThreshold", current.multithreadThreshold);
    o->setProperty ("dynamicOptions", current.dynamicOptions);

    // The local var has to stay until all fields are read, because the pointer taken from it in
    // the next line holds no reference of its own.
    const auto result = get()->callFunctionForValue (name, juce::var (o.get()));
    auto* r = result.getDynamicObject();

    // A function that returns nothing, a number or a string leaves the options as they were.
    if (r == nullptr)
        return current;

    // Starting from the current options makes each key optional. If the script returns an object
    // with just a displayGain of 2, the gain changes and the other eight fields keep their values.
    auto options = current;
    // Copies one entry into one field and picks the conversion by the type of the field, so the
    // calls below cannot name a wrong one. A key that is absent leaves the field untouched; one
    // that is there but not numeric is converted by the rules of juce::var.
    const auto read = [r] (const char* key, auto& field)
    {
        using Field = std::decay_t<decltype (field)>;

        if (!r->hasProperty (key))
            return;

        const auto& v = r->getProperty (key);

        // Decided at compile time for each field. Fields that are neither bool nor float go
        // through int, so a script's 1.9 for such an option is cut to 1.
        if constexpr (std::is_same_v<Field, bool>)
            field = (bool) v;
        else if constexpr (std::is_same_v<Field, float>)
            field = (float) (double) v;
        else
            field = (int) v;
    };

    read ("displayMode", options.displayMode);
    read ("manualDownSampleFactor", options.manualDownSampleFactor);
    read ("drawHorizontalLines", options.drawHorizontalLines);
    read ("scaleVertically", options.scaleVertically);
    read ("displayGain", options.displayGain);
    read ("useRectList", options.useRectList);
    read ("forceSymmetry", options.forceSymmetry);
    read ("multithreadThreshold", options.multithreadThreshold);
    read ("dynamicOptions", options.dynamicOptions);

    // Infinities and NaNs must never reach the waveform computation.
    for (auto* f : { &options.manualDownSampleFactor, &options.displayGain })
        if (!std::isnormal (*f))
            *f = 0.0f;

    // isnormal is false for zero and for subnormal numbers too, and these end as 0 as well. Both
    // factors are thus either 0 or a normal finite number here; negative ones pass through.
    return options;
}

// Keyboard -----------------------------------------------------------------------------------------

namespace
{
// Builds the object for one key, white or black alike. The caller's x and y are kept in "area", as
// the keys are drawn into the graphics of the whole keyboard.
juce::DynamicObject::Ptr keyObject (CustomKeyboardState* state, int note, int x, int y, int w, int h, bool isDown,
                                    bool isOver)
{
    juce::DynamicObject::Ptr o = new Object();
    o->setProperty ("area", area (juce::Rectangle<int> (x, y, w, h).toFloat()));
    o->setProperty ("noteNumber", note);
    o->setProperty ("hover", isOver);
    o->setProperty ("down", isDown);
    // Without a keyboard state the colour is JUCE's default one, transparent black, which goes out
    // as 0. A script can take 0 as a key without a colour of its own.
    o->setProperty ("keyColour", colourValue (state != nullptr ? state->getColourForSingleKey (note) : juce::Colour()));
    return o;
}
} // namespace

// The area is made from the width and height given and not from the component, which is only
// handed on. The script gets no colours here.
void ScriptedLookAndFeel::Laf::drawKeyboardBackground (juce::Graphics& g, juce::Component* c, int width, int height)
{
    static const Id name ("drawKeyboardBackground");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        o->setProperty ("area", area ({ 0.0f, 0.0f, (float) width, (float) height }));

        if (paint (g, name, o, c))
            return;
    }

    if (auto* css = sheetFallback<CustomKeyboardState::LookAndFeelBase> (name))
        css->drawKeyboardBackground (g, c, width, height);
    else
        CustomKeyboardState::LookAndFeelBase::drawKeyboardBackground (g, c, width, height);
}

void ScriptedLookAndFeel::Laf::drawWhiteNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber,
                                              juce::Graphics& g, int x, int y, int w, int h, bool isDown, bool isOver,
                                              juce::Colour lineColour, juce::Colour textColour)
{
    static const Id name ("drawWhiteNote");

    // The order of the && matters: the key object is an argument of paint, so it is built only
    // when a function is registered. That counts, as this runs for each key of a repaint.
    if (hasRegisteredFunction (name) &&
        paint (g, name, keyObject (state, midiNoteNumber, x, y, w, h, isDown, isOver), c))
        return;

    // The line and text colours go to the sheet's look or the built-in drawing only. A script
    // function sees just "keyColour" and has to supply any others itself.
    if (auto* css = sheetFallback<CustomKeyboardState::LookAndFeelBase> (name))
        css->drawWhiteNote (state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver, lineColour, textColour);
    else
        CustomKeyboardState::LookAndFeelBase::drawWhiteNote (state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver,
                                                             lineColour, textColour);
}

void ScriptedLookAndFeel::Laf::drawBlackNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber,
                                              juce::Graphics& g, int x, int y, int w, int h, bool isDown, bool isOver,
                                              juce::Colour lineColour, juce::Colour textColour)
{
    static const Id name ("drawBlackNote");

    // Same steps as for the white keys under a name of its own, so a script may register just one
    // of the two and leave the other kind of key to the sheet or the default.
    if (hasRegisteredFunction (name) &&
        paint (g, name, keyObject (state, midiNoteNumber, x, y, w, h, isDown, isOver), c))
        return;

    if (auto* css = sheetFallback<CustomKeyboardState::LookAndFeelBase> (name))
        css->drawBlackNote (state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver, lineColour, textColour);
    else
        CustomKeyboardState::LookAndFeelBase::drawBlackNote (state, c, midiNoteNumber, g, x, y, w, h, isDown, isOver,
                                                             lineColour, textColour);
}

// Envelope displays and scrollbars -----------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawAhdsrBackground (juce::Graphics& g, AhdsrGraph& graph)
{
    static const Id name ("drawAhdsrBackground");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &graph);
        o->setProperty ("enabled", graph.isEnabled());
        o->setProperty ("area", localArea (graph));
        writeEnvelopeColours (*o, &graph);
        addParentTypeProperty (*o, &graph);

        if (paint (g, name, o, &graph))
            return;
    }

    // The default is drawn right here and not by a base class, so a change of the graph's plain
    // background belongs in these lines. The fill is snapped to device pixels, which avoids a
    // half-transparent rim at fractional zoom.
    PixelAlignedDrawer d (g, &graph);
    g.setColour (graph.findColour (12));
    fillOnDevicePixels (g, d, graph.getLocalBounds().toFloat());
}

void ScriptedLookAndFeel::Laf::drawAhdsrPath (juce::Graphics& g, AhdsrGraph& graph, const juce::Path& p, bool isActive)
{
    static const Id name ("drawAhdsrPath");

    if (hasRegisteredFunction (name))
    {
        const auto path = newPathObject (get()->getScriptProcessor(), p);
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &graph);
        o->setProperty ("enabled", graph.isEnabled());
        o->setProperty ("isActive", isActive);
        o->setProperty ("path", path);
        o->setProperty ("currentState", envelopeState (graph));
        // The bounds of the path and not of the graph, in contrast to the background and ball
        // functions. When isActive marks a single section, the script thus knows where on the
        // graph that section lies.
        o->setProperty ("area", pathBounds (p));
        writeEnvelopeColours (*o, &graph);
        addParentTypeProperty (*o, &graph);

        if (paint (g, name, o, &graph))
            return;
    }

    AhdsrGraph::LookAndFeelMethods::drawAhdsrPath (g, graph, p, isActive);
}

// The ball's place is given as a point in the graph's coordinates, with the full graph as area.
// The radius is up to the script.
void ScriptedLookAndFeel::Laf::drawAhdsrBall (juce::Graphics& g, AhdsrGraph& graph, juce::Point<float> p)
{
    static const Id name ("drawAhdsrBall");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &graph);
        o->setProperty ("area", localArea (graph));
        o->setProperty ("position", VarConversions::pointToVar (p));
        o->setProperty ("currentState", envelopeState (graph));
        o->setProperty ("enabled", graph.isEnabled());
        writeEnvelopeColours (*o, &graph);
        addParentTypeProperty (*o, &graph);

        if (paint (g, name, o, &graph))
            return;
    }

    AhdsrGraph::LookAndFeelMethods::drawAhdsrBall (g, graph, p);
}

void ScriptedLookAndFeel::Laf::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                              int height, bool isVertical, int thumbStartPosition, int thumbSize,
                                              bool isMouseOver, bool isMouseDown)
{
    static const Id name ("drawScrollbar");

    if (hasRegisteredFunction (name))
    {
        // The thumb's position runs along the bar, so it is added to y for a vertical bar and to x
        // for a horizontal one, while the other side takes the bar's full thickness. A horizontal
        // bar at 0, 0 of 200 by 10 with the thumb at 40 and size 60 gives the handle 40, 0, 60,
        // 10.
        const auto handle = isVertical ? juce::Rectangle<int> (x, y + thumbStartPosition, width, thumbSize)
                                       : juce::Rectangle<int> (x + thumbStartPosition, y, thumbSize, height);

        juce::DynamicObject::Ptr o = new Object();
        o->setProperty ("area", area (juce::Rectangle<int> (x, y, width, height).toFloat()));
        o->setProperty ("handle", area (handle.toFloat()));
        o->setProperty ("vertical", isVertical);
        o->setProperty ("over", isMouseOver);
        o->setProperty ("down", isMouseDown);
        // The colours come from the scrollbar's standard JUCE ids and not from the script colour
        // ids, with the thumb as first and the track as second item colour. There is no text
        // colour.
        writeComponentColour (*o, "bgColour", &bar, juce::ScrollBar::backgroundColourId);
        writeComponentColour (*o, "itemColour", &bar, juce::ScrollBar::thumbColourId);
        writeComponentColour (*o, "itemColour2", &bar, juce::ScrollBar::trackColourId);
        addParentTypeProperty (*o, &bar);

        if (paint (g, name, o, &bar))
            return;
    }

    GlobalVezuLookAndFeel::drawScrollbar (g, bar, x, y, width, height, isVertical, thumbStartPosition, thumbSize,
                                          isMouseOver, isMouseDown);
}

void ScriptedLookAndFeel::Laf::drawTableCell (juce::Graphics& g, const ScriptTableListModel::LookAndFeelData& d,
                                              const juce::String& text, int rowNumber, int columnIndex, int width,
                                              int height, bool rowIsSelected, bool cellIsSelected, bool cellIsHovered)
{
    static const Id name ("drawTableCell");

    if (hasRegisteredFunction (name))
    {
        auto o = tableObject (d);
        o->setProperty ("text", text);
        o->setProperty ("rowIndex", rowNumber);
        o->setProperty ("columnIndex", columnIndex);
        o->setProperty ("selected", rowIsSelected);
        // "selected" speaks of the whole row and "clicked" of this cell alone: in a selected row
        // several cells can be selected while one is clicked. "hover" is again about the cell.
        o->setProperty ("clicked", cellIsSelected);
        o->setProperty ("hover", cellIsHovered);
        o->setProperty ("area", area ({ 0.0f, 0.0f, (float) width, (float) height }));

        if (paint (g, name, o, nullptr))
            return;
    }

    ScriptTableListModel::LookAndFeelMethods::drawTableCell (g, d, text, rowNumber, columnIndex, width, height,
                                                             rowIsSelected, cellIsSelected, cellIsHovered);
}

// Wavetable displays and peak meters ---------------------------------------------------------------

namespace
{
/** The module the nearest module-connected panel above the widget shows; no key without one. */
void addProcessorId (Object& o, const juce::Component& c)
{
    if (auto* panel = c.findParentComponentOfClass<PanelWithProcessorConnection>())
        if (auto* p = panel->getConnectedProcessor())
            o.setProperty ("processorId", p->getId());
}

// Pairs the ids with the keys by position, so the order in the list is the meaning: { 0, 2, 1, 3 }
// reads the first item colour from id 2 and the second from id 1. A list may be shorter than the
// keys but not longer than four.
void writeColours (Object& o, const juce::Component* c, std::initializer_list<int> ids)
{
    static const Id keys[] = { "bgColour", "itemColour", "itemColour2", "textColour" };
    int i = 0;

    for (auto id : ids)
        ScriptedLookAndFeel::Laf::writeComponentColour (o, keys[i++], c, id);
}

// A wavetable display has its own assignment: the background sits at 0xff123532, and 0xff123535,
// which is the background id of the other widgets, is its second item colour. writeScriptColours
// can therefore not be used for it. Initialised directly from braces at namespace scope, the
// list's array lives as long as the program.
const std::initializer_list<int> waterfallColourIds{ (int) 0xff123532, (int) 0xff123533, (int) 0xff123535,
                                                     (int) 0xff123536 };
} // namespace

void ScriptedLookAndFeel::Laf::drawWavetableBackground (juce::Graphics& g, WaterfallComponent& wc, bool isEmpty)
{
    static const Id name ("drawWavetableBackground");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &wc);
        o->setProperty ("area", localArea (wc));
        o->setProperty ("isEmpty", isEmpty);
        addProcessorId (*o, wc);
        addParentTypeProperty (*o, &wc);
        writeColours (*o, &wc, waterfallColourIds);

        if (paint (g, name, o, &wc))
            return;
    }

    WaterfallComponent::LookAndFeelMethods::drawWavetableBackground (g, wc, isEmpty);
}

// The area is the bounding box of this one path, not that of the display. By comparing tableIndex
// with currentTableIndex a script can set off the current table, and numTables lets it fade the
// rest by distance.
void ScriptedLookAndFeel::Laf::drawWavetablePath (juce::Graphics& g, WaterfallComponent& wc, const juce::Path& p,
                                                  int tableIndex, bool isStereo, int currentTableIndex, int numTables)
{
    static const Id name ("drawWavetablePath");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, &wc);
        o->setProperty ("area", pathBounds (p));
        o->setProperty ("path", newPathObject (get()->getScriptProcessor(), p));
        o->setProperty ("tableIndex", tableIndex);
        o->setProperty ("isStereo", isStereo);
        o->setProperty ("currentTableIndex", currentTableIndex);
        o->setProperty ("numTables", numTables);
        addProcessorId (*o, wc);
        addParentTypeProperty (*o, &wc);
        writeColours (*o, &wc, waterfallColourIds);

        if (paint (g, name, o, &wc))
            return;
    }

    WaterfallComponent::LookAndFeelMethods::drawWavetablePath (g, wc, p, tableIndex, isStereo, currentTableIndex,
                                                               numTables);
}

void ScriptedLookAndFeel::Laf::drawMatrixPeakMeter (juce::Graphics& g, const float* peakValues, const float* maxPeaks,
                                                    int numChannels, bool isVertical, float segmentSize,
                                                    float paddingSize, juce::Component* c)
{
    static const Id name ("drawMatrixPeakMeter");

    // The id and the area are read from the component, so without one the script is left out and
    // the meter drawn by default.
    if (c != nullptr && hasRegisteredFunction (name))
    {
        // The raw float arrays are copied into script arrays, channel by channel. A script may
        // keep these after the call, when the pointers are no longer good.
        juce::Array<juce::var> peaks, maxima;

        for (int i = 0; i < numChannels; ++i)
        {
            peaks.add ((double) peakValues[i]);

            // Held peaks are optional. Without them "maxPeaks" is still set, as an empty array, so
            // a script can test its length and need not test for the key. If present, it has
            // numChannels entries like "peaks".
            if (maxPeaks != nullptr)
                maxima.add ((double) maxPeaks[i]);
        }

        juce::DynamicObject::Ptr o = new Object();
        addIdProperty (*o, c);
        o->setProperty ("area", localArea (*c));
        o->setProperty ("numChannels", numChannels);
        o->setProperty ("peaks", peaks);
        o->setProperty ("maxPeaks", maxima);
        o->setProperty ("isVertical", isVertical);
        o->setProperty ("segmentSize", (double) segmentSize);
        o->setProperty ("paddingSize", (double) paddingSize);
        addProcessorId (*o, *c);
        writeColours (*o, c, { 0, 2, 1, 3 });

        if (paint (g, name, o, c))
            return;
    }

    MatrixPeakMeter::LookAndFeelMethods::drawMatrixPeakMeter (g, peakValues, maxPeaks, numChannels, isVertical,
                                                              segmentSize, paddingSize, c);
}

// Flexible envelope displays ---------------------------------------------------------------------

namespace
{
// The common start of the flexible envelope's functions: id, area and four colours. The text
// colour uses the general script id, the other three the graph's own ids 12 to 14. Callers append
// their entries, so these keys come first.
juce::DynamicObject::Ptr flexObject (FlexAhdsrGraph& graph)
{
    juce::DynamicObject::Ptr o = new Object();
    ScriptedLookAndFeel::Laf::addIdProperty (*o, &graph);
    o->setProperty ("area", localArea (graph));
    ScriptedLookAndFeel::Laf::writeComponentColour (*o, "bgColour", &graph, 12);
    ScriptedLookAndFeel::Laf::writeComponentColour (*o, "itemColour", &graph, 13);
    ScriptedLookAndFeel::Laf::writeComponentColour (*o, "itemColour2", &graph, 14);
    ScriptedLookAndFeel::Laf::writeComponentColour (*o, "textColour", &graph, textColourId);
    return o;
}
} // namespace

void ScriptedLookAndFeel::Laf::drawFlexAhdsrBackground (juce::Graphics& g, FlexAhdsrGraph& graph)
{
    static const Id name ("drawFlexAhdsrBackground");

    // The common object is all this function needs, so it is built right in the call, and the &&
    // keeps it from being built when no function is registered.
    if (hasRegisteredFunction (name) && paint (g, name, flexObject (graph), &graph))
        return;

    FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrBackground (g, graph);
}

void ScriptedLookAndFeel::Laf::drawFlexAhdsrSegment (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex,
                                                     const juce::Path& path, bool isHover, bool isActive)
{
    static const Id name ("drawFlexAhdsrSegment");

    if (hasRegisteredFunction (name))
    {
        auto o = flexObject (graph);
        // The key is "state", but it holds the index of the segment. The position and curve point
        // functions use it the same way, so a script can match what it draws in each.
        o->setProperty ("state", segmentIndex);
        o->setProperty ("hover", isHover);
        o->setProperty ("active", isActive);
        // This is the path of the one segment. The position and full path functions get the shape
        // of the whole envelope under the same key.
        o->setProperty ("path", newPathObject (get()->getScriptProcessor(), path));

        if (paint (g, name, o, &graph))
            return;
    }

    FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrSegment (g, graph, segmentIndex, path, isHover, isActive);
}

void ScriptedLookAndFeel::Laf::drawFlexAhdsrPosition (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex,
                                                      juce::Point<float> point)
{
    static const Id name ("drawFlexAhdsrPosition");

    if (hasRegisteredFunction (name))
    {
        auto o = flexObject (graph);
        o->setProperty ("state", segmentIndex);
        o->setProperty ("pointOnPath", VarConversions::pointToVar (point));
        // The full shape goes along with the point, so that a script can, for instance, clip to
        // the part of the path on one side of it.
        o->setProperty ("path", newPathObject (get()->getScriptProcessor(), graph.getFullPath()));

        if (paint (g, name, o, &graph))
            return;
    }

    FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrPosition (g, graph, segmentIndex, point);
}

void ScriptedLookAndFeel::Laf::drawFlexAhdsrFullPath (juce::Graphics& g, FlexAhdsrGraph& graph)
{
    static const Id name ("drawFlexAhdsrFullPath");

    if (hasRegisteredFunction (name))
    {
        auto o = flexObject (graph);

        // The area the envelope's shape is drawn in, 10 pixels in from each side.
        const auto w = (float) graph.getWidth(), h = (float) graph.getHeight();
        // A graph of 200 by 100 gives 10, 10, 180, 80. On a graph narrower or lower than 20 pixels
        // the subtraction would turn negative, so the size stops at 0.
        o->setProperty ("pathArea",
                        area ({ 10.0f, 10.0f, juce::jmax (w - 20.0f, 0.0f), juce::jmax (h - 20.0f, 0.0f) }));

        // Keys in their order: the colours stand between the areas and the path.
        for (auto* key : { "bgColour", "itemColour", "itemColour2", "textColour" })
        {
            // Setting a key that exists keeps its old place, so it is taken out and added again to
            // move behind "pathArea". The value is copied first: a reference into the object would
            // not survive the removal.
            const auto v = o->getProperty (key);
            o->removeProperty (key);
            o->setProperty (key, v);
        }

        o->setProperty ("path", newPathObject (get()->getScriptProcessor(), graph.getFullPath()));

        if (paint (g, name, o, &graph))
            return;
    }

    FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrFullPath (g, graph);
}

// The point comes in graph coordinates, and both mouse states refer to this point and not to the
// graph. The shape of the envelope is not passed along.
void ScriptedLookAndFeel::Laf::drawFlexAhdsrCurvePoint (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex,
                                                        juce::Point<float> point, bool isHover, bool isDown)
{
    static const Id name ("drawFlexAhdsrCurvePoint");

    if (hasRegisteredFunction (name))
    {
        auto o = flexObject (graph);
        o->setProperty ("state", segmentIndex);
        o->setProperty ("curvePoint", VarConversions::pointToVar (point));
        o->setProperty ("hover", isHover);
        o->setProperty ("down", isDown);

        if (paint (g, name, o, &graph))
            return;
    }

    FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrCurvePoint (g, graph, segmentIndex, point, isHover, isDown);
}

void ScriptedLookAndFeel::Laf::drawFlexAhdsrText (juce::Graphics& g, FlexAhdsrGraph& graph, const juce::String& text)
{
    static const Id name ("drawFlexAhdsrText");

    if (hasRegisteredFunction (name))
    {
        auto o = flexObject (graph);
        o->setProperty ("text", text);

        if (paint (g, name, o, &graph))
            return;
    }

    FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrText (g, graph, text);
}

// Script table headers ----------------------------------------------------------------------------

juce::LookAndFeel& ScriptedLookAndFeel::Laf::getScriptTableLook()
{
    // Made on first use, so a look that never paints a script table header does not build one. The
    // reference returned stays good as long as this object keeps the pointer, and later calls get
    // the same look.
    if (scriptTableLook == nullptr)
        scriptTableLook = std::make_unique<ScriptTableListModel::DefaultLookAndFeel>();

    return *scriptTableLook;
}

void ScriptedLookAndFeel::Laf::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    static const Id name ("drawTableHeaderBackground");

    if (hasRegisteredFunction (name))
    {
        // The header's colours are looked up through its table model's helper, as the header
        // component has no script colour ids of its own here. For a header of another kind of
        // table the four colours are 0.
        auto o = tableObject (ScriptTableListModel::getHeaderLookAndFeelData (header));
        o->setProperty ("area", localArea (header));

        if (paint (g, name, o, &header))
            return;
    }

    // A script table keeps its own header look; any other table the engine's: its look data
    // has all four colours 0, so the script table's drawing would leave its header and its
    // column names invisible.
    if (ScriptTableListModel::isScriptTableHeader (header))
        getScriptTableLook().drawTableHeaderBackground (g, header);
    else
        GlobalVezuLookAndFeel::drawTableHeaderBackground (g, header);
}

void ScriptedLookAndFeel::Laf::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                      const juce::String& columnName, int columnId, int width,
                                                      int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    static const Id name ("drawTableHeaderColumn");

    if (hasRegisteredFunction (name))
    {
        const auto d = ScriptTableListModel::getHeaderLookAndFeelData (header);
        auto o = tableObject (d);
        o->setProperty ("text", columnName);
        // Under the key "columnIndex" goes JUCE's column id, which stays with a column when the
        // user reorders the header and is never 0. It can be compared directly with
        // "sortColumnId".
        o->setProperty ("columnIndex", columnId);
        o->setProperty ("hover", isMouseOver);
        o->setProperty ("down", isMouseDown);
        o->setProperty ("sortColumnId", d.sortColumnId);
        o->setProperty ("sortForwards", d.sortForwards);
        o->setProperty ("area", area ({ 0.0f, 0.0f, (float) width, (float) height }));

        if (paint (g, name, o, &header))
            return;
    }

    // The same test as for the header's background, so that the columns and the surface behind
    // them come from one look.
    if (ScriptTableListModel::isScriptTableHeader (header))
        getScriptTableLook().drawTableHeaderColumn (g, header, columnName, columnId, width, height, isMouseOver,
                                                    isMouseDown, columnFlags);
    else
        GlobalVezuLookAndFeel::drawTableHeaderColumn (g, header, columnName, columnId, width, height, isMouseOver,
                                                      isMouseDown, columnFlags);
}

// Popup menus and alert windows --------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    static const Id name ("drawPopupMenuBackground");

    if (hasRegisteredFunction (name))
    {
        // The object has a width and a height but no "area", unlike that of the menu items. The
        // menu window is not known here, so paint gets no component either.
        juce::DynamicObject::Ptr o = new Object();
        o->setProperty ("width", width);
        o->setProperty ("height", height);

        if (paint (g, name, o, nullptr))
            return;
    }

    // Only this look-and-feel's own colour counts; none gives black.
    const auto id = juce::PopupMenu::backgroundColourId;
    // Asking JUCE for a colour that was never set trips an assertion, so isColourSpecified is
    // asked first.
    g.setColour (isColourSpecified (id) ? findColour (id) : juce::Colours::black);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));
}

// One function draws both the items and the section headers of a menu, told apart by
// "isSectionHeader". The shortcut text and the given text colour are not passed to it; only the
// default drawing uses them.
void ScriptedLookAndFeel::Laf::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& itemArea,
                                                  bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                  bool hasSubMenu, const juce::String& text,
                                                  const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                  const juce::Colour* textColourToUse)
{
    static const Id name ("drawPopupMenuItem");

    if (hasRegisteredFunction (name))
    {
        auto* o = get();
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("area", area (itemArea.toFloat()));
        p->setProperty ("isSeparator", isSeparator);
        p->setProperty ("isSectionHeader", false);
        p->setProperty ("isActive", isActive);
        p->setProperty ("isHighlighted", isHighlighted);
        p->setProperty ("isTicked", isTicked);
        p->setProperty ("hasSubMenu", hasSubMenu);
        p->setProperty ("text", text);

        // Only an icon that is a plain drawable path can be handed to a script. An image, a
        // composite or no icon at all gives a void value, but the key is there in each case, so
        // the function can test it directly.
        if (auto* dp = dynamic_cast<const juce::DrawablePath*> (icon); dp != nullptr && o != nullptr)
            p->setProperty ("path", newPathObject (o->getScriptProcessor(), dp->getPath()));
        else
            p->setProperty ("path", juce::var());

        if (paint (g, name, p, nullptr))
            return;
    }

    PopupLookAndFeel::drawPopupMenuItem (g, itemArea, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                         shortcutKeyText, icon, textColourToUse);
}

// Calls the item function with "isSectionHeader" set and the states off. A script that ignores
// this flag will draw headers like inactive items. No "path" is set here, as a header has no icon.
void ScriptedLookAndFeel::Laf::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& headerArea,
                                                           const juce::String& sectionName)
{
    static const Id name ("drawPopupMenuItem");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("area", area (headerArea.toFloat()));
        p->setProperty ("isSeparator", false);
        p->setProperty ("isSectionHeader", true);
        p->setProperty ("isActive", false);
        p->setProperty ("isHighlighted", false);
        p->setProperty ("isTicked", false);
        p->setProperty ("hasSubMenu", false);
        p->setProperty ("text", sectionName);

        if (paint (g, name, p, nullptr))
            return;
    }

    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colours::white);
    // Starts 12 pixels in and takes 16 off the width, which leaves 4 on the right: a header 200
    // wide has its text between 12 and 196. Only the upper four fifths of the height are used,
    // with the text at their bottom, so of 25 pixels the last 5 stay free.
    g.drawFittedText (sectionName, headerArea.getX() + 12, headerArea.getY(), headerArea.getWidth() - 16,
                      (int) ((float) headerArea.getHeight() * 0.8f), juce::Justification::bottomLeft, 1, 0.0f);
}

void ScriptedLookAndFeel::Laf::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                          int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    static const Id name ("getIdealPopupMenuItemSize");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("text", text);
        p->setProperty ("isSeparator", isSeparator);
        p->setProperty ("standardMenuHeight", standardMenuItemHeight);

        // A function may answer in two forms: an array of width and height, or a single number for
        // the height. Anything else, such as no result at all, goes on to the default size.
        const auto result = get()->callFunctionForValue (name, juce::var (p.get()));

        // An array shorter than two elements cannot give both sizes: the default takes over.
        if (auto* a = result.getArray(); a != nullptr && a->size() >= 2)
        {
            idealWidth = (int) (*a)[0];
            idealHeight = (int) (*a)[1];
            return;
        }

        if (result.isInt() || result.isInt64() || result.isDouble())
        {
            // A single number sets the height alone; idealWidth is left as the caller passed it
            // in. An array is the way for a script to give a width.
            idealHeight = (int) result;
            return;
        }
    }

    PopupLookAndFeel::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

MarkdownStyleData ScriptedLookAndFeel::Laf::getAlertWindowMarkdownStyleData()
{
    static const Id name ("getAlertWindowMarkdownStyleData");

    // The markdown defaults at 14 in white at 0xCC, with or without a function.
    auto style = MessageWithIcon::LookAndFeelMethods::getAlertWindowMarkdownStyleData();

    // Returns after the style is fetched, so that alert windows look the same with and without a
    // script object when no function changes them.
    if (!hasRegisteredFunction (name))
        return style;

    auto colour = [] (juce::Colour c) { return (juce::int64) c.getARGB(); };

    juce::DynamicObject::Ptr p = new Object();
    p->setProperty ("textColour", colour (style.textColour));
    p->setProperty ("codeColour", colour (style.codeColour));
    p->setProperty ("linkColour", colour (style.linkColour));
    p->setProperty ("headlineColour", colour (style.headlineColour));
    // Fonts go to the script as typeface names and come back as names too, to be looked up again
    // further down. Their height is not part of the name; the size of the body text is passed
    // separately.
    p->setProperty ("headlineFont", style.boldFont.getTypefaceName());
    p->setProperty ("font", style.font.getTypefaceName());
    p->setProperty ("fontSize", (double) style.fontSize);

    const auto result = get()->callFunctionForValue (name, juce::var (p.get()));

    // A function that does not return an object leaves the style as it is. The check matters,
    // since everything below reads from the result by key.
    if (!result.isObject())
        return style;

    // Once an object has come back, the four colours are read from it without asking whether the
    // key exists. Returning the object that was passed in, with some entries changed, thus keeps
    // the other colours.
    auto toColour = [&] (const char* key) { return juce::Colour (VarConversions::toColour (result[key])); };
    style.textColour = toColour ("textColour");
    style.linkColour = toColour ("linkColour");
    style.codeColour = toColour ("codeColour");
    style.headlineColour = toColour ("headlineColour");

    auto fontName = [&] (const char* key)
    { return result.hasProperty (key) ? result[key].toString() : juce::String ("Default"); };

    // Read before boldFont is replaced two lines below. Both the headline and the body font are
    // created at this height.
    const auto height = style.boldFont.getHeight();
    auto* host = getModuleHost();
    // Fonts a script names may be ones the project brings along, so the host's font provider
    // resolves the name. Without a host there is no such list, and JUCE's default font is used at
    // the same height.
    style.boldFont = host != nullptr ? host->getFontProvider().getFontFromString (fontName ("headlineFont"), height)
                                     : juce::Font (height);
    style.fontSize = (float) (double) result["fontSize"];
    style.font =
        host != nullptr ? host->getFontProvider().getFontFromString (fontName ("font"), height) : juce::Font (height);
    return style;
}

juce::Image ScriptedLookAndFeel::Laf::createIcon (int iconType)
{
    static const Id name ("drawAlertWindowIcon");
    static const char* typeNames[] = { "Info", "Warning", "Question", "Error" };

    // Made even if the script draws its own, because its size sets the size of the script's image
    // and because it is the answer if the function does not run.
    auto builtIn = MessageWithIcon::LookAndFeelMethods::createIcon (iconType);

    if (get() == nullptr)
        return builtIn;

    juce::DynamicObject::Ptr p = new Object();
    // The number of the icon type goes out as a word, from the list above. The range test keeps a
    // number outside 0 to 3 from reading past the end of that list.
    p->setProperty ("type", juce::isPositiveAndBelow (iconType, 4) ? typeNames[iconType] : "");
    p->setProperty ("area", juce::Array<juce::var>{ 0, 0, builtIn.getWidth(), builtIn.getHeight() });

    // A built-in icon without an image has the size 0 by 0, and an image must have at least one
    // pixel each way to be drawn into. The last argument clears it, so whatever the script leaves
    // out stays transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, builtIn.getWidth()), juce::jmax (1, builtIn.getHeight()),
                       true);

    {
        // In a block of its own, so that the graphics is destroyed, and its drawing complete,
        // before the image is returned.
        juce::Graphics g (image);

        // Runs the function directly and not by way of paint, as the target is an image and not a
        // component. The var refers to the same object as p, so a change the script makes to
        // "type" can be read from p below. An untouched type is a word, which converts to 0 and is
        // not taken for -1.
        if (!get()->runPaintFunction (g, name, juce::var (p.get()), nullptr))
            return builtIn;
    }

    // The script may have changed the type: -1 asks for no icon.
    if ((int) p->getProperty ("type") == -1)
        return {};

    return image;
}

// The script function is named "drawAlertWindow". It gets the window's area and title but not the
// laid-out message or its text area, which only the default uses.
void ScriptedLookAndFeel::Laf::drawAlertBox (juce::Graphics& g, juce::AlertWindow& w,
                                             const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    static const Id name ("drawAlertWindow");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("area", localArea (w));
        p->setProperty ("title", w.getName());
        addParentTypeProperty (*p, &w);

        if (paint (g, name, p, &w))
            return;
    }

    AlertWindowLookAndFeel::drawAlertBox (g, w, textArea, layout);
}

// Analyser and filter displays ------------------------------------------------------------------------

void ScriptedLookAndFeel::Laf::drawOscilloscopeBackground (juce::Graphics& g, RingBufferComponentBase& rb,
                                                           juce::Rectangle<float> backgroundArea)
{
    static const Id name ("drawAnalyserBackground");

    // A ring buffer display need not be a component, and without one there is neither id nor
    // colours, so the default draws. The function names say "Analyser", and all displays that come
    // through these methods share them.
    if (auto* c = rb.asComponent(); c != nullptr && hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        addIdProperty (*p, c);
        p->setProperty ("area", area (backgroundArea));
        // A count of 3 writes the background and two item colours. An analyser function gets no
        // "itemColour3" and no "textColour", unlike the filter functions, which ask for five.
        writeDisplayColours (*p, c, RingBufferComponentBase::bgColour, 3);

        if (paint (g, name, p, c))
            return;
    }

    RingBufferComponentBase::LookAndFeelMethods::drawOscilloscopeBackground (g, rb, backgroundArea);
}

void ScriptedLookAndFeel::Laf::drawOscilloscopePath (juce::Graphics& g, RingBufferComponentBase& rb,
                                                     const juce::Path& path)
{
    static const Id name ("drawAnalyserPath");

    if (auto* c = rb.asComponent(); c != nullptr && hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        addIdProperty (*p, c);
        p->setProperty ("area", localArea (*c));
        p->setProperty ("path", newPathObject (get()->getScriptProcessor(), path));
        // "area" is the whole display and "pathArea" the box around the curve, so a script can
        // scale to the one and fill by the other. The AHDSR path function, by contrast, gives the
        // path's box as "area".
        p->setProperty ("pathArea", pathBounds (path));
        writeDisplayColours (*p, c, RingBufferComponentBase::bgColour, 3);

        if (paint (g, name, p, c))
            return;
    }

    RingBufferComponentBase::LookAndFeelMethods::drawOscilloscopePath (g, rb, path);
}

void ScriptedLookAndFeel::Laf::drawAnalyserGrid (juce::Graphics& g, RingBufferComponentBase& rb, const juce::Path& grid)
{
    static const Id name ("drawAnalyserGrid");

    if (auto* c = rb.asComponent(); c != nullptr && hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        addIdProperty (*p, c);
        p->setProperty ("area", localArea (*c));
        // The lines come as one finished path under the key "grid", to be stroked in a single
        // call. There is no separate box for it, as the area of the display is given.
        p->setProperty ("grid", newPathObject (get()->getScriptProcessor(), grid));
        writeDisplayColours (*p, c, RingBufferComponentBase::bgColour, 3);

        if (paint (g, name, p, c))
            return;
    }

    RingBufferComponentBase::LookAndFeelMethods::drawAnalyserGrid (g, rb, grid);
}

void ScriptedLookAndFeel::Laf::drawFilterBackground (juce::Graphics& g, FilterGraph& graph)
{
    static const Id name ("drawFilterBackground");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        addIdProperty (*p, &graph);
        p->setProperty ("area", localArea (graph));
        // From 0x400 on the graph's five colour ids follow the order of the keys: background,
        // three item colours, text. The drag handles use the same start on their overlay, so a
        // script can treat both alike.
        writeDisplayColours (*p, &graph, 0x400, 5);

        if (paint (g, name, p, &graph))
            return;
    }

    if (auto* css = sheetFallback<FilterGraph::LookAndFeelMethods> (name))
        css->drawFilterBackground (g, graph);
    else
        FilterGraph::LookAndFeelMethods::drawFilterBackground (g, graph);
}

void ScriptedLookAndFeel::Laf::drawFilterPath (juce::Graphics& g, FilterGraph& graph, const juce::Path& path)
{
    static const Id name ("drawFilterPath");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        addIdProperty (*p, &graph);
        p->setProperty ("area", localArea (graph));
        p->setProperty ("path", newPathObject (get()->getScriptProcessor(), path));
        // The box of the response curve, which need not match the graph's bounds. With no curve it
        // is 0, 0, 0, 0, so a script can skip a gradient that would have no height.
        p->setProperty ("pathArea", pathBounds (path));
        writeDisplayColours (*p, &graph, 0x400, 5);

        if (paint (g, name, p, &graph))
            return;
    }

    if (auto* css = sheetFallback<FilterGraph::LookAndFeelMethods> (name))
        css->drawFilterPath (g, graph, path);
    else
        FilterGraph::LookAndFeelMethods::drawFilterPath (g, graph, path);
}

// The grid is a call of its own, so a script may replace the lines and leave the background and
// curve to the sheet or the default, or the other way round.
void ScriptedLookAndFeel::Laf::drawFilterGridLines (juce::Graphics& g, FilterGraph& graph, const juce::Path& grid)
{
    static const Id name ("drawFilterGridLines");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        addIdProperty (*p, &graph);
        p->setProperty ("area", localArea (graph));
        p->setProperty ("grid", newPathObject (get()->getScriptProcessor(), grid));
        writeDisplayColours (*p, &graph, 0x400, 5);

        if (paint (g, name, p, &graph))
            return;
    }

    if (auto* css = sheetFallback<FilterGraph::LookAndFeelMethods> (name))
        css->drawFilterGridLines (g, graph, grid);
    else
        FilterGraph::LookAndFeelMethods::drawFilterGridLines (g, graph, grid);
}

void ScriptedLookAndFeel::Laf::drawFilterDragHandle (juce::Graphics& g, FilterDragOverlay& overlay, int index,
                                                     juce::Rectangle<float> handleBounds,
                                                     const FilterDragOverlay::DragData& d)
{
    static const Id name ("drawFilterDragHandle");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        addIdProperty (*p, &overlay);
        p->setProperty ("area", localArea (overlay));
        p->setProperty ("index", index);
        // The handle's rectangle lies in the coordinates of the overlay, whose full size is
        // "area". A script can therefore draw beyond the handle, for instance a guide line across
        // the whole display.
        p->setProperty ("handle", area (handleBounds));
        p->setProperty ("selected", d.selected);
        p->setProperty ("enabled", d.enabled);
        p->setProperty ("drag", d.drag);
        p->setProperty ("hover", d.hover);
        // The band's settings are passed as numbers and unformatted, so units and rounding are up
        // to the script. "index" tells the bands apart.
        p->setProperty ("frequency", (double) d.frequency);
        p->setProperty ("Q", (double) d.q);
        p->setProperty ("gain", (double) d.gain);
        p->setProperty ("type", d.type);
        writeDisplayColours (*p, &overlay, 0x400, 5);

        if (paint (g, name, p, &overlay))
            return;
    }

    if (auto* css = sheetFallback<FilterDragOverlay::LookAndFeelMethods> (name))
        css->drawFilterDragHandle (g, overlay, index, handleBounds, d);
    else
        FilterDragOverlay::LookAndFeelMethods::drawFilterDragHandle (g, overlay, index, handleBounds, d);
}

// Preset browser -----------------------------------------------------------------------------------

juce::Path ScriptedLookAndFeel::Laf::createPresetBrowserIcons (const juce::String& id)
{
    static const Id name ("createPresetBrowserIcons");

    if (auto* o = get(); o != nullptr && hasRegisteredFunction (name))
    {
        // The result holds the path object: it must outlive the read.
        const auto result = o->callFunctionForValue (name, id);

        // The path is returned by value, so it is copied before the result goes. If the function
        // returns something that is no path object, the built-in icon for this id is used, so a
        // script may answer only the ids it wants to change.
        if (auto* p = PathObject::fromVar (result))
            return p->getPath();
    }

    return PresetBrowserLookAndFeelMethods::createPresetBrowserIcons (id);
}

void ScriptedLookAndFeel::Laf::drawPresetBrowserBackground (juce::Graphics& g, juce::Component& browser)
{
    static const Id name ("drawPresetBrowserBackground");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("area", localArea (browser));
        writeBrowserColours (*p, *this);

        // Passes the browser itself as component, while the columns, list items, search bar,
        // dialogs and tags pass none and draw through graphics shared by function.
        if (paint (g, name, p, &browser))
            return;
    }

    if (auto* css = sheetFallback<PresetBrowserLookAndFeelMethods> (name))
        css->drawPresetBrowserBackground (g, browser);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserBackground (g, browser);
}

void ScriptedLookAndFeel::Laf::drawPresetBrowserColumnBackground (juce::Graphics& g, juce::Component& column,
                                                                  int columnIndex, juce::Rectangle<int> listArea,
                                                                  const juce::String& emptyText)
{
    static const Id name ("drawPresetBrowserColumnBackground");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("area", area (listArea.toFloat()));
        // Tells the browser's columns apart. "text" is the message for a column without entries,
        // so a script should expect it to have no content when there is something to list.
        p->setProperty ("columnIndex", columnIndex);
        p->setProperty ("text", emptyText);
        writeBrowserColours (*p, *this);

        if (paint (g, name, p, nullptr))
            return;
    }

    if (auto* css = sheetFallback<PresetBrowserLookAndFeelMethods> (name))
        css->drawPresetBrowserColumnBackground (g, column, columnIndex, listArea, emptyText);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserColumnBackground (g, column, columnIndex, listArea,
                                                                            emptyText);
}

// The row's position inside the list goes out as "area". The edit flag is not given to the script;
// only the sheet's look and the default receive it.
void ScriptedLookAndFeel::Laf::drawPresetBrowserListItem (juce::Graphics& g, juce::Component& column, int columnIndex,
                                                          int rowIndex, const juce::String& itemText,
                                                          juce::Rectangle<int> position, bool selected, bool editFlag,
                                                          bool hover)
{
    static const Id name ("drawPresetBrowserListItem");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("area", area (position.toFloat()));
        p->setProperty ("columnIndex", columnIndex);
        p->setProperty ("rowIndex", rowIndex);
        p->setProperty ("text", itemText);
        p->setProperty ("selected", selected);
        p->setProperty ("hover", hover);
        writeBrowserColours (*p, *this);

        if (paint (g, name, p, nullptr))
            return;
    }

    if (auto* css = sheetFallback<PresetBrowserLookAndFeelMethods> (name))
        css->drawPresetBrowserListItem (g, column, columnIndex, rowIndex, itemText, position, selected, editFlag,
                                        hover);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserListItem (g, column, columnIndex, rowIndex, itemText,
                                                                    position, selected, editFlag, hover);
}

void ScriptedLookAndFeel::Laf::drawPresetBrowserSearchBar (juce::Graphics& g, juce::Component& searchLabel,
                                                           juce::Rectangle<int> barArea)
{
    static const Id name ("drawPresetBrowserSearchBar");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr p = new Object();
        p->setProperty ("area", area (barArea.toFloat()));
        writeBrowserColours (*p, *this);

        // Always the built-in icon, from its stored (upside down) form turned by half a turn, so
        // that its handle points to the lower right as the default bar's does, and fitted where
        // the default draws it.
        auto icon = PathFactory::magnifierUpsideDown();
        icon.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
        // The turn above goes around the origin and so throws the icon out of the visible area.
        // This step brings it back: it measures the turned shape, scales it with its proportions
        // kept and places it in the 18 by 18 box at 6, 5. It has to come second.
        icon.applyTransform (icon.getTransformToScaleToFit ({ 6.0f, 5.0f, 18.0f, 18.0f }, true));
        p->setProperty ("icon", newPathObject (get()->getScriptProcessor(), icon));

        if (paint (g, name, p, nullptr))
            return;
    }

    if (auto* css = sheetFallback<PresetBrowserLookAndFeelMethods> (name))
        css->drawPresetBrowserSearchBar (g, searchLabel, barArea);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserSearchBar (g, searchLabel, barArea);
}

void ScriptedLookAndFeel::Laf::drawPresetBrowserDialog (juce::Graphics& g, juce::Component& dialog,
                                                        juce::Rectangle<int> dialogArea, juce::Rectangle<int> labelArea,
                                                        const juce::String& title, const juce::String& text)
{
    static const Id name ("drawPresetBrowserDialog");

    // No widget: every dialog of this look shares the function's graphics.
    if (get() != nullptr)
    {
        juce::DynamicObject::Ptr o = new Object();
        o->setProperty ("area", area (dialogArea.toFloat()));
        o->setProperty ("labelArea", area (labelArea.toFloat()));
        o->setProperty ("title", title);
        o->setProperty ("text", text);
        writeBrowserColours (*o, *this);

        // There is no test for the function's name in front of the block: with a script object the
        // properties are built in any case, and paint tells whether the function drew the dialog.
        if (paint (g, name, o, nullptr))
            return;
    }

    if (auto* css = sheetFallback<PresetBrowserLookAndFeelMethods> (name))
        css->drawPresetBrowserDialog (g, dialog, dialogArea, labelArea, title, text);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserDialog (g, dialog, dialogArea, labelArea, title, text);
}

void ScriptedLookAndFeel::Laf::drawPresetBrowserTag (juce::Graphics& g, juce::Component& tag, bool hover, bool blinking,
                                                     bool value, bool selected, const juce::String& text,
                                                     juce::Rectangle<int> tagArea)
{
    static const Id name ("drawPresetBrowserTag");

    if (hasRegisteredFunction (name))
    {
        juce::DynamicObject::Ptr o = new Object();
        // The tag's full local bounds and not the tagArea argument, which only the other two
        // drawings use. A script that wants a margin has to take it off itself.
        o->setProperty ("area", localArea (tag));
        o->setProperty ("text", text);
        o->setProperty ("hover", hover);
        o->setProperty ("blinking", blinking);
        o->setProperty ("value", value);
        o->setProperty ("selected", selected);
        writeBrowserColours (*o, *this);

        if (paint (g, name, o, nullptr))
            return;
    }

    if (auto* css = sheetFallback<PresetBrowserLookAndFeelMethods> (name))
        css->drawPresetBrowserTag (g, tag, hover, blinking, value, selected, text, tagArea);
    else
        PresetBrowserLookAndFeelMethods::drawPresetBrowserTag (g, tag, hover, blinking, value, selected, text, tagArea);
}

// Slider modulation popups --------------------------------------------------------------------------

namespace
{
// Gives x, y, width and height as an array of whole numbers. The popup functions and the drag
// layout use this form, so the script indexes the rectangle with 0 to 3.
juce::var rectangleVar (juce::Rectangle<int> r)
{
    return juce::Array<juce::var>{ r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

/** What both popup functions get, in their order: the slider's id, the area, the background's
    label area, the slider's colours (keyed "itemColour", not the slider functions' "itemColour1"),
    the range, the dragger's value, the mouse state and the target. */
juce::DynamicObject::Ptr popupProperties (juce::Component& slider,
                                          const DiVivada::HoverPopupLookandFeel::ModulationDragInfo& d,
                                          const juce::Rectangle<int>* labelArea)
{
    static const Id bg ("bgColour"), item ("itemColour"), item2 ("itemColour2"), text ("textColour");

    juce::DynamicObject::Ptr p = new Object();
    ScriptedLookAndFeel::Laf::addIdProperty (*p, &slider);
    p->setProperty ("area", rectangleVar (d.area));

    // The label area doubles as the switch between the two callers. The background passes one and
    // gets "labelArea"; the dragger passes null and gets "value" in its place further down.
    // Neither function sees both keys.
    if (labelArea != nullptr)
        p->setProperty ("labelArea", rectangleVar (*labelArea));

    ScriptedLookAndFeel::Laf::writeComponentColour (*p, bg, &slider, bgColourId);
    ScriptedLookAndFeel::Laf::writeComponentColour (*p, item, &slider, itemColourId);
    ScriptedLookAndFeel::Laf::writeComponentColour (*p, item2, &slider, itemColour2Id);
    ScriptedLookAndFeel::Laf::writeComponentColour (*p, text, &slider, textColourId);
    p->setProperty ("min", d.min);
    p->setProperty ("max", d.max);

    if (labelArea == nullptr)
        p->setProperty ("value", d.value);

    p->setProperty ("clicked", d.clicked);
    p->setProperty ("hover", d.hover);
    p->setProperty ("targetName", d.targetName);
    return p;
}

// The popup's drawing should belong to the popup component. If the slider is of another class or
// has no popup at the moment, the slider itself serves, so the result is never null. The cast
// gives both sides of the choice one common type.
juce::Component* popupOf (juce::Component& slider)
{
    auto* s = dynamic_cast<DiVivada*> (&slider);
    return s != nullptr && s->getHoverPopup() != nullptr ? static_cast<juce::Component*> (s->getHoverPopup()) : &slider;
}
} // namespace

DiVivada::HoverPopupLookandFeel::ModulatorDragData
ScriptedLookAndFeel::Laf::getModulatorDragData (juce::Component& slider, juce::StringArray sourceNames)
{
    static const Id name ("getModulatorDragData");

    // The default places the drag areas itself from the source names. As soon as a function is
    // registered it is not consulted, not even if the function returns nothing usable.
    if (!hasRegisteredFunction (name))
        return HoverPopupLookandFeel::getModulatorDragData (slider, sourceNames);

    // The script starts from an empty layout and places everything itself.
    ModulatorDragData layout;
    // A new layout may already contain drag areas. They are removed before the layout is turned
    // into the script's object, so that the script does not get entries it did not make.
    layout.dragAreas.clear();
    auto form = layout.toJSON();
    // Points into the object that form owns, so form has to outlive it. The entries added here
    // stand beside those of the empty layout.
    auto* o = form.getDynamicObject();
    // In the coordinates of the parent, like "parentBounds" below, so that a script can check
    // whether its layout still fits into the parent. Without a parent that rectangle is all zeros.
    o->setProperty ("sliderBounds", rectangleVar (slider.getBoundsInParent()));

    const auto* parent = slider.getParentComponent();
    o->setProperty ("parentBounds",
                    rectangleVar (parent != nullptr ? parent->getLocalBounds() : juce::Rectangle<int>()));

    juce::Array<juce::var> names;

    for (const auto& n : sourceNames)
        names.add (n);

    o->setProperty ("connections", names);

    // The layout is read from what the function returns and not from form. A script that fills in
    // the object it was given must also return it.
    layout.fromJSON (get()->callFunctionForValue (name, form));
    return layout;
}

void ScriptedLookAndFeel::Laf::drawModulationDragBackground (juce::Graphics& g, juce::Component& slider,
                                                             const ModulationDragInfo& d,
                                                             juce::Rectangle<int> labelArea)
{
    static const Id name ("drawModulationDragBackground");

    if (hasRegisteredFunction (name))
    {
        auto p = popupProperties (slider, d, &labelArea);

        // The details of the hovered source are added only while there is one. Otherwise the keys
        // are absent, so a script should look at "hover" first.
        if (d.hover)
        {
            p->setProperty ("hoverSourceName", d.sourceName);
            p->setProperty ("hoverSourceIndex", d.sourceIndex);
            p->setProperty ("hoverMode", d.mode);
            p->setProperty ("hoverValugetIntere", d.value);
            p->setProperty ("hoverText", d.valueText);
        }

        // The colours and the id in the object are the slider's, but the drawing is tied to the
        // popup that is being painted, which is why two different components are involved.
        if (paint (g, name, p, popupOf (slider)))
            return;
    }

    HoverPopupLookandFeel::drawModulationDragBackground (g, slider, d, labelArea);
}

void ScriptedLookAndFeel::Laf::drawModulationDragger (juce::Graphics& g, juce::Component& slider,
                                                      const ModulationDragInfo& d)
{
    static const Id name ("drawModulationDragger");

    if (hasRegisteredFunction (name))
    {
        // The null label area makes popupProperties write the dragger's "value". The source's
        // name, index and mode are set without a test of the hover state, since a dragger stands
        // for one fixed source.
        auto p = popupProperties (slider, d, nullptr);
        p->setProperty ("sourceName", d.sourceName);
        p->setProperty ("sourceIndex", d.sourceIndex);
        p->setProperty ("mode", d.mode);

        if (paint (g, name, p, popupOf (slider)))
            return;
    }

    HoverPopupLookandFeel::drawModulationDragger (g, slider, d);
}

} // namespace vezu::ScriptingObjects
