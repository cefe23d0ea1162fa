// The application's reference-counted narrow string.
#ifndef QVESTRING_H
#define QVESTRING_H

// An immutable byte string shared between copies by a reference count. A default-constructed
// string has no storage: CStr() gives null for it, and it reads as empty.
class QVEString {
  public:
    QVEString();
    // Copies the NUL-terminated `text`; null gives a string without storage.
    QVEString(const char* text);  // NOLINT: converts implicitly, as the application's does
    // Copies `length` bytes, which may include NULs; a NUL is appended.
    QVEString(const char* bytes, int length);
    QVEString(const QVEString& other);
    QVEString& operator=(const QVEString& other);
    ~QVEString();

    // The bytes followed by a NUL, or null when the string has no storage.
    const char* CStr() const;
    // The number of bytes, not counting the appended NUL; 0 without storage.
    int Length() const;

  private:
    struct Rep;
    Rep* m_rep;
};

#endif  // QVESTRING_H
