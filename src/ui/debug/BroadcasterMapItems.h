// The broadcaster map's items with a "goto" button: a script call site that flashes when it is
// called, and a debuggable script object shown by the name of its watch-table entry. The button
// finds the item's script processor; jumping to the code is not part of the engine. Message
// thread only.
#pragma once

#include "processors/core/Processor.h"
#include "runtime/scripting/DebugableObjectBase.h"
#include "ui/debug/ValueViewers.h"
#include "ui/look/VezuShapeButton.h"

namespace vezu
{
class JavascriptProcessor;
class Processor;
} // namespace vezu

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
    it is active. Its view of a script-call source's entry comes from create(). */
class CallItem final : public GotoMapItem, public PooledUIUpdater::SimpleTimer
{
public:
    CallItem (PooledUIUpdater* updater, JavascriptProcessor* p, const juce::String& name,
              std::function<bool()> isActive, std::function<int()> callCount);
    ~CallItem() override;

    /** The item of an entry that is a script call site, else null. */
    static ComponentWithPreferredSize* create (juce::Component* mapComponent, const juce::var& entry);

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

/** The processing-spec source's entry: a fixed box that keeps a copy of the value it stands for. */
class SpecViewer final : public juce::Component, public ComponentWithPreferredSize
{
public:
    explicit SpecViewer (const juce::var& childValue) : value (childValue.clone()) { setSize (128, 50); }

    static ComponentWithPreferredSize* create (juce::Component*, const juce::var& entry)
    {
        return new SpecViewer (entry);
    }

    int getPreferredHeight() const override { return 50; }
    int getPreferredWidth() const override { return 128; }
    const juce::var& getValue() const noexcept { return value; }

private:
    juce::var value;
};

/** The watched parameters of one module, one flashing row each. The module is looked up by its
    "processorId" in the module tree of the map component's controller (the map, or one of its
    parents, is a ControlledObject); without one there is no view. */
class ModuleConnectionViewer final : public juce::Component, public ComponentWithPreferredSize
{
public:
    /** "module.parameter: value" that flashes when the value changes. */
    class ParameterConnection final : public juce::Component,
                                      public ComponentWithPreferredSize,
                                      public PooledUIUpdater::SimpleTimer
    {
    public:
        ParameterConnection (Processor* module, int parameterIndex);
        ~ParameterConnection() override;

        juce::String getText() const;
        int getPreferredHeight() const override { return 24; }
        int getPreferredWidth() const override;
        float getFlashLevel() const noexcept { return flashLevel; }

        void timerCallback() override;
        void paint (juce::Graphics& g) override;

    private:
        juce::WeakReference<Processor> module;
        const int index;
        float lastValue = 0.0f, flashLevel = 0.0f;
    };

    ModuleConnectionViewer (Processor* module, const juce::Array<int>& parameterIndexes);

    static ComponentWithPreferredSize* create (juce::Component* mapComponent, const juce::var& entry);

    int getPreferredHeight() const override { return getLayoutHeight(); }
    int getPreferredWidth() const override { return getLayoutWidth(); }
    int getNumRows() const noexcept { return rows.size(); }
    ParameterConnection* getRow (int i) const noexcept { return rows[i]; }

    void resized() override { layoutChildren(); }

private:
    juce::OwnedArray<ParameterConnection> rows;
};

/** Gives a component a fixed preferred size, so that it can be a body of the value views. */
template <class ContentType, int Width, int Height>
class PrefferedSizeWrapper final : public juce::Component, public ComponentWithPreferredSize
{
public:
    explicit PrefferedSizeWrapper (juce::Component* editorToShow) : editor (editorToShow)
    {
        if (editor != nullptr)
            addAndMakeVisible (*editor);

        setSize (Width, Height);
    }

    int getPreferredHeight() const override { return Height; }
    int getPreferredWidth() const override { return Width; }
    juce::Component* getEditor() const noexcept { return editor.get(); }

    void resized() override
    {
        if (editor != nullptr)
            editor->setBounds (getLocalBounds());
    }

private:
    std::unique_ptr<juce::Component> editor;
};

/** The complex-data source's entry {"processorId", "type", "index"} as the data object's editor,
    found in the module tree as ModuleConnectionViewer finds its module. */
ComponentWithPreferredSize* createComplexDataMapEditor (juce::Component* mapComponent, const juce::var& entry);

/** Installs the views of the sources: "CallItem", "DebugableObjectItem", "SpecViewer",
    "ModuleConnectionViewer" and "ComplexDataEditor". */
void installBroadcasterMapItems();

} // namespace vezu::ScriptingObjects
