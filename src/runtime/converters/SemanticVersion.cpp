/*
 * Splits a version text into three numbers and compares versions number by number, major first, so
 * that the checker can tell an update from two texts.
 */
#include "runtime/converters/SemanticVersion.h"

#include <tuple>

namespace vezu
{

void SemanticVersion::parse (const juce::String& text)
{
    const auto cleaned = text.removeCharacters ("vV");
    const auto parts = juce::StringArray::fromTokens (cleaned, ".", "");

    if (parts.size() != 3)
    {
        valid = false;
        return;
    }

    // getIntValue reads a part without digits as 0, so "1.x.3" is valid and gives 1, 0, 3.
    major = parts[0].getIntValue();
    minor = parts[1].getIntValue();
    patch = parts[2].getIntValue();
    valid = true;
}

bool SemanticVersion::operator<(const SemanticVersion& other) const noexcept
{
    // Compares from left to right as numbers, so 1.9.0 is below 1.10.0; valid takes no part here.
    return std::tie (major, minor, patch) < std::tie (other.major, other.minor, other.patch);
}

bool SemanticVersion::operator== (const SemanticVersion& other) const noexcept
{
    return valid == other.valid && std::tie (major, minor, patch) == std::tie (other.major, other.minor, other.patch);
}

SemanticVersionChecker::SemanticVersionChecker (const juce::String& oldText, const juce::String& newText)
    : oldVersion (oldText), newVersion (newText)
{
}

} // namespace vezu
