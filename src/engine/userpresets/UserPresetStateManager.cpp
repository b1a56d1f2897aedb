/*
 * Destroying the manager clears masterReference before any member is destroyed.
 */
#include "engine/userpresets/UserPresetStateManager.h"

namespace vezu
{

UserPresetStateManager::~UserPresetStateManager()
{
    masterReference.clear();
}

} // namespace vezu
