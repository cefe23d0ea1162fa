// A user's program: 1 psi in MPa through the installed catalogue and library, by unit system
// and by unit expression.
#include <QVESimUnitsCatalog/QVESimUnitsCatalog.h>

#include <cstdio>

#include "QVESimUnitsUtils.h"

int main() {
    // Starts away from 0.0 so that the check below proves the call wrote the offset.
    double offset = 1.0;
    const double k = QVESimUnitsGetCoeff(qvesimunits::Quantity("stress"),
                                         qvesimunits::SourceSystem("in-lbf-s-degF"),
                                         qvesimunits::TargetSystem("mm-t-s-degC"), offset);
    bool rejected = false;
    try {
        // The misspelt force unit must throw from the constructor itself.
        qvesimunits::SourceSystem("in-lbff-s-degF");
    } catch (const qvesimunits::UnknownName&) {
        rejected = true;
    }
    const qvesimunits::Conversion c =
        qvesimunits::ConversionBetween(qvesimunits::ParseUnit("psi"), qvesimunits::ParseUnit("MPa"));
    // Compares with == on purpose: both routes, by system and by unit, must give the same double
    // to the last bit.
    const bool ok = k == 0.006894757293168362 && offset == 0.0 && rejected &&
                    c.coefficient == 0.006894757293168362 && c.offset == 0.0;
    std::printf("catalogue consumer %s: 1 psi = %.17g MPa\n", ok ? "ok" : "FAILED", k);
    // The exit code carries the result to whatever runs the program.
    return ok ? 0 : 1;
}
