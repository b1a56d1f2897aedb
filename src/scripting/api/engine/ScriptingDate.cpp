/*
 * Gives scripts the system clock and conversions between milliseconds and ISO 8601 text. The
 * registered lambdas hold no state and forward to two static converters, which native code can
 * call as well. Writing splits off the milliseconds, asks the system for local time and appends
 * the zone offset. Reading checks the range of the fields before JUCE's parser sees the text, and
 * returns 0 on failure, which is also the valid result for the start of 1970 in UTC.
 */
#include "scripting/api/engine/ScriptingDate.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vezu::ScriptingApi
{

Date::Date (JavascriptProcessor* p) : ScriptingObject (p), ApiClass (0)
{
    using V = const juce::var&;

    addFunction1 ("getSystemTimeISO8601", [] (ApiClass*, V dividers)
                  { return juce::var (toISO8601 (juce::Time::currentTimeMillis(), (bool) dividers)); });
    addFunction0 ("getSystemTimeMs", [] (ApiClass*) { return juce::var (juce::Time::currentTimeMillis()); });
    // The cast to int64 drops any fraction of a millisecond.
    addFunction2 ("millisecondsToISO8601", [] (ApiClass*, V ms, V dividers)
                  { return juce::var (toISO8601 ((juce::int64) ms, (bool) dividers)); });
    addFunction1 ("ISO8601ToMilliseconds",
                  [] (ApiClass*, V text) { return juce::var (fromISO8601 (text.toString())); });
}

Date::~Date()
{
    // Clears the weak references to this object before it is torn down.
    masterReference.clear();
}

juce::Identifier Date::getObjectTypeName() const
{
    static const juce::Identifier id ("Date");
    return id;
}

juce::String Date::toISO8601 (juce::int64 milliseconds, bool includeDividers)
{
    // Whole seconds rounded down, so a time before 1970 keeps its milliseconds in 0 ... 999
    // (JUCE's own form writes negative seconds there).
    auto seconds = milliseconds / 1000;
    auto millis = milliseconds % 1000;

    // Division rounds towards zero, so -1500 gives -1 s and -500 ms. The step turns that into -2 s
    // and 500 ms, the same instant.
    if (millis < 0)
    {
        --seconds;
        millis += 1000;
    }

    const auto t = (std::time_t) seconds;
    std::tm local{};

    // localtime_r fills the caller's own struct, so threads do not share a buffer. It fails when
    // the year does not fit, and the result is then an empty text.
    if (localtime_r (&t, &local) == nullptr)
        return {};

    // 5 s and 7 ms become 5.007, which the width of six pads to "05.007".
    const auto fullSeconds = (double) local.tm_sec + (double) millis / 1000.0;
    const auto offsetMinutes = (int) (local.tm_gmtoff / 60);
    char text[64];

    std::snprintf (text, sizeof (text),
                   includeDividers ? "%04d-%02d-%02dT%02d:%02d:%06.03f" : "%04d%02d%02dT%02d%02d%06.03f",
                   local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, fullSeconds);

    juce::String result (text);

    if (offsetMinutes == 0)
        return result + "Z";

    // The sign is written separately, so the division must see a positive number: -210 minutes
    // gives 3 and 30, written "-03:30".
    const auto magnitude = std::abs (offsetMinutes);
    std::snprintf (text, sizeof (text), includeDividers ? "%c%02d:%02d" : "%c%02d%02d", offsetMinutes < 0 ? '-' : '+',
                   magnitude / 60, magnitude % 60);
    return result + juce::String (text);
}

namespace
{
// JUCE's parser carries a field past its range into the next one ("2020-13-45T99:99:99" is a
// day in 2021), so the fields it reads are checked first, in its layout.
bool hasFieldsInRange (const juce::String& text)
{
    // A cursor shared by all field() calls below, so their order has to follow the text.
    auto t = text.getCharPointer();

    const auto field = [&t] (int digits, juce::juce_wchar separator)
    {
        int value = 0;

        for (int i = 0; i < digits; ++i, ++t)
        {
            // The terminator is no digit either, so a short text stops here and is not read past
            // its end.
            if (*t < '0' || *t > '9')
                return -1;

            value = value * 10 + (int) (*t - '0');
        }

        // A separator may be absent, so "2020-01-02" and "20200102" both pass.
        if (separator != 0 && *t == separator)
            ++t;

        return value;
    };

    const auto inRange = [] (int value, int low, int high) { return value >= low && value <= high; };

    const auto year = field (4, '-');
    const auto month = field (2, '-');
    const auto day = field (2, 0);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

    // The month is tested first, which keeps the index into monthDays within 0 ... 11. The bool
    // adds the leap day: February 2024 allows 29.
    if (year < 0 || !inRange (month, 1, 12) || !inRange (day, 1, monthDays[month - 1] + (month == 2 && leap)))
        return false;

    if (*t == 'T')
    {
        ++t;
        const auto hours = field (2, ':');
        const auto minutes = field (2, ':');
        const auto seconds = field (2, 0);

        if (!inRange (hours, 0, 23) || !inRange (minutes, 0, 59) || !inRange (seconds, 0, 59))
            return false;

        if (*t == '.' || *t == ',')
        {
            ++t;

            if (field (3, 0) < 0)
                return false;
        }
    }

    if (*t == '+' || *t == '-')
    {
        ++t;
        const auto offsetHours = field (2, ':');
        // Both offset parts are required: after "+02" the minutes read as -1 and the text is
        // refused.
        return inRange (offsetHours, 0, 23) && inRange (field (2, 0), 0, 59);
    }

    return true; // the parser judges the rest
}
} // namespace

juce::int64 Date::fromISO8601 (const juce::String& text)
{
    return hasFieldsInRange (text) ? juce::Time::fromISO8601 (text).toMilliseconds() : 0;
}

} // namespace vezu::ScriptingApi
