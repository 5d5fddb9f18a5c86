#pragma once
// The player's own tunings: six offset texts under a name, kept per user in a
// text file of one tuning a line, listed after the built-in presets. Texts
// are quoted as core/quoted_text writes them.
//
//   "Drop C#" = "-1" "-1" "-1" "-1" "-1" "-3"
//
// Threads: GUI thread (file access); the reading and writing of the text are
// pure.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvala::presets {

struct OwnTuning {
    std::string name;
    std::array<std::string, 6> offsets; // string 1 (strip 0) to string 6
    bool operator==(const OwnTuning&) const = default;
};

// Lines that do not hold a name and six offsets are passed over.
std::vector<OwnTuning> readOwnTunings(std::string_view text);
std::string writeOwnTunings(const std::vector<OwnTuning>& tunings);

// Why a name cannot be used, or nullopt when it can: blank, a control
// character, longer than 60 characters, or a built-in preset's name.
std::optional<std::string> ownTuningNameProblem(std::string_view name);

// $XDG_CONFIG_HOME/Corvala/tunings.txt, or ~/.config/Corvala/tunings.txt.
std::filesystem::path ownTuningsPath();

class OwnTunings {
  public:
    explicit OwnTunings(std::filesystem::path file = ownTuningsPath());

    // Reads the file; a missing file is an empty list. Throws corvala::Error,
    // reading nothing, when it is not a regular file (a FIFO is never waited
    // on), is larger than 1 MiB or cannot be read. Removes what an
    // interrupted save left in its folder first.
    void load();
    const std::vector<OwnTuning>& list() const { return tunings_; }

    // Adds a tuning, or replaces the one of the same name, and writes the file
    // (the folder is made when missing; an interrupted save's leftovers in it
    // are removed). Throws corvala::Error naming the
    // problem; the list is then as it was.
    void save(const OwnTuning& tuning);
    // Removes the tuning of that name and writes the file.
    void remove(std::string_view name);

  private:
    void write(const std::vector<OwnTuning>& tunings) const;

    std::filesystem::path file_;
    std::vector<OwnTuning> tunings_;
};

} // namespace corvala::presets
