// The application's function table: a handle onto a table of doubles with labelled columns.
#ifndef QVECSIMFTABLE_H
#define QVECSIMFTABLE_H

#include "QVEBasVector.h"
#include "QVEString.h"

// A handle onto a function table. Copies of a handle act on the same table; destroying a handle
// releases only the handle. A default-constructed handle refers to no table: it has no rows and
// no columns.
class QVECSimFTable {
  public:
    QVECSimFTable();
    QVECSimFTable(const QVECSimFTable& other);
    QVECSimFTable& operator=(const QVECSimFTable& other);
    virtual ~QVECSimFTable();

    int NumRows() const;
    int NumColumns() const;
    // The label of column `column`, counted from 0.
    QVEString ColumnLabel(int column) const;
    // Writes the first `count` values in row-major order (row 0's columns first) to
    // `destination`.
    void GetData(int count, double* destination) const;
    // Replaces all the table's values by `values`, in row-major order, for every handle.
    void SetData(const QVEBasVector<double>& values);

    // The shared state behind the handle, defined by the library that implements it.
    struct Table;

  private:
    friend struct QVEStandInAccess;
    Table* m_table;
};

#endif  // QVECSIMFTABLE_H
