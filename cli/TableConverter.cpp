#include "TableConverter.h"

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Csv.h"
#include "Numbers.h"
#include "ShownText.h"

namespace qvesimunits::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Cuts the input into batches of whole records, reading ahead no more than a batch.
class Splitter {
  public:
    Splitter(Source& source, char delimiter, std::size_t batchBytes)
        : m_source(source), m_delimiter(delimiter), m_batchBytes(batchBytes) {}

    // The first record, the header, with a byte-order mark before it; empty for an empty input.
    void Header(std::string& text) {
        text.clear();
        for (std::size_t want = 4096;; want *= 2) {
            Fill(text, want);
            const std::string_view body = Body(text);
            csv::Reader reader(body, m_delimiter, m_end);
            std::vector<csv::Field> fields;
            if (reader.Next(fields)) {
                Keep(text, text.size() - body.size() + reader.Position());
                return;
            }
            if (m_end) return;  // nothing but perhaps a byte-order mark
        }
    }

    // The next batch of whole records into `text`; false when the input is used up.
    bool Next(std::string& text) {
        text.assign(m_carry);
        for (std::size_t want = m_batchBytes;; want = std::max(2 * want, 2 * text.size())) {
            Fill(text, want);
            const std::size_t end = csv::WholeRecordsEnd(text, m_delimiter, m_end);
            if (end > 0 || m_end) {
                Keep(text, end);
                return !text.empty();
            }
        }
    }

    // How many bytes of the input the batches so far hold.
    std::uint64_t Consumed() const { return m_consumed; }

  private:
    static std::string_view Body(std::string_view text) {
        return text.substr(0, kByteOrderMark.size()) == kByteOrderMark
                   ? text.substr(kByteOrderMark.size())
                   : text;
    }

    // Reads until `text` holds `want` bytes or the input ends.
    void Fill(std::string& text, std::size_t want) {
        std::size_t filled = text.size();
        if (m_end || filled >= want) return;
        text.resize(want);
        while (filled < want) {
            const std::size_t got = m_source.Read(text.data() + filled, want - filled);
            if (got == 0) {
                m_end = true;
                break;
            }
            filled += got;
        }
        text.resize(filled);
    }

    // Keeps the first `end` bytes of `text` as the batch; the rest waits for the next.
    void Keep(std::string& text, std::size_t end) {
        m_carry.assign(text, end, std::string::npos);
        text.resize(end);
        m_consumed += end;
    }

    Source& m_source;
    char m_delimiter;
    std::size_t m_batchBytes;
    std::string m_carry;
    bool m_end = false;
    std::uint64_t m_consumed = 0;
};

// What every batch needs to know of the table.
struct Layout {
    char delimiter;
    std::size_t fields;                    // of the header
    std::vector<std::uint32_t> converted;  // the converted fields, in order
    std::vector<std::string> shownLabels;  // their labels, for messages
    std::vector<core::Coefficient> coefficients;
    bool allowEmpty;
    int digits;
};

// Trouble in a batch: its line, from 0 at the batch's first line, and the message after
// "line N".
struct Failure {
    std::size_t line;
    std::string rest;
};

struct Batch {
    std::string text;
    std::uint64_t inputEnd = 0;
    // Made by Process:
    std::size_t lines = 0;              // the line ends of its records
    bool records = false;               // it holds a record other than a blank line
    std::size_t trailingBlank = kNone;  // the line of the first of the blank lines that end it
    std::optional<Failure> failure;
    std::exception_ptr exception;
    std::vector<double> read, values;  // the converted cells, row by row
    std::vector<std::uint32_t> cells;  // begin and end of each
    std::string output;
    bool done = false;
};

// A blank line that turns out not to end the table: a record of one empty field.
std::optional<Failure> BlankRowFailure(std::size_t line, const Layout& layout) {
    if (layout.fields != 1)
        return Failure{line, ": 1 fields, but the header has " + std::to_string(layout.fields)};
    if (!layout.converted.empty() && !layout.allowEmpty) {
        return Failure{line, ", column " + layout.shownLabels[0] +
                                 ": empty cell (--allow-empty passes empty cells through)"};
    }
    return std::nullopt;
}

bool IsEmptyCell(std::string_view raw) { return raw.empty() || raw == "\"\""; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads a batch's records and its converted cells, checking each. The conversion is checked
// here too, cell by cell with the arithmetic of the rescaling (a rounded product, then a rounded
// sum), so that the first bad line is found in order whatever the batch.
void Parse(Batch& batch, const Layout& layout) {
    batch.read.clear();
    batch.cells.clear();
    batch.records = false;
    batch.failure.reset();
    const std::string_view text = batch.text;
    csv::Reader reader(text, layout.delimiter);
    thread_local std::vector<csv::Field> fields;
    std::size_t blankStart = kNone;
    std::string unquoted;
    try {
        while (reader.Next(fields)) {
            const std::size_t line = reader.RecordLine() - 1;
            if (reader.Blank()) {
                if (blankStart == kNone) blankStart = line;
                continue;
            }
            if (blankStart != kNone) {
                if ((batch.failure = BlankRowFailure(blankStart, layout))) return;
                blankStart = kNone;
            }
            batch.records = true;
            if (fields.size() != layout.fields) {
                batch.failure = Failure{line, ": " + std::to_string(fields.size()) +
                                                  " fields, but the header has " +
                                                  std::to_string(layout.fields)};
                return;
            }
            for (std::size_t c = 0; c < layout.converted.size(); ++c) {
                const csv::Field& field = fields[layout.converted[c]];
                std::string_view raw = text.substr(field.begin, field.end - field.begin);
                double value = std::numeric_limits<double>::quiet_NaN();
                if (IsEmptyCell(raw)) {
                    if (!layout.allowEmpty) {
                        batch.failure = Failure{
                            line, ", column " + layout.shownLabels[c] +
                                      ": empty cell (--allow-empty passes empty cells through)"};
                        return;
                    }
                } else {
                    if (field.quoted) {
                        unquoted = csv::Value(text, field);
                        raw = unquoted;
                    }
                    const NumberRead read = ReadNumber(raw, value);
                    if (read != NumberRead::Ok) {
                        batch.failure =
                            Failure{line, ", column " + layout.shownLabels[c] + ": " + Shown(raw) +
                                              (read == NumberRead::OutOfRange
                                                   ? " is out of the range of a double"
                                                   : " is not a number")};
                        return;
                    }
                    const core::Coefficient& k = layout.coefficients[c];
                    if (!k.identity && std::isfinite(value) &&
                        !std::isfinite(value * k.coefficient + k.offset)) {
                        batch.failure =
                            Failure{line, ", column " + layout.shownLabels[c] + ": " + Shown(raw) +
                                              " converts to " +
                                              FormatNumber(value * k.coefficient + k.offset) +
                                              ", beyond the range of a double"};
                        return;
                    }
                }
                batch.read.push_back(value);
                batch.cells.push_back(field.begin);
                batch.cells.push_back(field.end);
            }
        }
    } catch (const csv::CsvError& e) {
        batch.failure = Failure{e.Line() - 1, ": " + std::string(e.what())};
        return;
    }
    batch.lines = reader.Line() - 1;
    batch.trailingBlank = blankStart;
}

// The batch's text with each converted cell written anew.
void Format(Batch& batch, const Layout& layout) {
    std::string& out = batch.output;
    out.clear();
    out.reserve(batch.text.size() + batch.text.size() / 4 + 64);
    const std::string_view text = batch.text;
    const std::size_t columns = layout.converted.size();
    std::size_t position = 0;
    char number[kNumberSize];
    for (std::size_t i = 0; i < batch.read.size(); ++i) {
        const std::size_t begin = batch.cells[2 * i], end = batch.cells[2 * i + 1];
        out.append(text.data() + position, begin - position);
        position = end;
        if (SameBits(batch.read[i], batch.values[i]) ||
            IsEmptyCell(text.substr(begin, end - begin))) {
            out.append(text.data() + begin, end - begin);
            continue;
        }
        const core::Coefficient& k = layout.coefficients[i % columns];
        const double scale = layout.digits == 0 ? 0.0
                                                : std::max(std::fabs(batch.read[i] * k.coefficient),
                                                           std::fabs(k.offset));
        out.append(number, FormatNumber(batch.values[i], number, layout.digits, scale));
    }
    out.append(text.data() + position, text.size() - position);
}

// Checks, converts and formats one batch; with `checkOnly`, only checks it.
void Process(Batch& batch, const Layout& layout, core::BatchConverter& converter, bool checkOnly) {
    Parse(batch, layout);
    if (batch.failure || checkOnly) return;
    batch.values = batch.read;
    const std::size_t columns = layout.converted.size();
    const std::size_t rows = batch.read.size() / columns;
    if (rows * columns > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw InputError(
            "a batch holds more cells than a function table");  // never with batchBytes
    converter.Convert(batch.values, static_cast<int>(rows));
    Format(batch, layout);
}

// Batches processed on worker threads, each with its own converter.
class Workers {
  public:
    Workers(unsigned count, const Layout& layout, const std::vector<core::ColumnPlan>& plans,
            bool checkOnly) {
        for (unsigned i = 0; i < count; ++i) {
            m_threads.emplace_back([this, &layout, &plans, checkOnly] {
                core::BatchConverter converter(plans);
                for (;;) {
                    Batch* batch;
                    {
                        std::unique_lock<std::mutex> lock(m_mutex);
                        m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                        if (m_stop) return;
                        batch = m_queue.front();
                        m_queue.pop_front();
                    }
                    try {
                        Process(*batch, layout, converter, checkOnly);
                    } catch (...) {
                        batch->exception = std::current_exception();
                    }
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        batch->done = true;
                    }
                    m_finished.notify_all();
                }
            });
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_threads) t.join();
    }

    void Submit(Batch* batch) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            batch->done = false;
            m_queue.push_back(batch);
        }
        m_work.notify_one();
    }

    void Wait(Batch* batch) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_finished.wait(lock, [batch] { return batch->done; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_work, m_finished;
    std::deque<Batch*> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// Takes processed batches in the order of the input: reports the first trouble, writes the rest.
class Committer {
  public:
    Committer(const Layout& layout, Sink* sink, std::size_t firstLine,
              const std::function<void(std::uint64_t)>& progress)
        : m_layout(layout), m_sink(sink), m_line(firstLine), m_progress(progress) {}

    void Commit(Batch& batch) {
        if (batch.exception) std::rethrow_exception(batch.exception);
        // Blank lines that ended earlier batches are rows after all when records follow.
        if (m_pendingBlank != kNone && (batch.records || batch.failure)) {
            if (const std::optional<Failure> f = BlankRowFailure(0, m_layout))
                Fail(m_pendingBlank, f->rest);
            m_pendingBlank = kNone;
        }
        if (batch.failure) Fail(m_line + batch.failure->line, batch.failure->rest);
        if (batch.trailingBlank != kNone && m_pendingBlank == kNone)
            m_pendingBlank = m_line + batch.trailingBlank;
        m_line += batch.lines;
        if (m_sink != nullptr) m_sink->Write(batch.output);
        if (m_progress) m_progress(batch.inputEnd);
    }

  private:
    [[noreturn]] static void Fail(std::size_t line, const std::string& rest) {
        throw InputError("line " + std::to_string(line) + rest);
    }

    const Layout& m_layout;
    Sink* m_sink;
    std::size_t m_line;
    std::size_t m_pendingBlank = kNone;
    const std::function<void(std::uint64_t)>& m_progress;
};

// One pass over the table's rows after its header: checking only when `sink` is null.
void ConvertRows(Splitter& splitter, Sink* sink, std::size_t firstLine, const Layout& layout,
                 const std::vector<core::ColumnPlan>& plans, const TableOptions& options) {
    const bool checkOnly = sink == nullptr;
    Committer committer(layout, sink, firstLine, options.progress);
    if (options.threads <= 1) {
        core::BatchConverter converter(plans);
        Batch batch;
        while (splitter.Next(batch.text)) {
            batch.inputEnd = splitter.Consumed();
            Process(batch, layout, converter, checkOnly);
            committer.Commit(batch);
        }
        return;
    }
    // Two batches a thread in flight, so that no worker waits while the oldest is written.
    std::vector<std::unique_ptr<Batch>> batches;
    std::vector<Batch*> idle;
    std::deque<Batch*> inFlight;
    const std::size_t depth = 2 * static_cast<std::size_t>(options.threads);
    Workers workers(options.threads, layout, plans, checkOnly);
    bool more = true;
    while (more || !inFlight.empty()) {
        while (more && inFlight.size() < depth) {
            if (idle.empty()) {
                batches.push_back(std::make_unique<Batch>());
                idle.push_back(batches.back().get());
            }
            Batch* batch = idle.back();
            more = splitter.Next(batch->text);
            if (!more) break;
            idle.pop_back();
            batch->inputEnd = splitter.Consumed();
            batch->exception = nullptr;
            workers.Submit(batch);
            inFlight.push_back(batch);
        }
        if (inFlight.empty()) break;
        Batch* oldest = inFlight.front();
        inFlight.pop_front();
        workers.Wait(oldest);
        committer.Commit(*oldest);
        idle.push_back(oldest);
    }
}

}  // namespace

void ConvertTable(Source& source, Sink& sink, const TableOptions& options,
                  const UnitCatalog& catalog) {
    Splitter splitter(source, options.delimiter, options.batchBytes);
    std::string header;
    splitter.Header(header);
    const std::size_t bom =
        std::string_view(header).substr(0, kByteOrderMark.size()) == kByteOrderMark
            ? kByteOrderMark.size()
            : 0;
    if (header.size() == bom)
        throw InputError("the input is empty: expected a header row of labels");
    const std::string_view body = std::string_view(header).substr(bom);
    csv::Reader reader(body, options.delimiter);
    std::vector<csv::Field> fields;
    try {
        reader.Next(fields);
    } catch (const csv::CsvError& e) {
        throw InputError("line " + std::to_string(e.Line()) + ": " + e.what());
    }
    std::vector<std::string> labels;
    for (const csv::Field& field : fields) labels.push_back(csv::Value(body, field));
    const std::vector<core::ColumnPlan> plans = core::PlanColumns(labels, options.rules, catalog);

    Layout layout{options.delimiter, labels.size(), {}, {}, {}, options.allowEmpty, options.digits};
    for (const core::ColumnPlan& plan : plans) {
        layout.converted.push_back(static_cast<std::uint32_t>(plan.field));
        layout.shownLabels.push_back(Shown(plan.label));
        layout.coefficients.push_back(plan.coefficient);
    }
    // The header as it goes out: its bytes, with each rewritten label in place of its field.
    std::string headerOut(header.data(), bom);
    std::size_t position = 0;
    for (const core::ColumnPlan& plan : plans) {
        if (plan.newLabel == plan.label) continue;
        const csv::Field& field = fields[plan.field];
        headerOut.append(body.data() + position, field.begin - position);
        headerOut += csv::Quote(plan.newLabel, options.delimiter, field.quoted);
        position = field.end;
    }
    headerOut.append(body.data() + position, body.size() - position);
    const std::size_t firstLine = reader.Line();

    if (!options.checkFirst) {
        sink.Write(headerOut);
        ConvertRows(splitter, &sink, firstLine, layout, plans, options);
        return;
    }
    ConvertRows(splitter, nullptr, firstLine, layout, plans, options);
    source.Rewind();
    Splitter again(source, options.delimiter, options.batchBytes);
    again.Header(header);
    sink.Write(headerOut);
    ConvertRows(again, &sink, firstLine, layout, plans, options);
}

}  // namespace qvesimunits::cli
