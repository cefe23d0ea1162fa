// The commands of qvesimunits, one file each (CoefficientCommand.cpp, ValueCommand.cpp,
// ConvertCommand.cpp, ListCommand.cpp), and what they share.
#ifndef QVESIMUNITS_CLI_COMMANDS_H
#define QVESIMUNITS_CLI_COMMANDS_H

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "QVESimUnitsCatalog.h"

namespace qvesimunits::cli {

// Exit statuses. A command reports trouble by throwing: InputError and UnitError are bad input
// (2), WriteError a result that could not be written (1), std::bad_alloc a lack of memory (3).
constexpr int kWriteFailed = 1;
constexpr int kBadInput = 2;
constexpr int kOutOfMemory = 3;

// What every command may be given: units of one's own.
struct CommonOptions {
    std::vector<std::string> unitsFiles;
    std::vector<std::string> definitions;
};

// The catalogue with the units of every --units-file, then of every --define. Throws UnitError,
// or InputError for a file that cannot be read.
UnitCatalog MakeCatalog(const CommonOptions& common);

// Writes to standard output; WriteError when it cannot be written, such as to a full disk.
void Print(std::string_view text);

void AddCoefficientCommand(CLI::App& app, const CommonOptions& common);
void AddValueCommand(CLI::App& app, const CommonOptions& common);
void AddConvertCommand(CLI::App& app, const CommonOptions& common);
void AddListCommand(CLI::App& app, const CommonOptions& common);

}  // namespace qvesimunits::cli

#endif  // QVESIMUNITS_CLI_COMMANDS_H
