// The conversion core shared by the qvesimunits program and the Python package: which columns of
// a table convert and how (the column rules), and converting batches of rows of numbers through
// the data model as an application converts a function table. It knows nothing of file formats.
#ifndef QVESIMUNITS_CORE_CONVERSIONCORE_H
#define QVESIMUNITS_CORE_CONVERSIONCORE_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QVECSimFTable.h"
#include "QVESimUnitsCatalog.h"

namespace qvesimunits::core {

// Input that cannot be converted: a bad name, rule, cell or table. The message is one line and
// says what and where.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How values of one column convert: target = source x coefficient + offset.
struct Coefficient {
    double coefficient = 1.0;
    double offset = 0.0;
    // True when the conversion changes nothing, so that it is skipped.
    bool identity = true;
};

// The coefficient for `quantity` from unit system `from` to `to`, through the library:
// QVESimUnitsGetCoeff on the catalogue's source and target systems. Two names of the same
// system, such as "mm-t-s-degC" and "mm-N-s-degC", or systems that IsSourceTargetUnitSystemSame
// finds the same, give the identity. Throws InputError for an unknown name.
Coefficient QuantityCoefficient(const UnitCatalog& catalog, std::string_view quantity,
                                std::string_view from, std::string_view to);

// The coefficient from unit `from` to unit `to`, each number the exact value rounded once
// (ConversionBetween). Throws InputError when they do not convert.
Coefficient UnitCoefficient(const Unit& from, const Unit& to);

// One --column rule: the column's label and what it holds (`rule`), as the user wrote it:
//   QUANTITY   a quantity name ("stress"): converted from the `from` system to the `to` system;
//   UNIT       a unit expression ("Msi"): the column is in UNIT, converted to the unit of the
//              same dimension in the `to` system;
//   FROM:TO    both units;
//   :TO        with header units: the unit the header gives, converted to TO.
struct ColumnRequest {
    std::string label;
    std::string rule;
};

struct ColumnRules {
    std::string from, to;  // unit systems, empty when not given
    std::vector<ColumnRequest> columns;
    // Labels that end in a unit in brackets, "Temperature [°F]" or "k (BTU/(h*ft*degF))", give
    // their column's unit; every such column converts, and its label is rewritten.
    bool headerUnits = false;
};

// What becomes of one column of the table.
struct ColumnPlan {
    std::size_t field = 0;  // the column's place in the header, from 0
    std::string label;      // as the header has it
    std::string newLabel;   // as it is written out: the label, or with its unit rewritten
    Coefficient coefficient;
};

// A label's unit in brackets, where it has one: "Stress [ksi]" has the name "Stress" and the
// unit "ksi", which stands at [unitBegin, unitEnd) of the label.
struct LabelUnit {
    bool found = false;
    bool square = false;  // [unit]; otherwise (unit)
    std::string name;
    std::size_t unitBegin = 0, unitEnd = 0;
};
LabelUnit FindLabelUnit(std::string_view label);

// Which columns of a table with these header labels convert, and how, in the order of the
// header. Checks everything a table's header and the rules can get wrong before any row is
// read: a label the header repeats (in linear time), a rule for a label the header lacks (with
// the nearest labels) or given twice, unknown names and units, units that do not convert, a
// quantity without both systems, a unit without a target system, a unit in square brackets that
// cannot be read, and nothing to convert at all. Throws InputError.
std::vector<ColumnPlan> PlanColumns(const std::vector<std::string>& labels,
                                    const ColumnRules& rules, const UnitCatalog& catalog);

// Converts batches of rows of the planned columns through the data model, as an application
// converts a function table: the numbers go into function tables of a few thousand cells whose
// columns carry the planned labels, each column is found by its label (in the first table:
// every table has the same columns), its coefficient goes into the per-column scale and shift,
// and one QVESimUnitsScaleFtable rescales each table. Columns whose conversion is the identity
// keep scale 1 and shift 0. One object serves one thread; objects on different threads are
// independent.
class BatchConverter {
  public:
    explicit BatchConverter(const std::vector<ColumnPlan>& plans);

    std::size_t Columns() const { return m_labels.size(); }

    // Converts `rows` rows of Columns() numbers, row-major, in the order of the plans, from
    // `values` into `converted`, which may be `values` itself.
    void Convert(const double* values, double* converted, int rows);

  private:
    void ConvertTable(const double* values, double* converted, int rows);

    std::vector<QVEString> m_labels;
    std::vector<Coefficient> m_coefficients;
    std::vector<int> m_positions;  // of each plan's column, once looked up
    QVEBasVector<double> m_scale, m_shift;
    bool m_changes = false;
};

}  // namespace qvesimunits::core

#endif  // QVESIMUNITS_CORE_CONVERSIONCORE_H
