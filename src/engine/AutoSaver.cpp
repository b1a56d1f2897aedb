#include "engine/AutoSaver.h"

#include "control/ModuleHost.h"
#include "engine/settings/VezuSettings.h"

namespace vezu
{

bool AutoSaver::isAutoSaveEnabled() const
{
    return (bool) hostOf (mainController)->getSettingValue (VezuSettings::Ids::EnableAutosave);
}

int AutoSaver::getIntervalInMinutes() const
{
    const auto v = hostOf (mainController)->getSettingValue (VezuSettings::Ids::AutosaveInterval);
    const auto minutes = v.isString() ? v.toString().getIntValue() : (int) v;
    return juce::isPositiveAndNotGreaterThan (minutes, 30) && minutes >= 1 ? minutes : 5;
}

void AutoSaver::enableAutoSaving()
{
    startTimer (getIntervalInMinutes() * 60000);
}

void AutoSaver::updateAutoSaving()
{
    if (isAutoSaveEnabled())
        enableAutoSaving();
    else
        disableAutoSaving();
}

} // namespace vezu
