// Token kinds of ZidiDoredo. A kind is the address of one statically stored text and kinds
// are compared by address, so each parser test costs one pointer comparison.

#pragma once

namespace vezu
{

using TokenType = const char*;

// clang-format off
#define VEZU_SCRIPT_KEYWORDS(X) \
    X (if_, "if")               \
    X (do_, "do")               \
    X (in, "in")                \
    X (var, "var")              \
    X (for_, "for")             \
    X (new_, "new")             \
    X (reg, "reg")              \
    X (else_, "else")           \
    X (null_, "null")           \
    X (true_, "true")           \
    X (case_, "case")           \
    X (while_, "while")         \
    X (break_, "break")         \
    X (false_, "false")         \
    X (const_, "const")         \
    X (local, "local")          \
    X (return_, "return")       \
    X (typeof_, "typeof")       \
    X (switch_, "switch")       \
    X (inline_, "inline")       \
    X (global, "global")        \
    X (extern_, "extern")       \
    X (default_, "default")     \
    X (include, "include")      \
    X (continue_, "continue")   \
    X (function, "function")    \
    X (undefined, "undefined")  \
    X (namespace_, "namespace") \
    X (isDefined, "isDefined")

// In the order the reader tries them: the first that matches wins.
#define VEZU_SCRIPT_OPERATORS(X)  \
    X (semicolon, ";")            \
    X (dot, ".")                  \
    X (comma, ",")                \
    X (openParen, "(")            \
    X (closeParen, ")")           \
    X (openBrace, "{")            \
    X (closeBrace, "}")           \
    X (openBracket, "[")          \
    X (closeBracket, "]")         \
    X (colon, ":")                \
    X (question, "?")             \
    X (typeEquals, "===")         \
    X (equals, "==")              \
    X (arrow, "=>")               \
    X (assign, "=")               \
    X (typeNotEquals, "!==")      \
    X (notEquals, "!=")           \
    X (logicalNot, "!")           \
    X (plusEquals, "+=")          \
    X (plusplus, "++")            \
    X (plus, "+")                 \
    X (minusEquals, "-=")         \
    X (minusminus, "--")          \
    X (minus, "-")                \
    X (timesEquals, "*=")         \
    X (times, "*")                \
    X (divideEquals, "/=")        \
    X (divide, "/")               \
    X (moduloEquals, "%=")        \
    X (modulo, "%")               \
    X (xorEquals, "^=")           \
    X (bitwiseXor, "^")           \
    X (andEquals, "&=")           \
    X (logicalAnd, "&&")          \
    X (bitwiseAnd, "&")           \
    X (orEquals, "|=")            \
    X (logicalOr, "||")           \
    X (bitwiseOr, "|")            \
    X (leftShiftEquals, "<<=")    \
    X (lessThanOrEqual, "<=")     \
    X (leftShift, "<<")           \
    X (lessThan, "<")             \
    X (rightShiftUnsigned, ">>>") \
    X (rightShiftEquals, ">>=")   \
    X (rightShift, ">>")          \
    X (greaterThanOrEqual, ">=")  \
    X (greaterThan, ">")          \
    X (hash, "#")
// clang-format on

namespace TokenTypes
{
// Turns one list row into one named constant: X (if_, "if") becomes inline constexpr char if_[] =
// "if". The inline keyword matters, because it gives the array a single address in the whole
// program. With constexpr alone each source file would get its own copy, and a kind stored by code
// in one file would not compare equal to the same name used in another. A string literal with the
// same text is no substitute for the constant either, as its address may differ.
#define VEZU_DECLARE_TOKEN(name, text) inline constexpr char name[] = text;
// These three kinds have no fixed spelling in a script, so they stand outside the lists; their
// leading $ keeps their texts apart from those of the keywords and operators. A row added to
// either list gets its constant here without further work. In the operator list a text that begins
// with another row's text has to stand above that row: were "=" tried before "==", the input "=="
// would be read as two assignments.
VEZU_DECLARE_TOKEN (eof, "$eof")
VEZU_DECLARE_TOKEN (identifier, "$identifier")
VEZU_DECLARE_TOKEN (literal, "$literal")
VEZU_SCRIPT_KEYWORDS (VEZU_DECLARE_TOKEN)
VEZU_SCRIPT_OPERATORS (VEZU_DECLARE_TOKEN)
#undef VEZU_DECLARE_TOKEN
} // namespace TokenTypes

} // namespace vezu
