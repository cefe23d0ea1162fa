// The conversion road end to end, on the in-memory stand-in data model: a material table stored
// in inch, pound-force, second and degrees Fahrenheit, converted to millimetre, tonne, second and
// degrees Celsius.
#include <iostream>

#include "MaterialTable.h"

int main() {
    MaterialModel model = MakeMaterialModel();
    std::cout << "Material table as stored (inch, pound-force, second, degree Fahrenheit):\n";
    PrintTable(model.table, kStoredUnits, std::cout);

    std::cout << "\nConverting to millimetre, tonne, second, degree Celsius:\n";
    if (!ConvertToMillimetreTonneSecond(model, std::cout)) return 1;

    std::cout << "\nMaterial table converted:\n";
    PrintTable(model.table, kConvertedUnits, std::cout);
    return 0;
}
