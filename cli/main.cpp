// qvesimunits: conversion coefficients and whole CSV tables between unit systems, by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "Converter.h"
#include "QVESimUnitsCatalog.h"

namespace {

using qvesimunits::cli::InputError;

// Exit statuses: bad input or usage, and a failure to write the result.
constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string ReadInput(const std::string& path) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string name = standardInput ? "standard input" : path;
    if (fd < 0) throw InputError("cannot read " + name + ": " + std::strerror(errno));
    // Read straight into the string: a regular file's size is known up front, and anything
    // else grows the string as it comes.
    std::string data;
    struct stat info {};
    std::size_t room = 1 << 16;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        room = static_cast<std::size_t>(info.st_size) + 1;
    std::size_t size = 0;
    for (;;) {
        if (data.size() < size + 1) data.resize(std::max(room, 2 * data.size()));
        const ssize_t got = read(fd, data.data() + size, data.size() - size);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            if (!standardInput) close(fd);
            throw InputError("cannot read " + name + ": " + std::strerror(error));
        }
        size += static_cast<std::size_t>(got);
    }
    if (!standardInput) close(fd);
    data.resize(size);
    return data;
}

// A progress line on standard error for work that takes more than two seconds, and only when
// standard error is a terminal.
class ProgressLine {
  public:
    ProgressLine() : m_enabled(isatty(STDERR_FILENO) == 1), m_start(Clock::now()) {}
    ~ProgressLine() {
        if (m_shown) std::fprintf(stderr, "\r%-40s\r", "");
    }
    void operator()(const char* phase, double done) {
        if (!m_enabled) return;
        const auto now = Clock::now();
        if (now - m_start < std::chrono::seconds(2) ||
            now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        m_shown = true;
        std::fprintf(stderr, "\rqvesimunits: %s %3.0f%%", phase, 100.0 * done);
        std::fflush(stderr);
    }

  private:
    using Clock = std::chrono::steady_clock;
    bool m_enabled;
    bool m_shown = false;
    Clock::time_point m_start, m_last;
};

// The temporary output file while it exists, for the signal handler to remove.
volatile sig_atomic_t g_haveTemporary = 0;
char g_temporary[4096];

extern "C" void RemoveTemporaryAndExit(int number) {
    if (g_haveTemporary) unlink(g_temporary);
    _exit(128 + number);
}

// Where the converted table goes: standard output, or a temporary file beside the output that
// is renamed into place only once everything is written. Interrupted, it leaves nothing behind.
class Output {
  public:
    explicit Output(const std::string& path) : m_path(path) {
        if (path.empty() || path == "-") {
            m_file = stdout;
            return;
        }
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        m_temporary = folder + "." + base + ".XXXXXX";
        const int fd = mkstemp(m_temporary.data());
        if (fd < 0) {
            const int error = errno;
            m_temporary.clear();
            throw WriteError("cannot write " + path + ": " + std::strerror(error));
        }
        if (m_temporary.size() < sizeof g_temporary) {
            std::memcpy(g_temporary, m_temporary.c_str(), m_temporary.size() + 1);
            g_haveTemporary = 1;
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
                std::signal(signal, RemoveTemporaryAndExit);
        }
        // The mode a new file gets, not mkstemp's private 0600.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        m_file = fdopen(fd, "wb");
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (m_temporary.empty()) return;
        std::fclose(m_file);
        unlink(m_temporary.c_str());
        g_haveTemporary = 0;
    }

    void Write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) Fail();
    }

    void Commit() {
        if (std::fflush(m_file) != 0) Fail();
        if (m_temporary.empty()) return;
        const int closed = std::fclose(m_file);
        m_file = nullptr;
        if (closed != 0 || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
            const int error = errno;
            unlink(m_temporary.c_str());
            g_haveTemporary = 0;
            m_temporary.clear();
            throw WriteError("cannot write " + m_path + ": " + std::strerror(error));
        }
        g_haveTemporary = 0;
        m_temporary.clear();
    }

  private:
    [[noreturn]] void Fail() {
        throw WriteError("cannot write " + (m_temporary.empty() ? "standard output" : m_path) +
                         ": " + std::strerror(errno));
    }

    std::string m_path, m_temporary;
    std::FILE* m_file = nullptr;
};

char DelimiterFrom(const std::string& text) {
    if (text == "tab" || text == "\\t") return '\t';
    if (text.size() != 1 || text == "\"" || text == "\r" || text == "\n")
        throw InputError(
            "--delimiter must be one character such as , or ; or the word tab, not \"" + text +
            "\"");
    return text[0];
}

qvesimunits::cli::ColumnRequest ColumnFrom(const std::string& text) {
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        throw InputError("--column takes LABEL=QUANTITY, such as Stress=stress, not \"" + text +
                         "\"");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

void ListUnits() {
    for (const qvesimunits::UnitInfo& unit : qvesimunits::BuiltinCatalog().Units()) {
        std::string value = qvesimunits::cli::FormatNumber(unit.factor);
        if (unit.offset != 0.0) value += " + " + qvesimunits::cli::FormatNumber(unit.offset);
        std::printf("  %-10s %-28s %-24s %s\n", unit.name.c_str(), unit.definition.c_str(),
                    value.c_str(), unit.dimension.c_str());
    }
    std::printf(
        "\nEach value is the unit in SI (m, kg, s, K, A, mol, cd, rad, sr): "
        "SI value = factor x value + offset.\n");
}

void ListSystems() {
    std::printf(
        "A unit system is named LENGTH-MASS_OR_FORCE-TIME-TEMPERATURE, four units of\n"
        "'qvesimunits list units' joined by '-'. A force in the second place makes the mass\n"
        "unit force x time^2 / length. Angle, solid angle, current, amount of substance and\n"
        "luminous intensity are SI unless named after commas:\n"
        "  mm-t-s-degC,angle=deg,current=mA\n"
        "with the keys angle, solid-angle, current, amount and luminous-intensity.\n\n"
        "Aliases:\n");
    for (const auto& alias : qvesimunits::SystemAliases())
        std::printf("  %-16s %s\n", alias.alias, alias.system);
    std::printf("\nCommon systems:\n");
    for (const auto& system : qvesimunits::CommonSystems())
        std::printf("  %-16s %s\n", system.name, system.description);
}

void ListQuantities() {
    for (const qvesimunits::QuantityInfo& q : qvesimunits::Quantities())
        std::printf("  %-26s %s%s\n", q.name.c_str(), q.dimension.c_str(),
                    q.offset ? " (from a shifted zero: affine)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts values and CSV tables between unit systems named by their units."};
    app.require_subcommand(1);
    app.footer(
        "Examples:\n"
        "  qvesimunits coefficient stress in-lbf-s-degF mm-t-s-degC\n"
        "  qvesimunits convert --from in-lbf-s-degF --to mm-t-s-degC \\\n"
        "      --column Temperature=temperature --column Stress=stress material.csv\n"
        "  qvesimunits list units\n\n"
        "Run 'qvesimunits COMMAND --help' for each command's options.");

    std::string quantity, from, to;
    bool json = false;
    CLI::App* coefficient = app.add_subcommand(
        "coefficient",
        "Prints the coefficient k and offset b that convert QUANTITY from system "
        "FROM to system TO: value in TO = value in FROM x k + b.");
    coefficient->add_option("QUANTITY", quantity, "a quantity of 'qvesimunits list quantities'")
        ->required();
    coefficient->add_option("FROM", from, "the system values are in")->required();
    coefficient->add_option("TO", to, "the system to convert them to")->required();
    coefficient->add_flag("--json", json, "print {\"coefficient\": k, \"offset\": b}");
    coefficient->footer(
        "Examples:\n"
        "  qvesimunits coefficient stress in-lbf-s-degF mm-t-s-degC\n"
        "  qvesimunits coefficient temperature mm-t-s-degC SI --json\n"
        "  qvesimunits coefficient angular-velocity SI m-kg-s-K,angle=deg");

    std::string input = "-", output, delimiter = ",";
    std::vector<std::string> columns;
    bool allowEmpty = false;
    CLI::App* convert = app.add_subcommand(
        "convert",
        "Converts the named columns of a CSV table and writes the table in the same "
        "shape; other columns pass through byte for byte.");
    convert->add_option("--from", from, "the system the table is in")->required();
    convert->add_option("--to", to, "the system to convert it to")->required();
    convert
        ->add_option("--column", columns,
                     "LABEL=QUANTITY: convert the column of that header label as that quantity; "
                     "give one for each column to convert")
        ->required()
        ->allow_extra_args(false);
    convert->add_option("FILE", input, "the CSV table, or - for standard input (the default)");
    convert->add_option("-o,--output", output,
                        "write here instead of standard output; replaced only once the whole "
                        "table is converted");
    convert->add_option("--delimiter", delimiter, "the field separator: , (the default), ; or tab");
    convert->add_flag("--allow-empty", allowEmpty,
                      "pass empty cells of converted columns through instead of failing");
    convert->footer(
        "The table is RFC 4180 CSV: a header row of labels, then rows of as many fields, quoted\n"
        "where they hold separators, quotes or line ends. Converted values are written in the\n"
        "shortest form that reads back to the same double.\n\n"
        "Examples:\n"
        "  qvesimunits convert --from in-lbf-s-degF --to mm-t-s-degC \\\n"
        "      --column Temperature=temperature --column Stress=stress \\\n"
        "      material.csv --output material-mm-t-s-degC.csv\n"
        "  qvesimunits convert --from SI --to mm-N-s-degC --delimiter ';' \\\n"
        "      --column 'Young modulus=stress' < table.csv > table-mm.csv");

    std::string what;
    CLI::App* list =
        app.add_subcommand("list", "Lists the units, the system naming rules, or the quantities.");
    list->add_option("WHAT", what, "units, systems or quantities")
        ->required()
        ->check(CLI::IsMember({"units", "systems", "quantities"}));
    list->footer(
        "Examples:\n"
        "  qvesimunits list units\n"
        "  qvesimunits list systems\n"
        "  qvesimunits list quantities");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kBadInput;
    }

    try {
        if (*coefficient) {
            const qvesimunits::cli::Coefficient k =
                qvesimunits::cli::CoefficientFor(quantity, from, to);
            const std::string kText = qvesimunits::cli::FormatNumber(k.coefficient);
            const std::string bText = qvesimunits::cli::FormatNumber(k.offset);
            if (json) {
                std::printf("{\"coefficient\": %s, \"offset\": %s}\n", kText.c_str(),
                            bText.c_str());
            } else {
                const bool negative = bText[0] == '-';
                std::printf("%s from %s to %s: value x %s %s %s\n", quantity.c_str(), from.c_str(),
                            to.c_str(), kText.c_str(), negative ? "-" : "+",
                            bText.c_str() + (negative ? 1 : 0));
            }
        } else if (*convert) {
            qvesimunits::cli::ConvertOptions options;
            options.from = from;
            options.to = to;
            options.delimiter = DelimiterFrom(delimiter);
            options.allowEmpty = allowEmpty;
            for (const std::string& column : columns) options.columns.push_back(ColumnFrom(column));
            ProgressLine progress;
            const std::string table = ReadInput(input);
            const qvesimunits::cli::Conversion conversion =
                qvesimunits::cli::Convert(table, options, std::ref(progress));
            Output out(output);
            qvesimunits::cli::Write(
                conversion, [&](std::string_view bytes) { out.Write(bytes); }, std::ref(progress));
            out.Commit();
        } else if (what == "units") {
            ListUnits();
        } else if (what == "systems") {
            ListSystems();
        } else {
            ListQuantities();
        }
    } catch (const InputError& e) {
        std::fprintf(stderr, "qvesimunits: %s\n", e.what());
        return kBadInput;
    } catch (const WriteError& e) {
        std::fprintf(stderr, "qvesimunits: %s\n", e.what());
        return kWriteFailed;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "qvesimunits: out of memory\n");
        return kWriteFailed;
    }
    return std::fflush(stdout) == 0 ? 0 : kWriteFailed;
}
