// The "InterfacePanel" tile: the on-screen interface of the instance's interface script, or
// "No interface found" with a "Refresh" button while there is none. A loaded user preset
// rebuilds the interface from scratch.
//
// Threads: message thread only.
#pragma once

#include "engine/LockFreeDispatcher.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/settings/GlobalSettingManager.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "processors/core/Processor.h"
#include "ui/floatingtiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class JavascriptMidiProcessor;
class ScriptContentComponent;

class InterfaceContentPanel : public FloatingTileContent,
                              public juce::Component,
                              private juce::Button::Listener,
                              public LockFreeDispatcher::PresetLoadListener,
                              public GlobalScriptCompileListener,
                              public GlobalSettingManager::ScaleFactorListener,
                              public ExpansionHandler::Listener,
                              private juce::AsyncUpdater
{
public:
    explicit InterfaceContentPanel (FloatingTile* parent);
    ~InterfaceContentPanel() override;

    static juce::Identifier getPanelId() { return "InterfacePanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    /** The first script MIDI processor below the main chain flagged as the front interface. */
    static JavascriptMidiProcessor* findInterfaceScriptProcessor (MainController* mc);

    /** Makes the interface when there is none yet and an interface script exists. */
    bool buildInterface();

    ScriptContentComponent* getContent() const noexcept { return content.get(); }
    juce::TextButton* getRefreshButton() const noexcept { return refreshButton.get(); }

    /** Rebuilds the content: at once for the call made at registration, otherwise on the next
        message loop turn (the load may come from a callback of a component inside it). */
    void newPresetLoaded() override;

    // Registered for, and nothing to do: the script content follows recompilations itself.
    void onScriptCompiled (CompilableScript*) override {}
    void scaleFactorChanged (float) override {}

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;

    // Declared first: the button goes before its look.
    BlackTextButtonLookAndFeel buttonLookAndFeel;
    std::unique_ptr<juce::TextButton> refreshButton;
    juce::WeakReference<Processor> interfaceModule;
    std::unique_ptr<ScriptContentComponent> content;
    bool registering = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InterfaceContentPanel)
};

} // namespace vezu
