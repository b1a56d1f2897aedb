#include "radedodade/core/DynamicParameter.h"

namespace radedodade::parameter
{

dynamic_base::~dynamic_base()
{
    masterReference.clear();
}

void dynamic_base::call (double value)
{
    lastValue = value;

    if (obj != nullptr && f != nullptr)
        f (obj, value);
}

} // namespace radedodade::parameter
