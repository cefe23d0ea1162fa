// The application's growable array: an untyped store and the typed vector built on it.
#ifndef QVEBASVECTOR_H
#define QVEBASVECTOR_H

#include <cassert>
#include <cstring>
#include <type_traits>

// An untyped growable array of fixed-size elements, stored contiguously. Every copy owns its
// elements. Storage comes from mem_OperatorNewTinyThrow; growth doubles the capacity and throws
// std::bad_alloc, leaving the array as it was, when memory cannot be had.
class QVEBasVectorGeneric {
  public:
    explicit QVEBasVectorGeneric(int elementSize);
    QVEBasVectorGeneric(const QVEBasVectorGeneric& other);
    QVEBasVectorGeneric& operator=(const QVEBasVectorGeneric& other);
    ~QVEBasVectorGeneric();

    int Size() const { return m_size; }

  protected:
    unsigned char* Element(int index) const {
        assert(index >= 0 && index < m_size);
        return m_data + static_cast<long>(index) * m_elementSize;
    }
    // Makes room for one more element at the end and returns it; the size grows by one.
    unsigned char* Append() {
        if (m_size == m_capacity) Grow();
        return m_data + static_cast<long>(m_size++) * m_elementSize;
    }

  private:
    void Grow();

    unsigned char* m_data;
    int m_size;
    int m_capacity;
    int m_elementSize;
};

// A growable array of trivially copyable T.
template <class T>
class QVEBasVector : public QVEBasVectorGeneric {
    static_assert(std::is_trivially_copyable<T>::value, "QVEBasVector holds plain values");

  public:
    QVEBasVector() : QVEBasVectorGeneric(static_cast<int>(sizeof(T))) {}

    T& operator[](int index) { return *reinterpret_cast<T*>(Element(index)); }
    const T& operator[](int index) const { return *reinterpret_cast<const T*>(Element(index)); }

    // Appends a copy of `value`. Throws std::bad_alloc, the vector unchanged, on exhaustion.
    void PushBack(const T& value) { std::memcpy(Append(), &value, sizeof(T)); }
};

#endif  // QVEBASVECTOR_H
