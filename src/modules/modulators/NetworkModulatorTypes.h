// Creators of the modulator modules that run on network cores.
#pragma once

namespace vezu
{

void registerNetworkModulatorTypes();

} // namespace vezu
