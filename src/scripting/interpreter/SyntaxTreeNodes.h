// Every syntax-tree node family.

#pragma once

#include "scripting/interpreter/ControlFlowNodes.h"
#include "scripting/interpreter/FunctionNodes.h"
#include "scripting/interpreter/InlineFunctionNodes.h"
#include "scripting/interpreter/NameNodes.h"
#include "scripting/interpreter/OperatorNodes.h"
#include "scripting/interpreter/ScopedStatements.h"
