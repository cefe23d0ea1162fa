// The catalogue: units, prefixes and quantities read from the definitions of units.txt (built into
// the library) and from users' definitions, unit systems named by their units, and conversions.
#include <algorithm>
#include <cctype>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "Expression.h"
#include "QVESimUnitsCatalog.h"
#include "ShownText.h"

namespace qvesimunits {

namespace detail {

// Turns definition text into a table of units, prefixes and quantities, and answers from it
// lookups, conversions and unit systems. The built-in text is loaded once into a shared table; a
// catalogue points at that table until Define swaps in an extended copy. Expressions are evaluated
// through Table::Find, which handles prefixes, and yield exact sizes, offsets and temperature
// roles. ParseSystem turns a system name into units, ExactSource into exact sizes, and
// SourceSystem, TargetSystem and UnitInSystem build on these. Arithmetic stays exact until a
// double is asked for, so each result is rounded at the end and not at every step.
extern const char kBuiltinDefinitions[];  // units.txt, built in by CMake

struct Entry {
    std::string name;
    std::vector<std::string> aliases;
    std::string definition, description;
    UnitValue value;
    // True when the definition's first name was written with a leading '*'. Find and NamedUnit put
    // prefixes only on such units; a user's unit keeps false, so it takes none.
    bool prefixes = false;
    bool userDefined = false;
};

struct Prefix {
    // All of these are recognised when reading, but the first is the one used when a name is
    // written, as in AllNames and NamedUnit.
    std::vector<std::string> symbols;
    std::string name;
    Magnitude factor;
};

struct QuantityEntry {
    QuantityInfo info;
    // Kept beside the info because QuantityInfo holds the dimension only as text, while Describe
    // and UnitCatalog::Quantity need it in a form they can compare and convert.
    Dimension dimension;
};

std::string_view Trim(std::string_view text) {
    // The cast matters: std::isspace is undefined for negative values, which a plain char can have
    // for the bytes of UTF-8 text.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Splits at runs of white space and never yields an empty word, which is why LoadBuiltin may look
// at names[0][0] once it knows the list is not empty.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

struct Table {
    std::vector<Entry> entries;
    // Maps names and aliases to positions in `entries`. Indexes rather than pointers, so they stay
    // right when the vector grows and when Define copies the whole table.
    std::unordered_map<std::string, std::size_t> byName;
    std::vector<Prefix> prefixes;
    // Each prefix symbol with its prefix, the longest symbols first ("da" before "d").
    std::vector<std::pair<std::string, std::size_t>> prefixSymbols;
    std::vector<QuantityEntry> quantities;
    // The infos of `quantities` in the same order, filled once at the end of loading so that
    // Quantities() can hand out a reference.
    std::vector<QuantityInfo> quantityInfos;

    // Looks up the name exactly as written, without trying prefixes. The pointer goes into
    // `entries`, so adding an entry may invalidate it.
    const Entry* Direct(const std::string& name) const {
        const auto it = byName.find(name);
        return it == byName.end() ? nullptr : &entries[it->second];
    }

    // The unit that a name, perhaps prefixed, stands for.
    std::optional<UnitValue> Find(const std::string& name) const {
        // An exact name wins over a prefixed reading, so a unit whose name happens to look like
        // prefix plus unit keeps its own meaning.
        if (const Entry* entry = Direct(name)) return entry->value;
        for (const auto& [symbol, index] : prefixSymbols) {
            // The name must be longer than the symbol, so that something is left to look up as the
            // unit.
            if (name.size() <= symbol.size() || name.compare(0, symbol.size(), symbol) != 0)
                continue;
            const Entry* entry = Direct(name.substr(symbol.size()));
            // A failed split does not end the search: a shorter prefix symbol may still leave a
            // known unit.
            if (entry == nullptr || !entry->prefixes) continue;
            // A copy is scaled; the table's own entry must keep its unprefixed size.
            UnitValue value = entry->value;
            value.size *= prefixes[index].factor;
            return value;
        }
        return std::nullopt;
    }

    // Besides units, this reserves pi, its Greek letter in UTF-8 and sqrt, which are not entries
    // of the table. Prefixed forms count as known too, since it goes through Find.
    bool Knows(const std::string& name) const {
        return Find(name).has_value() || name == "pi" || name == "\xCF\x80" || name == "sqrt";
    }

    // Every name a unit may be written with, the prefixed ones included.
    std::vector<std::string> AllNames() const {
        std::vector<std::string> names;
        for (const Entry& entry : entries) {
            names.push_back(entry.name);
            names.insert(names.end(), entry.aliases.begin(), entry.aliases.end());
        }
        for (const Entry& entry : entries) {
            if (!entry.prefixes) continue;
            for (const Prefix& prefix : prefixes) names.push_back(prefix.symbols[0] + entry.name);
        }
        return names;
    }

    // Hands the expression to the evaluator with Find as the way to resolve names. AllNames is
    // built only when a name is unknown, for the suggestions. `names`, when given, is passed on to
    // collect the names met, which Define inspects after a failure.
    UnitValue Evaluate(std::string_view text, std::vector<std::string>* names = nullptr) const {
        return detail::Evaluate(
            text,
            [&](const std::string& name) {
                if (std::optional<UnitValue> value = Find(name)) return *value;
                throw UnknownName("unknown unit " + Shown(name) +
                                  (Trim(text) == name ? "" : " in " + Shown(text)) +
                                  "; nearest: " + NearestFirst(name, AllNames()));
            },
            names);
    }

    // The dimension of a unit in words, after the quantities it is the dimension of: "pressure,
    // stress: mass length^-1 time^-2", or "length". A lone temperature scale is a temperature;
    // any other unit of that dimension a temperature difference.
    std::string Describe(const UnitValue& value) const {
        // Quantities carry an `offset` flag that is true for one defined by a shifted unit.
        // Matching it against this value keeps a temperature and a temperature difference apart
        // although their dimensions are equal.
        const bool scale =
            value.role == TemperatureRole::Shifted || value.role == TemperatureRole::Scale;
        std::string names;
        for (const QuantityEntry& q : quantities) {
            if (q.dimension == value.dimension && q.info.offset == scale)
                names += (names.empty() ? "" : ", ") + q.info.name;
        }
        const std::string text = value.dimension.Text();
        return names.empty() || names == text ? text : names + ": " + text;
    }

    // Overwrites a name that is already there, so callers must have checked for duplicates first.
    void AddNames(const Entry& entry, std::size_t index) {
        byName[entry.name] = index;
        for (const std::string& alias : entry.aliases) byName[alias] = index;
    }

    // The index is taken before the push, when entries.size() is the position the new entry will
    // get, and the names are read before the entry is moved from.
    void Add(Entry entry) {
        AddNames(entry, entries.size());
        entries.push_back(std::move(entry));
    }

    // The name of the unit, perhaps prefixed, of exactly this dimension and size, an unprefixed
    // one before a prefixed one; only a form of `only` when given. Empty when there is none.
    std::string NamedUnit(const Dimension& d, const Magnitude& size,
                          const std::string& only = "") const {
        // Two full passes, so any unprefixed match beats every prefixed one. Within a pass the
        // first entry in order of definition wins, and then the first prefix.
        for (const bool prefixed : {false, true}) {
            for (const Entry& e : entries) {
                // A shifted scale is passed over because its size alone does not describe it: its
                // zero differs as well.
                if ((!only.empty() && e.name != only) || e.value.dimension != d ||
                    e.value.role == TemperatureRole::Shifted || (prefixed && !e.prefixes))
                    continue;
                // The comparison is on exact magnitudes, without a tolerance, so a size that is
                // merely close finds no name.
                if (!prefixed && e.value.size == size) return e.name;
                if (!prefixed) continue;
                for (const Prefix& p : prefixes) {
                    if (e.value.size * p.factor == size) return p.symbols[0] + e.name;
                }
            }
        }
        return "";
    }

    // Returns null when there is no such quantity. The pointer goes into this table and lives no
    // longer than it.
    const QuantityEntry* FindQuantity(std::string_view name) const {
        for (const QuantityEntry& q : quantities) {
            if (q.info.name == name) return &q;
        }
        return nullptr;
    }
};

// The temperature role of a defined unit: a lone expression keeps the role of its unit; any other
// expression of the dimension of temperature is a scale from absolute zero (K*5/9, K/1000).
TemperatureRole RoleOfDefinition(const UnitValue& value) {
    // A base unit of temperature arrives here with the role None and leaves as Scale, so that it
    // can take part in conversions with shifted scales.
    if (value.role != TemperatureRole::None) return value.role;
    return value.dimension == Dimension::Of(kTemperature) ? TemperatureRole::Scale
                                                          : TemperatureRole::None;
}

// Throws logic_error, not UnitError, so the handler in LoadBuiltin does not catch it and add the
// line number a second time.
[[noreturn]] void BadBuiltin(std::size_t line, const std::string& why) {
    throw std::logic_error("units.txt:" + std::to_string(line) + ": " + why);
}

// Calls `each` with every line of `text` and its number, from 1.
template <class Each>
void ForEachLine(std::string_view text, Each each) {
    // Empty lines are passed on and counted, which keeps the numbers in messages right. A last
    // line without a newline is still delivered, and a final newline adds no extra empty line.
    for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
        const std::size_t end = text.find('\n');
        each(text.substr(0, end), lineNumber);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Reads the built-in definitions (see the head of units.txt for the lines only it may hold).
std::shared_ptr<Table> LoadBuiltin() {
    auto table = std::make_shared<Table>();
    // Each line is evaluated against the table as filled so far, so a definition can use only
    // units and prefixes from lines above it.
    ForEachLine(kBuiltinDefinitions, [&](std::string_view line, std::size_t lineNumber) {
        const std::size_t hash = line.find('#');
        const std::string description(hash == std::string_view::npos ? ""
                                                                     : Trim(line.substr(hash + 1)));
        line = Trim(line.substr(0, hash));
        if (line.empty()) return;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) BadBuiltin(lineNumber, "no '='");
        std::vector<std::string> names = Words(line.substr(0, equals));
        std::string body(Trim(line.substr(equals + 1)));
        if (names.empty()) BadBuiltin(lineNumber, "no name");
        try {
            if (names[0] == "prefix") {
                // Drops the keyword so that only the symbols remain; the first one left becomes
                // the symbol used for writing.
                names.erase(names.begin());
                const UnitValue value = table->Evaluate(body);
                if (!value.dimension.IsDimensionless())
                    BadBuiltin(lineNumber, "a prefix with a dimension");
                table->prefixes.push_back({names, description, value.size});
                for (const std::string& symbol : names)
                    table->prefixSymbols.emplace_back(symbol, table->prefixes.size() - 1);
                return;
            }
            if (names[0] == "quantity") {
                if (names.size() != 2) BadBuiltin(lineNumber, "a quantity has one name");
                const UnitValue value = table->Evaluate(body);
                QuantityInfo info{names[1], body, description, value.dimension.Text(),
                                  value.role == TemperatureRole::Shifted};
                table->quantities.push_back({info, value.dimension});
                return;
            }
            Entry entry;
            // The '*' is only a mark and must be removed before the name is checked and stored.
            entry.prefixes = names[0][0] == '*';
            if (entry.prefixes) names[0].erase(0, 1);
            entry.name = names[0];
            entry.aliases.assign(names.begin() + 1, names.end());
            entry.description = description;
            for (const std::string& name : names) {
                if (!IsUnitName(name)) BadBuiltin(lineNumber, "\"" + name + "\" is no unit name");
                // Only exact names are compared, so a built-in unit may have a name that could
                // also be read as a prefixed unit; Find then prefers the unit. Define is stricter
                // and refuses such names.
                if (table->Direct(name) != nullptr)
                    BadBuiltin(lineNumber, "\"" + name + "\" is defined twice");
            }
            const std::vector<std::string> words = Words(body);
            // A base unit has no expression to evaluate: it gets exponent 1 in its base quantity
            // and keeps the default size. BaseIndexOf signals an unknown word by returning
            // kBaseCount.
            if (words.size() == 2 && words[0] == "base") {
                const std::size_t base = BaseIndexOf(words[1]);
                if (base == kBaseCount) BadBuiltin(lineNumber, "no base quantity " + words[1]);
                entry.value.dimension = Dimension::Of(base);
                entry.definition = "SI unit of " + words[1];
            } else if (body.size() > 11 && body.compare(body.size() - 11, 11, " difference") == 0) {
                // The 11 characters cut off are the suffix " difference" with its blank. What
                // remains is evaluated as a unit, whose size is kept while its role is replaced.
                entry.definition = Trim(std::string_view(body).substr(0, body.size() - 11));
                entry.value = table->Evaluate(entry.definition);
                entry.value.role = TemperatureRole::Difference;
            } else if (const std::size_t offset = body.find(" offset ");
                       offset != std::string::npos) {
                entry.definition = body;
                entry.value = table->Evaluate(std::string_view(body).substr(0, offset));
                // The 8 skipped characters are " offset " with both blanks, so "K offset 273.15"
                // splits into "K" for the size and "273.15" for the zero in kelvin.
                const UnitValue zero = table->Evaluate(std::string_view(body).substr(offset + 8));
                if (!zero.dimension.IsDimensionless() || !zero.size.IsRational())
                    BadBuiltin(lineNumber, "an offset is a rational number of kelvin");
                entry.value.offset = zero.size.Rational();
                entry.value.role = TemperatureRole::Shifted;
            } else {
                entry.definition = body;
                entry.value = table->Evaluate(body);
            }
            // Must follow all the branches: it keeps the roles set by the special forms and gives
            // the remaining units of temperature the role Scale.
            entry.value.role = RoleOfDefinition(entry.value);
            // A difference defined from a shifted scale has inherited that scale's zero through
            // Evaluate; it is cleared here, since a difference has none.
            if (entry.value.role != TemperatureRole::Shifted) entry.value.offset = 0;
            table->Add(std::move(entry));
        } catch (const UnitError& e) {
            BadBuiltin(lineNumber, e.what());
        }
    });
    // Find takes the first prefix that fits, so longer symbols have to come first. The sort is
    // stable, so symbols of equal length stay in the order of the definitions.
    std::stable_sort(table->prefixSymbols.begin(), table->prefixSymbols.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::sort(
        table->quantities.begin(), table->quantities.end(),
        [](const QuantityEntry& a, const QuantityEntry& b) { return a.info.name < b.info.name; });
    // Runs after the last line because a unit may be defined below a quantity of the same name.
    // Copying after the sort gives quantityInfos the order by name.
    for (const QuantityEntry& q : table->quantities) {
        if (table->Knows(q.info.name))
            throw std::logic_error("quantity " + q.info.name + " is also a unit");
        table->quantityInfos.push_back(q.info);
    }
    return table;
}

// Loaded on first use and kept for the life of the program. If loading throws, the static stays
// uninitialised and the next call tries again.
const std::shared_ptr<const Table>& BuiltinTable() {
    static const std::shared_ptr<const Table> table = LoadBuiltin();
    return table;
}

// `signedValue` / `size`, rounded once.
double NearestQuotient(const mpq_class& signedValue, const Magnitude& size) {
    if (signedValue == 0) return 0.0;
    const double magnitude = (Magnitude(abs(signedValue)) / size).Nearest();
    return signedValue < 0 ? -magnitude : magnitude;
}

const char* const kSystemRule =
    "a unit system is LENGTH-MASS_OR_FORCE-TIME-TEMPERATURE, such as m-kg-s-K, mm-t-s-degC or "
    "in-lbf-s-degF, optionally followed by ,KEY=UNIT for angle, solid-angle, current, amount or "
    "luminous-intensity (SI otherwise), or an alias: SI";

// A place of a unit system: the base quantity it sets, and what its unit may measure.
struct Place {
    const char* what;  // in messages: "length", "mass or force"
    std::size_t base;
    bool force;  // a force is allowed too
};

// Force is mass x length / time^2; subtracting the time twice gives its exponent of -2.
Dimension ForceDimension() {
    Dimension d = Dimension::Of(kMass);
    d += Dimension::Of(kLength);
    d -= Dimension::Of(kTime);
    d -= Dimension::Of(kTime);
    return d;
}

// The exact sizes of a system's units, in the order of kBaseQuantities, and the SI value of its
// temperature zero.
struct ExactSystem {
    std::array<Magnitude, kBaseCount> sizes;
    mpq_class zero;
};

// `factors` must be in the order of kBaseQuantities, whose setters are called by position.
QVESimUnitsUnitSystem MakeSystem(const std::array<double, kBaseCount>& factors, double offset) {
    QVESimUnitsUnitSystem u;
    for (std::size_t i = 0; i < kBaseCount; ++i) (u.*kBaseQuantities[i].setFactor)(factors[i]);
    u.SettemperatureOffset(offset);
    return u;
}

}  // namespace detail

using detail::Dimension;
using detail::kBaseCount;
using detail::kBaseQuantities;
using detail::Magnitude;
using detail::TemperatureRole;
using detail::UnitValue;

// ---- Unit and conversions -----------------------------------------------------------------------

namespace {
// One immutable value shared by all default-constructed units, so that creating them, as the
// members of SystemInfo may be, allocates no value each time.
const std::shared_ptr<const UnitValue>& DimensionlessOne() {
    static const auto one = std::make_shared<const UnitValue>();
    return one;
}
}  // namespace

Unit::Unit() : m_text("1"), m_value(DimensionlessOne()) {}
// Text and value are stored as given, without checking that they agree. The value must not be
// null, because the accessors dereference it unchecked.
Unit::Unit(std::string text, std::shared_ptr<const detail::UnitValue> value)
    : m_text(std::move(text)), m_value(std::move(value)) {}

double Unit::Factor() const { return m_value->size.Nearest(); }
double Unit::Offset() const { return detail::NearestDouble(m_value->offset); }
bool Unit::IsShiftedTemperature() const { return m_value->role == TemperatureRole::Shifted; }
std::string Unit::DimensionText() const { return m_value->dimension.Text(); }
// The shifted flag goes along because the exponents alone cannot tell a temperature on a shifted
// scale from a difference.
QVESimUnitsPhysicalDimension Unit::Dimension() const {
    return m_value->dimension.Physical(IsShiftedTemperature());
}

// Gives the functions here the exact value inside a Unit; Factor() and Offset() would only give
// numbers that are already rounded.
struct ConversionAccess {
    static const UnitValue& Value(const Unit& unit) { return *unit.m_value; }
};

Conversion ConversionBetween(const Unit& from, const Unit& to) {
    const UnitValue& a = ConversionAccess::Value(from);
    const UnitValue& b = ConversionAccess::Value(to);
    // Used only for the words in the message. Describe needs just the quantities, and Define adds
    // none, so the built-in table serves units from any catalogue.
    const detail::Table& table = *detail::BuiltinTable();
    if (a.dimension != b.dimension) {
        throw UnitError("cannot convert " + Shown(from.Text()) + " (" + table.Describe(a) +
                        ") to " + Shown(to.Text()) + " (" + table.Describe(b) + ")");
    }
    const bool shifted = a.role == TemperatureRole::Shifted || b.role == TemperatureRole::Shifted;
    auto isScale = [](const UnitValue& v) {
        return v.role == TemperatureRole::Shifted || v.role == TemperatureRole::Scale;
    };
    // Past this test, a shifted temperature is paired only with another scale. When it throws,
    // exactly one of the two is shifted, which is how `scale` and `other` are picked.
    if (shifted && !(isScale(a) && isScale(b))) {
        const Unit& scale = a.role == TemperatureRole::Shifted ? from : to;
        const Unit& other = a.role == TemperatureRole::Shifted ? to : from;
        throw UnitError(Shown(scale.Text()) + " is a temperature on a shifted scale and " +
                        Shown(other.Text()) +
                        " is not a temperature scale: a shifted temperature converts only to K, "
                        "degC, degF or degR; a difference of temperatures is delta_degC or "
                        "delta_degF");
    }
    // With SI = size x value + offset on both sides, the result is value x a.size / b.size +
    // (a.offset - b.offset) / b.size. For degC to degF the sizes are 1 and 5/9 and the zeros
    // 273.15 and about 255.372 K, which gives 1.8 and 17.778 x 1.8 = 32.
    Conversion c;
    c.coefficient = (a.size / b.size).Nearest();
    c.offset = shifted ? detail::NearestQuotient(a.offset - b.offset, b.size) : 0.0;
    return c;
}

// ---- UnitCatalog
// ----------------------------------------------------------------------------------

UnitCatalog::UnitCatalog() : m_table(detail::BuiltinTable()) {}

// Const, so nothing can be defined in it; a user's definitions need a UnitCatalog of their own.
const UnitCatalog& BuiltinCatalog() {
    static const UnitCatalog catalog;
    return catalog;
}

// Works on a copy of the table and installs it only at the end, so a definition that throws leaves
// the catalogue as it was, and other catalogues sharing the old table do not see the new unit.
void UnitCatalog::Define(std::string_view definition, std::string_view where) {
    auto table = std::make_shared<detail::Table>(*m_table);
    const std::string context = std::string(where) + ": " + Shown(detail::Trim(definition)) + ": ";
    const std::size_t equals = definition.find('=');
    if (equals == std::string_view::npos)
        throw UnitError(context + "a definition is NAME = EXPRESSION");
    const std::string name(detail::Trim(definition.substr(0, equals)));
    const std::string_view expression = detail::Trim(definition.substr(equals + 1));
    if (!detail::IsUnitName(name)) {
        throw UnitError(context + Shown(name) +
                        " is no unit name: a name is letters, '_' and '%', without digits, blanks "
                        "or operators");
    }
    // Knows goes through Find, so prefixed forms are refused too: where m takes the prefix m, "mm"
    // cannot be redefined.
    if (table->Knows(name))
        throw UnitError(context + Shown(name) + " is already the name of a unit");
    if (table->FindQuantity(name) != nullptr)
        throw UnitError(context + Shown(name) + " is already the name of a quantity");
    detail::Entry entry;
    entry.name = name;
    entry.definition = expression;
    entry.userDefined = true;
    std::vector<std::string> names;
    try {
        entry.value = table->Evaluate(expression, &names);
    } catch (const UnitError& e) {
        // The new name is not in the table yet, so a definition such as "x = 2*x" fails as an
        // unknown unit. Finding the name among those collected allows a message that says what is
        // really wrong.
        if (std::find(names.begin(), names.end(), name) != names.end())
            throw UnitError(context + "it refers to itself");
        throw UnitError(context + e.what());
    }
    entry.value.role = detail::RoleOfDefinition(entry.value);
    table->Add(std::move(entry));
    m_table = std::move(table);
}

void UnitCatalog::DefineFile(std::string_view text, std::string_view fileName) {
    detail::ForEachLine(text, [&](std::string_view line, std::size_t lineNumber) {
        line = detail::Trim(line.substr(0, line.find('#')));
        if (!line.empty()) Define(line, std::string(fileName) + ":" + std::to_string(lineNumber));
    });
}

// The unit gets its own value, so it stays valid and unchanged when the catalogue later replaces
// its table. Its text is the expression as typed, less the blanks around it.
Unit UnitCatalog::Parse(std::string_view expression) const {
    const std::string_view text = detail::Trim(expression);
    return Unit(std::string(text), std::make_shared<const UnitValue>(m_table->Evaluate(text)));
}

bool UnitCatalog::IsQuantity(std::string_view name) const {
    return m_table->FindQuantity(name) != nullptr;
}

QVESimUnitsPhysicalDimension UnitCatalog::Quantity(std::string_view name) const {
    if (const detail::QuantityEntry* q = m_table->FindQuantity(name))
        return q->dimension.Physical(q->info.offset);
    std::vector<std::string> names;
    for (const QuantityInfo& q : Quantities()) names.push_back(q.name);
    throw UnknownName("unknown quantity " + Shown(name) +
                      "; quantities: " + NearestFirst(name, names));
}

// The reference goes into the current table. Define replaces that table, so copy what is needed
// before defining more units.
const std::vector<QuantityInfo>& UnitCatalog::Quantities() const { return m_table->quantityInfos; }

std::vector<UnitInfo> UnitCatalog::Units() const {
    std::vector<UnitInfo> units;
    for (const detail::Entry& e : m_table->entries) {
        units.push_back({e.name, e.aliases, e.definition, e.description, m_table->Describe(e.value),
                         e.value.size.Nearest(), detail::NearestDouble(e.value.offset), e.prefixes,
                         e.userDefined});
    }
    return units;
}

std::vector<PrefixInfo> UnitCatalog::Prefixes() const {
    std::vector<PrefixInfo> prefixes;
    for (const detail::Prefix& p : m_table->prefixes)
        prefixes.push_back({p.symbols, p.name, p.factor.Nearest()});
    return prefixes;
}

SystemInfo UnitCatalog::ParseSystem(std::string_view name) const {
    const detail::Table& table = *m_table;
    std::vector<std::string_view> parts;
    // Empty parts are kept, so a trailing comma leaves an empty part, which the loop over the
    // extras rejects for having no '='.
    for (std::string_view rest = name;;) {
        const std::size_t comma = rest.find(',');
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    std::string_view spelled = parts[0];
    // Only the part before the first comma is compared, so an alias can still be followed by
    // KEY=UNIT parts.
    for (const SystemAlias& alias : SystemAliases()) {
        if (spelled == alias.alias) spelled = alias.system;
    }
    std::vector<std::string> bases;
    for (std::string_view rest = spelled;;) {
        const std::size_t dash = rest.find('-');
        bases.emplace_back(rest.substr(0, dash));
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    // The pieces are only counted here. An empty one, as at the end of "m-kg-s-", still counts and
    // is left for unitFor to judge.
    if (bases.size() != 4)
        throw UnknownName("unknown unit system " + Shown(name) + ": " + detail::kSystemRule);

    const std::string context = " in unit system " + Shown(name);
    // The unit `unitName` for a place measuring base quantity `base` (or a force, for the mass).
    auto unitFor = [&](const std::string& unitName, const detail::Place& place) {
        const Dimension wanted = Dimension::Of(place.base);
        auto fits = [&](const UnitValue& v) {
            return v.dimension == wanted ||
                   (place.force && v.dimension == detail::ForceDimension());
        };
        auto candidates = [&] {
            std::vector<std::string> names;
            // Applies the same dimension and role tests as the checks below to every name. That
            // walks the whole catalogue, so the lambda is called only when an error is being
            // thrown.
            for (const std::string& n : table.AllNames()) {
                const std::optional<UnitValue> v = table.Find(n);
                if (v && fits(*v) && v->role != TemperatureRole::Difference) names.push_back(n);
            }
            return std::string("; ") + place.what + " units: " + NearestFirst(unitName, names);
        };
        // Comes before the lookup, so that these two names are refused with an explanation
        // whatever the catalogue holds for them.
        if (place.force && (unitName == "lb" || unitName == "pound")) {
            throw UnknownName(Shown(unitName) + context +
                              " could be a pound-mass or a pound-force: write lbm (pound-mass) or "
                              "lbf (pound-force)");
        }
        // Only a single name, perhaps prefixed, is accepted, not an expression.
        const std::optional<UnitValue> value =
            detail::IsUnitName(unitName) ? table.Find(unitName) : std::nullopt;
        if (!value) {
            throw UnknownName("unknown " + std::string(place.what) + " unit " + Shown(unitName) +
                              context + candidates());
        }
        if (!fits(*value)) {
            throw UnknownName(Shown(unitName) + " measures " + table.Describe(*value) + ", not " +
                              place.what + context + candidates());
        }
        // A difference has the dimension of temperature and so passes fits(), but it has no zero
        // to give the system.
        if (value->role == TemperatureRole::Difference) {
            throw UnknownName(Shown(unitName) + " is a temperature difference, not a scale" +
                              context + candidates());
        }
        return Unit(unitName, std::make_shared<const UnitValue>(*value));
    };

    SystemInfo s;
    s.length = unitFor(bases[0], {"length", detail::kLength, false});
    s.massOrForce = unitFor(bases[1], {"mass or force", detail::kMass, true});
    s.time = unitFor(bases[2], {"time", detail::kTime, false});
    s.temperature = unitFor(bases[3], {"temperature", detail::kTemperature, false});
    // unitFor let through only a mass or a force, so anything that is not a mass is a force.
    s.forceInMassPlace =
        ConversionAccess::Value(s.massOrForce).dimension != Dimension::Of(detail::kMass);
    struct Extra {
        Unit SystemInfo::*member;
        std::size_t base;
    };
    const Extra extras[] = {{&SystemInfo::angle, detail::kAngle},
                            {&SystemInfo::solidAngle, detail::kSolidAngle},
                            {&SystemInfo::current, detail::kCurrent},
                            {&SystemInfo::amount, detail::kAmount},
                            {&SystemInfo::luminousIntensity, detail::kLuminousIntensity}};
    // In the same order as `extras`: the loop pairs the two by index. These defaults are set
    // first, and a KEY=UNIT part then overwrites its own.
    const char* const siUnits[] = {"rad", "sr", "A", "mol", "cd"};
    for (std::size_t i = 0; i < std::size(extras); ++i)
        s.*extras[i].member =
            unitFor(siUnits[i], {kBaseQuantities[extras[i].base].name, extras[i].base, false});

    std::vector<std::string> keys;
    for (const Extra& e : extras) keys.push_back(kBaseQuantities[e.base].name);
    std::vector<std::string_view> seen;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t equals = parts[i].find('=');
        const std::string_view key = parts[i].substr(0, equals);
        const Extra* extra = nullptr;
        for (const Extra& e : extras) {
            if (key == kBaseQuantities[e.base].name) extra = &e;
        }
        if (extra == nullptr || equals == std::string_view::npos) {
            throw UnknownName("unknown part " + Shown(parts[i]) + " of unit system " + Shown(name) +
                              ": expected KEY=UNIT with KEY one of " + NearestFirst(key, keys));
        }
        // Without this check a repeated key would silently take its last unit.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            throw UnknownName("unit system " + Shown(name) + " names " + Shown(key) + " twice");
        seen.push_back(key);
        s.*extra->member = unitFor(std::string(parts[i].substr(equals + 1)),
                                   {kBaseQuantities[extra->base].name, extra->base, false});
    }
    return s;
}

namespace {

// Takes a parsed system to exact SI sizes, whichever way its mass was given. For mm-N-s-degC the
// mass is 1 N x (1 s)^2 / 0.001 m = 1000 kg, the tonne, so it equals mm-t-s-degC.
detail::ExactSystem ExactSource(const SystemInfo& s) {
    auto value = [](const Unit& u) -> const UnitValue& { return ConversionAccess::Value(u); };
    detail::ExactSystem e;
    e.sizes[detail::kLength] = value(s.length).size;
    e.sizes[detail::kTime] = value(s.time).size;
    // Length and time are already set at this point, and must be, because the correction for a
    // force divides and multiplies by them.
    e.sizes[detail::kMass] = value(s.massOrForce).size;
    // A force in the mass place: the mass unit is force x time^2 / length.
    if (s.forceInMassPlace)
        e.sizes[detail::kMass] = e.sizes[detail::kMass] * e.sizes[detail::kTime] *
                                 e.sizes[detail::kTime] / e.sizes[detail::kLength];
    e.sizes[detail::kTemperature] = value(s.temperature).size;
    e.zero = value(s.temperature).offset;
    e.sizes[detail::kCurrent] = value(s.current).size;
    e.sizes[detail::kAmount] = value(s.amount).size;
    e.sizes[detail::kLuminousIntensity] = value(s.luminousIntensity).size;
    e.sizes[detail::kAngle] = value(s.angle).size;
    e.sizes[detail::kSolidAngle] = value(s.solidAngle).size;
    return e;
}

}  // namespace

// The factors turn a value in the system into SI; the offset is the SI value of the system's
// temperature zero.
QVESimUnitsUnitSystem UnitCatalog::SourceSystem(std::string_view name) const {
    const detail::ExactSystem e = ExactSource(ParseSystem(name));
    std::array<double, kBaseCount> factors;
    for (std::size_t i = 0; i < kBaseCount; ++i) factors[i] = e.sizes[i].Nearest();
    return detail::MakeSystem(factors, detail::NearestDouble(e.zero));
}

QVESimUnitsUnitSystem UnitCatalog::TargetSystem(std::string_view name) const {
    const detail::ExactSystem e = ExactSource(ParseSystem(name));
    std::array<double, kBaseCount> factors;
    // Inverted exactly and then rounded, rather than taking the reciprocal of a rounded factor.
    // For degF, f = 5/9 and o is about 255.372, which gives the factor 1.8 and the offset -459.67.
    for (std::size_t i = 0; i < kBaseCount; ++i) factors[i] = e.sizes[i].Power(-1).Nearest();
    // SI = f x v + o inverted: v = SI / f - o / f.
    return detail::MakeSystem(factors,
                              detail::NearestQuotient(-e.zero, e.sizes[detail::kTemperature]));
}

namespace {

// A unit written as named units raised to powers.
using Spelling = std::vector<std::pair<std::string, mpq_class>>;

// Writes an expression that Parse is then given to read. Factors with exponent 0 are dropped,
// fractional powers get parentheses, and an empty numerator becomes "1". So mJ^1, t^-1, K^-1 gives
// "mJ/(t*K)", and no factors at all gives "1".
std::string Text(const Spelling& factors) {
    std::vector<std::string> numerator, denominator;
    for (const auto& [name, e] : factors) {
        if (e == 0) continue;
        const mpq_class power = abs(e);
        std::string factor = name;
        if (power != 1)
            factor += power.get_den() == 1 ? "^" + power.get_str() : "^(" + power.get_str() + ")";
        (e > 0 ? numerator : denominator).push_back(factor);
    }
    auto join = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names) text += (text.empty() ? "" : "*") + n;
        return text;
    };
    std::string text = numerator.empty() ? "1" : join(numerator);
    if (!denominator.empty())
        text += "/" + (denominator.size() == 1 ? denominator[0] : "(" + join(denominator) + ")");
    return text;
}

// A way to write a unit in a system: perhaps led by a named unit (MPa), the rest in the system's
// own units.
struct Candidate {
    Spelling factors;
    bool led;
};

// How plain a candidate reads: fewer factors, then smaller powers, then a lead that the rest
// divides (N/mm) before one that it multiplies (MPa*mm).
std::tuple<std::size_t, mpq_class, bool> Plainness(const Candidate& c) {
    std::tuple<std::size_t, mpq_class, bool> p{0, 0, false};
    for (std::size_t i = 0; i < c.factors.size(); ++i) {
        const mpq_class& e = c.factors[i].second;
        if (e == 0) continue;
        ++std::get<0>(p);
        std::get<1>(p) += abs(e);
        if (c.led && i > 0 && e > 0) std::get<2>(p) = true;
    }
    return p;
}

}  // namespace

Unit UnitCatalog::UnitInSystem(const Unit& unit, std::string_view system) const {
    const detail::Table& table = *m_table;
    const SystemInfo s = ParseSystem(system);
    const UnitValue& value = ConversionAccess::Value(unit);
    const UnitValue& temperature = ConversionAccess::Value(s.temperature);
    // A temperature on a shifted scale is answered with the system's own temperature unit, whether
    // that one is shifted or not.
    if (value.role == TemperatureRole::Shifted) return Parse(s.temperature.Text());
    if (value.dimension == Dimension::Of(detail::kTemperature) &&
        temperature.role == TemperatureRole::Shifted) {
        // A difference of temperatures, in a system whose scale is shifted: the catalogue's
        // difference of the same size (delta_degC for degC).
        for (const detail::Entry& e : table.entries) {
            if (e.value.role == TemperatureRole::Difference && e.value.size == temperature.size)
                return Parse(e.name);
        }
        // No difference of that size exists. The power makes the text an expression instead of the
        // lone name of the shifted scale.
        return Parse("(" + s.temperature.Text() + ")^1");
    }

    // The system's size for this dimension, and its units' names, with the mass unit and the
    // force unit both named where the catalogue has a unit of exactly the size the system
    // implies (the tonne for N s^2/mm, the newton for t mm/s^2).
    const detail::ExactSystem exact = ExactSource(s);
    // Multiplies the system's sizes raised to the exponents. For a stress in mm-t-s-degC that is
    // 1000 kg x (0.001 m)^-1 x (1 s)^-2 = 10^6 Pa.
    auto sizeOf = [&](const Dimension& d) {
        Magnitude size;
        for (std::size_t i = 0; i < kBaseCount; ++i) {
            if (d.exponents[i] != 0) size *= exact.sizes[i].Power(d.exponents[i]);
        }
        return size;
    };
    const Magnitude size = sizeOf(value.dimension);
    const Dimension force = detail::ForceDimension();
    // Either name may be empty when the catalogue has no unit of the implied size, but never both,
    // since one of them is the unit the system was spelled with.
    const std::string massName = s.forceInMassPlace ? table.NamedUnit(Dimension::Of(detail::kMass),
                                                                      exact.sizes[detail::kMass])
                                                    : s.massOrForce.Text();
    const std::string forceName =
        s.forceInMassPlace ? s.massOrForce.Text() : table.NamedUnit(force, sizeOf(force));
    // Indexed like the exponents. The first place, the mass, is null because inPlaces writes it
    // through massName or forceName and starts its loop at 1.
    const Unit* const places[kBaseCount] = {nullptr,
                                            &s.length,
                                            &s.time,
                                            &s.temperature,
                                            &s.current,
                                            &s.amount,
                                            &s.luminousIntensity,
                                            &s.angle,
                                            &s.solidAngle};
    // The dimension `d` in the system's own units, the mass by its unit or else by the force's.
    auto inPlaces = [&](const Dimension& d, bool byForce) {
        Spelling factors;
        const mpq_class& m = d.exponents[detail::kMass];
        std::array<mpq_class, kBaseCount> e = d.exponents;
        // mass^m = force^m x length^-m x time^(2m). For a stress, mass 1, length -1 and time -2
        // become force 1, length -2 and time 0: N/mm^2.
        if (byForce) {
            e[detail::kLength] -= m;
            e[detail::kTime] += 2 * m;
        }
        if (m != 0) factors.emplace_back(byForce ? forceName : massName, m);
        for (std::size_t i = 1; i < kBaseCount; ++i) factors.emplace_back(places[i]->Text(), e[i]);
        return factors;
    };

    // Candidates, most wanted first on a tie: an energy, pressure, power or force unit with the
    // rest in the system's units (mJ/(t*K), MPa, W/(m*K), N/mm), then the system's units alone.
    std::vector<Candidate> candidates;
    for (const char* lead : {"J", "Pa", "W", "N"}) {
        const detail::Entry* entry = table.Direct(lead);
        if (entry == nullptr) continue;
        // What is left of the dimension once the lead has taken its part, to be written in the
        // system's units.
        Dimension rest = value.dimension;
        rest -= entry->value.dimension;
        // A lead leaves the mass to the rest only as energy per mass (J/(kg*K)); otherwise an
        // acceleration would read kN/kg.
        if (rest.exponents[detail::kMass] != 0 &&
            (massName.empty() || std::string_view(lead) != "J"))
            continue;
        // The lead must have exactly the size that the rest leaves over. For the 10^6 Pa stress in
        // mm-t-s-degC, J leaves length^-3 with size 10^9, so it needs 10^-3 J, mJ; Pa leaves
        // nothing and needs 10^6 Pa, MPa.
        const std::string name = table.NamedUnit(entry->value.dimension, size / sizeOf(rest), lead);
        if (name.empty()) continue;
        Spelling factors = {{name, 1}};
        // Naming the mass by massName works here: the test above lets a rest with mass through
        // only when that name is not empty.
        const Spelling others = inPlaces(rest, false);
        factors.insert(factors.end(), others.begin(), others.end());
        candidates.push_back({factors, true});
    }
    if (!forceName.empty()) candidates.push_back({inPlaces(value.dimension, true), false});
    if (!massName.empty()) candidates.push_back({inPlaces(value.dimension, false), false});
    // front() exists because massName and forceName are never both empty, so at least one of the
    // two candidates above was added.
    const Candidate* best = &candidates.front();
    for (const Candidate& c : candidates) {
        // Strictly less, so on a tie the earlier candidate stays and the order in which they were
        // added counts.
        if (Plainness(c) < Plainness(*best)) best = &c;
    }
    // Parsed by this catalogue, because the spelling may contain names that a user defined in it.
    return Parse(Text(best->factors));
}

// ---- The built-in catalogue's functions
// -----------------------------------------------------------

Unit ParseUnit(std::string_view expression) { return BuiltinCatalog().Parse(expression); }
// This and the functions below use the shared built-in catalogue, so units defined in another
// UnitCatalog are unknown to them.
SystemInfo ParseSystem(std::string_view name) { return BuiltinCatalog().ParseSystem(name); }
QVESimUnitsUnitSystem SourceSystem(std::string_view name) {
    return BuiltinCatalog().SourceSystem(name);
}
QVESimUnitsUnitSystem TargetSystem(std::string_view name) {
    return BuiltinCatalog().TargetSystem(name);
}
QVESimUnitsPhysicalDimension Quantity(std::string_view name) {
    return BuiltinCatalog().Quantity(name);
}
const std::vector<QuantityInfo>& Quantities() { return BuiltinCatalog().Quantities(); }

const std::vector<SystemAlias>& SystemAliases() {
    // ParseSystem puts `system` in place of the alias and then splits it at the dashes, so it has
    // to be the four units without KEY=UNIT parts.
    static const std::vector<SystemAlias> aliases = {{"SI", "m-kg-s-K"}};
    return aliases;
}

// The notes on derived units follow from the sizes. In mm-kg-ms-K a force is 1 kg x 0.001 m /
// (0.001 s)^2 = 1000 N, and over 1 mm^2 = 10^-6 m^2 that makes 10^9 Pa, hence kN and GPa. A
// changed name needs its note worked out again.
const std::vector<CommonSystem>& CommonSystems() {
    static const std::vector<CommonSystem> systems = {
        {"m-kg-s-K", "SI: metre, kilogram, second, kelvin (alias SI)"},
        {"mm-t-s-degC", "millimetre, tonne, second, degree Celsius: stress in MPa (N/mm^2)"},
        {"mm-N-s-degC", "the same system named by its force: N s^2 / mm is the tonne"},
        {"mm-kg-ms-K", "millimetre, kilogram, millisecond, kelvin: stress in GPa, force in kN"},
        {"in-lbf-s-degF", "inch, pound-force, second, degree Fahrenheit: stress in psi"},
        {"ft-lbf-s-degR", "foot, pound-force, second, degree Rankine: mass in slugs"},
        {"cm-g-s-K", "CGS: centimetre, gram, second, kelvin"},
    };
    return systems;
}

}  // namespace qvesimunits
