// Version texts of the form major.minor.patch.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct SemanticVersion
{
    SemanticVersion() = default;
    explicit SemanticVersion (const juce::String& text) { parse (text); }

    /** Drops every "v" and "V"; exactly three point-separated parts make it valid. An invalid
        text only clears valid and leaves the numbers as they were. */
    void parse (const juce::String& text);

    bool operator<(const SemanticVersion& other) const noexcept;
    bool operator== (const SemanticVersion& other) const noexcept;

    bool valid = false;
    int major = 0;
    int minor = 0;
    int patch = 0;
};

struct SemanticVersionChecker
{
    SemanticVersionChecker (const juce::String& oldVersion, const juce::String& newVersion);

    /** True when the old version is below the new one. */
    bool isUpdate() const noexcept { return oldVersion < newVersion; }
    bool oldVersionIsValid() const noexcept { return oldVersion.valid; }
    bool newVersionIsValid() const noexcept { return newVersion.valid; }

    SemanticVersion oldVersion, newVersion;
};

} // namespace vezu
