// The pool base owns its data provider.

#include "pools/pools/PoolBase.h"
#include "pools/pools/PoolDataProvider.h"

namespace vezu
{

PoolBase::PoolBase() : dataProvider(std::make_unique<DataProvider>(this)) {}

PoolBase::~PoolBase()
{
    // The provider goes first: it refers back to this pool.
    dataProvider.reset();
}

void PoolBase::setDataProvider(std::unique_ptr<DataProvider> newProvider)
{
    dataProvider = std::move(newProvider);
}

} // namespace vezu
