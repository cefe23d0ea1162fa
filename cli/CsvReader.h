// A reader of CSV text (RFC 4180) that hands out where each field lies in the input, so that a
// writer can pass fields through byte for byte.
#ifndef QVESIMUNITS_CLI_CSVREADER_H
#define QVESIMUNITS_CLI_CSVREADER_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvesimunits::csv {

// Bad CSV: an unterminated quoted field, or text after a closing quote. `line` is the line, from
// 1, where the trouble is: where the unterminated field opens, or where the stray text stands.
class CsvError : public std::runtime_error {
  public:
    CsvError(std::size_t line, const std::string& what) : std::runtime_error(what), m_line(line) {}
    std::size_t Line() const { return m_line; }

  private:
    std::size_t m_line;
};

// Where one field lies in the input: [begin, end), its quotes included.
struct Field {
    std::size_t begin, end;
    bool quoted;
};

// Reads records one at a time.
//
// Fields are separated by the delimiter and records end at LF or CR LF; a lone CR is data. A
// field that starts with '"' is quoted: it ends at the next lone '"', may hold delimiters, line
// ends and doubled quotes "" (one quote in its value), and must be followed by the delimiter, a
// line end or the end of the input. A quote inside an unquoted field is data. A line end just
// before the end of the input ends the last record and starts no new one, so "a\n" is one record;
// an empty line elsewhere is a record of one empty field.
class Reader {
  public:
    Reader(std::string_view input, char delimiter) : m_input(input), m_delimiter(delimiter) {}

    // Reads the next record into `fields`, replacing what they held. Returns false, with
    // `fields` empty, when the input is used up. Throws CsvError on bad CSV.
    bool Next(std::vector<Field>& fields);

    // The line, from 1, on which the record last read starts.
    std::size_t RecordLine() const { return m_recordLine; }
    // How far into the input reading has come, in bytes.
    std::size_t Position() const { return m_position; }

  private:
    std::string_view m_input;
    char m_delimiter;
    std::size_t m_position = 0;
    std::size_t m_line = 1;
    std::size_t m_recordLine = 1;
};

// The value of a field: its bytes, or for a quoted one the bytes between the quotes with each
// "" made one ".
std::string Value(std::string_view input, const Field& field);

// `value` as a field of CSV text: as it is, or quoted when it holds the delimiter, a quote, a CR
// or an LF.
std::string Quote(std::string_view value, char delimiter);

}  // namespace qvesimunits::csv

#endif  // QVESIMUNITS_CLI_CSVREADER_H
