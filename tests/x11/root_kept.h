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

// Whether every user may pass through `folder` and every folder above it.
inline bool passableByAll(const std::filesystem::path& folder) {
  for (std::filesystem::path path = folder;; path = path.parent_path()) {
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (path == path.root_path()) return true;
  }
}

// Where copies that another user runs may be put so that root alone may change them: `preferred`
// (the build tree, as root builds it) where every user may pass through it, else /var/lib. A
// checkout under a home folder of mode 0700, as Debian makes /root, is closed to other users.
inline std::filesystem::path rootKeptFolderForOthers(const std::filesystem::path& preferred) {
  if (keptByRootAlone(preferred) && passableByAll(preferred)) return preferred;
  return "/var/lib";
}

}  // namespace x11test
