/*
 * Each function here hands its call straight to one method of the main controller, keeping no
 * state and adding no check or lock. The rules on threads and ownership are therefore those of the
 * controller method called, and a live controller is needed throughout.
 */
#include "control/InterfaceServices.h"

#include "engine/MainController.h"

namespace vezu
{

juce::LookAndFeel* mainLookAndFeelOf (const MainController& mc) noexcept
{
    return mc.getGlobalLookAndFeel();
}

CustomKeyboardState& keyboardStateOf (MainController& mc) noexcept
{
    return mc.getKeyboardState();
}

float cpuUsageOf (const MainController& mc) noexcept
{
    return mc.getCpuUsage();
}

bool takeMidiInputFlagOf (MainController& mc) noexcept
{
    return mc.takeMidiInputFlag();
}

juce::Component* currentMarkdownPreviewOf (const MainController& mc)
{
    return mc.getCurrentMarkdownPreview();
}

void setCurrentMarkdownPreviewOf (MainController& mc, juce::Component* preview)
{
    mc.setCurrentMarkdownPreview (preview);
}

MarkdownDatabaseHolder* projectDocHolderOf (MainController& mc)
{
    return mc.getProjectDocHolder();
}

void updateVoiceLimitsOf (MainController& mc)
{
    mc.updateVoiceLimits();
}

} // namespace vezu
