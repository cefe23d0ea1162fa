// The floor for converting a CSV table: the least a single-threaded program must do. It streams
// the file through a fixed buffer, reads each converted cell with std::from_chars, multiplies and
// adds, writes it with std::to_chars in the shortest form, and copies every other byte. It checks
// nothing, knows no units and goes through no data model: the baseline the converter is measured
// against.
//
// Usage: StreamingFloor INPUT OUTPUT COLUMN... (columns by their place from 0; every one is
// multiplied by 1.5 and shifted by 0.25)
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = write(fd, data, size);
        if (wrote <= 0) std::exit(1);
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const int in = open(argv[1], O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) return 1;
    std::vector<bool> converted;
    for (int i = 3; i < argc; ++i) {
        const auto column = static_cast<std::size_t>(std::atoi(argv[i]));
        if (converted.size() <= column) converted.resize(column + 1);
        converted[column] = true;
    }
    constexpr std::size_t kBuffer = 4 << 20;
    std::vector<char> buffer(kBuffer);
    std::string output;
    output.reserve(kBuffer + kBuffer / 2);
    std::size_t filled = 0;
    bool header = true, end = false;
    while (!end || filled > 0) {
        if (!end) {
            const ssize_t got = read(in, buffer.data() + filled, kBuffer - filled);
            if (got < 0) return 1;
            end = got == 0;
            filled += static_cast<std::size_t>(got);
        }
        // Whole lines only, unless the input has ended.
        std::size_t last = filled;
        while (last > 0 && buffer[last - 1] != '\n') --last;
        if (end) last = filled;
        if (last == 0) continue;
        const char* p = buffer.data();
        const char* const stop = buffer.data() + last;
        while (p < stop) {
            std::size_t column = 0;
            for (;;) {
                const char* field = p;
                if (*p == '"') {
                    for (++p; p < stop && !(*p == '"' && (p + 1 == stop || p[1] != '"')); ++p) {
                        if (*p == '"') ++p;
                    }
                    ++p;
                } else {
                    while (p < stop && *p != ',' && *p != '\n') ++p;
                }
                double value;
                if (!header && column < converted.size() && converted[column] &&
                    std::from_chars(field, p, value).ec == std::errc()) {
                    char number[32];
                    output.append(number,
                                  std::to_chars(number, number + 32, value * 1.5 + 0.25).ptr);
                } else {
                    output.append(field, p);
                }
                if (p >= stop || *p == '\n') break;
                output += ',';
                ++p;
                ++column;
            }
            if (p < stop) output += *p++;
            header = false;
        }
        WriteAll(out, output.data(), output.size());
        output.clear();
        std::memmove(buffer.data(), stop, filled - last);
        filled -= last;
    }
    return close(out) == 0 ? 0 : 1;
}
