/*
 * Turns byte positions in script text into lines and columns for error texts, and tracks which
 * native call a thread is in. Line and column are counted from the start of the text when an error
 * is built, so nodes need to keep only an offset. The call-site markers form a chain per thread,
 * from which the engine's two location queries read the innermost entry.
 */
#include "scripting/interpreter/CodeLocation.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

RootObject::CodeLocation::LineAndColumn RootObject::CodeLocation::getLineAndColumn() const
{
    int line = 1, column = 1;
    auto text = program.getCharPointer();
    const auto* end = program.toRawUTF8() + position;

    while (text.getAddress() < end)
    {
        const auto c = text.getAndAdvance();

        // A position past the end stops at the terminator.
        if (c == 0)
            break;

        ++column;

        if (c == '\n')
        {
            column = 1;
            ++line;
        }
    }

    return { line, column };
}

RootObject::Error RootObject::Error::fromLocation (const CodeLocation& location, const juce::String& message)
{
    Error e;
    e.charIndex = location.position;
    const auto lc = location.getLineAndColumn();
    e.lineNumber = lc.line;
    e.columnNumber = lc.column;
    e.errorMessage = message;
    e.externalLocation = location.externalFile;
    return e;
}

juce::String RootObject::Error::toString() const
{
    return getLocationString() + "\t";
}

juce::String RootObject::Error::getLocationString() const
{
    // A name containing "()" is not shown as a file and takes the line and column form.
    if (externalLocation.isNotEmpty() && !externalLocation.contains ("()"))
        return externalLocation + " (" + juce::String (lineNumber) + ")";

    return "Line " + juce::String (lineNumber) + ", column " + juce::String (columnNumber);
}

namespace
{
thread_local const RootObject::CodeLocation* runningNativeCallSite = nullptr;
} // namespace

// Keeps the address, so the location must outlive the marker. Markers must end in reverse order,
// as each restores the one before it.
RootObject::NativeCallSite::NativeCallSite (const CodeLocation& location) noexcept : previous (runningNativeCallSite)
{
    runningNativeCallSite = &location;
}

RootObject::NativeCallSite::~NativeCallSite()
{
    runningNativeCallSite = previous;
}

const RootObject::CodeLocation* RootObject::NativeCallSite::getCurrent() noexcept
{
    return runningNativeCallSite;
}

juce::String VezuJavascriptEngine::getLocationOfRunningNativeCall()
{
    // Empty when this thread is in no marked call.
    if (const auto* location = RootObject::NativeCallSite::getCurrent())
        return RootObject::Error::fromLocation (*location, {}).getLocationString();

    return {};
}

DebugableObjectBase::Location VezuJavascriptEngine::getDebugLocationOfRunningNativeCall()
{
    if (const auto* location = RootObject::NativeCallSite::getCurrent())
        return { location->externalFile, location->position };

    return {};
}

RootObject::Error RootObject::Error::fromBreakpoint (const Breakpoint& b)
{
    Error e;
    e.charIndex = b.charIndex;
    e.lineNumber = b.lineNumber;
    e.columnNumber = b.columnNumber;
    e.externalLocation = b.externalLocation;
    e.errorMessage = "Breakpoint " + juce::String (b.index + 1) + " was hit";
    return e;
}

} // namespace vezu
