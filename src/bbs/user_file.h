// user.lst, the BBS's user file: an array of 2089-byte records, record n
// for user number n.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "bbs/user_record.h"

namespace zantobel {

// Loads record user_number of data_path + "user.lst" (the joined name cut
// to 79 characters), opened read-only. Returns 0 with record set, or with
// record empty when user_number is negative or not below the number of
// whole records; or the DOS error number of the failed open, size query,
// read or close. One size query and one read of one record: the cost does
// not depend on how many users the file holds.
int LoadCallerRecord(std::int16_t user_number, std::string_view data_path, std::optional<UserRecord>& record);

// Every whole record from record 1 on (record 0 is never a caller), for the
// template checker: one open and one pass. Returns 0 or the DOS error number.
int LoadEveryCallerRecord(std::string_view data_path, std::vector<UserRecord>& records);

}  // namespace zantobel
