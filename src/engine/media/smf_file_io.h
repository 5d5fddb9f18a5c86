#pragma once
// File access for MIDI files: reading a whole file with a size limit, and
// writing one so that the target name holds either its earlier content or the
// complete new file, never a partial one.
//
// Threads: any thread; one PendingFile is used by one thread at a time.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvala::media {

// Larger files are refused before any byte is read into memory.
inline constexpr uintmax_t kMaxMidiFileBytes = 16u << 20;

// Throws corvala::Error naming the path when the file cannot be read or is
// larger than kMaxMidiFileBytes.
std::vector<uint8_t> readFileBytes(const std::string& path);

// Removes the temporary files PendingFile makes that an interrupted save left
// in folder, and nothing else. Failures are ignored: the next save tries again.
void removeLeftoverTemporaryFiles(const std::string& folder) noexcept;

// A new file under construction: a temporary file in the target's folder that
// commit() renames over the target. Whatever is not committed is removed.
class PendingFile {
  public:
    // Creates the temporary file; throws corvala::Error when the folder is
    // missing or not writable.
    explicit PendingFile(std::string target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Each throws corvala::Error on failure, after removing the temporary file.
    void write(std::span<const uint8_t> bytes);
    void commit();

  private:
    void discard() noexcept;
    [[noreturn]] void failWith(const std::string& what);

    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
};

} // namespace corvala::media
