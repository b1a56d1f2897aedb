// The window content the host shows for one plug-in instance: a root tile whose panel is the
// interface ("InterfacePanel"), at the interface's size times the global scale factor, with the
// blocking and progress overlays above it. It is the modal base window of the dialogs shown
// from inside it and draws through OpenGL when the global setting asks for it. While it exists
// the interface timers run.
//
// Threads: message thread only.
#pragma once

#include "engine/settings/GlobalSettingManager.h"
#include "runtime/gui/OpenGLWindow.h"
#include "engine/LockFreeDispatcher.h"
#include "ui/floatingtiles/ComponentWithBackendConnection.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/modal/ThreadWithQuasiModalProgressWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu
{

class DebugLoggerComponent;
class DeactiveOverlay;
class FloatingTile;
class FrontendProcessor;
class InterfaceContentPanel;
class JavascriptMidiProcessor;
class ScriptContentComponent;

/** The editor's one child: parent of the root tile, the overlays and the log panel, and the
    component the interface scale is applied to. */
class FrontendEditorHolder : public juce::Component
{
};

namespace ScriptingApi
{
class Content;
}

class FrontendProcessorEditor : public juce::AudioProcessorEditor,
                                public ModalBaseWindow,
                                public ComponentWithBackendConnection,
                                public GlobalSettingManager::ScaleFactorListener,
                                public TopLevelWindowWithOptionalOpenGL,
                                public LockFreeDispatcher::PresetLoadListener
{
public:
    /** The size without an interface script, so its notice stays readable. */
    static constexpr int defaultWidth = 600, defaultHeight = 400;

    explicit FrontendProcessorEditor (FrontendProcessor& p);
    ~FrontendProcessorEditor() override;

    /** Scales of 0.2 or less are ignored; an equal scale only with force. */
    void applyScaleFactor (float newScale, bool force);
    float getScaleFactor() const noexcept { return scaleFactor; }

    void scaleFactorChanged (float newScale) override { applyScaleFactor (newScale, false); }

    /** Never registered as a preset-load listener: nothing to do. No key-mapping window
        either, so code editors inside have no mapped shortcuts. */
    void newPresetLoaded() override {}

    void interfaceSizeChanged (int width, int height);

    /** The control's "AAXPluginParameterIndex" (a negative one is 0); -1 without one or for
        an index the host has no parameter for. */
    int getControlParameterIndex (juce::Component& c) override;
    void setControlHighlight (ParameterControlHighlightInfo info) override;

    MainController* getMainControllerToUse() override;

    FloatingTile* getRootTile() const noexcept { return rootTile.get(); }
    FloatingTile* getRootFloatingTile() override { return rootTile.get(); }

    /** A primary display of scale 1 whose usable height leaves under 40 pixels below an
        interface of this height shows it at 0.85. */
    static bool needsSmallDisplayScale (const juce::Displays::Display* primary, int editorHeight);

    DebugLoggerComponent& getDebugLogPanel() noexcept { return *logPanel; }

    /** Null unless the main controller asks for the default overlay. */
    DeactiveOverlay* getBlockingOverlay() const noexcept { return blockingOverlay.get(); }
    ThreadWithQuasiModalProgressWindow::Overlay& getProgressOverlay() noexcept { return *progressOverlay; }
    bool isUsingOpenGL() const noexcept { return openGLEnabled; }
    InterfaceContentPanel* getInterfacePanel() const;

    /** The interface on screen, or null while there is none. */
    ScriptContentComponent* getContentComponent() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    FrontendProcessor& processor;
    juce::LookAndFeel_V3
        defaultLookAndFeel; // the desktop's default; the editor's own when the main controller has none
    juce::LookAndFeel* shownLookAndFeel = &defaultLookAndFeel;
    FrontendEditorHolder container;
    std::unique_ptr<FloatingTile> rootTile;
    std::unique_ptr<DeactiveOverlay> blockingOverlay;
    std::unique_ptr<ThreadWithQuasiModalProgressWindow::Overlay> progressOverlay;
    std::unique_ptr<DebugLoggerComponent> logPanel;
    float scaleFactor = 1.0f;
    bool openGLEnabled = false;
    int interfaceWidth = 0, interfaceHeight = 0;
    juce::WeakReference<ScriptingApi::Content> sizeSource;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FrontendProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrontendProcessorEditor)
};

} // namespace vezu
