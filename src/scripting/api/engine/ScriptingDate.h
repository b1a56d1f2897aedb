// The "Date" API class: the system clock and conversions between milliseconds since 1970 and
// ISO 8601 text (written in local time with its zone offset). Any thread.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"

namespace vezu::ScriptingApi
{

class Date final : public ScriptingObject, public ApiClass
{
public:
    explicit Date (JavascriptProcessor* processor);
    ~Date() override;

    juce::Identifier getObjectTypeName() const override;

    static juce::String toISO8601 (juce::int64 milliseconds, bool includeDividers);

    /** 0 for a text that is no date, also one with a field out of its range (month 13, hour 24). */
    static juce::int64 fromISO8601 (const juce::String& text);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Date)
};

} // namespace vezu::ScriptingApi
