#include "x11/trusted_module.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kantrell {

namespace {

bool trustedOwner(uid_t owner, uid_t programOwner) {
  return owner == 0 || owner == geteuid() || owner == programOwner;
}

// No one but the owner can add, remove or rename entries: not writable by others (unless only
// owners may remove their own entries, as in /tmp), nor by a group other than root's or the
// user's own.
bool folderKeptByOwner(const struct stat& status) {
  if ((status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_ISVTX) == 0) return false;
  return (status.st_mode & S_IWGRP) == 0 || status.st_gid == 0 || status.st_gid == getegid();
}

bool trustedFolder(int folder, uid_t programOwner) {
  struct stat status = {};
  return fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
         trustedOwner(status.st_uid, programOwner) && folderKeptByOwner(status);
}

// The folders of `path` below `from` (itself trusted and kept open by the caller), each opened
// without following a symbolic link and checked on what was opened. The descriptor of the last
// one, or -1.
int openTrustedFolder(int from, std::string_view path, uid_t programOwner) {
  int folder = from;
  std::size_t start = 0;
  while (true) {
    while (start < path.size() && path[start] == '/') ++start;
    if (start >= path.size()) return folder == from ? fcntl(from, F_DUPFD_CLOEXEC, 0) : folder;
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name(path.substr(start, end - start));
    start = end;
    const int next =
        name == ".." ? -1
                     : openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder != from) close(folder);
    if (next < 0) return -1;
    if (!trustedFolder(next, programOwner)) {
      close(next);
      return -1;
    }
    folder = next;
  }
}

std::string_view parentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos || slash == 0 ? std::string_view("/")
                                                       : path.substr(0, slash);
}

}  // namespace

ModuleFile::~ModuleFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

ModuleFile::ModuleFile(ModuleFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ModuleFile& ModuleFile::operator=(ModuleFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

ModuleFile openTrustedModule(const std::string& programPath, uid_t programOwner,
                             std::string_view relative) {
  if (programPath.empty() || programPath.front() != '/') return {};
  // The program lies in PREFIX/bin; the module in PREFIX/RELATIVE. The root and every folder
  // down to the prefix, then the program's folder and the module's folders below it.
  const std::string_view bin = parentOf(programPath);
  const std::string_view prefixPath = parentOf(bin);
  const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return {};
  const int prefix =
      trustedFolder(root, programOwner) ? openTrustedFolder(root, prefixPath, programOwner) : -1;
  close(root);
  if (prefix < 0) return {};
  const int programFolder = openTrustedFolder(prefix, bin.substr(prefixPath.size()), programOwner);
  const std::size_t slash = relative.rfind('/');
  const int folder = programFolder < 0 ? -1
                                       : openTrustedFolder(prefix,
                                                           slash == std::string_view::npos
                                                               ? std::string_view()
                                                               : relative.substr(0, slash),
                                                           programOwner);
  if (programFolder >= 0) close(programFolder);
  close(prefix);
  if (folder < 0) return {};
  const std::string name(relative.substr(slash == std::string_view::npos ? 0 : slash + 1));
  ModuleFile file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  close(folder);
  struct stat status = {};
  if (!file || fstat(file.descriptor(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !trustedOwner(status.st_uid, programOwner) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return {};
  }
  return file;
}

ModuleFile openOwnModule(std::string_view relative) {
  const ModuleFile image(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  struct stat status = {};
  if (!image || fstat(image.descriptor(), &status) != 0) return {};
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
  // A program that was replaced before this ran has no folder to look in any more.
  const std::string programPath(path, static_cast<std::size_t>(length));
  if (programPath.ends_with(" (deleted)")) return {};
  return openTrustedModule(programPath, status.st_uid, relative);
}

}  // namespace kantrell
