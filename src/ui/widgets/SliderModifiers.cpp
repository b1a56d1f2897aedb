/*
 * Matches a mouse event's modifier bits against a mask table and runs the slider action that comes
 * out. performModifierAction builds the flags, takes the first matching action and either uses the
 * event up or leaves it to the slider's own handling. Typed entry opens a text box as a child of
 * the slider; return, escape and focus loss all end in finishTextInput, which may write the value
 * and then gives the box up. The mix-in owns that box, so a non-null textBox means an entry is
 * open.
 */
#include "ui/widgets/SliderModifiers.h"

#include "ui/css/CSSRootComponent.h"
#include "ui/css/StyleSheetLookAndFeel.h"

#include <cmath>

namespace vezu
{

namespace
{
// The default is a first mask, in which one shared bit is enough: 516 is doubleClickFlag (512)
// plus JUCE's alt bit (4).
struct ActionKey
{
    SliderWithShiftTextBox::Action action;
    const char* key;
    juce::int64 defaultMask;
};

// In the order the table is loaded.
const ActionKey actionKeys[] = { { SliderWithShiftTextBox::TextInput, "TextInput", 1 },
                                 { SliderWithShiftTextBox::ResetToDefault, "ResetToDefault", 516 },
                                 { SliderWithShiftTextBox::FineTune, "FineTune", 6 },
                                 { SliderWithShiftTextBox::ContextMenu, "ContextMenu", 32 },
                                 { SliderWithShiftTextBox::ScaleModulation, "ScaleModulation", 0 } };

juce::int64 defaultFirstMask (SliderWithShiftTextBox::Action a)
{
    for (const auto& k : actionKeys)
        if (k.action == a)
            return k.defaultMask;

    return 0;
}
} // namespace

// Actions count from 1 because None is 0, while the mask arrays start at 0, so an action's index
// is its value minus 1.
SliderWithShiftTextBox::ModifierTable::ModifierTable()
{
    for (int a = TextInput; a <= ScaleModulation; ++a)
        first[(size_t) a - 1] = defaultFirstMask ((Action) a);

    // A plain double click resets; a double click with a key held does not.
    second[ResetToDefault - 1] = noKeyModifierFlag;
}

void SliderWithShiftTextBox::ModifierTable::loadModifiers (const juce::var& modifierObject)
{
    for (const auto& k : actionKeys)
        loadModifier (k.action, k.key, modifierObject);
}

// Replaces all three masks whether or not the key is there, so nothing from an earlier load
// survives for this action.
void SliderWithShiftTextBox::ModifierTable::loadModifier (Action action, const juce::Identifier& key,
                                                          const juce::var& modifierObject)
{
    const auto i = (size_t) action - 1;

    if (auto* obj = modifierObject.getDynamicObject(); obj != nullptr && obj->hasProperty (key))
    {
        const auto v = obj->getProperty (key);

        if (auto* list = v.getArray())
        {
            // Missing list entries read as 0. That drops the condition for the second and third
            // mask but turns the action off for the first: [1, 16] needs shift and the left
            // button, while an empty list never matches.
            auto at = [list] (int index) { return index < list->size() ? (juce::int64) (*list)[index] : 0; };
            first[i] = at (0);
            second[i] = at (1);
            third[i] = list->size() > 2 ? at (2) : 0;
        }
        else
        {
            first[i] = (juce::int64) v;
            second[i] = third[i] = 0;
        }

        return;
    }

    first[i] = defaultFirstMask (action);
    second[i] = third[i] = 0;
}

// Tests run in enum order and the first match wins. With the default masks a right click with
// shift held gives 1 + 32 = 33, which selects TextInput before ContextMenu is tried.
SliderWithShiftTextBox::Action SliderWithShiftTextBox::ModifierTable::getAction (juce::int64 flags) const
{
    for (int a = TextInput; a <= ScaleModulation; ++a)
    {
        const auto i = (size_t) a - 1;

        if ((flags & first[i]) != 0 && (second[i] == 0 || (flags & second[i]) != 0) &&
            (third[i] == 0 || (flags & third[i]) != 0))
            return (Action) a;
    }

    return None;
}

SliderWithShiftTextBox::~SliderWithShiftTextBox()
{
    if (textBox != nullptr)
        textBox->removeListener (this);
}

juce::int64 SliderWithShiftTextBox::getFlags (const juce::ModifierKeys& mods, bool isDoubleClick)
{
    auto flags = (juce::int64) mods.getRawFlags();

    if (isDoubleClick)
        flags |= doubleClickFlag;

    if (!mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
        flags |= noKeyModifierFlag;

    return flags;
}

bool SliderWithShiftTextBox::performModifierAction (const juce::MouseEvent& e, bool isDoubleClick, bool perform)
{
    const auto action = modifiers.getAction (getFlags (e.mods, isDoubleClick));

    // Comes before the perform test because the callback receives that flag and decides itself
    // whether the event is used up.
    if (action == ScaleModulation)
    {
        if (!onScaleModulation)
            return true;

        // Dragging right or up counts as positive, relative to the slider's width: 30 pixels right
        // and 20 up on a slider 100 wide gives (30 + 20) / 100 = 0.5.
        const auto offset = e.getOffsetFromDragStart();
        const auto width = (float) juce::jmax (1, getSlider().getWidth());
        return onScaleModulation (perform, (float) (offset.x - offset.y) / width);
    }

    if (!perform)
        return false;

    switch (action)
    {
    case TextInput:
        onShiftClick (e);
        return true;

    case ResetToDefault:
    {
        auto& s = getSlider();

        // With no double-click value to return to, the event goes back to the slider's own
        // handling.
        if (!s.isDoubleClickReturnEnabled())
            return false;

        s.setValue (s.getDoubleClickReturnValue(), juce::sendNotificationSync);
        return true;
    }

    case ContextMenu:
        // The callback is only the fallback for a slider that shows no menu of its own; the event
        // is used up either way.
        if (!showMacroContextMenu (e) && onContextMenu)
            onContextMenu (e);

        return true;

    case None:
    case FineTune:
    case ScaleModulation:
    default:
        return false;
    }
}

bool SliderWithShiftTextBox::onShiftClick (const juce::MouseEvent&)
{
    auto& s = getSlider();

    if (s.getWidth() < 26 || !enableShiftTextInput)
        return false;

    // A box still open is detached before it is replaced, so its deletion cannot call back into
    // finishTextInput.
    if (textBox != nullptr)
        textBox->removeListener (this);

    textBox = std::make_unique<juce::TextEditor>();
    s.addAndMakeVisible (*textBox);

    if (!styleTextBoxFromSheet (s, *textBox))
    {
        textBox->setBounds (0, (s.getHeight() - 20) / 2, s.getWidth(), 20);
        textBox->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        textBox->setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        textBox->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
        textBox->setColour (juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        textBox->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
        textBox->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
        textBox->setFont (juce::Font (14.0f));
        textBox->setJustification (juce::Justification::centred);
    }

    textBox->setText (s.getTextFromValue (s.getValue()), juce::dontSendNotification);
    textBox->addListener (this);
    textBox->selectAll();
    textBox->grabKeyboardFocus();
    return true;
}

// The box must already be a child of the slider, since its rule may inherit from the slider's.
bool SliderWithShiftTextBox::styleTextBoxFromSheet (juce::Slider& s, juce::TextEditor& box)
{
    auto* laf = simple_css::StyleSheetLookAndFeel::of (s.getLookAndFeel());
    auto* root = laf != nullptr ? laf->getRoot() : nullptr;
    auto sliderSheet = root != nullptr ? root->css.getForComponent (&s) : nullptr;

    if (sliderSheet == nullptr)
        return false;

    // Sized first: the sheet's padding and font sizes are relative to the box.
    box.setBounds (s.getLocalBounds());

    // The box's own rule (an "input" rule, or what it inherits from the slider's) styles it.
    auto sheet = root->css.getForComponent (&box);
    simple_css::StyleSheet::applyStyleToJuceComponent (sheet != nullptr ? sheet : sliderSheet, root, box, 0);
    return true;
}

void SliderWithShiftTextBox::finishTextInput (bool apply)
{
    if (textBox == nullptr)
        return;

    if (apply)
    {
        auto& s = getSlider();
        const auto v = s.getValueFromText (textBox->getText());

        // A value outside the range is dropped, not clamped: with a range of 0 to 1, typing 1.5
        // leaves the slider as it was.
        if (std::isfinite (v) && v >= s.getMinimum() && v <= s.getMaximum())
            setValueFromTextBox (v);
    }

    // Detached before the hand-over, so a focus loss during the later deletion cannot commit text
    // that escape has just dropped.
    textBox->removeListener (this);

    // Deleting the editor inside its own callback: hand it to the message loop.
    juce::MessageManager::callAsync ([box = std::shared_ptr<juce::TextEditor> (std::move (textBox))] {});
}

} // namespace vezu
