#include "template/template_converter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/error.h"

namespace zantobel {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kCodeStart = '@';
constexpr std::size_t kCursorSequenceSize = 5;
// What the converter gathers at an ESC while a shift is pending: the ESC and the four bytes after it.
using CursorSequence = std::uint8_t[kCursorSequenceSize];
// Runs up to this long are copied with one fixed-size move.
constexpr std::size_t kShortRun = 32;
static_assert(kShortRun <= kReadSlack);

// The converter's state while it runs; SubstituteCode reads and updates it.
// The converter is compiled twice from the same source: with kTraced for
// the template checker, which wants every stretch recorded, and without it
// for the program, where the recording costs nothing at all.
template <bool kTraced>
struct Conversion {
  TemplateReader& Reader;
  BufferedWriter& Writer;
  const ReplacementTable& Codes;
  ConversionTrace* Trace;
  std::int16_t ColumnShift = 0;
};

template <bool kTraced>
void Record(Conversion<kTraced>& conversion, PieceKind kind, std::uint64_t offset, std::size_t length,
            std::int16_t shift = 0) {
  if constexpr (kTraced) {
    ConversionTrace& trace = *conversion.Trace;
    trace.Pieces.push_back({kind, offset, length, shift});
    if (trace.Take != nullptr && trace.Pieces.size() >= kTraceBatch) {
      (void)FlushWriter(conversion.Writer);  // a failure stays in Failed, which the last flush reports
      trace.Take(trace.Context, trace.Pieces);
      trace.Pieces.clear();
    }
  }
}

void WriteAscii(BufferedWriter& writer, std::string_view text) {
  WriteBytes(writer, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The first byte in [p, end) that the converter must look at: a "@", a
// 0x1A, and while a shift is pending an ESC. Everything before it is copied as is.
inline const std::uint8_t* FindSpecialByByte(const std::uint8_t* p, const std::uint8_t* end, bool escapes_too) {
  for (; p < end; ++p) {
    if (*p == kCodeStart || *p == kDosEndOfFile || (escapes_too && *p == kEscape)) return p;
  }
  return end;
}

#if defined(__SSE2__)
// Which of the 16 bytes at p FindSpecial stops at: 0xFF where it does, else 0.
template <bool kEscapesToo>
__m128i SpecialBytes(const std::uint8_t* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i codes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kCodeStart)));
  // 0x1A and ESC (0x1B) differ only in their lowest bit.
  const __m128i ends = kEscapesToo ? _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE))) : bytes;
  return _mm_or_si128(codes, _mm_cmpeq_epi8(ends, _mm_set1_epi8(static_cast<char>(kDosEndOfFile))));
}

template <bool kEscapesToo>
int SpecialMask(const std::uint8_t* p) {
  return _mm_movemask_epi8(SpecialBytes<kEscapesToo>(p));
}

template <bool kEscapesToo>
bool AnySpecialIn64(const std::uint8_t* p) {
  const __m128i first = _mm_or_si128(SpecialBytes<kEscapesToo>(p), SpecialBytes<kEscapesToo>(p + 16));
  const __m128i second = _mm_or_si128(SpecialBytes<kEscapesToo>(p + 32), SpecialBytes<kEscapesToo>(p + 48));
  return _mm_movemask_epi8(_mm_or_si128(first, second)) != 0;
}

// The next one is often near (codes in text), so 16 bytes are looked at
// first. Past them, art without a pending shift is left to memchr, which
// the C library has for the widest vectors of the processor it runs on:
// once for the next "@", then for a 0x1A before it. With a shift pending,
// ESCs come every few bytes: the rest is looked at 64 bytes at a time.
template <bool kEscapesToo>
const std::uint8_t* FindSpecialIn(const std::uint8_t* p, const std::uint8_t* end) {
  if (end - p >= 16) {
    if (const int hits = SpecialMask<kEscapesToo>(p)) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
    if constexpr (!kEscapesToo) {
      const auto* code =
          static_cast<const std::uint8_t*>(std::memchr(p, kCodeStart, static_cast<std::size_t>(end - p)));
      const std::uint8_t* before = code != nullptr ? code : end;
      const auto* eof =
          static_cast<const std::uint8_t*>(std::memchr(p, kDosEndOfFile, static_cast<std::size_t>(before - p)));
      return eof != nullptr ? eof : before;
    }
    while (end - p >= 64 && !AnySpecialIn64<kEscapesToo>(p)) p += 64;
    for (; end - p >= 16; p += 16) {
      if (const int hits = SpecialMask<kEscapesToo>(p)) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
  }
  return FindSpecialByByte(p, end, kEscapesToo);
}

const std::uint8_t* FindSpecial(const std::uint8_t* p, const std::uint8_t* end, bool escapes_too) {
  return escapes_too ? FindSpecialIn<true>(p, end) : FindSpecialIn<false>(p, end);
}
#else
const std::uint8_t* FindSpecial(const std::uint8_t* p, const std::uint8_t* end, bool escapes_too) {
  return FindSpecialByByte(p, end, escapes_too);
}
#endif

// An ESC while ColumnShift is not 0 is taken with the next four bytes,
// whatever they are, and if any of the five is a cursor move letter the
// pending shift is undone first. Only the first two digits of the shift fit
// (123 becomes 12), which is what screens made for this program expect.
void WriteCursorSequence(auto& conversion, const CursorSequence& sequence, std::uint64_t offset) {
  bool moves_cursor = false;
  for (std::uint8_t byte : sequence) moves_cursor |= byte >= 'A' && byte <= 'D';
  if (moves_cursor) {
    const int shift = conversion.ColumnShift;
    char digits[8];
    const char* digits_end = std::to_chars(digits, digits + sizeof digits, std::abs(shift)).ptr;
    const std::string_view written(digits, std::min<std::size_t>(2, static_cast<std::size_t>(digits_end - digits)));
    WriteAscii(conversion.Writer, "\x1b[");
    WriteAscii(conversion.Writer, written);
    WriteByte(conversion.Writer, shift > 0 ? 'D' : 'C');
    Record(conversion, PieceKind::kRealignment, offset, 3 + written.size(), conversion.ColumnShift);
    conversion.ColumnShift = 0;
  }
  WriteBytes(conversion.Writer, sequence, kCursorSequenceSize);
  Record(conversion, PieceKind::kArt, offset, kCursorSequenceSize);
}

void RealignAtEscape(auto& conversion, std::uint64_t offset) {
  CursorSequence sequence = {kEscape};
  for (std::size_t i = 1; i < kCursorSequenceSize; ++i) sequence[i] = Next(conversion.Reader);
  WriteCursorSequence(conversion, sequence, offset);
}

// Copies all 40 bytes when they fit, which is one fixed-size move, and
// keeps only the replacement's own length.
void WriteReplacement(BufferedWriter& writer, const Replacement& replacement) {
  if (std::uint8_t* room = Room(writer, kReplacementCapacity)) {
    std::memcpy(room, replacement.Text.data(), kReplacementCapacity);
    Commit(writer, replacement.Length);
  } else {
    WriteBytes(writer, replacement.Text.data(), replacement.Length);
  }
}

// A run from the reader's buffer, which has kReadSlack bytes after its end.
void WriteRun(BufferedWriter& writer, std::span<const std::uint8_t> run) {
  std::uint8_t* room = run.size() <= kShortRun ? Room(writer, kShortRun) : nullptr;
  if (room != nullptr) {
    std::memcpy(room, run.data(), kShortRun);
    Commit(writer, run.size());
  } else {
    WriteBytes(writer, run);
  }
}

// Writes the code's Replacement and adds its width less the code's two
// columns; offset is the template offset of its "@".
void ApplyCode(auto& conversion, std::uint8_t code, std::uint64_t offset) {
  if (code >= conversion.Codes.size()) {
    // Unlisted and past the table's end: "@" and the character, two columns for two.
    const std::uint8_t unlisted[2] = {kCodeStart, code};
    WriteBytes(conversion.Writer, unlisted, sizeof unlisted);
    Record(conversion, PieceKind::kValue, offset, sizeof unlisted);
    return;
  }
  const Replacement& replacement = conversion.Codes[code];
  WriteReplacement(conversion.Writer, replacement);
  Record(conversion, PieceKind::kValue, offset, replacement.Length);
  conversion.ColumnShift = static_cast<std::int16_t>(conversion.ColumnShift + replacement.Length - 2);
}

// Reads the code character after a "@", writes its Replacement and adds its
// width less the code's two columns to ColumnShift (wrapping in 16 bits).
void SubstituteCode(auto& conversion, std::uint64_t offset) { ApplyCode(conversion, Next(conversion.Reader), offset); }

// Takes the next byte with Next and handles it; offset is its template offset.
void HandleNextByte(auto& conversion) {
  const std::uint64_t offset = Consumed(conversion.Reader);
  const std::uint8_t byte = Next(conversion.Reader);
  if (conversion.ColumnShift != 0 && byte == kEscape) {
    RealignAtEscape(conversion, offset);
  } else if (byte == kCodeStart) {
    SubstituteCode(conversion, offset);
  } else {
    WriteByte(conversion.Writer, byte);
    Record(conversion, PieceKind::kArt, offset, 1);
  }
}

template <bool kTraced>
int ConvertWith(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                ConversionSwitches switches, ConversionTrace* trace) {
  Conversion<kTraced> conversion{reader, writer, codes, trace};
  if (switches.NoAbortSwitch) {
    WriteAscii(writer, "@!");
    Record(conversion, PieceKind::kSwitchCode, 0, 2);
  }
  // The first byte is handled before any end test: an empty template gives 0x1A.
  HandleNextByte(conversion);
  // Invariant: every byte before the reader's position has been handled one
  // by one as the rules say (a code with its character, a gathered cursor
  // sequence with its five bytes), the writer holds what they produce, and
  // ColumnShift is the shift they leave. Each pass handles a run of plain
  // bytes, then at most one code, sequence or byte, taken straight from the
  // buffer where it lies there whole, else through Next.
  while (!writer.Failed && !AtEnd(reader)) {
    std::span<const std::uint8_t> buffered = Buffered(reader);
    const std::uint8_t* special =
        FindSpecial(buffered.data(), buffered.data() + buffered.size(), conversion.ColumnShift != 0);
    const auto run = static_cast<std::size_t>(special - buffered.data());
    if (run != 0) {
      WriteRun(writer, buffered.first(run));
      Record(conversion, PieceKind::kArt, Consumed(reader), run);
      Consume(reader, run);
      // The byte after the run is looked at below, unless it ends the buffer or the template.
      if (run == buffered.size() || *special == kDosEndOfFile) continue;
      buffered = buffered.subspan(run);
    }
    const std::uint64_t offset = Consumed(reader);
    if (buffered[0] == kCodeStart && buffered.size() >= 2) {
      Consume(reader, 2);
      ApplyCode(conversion, buffered[1], offset);
    } else if (buffered[0] == kEscape && buffered.size() >= kCursorSequenceSize) {
      // FindSpecial reports an ESC only while a shift is pending.
      CursorSequence sequence;
      std::memcpy(sequence, buffered.data(), kCursorSequenceSize);
      Consume(reader, kCursorSequenceSize);
      WriteCursorSequence(conversion, sequence, offset);
    } else {
      HandleNextByte(conversion);
    }
  }
  // What is gathered of a template that could not be read whole is not
  // written: a screen rewritten in place keeps more of its old bytes.
  if (reader.Failed) return kDosDiskReadError;
  if (switches.PauseSwitch) {
    WriteAscii(writer, "\r\n@9\r\n");
    Record(conversion, PieceKind::kSwitchCode, Consumed(reader), 6);
  }
  return FlushWriter(writer) ? 0 : kDosDiskWriteError;
}

}  // namespace

int ConvertStream(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                  ConversionSwitches switches) {
  return ConvertWith<false>(reader, writer, codes, switches, nullptr);
}

int ConvertStreamTraced(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                        ConversionSwitches switches, ConversionTrace& trace) {
  return ConvertWith<true>(reader, writer, codes, switches, &trace);
}

}  // namespace zantobel
