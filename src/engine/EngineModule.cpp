/*
 * Defines the module's destructor out of line, with default behaviour.
 */
#include "engine/EngineModule.h"

namespace vezu
{

EngineModule::~EngineModule() = default;

} // namespace vezu
