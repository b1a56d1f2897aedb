/*
 * Turns the error text of the script engine into records and keeps them with the script they were
 * reported for. setRuntimeErrors cuts the text at its line breaks, the RuntimeError constructor
 * takes one line apart, and the finished list goes out by pointer through runtimeErrorBroadcaster.
 * A record stands either for a file on disk or, when made by forEmbeddedScript, for a reference
 * without a file.
 */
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
    // One past the largest int, so that -2147483648 still fits after the sign is applied. Clamping
    // at each digit also keeps value * 10 far from the 64-bit limit, however many digits follow.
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

} // namespace

ExternalScriptFile::RuntimeError::RuntimeError (const juce::String& line)
{
    const auto open = line.indexOfChar ('(');
    source = open < 0 ? line : line.substring (0, open);
    lineNumber = open < 0 ? 0 : parseLeadingInt (line.substring (open + 1).getCharPointer());

    const auto close = line.indexOfChar (')');
    const auto rest = close < 0 ? juce::String() : line.substring (close + 1);

    // The non-blank pieces between colons: the first is the kind, the second the message. A
    // message with a colon of its own keeps only its part before it.
    juce::StringArray pieces;
    pieces.addTokens (rest, ":", "");
    pieces.removeEmptyStrings (true);

    level = !pieces.isEmpty() && pieces[0].trim() == "warning" ? Warning : Error;
    message = pieces.size() >= 2 ? pieces[1].trim() : juce::String();

    // Comes last because it overrides the level chosen above: "a(3): error" has a kind but no
    // message and ends as Invalid.
    if (message.isEmpty())
        level = Invalid;
}

ExternalScriptFile::ExternalScriptFile (const juce::File& f) : file (f)
{
    modificationTime = file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
}

ExternalScriptFile::Ptr ExternalScriptFile::forEmbeddedScript (const juce::String& reference)
{
    Ptr record (new ExternalScriptFile (juce::File()));
    record->embeddedReference = reference;
    record->resourceType = ResourceType::EmbeddedInSnippet;
    return record;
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

                // c still holds the character before the step, so CR followed by LF counts as one
                // break and adds no empty record between them.
                if (c == '\r' && *p == '\n')
                    ++p;

                lineStart = p;
                continue;
            }

            ++p;
        }
    }

    // Also sent for an empty text, so listeners learn that the earlier errors are gone.
    runtimeErrorBroadcaster.sendMessage (juce::sendNotificationSync, &runtimeErrors);
}

} // namespace vezu
