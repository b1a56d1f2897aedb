// The slider mix-in that runs five special mouse actions (typed value entry, fine tuning, reset
// to the double-click value, context menu, modulation scaling) chosen by a table of modifier
// masks that scripts can fill, and the text box of the typed value entry.
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace vezu
{

class SliderWithShiftTextBox : public juce::TextEditor::Listener
{
public:
    enum Action
    {
        None = 0,
        TextInput,
        FineTune,
        ResetToDefault,
        ContextMenu,
        ScaleModulation,
        numActions = ScaleModulation
    };

    /** The system's own mask bits beyond the framework's modifier flags. */
    static constexpr juce::int64 doubleClickFlag = 512, noKeyModifierFlag = 1024;

    /** Three masks per action: the first must share a bit with the event, the second and third
        too unless they are 0. A first mask of 0 never matches. */
    struct ModifierTable
    {
        ModifierTable();
        void loadModifiers (const juce::var& modifierObject);
        void loadModifier (Action action, const juce::Identifier& key, const juce::var& modifierObject);

        /** The first action the flags select, or None. */
        Action getAction (juce::int64 flags) const;

        std::array<juce::int64, numActions> first{}, second{}, third{};
    };

    SliderWithShiftTextBox() = default;
    ~SliderWithShiftTextBox() override;

    /** Fills the table from a script's modifier object (a missing key keeps its default). */
    void setModifiers (const juce::var& modifierObject) { modifiers.loadModifiers (modifierObject); }
    const ModifierTable& getModifierTable() const noexcept { return modifiers; }

    /** The event's flags with the double-click and no-key bits. */
    static juce::int64 getFlags (const juce::ModifierKeys& mods, bool isDoubleClick);

    /** Runs the action the event selects (only with perform set, except the scale drag). True
        when the event is used up and the slider's own handling must not run. */
    bool performModifierAction (const juce::MouseEvent& e, bool isDoubleClick, bool perform);

    /** Opens the value text box; false when the slider is too narrow or the box is off. A
        slider drawn from a style sheet gets a box the size of the slider, styled by the sheet;
        any other a 20 pixel high box across its middle. */
    bool onShiftClick (const juce::MouseEvent& e);

    std::function<void (const juce::MouseEvent&)> onContextMenu;
    std::function<bool (bool perform, float amount)> onScaleModulation;
    bool enableShiftTextInput = true;

    /** The text box while it is shown. */
    juce::TextEditor* getTextBox() const noexcept { return textBox.get(); }

    // Return and focus loss commit the typed value, escape drops it.
    void textEditorReturnKeyPressed (juce::TextEditor&) override { finishTextInput (true); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { finishTextInput (false); }
    void textEditorFocusLost (juce::TextEditor&) override { finishTextInput (true); }

protected:
    /** The slider this mix-in belongs to. */
    virtual juce::Slider& getSlider() = 0;

    /** A slider bound to a module shows its own menu here and returns true. */
    virtual bool showMacroContextMenu (const juce::MouseEvent&) { return false; }

    virtual void setValueFromTextBox (double v) { getSlider().setValue (v, juce::sendNotificationAsync); }

private:
    void finishTextInput (bool apply);

    /** False, leaving the box untouched, when no style sheet styles the slider. */
    static bool styleTextBoxFromSheet (juce::Slider& s, juce::TextEditor& box);

    ModifierTable modifiers;
    std::unique_ptr<juce::TextEditor> textBox;
};

} // namespace vezu
