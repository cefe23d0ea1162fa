// _qvesimunits: the C++ side of the qvesimunits Python package. It calls the catalogue and the
// conversion core that the qvesimunits program calls, never arithmetic of its own; the package's
// public functions and their documentation are in qvesimunits/__init__.py.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>
#include <tuple>
#include <vector>

#include "ConversionCore.h"
#include "QVESimUnitsCatalog.h"

namespace py = pybind11;
using qvesimunits::UnitCatalog;
using qvesimunits::core::Coefficient;

namespace {

// The catalogue with the given definitions, "NAME = EXPRESSION" each.
UnitCatalog Catalog(const std::vector<std::string>& definitions) {
    // Each call starts from the built-in catalogue and adds its own definitions, so those of one
    // call do not reach the next.
    UnitCatalog catalog = qvesimunits::BuiltinCatalog();
    // The second argument names the entry by its place, counted from 0: the third one goes in as
    // "definitions[2]".
    for (std::size_t i = 0; i < definitions.size(); ++i)
        catalog.Define(definitions[i], "definitions[" + std::to_string(i) + "]");
    return catalog;
}

// Coefficient, offset and identity flag, in the order in which Convert takes them back.
std::tuple<double, double, bool> Tuple(const Coefficient& k) {
    return {k.coefficient, k.offset, k.identity};
}

std::tuple<double, double, bool> UnitCoefficient(const std::string& from, const std::string& to,
                                                 const std::vector<std::string>& definitions) {
    // Both units are parsed with the same catalogue, so either may use the caller's definitions.
    const UnitCatalog catalog = Catalog(definitions);
    return Tuple(qvesimunits::core::UnitCoefficient(catalog.Parse(from), catalog.Parse(to)));
}

// Passes the unit names on as text, where UnitCoefficient parses them first; the core gets the
// quantity's name along with them.
std::tuple<double, double, bool> QuantityCoefficient(const std::string& quantity,
                                                     const std::string& from, const std::string& to,
                                                     const std::vector<std::string>& definitions) {
    return Tuple(qvesimunits::core::QuantityCoefficient(Catalog(definitions), quantity, from, to));
}

// Numbers in, numbers out, through the conversion core in batches of function tables, on as many
// threads as the work is worth, without the GIL.
py::array_t<double> Convert(py::array_t<double, py::array::c_style | py::array::forcecast> values,
                            double coefficient, double offset, bool identity, unsigned threads) {
    // A plan for a single column: the whole array, whatever its shape, is converted as one long
    // column.
    qvesimunits::core::ColumnPlan plan;
    plan.label = "values";
    plan.coefficient = {coefficient, offset, identity};
    // The result takes the input's shape. Both arrays are contiguous in C order, so one flat index
    // means the same element in each.
    std::vector<py::ssize_t> shape(values.shape(), values.shape() + values.ndim());
    py::array_t<double> converted(shape);
    // The pointers and the size are taken while the GIL is still held; the threads below work on
    // these alone and touch no Python object.
    const double* in = values.data();
    double* out = converted.mutable_data();
    const auto size = static_cast<std::size_t>(values.size());
    {
        py::gil_scoped_release release;
        // Batches for the threads to share; the core cuts each into function tables.
        constexpr std::size_t kBatch = std::size_t{1} << 16;
        // Rounds up, so a remainder gets a batch of its own: 200000 values make 4 batches, the
        // last with 200000 - 196608 = 3392 rows.
        const std::size_t batches = (size + kBatch - 1) / kBatch;
        // No more workers than batches, but at least one, so that a thread count of 0 or an empty
        // array still runs work(0).
        const std::size_t workers =
            std::max<std::size_t>(1, std::min<std::size_t>(threads, batches));
        // One slot per worker, so that the threads store their failures without a lock.
        std::vector<std::exception_ptr> failures(workers);
        auto work = [&](std::size_t worker) {
            // An exception that left a std::thread's function would end the process, so each
            // worker keeps its own for the calling thread to rethrow.
            try {
                qvesimunits::core::BatchConverter converter({plan});
                // Workers take every workers-th batch: with 4 batches and 3 workers, worker 0
                // converts batches 0 and 3, worker 1 batch 1 and worker 2 batch 2. No two write to
                // the same part of `out`.
                for (std::size_t b = worker; b < batches; b += workers) {
                    const std::size_t begin = b * kBatch, rows = std::min(kBatch, size - begin);
                    converter.Convert(in + begin, out + begin, static_cast<int>(rows));
                }
            } catch (...) {
                failures[worker] = std::current_exception();
            }
        };
        std::vector<std::thread> pool;
        for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work, w);
        // The calling thread does worker 0's share itself, so one worker starts no thread at all.
        work(0);
        for (std::thread& t : pool) t.join();
        // Looked at only after every thread has been joined. If several workers failed, the
        // lowest-numbered one's exception is raised; leaving the block takes the GIL back before
        // pybind11 translates it.
        for (const std::exception_ptr& failure : failures) {
            if (failure) std::rethrow_exception(failure);
        }
    }
    return converted;
}

// The column rules of the program for a table with these labels: for each converted column its
// place, its new label and its coefficient.
std::vector<std::tuple<std::size_t, std::string, double, double, bool>> PlanColumns(
    const std::vector<std::string>& labels,
    const std::vector<std::pair<std::string, std::string>>& columns, const std::string& from,
    const std::string& to, bool headerUnits, const std::vector<std::string>& definitions) {
    qvesimunits::core::ColumnRules rules;
    rules.from = from;
    rules.to = to;
    rules.headerUnits = headerUnits;
    // The rules keep the caller's order, and a label given twice stays in twice.
    for (const auto& [label, rule] : columns) rules.columns.push_back({label, rule});
    std::vector<std::tuple<std::size_t, std::string, double, double, bool>> plans;
    for (const auto& plan : qvesimunits::core::PlanColumns(labels, rules, Catalog(definitions))) {
        const Coefficient& k = plan.coefficient;
        // The last three entries are again in the order that Convert takes.
        plans.emplace_back(plan.field, plan.newLabel, k.coefficient, k.offset, k.identity);
    }
    return plans;
}

py::list Units(const std::vector<std::string>& definitions) {
    py::list units;
    for (const qvesimunits::UnitInfo& u : Catalog(definitions).Units()) {
        units.append(py::make_tuple(u.name, u.aliases, u.definition, u.dimension, u.factor,
                                    u.offset, u.prefixes, u.description));
    }
    return units;
}

py::list Quantities() {
    py::list quantities;
    for (const qvesimunits::QuantityInfo& q : qvesimunits::Quantities())
        quantities.append(py::make_tuple(q.name, q.dimension, q.definition, q.offset));
    return quantities;
}

// Aliases come first, then the common systems, all as pairs of a name and a text, so Python sees
// one list of uniform shape.
py::list Systems() {
    py::list systems;
    for (const qvesimunits::SystemAlias& a : qvesimunits::SystemAliases())
        systems.append(py::make_tuple(a.alias, std::string("alias of ") + a.system));
    for (const qvesimunits::CommonSystem& s : qvesimunits::CommonSystems())
        systems.append(py::make_tuple(s.name, s.description));
    return systems;
}

}  // namespace

PYBIND11_MODULE(_qvesimunits, m) {
    m.doc() = "The C++ side of qvesimunits; use the qvesimunits package.";
    // Derives from ValueError, so Python code may catch either. It is static because the
    // translator below captures nothing and must still reach it on later calls.
    static py::exception<qvesimunits::UnitError> unitError(m, "UnitError", PyExc_ValueError);
    // Both the catalogue's and the core's errors become the one Python UnitError. Any other
    // exception leaves the lambda, and pybind11 passes it to the translators registered before
    // this one.
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const qvesimunits::UnitError& e) {
            PyErr_SetString(unitError.ptr(), e.what());
        } catch (const qvesimunits::core::InputError& e) {
            PyErr_SetString(unitError.ptr(), e.what());
        }
    });
    m.def("unit_coefficient", &UnitCoefficient);
    m.def("quantity_coefficient", &QuantityCoefficient);
    // The only function here with named arguments, so it can be called with keywords.
    m.def("convert", &Convert, py::arg("values"), py::arg("coefficient"), py::arg("offset"),
          py::arg("identity"), py::arg("threads"));
    m.def("plan_columns", &PlanColumns);
    m.def("units", &Units);
    m.def("quantities", &Quantities);
    m.def("systems", &Systems);
}
