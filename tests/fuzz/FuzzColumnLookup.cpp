// Finding a column by label, on arbitrary labels: embedded NULs, empty, without storage.
//
// Property: the result equals a plain search (the first column whose label's text up to its
// first NUL equals the sought text, a string without storage reading as empty), labels after it
// are not fetched, and position is untouched when nothing matches.
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "QVESimUnitsUtils.h"
#include "QVEStandIn.h"

namespace {

QVEString Label(FuzzInput& in, const std::vector<std::string>& pool) {
    const std::uint8_t kind = in.Byte() % 4;
    if (kind == 0) return QVEString();
    if (kind == 1 && !pool.empty()) {
        const std::string& s = pool[in.Byte() % pool.size()];
        return QVEString(s.data(), static_cast<int>(s.size()));
    }
    std::string bytes;
    const int length = in.Range(0, 5);
    for (int i = 0; i < length; ++i)
        bytes += static_cast<char>(in.Byte() % 4 == 0 ? 0 : 'a' + in.Byte() % 3);
    return QVEString(bytes.data(), static_cast<int>(bytes.size()));
}

std::string TextOf(const QVEString& s) {
    return s.CStr() == nullptr ? std::string() : std::string(s.CStr());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const int columns = in.Range(0, 8);
    std::vector<QVEString> labels;
    std::vector<std::string> pool;
    for (int c = 0; c < columns; ++c) {
        labels.push_back(Label(in, pool));
        pool.emplace_back(labels.back().CStr() == nullptr ? "" : labels.back().CStr(),
                          static_cast<std::size_t>(labels.back().Length()));
    }
    const QVEString sought = Label(in, pool);

    int expected = -1;
    for (int c = 0; c < columns && expected < 0; ++c) {
        if (TextOf(labels[static_cast<std::size_t>(c)]) == TextOf(sought)) expected = c;
    }

    const QVECSimFTable table = standin::MakeTable(0, columns, {}, labels);
    int position = -99;
    bool found = (in.Byte() & 1) != 0;
    FUZZ_CHECK(QVESimUnitsGetColumnPosInFTable(table, sought, position, found) == S_OK);
    FUZZ_CHECK(found == (expected >= 0));
    FUZZ_CHECK(position == (expected >= 0 ? expected : -99));
    FUZZ_CHECK(standin::Calls(table).columnLabel == (expected >= 0 ? expected + 1 : columns));
    return 0;
}
