/*
 * Turns the owner and group numbers and mode bits that the walk already read for an entry into
 * names and the ten-character mode of ls. read() looks each number up in its own map and asks the
 * system only on a miss, caching whatever it gets, so each account costs one system look-up.
 * nameOf does that look-up with a growing buffer, and modeText builds the mode string.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
#include <vector>

#include "report/owner_names.h"

namespace qv {

namespace {

// The name of a user (or group) from getpwuid_r (getgrgid_r), its number
// when it has none.
template <typename Record, typename Id>
std::string nameOf(Id id, int (*lookUp)(Id, Record*, char*, size_t, Record**),
                   char* Record::*field) {
  // The buffer starts at 1024 bytes and doubles on each ERANGE until it reaches 1 MiB (1024, 2048,
  // … 1048576); an ERANGE at that size gives up.
  std::vector<char> buffer(1024);
  Record record;
  Record* found = nullptr;
  int error;
  while ((error = lookUp(id, &record, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  // A failed look-up, or an id with no record (error 0, found null), gives the decimal number, as
  // uid 1234 gives "1234".
  if (error != 0 || found == nullptr) return std::to_string(id);
  return found->*field;
}

// The ten characters of ls: type, then rwx for owner, group and others,
// with s/S and t/T for the set-id and sticky bits.
std::string modeText(mode_t mode) {
  std::string text(10, '-');
  // The type tests exclude one another; a regular file, or any type not tested, keeps '-'.
  if (S_ISDIR(mode)) text[0] = 'd';
  if (S_ISLNK(mode)) text[0] = 'l';
  if (S_ISCHR(mode)) text[0] = 'c';
  if (S_ISBLK(mode)) text[0] = 'b';
  if (S_ISFIFO(mode)) text[0] = 'p';
  if (S_ISSOCK(mode)) text[0] = 's';
  const mode_t bits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                         S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
  for (size_t i = 0; i < 9; ++i) {
    if ((mode & bits[i]) != 0) text[i + 1] = "rwx"[i % 3];
  }
  const struct {
    mode_t bit;
    size_t at;
    char withX, withoutX;
  } special[] = {{S_ISUID, 3, 's', 'S'}, {S_ISGID, 6, 's', 'S'}, {S_ISVTX, 9, 't', 'T'}};
  for (const auto& s : special) {
    // Indices 3, 6 and 9 are the x places of owner, group and others: mode 04755 gives
    // "-rwsr-xr-x" and 04644 gives "-rwSr--r--".
    if ((mode & s.bit) != 0) text[s.at] = text[s.at] == 'x' ? s.withX : s.withoutX;
  }
  return text;
}

}  // namespace

struct OwnerNames::State {
  std::unordered_map<uint32_t, std::string> users;
  std::unordered_map<uint32_t, std::string> groups;
};

OwnerNames::OwnerNames() : state_(std::make_unique<State>()) {}

OwnerNames::~OwnerNames() = default;

bool OwnerNames::read(const DirEntry& entry, NativeView, NativeView, Ownership& out) {
  // A mode of zero means the walk read no details for this entry, so its owner is unknown.
  if (entry.mode == 0) {
    out = Ownership();
    return false;
  }
  auto userName = state_->users.find(entry.ownerId);
  if (userName == state_->users.end()) {
    std::string name = nameOf<passwd, uid_t>(entry.ownerId, getpwuid_r, &passwd::pw_name);
    // The number used when there is no name is cached too, so a nameless account is also looked up
    // only once.
    userName = state_->users.emplace(entry.ownerId, std::move(name)).first;
  }
  auto groupName = state_->groups.find(entry.groupId);
  if (groupName == state_->groups.end()) {
    std::string name = nameOf<group, gid_t>(entry.groupId, getgrgid_r, &group::gr_name);
    groupName = state_->groups.emplace(entry.groupId, std::move(name)).first;
  }
  out.owner = userName->second;
  out.group = groupName->second;
  out.mode = modeText(static_cast<mode_t>(entry.mode));
  return true;
}

}  // namespace qv
