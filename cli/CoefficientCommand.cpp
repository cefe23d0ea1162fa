// qvesimunits coefficient: k and b such that value in TO = value in FROM x k + b.
#include <memory>

#include "Commands.h"
#include "ConversionCore.h"
#include "Numbers.h"

namespace qvesimunits::cli {

namespace {

struct Options {
    std::vector<std::string> arguments;
    bool json = false;
};

// Runs as the subcommand's callback, once parsing has filled `options`; the catalogue is built
// here so that it reflects the parsed common options.
void Run(const Options& options, const CommonOptions& common) {
    const UnitCatalog catalog = MakeCatalog(common);
    const std::vector<std::string>& a = options.arguments;
    core::Coefficient k;
    std::string what;
    // The parser admits two or three arguments, so the else branch can read a[0] and a[1] without
    // checking the size.
    if (a.size() == 3) {
        k = core::QuantityCoefficient(catalog, a[0], a[1], a[2]);
        what = a[0] + " from " + a[1] + " to " + a[2];
    } else {
        k = core::UnitCoefficient(catalog.Parse(a[0]), catalog.Parse(a[1]));
        what = "from " + a[0] + " to " + a[1];
    }
    const std::string kText = FormatNumber(k.coefficient), bText = FormatNumber(k.offset);
    if (options.json) {
        // The numbers go in unquoted, so the text from FormatNumber has to be a valid JSON number.
        Print("{\"coefficient\": " + kText + ", \"offset\": " + bText + "}\n");
    } else {
        // Folds the offset's sign into the operator: "-17.5" prints as " - 17.5", not " + -17.5".
        // As an index `negative` is 1 or 0, so substr drops just the minus sign.
        const bool negative = bText[0] == '-';
        Print(what + ": value x " + kText + (negative ? " - " : " + ") + bText.substr(negative) +
              "\n");
    }
}

}  // namespace

void AddCoefficientCommand(CLI::App& app, const CommonOptions& common) {
    // Parsing happens after this function returns, and the option and flag below write into this
    // object, so it is shared with the callback to stay alive.
    auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand(
        "coefficient",
        "Prints the coefficient k and offset b that convert a value: value in TO = value in FROM "
        "x k + b. FROM and TO are units (any expression), or, after a QUANTITY, unit systems.");
    command
        ->add_option("ARGUMENTS", options->arguments,
                     "FROM TO, two units; or QUANTITY FROM TO, a quantity of 'qvesimunits list "
                     "quantities' and two unit systems")
        ->required()
        ->expected(2, 3);
    command->add_flag("--json", options->json, "print {\"coefficient\": k, \"offset\": b}");
    command->footer(
        "Examples:\n"
        "  qvesimunits coefficient psi MPa\n"
        "  qvesimunits coefficient 'BTU/(h*ft*degF)' 'W/(m*K)' --json\n"
        "  qvesimunits coefficient degF degC\n"
        "  qvesimunits coefficient stress in-lbf-s-degF mm-t-s-degC\n"
        "  qvesimunits coefficient angular-velocity SI m-kg-s-K,angle=deg");
    // `options` is captured by value to hold a share of ownership; `common` is captured by
    // reference, so the caller must keep it alive until parsing ends.
    command->callback([options, &common] { Run(*options, common); });
}

}  // namespace qvesimunits::cli
