#include "frontend/FrontendProcessorEditor.h"

#include "frontend/DebugLoggerComponent.h"
#include "frontend/FrontendProcessor.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/InterfaceContentPanel.h"
#include "ui/modal/DeactiveOverlay.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu
{

FrontendProcessorEditor::FrontendProcessorEditor (FrontendProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    // Off unless the user turned it on: a display without OpenGL (a virtual one) keeps working.
    openGLEnabled = p.isOpenGlEnabled();

    if (openGLEnabled)
        setEnableOpenGL (this);

    p.addScaleFactorListener (this);
    p.editorOpened();

    // Widgets without a look-and-feel of their own draw with the instance's main one. The
    // desktop's default is process-wide and so the editor's own plain one: another instance's
    // look (a script's, drawing through its engine) must not draw this one's parentless popups.
    if (auto* laf = p.getGlobalLookAndFeel())
        shownLookAndFeel = laf;

    setLookAndFeel (shownLookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLookAndFeel);
    addAndMakeVisible (container);
    // Sized before any interface is known: without an interface script an editor of 0 x 0 would
    // show the user nothing, not even the panel's refresh button.
    setSize (defaultWidth, defaultHeight);

    rootTile = std::make_unique<FloatingTile> (&p, nullptr);
    container.addAndMakeVisible (*rootTile);
    rootTile->setNewContent (InterfaceContentPanel::getPanelId());

    if (p.isUsingDefaultOverlay())
    {
        blockingOverlay = std::make_unique<DeactiveOverlay> (&p);
        container.addChildComponent (*blockingOverlay);

        // A message posted before the editor opened is shown at once.
        if (p.getCurrentOverlayState() != 0 || p.getOverlayTextMessage().isNotEmpty())
            blockingOverlay->overlayMessageSent (p.getCurrentOverlayState(), p.getOverlayTextMessage());

        blockingOverlay->setVisible (blockingOverlay->hasActiveState());
    }

    progressOverlay = std::make_unique<ThreadWithQuasiModalProgressWindow::Overlay> (&p);
    container.addChildComponent (*progressOverlay);
    progressOverlay->setAlertWindow (nullptr);
    p.setOverlay (progressOverlay.get());

    auto& logger = p.getDebugLogger();
    logPanel = std::make_unique<DebugLoggerComponent> (logger);
    container.addChildComponent (*logPanel);
    logPanel->setVisible (logger.isLogging());
    resized();

    if (auto* jmp = InterfaceContentPanel::findInterfaceScriptProcessor (&p))
    {
        scaleFactor = (float) p.getGlobalScaleFactor();

        if (auto* c = jmp->getContent())
        {
            interfaceSizeChanged (c->getContentWidth(), c->getContentHeight());

            // Called at once with the last size the interface declared.
            sizeSource = c;
            c->interfaceSizeBroadcaster.addListener (this, [] (FrontendProcessorEditor& e, int w, int h)
                                                     { e.interfaceSizeChanged (w, h); });
        }

        if (needsSmallDisplayScale (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), getHeight()))
            applyScaleFactor (0.85f, false);
    }
}

FrontendProcessorEditor::~FrontendProcessorEditor()
{
    if (auto* c = sizeSource.get())
        c->interfaceSizeBroadcaster.removeListener (this);

    if (openGLEnabled)
        detachOpenGl();

    processor.editorClosed();
    processor.removeScaleFactorListener (this);
    processor.setOverlay (nullptr);
    clearModalComponent();

    container.removeAllChildren();
    rootTile = nullptr;
    blockingOverlay = nullptr;
    progressOverlay = nullptr;
    logPanel = nullptr;

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &defaultLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    setLookAndFeel (nullptr);

    masterReference.clear();
}

MainController* FrontendProcessorEditor::getMainControllerToUse()
{
    return &processor;
}

InterfaceContentPanel* FrontendProcessorEditor::getInterfacePanel() const
{
    return rootTile != nullptr ? dynamic_cast<InterfaceContentPanel*> (rootTile->getCurrentFloatingPanel()) : nullptr;
}

ScriptContentComponent* FrontendProcessorEditor::getContentComponent() const
{
    auto* panel = getInterfacePanel();
    return panel != nullptr ? panel->getContent() : nullptr;
}

void FrontendProcessorEditor::applyScaleFactor (float newScale, bool force)
{
    // In float: 0.2f itself lies a little above the double 0.2 and must count as too small.
    if (newScale <= 0.2f)
        return;

    if (newScale == scaleFactor && !force)
        return;

    scaleFactor = newScale;
    container.setTransform (juce::AffineTransform::scale (scaleFactor));

    if (interfaceWidth > 0 && interfaceHeight > 0)
        setSize ((int) ((float) interfaceWidth * scaleFactor), (int) ((float) interfaceHeight * scaleFactor));

    resized();
}

bool FrontendProcessorEditor::needsSmallDisplayScale (const juce::Displays::Display* primary, int editorHeight)
{
    // Only unscaled displays: a scaled one has its own idea of what fits.
    if (primary == nullptr || primary->scale != 1.0)
        return false;

    const auto usable = primary->userArea.getHeight();
    return usable > 0 && usable - editorHeight < 40;
}

void FrontendProcessorEditor::interfaceSizeChanged (int width, int height)
{
    interfaceWidth = width;
    interfaceHeight = height;
    applyScaleFactor (scaleFactor, true);
}

int FrontendProcessorEditor::getControlParameterIndex (juce::Component& c)
{
    const auto* v = c.getProperties().getVarPointer ("AAXPluginParameterIndex");

    if (v == nullptr)
        return -1;

    const auto index = juce::jmax (0, (int) *v);
    return index < processor.getParameters().size() ? index : -1;
}

void FrontendProcessorEditor::setControlHighlight (ParameterControlHighlightInfo info)
{
    // The first control of the parameter, depth first: each host parameter belongs to one
    // interface control.
    std::function<bool (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (getControlParameterIndex (c) == info.parameterIndex)
        {
            c.getProperties().set ("AAXPluginParameterColour",
                                   info.isHighlighted ? (int) info.suggestedColour.getARGB() : 0);
            c.repaint();
            return true;
        }

        for (auto* child : c.getChildren())
            if (visit (*child))
                return true;

        return false;
    };

    visit (*this);
}

void FrontendProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void FrontendProcessorEditor::resized()
{
    // Without an interface the default size keeps "No interface found" and "Refresh" in view.
    const auto area = interfaceWidth > 0 && interfaceHeight > 0 ? juce::Rectangle<int> (interfaceWidth, interfaceHeight)
                                                                : getLocalBounds();
    container.setBounds (area);

    for (juce::Component* layer : { (juce::Component*) rootTile.get(), (juce::Component*) blockingOverlay.get(),
                                    (juce::Component*) progressOverlay.get() })
        if (layer != nullptr)
            layer->setBounds (area);

    if (logPanel != nullptr)
        logPanel->setBounds (area.withTop (area.getBottom() - DebugLoggerComponent::height));
}

} // namespace vezu
