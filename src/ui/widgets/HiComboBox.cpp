#include "ui/widgets/HiComboBox.h"

namespace vezu
{

// Carries the box's own font to the label and text the framework draws, whatever look is in
// effect around it.
struct HiComboBox::FontLookAndFeel : public juce::LookAndFeel_V3
{
    explicit FontLookAndFeel (HiComboBox& b) : box (b) {}

    juce::Font getComboBoxFont (juce::ComboBox& c) override
    {
        return box.textFont != nullptr ? *box.textFont : juce::LookAndFeel_V3::getComboBoxFont (c);
    }

    juce::Font getPopupMenuFont() override
    {
        return box.textFont != nullptr ? *box.textFont : juce::LookAndFeel_V3::getPopupMenuFont();
    }

    HiComboBox& box;
};

HiComboBox::HiComboBox (const juce::String& name) : juce::ComboBox (name)
{
    addListener (this);
}

HiComboBox::~HiComboBox()
{
    removeListener (this);
    setLookAndFeel (nullptr);
}

void HiComboBox::setTextFont (const juce::Font& f)
{
    textFont = std::make_unique<juce::Font> (f);

    if (fontLookAndFeel == nullptr)
    {
        fontLookAndFeel = std::make_unique<FontLookAndFeel> (*this);
        setLookAndFeel (fontLookAndFeel.get());
    }

    resized();
    repaint();
}

void HiComboBox::comboBoxChanged (juce::ComboBox*)
{
    setAttribute ((float) getSelectedId());
}

} // namespace vezu
