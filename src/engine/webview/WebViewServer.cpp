#include "engine/webview/WebViewServer.h"
#include "runtime/text/JSONReader.h"

#include <cerrno>
#include <sys/socket.h>

namespace vezu
{

using websocket::MessageKind;

// Data ---------------------------------------------------------------------------------------

WebViewData::TCPServer::Data::Data (const juce::String& messageId, const float* samples, size_t numBytes)
    : id (messageId)
{
    writeFrame (MessageKind::floats, samples, numBytes);
}

WebViewData::TCPServer::Data::Data (const juce::String& messageId, const juce::String& text) : id (messageId)
{
    const auto bytes = text.toStdString();
    writeFrame (MessageKind::text, bytes.data(), bytes.size());
}

void WebViewData::TCPServer::Data::writeFrame (MessageKind kind, const void* data, size_t numBytes)
{
    stream.reset();
    payloadPosition = static_cast<juce::int64> (websocket::writeFrame (stream, kind, id, data, numBytes));
}

bool WebViewData::TCPServer::Data::send (juce::StreamingSocket& client) const
{
    if (!client.isConnected())
        return false;

    const auto size = static_cast<int> (stream.getDataSize());
    return client.write (stream.getData(), size) == size;
}

// BufferEntry ------------------------------------------------------------------------

WebViewData::TCPServer::BufferEntry::BufferEntry (uint8_t entryIndex, VariantBuffer::Ptr b)
    : numSamples (b != nullptr ? b->size() : 0), buffer (std::move (b)), index (entryIndex)
{
    const float* samples = buffer != nullptr ? buffer->getReadPointer() : nullptr;
    message =
        new Data (juce::String (static_cast<int> (index)), samples, static_cast<size_t> (numSamples) * sizeof (float));
}

void WebViewData::TCPServer::BufferEntry::refresh()
{
    if (numSamples <= 0 || buffer == nullptr)
        return;

    // Under the buffer's own lock: a DSP instance re-points its buffers under it, and the
    // buffer may have shrunk since it was registered.
    const juce::SpinLock::ScopedLockType bl (buffer->lock);
    const auto count = juce::jmin (numSamples, buffer->size());

    if (count <= 0 || buffer->getReadPointer() == nullptr)
        return;

    // Overwrites the samples in place; the frame keeps its size.
    auto& s = message->stream;
    const auto end = static_cast<juce::int64> (s.getDataSize());
    s.setPosition (message->payloadPosition);
    s.write (buffer->getReadPointer(), static_cast<size_t> (count) * sizeof (float));
    s.setPosition (end);
}

void WebViewData::TCPServer::BufferEntry::sendIfDirty (juce::StreamingSocket& client)
{
    if (dirty.exchange (false))
        message->send (client);
}

// Threads ------------------------------------------------------------------------------------

class WebViewData::TCPServer::ConnectionThread : public juce::Thread
{
public:
    explicit ConnectionThread (TCPServer& s) : juce::Thread ("TCP Connection Thread"), server (s) {}
    void run() override { server.runConnectionLoop (*this); }

private:
    TCPServer& server;
};

class WebViewData::TCPServer::CommunicationThread : public juce::Thread
{
public:
    explicit CommunicationThread (TCPServer& s) : juce::Thread ("TCP Message Thread"), server (s) {}

    void run() override
    {
        while (!threadShouldExit())
            server.runCommunicationCycle (*this);
    }

private:
    TCPServer& server;
};

// TCPServer ----------------------------------------------------------------------------------

namespace
{

// Ports below 1024 are privileged, and 0 would mean any port, which the page could not know.
int drawPort (int port)
{
    return port == -1 ? juce::Random::getSystemRandom().nextInt (juce::Range<int> (1024, 65536)) : port;
}

} // namespace

WebViewData::TCPServer::TCPServer (WebViewData& o, int p)
    : owner (o), port (drawPort (p)), readBuffer (maxReadSize),
      connectionThread (std::make_unique<ConnectionThread> (*this)),
      communicationThread (std::make_unique<CommunicationThread> (*this))
{
}

WebViewData::TCPServer::~TCPServer()
{
    stop();
}

bool WebViewData::TCPServer::bindToPort()
{
    if (bound)
        return true;

    if (juce::isPositiveAndBelow (port, 65536) && port > 0 && listener.createListener (port, "127.0.0.1"))
    {
        bound = true;
        communicationThread->startThread (juce::Thread::Priority::normal);
        connectionThread->startThread (juce::Thread::Priority::normal);
        return true;
    }

    log ("Failed to create server on port " + juce::String (port));
    return false;
}

bool WebViewData::TCPServer::isRunning() const
{
    return communicationThread->isThreadRunning() && connectionThread->isThreadRunning();
}

void WebViewData::TCPServer::stop()
{
    connectionThread->signalThreadShouldExit();
    communicationThread->signalThreadShouldExit();

    // Closing the listener returns the blocking accept; the handshake wait checks the flag.
    listener.close();
    connectionThread->stopThread (1000);
    communicationThread->stopThread (1000);

    // Both threads have ended: nothing else touches the peers now.
    const juce::ScopedLock sl (clientLock);

    for (auto* c : clients)
        c->socket->close();

    for (auto* c : joining)
        c->close();

    clients.clear();
    joining.clear();
    numClients = 0;
}

void WebViewData::TCPServer::sendMessage (Data::Ptr message)
{
    if (message == nullptr)
        return;

    const juce::ScopedLock sl (messageLock);

    for (int i = 0; i < queue.size(); ++i)
    {
        if (queue.getUnchecked (i)->id == message->id)
        {
            queue.set (i, message);
            return;
        }
    }

    queue.add (message);
}

void WebViewData::TCPServer::sendText (const juce::String& id, const juce::String& text)
{
    sendMessage (new Data (id, text));
}

void WebViewData::TCPServer::sendFloats (const juce::String& id, const float* samples, size_t numBytes)
{
    sendMessage (new Data (id, samples, samples != nullptr ? numBytes : 0));
}

void WebViewData::TCPServer::registerBuffer (uint8_t index, VariantBuffer::Ptr buffer)
{
    const juce::ScopedLock sl (bufferLock);

    for (auto* e : buffers)
    {
        if (e->index == index)
        {
            if (e->buffer != buffer)
                e->buffer = buffer;

            // The frame keeps the size of the first registration: never copy more than it holds.
            e->numSamples = juce::jmin (e->numSamples, buffer != nullptr ? buffer->size() : 0);
            e->refresh();
            e->dirty = true;
            return;
        }
    }

    buffers.add (new BufferEntry (index, std::move (buffer)));
}

void WebViewData::TCPServer::markBufferDirty (uint8_t index)
{
    const juce::ScopedLock sl (bufferLock);

    // The samples are taken here, on the thread that wrote them: read by the server's thread
    // when it sends, they would race the script's next writes and a frame could mix two
    // updates. The server's thread only copies the frame.
    for (auto* e : buffers)
    {
        if (e->index == index)
        {
            e->refresh();
            e->dirty = true;
        }
    }
}

void WebViewData::TCPServer::setMessageCallback (Callback f)
{
    const juce::ScopedLock sl (callbackLock);
    messageCallback = std::move (f);
}

juce::Array<juce::var> WebViewData::TCPServer::decodeFrames (const uint8_t* data, size_t size,
                                                             const LogFunction& logger,
                                                             const std::function<bool()>& shouldStop)
{
    juce::Array<juce::var> values;
    size_t position = 0;

    while (position < size)
    {
        if (shouldStop != nullptr && shouldStop())
            break;

        websocket::DecodedFrame frame;
        const auto used = websocket::parseFrame (data + position, size - position, frame);

        if (used == 0 || frame.errorMessage.isNotEmpty())
        {
            if (logger != nullptr)
                logger (frame.errorMessage);

            break;
        }

        position += used;

        if (frame.buffer != nullptr)
        {
            values.add (juce::var (frame.buffer.get()));
        }
        else
        {
            const auto text = juce::String::fromUTF8 (frame.text.data(), static_cast<int> (frame.text.size()));

            if (text.startsWithChar ('{'))
            {
                juce::var parsed;
                values.add (JSONReader::parse (text, parsed).wasOk() ? parsed : juce::var());
            }
            else
            {
                values.add (text);
            }
        }
    }

    return values;
}

void WebViewData::TCPServer::runConnectionLoop (juce::Thread& thread)
{
    while (!thread.threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (thread.threadShouldExit())
            break;

        if (client == nullptr)
        {
            thread.wait (10);
            continue;
        }

        log ("Client connected!");

        if (websocket::performHandshake (*client, owner.getResourceOrigin(), owner.getPageToken(),
                                         [&thread] { return thread.threadShouldExit(); }))
        {
            log ("WebSocket handshake successful.");
            const juce::ScopedLock sl (clientLock);
            joining.add (client.release());
            ++numClients;
        }

        // A failed handshake closes the socket without a word.
    }
}

bool WebViewData::TCPServer::send (Client& client, const void* frame, size_t size)
{
    if (size > 0)
        client.unsent.append (frame, size);

    while (client.unsent.getSize() > 0)
    {
        const auto n = websocket::sendWithoutWaiting (*client.socket, client.unsent.getData(), client.unsent.getSize());

        if (n < 0)
            return false;

        if (n == 0)
            break;

        client.unsent.removeSection (0, static_cast<size_t> (n));
    }

    return true;
}

void WebViewData::TCPServer::beginClose (Client& client, uint16_t code, const juce::String& reason)
{
    // Counted off before the log line, which a test may be waiting for.
    --numClients;
    log ("WebSocket client closed (" + juce::String (code) + "): " + reason);

    // After what was queued, so that the close follows whole frames.
    const auto frame = websocket::createCloseFrame (code, reason);
    client.unsent.append (frame.getData(), frame.getSize());
    client.received.reset();
    client.closingSince = juce::jmax (1u, juce::Time::getMillisecondCounter());
}

bool WebViewData::TCPServer::finishClose (Client& client)
{
    constexpr uint32_t lingerMs = 1000;

    if (juce::Time::getMillisecondCounter() - client.closingSince > lingerMs)
        return true;

    if (client.unsent.getSize() > 0)
    {
        if (!send (client, nullptr, 0))
            return true;

        if (client.unsent.getSize() == 0)
            ::shutdown (client.socket->getRawSocketHandle(), SHUT_WR);
    }

    // Closing a socket with unread bytes would reset the connection and could cut the close
    // frame off: what the client still sends is read and dropped until it hangs up.
    if (client.socket->waitUntilReady (true, 0) <= 0)
        return false;

    const auto n = ::recv (client.socket->getRawSocketHandle(), readBuffer.get(), maxReadSize, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

bool WebViewData::TCPServer::receive (Client& client, juce::Array<juce::var>& values, const LogFunction& logger)
{
    if (!client.socket->isConnected())
        return false;

    // One read, never a loop while bytes keep coming: a client that floods is read no faster.
    if (client.received.getSize() < maxBacklog && client.socket->waitUntilReady (true, 0) > 0)
    {
        const auto numRead = ::recv (client.socket->getRawSocketHandle(), readBuffer.get(), maxReadSize, MSG_DONTWAIT);

        // A peer gone without a close frame leaves the list: kept, every reload of the page would
        // leave one more dead socket that each later send tries again, without bound.
        if (numRead == 0 || (numRead < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            --numClients;
            log ("Connection closed by client");
            return false;
        }

        if (numRead > 0)
            client.received.append (readBuffer.get(), static_cast<size_t> (numRead));
    }

    const auto* bytes = static_cast<const uint8_t*> (client.received.getData());
    const auto available = client.received.getSize();
    size_t position = 0;
    bool open = true;

    for (int handed = 0; handed < maxValuesPerCycle && position < available; ++handed)
    {
        const auto size = websocket::declaredFrameSize (bytes + position, available - position);

        if (size.has_value() && *size > maxFrameSize)
        {
            beginClose (client, websocket::closeMessageTooBig,
                        "a frame of " + juce::String (static_cast<juce::int64> (*size)) + " bytes is larger than " +
                            juce::String (static_cast<juce::int64> (maxFrameSize)));
            return true;
        }

        if (!size.has_value() || *size > available - position)
            break;

        if ((bytes[position] & 0x0f) == websocket::closeOpcode)
        {
            --numClients;
            log ("Connection closed by client");
            open = false;
            break;
        }

        // Frame by frame: one that cannot be decoded (a ping or pong) is logged and skipped, and the
        // rest still count; dropping what follows it would lose every message the page sent behind it.
        values.addArray (decodeFrames (bytes + position, static_cast<size_t> (*size), logger));
        position += static_cast<size_t> (*size);
    }

    client.received.removeSection (0, position);

    if (open && client.received.getSize() >= maxBacklog)
    {
        beginClose (client, websocket::closePolicyViolation,
                    "more than " + juce::String (static_cast<juce::int64> (maxBacklog)) + " bytes wait to be handled");
        return true;
    }

    return open;
}

void WebViewData::TCPServer::runCommunicationCycle (juce::Thread& thread)
{
    {
        const juce::ScopedLock sl (clientLock);

        for (auto* socket : joining)
            clients.add (new Client{ std::unique_ptr<juce::StreamingSocket> (socket), {}, {}, 0 });

        joining.clear (false);
    }

    if (clients.isEmpty())
    {
        thread.wait (25);
        return;
    }

    Callback callback;

    {
        const juce::ScopedLock sl (callbackLock);
        callback = messageCallback;
    }

    const LogFunction logger = [this] (const juce::String& m) { log (m); };
    juce::Array<juce::var> received;

    for (int i = 0; i < clients.size();)
    {
        auto* client = clients.getUnchecked (i);
        const bool keep = client->closingSince != 0 ? !finishClose (*client) : receive (*client, received, logger);

        if (keep)
            ++i;
        else
            clients.remove (i);
    }

    if (callback != nullptr)
        for (const auto& v : received)
            callback (v);

    // Under the locks the scripting thread takes only long enough to copy what goes out.
    juce::Array<juce::MemoryBlock> outgoing;

    {
        const juce::ScopedLock sl (bufferLock);

        for (auto* e : buffers)
            if (e->dirty.exchange (false))
                outgoing.add (e->message->stream.getMemoryBlock());
    }

    juce::ReferenceCountedArray<Data> taken;

    {
        const juce::ScopedLock sl (messageLock);
        taken.swapWith (queue);
    }

    for (auto* m : taken)
        outgoing.add (m->stream.getMemoryBlock());

    for (int i = 0; i < clients.size();)
    {
        auto* client = clients.getUnchecked (i);

        if (client->closingSince != 0)
        {
            ++i;
            continue;
        }

        bool connected = send (*client, nullptr, 0);

        for (const auto& frame : outgoing)
            connected = connected && send (*client, frame.getData(), frame.getSize());

        if (!connected)
        {
            --numClients;
            log ("Connection lost");
            clients.remove (i);
            continue;
        }

        if (client->unsent.getSize() > maxUnsent)
        {
            beginClose (*client, websocket::closePolicyViolation,
                        "more than " + juce::String (static_cast<juce::int64> (maxUnsent)) + " bytes wait to be sent");
        }

        ++i;
    }

    thread.wait (5);
}

} // namespace vezu
