// The property rows of the graph editor: the row each property id gets, the parameter defaults
// and the effective node colour, the colour row (stored format, typed text, the selector), the
// toggle row with undo, the slider whose range follows value and limits, and the rows drawn.

#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "runtime/gui/ComponentTreeSearch.h"
#include "ui/look/UiColours.h"
#include "ui/radedodade/PropertyWidgets.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// Runs the message loop for a fixed time so that queued change messages reach their rows. It
// serves the steps whose result is checked once, after everything pending has been handled.
void runWidgetLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Opens the editor of the row's first Label child and returns it, or nullptr if the row has none.
// A text row applies its length limit and multi-line mode when the label creates its editor, so
// both can be read only from an opened one. The label owns the editor.
juce::TextEditor* openTextEditorOf (juce::Component& row)
{
    for (auto* c : row.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
        {
            l->showEditor();
            return l->getCurrentTextEditor();
        }

    return nullptr;
}

// Makes a Parameter without a parent and with nothing but ID, limits and value. The defaults test
// depends on the step, skew, converter and inversion properties being absent. Note the argument
// order: the value comes before its limits.
juce::ValueTree widgetParameter (double value, double minValue, double maxValue)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "P", nullptr);
    p.setProperty (PropertyIds::MinValue, minValue, nullptr);
    p.setProperty (PropertyIds::MaxValue, maxValue, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    return p;
}

//==============================================================================
TEST (PropertyWidgets, EachPropertyIdGetsItsRow)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    enum class Kind
    {
        colour,
        slider,
        choice,
        toggle,
        text
    };

    struct Case
    {
        const char* id;
        Kind kind;
        int maxLength; // text rows only
        bool multiLine;
    };

    // The colour and slider rows take the full id, the others the part after the first ".".
    const Case cases[] = {
        { "NodeColour", Kind::colour, 0, false },
        { "x.NodeColour", Kind::text, 256, false },
        { "MinValue", Kind::slider, 0, false },
        { "MaxValue", Kind::slider, 0, false },
        { "Value", Kind::slider, 0, false },
        { "DefaultValue", Kind::slider, 0, false },
        { "ExternalModulation", Kind::choice, 0, false },
        { "p.ExternalModulation", Kind::choice, 0, false },
        { "TextToValueConverter", Kind::choice, 0, false },
        { "AllowCompilation", Kind::toggle, 0, false },
        { "core.HasTail", Kind::toggle, 0, false },
        { "a.b.HasTail", Kind::text, 256, false },
        { "a.b.TextToValueConverter", Kind::text, 256, false },
        { "a.b.ExternalModulation", Kind::text, 256, false },
        { "HasTail.Name", Kind::text, 256, false },
        { "Inverted", Kind::text, 256, false }, // not one of the on/off rows
        { "Comment", Kind::text, 2048, true },
        { "Name", Kind::text, 256, false },
    };

    // The tree starts without any property, so the row type has to follow from the id alone. The
    // text of 3000 characters exceeds the largest limit, 2048, so the length left in an editor is
    // that row's limit.
    juce::ValueTree tree (PropertyIds::Node);
    const juce::String longText = juce::String::repeatedString ("a", 3000);

    for (const auto& c : cases)
    {
        // "core.HasTail" is looked up as "HasTail" and becomes a toggle. "a.b.HasTail" is looked
        // up as "b.HasTail", which matches nothing and falls back to text, as does "HasTail.Name",
        // looked up as "Name". The row's name stays the full id in each case.
        auto row = createPropertyComponent (tree, c.id, nullptr);
        ASSERT_NE (row, nullptr) << c.id;
        EXPECT_EQ (row->getName(), c.id);

        switch (c.kind)
        {
        case Kind::colour:
            EXPECT_NE (dynamic_cast<ColourSelectorPropertyComponent*> (row.get()), nullptr) << c.id;
            break;
        case Kind::slider:
            EXPECT_NE (dynamic_cast<SliderWithLimit*> (row.get()), nullptr) << c.id;
            break;
        case Kind::choice:
            EXPECT_NE (dynamic_cast<juce::ChoicePropertyComponent*> (row.get()), nullptr) << c.id;
            break;
        case Kind::toggle:
            EXPECT_NE (dynamic_cast<ToggleButtonPropertyComponent*> (row.get()), nullptr) << c.id;
            break;
        case Kind::text:
        {
            ASSERT_NE (dynamic_cast<juce::TextPropertyComponent*> (row.get()), nullptr) << c.id;
            row->setSize (300, 100);
            auto* editor = openTextEditorOf (*row);
            ASSERT_NE (editor, nullptr) << c.id;
            EXPECT_EQ (editor->isMultiLine(), c.multiLine) << c.id;
            // insertTextAtCaret applies the editor's input limit as typing does, whereas setText
            // would bypass it and leave all 3000 characters.
            editor->insertTextAtCaret (longText);
            EXPECT_EQ (editor->getText().length(), c.maxLength) << c.id;
            break;
        }
        }
    }

    // A choice stores the entry's text; the repeated last entry writes the same text as the first.
    auto modulationRow = createPropertyComponent (tree, PropertyIds::ExternalModulation, nullptr);
    // ChoicePropertyComponent does not expose its box, so it is found among the child components.
    juce::ComboBox* combo = nullptr;

    for (auto* c : modulationRow->getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            combo = box;

    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->getNumItems(), 6);
    EXPECT_EQ (combo->getItemId (5), 6);
    combo->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (tree[PropertyIds::ExternalModulation].toString(), "Gain");
    combo->setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (tree[PropertyIds::ExternalModulation].toString(), "Disabled");
    // The tree keeps the text and not the item, so reading "Disabled" back finds the first entry
    // with that text: choosing id 6 ends up showing id 1.
    EXPECT_EQ (combo->getSelectedId(), 1);
}

TEST (PropertyWidgets, ParameterDefaultsAndTheEffectiveColour)
{
    // At the root (Network / Node / Parameters / Parameter) the external modulation is added too.
    juce::ValueTree network (PropertyIds::Network);
    juce::ValueTree root (PropertyIds::Node);
    juce::ValueTree parameters (PropertyIds::Parameters);
    network.appendChild (root, nullptr);
    root.appendChild (parameters, nullptr);
    auto rootParameter = widgetParameter (0.5, 0.0, 1.0);
    parameters.appendChild (rootParameter, nullptr);
    // Has the same properties as rootParameter but no parents, so any difference between the two
    // results comes from the place in the tree.
    auto loose = widgetParameter (0.5, 0.0, 1.0);

    juce::UndoManager um;
    // One call records undo and the other passes nullptr, so both ways are covered, and the
    // canUndo() check below can be met by this call alone.
    addMissingParameterProperties (loose, &um);
    addMissingParameterProperties (rootParameter, nullptr);

    for (auto& t : { loose, rootParameter })
    {
        EXPECT_EQ ((double) t[PropertyIds::StepSize], 0.0);
        EXPECT_EQ ((double) t[PropertyIds::SkewFactor], 1.0);
        EXPECT_EQ (t[PropertyIds::TextToValueConverter].toString(), "Undefined");
        // A missing property also reads as false, so the presence is checked apart from the value.
        EXPECT_TRUE (t.hasProperty (PropertyIds::Inverted));
        EXPECT_FALSE ((bool) t[PropertyIds::Inverted]);
        EXPECT_EQ ((double) t[PropertyIds::MaxValue], 1.0); // present ones stay
    }

    EXPECT_FALSE (loose.hasProperty (PropertyIds::ExternalModulation));
    EXPECT_EQ (rootParameter[PropertyIds::ExternalModulation].toString(), "Disabled");
    EXPECT_TRUE (um.canUndo());

    // A tree that is not a Parameter must come back without any added property.
    juce::ValueTree node (PropertyIds::Node);
    addMissingParameterProperties (node, nullptr);
    EXPECT_EQ (node.getNumProperties(), 0);

    // A transparent node inside a coloured container takes the container's; the root has none.
    juce::ValueTree container (PropertyIds::Node), nodes (PropertyIds::Nodes), child (PropertyIds::Node);
    root.appendChild (nodes, nullptr);
    nodes.appendChild (container, nullptr);
    container.appendChild (juce::ValueTree (PropertyIds::Nodes), nullptr);
    container.getChild (0).appendChild (child, nullptr);
    // A stored 0 counts as no colour and sends the search up to the container. That has none yet
    // either, so the result is 0.
    child.setProperty (PropertyIds::NodeColour, 0, nullptr);
    EXPECT_EQ (getEffectiveNodeColour (child), 0u);

    // The colour is given as hex text here and as an integer below, so both stored forms are read.
    // The child still holds 0, so the container's colour comes through unchanged.
    container.setProperty (PropertyIds::NodeColour, "0xFF336699", nullptr);
    EXPECT_EQ (getEffectiveNodeColour (child), 0xFF336699u);
    // A colour of the node's own wins over the container's. The 64-bit cast is needed because an
    // ARGB value with full alpha does not fit a signed 32-bit integer.
    child.setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF884422, nullptr);
    EXPECT_EQ (getEffectiveNodeColour (child), 0xFF884422u);

    network.setProperty (PropertyIds::NodeColour, (juce::int64) 0xFFFFFFFF, nullptr);
    // The Network tree itself yields 0 even though an opaque colour is stored on it.
    EXPECT_EQ (getEffectiveNodeColour (network), 0u);
}

TEST (PropertyWidgets, TheColourRowReadsTypedTextAndTheSelector)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    // A stored value and the text its label must show: "#" and eight hex digits, alpha first.
    struct Case
    {
        juce::var stored;
        juce::String shown;
    };

    const Case cases[] = {
        { (juce::int64) 4287692721, "#FF90FFB1" },
        { "4287692721", "#FF90FFB1" },
        { 255, "#000000FF" },
        { 1.5, "#00000000" }, // neither integer nor text
    };

    // 4287692721 is 0xFF90FFB1, and the same digits stored as text give the same colour. 255 is
    // padded to eight digits, which makes it blue with zero alpha. Every case gets a fresh row, so
    // the constructor alone has to fill the label.
    for (const auto& c : cases)
    {
        juce::ValueTree tree (PropertyIds::Node);
        tree.setProperty (PropertyIds::NodeColour, c.stored, nullptr);
        ColourSelectorPropertyComponent row (tree, PropertyIds::NodeColour, nullptr);
        EXPECT_EQ (row.getColourComp().getLabel().getText(), c.shown) << c.stored.toString();
    }

    juce::UndoManager um;
    juce::ValueTree tree (PropertyIds::Node);
    tree.setProperty (PropertyIds::NodeColour, (juce::int64) 4287692721, nullptr);
    ColourSelectorPropertyComponent row (tree, PropertyIds::NodeColour, &um);
    auto& label = row.getColourComp().getLabel();

    // The synchronous notification calls the label's listeners at once, which stands in for a user
    // finishing an edit.
    label.setText ("#FF112233", juce::sendNotificationSync);
    EXPECT_EQ ((juce::int64) tree[PropertyIds::NodeColour], (juce::int64) 0xFF112233);
    EXPECT_EQ (label.getText(), "#FF112233");

    // Text that is no hex number is refused: the colour stays and the label shows it again.
    for (auto bad : { "red", "#", "#FF11223344", "12 34" })
    {
        // The inputs cover a letter outside the hex digits, a prefix without digits, ten digits
        // where a colour has eight, and a space between digits. Both the tree and the label are
        // checked, since a refusal must also replace the typed text.
        label.setText (bad, juce::sendNotificationSync);
        EXPECT_EQ ((juce::int64) tree[PropertyIds::NodeColour], (juce::int64) 0xFF112233) << bad;
        EXPECT_EQ (label.getText(), "#FF112233") << bad;
    }

    // Opaque white from the selector.
    um.beginNewTransaction();
    ColourSelectorPropertyComponent::ColourComp::Popup popup (row.getColourComp());
    EXPECT_EQ (popup.getSelector().getCurrentColour().getARGB(), 0xFF112233u);
    // ColourSelector is a ChangeBroadcaster and reports through the message loop, so the tree and
    // the label take the new colour only once the loop has run.
    popup.getSelector().setCurrentColour (juce::Colours::white);
    runWidgetLoop (50);
    EXPECT_EQ ((juce::int64) tree[PropertyIds::NodeColour], (juce::int64) 4294967295);
    EXPECT_EQ (label.getText(), "#FFFFFFFF");

    um.undo();
    EXPECT_EQ ((juce::int64) tree[PropertyIds::NodeColour], (juce::int64) 0xFF112233);
    // refresh() reads the restored colour into the label; the label is checked after this explicit
    // call and not straight after the undo.
    row.refresh();
    EXPECT_EQ (label.getText(), "#FF112233");
}

TEST (PropertyWidgets, TheColourPopupsSlidersTakeTheEngineInterfaceColours)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree (PropertyIds::Node);
    ColourSelectorPropertyComponent row (tree, PropertyIds::NodeColour, nullptr);
    ColourSelectorPropertyComponent::ColourComp::Popup popup (row.getColourComp());

    const juce::Colour light (vezu::UiColours::first), dark (vezu::UiColours::second);
    // The alphas are bytes: 0xcc is 204 of 255, or 80 percent, 0x80 about half and 0x4c about 30
    // percent. The background is the one entry built from the dark colour.
    const std::pair<int, juce::Colour> expected[] = {
        { juce::Slider::textBoxTextColourId, light.withAlpha ((juce::uint8) 0xcc) },
        { juce::Slider::thumbColourId, light.withAlpha ((juce::uint8) 0xcc) },
        { juce::Slider::trackColourId, light.withAlpha ((juce::uint8) 0x80) },
        { juce::Slider::backgroundColourId, dark.withAlpha ((juce::uint8) 0x4c) },
    };

    // Without this count the test would pass if the walk met no slider at all, because the checks
    // sit inside the callback.
    int sliders = 0;

    vezu::callRecursive<juce::Slider> (&popup.getSelector(),
                                       [&] (juce::Slider* s)
                                       {
                                           ++sliders;

                                           for (const auto& [id, colour] : expected)
                                           {
                                               // findColour alone would also accept a colour
                                               // supplied by the look and feel, so this first makes
                                               // sure that it was set on the slider itself.
                                               EXPECT_TRUE (s->isColourSpecified (id))
                                                   << juce::String::toHexString (id);
                                               EXPECT_EQ (s->findColour (id), colour) << juce::String::toHexString (id);
                                           }

                                           // Returning false lets the walk go on to the next
                                           // slider; the count of four depends on it.
                                           return false;
                                       });

    EXPECT_EQ (sliders, 4) << "red, green, blue and alpha";
}

TEST (PropertyWidgets, TheToggleRowWritesOneUndoableChange)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::UndoManager um;
    juce::ValueTree tree (PropertyIds::Node);
    // Set without the undo manager, so the click below is the one change that the history can
    // hold.
    tree.setProperty (PropertyIds::HasTail, true, nullptr);
    ToggleButtonPropertyComponent row (tree, PropertyIds::HasTail, &um);
    auto& button = row.getButton();
    EXPECT_EQ (button.getButtonText(), "Enabled");
    EXPECT_TRUE (button.getToggleState());

    um.beginNewTransaction();
    button.triggerClick();
    // The click is posted as a message, and the button's text is updated apart from the stored
    // value, so the wait covers both.
    vezu::test::pumpUntil ([&] { return !(bool) tree[PropertyIds::HasTail] && button.getButtonText() == "Disabled"; });
    EXPECT_FALSE ((bool) tree[PropertyIds::HasTail]);
    EXPECT_EQ (button.getButtonText(), "Disabled");

    um.undo();
    // Gives the button time to follow the value that the undo has put back.
    runWidgetLoop (30);
    EXPECT_TRUE ((bool) tree[PropertyIds::HasTail]);
    EXPECT_EQ (button.getButtonText(), "Enabled");
    // A single undo has emptied the history, so the click was recorded as one transaction and not
    // as several.
    EXPECT_FALSE (um.canUndo());
}

TEST (PropertyWidgets, TheSliderRangeFollowsValueLimitsAndTypedText)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    // A parameter, an optional typed text, and the range and step the slider must have afterwards.
    struct Case
    {
        double value, minValue, maxValue;
        const char* typed; // nullptr: nothing typed
        double start, end, step;
    };

    const Case cases[] = {
        { 440.0, 20.0, 20000.0, nullptr, 0.0, 20000.0, 0.01 },
        { -3.0, 0.0, 1.0, nullptr, -3.0, 1.0, 0.01 },
        { 0.5, 0.0, 1.0, "2.25", 0.0, 2.25, 0.001 },
        { 0.5, 0.0, 1.0, "5", 0.0, 5.0, 0.1 },
        { 0.5, 0.0, 1.0, "-2.5", -2.5, 1.0, 0.01 },
        { 0.5, 0.0, 1.0, "0.12345", 0.0, 1.0, 0.00001 },
    };

    // The range grows to take in the value or typed number: "2.25" moves the end from 1.0 to 2.25
    // and "-2.5" moves the start below 0. In the first case it starts at 0.0 although MinValue is
    // 20. The step is one decimal finer than the text: 0.1 for "5", 0.001 for "2.25". For five
    // decimals it stays at 0.00001, and with nothing typed it is 0.01.
    for (const auto& c : cases)
    {
        auto tree = widgetParameter (c.value, c.minValue, c.maxValue);
        SliderWithLimit row (tree, PropertyIds::Value, nullptr);
        auto& setter = row.getSetter();

        if (c.typed != nullptr)
        {
            // This call does more than parse: it also adjusts the range and step, so it has to
            // come before the checks below.
            EXPECT_DOUBLE_EQ (setter.getValueFromText (c.typed), juce::String (c.typed).getDoubleValue());
        }

        EXPECT_DOUBLE_EQ (setter.getMinimum(), c.start) << c.value << " " << c.typed;
        EXPECT_DOUBLE_EQ (setter.getMaximum(), c.end) << c.value << " " << c.typed;
        // Powers of ten such as 0.001 have no exact binary form, hence a tolerance in place of an
        // exact comparison.
        EXPECT_NEAR (setter.getInterval(), c.step, 1e-12) << c.value << " " << c.typed;
    }

    // The limits move the range; the row edits the property through the undo manager.
    juce::UndoManager um;
    auto tree = widgetParameter (440.0, 20.0, 20000.0);
    SliderWithLimit row (tree, PropertyIds::Value, &um);
    // Changing a limit makes the row take both limits from the tree: the start becomes 20, where a
    // new row with these values starts at 0.0. No message loop runs before the checks, so the
    // update has to be immediate.
    tree.setProperty (PropertyIds::MaxValue, 10000.0, nullptr);
    EXPECT_DOUBLE_EQ (row.getSetter().getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ (row.getSetter().getMaximum(), 10000.0);

    // The tree is read straight after this call, so the new value must be written without waiting
    // for a message. It is also the one change here that can reach the undo manager, since the
    // limit was set with nullptr.
    row.getSetter().setValue (880.0);
    EXPECT_DOUBLE_EQ ((double) tree[PropertyIds::Value], 880.0);
    EXPECT_TRUE (um.canUndo());

    // Texts follow the converter and otherwise the code form of a number.
    EXPECT_EQ (row.getSetter().getTextFromValue (0.25), "0.25");
    tree.setProperty (PropertyIds::TextToValueConverter, "Frequency", nullptr);
    // The row has to pick up a converter that is set after its construction. The text is then
    // compared with the converter's own function, so this test fixes no frequency format itself.
    EXPECT_TRUE (row.getSetter().converter.active);
    EXPECT_EQ (row.getSetter().getTextFromValue (880.0), vezu::ValueToTextConverter::frequencyToText (880.0));
}

// Without a converter a number reads as a user writes it: a whole one with ".0", a fraction
// without trailing zeros.
TEST (PropertyWidgets, TheSliderRowShowsNumbersAsAUserWritesThem)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto tree = widgetParameter (0.5, 0.0, 1.0);

    for (auto id : { PropertyIds::MinValue, PropertyIds::MaxValue, PropertyIds::Value })
    {
        SliderWithLimit row (tree, id, nullptr);
        const struct
        {
            double value;
            const char* text;
        } cases[] = { { 0.0, "0.0" }, { 1.0, "1.0" },   { -12.0, "-12.0" },
                      { 0.5, "0.5" }, { 0.25, "0.25" }, { 20000.0, "20000.0" } };

        // Formatting does not depend on the row's range: 20000.0 and -12.0 lie outside the
        // parameter's 0 to 1 and must still come out unclipped.
        for (const auto& c : cases)
            EXPECT_EQ (row.getSetter().getTextFromValue (c.value), juce::String (c.text)) << id.toString();

        // Each row shows its own property: the parameter was made with value 0.5 and limits 0 and
        // 1, so a row bound to the wrong id would give another text.
        EXPECT_EQ (row.getSetter().getTextFromValue (row.getSetter().getValue()),
                   juce::String (id == PropertyIds::MaxValue   ? "1.0"
                                 : id == PropertyIds::MinValue ? "0.0"
                                                               : "0.5"));
    }
}

// The panel's look draws the switch: bare when off (no field box behind "Disabled"), filled when on.
TEST (PropertyWidgets, TheToggleRowIsBareWhenOffAndFilledWhenOn)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree (PropertyIds::Node);
    tree.setProperty (PropertyIds::HasTail, false, nullptr);
    ToggleButtonPropertyComponent row (tree, PropertyIds::HasTail, nullptr);
    auto& button = row.getButton();
    button.setSize (200, 24);

    // Renders the button on black and samples one pixel near the left edge, halfway down the 24
    // pixel height. On that backdrop anything the button paints there in another colour shows up.
    const auto drawn = [&]
    {
        auto img = vezu::test::renderComponent (button, juce::Colours::black, juce::Image::RGB);
        return img.getPixelAt (6, 12);
    };

    ASSERT_EQ (button.getButtonText(), "Disabled");
    const auto off = drawn();
    EXPECT_EQ (off, juce::Colours::black) << "no box behind the off state";

    tree.setProperty (PropertyIds::HasTail, true, nullptr);
    // The button follows the tree through the message loop. The text is asserted before drawing,
    // so that a late update is not mistaken for an on state that looks like the off state.
    runWidgetLoop (30);
    ASSERT_EQ (button.getButtonText(), "Enabled");
    EXPECT_NE (drawn(), off) << "on and off differ";
}

TEST (PropertyWidgets, TheRowsAreDrawnAsTheirReferenceImage)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // One tree feeds all three rows: the Parameter also gets a colour and a switch. The negative
    // value puts the slider's zero inside its range of -1 to 1.
    auto tree = widgetParameter (-0.25, -1.0, 1.0);
    tree.setProperty (PropertyIds::NodeColour, (juce::int64) 4287692721, nullptr);
    tree.setProperty (PropertyIds::HasTail, true, nullptr);

    juce::PropertyPanel panel;
    juce::Array<juce::PropertyComponent*> rows;

    // PropertyPanel takes ownership of the components it is given, so the unique_ptr must let go
    // of them; otherwise they would be deleted twice.
    for (auto id : { PropertyIds::NodeColour, PropertyIds::Value, PropertyIds::HasTail })
        rows.add (createPropertyComponent (tree, id, nullptr).release());

    panel.addProperties (rows);
    // The height is known only after the rows have been added. Using all of it brings every row
    // into the image, and the fixed width keeps the size comparable with the reference.
    panel.setSize (320, panel.getTotalContentHeight());

    auto img = vezu::test::renderComponent (panel, juce::Colour (0xff333333), juce::Image::RGB);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "property-widgets", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade
