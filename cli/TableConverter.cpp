#include "TableConverter.h"

#include <algorithm>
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

// Bytes of the input: a growable buffer that, unlike std::string, does not zero what it grows
// into, since reading fills that at once.
class Buffer {
  public:
    char* Data() { return m_data.get(); }
    std::size_t Size() const { return m_size; }
    std::string_view View() const { return {m_data.get(), m_size}; }
    // Grows or shrinks to `size` bytes, keeping what it held up to there.
    void Resize(std::size_t size) {
        if (size > m_capacity) {
            const std::size_t capacity = std::max(size, 2 * m_capacity);
            std::unique_ptr<char[]> data(new char[capacity]);
            if (m_size > 0) std::memcpy(data.get(), m_data.get(), m_size);
            m_data = std::move(data);
            m_capacity = capacity;
        }
        m_size = size;
    }
    void Assign(std::string_view bytes) {
        Resize(bytes.size());
        if (!bytes.empty()) std::memmove(m_data.get(), bytes.data(), bytes.size());
    }

  private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0, m_capacity = 0;
};

// Cuts the input into batches of whole records, reading ahead no more than a batch.
class Splitter {
  public:
    Splitter(Source& source, char delimiter, std::size_t batchBytes)
        : m_source(source), m_delimiter(delimiter), m_batchBytes(batchBytes) {}

    // The first record, the header, with a byte-order mark before it; empty for an empty input.
    void Header(Buffer& text) {
        text.Resize(0);
        for (std::size_t want = 4096;; want *= 2) {
            Fill(text, want);
            const std::string_view body = Body(text.View());
            csv::Reader reader(body, m_delimiter, m_end);
            std::vector<csv::Field> fields;
            bool whole = false;
            try {
                whole = reader.Next(fields);
            } catch (const csv::CsvError& e) {
                throw InputError("line " + std::to_string(e.Line()) + ": " + e.what());
            }
            if (whole) {
                Keep(text, text.Size() - body.size() + reader.Position());
                return;
            }
            if (m_end) return;  // nothing but perhaps a byte-order mark
        }
    }

    // The next batch of whole records into `text`; false when the input is used up.
    bool Next(Buffer& text) {
        text.Assign(m_carry.View());
        for (std::size_t want = m_batchBytes;; want = std::max(2 * want, 2 * text.Size())) {
            Fill(text, want);
            if (text.Size() >= std::numeric_limits<std::uint32_t>::max())
                throw InputError("a record of 4 GiB or more: this is no table");
            const std::size_t end = csv::WholeRecordsEnd(text.View(), m_delimiter, m_end);
            if (end > 0 || m_end) {
                Keep(text, end);
                return text.Size() > 0;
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
    void Fill(Buffer& text, std::size_t want) {
        std::size_t filled = text.Size();
        if (m_end || filled >= want) return;
        text.Resize(want);
        while (filled < want) {
            const std::size_t got = m_source.Read(text.Data() + filled, want - filled);
            if (got == 0) {
                m_end = true;
                break;
            }
            filled += got;
        }
        text.Resize(filled);
    }

    // Keeps the first `end` bytes of `text` as the batch; the rest waits for the next.
    void Keep(Buffer& text, std::size_t end) {
        m_carry.Assign(text.View().substr(end));
        text.Resize(end);
        m_consumed += end;
    }

    Source& m_source;
    char m_delimiter;
    std::size_t m_batchBytes;
    Buffer m_carry;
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
    // The largest power of ten a cell may have for PlainNumberBelow to vouch that it converts
    // to a finite value.
    std::vector<int> maxExponents;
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
    Buffer text;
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
// sum), so that the first bad line is found in order whatever the batch. With `checkOnly` the
// cells are not kept, and a cell that plainly is a number of a safe size is not read at all.
void Parse(Batch& batch, const Layout& layout, bool checkOnly) {
    batch.read.clear();
    batch.cells.clear();
    batch.records = false;
    batch.failure.reset();
    const std::string_view text = batch.text.View();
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
                    if (checkOnly && !field.quoted && PlainNumberBelow(raw, layout.maxExponents[c]))
                        continue;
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
                if (checkOnly) continue;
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
    const std::string_view text = batch.text.View();
    out.reserve(text.size() + text.size() / 4 + 64);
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
    Parse(batch, layout, checkOnly);
    if (batch.failure || checkOnly) return;
    const std::size_t columns = layout.converted.size();
    const std::size_t rows = batch.read.size() / columns;
    if (rows * columns > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw InputError(
            "a batch holds more cells than a function table");  // never with batchBytes
    batch.values.resize(batch.read.size());
    converter.Convert(batch.read.data(), batch.values.data(), static_cast<int>(rows));
    Format(batch, layout);
}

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
            if (const std::optional<Failure> f = BlankRowFailure(m_pendingBlank, m_layout))
                Fail(f->line, f->rest);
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

// The batches of a pass on many threads: this thread reads and cuts the input, workers parse,
// convert and format the batches, and a writer thread commits them in order. Reading stays on
// the calling thread so that no read is left waiting when the pass ends early; writing has a
// thread of its own so that reading and writing overlap.
class ParallelPass {
  public:
    ParallelPass(const Layout& layout, const std::vector<core::ColumnPlan>& plans, bool checkOnly,
                 Committer& committer, unsigned threads)
        : m_layout(layout), m_plans(plans), m_checkOnly(checkOnly), m_committer(committer) {
        // Two batches a worker in flight, so that none waits while the oldest is written.
        for (unsigned i = 0; i < 2 * threads; ++i) {
            m_batches.push_back(std::make_unique<Batch>());
            m_idle.push_back(m_batches.back().get());
        }
        for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
        m_threads.emplace_back([this] { Write(); });
    }
    ParallelPass(const ParallelPass&) = delete;
    ParallelPass& operator=(const ParallelPass&) = delete;
    ~ParallelPass() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_workReady.notify_all();
        m_writable.notify_all();
        for (std::thread& t : m_threads) t.join();
    }

    void Run(Splitter& splitter) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_freed.wait(lock, [this] { return m_failure || !m_idle.empty(); });
            if (m_failure) break;
            Batch* batch = m_idle.front();
            m_idle.pop_front();
            lock.unlock();
            bool more = false;
            try {
                more = splitter.Next(batch->text);
                batch->inputEnd = splitter.Consumed();
            } catch (...) {
                lock.lock();
                m_readFailure = std::current_exception();
                m_readDone = true;
                break;
            }
            lock.lock();
            if (!more) {
                m_readDone = true;
                break;
            }
            batch->done = false;
            batch->exception = nullptr;
            m_work.push_back(batch);
            m_order.push_back(batch);
            m_workReady.notify_one();
        }
        m_writable.notify_one();
        m_freed.wait(lock, [this] { return m_failure || (m_readDone && m_order.empty()); });
        // The first trouble in the order of the input: a batch's, else the reading's.
        if (m_failure) std::rethrow_exception(m_failure);
        if (m_readFailure) std::rethrow_exception(m_readFailure);
    }

  private:
    void Work() {
        core::BatchConverter converter(m_plans);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_workReady.wait(lock, [this] { return m_stop || !m_work.empty(); });
            if (m_stop) return;
            Batch* batch = m_work.front();
            m_work.pop_front();
            lock.unlock();
            try {
                Process(*batch, m_layout, converter, m_checkOnly);
            } catch (...) {
                batch->exception = std::current_exception();
            }
            lock.lock();
            batch->done = true;
            if (batch == m_order.front()) m_writable.notify_one();
        }
    }

    void Write() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_writable.wait(lock, [this] {
                return m_stop || m_failure || (!m_order.empty() && m_order.front()->done) ||
                       (m_readDone && m_order.empty());
            });
            if (m_stop || m_failure || m_order.empty()) return;
            // Taken off the order only once committed, so that an empty order means all written.
            Batch* batch = m_order.front();
            lock.unlock();
            std::exception_ptr failure;
            try {
                m_committer.Commit(*batch);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            m_order.pop_front();
            if (failure) m_failure = failure;
            m_idle.push_back(batch);
            m_freed.notify_one();
        }
    }

    const Layout& m_layout;
    const std::vector<core::ColumnPlan>& m_plans;
    bool m_checkOnly;
    Committer& m_committer;
    std::vector<std::unique_ptr<Batch>> m_batches;
    std::mutex m_mutex;
    // Work for the workers; the oldest batch done or the reading over, for the writer; a batch
    // free again or the pass over, for the reader.
    std::condition_variable m_workReady, m_writable, m_freed;
    std::deque<Batch*> m_idle, m_work, m_order;  // m_order: read, not yet committed
    bool m_readDone = false, m_stop = false;
    std::exception_ptr m_failure, m_readFailure;
    std::vector<std::thread> m_threads;
};

// One pass over the table's rows after its header: checking only when `sink` is null.
void ConvertRows(Splitter& splitter, Sink* sink, std::size_t firstLine, const Layout& layout,
                 const std::vector<core::ColumnPlan>& plans, const TableOptions& options) {
    const bool checkOnly = sink == nullptr;
    Committer committer(layout, sink, firstLine, options.progress);
    if (options.threads > 1) {
        ParallelPass(layout, plans, checkOnly, committer, options.threads).Run(splitter);
        return;
    }
    core::BatchConverter converter(plans);
    Batch batch;
    while (splitter.Next(batch.text)) {
        batch.inputEnd = splitter.Consumed();
        Process(batch, layout, converter, checkOnly);
        committer.Commit(batch);
    }
}

}  // namespace

void ConvertTable(Source& source, Sink& sink, const TableOptions& options,
                  const UnitCatalog& catalog) {
    Splitter splitter(source, options.delimiter, options.batchBytes);
    Buffer headerText;
    splitter.Header(headerText);
    const std::string_view header = headerText.View();
    const std::size_t bom =
        header.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    if (header.size() == bom)
        throw InputError("the input is empty: expected a header row of labels");
    const std::string_view body = header.substr(bom);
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

    Layout layout{options.delimiter,  labels.size(), {}, {}, {}, {},
                  options.allowEmpty, options.digits};
    for (const core::ColumnPlan& plan : plans) {
        layout.converted.push_back(static_cast<std::uint32_t>(plan.field));
        layout.shownLabels.push_back(Shown(plan.label));
        layout.coefficients.push_back(plan.coefficient);
        // |x k + b| stays below 1e300 while |x| < 1e300 / |k| and |b| < 1e299.
        const double k = std::fabs(plan.coefficient.coefficient),
                     b = std::fabs(plan.coefficient.offset);
        const bool tame = plan.coefficient.identity || (k > 0 && std::isfinite(k) && b < 1e299);
        layout.maxExponents.push_back(
            plan.coefficient.identity ? 300
            : tame
                ? static_cast<int>(std::clamp(std::floor(300 - std::log10(k)) - 1, -1000.0, 300.0))
                : -1000);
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
    Buffer headerAgain;
    again.Header(headerAgain);
    sink.Write(headerOut);
    ConvertRows(again, &sink, firstLine, layout, plans, options);
}

}  // namespace qvesimunits::cli
