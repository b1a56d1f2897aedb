// The local WebSocket server against a loopback client on 127.0.0.1 (every wait is bounded).

#include "engine/webview/WebViewServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// Runs a WebViewData's server on a real local port and checks who may connect, what its frames
// carry in both directions, and what it does at its limits. startServer picks the port and sends
// the server's log to a WebViewServerRecorder. LoopbackClient then does the handshake and reads
// and writes raw frames. Values from the client come back through the WebSocket callback on the
// server's side, so tests poll for them with waitFor or an atomic counter. The recorder or counter
// has to be declared before the data object, because the callbacks hold references to it.
constexpr int timeoutMs = 5000;

/** A minimal WebSocket client: handshake, masked frames out, whole frames in. */
struct LoopbackClient
{
    /** The handshake as the view's page makes it: its origin, and its token in the URL. */
    bool connectAsPage (const WebViewData& data)
    {
        return connect (data.getServer()->getPort(), "Origin: " + data.getResourceOrigin() + "\r\n",
                        "/?token=" + data.getPageToken());
    }

    // Returns true only when the whole handshake succeeds. On a refusal, response keeps the bytes
    // read so far, which lets a test check the status line. The extra headers are spliced in
    // between two others, so each one must bring its own CRLF.
    bool connect (int port, const juce::String& extraHeaders = {}, const juce::String& target = "/")
    {
        if (!socket.connect ("127.0.0.1", port, timeoutMs))
            return false;

        // The key is fixed, so the accept value is fixed too and can be compared as a constant
        // below instead of being hashed here.
        const auto request = "GET " + target +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
                             extraHeaders + "Sec-WebSocket-Version: 13\r\n\r\n";
        const auto bytes = request.toStdString();
        write (bytes.data(), bytes.size());

        response.clear();
        const auto end = juce::Time::getMillisecondCounter() + timeoutMs;

        while (response.find ("\r\n\r\n") == std::string::npos && juce::Time::getMillisecondCounter() < end)
        {
            // Read one byte at a time so that nothing after the blank line is consumed. The server
            // may send queued messages straight after its answer, and those bytes must stay in the
            // socket for receive().
            char c;

            if (socket.waitUntilReady (true, 50) <= 0)
                continue;

            if (socket.read (&c, 1, true) != 1)
                return false;

            response += c;
        }

        // The accept header is matched together with the blank line, so it has to be the last
        // header of the answer.
        return response.find ("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n") != std::string::npos;
    }

    /** All of it, blocking; false once the server has gone (never a SIGPIPE). */
    bool write (const void* data, size_t size)
    {
        const auto* p = static_cast<const char*> (data);

        while (size > 0)
        {
            // send() may take only part of the data, so the loop moves on by what was taken and
            // tries again with the rest.
            const auto n = ::send (socket.getRawSocketHandle(), p, size, MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            p += n;
            size -= static_cast<size_t> (n);
        }

        return true;
    }

    /** The close frame's code the server sent, reading past any other frames; 0 when none came. */
    int receiveCloseCode()
    {
        for (;;)
        {
            uint8_t head[2];

            if (!readExactly (head, 2))
                return 0;

            // The top bit is the mask flag and the other seven are the length; 126 means that the
            // real length follows in two bytes, high byte first.
            uint64_t length = head[1] & 0x7f;

            if (length == 126)
            {
                uint8_t ext[2];

                if (!readExactly (ext, 2))
                    return 0;

                length = (uint64_t (ext[0]) << 8) | ext[1];
            }

            std::vector<uint8_t> payload (static_cast<size_t> (length));

            if (length == 127 || !readExactly (payload.data(), static_cast<int> (length)))
                return 0;

            // The low four bits are the opcode, and 8 is a close. Its payload starts with the
            // code, high byte first: 0x03 0xF1 gives 3 * 256 + 241 = 1009. A close without a code
            // counts as 0.
            if ((head[0] & 0x0f) == 8)
                return length >= 2 ? (payload[0] << 8) | payload[1] : 0;
        }
    }

    // Collects exactly size bytes, over several reads if need be, under one deadline for the whole
    // call. It is false on a timeout or a closed connection, and the bytes already taken are then
    // gone from the stream. A size of 0 succeeds at once, which is what an empty payload needs.
    bool readExactly (void* dest, int size)
    {
        auto* p = static_cast<char*> (dest);
        const auto end = juce::Time::getMillisecondCounter() + timeoutMs;

        while (size > 0 && juce::Time::getMillisecondCounter() < end)
        {
            if (socket.waitUntilReady (true, 50) <= 0)
                continue;

            // Not a blocking read: it returns what has arrived, perhaps less than asked for, so
            // the deadline is checked between pieces.
            const auto n = socket.read (p, size, false);

            if (n <= 0)
                return false;

            p += n;
            size -= n;
        }

        return size == 0;
    }

    struct Message
    {
        // 1 for text and 2 for binary data or a synced buffer; 0 is left when no message could be
        // read.
        int kind = 0;
        juce::String id;
        juce::MemoryBlock data;
    };

    /** The next frame's message, or kind 0 when none came in time. */
    Message receive()
    {
        uint8_t head[2];
        Message m;

        // Text messages arrive in binary frames too, with the kind byte inside telling them apart,
        // so only a final binary frame (0x82) is accepted. The two header bytes are consumed
        // either way, so the stream can't be picked up again after a mismatch.
        if (!readExactly (head, 2) || head[0] != 0x82)
            return m;

        // Frames from a server are unmasked, so this byte is the length as it stands.
        uint64_t length = head[1];

        if (length == 126)
        {
            uint8_t ext[2];
            readExactly (ext, 2);
            length = (uint64_t (ext[0]) << 8) | ext[1];
        }

        juce::MemoryBlock payload (static_cast<size_t> (length));

        if (length == 127 || !readExactly (payload.getData(), static_cast<int> (length)))
            return m;

        // The payload is a kind byte, a 16-bit id length, the id, a 32-bit data size and the data,
        // with little-endian numbers. The id length counts one byte more than the id's text.
        // Buffer "3" with four floats therefore takes 1 + 2 + 2 + 4 + 16 = 25 bytes.
        juce::MemoryInputStream in (payload, false);
        m.kind = in.readByte();
        const auto idLength = static_cast<uint16_t> (in.readShort());
        juce::MemoryBlock id;
        in.readIntoMemoryBlock (id, idLength);
        m.id = juce::String::fromUTF8 (static_cast<const char*> (id.getData()), idLength - 1);
        const auto dataSize = in.readInt();
        in.readIntoMemoryBlock (m.data, dataSize);
        return m;
    }

    // Sends one final, masked frame, since the protocol requires a client to mask. Only the 7-bit
    // and 16-bit length forms are written, so size must stay below 65536; 300, for example,
    // becomes 126, 0x01, 0x2C. data may be null when size is 0. A failed write is ignored, which
    // lets a test send to a server that has hung up.
    void sendFrame (int opcode, const void* data, size_t size)
    {
        const uint8_t mask[4] = { 0x12, 0x34, 0x56, 0x78 };
        std::vector<uint8_t> frame{ static_cast<uint8_t> (0x80 | opcode) };

        if (size < 126)
        {
            frame.push_back (static_cast<uint8_t> (0x80 | size));
        }
        else
        {
            frame.push_back (0x80 | 126);
            frame.push_back (static_cast<uint8_t> (size >> 8));
            frame.push_back (static_cast<uint8_t> (size));
        }

        frame.insert (frame.end(), mask, mask + 4);

        for (size_t i = 0; i < size; ++i)
            frame.push_back (static_cast<const uint8_t*> (data)[i] ^ mask[i % 4]);

        write (frame.data(), frame.size());
    }

    void sendText (const std::string& s) { sendFrame (1, s.data(), s.size()); }

    juce::StreamingSocket socket;
    std::string response; // the handshake's answer
};

/** What the server's threads report, read from the test's thread. */
struct WebViewServerRecorder
{
    void add (const juce::var& v)
    {
        const std::lock_guard<std::mutex> l (lock);
        values.add (v);
    }

    void log (const juce::String& m)
    {
        const std::lock_guard<std::mutex> l (lock);
        logged.add (m);
    }

    // The condition runs with the lock held, so it can read values and logged directly. It must
    // not call add, log or waitFor, because the mutex isn't recursive and the thread would block
    // itself.
    bool waitFor (const std::function<bool()>& condition)
    {
        for (auto end = juce::Time::getMillisecondCounter() + timeoutMs; juce::Time::getMillisecondCounter() < end;)
        {
            {
                const std::lock_guard<std::mutex> l (lock);

                if (condition())
                    return true;
            }

            // Sleeps after the lock is released, so that the server's threads can get in and
            // record something between two checks.
            juce::Thread::sleep (5);
        }

        return false;
    }

    // Guards values and logged. Tests that take it themselves do so after their last waitFor.
    std::mutex lock;
    juce::Array<juce::var> values;
    juce::StringArray logged;
};

/** A data object whose server runs on a free port drawn at random. */
WebViewData::Ptr startServer (WebViewServerRecorder& r)
{
    // A drawn port may already be taken, so a failed start drops that object and tries again with
    // a new one. After ten failures the result is null, which callers must check.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        WebViewData::Ptr data = new WebViewData ({});
        // Set before the start, so that messages from the start itself are recorded. r is held by
        // reference and must outlive the data object.
        data->setLogFunction ([&r] (const juce::String& m) { r.log (m); });
        data->startServer (-1);

        if (data->getServer()->isRunning())
            return data;
    }

    return {};
}

/** Pages of the view's origin may connect; each value they send counts once. */
void countSocketValues (WebViewData& data, std::atomic<int>& values)
{
    data.setResourceOrigin ("vezu://view");
    data.setWebSocketCallback (
        [&values] (const juce::var&)
        {
            // Runs on the server's side while the test's thread reads the count, hence the atomic.
            ++values;
            return juce::var();
        });
}

TEST (WebViewServer, AClientReceivesCoalescedMessagesAndSyncedBuffersAndSendsBack)
{
    WebViewServerRecorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    auto* server = data->getServer();
    const auto port = server->getPort();
    EXPECT_GE (port, 1024);
    EXPECT_LE (port, 65535);

    // A second start leaves the running server in place: the pointer stays the same.
    data->startServer (-1);
    EXPECT_EQ (data->getServer(), server);
    EXPECT_EQ (data->fetch ("/ridaverodazur-iva.ze").mimeType, "text/js");
    EXPECT_TRUE (data->setWebSocketCallback (
        [&r] (const juce::var& v)
        {
            r.add (v);
            return juce::var();
        }));

    // Queued before anyone listens: one message per id, the latest content at the first's place.
    VariantBuffer::Ptr buffer = new VariantBuffer (4);
    buffer->fill (0.25f);
    data->addBufferToWebSocket (3, buffer);
    data->sendToWebSocket ("a", "one");
    const float floats[2] = { 1.5f, -1.0f };
    data->sendToWebSocket ("b", floats, sizeof (floats));
    data->sendToWebSocket ("a", "two");

    // Connections are refused until an origin is set, so this has to come before the client
    // connects.
    data->setResourceOrigin ("vezu://view");
    LoopbackClient client;
    ASSERT_TRUE (client.connectAsPage (*data));

    auto m = client.receive();
    EXPECT_EQ (m.kind, 2);
    EXPECT_EQ (m.id, "3");
    ASSERT_EQ (m.data.getSize(), 16u);
    EXPECT_EQ (static_cast<const float*> (m.data.getData())[3], 0.25f);

    m = client.receive();
    EXPECT_EQ (m.kind, 1);
    EXPECT_EQ (m.id, "a");
    EXPECT_EQ (m.data.toString(), "two");

    m = client.receive();
    EXPECT_EQ (m.kind, 2);
    EXPECT_EQ (m.id, "b");
    ASSERT_EQ (m.data.getSize(), 8u);
    EXPECT_EQ (static_cast<const float*> (m.data.getData())[0], 1.5f);

    buffer->fill (0.75f);
    data->updateBuffer (3);
    m = client.receive();
    EXPECT_EQ (m.id, "3");
    ASSERT_EQ (m.data.getSize(), 16u);
    EXPECT_EQ (static_cast<const float*> (m.data.getData())[0], 0.75f);

    // Plain text arrives as a string, JSON text as a parsed object and a binary frame as a buffer
    // of floats: 12 bytes make 3 samples.
    client.sendText ("hello");
    client.sendText ("{\"k\": 1}");
    const float back[3] = { 0.5f, 2.0f, -3.0f };
    client.sendFrame (2, back, sizeof (back));

    ASSERT_TRUE (r.waitFor ([&] { return r.values.size() == 3; }));
    EXPECT_EQ (r.values[0], juce::var ("hello"));
    EXPECT_EQ (r.values[1]["k"], juce::var (1));
    auto* received = VariantBuffer::fromVar (r.values[2]);
    ASSERT_NE (received, nullptr);
    ASSERT_EQ (received->size(), 3);
    EXPECT_EQ (received->getReadPointer()[2], -3.0f);

    // An unsupported opcode is only logged. The connection stays open, as the close frame sent
    // next is still handled.
    client.sendFrame (9, nullptr, 0);
    EXPECT_TRUE (r.waitFor ([&] { return r.logged.contains ("Unsupported opcode: 9"); }));

    // A final close frame with the mask bit set, no payload and a mask of zeros.
    const uint8_t close[] = { 0x88, 0x80, 0, 0, 0, 0 };
    client.write (close, sizeof (close));
    EXPECT_TRUE (r.waitFor ([&] { return r.logged.contains ("Connection closed by client"); }));
    // Checked straight after the log line was seen, so the client must be off the server's list
    // before that line is logged.
    EXPECT_EQ (server->getNumClients(), 0);

    const std::lock_guard<std::mutex> l (r.lock);
    EXPECT_TRUE (r.logged.contains ("Client connected!"));
    EXPECT_TRUE (r.logged.contains ("WebSocket handshake successful."));
}

TEST (WebViewServer, OnlyTheViewsOwnPageConnectsAndTwoOfItsClientsShareABuffer)
{
    WebViewServerRecorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    const auto port = data->getServer()->getPort();
    data->setWebSocketCallback (
        [&r] (const juce::var& v)
        {
            r.add (v);
            return juce::var();
        });

    // Before a view has said where its pages come from, not even the right token gets in.
    LoopbackClient early;
    EXPECT_FALSE (early.connect (port, "Origin: vezu://view\r\n", "/?token=" + data->getPageToken()));
    // rfind with position 0 can match only at the start, so this checks that the answer begins
    // with the refusal.
    EXPECT_EQ (early.response.rfind ("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << early.response;

    data->setResourceOrigin ("vezu://view");
    const auto token = data->getPageToken();
    EXPECT_EQ (token.length(), 32);
    EXPECT_NE (token, WebViewData::Ptr (new WebViewData ({}))->getPageToken());

    struct Foreign
    {
        const char* name;
        juce::String headers, target;
    };

    // Each entry lacks the right origin, the right token or both. The last one changes only the
    // first character, so its token keeps the right length.
    const Foreign foreign[] = {
        { "a plain socket", {}, "/" },
        { "another process with the token", {}, "/?token=" + token },
        { "another web page", "Origin: http://localhost:8080\r\n", "/?token=" + token },
        { "the origin without the token", "Origin: vezu://view\r\n", "/" },
        { "the origin with another token", "Origin: vezu://view\r\n", "/?token=" + token.replaceSection (0, 1, "x") },
    };

    for (const auto& f : foreign)
    {
        LoopbackClient c;
        EXPECT_FALSE (c.connect (port, f.headers, f.target)) << f.name;
        EXPECT_EQ (c.response.rfind ("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << f.name << ": " << c.response;

        // Whatever it sends after the refusal goes nowhere: the server has hung up.
        c.sendText ("from " + std::string (f.name));
    }

    LoopbackClient own, second;
    ASSERT_TRUE (own.connectAsPage (*data));
    ASSERT_TRUE (second.connectAsPage (*data));
    // Both clients must be registered before the buffer is added, as the test expects each of them
    // to get it from that single call.
    ASSERT_TRUE (r.waitFor ([&] { return data->getServer()->getNumClients() == 2; }));

    VariantBuffer::Ptr buffer = new VariantBuffer (2);
    data->addBufferToWebSocket (0, buffer);

    for (auto* c : { &own, &second })
    {
        const auto m = c->receive();
        EXPECT_EQ (m.id, "0");
        EXPECT_EQ (m.data.getSize(), 8u);
    }

    own.sendText ("from the page");
    ASSERT_TRUE (r.waitFor ([&] { return r.values.size() > 0; }));

    const std::lock_guard<std::mutex> l (r.lock);
    // The list must hold this one text and nothing else, which also proves that none of the
    // refused clients' texts reached the callback.
    EXPECT_EQ (r.values, juce::Array<juce::var> (juce::var ("from the page")));
    EXPECT_FALSE (r.logged.joinIntoString ("\n").contains ("refused")) << "a failed handshake is closed silently";
}

TEST (WebViewServer, AClientPastAFrameOrBacklogLimitIsClosedWithItsCodeAndOthersGoOn)
{
    // Before the server, which calls back until it stops.
    std::atomic<int> values{ 0 };
    WebViewServerRecorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    countSocketValues (*data, values);

    using Server = WebViewData::TCPServer;
    const uint8_t tiny[] = { 0x81, 0x81, 0, 0, 0, 0, 'x' }; // a masked text frame of one byte
    std::vector<uint8_t> flood;

    // About twice maxBacklog in bytes, plus 65536 more frames of 7 bytes, or 458752 bytes.
    for (size_t i = 0; i < 2 * Server::maxBacklog / sizeof (tiny) + 64 * 1024; ++i)
        flood.insert (flood.end(), tiny, tiny + sizeof (tiny));

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    };

    // sendFrame puts 8 bytes in front of a payload this long: 2 of header, 2 of length and 4 of
    // mask. The whole frame then just reaches the limit.
    const auto biggest = Server::maxFrameSize - 8;
    // The first two entries end after their length field, 4294967296 and 65536, so the server has
    // to refuse on the announced length without waiting for a payload.
    const Case cases[] = {
        { "a 64-bit length", { 0x82, 0xff, 0, 0, 0, 1, 0, 0, 0, 0 }, 1009 },
        { "a length past the limit", { 0x82, 0xff, 0, 0, 0, 0, 0, 1, 0, 0 }, 1009 },
        { "more small frames than can be handed over", flood, 1008 },
    };

    for (const auto& c : cases)
    {
        LoopbackClient page;
        ASSERT_TRUE (page.connectAsPage (*data)) << c.name;
        ASSERT_TRUE (r.waitFor ([&] { return data->getServer()->getNumClients() == 1; }));

        // Writes on its own thread, since the flood can fill the socket's buffers and block while
        // this thread waits for the close code. Checks before the join must stay EXPECT: an ASSERT
        // would return and destroy a running thread, which ends the program.
        std::thread writer ([&] { page.write (c.bytes.data(), c.bytes.size()); });
        EXPECT_EQ (page.receiveCloseCode(), c.code) << c.name;
        writer.join();
        // The next case waits for a count of exactly 1, so this page has to be gone first.
        EXPECT_TRUE (r.waitFor ([&] { return data->getServer()->getNumClients() == 0; })) << c.name;
    }

    // A page that keeps to the limits goes on.
    values = 0;

    LoopbackClient page;
    ASSERT_TRUE (page.connectAsPage (*data));
    std::vector<float> samples (biggest / sizeof (float), 0.5f);
    page.sendFrame (2, samples.data(), samples.size() * sizeof (float));
    page.sendText ("after");
    EXPECT_TRUE (r.waitFor ([&] { return values.load() == 2; }));

    const std::lock_guard<std::mutex> l (r.lock);
    // The size logged is that of the whole frame: 4294967296 of payload plus 2 of header, 8 of
    // length and 4 of mask.
    EXPECT_TRUE (r.logged.contains ("WebSocket client closed (1009): a frame of 4294967310 bytes is larger than " +
                                    juce::String (static_cast<int> (Server::maxFrameSize))));
}

TEST (WebViewServer, AFloodingClientHoldsTheScriptsBufferUpdateNoLongerThanOneCappedRead)
{
    // Before the server, which calls back until it stops.
    std::atomic<int> values{ 0 };
    WebViewServerRecorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    countSocketValues (*data, values);

    VariantBuffer::Ptr buffer = new VariantBuffer (4);
    data->addBufferToWebSocket (1, buffer);

    // Frames as large as the limit allows, as fast as the socket takes them, for a second.
    LoopbackClient flooder, reader;
    ASSERT_TRUE (flooder.connectAsPage (*data));
    ASSERT_TRUE (reader.connectAsPage (*data));
    ASSERT_TRUE (r.waitFor ([&] { return data->getServer()->getNumClients() == 2; }));
    data->updateBuffer (1);
    ASSERT_EQ (reader.receive().id, "1");

    std::atomic<bool> flooding{ true };
    std::thread writer (
        [&]
        {
            const std::vector<float> samples ((WebViewData::TCPServer::maxFrameSize - 8) / sizeof (float), 1.0f);

            while (flooding.load())
                flooder.sendFrame (2, samples.data(), samples.size() * sizeof (float));
        });

    // Measuring starts only once several large frames have come through, so the flood is known to
    // be running.
    EXPECT_TRUE (r.waitFor ([&] { return values.load() > 4; }));

    double longest = 0;
    // received grows only when the reader's socket already has data, because waiting for a frame
    // here would slow the loop of updates.
    int updates = 0, received = 0;

    for (const auto end = juce::Time::getMillisecondCounterHiRes() + 1000;
         juce::Time::getMillisecondCounterHiRes() < end;)
    {
        buffer->setSample (0, static_cast<float> (++updates));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        data->updateBuffer (1);
        longest = juce::jmax (longest, juce::Time::getMillisecondCounterHiRes() - start);

        // The page that reads still gets the buffer while the other one floods.
        if (reader.socket.waitUntilReady (true, 0) > 0 && reader.receive().id == "1")
            ++received;

        juce::Thread::sleep (2);
    }

    // The server goes on reading, so the last write ends.
    flooding = false;
    // The writer may be blocked in a send and sees the flag only after it, so the join relies on
    // the server still reading.
    writer.join();

    // A read is of at most 64 kB from a local socket: far below this, where the flood used to
    // hold the lock for as long as it went on.
    EXPECT_LT (longest, 100.0);
    EXPECT_GT (values.load(), 20);
    EXPECT_GT (received, 10);
}

TEST (WebViewServer, ASyncedBufferSendsTheSamplesItHeldWhenItWasUpdated)
{
    WebViewServerRecorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);

    // Marked before anyone listens, written after: the frame carries what the buffer held
    // at the update (later writes wait for the next one).
    VariantBuffer::Ptr buffer = new VariantBuffer (4);
    buffer->fill (0.25f);
    data->addBufferToWebSocket (2, buffer);
    data->updateBuffer (2);
    // Must not show up in the frame: the client expects 0.25, the content at the update.
    buffer->fill (0.5f);

    // A second buffer registered under one index and then shrunk: the frame keeps its four
    // samples and only the two the buffer still holds are copied.
    VariantBuffer::Ptr shrinking = new VariantBuffer (4);
    shrinking->fill (1.0f);
    data->addBufferToWebSocket (5, shrinking);
    shrinking->setSize (2);
    shrinking->fill (-1.0f);
    // Copies two samples of -1 over the four of 1 taken at registration, so the frame holds -1,
    // -1, 1, 1.
    data->updateBuffer (5);

    data->setResourceOrigin ("vezu://view");
    LoopbackClient client;
    ASSERT_TRUE (client.connectAsPage (*data));

    // The two buffers are told apart by id, so the test doesn't depend on their order.
    for (int i = 0; i < 2; ++i)
    {
        const auto m = client.receive();
        ASSERT_EQ (m.data.getSize(), 16u) << m.id;
        const auto* f = static_cast<const float*> (m.data.getData());

        if (m.id == "2")
        {
            EXPECT_EQ (f[0], 0.25f);
            EXPECT_EQ (f[3], 0.25f);
        }
        else
        {
            EXPECT_EQ (m.id, "5");
            EXPECT_EQ (f[1], -1.0f);
            EXPECT_EQ (f[2], 1.0f);
        }
    }
}

TEST (WebViewServer, ABusyPortIsLoggedAndForwardingWithoutAServerDoesNothing)
{
    WebViewServerRecorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    const auto port = data->getServer()->getPort();

    WebViewServerRecorder r2;
    WebViewData::Ptr second = new WebViewData ({});
    second->setLogFunction ([&r2] (const juce::String& m) { r2.log (m); });
    // False because no server exists yet; the same call returns true in the first test, where one
    // is running.
    EXPECT_FALSE (second->setWebSocketCallback ([] (const juce::var& v) { return v; }));
    second->sendToWebSocket ("a", "nowhere");
    second->updateBuffer (1);

    second->startServer (port);
    // After a failed start there is still a server object to ask, but it isn't running.
    EXPECT_FALSE (second->getServer()->isRunning());
    // The whole log is compared, so the calls made before the start must have logged nothing.
    EXPECT_EQ (r2.logged, juce::StringArray ("Failed to create server on port " + juce::String (port)));
    // The script is still served by fetch, which doesn't need a running server.
    EXPECT_EQ (second->fetch ("/ridaverodazur-iva.ze").mimeType, "text/js");
    second->sendToWebSocket ("a", "never sent");
}

} // namespace
} // namespace vezu
