// A file descriptor closed when it goes out of scope (private to the archives).
#pragma once

#include <unistd.h>

namespace vlm {

struct UniqueFd {
    int fd = -1;
    explicit UniqueFd(int f) : fd(f) {}
    ~UniqueFd() { if (fd >= 0) ::close(fd); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
};

}  // namespace vlm
