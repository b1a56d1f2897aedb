/*
 * Forwards scripts' questions and messages to the asynchronous alert helpers, so neither call
 * blocks the script's caller while a window is open, and hands URLs to the desktop opener.
 */
#include "ui/modal/AlertWindowDesktop.h"

#include "ui/modal/AlertHelpers.h"
#include "ui/modal/MessageWithIcon.h"
#include "runtime/threading/DesktopOpener.h"

namespace vezu
{

std::unique_ptr<ScriptUserInteraction::Desktop> AlertWindowDesktop::create()
{
    return std::make_unique<AlertWindowDesktop>();
}

void AlertWindowDesktop::askOkCancel (const juce::String& title, const juce::String& markdownMessage,
                                      std::function<void (bool)> answer)
{
    AlertHelpers::showOkCancelWindowAsync (title, markdownMessage, MessageWithIcon::Question, std::move (answer));
}

void AlertWindowDesktop::showMessageBox (const juce::String& title, const juce::String& markdownMessage, int iconType)
{
    AlertHelpers::showMessageWindowAsync (title, markdownMessage, iconType);
}

void AlertWindowDesktop::openUrl (const juce::URL& url)
{
    // The address is passed with its query parameters included. A failure is only logged, as the
    // interface returns no result to the script.
    if (const auto r = DesktopOpener::openAddress (url.toString (true)); r.failed())
        juce::Logger::writeToLog (r.getErrorMessage());
}

} // namespace vezu
