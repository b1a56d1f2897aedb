#include "radedodade/ui/HelpManager.h"

namespace radedodade
{

HelpManager::HelpManager (NodeBase& n, juce::ValueTree d) : node (n), data (d) {}

void HelpManager::setHelpSize (float width, float height) noexcept
{
    helpWidth = width;
    helpHeight = height;
}

} // namespace radedodade
