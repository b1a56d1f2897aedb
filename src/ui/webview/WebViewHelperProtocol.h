// The messages between the plug-in and its web view helper process (apps/webview-helper), over
// one stream socket: a kind byte, a 32-bit number and two byte strings, each with a 32-bit
// length (little endian). Only the standard library: the helper is built without JUCE.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vezu::webviewhelper
{

enum class Kind : uint8_t
{
    // plug-in -> helper
    addScript = 1, // a: key (empty: none), b: script run at document creation
    evaluate,      // a: script
    bind,          // a: function name
    navigate,      // the resource server's root, a: the fragment of its URL (may be empty)
    callResult,    // number: call id, a: JSON text of the result
    resource,      // number: request id, a: MIME type, b: bytes

    // helper -> plug-in
    window = 64, // number: the X window that shows the page
    call,        // number: call id, a: function name, b: JSON text of the arguments (an array)
    request      // number: request id, a: path with its query
};

struct Message
{
    Kind kind = Kind::navigate;
    uint32_t number = 0;
    std::string a, b;
};

/** Larger strings mean a broken stream: the reader stops. */
constexpr uint32_t maxStringSize = 1u << 28;

/** The environment variable in which the plug-in names its process to the helper. */
constexpr const char* parentVariable = "ORVALLIS_WEBVIEW_PARENT";

/** Scheme and host of the pages the helper serves from the plug-in's resources. */
constexpr const char* resourceOrigin = "vezu://app";

inline void appendNumber (std::string& out, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((char) ((n >> (8 * i)) & 0xff));
}

inline std::string encode (const Message& m)
{
    std::string out;
    out.reserve (13 + m.a.size() + m.b.size());
    out.push_back ((char) m.kind);
    appendNumber (out, m.number);
    appendNumber (out, (uint32_t) m.a.size());
    out += m.a;
    appendNumber (out, (uint32_t) m.b.size());
    out += m.b;
    return out;
}

inline uint32_t readNumber (const char* p)
{
    uint32_t n = 0;

    for (int i = 0; i < 4; ++i)
        n |= (uint32_t) (uint8_t) p[i] << (8 * i);

    return n;
}

enum class DecodeResult
{
    complete,
    needMore,
    broken
};

/** Takes one message from the front of the buffer when it is complete. */
inline DecodeResult decode (std::string& buffer, Message& m)
{
    if (buffer.size() < 9)
        return DecodeResult::needMore;

    const auto sizeA = readNumber (buffer.data() + 5);

    if (sizeA > maxStringSize)
        return DecodeResult::broken;

    if (buffer.size() < 13 + (size_t) sizeA)
        return DecodeResult::needMore;

    const auto sizeB = readNumber (buffer.data() + 9 + sizeA);

    if (sizeB > maxStringSize)
        return DecodeResult::broken;

    const auto total = 13 + (size_t) sizeA + sizeB;

    if (buffer.size() < total)
        return DecodeResult::needMore;

    m.kind = (Kind) (uint8_t) buffer[0];
    m.number = readNumber (buffer.data() + 1);
    m.a.assign (buffer, 9, sizeA);
    m.b.assign (buffer, 13 + sizeA, sizeB);
    buffer.erase (0, total);
    return DecodeResult::complete;
}

} // namespace vezu::webviewhelper
