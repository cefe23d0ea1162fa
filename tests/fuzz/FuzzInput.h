// Reading a fuzzer's bytes as the values a target needs, leaning towards the values that matter
// (0, -1, the int limits, special doubles). Past the end of the input every read gives zeros.
#ifndef QVESIMUNITS_FUZZ_FUZZINPUT_H
#define QVESIMUNITS_FUZZ_FUZZINPUT_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// A property a fuzz target checks: on failure it says which and aborts, which the fuzzer
// reports as a finding.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool Bool() { return (Byte() & 1) != 0; }

    // A value in [low, high].
    int Range(int low, int high) {
        std::uint32_t raw;
        Raw(&raw, sizeof raw);
        return low + static_cast<int>(raw % static_cast<std::uint32_t>(high - low + 1));
    }

    int Int() {
        static const int kSpecial[] = {0, -1, 1, 2, -2, 3, INT_MIN, INT_MAX, INT_MIN + 1};
        const std::uint8_t kind = Byte();
        if (kind < 128) return kSpecial[kind % (sizeof kSpecial / sizeof kSpecial[0])];
        if (kind < 192) return Range(-8, 8);
        int raw;
        Raw(&raw, sizeof raw);
        return raw;
    }

    double Double() {
        static const double kSpecial[] = {0.0,
                                          -0.0,
                                          1.0,
                                          -1.0,
                                          0.5,
                                          2.0,
                                          0.3048,
                                          1e308,
                                          4.9e-324,
                                          2.2250738585072014e-308,
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::signaling_NaN()};
        const std::uint8_t kind = Byte();
        if (kind < 96) return kSpecial[kind % (sizeof kSpecial / sizeof kSpecial[0])];
        if (kind < 160) return static_cast<double>(Range(-16, 16)) / 4.0;
        double raw;
        Raw(&raw, sizeof raw);
        return raw;
    }

  private:
    void Raw(void* out, std::size_t n) {
        std::memset(out, 0, n);
        const std::size_t take = m_size - m_pos < n ? m_size - m_pos : n;
        std::memcpy(out, m_data + m_pos, take);
        m_pos += take;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Equal as results: the same bits, or both NaN.
inline bool SameDouble(double a, double b) {
    if (a != a) return b != b;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

#endif  // QVESIMUNITS_FUZZ_FUZZINPUT_H
