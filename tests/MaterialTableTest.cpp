// The example's conversion road, checked against values worked out by hand:
// degC = (degF - 32) x 5/9, and 1 psi = 4.4482216152605 N / (25.4 mm)^2 = 0.006894757293168361
// N/mm^2.
#include <gtest/gtest.h>

#include <sstream>

#include "MaterialTable.h"
#include "QVEStandIn.h"

namespace {

TEST(MaterialTableExample, ConvertsEachColumnAsWorkedOutByHand) {
    MaterialModel model = MakeMaterialModel();
    std::ostringstream log;
    ASSERT_TRUE(ConvertToMillimetreTonneSecond(model, log)) << log.str();
    // The cells run row by row, three to a row: a temperature in degC, a stress in N/mm^2 and a
    // third value. For instance 70 degF gives (70 - 32) x 5/9 = 21.111..., and 29000 psi gives
    // 29000 x 0.006894757293168361 = 199.94796...; -40 is the same number on both temperature
    // scales.
    const std::vector<double> expected = {21.111111111111111,
                                          0.0,
                                          0.0,  //
                                          21.111111111111111,
                                          199.94796150188247,
                                          0.001,  //
                                          100.0,
                                          189.95056342678835,
                                          0.001,  //
                                          315.55555555555556,
                                          249.93495187735309,
                                          0.0015,  //
                                          -40.0,
                                          289.57980631307116,
                                          0.0014};
    const std::vector<double> converted = standin::Values(model.table);
    ASSERT_EQ(converted.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The added 1.0 keeps the bound at 1e-12 for cells expected to be zero, where a purely
        // relative bound would vanish.
        EXPECT_NEAR(converted[i], expected[i], 1e-12 * (1.0 + std::abs(expected[i])))
            << "cell " << i;
    }
    // Right values are not enough: the whole table must be written back in one call, not cell by
    // cell.
    EXPECT_EQ(standin::Calls(model.table).setData, 1);
}

}  // namespace
