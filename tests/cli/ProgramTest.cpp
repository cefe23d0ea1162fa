// The qvesimunits program end to end, run as a person runs it from the shell: commands, bad input,
// output targets, signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Csv.h"

namespace {

namespace fs = std::filesystem;

// Filled by `Wait`, which sets one of the two numbers: a program that exits gets its `status` and
// keeps `signal` at 0, while one killed by a signal keeps `status` at -1. A test of `status`
// therefore also fails when the program crashed.
struct Outcome {
    int status = -1;  // the exit status, or -1 when the program died of a signal
    int signal = 0;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, not as an error, so a test that expects
// some content fails on the comparison. Binary mode keeps `\r\n` as it stands. On a FIFO the call
// blocks until a writer has opened it and closed it again.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before the function returns and a program started next sees all of it. A file
// already there is truncated and keeps its mode and its links.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What `Spawn` needs to start one run. `Start` covers the plain case of arguments and input; a
// test that needs a FIFO, ignored signals or another umask fills this in and calls `Spawn` and
// `Wait` itself.
struct Launch {
    std::vector<std::string> args;
    std::string input;         // on standard input, unless `stdinPath` is set
    std::string stdinPath;     // a file or FIFO in the test's folder to read from
    std::vector<int> ignored;  // signals the program starts with ignored, as nohup does
    // Set in the child on each start, so the modes of the files a test checks do not depend on the
    // umask of the shell that runs the tests.
    mode_t umask = 022;
    bool newGroup = false;
};

// A folder of its own for each test, in which the program runs.
class Program : public ::testing::Test {
  protected:
    // The folder is named after the test, so what a killed earlier run left there would still be
    // present. It is cleared before the test as well as after, because many tests compare the
    // complete list of files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(::testing::TempDir()) / (std::string("qvesimunits-") + info->name());
        Clean();
        fs::create_directories(m_dir);
    }
    void TearDown() override { Clean(); }

  public:
    // Uses error codes so that a failure to clean up does not throw out of `SetUp` or `TearDown`.
    // It first gives the owner full rights on each entry: a test that stops early can leave a
    // folder at mode 0555, and nothing inside such a folder can be deleted by an ordinary user.
    // The rights are added to a folder before the iterator goes down into it.
    void Clean() {
        std::error_code ignored;
        if (fs::exists(m_dir, ignored)) {
            for (const auto& e : fs::recursive_directory_iterator(m_dir, ignored))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(m_dir, ignored);
    }

    // Starts the program in the test's folder; standard output and error go to files.
    pid_t Spawn(const Launch& launch) {
        // The path is used after the child has changed into the test's folder, so it is relative
        // to `m_dir`. The parent writes `.stdin` before the fork, so the input is complete when
        // the child opens it.
        const std::string in = launch.stdinPath.empty() ? ".stdin" : launch.stdinPath;
        if (launch.stdinPath.empty()) WriteFile(m_dir / ".stdin", launch.input);
        std::vector<std::string> args = {QVESIMUNITS_PROGRAM};
        args.insert(args.end(), launch.args.begin(), launch.args.end());
        const pid_t child = fork();
        // The child leaves through `_exit`, never by returning or through `exit`: it is a copy of
        // the test process and would otherwise go on with the tests or flush output buffered by
        // the parent. Status 127, the shell's number for a command that could not be run, matches
        // none of the statuses the tests expect.
        if (child == 0) {
            if (launch.newGroup) setpgid(0, 0);
            if (chdir(m_dir.c_str()) != 0) _exit(127);
            // An ignored signal stays ignored across `execv`, whereas a handler would be reset to
            // the default action. That is why setting `SIG_IGN` here is enough to reproduce what
            // nohup does.
            for (int number : launch.ignored) signal(number, SIG_IGN);
            umask(launch.umask);
            // If the path names a FIFO, this open blocks until someone opens it for writing. It
            // blocks in the child, so `Spawn` still returns at once and the caller can go on to
            // open the other end.
            const int input = open(in.c_str(), O_RDONLY);
            const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (input < 0 || out < 0 || err < 0) _exit(127);
            dup2(input, 0);
            dup2(out, 1);
            dup2(err, 2);
            // `execv` wants a list of mutable pointers ended by a null one. They point into the
            // strings of `args`, which must not be changed or moved between here and the call.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }

    // Blocks until the program has ended, so the files are complete when read. It collects the
    // child's status, so call it once for each child. The three redirection files are then
    // removed, which lets `Files` show just what the program left behind. One that was never
    // created is no error and reads as empty, which the tests with a fork of their own rely on.
    Outcome Wait(pid_t child) {
        int raw = 0;
        waitpid(child, &raw, 0);
        Outcome run;
        if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
        if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
        run.out = ReadFile(m_dir / ".stdout");
        run.err = ReadFile(m_dir / ".stderr");
        for (const char* name : {".stdin", ".stdout", ".stderr"}) fs::remove(m_dir / name);
        return run;
    }

    Outcome Start(const std::vector<std::string>& args, const std::string& input = "") {
        Launch launch;
        launch.args = args;
        launch.input = input;
        return Wait(Spawn(launch));
    }

    // The names in the test's folder, hidden ones (temporary files) included.
    std::vector<std::string> Files() const {
        // Lists the top level alone: a subfolder appears as one name. The order in which a
        // directory is read is unspecified, so the names are sorted to compare with a fixed list.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

using Table = std::vector<std::vector<std::string>>;

// Splits CSV text into decoded cells, with the header as row 0. Rows may differ in length, so
// tests check sizes before they index. Decoding hides how a cell was quoted; tests that care about
// quotes or line ends compare the raw output instead.
Table Parse(const std::string& csv, char delimiter = ',') {
    qvesimunits::csv::Reader reader(csv, delimiter);
    std::vector<qvesimunits::csv::Field> fields;
    Table table;
    while (reader.Next(fields)) {
        table.emplace_back();
        for (const auto& f : fields) table.back().push_back(qvesimunits::csv::Value(csv, f));
    }
    return table;
}

// Three option pairs, six strings. Any input used with them needs the labels Temperature, Stress
// and Strain in its header, in any order.
const std::vector<std::string> kExampleColumns = {"--column", "Temperature=temperature",
                                                  "--column", "Stress=stress",
                                                  "--column", "Strain=strain"};

// The positions matter: the command and the two systems take indexes 0 to 4, the example columns 5
// to 10, and `rest` follows from 11. `RejectsBadInputWithOneLineAndNoOutputAtAll` cuts the columns
// out by these positions.
std::vector<std::string> ConvertArgs(const std::string& from, const std::string& to,
                                     std::vector<std::string> rest = {}) {
    std::vector<std::string> args = {"convert", "--from", from, "--to", to};
    args.insert(args.end(), kExampleColumns.begin(), kExampleColumns.end());
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// A failure as the program must report it: one line, the prefix, no control bytes.
void ExpectOneLineMessage(const Outcome& run, const std::string& start, const std::string& what) {
    // `rfind` with position 0 can match at the very beginning alone, so this is a test for a
    // prefix. What follows the prefix, such as a list of suggestions, is left open.
    EXPECT_EQ(run.err.rfind("qvesimunits: " + start, 0), 0u) << what << ": " << run.err;
    // Needed before the next check, which an empty text would pass: `find` would return `npos`,
    // and `size() - 1` wraps round from 0 to that same value. The assertion ends this helper, not
    // the test that called it.
    ASSERT_FALSE(run.err.empty()) << what;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << what << ": " << run.err;
    // The last byte, the line end, is left out. The cast matters where `char` is signed: a UTF-8
    // byte such as 0xC2 would be -62 there, count as less than 0x20 and be taken for a control
    // byte.
    for (const char c : run.err.substr(0, run.err.size() - 1)) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << what << ": " << run.err;
    }
}

TEST_F(Program, ConvertsTheBundledExampleToTheValuesWorkedOutByHand) {
    const std::string input = ReadFile(QVESIMUNITS_EXAMPLE_CSV);
    const Outcome run = Start(ConvertArgs("in-lbf-s-degF", "mm-t-s-degC", {"-"}), input);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line when standard error is no terminal
    const Table before = Parse(input), after = Parse(run.out);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]);
    // The literal is rounded by hand and may differ from the program's factor in the last digit,
    // so the stresses below are compared within a relative 1e-14 and not as text.
    const double psiInMPa = 0.006894757293168361;  // 4.4482216152605 N / 645.16 mm^2
    for (std::size_t r = 1; r < before.size(); ++r) {
        ASSERT_EQ(after[r].size(), 4u);
        EXPECT_EQ(after[r][0], before[r][0]);  // passed through
        const double fahrenheit = std::stod(before[r][1]);
        // An absolute bound, because the subtraction of 32 can bring the result to zero: 32 degF
        // gives 0, where a relative bound would allow no error at all.
        EXPECT_NEAR(std::stod(after[r][1]), (fahrenheit - 32.0) * 5.0 / 9.0, 1e-12) << r;
        const double psi = std::stod(before[r][2]);
        // The bound is a fraction of the expected value, so the example's stresses must not be
        // negative: a negative bound fails whatever the result.
        EXPECT_NEAR(std::stod(after[r][2]), psi * psiInMPa, 1e-14 * psi * psiInMPa) << r;
        EXPECT_EQ(after[r][3], before[r][3]);  // strain: unchanged, so its text too
    }
    // Looked for in the raw output, since `Parse` would give the same cell with or without its
    // quotes. The comma and the doubled quotes are the two cases where losing the quoting would
    // break the row.
    EXPECT_NE(run.out.find("\"A36, hot rolled\","), std::string::npos);
    EXPECT_NE(run.out.find("\"A36 \"\"cold\"\"\","), std::string::npos);
}

TEST_F(Program, ConvertsTheUsDatasheetByItsHeaderUnitsToHandWorkedValues) {
    const std::string input = ReadFile(QVESIMUNITS_DATASHEET_CSV);
    const Outcome run = Start({"convert", "--header-units", "--to", "mm-t-s-degC", "-"}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    const Table before = Parse(input), after = Parse(run.out);
    ASSERT_EQ(after.size(), before.size());
    // The name in each label stays and the unit in brackets is replaced by that of the target
    // system, as the header is where the next reader finds the units.
    EXPECT_EQ(after[0],
              (std::vector<std::string>{"Material", "Condition", "Temperature [degC]",
                                        "Yield strength [MPa]", "Tensile strength [MPa]", "E [MPa]",
                                        "Density [t/mm^3]", "k [mW/(mm*degC)]", "cp [mJ/(t*degC)]",
                                        "Expansion [1/degC]", "K_IC [MPa*mm^(1/2)]"}));
    // Each factor worked out by hand from the definitions: 1 lbf = 4.4482216152605 N,
    // 1 in = 25.4 mm, 1 lb = 0.45359237 kg, 1 BTU = 1055.05585262 J, 1 degF = 5/9 K.
    const double ksi = 4448.2216152605 / (25.4 * 25.4);  // MPa
    // One factor for each column, by index. The first three are placeholders: two text columns and
    // the temperature, which has an offset and is checked apart. Each `5 / 9` follows a double and
    // is evaluated from left to right; put in parentheses it would be an integer division giving
    // 0. For cp, 1 J/(kg K) is 1000 mJ for 0.001 t, hence the 1e6.
    const double factors[] = {0,
                              0,
                              0,
                              ksi,
                              ksi,
                              1000 * ksi,
                              0.45359237e-3 / (25.4 * 25.4 * 25.4),        // t/mm^3
                              1055.05585262 / (3600 * 0.3048 * 5 / 9),     // mW/(mm K)
                              1055.05585262 / (0.45359237 * 5 / 9) * 1e6,  // mJ/(t K)
                              1e-6 * 9 / 5,                                // 1/K
                              ksi * std::sqrt(25.4)};                      // MPa mm^0.5
    for (std::size_t r = 1; r < before.size(); ++r) {
        EXPECT_EQ(after[r][0], before[r][0]);
        EXPECT_EQ(after[r][1], before[r][1]);
        EXPECT_NEAR(std::stod(after[r][2]), (std::stod(before[r][2]) - 32) * 5 / 9, 1e-12);
        // Starts after the placeholders. The bound is again relative, so the values in these
        // columns must not be negative.
        for (std::size_t c = 3; c < std::size(factors); ++c) {
            const double expected = std::stod(before[r][c]) * factors[c];
            EXPECT_NEAR(std::stod(after[r][c]), expected, 1e-13 * expected)
                << after[0][c] << " row " << r;
        }
    }
    // The output describes itself: converting it again changes nothing.
    const Outcome again = Start({"convert", "--header-units", "--to", "mm-t-s-degC"}, run.out);
    // Compared as text, so a unit converted to itself must leave the digits of a cell alone, and
    // the units written into the header must be ones the program can read back.
    EXPECT_EQ(again.out, run.out) << again.err;
}

TEST_F(Program, ConvertsColumnsGivenByUnitByBothUnitsAndByQuantity) {
    const std::string input = "E,T,L,Strain,Note\n29,70,12,1000,x\n";
    // The four rules cover the three forms: `E=Msi` names the source unit and takes the target
    // from `--to`, `T=degF:K` and `Strain=µm/m:%` name both units, and `L=length` names a quantity
    // and needs both systems. Note has no rule and passes through.
    const Outcome run =
        Start({"convert", "--to", "mm-N-s-degC", "--from", "in-lbf-s-degF", "--column", "E=Msi",
               "--column", "T=degF:K", "--column", "L=length", "--column", "Strain=µm/m:%"},
              input);
    ASSERT_EQ(run.status, 0) << run.err;
    const Table t = Parse(run.out);
    EXPECT_EQ(t[0], Parse(input)[0]);  // without --header-units, labels never change
    // 29 Msi is 29,000 ksi, each 6.894757 MPa, so about 199,948 MPa.
    EXPECT_NEAR(std::stod(t[1][0]), 29 * 6894.757293168361, 1e-9);
    EXPECT_NEAR(std::stod(t[1][1]), 294.2611111111111, 1e-11);
    // Compared as text to pin the rounding too. The exact product is 304.8, so a calculation that
    // is equal on paper but rounds elsewhere can fail here.
    EXPECT_EQ(t[1][2], "304.79999999999995");  // 12 in x 25.4, rounded twice
    EXPECT_EQ(t[1][3], "0.1");
    EXPECT_EQ(t[1][4], "x");
    // Requested in an order other than the header's: the same result.
    const Outcome reordered = Start(
        {"convert", "--to", "mm-N-s-degC", "--from", "in-lbf-s-degF", "--column", "Strain=µm/m:%",
         "--column", "L=length", "--column", "T=degF:K", "--column", "E=Msi"},
        input);
    EXPECT_EQ(reordered.out, run.out);
}

TEST_F(Program, ConvertsOneValueAndPrintsCoefficientsOfUnitsAndOfSystems) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // Outputs are compared to the last byte. With `--digits` the value is rounded to significant
    // digits: 0.1 ft is 30.48 mm and prints as 30.5, and 0.0001 degF is (0.0001 + 459.67) x 5/9 =
    // 255.37 K and prints as 255. The last two cases give `--define` before and after the command,
    // as both must work.
    const Case cases[] = {
        {{"value", "70", "degF", "degC"}, "21.111111111111114\n"},
        {{"value", "-40", "°C", "°F"}, "-40\n"},
        {{"value", "29", "Msi", "GPa", "--json"}, "{\"value\": 199.94796150188247}\n"},
        {{"value", "1", "BTU/(h*ft*°F)", "W/(m*K)", "--digits", "6"}, "1.73073\n"},
        {{"value", "0.1", "ft", "mm", "--digits", "3"}, "30.5\n"},
        {{"value", "33.8", "degF", "degC", "--digits", "10"}, "1\n"},
        {{"value", "0.0001", "degF", "K", "--digits", "3"}, "255\n"},
        {{"coefficient", "psi", "MPa"}, "from psi to MPa: value x 0.006894757293168362 + 0\n"},
        {{"coefficient", "degF", "degC", "--json"},
         "{\"coefficient\": 0.5555555555555556, \"offset\": -17.77777777777778}\n"},
        {{"coefficient", "stress", "in-lbf-s-degF", "mm-t-s-degC"},
         "stress from in-lbf-s-degF to mm-t-s-degC: value x 0.006894757293168362 + 0\n"},
        {{"coefficient", "stress", "in-lbf-s-degF", "mm-t-s-degC", "--json"},
         "{\"coefficient\": 0.006894757293168362, \"offset\": 0}\n"},
        {{"coefficient", "temperature", "SI", "mm-t-s-degC"},
         "temperature from SI to mm-t-s-degC: value x 1 - 273.15\n"},
        {{"--define", "kip_in = kip*in", "value", "1", "kip_in", "N*m"}, "112.9848290276167\n"},
        {{"value", "2", "shop_ft", "in", "--define", "shop_ft = 12.5 in"}, "25\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = Start(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << " " << c.args[1] << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args[1];
    }
    // The second definition builds on the first: half of 6 m is 3 m, so 3000 mm. The path is
    // relative, since the program runs in the test's folder.
    WriteFile(m_dir / "shop.units", "# units of the shop\nbar_len = 6 m\nhalf_bar = bar_len/2\n");
    EXPECT_EQ(Start({"--units-file", "shop.units", "value", "1", "half_bar", "mm"}).out, "3000\n");
}

TEST_F(Program, RejectsBadInputWithOneLineAndNoOutputAtAll) {
    const std::string good = "Temperature,Stress,Strain\n70,100,0.1\n";
    // Each label ends in a comma, so a case must add one more label after it.
    std::string wide;  // 10^6 labels with one repeated at the end
    for (int i = 0; i < 1000000; ++i) wide += "c" + std::to_string(i) + ",";
    std::string manyLines = "Temperature,Stress,Strain";  // 200 columns
    for (int i = 3; i < 200; ++i) manyLines += ",x" + std::to_string(i);
    manyLines += "\n70,100,0,\"" + std::string(5000, '\n') + "\"";
    for (int i = 4; i < 200; ++i) manyLines += ",1";
    manyLines += "\n70,oops,0";
    for (int i = 3; i < 200; ++i) manyLines += ",1";
    // `message` is the start of the error after the `qvesimunits: ` prefix. `from` and `to` come
    // last, so that a case can leave them out and get the default systems.
    struct Case {
        const char* what;
        std::vector<std::string> args;  // after the systems and columns
        std::string input;
        const char* message;
        std::string from = "in-lbf-s-degF", to = "mm-t-s-degC";
    };
    // Each case has one fault, so that the message cannot come from another check. The overflow
    // case starts from a number that fits: 1e306 m is 1e312 um, above the largest double of about
    // 1.8e308. In the control byte case the message must show the bytes as escapes, or it would be
    // more than one line.
    const Case cases[] = {
        {"unknown unit",
         {},
         good,
         "unknown mass or force unit \"lbff\" in unit system \"in-lbff-s-degF\"",
         "in-lbff-s-degF"},
        {"lb in a system",
         {},
         good,
         "\"lb\" in unit system \"in-lb-s-degF\" could be a pound-mass "
         "or a pound-force: write lbm",
         "in-lb-s-degF"},
        {"unknown system", {}, good, "unknown unit system \"metric\"", "in-lbf-s-degF", "metric"},
        {"unknown quantity or unit",
         {"--column", "Stress=stres"},
         good,
         "--column \"Stress=stres\": unknown unit \"stres\"; nearest: "},
        {"incompatible units",
         {"--column", "Stress=psi:mm"},
         good,
         "--column \"Stress=psi:mm\": cannot convert \"psi\" (pressure, stress: mass length^-1 "
         "time^-2) to \"mm\" (length)"},
        {"a shifted temperature to a difference",
         {"--column", "Stress=degC:delta_degC"},
         good,
         "--column \"Stress=degC:delta_degC\": \"degC\" is a temperature on a shifted scale"},
        {"label not in the header",
         {"--column", "Stres=stress"},
         good,
         "--column \"Stres=stress\": no such label in the header; nearest: \"Stress\""},
        {"a label asked for twice",
         {"--column", "Stress=pressure", "--column", "Stress=stress"},
         good,
         "--column \"Stress\" is given twice"},
        {"a repeated header label",
         {},
         "Temperature,Stress,Strain,Stress\n1,2,3,4\n",
         "line 1: the header repeats the label \"Stress\""},
        {"a short row", {}, good + "1,2\n", "line 3: 2 fields, but the header has 3"},
        {"not a number",
         {},
         good + "70,12abc,0\n",
         "line 3, column \"Stress\": \"12abc\" is not a number"},
        {"a sign too many",
         {},
         good + "70,+-1,0\n",
         "line 3, column \"Stress\": \"+-1\" is not a number"},
        {"out of range",
         {},
         good + "70,1e400,0\n",
         "line 3, column \"Stress\": \"1e400\" is out of the range of a double"},
        {"overflow once converted",
         {"--column", "Strain=m:um"},
         good + "70,1,1e306\n",
         "line 3, column \"Strain\": \"1e306\" converts to inf, beyond the range of a double"},
        {"an empty cell",
         {},
         good + "70,,0\n",
         "line 3, column \"Stress\": empty cell (--allow-empty passes empty cells through)"},
        {"an unterminated quote", {}, good + "70,\"100,0\n", "line 3: unterminated quoted field"},
        {"text after a quote",
         {},
         good + "70,\"100\"0,0\n",
         "line 3: text after the closing quote of a field"},
        {"CR-only line ends",
         {},
         "Temperature,Stress,Strain\r70,1,0\r70,x,0\r",
         "line 3, column \"Stress\": \"x\" is not a number"},
        {"a blank line before more rows",
         {},
         good + "\n70,1,0\n",
         "line 3: 1 fields, but the header has 3"},
        {"a byte-order mark before a quoted label",
         {},
         "\xEF\xBB\xBF\"Temperature\",Stress,Strain\n1,2,3\nx,2,3\n",
         "line 3, column \"Temperature\": \"x\" is not a number"},
        {"control bytes in a cell",
         {},
         good + "70,\"1\x1b[2J\r\n" + std::string(1, '\0') + "x\",0\n",
         "line 3, column \"Stress\": \"1\\x1b[2J\\r\\n\\0x\" is not a number"},
        {"a huge cell",
         {},
         good + "70," + std::string(100000, '9') + "x,0\n",
         "line 3, column \"Stress\": \"99999"},
        {"10^6 columns",
         {},
         "Temperature,Stress,Strain," + wide + "c0\n",
         "line 1: the header repeats the label \"c0\""},
        {"an unknown label among 10^6",
         {"--column", "Stres=stress"},
         "Temperature,Stress,Strain," + wide + "x\n",
         "--column \"Stres=stress\": no such label in the header; nearest: \"Stress\", "},
        {"a cell of many quoted line ends",
         {},
         manyLines,
         "line 5003, column \"Stress\": \"oops\""},
        {"an empty file", {}, "", "the input is empty: expected a header row of labels"},
        {"a file that does not exist",
         {"missing.csv"},
         good,
         "cannot read \"missing.csv\": No such file or directory"},
        {"a folder", {"."}, good, "cannot read \".\": Is a directory"},
        {"a bad delimiter", {"--delimiter", "ab"}, good, "--delimiter must be one character"},
        {"a delimiter numbers hold",
         {"--delimiter", "e"},
         good,
         "--delimiter \"e\" cannot be used: numbers, quotes or line ends may hold it"},
        {"a column without a rule", {"--column", "Stress"}, good, "--column takes LABEL=QUANTITY"},
        {"unknown option",
         {"--colum", "x"},
         good,
         "unknown option \"--colum\"; did you mean --column?"},
        {"a bad --define",
         {"--define", "psi = 2 Pa"},
         good,
         "--define: \"psi = 2 Pa\": \"psi\" is already the name of a unit"},
    };
    for (const Case& c : cases) {
        // Removes what a case that wrongly succeeded would have left, so that it does not make the
        // following cases fail as well.
        fs::remove(m_dir / "converted.csv");
        // A case with a rule of its own converts that column alone.
        std::vector<std::string> args = ConvertArgs(c.from, c.to, c.args);
        // The example rules already name Stress and Strain, so keeping them next to a case's own
        // rule would ask for such a label twice and hide the error the case is about.
        if (std::find(c.args.begin(), c.args.end(), "--column") != c.args.end())
            args.erase(args.begin() + 5,
                       args.begin() + 5 + static_cast<long>(kExampleColumns.size()));
        // Must stay the last two arguments: the second run below drops them by cutting two strings
        // off the end.
        args.insert(args.end(), {"--output", "converted.csv"});
        const Outcome run = Start(args, c.input);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        ExpectOneLineMessage(run, c.message, c.what);
        // Matters for the cell of 100,000 digits and the headers of 10^6 labels: a message that
        // quoted its input in full would be far longer.
        EXPECT_LT(run.err.size(), 600u) << c.what;
        EXPECT_EQ(Files(), std::vector<std::string>{}) << c.what;  // no output, no temporary file
        // Standard output gets nothing either: the input is checked before the first byte.
        args.resize(args.size() - 2);
        const Outcome toStandardOutput = Start(args, c.input);
        EXPECT_EQ(toStandardOutput.status, 2) << c.what;
        EXPECT_EQ(toStandardOutput.out, "") << c.what;
    }
    // A mistyped quantity is read as a unit, and the quantities nearest it are named too.
    const Outcome stres = Start({"convert", "--column", "Stress=stres", "--to", "SI"}, good);
    // Searched for inside the message because the nearest units, whose list is not fixed here,
    // come before it.
    EXPECT_NE(stres.err.find("; or, as a quantity: stress, "), std::string::npos) << stres.err;
    // Bad usage, as one line too, with the nearest command.
    for (const auto& [args, message] :
         {std::pair{std::vector<std::string>{"convert", "--from"}, "--from: 1 required"},
          std::pair{std::vector<std::string>{"frobnicate"}, "unknown command \"frobnicate\""},
          std::pair{std::vector<std::string>{"conver"},
                    "unknown command \"conver\"; did you mean convert?"},
          std::pair{std::vector<std::string>{"value", "1", "m"}, "TO is required"},
          std::pair{std::vector<std::string>{"list", "colours"}, "WHAT: colours not in"}}) {
        const Outcome run = Start(args);
        EXPECT_EQ(run.status, 2) << args[0];
        ExpectOneLineMessage(run, message, args[0]);
    }
}

TEST_F(Program, PassesWhatItDoesNotConvertThroughByteForByte) {
    // A system to itself, by two names of the same system, and a degF system to itself.
    const std::string input = "Temperature;Stress;Strain\r\n70.0;1.50e3;\"0.001\"\r\n";
    for (const auto& [from, to] :
         {std::pair{"mm-t-s-degC", "mm-N-s-degC"}, std::pair{"in-lbf-s-degF", "in-lbf-s-degF"}}) {
        const Outcome run = Start(ConvertArgs(from, to, {"--delimiter", ";"}), input);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, input) << from << " -> " << to;
    }
    // Lone CR line ends, a byte-order mark before a converted first label, blank lines at the end.
    const Outcome run =
        Start({"convert", "--column", "Length=in:mm"}, "\xEF\xBB\xBFLength,Note\r1,a\r2,b\r\r\n\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // The mark is no part of the label, or the rule for Length would not find it, yet it must come
    // out again. In these literals a hex escape runs on as long as hex digits follow: `\xBF` ends
    // before the L, but a label beginning with A to F would be swallowed by it.
    EXPECT_EQ(run.out, "\xEF\xBB\xBFLength,Note\r25.4,a\r50.8,b\r\r\n\n");
}

TEST_F(Program, GivesTheSameBytesOnEveryNumberOfThreads) {
    // Every note holds a comma and a line end inside quotes, so a table divided among threads at
    // any line end it meets would be cut in the middle of a row.
    std::string input = "Id,\"Length\",Note\n";
    for (int r = 0; r < 30000; ++r)
        input += std::to_string(r) + "," + std::to_string(r * 0.37) + ",\"row " +
                 std::to_string(r) + ",\nok\"\r\n";
    std::string first;
    for (const char* threads : {"1", "2", "7"}) {
        const Outcome run =
            Start({"convert", "--column", "Length=ft:m", "--threads", threads}, input);
        ASSERT_EQ(run.status, 0) << run.err;
        // The run with one thread, the first in the list, becomes the reference for the others.
        if (first.empty()) first = run.out;
        EXPECT_EQ(run.out, first) << threads << " threads";
    }
    // 30,000 rows and the header. The line ends inside the quotes must not count as rows, which
    // also shows that the reference itself is whole.
    EXPECT_EQ(Parse(first).size(), 30001u);
}

// The bad cell is as far from the start as it can be: a program that wrote rows as it converted
// them would have sent out much of the table before it met the error. The line in the message is 1
// header + 200,000 good rows + 1.
TEST_F(Program, WritesNothingWhenOnlyTheLastRowOfALargeTableIsBad) {
    std::string input = "Length,Note\n";
    for (int r = 0; r < 200000; ++r) input += std::to_string(r) + ",\"ok, fine\"\n";
    input += "12x,bad\n";
    for (const std::vector<std::string>& target :
         {std::vector<std::string>{}, {"--output", "out.csv"}}) {
        std::vector<std::string> args = {"convert", "--column", "Length=in:mm", "--threads", "3"};
        args.insert(args.end(), target.begin(), target.end());
        const Outcome run = Start(args, input);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        ExpectOneLineMessage(run, "line 200002, column \"Length\": \"12x\" is not a number",
                             "last row");
        EXPECT_EQ(Files(), std::vector<std::string>{});
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QVESIMUNITS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Covers compilers that tell of sanitizers through `__has_feature`, where the macros above are not
// defined. The test sits in an `#if` of its own because a compiler without `__has_feature` could
// not parse the call, even behind a `defined` on the same line.
#define QVESIMUNITS_SANITIZED 1
#endif
#endif

TEST_F(Program, SaysWhenMemoryRunsOutWithAStatusOfItsOwn) {
#ifdef QVESIMUNITS_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under a limit on address space";
#else
    // A record of 64 MB, converted with an address space of 128 MB: the batch holding it cannot
    // grow.
    WriteFile(m_dir / "big.csv", "L,N\n1,\"" + std::string(64000000, 'x') + "\"\n");
    // Forks by itself instead of calling `Spawn`, because the limit must be set between the fork
    // and the start of the program. It then binds the child and not the test process, and it stays
    // in force across `execl`.
    const pid_t child = fork();
    if (child == 0) {
        // Soft and hard limit, 134,217,728 bytes each. Two copies of the record alone take
        // 128,000,000 of them, so a buffer that grows by copying has next to no room left.
        struct rlimit limit {
            128L << 20, 128L << 20
        };
        setrlimit(RLIMIT_AS, &limit);
        if (chdir(m_dir.c_str()) != 0) _exit(127);
        const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // The path is given twice: once as the file to run and once as the program's own name,
        // `argv[0]`. The list has no fixed length, so a null pointer of type `char*` must end it.
        execl(QVESIMUNITS_PROGRAM, QVESIMUNITS_PROGRAM, "convert", "--column", "L=in:mm",
              "--threads", "1", "big.csv", "--output", "out.csv", static_cast<char*>(nullptr));
        _exit(127);
    }
    const Outcome run = Wait(child);
    // Differs from the 2 that the tests expect for bad input and the 1 they expect when output
    // cannot be written, so a script can tell the three apart.
    EXPECT_EQ(run.status, 3);
    ExpectOneLineMessage(run, "out of memory", "a huge record");
    // Neither an output file nor a temporary one may remain: the cleanup has to work even when
    // memory has run out.
    EXPECT_EQ(Files(), std::vector<std::string>{"big.csv"});
#endif
}

TEST_F(Program, KeepsTheFormerOutputFileWhenAConversionFailsAndReplacesItWhenOneSucceeds) {
    WriteFile(m_dir / "converted.csv", "former\n");
    const std::string good = "Temperature,Stress,Strain\n32,1,0\n";
    // The first row is good and the second is not, so the failure comes after a row that could
    // have been written. The former content must survive that.
    Outcome run =
        Start(ConvertArgs("in-lbf-s-degF", "SI", {"--output", "converted.csv"}), good + "x,1,0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadFile(m_dir / "converted.csv"), "former\n");
    // Serves as the reference: a file must receive the same bytes as standard output.
    const Outcome toStandardOutput = Start(ConvertArgs("in-lbf-s-degF", "SI"), good);
    run = Start(ConvertArgs("in-lbf-s-degF", "SI", {"--output", "converted.csv"}), good);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(m_dir / "converted.csv"), toStandardOutput.out);
    EXPECT_EQ(Files(), std::vector<std::string>{"converted.csv"});
    // In place: the input is the output.
    run = Start(ConvertArgs("in-lbf-s-degF", "SI", {"converted.csv", "--output", "converted.csv"}));
    // Here the program must have taken what it needs from the file before it replaces it, and must
    // leave no second file beside it.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"converted.csv"});
}

TEST_F(Program, WritesEachKindOfOutputTargetAsTrustedToolsDo) {
    const std::string input = "L\n1\n";
    const std::string converted = "L\n25.4\n";
    const std::vector<std::string> convert = {"convert", "--column", "L=in:mm", "--output"};
    // Puts the target last, directly after `--output`. Each call feeds the same one-row table, so
    // every target that works must end up with `converted`.
    auto run = [&](const std::string& target) {
        std::vector<std::string> args = convert;
        args.push_back(target);
        return Start(args, input);
    };
    const fs::path d = m_dir;

    // Files of each mode keep it, and their content is replaced.
    for (const fs::perms mode :
         {fs::perms(0600), fs::perms(0640), fs::perms(0444), fs::perms(0755)}) {
        WriteFile(d / "f.csv", "old\n");
        fs::permissions(d / "f.csv", mode);
        const Outcome o = run("f.csv");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(ReadFile(d / "f.csv"), converted);
        // Mode 0444 is the telling case: an ordinary user cannot open such a file for writing, so
        // success needs a new file put in its place, which must then be given the old mode.
        EXPECT_EQ(fs::status(d / "f.csv").permissions(), mode);
        // `WriteFile` could not open the 0444 file again as an ordinary user, so each round starts
        // without one.
        fs::remove(d / "f.csv");
    }
    // A symbolic link stays, and the file it points to is replaced; a dangling one makes it.
    WriteFile(d / "real.csv", "old\n");
    fs::create_symlink("real.csv", d / "link.csv");
    fs::create_symlink("missing.csv", d / "dangling.csv");
    // Renaming a new file onto the link would turn the link into a plain file and leave `real.csv`
    // as it was. The two checks that follow tell these outcomes apart.
    EXPECT_EQ(run("link.csv").status, 0);
    EXPECT_TRUE(fs::is_symlink(d / "link.csv"));
    EXPECT_EQ(ReadFile(d / "real.csv"), converted);
    EXPECT_EQ(run("dangling.csv").status, 0);
    EXPECT_TRUE(fs::is_symlink(d / "dangling.csv"));
    EXPECT_EQ(ReadFile(d / "missing.csv"), converted);
    // A file with two hard links: both names see the result.
    WriteFile(d / "a.csv", "old\n");
    fs::create_hard_link(d / "a.csv", d / "b.csv");
    // A replacement by rename would give `a.csv` a new file and leave `b.csv` with the old text.
    // The content read through the other name and the count of 2 rule that out.
    EXPECT_EQ(run("a.csv").status, 0);
    EXPECT_EQ(ReadFile(d / "b.csv"), converted);
    EXPECT_EQ(fs::hard_link_count(d / "a.csv"), 2u);
    // A writable file in a folder that is not writable: written in place.
    fs::create_directory(d / "locked");
    WriteFile(d / "locked" / "f.csv", "old\n");
    // With mode 0555 an ordinary user can create no temporary file beside the target, though the
    // target itself stays writable. For root the mode is no obstacle, and the result expected is
    // the same.
    fs::permissions(d / "locked", fs::perms(0555));
    const Outcome locked = run("locked/f.csv");
    EXPECT_EQ(locked.status, 0) << locked.err;
    EXPECT_EQ(ReadFile(d / "locked" / "f.csv"), converted);
    fs::permissions(d / "locked", fs::perms(0755));
    // A name of 250 bytes: its temporary file's name still fits.
    const std::string longName(250, 'n');
    EXPECT_EQ(run(longName).status, 0);
    EXPECT_EQ(ReadFile(d / longName), converted);
    // A FIFO with a reader: written, never replaced.
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0644), 0);
    std::string read;
    // The reader runs in a thread of its own because opening a FIFO for writing waits for a
    // reader. `ReadFile` returns when the program closes its end, and the join must come before
    // `read` is looked at, since the thread writes to it.
    std::thread reader([&] { read = ReadFile(d / "fifo"); });
    EXPECT_EQ(run("fifo").status, 0);
    reader.join();
    EXPECT_EQ(read, converted);
    EXPECT_TRUE(fs::is_fifo(d / "fifo"));
    // Standard output by its name.
    EXPECT_EQ(run("/dev/stdout").out, converted);
    // Replicas of /dev/null and /dev/full, where this process may make devices.
    if (geteuid() == 0) {
        ASSERT_EQ(mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(mknod((d / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
        EXPECT_EQ(run("null").status, 0);
        EXPECT_TRUE(fs::is_character_file(d / "null"));
        const Outcome full = run("full");
        // Status 1 for a target that refuses the data, as against 2 for bad input. The device
        // accepts being opened and fails on the write, so errors after the open must be reported
        // too.
        EXPECT_EQ(full.status, 1);
        ExpectOneLineMessage(full, "cannot write \"full\": No space left on device", "full");
        EXPECT_TRUE(fs::is_character_file(d / "full"));
    }
    // Nothing temporary left anywhere.
    for (const std::string& name : Files()) EXPECT_NE(name[0], '.') << name;
}

// A new file normally gets 0666 less the bits of the mask: 022 leaves 0644 and 077 leaves 0600. An
// output that kept the private 0600 which `mkstemp` gives a temporary file would fail the first
// case. On a failure the mask is printed in decimal, as 18 or 63.
TEST_F(Program, GivesANewOutputFileTheModeTheUmaskLeaves) {
    for (const auto& [mask, mode] :
         {std::pair{mode_t{022}, fs::perms(0644)}, std::pair{mode_t{077}, fs::perms(0600)}}) {
        Launch launch;
        launch.args = {"convert", "--column", "L=in:mm", "--output", "new.csv"};
        launch.input = "L\n1\n";
        launch.umask = mask;
        EXPECT_EQ(Wait(Spawn(launch)).status, 0);
        EXPECT_EQ(fs::status(m_dir / "new.csv").permissions(), mode) << mask;
        fs::remove(m_dir / "new.csv");
    }
}

// A conversion reading from a FIFO that the test holds open, so that it waits mid-table.
class Stalled {
  public:
    // The order is fixed. The FIFO must exist before the child opens it, and the open for writing
    // must come after `Spawn`, since each end waits for the other. With the header and one row
    // sent and the writer still open, the program sees no end of input. There is no destructor:
    // the test must call `Close`, and `Wait` on `Pid()`.
    Stalled(Program& test, const fs::path& dir, Launch launch) : m_dir(dir) {
        mkfifo((dir / "in.fifo").c_str(), 0644);
        launch.stdinPath = "in.fifo";
        m_pid = test.Spawn(launch);
        m_writer = open((dir / "in.fifo").c_str(), O_WRONLY);
        Send("L,N\n1,a\n");
    }
    // Call it while the program still runs: writing to a FIFO without a reader raises SIGPIPE in
    // the test process. The `!` is there because GCC warns about an unused result of `write` even
    // under a plain cast to void.
    void Send(const std::string& text) { (void)!write(m_writer, text.data(), text.size()); }
    void Close() { close(m_writer); }
    pid_t Pid() const { return m_pid; }

    // Waits until the temporary output file is there.
    bool TemporaryAppears() const {
        // Polls for about five seconds, 500 rounds of 10 ms. The prefix fits a target named
        // `out.csv` in the test's folder, so tests that use this class must write to that name.
        for (int i = 0; i < 500; ++i) {
            for (const auto& entry : fs::directory_iterator(m_dir)) {
                if (entry.path().filename().string().rfind(".out.csv.", 0) == 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

  private:
    fs::path m_dir;
    pid_t m_pid;
    // As long as this is open the conversion cannot finish; closing it is what gives the program
    // the end of its input.
    int m_writer;
};

TEST_F(Program, EachFatalSignalLeavesNoTemporaryFileAndKillsByItself) {
    for (const int number :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ, SIGXCPU}) {
        Launch launch;
        launch.args = {"convert", "--column", "L=in:mm", "-", "--output", "out.csv"};
        Stalled run(*this, m_dir, launch);
        // A signal sent before the temporary file exists would prove nothing about its removal.
        ASSERT_TRUE(run.TemporaryAppears()) << number;
        kill(run.Pid(), number);
        // Waits before closing the FIFO. Closed first, the program would reach the end of its
        // input and might finish normally before the signal took effect.
        const Outcome o = Wait(run.Pid());
        run.Close();
        // Holds just when the signal itself ended the program. One that cleaned up in a handler
        // and then called `exit` would leave 0 here, so after its cleanup the program has to die
        // of the same signal.
        EXPECT_EQ(o.signal, number) << strsignal(number);
        // Removed so that the list of files can be empty and the next round can create the FIFO
        // afresh.
        fs::remove(m_dir / "in.fifo");
        EXPECT_EQ(Files(), std::vector<std::string>{}) << strsignal(number);
    }
}

TEST_F(Program, KeepsSignalsIgnoredAsNohupLeavesThem) {
    Launch launch;
    launch.args = {"convert", "--column", "L=in:mm", "-", "--output", "out.csv"};
    // A program that installed its cleanup handlers without looking at the action in force would
    // undo this and die of the signals sent below.
    launch.ignored = {SIGHUP, SIGINT};
    Stalled run(*this, m_dir, launch);
    ASSERT_TRUE(run.TemporaryAppears());
    kill(run.Pid(), SIGHUP);
    kill(run.Pid(), SIGINT);
    // Sent after both signals, so a converted second row in the output shows that the program
    // outlived them. Closing then lets it finish.
    run.Send("2,b\n");
    run.Close();
    const Outcome o = Wait(run.Pid());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(m_dir / "out.csv"), "L,N\n25.4,a\n50.8,b\n");
}

TEST_F(Program, StopsAShellLoopOnInterrupt) {
    // As Ctrl-C does: SIGINT to the whole foreground group, the shell and the program. The shell
    // ends its loop only when the program died of the signal rather than exiting.
    mkfifo((m_dir / "in.fifo").c_str(), 0644);
    // The path stands in single quotes to survive spaces, so it must not hold a single quote
    // itself. The loop has no other way out than the interrupt.
    const std::string script = "while :; do '" + std::string(QVESIMUNITS_PROGRAM) +
                               "' convert --column L=in:mm in.fifo --output out.csv; done";
    const pid_t shell = fork();
    if (shell == 0) {
        // The shell gets a process group of its own, so that the interrupt reaches it and the
        // program but not the test.
        setpgid(0, 0);
        if (chdir(m_dir.c_str()) != 0) _exit(127);
        execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Done in the parent as well as in the child, because either may run first. Once the child has
    // done it, this call changes nothing or fails harmlessly.
    setpgid(shell, shell);
    // Returns when the program in the loop has opened the FIFO for reading. Held open until the
    // shell has ended, it keeps the conversion from finishing by itself.
    const int writer = open((m_dir / "in.fifo").c_str(), O_WRONLY);
    (void)!write(writer, "L\n1\n", 4);
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
        for (const auto& entry : fs::directory_iterator(m_dir))
            started = started || entry.path().filename().string().rfind(".out.csv.", 0) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(started);
    // A negative number addresses the whole group, as the terminal does on Ctrl-C.
    kill(-shell, SIGINT);
    int raw = 0;
    bool ended = false;
    // Polls with a limit of about five seconds, since a shell that went on looping would make a
    // blocking wait last for ever.
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = waitpid(shell, &raw, WNOHANG) == shell;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(writer);
    if (!ended) {
        // Kills the group, so that neither the shell nor a program it has started outlives the
        // test, and then collects the shell.
        kill(-shell, SIGKILL);
        waitpid(shell, &raw, 0);
    }
    EXPECT_TRUE(ended) << "the shell went on looping";
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT);
}

TEST_F(Program, ConvertingThereAndBackGivesTheOriginalValuesWithinTheRounding) {
    // About 45 times the spacing of doubles at 1 (2.2e-16), which leaves room for the roundings of
    // two conversions and of the printed text.
    constexpr double kBound = 1e-14;
    // Holds extremes on purpose: 1e-300 and 1e300, the smallest normal double, and a negative
    // zero. For that zero the bound below is 0, which is met since -0 equals 0.
    const std::string input =
        "Temperature,Stress,Strain\n"
        "70,29000,0.001\n-40,1e-300,1e300\n0,-3.5,2.2250738585072014e-308\n1e6,123456.789,-0\n";
    const Table original = Parse(input);
    for (const auto& [a, b] :
         {std::pair{"in-lbf-s-degF", "mm-t-s-degC"}, std::pair{"SI", "ft-lbf-s-degR"},
          std::pair{"cm-g-s-K", "mm-kg-ms-K"}}) {
        const Outcome there = Start(ConvertArgs(a, b), input);
        ASSERT_EQ(there.status, 0) << there.err;
        const Outcome back = Start(ConvertArgs(b, a), there.out);
        ASSERT_EQ(back.status, 0) << back.err;
        const Table result = Parse(back.out);
        ASSERT_EQ(result.size(), original.size());
        for (std::size_t r = 1; r < original.size(); ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                const double v = std::stod(original[r][c]), w = std::stod(result[r][c]);
                // Temperatures are shifted, so their rounding error goes with the distance from
                // absolute zero and not with the value: 0 degF is 459.67 degrees above it. The
                // floor of 500 allows 5e-12, where a bound relative to 0 would allow nothing.
                const double scale = c == 0 ? std::max(std::fabs(v), 500.0) : std::fabs(v);
                EXPECT_LE(std::fabs(w - v), kBound * scale)
                    << a << " <-> " << b << ": " << original[r][c];
            }
        }
    }
}

TEST_F(Program, PassesEmptyCellsThroughWhenAllowed) {
    // Three kinds of empty cell: at the start of a row, as a pair of quotes, and at the end of a
    // row.
    const std::string input = "Temperature\tStress\tStrain\n\t\"\"\t1\n32\t1\t\n";
    const Outcome run =
        Start(ConvertArgs("in-lbf-s-degF", "SI", {"--delimiter", "tab", "--allow-empty"}), input);
    ASSERT_EQ(run.status, 0) << run.err;
    // The quotes of the second cell must come out again, so an empty cell is copied as written.
    // The row is checked as text because both kinds parse to an empty string.
    EXPECT_EQ(run.out.rfind("Temperature\tStress\tStrain\n\t\"\"\t1\n", 0), 0u) << run.out;
    const Table table = Parse(run.out, '\t');
    ASSERT_EQ(table.size(), 3u);
    EXPECT_NEAR(std::stod(table[2][0]), 273.15, 1e-12);
    EXPECT_NEAR(std::stod(table[2][1]), 6894.757293168361, 1e-11);
    EXPECT_EQ(table[2][2], "");
}

TEST_F(Program, HelpsWithExamplesListsWhatItKnowsAndSaysWhenStandardOutputIsFull) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"coefficient", "--help"},
                                                 {"value", "--help"},
                                                 {"convert", "--help"},
                                                 {"list", "--help"}}) {
        const Outcome run = Start(args);
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_NE(run.out.find("Examples:"), std::string::npos) << args[0];
    }
    // Pins the name and the major number alone, so a minor release does not break the test.
    EXPECT_EQ(Start({"--version"}).out.rfind("qvesimunits 1.", 0), 0u);
    const std::string units = Start({"list", "units"}).out;
    EXPECT_NE(units.find("slinch"), std::string::npos);
    // The slinch in kilograms, worked out from its definition: 1 lbf s^2/in is 4.4482216152605 /
    // 0.0254.
    EXPECT_NE(units.find("175.1268352464764"), std::string::npos);
    EXPECT_NE(units.find("BTU_th"), std::string::npos);
    // The spaces are part of the check, here and for the quantities: a change in the width of the
    // columns breaks it.
    EXPECT_NE(Start({"list", "systems"}).out.find("SI               m-kg-s-K"), std::string::npos);
    EXPECT_NE(Start({"list", "quantities"})
                  .out.find("stress-intensity           mass length^-1/2 time^-2"),
              std::string::npos);
    EXPECT_NE(Start({"--define", "kip_in = kip*in", "list", "units"}).out.find("kip_in"),
              std::string::npos);
    // The device is not present on every system, so this part runs just where it is.
    if (fs::exists("/dev/full")) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list", "units"}, {"--help"}, {"convert", "--help"}}) {
            // Forks by itself because `Spawn` sends standard output to a file. The child does not
            // change folder, so it opens `.stderr` by its full path, where `Wait` looks for it.
            const pid_t child = fork();
            if (child == 0) {
                const int full = open("/dev/full", O_WRONLY);
                const int err =
                    open((m_dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(full, 1);
                dup2(err, 2);
                std::vector<std::string> all = {QVESIMUNITS_PROGRAM};
                all.insert(all.end(), args.begin(), args.end());
                std::vector<char*> argv;
                for (std::string& a : all) argv.push_back(a.data());
                argv.push_back(nullptr);
                execv(argv[0], argv.data());
                _exit(127);
            }
            const Outcome run = Wait(child);
            // A short text may sit in the output buffer until the program ends, and the error then
            // shows first at the flush. The program must check that flush too and not report
            // success.
            EXPECT_EQ(run.status, 1) << args[0];
            ExpectOneLineMessage(run, "cannot write standard output: No space left on device",
                                 args[0]);
        }
    }
}

}  // namespace
