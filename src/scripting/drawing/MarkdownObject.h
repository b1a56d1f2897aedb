// The "MarkdownRenderer" object: markdown text that a script lays out and draws with
// Graphics.drawMarkdownText.
//
// The parser and renderer belong to the interface layer, above scripting. Scripting therefore
// only knows MarkdownAction, the shareable draw action that owns a renderer; the interface layer
// implements it and registers a factory at start-up. Without a registered factory the content's
// createMarkdownRenderer gives undefined.
//
// Threads: the setters run on the scripting thread, drawing on the message thread; every access
// to the renderer holds the action's lock.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/drawing/DrawActions.h"

namespace vezu
{
class MainController;
}

namespace vezu::DrawActions
{

class MarkdownAction : public ActionBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MarkdownAction>;
    using Factory = std::function<Ptr (MainController*)>;

    juce::Identifier getActionName() const override { return "renderMarkdown"; }

    /** Message thread: draws the parsed text into the stored area. */
    void draw (juce::Graphics& g) override
    {
        const juce::ScopedLock sl (lock);
        draw (g, area);
    }

    // The implementation's side; callers hold the lock.
    virtual void setText (const juce::String& text) = 0;
    virtual void setStyleData (const juce::var& styleObject) = 0;
    virtual juce::var getStyleData() const = 0;
    virtual float getHeightForWidth (float width) = 0;
    virtual void setImageProvider (const juce::var& entries) = 0;
    virtual void draw (juce::Graphics& g, juce::Rectangle<float> area) = 0;

    /** The interface layer installs its implementation once, before scripts run. */
    static void setFactory (Factory f);

    /** Null when no factory is installed. */
    static Ptr create (MainController* mc);

    juce::CriticalSection lock;
    juce::Rectangle<float> area;
};

} // namespace vezu::DrawActions

namespace vezu::ScriptingObjects
{

class MarkdownObject final : public ConstScriptingObject
{
public:
    MarkdownObject (JavascriptProcessor* p, DrawActions::MarkdownAction::Ptr action);
    ~MarkdownObject() override;

    juce::Identifier getObjectTypeName() const override { return "MarkdownRenderer"; }
    juce::String getDebugName() const override { return "MarkdownRenderer"; }
    bool objectExists() const override { return action != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    DrawActions::MarkdownAction* getAction() const noexcept { return action.get(); }

    /** The images setImageProvider gives the renderer's image links. The markdown parser it
        serves belongs to the interface layer, which defines it. */
    class ScriptedImageProvider;

    /** The object a value holds, or null. */
    static MarkdownObject* fromVar (const juce::var& value);

private:
    DrawActions::MarkdownAction::Ptr action;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MarkdownObject)
};

} // namespace vezu::ScriptingObjects
