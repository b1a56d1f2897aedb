// Encryption of script strings with a text key.
//
// Format (then written with juce::MemoryBlock::toBase64Encoding, so it stays a plain text):
//   version byte (1) | 8-byte random IV | Blowfish-CBC ciphertext of the UTF-8 text with
//   padding of p bytes of value p (1 to 8) | HMAC-SHA256 tag over all bytes before it.
// The cipher key is the key's first n UTF-8 bytes, n = its length in characters limited to
// 72; the tag key is derived from the same bytes. A wrong key or a changed byte fails the
// tag check, so decryption never hands back garbage as if it had worked.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu::builtins::StringEncryption
{

/** The encoded text; fails only for an empty key. */
juce::Result encrypt (const juce::String& text, const juce::String& key, juce::String& encoded);

/** The decrypted text; fails for an empty key, a wrong key or text that encrypt did not make
    with this key (including any change to it). */
juce::Result decrypt (const juce::String& encoded, const juce::String& key, juce::String& text);

} // namespace vezu::builtins::StringEncryption
