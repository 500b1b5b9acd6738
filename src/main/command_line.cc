/*
 * Turns the command line into a run's settings. SplitDosWords joins and splits the arguments as
 * DOS would, and ParseCommandLine takes the words by position, stopping at the first one that
 * fails. Fields already filled then keep their values, so command_line is complete only when there
 * is neither a stop nor an error.
 */
#include "main/command_line.h"

#include "platform/open_file.h"

namespace zantobel {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ContainsEither(std::string_view text, char upper, char lower) {
  return text.find(upper) != std::string_view::npos || text.find(lower) != std::string_view::npos;
}

// Unsigned, because a CP437 letter above 0x7F may be a negative char and would split the word.
bool SeparatesWords(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::vector<std::string> SplitDosWords(std::span<const std::string_view> arguments) {
  std::vector<std::string> words;
  std::string word;
  for (std::string_view argument : arguments) {
    for (char c : argument) {
      if (!SeparatesWords(c)) {
        word += c;
      } else if (!word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
    }
    // The blank that joins this argument to the next.
    if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

std::optional<std::int32_t> ToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  std::uint64_t value = 0;
  std::size_t digits = 0;
  if (i < text.size() && text[i] == '$') {
    for (++i; i < text.size(); ++i, ++digits) {
      const int digit = HexDigit(text[i]);
      // A value that already uses the top four of its 32 bits has no room for another digit;
      // leading zeros do not count, so $00000000F is 15.
      if (digit < 0 || (value >> 28) != 0) return std::nullopt;
      value = value << 4 | static_cast<std::uint64_t>(digit);
    }
  } else {
    for (; i < text.size(); ++i, ++digits) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      // Checked at each digit, so value cannot overflow; -2147483648 is refused too, as the sign
      // is applied later.
      if (value >= std::uint64_t{1} << 31) return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  auto bits = static_cast<std::uint32_t>(value);
  // Unsigned negation wraps, so -$FFFFFFFF gives 1.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::optional<Stop> ParseCommandLine(std::span<const std::string> words, CommandLine& command_line, int& error) {
  error = 0;
  const auto word = [&](std::size_t n) { return n <= words.size() ? std::string_view(words[n - 1]) : ""; };

  // Only the low 16 bits count: 65548 is user 12.
  const std::int32_t number = ToNumber(word(1)).value_or(0);
  command_line.UserNumber = static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
  // 65536 stops here as well, its low 16 bits being 0, while 65535 goes on as -1.
  if (command_line.UserNumber == 0) return Stop::kInvalidUserNumberZero;

  if (word(2).empty()) return Stop::kNoInputFilename;
  command_line.InputAnsiFilename = CutFileName(word(2));
  if (!CanOpenForReading(command_line.InputAnsiFilename, error)) {
    // Returning nothing with error set does not mean a run: the caller must look at error too.
    return error != 0 ? std::nullopt : std::optional<Stop>(Stop::kInvalidInputFile);
  }

  if (word(3).empty()) return Stop::kNoOutputFilename;
  command_line.OutputAnsiFilename = CutFileName(word(3));

  command_line.Switches.PauseSwitch = ContainsEither(word(4), 'P', 'p');
  command_line.Switches.NoAbortSwitch = ContainsEither(word(4), 'A', 'a');
  return std::nullopt;
}

}  // namespace zantobel
