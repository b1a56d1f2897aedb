// The WebSocket handshake, the engine-to-page frame and the page-to-engine decoder, byte for byte.

#include "engine/webview/WebSocketProtocol.h"
#include "engine/webview/WebViewServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace vezu::websocket
{
namespace
{

// Checks the wire format of the web view's socket in both directions by comparing exact bytes,
// sizes and positions, without opening a connection. The handshake tests pass literal request text
// to the hash and to the request check. Engine-to-page frames are built through writeFrame,
// WebViewSocketMessage and BufferEntry; page-to-engine bytes go through parseFrame one frame at a
// time, then through decodeFrames, which turns a whole read into a list of values. The tests share
// no state and can run in any order.
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& b)
{
    const auto* p = static_cast<const uint8_t*> (b.getData());
    return { p, p + b.getSize() };
}

// A group size of 0 makes JUCE write the 40 digits without spaces, the form in which digests are
// usually written.
juce::String hex (const std::array<uint8_t, 20>& digest)
{
    return juce::String::toHexString (digest.data(), 20, 0);
}

TEST (WebSocketHandshake, Sha1AndTheAcceptKeyFollowThePublishedExamples)
{
    EXPECT_EQ (hex (sha1 ("abc", 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ (hex (sha1 ("", 0)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // These 56 bytes fit one 64-byte block, but the end marker and the 8 length bytes do not fit
    // behind them (56 + 1 + 8 = 65), so the padding has to spill into a second block.
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ (hex (sha1 (twoBlocks.data(), twoBlocks.size())), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // The key is hashed as the Base64 text it arrives as, with the protocol's fixed GUID appended.
    // Decoding it first would give another accept value.
    EXPECT_EQ (computeAcceptKey ("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST (WebSocketHandshake, OnlyTheViewsOwnPageWithItsOriginAndTokenIsAnswered)
{
    const juce::String ownOrigin = "vezu://resources", token = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const juce::String rest = "Host: 127.0.0.1\r\nUpgrade: websocket\r\n";
    const juce::String key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // Ends without the blank line that closes a request, so that each case can append its own
    // headers and then the final line break.
    const juce::String page = "GET /?token=" + token + " HTTP/1.1\r\n" + rest;
    const juce::String own = "Origin: vezu://resources\r\n";

    struct Case
    {
        juce::String request;
        int status; // 101 accepted, 0 no answer at all, else the refusal's status
    };

    // The first three rows must be accepted: spaces after the key are trimmed, the token may stand
    // between other query parameters, and the name Origin matches in any case. The key's header
    // name is matched with its case, so the lowercase row counts as no handshake. A request with
    // neither key nor origin gets 0 and not 403, so the key is looked at first. A token one
    // character short or long is refused, which rules out a comparison by prefix.
    const Case cases[] = {
        { page + own + key + "\r\n", 101 },
        { page + own + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==   \r\n\r\n", 101 },
        { "GET /?v=2&token=" + token + "&x HTTP/1.1\r\n" + rest + "oRiGiN: vezu://resources\r\n" + key + "\r\n", 101 },

        // Not a handshake at all.
        { page + own + "sec-websocket-key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n", 0 },
        { page + own + "Sec-WebSocket-Key:    \r\n\r\n", 0 },
        { page + "\r\n", 0 },

        // Another process or page: no origin, another origin, no token, another token.
        { page + key + "\r\n", 403 },
        { page + "Origin: http://localhost:8000\r\n" + key + "\r\n", 403 },
        { page + "origin: null\r\n" + key + "\r\n", 403 },
        { "GET / HTTP/1.1\r\n" + rest + own + key + "\r\n", 403 },
        { "GET /?token= HTTP/1.1\r\n" + rest + own + key + "\r\n", 403 },
        { "GET /?token=" + token.dropLastCharacters (1) + " HTTP/1.1\r\n" + rest + own + key + "\r\n", 403 },
        { "GET /?token=" + token + "0 HTTP/1.1\r\n" + rest + own + key + "\r\n", 403 },
        { "GET /?tok=" + token + " HTTP/1.1\r\n" + rest + own + key + "\r\n", 403 },
        { "GET / HTTP/1.1\r\nX-Token: " + token + "\r\n" + rest + own + key + "\r\n", 403 },
    };

    for (const auto& c : cases)
    {
        const auto answer = answerHandshake (c.request, ownOrigin, token);
        EXPECT_EQ (answer.accepted, c.status == 101) << c.request;

        // Without an answer there is no status line, so the checks further down would fail on the
        // empty text.
        if (c.status == 0)
        {
            EXPECT_TRUE (answer.response.isEmpty()) << c.request;
            continue;
        }

        // The space behind the number closes the status code, while the reason text of a refusal
        // stays free to change.
        EXPECT_TRUE (answer.response.startsWith ("HTTP/1.1 " + juce::String (c.status) + " ")) << c.request;
        EXPECT_TRUE (answer.response.endsWith ("\r\n\r\n"));

        if (c.status == 101)
        {
            // Both accepted spellings of the key must lead to this one value. A browser drops the
            // connection when the accept value does not match the key it sent.
            EXPECT_EQ (answer.response,
                       "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
        }
    }

    // Before the view has told its origin, or without a token, nothing is accepted.
    EXPECT_FALSE (answerHandshake (page + own + key + "\r\n", {}, token).accepted);
    // Here the expected token and the sent one are both empty and would compare as equal, so an
    // empty expected token has to be refused on its own.
    EXPECT_FALSE (answerHandshake ("GET /?token= HTTP/1.1\r\n" + rest + own + key + "\r\n", ownOrigin, {}).accepted);
}

TEST (WebSocketFrames, DeclaredSizesAndCloseFrames)
{
    struct Case
    {
        std::vector<uint8_t> head;
        // Size of the whole frame with head, mask and payload. No value means that the bytes so
        // far do not yet state the length.
        std::optional<uint64_t> size;
    };

    // 0x85 is the mask bit plus length 5, so the frame has 2 + 4 + 5 = 11 bytes, and 7 without the
    // mask. Lengths 126 and 127 announce 2 or 8 further length bytes, high byte first, and until
    // these are there the size is unknown. In the last row adding the 10 head bytes to the largest
    // length would wrap round to 9, so the result stays at the maximum.
    const Case cases[] = {
        { {}, std::nullopt },
        { { 0x81 }, std::nullopt },
        { { 0x81, 0x05 }, 7 },
        { { 0x81, 0x85 }, 11 },
        { { 0x82, 0xfe, 0x01 }, std::nullopt },
        { { 0x82, 0xfe, 0x01, 0x00 }, 4 + 4 + 256 },
        { { 0x82, 0x7e, 0xff, 0xff }, 4 + 0xffff },
        { { 0x82, 0xff, 0, 0, 0, 0, 0, 1, 0 }, std::nullopt },
        { { 0x82, 0xff, 0, 0, 0, 0, 0, 1, 0, 0 }, 2 + 8 + 4 + 65536 },
        { { 0x82, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff }, UINT64_MAX },
    };

    for (const auto& c : cases)
        EXPECT_EQ (declaredFrameSize (c.head.data(), c.head.size()), c.size) << c.head.size();

    const auto frame = bytesOf (createCloseFrame (closeMessageTooBig, "too big"));
    // 0x88 is a final close frame. The 9 payload bytes are the code 0x03f1 = 1009, high byte
    // first, and seven letters.
    const std::vector<uint8_t> expected{ 0x88, 9, 0x03, 0xf1, 't', 'o', 'o', ' ', 'b', 'i', 'g' };
    EXPECT_EQ (frame, expected);
    // A control frame may carry 125 payload bytes at most, so the reason is cut to 123 characters
    // behind the two code bytes.
    EXPECT_EQ (createCloseFrame (closePolicyViolation, juce::String::repeatedString ("x", 200)).getSize(), 2u + 125u);
}

TEST (WebSocketFrames, EngineToPageFramesCarryTheMessageLayout)
{
    {
        juce::MemoryBlock frame;
        const auto offset = writeFrame (frame, MessageKind::text, "a", "hi", 2);
        // A text message also travels in a binary frame (0x82). L = 11 counts the kind, the id
        // length 2 with its closing zero, the id, the data length 2 and the data. The two lengths
        // inside the payload have their low byte first, unlike the frame's own length.
        const std::vector<uint8_t> expected{
            0x82, 0x0B, 0x01, 0x02, 0x00, 'a', 0x00, 0x02, 0x00, 0x00, 0x00, 'h', 'i'
        };
        EXPECT_EQ (bytesOf (frame), expected);
        // The offset is the place of the first data byte: 2 head bytes + 1 kind + 2 id length + 2
        // id + 4 data length.
        EXPECT_EQ (offset, 11u);

        // The payload alone: L = 7 + N + D.
        const WebViewSocketMessage message (MessageKind::text, "a", "hi", 2);
        EXPECT_EQ (message.getSize(), 11u);
        juce::MemoryBlock payload;
        juce::MemoryOutputStream out (payload, false);
        EXPECT_EQ (message.writeTo (out), 9u);
        // The stream may make its block larger than what was written. Flushing trims it to the
        // written size, without which the comparison could see extra bytes.
        out.flush();
        EXPECT_EQ (bytesOf (payload), std::vector<uint8_t> (expected.begin() + 2, expected.end()));
    }

    {
        // The id is measured in UTF-8 bytes.
        juce::MemoryBlock frame;
        writeFrame (frame, MessageKind::text, juce::String (juce::CharPointer_UTF8 ("\xc3\xa4")), "", 0);
        const auto b = bytesOf (frame);
        // One character of two bytes plus the closing zero makes N = 3, so L = 7 + 3 + 0 = 10 and
        // the frame has 12 bytes.
        ASSERT_EQ (b.size(), 12u);
        EXPECT_EQ (b[1], 10);
        EXPECT_EQ (b[3], 3);
        EXPECT_EQ (b[4], 0);
    }

    // The rows lie on both sides of each change of the length form. 116 data bytes give L = 125,
    // the last value for one byte, and 117 give 126; likewise 65526 give 65535, the last for 16
    // bits, and one more needs 64 bits.
    struct LengthCase
    {
        size_t dataSize;
        std::vector<uint8_t> head;
        // Head bytes plus the 9 bytes before the data: 2 + 9, 4 + 9 and 10 + 9.
        size_t offset;
    };

    // L = 7 + 2 + D for the id "a".
    const LengthCase lengths[] = {
        { 116, { 0x82, 125 }, 11 },
        { 117, { 0x82, 126, 0x00, 126 }, 13 },
        { 65535 - 9, { 0x82, 126, 0xff, 0xff }, 13 },
        { 65536 - 9, { 0x82, 127, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00 }, 19 },
    };

    for (const auto& c : lengths)
    {
        juce::MemoryBlock frame;
        std::vector<char> data (c.dataSize, 'x');
        const auto offset = writeFrame (frame, MessageKind::text, "a", data.data(), data.size());
        const auto b = bytesOf (frame);
        EXPECT_EQ (std::vector<uint8_t> (b.begin(), b.begin() + static_cast<long> (c.head.size())), c.head)
            << c.dataSize;
        EXPECT_EQ (offset, c.offset);
        EXPECT_EQ (b.size(), c.offset + c.dataSize);
    }
}

TEST (WebSocketFrames, SyncedBuffersBuildTheirFrameOnceAndRefreshOnlyTheirSamples)
{
    using Synced = WebViewData::TCPServer::BufferEntry;

    // The bytes before the samples: 10 + n, 12 + n or 18 + n for the three length forms, where n
    // is the number of digits of the index (L = 4 samples + n + 8).
    struct Case
    {
        uint8_t index;
        int numSamples;
        int payloadOffset;
    };

    // For index 42 the payload has 4 * 16382 + 2 + 8 = 65538 bytes. The head then takes 10 bytes,
    // and kind, id length, "42" with its zero and data length take another 10, so the samples
    // start at 20.
    const Case cases[] = {
        { 0, 29, 11 },      // L = 125: one byte
        { 0, 30, 13 },      // L = 129: 16 bits
        { 255, 1, 13 },     // three digits, one byte
        { 255, 16000, 15 }, // three digits, 16 bits
        { 42, 16382, 20 },  // L = 65538: 64 bits
    };

    for (const auto& c : cases)
    {
        VariantBuffer::Ptr b = new VariantBuffer (c.numSamples);
        Synced e (c.index, b);
        EXPECT_EQ (e.payloadOffset(), c.payloadOffset) << (int) c.index << " " << c.numSamples;
        EXPECT_EQ (e.message->payloadPosition, (juce::int64) c.payloadOffset);
        EXPECT_EQ (e.message->stream.getDataSize(), (size_t) c.payloadOffset + 4u * (size_t) c.numSamples);
        EXPECT_EQ (e.message->id, juce::String ((int) c.index));
        EXPECT_TRUE (e.dirty.load()) << "a new record is sent";
    }

    VariantBuffer::Ptr big = new VariantBuffer (100), small = new VariantBuffer (50);
    big->fill (1.0f);
    Synced e (44, big);
    // The frame was built for 100 samples. The count is changed along with the buffer, since
    // refresh is to copy the 50 samples the new one holds.
    e.buffer = small;
    e.numSamples = 50;
    small->fill (2.0f);
    e.refresh();

    // The samples sit at an odd offset of the frame: copied out, not read in place.
    float samples[100];
    // Refreshing must leave the frame at its first size. This also guards the copy below, which
    // takes all 100 samples.
    ASSERT_EQ (e.message->stream.getDataSize(), (size_t) e.payloadOffset() + sizeof (samples));
    std::memcpy (samples, static_cast<const char*> (e.message->stream.getData()) + e.payloadOffset(), sizeof (samples));
    EXPECT_EQ (samples[49], 2.0f);
    // Beyond the shorter buffer the old samples stay as they were; they are neither cleared nor
    // cut off.
    EXPECT_EQ (samples[50], 1.0f);
}

TEST (WebSocketFrames, PageFramesAreDecodedWithinTheReceivedBytes)
{
    const std::vector<uint8_t> mask{ 0x37, 0xfa, 0x21, 0x3d };
    std::vector<uint8_t> maskedHello{ 0x81, 0x85 };
    maskedHello.insert (maskedHello.end(), mask.begin(), mask.end());
    const std::string hello = "Hello";

    // The four mask bytes repeat, so the fifth letter meets the first mask byte again: 'o' 0x6f ^
    // 0x37 = 0x58.
    for (size_t i = 0; i < hello.size(); ++i)
        maskedHello.push_back (static_cast<uint8_t> (hello[i]) ^ mask[i % 4]);

    // Ten payload bytes hold two floats and two bytes left over. The decoder makes 10 / 4 = 2
    // samples but still counts all 12 bytes of the frame as used.
    std::vector<uint8_t> binary{ 0x82, 10 };
    const float values[2] = { 0.5f, -2.0f };
    binary.insert (binary.end(), reinterpret_cast<const uint8_t*> (values),
                   reinterpret_cast<const uint8_t*> (values) + 8);
    binary.push_back (0xaa);
    binary.push_back (0xbb);

    std::vector<uint8_t> long126{ 0x81, 126, 0x01, 0x00 };
    long126.resize (4 + 256, 'z');

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Bytes the frame takes up, or 0 when it cannot be stepped over. A complete frame with an
        // unsupported opcode still reports its size.
        size_t used;
        juce::String error;
    };

    // The rows fix the order of the checks. A ping with missing payload is reported as incomplete,
    // so the size is checked before the opcode; a ping with a 64-bit length is reported by its
    // opcode, so that comes before the complaint about the length form.
    const Case cases[] = {
        { "masked text", maskedHello, 11, {} },
        { "binary with a remainder", binary, 12, {} },
        { "16-bit length", long126, 260, {} },
        { "ping", { 0x89, 0x00 }, 2, "Unsupported opcode: 9" },
        { "close", { 0x88, 0x80, 1, 2, 3, 4 }, 6, "Unsupported opcode: 8" },
        { "continuation", { 0x00, 0x01, 'x' }, 3, "Unsupported opcode: 0" },
        { "pong with a 16-bit length", { 0x8a, 126, 0x00, 0x02, 'a', 'b' }, 6, "Unsupported opcode: 10" },
        { "ping cut", { 0x89, 0x05, 'a' }, 0, "Incomplete WebSocket frame" },
        { "ping with a 64-bit length", { 0x89, 127, 0, 0, 0, 0, 0, 0, 0, 0 }, 0, "Unsupported opcode: 9" },
        { "64-bit length",
          { 0x82, 127, 0, 0, 0, 0, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8 },
          0,
          "Unsupported WebSocket frame length (64 bit)" },
        { "payload past the data", { 0x81, 100, 'a', 'b' }, 0, "Incomplete WebSocket frame" },
        { "16-bit length past the data", { 0x81, 126, 0xff, 0xff, 'a' }, 0, "Incomplete WebSocket frame" },
        { "mask past the data", { 0x81, 0x81, 1, 2 }, 0, "Incomplete WebSocket frame" },
        { "header cut", { 0x81 }, 0, "Incomplete WebSocket frame" },
    };

    for (const auto& c : cases)
    {
        DecodedFrame f;
        // The decoder gets exactly the received bytes (ASan sees any read behind them).
        std::vector<uint8_t> exact (c.bytes);
        EXPECT_EQ (parseFrame (exact.data(), exact.size(), f), c.used) << c.name;
        EXPECT_EQ (f.errorMessage, c.error) << c.name;
    }

    // This object is used for both calls, so the empty text at the end shows that parseFrame
    // clears what an earlier frame left.
    DecodedFrame f;
    parseFrame (maskedHello.data(), maskedHello.size(), f);
    EXPECT_EQ (f.text, "Hello");
    EXPECT_EQ (f.buffer, nullptr);

    parseFrame (binary.data(), binary.size(), f);
    ASSERT_NE (f.buffer, nullptr);
    ASSERT_EQ (f.buffer->size(), 2);
    EXPECT_EQ (f.buffer->getReadPointer()[0], 0.5f);
    EXPECT_EQ (f.buffer->getReadPointer()[1], -2.0f);
    EXPECT_TRUE (f.text.empty());
}

TEST (WebSocketFrames, EachFrameOfAReadBecomesItsOwnValue)
{
    // Builds an unmasked frame with a one-byte length, which holds for texts of up to 125 bytes.
    const auto textFrame = [] (const std::string& s)
    {
        std::vector<uint8_t> b{ 0x81, static_cast<uint8_t> (s.size()) };
        b.insert (b.end(), s.begin(), s.end());
        return b;
    };

    std::vector<uint8_t> all{ 0x82, 4 };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    all.insert (all.end(), reinterpret_cast<const uint8_t*> (&nan), reinterpret_cast<const uint8_t*> (&nan) + 4);

    // Text that starts with a brace is parsed as JSON and becomes void when that fails. Other text
    // stays a string, even an array such as "[1, 2]".
    for (const auto* s : { "words", "{\"a\": 1}", "[1, 2]", "{not json" })
    {
        const auto f = textFrame (s);
        all.insert (all.end(), f.begin(), f.end());
    }

    // The ping ends the decoding of this read: the text after it must not turn up, although
    // parseFrame alone could step over these two bytes.
    all.insert (all.end(), { 0x89, 0x00 });
    const auto after = textFrame ("never");
    all.insert (all.end(), after.begin(), after.end());

    juce::StringArray logged;
    const auto values =
        WebViewData::TCPServer::decodeFrames (all.data(), all.size(), [&] (const juce::String& m) { logged.add (m); });

    ASSERT_EQ (values.size(), 5);
    auto* buffer = VariantBuffer::fromVar (values[0]);
    ASSERT_NE (buffer, nullptr);
    // The NaN sample was replaced by zero on its way in.
    EXPECT_EQ (buffer->getReadPointer()[0], 0.0f);
    EXPECT_EQ (values[1], juce::var ("words"));
    EXPECT_EQ (values[2]["a"], juce::var (1));
    EXPECT_EQ (values[3], juce::var ("[1, 2]"));
    EXPECT_TRUE (values[4].isVoid());
    // The broken JSON text leaves no message; it shows up as the void value in its place in the
    // list.
    EXPECT_EQ (logged, juce::StringArray ("Unsupported opcode: 9"));
}

// One text frame of 60 KB nested arrays once overflowed the host's stack.
TEST (WebSocketFrames, AMessageNestedTooDeeplyBecomesVoidAndTheNextOneIsRead)
{
    // The opening brace matters, because text starting with a bracket would be kept as a string
    // and never reach the JSON parser.
    const std::string deep = "{\"a\":" + std::string (60000, '[');
    // The length is 5 + 60000 = 60005 = 0xea65, which still fits the 16-bit form. The casts keep
    // the low byte of each part.
    std::vector<uint8_t> all{ 0x81, 126, static_cast<uint8_t> (deep.size() >> 8), static_cast<uint8_t> (deep.size()) };
    all.insert (all.end(), deep.begin(), deep.end());
    all.insert (all.end(), { 0x81, 8, '{', '"', 'b', '"', ':', ' ', '2', '}' });

    const auto values = WebViewData::TCPServer::decodeFrames (all.data(), all.size(), nullptr);

    // The void value keeps its place, and the failed parse does not end the read as an unsupported
    // opcode does.
    ASSERT_EQ (values.size(), 2);
    EXPECT_TRUE (values[0].isVoid());
    EXPECT_EQ (values[1]["b"], juce::var (2));
}

} // namespace
} // namespace vezu::websocket
