// TemplateConverter: turns the SysOp's template into the finished screen.
//
// The template is copied byte for byte; every "@" and the character after
// it are replaced by that code's Replacement. A replacement is seldom two
// columns wide, so ColumnShift keeps the difference, and at the next
// cursor-movement sequence a compensating cursor move is written first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "template/buffered_writer.h"
#include "template/replacements.h"
#include "template/template_reader.h"

namespace zantobel {

struct ConversionSwitches {
  bool NoAbortSwitch = false;  // "@!" in front: Telegard will not let the caller abort the screen
  bool PauseSwitch = false;    // CR LF "@9" CR LF after it: Telegard pauses
};

// What a stretch of the screen came from, in the order the stretches are
// written. The template checker asks the converter for them; the program
// does not.
enum class PieceKind : std::uint8_t {
  kArt,          // template bytes copied: a run, a byte, a gathered cursor sequence (past the end: 0x1A)
  kValue,        // a code's Replacement
  kRealignment,  // the compensating cursor move written before a gathered cursor sequence
  kSwitchCode,   // "@!" in front of the screen, or the pause after it
};

struct ScreenPiece {
  PieceKind Kind;
  // The template offset of the first byte copied, of a code's "@", or of
  // the ESC that a realignment precedes. Bytes at or past the template's
  // size are the 0x1A that the reader gives at the end.
  std::uint64_t TemplateOffset;
  std::size_t Length;      // bytes written
  std::int16_t Shift = 0;  // a realignment: the ColumnShift it undoes
};

struct ConversionTrace {
  std::vector<ScreenPiece> Pieces;
  // When Take is set, the pieces are handed to it whenever kTraceBatch of
  // them have gathered, after the writer has been flushed (so every byte
  // they describe has been written), and then dropped: a long conversion
  // can be followed in bounded memory. What is left at the end stays in Pieces.
  void (*Take)(void* context, std::span<const ScreenPiece> pieces) = nullptr;
  void* Context = nullptr;
};

inline constexpr std::size_t kTraceBatch = 4096;

// Converts everything reader holds into writer, with codes giving every
// code's replacement, and flushes writer. Returns 0, kDosDiskReadError when
// the template could not be read whole (writer is then not flushed), or
// kDosDiskWriteError when the screen could not be written.
int ConvertStream(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                  ConversionSwitches switches);

// The same, recording in trace each stretch written: for the template
// checker. A function of its own, so that a program that never traces
// carries none of the recording.
int ConvertStreamTraced(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                        ConversionSwitches switches, ConversionTrace& trace);

}  // namespace zantobel
