// The on-screen interface of a script module: one wrapper per interface component, in content
// order, nested, placed, shown and enabled as the components' properties say. It rebuilds the
// wrappers when the module's script is compiled again, shows the component values as they
// change, hosts the modal popup overlay and the script's text inputs, draws the script's visual
// guides and exports screenshots. It is the CSS root of the interface: the style sheets of the
// components' script look-and-feels attach here.
//
// Threads: message thread; rebuild requests and screenshots may be asked for on any thread.
#pragma once

#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "processors/core/Processor.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "ui/css/CSSRootComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"
#include "ui/scriptcomponents/ValuePopup.h"

namespace vezu
{

class ProcessorWithScriptingContent;

class ScriptContentComponent : public juce::Component,
                               public GlobalScriptCompileListener,
                               public Processor::DeleteListener,
                               public juce::DragAndDropContainer,
                               public juce::DragAndDropTarget,
                               public ScriptingApi::Content::RebuildListener,
                               public ScriptingApi::Content::ScreenshotListener,
                               public ScriptingApi::Content::ScriptComponent::RefreshListener,
                               private SafeChangeListener,
                               public simple_css::CSSRootComponent
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    explicit ScriptContentComponent (ProcessorWithScriptingContent* p);
    ~ScriptContentComponent() override;

    ProcessorWithScriptingContent* getScriptProcessor() const noexcept { return processor; }
    Processor* getProcessor() const noexcept { return processorRef.get(); }
    ScriptingApi::Content* getContent() const noexcept { return content.get(); }

    int getNumWrappers() const noexcept { return wrappers.size(); }
    ScriptCreatedComponentWrapper* getWrapper (int index) const { return wrappers[index]; }
    ScriptCreatedComponentWrapper* getWrapperFor (const juce::Identifier& componentName) const;

    /** The widget of the wrapper at the content's index of the component (found by its name);
        null when there is none. */
    juce::Component* getWrapperComponent (const ScriptingApi::Content::ScriptComponent* c) const;

    /** The script component whose wrapper (a child panel's too) owns exactly that widget. */
    ScriptingApi::Content::ScriptComponent* getScriptComponentFor (const juce::Component* c) const;

    /** Deletes every wrapper and makes them anew from the content. */
    void rebuildWrappers (ScriptingApi::Content* newContent);

    /** Any thread: on the message thread the rebuild has happened when this returns, elsewhere
        it follows on the message thread (several requests give one rebuild). */
    void requestRebuild();

    /** While set, the wrappers are gone and a dark "Rebuilding..." notice shows. */
    void contentRebuildStateChanged (bool isRebuilding) override;
    bool isRebuilding() const noexcept { return rebuilding; }

    void refreshWrapper (int index);
    void refreshAllWrappers();
    void refreshVisibility (ScriptCreatedComponentWrapper& w);
    void refreshParent (ScriptCreatedComponentWrapper& w);
    /** Inside a viewport a move of the origin alone is left to the viewport, unless asked. */
    void refreshPosition (ScriptCreatedComponentWrapper& w, bool alsoInViewports = false);
    /** A macro-controlled widget shows its value again; a two-value slider's thumbs go to the
        script slider's minimum and maximum value. */
    void refreshRangeAndMacro (int index);

    /** A script asked its component to be read again (a range slider's new thumbs). */
    void componentNeedsRefresh (ScriptComponent& c) override;

    /** Hands changed component values to their wrappers. Each component tells this one of a new
        value (once per tick from other threads); this compares them with the ones shown. */
    void updateValues();

    /** Shows the panel's component over a dark overlay (closing the content's other popups);
        a click on the overlay closes it. A child panel's component moves out of its parent
        panel into the interface while it shows (keeping its place on screen), and back after. */
    void showModalPopup (ScriptCreatedComponentWrapper& w, bool show);

    /** The wrapper is being deleted: when it shows in the overlay, the overlay hides (the
        panel stays open in the script). */
    void modalPopupRemoved (ScriptCreatedComponentWrapper& w);

    /** Closes the shown panel as popup and hides it with the overlay; nothing once the panel
        is gone. */
    void closeModalPopup();
    juce::Component* getModalOverlay() const noexcept;
    ScriptCreatedComponentWrapper* getCurrentModalPopup() const noexcept;

    /** Any thread: the area is drawn and written as PNG on the message thread, into a temporary
        file that then replaces the target; a failure is written to the console. */
    void makeScreenshot (const juce::File& target, juce::Rectangle<float> area) override;

    /** Any thread: the view paints again soon, so shaders render the frame they keep for the
        capture. */
    void prepareScreenshot() override;

    /** Any thread: the guides are copied and drawn over the components on the message thread. */
    void visualGuidesChanged() override;
    const juce::Array<ScriptingApi::Content::VisualGuide>& getShownVisualGuides() const noexcept { return guides; }

    /** Message thread: shows an unfinished request on the component whose name the request
        gives as parent, else on this view. */
    void setTextInput (ScriptingApi::Content::TextInputDataBase::Ptr input);
    ScriptingApi::Content::TextInputDataBase* getCurrentTextInput() const noexcept { return currentTextInput.get(); }

    /** A macro connected to attribute i whose stored name is not component i's name lost its
        component (the indexes moved): the connection goes. */
    void checkMacroConnections();

    /** The parent hears the mouse events of every wrapper's widget (and their children) as long
        as both live. */
    void addParentMouseListener();

    /** Message thread: the same at once, with the view grown to the interface's full size for
        the capture and back at its own after; the result says what failed. */
    juce::Result writeScreenshot (const juce::File& target, juce::Rectangle<float> area);

    /** Writes the image as PNG through a temporary file beside the target. */
    static juce::Result writePng (const juce::Image& image, const juce::File& target);

    /** The value popups' look, made from the content's value-popup data at every rebuild. */
    ScriptCreatedComponentWrapper::ValuePopup::Properties* getValuePopupProperties() const noexcept
    {
        return valuePopupProperties.get();
    }

    // Script drags ----------------------------------------------------------------------------

    class ComponentDragInfo;

    /** The drag a script started, or null. */
    ComponentDragInfo* getCurrentDragInfo() const noexcept { return currentDragInfo.get(); }

    /** StartInternalDrag starts nothing (false) while a drag exists or when the data lacks a
        live paint routine and drag callback; RefreshDragImage draws the image again (true);
        ComponentUnderDrag writes the target's name into the data (false without a target). */
    bool onDragAction (int kind, ScriptComponent* source, juce::var& data) override;
    /** Rebuilds; the view wants the keyboard focus only when the script registered keys. */
    void contentWasRebuilt() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** The container's end of every drag: a script drag not dropped on a target ends here. */
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

    // The framework's drag, which a test replaces: whether it runs, where the mouse is (on the
    // screen), starting it and changing its image.
    virtual bool isScriptDragRunning() const { return isDragAndDropActive(); }
    virtual juce::Point<float> getDragMousePosition() const;
    virtual void startScriptDrag (const juce::var& description, juce::Component* source, const juce::ScaledImage& image,
                                  const juce::Point<int>* offset);
    virtual void setScriptDragImage (const juce::ScaledImage& image) { setCurrentDragImage (image); }

    /** The number of paints so far: what waits for the interface to show waits on this. */
    int getNumPaints() const noexcept { return numPaints; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The focus keys never move the focus between the widgets: their keys belong to the script. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** The project's fonts and images (or its expansions'), for the sheets under this root. */
    simple_css::StyleSheet::Collection::DataProvider* createDataProvider() override;

    void onScriptCompiled (CompilableScript* script) override;
    void processorDeleted (Processor* deletedProcessor) override;
    void updateChildEditorList (bool) override {}

private:
    struct ModalOverlay;
    struct ContentRebuildNotifier;
    struct Updater;
    struct ParentMouseForwarder;

    bool startInternalDrag (ScriptComponent* source, const juce::var& dragData);
    void deleteAllWrappers();
    void hideModalOverlay();
    void changeListenerCallback (SafeChangeBroadcaster* b) override;
    void updateValue (int index, bool force = false);

    ProcessorWithScriptingContent* processor;
    juce::WeakReference<Processor> processorRef;
    juce::WeakReference<ScriptingApi::Content> content;
    juce::OwnedArray<ScriptCreatedComponentWrapper> wrappers;
    juce::Array<juce::var> shownValues;
    std::unique_ptr<ModalOverlay> modalOverlay;
    std::unique_ptr<ContentRebuildNotifier> rebuildNotifier;
    std::unique_ptr<Updater> updater;
    juce::ReferenceCountedObjectPtr<ScriptCreatedComponentWrapper::ValuePopup::Properties> valuePopupProperties;
    std::unique_ptr<ComponentDragInfo> currentDragInfo;
    ScriptingApi::Content::TextInputDataBase::Ptr currentTextInput;
    juce::Array<ScriptingApi::Content::VisualGuide> guides;
    std::unique_ptr<ParentMouseForwarder> parentMouseForwarder;
    bool rebuilding = false;
    int numPaints = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptContentComponent)
    JUCE_DECLARE_NON_COPYABLE (ScriptContentComponent)
};

} // namespace vezu
