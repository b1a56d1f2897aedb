/*
 * Gives the interface's destructor its one out-of-line definition.
 */
#include "control/EngineModule.h"

namespace vezu
{

EngineModule::~EngineModule() = default;

} // namespace vezu
