#include "runtime/gui/ImageDecoding.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace vezu::ImageDecoding
{
namespace
{

// Deflate packs at most 1032 bytes into one; a header claiming more rows than that is a lie.
constexpr juce::uint64 maxDeflateRatio = 1032;

// Plain data only: it is written from libpng's callbacks, which may end in a longjmp.
struct PngSource
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    char message[200] = {};
};

struct PngHeader
{
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0, channels = 0;
    bool hasTransparency = false;
    size_t rowBytes = 0;
};

void keepMessage (png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*> (png_get_error_ptr (png));
    std::strncpy (source->message, message != nullptr ? message : "unknown error", sizeof (source->message) - 1);
}

[[noreturn]] void onPngError (png_structp png, png_const_charp message)
{
    keepMessage (png, message);
    png_longjmp (png, 1);
}

void onPngWarning (png_structp, png_const_charp) {}

void readPngBytes (png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));

    if (length > source->size - source->position)
        png_error (png, "the data ends early");

    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

// The two phases below hold no C++ objects, so a longjmp out of libpng skips no destructor.

bool readPngHeader (png_structp png, png_infop info, PngHeader& header)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);
    png_get_IHDR (png, info, &header.width, &header.height, &header.bitDepth, &header.colourType, &header.interlace,
                  nullptr, nullptr);
    header.channels = png_get_channels (png, info);
    header.hasTransparency = png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    // The same conversions as JUCE's reader: 8-bit RGBA rows whatever the file holds.
    if (header.bitDepth == 16)
        png_set_strip_16 (png);

    if (header.colourType == PNG_COLOR_TYPE_PALETTE || header.bitDepth < 8 || header.hasTransparency)
        png_set_expand (png);

    if (header.colourType == PNG_COLOR_TYPE_GRAY || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);
    header.rowBytes = png_get_rowbytes (png, info);
    return true;
}

bool readPngRows (png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

juce::Image makeImage (const PngHeader& header, const juce::HeapBlock<png_bytep>& rows)
{
    bool hasAlpha = (header.colourType & PNG_COLOR_MASK_ALPHA) != 0 || header.hasTransparency;
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) header.width, (int) header.height,
                       hasAlpha);

    image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
    hasAlpha = image.hasAlphaChannel();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < (int) header.height; ++y)
    {
        const auto* src = rows[y];
        auto* dest = pixels.getLinePointer (y);

        for (int x = 0; x < (int) header.width; ++x, src += 4, dest += pixels.pixelStride)
        {
            if (hasAlpha)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (dest);
                p->setARGB (src[3], src[0], src[1], src[2]);
                p->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0, src[0], src[1], src[2]);
            }
        }
    }

    return image;
}

juce::Image fail (juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;

    return {};
}

juce::Image decodePng (const void* data, size_t numBytes, juce::String* error)
{
    PngSource source;
    source.data = static_cast<const unsigned char*> (data);
    source.size = numBytes;

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return fail (error, "the PNG reader could not start");
    }

    png_set_read_fn (png, &source, readPngBytes);

    struct Destroy
    {
        ~Destroy() { png_destroy_read_struct (&p, &i, nullptr); }
        png_structp p;
        png_infop i;
    } destroy{ png, info };

    const auto damaged = [&] { return fail (error, "damaged PNG image: " + juce::String (source.message)); };

    PngHeader header;

    if (!readPngHeader (png, info, header))
        return damaged();

    const auto pixels = juce::int64 (header.width) * juce::int64 (header.height);
    const auto packedRow = (juce::uint64 (header.width) * juce::uint64 (header.channels * header.bitDepth) + 7) / 8;

    if (pixels > maxPixels || header.width > 0x7fffffff || header.height > 0x7fffffff)
        return fail (error,
                     "PNG image too large: " + juce::String (header.width) + " x " + juce::String (header.height));

    if (juce::uint64 (header.height) * (packedRow + 1) > juce::uint64 (numBytes) * maxDeflateRatio + 4096)
        return fail (error, "damaged PNG image: its size (" + juce::String (header.width) + " x " +
                                juce::String (header.height) + ") needs more data than the file holds");

    if (header.rowBytes != size_t (header.width) * 4)
        return fail (error, "damaged PNG image: unexpected row layout");

    juce::HeapBlock<png_byte> buffer (size_t (pixels) * 4);
    juce::HeapBlock<png_bytep> rows (header.height);

    for (size_t y = 0; y < header.height; ++y)
        rows[y] = buffer + header.rowBytes * y;

    if (!readPngRows (png, info, rows))
        return damaged();

    return makeImage (header, rows);
}

// JPEG ----------------------------------------------------------------------------------------

struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onJpegError (j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*> (info->err);
    info->err->format_message (info, errors->message);
    std::longjmp (errors->jump, 1);
}

void onJpegMessage (j_common_ptr, int) {}

// Data that ends before its end marker is damaged, not a picture to finish in grey.
boolean onJpegDataEnd (j_decompress_ptr info)
{
    ERREXIT (info, JERR_INPUT_EOF);
    return FALSE;
}

// As with PNG, the phases hold no C++ objects: the longjmp out of libjpeg skips no destructor.

bool createJpegReader (jpeg_decompress_struct& info, JpegErrors& errors)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_create_decompress (&info);
    return true;
}

bool readJpegHeader (jpeg_decompress_struct& info, JpegErrors& errors)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_read_header (&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions (&info);
    return true;
}

bool readJpegRows (jpeg_decompress_struct& info, JpegErrors& errors, JSAMPROW* rows)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_start_decompress (&info);

    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines (&info, rows + info.output_scanline, info.output_height - info.output_scanline);

    jpeg_finish_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const void* data, size_t numBytes, juce::String* error)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegMessage;

    if (!createJpegReader (info, errors))
        return fail (error, "the JPEG reader could not start");

    struct Destroy
    {
        ~Destroy() { jpeg_destroy_decompress (i); }
        jpeg_decompress_struct* i;
    } destroy{ &info };

    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) numBytes);
    info.src->fill_input_buffer = onJpegDataEnd;

    const auto damaged = [&] { return fail (error, "damaged JPEG image: " + juce::String (errors.message)); };

    if (!readJpegHeader (info, errors))
        return damaged();

    const auto width = info.output_width, height = info.output_height;

    if (juce::int64 (width) * juce::int64 (height) > maxPixels)
        return fail (error, "JPEG image too large: " + juce::String (width) + " x " + juce::String (height));

    if (info.output_components != 3)
        return fail (error, "damaged JPEG image: no RGB form");

    const auto rowBytes = size_t (width) * 3;
    juce::HeapBlock<JSAMPLE> buffer (rowBytes * height);
    juce::HeapBlock<JSAMPROW> rows (height);

    for (size_t y = 0; y < height; ++y)
        rows[y] = buffer + rowBytes * y;

    if (!readJpegRows (info, errors, rows))
        return damaged();

    juce::Image image (juce::Image::RGB, (int) width, (int) height, false);
    image.getProperties()->set ("originalImageHadAlpha", false);
    const auto hasAlpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < (int) height; ++y)
    {
        const auto* src = rows[y];
        auto* dest = pixels.getLinePointer (y);

        for (int x = 0; x < (int) width; ++x, src += 3, dest += pixels.pixelStride)
        {
            if (hasAlpha)
                reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
            else
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
        }
    }

    return image;
}

bool isJpeg (const void* data, size_t numBytes)
{
    const auto* b = static_cast<const unsigned char*> (data);
    return numBytes >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

} // namespace

bool isPng (const void* data, size_t numBytes)
{
    // As loosely as JUCE's reader takes it (four bytes): libpng then refuses a damaged rest.
    return numBytes >= 4 && std::memcmp (data, "\x89PNG", 4) == 0;
}

juce::Image decode (const void* data, size_t numBytes, juce::String* error)
{
    if (data == nullptr || numBytes == 0)
        return fail (error, "the image data is empty");

    if (isPng (data, numBytes))
        return decodePng (data, numBytes, error);

    if (isJpeg (data, numBytes))
        return decodeJpeg (data, numBytes, error);

    // Only GIF is left to JUCE: its reader is JUCE's own code, on no library's error handler.
    juce::GIFImageFormat gif;
    juce::MemoryInputStream stream (data, numBytes, false);

    if (!gif.canUnderstand (stream))
        return fail (error, "not a PNG, JPEG or GIF image");

    stream.setPosition (0);

    if (auto image = gif.decodeImage (stream); image.isValid())
        return image;

    return fail (error, "damaged GIF image");
}

juce::Image decode (juce::InputStream& input, juce::String* error)
{
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes);
    return decode (bytes.getData(), bytes.getSize(), error);
}

juce::Image decodeFile (const juce::File& file, juce::String* error)
{
    juce::MemoryBlock bytes;

    if (!file.existsAsFile() || !file.loadFileAsData (bytes))
        return fail (error, "the image file " + file.getFullPathName() + " could not be read");

    return decode (bytes.getData(), bytes.getSize(), error);
}

void removeUndecodableImages (juce::XmlElement& svg)
{
    juce::Array<juce::XmlElement*> parents{ &svg };

    while (!parents.isEmpty())
    {
        auto* parent = parents.removeAndReturn (parents.size() - 1);

        for (auto* child = parent->getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();

            if (!child->hasTagNameIgnoringNamespace ("image"))
            {
                parents.add (child);
                child = next;
                continue;
            }

            const auto link = child->getStringAttribute ("xlink:href");
            bool decodes = true;

            if (link.startsWith ("data:"))
            {
                // Whatever JUCE would find in the link, as it finds it.
                juce::MemoryOutputStream bytes;
                const auto base64 = link.fromFirstOccurrenceOf (",", false, false).removeCharacters ("\t\n\r ");
                decodes = !juce::Base64::convertFromBase64 (bytes, base64) ||
                          decode (bytes.getData(), bytes.getDataSize()).isValid();
            }
            else if (link.isNotEmpty())
            {
                const auto linked = juce::File().getParentDirectory().getChildFile (link);
                decodes = !linked.existsAsFile() || decodeFile (linked).isValid();
            }

            if (!decodes)
                parent->removeChildElement (child, true);

            child = next;
        }
    }
}

} // namespace vezu::ImageDecoding
