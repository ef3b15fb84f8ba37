// Which module files the program trusts: each of the checks on the folders from the root down and
// on the file itself, one layout at a time, against the real file system, for a program run by
// its user and for one raised above its caller.
#include "x11/trusted_module.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "root_kept.h"

namespace kantrell {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSomeoneElse = 65534;  // nobody
constexpr char kModule[] = "lib/kantrell/x11-drawing.so";

// PREFIX/bin/kantrell and PREFIX/lib/kantrell/x11-drawing.so as a package lays them out, in a
// folder of `base`: /tmp (which anyone may add to, but where only owners remove or rename), or a
// folder that root alone may change.
class Layout {
 public:
  explicit Layout(const fs::path& base = "/tmp") {
    std::string pattern = (base / "kantrell-trust-XXXXXX").string();
    prefix_ = mkdtemp(pattern.data());
    fs::create_directories(prefix_ / "bin");
    fs::create_directories(prefix_ / "lib/kantrell");
    touch(prefix_ / "bin/kantrell");
    touch(prefix_ / kModule);
    for (const fs::path& path :
         {prefix_, prefix_ / "bin", prefix_ / "lib", prefix_ / "lib/kantrell"}) {
      chmod(path.c_str(), 0755);
    }
    chmod((prefix_ / kModule).c_str(), 0644);
  }
  ~Layout() { fs::remove_all(prefix_); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  const fs::path& prefix() const { return prefix_; }
  fs::path operator/(const char* relative) const { return prefix_ / relative; }

  // Whether the module opens, and is the file at its place.
  bool opens(const ModuleTrust& trust) const {
    const ModuleFile file = openTrustedModule((prefix_ / "bin/kantrell").string(), kModule, trust);
    struct stat opened = {}, placed = {};
    return file && fstat(file.descriptor(), &opened) == 0 &&
           stat((prefix_ / kModule).c_str(), &placed) == 0 && opened.st_ino == placed.st_ino;
  }
  bool opens(uid_t programOwner = 0) const { return opens(trustOfUser(programOwner)); }

  static void touch(const fs::path& path) { close(open(path.c_str(), O_CREAT | O_WRONLY, 0644)); }

 private:
  fs::path prefix_;
};

struct Case {
  const char* layout;
  std::function<void(const Layout&)> change;
  bool opens;
  bool needsRoot;  // to give a file or folder another owner
};

void PrintTo(const Case& row, std::ostream* out) { *out << row.layout; }

// A program run by its user: root's, the user's and the program's owner's files count.
class TrustedModuleTest : public testing::TestWithParam<Case> {};

TEST_P(TrustedModuleTest, OpensOnlyWhatNoOneElseCouldHaveChanged) {
  const Case& row = GetParam();
  if (row.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root to give a file another owner";
  const Layout layout;
  row.change(layout);
  EXPECT_EQ(layout.opens(), row.opens);
}

// A program raised above its caller: root's alone, in a folder only root may change.
class RaisedTrustedModuleTest : public testing::TestWithParam<Case> {};

TEST_P(RaisedTrustedModuleTest, OpensOnlyWhatRootAloneCouldHaveChanged) {
  const Case& row = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of root's";
  if (!x11test::keptByRootAlone(KANTRELL_ROOT_KEPT_FOLDER)) {
    GTEST_SKIP() << KANTRELL_ROOT_KEPT_FOLDER << " or a folder above it is not root's alone";
  }
  const Layout layout(KANTRELL_ROOT_KEPT_FOLDER);
  row.change(layout);
  EXPECT_EQ(layout.opens(trustOfRaised()), row.opens);
}

void owner(const fs::path& path, uid_t uid, gid_t gid = 0) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
}

// Gives `path` the access ACL `text` (as setfacl writes it).
void acl(const fs::path& path, const char* text) {
  const acl_t acl = acl_from_text(text);
  ASSERT_NE(acl, nullptr) << text;
  const int set = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl);
  const int error = errno;
  acl_free(acl);
  ASSERT_EQ(set, 0) << path << ": " << std::strerror(error);
}

// An entry that lets another user write to the module's folder: the mode then shows the mask's
// group write, with the folder's group root's.
constexpr char kFolderWritableByNobody[] = "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x";

INSTANTIATE_TEST_SUITE_P(
    Layouts, TrustedModuleTest,
    testing::Values(
        Case{"AsPackaged", [](const Layout&) {}, true, false},
        // the file itself
        Case{"ModuleWritableByGroup", [](const Layout& l) { chmod((l / kModule).c_str(), 0664); },
             false, false},
        Case{"ModuleWritableByOthers", [](const Layout& l) { chmod((l / kModule).c_str(), 0646); },
             false, false},
        Case{"ModuleOfSomeoneElse", [](const Layout& l) { owner(l / kModule, kSomeoneElse); },
             false, true},
        Case{"ModuleASymbolicLink",
             [](const Layout& l) {
               fs::rename(l / kModule, l / "lib/kantrell/real.so");
               fs::create_symlink("real.so", l / kModule);
             },
             false, false},
        Case{"ModuleAFifo",
             [](const Layout& l) {
               fs::remove(l / kModule);
               mkfifo((l / kModule).c_str(), 0644);
             },
             false, false},
        Case{"ModuleAFolder",
             [](const Layout& l) {
               fs::remove(l / kModule);
               fs::create_directory(l / kModule);
             },
             false, false},
        // the folders down to it
        Case{"ModuleFolderASymbolicLink",
             [](const Layout& l) {
               fs::rename(l / "lib/kantrell", l / "lib/real");
               fs::create_directory_symlink("real", l / "lib/kantrell");
             },
             false, false},
        Case{"LibOfSomeoneElse", [](const Layout& l) { owner(l / "lib", kSomeoneElse); }, false,
             true},
        Case{"PrefixOfSomeoneElse", [](const Layout& l) { owner(l.prefix(), kSomeoneElse); }, false,
             true},
        Case{"ModuleFolderWritableByOthers",
             [](const Layout& l) { chmod((l / "lib/kantrell").c_str(), 0757); }, false, false},
        Case{"ModuleFolderWritableByOthersWhoRemoveOnlyTheirOwn",
             [](const Layout& l) { chmod((l / "lib/kantrell").c_str(), 01777); }, true, false},
        Case{"LibWritableByAForeignGroup",
             [](const Layout& l) {
               owner(l / "lib", 0, kSomeoneElse);
               chmod((l / "lib").c_str(), 0775);
             },
             false, true},
        Case{"LibWritableByRootsGroup",
             [](const Layout& l) {
               owner(l / "lib", 0, 0);
               chmod((l / "lib").c_str(), 0775);
             },
             true, true},
        // the program's own folder
        Case{"BinOfSomeoneElse", [](const Layout& l) { owner(l / "bin", kSomeoneElse); }, false,
             true},
        Case{"BinWritableByOthers", [](const Layout& l) { chmod((l / "bin").c_str(), 0757); },
             false, false},
        // access ACLs
        Case{"ModuleFolderWithAnAclEntryForAnotherUser",
             [](const Layout& l) { acl(l / "lib/kantrell", kFolderWritableByNobody); }, false,
             false},
        Case{"ModuleFolderWithAnAclEntryForAForeignGroup",
             [](const Layout& l) {
               acl(l / "lib/kantrell", "u::rwx,g::r-x,g:65534:rwx,m::rwx,o::r-x");
             },
             false, false},
        Case{
            "ModuleFolderWithAnAclEntryForRoot",
            [](const Layout& l) { acl(l / "lib/kantrell", "u::rwx,u:0:rwx,g::r-x,m::rwx,o::r-x"); },
            true, false},
        Case{"ModuleFolderWithAnAclEntryTheMaskTakesWriteFrom",
             [](const Layout& l) {
               acl(l / "lib/kantrell", "u::rwx,u:65534:rwx,g::r-x,m::r-x,o::r-x");
             },
             true, false},
        Case{"ModuleWithAnAclEntryForAnotherUser",
             [](const Layout& l) { acl(l / kModule, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--"); },
             false, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.layout); });

INSTANTIATE_TEST_SUITE_P(
    Layouts, RaisedTrustedModuleTest,
    testing::Values(
        Case{"AsPackaged", [](const Layout&) {}, true, true},
        Case{"ModuleFolderOfAnotherUser",
             [](const Layout& l) { owner(l / "lib/kantrell", kSomeoneElse); }, false, true},
        // Trusted in a program run by its user: the owner could change the program itself.
        Case{"ProgramAndModuleOfTheirOwner",
             [](const Layout& l) {
               owner(l / "bin/kantrell", kSomeoneElse);
               owner(l / kModule, kSomeoneElse);
             },
             false, true},
        Case{"ModuleFolderWritableByOthersWhoRemoveOnlyTheirOwn",
             [](const Layout& l) { chmod((l / "lib/kantrell").c_str(), 01777); }, false, true},
        Case{"LibWritableByAForeignGroup",
             [](const Layout& l) {
               owner(l / "lib", 0, kSomeoneElse);
               chmod((l / "lib").c_str(), 0775);
             },
             false, true},
        Case{"LibWritableByRootsGroup", [](const Layout& l) { chmod((l / "lib").c_str(), 0775); },
             true, true},
        Case{"ModuleFolderWithAnAclEntryForAnotherUser",
             [](const Layout& l) { acl(l / "lib/kantrell", kFolderWritableByNobody); }, false,
             true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.layout); });

TEST(TrustedModuleOwnerTest, TheProgramsOwnerIsTrustedLikeRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file another owner";
  const Layout layout;
  owner(layout / kModule, kSomeoneElse);
  EXPECT_FALSE(layout.opens(0));
  EXPECT_TRUE(layout.opens(kSomeoneElse)) << "whoever could change the program itself";
}

}  // namespace
}  // namespace kantrell
