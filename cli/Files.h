// The program's files: reading the input table, writing the output so that it never harms what
// it replaces, and the signals that must not leave anything behind.
#ifndef QVESIMUNITS_CLI_FILES_H
#define QVESIMUNITS_CLI_FILES_H

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TableConverter.h"

namespace qvesimunits::cli {

// A failure to write the result; the message says what could not be written and why.
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The input table: a file, or "-" for standard input, read in order. Read a second time, a regular
// file is read again from its start; anything else (a pipe, a terminal) from the copy that the
// first reading spooled, once KeepForRewind asked for one, into an unlinked file under TMPDIR.
class InputFile : public Source {
  public:
    // Throws InputError when the file cannot be opened.
    explicit InputFile(const std::string& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Asks for a second reading. Throws InputError when no spool file can be made.
    void KeepForRewind();
    std::size_t Read(char* buffer, std::size_t size) override;
    void Rewind() override;
    // The size of a regular file, for progress; 0 for anything else.
    std::uint64_t Size() const { return m_size; }

  private:
    std::string m_name;
    int m_fd = -1;
    bool m_regular = false;
    std::uint64_t m_size = 0;
    int m_spool = -1;  // the copy of a pipe, while the first reading makes it
    bool m_fromSpool = false;
};

// Where the converted table goes, resolved once when it is opened:
//   - standard output ("" or "-", and /dev/stdout, /dev/fd/1, /proc/self/fd/1): written as it
//     comes;
//   - a symbolic link: followed, so that the link stays and the file it points to is replaced
//     (a dangling link makes the file it names);
//   - anything but a regular file (a device, a FIFO): opened and written as it comes, as the
//     shell's '>' does, never renamed over;
//   - a regular file with more than one hard link, or a writable file in a folder that is not
//     writable: the whole result is made in an unlinked file under TMPDIR first, then written
//     over the file in place, which keeps its links, owner and mode;
//   - otherwise: a temporary file beside the target (its name within NAME_MAX), synced and
//     renamed over it, with the folder synced after; the replaced file's mode, and its owner and
//     group where the process may set them, are kept, as are its extended attributes where
//     they can be copied. A new file gets mode 0666 less the umask.
// Destroyed before Commit, it removes the temporary file and leaves the target as it was.
class OutputTarget : public Sink {
  public:
    // Throws WriteError when the target cannot be written.
    explicit OutputTarget(const std::string& path);
    ~OutputTarget() override;
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // True when bytes reach the target as they are written, so that bad input must be found
    // before the first of them.
    bool Direct() const { return m_mode == Mode::Direct; }
    void Write(std::string_view bytes) override;
    // Puts the result in place. Throws WriteError.
    void Commit();

  private:
    enum class Mode { Direct, Replace, InPlace };
    [[noreturn]] void Fail(const std::string& what, int error) const;
    void Abandon();

    std::string m_shownName;  // for messages
    std::string m_target;     // the file, symbolic links followed
    Mode m_mode = Mode::Direct;
    int m_fd = -1;
    bool m_closeFd = false;
    std::string m_temporary;  // Replace: beside the target
    bool m_existed = false;
    struct stat m_original {};  // the replaced file, where it existed
};

// Makes every signal whose default ends the program, and that the program did not start with
// ignored (as nohup ignores SIGHUP), remove the temporary output file before the program dies of
// that same signal, so that a shell sees the signal. Ignored signals stay ignored.
void InstallSignalHandlers();

}  // namespace qvesimunits::cli

#endif  // QVESIMUNITS_CLI_FILES_H
