/*
 * Puts lists of toggle buttons into a scrolling viewport and turns clicks into switching MIDI
 * inputs or channels. The base class builds and lays out the list, while the derived panels supply
 * its names and handle the clicks. The source panel polls the devices on the list's timer and
 * rebuilds the buttons; the channel panel reads the chain's state once, when constructed, and from
 * then on writes to it.
 */
#include "ui/floatingtiles/MidiListPanels.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/settings/GlobalSettingManager.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace vezu
{

MidiListPanelBase::MidiListPanelBase (FloatingTile* parent, const juce::StringArray& names)
    : FloatingTileContent (parent)
{
    getColourHolder().setColoursAndDefaults (
        { { ColourHolder::bgColour, 0xff000000 }, { ColourHolder::textColour, 0xffffffff } });

    viewport = std::make_unique<juce::Viewport> ("");
    addAndMakeVisible (*viewport);
    list = std::make_unique<ToggleButtonList> (names, this);
    // False leaves ownership with the list member; the viewport must not delete it.
    viewport->setViewedComponent (list.get(), false);
    viewport->setScrollBarsShown (true, false);

    // A look and feel defined by a script replaces the default drawing of both viewport and list.
    if (auto* mc = getMainController();
        mc != nullptr && hostOf (mc)->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel() != nullptr)
    {
        laf = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc);
        viewport->setLookAndFeel (laf.get());
        list->setLookAndFeel (laf.get());
    }
}

MidiListPanelBase::~MidiListPanelBase()
{
    // Both components let go of laf before it is destroyed, and the viewport lets go of the list
    // before the list is deleted.
    list->setLookAndFeel (nullptr);
    viewport->setLookAndFeel (nullptr);
    viewport->setViewedComponent (nullptr, false);
    list = nullptr;
    viewport = nullptr;
}

void MidiListPanelBase::resized()
{
    auto* tile = getParentShell();

    if (tile != nullptr && tile->isFolded())
    {
        // A folded tile has no room for content, so the viewport shrinks to nothing and the list
        // is left alone.
        viewport->setBounds (5, 5, 0, 0);
        return;
    }

    const auto top = tile != nullptr && tile->showsTitleBar() ? FloatingTile::titleBarHeight : 0;
    // Leaves a margin of 5 on each side: a tile 200 wide gives a viewport 190 wide. The clamps
    // keep tiles smaller than the margins from producing negative sizes.
    viewport->setBounds (5, top + 5, juce::jmax (0, getWidth() - 10), juce::jmax (0, getHeight() - top - 10));

    const auto scrollBar = viewport->isVerticalScrollBarShown() ? viewport->getScrollBarThickness() : 0;
    list->setSize (juce::jmax (0, getWidth() - scrollBar - 5), list->getHeight());

    list->setColourAndFont (getColourHolder().getColour (ColourHolder::textColour), getFont());
}

// Sources --------------------------------------------------------------------------------------

MidiSourcePanel::MidiSourcePanel (FloatingTile* parent) : MidiListPanelBase (parent, {})
{
    // Both functions are set before the first listing below, which already goes through
    // listDevices.
    listDevices = [this] { return getOfferedDevices (getMainController()); };
    switchDevice = [this] (const juce::String& name, bool on) { setDeviceEnabled (getMainController(), name, on); };

    shownDevices = listDevices();
    numDevices = shownDevices.size();
    list->rebuildList (shownDevices);
    list->startTimer (4000);
}

juce::StringArray MidiSourcePanel::getOfferedDevices (MainController* mc)
{
    auto* driver = dynamic_cast<AudioProcessorDriver*> (hostOf (mc));

    if (driver == nullptr || driver->getDeviceManager() == nullptr)
        return {};

    juce::StringArray names;

    for (const auto& d : juce::MidiInput::getAvailableDevices())
        names.add (d.name);

    return names;
}

void MidiSourcePanel::setDeviceEnabled (MainController* mc, const juce::String& name, bool shouldBeEnabled)
{
    if (auto* driver = dynamic_cast<AudioProcessorDriver*> (hostOf (mc)))
        driver->toggleMidiInput (name, shouldBeEnabled);
}

void MidiSourcePanel::toggleButtonWasClicked (ToggleButtonList*, int index, bool value)
{
    // The index refers to the names on the buttons, not to a fresh system list, so a click
    // switches the device it shows. An index out of range gives an empty string and is ignored.
    const auto name = shownDevices[index];

    if (name.isNotEmpty() && switchDevice)
        switchDevice (name, value);
}

void MidiSourcePanel::periodicCheckCallback (ToggleButtonList*)
{
    auto devices = listDevices ? listDevices() : juce::StringArray();

    if (devices.size() == numDevices)
        return;

    shownDevices = devices;
    numDevices = devices.size();
    list->rebuildList (shownDevices);
    // A list of another length may show or hide the scroll bar, which changes the list's width.
    resized();
}

// Channels -------------------------------------------------------------------------------------

namespace
{
// Seventeen names whose position is the meaning: index 0 is the flag for all channels and index k
// is channel k. The constructor and the click handler below both count on it.
juce::StringArray channelNames()
{
    juce::StringArray names ("All Channels");

    for (int i = 1; i <= 16; ++i)
        names.add ("Channel " + juce::String (i));

    return names;
}
} // namespace

MidiChannelPanel::MidiChannelPanel (FloatingTile* parent) : MidiListPanelBase (parent, channelNames())
{
    auto* host = getModuleHost();

    if (auto* chain = host != nullptr ? host->getMainSynthChain() : nullptr)
    {
        const auto bits = chain->exportChannelsToBits();

        // Bit i belongs to button i. A value of 5 has bits 0 and 2 set and switches on "All
        // Channels" and "Channel 2".
        for (int i = 0; i <= 16; ++i)
            list->setValue (i, ((bits >> i) & 1) != 0);
    }
}

void MidiChannelPanel::toggleButtonWasClicked (ToggleButtonList*, int index, bool value)
{
    auto* host = getModuleHost();
    auto* chain = host != nullptr ? host->getMainSynthChain() : nullptr;

    if (chain == nullptr)
        return;

    if (index == 0)
        chain->setAllChannelsEnabled (value);
    else
        chain->setMidiChannelEnabled (index, value);
}

} // namespace vezu
