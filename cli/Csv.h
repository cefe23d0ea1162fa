// Reading CSV text (RFC 4180) record by record, handing out where each field lies so that a
// writer can pass fields through byte for byte; finding where whole records end, so that a table
// can be cut into batches; and quoting a field for writing.
#ifndef QVESIMUNITS_CLI_CSV_H
#define QVESIMUNITS_CLI_CSV_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvesimunits::csv {

// Bad CSV: an unterminated quoted field, or text after a closing quote. `Line()` is the line,
// counted from 1 at the start of the text read, where the trouble is: where the unterminated
// field opens, or where the stray text stands.
class CsvError : public std::runtime_error {
  public:
    CsvError(std::size_t line, const std::string& what) : std::runtime_error(what), m_line(line) {}
    std::size_t Line() const { return m_line; }

  private:
    std::size_t m_line;
};

// Where one field lies in the text: [begin, end), its quotes included.
struct Field {
    std::uint32_t begin, end;
    bool quoted;
};

// Reads records one at a time from text that begins at the start of a record.
//
// Fields are separated by the delimiter; records end at a line end, which is LF, CR LF or a lone
// CR. A field that starts with '"' is quoted: it ends at the next lone '"', may hold delimiters,
// line ends and doubled quotes "" (one quote in its value), and must be followed by the delimiter,
// a line end or the end of the text. A quote inside an unquoted field is data. A line end just
// before the end of the text ends the last record and starts no new one, so "a\n" is one record;
// an empty line is a record of one empty field, which Blank() tells apart. The text must be
// shorter than 4 GiB.
class Reader {
  public:
    // `complete`: the text is the whole input. Otherwise it may stop inside a record, which
    // Next then does not read (see Complete()).
    Reader(std::string_view text, char delimiter, bool complete = true);

    // Reads the next record into `fields`, replacing what they held. Returns false when the text
    // is used up, or when it is not complete and the next record runs past its end. Throws
    // CsvError on bad CSV.
    bool Next(std::vector<Field>& fields);

    // The line, from 1, on which the record last read starts, and the line reading is on now.
    std::size_t RecordLine() const { return m_recordLine; }
    std::size_t Line() const { return m_line; }
    // How far into the text reading has come, in bytes: the start of the next record.
    std::size_t Position() const { return m_position; }
    // True when the record last read was an empty line.
    bool Blank() const { return m_blank; }

  private:
    // Where the unquoted field at `p` ends: at the delimiter, a CR, an LF or `size`.
    std::size_t EndOfUnquoted(const char* data, std::size_t p, std::size_t size) const;

    std::string_view m_text;
    char m_delimiter;
    bool m_complete;
    bool m_endsField[256] = {};  // the delimiter, CR and LF
    bool m_blank = false;
    std::size_t m_position = 0;
    std::size_t m_line = 1;
    std::size_t m_recordLine = 1;
};

// Where the whole records at the start of `text` end: the start of the first record that `text`
// does not hold entirely, or text.size() when `complete`. 0 when not even one record is whole.
// `text` begins at the start of a record. On bad CSV it ends before the bad record (or takes the
// whole text when that record is the first), so that reading the records reports it.
std::size_t WholeRecordsEnd(std::string_view text, char delimiter, bool complete);

// The value of a field: its bytes, or for a quoted one the bytes between the quotes with each
// "" made one ".
std::string Value(std::string_view text, const Field& field);

// `value` as a field of CSV text: as it is, or quoted when it holds the delimiter, a quote, a CR
// or an LF, or when `always`.
std::string Quote(std::string_view value, char delimiter, bool always = false);

}  // namespace qvesimunits::csv

#endif  // QVESIMUNITS_CLI_CSV_H
