#pragma once
// A folder that even root cannot write into, or a tiny file system that
// fills up: a small tmpfs mounted over a fresh folder. Mounting needs root
// (CI runs tests as root); elsewhere skipReason() says why there is none.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace corvala::test_support {

class SmallMount {
  public:
    // options as for mount(8), e.g. "ro,size=16k" or "size=8k".
    SmallMount(const std::filesystem::path& folder, const std::string& options) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        if (::geteuid() != 0) {
            reason_ = "mounting a small file system needs root";
            return;
        }
        unsigned long flags = 0;
        std::string data = options;
        if (data.rfind("ro,", 0) == 0) {
            flags = MS_RDONLY;
            data = data.substr(3);
        }
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, data.c_str()) != 0)
            reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        else
            mounted_ = true;
    }
    ~SmallMount() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    // Turns a file system mounted writable read-only, once its files are in place.
    bool makeReadOnly() {
        return mounted_ &&
               ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return reason_; }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string reason_;
};

} // namespace corvala::test_support
