/*
 * Opens the file once and takes its decisions from that descriptor: type, owner, permission bits
 * and size through fstat, then a read loop that checks the size again as bytes arrive. The stack
 * chunk is overwritten on each way out of the loop, after success as well, because it still holds
 * the last bytes read.
 */
#include "sysconfig/owner_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace NORVcommon {

namespace {

// Closes a descriptor on every path out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        // A failed open leaves -1 here, which is not a descriptor to close.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor number twice, and by then the number may belong to
    // another open file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The order matters: after clear() the size is 0 and nothing would be overwritten.
void Wipe(std::string& content) {
    std::memset(content.data(), 0, content.size());
    content.clear();
}

}  // namespace

bool ReadOwnerOnlyFile(const std::string& path, std::string& content, std::string& why,
                       std::size_t max_bytes) {
    // Emptied first, so that the early refusals below also return with empty content.
    Wipe(content);
    // O_NONBLOCK: opening a FIFO must not hang; it is refused below.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        // The text is taken from errno before the destructor of fd calls close, which may change
        // errno.
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        why = "not owned by the effective user";
        return false;
    }
    // Mode 0640 leaves 0040 under the mask and is refused; 0600 and 0400 leave 0 and pass.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        why =
            "group or other permission bits are set (it must be readable by its owner only, as "
            "mode 0600)";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        why = "longer than " + std::to_string(max_bytes) + " bytes";
        return false;
    }
    // Reserved up front so that no reallocation leaves a copy behind.
    content.reserve(static_cast<size_t>(st.st_size) + 1);
    char chunk[256];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            // A signal arrived before any byte was read, so nothing is lost by reading again.
            if (errno == EINTR) {
                continue;
            }
            why = std::strerror(errno);
            std::memset(chunk, 0, sizeof chunk);
            Wipe(content);
            return false;
        }
        if (got == 0) {
            break;
        }
        // Tested before the append, so content never exceeds max_bytes: with 300 allowed, a second
        // full chunk would make 256 + 256 = 512 and is refused.
        if (content.size() + static_cast<size_t>(got) > max_bytes) {
            // The file grew after fstat.
            why = "longer than " + std::to_string(max_bytes) + " bytes";
            std::memset(chunk, 0, sizeof chunk);
            Wipe(content);
            return false;
        }
        content.append(chunk, static_cast<size_t>(got));
    }
    std::memset(chunk, 0, sizeof chunk);
    return true;
}

}  // namespace NORVcommon
