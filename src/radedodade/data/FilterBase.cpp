#include "radedodade/data/FilterBase.h"

namespace radedodade::data
{

base::~base() = default;

// Objects that still list the filter skip it once it is gone (they hold it weakly).
filter_base::~filter_base() = default;

void filter_base::setExternalData (const diza::ExternalData& d, int)
{
    vezu::FilterDataObject::removeFilter (this, listedIn.get());

    externalData = d;
    filterObject.store (dynamic_cast<vezu::FilterDataObject*> (externalData.obj), std::memory_order_release);
    listedIn = externalData.obj;

    // Listing the node leaves a display notice on the object: the filter data object's own
    // description posts one with every addition, where the filter node's says connecting posts none.
    vezu::FilterDataObject::addFilter (this, externalData.obj);
}

void filter_base::sendCoefficientUpdate()
{
    if (auto* f = getFilterDataObject())
        f->postDisplayUpdate (this);
}

} // namespace radedodade::data
