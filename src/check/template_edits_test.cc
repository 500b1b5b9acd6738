#include "check/template_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zantobel {
namespace {

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

ControlSequence Sequence(const std::string& bytes) {
  const std::optional<ControlSequence> sequence = SequenceAt(BytesOf(bytes), 0);
  EXPECT_TRUE(sequence.has_value()) << bytes;
  return sequence.value_or(ControlSequence{});
}

TEST(TemplateEdits, SequencesFoundFromEitherEnd) {
  const std::string art = "ab\x1b[1;33mc\x1b[10C";
  const std::optional<ControlSequence> colour = SequenceAt(BytesOf(art), 2);
  ASSERT_TRUE(colour.has_value());
  EXPECT_EQ(colour->End, 9u);
  EXPECT_EQ(colour->Parameters, "1;33");
  EXPECT_EQ(colour->Final, 'm');
  const std::optional<ControlSequence> move = SequenceEndingAt(BytesOf(art), art.size());
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->Start, 10u);
  EXPECT_EQ(move->Final, 'C');
  EXPECT_FALSE(SequenceAt(BytesOf(art), 0).has_value());         // not at an ESC
  EXPECT_FALSE(SequenceEndingAt(BytesOf(art), 10).has_value());  // "c" ends no sequence
  EXPECT_FALSE(SequenceAt(BytesOf("\x1b[1\x01m"), 0).has_value());
}

// Each hint's rewriting: what the report says, and what --fix writes.
TEST(TemplateEdits, MovesWrittenInFiveBytes) {
  const struct {
    std::string Move;
    std::string Written;  // in the report's notation
  } cases[] = {
      {"\x1b[010C", "ESC[10C"},                                    // leading zeros dropped
      {"\x1b[005C", "ESC[05C"},                                    // but never shorter than five bytes
      {"\x1b[1;5C", "ESC[01C"},                                    // the first parameter is the count
      {"\x1b[120C", "ESC[79C"},                                    // 79 columns reach the edge from anywhere
      {"\x1b[0099D", "ESC[79D"}, {"\x1b[150B", "ESC[99BESC[51B"},  // rows have no edge below: split
      {"\x1b[000A", "ESC[01A"},                                    // 0 counts as 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ShowBytes(c.Move));
    const std::optional<std::string> written = MoveInFiveBytes(Sequence(c.Move));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(ShowBytes(*written), c.Written);
  }
  EXPECT_FALSE(MoveInFiveBytes(Sequence("\x1b[?5C")).has_value());  // not a plain move
  EXPECT_FALSE(MoveInFiveBytes(Sequence("\x1b[10m")).has_value());  // not a move
  EXPECT_EQ(FiveByteMove(7, 'C'), "\x1b[07C");
  EXPECT_EQ(FiveByteMove(46, 'C'), "\x1b[46C");
}

TEST(TemplateEdits, SequencesPaddedToFiveBytes) {
  const struct {
    std::string Sequence;
    std::optional<std::string> Padded;
  } cases[] = {
      {"\x1b[0m", "ESC[00m"},   {"\x1b[m", "ESC[00m"},  {"\x1b[5m", "ESC[05m"},     {"\x1b[K", "ESC[00K"},
      {"\x1b[2J", "ESC[02J"},   {"\x1b[1m", "ESC[01m"}, {"\x1b[30m", std::nullopt},  // five bytes already
      {"\x1b[s", std::nullopt},                                                      // its parameters mean more
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ShowBytes(c.Sequence));
    const std::optional<std::string> padded = PaddedToFiveBytes(Sequence(c.Sequence));
    EXPECT_EQ(padded.has_value(), c.Padded.has_value());
    if (padded && c.Padded) {
      EXPECT_EQ(ShowBytes(*padded), *c.Padded);
    }
  }
}

TEST(TemplateEdits, MoveThereAndBackStaysInTheScreen) {
  EXPECT_EQ(MoveThereAndBack(0), "\x1b[01C\x1b[01D");
  EXPECT_EQ(MoveThereAndBack(78), "\x1b[01C\x1b[01D");
  EXPECT_EQ(MoveThereAndBack(79), "\x1b[01D\x1b[01C");  // at column 80 a move right goes nowhere
  EXPECT_EQ(ColourSequence(Attributes{}), "\x1b[0;37;40m");
  EXPECT_EQ(ColourSequence(Attributes{3, 1, true, true, true}), "\x1b[0;1;5;7;36;44m");
}

TEST(TemplateEdits, ChangesMadeInOrderAndClearOfEachOther) {
  const auto edit = [](std::uint64_t offset, std::uint64_t length, std::string bytes,
                       std::uint64_t since = UINT64_MAX) {
    return TemplateEdit{offset, length, std::move(bytes), "", 0, {}, since};
  };
  std::string text =
      "abcdefgh\x1a"
      "SAUCE";
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  const std::vector<TemplateEdit> made =
      ApplyEdits(bytes, {edit(6, 1, "G"), edit(1, 2, "BC"), edit(2, 2, "x"),  // overlaps the one before it
                         edit(4, 0, "+"), edit(4, 0, "-"),                    // a second insertion at one place
                         edit(7, 0, "!", 5),                                  // an earlier change undoes what it mends
                         edit(9, 1, "s")});                                   // past the 0x1A
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "aBCd+efGh\x1a"
            "SAUCE");
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].Offset, 1u);
  EXPECT_EQ(made[1].Offset, 4u);
  EXPECT_EQ(made[2].Offset, 6u);
}

}  // namespace
}  // namespace zantobel
