// The number is read as a fraction of two integers, n / d, and the float is found by exact
// integer division: the quotient's 24 bits (fewer below the normal range) and the remainder
// against half the divisor for the rounding. Only the first kKeptDigits significant digits enter
// n; beyond them all that counts is whether any is non-zero (`dropped`). That is exact: every
// float and every midpoint between two neighbouring floats is a multiple of 2^-150 with at most
// 113 significant decimal digits (the most are the midpoints just above 2^-126), so each one is a
// multiple of the last kept digit's place, and the kept digits lie on the same side of it as the
// whole number does (or on it exactly, with `dropped` saying the whole number is above).
#include "formats/common/decimal_to_float.h"

#include <cstdint>
#include <cstring>

namespace mistvale::formats {

namespace {

constexpr int kKeptDigits = 120;
constexpr std::int64_t kExponentCap = 1000000000000000;  // more than any text's digit count
constexpr int kLeastExponent = -149;                     // the place of the smallest float's bit
constexpr int kGreatestExponent = 104;                   // the largest float is (2^24 - 1) * 2^104

// An unsigned integer in 32-bit limbs, least significant first. The largest one the reading
// makes is d * 2^24 with d up to 10^165 (573 bits); n * 2^149 with n below 10^120 is 548 bits.
class Wide {
public:
    static constexpr int kLimbs = 20;  // 640 bits

    explicit Wide(std::uint32_t value = 0) { limbs[0] = value; }

    // this * factor + addend
    void multiplyAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs) {
            carry += static_cast<std::uint64_t>(limb) * factor;
            limb = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
    }

    Wide shiftedLeft(int bits) const
    {
        Wide result;
        const int whole = bits / 32, part = bits % 32;
        for (int i = kLimbs - 1; i >= whole; --i) {
            std::uint64_t moved = static_cast<std::uint64_t>(limbs[i - whole]) << part;
            if (part != 0 && i - whole - 1 >= 0) moved |= limbs[i - whole - 1] >> (32 - part);
            result.limbs[i] = static_cast<std::uint32_t>(moved);
        }
        return result;
    }

    // Only where this is at least `other`.
    void subtract(const Wide& other)
    {
        std::uint64_t borrow = 0;
        for (int i = 0; i < kLimbs; ++i) {
            const std::uint64_t taken = static_cast<std::uint64_t>(other.limbs[i]) + borrow;
            borrow = limbs[i] < taken ? 1 : 0;
            limbs[i] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) * borrow + limbs[i] - taken);
        }
    }

    int bitLength() const
    {
        for (int i = kLimbs - 1; i >= 0; --i)
            for (int bit = 31; bit >= 0; --bit)
                if (limbs[i] >> bit & 1u) return 32 * i + bit + 1;
        return 0;
    }

    friend int compare(const Wide& a, const Wide& b)
    {
        for (int i = kLimbs - 1; i >= 0; --i)
            if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
        return 0;
    }

private:
    std::uint32_t limbs[kLimbs] = {};
};

Wide powerOfTen(std::int64_t exponent)
{
    Wide power(1);
    for (std::int64_t i = 0; i < exponent; ++i) power.multiplyAdd(10, 0);
    return power;
}

// floor(n / (d * 2^k)), which must be below 2^25, and the sign of (remainder - half the divisor).
struct Quotient {
    std::uint32_t whole;
    int againstHalf;
};

Quotient divide(const Wide& n, const Wide& d, int k)
{
    Wide rest = k >= 0 ? n : n.shiftedLeft(-k);
    const Wide divisor = k >= 0 ? d.shiftedLeft(k) : d;
    std::uint32_t whole = 0;
    for (int bit = 24; bit >= 0; --bit) {
        const Wide part = divisor.shiftedLeft(bit);
        if (compare(rest, part) >= 0) {
            rest.subtract(part);
            whole |= 1u << bit;
        }
    }
    return {whole, compare(rest.shiftedLeft(1), divisor)};
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

DecimalRead decimalToFloat(const char* begin, const char* end, float& value)
{
    // The number is digits * 10^scale, give or take the dropped digits.
    Wide digits;
    int kept = 0;
    bool dropped = false;
    std::int64_t scale = 0;
    bool anyDigit = false, afterPoint = false;
    const char* p = begin;
    for (; p != end; ++p) {
        if (*p == '.') {
            if (afterPoint) return DecimalRead::notANumber;
            afterPoint = true;
            continue;
        }
        if (!isDigit(*p)) break;
        anyDigit = true;
        const int digit = *p - '0';
        if (kept < kKeptDigits && (kept > 0 || digit != 0)) {
            digits.multiplyAdd(10, static_cast<std::uint32_t>(digit));
            ++kept;
            if (afterPoint) --scale;
        } else if (kept == 0) {
            if (afterPoint) --scale;  // a leading zero
        } else {
            dropped = dropped || digit != 0;
            if (!afterPoint) ++scale;
        }
    }
    if (!anyDigit) return DecimalRead::notANumber;
    if (p != end) {
        if (*p != 'e' && *p != 'E') return DecimalRead::notANumber;
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        if (p == end) return DecimalRead::notANumber;
        std::int64_t exponent = 0;
        for (; p != end; ++p) {
            if (!isDigit(*p)) return DecimalRead::notANumber;
            if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
        }
        scale += negative ? -exponent : exponent;
    }
    if (kept == 0) {
        value = 0.0f;
        return DecimalRead::ok;
    }

    // From 10^39 on, past the largest float; below 10^-46, under half the smallest one.
    const std::int64_t firstDigitPlace = scale + kept - 1;
    if (firstDigitPlace > 38 || firstDigitPlace < -46) return DecimalRead::outOfRange;

    Wide n = digits, d(1);
    if (scale >= 0) {
        for (std::int64_t i = 0; i < scale; ++i) n.multiplyAdd(10, 0);
    } else {
        d = powerOfTen(-scale);
    }
    // n / d / 2^k lies in (2^23, 2^25); a quotient of 25 bits moves k up by one.
    int k = n.bitLength() - d.bitLength() - 24;
    if (k < kLeastExponent) k = kLeastExponent;
    Quotient q = divide(n, d, k);
    if (q.whole >= 1u << 24) q = divide(n, d, ++k);

    std::uint32_t significand = q.whole;
    if (q.againstHalf > 0 || (q.againstHalf == 0 && (dropped || (significand & 1u)))) ++significand;
    if (significand == 1u << 24) {
        significand >>= 1;
        ++k;
    }
    if (significand == 0 || k > kGreatestExponent) return DecimalRead::outOfRange;

    // Below 2^23 only at the least exponent: a subnormal float, whose bits are its significand.
    const std::uint32_t bits =
        significand < 1u << 23 ? significand
                               : static_cast<std::uint32_t>(k - kLeastExponent + 1) << 23 | (significand & 0x7FFFFFu);
    std::memcpy(&value, &bits, sizeof value);
    return DecimalRead::ok;
}

}  // namespace mistvale::formats
