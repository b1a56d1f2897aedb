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

constexpr std::uint64_t power (std::uint64_t base, int exponent)
{
    std::uint64_t p = 1;

    for (int i = 0; i < exponent; ++i)
        p *= base;

    return p;
}

// 5^0 to 5^20: 10^decimals is 5^decimals times a power of two, which joins the binary exponent.
struct PowersOfFive
{
    std::uint64_t values[21];
};

constexpr PowersOfFive makePowersOfFive()
{
    PowersOfFive p{};

    for (int i = 0; i < 21; ++i)
        p.values[i] = power (5, i);

    return p;
}

const PowersOfFive& powersOfFive() noexcept
{
    static constexpr auto table = makePowersOfFive();
    return table;
}

// The inverse of an odd number modulo 2^64: Newton steps from one correct bit, each doubling them.
constexpr std::uint64_t inverseModulo64 (std::uint64_t odd)
{
    std::uint64_t inverse = 1;

    for (int i = 0; i < 6; ++i)
        inverse *= 2 - odd * inverse;

    return inverse;
}

// n / 10^k when 10^k divides n, else n is kept and the result is false. n times the inverse of
// 5^k is n / 5^k when 5^k divides n and above 2^64 / 5^k otherwise; turning it k bits right
// moves the low bits, set when 2^k does not divide n, to the top. The quotient comes with the
// test, where a division would follow a remainder test.
template <int k> bool takeTrailingZeros (std::uint64_t& n) noexcept
{
    constexpr auto inverse = inverseModulo64 (power (5, k));
    static_assert (inverse * power (5, k) == 1);
    constexpr auto largestQuotient = ~std::uint64_t (0) / power (10, k);

    const auto product = n * inverse;
    const auto quotient = (product >> k) | (product << (64 - k));

    if (quotient > largestQuotient)
        return false;

    n = quotient;
    return true;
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
// to even as printf rounds. The mantissa (below 2^53) times 5^decimals (at most 5^20) fits
// 128 bits, and the rounded result is below 2^54.
// Writes the text so that it ends before bufferEnd; returns its start.
char* writeFixed (char* bufferEnd, double x, int decimals) noexcept
{
    using u128 = unsigned __int128;

    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto mantissa = (bits & ((std::uint64_t (1) << 52) - 1)) | (std::uint64_t (1) << 52);
    const auto shift = 1075 - (int) ((bits >> 52) & 0x7ff); // 33 to 69 in this range

    // x * 10^decimals = mantissa * 5^decimals / 2^(shift - decimals); the shift left is 20 to 52
    // in this range, so the remainder lies in the product's low 64 bits.
    const auto reducedShift = shift - decimals;
    jassert (reducedShift > 0 && reducedShift < 64);
    const auto product = (u128) mantissa * powersOfFive().values[decimals];
    const auto low = (std::uint64_t) product, high = (std::uint64_t) (product >> 64);
    auto rounded = (low >> reducedShift) | (high << (64 - reducedShift));
    const auto remainder = low & ((std::uint64_t (1) << reducedShift) - 1);
    const auto half = std::uint64_t (1) << (reducedShift - 1);

    if (remainder > half || (remainder == half && (rounded & 1) != 0))
        ++rounded;

    const auto scale = (std::uint64_t) (powersOfFive().values[decimals] << decimals);
    const bool belowOne = scale > rounded;
    const auto whole = belowOne ? std::uint64_t (0) : rounded / scale;
    auto fraction = belowOne ? rounded : rounded % scale;

    // Trailing zeros go first, down to one digit after the point (in steps: most fractions a
    // script prints are short). Past the steps of eight, each smaller step can be taken at most
    // once: taking it twice would have been a larger step.
    int numFractionDigits = decimals;

    while (numFractionDigits > 8 && takeTrailingZeros<8> (fraction))
        numFractionDigits -= 8;

    if (numFractionDigits > 4 && takeTrailingZeros<4> (fraction))
        numFractionDigits -= 4;

    if (numFractionDigits > 2 && takeTrailingZeros<2> (fraction))
        numFractionDigits -= 2;

    if (numFractionDigits > 1 && takeTrailingZeros<1> (fraction))
        --numFractionDigits;

    auto* p = writeDigitsBefore (bufferEnd, fraction, numFractionDigits);
    *--p = '.';

    if (whole == 0) // most fractions a script prints: a knob's value, a ratio
        *--p = '0';
    else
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
