#include "ui/modal/MessageWithIcon.h"

namespace vezu
{

namespace
{
constexpr int iconSize = 40, margin = 10, textWidth = 380;

const char* iconLetter (int type)
{
    switch (type)
    {
    case MessageWithIcon::Information:
        return "i";
    case MessageWithIcon::Warning:
        return "!";
    case MessageWithIcon::Question:
        return "?";
    case MessageWithIcon::Error:
        return "x";
    default:
        return nullptr;
    }
}
} // namespace

MessageWithIcon::MessageWithIcon (int type, juce::LookAndFeel* laf, const juce::String& m)
    : iconType (type), message (m)
{
    if (auto* alertMethods = dynamic_cast<juce::AlertWindow::LookAndFeelMethods*> (laf))
        font = alertMethods->getAlertWindowMessageFont();

    juce::AttributedString s (message);
    s.setFont (font);
    s.setColour (juce::Colours::white.withAlpha (0.8f));
    layout.createLayout (s, (float) textWidth);

    const auto textHeight = (int) std::ceil (layout.getHeight());
    setSize (iconSize + 2 * margin + textWidth, juce::jmax (iconSize, textHeight) + 2 * margin);
}

juce::Rectangle<float> MessageWithIcon::getTextArea() const
{
    return { (float) (iconSize + 2 * margin), (float) margin, (float) textWidth, (float) (getHeight() - 2 * margin) };
}

void MessageWithIcon::paint (juce::Graphics& g)
{
    if (auto* letter = iconLetter (iconType))
    {
        const juce::Rectangle<float> icon ((float) margin, (float) margin, (float) iconSize, (float) iconSize);
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.fillEllipse (icon);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawEllipse (icon.reduced (1.0f), 2.0f);
        g.setFont (font.withHeight (24.0f));
        g.drawText (letter, icon, juce::Justification::centred, false);
    }

    layout.draw (g, getTextArea());
}

} // namespace vezu
