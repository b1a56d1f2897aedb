// A rewrite of the syntax trees after a compilation: a rule that may put another node in place
// of a child node. The engine registers none of its own; the walk over every tree the special
// data holds runs whatever list it is given.

#pragma once

#include "scripting/interpreter/SyntaxTree.h"

namespace vezu
{

class OptimizationPass
{
public:
    using Statement = VezuJavascriptEngine::RootObject::Statement;

    struct Result
    {
        juce::String passName;
        int numReplaced = 0;
    };

    virtual ~OptimizationPass() = default;

    virtual juce::String getPassName() const = 0;

    /** The node to put in place of child (a child of parent), or null to keep it. */
    virtual Statement::Ptr getOptimizedStatement (Statement* parent, Statement* child) = 0;

    /** Depth first from root: each child is offered to the rule in order, replaced (its old
        node deleted) where the rule gives another node, then walked itself. */
    Result executePass (Statement* root);
};

} // namespace vezu
