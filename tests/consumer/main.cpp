// A user's program: converts a small table with the installed library and the stand-in data
// model, and checks the result.
#include <cstdio>
#include <vector>

// Installed users may name the header with its folder or without.
#include <QVESimUnitsUtils/QVESimUnitsUtils.h>

#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

int main() {
    QVESimUnitsPhysicalDimension length;
    length.SetlengtDim(1.0);
    QVESimUnitsUnitSystem feet, metres;
    feet.SetlengtFactor(0.3048);
    metres.SetlengtFactor(1.0);
    double offset = 1.0;
    const double k = QVESimUnitsGetCoeff(length, feet, metres, offset);

    QVECSimFTable table = standin::MakeTable(2, 1, {1.0, 10.0}, {"Height"});
    int column = -1;
    bool found = false;
    QVESimUnitsGetColumnPosInFTable(table, "Height", column, found);
    QVEBasVector<double> scale, shift;
    scale.PushBack(k);
    shift.PushBack(offset);
    QVESimUnitsScaleFtable(table, scale, shift);

    const std::vector<double> values = standin::Values(table);
    const bool ok = found && column == 0 && values == std::vector<double>{0.3048, 3.048} &&
                    MORVANE_PYX2_INTERNAL_QVESimUnitsUtils() == 1;
    std::printf("consumer %s: 1 ft = %g m, 10 ft = %g m\n", ok ? "ok" : "FAILED", values[0],
                values[1]);
    return ok ? 0 : 1;
}
