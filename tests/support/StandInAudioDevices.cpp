/*
 * Defines the concrete DriverHost, processor and main controller in one object, and hands it out
 * as its base type.
 */
#include "support/StandInAudioDevices.h"

#include "support/ControllerFixtures.h"

namespace vezu::test
{

namespace
{
class DriverHostController final : public DriverHost, public BareMainController
{
public:
    ModuleHost& moduleHost() noexcept override { return *this; }
};
} // namespace

std::unique_ptr<DriverHost> makeDriverHost()
{
    return std::make_unique<DriverHostController>();
}

} // namespace vezu::test
