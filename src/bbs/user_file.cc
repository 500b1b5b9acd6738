/*
 * Finds records by position: the file size gives the number of whole records, and a record's
 * number times its size gives its offset. Both public functions open and count through
 * OpenUserFile, then close the file themselves on every path after a successful open. A read error
 * takes precedence over a close error.
 */
#include "bbs/user_file.h"

#include <string>

#include "platform/file_io.h"
#include "platform/open_file.h"

namespace zantobel {
namespace {

// Opens data_path + "user.lst" and counts its whole records.
int OpenUserFile(std::string_view data_path, FileHandle& fd, std::uint64_t& record_count) {
  std::uint64_t size = 0;
  if (int error = OpenForReading(CutFileName(std::string(data_path) + "user.lst"), fd, size)) return error;
  // The division drops a partial record at the end: 4185 bytes give 2.
  record_count = size / kUserRecordSize;
  return 0;
}

}  // namespace

int LoadCallerRecord(std::int16_t user_number, std::string_view data_path, std::optional<UserRecord>& record) {
  record.reset();
  FileHandle fd;
  std::uint64_t record_count = 0;
  if (int error = OpenUserFile(data_path, fd, record_count)) return error;
  // The range check comes before any read; a number without a record leaves record empty, and only
  // closing can still fail.
  if (user_number < 0 || static_cast<std::uint64_t>(user_number) >= record_count) return CloseFile(fd);

  // Read in place: the record is 2 KB, which counts on the DOS program's stack.
  UserRecord& loaded = record.emplace();
  const std::uint64_t offset = static_cast<std::uint64_t>(user_number) * kUserRecordSize;
  const int read_error = ReadExactlyAt(fd, loaded.Bytes.data(), loaded.Bytes.size(), offset);
  const int close_error = CloseFile(fd);
  // After a failure the caller must not see a partly filled record.
  if (read_error != 0 || close_error != 0) record.reset();
  return read_error != 0 ? read_error : close_error;
}

int ForEachCallerRecord(std::string_view data_path, std::uint64_t most,
                        void (*visit)(void* context, std::uint64_t number, const UserRecord& record), void* context) {
  FileHandle fd;
  std::uint64_t record_count = 0;
  if (int error = OpenUserFile(data_path, fd, record_count)) return error;
  int read_error = 0;
  UserRecord record;
  // The same buffer is reused for each record, so visit must copy what it wants to keep. A failed
  // read ends the loop, but the records before it have already been handed over.
  for (std::uint64_t n = 1; n < record_count && n <= most && read_error == 0; ++n) {
    read_error = ReadExactlyAt(fd, record.Bytes.data(), record.Bytes.size(), n * kUserRecordSize);
    if (read_error == 0) visit(context, n, record);
  }
  const int close_error = CloseFile(fd);
  return read_error != 0 ? read_error : close_error;
}

}  // namespace zantobel
