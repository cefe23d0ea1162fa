// The catalogue's unit expressions and users' definitions, on arbitrary text.
//
// The first byte picks what the rest is: a unit expression, or a units file. Properties: no
// undefined behaviour; every refusal is a UnitError whose message is one line without control
// bytes; a unit that is read has a size that is not negative, converts to itself with coefficient
// exactly 1 and offset 0, reads back the same from its own text, and converts to its spelling in
// a unit system, which reads back as that system's unit.
#include <cmath>
#include <string>

#include "FuzzInput.h"
#include "QVESimUnitsCatalog.h"

namespace {

void CheckMessage(const std::string& message) {
    for (const char c : message) FUZZ_CHECK(!(static_cast<unsigned char>(c) < 0x20 || c == 0x7f));
}

void CheckUnit(const qvesimunits::UnitCatalog& catalog, const std::string& text) {
    qvesimunits::Unit unit;
    try {
        unit = catalog.Parse(text);
    } catch (const qvesimunits::UnitError& e) {
        CheckMessage(e.what());
        return;
    }
    const double factor = unit.Factor();
    FUZZ_CHECK(!(factor < 0) && !std::isnan(factor));
    const qvesimunits::Conversion self = qvesimunits::ConversionBetween(unit, unit);
    if (factor > 0 && std::isfinite(factor)) {
        FUZZ_CHECK(self.coefficient == 1.0);
        FUZZ_CHECK(self.offset == 0.0);
    }
    const qvesimunits::Unit again = catalog.Parse(unit.Text());
    FUZZ_CHECK(again.Factor() == factor || (std::isnan(again.Factor()) && std::isnan(factor)));
    FUZZ_CHECK(again.DimensionText() == unit.DimensionText());
    const qvesimunits::Unit spelled = catalog.UnitInSystem(unit, "mm-N-s-degC");
    FUZZ_CHECK(spelled.DimensionText() == unit.DimensionText());
    FUZZ_CHECK(catalog.Parse(spelled.Text()).Factor() == spelled.Factor());
    try {
        qvesimunits::ConversionBetween(unit, spelled);
    } catch (const qvesimunits::UnitError& e) {
        FUZZ_CHECK(false && "a unit converts to its own spelling in a system");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        CheckUnit(qvesimunits::BuiltinCatalog(), text);
        return 0;
    }
    qvesimunits::UnitCatalog catalog;
    try {
        catalog.DefineFile(text, "fuzz.units");
    } catch (const qvesimunits::UnitError& e) {
        CheckMessage(e.what());
        return 0;
    }
    for (const qvesimunits::UnitInfo& unit : catalog.Units()) {
        if (unit.userDefined) CheckUnit(catalog, unit.name);
    }
    return 0;
}
