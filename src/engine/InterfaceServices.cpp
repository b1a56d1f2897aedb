#include "control/InterfaceServices.h"

#include "engine/AutoSaver.h"
#include "engine/MainController.h"

namespace vezu
{

juce::LookAndFeel* mainLookAndFeelOf (const MainController& mc) noexcept
{
    return mc.getMainLookAndFeel();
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

double hostSampleRateOf (const MainController& mc) noexcept
{
    return mc.getOriginalSamplerate();
}

int hostBlockSizeOf (const MainController& mc) noexcept
{
    return mc.getOriginalBufferSize();
}

void sendNonRealtimeStateOf (MainController& mc, bool isNonRealtime)
{
    mc.sendNonRealtimeState (isNonRealtime);
}

void updateCallstackSettingOf (MainController& mc)
{
    mc.updateCallstackSetting();
}

void updateAutoSavingOf (MainController& mc)
{
    mc.getAutoSaver().updateAutoSaving();
}

void sendTransportToListenersOf (MainController& mc, const MasterClock::PositionInfo& info,
                                 const MasterClock::GridInfo& grid)
{
    mc.sendTransportToListeners (info, grid);
}

LambdaBroadcaster<double, int>& processingSpecBroadcasterOf (MainController& mc) noexcept
{
    return mc.processingSpecBroadcaster;
}

LambdaBroadcaster<bool>& nonRealtimeBroadcasterOf (MainController& mc) noexcept
{
    return mc.nonRealtimeBroadcaster;
}

} // namespace vezu
