/*
 * Turns texts into names that carry a pointer, a length and a hash, and joins texts into one
 * zero-terminated buffer. The constructors that take a text go through setFrom, which settles
 * origin and hash once, so matches never reads the text. The builder's operators add their bytes
 * through append.
 */
#include "runtime/dispatch/HashedCharPtr.h"

#include <cstring>

namespace vezu::dispatch
{

int32_t HashedCharPtr::hashOf (const char* t, size_t n) noexcept
{
    uint32_t h = 0;

    // Unsigned arithmetic keeps the wrap-around well defined. "ab" gives 97 * 31 + 98 = 3105; a
    // byte of 0xFF counts as -1, not 255.
    for (size_t i = 0; i < n; ++i)
        h = h * 31u + static_cast<uint32_t> (static_cast<int32_t> (static_cast<int8_t> (t[i])));

    return static_cast<int32_t> (h);
}

void HashedCharPtr::setFrom (const char* t, size_t n, Origin o) noexcept
{
    text = t;
    numBytes = n;
    origin = o;

    // A "*" from an identifier or a string stays an ordinary name, compared by its hash.
    if (o != FromIdentifier && o != FromString && n == 1 && t[0] == '*')
        origin = Wildcard;

    hash = n > 0 ? hashOf (t, n) : 0;
}

HashedCharPtr::HashedCharPtr (const juce::Identifier& id) noexcept
{
    if (id.isValid())
        setFrom (id.getCharPointer().getAddress(), static_cast<size_t> (id.getCharPointer().length()), FromIdentifier);
}

HashedCharPtr::HashedCharPtr (const char* literal) noexcept
{
    if (literal != nullptr)
        setFrom (literal, std::strlen (literal), FromLiteral);
}

HashedCharPtr::HashedCharPtr (const char* t, size_t n) noexcept
{
    if (t != nullptr)
        setFrom (t, n, FromSubstring);
}

HashedCharPtr::HashedCharPtr (const juce::String& s) noexcept
{
    setFrom (s.toRawUTF8(), static_cast<size_t> (s.length()), FromString);
}

HashedCharPtr HashedCharPtr::wildcard() noexcept
{
    return HashedCharPtr ("*");
}

bool HashedCharPtr::matches (const HashedCharPtr& other) const noexcept
{
    // Tested before the wildcard, so an empty name fails even against "*".
    if (origin == None || other.origin == None)
        return false;

    if (origin == Wildcard || other.origin == Wildcard)
        return true;

    return hash == other.hash;
}

juce::String HashedCharPtr::toString() const
{
    if (text == nullptr)
        return {};

    return juce::String::fromUTF8 (text, static_cast<int> (numBytes));
}

//==============================================================================
void SmallStringBuilder::append (const char* t, size_t n)
{
    if (n == 0)
        return;

    // The new text starts on the old terminator: "ab" fills 3 bytes, so adding "cd" writes at 2
    // and puts the zero at 4.
    const auto start = length();
    bytes.setSize (start + n + 1, true);

    auto* dest = reinterpret_cast<char*> (bytes.getData());
    std::memcpy (dest + start, t, n);
    dest[start + n] = 0;
}

SmallStringBuilder& SmallStringBuilder::operator<< (const char* t)
{
    if (t != nullptr)
        append (t, std::strlen (t));

    return *this;
}

SmallStringBuilder& SmallStringBuilder::operator<< (const HashedCharPtr& name)
{
    if (name.getText() != nullptr)
        append (name.getText(), name.length());

    return *this;
}

SmallStringBuilder& SmallStringBuilder::operator<< (int number)
{
    char buffer[16];
    auto n = std::snprintf (buffer, sizeof (buffer), "%d", number);
    // A negative result from snprintf becomes 0, which append ignores.
    append (buffer, static_cast<size_t> (juce::jmax (0, n)));
    return *this;
}

} // namespace vezu::dispatch
