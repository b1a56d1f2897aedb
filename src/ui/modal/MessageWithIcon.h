// The body of the engine's alert windows: an icon (information, warning, question, error) beside
// the message, which is markdown drawn by a renderer and sized to fit the text.
#pragma once

#include "ui/markdown/MarkdownRenderer.h"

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

    // What a look-and-feel may change about message windows. The defaults are the engine's own.
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;

        /** The icon createIcon gives at this paint, the text beside it. */
        virtual void paintMessage (MessageWithIcon& message, juce::Graphics& g);
        virtual MarkdownStyleData getAlertWindowMarkdownStyleData();
        /** Other kinds have no icon (an invalid image). */
        virtual juce::Image createIcon (int iconType);
    };

    static constexpr int maxTextWidth = 600;

    /** The look-and-feel gives the fonts, and, when it implements LookAndFeelMethods, the style
        and the icon. */
    MessageWithIcon (int iconType, juce::LookAndFeel* laf, const juce::String& message);

    void paint (juce::Graphics& g) override;

    const juce::String& getMessage() const noexcept { return message; }
    int getIconType() const noexcept { return iconType; }
    /** The icon the message was sized for. */
    const juce::Image& getIcon() const noexcept { return icon; }
    MarkdownRenderer& getRenderer() noexcept { return renderer; }

private:
    struct DefaultMethods : public LookAndFeelMethods
    {
    };

    int iconType;
    juce::String message;
    MarkdownRenderer renderer;
    juce::Image icon;
};

} // namespace vezu
