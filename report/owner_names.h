// OwnerNames tells who owns an entry: on POSIX the names of its owner and
// group and its mode as ls shows it (-rwxr-x---), from the details the walk
// read; on Windows the owner account of its security descriptor. Names are
// looked up once per number or SID and kept, so that a large tree costs one
// look-up per account, not per entry. An OwnerNames owns that cache and is
// used by one thread.
#pragma once

#include <memory>
#include <string>

#include "base/platform.h"
#include "report/find_handle.h"

namespace qv {

// Who owns one entry. Names are native (UTF-8 bytes on POSIX); an account
// without a name is its number (POSIX) or SID string (S-1-5-...). group and
// mode are empty where the platform has none.
struct Ownership {
  NativeString owner;
  NativeString group;
  std::string mode;
};

class OwnerNames {
 public:
  OwnerNames();
  ~OwnerNames();
  OwnerNames(const OwnerNames&) = delete;
  OwnerNames& operator=(const OwnerNames&) = delete;

  // Fills out for the entry of record entry (details read) named name in
  // directory (native, ending in the separator). False, with out cleared,
  // when its owner is not known (its details could not be read, or the
  // system would not tell).
  bool read(const DirEntry& entry, NativeView directory, NativeView name, Ownership& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qv
