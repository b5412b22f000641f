// The command runner of the access-management utilities.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <memory>

#include "zem/zem_utility.h"

bool ZEMUtility::ZEMGetExecResult(const char* command, const char* mode,
                                  std::list<std::string>& lines) {
    lines.clear();
    if (command == nullptr || mode == nullptr || std::strcmp(mode, "r") != 0) {
        return false;
    }
    // Close-on-exec, so that children other threads start do not hold the pipe.
    FILE* pipe = popen(command, "re");
    if (pipe == nullptr) {
        return false;
    }
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length = 0;
    while ((length = getline(&buffer, &capacity, pipe)) >= 0) {
        std::size_t size = static_cast<std::size_t>(length);
        if (size > 0 && buffer[size - 1] == '\n') {
            --size;
        }
        lines.emplace_back(buffer, size);
    }
    free(buffer);
    // The command ran unless the shell itself reports that it could not run
    // it (126: found but not executable, 127: not found or no shell); a
    // command's own exit status or signal is its business, not a failure.
    const int status = pclose(pipe);
    if (status == -1 ||
        (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))) {
        lines.clear();
        return false;
    }
    return true;
}
