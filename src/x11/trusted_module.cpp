#include "x11/trusted_module.h"

#include <endian.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kantrell {

namespace {

bool trustedUser(uid_t user, const ModuleTrust& trust) {
  return user == 0 || std::ranges::find(trust.users, user) != trust.users.end();
}

bool trustedGroup(gid_t group, const ModuleTrust& trust) {
  return group == 0 || std::ranges::find(trust.groups, group) != trust.groups.end();
}

// Who besides the owner may write to a folder whose mode lets its group class write: its group,
// and where it has an access ACL, each user and group an entry names. (The mode's group bits are
// then the ACL's mask, which bounds them all; it lets write, or this would not be asked.) The ACL
// is read as the kernel keeps it, in an extended attribute, through the descriptor's own link in
// /proc, so that it is the folder that was opened. False when any of them is not trusted, or the
// ACL cannot be read.
bool groupClassTrusted(int folder, const struct stat& status, const ModuleTrust& trust) {
  const std::string path = "/proc/self/fd/" + std::to_string(folder);
  // A folder whose ACL has more entries than this is no folder a package makes.
  std::array<unsigned char, sizeof(posix_acl_xattr_header) + 64 * sizeof(posix_acl_xattr_entry)>
      bytes = {};
  const ssize_t size =
      getxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
  if (size < 0) {
    // No ACL beyond the mode bits, or a file system without ACLs: the group is all there is to
    // the group class.
    return (errno == ENODATA || errno == ENOTSUP) && trustedGroup(status.st_gid, trust);
  }
  posix_acl_xattr_header header = {};
  const auto length = static_cast<std::size_t>(size);
  if (length < sizeof header || (length - sizeof header) % sizeof(posix_acl_xattr_entry) != 0) {
    return false;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION) return false;
  for (std::size_t at = sizeof header; at < length; at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry entry = {};
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    if ((le16toh(entry.e_perm) & ACL_WRITE) == 0) continue;
    const unsigned tag = le16toh(entry.e_tag);
    const std::uint32_t id = le32toh(entry.e_id);
    if ((tag == ACL_GROUP_OBJ && !trustedGroup(status.st_gid, trust)) ||
        (tag == ACL_USER && !trustedUser(id, trust)) ||
        (tag == ACL_GROUP && !trustedGroup(id, trust))) {
      return false;
    }
  }
  return true;
}

// No one but trusted users can add, remove or rename entries: not writable by others (unless
// only owners may remove their own entries, as in /tmp, where that counts), nor by any of the
// group class but trusted groups and users.
bool folderKeptByOwner(int folder, const struct stat& status, const ModuleTrust& trust) {
  if ((status.st_mode & S_IWOTH) != 0 &&
      !(trust.stickyFolders && (status.st_mode & S_ISVTX) != 0)) {
    return false;
  }
  return (status.st_mode & S_IWGRP) == 0 || groupClassTrusted(folder, status, trust);
}

bool trustedFolder(int folder, const ModuleTrust& trust) {
  struct stat status = {};
  return fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
         trustedUser(status.st_uid, trust) && folderKeptByOwner(folder, status, trust);
}

// The folders of `path` below `from` (itself trusted and kept open by the caller), each opened
// without following a symbolic link and checked on what was opened. The descriptor of the last
// one, or -1.
int openTrustedFolder(int from, std::string_view path, const ModuleTrust& trust) {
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
    if (!trustedFolder(next, trust)) {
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

ModuleTrust trustOfUser(uid_t programOwner) {
  return {{geteuid(), programOwner}, {getegid()}, true};
}

ModuleTrust trustOfRaised() { return {}; }

bool raisedAboveCaller() { return getauxval(AT_SECURE) != 0; }

ModuleFile openTrustedModule(const std::string& programPath, std::string_view relative,
                             const ModuleTrust& trust) {
  if (programPath.empty() || programPath.front() != '/') return {};
  // The program lies in PREFIX/bin; the module in PREFIX/RELATIVE. The root and every folder
  // down to the prefix, then the program's folder and the module's folders below it.
  const std::string_view bin = parentOf(programPath);
  const std::string_view prefixPath = parentOf(bin);
  const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return {};
  const int prefix = trustedFolder(root, trust) ? openTrustedFolder(root, prefixPath, trust) : -1;
  close(root);
  if (prefix < 0) return {};
  const int programFolder = openTrustedFolder(prefix, bin.substr(prefixPath.size()), trust);
  const std::size_t slash = relative.rfind('/');
  const int folder = programFolder < 0 ? -1
                                       : openTrustedFolder(prefix,
                                                           slash == std::string_view::npos
                                                               ? std::string_view()
                                                               : relative.substr(0, slash),
                                                           trust);
  if (programFolder >= 0) close(programFolder);
  close(prefix);
  if (folder < 0) return {};
  const std::string name(relative.substr(slash == std::string_view::npos ? 0 : slash + 1));
  ModuleFile file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  close(folder);
  // The mode's group bits bound every ACL entry but the owner's, so a file no one but its owner
  // may write by its mode has no other writer through an ACL either.
  struct stat status = {};
  if (!file || fstat(file.descriptor(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !trustedUser(status.st_uid, trust) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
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
  return openTrustedModule(programPath, relative,
                           raisedAboveCaller() ? trustOfRaised() : trustOfUser(status.st_uid));
}

}  // namespace kantrell
