// libFuzzer target: decoding arbitrary bytes as a picture, and an SVG document holding them,
// must give an image or an error, never crash.

#include "runtime/gui/ImageDecoding.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto image = vezu::ImageDecoding::decode (data, size, &error);

    if (image.isValid() == error.isNotEmpty())
        __builtin_trap();

    juce::XmlElement svg ("svg");
    svg.createNewChildElement ("image")->setAttribute ("xlink:href",
                                                       "data:image/png;base64," + juce::Base64::toBase64 (data, size));
    vezu::ImageDecoding::removeUndecodableImages (svg);
    return 0;
}
