/*
 * Runs a text entry as two halves: a handle, and a shared state object that owns the JUCE editor
 * and listens to it. Showing builds and styles a new editor from a private copy of the properties.
 * Return, Escape or a lost focus lead to close, which reads the text, takes the editor down and
 * then calls the script back. The done flag makes that close final: later calls to show or close
 * do nothing. The handle's destructor marks the state as detached, then removes the editor at once
 * or leaves that to the message thread.
 */
#include "scripting/content/TextInputData.h"

#include "control/FontProvider.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <atomic>

namespace vezu
{

// Everything the message thread touches lives here, so that the handle can go on any thread.
struct TextInputData::Editor final : juce::TextEditor::Listener
{
    // Clones the properties, so later changes a script makes to its own object do not reach the
    // editor. Without a processor or a main controller the host stays null, and show then skips
    // the search for project fonts.
    Editor (JavascriptProcessor* p, const juce::var& props, const juce::var& f)
        : properties (props.clone()), callback (p, nullptr, f, 2),
          host (p != nullptr && p->getScriptMainController() != nullptr ? hostOf (p->getScriptMainController())
                                                                        : nullptr)
    {
        callback.incRefCount();

        if (auto* obj = properties.getDynamicObject(); obj != nullptr && obj->hasProperty ("alignment"))
        {
            juce::String error;
            // A string that toJustification reports as an error gives centred, the same as leaving
            // the property out.
            const auto flags = VarConversions::toJustification (obj->getProperty ("alignment").toString(), &error);
            alignment = error.isEmpty() ? juce::Justification (flags) : juce::Justification::centred;
        }
    }

    ~Editor() override { removeEditor(); }

    // A property that exists is returned whatever its type, so callers convert it themselves. When
    // properties is not an object, each id gives its fallback.
    juce::var get (const char* id, const juce::var& fallback) const
    {
        if (auto* obj = properties.getDynamicObject(); obj != nullptr && obj->hasProperty (id))
            return obj->getProperty (id);

        return fallback;
    }

    void show (juce::Component& parent)
    {
        if (done)
            return;

        // A second show before the entry is done replaces the open editor. Without this the old
        // one would be destroyed by the assignment below while still registered with its parent
        // and this listener.
        removeEditor();
        textEditor = std::make_unique<juce::TextEditor>();
        textEditor->addListener (this);
        parent.addAndMakeVisible (*textEditor);

        // Both sizes are needed for a custom position. With width 100 and no height, h is 0, so
        // the editor becomes a strip 20 high across the parent's full width, and x and y are
        // ignored.
        const auto w = (int) get ("width", 0), h = (int) get ("height", 0);

        if (w < 1 || h < 1)
            textEditor->setBounds (0, 0, parent.getWidth(), 20);
        else
            textEditor->setBounds ((int) get ("x", 0), (int) get ("y", 0), w, h);

        // The default colours do not fit a signed int; the int64 cast keeps their ARGB value
        // positive inside the var.
        const juce::Colour bg (VarConversions::toColour (get ("bgColour", (juce::int64) 0x88000000)));
        const juce::Colour text (VarConversions::toColour (get ("textColour", (juce::int64) 0xaaffffff)));
        textEditor->setColour (juce::TextEditor::backgroundColourId, bg);
        textEditor->setColour (juce::TextEditor::textColourId, text);
        textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
        textEditor->setColour (juce::TextEditor::highlightColourId, text.withAlpha ((juce::uint8) 0x80));
        textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        textEditor->setColour (juce::CaretComponent::caretColourId, text);

        const auto fontName = get ("fontName", "").toString();
        // The size counts only with a font name: an empty name gives height 14 whatever fontSize
        // says. fontStyle is read only for system fonts.
        const auto size = (float) (double) get ("fontSize", 13.0);

        // A font the project loaded comes before a system font of that name.
        if (fontName.isEmpty())
            font = juce::Font (14.0f);
        else if (auto typeface = host != nullptr ? host->getFontProvider().findCustomTypeface (fontName) : nullptr)
            font = juce::Font (typeface).withHeight (size);
        else
            font = juce::Font (fontName, get ("fontStyle", "plain").toString(), size);

        textEditor->setFont (font);
        textEditor->applyFontToAllText (font);
        textEditor->setBorder ({});
        textEditor->setJustification (alignment);
        // The false keeps setText from sending a change notice. With everything selected, the
        // first key typed replaces the preset text.
        textEditor->setText (get ("text", "").toString(), false);
        textEditor->selectAll();

        // The entry may be closed, or shown again, within the 100 ms, which deletes this editor;
        // the SafePointer then turns null and the delayed call does nothing.
        juce::Component::SafePointer<juce::TextEditor> safe (textEditor.get());
        juce::Timer::callAfterDelay (100,
                                     [safe]
                                     {
                                         if (safe != nullptr && safe->isShowing())
                                         {
                                             safe->grabKeyboardFocus();
                                             safe->repaint();
                                         }
                                     });
    }

    // Ends the entry once. A call made while the callback runs finds no editor and returns,
    // although done is not yet set.
    void close (bool committed)
    {
        if (done || textEditor == nullptr)
            return;

        // The text must be read first, since removeEditor destroys the editor that holds it.
        const auto text = textEditor->getText();
        removeEditor();

        // A handle that has gone runs no callback.
        if (!detached.load() && callback.isValid())
        {
            juce::var args[] = { committed, text };
            callback.callWithArgs (args, 2);
        }

        properties = juce::var::undefined();
        done = true;
    }

    // Takes the editor down without ending the entry: done and the properties stay as they are, so
    // show can follow. Does nothing when no editor is open.
    void removeEditor()
    {
        if (textEditor == nullptr)
            return;

        // The listener goes before the editor leaves its parent. Otherwise a focus loss caused by
        // the removal could come back through textEditorFocusLost into close while textEditor is
        // still set.
        textEditor->removeListener (this);

        if (auto* p = textEditor->getParentComponent())
            p->removeChildComponent (textEditor.get());

        textEditor = nullptr;
    }

    void textEditorReturnKeyPressed (juce::TextEditor&) override { close (true); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { close (false); }
    void textEditorFocusLost (juce::TextEditor&) override { close (false); }

    juce::var properties;
    WeakCallbackHolder callback;
    ModuleHost* const host;
    juce::Justification alignment = juce::Justification::centred;
    // Kept outside the editor, so getFont still answers after the editor has gone.
    juce::Font font;
    std::unique_ptr<juce::TextEditor> textEditor;
    bool done = false;
    // Atomic because the handle's destructor may set it on one thread while close reads it on the
    // message thread.
    std::atomic<bool> detached{ false };
};

// The base class gets the parent component's id, or an empty string when the properties are not an
// object.
TextInputData::TextInputData (JavascriptProcessor* p, const juce::var& properties, const juce::var& callback)
    : TextInputDataBase (properties.getDynamicObject() != nullptr
                             ? properties.getDynamicObject()->getProperty ("parentComponent").toString()
                             : juce::String()),
      editor (std::make_shared<Editor> (p, properties, callback))
{
}

TextInputData::~TextInputData()
{
    // Set before the editor is dealt with, so a close that tests the flag after this skips the
    // script callback.
    editor->detached.store (true);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        editor->removeEditor();
        return;
    }

    // Off the message thread the editor goes there, later; the callback never runs. Waiting for
    // the message manager's lock here could deadlock: the last reference often goes on the
    // scripting thread under the script lock, which the message thread may be waiting for.
    std::shared_ptr<Editor> keep (std::move (editor));
    // The lambda's own reference keeps the state alive until the message runs. It calls
    // removeEditor itself because the local reference may be the last to go, on this thread; by
    // then the editor has already been removed, and ~Editor finds nothing to do.
    juce::MessageManager::callAsync ([keep] { keep->removeEditor(); });
}

void TextInputData::show (juce::Component& parent)
{
    editor->show (parent);
    done = editor->done;
}

void TextInputData::close (bool committed)
{
    editor->close (committed);
    done = editor->done;
}

// Null before the first show and after a close. The state keeps ownership, and another show
// replaces the object.
juce::TextEditor* TextInputData::getEditor() const
{
    return editor->textEditor.get();
}

juce::Justification TextInputData::getAlignment() const noexcept
{
    return editor->alignment;
}

juce::Font TextInputData::getFont() const
{
    return editor->font;
}

} // namespace vezu
