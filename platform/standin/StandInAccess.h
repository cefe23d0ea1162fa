// Private: how the stand-in's own code reaches the insides of the platform handles.
#ifndef QVESTANDINACCESS_H
#define QVESTANDINACCESS_H

#include <map>
#include <string>
#include <vector>

#include "QVECSimDataRecord.h"
#include "QVECSimFTable.h"
#include "QVECSrvUnitSystem.h"
#include "QVEStandIn.h"

// The state shared by all handles onto one table. `rows` and `columns` are what the table reports
// and need not match the number of values.
struct QVECSimFTable::Table {
    // Starts at 1 for the handle that the builder wraps around the new object.
    int references = 1;
    int rows = 0;
    int columns = 0;
    std::vector<double> values;
    std::vector<QVEString> labels;
    standin::TableCalls calls;
};

struct QVECSimNavObject::Node {
    int references = 1;
    bool valid = true;
    std::map<int, int> ints;
    std::map<int, bool> bools;
    // Each entry holds a reference to its target's node.
    std::map<int, QVECSimDataRecord> referents;
    std::string reads;
};

// The handle classes' friend. The overloads for non-const handles return the pointer by reference,
// so a builder can install a new object; those for const handles return a copy of the pointer,
// through which the object can still be changed.
struct QVEStandInAccess {
    static QVECSimFTable::Table*& TableOf(QVECSimFTable& t) { return t.m_table; }
    static QVECSimFTable::Table* TableOf(const QVECSimFTable& t) { return t.m_table; }
    static QVECSimNavObject::Node*& NodeOf(QVECSimNavObject& o) { return o.m_node; }
    static QVECSimNavObject::Node* NodeOf(const QVECSimNavObject& o) { return o.m_node; }
    static QVECSrvUnitSystem MakeService(const standin::ServiceFactors& f) {
        QVECSrvUnitSystem u;
        u.m_amtOfSub = f.amtOfSub;
        u.m_angle = f.angle;
        u.m_electricCurrent = f.electricCurrent;
        u.m_length = f.length;
        u.m_lumIntensity = f.lumIntensity;
        u.m_mass = f.mass;
        u.m_temperature = f.temperature;
        u.m_temperatureOffset = f.temperatureOffset;
        u.m_time = f.time;
        return u;
    }
};

#endif  // QVESTANDINACCESS_H
