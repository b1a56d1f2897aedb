/*
 * Splits a text at its points into at most four tokens, where a star gives a wildcard token. The
 * text is copied into the object first, and the tokens are built from pointers into that copy.
 * Tokens the text does not name keep their default value, and further tokens after the fourth are
 * ignored.
 */
#include "runtime/dispatch/DispatchPath.h"

namespace vezu::dispatch
{

DispatchPath::DispatchPath() noexcept
{
    for (auto& t : tokens)
        t = HashedCharPtr::wildcard();
}

DispatchPath::DispatchPath (const char* source)
{
    text << source;

    const auto* s = text.get();
    const auto len = text.length();

    if (len > 0 && s[0] == '.')
        throw PathError ("expected token");

    int numTokens = 0;
    size_t tokenStart = 0;
    size_t i = 0;

    auto makeToken = [&] (size_t start, size_t end) { tokens[numTokens++] = HashedCharPtr (s + start, end - start); };

    while (i < len && numTokens < numElements)
    {
        const auto c = s[i];

        if (c == '*')
        {
            // Characters before the star in the same token are dropped.
            tokens[numTokens++] = HashedCharPtr::wildcard();

            if (i + 1 < len && s[i + 1] != '.')
                throw PathError ("expected '.'");

            // Steps over the star and its point. For "modules.*" i becomes 10, beyond the length
            // of 9, which ends the loop and leaves no last token to add.
            i += 2;
            tokenStart = i;
        }
        else if (c == '.')
        {
            makeToken (tokenStart, i);
            ++i;
            tokenStart = i;
        }
        else
        {
            ++i;
        }
    }

    if (numTokens < numElements && tokenStart < len)
        makeToken (tokenStart, len);
}

int DispatchPath::getNumTokens() const noexcept
{
    int n = 0;

    for (auto& t : tokens)
        if (!t.isEmpty())
            ++n;

    return n;
}

bool DispatchPath::isAllWildcard() const noexcept
{
    for (auto& t : tokens)
        if (!t.isWildcard())
            return false;

    return true;
}

} // namespace vezu::dispatch
