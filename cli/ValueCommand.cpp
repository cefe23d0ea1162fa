// qvesimunits value: one number converted from one unit to another.
#include <cmath>
#include <memory>

#include "Commands.h"
#include "ConversionCore.h"
#include "Numbers.h"
#include "ShownText.h"

namespace qvesimunits::cli {

namespace {

// The parser writes straight into these members, and Run reads them once parsing has succeeded.
struct Options {
    std::string number, from, to;
    bool json = false;
    int digits = 0;
};

void Run(const Options& options, const CommonOptions& common) {
    const UnitCatalog catalog = MakeCatalog(common);
    double value = 0.0;
    switch (ReadNumber(options.number, value)) {
        case NumberRead::NotANumber:
            throw core::InputError(Shown(options.number) + " is not a number");
        case NumberRead::OutOfRange:
            throw core::InputError(Shown(options.number) + " is out of the range of a double");
        case NumberRead::Ok:
            break;
    }
    // With infinities and NaN refused here, a result that is not finite further down can only come
    // from the conversion itself.
    if (!std::isfinite(value)) throw core::InputError(Shown(options.number) + " is not finite");
    core::ColumnPlan plan;
    plan.label = "value";
    plan.coefficient =
        core::UnitCoefficient(catalog.Parse(options.from), catalog.Parse(options.to));
    // Through the data model, as every converted table cell goes: a one-cell function table.
    double converted = 0.0;
    // One plan makes one column, so one row is one number. When the plan is the identity, the
    // converter copies the value without building a table.
    core::BatchConverter({plan}).Convert(&value, &converted, 1);
    if (!std::isfinite(converted)) {
        throw core::InputError(Shown(options.number + " " + options.from) + " converts to " +
                               FormatNumber(converted) + ", beyond the range of a double");
    }
    const core::Coefficient& k = plan.coefficient;
    // Where the two terms nearly cancel, digits count from the larger term, not from the tiny
    // remainder. For 32 degF in degC both are about 17.78, so 12 digits reach the tenth decimal
    // and a rounding residue near 1e-15 becomes 0.
    const double scale = std::max(std::fabs(value * k.coefficient), std::fabs(k.offset));
    const std::string text = FormatNumber(converted, options.digits, scale);
    Print(options.json ? "{\"value\": " + text + "}\n" : text + "\n");
}

}  // namespace

void AddValueCommand(CLI::App& app, const CommonOptions& common) {
    // The callback's copy of this pointer keeps the options alive after the function returns,
    // since the parser fills them later.
    auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand(
        "value",
        "Converts one number from one unit to another and prints it in the shortest form that "
        "reads back to the same double.");
    command->add_option("NUMBER", options->number, "the number, such as 70 or -1.5e3")->required();
    command->add_option("FROM", options->from, "the unit it is in: any unit expression")
        ->required();
    command->add_option("TO", options->to, "the unit to convert it to")->required();
    command->add_flag("--json", options->json, "print {\"value\": x}");
    // The range keeps 0 free to mean that the option was not given.
    command
        ->add_option("--digits", options->digits,
                     "round to N significant digits (of the larger of the terms x k and b of "
                     "x k + b, so that 32 degF in degC is 0)")
        ->check(CLI::Range(1, 17));
    command->footer(
        "Examples:\n"
        "  qvesimunits value 70 degF degC\n"
        "  qvesimunits value 29 Msi GPa --json\n"
        "  qvesimunits value 32 °F °C --digits 12\n"
        "  qvesimunits value 1 'BTU/(lb*degF)' 'J/(kg*K)'");
    // common is held by reference and read only when the command runs, so it must outlive parsing.
    command->callback([options, &common] { Run(*options, common); });
}

}  // namespace qvesimunits::cli
