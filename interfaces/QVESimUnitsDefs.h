// Export macro and result codes shared by every public header of QVESimUnitsUtils.
#ifndef QVESIMUNITSDEFS_H
#define QVESIMUNITSDEFS_H

#include <cstdint>

// QVESIMUNITS_API marks what the shared library exports. Everything else in the library is
// compiled with hidden visibility. QVESIMUNITS_BUILDING_LIBRARY is defined only while the
// library itself is compiled.
#if defined(_WIN32)
#if defined(QVESIMUNITS_BUILDING_LIBRARY)
#define QVESIMUNITS_API __declspec(dllexport)
#else
#define QVESIMUNITS_API __declspec(dllimport)
#endif
#else
#define QVESIMUNITS_API __attribute__((visibility("default")))
#endif

// Result codes follow the COM HRESULT convention: a 32-bit signed integer, negative on failure.
// The library's functions return QVESimUnitsResult, which is always 32 bits wide, so their
// binary interface does not depend on how an application spells HRESULT.
typedef std::int32_t QVESimUnitsResult;

// An application that declares HRESULT, S_OK, S_FALSE or E_FAIL itself keeps its own
// declarations: the typedef is guarded the way the COM headers guard it, and the macros are
// spelled exactly as they are there, so a second identical definition is no redefinition.
#ifndef _HRESULT_DEFINED
#define _HRESULT_DEFINED
typedef std::int32_t HRESULT;
#endif

#ifndef S_OK
#define S_OK ((HRESULT)0L)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1L)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif

#endif  // QVESIMUNITSDEFS_H
