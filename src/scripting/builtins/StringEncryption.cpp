/*
 * Encrypts a string under a text key and reverses it, reporting failure through juce::Result and
 * handing the text back through the last parameter. Both directions first reduce the key with
 * keyBytes. Then encrypt pads, chains the blocks through Blowfish, appends a tag and encodes as
 * Base64, while decrypt decodes, checks the shape, verifies the tag and only then deciphers. The
 * byte layout is written in one function and read back in the other, so the two must change
 * together.
 */
#include "scripting/builtins/StringEncryption.h"

#include "runtime/text/TextReaders.h"

#include <juce_cryptography/juce_cryptography.h>

namespace vezu::builtins::StringEncryption
{

namespace
{
constexpr juce::uint8 formatVersion = 1;
// The header is 1 + 8 = 9 bytes, so the shortest valid block has 9 + 8 + 32 = 49 bytes.
constexpr size_t blockSize = 8, tagSize = 32, headerSize = 1 + blockSize;

// The limit counts characters but the cut counts bytes: four characters of two bytes each give min
// (4, 8) = 4 bytes, which hold the first two characters. Changing this rule changes the key, and
// texts encrypted before would then fail the tag check.
juce::MemoryBlock keyBytes (const juce::String& key)
{
    const auto utf8 = key.toRawUTF8();
    const auto n = juce::jmin ((size_t) juce::jlimit (0, 72, key.length()), std::strlen (utf8));
    return { utf8, n };
}

juce::MemoryBlock sha256 (const juce::MemoryBlock& data)
{
    return juce::SHA256 (data).getRawData();
}

juce::MemoryBlock hmac (const juce::MemoryBlock& cipherKey, const void* data, size_t numBytes)
{
    // The tag key differs from the cipher key, so the two uses never share a key.
    juce::MemoryBlock tagKey;
    tagKey.append ("tag", 3);
    tagKey.append (cipherKey.getData(), cipherKey.getSize());
    // Hashing brings a key of any length to 32 bytes, which fits the 64-byte block below, so no
    // case for longer keys is needed.
    tagKey = sha256 (tagKey);

    juce::MemoryBlock inner, outer;

    for (size_t i = 0; i < 64; ++i)
    {
        // Bytes 32 to 63 lie past the hashed key and count as zero, the padding that HMAC
        // prescribes.
        const auto k = i < tagKey.getSize() ? (juce::uint8) tagKey[i] : (juce::uint8) 0;
        const auto innerByte = (juce::uint8) (k ^ 0x36), outerByte = (juce::uint8) (k ^ 0x5c);
        inner.append (&innerByte, 1);
        outer.append (&outerByte, 1);
    }

    inner.append (data, numBytes);
    outer.append (sha256 (inner).getData(), tagSize);
    return sha256 (outer);
}

juce::uint32 readLE (const juce::uint8* p) noexcept
{
    return juce::ByteOrder::littleEndianInt (p);
}

void writeLE (juce::uint8* p, juce::uint32 v) noexcept
{
    p[0] = (juce::uint8) v;
    p[1] = (juce::uint8) (v >> 8);
    p[2] = (juce::uint8) (v >> 16);
    p[3] = (juce::uint8) (v >> 24);
}

// Collects the differing bits of all n bytes and has no early exit, so the run time does not
// depend on where the first difference is.
bool equalInConstantTime (const juce::uint8* a, const juce::uint8* b, size_t n) noexcept
{
    juce::uint8 difference = 0;

    for (size_t i = 0; i < n; ++i)
        difference |= (juce::uint8) (a[i] ^ b[i]);

    return difference == 0;
}
} // namespace

juce::Result encrypt (const juce::String& text, const juce::String& key, juce::String& encoded)
{
    // Cleared first so that a failure leaves an empty result. The caller must therefore not pass
    // the same String as text and encoded.
    encoded = {};
    const auto cipherKey = keyBytes (key);

    if (cipherKey.isEmpty())
        return juce::Result::fail ("encrypt: the key is empty");

    const juce::BlowFish blowFish (cipherKey.getData(), (int) cipherKey.getSize());

    juce::MemoryBlock plain (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Always 1 to 8, never 0: 5 bytes of text get three bytes of value 3, while 8 bytes or an
    // empty text get eight bytes of value 8. That way the last byte can always be read as the
    // padding count.
    const auto padding = (juce::uint8) (blockSize - plain.getSize() % blockSize);

    for (int i = 0; i < padding; ++i)
        plain.append (&padding, 1);

    juce::MemoryBlock out;
    out.append (&formatVersion, 1);

    juce::uint8 iv[blockSize];
    auto& random = juce::Random::getSystemRandom();

    for (auto& b : iv)
        b = (juce::uint8) random.nextInt (256);

    // The IV is stored unencrypted because decrypt needs it to undo the first block.
    out.append (iv, blockSize);

    auto previous0 = readLE (iv), previous1 = readLE (iv + 4);
    const auto* p = static_cast<const juce::uint8*> (plain.getData());

    for (size_t offset = 0; offset < plain.getSize(); offset += blockSize)
    {
        auto d0 = readLE (p + offset) ^ previous0;
        auto d1 = readLE (p + offset + 4) ^ previous1;
        blowFish.encrypt (d0, d1);

        juce::uint8 block[blockSize];
        writeLE (block, d0);
        writeLE (block + 4, d1);
        out.append (block, blockSize);
        // blowFish.encrypt worked in place, so d0 and d1 now hold the cipher block that the next
        // plain block is mixed with.
        previous0 = d0;
        previous1 = d1;
    }

    // The tag is computed before it is appended, so it covers the version, IV and ciphertext but
    // not itself.
    out.append (hmac (cipherKey, out.getData(), out.getSize()).getData(), tagSize);
    encoded = out.toBase64Encoding();
    return juce::Result::ok();
}

juce::Result decrypt (const juce::String& encoded, const juce::String& key, juce::String& text)
{
    text = {};
    const auto cipherKey = keyBytes (key);

    if (cipherKey.isEmpty())
        return juce::Result::fail ("decrypt: the key is empty");

    juce::MemoryBlock in;

    if (!readBase64Block (encoded, in))
        return juce::Result::fail ("decrypt: the text is not an encrypted text");

    const auto size = in.getSize();
    const auto* bytes = static_cast<const juce::uint8*> (in.getData());

    // The minimum length is tested first because the sizes are unsigned: for a shorter block the
    // subtraction would wrap, and bytes[0] might not exist. A size of 49 passes, while 50 leaves 9
    // % 8 = 1 and is refused.
    if (size < headerSize + blockSize + tagSize || (size - headerSize - tagSize) % blockSize != 0 ||
        bytes[0] != formatVersion)
        return juce::Result::fail ("decrypt: the text is not an encrypted text");

    const auto signedSize = size - tagSize;

    if (!equalInConstantTime (static_cast<const juce::uint8*> (hmac (cipherKey, bytes, signedSize).getData()),
                              bytes + signedSize, tagSize))
        return juce::Result::fail ("decrypt: wrong key or damaged text");

    const juce::BlowFish blowFish (cipherKey.getData(), (int) cipherKey.getSize());
    juce::MemoryBlock plain;
    auto previous0 = readLE (bytes + 1), previous1 = readLE (bytes + 5);

    for (size_t offset = headerSize; offset < signedSize; offset += blockSize)
    {
        // Kept apart from d0 and d1, which are overwritten in place, because the next block is
        // XORed with this ciphertext and not with the plain text.
        const auto c0 = readLE (bytes + offset), c1 = readLE (bytes + offset + 4);
        auto d0 = c0, d1 = c1;
        blowFish.decrypt (d0, d1);

        juce::uint8 block[blockSize];
        writeLE (block, d0 ^ previous0);
        writeLE (block + 4, d1 ^ previous1);
        plain.append (block, blockSize);
        previous0 = c0;
        previous1 = c1;
    }

    // The tag proved the bytes ours, so the padding is well formed.
    const auto padding = (size_t) static_cast<const juce::uint8*> (plain.getData())[plain.getSize() - 1];
    jassert (padding >= 1 && padding <= blockSize);
    // The length check guarantees at least one block here, so removing up to 8 bytes cannot
    // underflow. Eight bytes ending in the value 3 leave 5.
    plain.setSize (plain.getSize() - juce::jlimit ((size_t) 1, blockSize, padding));

    text = plain.toString();
    return juce::Result::ok();
}

} // namespace vezu::builtins::StringEncryption
