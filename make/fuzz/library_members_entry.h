#pragma once
#include <cstddef>
#include <cstdint>

namespace mk {

// Runs make's library-member paths over one input taken as a library:
// member times (fresh and cached), touching, missing members and the
// symbol search with its mapping of a lib((symbol)) cell. Returns 0;
// shared by the fuzzer and the corpus replay test.
int fuzz_library_members_one(const std::uint8_t* data, std::size_t size);

}  // namespace mk
