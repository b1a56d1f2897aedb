/*
 * Shows a script label as a MultilineLabel and carries its text both ways between the script
 * component and the widget. Property changes come in through updateComponent, which applies some
 * directly and passes related groups to updateFont, updateColours and updateEditable. An edit goes
 * out through sendText, which stores the text in the script component and then runs the control
 * callback. With updateEachKey on, a ValueChecker exists from editorShown to editorHidden; it
 * sends text during typing, and its mere existence makes updateValue drop text from the script.
 */
#include "scripting/api/core/VarConversions.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"

namespace vezu::ScriptCreatedComponentWrappers
{

// Sends the text typed so far every 300 ms while it changes.
struct LabelWrapper::ValueChecker final : public juce::Timer
{
    // Starts from the text the editor opens with, so opening it sends nothing until the user
    // changes something.
    ValueChecker (LabelWrapper& p, juce::TextEditor& ed) : parent (p), editor (&ed), lastText (ed.getText())
    {
        startTimer (300);
    }

    ~ValueChecker() override { stopTimer(); }

    void timerCallback() override
    {
        // The editor can be deleted between two ticks; the SafePointer then gives null and the
        // tick does nothing.
        auto* ed = dynamic_cast<juce::TextEditor*> (editor.getComponent());

        if (ed == nullptr)
            return;

        const auto t = ed->getText();

        // Only the state at a tick counts: "a" typed at 100 ms and "ab" at 250 ms give one send of
        // "ab" at 300 ms, and a change undone before the tick gives none.
        if (t != lastText)
        {
            lastText = t;
            parent.sendText (t);
        }
    }

    // A plain reference is enough because the wrapper owns the checker and resets it first in its
    // destructor.
    LabelWrapper& parent;
    juce::Component::SafePointer<juce::Component> editor;
    juce::String lastText;
};

LabelWrapper::LabelWrapper (ScriptContentComponent& content, int index) : ScriptCreatedComponentWrapper (content, index)
{
    auto* sc = getScriptComponent();
    setComponent (std::make_unique<MultilineLabel> (sc != nullptr ? sc->getName().toString() : juce::String()));
    getLabel()->addListener (this);

    // The deleted editor took the focus with it: the label takes it back, so the keys go on
    // reaching the label (and the script's key callback) after Return or Escape.
    getLabel()->onEditorEnd = [label = juce::Component::SafePointer<MultilineLabel> (getLabel())]
    {
        // The callback is stored in the label itself and captures no wrapper, so the destructor
        // has nothing to clear here.
        if (label != nullptr)
        {
            label->hideEditor (true);
            label->grabKeyboardFocus();
        }
    };

    initAllProperties();

    // The text comes from the script component, so it is set silently; a notification would send
    // it back through labelTextChanged and run the control callback.
    if (valueChecker == nullptr && sc != nullptr)
        getLabel()->setText (sc->getValue().toString(), juce::dontSendNotification);
}

LabelWrapper::~LabelWrapper()
{
    // Goes first, since a running checker calls sendText on this wrapper.
    valueChecker = nullptr;

    if (auto* l = getLabel())
        l->removeListener (this);
}

void LabelWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    // Base properties do not return here: an id handled below gets the base treatment and the
    // label's own.
    if (propertyIndex < ScriptComponent::numBaseProperties)
        ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* l = getLabel();

    if (l == nullptr)
        return;

    const auto id = getIdFor (propertyIndex).toString();

    // The grouped updates read their properties again through getProperty instead of using
    // newValue. The updateEachKey flag is read when an editor opens, so a change during an edit
    // takes effect at the next one.
    if (id == "tooltip")
        l->setTooltip (newValue.toString());
    else if (id == "bgColour" || id == "itemColour" || id == "itemColour2" || id == "textColour")
        updateColours();
    else if (id == "fontName" || id == "fontSize" || id == "fontStyle" || id == "alignment")
        updateFont();
    else if (id == "editable")
        updateEditable();
    else if (id == "multiline")
        l->setMultiline ((bool) newValue);
    else if (id == "updateEachKey")
        updateEachKey = (bool) newValue;
}

void LabelWrapper::updateComponent()
{
    if (auto* l = getLabel())
        l->setTooltip (getProperty ("tooltip", "").toString());

    updateFont();
    updateColours();
    updateEditable();
}

void LabelWrapper::updateValue (const juce::var& newValue)
{
    // Text coming back from the script must not overwrite what the user is typing.
    if (valueChecker == nullptr)
        if (auto* l = getLabel())
            l->setText (newValue.toString(), juce::dontSendNotification);
}

void LabelWrapper::updateFont()
{
    auto* l = getLabel();

    if (l == nullptr)
        return;

    const auto style = getProperty ("fontStyle", "plain").toString();
    l->setFont (getFont (getMainController(), getProperty ("fontName", "Arial").toString(), style,
                         (float) (double) getProperty ("fontSize", 13.0)));
    // Set on every call, so changing from "Password" to another style shows the characters again.
    l->setUsePasswordCharacter (style == "Password");
    l->repaint();

    const juce::Justification j (VarConversions::toJustification (getProperty ("alignment", "centred").toString()));
    l->setOwnJustification (j);

    if (j != l->getJustificationType())
    {
        l->setJustificationType (j);
        l->repaint();
    }
}

void LabelWrapper::updateColours()
{
    auto* l = getLabel();

    if (l == nullptr)
        return;

    const auto text = juce::Colour (VarConversions::toColour (getProperty ("textColour", 0)));
    const auto bg = juce::Colour (VarConversions::toColour (getProperty ("bgColour", 0)));
    const auto item = juce::Colour (VarConversions::toColour (getProperty ("itemColour", 0)));

    // The resting label and its editor get the same text and background colours, so the look holds
    // when an edit starts. A selection is filled with the text colour, hence the contrasting
    // colour for the selected text.
    l->setColour (juce::Label::textColourId, text);
    l->setColour (juce::Label::backgroundColourId, bg);
    l->setColour (juce::Label::backgroundWhenEditingColourId, bg);
    l->setColour (juce::Label::textWhenEditingColourId, text);
    l->setColour (juce::TextEditor::highlightColourId, text);
    l->setColour (juce::TextEditor::highlightedTextColourId, text.contrasting (1.0f));
    l->setColour (juce::TextEditor::focusedOutlineColourId, item);
    l->setColour (juce::CaretComponent::caretColourId, text);
    l->setColour (juce::Label::outlineColourId, item);
}

void LabelWrapper::updateEditable()
{
    auto* l = getLabel();
    auto* sc = getScriptComponent();

    if (l == nullptr || sc == nullptr)
        return;

    const bool editable = (bool) getProperty ("editable", true);
    l->setText (sc->getValue().toString(), juce::dontSendNotification);
    // One click opens the editor, and losing the focus keeps the typed text instead of discarding
    // it.
    l->setEditable (editable, false, false);
    l->setWantsKeyboardFocus (editable);
    l->setFocusContainerType (editable ? juce::Component::FocusContainerType::keyboardFocusContainer
                                       : juce::Component::FocusContainerType::none);
    // A label that is not editable lets clicks through to what lies behind it.
    l->setInterceptsMouseClicks (editable, editable);
    l->setMultiline ((bool) getProperty ("multiline", false));
}

void LabelWrapper::sendText (const juce::String& text)
{
    auto* sc = getScriptComponent();

    if (sc == nullptr)
        return;

    // The value is stored before the callback runs, so a script reading the component there finds
    // the new text; the callback is handed the value as stored.
    sc->setValue (text);

    if (auto* p = getContentComponent().getScriptProcessor())
        p->controlCallback (sc, sc->getValue());
}

void LabelWrapper::wantsToGrabFocus()
{
    if (!(bool) getProperty ("editable", true))
        return;

    juce::Component::SafePointer<juce::Label> safeLabel (getLabel());

    // The editor opens only after the current message is done, and the focus follows 100 ms later.
    // The label may be deleted during either wait, so each step checks the SafePointer again; the
    // second also needs the label on screen, as a hidden component cannot take the focus.
    juce::MessageManager::callAsync (
        [safeLabel]
        {
            auto* label = safeLabel.getComponent();

            if (label == nullptr)
                return;

            label->showEditor();
            juce::Timer::callAfterDelay (100,
                                         [safeLabel]
                                         {
                                             if (auto* l = safeLabel.getComponent(); l != nullptr && l->isShowing())
                                             {
                                                 l->grabKeyboardFocus();
                                                 l->repaint();
                                             }
                                         });
        });
}

void LabelWrapper::labelTextChanged (juce::Label* l)
{
    sendText (l->getText());
}

void LabelWrapper::editorShown (juce::Label*, juce::TextEditor& editor)
{
    auto* sc = getScriptComponent();
    const bool scriptHearsKeys = sc != nullptr && sc->hasKeyPressCallback();

    if (!scriptHearsKeys && !updateEachKey)
        return;

    // The editor has the focus now: the keys the script asked for are taken before it types them.
    editor.removeKeyListener (this);
    editor.addKeyListener (this);

    if (updateEachKey)
        valueChecker = std::make_unique<ValueChecker> (*this, editor);
}

// Also runs when editorShown returned early; removing a listener that was never added does
// nothing. Dropping the checker stops its timer and lets updateValue set text again.
void LabelWrapper::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    editor.removeKeyListener (this);
    valueChecker = nullptr;
}

} // namespace vezu::ScriptCreatedComponentWrappers
