/*
 * Holds a number as 32-bit limbs and works on them by schoolbook methods, with 64-bit
 * intermediates carrying from limb to limb. Zero is the empty vector, and high zero limbs are
 * trimmed away, so each value has one form and compare can start from the limb count. The free
 * functions build on the in-place members, up to exact_decimal, which turns a float's bits into
 * decimal digits and a power of ten.
 */
#pragma once
// A small arbitrary-precision unsigned integer for tests: the exact references that the numeric
// code is checked against. Slow and simple on purpose; it shares no code with what it checks.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvenar {

struct BigUnsigned {
    std::vector<std::uint32_t> limbs;  // least significant first, no leading zero limbs

    BigUnsigned() = default;
    explicit BigUnsigned(std::uint64_t value) {
        while (value != 0) {
            limbs.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    [[nodiscard]] bool is_zero() const { return limbs.empty(); }

    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }

    BigUnsigned& multiply_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            // Cannot overflow: at worst (2^32 - 1) * (2^32 - 1) + (2^32 - 1) = 2^64 - 2^32.
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
        // A factor of 0 leaves only zero limbs, which must go for is_zero to hold.
        trim();
        return *this;
    }

    BigUnsigned& shift_left(unsigned bits) {
        // Without this return, the insertion below would give zero some limbs.
        if (is_zero()) return *this;
        const unsigned whole = bits / 32;
        const unsigned part = bits % 32;
        limbs.insert(limbs.begin(), whole, 0);
        // Skipped for whole-limb shifts, since shifting a 32-bit limb right by 32 is undefined.
        // Shifting 0x80000001 by 35 gives whole 1 and part 3: the limbs become 0, 8 and the
        // carried 4.
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = whole; i < limbs.size(); ++i) {
                const std::uint32_t limb = limbs[i];
                limbs[i] = (limb << part) | carry;
                carry = limb >> (32 - part);
            }
            if (carry != 0) limbs.push_back(carry);
        }
        return *this;
    }

    /// Divides in place by a small divisor and returns the remainder.
    std::uint32_t divide_small(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (std::size_t i = limbs.size(); i-- > 0;) {
            // The remainder is below the divisor, so each quotient fits in 32 bits. The divisor
            // must not be 0.
            const std::uint64_t current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    [[nodiscard]] std::string to_decimal() const {
        if (is_zero()) return "0";
        BigUnsigned rest = *this;
        std::string reversed;
        while (!rest.is_zero()) {
            // Each chunk yields nine digits, lowest first, zeros included. For 1000000007 the
            // chunks are 7 and 1, giving "700000000" and "100000000"; the padding of the last
            // chunk is stripped before reversing.
            std::uint32_t chunk = rest.divide_small(1000000000);
            for (int i = 0; i < 9; ++i) {
                reversed.push_back(static_cast<char>('0' + chunk % 10));
                chunk /= 10;
            }
        }
        while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
        return {reversed.rbegin(), reversed.rend()};
    }
};

inline int compare(const BigUnsigned& a, const BigUnsigned& b) {
    // More limbs means a larger number only because both operands are trimmed.
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (std::size_t i = a.limbs.size(); i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    return 0;
}

inline BigUnsigned operator+(const BigUnsigned& a, const BigUnsigned& b) {
    BigUnsigned sum;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.limbs.size(), b.limbs.size()); ++i) {
        const std::uint64_t x = i < a.limbs.size() ? a.limbs[i] : 0;
        const std::uint64_t y = i < b.limbs.size() ? b.limbs[i] : 0;
        const std::uint64_t total = x + y + carry;
        sum.limbs.push_back(static_cast<std::uint32_t>(total));
        carry = total >> 32;
    }
    if (carry != 0) sum.limbs.push_back(static_cast<std::uint32_t>(carry));
    sum.trim();
    return sum;
}

/// |a - b|.
inline BigUnsigned distance(const BigUnsigned& a, const BigUnsigned& b) {
    // Subtracting the smaller from the larger leaves no borrow after the top limb.
    const bool a_larger = compare(a, b) >= 0;
    const BigUnsigned& big = a_larger ? a : b;
    const BigUnsigned& small = a_larger ? b : a;
    BigUnsigned difference = big;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < difference.limbs.size(); ++i) {
        const std::int64_t y = i < small.limbs.size() ? small.limbs[i] : 0;
        std::int64_t current = std::int64_t{difference.limbs[i]} - y - borrow;
        borrow = current < 0 ? 1 : 0;
        // Borrows 2^32 from the next limb. For 2^32 - 1 the low limb goes from -1 to 0xFFFFFFFF,
        // and the borrow turns the high limb to 0, which trim removes.
        if (current < 0) current += std::int64_t{1} << 32;
        difference.limbs[i] = static_cast<std::uint32_t>(current);
    }
    difference.trim();
    return difference;
}

inline BigUnsigned power_of(std::uint32_t base, unsigned exponent) {
    BigUnsigned result(1);
    for (unsigned i = 0; i < exponent; ++i) result.multiply_small(base);
    return result;
}

// Multiplies by each 32-bit half of the factor and adds the partial products, the high one shifted
// up a limb.
inline BigUnsigned times(BigUnsigned a, std::uint64_t factor) {
    BigUnsigned high = a;
    high.multiply_small(static_cast<std::uint32_t>(factor >> 32)).shift_left(32);
    a.multiply_small(static_cast<std::uint32_t>(factor));
    return a + high;
}

inline BigUnsigned shifted(BigUnsigned a, unsigned bits) { return a.shift_left(bits); }

/// The exact value of m * 2^e in decimal: all its digits, and the power of ten they are scaled by
/// (m * 2^e = digits * 10^exponent). A negative e is m * 5^-e / 10^-e.
struct ExactDecimal {
    std::string digits;
    int exponent = 0;
};

inline ExactDecimal exact_decimal(std::uint64_t m, int e) {
    BigUnsigned n(m);
    int exponent = 0;
    if (e >= 0) {
        n.shift_left(static_cast<unsigned>(e));
    } else {
        // Scaling by 5 keeps the number whole: m = 3, e = -1 gives digits "15" and exponent -1,
        // which is 1.5. Trailing zeros are kept.
        for (int i = 0; i < -e; ++i) n.multiply_small(5);
        exponent = e;
    }
    return {n.to_decimal(), exponent};
}

/// The exact value of a finite non-negative float in decimal.
inline ExactDecimal exact_decimal(float f) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const auto field = static_cast<int>(bits >> 23 & 0xFF);
    std::uint64_t m = bits & 0x7FFFFF;
    // Subnormals have no implicit leading bit and share the scale 2^-149.
    int e = -149;
    if (field != 0) {
        m |= std::uint64_t{1} << 23;
        // 150 is the exponent bias 127 plus the 23 fraction bits. 1.0f has field 127, so m = 2^23
        // and e = -23.
        e = field - 150;
    }
    return exact_decimal(m, e);
}

}  // namespace tolvenar
