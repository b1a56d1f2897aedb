// A small HTTP/1.1 listener on 127.0.0.1 for tests of outgoing requests: records every request
// (method, target, headers, body) and answers with what the test's responder says, or keeps the
// connection open without a word (a peer that never answers). No outside network is involved.
#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/socket.h>

namespace vezu::test
{

class LocalHttpListener final : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, target, body;
        juce::StringPairArray headers; // names in lower case

        juce::String header (const juce::String& name) const { return headers[name.toLowerCase()]; }
    };

    struct Response
    {
        int status = 200;
        juce::String body;
        bool silent = false;           // keep the connection open and answer nothing
        juce::StringPairArray headers; // sent after the length
        int stallAfterBytes = -1;      // send the head and this much of the body, then keep the connection open
        juce::MemoryBlock data;        // sent instead of the text body when not empty
        bool withoutLength = false;    // no Content-Length: the body ends when the connection closes
    };

    using Responder = std::function<Response (const Request&)>;

    explicit LocalHttpListener (Responder r = {}) : juce::Thread ("Test HTTP Listener"), responder (std::move (r))
    {
        if (socket.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LocalHttpListener() override
    {
        signalThreadShouldExit();
        socket.close();
        stopThread (5000);
    }

    int getPort() const { return socket.getBoundPort(); }
    juce::String getBaseURL() const { return "http://127.0.0.1:" + juce::String (getPort()) + "/"; }

    std::vector<Request> getRequests() const
    {
        const std::lock_guard<std::mutex> lg (mutex);
        return requests;
    }

    size_t getNumRequests() const
    {
        const std::lock_guard<std::mutex> lg (mutex);
        return requests.size();
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            if (socket.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());

            if (client == nullptr)
                continue;

            Request request;

            if (!readRequest (*client, request))
                continue;

            const auto response = responder ? responder (request) : Response();

            {
                const std::lock_guard<std::mutex> lg (mutex);
                requests.push_back (request);
            }

            if (response.silent)
            {
                silentClients.push_back (std::move (client));
                continue;
            }

            const auto body = response.data.isEmpty() ? response.body.toStdString()
                                                      : std::string (static_cast<const char*> (response.data.getData()),
                                                                     response.data.getSize());
            auto head = "HTTP/1.1 " + juce::String (response.status) + " Test\r\n";

            if (!response.withoutLength)
                head << "Content-Length: " << juce::String ((int) body.size()) << "\r\n";

            for (const auto& key : response.headers.getAllKeys())
                head << key << ": " << response.headers[key] << "\r\n";

            head << "Connection: close\r\n\r\n";
            sendAll (*client, head.toRawUTF8(), head.getNumBytesAsUTF8());

            const auto numBodyBytes = response.stallAfterBytes >= 0
                                          ? juce::jmin ((int) body.size(), response.stallAfterBytes)
                                          : (int) body.size();
            sendAll (*client, body.data(), (size_t) numBodyBytes);

            if (response.stallAfterBytes >= 0)
            {
                silentClients.push_back (std::move (client));
                continue;
            }

            client->close();
        }

        silentClients.clear();
    }

    // A client that stops reading and closes (one that refuses a large answer) ends the send
    // without a SIGPIPE for the test program.
    static void sendAll (juce::StreamingSocket& client, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::send (client.getRawSocketHandle(), data, size, MSG_NOSIGNAL);

            if (n < 0 && errno == EINTR)
                continue;

            // JUCE's sockets do not block: wait until the peer has read some.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                if (client.waitUntilReady (false, 5000) != 1)
                    return;

                continue;
            }

            if (n <= 0)
                return;

            data += n;
            size -= (size_t) n;
        }
    }

    bool readRequest (juce::StreamingSocket& client, Request& request)
    {
        juce::MemoryBlock data;
        char buffer[4096];
        int headerEnd = -1;

        // The head, then as much body as its length says.
        for (int waited = 0; waited < 5000 && !threadShouldExit();)
        {
            if (client.waitUntilReady (true, 50) != 1)
            {
                waited += 50;
                continue;
            }

            const auto n = client.read (buffer, (int) sizeof (buffer), false);

            if (n <= 0)
                return false;

            data.append (buffer, (size_t) n);
            const auto text = data.toString();
            headerEnd = text.indexOf ("\r\n\r\n");

            if (headerEnd < 0)
                continue;

            const auto lines = juce::StringArray::fromLines (text.substring (0, headerEnd));
            const auto first = juce::StringArray::fromTokens (lines[0], " ", {});
            request.method = first[0];
            request.target = first[1];

            for (int i = 1; i < lines.size(); ++i)
                request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase(),
                                     lines[i].fromFirstOccurrenceOf (":", false, false).trim());

            const auto length = request.header ("content-length").getIntValue();
            const auto bodyStart = (size_t) headerEnd + 4;

            if (data.getSize() >= bodyStart + (size_t) length)
            {
                request.body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + bodyStart, length);
                return true;
            }
        }

        return false;
    }

    juce::StreamingSocket socket;
    Responder responder;
    mutable std::mutex mutex;
    std::vector<Request> requests;
    std::vector<std::unique_ptr<juce::StreamingSocket>> silentClients;
};

} // namespace vezu::test
