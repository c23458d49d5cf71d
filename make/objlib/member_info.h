#pragma once
// Records handed out by the library reader: the information about one
// member and the symbol records of a symbol scan.
#include <cstdint>
#include <functional>
#include <string>

namespace objlib {

// Time stamps are signed 32-bit seconds since 1 January 1970; 0 means none.
using TimeStamp = std::int32_t;

// Where the fields of an OMF member's information came from.
enum SourceFlags : unsigned {
  kFromModuleNameComment = 0x01,
  kFromModuleHeader = 0x02,  // always set; also set by a member-header comment
  kFromTextDateComment = 0x04,
  kFromTimeStampComment = 0x08,
};

enum ObjectKind : int {
  kObject16Bit = 2,
  kObject386 = 4,
};

struct MemberInfo {
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t size = 0;
  TimeStamp time = 0;
  unsigned source_flags = 0;
  int object_kind = kObject16Bit;
  std::string name;
};

// Symbol flags: the global bit plus a kind in the low bits.
enum SymbolFlags : unsigned {
  kSymbolGlobal = 0x10,
  kSymbolKindMask = 0x0F,
  kSymbolCode = 0x01,  // also "defined" where the kind is not known
  kSymbolData = 0x02,
  kSymbolUninitialised = 0x03,
  kSymbolUndefined = 0x04,
  kSymbolAbsolute = 0x05,
  kSymbolLineNumber = 0x06,
  kSymbolOtherSection = 0x0A,
};

constexpr std::size_t kMaxSymbolName = 99;

struct SymbolRecord {
  std::string name;  // at most kMaxSymbolName characters
  int section = 0;   // COFF section number or OMF segment index
  std::uint32_t value = 0;
  unsigned flags = 0;
};

// True when the record defines a global symbol (a global that is not an
// undefined reference).
inline bool defines_global(const SymbolRecord& symbol) {
  return (symbol.flags & kSymbolGlobal) != 0 &&
         (symbol.flags & kSymbolKindMask) != kSymbolUndefined;
}

// Called for each symbol of a scan; returning false ends the scan early.
using SymbolCallback = std::function<bool(const SymbolRecord&)>;

}  // namespace objlib
