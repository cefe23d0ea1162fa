/*
 * Builds a small sample material table and converts it in place to another unit system, then
 * prints it on request. The model maker supplies the cells, one field record per column and the
 * stored unit system. The converter first gathers a scale and shift for the labelled columns, then
 * rescales the table in a single call, so an early failure leaves the cells as they were. The
 * stored unit system is not updated afterwards, so a second conversion would scale the values
 * again.
 */
#include "MaterialTable.h"

#include <cstdio>
#include <iomanip>
#include <vector>

#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

// Entries follow column order and are used only as printed headings; the conversion never reads
// them.
const std::vector<std::string> kStoredUnits = {"degF", "psi", "-"};
const std::vector<std::string> kConvertedUnits = {"degC", "MPa (N/mm2)", "-"};

namespace {

// A dimension record as the data model keeps it: per quantity a denominator and a numerator.
struct Exponents {
    // These are numerators only; the record maker sets the denominators to 1, so the exponents are
    // whole numbers.
    int mass = 0, length = 0, time = 0, temperature = 0;
    bool temperatureOffset = false;
};

// Builds the chain from its far end: field to quantity under (16, 58), quantity to dimension under
// (16, 38), the path the field lookup follows.
QVECSimDataRecord MakeFieldRecord(const Exponents& e) {
    const QVECSimDataRecord dimension = standin::MakeRecord();
    // A denominator of 0 makes the dimension reader return E_FAIL, so unused quantities need a 1
    // as well.
    const int denominators[] = {0, 2, 4, 7, 9, 11, 13, 15, 17};
    for (int attribute : denominators) standin::SetInt(dimension, attribute, 1);
    standin::SetInt(dimension, 8, e.length);
    standin::SetInt(dimension, 12, e.mass);
    standin::SetInt(dimension, 16, e.temperature);
    standin::SetInt(dimension, 18, e.time);
    standin::SetBool(dimension, 6, e.temperatureOffset);

    const QVECSimDataRecord quantity = standin::MakeRecord();
    standin::SetReferent(quantity, ads_CoreFragmentTypeIndex(16, 38), dimension);
    const QVECSimDataRecord field = standin::MakeRecord();
    standin::SetReferent(field, ads_CoreFragmentTypeIndex(16, 58), quantity);
    return field;
}

// SI to millimetre, tonne, second, degree Celsius: the target's factors from SI.
QVESimUnitsUnitSystem MillimetreTonneSecondCelsius() {
    // All ten entries are set because an unset one reads as -1.0, which would flip the sign for
    // odd exponents.
    QVESimUnitsUnitSystem u;
    u.SetamtOfSubFactor(1.0);
    u.SetangleFactor(1.0);
    u.SetelectricCurrentFactor(1.0);
    u.SetlengtFactor(1000.0);  // m -> mm
    u.SetlumIntensityFactor(1.0);
    u.SetmassFactor(1e-3);  // kg -> t
    u.SetsolidAngleFactor(1.0);
    u.SettemperatureFactor(1.0);
    u.SettemperatureOffset(-273.15);  // K -> degC
    u.SettimeFactor(1.0);
    return u;
}

}  // namespace

MaterialModel MakeMaterialModel() {
    MaterialModel model;
    // Temperature in degF, stress in psi, strain dimensionless; rows along a tensile curve.
    model.table = standin::MakeTable(5, 3,
                                     {70.0, 0.0, 0.0,          //
                                      70.0, 29000.0, 0.001,    //
                                      212.0, 27550.0, 0.001,   //
                                      600.0, 36250.0, 0.0015,  //
                                      -40.0, 42000.0, 0.0014},
                                     {"Temperature", "Stress", "Strain"});
    Exponents temperature;
    temperature.temperature = 1;
    // With this flag the conversion uses the temperature factors and offsets and ignores the
    // exponents.
    temperature.temperatureOffset = true;
    Exponents pressure;
    pressure.mass = 1;
    pressure.length = -1;
    pressure.time = -2;
    // Order must match the table's columns, since the converter indexes this vector by column
    // position.
    model.fields = {MakeFieldRecord(temperature), MakeFieldRecord(pressure),
                    MakeFieldRecord(Exponents())};

    standin::ServiceFactors ips;
    ips.length = 0.0254;                  // in -> m
    ips.mass = 4.4482216152605 / 0.0254;  // lbf s^2/in -> kg
    ips.temperature = 5.0 / 9.0;          // degF -> K
    // The offset is added after scaling, so it is in kelvin: 459.67 x 5/9 is about 255.372.
    ips.temperatureOffset = 459.67 * 5.0 / 9.0;
    model.storedUnits = standin::MakeServiceUnitSystem(ips);
    return model;
}

bool ConvertToMillimetreTonneSecond(MaterialModel& model, std::ostream& log) {
    QVESimUnitsUnitSystem source;
    if (QVESimUnitsGetSourceToSIFactors(model.storedUnits, source) != S_OK) {
        log << "cannot read the stored unit system\n";
        return false;
    }
    const QVESimUnitsUnitSystem target = MillimetreTonneSecondCelsius();
    if (IsSourceTargetUnitSystemSame(source, target)) {
        log << "stored and wanted units are the same: nothing to convert\n";
        return true;
    }

    const int columns = model.table.NumColumns();
    // Identity defaults leave a column with no matching label unchanged.
    std::vector<double> scales(static_cast<std::size_t>(columns), 1.0);
    std::vector<double> shifts(static_cast<std::size_t>(columns), 0.0);
    for (const char* label : {"Temperature", "Stress", "Strain"}) {
        int column = -1;
        bool found = false;
        QVESimUnitsGetColumnPosInFTable(model.table, label, column, found);
        if (!found) {
            log << "no column labelled " << label << "\n";
            return false;
        }
        QVECSimDataRecord dimensionRecord;
        QVESimUnitsPhysicalDimension dimension;
        // Testing against S_OK matters: a missing record gives S_FALSE, which is not negative.
        if (QVESimUnitsGetPhysicalDimensionOfField(model.fields[static_cast<std::size_t>(column)],
                                                   dimensionRecord) != S_OK ||
            QVESimUnitsGetDimensionFromPhysicalDimension(dimensionRecord, dimension) != S_OK) {
            log << "no dimension for column " << label << "\n";
            return false;
        }
        double offset = 0.0;
        // For stress, 175.127 / 0.0254 x 1e-3 / 1000 is about 0.00689476, so 29000 becomes about
        // 199.948. For temperature, 255.372 - 273.15 gives a shift near -17.778, so 212 becomes
        // 100.
        const double coefficient = QVESimUnitsGetCoeff(dimension, source, target, offset);
        scales[static_cast<std::size_t>(column)] = coefficient;
        shifts[static_cast<std::size_t>(column)] = offset;
        log << "  " << std::left << std::setw(12) << label << " column " << column << ": value x "
            << std::setprecision(10) << coefficient << (offset < 0.0 ? " - " : " + ")
            << (offset < 0.0 ? -offset : offset) << "\n";
    }

    // Columns are resolved in label order, but this vector only grows at its end, so it is filled
    // here in column order.
    QVEBasVector<double> scale, shift;
    for (int c = 0; c < columns; ++c) {
        scale.PushBack(scales[static_cast<std::size_t>(c)]);
        shift.PushBack(shifts[static_cast<std::size_t>(c)]);
    }
    QVESimUnitsScaleFtable(model.table, scale, shift);
    return true;
}

// Requires at least one unit per table column.
void PrintTable(const QVECSimFTable& table, const std::vector<std::string>& units,
                std::ostream& out) {
    const int rows = table.NumRows(), columns = table.NumColumns();
    constexpr int kWidth = 22;
    for (int c = 0; c < columns; ++c) {
        const char* label = table.ColumnLabel(c).CStr();
        out << std::right << std::setw(kWidth)
            << (std::string(label ? label : "") + " [" + units[static_cast<std::size_t>(c)] + "]");
    }
    out << "\n";
    std::vector<double> values(static_cast<std::size_t>(rows * columns));
    table.GetData(rows * columns, values.data());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            char cell[64];
            // Formatting here keeps cells independent of the precision the conversion may have
            // left on the same stream.
            std::snprintf(cell, sizeof cell, "%.6g",
                          values[static_cast<std::size_t>(r * columns + c)]);
            out << std::right << std::setw(kWidth) << cell;
        }
        out << "\n";
    }
}
