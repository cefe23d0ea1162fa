// Unit expressions: reading "BTU/(h*ft*degF)" or "ksi*sqrt(in)" into an exact value.
#ifndef QVESIMUNITS_CATALOG_EXPRESSION_H
#define QVESIMUNITS_CATALOG_EXPRESSION_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Dimension.h"
#include "Magnitude.h"

namespace qvesimunits::detail {

// What a lone temperature unit means. Inside a product, quotient or power every temperature unit
// is a difference, and the expression has no role.
enum class TemperatureRole {
    None,
    Scale,       // K, degR: a scale from absolute zero, and a difference too
    Shifted,     // degC, degF: a scale with a shifted zero, converted with an offset
    Difference,  // delta_degC, delta_degF: only a difference
};

// The meaning of a unit or an expression: SI value = size x value + offset.
struct UnitValue {
    Magnitude size;
    Dimension dimension;
    mpq_class offset = 0;  // only for a Shifted scale
    TemperatureRole role = TemperatureRole::None;
};

// Gives the value of a unit name, prefixed or not; throws UnknownName for a name it lacks.
using Resolver = std::function<UnitValue(const std::string& name)>;

// Reads `text` and evaluates it, looking names up through `resolve`. Every name it looks up is
// appended to `names`, when given, before it is looked up. Throws UnitError for text that does
// not follow the grammar, a unit of size zero, or a power too large to hold exactly; and what
// `resolve` throws.
UnitValue Evaluate(std::string_view text, const Resolver& resolve,
                   std::vector<std::string>* names = nullptr);

// True when `name` could be read as one unit name: letters, '_', '%' and characters beyond
// ASCII other than the operators, with no digits.
bool IsUnitName(std::string_view name);

}  // namespace qvesimunits::detail

#endif  // QVESIMUNITS_CATALOG_EXPRESSION_H
