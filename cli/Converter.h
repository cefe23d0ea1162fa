// Converting the columns of a CSV table from one unit system to another through the library,
// the way an application converts a function table: the numbers go into a function table of the
// data model, columns are found by label, coefficients come from QVESimUnitsGetCoeff and one
// QVESimUnitsScaleFtable rescales the table.
#ifndef QVESIMUNITS_CLI_CONVERTER_H
#define QVESIMUNITS_CLI_CONVERTER_H

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QVESimUnitsPhysicalDimension.h"
#include "QVESimUnitsUnitSystem.h"

namespace qvesimunits::cli {

// Input that cannot be converted; the message says what and where.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How values of one quantity convert: target = source x coefficient + offset.
struct Coefficient {
    double coefficient = 1.0;
    double offset = 0.0;
    // True when the conversion changes nothing, so that it is skipped.
    bool identity = true;
};

// The coefficient for `quantity` from system `from` to system `to` (catalogue names). Two names
// of the same system, such as "mm-t-s-degC" and "mm-N-s-degC", or a source and target that
// IsSourceTargetUnitSystemSame finds the same, give the identity; otherwise the coefficient is
// QVESimUnitsGetCoeff's. Throws InputError for an unknown name.
Coefficient CoefficientFor(std::string_view quantity, std::string_view from, std::string_view to);

struct ColumnRequest {
    std::string label;
    std::string quantity;
};

struct ConvertOptions {
    std::string from, to;
    std::vector<ColumnRequest> columns;
    char delimiter = ',';
    // Empty cells of converted columns pass through instead of being an error.
    bool allowEmpty = false;
};

// Told now and then how far a long piece of work has come: its name and the part done, 0 to 1.
using Progress = std::function<void(const char* phase, double done)>;

// A table read and converted, ready to be written out.
struct Conversion {
    std::string_view input;
    // The converted cells in input order: where each lies, its value as read and as converted.
    std::vector<std::size_t> begins, ends;
    std::vector<double> read, converted;
};

// Reads the CSV table `input` and converts the requested columns. Every check is made here,
// before anything is written: unknown names, a requested label missing from the header, a
// repeated header label or request, rows of another number of fields, cells that are not
// numbers or (without allowEmpty) are empty, bad quoting, an empty input. Throws InputError.
Conversion Convert(std::string_view input, const ConvertOptions& options,
                   const Progress& progress = {});

// Writes the table: the input's bytes, with each converted cell replaced by its new value in the
// shortest form that reads back to the same double. A cell whose value the conversion left as
// it was keeps its text, and so does an empty one. `sink` receives the bytes in large pieces.
void Write(const Conversion& conversion, const std::function<void(std::string_view)>& sink,
           const Progress& progress = {});

// `value` in the shortest form that reads back to the same double.
std::string FormatNumber(double value);

}  // namespace qvesimunits::cli

#endif  // QVESIMUNITS_CLI_CONVERTER_H
