// A temporary home folder for the settings folder, and a controller to hang handlers on.
#pragma once

#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "pools/pools/PoolCollection.h"
#include "pools/pools/PoolDataProvider.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>
