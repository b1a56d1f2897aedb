/*
 * Hosts the content component of the interface script and replaces it when a preset is loaded.
 * buildInterface creates content only if there is none, so each rebuild clears content first. The
 * constructor, the refresh button and preset loads all go through it, and loads after registration
 * are deferred through the async updater.
 */
#include "ui/floatingtiles/InterfaceContentPanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu
{

InterfaceContentPanel::InterfaceContentPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    // Tried before any registration; the button is created only if no interface script is found.
    if (!buildInterface())
    {
        refreshButton = std::make_unique<juce::TextButton> ("Refresh");
        refreshButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        refreshButton->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        refreshButton->setLookAndFeel (&buttonLookAndFeel);
        refreshButton->addListener (this);
        addAndMakeVisible (*refreshButton);
    }

    if (auto* host = getModuleHost())
    {
        if (auto* settings = host->getGlobalSettings())
            settings->addScaleFactorListener (this);

        host->getScriptCompileBroadcaster().addScriptCompileListener (this);

        {
            // The dispatcher calls newPresetLoaded from within the registration. The flag is true
            // only for this scope and tells that call from later ones.
            const juce::ScopedValueSetter<bool> svs (registering, true);
            host->getLockFreeDispatcher().addPresetLoadListener (this);
        }

        if (auto* expansions = host->getExpansionHandler())
            expansions->addListener (this);
    }
}

InterfaceContentPanel::~InterfaceContentPanel()
{
    // Comes first so that no queued rebuild can reach a panel that is being destroyed.
    cancelPendingUpdate();

    if (auto* host = getModuleHost())
    {
        if (auto* settings = host->getGlobalSettings())
            settings->removeScaleFactorListener (this);

        host->getScriptCompileBroadcaster().removeScriptCompileListener (this);
        host->getLockFreeDispatcher().removePresetLoadListener (this);

        if (auto* expansions = host->getExpansionHandler())
            expansions->removeListener (this);
    }

    // The content goes while the other members still exist; after that, weak references to this
    // panel turn null.
    content = nullptr;
    masterReference.clear();

    if (refreshButton != nullptr)
        refreshButton->removeListener (this);
}

// Returns null for a null controller, a missing main chain or when no script is flagged.
JavascriptMidiProcessor* InterfaceContentPanel::findInterfaceScriptProcessor (MainController* mc)
{
    auto* chain = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;

    if (chain == nullptr)
        return nullptr;

    ProcessorIterator<JavascriptMidiProcessor> it (chain);

    while (auto* jmp = it.getNextProcessor())
        if (jmp->isFrontInterface())
            return jmp;

    return nullptr;
}

// Returns true if content exists afterwards, even if it was there before. False changes nothing,
// so it can be called again at any time.
bool InterfaceContentPanel::buildInterface()
{
    if (content != nullptr)
        return true;

    auto* jmp = findInterfaceScriptProcessor (getMainController());

    if (jmp == nullptr)
        return false;

    content = std::make_unique<ScriptContentComponent> (jmp);
    addAndMakeVisible (*content);
    interfaceModule = jmp;

    // Null during the first call from the constructor, which creates the button only afterwards.
    if (refreshButton != nullptr)
        refreshButton->setVisible (false);

    resized();
    repaint();
    return true;
}

void InterfaceContentPanel::newPresetLoaded()
{
    // The call made at registration builds the content again at once; any later one waits for
    // the next message loop turn, since the load may come from a callback inside the content.
    if (registering)
    {
        content = nullptr;
        buildInterface();
        resized();
        return;
    }

    // Several loads before the next turn of the message loop end in a single rebuild.
    triggerAsyncUpdate();
}

void InterfaceContentPanel::handleAsyncUpdate()
{
    // Without this, buildInterface would find the old content and keep it.
    content = nullptr;
    buildInterface();
    // buildInterface does the layout only when it succeeds, so this covers the case without a
    // script.
    resized();
}

void InterfaceContentPanel::buttonClicked (juce::Button*)
{
    buildInterface();
    resized();
}

void InterfaceContentPanel::paint (juce::Graphics& g)
{
    // The content fills the whole panel, so the message is needed only without it.
    if (content != nullptr)
        return;

    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("No interface found", 0, 0, getWidth(), juce::jmin (getHeight(), 40), juce::Justification::centred,
                true);
}

void InterfaceContentPanel::resized()
{
    // Without content the button is centred: in a panel of 400 by 300 it sits at (100, 135).
    if (content != nullptr)
        content->setBounds (getLocalBounds());
    else if (refreshButton != nullptr)
        refreshButton->setBounds (getLocalBounds().withSizeKeepingCentre (200, 30));
}

} // namespace vezu
