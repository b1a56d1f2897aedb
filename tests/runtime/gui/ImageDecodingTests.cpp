// Decoding outside pictures: every PNG layout gives the image JUCE's reader gives, damaged,
// truncated and oversized PNGs give an error instead of a crash, and SVG documents lose the
// pictures that would not decode.

#include "runtime/gui/ImageDecoding.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

namespace vezu::test
{
namespace
{

// A PNG file written chunk by chunk, so that tests can make layouts JUCE's writer never makes
// and damage that still carries valid checksums.
struct PngBuilder
{
    // PNG stores its numbers with the highest byte first, whatever the machine's own order: a
    // width of 23 goes out as 0, 0, 0, 23.
    static void putBigEndian (juce::MemoryOutputStream& out, juce::uint32 v)
    {
        const juce::uint8 b[] = { juce::uint8 (v >> 24), juce::uint8 (v >> 16), juce::uint8 (v >> 8), juce::uint8 (v) };
        out.write (b, 4);
    }

    // Writes length, type, body and checksum. The length counts the body alone, while the checksum
    // covers type and body, which is why those two are joined in one block first. type must have
    // at least four characters, as exactly four are read.
    void chunk (const char* type, const juce::MemoryBlock& body)
    {
        putBigEndian (out, (juce::uint32) body.getSize());
        juce::MemoryBlock typed (type, 4);
        typed.append (body.getData(), body.getSize());
        out.write (typed.getData(), typed.getSize());
        putBigEndian (out,
                      (juce::uint32) crc32 (0, static_cast<const Bytef*> (typed.getData()), (uInt) typed.getSize()));
    }

    // The first chunk of a PNG, so it has to be called before the others. The body is 13 bytes:
    // two sizes of 4 and five single bytes, of which the two fixed zeros are the compression and
    // filter methods. Nothing is checked here, so a test can state a size its data does not fill.
    void header (juce::uint32 width, juce::uint32 height, int bitDepth, int colourType, int interlace = 0)
    {
        juce::MemoryOutputStream body;
        putBigEndian (body, width);
        putBigEndian (body, height);
        const juce::uint8 rest[] = { juce::uint8 (bitDepth), juce::uint8 (colourType), 0, 0, juce::uint8 (interlace) };
        body.write (rest, sizeof (rest));
        chunk ("IHDR", body.getMemoryBlock());
    }

    // Raw rows, each with its filter byte first, compressed into one IDAT.
    void data (const juce::MemoryBlock& raw)
    {
        juce::MemoryOutputStream compressed;
        {
            // The inner scope matters: the compressor writes out its last bytes when it is
            // destroyed, and without it the chunk would be built from an incomplete stream.
            juce::GZIPCompressorOutputStream zip (compressed, 9);
            zip.write (raw.getData(), raw.getSize());
        }
        chunk ("IDAT", compressed.getMemoryBlock());
    }

    // Adds the empty end chunk on each call, so it is meant to be called once, after the last
    // data.
    juce::MemoryBlock finish()
    {
        chunk ("IEND", {});
        return out.getMemoryBlock();
    }

    // The signature is written on construction, so whatever chunk comes first follows it.
    PngBuilder()
    {
        const juce::uint8 signature[] = { 137, 80, 78, 71, 13, 10, 26, 10 };
        out.write (signature, 8);
    }

    // The file so far. Chunks are appended as they are called, so the order of the calls is the
    // order in the file.
    juce::MemoryOutputStream out;
};

// Rows of a pattern that touches every byte value, filter 0, bytesPerRow bytes each.
juce::MemoryBlock patternRows (int height, int bytesPerRow, juce::uint8 filter = 0)
{
    juce::MemoryOutputStream raw;

    for (int y = 0; y < height; ++y)
    {
        // The filter byte comes on top of bytesPerRow, so the block holds height * (bytesPerRow +
        // 1) bytes.
        raw.writeByte ((char) filter);

        // 37 is odd, so a row does not repeat a value within 256 bytes, and 101 shifts each row
        // against the one above. At x = 7, y = 1 the sum is 360, stored as 104.
        for (int x = 0; x < bytesPerRow; ++x)
            raw.writeByte ((char) ((x * 37 + y * 101) & 0xff));
    }

    return raw.getMemoryBlock();
}

// Builds a whole file of pattern data. channels must agree with colourType, since the row size is
// worked out from it: 1 for types 0 and 3, 2 for 4, 3 for 2 and 4 for 6. Type 3 also needs palette
// set. The chunks go out in the order PNG requires: header, palette, transparency, data.
juce::MemoryBlock pngOf (int width, int height, int bitDepth, int colourType, int channels, bool palette = false,
                         bool transparency = false, int interlace = 0)
{
    PngBuilder png;
    png.header ((juce::uint32) width, (juce::uint32) height, bitDepth, colourType, interlace);

    if (palette)
    {
        juce::MemoryOutputStream entries;
        // One entry for each value a pixel of this depth can hold, so no index of the pattern
        // falls outside the palette. The third byte wraps from i = 86 on, where i * 3 = 258 is
        // stored as 2.
        for (int i = 0; i < (1 << bitDepth); ++i)
            for (auto v : { i, 255 - i, i * 3 })
                entries.writeByte ((char) v);
        png.chunk ("PLTE", entries.getMemoryBlock());
    }

    if (transparency)
    {
        juce::MemoryOutputStream trns;
        // With a palette the chunk lists alphas for the first 16 entries, 0 to 240 in steps of 16.
        // Without one it names a single transparent colour, 16 bits per channel at every depth.
        // 0x25 is 37, the pattern's second byte, so in the 16-bit grey picture the first pixel,
        // bytes 0 and 37, is the one that matches.
        if (palette)
            for (int i = 0; i < 16; ++i)
                trns.writeByte ((char) (i * 16));
        else
            for (int i = 0; i < channels; ++i)
                trns.writeShortBigEndian (0x25);
        png.chunk ("tRNS", trns.getMemoryBlock());
    }

    // Rounds the bits of a row up to whole bytes, as each PNG row starts on a byte: 19 columns of
    // 1 bit take (19 + 7) / 8 = 3 bytes.
    const auto rowBytes = [&] (int columns) { return (columns * channels * bitDepth + 7) / 8; };

    if (interlace == 0)
    {
        png.data (patternRows (height, rowBytes (width)));
        return png.finish();
    }

    // The seven passes of the interlaced layout, one after the other.
    juce::MemoryBlock passes;
    // For each pass the first column, first row, column step and row step.
    const int adam7[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                              { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };

    for (const auto& p : adam7)
    {
        // Counts the columns from p[0] in steps of p[2], rounding up. At width 17 the second pass
        // has (17 - 4 + 7) / 8 = 2 of them, columns 4 and 12.
        const auto columns = (width - p[0] + p[2] - 1) / p[2];
        const auto rows = (height - p[1] + p[3] - 1) / p[3];

        // A pass without pixels has no bytes in the file, not even filter bytes, so it must be
        // left out entirely.
        if (columns > 0 && rows > 0)
        {
            const auto pass = patternRows (rows, rowBytes (columns));
            passes.append (pass.getData(), pass.getSize());
        }
    }

    png.data (passes);
    return png.finish();
}

// A GIF of 8 colours, colour i being (i * 40, 255 - i * 30, i * 9). Its codes are LZW strings, or
// single pixels with a clear code before the table would widen them (what simple encoders write).
juce::MemoryBlock gifOf (int width, int height, const std::vector<int>& indexes, int transparent = -1,
                         bool interlaced = false, int minCodeSize = 3, bool strings = false)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    // writeShort puts the low byte first, which is the order GIF uses.
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    out.writeByte ((char) 0x82); // a global table of 8 colours
    out.writeByte (0);
    out.writeByte (0);

    // The red of colour 7 is 280 and wraps to 24. The test that reads the file back casts the same
    // formula, so both sides agree.
    for (int i = 0; i < 8; ++i)
        for (auto v : { i * 40, 255 - i * 30, i * 9 })
            out.writeByte ((char) v);

    if (transparent >= 0)
    {
        // The flag byte 1 says that the transparent index counts. The block applies to the picture
        // after it, so it has to come before the descriptor that starts with a comma.
        const juce::uint8 control[] = { '!', 0xf9, 4, 1, 0, 0, (juce::uint8) transparent, 0 };
        out.write (control, sizeof (control));
    }

    out.writeByte (',');
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    out.writeByte (interlaced ? 0x40 : 0);
    // The size goes into the file as given, even an impossible one. The limits below apply to the
    // writer alone, so a size of 93 still gets well-formed 12-bit codes after it.
    out.writeByte ((char) minCodeSize);

    juce::MemoryOutputStream codes;
    juce::uint32 bits = 0;
    int numBits = 0;
    // Codes start one bit wider than the pixels, to make room for the clear and end codes. For a
    // size of 3 that is 4 bits, clear 8, end 9 and the first free entry 10.
    auto codeSize = juce::jlimit (2, 12, minCodeSize + 1);
    const auto clear = 1 << juce::jlimit (2, 11, minCodeSize);
    // Packs codes from the lowest bit up, so clear 8 followed by pixel 2 in 4 bits gives the byte
    // 0x28. At most 7 bits wait between calls, and with a 12-bit code added they fit the 32 bits
    // easily. codeSize is captured by reference, so a change applies from the next code.
    const auto put = [&] (int code)
    {
        bits |= juce::uint32 (code) << numBits;
        for (numBits += codeSize; numBits >= 8; numBits -= 8, bits >>= 8)
            codes.writeByte ((char) (bits & 0xff));
    };

    if (strings)
    {
        // The decoder adds each entry one code later than the encoder, hence "next + 1".
        std::map<std::pair<int, int>, int> table;
        // current is the code of the string matched so far, starting as the first pixel, so
        // indexes must not be empty. The table is never cleared when it fills up, so a picture has
        // to get by with fewer than 4096 codes. With at most one new entry per pixel, the 1200
        // pixels of the largest mixed pattern do.
        int next = clear + 2, current = indexes.front();
        put (clear);

        for (size_t i = 1; i < indexes.size(); ++i)
        {
            // The key is the code of a known string and the pixel after it. A hit makes the string
            // longer and writes nothing yet.
            if (auto found = table.find ({ current, indexes[i] }); found != table.end())
            {
                current = found->second;
                continue;
            }

            put (current);
            table[{ current, indexes[i] }] = next++;
            current = indexes[i];

            // Starting from 4 bits, making entry 16 moves next to 17, and the codes that follow
            // have 5 bits. The decoder must switch at the same code, or it misreads the rest.
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }

        put (current);
        // No entry is made for the last string, yet the decoder still adds one on reading it. The
        // end code may therefore need the wider size already.
        if (next + 1 > (1 << codeSize) && codeSize < 12)
            ++codeSize;
    }
    else
    {
        for (size_t i = 0; i < indexes.size(); ++i)
        {
            // With a size of 3 this clears every 6 pixels. The decoder adds 5 entries in between,
            // 10 to 14, and so stays below 16, where the codes would grow to 5 bits.
            if (i % size_t (clear - 2) == 0)
                put (clear);
            put (indexes[i]);
        }
    }

    put (clear + 1);
    // The last byte is filled up with zero bits, so the end code is not lost.
    if (numBits > 0)
        codes.writeByte ((char) (bits & 0xff));

    const auto* c = static_cast<const char*> (codes.getData());
    // GIF data is cut into blocks of at most 255 bytes, each after its length in one byte. The
    // zero written after the loop is the empty block that ends them.
    for (size_t done = 0; done < codes.getDataSize(); done += 255)
    {
        const auto n = juce::jmin ((size_t) 255, codes.getDataSize() - done);
        out.writeByte ((char) n);
        out.write (c + done, n);
    }

    out.writeByte (0);
    out.writeByte (';');
    return out.getMemoryBlock();
}

// Indexes from 0 to 7. i * 5 alone would repeat every 8 pixels; the two divisions keep shifting
// that cycle. For i = 23 the sum is 115 + 3 + 1 = 119, giving 7.
std::vector<int> gifPattern (int count)
{
    std::vector<int> indexes;
    for (int i = 0; i < count; ++i)
        indexes.push_back ((i * 5 + i / 7 + i / 23) % 8);
    return indexes;
}

// The undamaged PNG that the damage and SVG tests start from. Its alpha is x * y cut to a byte, so
// the first row and column are fully transparent and the far corner wraps, 22 * 16 = 352 becoming
// 96.
juce::MemoryBlock juceWrittenPng()
{
    juce::Image image (juce::Image::ARGB, 23, 17, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x * 11), (juce::uint8) (y * 15), 90, (juce::uint8) (x * y)));

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Compares pixels along with format, size and the alpha property that JUCE's readers set. The
// order counts: the properties and the pixel loop need two valid images of equal bounds. A failed
// ASSERT leaves just this function, and the calling test goes on with its next case.
void expectSameImage (const juce::Image& a, const juce::Image& b, const juce::String& name)
{
    ASSERT_TRUE (a.isValid()) << name;
    ASSERT_TRUE (b.isValid()) << name;
    ASSERT_EQ (a.getFormat(), b.getFormat()) << name;
    ASSERT_EQ (a.getBounds(), b.getBounds()) << name;
    EXPECT_EQ (a.getProperties()->getWithDefault ("originalImageHadAlpha", {}),
               b.getProperties()->getWithDefault ("originalImageHadAlpha", {}))
        << name;

    // Differences are counted, so a wrong image gives one message rather than one per pixel.
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0) << name;
}

} // namespace

TEST (ImageDecoding, EveryPngLayoutGivesTheImageJucesReaderGives)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock png;
    };

    const Case cases[] = {
        { "JUCE-written RGBA", juceWrittenPng() },
        { "grey 8", pngOf (13, 7, 8, 0, 1) },
        { "grey 1", pngOf (19, 5, 1, 0, 1) },
        { "grey 16 with tRNS", pngOf (9, 6, 16, 0, 1, false, true) },
        { "grey + alpha", pngOf (11, 4, 8, 4, 2) },
        { "RGB 8", pngOf (10, 10, 8, 2, 3) },
        { "RGB 8 with tRNS", pngOf (10, 10, 8, 2, 3, false, true) },
        { "RGB 16", pngOf (7, 3, 16, 2, 3) },
        { "RGBA 16", pngOf (5, 8, 16, 6, 4) },
        { "palette 8", pngOf (12, 9, 8, 3, 1, true) },
        { "palette 4 with tRNS", pngOf (15, 9, 4, 3, 1, true, true) },
        { "RGBA interlaced", pngOf (17, 13, 8, 6, 4, false, false, 1) },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto ours = ImageDecoding::decode (c.png.getData(), c.png.getSize(), &error);
        EXPECT_TRUE (error.isEmpty()) << c.name << ": " << error;

        // The stream reads the block in place instead of copying it, so the block must outlive it.
        juce::MemoryInputStream in (c.png, false);
        expectSameImage (ours, juce::PNGImageFormat().decodeImage (in), c.name);
    }
}

TEST (ImageDecoding, DamagedPngsGiveAnErrorInsteadOfACrash)
{
    const auto valid = juceWrittenPng();
    const auto* bytes = static_cast<const char*> (valid.getData());

    // The first IDAT byte after its length and type.
    const auto* end = bytes + valid.getSize();
    const char tag[] = "IDAT";
    // The search takes the four letters without the terminating zero. idat is the position of the
    // type itself, so the chunk's data begins at idat + 4. If nothing is found, the result equals
    // the file size and the check below stops the test.
    const auto idat = (int) (std::search (bytes, end, tag, tag + 4) - bytes);
    ASSERT_LT (idat, (int) valid.getSize());

    auto flipped = valid;
    // XOR with a value other than zero always changes the byte. It lies in the chunk's data while
    // the stored checksum stays as it was, hence the chunk name expected in the error.
    static_cast<char*> (flipped.getData())[idat + 10] ^= 0x5a;

    // Rows whose filter byte is no filter at all, under valid checksums.
    PngBuilder badFilter;
    // 8 RGB pixels of one byte per channel make the 24 bytes per row used below. PNG defines the
    // filters 0 to 4, so 9 is none of them.
    badFilter.header (8, 4, 8, 2);
    badFilter.data (patternRows (4, 24, 9));

    // A row short: the compressed data ends before the picture does.
    PngBuilder shortRows;
    shortRows.header (8, 4, 8, 2);
    shortRows.data (patternRows (3, 24));

    struct Case
    {
        const char* name;
        juce::MemoryBlock png;
        const char* reason;
    };

    // Twenty bytes end after the width: 8 of signature, 4 of length, 4 of type and 4 of width. The
    // last 12 bytes of the file are the whole end chunk, which has no body, so that cut leaves the
    // picture data complete and must be refused all the same.
    const Case cases[] = {
        { "only the signature", juce::MemoryBlock (bytes, 8), "damaged PNG" },
        { "cut in the header", juce::MemoryBlock (bytes, 20), "damaged PNG" },
        { "cut in the data", juce::MemoryBlock (bytes, (size_t) idat + 30), "damaged PNG" },
        { "cut before the end chunk", juce::MemoryBlock (bytes, valid.getSize() - 12), "damaged PNG" },
        { "a flipped data byte", flipped, "IDAT" },
        { "a bad filter byte", badFilter.finish(), "bad adaptive filter value" },
        { "too few rows", shortRows.finish(), "damaged PNG" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (ImageDecoding::decode (c.png.getData(), c.png.getSize(), &error).isValid()) << c.name;
        EXPECT_TRUE (error.contains (c.reason)) << c.name << ": " << error;
    }
}

TEST (ImageDecoding, SizesTheDataCannotHoldAreRefusedBeforeAllocating)
{
    struct Case
    {
        juce::uint32 width, height;
        const char* reason;
    };

    // Within libpng's own limits, but far beyond what a few compressed bytes can fill.
    for (const auto& c : { Case{ 900000, 900000, "too large" }, Case{ 20000, 5000, "more data than the file holds" } })
    {
        PngBuilder png;
        // At 4 bytes per pixel the sizes ask for 3.24 million million bytes and 400 million bytes,
        // against 17 raw bytes of data. The second is modest enough to pass a plain size limit, so
        // it takes a comparison with the length of the data to refuse it.
        png.header (c.width, c.height, 8, 6);
        png.data (patternRows (1, 16));
        const auto file = png.finish();

        juce::String error;
        EXPECT_FALSE (ImageDecoding::decode (file.getData(), file.getSize(), &error).isValid()) << c.width;
        EXPECT_TRUE (error.contains (c.reason)) << error;
    }
}

TEST (ImageDecoding, JpegsDecodeAsJucesReaderDoesAndDamagedOnesGiveAnError)
{
    juce::Image picture (juce::Image::RGB, 37, 21, true);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y,
                                juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 12), (juce::uint8) (x * y)));

    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (picture, out);
    const auto jpeg = out.getMemoryBlock();

    juce::String error;
    juce::MemoryInputStream in (jpeg, false);
    // JPEG is lossy, so the result is compared with what JUCE's reader makes of the same bytes,
    // not with the picture drawn above.
    expectSameImage (ImageDecoding::decode (jpeg.getData(), jpeg.getSize(), &error),
                     juce::JPEGImageFormat().decodeImage (in), "JPEG");
    EXPECT_TRUE (error.isEmpty()) << error;

    // JUCE's own reader dies on most of these (its libjpeg error handler returns).
    auto undefinedTable = jpeg;
    auto* bytes = static_cast<juce::uint8*> (undefinedTable.getData());
    // The frame header holds 2 bytes of marker, 2 of length and 6 of precision, size and component
    // count. The first component follows with its id, its sampling and its table number, which is
    // the byte at i + 12. JPEG has tables 0 to 3, so 9 cannot have been defined.
    for (size_t i = 0; i + 5 < undefinedTable.getSize(); ++i)
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) // the frame header: point a component at table 9
            bytes[i + 4 + 6 + 2] = 9;

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    // The cut in the scan is the subtle case: libjpeg treats missing data at the end as a warning
    // and fills up the picture, but decode has to report it as damage.
    const Case cases[] = {
        { "only the start marker", juce::MemoryBlock (jpeg.getData(), 3) },
        { "cut in the tables", juce::MemoryBlock (jpeg.getData(), 100) },
        { "cut in the scan", juce::MemoryBlock (jpeg.getData(), jpeg.getSize() - 40) },
        { "an undefined quantisation table", undefinedTable },
    };

    for (const auto& c : cases)
    {
        // error is shared by the cases, so it is cleared to keep an earlier message from passing
        // for this one.
        error.clear();
        EXPECT_FALSE (ImageDecoding::decode (c.data.getData(), c.data.getSize(), &error).isValid()) << c.name;
        EXPECT_TRUE (error.startsWith ("damaged JPEG image: ")) << c.name << ": " << error;
    }
}

TEST (ImageDecoding, GifsDecodeToTheirPixelsAndDamagedOnesGiveAnError)
{
    // JUCE's own GIF reader reads before its buffer on every file (UBSan), so the expected image
    // is drawn from the indexes the file was written from.
    struct Valid
    {
        const char* name;
        int width, height;
        std::vector<int> indexes;
        int transparent = -1;
        bool interlaced = false;
        int minCodeSize = 3;
        bool strings = false;
    };

    // The number of indexes must be width * height. In a run of one colour each string is the one
    // before plus a pixel, so the file uses codes the decoder is only just about to add.
    const Valid valid[] = {
        { "strings", 40, 30, gifPattern (1200), -1, false, 3, true },
        { "strings, interlaced", 23, 17, gifPattern (23 * 17), 5, true, 3, true },
        { "strings of one colour", 64, 64, std::vector<int> (64 * 64, 2), -1, false, 2, true },
        { "plain", 13, 9, gifPattern (13 * 9) },
        { "transparent", 6, 11, gifPattern (66), 3 },
        { "interlaced", 7, 19, gifPattern (7 * 19), -1, true },
    };

    juce::String error;

    for (const auto& c : valid)
    {
        const auto gif = gifOf (c.width, c.height, c.indexes, c.transparent, c.interlaced, c.minCodeSize, c.strings);
        const auto image = ImageDecoding::decode (gif.getData(), gif.getSize(), &error);
        ASSERT_TRUE (image.isValid()) << c.name << ": " << error;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.name;
        EXPECT_EQ (image.hasAlphaChannel(), c.transparent >= 0) << c.name;

        // Rows in the order the file holds them: every 8th from 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1 when interlaced.
        std::vector<int> rows;
        // rows[r] is the line of the picture where the r-th stored row belongs. For height 17 and
        // interlacing it starts 0, 8, 16, 4, 12, 2.
        if (c.interlaced)
            for (auto [from, step] : { std::pair{ 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
                for (int y = from; y < c.height; y += step)
                    rows.push_back (y);
        else
            for (int y = 0; y < c.height; ++y)
                rows.push_back (y);

        int differing = 0;
        for (int r = 0; r < c.height; ++r)
            for (int x = 0; x < c.width; ++x)
            {
                // c.indexes is in stored order, so r counts rows of the file and rows[r] gives the
                // place to look in the image. Without a transparent colour the field is -1, which
                // no index equals.
                const auto i = c.indexes[size_t (r * c.width + x)];
                const auto expected =
                    i == c.transparent
                        ? juce::Colour (0x00000000)
                        : juce::Colour ((juce::uint8) (i * 40), (juce::uint8) (255 - i * 30), (juce::uint8) (i * 9));
                differing += image.getPixelAt (x, rows[(size_t) r]) != expected ? 1 : 0;
            }

        EXPECT_EQ (differing, 0) << c.name;
    }

    // A code far beyond the table where the third pixel should be.
    auto beyondTable = gifOf (4, 4, { 1, 2, 3 });
    // The file ends with the last code byte, the empty block and the closing semicolon, so this is
    // the byte before the last code byte. It holds the 4-bit codes of pixels 2 and 3, which both
    // become 15 while the next entry to be added is 10.
    static_cast<juce::uint8*> (beyondTable.getData())[beyondTable.getSize() - 4] = 0xff;

    struct Case
    {
        const char* name;
        juce::MemoryBlock gif;
    };

    const auto plain = gifOf (4, 4, gifPattern (16));
    // The header takes 13 bytes and the colour table 24. Twenty bytes therefore stop inside the
    // table, and 37 stop right after it, before the picture's comma.
    const Case damaged[] = {
        { "a code size of 93 (JUCE's reader writes past its tables)", gifOf (4, 4, gifPattern (16), -1, false, 93) },
        { "a code size of 0", gifOf (4, 4, gifPattern (16), -1, false, 0) },
        { "cut in the colour table", juce::MemoryBlock (plain.getData(), 20) },
        { "cut before the picture", juce::MemoryBlock (plain.getData(), 37) },
        { "codes beyond the table", beyondTable },
    };

    for (const auto& c : damaged)
    {
        error.clear();
        EXPECT_FALSE (ImageDecoding::decode (c.gif.getData(), c.gif.getSize(), &error).isValid()) << c.name;
        EXPECT_TRUE (error.startsWith ("damaged GIF image: ")) << c.name << ": " << error;
    }

    // Input of no known format has no fixed wording to expect, just some message.
    for (const auto& junk : { juce::String ("not a picture at all"), juce::String() })
    {
        error.clear();
        EXPECT_FALSE (ImageDecoding::decode (junk.toRawUTF8(), junk.getNumBytesAsUTF8(), &error).isValid());
        EXPECT_TRUE (error.isNotEmpty());
    }

    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-image.png");
    EXPECT_FALSE (ImageDecoding::decodeFile (missing, &error).isValid());
    EXPECT_TRUE (error.contains ("could not be read")) << error;
}

TEST (ImageDecoding, SvgDocumentsLoseOnlyThePicturesThatWouldNotDecode)
{
    const auto valid = juceWrittenPng();
    auto damaged = valid;
    // Shrinking the block drops the end of the file and keeps the start, so the data still looks
    // like a PNG until it is decoded.
    damaged.setSize (valid.getSize() - 40);

    const auto standard = [] (const juce::MemoryBlock& b)
    { return "data:image/png;base64," + juce::Base64::toBase64 (b.getData(), b.getSize()); };

    // The file is deleted when this object goes, so it has to live until the document has been
    // processed.
    juce::TemporaryFile brokenFile (".png");
    ASSERT_TRUE (brokenFile.getFile().replaceWithData (damaged.getData(), damaged.getSize()));

    // The pictures sit at two depths and come both as embedded data and as a file path, so the
    // removal must search nested elements and follow both kinds of link.
    auto svg = juce::parseXML ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\"><g>"
                               "<image id=\"good\" width=\"23\" height=\"17\" xlink:href=\"" +
                               standard (valid) +
                               "\"/>"
                               "<image id=\"bad\" width=\"23\" height=\"17\" xlink:href=\"" +
                               standard (damaged) +
                               "\"/></g>"
                               "<image id=\"badFile\" width=\"9\" height=\"9\" xlink:href=\"" +
                               brokenFile.getFile().getFullPathName() +
                               "\"/>"
                               "<rect id=\"kept\" width=\"4\" height=\"4\"/></svg>");
    ASSERT_NE (svg, nullptr);

    ImageDecoding::removeUndecodableImages (*svg);

    juce::StringArray left;
    // Two levels are enough for this document, as nothing lies deeper than the children of the
    // group.
    for (auto* e : svg->getChildIterator())
    {
        left.add (e->getStringAttribute ("id"));
        for (auto* inner : e->getChildIterator())
            left.add (inner->getStringAttribute ("id"));
    }

    // The group has no id and adds an empty entry, hence the leading comma. It also shows that the
    // group itself survives the loss of one of its pictures.
    EXPECT_EQ (left.joinIntoString (","), ",good,kept");

    // What is left goes through JUCE's parser, which decodes the kept picture itself.
    EXPECT_NE (juce::Drawable::createFromSVG (*svg), nullptr);
}

} // namespace vezu::test
