// The local WebSocket server of a web view: it listens on 127.0.0.1 only, accepts handshakes
// from the view's own page only (its origin and the token in its URL), queues engine-to-page
// messages (coalesced by id), keeps float buffers in step with the page and hands what the page
// sends to one callback, with limits on what one client may cost.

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
        /** Where the payload starts in the stream. */
        juce::int64 payloadPosition = 0;
        /** The whole frame. */
        juce::MemoryOutputStream stream{ 256 };
    };

    /** A buffer kept in step with the page: its frame is built once and refreshed in place.
        The server's own description names this record BufferEntry and its registration
        registerBuffer; the markdown tools' summary of the server calls them WebViewSyncedBuffer
        and addBuffer, the dialogs' summary BufferMessage and sendIfPending (for sendIfDirty).
        The server is the web view's, so its names hold. */
    struct BufferEntry
    {
        BufferEntry (uint8_t index, VariantBuffer::Ptr buffer);
        void sendIfDirty (juce::StreamingSocket& client);
        /** Copies the current samples into the frame. */
        void refresh();
        /** The bytes in front of the samples in the message's frame. */
        int payloadOffset() const noexcept { return static_cast<int> (message->payloadPosition); }

        int numSamples = 0;
        Data::Ptr message;
        VariantBuffer::Ptr buffer;
        std::atomic<bool> dirty{ true };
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
    /** Copies the buffer's current samples into its frame, which goes out in the next cycle. On
        the thread that writes the buffer; it waits for no socket. */
    void markBufferDirty (uint8_t index);
    void setMessageCallback (Callback f);
    void stop();

    /** The WebSocket peers, counted from their handshake until they are dropped. Any thread. */
    int getNumClients() const noexcept { return numClients.load(); }

    /** What one client may cost the server. A frame's whole size; the bytes read from it in one
        cycle; the bytes received from it but not yet handed to the callback (a client that sends
        more than the page can use is closed with 1008); the values handed over per cycle; and
        the bytes queued for it that its socket has not taken (1008 too, once it falls that far
        behind). A larger frame is refused with 1009. */
    static constexpr size_t maxFrameSize = 2 + 2 + 4 + 0xffff;
    static constexpr size_t maxReadSize = 65536;
    static constexpr size_t maxBacklog = 1 << 20;
    static constexpr int maxValuesPerCycle = 512;
    static constexpr size_t maxUnsent = 8 << 20;

    /** The values the page sent in these bytes, in order: a float buffer for a binary frame,
        the parsed JSON of a text that starts with "{", else the text. Stops at the first frame
        that cannot be decoded and logs why. */
    static juce::Array<juce::var> decodeFrames (const uint8_t* data, size_t size, const LogFunction& log,
                                                const std::function<bool()>& shouldStop = {});

private:
    class ConnectionThread;
    class CommunicationThread;

    /** A peer and its bytes both ways. Only the communication thread touches it. */
    struct Client
    {
        std::unique_ptr<juce::StreamingSocket> socket;
        juce::MemoryBlock received; // frames not yet handed over, the last one perhaps incomplete
        juce::MemoryBlock unsent;   // frames its socket has not taken yet
        uint32_t closingSince = 0;  // when the close was sent (0: open)
    };

    void runConnectionLoop (juce::Thread& thread);
    void runCommunicationCycle (juce::Thread& thread);
    /** One read of at most maxReadSize, and the complete frames it makes; false once the client
        closed or broke a limit. */
    bool receive (Client& client, juce::Array<juce::var>& values, const LogFunction& logger);
    /** Queues a frame and sends what the socket takes without waiting; false once its
        connection broke. */
    bool send (Client& client, const void* frame, size_t size);
    void beginClose (Client& client, uint16_t code, const juce::String& reason);
    /** Reads and drops what a closing client still sends, so that the close is not cut off by
        a reset; true once it may go. */
    bool finishClose (Client& client);
    void log (const juce::String& message) const { owner.log (message); }

    WebViewData& owner;
    const int port;
    juce::StreamingSocket listener;
    // The handshakes' results, taken by the communication thread, which alone reads and writes
    // the peers: no lock that another thread takes is held across a socket call.
    juce::OwnedArray<juce::StreamingSocket> joining;
    juce::OwnedArray<Client> clients;
    std::atomic<int> numClients{ 0 };
    juce::HeapBlock<char> readBuffer;
    juce::CriticalSection clientLock, bufferLock, messageLock, callbackLock;
    juce::ReferenceCountedArray<Data> queue;
    juce::OwnedArray<BufferEntry> buffers;
    Callback messageCallback;
    std::unique_ptr<juce::Thread> connectionThread, communicationThread;
    bool bound = false;

    JUCE_DECLARE_NON_COPYABLE (TCPServer)
};

} // namespace vezu
