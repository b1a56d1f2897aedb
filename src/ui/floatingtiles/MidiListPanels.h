// Where MIDI comes from: the MIDI input devices as toggle buttons ("MidiSources") and the main
// chain's channel filter as seventeen toggle buttons ("MidiChannelList").
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/widgets/ToggleButtonList.h"

#include <functional>

namespace vezu
{

/** The common part: a toggle button list in a viewport, laid out below the title bar. */
class MidiListPanelBase : public FloatingTileContent, public juce::Component, public ToggleButtonList::Listener
{
public:
    MidiListPanelBase (FloatingTile* parent, const juce::StringArray& names);
    ~MidiListPanelBase() override;

    ToggleButtonList& getList() noexcept { return *list; }
    juce::Viewport& getViewport() noexcept { return *viewport; }

    void resized() override;

protected:
    std::unique_ptr<juce::LookAndFeel> laf;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<ToggleButtonList> list;
};

class MidiSourcePanel : public MidiListPanelBase
{
public:
    explicit MidiSourcePanel (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "MidiSources"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    bool showTitleInPresentationMode() const override { return false; }

    /** The devices the product offers: the system's while a device manager runs the instance,
        none in the plug-in. */
    static juce::StringArray getOfferedDevices (MainController* mc);

    /** Switches a device by name (its position in the system's list may differ). */
    static void setDeviceEnabled (MainController* mc, const juce::String& name, bool shouldBeEnabled);

    /** Where the panel reads its devices and switches them; the two functions above by default. */
    std::function<juce::StringArray()> listDevices;
    std::function<void (const juce::String&, bool)> switchDevice;

    const juce::StringArray& getShownDevices() const noexcept { return shownDevices; }

    void toggleButtonWasClicked (ToggleButtonList*, int index, bool value) override;

    /** Every 4 s: rebuilds the list when the number of devices changed. */
    void periodicCheckCallback (ToggleButtonList*) override;

private:
    juce::StringArray shownDevices;
    int numDevices = 0;
};

class MidiChannelPanel : public MidiListPanelBase
{
public:
    explicit MidiChannelPanel (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "MidiChannelList"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    /** Button 0 is the all-channels flag, button k the flag of channel k. */
    void toggleButtonWasClicked (ToggleButtonList*, int index, bool value) override;
};

} // namespace vezu
