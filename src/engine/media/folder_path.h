#pragma once
#include <string>

namespace corvala::media {

// The folder that recorded and played file names are joined to: the folder
// followed by one "/" separator (none added when it already ends with one,
// as the root folder does).
inline std::string folderPath(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

} // namespace corvala::media
