// Converting a CSV table as it streams: read in batches of whole records, each batch parsed,
// converted through the conversion core and formatted on a thread of its own, and written in
// order. Memory holds a few batches per thread, whatever the size of the table.
#ifndef QVESIMUNITS_CLI_TABLECONVERTER_H
#define QVESIMUNITS_CLI_TABLECONVERTER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ConversionCore.h"
#include "QVESimUnitsCatalog.h"

namespace qvesimunits::cli {

using core::InputError;

// Where a table comes from: its bytes in order, and, for a second pass, again from the start.
class Source {
  public:
    virtual ~Source() = default;
    // Reads up to `size` bytes; 0 at the end. Throws InputError when the input cannot be read.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // Starts reading again from the first byte.
    virtual void Rewind() = 0;
};

// Where the converted table goes.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

struct TableOptions {
    core::ColumnRules rules;
    char delimiter = ',';
    // Empty cells of converted columns pass through instead of being an error.
    bool allowEmpty = false;
    // Converted numbers rounded to this many significant digits (see FormatNumber); 0: the
    // shortest form that reads back to the same double.
    int digits = 0;
    // Batches in parallel; 1 converts on the calling thread alone.
    unsigned threads = 1;
    // About how many bytes of the input a batch holds.
    std::size_t batchBytes = std::size_t{1} << 17;
    // Read the whole input once to check it before anything is written, then again to convert
    // it: for a sink that cannot be taken back, such as standard output.
    bool checkFirst = false;
    // Called after each batch written, with the input's bytes done so far.
    std::function<void(std::uint64_t)> progress;
};

// Converts the CSV table of `source` into `sink`, the same table with the planned columns
// (core::PlanColumns) converted.
//
// Every byte passes through as it was (other columns, quotes, line ends, a byte-order mark, blank
// lines at the end) except the converted cells, written as FormatNumber writes them, and labels
// whose unit was rewritten. A cell whose value the conversion leaves as it was keeps its text,
// and so does an empty one. The output is the same whatever the threads and the batch size.
//
// Throws InputError for bad input, naming the first bad line whatever the threads: a rule that
// does not fit the header, a row of another number of fields, a converted cell that is not a
// number, out of the range of a double, empty (without allowEmpty), or finite but not after
// conversion, bad quoting, an empty input. Without checkFirst, some of the table may have gone to
// the sink by then.
void ConvertTable(Source& source, Sink& sink, const TableOptions& options,
                  const UnitCatalog& catalog);

}  // namespace qvesimunits::cli

#endif  // QVESIMUNITS_CLI_TABLECONVERTER_H
