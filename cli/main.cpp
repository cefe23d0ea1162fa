// qvesimunits: conversion coefficients, single values and whole CSV tables between units and
// unit systems. main only dispatches to the commands and turns what they throw into one line on
// standard error and an exit status.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Commands.h"
#include "ConversionCore.h"
#include "Files.h"
#include "ShownText.h"

namespace {

using namespace qvesimunits::cli;
using qvesimunits::Shown;

// " (did you mean X?)" for the names nearest to a mistyped `word`, or nothing when none is near.
std::string DidYouMean(const std::string& word, std::vector<std::string> names) {
    // unique drops only neighbours that are equal, hence the sort first. A name offered by both
    // the command and the program would otherwise be suggested twice.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Words of up to six letters allow a distance of 2, longer ones a third of their length: 12
    // letters allow 4.
    const double near = std::max(2.0, static_cast<double>(word.size()) / 3);
    std::vector<std::pair<double, std::string>> close;
    for (const std::string& name : names) {
        const double distance = qvesimunits::NameDistance(word, name);
        if (distance <= near) close.emplace_back(distance, name);
    }
    if (close.empty()) return "";
    // The stable sort keeps names at equal distance in alphabetical order, so the suggestion does
    // not depend on the order of registration.
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text = "; did you mean " + close[0].second;
    // A second name appears only when it ties with the nearest one.
    if (close.size() > 1 && close[1].first == close[0].first) text += " or " + close[1].second;
    return text + "?";
}

int Report(const std::string& message, int status) {
    std::fprintf(stderr, "qvesimunits: %s\n", message.c_str());
    return status;
}

// A command-line error in one line, with the nearest option or command where one was mistyped.
std::string CommandLineError(const CLI::App& app, const CLI::ParseError& e) {
    // Without a filter this returns only the commands that were parsed, so an error before any
    // command is explained with the program's own options and help.
    std::vector<CLI::App*> chosen = const_cast<CLI::App&>(app).get_subcommands();
    const CLI::App& command = chosen.empty() ? app : *chosen.front();
    const std::string help =
        chosen.empty() ? "qvesimunits --help" : "qvesimunits " + command.get_name() + " --help";
    std::string what = e.what();
    for (char& c : what) c = c == '\n' ? ' ' : c;
    const std::string unexpected = "not expected: ";
    const std::size_t at = what.find(unexpected);
    // The bad word is cut out of the library's message text. If the expected wording is absent,
    // the general form at the end is used.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && at != std::string::npos) {
        // Takes only the first unexpected word, up to the next space. When no space follows, the
        // count exceeds what is left and substr stops at the end.
        const std::string word =
            what.substr(at + unexpected.size(),
                        what.find(' ', at + unexpected.size()) - at - unexpected.size());
        std::vector<std::string> names;
        // For a word without a dash, names stays empty and DidYouMean adds nothing.
        if (word.rfind("-", 0) == 0) {
            for (const CLI::Option* option : command.get_options()) {
                for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
            }
            // The program's options may also follow a command, so they are candidates too. With no
            // command chosen they are already in the list.
            if (!chosen.empty()) {
                for (const CLI::Option* option : app.get_options()) {
                    for (const std::string& name : option->get_lnames())
                        names.push_back("--" + name);
                }
            }
        }
        return (word.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") +
               Shown(word) + DidYouMean(word, names) + " (see '" + help + "')";
    }
    return qvesimunits::Escaped(what, 200) + " (see '" + help + "')";
}

// The command named on the command line, when it is none of the program's.
std::string UnknownCommand(const CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // These two take their value from the next argument, which must not be mistaken for a
        // command. Written as --define=VALUE, the value is part of the same argument and the dash
        // test below skips it.
        if (arg == "--define" || arg == "--units-file") {
            ++i;
            continue;
        }
        if (arg.rfind("-", 0) == 0) continue;
        std::vector<std::string> names;
        for (const CLI::App* command : const_cast<CLI::App&>(app).get_subcommands({}))
            names.push_back(command->get_name());
        // The first plain argument decides. If it is a known command, the empty result leaves the
        // error to CommandLineError.
        for (const std::string& name : names) {
            if (name == arg) return "";
        }
        return "unknown command " + Shown(arg) + DidYouMean(arg, names) +
               " (commands: coefficient, value, convert, list; see 'qvesimunits --help')";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts values and CSV tables between units and unit systems."};
    app.require_subcommand(1);
    app.set_version_flag("--version", "qvesimunits " QVESIMUNITS_VERSION
                                      " (QVESimUnitsUtils " QVESIMUNITS_VERSION
                                      ", catalogue " QVESIMUNITS_CATALOG_VERSION ")");
    CommonOptions common;
    // Each occurrence takes one value. Without this limit a list option would go on to swallow the
    // command and its arguments, and UnknownCommand relies on skipping just one.
    app.add_option("--units-file", common.unitsFiles,
                   "read units from a file: one NAME = EXPRESSION a line, # comments")
        ->allow_extra_args(false);
    app.add_option("--define", common.definitions, "a unit of one's own: 'NAME = EXPRESSION'")
        ->allow_extra_args(false);
    app.footer(
        "Examples:\n"
        "  qvesimunits value 70 degF degC\n"
        "  qvesimunits coefficient 'BTU/(h*ft*degF)' 'W/(m*K)'\n"
        "  qvesimunits convert --header-units --to mm-N-s-degC datasheet.csv\n"
        "  qvesimunits list units\n\n"
        "Run 'qvesimunits COMMAND --help' for each command's options. Exit status: 0 done, 1 the\n"
        "result could not be written, 2 bad input or usage, 3 out of memory.");
    AddCoefficientCommand(app, common);
    AddValueCommand(app, common);
    AddConvertCommand(app, common);
    AddListCommand(app, common);
    // --define and --units-file may also follow the command.
    for (CLI::App* command : app.get_subcommands({})) command->fallthrough();

    try {
        // The inner try deals with what the parser throws. Errors from a command, from inside an
        // inner handler or from the flush reach the outer one.
        try {
            app.parse(argc, argv);  // runs the command
        } catch (const CLI::Success& e) {
            // Help and version requests also arrive as exceptions. Success derives from
            // ParseError, so its handler must come first.
            std::ostringstream out, err;
            app.exit(e, out, err);
            Print(out.str());
        } catch (const CLI::ParseError& e) {
            const std::string unknown = UnknownCommand(app, argc, argv);
            return Report(unknown.empty() ? CommandLineError(app, e) : unknown, kBadInput);
        }
        // Buffered output may fail only when it is flushed, on a full disk for example; without
        // this check the exit status would still be 0.
        if (std::fflush(stdout) != 0)
            throw WriteError(std::string("cannot write standard output: ") + std::strerror(errno));
    } catch (const qvesimunits::core::InputError& e) {
        return Report(e.what(), kBadInput);
    } catch (const qvesimunits::UnitError& e) {
        return Report(e.what(), kBadInput);
    } catch (const WriteError& e) {
        return Report(e.what(), kWriteFailed);
    } catch (const std::bad_alloc&) {
        return Report("out of memory", kOutOfMemory);
    }
    return 0;
}
