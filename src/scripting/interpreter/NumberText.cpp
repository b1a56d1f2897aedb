#include "scripting/interpreter/NumberText.h"

#include "scripting/interpreter/ScriptNumber.h"
#include "scripting/interpreter/TextLimit.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vezu
{

namespace
{
// The decimals the framework writes a double with, by magnitude (1e-5 < |x| < 1e6).
int decimalPlacesFor (double magnitude) noexcept
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-1)
            return 16;
        if (magnitude >= 1.0e-2)
            return 17;
        if (magnitude >= 1.0e-3)
            return 18;
        if (magnitude >= 1.0e-4)
            return 19;
        return 20;
    }

    if (magnitude < 1.0e1)
        return 15;
    if (magnitude < 1.0e2)
        return 14;
    if (magnitude < 1.0e3)
        return 13;
    if (magnitude < 1.0e4)
        return 12;
    if (magnitude < 1.0e5)
        return 11;
    return 10;
}

struct PowersOfTen
{
    unsigned __int128 values[21];
};

constexpr PowersOfTen makePowersOfTen()
{
    PowersOfTen p{};
    p.values[0] = 1;

    for (int i = 1; i < 21; ++i)
        p.values[i] = p.values[i - 1] * 10;

    return p;
}

const PowersOfTen& powersOfTen() noexcept
{
    static constexpr auto table = makePowersOfTen();
    return table;
}

// "00" to "99": the digits are written two a step, with one division for both.
constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

// Writes n's decimal digits (at least minDigits, zero-padded) so that they end before end.
char* writeDigitsBefore (char* end, std::uint64_t n, int minDigits) noexcept
{
    while (n >= 100)
    {
        const auto pair = (size_t) (n % 100) * 2;
        n /= 100;
        end -= 2;
        std::memcpy (end, digitPairs + pair, 2);
        minDigits -= 2;
    }

    if (n >= 10)
    {
        end -= 2;
        std::memcpy (end, digitPairs + (size_t) n * 2, 2);
        minDigits -= 2;
    }
    else
    {
        *--end = (char) ('0' + (int) n);
        --minDigits;
    }

    for (; minDigits > 0; --minDigits)
        *--end = '0';

    return end;
}

// What printf's "%.*f" writes for a double of magnitude 1e-5 to 1e6 (always normal), with
// trailing zeros trimmed down to one: the double's exact value times 10^decimals, rounded half
// to even as printf rounds. The mantissa (below 2^53) times 10^decimals (at most 10^20) fits
// 128 bits, and the rounded result is below 2^54.
// Writes the text so that it ends before bufferEnd; returns its start.
char* writeFixed (char* bufferEnd, double x, int decimals) noexcept
{
    using u128 = unsigned __int128;

    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto mantissa = (bits & ((std::uint64_t (1) << 52) - 1)) | (std::uint64_t (1) << 52);
    const auto shift = 1075 - (int) ((bits >> 52) & 0x7ff); // 33 to 69 in this range

    const auto scale = powersOfTen().values[decimals];
    const auto product = (u128) mantissa * scale;
    auto rounded = (std::uint64_t) (product >> shift);
    const auto remainder = product & ((u128 (1) << shift) - 1);
    const auto half = u128 (1) << (shift - 1);

    if (remainder > half || (remainder == half && (rounded & 1) != 0))
        ++rounded;

    const bool belowOne = scale > (u128) rounded;
    const auto whole = belowOne ? std::uint64_t (0) : rounded / (std::uint64_t) scale;
    auto fraction = belowOne ? rounded : rounded % (std::uint64_t) scale;

    // Trailing zeros go first, down to one digit after the point (in steps: most fractions a
    // script prints are short). Past the steps of eight, each smaller step can be taken at most
    // once: taking it twice would have been a larger step.
    int numFractionDigits = decimals;

    while (numFractionDigits > 8 && fraction % 100000000u == 0)
    {
        fraction /= 100000000u;
        numFractionDigits -= 8;
    }

    if (numFractionDigits > 4 && fraction % 10000u == 0)
    {
        fraction /= 10000u;
        numFractionDigits -= 4;
    }

    if (numFractionDigits > 2 && fraction % 100u == 0)
    {
        fraction /= 100u;
        numFractionDigits -= 2;
    }

    if (numFractionDigits > 1 && fraction % 10u == 0)
    {
        fraction /= 10u;
        --numFractionDigits;
    }

    auto* p = writeDigitsBefore (bufferEnd, fraction, numFractionDigits);
    *--p = '.';
    p = writeDigitsBefore (p, whole, 1);

    if (x < 0)
        *--p = '-';

    return p;
}

// A whole number below 1e6 in magnitude, as "%.1f" writes it.
char* writeWhole (char* bufferEnd, int x) noexcept
{
    auto* p = bufferEnd;
    *--p = '0';
    *--p = '.';
    p = writeDigitsBefore (p, (std::uint64_t) std::abs (x), 1);

    if (x < 0)
        *--p = '-';

    return p;
}

// The framework casts a double to int on its way to text, which NaN makes undefined.
juce::String frameworkText (const juce::var& v)
{
    return v.isDouble() && std::isnan ((double) v) ? juce::String ("nan") : v.toString();
}

constexpr size_t numberBufferSize = 48;

// A double between 1e-5 and 1e6 in magnitude written so that it ends before bufferEnd (which
// has numberBufferSize bytes before it); returns its start, or null for any other double.
char* writeNumber (char* bufferEnd, double x) noexcept
{
    const auto magnitude = std::abs (x);

    if (!(magnitude > 1.0e-5 && magnitude < 1.0e6)) // NaN too
    {
        if (x != 0)
            return nullptr;

        // The framework writes zero in scientific notation and trims it back to "0.0", sign kept.
        auto* p = writeWhole (bufferEnd, 0);

        if (std::signbit (x))
            *--p = '-';

        return p;
    }

    return (double) (int) x == x ? writeWhole (bufferEnd, (int) x)
                                 : writeFixed (bufferEnd, x, decimalPlacesFor (magnitude));
}

// One side of a joined text: its bytes, wherever they are.
class TextPart
{
public:
    explicit TextPart (const juce::var& v)
    {
        if (const auto& bytes = VarBytes::get(); bytes.isValid())
        {
            if (const auto* text = bytes.textOf (v))
            {
                // A text holds no null before its end: strlen measures it without decoding.
                start = text->getCharPointer().getAddress();
                size = std::strlen (start);
                return;
            }

            if (bytes.typeOf (v) == VarBytes::Type::floating)
            {
                auto* end = buffer + sizeof (buffer);

                if (const auto* written = writeNumber (end, bytes.doubleOf (v)))
                {
                    start = written;
                    size = (size_t) (end - written);
                    return;
                }
            }
        }

        const auto& text = made.emplace (textOf (v));
        start = text.getCharPointer().getAddress();
        size = std::strlen (start);
    }

    const char* start = nullptr;
    size_t size = 0;

private:
    char buffer[numberBufferSize];
    std::optional<juce::String> made; // only the rare kinds make one

    JUCE_DECLARE_NON_COPYABLE (TextPart)
};
} // namespace

juce::String textOf (const juce::var& v)
{
    const auto& bytes = VarBytes::get();

    if (!bytes.isValid() || bytes.typeOf (v) != VarBytes::Type::floating)
        return frameworkText (v);

    const auto x = bytes.doubleOf (v);

    if (std::isnan (x))
        return "nan";

    char buffer[numberBufferSize];
    auto* end = buffer + sizeof (buffer);

    if (const auto* start = writeNumber (end, x))
        return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end));

    return v.toString();
}

juce::var joinedText (const juce::var& a, const juce::var& b)
{
    const TextPart first (a), second (b);
    const auto total = first.size + second.size;

    if (!textlimit::fits (total))
        return {};

    juce::String joined;

    if (total > 0)
    {
        // A new text's storage is its own: both parts are copied into it where they go.
        joined.preallocateBytes (total);
        auto* out = joined.getCharPointer().getAddress();
        std::memcpy (out, first.start, first.size);
        std::memcpy (out + first.size, second.start, second.size);
        out[total] = 0;
    }

    return juce::var (std::move (joined));
}

} // namespace vezu
