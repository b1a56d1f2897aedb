// The broadcaster map's items with a "goto" button: a script call site that flashes when it is
// called, and a debuggable script object shown by the name of its watch-table entry. The button
// finds the item's script processor; jumping to the code is not part of the engine. Message
// thread only.
#pragma once

#include "runtime/scripting/DebugableObjectBase.h"
#include "ui/debug/ValueViewers.h"
#include "ui/look/VezuShapeButton.h"

namespace vezu
{
class JavascriptProcessor;
}

namespace vezu::ScriptingObjects
{

/** The text beside a "goto" button. */
class GotoMapItem : public juce::Component, public ComponentWithPreferredSize, private juce::Button::Listener
{
public:
    /** extraWidth: what the item needs beside its text. */
    GotoMapItem (JavascriptProcessor* p, const juce::String& text, int preferredHeight, int extraWidth);

    int getPreferredHeight() const override { return height; }
    int getPreferredWidth() const override;

    const juce::String& getText() const noexcept { return text; }
    VezuShapeButton& getGotoButton() noexcept { return gotoButton; }

    /** The script processor the button resolves (null once it is gone). */
    JavascriptProcessor* getProcessor() const;

    /** "goto". */
    class Icons final : public PathFactory
    {
    public:
        juce::Path createPath (const juce::String& name) const override;
    };

protected:
    juce::String text;

private:
    void buttonClicked (juce::Button*) override;

    Icons icons;
    VezuShapeButton gotoButton;
    juce::WeakReference<JavascriptProcessor> processor;
    const int height, extra;
};

/** A call site of a broadcaster: flashes when its call count changes and fills its circle while
    it is active. */
class CallItem final : public GotoMapItem, public PooledUIUpdater::SimpleTimer
{
public:
    CallItem (PooledUIUpdater* updater, JavascriptProcessor* p, const juce::String& name,
              std::function<bool()> isActive, std::function<int()> callCount);
    ~CallItem() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    float getFlashLevel() const noexcept { return flashLevel; }

private:
    std::function<bool()> activeFunction;
    std::function<int()> countFunction;
    bool active = false;
    int lastCount = 0;
    float flashLevel = 0.0f;
};

/** A debuggable script object under the name of its entry in the processor's debug information
    (empty, with no location, when it has none). */
class DebugableObjectItem final : public GotoMapItem
{
public:
    DebugableObjectItem (JavascriptProcessor* p, DebugableObjectBase* object);

    /** An item for an entry that is a debuggable script object, else null. */
    static ComponentWithPreferredSize* create (juce::Component* mapComponent, const juce::var& entry);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const DebugableObjectBase::Location& getLocation() const noexcept { return location; }

private:
    DebugableObjectBase::Location location;
};

/** Installs DebugableObjectItem under "DebugableObjectItem". */
void installBroadcasterMapItems();

} // namespace vezu::ScriptingObjects
