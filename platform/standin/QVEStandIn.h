// The in-memory stand-in for the application's data-model, service-layer and allocator
// libraries: ways for tests, benchmarks and examples to build objects and to watch what the
// library does with them. Nothing here is part of the application's interfaces.
#ifndef QVESTANDIN_H
#define QVESTANDIN_H

#include <cstddef>
#include <string>
#include <vector>

#include "QVECSimDataRecord.h"
#include "QVECSimFTable.h"
#include "QVECSrvUnitSystem.h"
#include "QVEString.h"

namespace standin {

// ---- Call logs -------------------------------------------------------------------------------

// Turns the call logs below on or off for the whole process: a table's `sequence`, a record's
// ReadLog and the service call log. They are off until a test turns them on, so that programs
// built on the stand-in carry no growing logs; the call counters of TableCalls always count.
void LogCalls(bool on);

// ---- Function tables -------------------------------------------------------------------------

// A table of `rows` x `columns` values in row-major order, with one label per column (missing
// labels have no storage). `values` must hold rows x columns values.
QVECSimFTable MakeTable(int rows, int columns, const std::vector<double>& values,
                        const std::vector<QVEString>& labels = {});
// The same from `values`, which points at rows x columns values.
QVECSimFTable MakeTable(int rows, int columns, const double* values,
                        const std::vector<QVEString>& labels = {});

// A table that reports the given shape, which may be negative or too large to hold, but holds
// no values: reading any value from it aborts the process.
QVECSimFTable MakeShapeOnlyTable(int rows, int columns);

// The table's values as they stand, in row-major order.
std::vector<double> Values(const QVECSimFTable& table);

// What has been asked of a table since it was made. While LogCalls is on, `sequence` lists every
// call in order, separated by blanks: "NumRows", "NumColumns", "GetData(6)" (its count),
// "SetData(6)" (the vector's size), "ColumnLabel(2)" (the column); it stops growing at 64 KiB.
struct TableCalls {
    int getData = 0;
    int setData = 0;
    int columnLabel = 0;
    int lastGetDataCount = -1;
    int lastSetDataSize = -1;
    std::string sequence;
};
TableCalls Calls(const QVECSimFTable& table);

// ---- Records ---------------------------------------------------------------------------------

// A new, Valid record without attributes or referents. Attributes not set read 0 and false.
QVECSimDataRecord MakeRecord();
// Makes a record report Valid() as `valid`; its attributes and referents still read as before,
// as a stale record of the application's may.
void SetValid(const QVECSimDataRecord& record, bool valid);
void SetInt(const QVECSimDataRecord& record, int attribute, int value);
void SetBool(const QVECSimDataRecord& record, int attribute, bool value);
// Makes `from` refer to `to` under `typeIndex` (see ads_CoreFragmentTypeIndex).
void SetReferent(const QVECSimNavObject& from, int typeIndex, const QVECSimDataRecord& to);
// The attribute reads of a record while LogCalls was on, in order: "I3" for GetInt(3), "B6" for
// GetBool(6), separated by blanks.
std::string ReadLog(const QVECSimDataRecord& record);

// ---- Service-layer unit systems --------------------------------------------------------------

struct ServiceFactors {
    double amtOfSub = 1.0;
    double angle = 1.0;
    double electricCurrent = 1.0;
    double length = 1.0;
    double lumIntensity = 1.0;
    double mass = 1.0;
    double temperature = 1.0;
    double temperatureOffset = 0.0;
    double time = 1.0;
};
QVECSrvUnitSystem MakeServiceUnitSystem(const ServiceFactors& factors);

// The getters that the calling thread called on any service unit system while LogCalls was on,
// since its last call, in order, by the quantity's name ("Angle", "TemperatureOffset", ...), separated by blanks;
// clears the log. Each thread has a log of its own.
std::string TakeServiceCallLog();

// ---- Allocator -------------------------------------------------------------------------------
//
// The allocator's books are kept per thread, so that threads using it at the same time each see
// only their own traffic: every figure below is the calling thread's.

// Bytes this thread took from mem_OperatorNewTinyThrow less the bytes it gave back through
// mem_Free (a block freed by another thread counts there).
std::size_t BytesInUse();
// The highest BytesInUse since the last ResetPeak (or the thread's start).
std::size_t PeakBytesInUse();
void ResetPeak();
// Allocations this thread made so far.
long AllocationCount();
// Makes this thread's n-th allocation from now (1: the next one) throw std::bad_alloc; 0 cancels.
void FailAllocation(long n);

}  // namespace standin

#endif  // QVESTANDIN_H
