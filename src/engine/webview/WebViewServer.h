// The local WebSocket server of a web view: it listens on 127.0.0.1 only, accepts handshakes
// from the view's own pages, queues engine-to-page messages (coalesced by id), keeps float
// buffers in step with the page and hands what the page sends to one callback.

#pragma once

#include "engine/webview/WebSocketProtocol.h"
#include "engine/webview/WebViewData.h"

namespace vezu
{

class WebViewData::TCPServer
{
public:
    /** One prepared engine-to-page frame, built once. */
    class Data : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Data>;

        Data (const juce::String& id, const float* samples, size_t numBytes);
        Data (const juce::String& id, const juce::String& text);

        void writeFrame (websocket::MessageKind kind, const void* data, size_t numBytes);
        /** One write of the whole frame; true when every byte went out. */
        bool send (juce::StreamingSocket& client) const;

        const juce::String id;
        size_t dataOffset = 0;
        juce::MemoryBlock frame;
    };

    /** A buffer kept in step with the page: its frame is built once and refreshed in place. */
    struct BufferEntry
    {
        BufferEntry (uint8_t index, VariantBuffer::Ptr buffer);
        void sendIfDirty (juce::StreamingSocket& client);
        /** Copies the current samples into the frame. */
        void refresh();

        int numSamples = 0;
        Data::Ptr message;
        VariantBuffer::Ptr buffer;
        std::atomic<bool> changed{ true };
        uint8_t index = 0;
    };

    TCPServer (WebViewData& owner, int port);
    ~TCPServer();

    /** Binds to 127.0.0.1 and starts both threads; logs and returns false when it cannot. */
    bool bindToPort();
    int getPort() const noexcept { return port; }
    bool isRunning() const;

    void sendMessage (Data::Ptr message);
    void sendText (const juce::String& id, const juce::String& text);
    void sendFloats (const juce::String& id, const float* samples, size_t numBytes);
    void registerBuffer (uint8_t index, VariantBuffer::Ptr buffer);
    void markBufferDirty (uint8_t index);
    void setMessageCallback (Callback f);
    void stop();

    int getNumClients() const;

    /** The values the page sent in these bytes, in order: a float buffer for a binary frame,
        the parsed JSON of a text that starts with "{", else the text. Stops at the first frame
        that cannot be decoded and logs why. */
    static juce::Array<juce::var> decodeFrames (const uint8_t* data, size_t size, const LogFunction& log,
                                                const std::function<bool()>& shouldStop = {});

private:
    class ConnectionThread;
    class CommunicationThread;

    void runConnectionLoop (juce::Thread& thread);
    void runCommunicationCycle (juce::Thread& thread);
    void log (const juce::String& message) const { owner.log (message); }

    WebViewData& owner;
    const int port;
    juce::StreamingSocket listener;
    juce::OwnedArray<juce::StreamingSocket> clients;
    juce::CriticalSection clientLock, messageLock, callbackLock;
    juce::ReferenceCountedArray<Data> queue;
    juce::OwnedArray<BufferEntry> buffers;
    Callback messageCallback;
    std::unique_ptr<juce::Thread> connectionThread, communicationThread;
    bool bound = false;

    JUCE_DECLARE_NON_COPYABLE (TCPServer)
};

} // namespace vezu
