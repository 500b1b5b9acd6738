// Writes the sample BBS into a directory: status.dat, DATA\USER.LST with a
// few callers, the template INFO.ANS, and HABITS.ANS and MENDED.ANS (the
// habits that break alignment, and the same box with them mended), all from
// the readable values below.
//
//   zantobel_make_sample DIRECTORY
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "bbs/user_record.h"
#include "bbs_fixture.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

struct FieldValue {
  char Code;  // the code that shows the field
  std::string Text;
  std::int32_t Number = 0;
};

const CodeEntry& EntryFor(char code) {
  for (const CodeEntry& entry : CodeTable()) {
    if (entry.Code == code) return entry;
  }
  std::fprintf(stderr, "no code %c\n", code);
  std::abort();
}

void PutField(UserRecord& record, const FieldSource& field, const FieldValue& value) {
  switch (field.Type) {
    case FieldType::kText:
      if (value.Text.size() >= FieldRoom(field)) {
        std::fprintf(stderr, "\"%s\" does not fit the field at %d\n", value.Text.c_str(), field.Offset);
        std::abort();
      }
      PutShortString(record.Bytes, field.Offset, value.Text);
      break;
    case FieldType::kSexCharacter:
      PutU8(record.Bytes, field.Offset, static_cast<std::uint8_t>(value.Text.at(0)));
      break;
    case FieldType::kU8:
      PutU8(record.Bytes, field.Offset, static_cast<std::uint8_t>(value.Number));
      break;
    case FieldType::kS16:
      PutS16(record.Bytes, field.Offset, static_cast<std::int16_t>(value.Number));
      break;
    case FieldType::kS32:
      PutS32(record.Bytes, field.Offset, value.Number);
      break;
  }
}

UserRecord MakeUser(const std::vector<FieldValue>& values) {
  UserRecord record;
  for (const FieldValue& value : values) PutField(record, EntryFor(value.Code).Source, value);
  return record;
}

// Ratios show other codes' counters: "@)" is "@8" / "@9", "@(" is "@>" / "@<",
// "@Q" is "@5" / "@G" and "@U" is "@E" / "@G".
const std::vector<std::vector<FieldValue>> kCallers = {
    {{'N', "SysOp"}, {'R', "The SysOp"}, {'3', "M"}},
    {
        {'N', "Night Owl"},
        {'R', "Ada Quill"},
        {'A', "12 Harbour Lane"},
        {'C', "Portsmouth, Hants"},
        {'Z', "PO1 2AB"},
        {'P', "023-555-0101"},
        {'B', "01/02/70"},
        {'3', "f"},
        {'$', "Amiga 500"},
        {'F', "03/14/93"},
        {'L', "12/21/26"},
        {'T', "Night owl of the south"},
        {'O', "Calls after midnight, always polite."},
        {'W', "Runs a FidoNet point."},
        {'K', "Likes ANSI art and door games."},
        {'1', "", 80},
        {'2', "", 24},
        {'S', "", 50},
        {'D', "", 20},
        {'4', "", 3},
        {'5', "", 120},
        {'6', "", 7},
        {'7', "", 2},
        {'8', "", 87},
        {'9', "", 8},
        {'>', "", 100000},
        {'<', "", 3},
        {'0', "", 42},
        {'E', "", 2048},
        {'G', "", 48},
        {'H', "", 9},
        {'I', "", 1},
        {'J', "", 365},
    },
    {
        // Nothing to divide by: every ratio shows N/A.
        {'N', "Quiet Lurker"}, {'R', "Ben Still"}, {'A', "1 Mill Road"},
        {'C', "Ely, Cambs"},   {'Z', "CB7 4AA"},   {'P', "01353-555-02"},
        {'B', "07/07/77"},     {'3', "m"},         {'$', "IBM PC/XT"},
        {'F', "06/01/94"},     {'L', "11/30/26"},  {'T', "Reads everything"},
        {'O', "Never posts."}, {'W', ""},          {'K', ""},
        {'1', "", 80},         {'2', "", 25},      {'S', "", 10},
        {'D', "", 10},         {'4', "", 0},       {'5', "", 0},
        {'6', "", 0},          {'7', "", 0},       {'8', "", 5},
        {'9', "", 0},          {'>', "", 5},       {'<', "", 0},
        {'0', "", 0},          {'E', "", 0},       {'G', "", 0},
        {'H', "", 0},          {'I', "", 0},       {'J', "", 1},
    },
    {
        // A name of the field's full 36 characters and negative counters.
        {'N', "The Extraordinarily Verbose Modemer"},
        {'R', "Maximilian Bartholomew Fotheringay"},
        {'A', "The Old Rectory, Long Lane End"},
        {'C', "Little Snoring, Norfolk, UK"},
        {'Z', "NR21 0XX"},
        {'P', "01328-555-03"},
        {'B', "12/31/59"},
        {'3', "M"},
        {'$', "Atari 1040ST, 4 MB"},
        {'F', "01/01/90"},
        {'L', "12/22/26"},
        {'T', "Writes very long messages"},
        {'O', "Forty characters of note, exactly this."},
        {'W', "Another note line."},
        {'K', "The longest field has room for sixty-eight characters; this one too."},
        {'1', "", 132},
        {'2', "", 50},
        {'S', "", 255},
        {'D', "", 255},
        {'4', "", 9},
        {'5', "", -5},
        {'6', "", 32767},
        {'7', "", -32768},
        {'8', "", -1},
        {'9', "", 1000},
        {'>', "", -2147483647 - 1},
        {'<', "", 1},
        {'0', "", -1},
        {'E', "", 99999},
        {'G', "", 7},
        {'H', "", 1234},
        {'I', "", 255},
        {'J', "", -32768},
    },
};

// The template: a box drawn with CP437 lines. After each code, the cursor
// is moved right to the next border with ESC[nC, so the border stays in
// place whatever the width of the caller's value.
struct Cell {
  char Code;
  const char* Label;
};

constexpr int kBoxRight = 79;     // column of the right border
constexpr int kCellDivider = 40;  // column of the divider in two-cell rows
constexpr int kLabelWidth = 11;

const std::vector<std::vector<Cell>> kRows = {
    {{'N', "Handle"}},
    {{'R', "Real name"}},
    {{'A', "Street"}},
    {{'C', "City"}},
    {{'T', "Title"}},  // up to 30 characters: more than a cell of a two-cell row holds
    {{'Z', "Postcode"}, {'P', "Phone"}},
    {{'B', "Born"}, {'3', "Sex"}},
    {{'$', "Computer"}},
    {{'F', "First call"}, {'L', "Last call"}},
    {{'O', "Note"}},
    {{'W', "Note"}},
    {{'K', "Note"}},
    {{'S', "Byte 408"}, {'D', "Byte 409"}},
    {{'1', "Byte 391"}, {'2', "Byte 392"}},
    {{'4', "Byte 417"}, {'I', "Byte 2064"}},
    {{'5', "Word 418"}, {'6', "Word 420"}},
    {{'7', "Word 422"}, {'0', "Word 2020"}},
    {{'8', "Word 2008"}, {'9', "Word 2010"}},
    {{'G', "Word 2059"}, {'H', "Word 2061"}},
    {{'J', "Word 2085"}, {'E', "Long 2055"}},
    {{'>', "Long 2012"}, {'<', "Long 2016"}},
    {{'(', "Long ratio"}, {')', "Word ratio"}},
    {{'Q', "418 / 2059"}, {'U', "2055 / 2059"}},
};

constexpr const char* kBorderColour = "\x1b[0;1;36m";
constexpr const char* kLabelColour = "\x1b[0;36m";
constexpr const char* kValueColour = "\x1b[1;33m";
constexpr const char* kTitleColour = "\x1b[1;37;44m";

// Template text is written here in Unicode; the file holds CP437.
std::string Cp437(const std::u32string& text) {
  std::string bytes;
  for (char32_t c : text) {
    const std::optional<std::uint8_t> byte = UnicodeToCp437(c);
    if (!byte) std::abort();
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

std::string Repeat(const std::u32string& text, int count) {
  std::u32string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return Cp437(repeated);
}

std::string CursorForward(int columns) { return "\x1b[" + std::to_string(columns) + "C"; }

// One cell: its label and code from column `from`, then the cursor on to
// column `to`, where the next border goes.
std::string CellBytes(const Cell& cell, int from, int to) {
  std::string label = std::string(" ") + cell.Label;
  label.resize(kLabelWidth + 1, ' ');
  const std::string code = std::string("@") + cell.Code;
  const int written = static_cast<int>(label.size() + 2 + code.size());
  return kLabelColour + label + ": " + kValueColour + code + CursorForward(to - from - written) + kBorderColour;
}

std::string TemplateBytes() {
  const std::string line_end = "\r\n";
  const std::string title = " Caller information ";
  std::string art = kBorderColour + Cp437(U"\u2554\u2550\u2550") + kTitleColour + title + kBorderColour +
                    Repeat(U"\u2550", kBoxRight - 4 - static_cast<int>(title.size())) + Cp437(U"\u2557") + line_end;
  for (const std::vector<Cell>& row : kRows) {
    art += Cp437(U"\u2551");
    if (row.size() == 1) {
      art += CellBytes(row[0], 2, kBoxRight);
    } else {
      art += CellBytes(row[0], 2, kCellDivider) + Cp437(U"\u2502");
      art += CellBytes(row[1], kCellDivider + 1, kBoxRight);
    }
    art += Cp437(U"\u2551") + line_end;
  }
  art += Cp437(U"\u255A") + Repeat(U"\u2550", kBoxRight - 2) + Cp437(U"\u255D") + "\x1b[0m" + line_end;
  // Like most art files, the template ends with 0x1A; what follows it is not part of the screen.
  art +=
      "\x1a"
      "Sample template written by zantobel_make_sample.";
  return art;
}

// A box with the four habits that break alignment for a caller with long
// values, one row each, or with each habit mended as zantobel-check --fix
// mends it: the screen cleared first, so that a cursor move may stand in
// for blanks, and every move it writes five bytes long.
constexpr int kHabitsRight = 72;  // the right border's column

std::string HabitsBytes(bool mended) {
  const std::string line_end = "\r\n";
  const std::string border = Cp437(U"\u2551");
  // The right border at kHabitsRight after `written` columns of the row:
  // blanks as some ANSI editors save them, or the cursor move that mends it.
  const auto to_border = [&](int written, bool with_move) {
    const int gap = kHabitsRight - 1 - written;
    return (with_move ? CursorForward(gap) : std::string(static_cast<std::size_t>(gap), ' ')) + kBorderColour + border +
           line_end;
  };
  const std::string title = " Habits that break alignment ";
  std::string art = "\x1b[2J" + std::string(kBorderColour) + Cp437(U"\u2554\u2550\u2550") + title +
                    Repeat(U"\u2550", kHabitsRight - 4 - static_cast<int>(title.size())) + Cp437(U"\u2557") + line_end;
  // 1. A sentence with a code, then blanks up to the border.
  const std::string sentence = " Hi @N, good to see you!";
  art += border + kValueColour + sentence + to_border(1 + static_cast<int>(sentence.size()), mended);
  // 2. A border placed with ESC[row;colH after a code: the shift stays pending past it.
  art += border + kLabelColour + " Name: " + kValueColour + "@N";
  if (mended) art += "\x1b[01C";
  art += "\x1b[3;" + std::to_string(kHabitsRight) + "H" + kBorderColour + border + line_end;
  // 3. Blanks in place of ESC[nC.
  art += border + kLabelColour + " Phone: " + kValueColour + "@P" + to_border(11, mended);
  // 4. A code at a line end: the next row's cursor move undoes its shift.
  art += border + kLabelColour + " Note: " + kValueColour + "@T";
  if (mended) art += "\x1b[01C";
  art += line_end;
  art += border + kLabelColour + " Calls: " + kValueColour + "@E" + to_border(11, true);
  art += Cp437(U"\u255A") + Repeat(U"\u2550", kHabitsRight - 2) + Cp437(U"\u255D") + "\x1b[0m" + line_end;
  return art;
}

}  // namespace
}  // namespace zantobel

int main(int argc, char** argv) {
  using namespace zantobel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: zantobel_make_sample DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const char* sub : {"", "/DATA", "/AFILES"}) mkdir((dir + sub).c_str(), 0755);
  WriteFileBytes(dir + "/status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  Bytes users;
  for (const auto& caller : kCallers) {
    const UserRecord record = MakeUser(caller);
    users.insert(users.end(), record.Bytes.begin(), record.Bytes.end());
  }
  WriteFileBytes(dir + "/DATA/USER.LST", users);
  WriteFileBytes(dir + "/INFO.ANS", ToBytes(TemplateBytes()));
  WriteFileBytes(dir + "/HABITS.ANS", ToBytes(HabitsBytes(false)));
  WriteFileBytes(dir + "/MENDED.ANS", ToBytes(HabitsBytes(true)));
  return 0;
}
