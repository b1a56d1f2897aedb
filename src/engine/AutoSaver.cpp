#include "engine/AutoSaver.h"

#include "control/ModuleHost.h"
#include "engine/settings/VezuSettings.h"

#include <cmath>

namespace vezu
{

bool AutoSaver::isAutoSaveEnabled() const
{
    return (bool) hostOf (mainController)->getSettingValue (VezuSettings::Ids::EnableAutosave);
}

// The setting is a double: the settings' own description reads it as one (29.5 passes its
// check); the auto-saver's table gives an int32.
double AutoSaver::getIntervalInMinutes() const
{
    const auto v = hostOf (mainController)->getSettingValue (VezuSettings::Ids::AutosaveInterval);
    const auto minutes = v.isString() ? v.toString().getDoubleValue() : (double) v;
    return std::isfinite (minutes) && minutes >= 1.0 && minutes <= 30.0 ? minutes : 5.0;
}

void AutoSaver::enableAutoSaving()
{
    startTimer (juce::roundToInt (getIntervalInMinutes() * 60000.0));
}

void AutoSaver::updateAutoSaving()
{
    if (isAutoSaveEnabled())
        enableAutoSaving();
    else
        disableAutoSaving();
}

} // namespace vezu
