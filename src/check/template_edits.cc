/*
 * Finds control sequences in a template's bytes, rewrites them in forms of five bytes or more, and
 * splices chosen changes into the file. The sequence finders return views into the caller's bytes,
 * and the rewriting functions turn such a sequence into new text or nothing. That text can become
 * the Bytes of a TemplateEdit, which ApplyEdits puts in place. Nothing is shared between calls
 * except constants.
 */
#include "check/template_edits.h"

#include <algorithm>
#include <tuple>

#include "base/cp437.h"

namespace zantobel {
namespace {

constexpr std::uint8_t kEscape = 0x1B;

bool IsParameterByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// True for no parameters at all, so ESC[C and ESC[K pass; a private marker such as "?" does not.
bool OnlyDigitsAndSemicolons(std::string_view parameters) {
  return std::all_of(parameters.begin(), parameters.end(), [](char c) { return c == ';' || (c >= '0' && c <= '9'); });
}

}  // namespace

std::vector<TemplateEdit> ApplyEdits(std::vector<std::uint8_t>& bytes, std::vector<TemplateEdit> edits) {
  const auto end_of_file = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A});
  const auto editable = static_cast<std::uint64_t>(end_of_file - bytes.begin());
  // At one offset an insertion (length 0) sorts before a replacement, so both can be made. Equal
  // edits keep the caller's order, and the first one wins.
  std::stable_sort(edits.begin(), edits.end(), [](const TemplateEdit& a, const TemplateEdit& b) {
    return std::tie(a.Offset, a.Length) < std::tie(b.Offset, b.Length);
  });
  std::vector<TemplateEdit> made;
  std::vector<std::uint8_t> changed;
  changed.reserve(bytes.size());
  std::uint64_t copied = 0;  // bytes taken over so far
  for (TemplateEdit& edit : edits) {
    if (edit.Offset + edit.Length > editable) continue;
    // Clear of the change before it; two insertions at one place would change each other.
    if (!made.empty() && (edit.Offset < copied || (edit.Offset == made.back().Offset && edit.Length == 0))) continue;
    // Edits are made in rising offset, so the last one made is the only one to compare: with Since
    // 5 and a change made at 6, an insertion at 7 is left out.
    if (!made.empty() && made.back().Offset >= edit.Since) continue;
    // Offsets count in the original bytes, so the result is built apart and bytes stays unchanged
    // until the end.
    changed.insert(changed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(copied),
                   bytes.begin() + static_cast<std::ptrdiff_t>(edit.Offset));
    changed.insert(changed.end(), edit.Bytes.begin(), edit.Bytes.end());
    copied = edit.Offset + edit.Length;
    made.push_back(std::move(edit));
  }
  changed.insert(changed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(copied), bytes.end());
  bytes = std::move(changed);
  return made;
}

std::optional<ControlSequence> SequenceAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (offset + 1 >= bytes.size() || bytes[offset] != kEscape || bytes[offset + 1] != '[') return std::nullopt;
  // Bounds the search to 64 bytes after "ESC[", final byte included.
  for (std::uint64_t i = offset + 2; i < bytes.size() && i < offset + 66; ++i) {
    if (IsFinalByte(bytes[i])) {
      const char* parameters = reinterpret_cast<const char*>(bytes.data() + offset + 2);
      // Parameters points into bytes, so the sequence must not outlive them or a call to
      // ApplyEdits on them.
      return ControlSequence{offset, i + 1, std::string_view(parameters, i - offset - 2), static_cast<char>(bytes[i])};
    }
    if (!IsParameterByte(bytes[i])) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ControlSequence> SequenceEndingAt(std::span<const std::uint8_t> bytes, std::uint64_t end) {
  if (end < 3 || end > bytes.size()) return std::nullopt;
  // The shortest sequence is three bytes. The nearest ESC going back decides; its sequence must
  // end exactly at end, so plain text after a finished sequence gives nothing.
  for (std::uint64_t start = end - 3;; --start) {
    if (bytes[start] == kEscape) {
      const std::optional<ControlSequence> sequence = SequenceAt(bytes, start);
      if (sequence && sequence->End == end) return sequence;
      return std::nullopt;
    }
    // Tested before the decrement, as start is unsigned and would wrap below 0.
    if (start == 0 || end - start >= 64) return std::nullopt;
  }
}

std::string ShowBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (byte == kEscape) {
      text += "ESC";
    } else {
      AppendUtf8(text, Cp437ToUnicode(byte));
    }
  }
  return text;
}

std::string ShowBytes(std::string_view bytes) {
  return ShowBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string FiveByteMove(int count, char final) {
  const int n = std::clamp(count, 1, 99);
  return std::string("\x1b[") + static_cast<char>('0' + n / 10) + static_cast<char>('0' + n % 10) + final;
}

std::optional<std::string> MoveInFiveBytes(const ControlSequence& move) {
  if (!IsRelativeMove(move.Final) || !OnlyDigitsAndSemicolons(move.Parameters)) return std::nullopt;
  int count = FirstCount(move.Parameters);
  // Across 80 columns, 79 reaches the edge from anywhere.
  if (move.Final == 'C' || move.Final == 'D') count = std::min(count, kScreenColumns - 1);
  std::string moves;
  // 150 rows become 99 and then 51.
  for (; count > 0; count -= 99) moves += FiveByteMove(std::min(count, 99), move.Final);
  return moves;
}

std::optional<std::string> PaddedToFiveBytes(const ControlSequence& sequence) {
  const bool paddable = sequence.Final == 'm' || sequence.Final == 'K' || sequence.Final == 'J';
  const std::uint64_t length = sequence.End - sequence.Start;
  if (!paddable || length >= 5 || !OnlyDigitsAndSemicolons(sequence.Parameters)) return std::nullopt;
  // ESC[m is three bytes long and gets two zeros, ESC[2J gets one. The length test above keeps
  // this unsigned subtraction from wrapping.
  return "\x1b[" + std::string(5 - length, '0') + std::string(sequence.Parameters) + sequence.Final;
}

std::string MoveThereAndBack(int column) {
  return column < kScreenColumns - 1 ? "\x1b[01C\x1b[01D" : "\x1b[01D\x1b[01C";
}

std::string ColourSequence(const Attributes& colours) {
  std::string sequence = "\x1b[0;";
  if (colours.Bold) sequence += "1;";
  if (colours.Blink) sequence += "5;";
  if (colours.Reverse) sequence += "7;";
  // The table turns PC colour numbers into the sequence's order: foreground 3 (cyan) gives 36,
  // background 1 (blue) gives 44.
  return sequence + std::to_string(30 + kOtherColourOrder[colours.Foreground & 7]) + ";" +
         std::to_string(40 + kOtherColourOrder[colours.Background & 7]) + "m";
}

std::string ColourName(int colour) {
  static constexpr const char* kNames[8] = {"black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey"};
  return kNames[colour & 7];
}

}  // namespace zantobel
