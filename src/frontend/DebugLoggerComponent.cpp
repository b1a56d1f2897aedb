#include "frontend/DebugLoggerComponent.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/look/ScriptedLookAndFeel.h"

namespace vezu
{

DebugLoggerComponent::DebugLoggerComponent (DebugLogger& l) : logger (l)
{
    logger.addListener (this);

    openButton = std::make_unique<juce::TextButton> ("Open log folder");
    stopButton = std::make_unique<juce::TextButton> ("Stop & show file");
    levelBox = std::make_unique<juce::ComboBox> ("Warning Level");
    addAndMakeVisible (*openButton);
    addAndMakeVisible (*stopButton);
    addAndMakeVisible (*levelBox);

    levelBox->addItemList ({ "Low", "Mid", "High" }, 1);
    // Shows "High" while the logger keeps its start level until the user picks one.
    levelBox->setSelectedItemIndex (2, juce::dontSendNotification);

    auto* mc = logger.getMainController();

    if (mc != nullptr && hostOf (mc)->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel() != nullptr)
        controlLookAndFeel = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc);
    else
        controlLookAndFeel = std::make_unique<AlertWindowLookAndFeel>();

    for (juce::Component* c : { (juce::Component*) levelBox.get(), (juce::Component*) openButton.get(),
                                (juce::Component*) stopButton.get() })
        c->setLookAndFeel (controlLookAndFeel.get());

    for (auto* b : { openButton.get(), stopButton.get() })
    {
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        b->addListener (this);
    }

    levelBox->addListener (this);
    startTimer (30);
}

DebugLoggerComponent::~DebugLoggerComponent()
{
    logger.removeListener (this);
    stopTimer();

    openButton = nullptr;
    stopButton = nullptr;
    levelBox = nullptr;
    controlLookAndFeel = nullptr;
}

void DebugLoggerComponent::errorDetected()
{
    // Each flush with errors keeps the red for one more period.
    flash = true;
    repaint();
    startTimer (100);
}

void DebugLoggerComponent::timerCallback()
{
    flash = false;
    stopTimer();
    repaint();
}

void DebugLoggerComponent::buttonClicked (juce::Button* b)
{
    if (b == openButton.get())
    {
        revealInFileBrowser (DebugLogger::getLogFolder());
    }
    else if (b == stopButton.get())
    {
        const auto file = logger.getLogFile();
        logger.stopLogging();
        revealInFileBrowser (file);
    }
}

void DebugLoggerComponent::comboBoxChanged (juce::ComboBox* box)
{
    logger.setWarningLevel (box->getSelectedId());
}

juce::Rectangle<int> DebugLoggerComponent::getTextArea() const
{
    return { 20, 20, getWidth() - 200, juce::jmax (getHeight() - 40, 0) };
}

void DebugLoggerComponent::resized()
{
    const auto w = getWidth();
    openButton->setBounds (w - 120, 5, 100, 20);
    stopButton->setBounds (w - 120, 35, 100, 20);
    levelBox->setBounds (w - 280, 25, 140, 30);
}

void DebugLoggerComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    g.fillAll ((flash ? juce::Colour (255, 0, 0) : juce::Colours::black).withAlpha (0.8f));
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.drawLine (0.0f, 0.0f, w, 0.0f, 2.0f);

    const auto area = getTextArea();
    g.setFont (juce::Font (40.0f));
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawText ("DEBUG LOG ENABLED", area, juce::Justification::centred, true);

    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colours::white);
    g.drawText (logger.getErrorSummary(), area, juce::Justification::centredLeft, false);
    g.drawText ("Warning Level:", juce::Rectangle<int> (levelBox->getX(), 5, 140, 20), juce::Justification::centred,
                false);
}

} // namespace vezu
