/*
 * Turns PNG, JPEG and GIF bytes into JUCE images and reports refusals as a null image with a
 * reason. The first bytes choose the decoder; each one reads the header, holds the claimed size
 * against its limits before it allocates pixels, and then decodes the rows and copies them into
 * the image. libpng and libjpeg leave their calls by longjmp on an error, so those calls are kept
 * in small phase functions that return false, and the decoder around them owns the buffers. GIF is
 * decoded here by hand through a bounds-checked cursor. The SVG clean-up uses the same decoders to
 * decide which embedded pictures stay.
 */
#include "runtime/gui/ImageDecoding.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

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
    // Borrowed from the caller of decodePng. position never passes size, which keeps the
    // subtraction in readPngBytes from wrapping.
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    char message[200] = {};
};

// What the file itself states, except rowBytes, which holds the row size after the conversions.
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
    // Copies one byte less than the array holds; the array starts zeroed, so the text stays
    // terminated.
    std::strncpy (source->message, message != nullptr ? message : "unknown error", sizeof (source->message) - 1);
}

// libpng does not allow this handler to return: the jump lands in the setjmp of the phase that is
// running, and the message has to be kept before it.
[[noreturn]] void onPngError (png_structp png, png_const_charp message)
{
    keepMessage (png, message);
    png_longjmp (png, 1);
}

// Warnings are dropped and decoding goes on.
void onPngWarning (png_structp, png_const_charp) {}

void readPngBytes (png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));

    // Compares with what is left rather than adding to position, so a huge length cannot overflow.
    // png_error does not come back, so the copy below runs only when the bytes are there.
    if (length > source->size - source->position)
        png_error (png, "the data ends early");

    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

// The two phases below hold no C++ objects, so a longjmp out of libpng skips no destructor.

bool readPngHeader (png_structp png, png_infop info, PngHeader& header)
{
    // Returns 0 when the jump point is set and non-zero when onPngError jumps back. Each phase
    // sets its own, because a jump into a function that has returned is undefined.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);
    png_get_IHDR (png, info, &header.width, &header.height, &header.bitDepth, &header.colourType, &header.interlace,
                  nullptr, nullptr);
    // Channels and transparency are read before the conversions are requested: decodePng needs the
    // pixel size as packed in the file, not that of the converted rows.
    header.channels = png_get_channels (png, info);
    header.hasTransparency = png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    // The same conversions as JUCE's reader: 8-bit RGBA rows whatever the file holds.
    if (header.bitDepth == 16)
        png_set_strip_16 (png);

    // Palette entries become RGB, low bit depths become whole bytes and a transparency chunk
    // becomes a full alpha channel.
    if (header.colourType == PNG_COLOR_TYPE_PALETTE || header.bitDepth < 8 || header.hasTransparency)
        png_set_expand (png);

    if (header.colourType == PNG_COLOR_TYPE_GRAY || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    // Gives pixels without alpha an opaque fourth byte; rows that have an alpha channel already
    // keep theirs.
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (png);
    // Has to follow the requests above, since only now do they show in the info that
    // png_get_rowbytes reads.
    png_read_update_info (png, info);
    header.rowBytes = png_get_rowbytes (png, info);
    return true;
}

bool readPngRows (png_structp png, png_infop info, png_bytepp rows)
{
    // The jump point of readPngHeader ended with that function, so it is set afresh here.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    // Reads on to the end of the file's chunks, so damage after the last row refuses the image
    // too.
    png_read_end (png, info);
    return true;
}

juce::Image makeImage (const PngHeader& header, const juce::HeapBlock<png_bytep>& rows)
{
    bool hasAlpha = (header.colourType & PNG_COLOR_MASK_ALPHA) != 0 || header.hasTransparency;
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) header.width, (int) header.height,
                       hasAlpha);

    image.getProperties()->set ("originalImageHadAlpha", image.hasAlphaChannel());
    // The image may come with another format than the one asked for, so the loop below goes by
    // what it really has.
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
                // PNG stores straight colours and JUCE's ARGB pixels hold premultiplied ones: red
                // 200 at alpha 128 becomes about 100.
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

// Lets a decoder store its reason and return the null image in one statement; callers that want no
// reason pass null.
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

    // libpng keeps the address of source for its callbacks, so source has to outlive the reader.
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    // Covers both failures: info is also null when the reader itself was not created, and
    // destroying a null reader does nothing.
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return fail (error, "the PNG reader could not start");
    }

    png_set_read_fn (png, &source, readPngBytes);

    // Releases the reader on every return from here on, the refusals included.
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
    // Bytes of one row as packed in the file, rounded up: 100 pixels of 1 bit take (100 + 7) / 8 =
    // 13.
    const auto packedRow = (juce::uint64 (header.width) * juce::uint64 (header.channels * header.bitDepth) + 7) / 8;

    // Sizes are held in 64 bits up to this point; past it, width and height fit the int casts in
    // makeImage.
    if (pixels > maxPixels || header.width > 0x7fffffff || header.height > 0x7fffffff)
        return fail (error,
                     "PNG image too large: " + juce::String (header.width) + " x " + juce::String (header.height));

    // Each row carries one filter byte, hence the + 1. A file of 1000 bytes can unpack to at most
    // 1036096 here, so a claim of 1000 x 1000 in 8-bit RGB, 3001000 bytes, is refused before any
    // pixel memory is taken.
    if (juce::uint64 (header.height) * (packedRow + 1) > juce::uint64 (numBytes) * maxDeflateRatio + 4096)
        return fail (error, "damaged PNG image: its size (" + juce::String (header.width) + " x " +
                                juce::String (header.height) + ") needs more data than the file holds");

    // The buffer and makeImage both count on four bytes per pixel; longer rows would be written
    // past the buffer's end.
    if (header.rowBytes != size_t (header.width) * 4)
        return fail (error, "damaged PNG image: unexpected row layout");

    // Both blocks belong to this function and go down as bare pointers, so an error jump inside
    // readPngRows still leaves them to be freed here.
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
    // Has to stay the first member: onJpegError gets a pointer to the manager and casts it to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onJpegError (j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*> (info->err);
    // The text is formatted before the jump, while the library's error state is at hand;
    // decodeJpeg reads it afterwards.
    info->err->format_message (info, errors->message);
    std::longjmp (errors->jump, 1);
}

// Takes libjpeg's warnings and trace messages without printing them, and decoding goes on after a
// warning.
void onJpegMessage (j_common_ptr, int) {}

// Data that ends before its end marker is damaged, not a picture to finish in grey.
boolean onJpegDataEnd (j_decompress_ptr info)
{
    // Ends in onJpegError's jump, so the return below is not reached.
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
    // Set after the header is read, because jpeg_read_header puts in its own default for the
    // output colours.
    info.out_color_space = JCS_RGB;
    // Fills in the output size and component count without starting to decode, so decodeJpeg can
    // test them before it allocates.
    jpeg_calc_output_dimensions (&info);
    return true;
}

bool readJpegRows (jpeg_decompress_struct& info, JpegErrors& errors, JSAMPROW* rows)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_start_decompress (&info);

    // One call may deliver fewer rows than asked for; output_scanline moves on by the number
    // delivered and is the index of the next row to fill.
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines (&info, rows + info.output_scanline, info.output_height - info.output_scanline);

    // Reads on to the end marker, so a file cut off after its last row is refused as well.
    jpeg_finish_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const void* data, size_t numBytes, juce::String* error)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    // The error manager has to be in place before the reader is created, since creation already
    // reports through it. The two handlers are replaced after jpeg_std_error has filled in its
    // defaults, of which error_exit would end the process.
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
    // Has to follow jpeg_mem_src, which installs a handler of its own that supplies a made-up end
    // marker.
    info.src->fill_input_buffer = onJpegDataEnd;

    const auto damaged = [&] { return fail (error, "damaged JPEG image: " + juce::String (errors.message)); };

    if (!readJpegHeader (info, errors))
        return damaged();

    const auto width = info.output_width, height = info.output_height;

    if (juce::int64 (width) * juce::int64 (height) > maxPixels)
        return fail (error, "JPEG image too large: " + juce::String (width) + " x " + juce::String (height));

    // The rows below are laid out with three bytes per pixel, so any other count would not fit
    // them.
    if (info.output_components != 3)
        return fail (error, "damaged JPEG image: no RGB form");

    const auto rowBytes = size_t (width) * 3;
    juce::HeapBlock<JSAMPLE> buffer (rowBytes * height);
    juce::HeapBlock<JSAMPROW> rows (height);

    for (size_t y = 0; y < height; ++y)
        rows[y] = buffer + rowBytes * y;

    if (!readJpegRows (info, errors, rows))
        return damaged();

    // Asked for without clearing, as the loop below writes every pixel.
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
            // The image may hold alpha although RGB was asked for; the pixels are then opaque and
            // need no premultiplying.
            if (hasAlpha)
                reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
            else
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
        }
    }

    return image;
}

// GIF -----------------------------------------------------------------------------------------

// A code of at least 3 bits expands to at most 4096 pixels.
constexpr juce::int64 maxGifPixelsPerByte = 4096 * 8 / 3 + 1;

// A cursor over borrowed bytes. Only has() checks the bounds, so byte() and littleEndianShort()
// need a successful has() before them; that also keeps position from passing size.
struct GifReader
{
    const juce::uint8* data;
    size_t size, position = 0;

    bool has (size_t n) const { return n <= size - position; }
    juce::uint8 byte() { return data[position++]; }
    // The low byte comes first: 0x2c 0x01 is 300.
    int littleEndianShort (size_t at) const { return data[at] | (data[at + 1] << 8); }

    bool readPalette (int flags, juce::PixelARGB* palette)
    {
        // Without a table the palette stays as it was, which is how a picture lacking its own
        // table uses the global one.
        if ((flags & 0x80) == 0)
            return true;

        // The three bits give 2 to 256 entries, so the count never exceeds the palette of 256.
        const auto count = 2 << (flags & 7);

        if (!has (size_t (count) * 3))
            return false;

        for (int i = 0; i < count; ++i, position += 3)
            palette[i] = juce::PixelARGB (0xff, data[position], data[position + 1], data[position + 2]);

        return true;
    }

    // Sub-blocks up to the empty one; false when the data ends first.
    bool skipSubBlocks()
    {
        while (has (1))
        {
            const auto length = byte();

            if (length == 0)
                return true;

            if (!has (length))
                return false;

            position += length;
        }

        return false;
    }
};

// The image data's sub-blocks joined; a stream cut short keeps what arrived (as JUCE's reader).
juce::MemoryBlock joinGifSubBlocks (GifReader& in)
{
    juce::MemoryOutputStream joined;

    // An empty sub-block ends the data; a block longer than what is left is dropped whole.
    while (in.has (1))
    {
        const auto length = in.byte();

        if (length == 0 || !in.has (length))
            break;

        joined.write (in.data + in.position, length);
        in.position += length;
    }

    return joined.getMemoryBlock();
}

// Decodes the LZW codes into palette indexes, row after row in the interlaced or plain order.
juce::String decodeGifPixels (const juce::MemoryBlock& codes, int minCodeSize, bool interlaced,
                              const juce::PixelARGB* palette, juce::Image& image)
{
    constexpr int maxCodes = 4096;
    // Each table entry is a string stored as its last index (suffix) and the code of the rest
    // (prefix). The stack takes one string in reverse, with one place more than there are codes.
    std::vector<juce::uint16> prefix (maxCodes), suffix (maxCodes), stack (maxCodes + 1);

    // Codes below clearCode are palette indexes, so strings start two above it. A minCodeSize of 2
    // gives clear 4, end 5, first string 6 and codes of 3 bits.
    const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
    int codeSize = minCodeSize + 1, next = clearCode + 2, previous = -1, first = 0;

    for (int i = 0; i < clearCode; ++i)
        suffix[(size_t) i] = (juce::uint16) i;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto hasAlpha = image.hasAlphaChannel();
    int x = 0, y = 0, pass = 0, yStep = interlaced ? 8 : 1;

    // Writes one pixel and moves on; false means that the picture is full. The index stays below
    // clearCode, at most 256, and so within the palette.
    const auto put = [&] (int index)
    {
        auto* p = pixels.getPixelPointer (x, y);

        if (hasAlpha)
            reinterpret_cast<juce::PixelARGB*> (p)->set (palette[index]);
        else
            reinterpret_cast<juce::PixelRGB*> (p)->set (palette[index]);

        if (++x < pixels.width)
            return true;

        x = 0;
        y += yStep;

        // A loop rather than a single test, since a low picture can have passes without rows. At
        // height 2, row 0 is followed by the starts 4 and 2, both outside, and then by row 1. At
        // height 10 the order is 0 8, 4, 2 6, 1 3 5 7 9.
        while (y >= pixels.height)
        {
            if (!interlaced || ++pass > 3)
                return false;

            y = pass == 1 ? 4 : (pass == 2 ? 2 : 1);
            yStep = pass == 1 ? 8 : (pass == 2 ? 4 : 2);
        }

        return true;
    };

    const auto* bytes = static_cast<const juce::uint8*> (codes.getData());
    const auto numBits = codes.getSize() * 8;
    size_t bit = 0;

    // Bits too few for a whole code are left over, and the loop ends without an error.
    while (bit + (size_t) codeSize <= numBits)
    {
        int code = 0;

        // Codes are packed from the lowest bit up and may cross bytes: bit 10 is bit 2 of byte 1.
        for (int i = 0; i < codeSize; ++i, ++bit)
            code |= ((bytes[bit >> 3] >> (bit & 7)) & 1) << i;

        // The tables need no wiping: a code above next is refused, so an old entry cannot be
        // reached before it is written again.
        if (code == clearCode)
        {
            codeSize = minCodeSize + 1;
            next = clearCode + 2;
            previous = -1;
            continue;
        }

        if (code == endCode)
            break;

        // The first code after a clear has no string before it to extend, so it has to be a plain
        // index and adds no entry.
        if (previous < 0)
        {
            if (code >= clearCode)
                return "a code before any string";

            first = code;
            previous = code;

            if (!put (code))
                break;

            continue;
        }

        // A code equal to next is allowed, as it names the entry that this very step is about to
        // add.
        if (code > next)
            return "a code beyond the table";

        const auto incoming = code;
        size_t depth = 0;

        // Such a string is the previous one followed by its own first index. That index is pushed
        // first because the stack empties backwards: after clear, the codes 1 and 6 with a
        // minCodeSize of 2 draw 1, then 1 1.
        if (code == next)
        {
            stack[depth++] = (juce::uint16) first;
            code = previous;
        }

        // Every entry's prefix is an older entry, so the walk ends within the table's size.
        while (code >= clearCode)
        {
            stack[depth++] = suffix[(size_t) code];
            code = prefix[(size_t) code];
        }

        first = code;
        stack[depth++] = (juce::uint16) first;

        // A full table of 4096 entries stays as it is until the next clear code.
        if (next < maxCodes)
        {
            prefix[(size_t) next] = (juce::uint16) previous;
            suffix[(size_t) next] = (juce::uint16) first;

            // Codes widen as soon as next no longer fits: from 3 bits to 4 when it reaches 8, and
            // never beyond 12.
            if (++next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }

        // Keeps the code as it was read, because code itself has been walked down to a plain
        // index.
        previous = incoming;

        // A full picture counts as success, whatever codes are left.
        while (depth > 0)
            if (!put (stack[--depth]))
                return {};
    }

    return {};
}

juce::Image decodeGif (const void* data, size_t numBytes, juce::String* error)
{
    GifReader in{ static_cast<const juce::uint8*> (data), numBytes };
    const auto damaged = [&] (const juce::String& why) { return fail (error, "damaged GIF image: " + why); };

    // 13 bytes are the 6 of the signature and the 7 of the screen descriptor, so the fixed offsets
    // 6, 8 and 10 below are within the data.
    if (!in.has (13) || (std::memcmp (data, "GIF87a", 6) != 0 && std::memcmp (data, "GIF89a", 6) != 0))
        return damaged ("no GIF header");

    if (in.littleEndianShort (6) == 0 || in.littleEndianShort (8) == 0)
        return damaged ("an empty screen");

    juce::PixelARGB palette[256];
    // Indexes beyond a short colour table draw opaque black instead of reading unset entries.
    std::fill (std::begin (palette), std::end (palette), juce::PixelARGB (0xff, 0, 0, 0));
    int transparent = -1;
    in.position = 13;

    if (!in.readPalette (in.data[10], palette))
        return damaged ("the colour table ends early");

    // Extensions and stray bytes before the first picture; only a transparent colour matters.
    for (;;)
    {
        if (!in.has (1))
            return damaged ("no picture");

        const auto tag = in.byte();

        if (tag == ';')
            return damaged ("no picture");

        if (tag == '!')
        {
            if (!in.has (1))
                return damaged ("an extension ends early");

            // The graphic control block: its size byte, then flags whose lowest bit announces a
            // transparent colour, the delay, and the colour's index at offset 4. Only the label is
            // consumed here, so skipSubBlocks starts at the size byte.
            if (in.byte() == 0xf9 && in.has (5) && in.data[in.position] >= 4 && (in.data[in.position + 1] & 1) != 0)
                transparent = in.data[in.position + 4];

            if (!in.skipSubBlocks())
                return damaged ("an extension ends early");

            continue;
        }

        // Any other byte is passed over, and the search goes on with the next one.
        if (tag == ',')
            break;
    }

    // Nine descriptor bytes follow the comma, and at least one more, the code size, has to come
    // after them.
    if (!in.has (10))
        return damaged ("the picture's descriptor ends early");

    // The offsets 0 and 2, the picture's place on the screen, are not read: the result has the
    // size of this first picture alone.
    const auto width = in.littleEndianShort (in.position + 4), height = in.littleEndianShort (in.position + 6);
    const auto flags = in.data[in.position + 8];
    in.position += 9;

    if (width == 0 || height == 0)
        return damaged ("an empty picture");

    // A local table overwrites the global entries from 0 up.
    if (!in.readPalette (flags, palette) || !in.has (1))
        return damaged ("the picture ends early");

    const int minCodeSize = in.byte();

    // Keeps clearCode within the 256 palette entries and the first code width at 9 bits or less.
    if (minCodeSize < 1 || minCodeSize > 8)
        return damaged ("code size " + juce::String (minCodeSize));

    const auto codes = joinGifSubBlocks (in);

    // 50 bytes of codes allow 50 * 10923 + 4096 = 550246 pixels, so a claim of 1000 x 1000 is
    // refused before the image is made.
    if (juce::int64 (width) * height > juce::int64 (codes.getSize()) * maxGifPixelsPerByte + 4096)
        return damaged ("its size (" + juce::String (width) + " x " + juce::String (height) +
                        ") needs more data than the file holds");

    // Comes after both colour tables, either of which would overwrite the entry.
    if (transparent >= 0)
        palette[transparent] = juce::PixelARGB (0, 0, 0, 0);

    // Cleared, because a stream cut short leaves the remaining pixels unwritten.
    juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    image.getProperties()->set ("originalImageHadAlpha", transparent >= 0);

    if (const auto why = decodeGifPixels (codes, minCodeSize, (flags & 0x40) != 0, palette, image); why.isNotEmpty())
        return damaged (why);

    return image;
}

bool isJpeg (const void* data, size_t numBytes)
{
    const auto* b = static_cast<const unsigned char*> (data);
    // The start marker and the first byte of the marker after it.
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
    // Emptied first, so a reason from an earlier call does not outlast a success.
    if (error != nullptr)
        error->clear();

    // Also answers the empty blocks of the stream and file versions, before the signature tests
    // read the data.
    if (data == nullptr || numBytes == 0)
        return fail (error, "the image data is empty");

    if (isPng (data, numBytes))
        return decodePng (data, numBytes, error);

    if (isJpeg (data, numBytes))
        return decodeJpeg (data, numBytes, error);

    if (numBytes >= 3 && std::memcmp (data, "GIF", 3) == 0)
        return decodeGif (data, numBytes, error);

    return fail (error, "not a PNG, JPEG or GIF image");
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
    // Elements still to be searched are kept in a list instead of recursing, so deep nesting does
    // not use up the call stack.
    juce::Array<juce::XmlElement*> parents{ &svg };

    while (!parents.isEmpty())
    {
        auto* parent = parents.removeAndReturn (parents.size() - 1);

        for (auto* child = parent->getFirstChildElement(); child != nullptr;)
        {
            // Fetched before the child may be deleted below.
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
                // A link that is not base64 gives nothing to decode, and its element stays; it
                // goes only when bytes came out and decode refuses them.
                decodes = !juce::Base64::convertFromBase64 (bytes, base64) ||
                          decode (bytes.getData(), bytes.getDataSize()).isValid();
            }
            else if (link.isNotEmpty())
            {
                const auto linked = juce::File().getParentDirectory().getChildFile (link);
                // An element linking to a file that does not exist stays as well.
                decodes = !linked.existsAsFile() || decodeFile (linked).isValid();
            }

            // The second argument deletes the element along with removing it.
            if (!decodes)
                parent->removeChildElement (child, true);

            child = next;
        }
    }
}

} // namespace vezu::ImageDecoding
