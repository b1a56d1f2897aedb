// The "MPEPanel" panel: switches MPE mode, lists the MPE modulators the MPE data connects (one
// row each, with an add row for the others), shows the curve and a live plot of the selected one,
// and resets, copies and pastes a modulator's curve or all its values through the clipboard.
//
// Threads: message thread. MPE data notifications may come from any thread: they only mark the
// notifier, whose timer brings the panel up to date. Switching the mode and connecting or
// disconnecting modulators run through the kill-state handler on the sample-loading thread.
#pragma once

#include "processors/core/Processor.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "ui/complexdata/Plotter.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/HiComboBox.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vezu
{

class MPEModulator;

class MPEPanel : public FloatingTileContent,
                 public juce::Component,
                 public MidiControllerAutomationHandler::MPEData::Listener,
                 public juce::Button::Listener
{
public:
    /** The row menu's items. */
    enum MenuIds
    {
        ResetId = 1,
        CopyCurveId,
        PasteCurveId,
        CopyValuesId,
        PasteValuesId
    };

    /** Pasted value texts longer than this are refused unread. */
    static constexpr int maxPastedTextLength = 1 << 20;

    class LookAndFeel : public PopupLookAndFeel
    {
    public:
        LookAndFeel();

        void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool isOver,
                                   bool isDown) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool isOver, bool isDown) override;
        void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox& box) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override { return font; }
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
        void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                               juce::Slider& s) override;

        juce::Font font;
        juce::Colour backgroundColour{ juce::Colours::transparentBlack };
        juce::Colour textColour{ juce::Colours::white };
        juce::Colour fillColour{ juce::Colours::white.withAlpha ((juce::uint8) 0x80) };
        juce::Colour outlineColour{ juce::Colours::white.withAlpha ((juce::uint8) 0x1A) };
    };

    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "MPE Icons"; }

        /** Names are compared as icon keys ("Delete" finds "delete"); web addresses as they are. */
        juce::Path createPath (const juce::String& name) const override;
    };

    /** Brings the panel up to date on the message thread after MPE data notifications. */
    class Notifier : public juce::Timer
    {
    public:
        static constexpr int intervalMs = 50;

        explicit Notifier (MPEPanel& p);
        ~Notifier() override { stopTimer(); }

        /** Any thread. */
        void setPending (bool modeKnown, bool isEnabled = false);
        bool isPending() const noexcept { return pending.load(); }

        void timerCallback() override;

    private:
        std::atomic<bool> enabled{ false };
        MPEPanel& panel;
        std::atomic<bool> pending{ false };
    };

    class Model : public juce::ListBoxModel
    {
    public:
        class Row;
        class LastRow;

        explicit Model (MPEPanel& p) : panel (p) {}

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected) override;
        juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void deleteKeyPressed (int lastRowSelected) override;

        /** The connected modulator of the row, or null. */
        MPEModulator* getModulator (int row) const;

    private:
        MPEPanel& panel;
    };

    explicit MPEPanel (FloatingTile* parent);
    ~MPEPanel() override;

    static juce::Identifier getPanelId()
    {
        static const juce::Identifier id ("MPEPanel");
        return id;
    }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    void fromDynamicObject (const juce::var& object) override;

    /** Shows the modulator's curve and plot (none hides them). */
    void setCurrentModulator (MPEModulator* m);
    MPEModulator* getCurrentModulator() const;

    MidiControllerAutomationHandler::MPEData* getMPEData() const noexcept { return data; }

    /** Disconnects the modulator through the kill-state handler. */
    void disconnect (MPEModulator* m);

    /** Connects the modulator with this id through the kill-state handler, then selects it; an
        id that names no MPE modulator does nothing. */
    void connect (const juce::String& id);

    // Clipboard texts ----------------------------------------------------------------------------

    /** The items of a row's menu for that clipboard text. */
    static juce::PopupMenu createRowMenu (const juce::String& clipboardText);

    /** What the menu item does for the modulator; the clipboard goes through the functions. */
    void performRowMenuAction (MPEModulator& m, int menuId, const juce::String& clipboardText);

    /** The modulator's state as an XML document. */
    static juce::String getValuesAsText (const MPEModulator& m);

    /** Restores the modulator (keeping its id) from a "Processor" document with an "ID"; false
        for anything else, which changes nothing. */
    static bool pasteValues (MPEModulator& m, const juce::String& text);

    /** Where copied texts go, and how failures are told; tests replace them. */
    std::function<void (const juce::String&)> copyToClipboard;
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

    juce::ListBox& getList() noexcept { return list; }
    juce::TextButton& getEnableButton() noexcept { return enableButton; }
    TableEditor& getCurveEditor() noexcept { return curveEditor; }
    Plotter* getPlotter() const noexcept { return plotter.get(); }
    Notifier& getNotifier() noexcept { return notifier; }
    LookAndFeel& getPanelLookAndFeel() noexcept { return laf; }
    const Factory& getIconFactory() const noexcept { return factory; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& k) override;
    void resized() override;

    // MPE data listener: any thread.
    void mpeModeChanged (bool isEnabled) override { notifier.setPending (true, isEnabled); }
    void mpeModulatorAssigned (Processor*, bool) override { notifier.setPending (false); }
    void mpeDataReloaded() override { notifier.setPending (false); }
    void mpeModulatorListChanged() override { notifier.setPending (false); }

    void buttonClicked (juce::Button* b) override;

private:
    friend class Notifier;

    void computeLayout();
    void refreshColours();

    /** The end of an add: the list up to date at once, the new modulator shown and selected. */
    void showAddedModulator (MPEModulator* m);

    LookAndFeel laf;
    Factory factory;
    juce::WeakReference<Processor> currentModulator;
    MidiControllerAutomationHandler::MPEData* data = nullptr;
    Notifier notifier{ *this };
    Model model{ *this };
    juce::ListBox list;
    juce::TextButton enableButton{ "Enable MPE Mode" };
    TableEditor curveEditor;
    std::unique_ptr<Plotter> plotter;
    juce::Rectangle<int> headerArea, columnArea, listArea, curveArea, labelArea;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MPEPanel)
};

/** One connected modulator: its name, gesture, mode, curve, intensity, smoothing, default value,
    output meter and a delete button. */
class MPEPanel::Model::Row : public juce::Component,
                             public juce::Button::Listener,
                             public Processor::OtherListener,
                             public juce::ComboBox::Listener,
                             public juce::Timer
{
public:
    /** The modulator must exist when the row is made; the row keeps it weakly. */
    Row (MPEModulator* m, MPEPanel::LookAndFeel& laf);
    ~Row() override;

    /** The column widths, shared with the panel's header. */
    static constexpr int columnWidths[] = { 100, 80, 100, 50, 100, 100, 100, 80 };

    MPEModulator* getModulator() const;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& k) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;
    void otherChange (Processor*) override { refresh(); }
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;

    /** Reads the modulator's values into the controls again. */
    void refresh();

    TableEditor curvePreview;
    HiComboBox gestureSelector{ "Gesture" };
    juce::ShapeButton deleteButton{ "Delete", juce::Colours::white, juce::Colours::white, juce::Colours::white };
    juce::ComboBox modeSelector;
    DiVivada smoothingSlider{ "Smoothing" };
    DiVivada defaultSlider{ "Default" };
    DiVivada intensitySlider{ "Intensity" };
    juce::Slider meter;

private:
    juce::WeakReference<Processor> modulator;
    MPEPanel::LookAndFeel& laf;
};

/** The button that connects a further MPE modulator. */
class MPEPanel::Model::LastRow : public juce::Component, public juce::Button::Listener
{
public:
    explicit LastRow (MPEPanel& p);
    ~LastRow() override;

    /** The names the menu offers, in the order of its ids 1, 2, 3 ... */
    juce::StringArray getMenuItems() const;

    /** Connects the unconnected modulator of menu id r (0 or less: nothing). */
    void addModulator (int r);

    void resized() override { addButton.setBounds (getLocalBounds()); }
    void buttonClicked (juce::Button*) override;

    juce::TextButton addButton{ "Add MPE Modulation" };

private:
    juce::Component::SafePointer<MPEPanel> panel;
};

} // namespace vezu
