// Code locations of syntax-tree nodes and the error record the interpreter throws.

#pragma once

#include "scripting/interpreter/VezuJavascriptEngine.h"

namespace vezu
{

/** Where a node's first token starts. Copies share the program text, so the text lives as
    long as any node of its parse. The position is a byte offset into the UTF-8 text. */
struct VezuJavascriptEngine::RootObject::CodeLocation
{
    CodeLocation() = default;
    CodeLocation (const juce::String& programText, const juce::String& externalFileName) noexcept
        : program (programText), externalFile (externalFileName)
    {
    }

    /** The first character of the node's token. */
    const char* getPointer() const noexcept { return program.toRawUTF8() + position; }

    struct LineAndColumn
    {
        int line, column;
    };

    /** 1-based line and column; a multi-byte character counts as one column. */
    LineAndColumn getLineAndColumn() const;

    juce::String program;
    juce::String externalFile;
    int position = 0;
};

/** The record thrown for a located script error. */
struct VezuJavascriptEngine::RootObject::Error
{
    static Error fromLocation (const CodeLocation& location, const juce::String& message);

    /** The location string and a tab, without the message: the last line of a call-stack
        text. Texts that report the error add ": " and errorMessage to getLocationString. */
    juce::String toString() const;

    /** "file (L)" inside an included file, else "Line L, column C". */
    juce::String getLocationString() const;

    /** "Breakpoint N was hit" at the breakpoint's location (N counts from 1). The breakpoint's
        description makes this Breakpoint::toError; the breakpoint is declared inside the engine
        before the root and its error type exist, so the conversion is the error's. */
    static Error fromBreakpoint (const Breakpoint& b);

    int charIndex = -1;
    int lineNumber = -1;
    int columnNumber = -1;
    juce::String errorMessage;
    juce::String externalLocation;
};

/** Marks, for its lifetime, the script's call of a native method on this thread (the innermost
    one counts): a report the method makes can name the call's line. */
struct VezuJavascriptEngine::RootObject::NativeCallSite
{
    explicit NativeCallSite (const CodeLocation& location) noexcept;
    ~NativeCallSite();

    static const CodeLocation* getCurrent() noexcept;

    const CodeLocation* const previous;

    JUCE_DECLARE_NON_COPYABLE (NativeCallSite)
};

/** A call recorded for error texts with the call stack option on. */
struct VezuJavascriptEngine::RootObject::CallStackEntry
{
    juce::var function;
    juce::Identifier functionName;
    CodeLocation callLocation;
};

} // namespace vezu
