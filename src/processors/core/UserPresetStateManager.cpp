#include "processors/core/UserPresetStateManager.h"

namespace vezu
{

UserPresetStateManager::~UserPresetStateManager()
{
    masterReference.clear();
}

} // namespace vezu
