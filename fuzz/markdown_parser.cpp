// Fuzzes the markdown parser: any text must end in elements or a failed parse result, never in
// a crash or a hang. Every element also writes its copy text, HTML and image links.
//
// Run: build-asan/fuzz/fuzz_markdown_parser -max_total_time=60 -max_len=4096

#include "ui/markdown/MarkdownElements.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    if (!juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;

    vezu::MarkdownParser parser ("");
    parser.setCreateFooter (size > 0 && (data[0] & 1) != 0);
    parser.setNewText (juce::String::fromUTF8 (text, (int) size));

    for (int i = 0; i < parser.getNumElements(); ++i)
    {
        auto* e = parser.getElement (i);
        e->getTextToCopy();
        e->generateHtml();
    }

    parser.getImageLinks();
    return 0;
}
