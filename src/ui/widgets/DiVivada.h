// The engine's slider: a juce::Slider bound to one module attribute, with a value mode that
// gives its default range, its suffix and its value text.
//
// Threads: message thread only.
#pragma once

#include "processors/synth/GlobalContainerMatrixModulationPopupData.h"
#include "ui/modal/TouchAndHoldComponent.h"
#include "ui/widgets/MacroControlledObject.h"
#include "ui/widgets/SliderModifiers.h"

#include <array>
#include <functional>
#include <memory>

namespace vezu
{

class DiVivada : public juce::Slider,
                 public SliderWithShiftTextBox,
                 public MacroControlledObject,
                 public TouchAndHoldComponent,
                 public juce::DragAndDropTarget,
                 public ModulationDisplayRefresher
{
public:
    class HoverPopup;
    struct HoverPopupLookandFeel;
    class ModUpdater;

    enum Mode
    {
        Frequency = 0,
        Decibel,
        Time,
        TempoSync,
        Linear,
        Discrete,
        Pan,
        NormalizedPercentage,
        numModes
    };

    explicit DiVivada (const juce::String& name);
    ~DiVivada() override;

    /** Binds the slider and gives its modulation updater the module's display query for the
        attribute (none: no modulation display, drag or hover popup). */
    void setup (Processor* p, int attributeIndex, const juce::String& name);

    /** Creates, keeps or removes the popup that lists the matrix connections of the slider. */
    void showHoverPopup (bool show);
    HoverPopup* getHoverPopup() const noexcept { return hoverPopup.get(); }
    void deleteHoverPopup();

    ModUpdater* getModUpdater() const noexcept { return modUpdater.get(); }

    /** After a matrix edit from the popup menu: 0 drops the hover popup (its connection list is
        stale) and reads the modulation display at once; 1 shows the popup with the connections
        as they are now. */
    void refreshModulationDisplay (int kind) override;

    /** The popup look-and-feel of the slider's parent chain, else the slider's default one. */
    HoverPopupLookandFeel& getHoverPopupLookAndFeel();

    /** The module's target id of the bound attribute, as the matrix names it. */
    juce::String getMatrixTargetId() const;

    /** The default range of a mode (an unknown mode gives 0..1 with interval 0). */
    static juce::NormalisableRange<double> getRangeForMode (int mode);

    /** The value suffix of a mode; the pan mode's follows the side of panValue. */
    static juce::String getSuffixForMode (int mode, float panValue);

    /** Switches to a new mode with its default range and suffix; the current mode changes nothing. */
    void setMode (int newMode);

    /** Sets the range; a new mode also brings its suffix. Then reads the attribute again. */
    void setModeWithRange (int newMode, juce::NormalisableRange<double> range);
    int getMode() const noexcept { return mode; }

    juce::String getTextFromValue (double value) override;

    /** The converter a macro learns with the slider: its step, its suffix and its mode's pair. */
    ValueToTextConverter getValueToTextConverter() const override;
    double getValueFromText (const juce::String& text) override;

    // The modifier table picks the special actions before the toolkit slider sees a press.
    void mouseDown (const juce::MouseEvent& e) override;

    /** Whether the first global modulator container drives this control's parameter. */
    bool isDrivenByGlobalModulator() const;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void focusLost (FocusChangeType cause) override;

    // Modulation sources dragged from a matrix editor ("ModulationDrag" descriptions).
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void touchAndHold (juce::Point<int>) override { showContextMenu(); }

    juce::NormalisableRange<double> getControlRange() const override
    {
        return { getMinimum(), getMaximum(), getInterval(), getSkewFactor() };
    }

    /** Off: a drag sends its value once, when it ends. */
    void setSendValueOnDrag (bool b) noexcept { sendValueOnDrag = b; }
    bool isSendingValueOnDrag() const noexcept { return sendValueOnDrag; }

    /** The widget owns it (a previous one is deleted) and uses it. */
    void setOwnedLookAndFeel (std::unique_ptr<juce::LookAndFeel> laf);
    juce::LookAndFeel* getOwnedLookAndFeel() const noexcept { return ownedLookAndFeel.get(); }

    /** A drag is one undo step. */
    void startedDragging() override;
    void stoppedDragging() override;

protected:
    juce::Slider& getSlider() override { return *this; }
    bool showMacroContextMenu (const juce::MouseEvent&) override
    {
        showContextMenu();
        return true;
    }

    /** A typed value is a user edit: shown at once, written as one undo step. */
    void setValueFromTextBox (double v) override;

    void valueChanged() override;
    void showValue (double value) override
    {
        // A range slider has two values and takes no attribute value.
        if (getSliderStyle() == TwoValueHorizontal)
            return;

        if (juce::isPositiveAndBelow (mode, (int) modeValues.size()))
            modeValues[(size_t) mode] = value;

        setValue (value, juce::dontSendNotification);
    }

private:
    void showRememberedValueOfMode();

    // numModes until a mode is chosen; the last entry remembers the value shown meanwhile.
    int mode = numModes;
    std::array<double, numModes + 1> modeValues{};
    bool sendValueOnDrag = true;
    double dragStartValue = 0.0;
    bool toolkitPress = false; // the press went to the toolkit slider, so its drag and release do too
    std::unique_ptr<juce::LookAndFeel> ownedLookAndFeel;
    std::unique_ptr<HoverPopup> hoverPopup;
    std::unique_ptr<ModUpdater> modUpdater;
    std::unique_ptr<HoverPopupLookandFeel> defaultPopupLookAndFeel;
};

/** Calls f for the component when it is a slider, then for its children in child order,
    recursively; true as soon as one call answers true, else false. */
bool callForEachSliderRecursive (juce::Component* c, const std::function<bool (DiVivada&)>& f);

} // namespace vezu
