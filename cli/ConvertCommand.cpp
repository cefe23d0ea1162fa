// qvesimunits convert: the columns of a CSV table converted, the rest passed through.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "Commands.h"
#include "Files.h"
#include "ShownText.h"
#include "TableConverter.h"

namespace qvesimunits::cli {

namespace {

// Filled by the command line parser and read by Run. A digits of 0 means that --digits was not
// given, since the option itself accepts only 1 to 17.
struct Options {
    std::string from, to, input = "-", output, delimiter = ",";
    std::vector<std::string> columns;
    bool allowEmpty = false, headerUnits = false;
    int digits = 0;
    unsigned threads = 1;
};

// The cores this process may run on.
unsigned AvailableCores() {
    // The affinity mask can be smaller than the machine, for example under taskset, and then
    // starting a thread for every core would only make them compete. The call fails where the
    // kernel's mask is larger than cpu_set_t; the count of the standard library then serves, and
    // as that may be 0 for unknown, at least 1 is returned.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// Takes one byte, or tab spelled as the word or as a backslash and a t, which shells pass on as
// two characters. An empty text and a character of several bytes in UTF-8 are both refused by the
// size test.
char DelimiterFrom(const std::string& text) {
    if (text == "tab" || text == "\\t") return '\t';
    if (text.size() != 1) {
        throw core::InputError(
            "--delimiter must be one character such as , or ; or the word tab, not " + Shown(text));
    }
    // A delimiter that a number can hold would cut the numbers written into the table apart.
    const std::string_view refused = "0123456789.+-eEiInNfFaA\"\r\n";
    // The letters are those of exponents and of inf and nan in either case: with e as the
    // delimiter, 1e-05 would read back as two fields.
    if (refused.find(text[0]) != std::string_view::npos) {
        throw core::InputError("--delimiter " + Shown(text) +
                               " cannot be used: numbers, quotes or line ends may hold it");
    }
    return text[0];
}

// Splits at the last equals sign, so a label may hold one itself: a=b=stress gives the label a=b
// and the request stress. Neither side may be empty. The right side is handed on whole, with any
// colon still in it.
core::ColumnRequest ColumnFrom(const std::string& text) {
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        throw core::InputError(
            "--column takes LABEL=QUANTITY, LABEL=UNIT, LABEL=FROM:TO or "
            "LABEL=:TO, such as Stress=stress or E=Msi, not " +
            Shown(text));
    }
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// A progress line on standard error for a conversion that takes more than two seconds, and only
// when standard error is a terminal.
class ProgressLine {
  public:
    // m_last stays at the clock's epoch, so the quarter-second limit does not hold back the first
    // line.
    explicit ProgressLine(std::uint64_t total)
        : m_enabled(isatty(STDERR_FILENO) == 1), m_total(total), m_start(Clock::now()) {}
    // Blanks the line so that later terminal output starts clean. As a destructor it also runs
    // when an exception unwinds Run, and it prints nothing if no progress was ever drawn.
    ~ProgressLine() {
        if (m_shown) std::fprintf(stderr, "\r%-40s\r", "");
    }
    void operator()(std::uint64_t done) {
        if (!m_enabled) return;
        const auto now = Clock::now();
        // Silent for the first two seconds, then at most four updates a second, however often the
        // converter reports.
        if (now - m_start < std::chrono::seconds(2) ||
            now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        m_shown = true;
        // A total of 0 allows no percentage, and dividing by it must be avoided, so the amount
        // done is shown instead: 3000000 bytes print as 3 MB.
        if (m_total > 0) {
            std::fprintf(stderr, "\rqvesimunits: %3.0f%%",
                         100.0 * static_cast<double>(done) / static_cast<double>(m_total));
        } else {
            std::fprintf(stderr, "\rqvesimunits: %.0f MB", static_cast<double>(done) / 1e6);
        }
        std::fflush(stderr);
    }

  private:
    using Clock = std::chrono::steady_clock;
    bool m_enabled;
    bool m_shown = false;
    std::uint64_t m_total;
    Clock::time_point m_start, m_last;
};

// Units, columns and delimiter are checked before the input is opened, so a mistaken option is
// reported without touching input or output. Errors leave as exceptions.
void Run(const Options& options, const CommonOptions& common) {
    const UnitCatalog catalog = MakeCatalog(common);
    TableOptions table;
    table.rules.from = options.from;
    table.rules.to = options.to;
    table.rules.headerUnits = options.headerUnits;
    for (const std::string& column : options.columns)
        table.rules.columns.push_back(ColumnFrom(column));
    table.delimiter = DelimiterFrom(options.delimiter);
    table.allowEmpty = options.allowEmpty;
    table.digits = options.digits;
    table.threads = options.threads;

    InputFile input(options.input);
    InstallSignalHandlers();
    OutputTarget output(options.output);
    // What reaches the target at once is checked in full first: bad input writes nothing.
    table.checkFirst = output.Direct();
    if (table.checkFirst) input.KeepForRewind();
    // A table checked first is read twice, so the total doubles: for 100 bytes it is 200, and the
    // end of the check shows as 50%.
    ProgressLine progress(input.Size() * (table.checkFirst ? 2 : 1));
    std::uint64_t passes = 0, last = 0;
    table.progress = [&](std::uint64_t done) {
        // A count lower than the one before means that a new pass has begun. With 100 bytes,
        // reports of 100 and then 30 make passes 1 and pass on 130 of 200, or 65%, so the display
        // does not jump back.
        if (done < last) ++passes;
        last = done;
        progress(passes * input.Size() + done);
    };
    ConvertTable(input, output, table, catalog);
    // Reached only when ConvertTable returned normally; an exception skips it, which is what keeps
    // a half-converted table from replacing a file.
    output.Commit();
}

}  // namespace

// The parser writes into options long after this function has returned, so the callback holds a
// shared pointer that keeps them alive. The common options are held by reference and must outlive
// the parsing.
void AddConvertCommand(CLI::App& app, const CommonOptions& common) {
    auto options = std::make_shared<Options>();
    // Set before parsing, so that a --threads on the command line overrides it.
    options->threads = AvailableCores();
    CLI::App* command = app.add_subcommand(
        "convert",
        "Converts columns of a CSV table and writes the table in the same shape; everything else "
        "passes through byte for byte.");
    command->add_option("FILE", options->input,
                        "the CSV table, or - for standard input (the default)");
    // A vector option would otherwise go on taking arguments, and in --column E=Msi sheet.csv the
    // file name would be swallowed as a second column.
    command
        ->add_option("--column", options->columns,
                     "LABEL=QUANTITY (between --from and --to), LABEL=UNIT (to the unit of its "
                     "dimension in --to), LABEL=FROM:TO, or LABEL=:TO (from the unit its label "
                     "gives); once for each column")
        ->allow_extra_args(false);
    command->add_option("--from", options->from, "the unit system the table is in");
    command->add_option("--to", options->to, "the unit system to convert it to");
    command->add_flag("--header-units", options->headerUnits,
                      "read each column's unit from its label, 'Stress [ksi]' or 'k (W/(m*K))', "
                      "convert every such column, and rewrite its unit");
    command->add_option("-o,--output", options->output,
                        "write here instead of standard output; a file is replaced only once the "
                        "whole table is converted");
    command->add_option("--delimiter", options->delimiter,
                        "the field separator: , (the default), ; or tab, or another character "
                        "that no number holds");
    command->add_flag("--allow-empty", options->allowEmpty,
                      "pass empty cells of converted columns through instead of failing");
    command
        ->add_option("--digits", options->digits,
                     "round converted numbers to N significant digits (of the larger of the "
                     "terms x k and b of x k + b)")
        ->check(CLI::Range(1, 17));
    command
        ->add_option("--threads", options->threads,
                     "convert on N threads (the default: every available core); 1 converts "
                     "on one")
        ->check(CLI::Range(1, 1024));
    command->footer(
        "The table is RFC 4180 CSV: a header row of labels, then rows of as many fields, quoted\n"
        "where they hold separators, quotes or line ends; LF, CR LF and lone CR end lines.\n"
        "Converted values are written in the shortest form that reads back to the same double.\n\n"
        "Examples:\n"
        "  qvesimunits convert --header-units --to mm-N-s-degC datasheet.csv\n"
        "  qvesimunits convert --to SI --column E=Msi --column 'k=BTU/(h*ft*degF)' sheet.csv\n"
        "  qvesimunits convert --column 'T=degF:degC' --column 'L=in:mm' table.csv -o out.csv\n"
        "  qvesimunits convert --from in-lbf-s-degF --to mm-t-s-degC \\\n"
        "      --column Temperature=temperature --column Stress=stress material.csv\n"
        "  qvesimunits convert --from SI --to mm-N-s-degC --delimiter ';' \\\n"
        "      --column 'Young modulus=stress' < table.csv > table-mm.csv");
    // Runs once the command's arguments are parsed, so common is read only then and may still be
    // empty when the command is added.
    command->callback([options, &common] { Run(*options, common); });
}

}  // namespace qvesimunits::cli
