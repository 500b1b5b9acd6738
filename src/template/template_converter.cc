#include "template/template_converter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_file.h"
#include "platform/output_file.h"

namespace zantobel {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kCodeStart = '@';
constexpr std::size_t kCursorSequenceSize = 5;

void WriteText(BufferedWriter& writer, std::string_view text) {
  WriteBytes(writer, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The first byte in [p, end) that the converter must look at: a "@", a
// 0x1A, and while a shift is pending an ESC. Everything before it is copied as is.
const std::uint8_t* FindSpecial(const std::uint8_t* p, const std::uint8_t* end, bool escapes_too) {
#if defined(__SSE2__)
  const __m128i code = _mm_set1_epi8(static_cast<char>(kCodeStart));
  const __m128i eof = _mm_set1_epi8(static_cast<char>(kDosEndOfFile));
  const __m128i esc = _mm_set1_epi8(static_cast<char>(escapes_too ? kEscape : kCodeStart));
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, code), _mm_cmpeq_epi8(bytes, eof)), _mm_cmpeq_epi8(bytes, esc));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if (*p == kCodeStart || *p == kDosEndOfFile || (escapes_too && *p == kEscape)) return p;
  }
  return end;
}

// An ESC while ColumnShift is not 0 is taken with the next four bytes,
// whatever they are, and if any of the five is a cursor move letter the
// pending shift is undone first. Only the first two digits of the shift fit
// (123 becomes 12), which is what screens made for this program expect.
void WriteCursorSequence(Conversion& conversion, const std::uint8_t (&sequence)[kCursorSequenceSize]) {
  bool moves_cursor = false;
  for (std::uint8_t byte : sequence) moves_cursor |= byte >= 'A' && byte <= 'D';
  if (moves_cursor) {
    const int shift = conversion.ColumnShift;
    char digits[8];
    const char* digits_end = std::to_chars(digits, digits + sizeof digits, std::abs(shift)).ptr;
    WriteText(conversion.writer, "\x1b[");
    WriteText(conversion.writer,
              std::string_view(digits, std::min<std::size_t>(2, static_cast<std::size_t>(digits_end - digits))));
    WriteByte(conversion.writer, shift > 0 ? 'D' : 'C');
    conversion.ColumnShift = 0;
  }
  WriteBytes(conversion.writer, sequence, kCursorSequenceSize);
}

void RealignAtEscape(Conversion& conversion) {
  std::uint8_t sequence[kCursorSequenceSize] = {kEscape};
  for (std::size_t i = 1; i < kCursorSequenceSize; ++i) sequence[i] = Next(conversion.reader);
  WriteCursorSequence(conversion, sequence);
}

// Copies all 40 bytes when they fit, which is one fixed-size move, and
// keeps only the replacement's own length.
void WriteReplacement(BufferedWriter& writer, const Replacement& replacement) {
  if (writer.capacity - writer.used >= kReplacementCapacity) {
    std::memcpy(writer.buffer.get() + writer.used, replacement.text.data(), kReplacementCapacity);
    writer.used += replacement.length;
  } else {
    WriteBytes(writer, replacement.text.data(), replacement.length);
  }
}

// Short runs between codes are copied with one fixed-size move as well.
void WriteRun(BufferedWriter& writer, const std::uint8_t* run, std::size_t size) {
  constexpr std::size_t kShortRun = 32;
  static_assert(kShortRun <= kReadSlack);
  if (size <= kShortRun && writer.capacity - writer.used >= kShortRun) {
    std::memcpy(writer.buffer.get() + writer.used, run, kShortRun);
    writer.used += size;
  } else {
    WriteBytes(writer, run, size);
  }
}

// Writes the code's Replacement and adds its width less the code's two columns.
void ApplyCode(Conversion& conversion, std::uint8_t code) {
  const Replacement& replacement = conversion.codes[code];
  WriteReplacement(conversion.writer, replacement);
  conversion.ColumnShift = static_cast<std::int16_t>(conversion.ColumnShift + replacement.length - 2);
}

void HandleByte(Conversion& conversion, std::uint8_t byte) {
  if (conversion.ColumnShift != 0 && byte == kEscape) {
    RealignAtEscape(conversion);
  } else if (byte == kCodeStart) {
    SubstituteCode(conversion);
  } else {
    WriteByte(conversion.writer, byte);
  }
}

}  // namespace

void SubstituteCode(Conversion& conversion) { ApplyCode(conversion, Next(conversion.reader)); }

void ConvertStream(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                   ConversionSwitches switches) {
  Conversion conversion{reader, writer, codes};
  if (switches.NoAbortSwitch) WriteText(writer, "@!");
  // The first byte is handled before any end test: an empty template gives 0x1A.
  HandleByte(conversion, Next(reader));
  while (!writer.failed && !AtEnd(reader)) {
    const std::uint8_t* start = reader.buffer.get() + reader.position;
    const std::uint8_t* end = reader.buffer.get() + reader.end;
    const std::uint8_t* special = FindSpecial(start, end, conversion.ColumnShift != 0);
    if (special != start) {
      const auto run = static_cast<std::size_t>(special - start);
      WriteRun(writer, start, run);
      reader.position += run;
      // The byte after the run is looked at below, unless it ends the buffer or the template.
      if (special == end || *special == kDosEndOfFile) continue;
      start = special;
    }
    if (*start == kCodeStart && end - start >= 2) {
      // A code whose character is in the buffer: what SubstituteCode does, without the reader's checks.
      reader.position += 2;
      ApplyCode(conversion, start[1]);
    } else if (*start == kEscape && end - start >= static_cast<std::ptrdiff_t>(kCursorSequenceSize)) {
      // FindSpecial reports an ESC only while a shift is pending.
      std::uint8_t sequence[kCursorSequenceSize];
      std::memcpy(sequence, start, kCursorSequenceSize);
      reader.position += kCursorSequenceSize;
      WriteCursorSequence(conversion, sequence);
    } else {
      HandleByte(conversion, Next(reader));
    }
  }
  if (switches.PauseSwitch) WriteText(writer, "\r\n@9\r\n");
}

IoError ConvertTemplate(std::string_view input_name, std::string_view output_name, ConversionSwitches switches,
                        const ReplacementTable& codes) {
  IoError error{0, "ConvertTemplate"};
  int template_fd;
  if ((error.number = OpenForReading(input_name, template_fd))) return error;
  OutputFile output;
  if ((error.number = CreateOutputFile(output_name, output))) {
    CloseFile(template_fd);
    return error;
  }

  TemplateReader reader;
  StartReader(reader, template_fd);
  BufferedWriter writer;
  StartWriter(writer, output.fd);
  ConvertStream(reader, writer, codes, switches);
  FlushWriter(writer);
  const int close_error = CloseFile(template_fd);

  if (reader.failed) {
    error.number = kDosDiskReadError;
  } else if (writer.failed) {
    error.number = kDosDiskWriteError;
  } else {
    error.number = close_error;
  }
  if (error.number != 0) {
    DiscardOutputFile(output);
    return error;
  }
  error.number = CommitOutputFile(output);
  return error;
}

}  // namespace zantobel
