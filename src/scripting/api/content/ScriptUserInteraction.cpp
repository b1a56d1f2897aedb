/*
 * Carries script requests from the calling thread to the message thread and hands them to one
 * replaceable desktop object. A request holds only a weak reference to its ModuleHost; on the
 * message thread, runWhenNotRestoring drops it, tries it again later or runs it. getDesktop makes
 * the desktop object on first use, from the registered factory or else as JuceDesktop, and the
 * whole process shares it. openWebsiteLater checks its address before anything is posted.
 */
#include "scripting/api/content/ScriptUserInteraction.h"
#include "control/ModuleHost.h"
#include "engine/KillStateHandler.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "runtime/threading/DesktopOpener.h"

#include <atomic>

namespace vezu
{

namespace
{
/** JUCE's desktop: asynchronous alert windows (no modal loop), the system browser and clipboard. */
struct JuceDesktop final : public ScriptUserInteraction::Desktop
{
    void askOkCancel (const juce::String& title, const juce::String& message,
                      std::function<void (bool)> answer) override
    {
        // With a callback given the call returns at once, so answer is copied into it. JUCE
        // reports 1 for OK and 0 for Cancel.
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, title, message, "OK", "Cancel", nullptr,
            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result != 0); }));
    }

    void showMessageBox (const juce::String& title, const juce::String& message, int iconType) override
    {
        static const juce::MessageBoxIconType icons[] = { juce::MessageBoxIconType::InfoIcon,
                                                          juce::MessageBoxIconType::WarningIcon,
                                                          juce::MessageBoxIconType::QuestionIcon,
                                                          juce::MessageBoxIconType::WarningIcon };
        // The range test keeps the index inside the table: 3 (error) shares the warning icon,
        // while 4 or -1 gives NoIcon.
        const auto icon = juce::isPositiveAndBelow (iconType, 4) ? icons[iconType] : juce::MessageBoxIconType::NoIcon;
        juce::AlertWindow::showMessageBoxAsync (icon, title, message);
    }

    void openUrl (const juce::URL& url) override
    {
        if (const auto r = DesktopOpener::openAddress (url.toString (true)); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());
    }

    juce::String getClipboardText() override { return juce::SystemClipboard::getTextFromClipboard(); }
    void copyToClipboard (const juce::String& text) override { juce::SystemClipboard::copyTextToClipboard (text); }
};

// Atomic, because any thread may register a factory while the message thread reads it.
std::atomic<ScriptUserInteraction::DesktopFactory>& defaultDesktopFactory()
{
    static std::atomic<ScriptUserInteraction::DesktopFactory> factory{ nullptr };
    return factory;
}

std::unique_ptr<ScriptUserInteraction::Desktop>& getDesktopSlot()
{
    static std::unique_ptr<ScriptUserInteraction::Desktop> desktop;
    return desktop;
}

constexpr int restoreRetryMs = 100;

// The host is tested anew on each try, since it may go away during the wait. A restore that ends
// 250 ms after the first try lets f run on the fourth, at about 300 ms.
void runWhenNotRestoring (juce::WeakReference<ModuleHost> mc, std::function<void (ScriptUserInteraction::Desktop&)> f)
{
    auto* controller = mc.get();

    if (controller == nullptr || controller->isBeingShutDown())
        return;

    if (controller->getKillStateHandler().isStateLoadInProgress())
    {
        new DelayedFunctionCaller ([mc, f] { runWhenNotRestoring (mc, f); }, restoreRetryMs);
        return;
    }

    f (ScriptUserInteraction::getDesktop());
}
} // namespace

void ScriptUserInteraction::Desktop::browseForFiles (const juce::String& title, const juce::File& startFolder,
                                                     const juce::String& wildcard, int flags,
                                                     std::function<void (const juce::Array<juce::File>&)> chosen)
{
    // The chooser lives until its answer has been handed on.
    auto chooser = std::make_shared<juce::FileChooser> (title, startFolder, wildcard);
    chooser->launchAsync (flags, [chooser, chosen] (const juce::FileChooser& fc) { chosen (fc.getResults()); });
}

ScriptUserInteraction::Desktop& ScriptUserInteraction::getDesktop()
{
    auto& slot = getDesktopSlot();

    if (slot == nullptr)
    {
        // A factory may give null too, hence the second test. The result stays in the slot, so a
        // factory registered later has no effect until setDesktop empties it.
        if (auto factory = defaultDesktopFactory().load())
            slot = factory();

        if (slot == nullptr)
            slot = std::make_unique<JuceDesktop>();
    }

    return *slot;
}

void ScriptUserInteraction::setDefaultDesktopFactory (DesktopFactory factory)
{
    defaultDesktopFactory().store (factory);
}

// The earlier desktop is destroyed here, so no reference from getDesktop may be kept across this
// call.
void ScriptUserInteraction::setDesktop (std::unique_ptr<Desktop> newDesktop)
{
    getDesktopSlot() = std::move (newDesktop);
}

void ScriptUserInteraction::postToMessageThread (MainController* mc, std::function<void (Desktop&)> f)
{
    juce::WeakReference<ModuleHost> safe (hostOf (mc));
    juce::MessageManager::callAsync ([safe, f] { runWhenNotRestoring (safe, f); });
}

bool ScriptUserInteraction::isWebAddress (const juce::String& urlText)
{
    const juce::URL url (urlText.trim());
    const auto scheme = url.getScheme().toLowerCase();
    // The line break test reads the untrimmed text: a trailing line break makes an address fail,
    // while spaces around it do not.
    return (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty() && !urlText.containsAnyOf ("\r\n");
}

bool ScriptUserInteraction::openWebsiteLater (MainController* mc, const juce::String& urlText)
{
    if (!isWebAddress (urlText))
        return false;

    const juce::URL url (urlText.trim());
    juce::WeakReference<ModuleHost> safe (hostOf (mc));

    juce::MessageManager::callAsync (
        [safe, url]
        {
            new DelayedFunctionCaller (
                [safe, url] { runWhenNotRestoring (safe, [url] (Desktop& d) { d.openUrl (url); }); }, 300);
        });

    // Accepted, not yet opened: the host may still go away, and a restore may add to the 300 ms.
    return true;
}

} // namespace vezu
