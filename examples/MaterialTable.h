// The example's conversion road: a material table stored in inch, pound-force, second and
// degrees Fahrenheit, converted to millimetre, tonne, second and degrees Celsius.
#ifndef QVESIMUNITS_EXAMPLES_MATERIALTABLE_H
#define QVESIMUNITS_EXAMPLES_MATERIALTABLE_H

#include <ostream>
#include <string>
#include <vector>

#include "QVECSimDataRecord.h"
#include "QVECSimFTable.h"
#include "QVECSrvUnitSystem.h"

// A material table in the stand-in data model, with a field record per column that leads to
// the column's dimension record.
struct MaterialModel {
    QVECSimFTable table;
    std::vector<QVECSimDataRecord> fields;  // by column
    QVECSrvUnitSystem storedUnits;          // inch, pound-force, second, degree Fahrenheit
};

MaterialModel MakeMaterialModel();

// Converts every column of the model's table to millimetre, tonne, second and degrees Celsius,
// walking the conversion road: column by label, field dimension, source and target systems,
// the identity check, coefficients, one rescaling of the table. Says what it does on `log`.
// Returns false, with the reason on `log`, when a step fails.
bool ConvertToMillimetreTonneSecond(MaterialModel& model, std::ostream& log);

// Prints the table with one column per label and its unit.
void PrintTable(const QVECSimFTable& table, const std::vector<std::string>& units,
                std::ostream& out);

extern const std::vector<std::string> kStoredUnits;
extern const std::vector<std::string> kConvertedUnits;

#endif  // QVESIMUNITS_EXAMPLES_MATERIALTABLE_H
