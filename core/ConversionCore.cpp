/*
 * Works out which columns of a table convert and by what coefficient and offset, then applies
 * those numbers to batches of rows. PlanColumns matches rules and header units to columns and gets
 * each coefficient from QuantityCoefficient or UnitCoefficient, which turn catalogue errors into
 * InputError. A BatchConverter is built from the finished plans and passes rows, in chunks,
 * through function tables that are rescaled as a whole. Column positions and the scale and shift
 * vectors are set up with its first table and reused, so they hold only for the plans it was built
 * with.
 */
#include "ConversionCore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"
#include "ShownText.h"

namespace qvesimunits::core {

namespace {

// Compares representations, not values: 0.0 and -0.0 differ here, while a NaN equals a NaN with
// the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A difference in the last bit of one factor is enough to make two systems unequal.
bool SameEntries(const QVESimUnitsUnitSystem& a, const QVESimUnitsUnitSystem& b) {
    return SameBits(a.GetlengtFactor(), b.GetlengtFactor()) &&
           SameBits(a.GetmassFactor(), b.GetmassFactor()) &&
           SameBits(a.GettimeFactor(), b.GettimeFactor()) &&
           SameBits(a.GettemperatureFactor(), b.GettemperatureFactor()) &&
           SameBits(a.GettemperatureOffset(), b.GettemperatureOffset()) &&
           SameBits(a.GetelectricCurrentFactor(), b.GetelectricCurrentFactor()) &&
           SameBits(a.GetamtOfSubFactor(), b.GetamtOfSubFactor()) &&
           SameBits(a.GetlumIntensityFactor(), b.GetlumIntensityFactor()) &&
           SameBits(a.GetangleFactor(), b.GetangleFactor()) &&
           SameBits(a.GetsolidAngleFactor(), b.GetsolidAngleFactor());
}

// The result points into the same characters as text, which FindLabelUnit relies on to recover
// positions. Text made only of blanks gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// What a --column rule says the column holds.
struct Holding {
    // Quantity and InUnit keep the whole rule in from and leave to empty; ToOnly has nothing but
    // blanks in from.
    enum Kind { Quantity, InUnit, FromTo, ToOnly } kind;
    std::string from, to;  // unit expressions
};

// A quantity name wins over every other reading, so it is tested before the colon. Otherwise the
// first colon splits the rule: "ksi:MPa" is FromTo with "ksi" and "MPa", and ":MPa" is ToOnly.
// Units are not checked here; PlanColumns parses them.
Holding ReadRule(const UnitCatalog& catalog, const std::string& rule) {
    if (catalog.IsQuantity(rule)) return {Holding::Quantity, rule, ""};
    const std::size_t colon = rule.find(':');
    if (colon == std::string::npos) return {Holding::InUnit, rule, ""};
    Holding h{Holding::FromTo, rule.substr(0, colon), rule.substr(colon + 1)};
    if (TrimBlanks(h.from).empty()) h.kind = Holding::ToOnly;
    return h;
}

}  // namespace

Coefficient QuantityCoefficient(const UnitCatalog& catalog, std::string_view quantity,
                                std::string_view from, std::string_view to) {
    try {
        const QVESimUnitsPhysicalDimension dimension = catalog.Quantity(quantity);
        const QVESimUnitsUnitSystem source = catalog.SourceSystem(from);
        const QVESimUnitsUnitSystem target = catalog.TargetSystem(to);
        // Starts as the identity, which is what a match below returns. The to system is fetched in
        // its source form there, so that SameEntries compares like with like.
        Coefficient c;
        // A system converted to itself is the identity, however its reciprocals round.
        if (SameEntries(source, catalog.SourceSystem(to)) ||
            IsSourceTargetUnitSystemSame(source, target))
            return c;
        c.coefficient = QVESimUnitsGetCoeff(dimension, source, target, c.offset);
        // An exact test: a coefficient one rounding step away from 1 still counts as a change.
        c.identity = c.coefficient == 1.0 && c.offset == 0.0;
        return c;
    } catch (const UnitError& e) {
        throw InputError(e.what());
    }
}

Coefficient UnitCoefficient(const Unit& from, const Unit& to) {
    try {
        const Conversion k = ConversionBetween(from, to);
        return {k.coefficient, k.offset, k.coefficient == 1.0 && k.offset == 0.0};
    } catch (const UnitError& e) {
        throw InputError(e.what());
    }
}

LabelUnit FindLabelUnit(std::string_view label) {
    LabelUnit u;
    const std::string_view trimmed = TrimBlanks(label);
    if (trimmed.empty()) return u;
    // Index of the last character that is not blank, counted in the untrimmed label because the
    // caller cuts the label at these positions. In " T [K] " one leading blank and a trimmed
    // length of 5 give 1 + 5 - 1 = 5, the closing bracket.
    const std::size_t end =
        static_cast<std::size_t>(trimmed.data() - label.data()) + trimmed.size() - 1;
    std::size_t open = std::string_view::npos;
    if (label[end] == ']') {
        open = label.rfind('[', end);
        u.square = true;
    } else if (label[end] == ')') {
        // Parentheses nest, so the scan runs backwards until they balance. In "k
        // (BTU/(h*ft*degF))" the two closing ones bring depth to 2, the inner opening one to 1 and
        // the outer one to 0, which sets open to 2. A plain search would stop at the inner one.
        int depth = 0;
        for (std::size_t i = end + 1; i-- > 0;) {
            depth += label[i] == ')' ? 1 : label[i] == '(' ? -1 : 0;
            if (depth == 0) {
                open = i;
                break;
            }
        }
    }
    // A closing bracket without its partner is ordinary text, and found stays false.
    if (open == std::string_view::npos) return u;
    u.found = true;
    u.name = std::string(TrimBlanks(label.substr(0, open)));
    u.unitBegin = open + 1;
    u.unitEnd = end;
    return u;
}

std::vector<ColumnPlan> PlanColumns(const std::vector<std::string>& labels,
                                    const ColumnRules& rules, const UnitCatalog& catalog) {
    // The systems first, so that a bad name is reported as such, not for the first column.
    for (const std::string* system : {&rules.from, &rules.to}) {
        try {
            if (!system->empty()) catalog.ParseSystem(*system);
        } catch (const UnitError& e) {
            throw InputError(e.what());
        }
    }
    // The keys are views into labels, which must stay unchanged while the map is in use.
    std::unordered_map<std::string_view, std::size_t> byLabel;
    byLabel.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!byLabel.emplace(labels[i], i).second)
            throw InputError("line 1: the header repeats the label " + Shown(labels[i]));
    }

    // The units the header gives, and the names of their labels.
    std::vector<std::optional<Unit>> headerUnit(labels.size());
    std::unordered_map<std::string, std::size_t> byName;  // SIZE_MAX: more than one label
    if (rules.headerUnits) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const LabelUnit lu = FindLabelUnit(labels[i]);
            if (!lu.found) continue;
            try {
                headerUnit[i] = catalog.Parse(
                    std::string_view(labels[i]).substr(lu.unitBegin, lu.unitEnd - lu.unitBegin));
            } catch (const UnitError& e) {
                // Square brackets always hold a unit; parentheses may hold other words.
                if (lu.square)
                    throw InputError("line 1, column " + Shown(labels[i]) + ": " + e.what());
                // The column is then treated as one without a unit. Its short name is not recorded
                // either, so a rule must give the full label.
                continue;
            }
            // "T [K]" and "T [degC]" are different labels with the same name T. The name is marked
            // as ambiguous, which is an error only if a rule uses it.
            const auto [it, added] = byName.emplace(lu.name, i);
            if (!added) it->second = std::numeric_limits<std::size_t>::max();
        }
    }

    // Both are indexed by header position, so the result follows the header whatever the order of
    // the rules.
    std::vector<std::optional<ColumnPlan>> plans(labels.size());
    std::vector<std::optional<std::string>> targets(labels.size());  // of ':TO' rules
    for (const ColumnRequest& request : rules.columns) {
        const std::string what = "--column " + Shown(request.label + "=" + request.rule);
        // The data model receives labels through c_str(), where a NUL would cut them short.
        if (request.label.find('\0') != std::string::npos)
            throw InputError(what + ": a label cannot hold a NUL byte");
        const auto at = byLabel.find(request.label);
        // labels.size() stands for not found. The full label is tried first, and the name without
        // its unit only after that.
        std::size_t field = at == byLabel.end() ? labels.size() : at->second;
        if (field == labels.size()) {
            const auto named = byName.find(request.label);
            if (named != byName.end() && named->second == std::numeric_limits<std::size_t>::max())
                throw InputError(what + ": more than one label has the name " +
                                 Shown(request.label));
            if (named != byName.end()) field = named->second;
        }
        if (field == labels.size()) {
            throw InputError(what + ": no such label in the header; nearest: " +
                             NearestFirst(request.label, labels, true));
        }
        // Compares columns, not spellings: one rule for "T [K]" and another for "T" can reach the
        // same column.
        if (plans[field] || targets[field])
            throw InputError("--column " + Shown(request.label) + " is given twice");

        const Holding holds = ReadRule(catalog, request.rule);
        if (holds.kind == Holding::ToOnly) {
            if (!headerUnit[field]) {
                throw InputError(
                    what + ": the label " + Shown(labels[field]) +
                    " gives no unit in brackets to convert from" +
                    (rules.headerUnits ? "" : " (labels give units with --header-units)"));
            }
            // Only the target is noted here; the loop over header units below parses it and builds
            // the plan.
            targets[field] = std::string(TrimBlanks(holds.to));
            continue;
        }
        // Since such a column accepts only a ':TO' rule, no plan made here is overwritten by the
        // later loop.
        if (headerUnit[field]) {
            throw InputError(
                what + ": the header gives the unit of " + Shown(labels[field]) +
                "; write --column 'LABEL=:UNIT' to choose the unit it is converted to");
        }
        ColumnPlan plan;
        plan.field = field;
        plan.label = labels[field];
        plan.newLabel = labels[field];
        try {
            switch (holds.kind) {
                case Holding::Quantity:
                    if (rules.from.empty() || rules.to.empty())
                        throw InputError("converting a quantity needs --from and --to");
                    plan.coefficient =
                        QuantityCoefficient(catalog, holds.from, rules.from, rules.to);
                    break;
                case Holding::InUnit: {
                    if (rules.to.empty())
                        throw InputError("converting to the unit of its dimension needs --to");
                    Unit from;
                    // An unknown name gets suggestions from the quantities as well, because
                    // ReadRule takes whatever is neither a quantity nor holds a colon for a unit.
                    try {
                        from = catalog.Parse(holds.from);
                    } catch (const UnknownName& e) {
                        // Perhaps a quantity, mistyped.
                        std::vector<std::string> quantities;
                        for (const QuantityInfo& q : catalog.Quantities())
                            quantities.push_back(q.name);
                        throw InputError(e.what() + std::string("; or, as a quantity: ") +
                                         NearestFirst(holds.from, quantities));
                    }
                    plan.coefficient = UnitCoefficient(from, catalog.UnitInSystem(from, rules.to));
                    break;
                }
                // Only FromTo gets here, as ToOnly has already moved on to the next rule.
                default:
                    plan.coefficient =
                        UnitCoefficient(catalog.Parse(holds.from), catalog.Parse(holds.to));
            }
        } catch (const UnitError& e) {
            // Both handlers put the rule in front, so messages thrown inside the try leave it out.
            // An exception thrown by one handler is not caught by the other, so the prefix is
            // added once.
            throw InputError(what + ": " + e.what());
        } catch (const InputError& e) {
            throw InputError(what + ": " + e.what());
        }
        plans[field] = std::move(plan);
    }

    // Every column whose header gives a unit converts: to the unit of its ':TO' rule, or to the
    // unit of its dimension in the --to system.
    for (std::size_t field = 0; field < labels.size(); ++field) {
        if (!headerUnit[field]) continue;
        const std::string what = "column " + Shown(labels[field]);
        if (!targets[field] && rules.to.empty()) {
            throw InputError(what +
                             ": converting the unit of a label needs --to, or --column "
                             "'LABEL=:UNIT'");
        }
        ColumnPlan plan;
        plan.field = field;
        plan.label = labels[field];
        try {
            const Unit& from = *headerUnit[field];
            const Unit to = targets[field] ? catalog.Parse(*targets[field])
                                           : catalog.UnitInSystem(from, rules.to);
            plan.coefficient = UnitCoefficient(from, to);
            // A unit the conversion leaves as it is keeps its spelling: "°C" stays "°C".
            const LabelUnit lu = FindLabelUnit(labels[field]);
            // Replaces just the text between the brackets. For "Stress [ksi]" unitBegin is 8 and
            // unitEnd 11, so with MPa as the target text the pieces are "Stress [", "MPa" and "]".
            plan.newLabel = plan.coefficient.identity
                                ? labels[field]
                                : labels[field].substr(0, lu.unitBegin) + to.Text() +
                                      labels[field].substr(lu.unitEnd);
        } catch (const UnitError& e) {
            throw InputError(what + ": " + e.what());
        } catch (const InputError& e) {
            throw InputError(what + ": " + e.what());
        }
        plans[field] = std::move(plan);
    }

    std::vector<ColumnPlan> result;
    for (std::optional<ColumnPlan>& plan : plans) {
        if (!plan) continue;
        // Columns that convert because of their header unit alone have not passed the check made
        // for rules, so the label is tested here.
        if (plan->label.find('\0') != std::string::npos)
            throw InputError("column " + Shown(plan->label) +
                             ": a converted column's label cannot hold a NUL byte");
        result.push_back(std::move(*plan));
    }
    if (result.empty()) {
        throw InputError(
            rules.headerUnits
                ? "nothing to convert: no label of the header ends in a unit in brackets, and no "
                  "--column names one"
                : "nothing to convert: name the columns with --column LABEL=..., or read units "
                  "from "
                  "the labels with --header-units");
    }
    return result;
}

// Labels and coefficients share the index of their plan, which is also the order of the numbers
// within a row.
BatchConverter::BatchConverter(const std::vector<ColumnPlan>& plans) {
    for (const ColumnPlan& plan : plans) {
        m_labels.emplace_back(plan.label.c_str());
        m_coefficients.push_back(plan.coefficient);
        m_changes = m_changes || !plan.coefficient.identity;
    }
}

void BatchConverter::Convert(const double* values, double* converted, int rows) {
    const int columns = static_cast<int>(m_labels.size());
    // Widened before multiplying, so that a large batch does not overflow int.
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    // m_changes is also false when there are no plans, so past this point there is at least one
    // column and the division below cannot be by zero.
    if (!m_changes || rows == 0) {
        if (converted != values) std::copy(values, values + cells, converted);
        return;
    }
    // A few thousand cells a function table: each table and the rescaling's vectors stay in
    // the fastest caches, and are allocations small enough that the allocator neither maps
    // them afresh nor gives them back each time.
    constexpr int kCellsPerTable = 8192;
    // Three columns give 8192 / 3 = 2730 rows a table, so 6000 rows go as 2730, 2730 and 540. With
    // more than 8192 columns the quotient is 0, and max raises it to 1 so that the loop advances.
    const int rowsPerTable = std::max(1, kCellsPerTable / columns);
    for (int first = 0; first < rows; first += rowsPerTable) {
        const int count = std::min(rowsPerTable, rows - first);
        const std::size_t offset =
            static_cast<std::size_t>(first) * static_cast<std::size_t>(columns);
        ConvertTable(values + offset, converted + offset, count);
    }
}

// converted may be the same memory as values, so it is written only in the last step, after the
// table has been made and rescaled.
void BatchConverter::ConvertTable(const double* values, double* converted, int rows) {
    const int columns = static_cast<int>(m_labels.size());
    QVECSimFTable table = standin::MakeTable(rows, columns, values, m_labels);
    // Empty positions mark the first table. Later ones are made with the same labels in the same
    // order, so the lookup and both vectors still fit.
    if (m_positions.empty()) {
        for (const QVEString& label : m_labels) {
            int position = -1;
            bool found = false;
            QVESimUnitsGetColumnPosInFTable(table, label, position, found);
            if (!found) throw std::logic_error("a converted column is missing from its table");
            m_positions.push_back(position);
        }
        // Each column starts with scale 1 and shift 0, which gives the vectors their full size
        // before the loop below assigns by position.
        for (int c = 0; c < columns; ++c) {
            m_scale.PushBack(1.0);
            m_shift.PushBack(0.0);
        }
        for (std::size_t i = 0; i < m_coefficients.size(); ++i) {
            if (m_coefficients[i].identity) continue;
            // Indexed by the column's place in the table, not by the plan's index i.
            m_scale[m_positions[i]] = m_coefficients[i].coefficient;
            m_shift[m_positions[i]] = m_coefficients[i].offset;
        }
    }
    QVESimUnitsScaleFtable(table, m_scale, m_shift);
    // The int product cannot overflow: Convert sends at most 8192 cells, or a single row when the
    // table is wider than that.
    table.GetData(rows * columns, converted);
}

}  // namespace qvesimunits::core
