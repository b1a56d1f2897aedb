#include "engine/webview/WebViewServer.h"
#include "runtime/text/JSONReader.h"

namespace vezu
{

using websocket::MessageKind;

// Data ---------------------------------------------------------------------------------------

WebViewData::TCPServer::Data::Data (const juce::String& messageId, const float* samples, size_t numBytes)
    : id (messageId)
{
    frame.ensureSize (256);
    writeFrame (MessageKind::floats, samples, numBytes);
}

WebViewData::TCPServer::Data::Data (const juce::String& messageId, const juce::String& text) : id (messageId)
{
    frame.ensureSize (256);
    const auto bytes = text.toStdString();
    writeFrame (MessageKind::text, bytes.data(), bytes.size());
}

void WebViewData::TCPServer::Data::writeFrame (MessageKind kind, const void* data, size_t numBytes)
{
    frame.setSize (0);
    dataOffset = websocket::writeFrame (frame, kind, id, data, numBytes);
}

bool WebViewData::TCPServer::Data::send (juce::StreamingSocket& client) const
{
    if (!client.isConnected())
        return false;

    const auto size = static_cast<int> (frame.getSize());
    return client.write (frame.getData(), size) == size;
}

// BufferEntry --------------------------------------------------------------------------------

WebViewData::TCPServer::BufferEntry::BufferEntry (uint8_t entryIndex, VariantBuffer::Ptr b)
    : numSamples (b != nullptr ? b->size() : 0), buffer (std::move (b)), index (entryIndex)
{
    const float* samples = buffer != nullptr ? buffer->getReadPointer() : nullptr;
    message =
        new Data (juce::String (static_cast<int> (index)), samples, static_cast<size_t> (numSamples) * sizeof (float));
}

void WebViewData::TCPServer::BufferEntry::refresh()
{
    if (numSamples > 0 && buffer != nullptr && buffer->getReadPointer() != nullptr)
        std::memcpy (static_cast<char*> (message->frame.getData()) + message->dataOffset, buffer->getReadPointer(),
                     static_cast<size_t> (numSamples) * sizeof (float));
}

void WebViewData::TCPServer::BufferEntry::sendIfDirty (juce::StreamingSocket& client)
{
    if (changed.exchange (false))
    {
        refresh();
        message->send (client);
    }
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
    : owner (o), port (drawPort (p)), connectionThread (std::make_unique<ConnectionThread> (*this)),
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
    connectionThread->stopThread (4000);
    communicationThread->stopThread (1000);

    const juce::ScopedLock sl (clientLock);

    for (auto* c : clients)
        c->close();

    clients.clear();
}

int WebViewData::TCPServer::getNumClients() const
{
    const juce::ScopedLock sl (clientLock);
    return clients.size();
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
    const juce::ScopedLock sl (clientLock);

    for (auto* e : buffers)
    {
        if (e->index == index)
        {
            if (e->buffer != buffer)
                e->buffer = buffer;

            // The frame keeps the size of the first registration: never copy more than it holds.
            e->numSamples = juce::jmin (e->numSamples, buffer != nullptr ? buffer->size() : 0);
            e->changed = true;
            return;
        }
    }

    buffers.add (new BufferEntry (index, std::move (buffer)));
}

void WebViewData::TCPServer::markBufferDirty (uint8_t index)
{
    const juce::ScopedLock sl (clientLock);

    for (auto* e : buffers)
        if (e->index == index)
            e->changed = true;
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

        if (used == 0)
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

        if (websocket::performHandshake (*client, owner.getResourceOrigin(),
                                         [&thread] { return thread.threadShouldExit(); }))
        {
            log ("WebSocket handshake successful.");
            const juce::ScopedLock sl (clientLock);
            clients.add (client.release());
        }
    }
}

void WebViewData::TCPServer::runCommunicationCycle (juce::Thread& thread)
{
    if (getNumClients() == 0)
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

    {
        const juce::ScopedLock sl (clientLock);
        char chunk[1024];

        for (int i = 0; i < clients.size();)
        {
            auto* client = clients.getUnchecked (i);
            juce::MemoryBlock bytes;
            bool closed = false;

            while (client->isConnected() && !thread.threadShouldExit() && client->waitUntilReady (true, 5) > 0)
            {
                const auto numRead = client->read (chunk, static_cast<int> (sizeof (chunk)), false);

                if (numRead <= 0)
                    break;

                if (static_cast<uint8_t> (chunk[0]) == 0x88)
                {
                    closed = true;
                    break;
                }

                bytes.append (chunk, static_cast<size_t> (numRead));
            }

            if (bytes.getSize() > 0 && callback != nullptr)
                received.addArray (decodeFrames (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize(), logger,
                                                 [&thread] { return thread.threadShouldExit(); }));

            if (closed)
            {
                log ("Connection closed by client");
                clients.remove (i);
            }
            else
            {
                ++i;
            }
        }
    }

    if (callback != nullptr)
        for (const auto& v : received)
            callback (v);

    juce::ReferenceCountedArray<Data> taken;

    {
        const juce::ScopedLock sl (messageLock);
        taken.swapWith (queue);
    }

    {
        const juce::ScopedLock sl (clientLock);

        for (auto* e : buffers)
        {
            if (e->changed.exchange (false))
            {
                e->refresh();

                for (auto* client : clients)
                    e->message->send (*client);
            }
        }

        for (auto* client : clients)
            for (auto* m : taken)
                m->send (*client);
    }

    thread.wait (5);
}

} // namespace vezu
