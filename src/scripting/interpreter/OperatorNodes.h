// Operator nodes. Their evaluation steps follow the language's own numeric rules.

#pragma once

#include "scripting/interpreter/SyntaxTree.h"

namespace vezu
{

#define VEZU_SCRIPT_BINARY_OPERATOR(Name, Base)                                                     \
    struct VezuJavascriptEngine::RootObject::Name : public Base                                      \
    {                                                                                                \
        Name (const CodeLocation& l, Expression::Ptr& a, Expression::Ptr& b, TokenType op) noexcept \
            : Base (l, a, b, op)                                                                     \
        {                                                                                            \
        }                                                                                            \
    };

VEZU_SCRIPT_BINARY_OPERATOR (AdditionOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (SubtractionOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (MultiplyOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (DivideOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (ModuloOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (BitwiseAndOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (BitwiseOrOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (BitwiseXorOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (LeftShiftOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (RightShiftOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (RightShiftUnsignedOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (EqualsOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (NotEqualsOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (LessThanOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (LessThanOrEqualOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (GreaterThanOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (GreaterThanOrEqualOp, BinaryOperator)
VEZU_SCRIPT_BINARY_OPERATOR (TypeEqualsOp, BinaryOperatorBase)
VEZU_SCRIPT_BINARY_OPERATOR (TypeNotEqualsOp, BinaryOperatorBase)
VEZU_SCRIPT_BINARY_OPERATOR (LogicalAndOp, BinaryOperatorBase)
VEZU_SCRIPT_BINARY_OPERATOR (LogicalOrOp, BinaryOperatorBase)

#undef VEZU_SCRIPT_BINARY_OPERATOR

struct VezuJavascriptEngine::RootObject::ConditionalOp : public Expression
{
    using Expression::Expression;

    Statement* getChildStatement (int i) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;

    Expression::Ptr condition, trueBranch, falseBranch;
};

} // namespace vezu
