// A table's input and output in memory, for tests and fuzz targets of the table converter.
#ifndef QVESIMUNITS_TESTS_MEMORYSTREAMS_H
#define QVESIMUNITS_TESTS_MEMORYSTREAMS_H

#include <algorithm>
#include <string>
#include <string_view>

#include "TableConverter.h"

// Hands out its text `chunk` bytes at a time at most, as a pipe may.
class StringSource : public qvesimunits::cli::Source {
  public:
    StringSource(std::string text, std::size_t chunk) : m_text(std::move(text)), m_chunk(chunk) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, m_chunk, m_text.size() - m_position});
        m_text.copy(buffer, n, m_position);
        m_position += n;
        return n;
    }
    void Rewind() override { m_position = 0; }

  private:
    std::string m_text;
    std::size_t m_chunk, m_position = 0;
};

class StringSink : public qvesimunits::cli::Sink {
  public:
    void Write(std::string_view bytes) override { text += bytes; }
    std::string text;
};

#endif  // QVESIMUNITS_TESTS_MEMORYSTREAMS_H
