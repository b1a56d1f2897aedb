// The desktop side of scripts' windows in the engine's own alert windows: questions and messages
// show their markdown beside the icon, in the instance's look-and-feel.
#pragma once

#include "scripting/api/content/ScriptUserInteraction.h"

namespace vezu
{

class AlertWindowDesktop final : public ScriptUserInteraction::Desktop
{
public:
    /** For ScriptUserInteraction::setDefaultDesktopFactory. */
    static std::unique_ptr<ScriptUserInteraction::Desktop> create();

    void askOkCancel (const juce::String& title, const juce::String& markdownMessage,
                      std::function<void (bool)> answer) override;
    void showMessageBox (const juce::String& title, const juce::String& markdownMessage, int iconType) override;
    void openUrl (const juce::URL& url) override;
    juce::String getClipboardText() override { return juce::SystemClipboard::getTextFromClipboard(); }
    void copyToClipboard (const juce::String& text) override { juce::SystemClipboard::copyTextToClipboard (text); }
};

} // namespace vezu
