// Finding the code the program loads at run time beside itself, in a way no other user can
// redirect.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kantrell {

// An open file descriptor, closed with its owner.
class ModuleFile {
 public:
  ModuleFile() = default;
  explicit ModuleFile(int descriptor) : descriptor_(descriptor) {}
  ~ModuleFile();
  ModuleFile(ModuleFile&& other) noexcept;
  ModuleFile& operator=(ModuleFile&& other) noexcept;
  ModuleFile(const ModuleFile&) = delete;
  ModuleFile& operator=(const ModuleFile&) = delete;

  int descriptor() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

// Whose changes count like root's in the folders and the file of a module: those who may change
// them could as well change what the process does.
struct ModuleTrust {
  std::vector<uid_t> users;   // may own them, or write to them through an ACL entry
  std::vector<gid_t> groups;  // may write to a folder through its group or an ACL entry
  // A folder that anyone may add to counts where only owners may remove or rename its entries
  // (the sticky bit, as on /tmp).
  bool stickyFolders = false;
};

// For a program that runs as the user who started it: the user (its effective user and group)
// and the program's owner, who could change the program itself; sticky folders count.
ModuleTrust trustOfUser(uid_t programOwner);

// For a program raised above the user who started it: root alone. That user controls the
// environment, the way the program was started and their own folders, and with file
// capabilities the effective user is still that user; no folder anyone else may write to counts.
ModuleTrust trustOfRaised();

// The kernel's secure-execution flag (AT_SECURE): a set-user-ID or set-group-ID bit, file
// capabilities or a security module gave this process more than the user who started it had.
bool raisedAboveCaller();

// Opens the file at `relative` below the prefix of the program at `programPath` (an absolute
// PREFIX/bin/NAME) when it can be trusted: every folder from the root down to the program's own
// folder and down to the file is no symbolic link, is owned by root or a user `trust` names, and
// lets no one else change its entries, through its mode or its access ACL; the file is a regular
// file with such an owner, writable by its owner alone. Each test is made on the descriptor that
// was opened, so that nothing swapped in after a test counts. An empty ModuleFile when any test
// fails.
ModuleFile openTrustedModule(const std::string& programPath, std::string_view relative,
                             const ModuleTrust& trust);

// The same for the running program, found through its own image: its path and its owner are
// those of the file that was started, also once it has been replaced (an upgrade while it waits).
// Raised above its caller, it trusts root alone.
ModuleFile openOwnModule(std::string_view relative);

}  // namespace kantrell
