// The engine's combo box bound to one module attribute: choosing an item sets the attribute to
// the item's id. With the custom popup on, "Group::Item" texts open as submenus.
//
// Threads: message thread only.
#pragma once

#include "ui/modal/TouchAndHoldComponent.h"
#include "ui/widgets/MacroControlledObject.h"
#include "ui/widgets/SubmenuComboBox.h"

namespace vezu
{

class HiComboBox : public SubmenuComboBox,
                   public MacroControlledObject,
                   public TouchAndHoldComponent,
                   private juce::ComboBox::Listener
{
public:
    explicit HiComboBox (const juce::String& name);
    ~HiComboBox() override;

    /** The base setup, then the instance's main look (unless the box has it) and the default
        colours. */
    void setup (Processor* p, int attributeIndex, const juce::String& name);

    /** The font the box shows its text in (the look-and-feel's when never set). */
    void setTextFont (const juce::Font& f);
    const juce::Font* getTextFont() const noexcept { return textFont.get(); }

    /** 1 to the number of items. */
    juce::NormalisableRange<double> getControlRange() const override;

    /** "Nothing", then the item texts: a value of 1 reads as the first item. */
    ValueToTextConverter getValueToTextConverter() const override;

    /** Only the left button opens the list. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void touchAndHold (juce::Point<int>) override { showContextMenu(); }

protected:
    void showValue (double value) override
    {
        setSelectedId (juce::roundToInt (value), juce::dontSendNotification);

        // No change message goes out, so the submenu holding the item is ticked here.
        updateSubmenuTicks();
    }

private:
    void comboBoxChanged (juce::ComboBox*) override;

    struct FontLookAndFeel;
    std::unique_ptr<juce::Font> textFont;
    std::unique_ptr<FontLookAndFeel> fontLookAndFeel;
};

} // namespace vezu
