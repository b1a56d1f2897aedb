// The "Keyboard" panel: one on-screen keyboard playing into the main controller's keyboard
// state, the piano keyboard or, when the description asks for it and MPE is on, the MPE
// keyboard; the panel swaps them as the MPE state changes.
#pragma once

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/keyboard/KeyboardBase.h"

namespace vezu
{

class MidiKeyboardPanel : public FloatingTileContent,
                          public juce::Component,
                          public ComponentWithKeyboard,
                          public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    enum SpecialPanelIds
    {
        CustomGraphics = FloatingTileContent::numPropertyIds,
        KeyWidth,
        LowKey,
        HiKey,
        BlackKeyRatio,
        DefaultAppearance,
        DisplayOctaveNumber,
        ToggleMode,
        MidiChannel,
        MPEKeyboard,
        MPEStartChannel,
        MPEEndChannel,
        UseVectorGraphics,
        UseFlatStyle,
        numSpecialPanelIds
    };

    explicit MidiKeyboardPanel (FloatingTile* parent);
    ~MidiKeyboardPanel() override;

    static juce::Identifier getPanelId() { return "Keyboard"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    bool showTitleInPresentationMode() const override { return false; }
    int getFixedHeight() const override { return defaultAppearance ? 72 : 0; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    juce::Component* getKeyboardComponent() override { return keyboard != nullptr ? keyboard->asComponent() : nullptr; }
    KeyboardBase* getKeyboard() const noexcept { return keyboard.get(); }
    juce::Range<int> getMpeChannelRange() const noexcept { return { mpeStartChannel, mpeEndChannel }; }

    // MPEData::Listener: any thread that changes the mode; the work waits for the message thread.
    void mpeModeChanged (bool isEnabled) override;
    void mpeModulatorAssigned (Processor*, bool) override {}
    void mpeDataReloaded() override {}

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Updater final : public juce::AsyncUpdater
    {
        explicit Updater (MidiKeyboardPanel& p) : panel (p) {}
        void handleAsyncUpdate() override;
        MidiKeyboardPanel& panel;
    };

    void applyProperties (const juce::var& object);
    void setKeyboard (std::unique_ptr<KeyboardBase> k);
    MidiControllerAutomationHandler::MPEData* getMpeData() const;

    Updater updater{ *this };
    juce::var storedData;
    std::atomic<bool> mpeEnabled{ false };
    bool mpeKeyboardWanted = false;
    bool defaultAppearance = true;
    std::unique_ptr<KeyboardBase> keyboard;
    int mpeStartChannel = 2;
    int mpeEndChannel = 16;
};

} // namespace vezu
