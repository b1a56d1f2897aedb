// The end user's settings column (choosers and buttons for the zoom factor, the graphics, sample
// streaming, voices, MIDI assignments, the sample folder and the debug log, each row switched by
// a flag) and the "CustomSettings" panel that shows it in a viewport.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

#include <array>

namespace vezu
{

class MainController;

class CustomSettingsWindow : public juce::Component, private juce::ComboBox::Listener, private juce::Button::Listener
{
public:
    // The rows in layout order.
    enum Row
    {
        Driver = 0,
        Device,
        Output,
        BufferSize,
        SampleRate,
        GlobalBPM,
        ScaleFactor,
        UseOpenGL,
        StreamingMode,
        VoiceAmountMultiplier,
        ClearMidiCC,
        SampleLocation,
        DebugMode,
        numRows
    };

    enum ColourIds
    {
        labelColourId = 0xF1244
    };

    static constexpr int numChoosers = ClearMidiCC;

    /** Message thread. The main controller gives the global settings; null leaves the choosers
        empty of current values. */
    CustomSettingsWindow (MainController* mc, bool fillNow);
    ~CustomSettingsWindow() override;

    void rebuildChoosers (bool = false, bool = false);
    void rebuildScaleFactorChooser();

    void setFont (juce::Font f) { font = f; }
    void setRowShown (int row, bool shouldShow);
    bool isRowShown (int row) const { return juce::isPositiveAndBelow (row, (int) numRows) && rowFlags[(size_t) row]; }
    void setScaleFactorList (const juce::Array<juce::var>& list);
    const juce::Array<juce::var>& getScaleFactorList() const noexcept { return scaleFactorList; }

    /** 40 for each shown row, and 40 more for the sample folder's text. */
    int getRequiredHeight() const;

    juce::ComboBox* getChooser (int row) const;
    juce::TextButton* getButton (int row) const;

    static juce::Identifier getRowId (int row);
    static const juce::Array<juce::var>& getDefaultScaleFactorList();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The "Clear MIDI CC" row: every MIDI controller assignment goes, under the audio lock. */
    void clearMidiAssignments();

    /** The "Toggle Debug Mode" row: stops the debug log while it is logging, else starts a new one. */
    void toggleDebugLogging();

    /** The folder chooser's answer: an existing folder becomes the sample location and the samples
        are checked again; anything else changes nothing and is an error. */
    juce::Result relocateSampleFolder (const juce::File& folder);

    juce::File getSampleFolder() const;

    /** The script look-and-feel the children draw with, null without a global one. */
    juce::LookAndFeel* getScriptLookAndFeel() const noexcept { return scriptLookAndFeel.get(); }

private:
    void comboBoxChanged (juce::ComboBox* c) override;
    void buttonClicked (juce::Button* b) override;

    MainController* mainController;
    GlobalVezuLookAndFeel ownLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> scriptLookAndFeel;
    std::unique_ptr<juce::FileChooser> folderChooser;
    juce::Font font;
    juce::Array<juce::var> scaleFactorList;
    std::array<bool, numRows> rowFlags{};
    std::array<std::unique_ptr<juce::ComboBox>, numChoosers> choosers;
    std::array<std::unique_ptr<juce::TextButton>, numRows - numChoosers> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSettingsWindow)
};

class CustomSettingsWindowPanel : public FloatingTileContent, public juce::Component
{
public:
    enum SpecialPanelIds
    {
        FirstRowProperty = FloatingTileContent::numPropertyIds,
        ScaleFactorListProperty = FirstRowProperty + CustomSettingsWindow::numRows,
        numSpecialPanelIds
    };

    explicit CustomSettingsWindowPanel (FloatingTile* parent);
    ~CustomSettingsWindowPanel() override;

    static juce::Identifier getPanelId() { return "CustomSettings"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    juce::Identifier getDefaultablePropertyId (int index) const override;

    CustomSettingsWindow& getWindow() noexcept { return *window; }
    juce::Viewport& getViewport() noexcept { return *viewport; }

    void resized() override;

private:
    std::unique_ptr<juce::LookAndFeel> viewportLookAndFeel;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<CustomSettingsWindow> window;
};

} // namespace vezu
