/*
 * Reads an entry's owner from its file's security descriptor by full path and turns the owner SID
 * into its string form, which keys a cache of DOMAIN\name results. LocalMemory frees on scope exit
 * what these calls return for LocalFree. The walk's record of the entry is unused, and group and
 * mode stay empty.
 */
#include <windows.h>
// windows.h first: these need its types.
#include <aclapi.h>
#include <sddl.h>

#include <map>

#include "base/platform_win32.h"
#include "report/owner_names.h"

namespace qv {

namespace {

class LocalMemory {
 public:
  LocalMemory() = default;
  ~LocalMemory() {
    if (memory_ != nullptr) LocalFree(memory_);
  }
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;
  HLOCAL* out() { return &memory_; }

 private:
  HLOCAL memory_ = nullptr;
};

// DOMAIN\name of sid, or empty when the system knows no name for it.
std::wstring accountOf(PSID sid) {
  wchar_t name[256], domain[256];
  DWORD nameLength = 256, domainLength = 256;
  SID_NAME_USE use;
  // A name or domain longer than 255 characters fails here like an unknown SID, and the SID string
  // is shown instead.
  if (!LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use)) {
    return std::wstring();
  }
  std::wstring account = domain;
  // An empty domain gives just the name, with no leading backslash.
  if (!account.empty()) account += L'\\';
  return account + name;
}

}  // namespace

struct OwnerNames::State {
  std::map<std::wstring, std::wstring> accounts;  // SID string to name
};

OwnerNames::OwnerNames() : state_(std::make_unique<State>()) {}

OwnerNames::~OwnerNames() = default;

bool OwnerNames::read(const DirEntry&, NativeView directory, NativeView name, Ownership& out) {
  // Cleared first, so every false return below leaves out empty.
  out = Ownership();
  PSID owner = nullptr;
  // owner points inside this descriptor, so it must live through every use of owner below,
  // accountOf included.
  LocalMemory descriptor;
  std::wstring path = win32::extendedFullPath(std::wstring(directory).append(name));
  if (GetNamedSecurityInfoW(
          path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
          nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.out())) != ERROR_SUCCESS ||
      owner == nullptr) {
    return false;
  }
  LocalMemory sidText;
  if (!ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(sidText.out()))) return false;
  std::wstring key = reinterpret_cast<const wchar_t*>(*sidText.out());
  auto found = state_->accounts.find(key);
  if (found == state_->accounts.end()) {
    std::wstring account = accountOf(owner);
    // A SID with no name is cached as its own string, so it is looked up only once.
    found = state_->accounts.emplace(key, account.empty() ? key : account).first;
  }
  out.owner = found->second;
  return true;
}

}  // namespace qv
