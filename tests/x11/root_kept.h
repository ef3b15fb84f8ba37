// Where a program raised above its caller may take code from, as the tests find it.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace x11test {

// Whether `folder` and every folder above it belong to root and no one else may change them
// through their mode bits (the tests give those folders no ACL).
inline bool keptByRootAlone(const std::filesystem::path& folder) {
  for (std::filesystem::path path = folder;; path = path.parent_path()) {
    struct stat status = {};
    if (lstat(path.c_str(), &status) != 0 || status.st_uid != 0 ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return false;
    }
    if (path == path.root_path()) return true;
  }
}

}  // namespace x11test
