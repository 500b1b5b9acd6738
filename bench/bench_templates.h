// The benchmark's generated templates and caller.
#pragma once

#include <cstddef>
#include <string>

#include "bbs/user_record.h"
#include "bbs_fixture.h"

namespace zantobel::bench {

// Repeats line until size bytes.
inline std::string Repeated(const std::string& line, std::size_t size) {
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

// ANSI art without codes: colours, CP437 blocks and cursor moves.
inline std::string PlainArt(std::size_t size) {
  return Repeated(
      "\x1b[0;1;34m\xdb\xdb\xdb\xb2\xb2\xb1\xb1\xb0\xb0 \x1b[0;36m\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xbb \x1b[1;33m"
      "Welcome to the board\x1b[12C\x1b[0;35m\xb0\xb1\xb2\xdb\x1b[0m\r\n",
      size);
}

// Text with a code every few bytes.
inline std::string CodeDenseText(std::size_t size) {
  return Repeated("Name @N from @C, @5 calls, ratio @) @U; last on @L, @3 @Z\r\n", size);
}

// Colour changes after codes that change the width: every ESC is gathered
// and looked at while the shift is pending; one cursor move per line ends it.
inline std::string EscapeDenseArt(std::size_t size) {
  return Repeated(
      "@N\x1b[1;31m\xdb\x1b[0;32m\xb1\x1b[1;33m\xb2\x1b[0;34m\xdb\x1b[1;35m\xb0\x1b[0;36m\xdb\x1b[1;37m\xb1"
      "\x1b[0;31m\xdb\x1b[1;32m\xb2\x1b[0;33m\xdb\x1b[10C|\r\n",
      size);
}

// A template of many pages as a SysOp draws them: a box per page, each row
// a label, a code and a cursor move to the right border, then ESC[2J.
inline std::string PagedBoxes(std::size_t size) {
  std::string page = "\x1b[2J\x1b[0;1;36m\xc9" + std::string(60, '\xcd') + "\xbb\r\n";
  for (const char* row : {"Name  @N", "City  @C", "Calls @E", "Ratio @U", "Last  @L", "Sex   @3"}) {
    page += "\xba \x1b[0;36m" + std::string(row) + "\x1b[40C\x1b[1;36m\xba\r\n";
  }
  page += "\xc8" + std::string(60, '\xcd') + "\xbc\x1b[0m\r\n";
  return Repeated(page, size);
}

inline UserRecord BenchCaller() {
  UserRecord record;
  PutShortString(record.Bytes, kUserFieldN, "Night Owl");
  PutShortString(record.Bytes, kUserFieldC, "Portsmouth, Hants");
  PutShortString(record.Bytes, kUserFieldZ, "PO1 2AB");
  PutShortString(record.Bytes, kUserFieldL, "12/21/26");
  PutU8(record.Bytes, kUserField3, 'F');
  PutS16(record.Bytes, kUserField5, 120);
  PutS16(record.Bytes, kUserField8, 87);
  PutS16(record.Bytes, kUserField9, 8);
  PutS32(record.Bytes, kUserFieldE, 2048);
  PutS16(record.Bytes, kUserFieldG, 48);
  return record;
}

}  // namespace zantobel::bench
