// user.lst, the BBS's user file: an array of 2089-byte records, record n
// for user number n.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "bbs/user_record.h"

namespace zantobel {

// Loads record user_number of data_path + "user.lst" (the joined name cut
// to 79 characters), opened read-only. Returns 0 with record set, or with
// record empty when user_number is negative or not below the number of
// whole records; or the DOS error number of the failed open, size query,
// read or close. One size query and one read of one record: the cost does
// not depend on how many users the file holds.
[[nodiscard]] int LoadCallerRecord(std::int16_t user_number, std::string_view data_path,
                                   std::optional<UserRecord>& record);

// Hands the whole records from record 1 on (record 0 is never a caller), at
// most most of them, to visit with their numbers, one at a time, for the
// template checker: one open and one pass, one record in memory however
// large the file. Returns 0 or the DOS error number.
[[nodiscard]] int ForEachCallerRecord(std::string_view data_path, std::uint64_t most,
                                      void (*visit)(void* context, std::uint64_t number, const UserRecord& record),
                                      void* context);

}  // namespace zantobel
