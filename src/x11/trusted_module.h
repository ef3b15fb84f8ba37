// Finding the code the program loads at run time beside itself, in a way no other user can
// redirect.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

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

// Opens the file at `relative` below the prefix of the program at `programPath` (an absolute
// PREFIX/bin/NAME) when it can be trusted: every folder from the root down to the program's own
// folder and down to the file is no symbolic link, is owned by root, by the user running the
// program or by `programOwner` (who could change the program itself), and lets no one else change
// its entries; the file is a regular file with such an owner, writable by its owner alone. Each
// test is made on the descriptor that was opened, so that nothing swapped in after a test counts.
// An empty ModuleFile when any test fails.
ModuleFile openTrustedModule(const std::string& programPath, uid_t programOwner,
                             std::string_view relative);

// The same for the running program, found through its own image: its path and its owner are
// those of the file that was started, also once it has been replaced (an upgrade while it waits).
ModuleFile openOwnModule(std::string_view relative);

}  // namespace kantrell
