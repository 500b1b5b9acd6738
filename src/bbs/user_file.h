// user.lst, the BBS's user file: an array of 2089-byte records, record n
// for user number n.
#pragma once

#include <cstdint>
#include <string_view>

#include "bbs/user_record.h"
#include "platform/dos_error.h"

namespace zantobel {

enum class CallerRecordResult {
  kLoaded,
  kInvalidUserNumber,  // negative, or not below the number of whole records
  kFailed,             // a fatal I/O error, in error
};

// Loads record user_number of data_path + "user.lst" (the joined name cut
// to 79 characters). One size query, one read of one record: the cost does
// not depend on how many users the file holds. Opened read-only.
CallerRecordResult LoadCallerRecord(std::int16_t user_number, std::string_view data_path, UserRecord& record,
                                    IoError& error);

}  // namespace zantobel
