// The qvesimunits program end to end, run as a person runs it from the shell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CsvReader.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ShellQuoted(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A folder of its own for each test, in which the program runs.
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(::testing::TempDir()) / (std::string("qvesimunits-") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the program in the test's folder with `input` on its standard input.
    Outcome Start(const std::vector<std::string>& args, const std::string& input = "") {
        WriteFile(m_dir / ".stdin", input);
        std::string command = "cd " + ShellQuoted(m_dir.string()) + " && " + QVESIMUNITS_PROGRAM;
        for (const std::string& arg : args) command += " " + ShellQuoted(arg);
        command += " < .stdin > .stdout 2> .stderr";
        const int raw = std::system(command.c_str());
        Outcome run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFile(m_dir / ".stdout");
        run.err = ReadFile(m_dir / ".stderr");
        for (const char* name : {".stdin", ".stdout", ".stderr"}) fs::remove(m_dir / name);
        return run;
    }

    // The names in the test's folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

using Table = std::vector<std::vector<std::string>>;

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

const std::vector<std::string> kExampleColumns = {"--column", "Temperature=temperature",
                                                  "--column", "Stress=stress",
                                                  "--column", "Strain=strain"};

std::vector<std::string> ConvertArgs(const std::string& from, const std::string& to,
                                     std::vector<std::string> rest = {}) {
    std::vector<std::string> args = {"convert", "--from", from, "--to", to};
    args.insert(args.end(), kExampleColumns.begin(), kExampleColumns.end());
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

TEST_F(Program, ConvertsTheBundledExampleToTheValuesWorkedOutByHand) {
    const std::string input = ReadFile(QVESIMUNITS_EXAMPLE_CSV);
    const Outcome run = Start(ConvertArgs("in-lbf-s-degF", "mm-t-s-degC", {"-"}), input);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line when standard error is no terminal
    const Table before = Parse(input), after = Parse(run.out);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]);
    const double psiInMPa = 0.006894757293168361;  // 4.4482216152605 N / 645.16 mm^2
    for (std::size_t r = 1; r < before.size(); ++r) {
        ASSERT_EQ(after[r].size(), 4u);
        EXPECT_EQ(after[r][0], before[r][0]);  // passed through
        const double fahrenheit = std::stod(before[r][1]);
        EXPECT_NEAR(std::stod(after[r][1]), (fahrenheit - 32.0) * 5.0 / 9.0, 1e-12) << r;
        const double psi = std::stod(before[r][2]);
        EXPECT_NEAR(std::stod(after[r][2]), psi * psiInMPa, 1e-14 * psi * psiInMPa) << r;
        EXPECT_EQ(after[r][3], before[r][3]);  // strain: unchanged, so its text too
    }
    // The quoted text column comes through as it was written, quotes and all.
    EXPECT_NE(run.out.find("\"A36, hot rolled\","), std::string::npos);
    EXPECT_NE(run.out.find("\"A36 \"\"cold\"\"\","), std::string::npos);
}

TEST_F(Program, RejectsBadInputWithAMessageAndNoOutputAtAll) {
    const std::string good = "Temperature,Stress,Strain\n70,100,0.1\n";
    struct Case {
        const char* what;
        std::string from, to;
        std::vector<std::string> args;  // after the systems and columns
        std::string input;
        const char* message;
    };
    const std::string from = "in-lbf-s-degF", to = "mm-t-s-degC";
    const Case cases[] = {
        {"unknown unit",
         "in-lbff-s-degF",
         to,
         {},
         good,
         "unknown mass or force unit \"lbff\" in unit system \"in-lbff-s-degF\"; mass or force "
         "units: lbf,"},
        {"unknown system", from, "metric", {}, good, "unknown unit system \"metric\""},
        {"unknown quantity",
         from,
         to,
         {"--column", "Stress=stres"},
         good,
         "unknown quantity \"stres\"; quantities: stress,"},
        {"label not in the header",
         from,
         to,
         {"--column", "Stres=stress"},
         good,
         "--column \"Stres\": no such label in the header; its labels are \"Temperature\", "
         "\"Stress\", \"Strain\""},
        {"a label asked for twice",
         from,
         to,
         {"--column", "Stress=pressure"},
         good,
         "--column \"Stress\" is given twice"},
        {"a repeated header label",
         from,
         to,
         {},
         "Temperature,Stress,Strain,Stress\n1,2,3,4\n",
         "line 1: the header repeats the label \"Stress\""},
        {"a short row", from, to, {}, good + "1,2\n", "line 3: 2 fields, but the header has 3"},
        {"a long row",
         from,
         to,
         {},
         good + "\"x\ny\",1,2,3\n",
         "line 3: 4 fields, but the header has 3"},
        {"not a number",
         from,
         to,
         {},
         good + "70,12abc,0\n",
         "line 3, column \"Stress\": \"12abc\" is not a number"},
        {"a sign too many",
         from,
         to,
         {},
         good + "70,+-1,0\n",
         "line 3, column \"Stress\": \"+-1\" is not a number"},
        {"an empty cell",
         from,
         to,
         {},
         good + "70,,0\n",
         "line 3, column \"Stress\": empty cell (--allow-empty passes empty cells through)"},
        {"an unterminated quote",
         from,
         to,
         {},
         good + "70,\"100,0\n",
         "line 3: unterminated quoted field"},
        {"text after a quote",
         from,
         to,
         {},
         good + "70,\"100\"0,0\n",
         "line 3: text after the closing quote of a field"},
        {"an empty file", from, to, {}, "", "the input is empty: expected a header row of labels"},
        {"a file that does not exist",
         from,
         to,
         {"missing.csv"},
         good,
         "cannot read missing.csv: No such file or directory"},
        {"a folder", from, to, {"."}, good, "cannot read .: Is a directory"},
        {"a bad delimiter",
         from,
         to,
         {"--delimiter", "ab"},
         good,
         "--delimiter must be one character"},
        {"a column without quantity",
         from,
         to,
         {"--column", "Stress"},
         good,
         "--column takes LABEL=QUANTITY, such as Stress=stress, not \"Stress\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = ConvertArgs(c.from, c.to, c.args);
        args.insert(args.end(), {"--output", "converted.csv"});
        const Outcome run = Start(args, c.input);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(run.err.rfind(std::string("qvesimunits: ") + c.message, 0), 0u)
            << c.what << ": " << run.err;
        EXPECT_EQ(Files(), std::vector<std::string>{}) << c.what;
    }
    // Bad usage, in CLI11's words, also gives 2.
    EXPECT_EQ(Start({"convert", "--from", "SI"}).status, 2);
    EXPECT_EQ(Start({"frobnicate"}).status, 2);
}

TEST_F(Program, KeepsTheFormerOutputFileWhenAConversionFailsAndReplacesItWhenOneSucceeds) {
    WriteFile(m_dir / "converted.csv", "former\n");
    const std::string good = "Temperature,Stress,Strain\n32,1,0\n";
    Outcome run =
        Start(ConvertArgs("in-lbf-s-degF", "SI", {"--output", "converted.csv"}), good + "x,1,0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadFile(m_dir / "converted.csv"), "former\n");
    const Outcome toStandardOutput = Start(ConvertArgs("in-lbf-s-degF", "SI"), good);
    run = Start(ConvertArgs("in-lbf-s-degF", "SI", {"--output", "converted.csv"}), good);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(m_dir / "converted.csv"), toStandardOutput.out);
    EXPECT_EQ(toStandardOutput.out.rfind("Temperature,Stress,Strain\n", 0), 0u);
    EXPECT_EQ(Files(), std::vector<std::string>{"converted.csv"});
}

TEST_F(Program, ConvertingThereAndBackGivesTheOriginalValuesWithinTheRounding) {
    // Relative to each value, and for temperatures to the 500 degrees of offsets composed on the
    // way: each coefficient is a few roundings from exact, and each value is rounded twice more.
    constexpr double kBound = 1e-14;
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
                const double scale = c == 0 ? std::max(std::fabs(v), 500.0) : std::fabs(v);
                EXPECT_LE(std::fabs(w - v), kBound * scale)
                    << a << " <-> " << b << ": " << original[r][c] << " came back as "
                    << result[r][c];
            }
        }
    }
}

TEST_F(Program, PassesAnIdentityConversionThroughByteForByte) {
    const std::string input = "Temperature;Stress;Strain\r\n70.0;1.50e3;\"0.001\"\r\n";
    for (const auto& [from, to] :
         {std::pair{"mm-t-s-degC", "mm-N-s-degC"}, std::pair{"in-lbf-s-degF", "in-lbf-s-degF"}}) {
        const Outcome run = Start(ConvertArgs(from, to, {"--delimiter", ";"}), input);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, input) << from << " -> " << to;
    }
}

TEST_F(Program, PassesEmptyCellsThroughWhenAllowed) {
    const std::string input = "Temperature\tStress\tStrain\n\t\"\"\t1\n32\t1\t\n";
    const Outcome run =
        Start(ConvertArgs("in-lbf-s-degF", "SI", {"--delimiter", "tab", "--allow-empty"}), input);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Temperature\tStress\tStrain\n\t\"\"\t1\n", 0), 0u) << run.out;
    const Table table = Parse(run.out, '\t');
    ASSERT_EQ(table.size(), 3u);
    EXPECT_NEAR(std::stod(table[2][0]), 273.15, 1e-12);
    EXPECT_NEAR(std::stod(table[2][1]), 6894.757293168361, 1e-11);
    EXPECT_EQ(table[2][2], "");
}

TEST_F(Program, PrintsTheCoefficientAsALineOrAsJson) {
    Outcome run = Start({"coefficient", "stress", "in-lbf-s-degF", "mm-t-s-degC"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "stress from in-lbf-s-degF to mm-t-s-degC: value x 0.006894757293168362 + 0\n");
    run = Start({"coefficient", "stress", "in-lbf-s-degF", "mm-t-s-degC", "--json"});
    EXPECT_EQ(run.out, "{\"coefficient\": 0.006894757293168362, \"offset\": 0}\n");
    run = Start({"coefficient", "temperature", "SI", "mm-t-s-degC"});
    EXPECT_EQ(run.out, "temperature from SI to mm-t-s-degC: value x 1 - 273.15\n");
    run = Start({"coefficient", "stres", "SI", "SI"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("qvesimunits: unknown quantity \"stres\"; quantities: stress, ", 0),
              0u);
}

TEST_F(Program, HelpsWithExamplesAndListsWhatItKnows) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"coefficient", "--help"},
                                                 {"convert", "--help"},
                                                 {"list", "--help"}}) {
        const Outcome run = Start(args);
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_NE(run.out.find("Examples:"), std::string::npos) << args[0];
    }
    EXPECT_NE(Start({"list", "units"}).out.find("lbf s^2 / in                 175.1268352464764"),
              std::string::npos);
    EXPECT_NE(Start({"list", "systems"}).out.find("SI               m-kg-s-K"), std::string::npos);
    EXPECT_NE(Start({"list", "quantities"})
                  .out.find("stress-intensity           mass length^-1/2 time^-2"),
              std::string::npos);
    EXPECT_EQ(Start({"list", "colours"}).status, 2);
}

}  // namespace
