// Five colour ids kept in a component's own colour table, read by the engine's widgets and
// look-and-feels (and handed to script paint routines).
#pragma once

namespace vezu
{

// The ids pass where the toolkit takes int colour ids, so they are ints (negative as such).
enum CustomColourId : int
{
    panelColourId = static_cast<int> (0xff123532u),
    itemColour1Id = static_cast<int> (0xff123533u),
    itemColour2Id = static_cast<int> (0xff123534u),
    bgColourId = static_cast<int> (0xff123535u),
    textColourId = static_cast<int> (0xff123536u)
};

} // namespace vezu
