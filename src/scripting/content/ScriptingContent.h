// The interface content of a script module: the components its "onInit" creates, their
// property data, and the control values a module state keeps ("Content" with "Control"
// children).
//
// Threads: components are created while a compilation defines them (the compiling thread);
// values are read and set from the message, scripting and audio threads as single values.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace vezu
{

class Processor;
class ProcessorWithScriptingContent;

namespace ScriptingApi
{

class Content : public juce::DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Content>;

    /** One control of the interface. Its value is kept apart from its property tree, so the
        audio thread can read and set it. */
    class ScriptComponent : public juce::DynamicObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ScriptComponent>;

        ScriptComponent (Content& parent, const juce::Identifier& type, const juce::Identifier& name,
                         juce::ValueTree properties);
        ~ScriptComponent() override;

        const juce::Identifier& getName() const noexcept { return name; }

        /** "ScriptSlider", "ScriptButton" ... as the exported "Control" entries name them. */
        const juce::Identifier& getObjectName() const noexcept { return type; }
        int getIndex() const;

        juce::var getValue() const;
        void setValue (const juce::var& newValue);

        /** The property's set value, else its default, else undefined. */
        juce::var getScriptObjectProperty (const juce::Identifier& id) const;
        void setScriptObjectProperty (const juce::Identifier& id, const juce::var& value);
        juce::ValueTree getPropertyValueTree() const { return propertyTree; }

        /** Whether "Content" exports the value ("saveInPreset", on by default). */
        bool isSavedInPreset() const;

        // Links the control dispatch follows ----------------------------------------------------

        int macroIndex = -1;
        juce::WeakReference<Processor> connectedProcessor;
        int connectedParameterIndex = -1;

        /** Set by the script; void when the component has none. */
        juce::var controlCallback;

        /** Drops the value still waiting for its callback (its engine has gone). */
        void cancelPendingCallbacks();
        bool hasPendingCallback() const noexcept { return pendingCallback.load(); }
        void setPendingCallback (bool b) noexcept { pendingCallback.store (b); }

    private:
        Content& parent;
        const juce::Identifier type, name;
        juce::ValueTree propertyTree;

        mutable juce::SpinLock valueLock;
        juce::var value;
        std::atomic<bool> pendingCallback{ false };

        JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptComponent)
    };

    explicit Content (ProcessorWithScriptingContent* host);
    ~Content() override;

    ProcessorWithScriptingContent* getScriptProcessor() const noexcept { return host; }

    // Components -------------------------------------------------------------------------------

    int getNumComponents() const noexcept { return components.size(); }
    ScriptComponent* getComponent (int index) const { return components[index].get(); }
    ScriptComponent* getComponentWithName (const juce::Identifier& name) const;

    /** Returns the component of that name moved to (x, y), else a new one; null while no
        compilation defines components. The content's saved value goes to a new one. */
    ScriptComponent* addComponent (const juce::Identifier& type, const juce::Identifier& name, int x, int y);

    // Definition -------------------------------------------------------------------------------

    /** The start of a compilation: the old script objects go and components may be made. */
    void beginDefinition();

    /** The end of a compilation, whatever its outcome. */
    void endDefinition();

    bool isDefining() const noexcept { return defining; }
    bool isReady() const noexcept { return ready; }

    /** Releases the components and their callbacks (the host goes, or a compilation starts). */
    void releaseScriptObjects();

    /** Every component drops the callback work it still waits for. */
    void cancelPendingCallbacks();

    // Property data ----------------------------------------------------------------------------

    juce::ValueTree getContentProperties() const { return contentProperties; }

    /** Takes the tree as the property data; a rebuild makes the components it describes. */
    void setContentProperties (const juce::ValueTree& tree, bool rebuildComponents);

    /** Numeric texts become numbers and non-finite numbers 0, at every depth. */
    static void normaliseNumericProperties (juce::ValueTree tree);

    // Size and front interface -----------------------------------------------------------------

    int getContentWidth() const noexcept { return width; }
    int getContentHeight() const noexcept { return height; }

    /** Sets the size and makes the host the front interface (only a MIDI script processor can
        be one: others throw the reason). */
    void makeFrontInterface (int newWidth, int newHeight);

    // State ------------------------------------------------------------------------------------

    /** "Content" with one "Control" ("type", "id", "value") per component saved in presets. */
    juce::ValueTree exportAsValueTree() const;

    /** Sets the value of every component a "Control" names (unknown ids are skipped). */
    void restoreFromValueTree (const juce::ValueTree& v);

    /** The same, then each restored component's control callback runs. */
    void restoreAllControlsFromPreset (const juce::ValueTree& v);

private:
    void addScriptMethods();

    ProcessorWithScriptingContent* const host;
    juce::ReferenceCountedArray<ScriptComponent> components;
    juce::ValueTree contentProperties{ "ContentProperties" };
    bool defining = false;
    bool ready = false;
    int width = 600;
    int height = 500;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Content)
    JUCE_DECLARE_NON_COPYABLE (Content)
};

} // namespace ScriptingApi
} // namespace vezu
