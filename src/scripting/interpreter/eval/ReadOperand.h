// The number of an operand, read without a virtual call for the leaves operators and
// subscripts read most.

#pragma once

#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

/** e.getNumber without the virtual call for literals and names (both final); inlined into
    every operator, where a call of its own costs as much as the read. */
forcedinline ScriptNumber readOperand (VezuJavascriptEngine::RootObject::Expression& e,
                                       const VezuJavascriptEngine::RootObject::Scope& scope, LazyVar& other)
{
    using RootObject = VezuJavascriptEngine::RootObject;
    using Leaf = RootObject::Expression::Leaf;

    if (e.leaf == Leaf::literal)
        return static_cast<RootObject::LiteralValue&> (e).LiteralValue::getNumber (scope, other);

    if (e.leaf == Leaf::name)
    {
        auto& name = static_cast<RootObject::UnqualifiedName&> (e);

        if (auto* v = name.findWhereLastFound (scope))
            return RootObject::Expression::numberOf (*v, other);

        return name.UnqualifiedName::getNumber (scope, other);
    }

    return e.getNumber (scope, other);
}

/** e.isPure() without the virtual call for the leaves (both are pure). */
inline bool isPureOperand (const VezuJavascriptEngine::RootObject::Expression& e)
{
    return e.leaf != VezuJavascriptEngine::RootObject::Expression::Leaf::none || e.isPure();
}

} // namespace vezu
