// Stand-in for the application's allocator, generic vector and string libraries.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "QVEBasAlloc.h"
#include "QVEBasVector.h"
#include "QVEStandIn.h"
#include "QVEString.h"

// ---- Allocator: counts bytes in use and their peak, and fails on request ----------------------

namespace {

// Each block starts with a header holding its size, so that mem_Free can count it back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// The calling thread's books. Bytes in use are signed: a thread that frees blocks another took
// goes below zero, and the two threads' figures still add up to what is in use.
struct Books {
    std::int64_t bytesInUse = 0;
    std::int64_t peak = 0;
    long allocations = 0;
    long failCountdown = 0;
};
thread_local Books t_books;

// A thread that has freed more than it took has negative books; they read as 0 here instead of
// wrapping to a huge unsigned number.
std::size_t AsSize(std::int64_t bytes) { return bytes < 0 ? 0 : static_cast<std::size_t>(bytes); }

}  // namespace

// Returns the memory just past the header, whose size keeps the result aligned as malloc's own.
// The call is counted before anything can fail, so refused allocations show in AllocationCount
// too, while bytes in use and peak change only on success.
void* mem_OperatorNewTinyThrow(std::size_t bytes) {
    Books& books = t_books;
    ++books.allocations;
    // After FailAllocation(2), the next call lowers the countdown to 1 and goes on, the one after
    // it reaches 0 and throws, and later calls find 0 and pass.
    if (books.failCountdown > 0 && --books.failCountdown == 0) throw std::bad_alloc();
    // Keeps the sum with the header from wrapping and the size within the books' signed range.
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()) - kHeader)
        throw std::bad_alloc();
    void* block = std::malloc(kHeader + bytes);
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &bytes, sizeof bytes);
    books.bytesInUse += static_cast<std::int64_t>(bytes);
    if (books.bytesInUse > books.peak) books.peak = books.bytesInUse;
    return static_cast<unsigned char*>(block) + kHeader;
}

// Accepts only null or blocks from mem_OperatorNewTinyThrow, since the size is read from the
// header in front of the block.
void mem_Free(void* memory) {
    if (memory == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(memory) - kHeader;
    std::size_t bytes;
    std::memcpy(&bytes, block, sizeof bytes);
    t_books.bytesInUse -= static_cast<std::int64_t>(bytes);
    std::free(block);
}

namespace standin {
std::size_t BytesInUse() { return AsSize(t_books.bytesInUse); }
std::size_t PeakBytesInUse() { return AsSize(t_books.peak); }
// The peak restarts from the present level, not from 0, so blocks still held count towards the
// next peak.
void ResetPeak() { t_books.peak = t_books.bytesInUse; }
long AllocationCount() { return t_books.allocations; }
void FailAllocation(long n) { t_books.failCountdown = n < 0 ? 0 : n; }
}  // namespace standin

// ---- QVEBasVectorGeneric ----------------------------------------------------------------------

QVEBasVectorGeneric::QVEBasVectorGeneric(int elementSize)
    : m_data(nullptr), m_size(0), m_capacity(0), m_elementSize(elementSize) {}

QVEBasVectorGeneric::QVEBasVectorGeneric(const QVEBasVectorGeneric& other)
    : m_data(nullptr), m_size(0), m_capacity(0), m_elementSize(other.m_elementSize) {
    *this = other;
}

// Takes the new block before giving up the old one, so that a throwing allocation leaves this
// vector as it was. Elements are copied as raw bytes, without running constructors. Spare capacity
// is not carried over: 5 elements in room for 8 become 5 in room for 5.
QVEBasVectorGeneric& QVEBasVectorGeneric::operator=(const QVEBasVectorGeneric& other) {
    if (this == &other) return *this;
    const std::size_t bytes =
        static_cast<std::size_t>(other.m_size) * static_cast<std::size_t>(other.m_elementSize);
    unsigned char* data =
        other.m_size == 0 ? nullptr : static_cast<unsigned char*>(mem_OperatorNewTinyThrow(bytes));
    if (bytes != 0) std::memcpy(data, other.m_data, bytes);
    mem_Free(m_data);
    m_data = data;
    m_size = other.m_size;
    m_capacity = other.m_size;
    m_elementSize = other.m_elementSize;
    return *this;
}

QVEBasVectorGeneric::~QVEBasVectorGeneric() { mem_Free(m_data); }

// Makes room without changing the size: the capacity goes 0, 4, 8, 16. It throws before doubling
// could overflow an int, and before the old block is touched.
void QVEBasVectorGeneric::Grow() {
    if (m_capacity > std::numeric_limits<int>::max() / 2) throw std::bad_alloc();
    const int capacity = m_capacity == 0 ? 4 : 2 * m_capacity;
    auto* data = static_cast<unsigned char*>(mem_OperatorNewTinyThrow(
        static_cast<std::size_t>(capacity) * static_cast<std::size_t>(m_elementSize)));
    if (m_size != 0) {
        std::memcpy(data, m_data,
                    static_cast<std::size_t>(m_size) * static_cast<std::size_t>(m_elementSize));
    }
    mem_Free(m_data);
    m_data = data;
    m_capacity = capacity;
}

// ---- QVEString --------------------------------------------------------------------------------

struct QVEString::Rep {
    std::atomic<int> references;
    int length;
    char* bytes;
};

QVEString::QVEString() : m_rep(nullptr) {}

QVEString::QVEString(const char* text)
    : QVEString(text, text == nullptr ? -1 : static_cast<int>(std::strlen(text))) {}

// A length of 0 with non-null bytes still gives storage, a lone NUL, so CStr() is then an empty
// string and not null.
QVEString::QVEString(const char* bytes, int length) : m_rep(nullptr) {
    if (bytes == nullptr || length < 0) return;
    char* copy = new char[static_cast<std::size_t>(length) + 1];
    std::memcpy(copy, bytes, static_cast<std::size_t>(length));
    copy[length] = '\0';
    m_rep = new Rep{{1}, length, copy};
}

QVEString::QVEString(const QVEString& other) : m_rep(other.m_rep) {
    if (m_rep != nullptr) m_rep->references.fetch_add(1);
}

// The local copy takes its reference first and leaves with the old storage, which its destructor
// releases; assigning a string to itself therefore leaves the count as it was.
QVEString& QVEString::operator=(const QVEString& other) {
    QVEString copy(other);
    Rep* old = m_rep;
    m_rep = copy.m_rep;
    copy.m_rep = old;
    return *this;
}

QVEString::~QVEString() {
    // fetch_sub returns the count from before the subtraction, so 1 marks the last owner.
    if (m_rep != nullptr && m_rep->references.fetch_sub(1) == 1) {
        delete[] m_rep->bytes;
        delete m_rep;
    }
}

const char* QVEString::CStr() const { return m_rep == nullptr ? nullptr : m_rep->bytes; }
int QVEString::Length() const { return m_rep == nullptr ? 0 : m_rep->length; }
