// The messages to and from the web view helper: whole messages come out in order however the
// stream is cut, and a length beyond the limit marks the stream as broken instead of allocating.

#include "ui/webview/WebViewHelperProtocol.h"

#include <gtest/gtest.h>

namespace vezu::test
{
using namespace webviewhelper;

TEST (WebViewHelperProtocol, MessagesComeOutWholeAndInOrderFromAnyCutOfTheStream)
{
    // 13 is the full length of the second text with its zero byte; built from the literal alone,
    // the string would end after three characters. Empty strings and a number close to the 32-bit
    // limit have to come through as well.
    const Message sent[] = { { Kind::addScript, 0, "scaleFactor", "document.body.style.zoom = 2;" },
                             { Kind::resource, 7, "text/html", std::string ("<p>\0bytes</p>", 13) },
                             { Kind::navigate, 0, {}, {} },
                             { Kind::call, 0xfffffffe, "greet", "[\"page\"]" } };
    std::string stream;

    for (const auto& m : sent)
        stream += encode (m);

    for (size_t cut : { (size_t) 1, (size_t) 5, (size_t) 13, stream.size() })
    {
        std::string buffer;
        std::vector<Message> received;

        for (size_t i = 0; i < stream.size(); i += cut)
        {
            buffer += stream.substr (i, cut);
            Message m;

            // A loop, because one piece can complete several messages: the largest cut delivers
            // all four at once, while a cut of 1 splits every longer field. decode takes one
            // message off the front of the buffer and leaves an unfinished one for the next piece.
            while (decode (buffer, m) == DecodeResult::complete)
                received.push_back (m);
        }

        ASSERT_EQ (received.size(), 4u) << "cut " << cut;
        EXPECT_TRUE (buffer.empty());

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (received[i].kind, sent[i].kind);
            EXPECT_EQ (received[i].number, sent[i].number);
            EXPECT_EQ (received[i].a, sent[i].a);
            EXPECT_EQ (received[i].b, sent[i].b);
        }
    }
}

TEST (WebViewHelperProtocol, ALengthBeyondTheLimitBreaksTheStream)
{
    for (const bool second : { false, true })
    {
        std::string buffer (1, (char) Kind::evaluate);
        appendNumber (buffer, 0);

        if (second)
        {
            appendNumber (buffer, 1);
            buffer += "x";
        }

        // The length arrives with none of its bytes, and the result is still broken, not
        // incomplete: it is judged by the number alone, before any text is there.
        appendNumber (buffer, maxStringSize + 1);

        Message m;
        EXPECT_EQ (decode (buffer, m), DecodeResult::broken) << (second ? "second string" : "first string");
    }
}

} // namespace vezu::test
