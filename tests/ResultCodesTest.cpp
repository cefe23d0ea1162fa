// An application that declares the COM result names before including the library's headers
// keeps its own declarations, and the library's values agree with them.
typedef int HRESULT;
#define _HRESULT_DEFINED
#define S_OK ((HRESULT)0L)
#define E_FAIL ((HRESULT)0x80004005L)

#include <gtest/gtest.h>

#include <type_traits>

#include "QVESimUnitsUtils.h"

// Defined again after the library's header, spelled the same way: no redefinition.
#define S_FALSE ((HRESULT)1L)

namespace {

TEST(ResultCodes, HaveTheComValuesAndAreThirtyTwoBitsWide) {
    static_assert(std::is_same_v<QVESimUnitsResult, std::int32_t>);
    static_assert(S_OK == 0);
    static_assert(S_FALSE == 1);
    static_assert(E_FAIL == static_cast<std::int32_t>(0x80004005u));
    static_assert(E_FAIL < 0);
    QVESimUnitsUnitSystem u;
    const HRESULT hr = u.SetmassFactor(1.0);
    EXPECT_EQ(hr, S_OK);
}

}  // namespace
