/*
 * Turns an accepted TCP connection into a WebSocket and converts messages to and from its frames.
 * performHandshake waits for the request, answerHandshake checks origin and token and builds the
 * reply around the key that sha1 helps compute, and sendWithoutWaiting puts it on the socket. From
 * then on writeFrame wraps outgoing messages, while declaredFrameSize and parseFrame read incoming
 * bytes. No state is kept between calls, so the caller has to hold on to partly received frames
 * and to bytes the socket did not take.
 */
#include "engine/webview/WebSocketProtocol.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <vector>

namespace vezu::websocket
{

namespace
{

// The callers pass 1, 5 or 30. The count must lie between 1 and 31, because shifting a 32-bit
// value by 32 is undefined. Rotating 0x80000001 by 1 gives 0x00000003.
uint32_t rotateLeft (uint32_t v, int bits) noexcept
{
    return (v << bits) | (v >> (32 - bits));
}

} // namespace

// Works on a padded copy, so the input stays untouched. Empty input still makes one 64-byte chunk,
// out of padding alone.
std::array<uint8_t, 20> sha1 (const void* data, size_t size)
{
    uint32_t h[5] = { 0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u };

    // The message, a 1 bit, zeros up to 56 bytes mod 64, and the bit length big-endian.
    std::vector<uint8_t> message (static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size);
    const uint64_t bitLength = static_cast<uint64_t> (size) * 8u;
    message.push_back (0x80);

    // The accept text of a 24-character key has 60 bytes: the 0x80 makes 61, zeros fill up to 120
    // and the length ends it at 128, two chunks. A 55-byte message needs no zeros and fits in one.
    while (message.size() % 64 != 56)
        message.push_back (0);

    for (int i = 7; i >= 0; --i)
        message.push_back (static_cast<uint8_t> (bitLength >> (i * 8)));

    for (size_t chunk = 0; chunk < message.size(); chunk += 64)
    {
        uint32_t w[80];

        for (int i = 0; i < 16; ++i)
        {
            // Put together byte by byte, the word does not depend on the machine's byte order: the
            // bytes 61 62 63 80 (hex) become 0x61626380.
            const auto* p = message.data() + chunk + static_cast<size_t> (i) * 4;
            w[i] = (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
        }

        for (int i = 16; i < 80; ++i)
            w[i] = rotateLeft (w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];

        for (int i = 0; i < 80; ++i)
        {
            uint32_t f, k;

            if (i < 20)
            {
                // Takes the bit of c where b has a 1, and the bit of d where b has a 0.
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            }
            else if (i < 40)
            {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            }
            else if (i < 60)
            {
                // Each result bit is the value that at least two of b, c and d share.
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            }
            else
            {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }

            // Needs the old a to e, so it is computed before they move. The moves run from e up to
            // a, so that no value is overwritten before it has been passed on. The sums wrap at 32
            // bits, as the algorithm requires.
            const auto t = rotateLeft (a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotateLeft (b, 30);
            b = a;
            a = t;
        }

        // Adding to the state instead of replacing it carries the earlier chunks into the digest.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }

    std::array<uint8_t, 20> digest{};

    // Byte 5, for example, is h[1] >> 16, the second highest byte of the second word.
    for (size_t i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t> (h[i / 4] >> (24 - 8 * (i % 4)));

    return digest;
}

juce::String computeAcceptKey (const juce::String& clientKey)
{
    const auto text = (clientKey + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").toStdString();
    const auto digest = sha1 (text.data(), text.size());
    // juce::Base64 writes standard base64, which the browser checks against;
    // MemoryBlock::toBase64Encoding has a JUCE format of its own and would not match. The 20 raw
    // digest bytes become 28 characters.
    return juce::Base64::toBase64 (digest.data(), digest.size());
}

namespace
{

juce::String refusal (const char* status)
{
    return juce::String ("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

/** The value of the "token" parameter in the query of the request line's target. */
std::optional<juce::String> tokenOf (const juce::String& requestLine)
{
    // For "GET /?token=ab12 HTTP/1.1" the target is "/?token=ab12" and the result "ab12".
    const auto target = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

    if (!target.containsChar ('?'))
        return std::nullopt;

    // The first match wins and nothing is percent-decoded, so a token must consist of characters
    // that a URL carries unchanged. A bare "token=" gives an empty text, not nullopt.
    for (const auto& parameter :
         juce::StringArray::fromTokens (target.fromFirstOccurrenceOf ("?", false, false), "&", {}))
        if (parameter.startsWith ("token="))
            return parameter.fromFirstOccurrenceOf ("=", false, false);

    return std::nullopt;
}

/** Compares in a time that does not depend on where the texts differ. */
bool sameSecret (const juce::String& a, const juce::String& b)
{
    const auto x = a.toStdString(), y = b.toStdString();

    if (x.size() != y.size())
        return false;

    // A differing bit stays set once it is ORed in, so the loop needs no early exit.
    unsigned difference = 0;

    for (size_t i = 0; i < x.size(); ++i)
        difference |= static_cast<unsigned> (static_cast<unsigned char> (x[i]) ^ static_cast<unsigned char> (y[i]));

    return difference == 0;
}

} // namespace

HandshakeAnswer answerHandshake (const juce::String& request, const juce::String& allowedOrigin,
                                 const juce::String& token)
{
    juce::String key;
    bool keyFound = false;
    std::optional<juce::String> origin;
    const auto lines = juce::StringArray::fromLines (request);

    for (const auto& line : lines)
    {
        if (!keyFound && line.startsWith ("Sec-WebSocket-Key: "))
        {
            key = line.fromFirstOccurrenceOf ("Sec-WebSocket-Key: ", false, false).trim();
            keyFound = true;
        }
        // Header names compare without case: a page cannot slip past with "origin:".
        else if (!origin.has_value() &&
                 line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("Origin") &&
                 line.containsChar (':'))
        {
            origin = line.fromFirstOccurrenceOf (":", false, false).trim();
        }
    }

    // Not a handshake: no answer at all.
    if (key.isEmpty())
        return { {}, false };

    // Any local process can open the port: only the page the view loaded knows its origin and the
    // token in its URL.
    const auto presented = tokenOf (lines[0]);

    // An empty allowed origin or token refuses everyone, so a server that has not been given both
    // admits no page. The order matters: origin and presented are dereferenced only after
    // has_value() has passed.
    if (allowedOrigin.isEmpty() || token.isEmpty() || !origin.has_value() || *origin != allowedOrigin ||
        !presented.has_value() || !sameSecret (*presented, token))
        return { refusal ("403 Forbidden"), false };

    return { juce::String ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Accept: ") +
                 computeAcceptKey (key) + "\r\n\r\n",
             true };
}

int sendWithoutWaiting (juce::StreamingSocket& socket, const void* data, size_t size)
{
    if (!socket.isConnected() || socket.getRawSocketHandle() < 0)
        return -1;

    if (size == 0)
        return 0;

    for (;;)
    {
        // MSG_DONTWAIT makes this one call non-blocking whatever mode the socket is in. The count
        // may be smaller than size; the caller then has to send the rest from data + n.
        const auto n = ::send (socket.getRawSocketHandle(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);

        if (n >= 0)
            return static_cast<int> (n);

        if (errno == EINTR)
            continue;

        // A full send buffer is no error: 0 tells the caller to try again later, -1 to give up.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool performHandshake (juce::StreamingSocket& client, const juce::String& allowedOrigin, const juce::String& token,
                       const std::function<bool()>& shouldAbort)
{
    constexpr int requestSize = 4096;
    constexpr int timeoutMs = 3000;
    constexpr int sliceMs = 50;

    int ready = 0;

    // Waits in at most 60 slices of 50 ms and asks shouldAbort before each, so a stopping server
    // is held up for about one slice, not for three seconds. A result of 1 (ready) or -1 (error)
    // ends the loop.
    for (int waited = 0; waited < timeoutMs && ready == 0; waited += sliceMs)
    {
        if (shouldAbort != nullptr && shouldAbort())
            return false;

        ready = client.waitUntilReady (true, sliceMs);
    }

    if (ready <= 0 || !client.isConnected())
        return false;

    // The extra byte stays zero, so strlen finds an end even when the read fills all 4096 bytes.
    std::vector<char> request (requestSize + 1, 0);
    // With false the read returns what has arrived; with true it would block until 4096 bytes were
    // there, which a normal request never reaches.
    const auto numRead = client.read (request.data(), requestSize, false);

    if (numRead <= 0)
        return false;

    const auto text = juce::String::fromUTF8 (request.data(), static_cast<int> (std::strlen (request.data())));
    const auto answer = answerHandshake (text, allowedOrigin, token);

    if (answer.response.isEmpty())
        return false;

    // The answer is small: a socket that does not take it at once is not kept.
    const auto bytes = answer.response.toStdString();
    const auto sent = sendWithoutWaiting (client, bytes.data(), bytes.size());
    // A refusal is sent as well but returns false, and so does an acceptance of which only a part
    // went out.
    return answer.accepted && sent == static_cast<int> (bytes.size());
}

// Keeps the data pointer without copying, so the bytes must outlive the call to writeTo. An id of
// 65534 bytes plus its terminator gives 65535, the largest value the length field holds.
WebViewSocketMessage::WebViewSocketMessage (MessageKind k, const juce::String& messageId, const void* d, size_t n)
    : kind (k), id (messageId.toStdString()), data (d), numBytes (n)
{
    // The id length travels as 16 bits, terminator included.
    if (id.size() > 0xfffe)
        id.resize (0xfffe);
}

// The order and widths must match parseWebSocketMessage in the script from
// WebViewData::getClientScript, and the total must match getSize, which writeFrame has already put
// in the frame header. With the id "abc" the data starts 11 bytes into the message: 1 + 2 + 3 + 1
// + 4.
size_t WebViewSocketMessage::writeTo (juce::MemoryOutputStream& out) const
{
    out.writeByte (static_cast<char> (kind));
    out.writeShort (static_cast<short> (id.size() + 1));
    out.write (id.data(), id.size());
    out.writeByte (0);
    out.writeInt (static_cast<int> (numBytes));

    // Counted from the start of the stream, so a frame header written before is included: "abc"
    // with 4 data bytes gives 2 + 11 = 13 in a fresh stream.
    const auto dataOffset = static_cast<size_t> (out.getPosition());

    if (numBytes > 0)
        out.write (data, numBytes);

    return dataOffset;
}

size_t writeFrame (juce::MemoryOutputStream& out, MessageKind kind, const juce::String& id, const void* data,
                   size_t numBytes)
{
    const WebViewSocketMessage message (kind, id, data, numBytes);
    const uint64_t payloadLength = message.getSize();

    // Final-fragment bit plus opcode 2. Text messages travel as binary frames too; the kind byte
    // inside tells them apart.
    out.writeByte (static_cast<char> (0x82));

    if (payloadLength <= 125)
    {
        out.writeByte (static_cast<char> (payloadLength));
    }
    else if (payloadLength <= 0xffff)
    {
        // 126 announces a 16-bit length and 127 below a 64-bit one, both big-endian, unlike the
        // little-endian message inside. A payload of 300 is written as 126, 0x01, 0x2C.
        out.writeByte (126);
        out.writeShortBigEndian (static_cast<short> (payloadLength));
    }
    else
    {
        out.writeByte (127);
        out.writeInt64BigEndian (static_cast<juce::int64> (payloadLength));
    }

    const auto dataOffset = message.writeTo (out);
    // A stream over a MemoryBlock allocates ahead; flushing trims the block to the bytes written.
    out.flush();
    return dataOffset;
}

size_t writeFrame (juce::MemoryBlock& frame, MessageKind kind, const juce::String& id, const void* data,
                   size_t numBytes)
{
    juce::MemoryOutputStream out (frame, false);
    return writeFrame (out, kind, id, data, numBytes);
}

std::optional<uint64_t> declaredFrameSize (const uint8_t* data, size_t available)
{
    if (data == nullptr || available < 2)
        return std::nullopt;

    const int lengthCode = data[1] & 0x7f;
    const uint64_t maskSize = (data[1] & 0x80) != 0 ? 4u : 0u;

    if (lengthCode < 126)
        return 2u + maskSize + static_cast<uint64_t> (lengthCode);

    // A masked frame with 300 payload bytes has the code 126 and a total of 2 + 2 + 4 + 300 = 308.
    // The mask key need not have arrived for this answer.
    const size_t lengthBytes = lengthCode == 126 ? 2 : 8;

    if (available < 2 + lengthBytes)
        return std::nullopt;

    uint64_t length = 0;

    for (size_t i = 0; i < lengthBytes; ++i)
        length = (length << 8) | data[2 + i];

    // A length near the 64-bit limit must not wrap around to a small frame.
    return length > UINT64_MAX - 14u ? UINT64_MAX : 2u + lengthBytes + maskSize + length;
}

juce::MemoryBlock createCloseFrame (uint16_t code, const juce::String& reason)
{
    auto text = reason.toStdString();

    // A control frame may carry 125 payload bytes, and the code takes two of them. This also keeps
    // the length within the single byte written below.
    if (text.size() > 123)
        text.resize (123);

    juce::MemoryBlock frame;
    juce::MemoryOutputStream out (frame, false);
    out.writeByte (static_cast<char> (0x80 | closeOpcode));
    out.writeByte (static_cast<char> (2 + text.size()));
    out.writeShortBigEndian (static_cast<short> (code));
    out.write (text.data(), text.size());
    // The stream is still alive when the block is returned, so the block gets its final size here
    // and not in the stream's destructor.
    out.flush();
    return frame;
}

size_t parseFrame (const uint8_t* data, size_t available, DecodedFrame& frame)
{
    frame = {};

    // Returning 0 means that nothing was consumed. An incomplete frame and a refused one both end
    // here, so only the message tells them apart.
    const auto fail = [&frame] (const juce::String& message) -> size_t
    {
        frame.errorMessage = message;
        return 0;
    };

    if (data == nullptr || available < 2)
        return fail ("Incomplete WebSocket frame");

    const int opcode = data[0] & 0x0f;
    const bool masked = (data[1] & 0x80) != 0;
    const int lengthCode = data[1] & 0x7f;

    const bool supported = opcode == 1 || opcode == 2;
    const auto unsupported = "Unsupported opcode: " + juce::String (opcode);

    size_t header = 2;
    size_t length = static_cast<size_t> (lengthCode);

    // A 64-bit length is refused, not read as an empty payload behind a 2-byte header: its eight
    // length bytes (and the payload) would then be decoded as the frames that follow.
    if (lengthCode == 127)
        return fail (supported ? juce::String ("Unsupported WebSocket frame length (64 bit)") : unsupported);

    if (lengthCode == 126)
    {
        if (available < 4)
            return fail ("Incomplete WebSocket frame");

        length = (static_cast<size_t> (data[2]) << 8) | data[3];
        header = 4;
    }

    uint8_t mask[4] = {};

    if (masked)
    {
        if (available < header + 4)
            return fail ("Incomplete WebSocket frame");

        std::memcpy (mask, data + header, 4);
        header += 4;
    }

    // The checks above ensure available >= header, so the subtraction cannot wrap. With 10 bytes
    // received and a masked length of 5, the header takes 6 and 5 > 4 reports an incomplete frame.
    if (length > available - header)
        return fail ("Incomplete WebSocket frame");

    // Named and stepped over, so that the caller can go on behind it.
    if (!supported)
    {
        frame.errorMessage = unsupported;
        return header + length;
    }

    // A copy, because unmasking writes to the bytes and the received data is const.
    std::vector<uint8_t> payload (data + header, data + header + length);

    if (masked)
        for (size_t i = 0; i < length; ++i)
            payload[i] ^= mask[i % 4];

    if (opcode == 1)
    {
        // Assigned with its size, so zero bytes inside the text are kept.
        frame.text.assign (reinterpret_cast<const char*> (payload.data()), payload.size());
        frame.isText = true;
    }
    else
    {
        // One to three bytes left over after the last whole float are ignored but still count as
        // consumed: a length of 10 gives 2 samples.
        const auto numSamples = static_cast<int> (length / 4);
        frame.buffer = new VariantBuffer (numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto* p = payload.data() + static_cast<size_t> (i) * 4;
            // Read as little-endian on every machine, then copied into the float bit by bit: 00 00
            // 80 3F (hex) becomes 0x3F800000, which is 1.0.
            const uint32_t bits =
                uint32_t (p[0]) | (uint32_t (p[1]) << 8) | (uint32_t (p[2]) << 16) | (uint32_t (p[3]) << 24);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            frame.buffer->setSample (i, value);
        }
    }

    return header + length;
}

} // namespace vezu::websocket
