// qvesimunits list: the catalogue's units, prefixes, unit systems and quantities.
#include <memory>

#include "Commands.h"
#include "Numbers.h"
#include "ShownText.h"

namespace qvesimunits::cli {

namespace {

// Filled by the command line parser and read by Run once parsing has reached the callback.
struct Options {
    std::string what;
    bool markdown = false;
};

// `text` followed by blanks up to `width` characters (UTF-8 sequences count once), and one more.
std::string Padded(const std::string& text, std::size_t width) {
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them
    // and they are not counted. "°C" is three bytes but counts as two characters.
    for (std::size_t i = 0; i < text.size(); ++i)
        characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // With width 11, two characters get ten blanks, filling 12 columns. Text of the full width or
    // longer is not cut: it gets one blank, and what follows on that line moves right.
    return text + std::string(width > characters ? width - characters + 1 : 1, ' ');
}

// The separator depends on whether anything has been gathered yet, so an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The offset is added after multiplying by the factor, so it is itself in SI units; it is shown
// only when it is not exactly zero.
std::string InSi(const UnitInfo& unit) {
    std::string value = FormatNumber(unit.factor);
    if (unit.offset != 0.0) value += " + " + FormatNumber(unit.offset);
    return value;
}

void ListUnits(const UnitCatalog& catalog, bool markdown) {
    std::string out;
    if (markdown) {
        out += "| unit | also | definition | in SI | dimension | what |\n";
        out += "|---|---|---|---|---|---|\n";
        for (const UnitInfo& u : catalog.Units()) {
            std::string definition = u.definition;
            // Escapes each * so that Markdown does not take it for emphasis. Stepping by 2 passes
            // the backslash and the star just written; a smaller step would find the same star
            // again and never end. In "kip*in" the star at 3 moves to 4 and the search resumes at
            // 5.
            for (std::size_t i = 0; (i = definition.find('*', i)) != std::string::npos; i += 2)
                definition.replace(i, 1, "\\*");
            out += "| `" + u.name + "`" + (u.prefixes ? " (prefixes)" : "") + " | " +
                   Joined(u.aliases) + " | " + definition + " | " + InSi(u) + " | " + u.dimension +
                   " | " + u.description + " |\n";
        }
        Print(out);
        return;
    }
    out +=
        "Each unit: its name (* takes SI prefixes), definition, value in SI units\n"
        "(SI value = factor x value + offset), dimension and other names.\n\n";
    for (const UnitInfo& u : catalog.Units()) {
        // The " *" mark is joined to the name before padding, so it counts towards the column
        // width.
        out += "  " + Padded(u.name + (u.prefixes ? " *" : ""), 11) + Padded(u.definition, 30) +
               Padded(InSi(u), 24) + u.dimension;
        if (!u.aliases.empty()) out += "  (also " + Joined(u.aliases) + ")";
        if (!u.description.empty()) out += "  " + u.description;
        out += "\n";
    }
    out += "\nPrefixes:";
    for (const PrefixInfo& p : catalog.Prefixes())
        out += " " + Joined(p.symbols) + " (" + p.name + ")";
    out += "\n";
    Print(out);
}

// Takes no catalogue: the text is fixed and the tables come from SystemAliases and CommonSystems,
// so the catalogue built in Run has no part in this listing.
void ListSystems() {
    std::string out =
        "A unit system is named LENGTH-MASS_OR_FORCE-TIME-TEMPERATURE, four unit names joined by\n"
        "'-': a unit of length, of mass or of force, of time, and a temperature scale (K, degC,\n"
        "degF, degR). A force in the second place makes the mass unit force x time^2 / length;\n"
        "\"lb\" there is refused (write lbm or lbf). Angle, solid angle, current, amount of\n"
        "substance and luminous intensity are SI unless named after commas:\n"
        "  mm-t-s-degC,angle=deg,current=mA\n"
        "with the keys angle, solid-angle, current, amount and luminous-intensity.\n\n"
        "Aliases:\n";
    for (const SystemAlias& alias : SystemAliases())
        out += "  " + Padded(alias.alias, 16) + alias.system + "\n";
    out += "\nCommon systems:\n";
    for (const CommonSystem& system : CommonSystems())
        out += "  " + Padded(system.name, 16) + system.description + "\n";
    Print(out);
}

void ListQuantities(const UnitCatalog& catalog) {
    std::string out;
    for (const QuantityInfo& q : catalog.Quantities()) {
        // The definition comes last on the line but for the offset note, so it needs no padding.
        out += "  " + Padded(q.name, 26) + Padded(q.dimension, 36) + "like " + q.definition;
        if (q.offset) out += " (from a shifted zero: converts with an offset)";
        out += "\n";
    }
    Print(out);
}

void ListPrefixes(const UnitCatalog& catalog) {
    std::string out;
    for (const PrefixInfo& p : catalog.Prefixes())
        out +=
            "  " + Padded(Joined(p.symbols), 8) + Padded(p.name, 8) + FormatNumber(p.factor) + "\n";
    Print(out);
}

// Builds the catalogue before choosing a listing, so the common options go through MakeCatalog
// even for "systems", which does not use the result. The markdown flag reaches only the units
// listing; the others ignore it.
void Run(const Options& options, const CommonOptions& common) {
    const UnitCatalog catalog = MakeCatalog(common);
    if (options.what == "units") {
        ListUnits(catalog, options.markdown);
    } else if (options.what == "systems") {
        ListSystems();
    } else if (options.what == "quantities") {
        ListQuantities(catalog);
    } else {
        // Takes every remaining word. The check in AddListCommand lets only four words through, so
        // this is "prefixes"; a word added there needs its own branch here, or it would list the
        // prefixes.
        ListPrefixes(catalog);
    }
}

}  // namespace

// Parsing happens after this function has returned, so the options live in a shared_ptr that the
// callback holds a copy of; the parser writes into that same object. `common` is captured by
// reference and must outlive the parsing.
void AddListCommand(CLI::App& app, const CommonOptions& common) {
    auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand(
        "list", "Lists the units, the prefixes, the unit system naming rules, or the quantities.");
    command->add_option("WHAT", options->what, "units, prefixes, systems or quantities")
        ->required()
        ->check(CLI::IsMember({"units", "prefixes", "systems", "quantities"}));
    command->add_flag("--markdown", options->markdown,
                      "units as a Markdown table, as docs/units.md has it");
    command->footer(
        "Examples:\n"
        "  qvesimunits list units\n"
        "  qvesimunits --define 'kip_in = kip*in' list units\n"
        "  qvesimunits list systems\n"
        "  qvesimunits list quantities");
    command->callback([options, &common] { Run(*options, common); });
}

}  // namespace qvesimunits::cli
