// The small record that names, colours, tags and orders a broadcaster or one of its items, read
// from what a script gives (a text or an object) and written back as a JSON object.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::ScriptingObjects
{

struct BroadcasterMetadata
{
    BroadcasterMetadata() = default;

    /** Reads a text (the id) or an object with "id", "comment", "colour", "priority", "tags" and
        "visible". With check, a missing or empty id is a failure in `result`; reading goes on. */
    static BroadcasterMetadata fromVar (const juce::var& value, bool check);

    /** "id", "comment", "colour" (as an unsigned number) and "tags", in that order. */
    juce::var toJsonObject() const;

    /** Items are the same item when their id hashes are equal. */
    bool operator== (const BroadcasterMetadata& other) const noexcept { return hash == other.hash; }
    bool operator!= (const BroadcasterMetadata& other) const noexcept { return hash != other.hash; }

    juce::Result result = juce::Result::ok();
    juce::String comment;
    juce::Identifier id;
    juce::int64 hash = 0;
    juce::Colour colour{ 0u };
    int priority = 0;
    juce::Array<juce::Identifier> tags;
    bool visible = true;
};

} // namespace vezu::ScriptingObjects
