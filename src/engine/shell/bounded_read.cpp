/*
 * Reads a bounded part of a regular file without blocking on a FIFO, and judges from metadata
 * alone whether a whole file may be read. Every error except a missing file becomes a
 * corvala::Error through fail, with the path in its message.
 */
#include "engine/shell/bounded_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"

namespace corvala::shell {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
    throw Error("cannot read " + path.string() + ": " + why);
}

// Closes the descriptor on every exit from ReadRegularFilePart, including the throws after open.
struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
};

} // namespace

std::optional<std::string> ReadRegularFilePart(const std::filesystem::path& path,
                                               std::uint64_t offset, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail(path, std::strerror(errno));
    }
    const Fd guard{fd};
    struct stat st {};
    // fstat on the open descriptor checks the very file that is then read, not whatever the path
    // names a moment later.
    if (::fstat(fd, &st) != 0) fail(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) fail(path, "not a regular file");
    // Sized to maxBytes up front, then shrunk to what was read.
    std::string bytes(maxBytes, '\0');
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on until maxBytes or the end of
    // the file; an offset past the end gives an empty string, not nullopt.
    while (done < maxBytes) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, maxBytes - done, static_cast<off_t>(offset + done));
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(path, std::strerror(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> UnreadableFileProblem(const std::filesystem::path& path,
                                                 std::uint64_t maxBytes) {
    struct stat st {};
    // stat follows links, so a link to a regular file passes; a missing path, or a missing folder
    // on the way, counts as nothing there.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? std::nullopt
                   : std::optional<std::string>(std::string("unreadable: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return "larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
}

} // namespace corvala::shell
