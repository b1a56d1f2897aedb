#include "engine/scripting/ExternalScriptFile.h"

#include <limits>

namespace vezu
{

namespace
{

/** The decimal integer at the start of the text: white space, one sign, digits; clamped to the
    32-bit range, 0 without digits. */
int parseLeadingInt (juce::String::CharPointerType p)
{
    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;

    while (p.isDigit())
    {
        value = juce::jmin (limit, value * 10 + (*p - '0'));
        ++p;
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}

bool isBlank (const juce::String& s)
{
    return s.trim().isEmpty();
}

} // namespace

ExternalScriptFile::RuntimeError::RuntimeError (const juce::String& line)
{
    const auto open = line.indexOfChar ('(');
    source = open < 0 ? line : line.substring (0, open);
    lineNumber = open < 0 ? 0 : parseLeadingInt (line.substring (open + 1).getCharPointer());

    const auto close = line.indexOfChar (')');
    const auto rest = close < 0 ? juce::String() : line.substring (close + 1);

    // The first non-blank piece between colons is the kind; everything after its colon is the
    // message, colons included.
    int start = 0;
    juce::String kind;
    int afterKind = -1;

    while (start <= rest.length())
    {
        auto end = rest.indexOfChar (start, ':');
        const auto piece = rest.substring (start, end < 0 ? rest.length() : end);

        if (!isBlank (piece))
        {
            kind = piece.trim();
            afterKind = end < 0 ? rest.length() : end + 1;
            break;
        }

        if (end < 0)
            break;

        start = end + 1;
    }

    level = kind == "warning" ? Warning : Error;

    if (afterKind >= 0)
    {
        // Blank pieces between the kind and the message are skipped.
        auto m = rest.substring (afterKind).trim();

        while (m.startsWithChar (':'))
            m = m.substring (1).trim();

        message = m;
    }

    if (message.isEmpty())
        level = Invalid;
}

ExternalScriptFile::ExternalScriptFile (const juce::File& f) : file (f)
{
    modificationTime = file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
}

ExternalScriptFile::~ExternalScriptFile()
{
    masterReference.clear();
}

void ExternalScriptFile::setRuntimeErrors (const juce::String& errorText)
{
    runtimeErrors.clearQuick();

    if (errorText.isNotEmpty())
    {
        auto p = errorText.getCharPointer();
        auto lineStart = p;

        for (;;)
        {
            const auto c = *p;

            if (c == 0 || c == '\n' || c == '\r')
            {
                runtimeErrors.add (RuntimeError (juce::String (lineStart, p)));

                if (c == 0)
                    break;

                ++p;

                if (c == '\r' && *p == '\n')
                    ++p;

                lineStart = p;
                continue;
            }

            ++p;
        }
    }

    runtimeErrorBroadcaster.sendMessage (juce::sendNotificationSync, &runtimeErrors);
}

} // namespace vezu
