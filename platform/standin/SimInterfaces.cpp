// Stand-in for the application's data-model libraries (function tables, records, fragment type
// indices) and its service-layer unit system.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "QVEBasVector.h"
#include "QVECSimDataRecord.h"
#include "QVECSimFTable.h"
#include "QVECSrvUnitSystem.h"
#include "QVEStandIn.h"
#include "StandInAccess.h"

namespace {

// Ends the process instead of throwing, so a broken precondition cannot be caught and passed over.
// As it does not return, callers go on to use the handle after their check without an else branch.
[[noreturn]] void Misuse(const char* what) {
    std::fprintf(stderr, "stand-in data model: %s\n", what);
    std::abort();
}

// Drops one handle's reference to a table or a record node, deletes the object with the last one,
// and nulls the handle's pointer. The counts are plain ints, so handles onto one object must not
// be copied or destroyed by two threads at once.
template <class Shared>
void Release(Shared*& shared) {
    if (shared != nullptr && --shared->references == 0) delete shared;
    shared = nullptr;
}

// Adds a reference for a new handle and returns the same pointer; null stays null, so handles
// without an object copy like the others.
template <class Shared>
Shared* Share(Shared* shared) {
    if (shared != nullptr) ++shared->references;
    return shared;
}

// Relaxed order is enough because the flag publishes no other data; it only decides whether a call
// is written down.
std::atomic<bool> g_logCalls{false};
bool Logging() { return g_logCalls.load(std::memory_order_relaxed); }

// Appends one call to a table's sequence of calls. A table used over and over, as in a
// benchmark, stops logging at kMaxSequence characters rather than grow without end.
constexpr std::size_t kMaxSequence = 1 << 16;
// Builds entries such as "NumRows GetData(6)". A negative argument means none, so a GetData call
// with a negative count is logged without parentheses. The limit is checked before appending, so
// the last entry may run past kMaxSequence.
void LogCall(QVECSimFTable::Table& table, const char* call, int argument = -1) {
    if (!Logging()) return;
    std::string& sequence = table.calls.sequence;
    if (sequence.size() >= kMaxSequence) return;
    if (!sequence.empty()) sequence += ' ';
    sequence += call;
    if (argument >= 0) sequence += '(' + std::to_string(argument) + ')';
}

}  // namespace

// ---- QVECSimFTable ----------------------------------------------------------------------------

QVECSimFTable::QVECSimFTable() : m_table(nullptr) {}
QVECSimFTable::QVECSimFTable(const QVECSimFTable& other) : m_table(Share(other.m_table)) {}
// Shares the new table before releasing the old one. In the other order, assigning a sole handle
// to itself would delete the table and then go on using it.
QVECSimFTable& QVECSimFTable::operator=(const QVECSimFTable& other) {
    Table* shared = Share(other.m_table);
    Release(m_table);
    m_table = shared;
    return *this;
}
QVECSimFTable::~QVECSimFTable() { Release(m_table); }

// A handle without a table answers 0 and logs nothing, as there is no table to hold the log.
int QVECSimFTable::NumRows() const {
    if (m_table == nullptr) return 0;
    LogCall(*m_table, "NumRows");
    return m_table->rows;
}
int QVECSimFTable::NumColumns() const {
    if (m_table == nullptr) return 0;
    LogCall(*m_table, "NumColumns");
    return m_table->columns;
}

QVEString QVECSimFTable::ColumnLabel(int column) const {
    if (m_table == nullptr || column < 0 || column >= m_table->columns)
        Misuse("ColumnLabel out of range");
    ++m_table->calls.columnLabel;
    LogCall(*m_table, "ColumnLabel", column);
    const auto index = static_cast<std::size_t>(column);
    // There may be fewer labels than columns: with 3 columns and 2 labels, column 2 gives a string
    // whose CStr() is null.
    return index < m_table->labels.size() ? m_table->labels[index] : QVEString();
}

void QVECSimFTable::GetData(int count, double* destination) const {
    if (m_table == nullptr) Misuse("GetData on a handle without table");
    ++m_table->calls.getData;
    m_table->calls.lastGetDataCount = count;
    LogCall(*m_table, "GetData", count);
    // The count is held against the values stored, not against rows x columns, so a table from
    // MakeShapeOnlyTable aborts on any count above 0. The sign is tested first because the cast
    // would turn a negative count into a huge one.
    if (count < 0 || static_cast<std::size_t>(count) > m_table->values.size())
        Misuse("GetData past the table's values");
    // Held to the strictest reading: a destination must be valid even for no values.
    if (destination == nullptr) Misuse("GetData into null");
    // With no values, data() may be null, which memcpy does not allow even for 0 bytes.
    if (count > 0) std::memcpy(destination, m_table->values.data(), static_cast<std::size_t>(count) * sizeof(double));
}

// Writes into the shared table, so every handle onto it reads the new values. The rows and columns
// stay as they were, whatever the vector's size; lastSetDataSize keeps that size for tests to
// compare.
void QVECSimFTable::SetData(const QVEBasVector<double>& values) {
    if (m_table == nullptr) Misuse("SetData on a handle without table");
    ++m_table->calls.setData;
    m_table->calls.lastSetDataSize = values.Size();
    LogCall(*m_table, "SetData", values.Size());
    // A vector's elements are contiguous (QVEBasVector.h): taken in one piece.
    if (values.Size() == 0) {
        // An empty vector has no element 0 whose address could be taken below.
        m_table->values.clear();
        return;
    }
    const double* first = &values[0];
    m_table->values.assign(first, first + values.Size());
}

// ---- QVECSimNavObject and QVECSimDataRecord ---------------------------------------------------

QVECSimNavObject::QVECSimNavObject() : m_node(nullptr) {}
QVECSimNavObject::QVECSimNavObject(const QVECSimNavObject& other) : m_node(Share(other.m_node)) {}
// Shares before it releases for the same reason as the function table's assignment: the node must
// outlive assignment to itself.
QVECSimNavObject& QVECSimNavObject::operator=(const QVECSimNavObject& other) {
    Node* shared = Share(other.m_node);
    Release(m_node);
    m_node = shared;
    return *this;
}
QVECSimNavObject::~QVECSimNavObject() { Release(m_node); }

bool QVECSimNavObject::Valid() const { return m_node != nullptr && m_node->valid; }

// Overwrites `out` in every case. Without a node, or with no referent under this index, it becomes
// a record without a node, so its Valid() is false and nothing of its former target remains.
void QVECSimNavObject::Referent(int typeIndex, QVECSimDataRecord& out) const {
    if (m_node != nullptr) {
        auto it = m_node->referents.find(typeIndex);
        if (it != m_node->referents.end()) {
            out = it->second;
            return;
        }
    }
    out = QVECSimDataRecord();
}

QVECSimDataRecord::QVECSimDataRecord() = default;
// The defaulted members run those of QVECSimNavObject, which keep the node's reference count.
QVECSimDataRecord::QVECSimDataRecord(const QVECSimDataRecord& other) = default;
QVECSimDataRecord& QVECSimDataRecord::operator=(const QVECSimDataRecord& other) = default;
QVECSimDataRecord::~QVECSimDataRecord() = default;

bool QVECSimDataRecord::Valid() const { return QVECSimNavObject::Valid(); }

// Does not look at the valid flag, so a record marked invalid still gives its attributes. The read
// is logged even when the attribute was not set, and find is used because operator[] would add an
// entry just by reading.
int QVECSimDataRecord::GetInt(int attribute) const {
    QVECSimNavObject::Node* node = QVEStandInAccess::NodeOf(*this);
    if (node == nullptr) return 0;
    if (Logging()) node->reads += (node->reads.empty() ? "I" : " I") + std::to_string(attribute);
    auto it = node->ints.find(attribute);
    return it == node->ints.end() ? 0 : it->second;
}

// Reads a map separate from GetInt's: a value put in by SetInt under attribute 3 is not seen by
// GetBool(3), which gives false.
bool QVECSimDataRecord::GetBool(int attribute) const {
    QVECSimNavObject::Node* node = QVEStandInAccess::NodeOf(*this);
    if (node == nullptr) return false;
    if (Logging()) node->reads += (node->reads.empty() ? "B" : " B") + std::to_string(attribute);
    auto it = node->bools.find(attribute);
    return it != node->bools.end() && it->second;
}

// Fragment 2 with type 15 gives 2015. Indices stay distinct only for types 0 to 999: fragment 1
// with type 1000 would give the same 2000 as fragment 2 with type 0.
int ads_CoreFragmentTypeIndex(int fragment, int type) { return fragment * 1000 + type; }

// ---- QVECSrvUnitSystem ------------------------------------------------------------------------

namespace {
// Per thread, so that threads reading service unit systems at the same time keep apart logs.
thread_local std::string t_serviceCalls;

// Hands the value through unchanged and notes the quantity on the way. Unlike a table's sequence,
// this log has no size limit; it grows until TakeServiceCallLog empties it.
double Logged(const char* quantity, double value) {
    if (!Logging()) return value;
    if (!t_serviceCalls.empty()) t_serviceCalls += ' ';
    t_serviceCalls += quantity;
    return value;
}
}  // namespace

QVECSrvUnitSystem::QVECSrvUnitSystem()
    : m_amtOfSub(1.0),
      m_angle(1.0),
      m_electricCurrent(1.0),
      m_length(1.0),
      m_lumIntensity(1.0),
      m_mass(1.0),
      m_temperature(1.0),
      m_temperatureOffset(0.0),
      m_time(1.0) {}
QVECSrvUnitSystem::QVECSrvUnitSystem(const QVECSrvUnitSystem& other) = default;
QVECSrvUnitSystem& QVECSrvUnitSystem::operator=(const QVECSrvUnitSystem& other) = default;
QVECSrvUnitSystem::~QVECSrvUnitSystem() = default;

double QVECSrvUnitSystem::GetAmtOfSubToSIConvFactor() const {
    return Logged("AmtOfSub", m_amtOfSub);
}
double QVECSrvUnitSystem::GetAngleToSIConvFactor() const { return Logged("Angle", m_angle); }
double QVECSrvUnitSystem::GetElectricCurrentToSIConvFactor() const {
    return Logged("ElectricCurrent", m_electricCurrent);
}
double QVECSrvUnitSystem::GetLengthToSIConvFactor() const { return Logged("Length", m_length); }
double QVECSrvUnitSystem::GetLumIntensityToSIConvFactor() const {
    return Logged("LumIntensity", m_lumIntensity);
}
double QVECSrvUnitSystem::GetMassToSIConvFactor() const { return Logged("Mass", m_mass); }
double QVECSrvUnitSystem::GetTemperatureToSIConvFactor() const {
    return Logged("Temperature", m_temperature);
}
double QVECSrvUnitSystem::GetTemperatureToSIOffset() const {
    return Logged("TemperatureOffset", m_temperatureOffset);
}
double QVECSrvUnitSystem::GetTimeToSIConvFactor() const { return Logged("Time", m_time); }

// ---- Builders and observers -------------------------------------------------------------------

namespace standin {

void LogCalls(bool on) { g_logCalls.store(on, std::memory_order_relaxed); }

namespace {
// Takes over the reference that a new Table starts with. Calling Share here would leave the count
// one too high, and the table would not be deleted with its last handle.
QVECSimFTable WithTable(QVECSimFTable::Table* table) {
    QVECSimFTable handle;
    QVEStandInAccess::TableOf(handle) = table;
    return handle;
}
const QVECSimFTable::Table& TableOf(const QVECSimFTable& handle) {
    const QVECSimFTable::Table* table = QVEStandInAccess::TableOf(handle);
    if (table == nullptr) Misuse("handle without table");
    return *table;
}
// Gives a mutable node even from a const handle, which is how the setters below can take const
// records. What they change is seen through every copy of the record.
QVECSimNavObject::Node& NodeOf(const QVECSimNavObject& handle) {
    QVECSimNavObject::Node* node = QVEStandInAccess::NodeOf(handle);
    if (node == nullptr) Misuse("handle without record");
    return *node;
}
}  // namespace

// Checks the number of values, which the pointer overload cannot do, and then hands over to it.
// The factors are widened before multiplying, since 50000 x 50000 would overflow an int.
QVECSimFTable MakeTable(int rows, int columns, const std::vector<double>& values,
                        const std::vector<QVEString>& labels) {
    if (rows < 0 || columns < 0 ||
        values.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {
        Misuse("MakeTable: values do not fit the shape");
    }
    return MakeTable(rows, columns, values.data(), labels);
}

// `values` must really point at rows x columns doubles; only the signs of the shape are checked.
// Values and labels are copied, so the caller may free its own afterwards.
QVECSimFTable MakeTable(int rows, int columns, const double* values,
                        const std::vector<QVEString>& labels) {
    if (rows < 0 || columns < 0) Misuse("MakeTable: a negative shape");
    auto* table = new QVECSimFTable::Table;
    table->rows = rows;
    table->columns = columns;
    table->values.assign(values, values + static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    table->labels = labels;
    return WithTable(table);
}

// Takes the shape unchecked and leaves values and labels empty, so code that tests the shape can
// be tried with, say, -1 rows without allocating the values.
QVECSimFTable MakeShapeOnlyTable(int rows, int columns) {
    auto* table = new QVECSimFTable::Table;
    table->rows = rows;
    table->columns = columns;
    return WithTable(table);
}

// Reads the table directly, so that looking at the result adds nothing to the counters or to the
// sequence.
std::vector<double> Values(const QVECSimFTable& table) { return TableOf(table).values; }
TableCalls Calls(const QVECSimFTable& table) { return TableOf(table).calls; }

// The node's initial count of 1 belongs to this handle, as in WithTable.
QVECSimDataRecord MakeRecord() {
    QVECSimDataRecord record;
    QVEStandInAccess::NodeOf(record) = new QVECSimNavObject::Node;
    return record;
}
void SetInt(const QVECSimDataRecord& record, int attribute, int value) {
    NodeOf(record).ints[attribute] = value;
}
void SetValid(const QVECSimDataRecord& record, bool valid) { NodeOf(record).valid = valid; }
void SetBool(const QVECSimDataRecord& record, int attribute, bool value) {
    NodeOf(record).bools[attribute] = value;
}
// The entry is a counted handle, so the target's node lives at least as long as this entry does.
// Setting the same index again replaces the earlier target.
void SetReferent(const QVECSimNavObject& from, int typeIndex, const QVECSimDataRecord& to) {
    NodeOf(from).referents[typeIndex] = to;
}
// Returns a copy and leaves the log in place, unlike TakeServiceCallLog.
std::string ReadLog(const QVECSimDataRecord& record) { return NodeOf(record).reads; }

QVECSrvUnitSystem MakeServiceUnitSystem(const ServiceFactors& factors) {
    return QVEStandInAccess::MakeService(factors);
}

// Swapping with an empty string hands over the text and clears the calling thread's log in one
// step.
std::string TakeServiceCallLog() {
    std::string log;
    log.swap(t_serviceCalls);
    return log;
}

}  // namespace standin
