// The local WebSocket server against a loopback client on 127.0.0.1 (every wait is bounded).

#include "engine/webview/WebViewServer.h"

#include <gtest/gtest.h>

#include <mutex>

namespace vezu
{
namespace
{

constexpr int timeoutMs = 5000;

/** A minimal WebSocket client: handshake, masked frames out, whole frames in. */
struct LoopbackClient
{
    bool connect (int port, const juce::String& extraHeaders = {})
    {
        if (!socket.connect ("127.0.0.1", port, timeoutMs))
            return false;

        const auto request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
                             extraHeaders + "Sec-WebSocket-Version: 13\r\n\r\n";
        const auto bytes = request.toStdString();
        socket.write (bytes.data(), static_cast<int> (bytes.size()));

        std::string response;
        const auto end = juce::Time::getMillisecondCounter() + timeoutMs;

        while (response.find ("\r\n\r\n") == std::string::npos && juce::Time::getMillisecondCounter() < end)
        {
            char c;

            if (socket.waitUntilReady (true, 50) <= 0)
                continue;

            if (socket.read (&c, 1, true) != 1)
                return false;

            response += c;
        }

        return response.find ("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n") != std::string::npos;
    }

    bool readExactly (void* dest, int size)
    {
        auto* p = static_cast<char*> (dest);
        const auto end = juce::Time::getMillisecondCounter() + timeoutMs;

        while (size > 0 && juce::Time::getMillisecondCounter() < end)
        {
            if (socket.waitUntilReady (true, 50) <= 0)
                continue;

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
        int kind = 0;
        juce::String id;
        juce::MemoryBlock data;
    };

    /** The next frame's message, or kind 0 when none came in time. */
    Message receive()
    {
        uint8_t head[2];
        Message m;

        if (!readExactly (head, 2) || head[0] != 0x82)
            return m;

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

        socket.write (frame.data(), static_cast<int> (frame.size()));
    }

    void sendText (const std::string& s) { sendFrame (1, s.data(), s.size()); }

    juce::StreamingSocket socket;
};

/** What the server's threads report, read from the test's thread. */
struct Recorder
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

    bool waitFor (const std::function<bool()>& condition)
    {
        for (auto end = juce::Time::getMillisecondCounter() + timeoutMs; juce::Time::getMillisecondCounter() < end;)
        {
            {
                const std::lock_guard<std::mutex> l (lock);

                if (condition())
                    return true;
            }

            juce::Thread::sleep (5);
        }

        return false;
    }

    std::mutex lock;
    juce::Array<juce::var> values;
    juce::StringArray logged;
};

/** A data object whose server runs on a free port drawn at random. */
WebViewData::Ptr startServer (Recorder& r)
{
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        WebViewData::Ptr data = new WebViewData ({});
        data->setLogFunction ([&r] (const juce::String& m) { r.log (m); });
        data->startServer (-1);

        if (data->getServer()->isRunning())
            return data;
    }

    return {};
}

TEST (WebViewServer, AClientReceivesCoalescedMessagesAndSyncedBuffersAndSendsBack)
{
    Recorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    auto* server = data->getServer();
    const auto port = server->getPort();
    EXPECT_GE (port, 1024);
    EXPECT_LE (port, 65535);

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

    LoopbackClient client;
    ASSERT_TRUE (client.connect (port));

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

    client.sendFrame (9, nullptr, 0);
    EXPECT_TRUE (r.waitFor ([&] { return r.logged.contains ("Unsupported opcode: 9"); }));

    const uint8_t close[] = { 0x88, 0x80, 0, 0, 0, 0 };
    client.socket.write (close, sizeof (close));
    EXPECT_TRUE (r.waitFor ([&] { return r.logged.contains ("Connection closed by client"); }));
    EXPECT_EQ (server->getNumClients(), 0);

    const std::lock_guard<std::mutex> l (r.lock);
    EXPECT_TRUE (r.logged.contains ("Client connected!"));
    EXPECT_TRUE (r.logged.contains ("WebSocket handshake successful."));
}

TEST (WebViewServer, OnlyTheViewsOwnOriginIsAcceptedAndTwoClientsShareABuffer)
{
    Recorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    data->setResourceOrigin ("vezu://view");
    const auto port = data->getServer()->getPort();

    LoopbackClient foreign;
    EXPECT_FALSE (foreign.connect (port, "Origin: http://localhost:8080\r\n"));

    LoopbackClient own, second;
    ASSERT_TRUE (own.connect (port, "Origin: vezu://view\r\n"));
    ASSERT_TRUE (second.connect (port));
    ASSERT_TRUE (r.waitFor ([&] { return data->getServer()->getNumClients() == 2; }));

    VariantBuffer::Ptr buffer = new VariantBuffer (2);
    data->addBufferToWebSocket (0, buffer);

    for (auto* c : { &own, &second })
    {
        const auto m = c->receive();
        EXPECT_EQ (m.id, "0");
        EXPECT_EQ (m.data.getSize(), 8u);
    }
}

TEST (WebViewServer, ABusyPortIsLoggedAndForwardingWithoutAServerDoesNothing)
{
    Recorder r;
    auto data = startServer (r);
    ASSERT_NE (data, nullptr);
    const auto port = data->getServer()->getPort();

    Recorder r2;
    WebViewData::Ptr second = new WebViewData ({});
    second->setLogFunction ([&r2] (const juce::String& m) { r2.log (m); });
    EXPECT_FALSE (second->setWebSocketCallback ([] (const juce::var& v) { return v; }));
    second->sendToWebSocket ("a", "nowhere");
    second->updateBuffer (1);

    second->startServer (port);
    EXPECT_FALSE (second->getServer()->isRunning());
    EXPECT_EQ (r2.logged, juce::StringArray ("Failed to create server on port " + juce::String (port)));
    EXPECT_EQ (second->fetch ("/ridaverodazur-iva.ze").mimeType, "text/js");
    second->sendToWebSocket ("a", "never sent");
}

} // namespace
} // namespace vezu
