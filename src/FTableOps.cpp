// Function-table operations: rescaling a table's values and finding a column by its label.
#include <cstddef>
#include <cstring>
#include <limits>

#include "QVEBasAlloc.h"
#include "QVESimUnitsUtils.h"

namespace {

// The most cells a table may have: as many as the int that GetData takes counts, and no more
// than the bytes of their doubles fit in a size_t (the tighter bound where size_t is 32 bits).
constexpr long long kMaxCells =
    std::numeric_limits<std::size_t>::max() / sizeof(double) <
            static_cast<unsigned long long>(std::numeric_limits<int>::max())
        ? static_cast<long long>(std::numeric_limits<std::size_t>::max() / sizeof(double))
        : std::numeric_limits<int>::max();

// The number of cells of a table, or -1 when its shape is negative or it has more than
// kMaxCells cells.
int CellCount(int rows, int columns) {
    if (rows < 0 || columns < 0) return -1;
    const long long cells = static_cast<long long>(rows) * static_cast<long long>(columns);
    return cells > kMaxCells ? -1 : static_cast<int>(cells);
}

// A block of doubles from the application's allocator, released however the scope is left.
// An array of no doubles takes nothing from the allocator but still has a valid address, so a
// GetData that checks its destination is never handed null.
class ScratchArray {
  public:
    explicit ScratchArray(int count)
        : m_block(count == 0 ? nullptr
                             : static_cast<double*>(mem_OperatorNewTinyThrow(
                                   static_cast<std::size_t>(count) * sizeof(double)))) {}
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    ~ScratchArray() { mem_Free(m_block); }
    double* Data() { return m_block == nullptr ? &m_none : m_block; }

  private:
    double* m_block;
    double m_none = 0.0;
};

const char* TextOf(const QVEString& s) {
    const char* text = s.CStr();
    return text == nullptr ? "" : text;
}

}  // namespace

void QVESimUnitsScaleFtable(QVECSimFTable table, QVEBasVector<double> scale,
                            QVEBasVector<double> shift) {
    const int rows = table.NumRows();
    const int columns = table.NumColumns();
    const int cells = CellCount(rows, columns);
    if (cells < 0) return;
    const int needed = cells == 0 ? 0 : columns;
    if (scale.Size() < needed || shift.Size() < needed) return;

    // The result vector reaches its full size before the scratch array exists, so that the
    // vector's last growth and the scratch array are never held at the same time.
    QVEBasVector<double> result;
    for (int i = 0; i < cells; ++i) result.PushBack(0.0);
    ScratchArray scratch(cells);
    table.GetData(cells, scratch.Data());
    // Row-major order. A table of no columns may still report many rows: it has no cells, and
    // no row is visited.
    const double* const value = scratch.Data();
    const int rowsToMap = cells == 0 ? 0 : rows;
    int i = 0;
    for (int r = 0; r < rowsToMap; ++r) {
        for (int c = 0; c < columns; ++c, ++i) result[i] = value[i] * scale[c] + shift[c];
    }
    table.SetData(result);
}

void QVESimUnitsScaleSpecialFtable(QVECSimFTable table, QVEBasVector<double> scale,
                                   QVEBasVector<double> shift, QVEBasVector<double> values) {
    const int rows = table.NumRows();
    const int columns = table.NumColumns();
    const int cells = CellCount(rows, columns);
    if (cells < 0) return;
    if (scale.Size() < cells || shift.Size() < cells || values.Size() < cells) return;

    // `values` is this function's own copy: when it has the table's shape, it takes the results
    // in place and goes to the table as it is.
    if (values.Size() == cells) {
        for (int i = 0; i < cells; ++i) values[i] = values[i] * scale[i] + shift[i];
        table.SetData(values);
        return;
    }
    QVEBasVector<double> result;
    for (int i = 0; i < cells; ++i) result.PushBack(values[i] * scale[i] + shift[i]);
    table.SetData(result);
}

QVESimUnitsResult QVESimUnitsGetColumnPosInFTable(const QVECSimFTable& table, QVEString label,
                                                  int& position, bool& found) {
    found = false;
    const char* sought = TextOf(label);
    const int columns = table.NumColumns();
    for (int i = 0; i < columns; ++i) {
        const QVEString columnLabel = table.ColumnLabel(i);
        if (std::strcmp(TextOf(columnLabel), sought) == 0) {
            position = i;
            found = true;
            break;
        }
    }
    return S_OK;
}
