// The body of the engine's alert windows: an icon (information, warning, question, error) beside
// the message text, sized to fit the text.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MessageWithIcon : public juce::Component
{
public:
    enum IconType
    {
        Information = 0,
        Warning,
        Question,
        Error
    };

    /** Other icon types show no icon. The look-and-feel gives the message font. */
    MessageWithIcon (int iconType, juce::LookAndFeel* laf, const juce::String& message);

    void paint (juce::Graphics& g) override;

    const juce::String& getMessage() const noexcept { return message; }
    int getIconType() const noexcept { return iconType; }

private:
    juce::Rectangle<float> getTextArea() const;

    int iconType;
    juce::String message;
    juce::Font font;
    juce::TextLayout layout;
};

} // namespace vezu
