/*
 * Gathers what the commands share: a catalogue built from the user's own unit definitions, and
 * output that turns a short write into an exception.
 */
#include "Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ConversionCore.h"
#include "Files.h"
#include "ShownText.h"

namespace qvesimunits::cli {

UnitCatalog MakeCatalog(const CommonOptions& common) {
    UnitCatalog catalog;
    for (const std::string& path : common.unitsFiles) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        // An empty file gets through as empty text: inserting nothing sets the fail bit of text,
        // not of file, and only file is tested here.
        if (!file || file.bad()) {
            throw core::InputError("--units-file " + Shown(path) +
                                   ": cannot read it: " + std::strerror(errno));
        }
        catalog.DefineFile(text.str(), path);
    }
    for (const std::string& definition : common.definitions) catalog.Define(definition, "--define");
    return catalog;
}

void Print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw WriteError(std::string("cannot write standard output: ") + std::strerror(errno));
}

}  // namespace qvesimunits::cli
