// The server side of the WebSocket wire format that the web view page talks over: the opening
// handshake (with its SHA-1 and base64 accept key), the engine-to-page frame with its message
// layout, and a decoder for page-to-engine frames that never reads past the bytes received.

#pragma once

#include "runtime/containers/VariantBuffer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vezu::websocket
{

/** SHA-1 of a byte block, the digest in its published big-endian byte order. JUCE has no SHA-1,
    and the handshake needs nothing but this one digest. */
std::array<uint8_t, 20> sha1 (const void* data, size_t size);

/** The value of "Sec-WebSocket-Accept" for a client key. */
juce::String computeAcceptKey (const juce::String& clientKey);

/** What a handshake request gets: the switch to a WebSocket, or a refusal that is sent before the
    connection closes. */
struct HandshakeAnswer
{
    juce::String response;
    bool accepted = false;
};

/** Answers a handshake request. Only the view's own page is accepted: its "Origin" header must
    equal the allowed origin and the "token" parameter of the request's query the page's token
    (403 otherwise, also when either is empty); a request without "Sec-WebSocket-Key: " is no
    handshake (no response: nothing is sent). */
HandshakeAnswer answerHandshake (const juce::String& request, const juce::String& allowedOrigin,
                                 const juce::String& token);

/** Waits up to 3000 ms for the request, reads it once and answers it; true when the client is
    now a WebSocket peer. The wait ends early when shouldAbort returns true. Connection thread. */
bool performHandshake (juce::StreamingSocket& client, const juce::String& allowedOrigin, const juce::String& token,
                       const std::function<bool()>& shouldAbort = {});

/** Sends what the socket takes at once without waiting, and never raises SIGPIPE on a closed
    peer (that signal would end the host). Returns the bytes taken, 0 when it takes none now, -1
    when the connection is broken. */
int sendWithoutWaiting (juce::StreamingSocket& socket, const void* data, size_t size);

/** The message kinds of the engine-to-page layout. */
enum class MessageKind : uint8_t
{
    text = 1,
    floats = 2
};

/** The payload of every engine-to-page frame, little-endian: the kind byte, the id's UTF-8 length
    plus one (16 bits), the id with a zero byte, the data's length (32 bits) and the data. */
struct WebViewSocketMessage
{
    MessageKind kind = MessageKind::text;
    std::string id; // UTF-8, cut to 65534 bytes so its length fits the 16-bit field
    const void* data = nullptr;
    size_t numBytes = 0;

    WebViewSocketMessage (MessageKind k, const juce::String& messageId, const void* d, size_t n);

    uint64_t getSize() const noexcept { return 7u + id.size() + 1u + numBytes; }

    /** Writes the layout at the stream's position; returns the position of the data part. */
    size_t writeTo (juce::MemoryOutputStream& out) const;
};

/** Writes one unmasked binary frame holding the message layout (kind, id, data) into the stream
    at its position; returns the position of the data part. */
size_t writeFrame (juce::MemoryOutputStream& out, MessageKind kind, const juce::String& id, const void* data,
                   size_t numBytes);

/** The same into a block, from its start. */
size_t writeFrame (juce::MemoryBlock& frame, MessageKind kind, const juce::String& id, const void* data,
                   size_t numBytes);

/** One page-to-engine frame. Each decode starts from an empty record. */
struct DecodedFrame
{
    juce::String errorMessage;
    std::string text;
    VariantBuffer::Ptr buffer;
    bool isText = false;
};

/** The whole size (header and payload) of the frame at the start of the bytes, as its header
    declares it, once the header is there; nothing while it is incomplete. */
std::optional<uint64_t> declaredFrameSize (const uint8_t* data, size_t available);

/** The opcode of a close frame, and the close codes this server sends. */
constexpr int closeOpcode = 8;
constexpr uint16_t closePolicyViolation = 1008;
constexpr uint16_t closeMessageTooBig = 1009;

/** A server-to-client close frame with its code and reason (at most 123 bytes of it). */
juce::MemoryBlock createCloseFrame (uint16_t code, const juce::String& reason);

/** Decodes the frame at the start of the received bytes. Returns the bytes it occupies; an
    opcode other than text or binary sets the error message too. Returns 0 with the error
    message set when it cannot be decoded: a 64-bit length, or a frame that runs past the
    received bytes. */
size_t parseFrame (const uint8_t* data, size_t available, DecodedFrame& frame);

} // namespace vezu::websocket
