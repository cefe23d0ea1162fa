#include "Files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ShownText.h"

namespace qvesimunits::cli {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// An unlinked file under TMPDIR (or /tmp), for bytes that must not be left behind.
int AnonymousFile() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') folder = "/tmp";
    int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = std::string(folder) + "/qvesimunits-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// ---- Signals ----------------------------------------------------------------------------------

// The temporary output file while it exists, for the signal handler to remove.
volatile sig_atomic_t g_haveTemporary = 0;
char g_temporary[PATH_MAX + 1];

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                 SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ, SIGXCPU};

extern "C" void RemoveTemporaryAndDie(int number) {
    // SA_RESETHAND has put back the default action, and SA_NODEFER leaves the signal unblocked:
    // raising it again ends the program by this signal.
    if (g_haveTemporary) unlink(g_temporary);
    raise(number);
}

void TrackTemporary(const std::string& path) {
    if (path.size() >= sizeof g_temporary) return;  // cannot be: the name fits NAME_MAX
    std::memcpy(g_temporary, path.c_str(), path.size() + 1);
    g_haveTemporary = 1;
}

void ForgetTemporary() { g_haveTemporary = 0; }

// ---- Output targets ---------------------------------------------------------------------------

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with every symbolic link along its last component followed; a dangling link gives the
// path it names.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> target(
            static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
        const std::string next(target.data(), static_cast<std::size_t>(length));
        path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
    }
    return path;  // a loop of links: opening it reports ELOOP
}

// Copies the extended attributes (ACLs among them) of one file to another, where they can be.
void CopyAttributes(const std::string& from, int to) {
    const ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(size));
    if (listxattr(from.c_str(), names.data(), names.size()) != size) return;
    for (std::size_t i = 0; i < names.size(); i += std::strlen(names.data() + i) + 1) {
        const char* name = names.data() + i;
        const ssize_t length = getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        std::vector<char> value(static_cast<std::size_t>(length));
        if (getxattr(from.c_str(), name, value.data(), value.size()) == length)
            fsetxattr(to, name, value.data(), value.size(), 0);  // best effort: may be refused
    }
}

}  // namespace

// ---- InputFile --------------------------------------------------------------------------------

InputFile::InputFile(const std::string& path) {
    const bool standardInput = path == "-";
    m_name = standardInput ? "standard input" : path;
    m_fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw InputError("cannot read " + Shown(m_name) + ": " + Reason(errno));
    struct stat info {};
    if (fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) {
        m_regular = true;
        m_size = static_cast<std::uint64_t>(info.st_size);
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

InputFile::~InputFile() {
    if (m_fd > STDERR_FILENO) close(m_fd);
    if (m_spool >= 0) close(m_spool);
}

void InputFile::KeepForRewind() {
    if (m_regular || m_spool >= 0) return;
    m_spool = AnonymousFile();
    if (m_spool < 0)
        throw InputError("cannot keep a copy of " + Shown(m_name) +
                         " under TMPDIR: " + Reason(errno));
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    const int fd = m_fromSpool ? m_spool : m_fd;
    for (;;) {
        const ssize_t got = read(fd, buffer, size);
        if (got >= 0) {
            const auto bytes = static_cast<std::size_t>(got);
            if (!m_fromSpool && m_spool >= 0 && !WriteAll(m_spool, std::string_view(buffer, bytes)))
                throw InputError("cannot keep a copy of " + Shown(m_name) +
                                 " under TMPDIR: " + Reason(errno));
            return bytes;
        }
        if (errno != EINTR) throw InputError("cannot read " + Shown(m_name) + ": " + Reason(errno));
    }
}

void InputFile::Rewind() {
    const int fd = m_regular ? m_fd : m_spool;
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0)
        throw InputError("cannot read " + Shown(m_name) +
                         " again: " + Reason(fd < 0 ? ESPIPE : errno));
    m_fromSpool = !m_regular;
}

// ---- OutputTarget -----------------------------------------------------------------------------

OutputTarget::OutputTarget(const std::string& path) {
    if (path.empty() || path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" ||
        path == "/proc/self/fd/1") {
        m_shownName = "standard output";
        m_fd = STDOUT_FILENO;
        return;
    }
    m_shownName = Shown(path);
    m_target = FollowLinks(path);
    m_existed = stat(m_target.c_str(), &m_original) == 0;
    if (m_existed && !S_ISREG(m_original.st_mode)) {
        // A device, a FIFO, a socket: written as the shell writes it.
        m_fd = open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) Fail("", errno);
        m_closeFd = true;
        return;
    }
    const std::string folder = FolderOf(m_target);
    const std::string base =
        m_target.substr(m_target.rfind('/') == std::string::npos ? 0 : m_target.rfind('/') + 1);
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t room =
        static_cast<std::size_t>(nameMax > 0 ? nameMax : NAME_MAX) - 8;  // "." ".XXXXXX"
    m_temporary = (folder == "/" ? "" : folder) + "/." + base.substr(0, room) + ".XXXXXX";
    const bool linked = m_existed && m_original.st_nlink > 1;
    // The fatal signals wait while the file is made and its name kept for the handler, so that
    // none can come between the two and leave the file behind.
    sigset_t fatal, before;
    sigemptyset(&fatal);
    for (const int number : kFatalSignals) sigaddset(&fatal, number);
    pthread_sigmask(SIG_BLOCK, &fatal, &before);
    const int fd = linked ? -1 : mkostemp(m_temporary.data(), O_CLOEXEC);
    const int madeError = errno;
    if (fd >= 0) TrackTemporary(m_temporary);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = madeError;
    if (fd >= 0) {
        m_fd = fd;
        m_closeFd = true;
        m_mode = Mode::Replace;
        return;
    }
    const int error = linked ? 0 : errno;
    m_temporary.clear();
    // No file may be made beside it: a file with other names, or one in a folder that is not
    // writable, is written in place once the whole result exists.
    if (!m_existed || (!linked && error != EACCES && error != EPERM && error != EROFS) ||
        access(m_target.c_str(), W_OK) != 0) {
        Fail("", m_existed && access(m_target.c_str(), W_OK) != 0 ? errno : error);
    }
    m_fd = AnonymousFile();
    if (m_fd < 0) Fail(" (making its result under TMPDIR first)", errno);
    m_closeFd = true;
    m_mode = Mode::InPlace;
}

OutputTarget::~OutputTarget() { Abandon(); }

void OutputTarget::Abandon() {
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        ForgetTemporary();
        m_temporary.clear();
    }
    if (m_closeFd && m_fd >= 0) close(m_fd);
    m_fd = -1;
}

void OutputTarget::Fail(const std::string& what, int error) const {
    throw WriteError("cannot write " + m_shownName + what + ": " + Reason(error));
}

void OutputTarget::Write(std::string_view bytes) {
    if (!WriteAll(m_fd, bytes)) Fail("", errno);
}

void OutputTarget::Commit() {
    switch (m_mode) {
        case Mode::Direct:
            return;
        case Mode::Replace: {
            if (m_existed) {
                // The replaced file's owner and group where this process may set them (the
                // group alone where the owner may not be given away), then its mode, which a
                // change of owner may have cleared bits of.
                if (fchown(m_fd, m_original.st_uid, m_original.st_gid) != 0)
                    (void)fchown(m_fd, static_cast<uid_t>(-1), m_original.st_gid);
                CopyAttributes(m_target, m_fd);
                if (fchmod(m_fd, m_original.st_mode & 07777) != 0) Fail("", errno);
            } else {
                const mode_t mask = umask(0);
                umask(mask);
                if (fchmod(m_fd, 0666 & ~mask) != 0) Fail("", errno);
            }
            if (fsync(m_fd) != 0) Fail("", errno);
            const int fd = m_fd;
            m_fd = -1;
            if (close(fd) != 0) Fail("", errno);
            if (rename(m_temporary.c_str(), m_target.c_str()) != 0) Fail("", errno);
            ForgetTemporary();
            m_temporary.clear();
            const int folder = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                fsync(folder);
                close(folder);
            }
            return;
        }
        case Mode::InPlace: {
            // Over the file itself, so that its other names see the result: then cut it to size.
            const int target = open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
            if (target < 0) Fail("", errno);
            std::vector<char> buffer(1 << 20);
            off_t size = 0;
            bool ok = lseek(m_fd, 0, SEEK_SET) == 0;
            while (ok) {
                const ssize_t got = read(m_fd, buffer.data(), buffer.size());
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    ok = got == 0;
                    break;
                }
                ok = WriteAll(target,
                              std::string_view(buffer.data(), static_cast<std::size_t>(got)));
                size += got;
            }
            ok = ok && ftruncate(target, size) == 0 && fsync(target) == 0;
            const int error = errno;
            if (close(target) != 0 && ok) Fail("", errno);
            if (!ok) Fail("", error);
            return;
        }
    }
}

void InstallSignalHandlers() {
    for (const int number : kFatalSignals) {
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        sigaction(number, &action, nullptr);
    }
}

}  // namespace qvesimunits::cli
