/*
 * Reads whole files into memory and writes files through a temporary. PendingFile opens a new
 * hidden file beside the target with O_EXCL, and write loops until every byte is out. commit
 * syncs, closes and renames that file over the target, while discard, run also by the destructor
 * and by failWith, closes and unlinks it. removeLeftoverTemporaryFiles deletes the regular files
 * in a folder whose names match the temporary pattern.
 */
#include "engine/media/smf_file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <unistd.h>

#include "core/error.h"

namespace corvala::media {

namespace {

std::string systemReason() {
    // Must run right after the failing call, before anything else can change errno.
    return std::strerror(errno);
}

// ".corvala-<digits>.tmp": short, so any name that fits a folder fits it too.
constexpr std::string_view kTempPrefix = ".corvala-";
constexpr std::string_view kTempSuffix = ".tmp";

// Only prefix, one or more digits, then suffix match: ".corvala-42.tmp" matches, while
// ".corvala-.tmp" and ".corvala-4a.tmp" do not.
bool isTemporaryName(std::string_view name) {
    if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix))
        return false;
    name.remove_prefix(kTempPrefix.size());
    name.remove_suffix(kTempSuffix.size());
    return name.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::error_code error;
    // Checked first, so a folder or device fails with a clear reason instead of a stream error.
    if (!std::filesystem::is_regular_file(path, error))
        throw Error("cannot open " + path + ": " +
                    (error ? error.message() : std::string("not a regular file")));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot open " + path + ": " + systemReason());
    in.seekg(0, std::ios::end);
    // The size comes from seeking to the end, and an oversized file is refused before the buffer
    // is allocated.
    const std::streamoff size = in.tellg();
    if (size < 0) throw Error("cannot read " + path);
    if (static_cast<uintmax_t>(size) > kMaxMidiFileBytes)
        throw Error(path + " is larger than " + std::to_string(kMaxMidiFileBytes) + " bytes");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw Error("cannot read " + path);
    return bytes;
}

void removeLeftoverTemporaryFiles(const std::string& folder) noexcept {
    std::error_code ec;
    // An error ends the scan quietly, as noexcept requires, and each removal's error is ignored so
    // one file cannot stop the rest.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ignored;
        // A folder with a matching name is left alone.
        if (isTemporaryName(it->path().filename().string()) && it->is_regular_file(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
    const std::filesystem::path targetPath(target_);
    // Fails for a path ending in a separator, such as "songs/".
    if (!targetPath.has_filename()) throw Error("cannot write " + target_ + ": no file name");
    // A hidden name in the same folder, so the rename stays on one file system
    // and file lists do not show it.
    const std::string stem = (targetPath.parent_path() / kTempPrefix).string();
    // Each attempt draws a new number; O_EXCL makes open fail with EEXIST instead of reusing an
    // existing file, so only that error leads to another try, up to 16.
    std::random_device seed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath_ = stem + std::to_string(seed()) + std::string(kTempSuffix);
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST) break;
    }
    // The reason is read before clear, and tempPath_ is emptied because no file was created under
    // it.
    const std::string reason = systemReason();
    tempPath_.clear();
    throw Error("cannot write " + target_ + ": " + reason);
}

PendingFile::~PendingFile() {
    discard();
}

void PendingFile::write(std::span<const uint8_t> bytes) {
    if (fd_ < 0) throw Error("cannot write " + target_ + ": file already closed");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        // An interrupted write retries, and a short write advances done and loops for the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWith(systemReason());
        done += static_cast<size_t>(n);
    }
}

void PendingFile::commit() {
    if (fd_ < 0) throw Error("cannot write " + target_ + ": file already closed");
    // The bytes are synced to disk before the rename makes them visible under the target name.
    if (::fsync(fd_) != 0) failWith(systemReason());
    // fd_ becomes -1 before close, so when close fails, discard does not close the descriptor a
    // second time.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failWith(systemReason());
    // On failure, failWith unlinks the temporary file and any earlier file at the target remains.
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) failWith(systemReason());
    // Cleared so that discard has nothing left to unlink.
    tempPath_.clear();
}

void PendingFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

void PendingFile::failWith(const std::string& what) {
    discard();
    throw Error("cannot write " + target_ + ": " + what);
}

} // namespace corvala::media
