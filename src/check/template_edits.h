// The template's bytes as the checker's hints name them, and the changes
// that --fix writes into it.
//
// Every sequence written here is five bytes or more: the converter gathers
// the five bytes from an ESC while a shift is pending, and a shorter one
// would take the next byte with it (a code's "@", the ESC of a move).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/screen_model.h"

namespace zantobel {

// A change to the template: the bytes [Offset, Offset + Length) replaced.
struct TemplateEdit {
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;
  std::string Bytes;  // what goes in their place
  std::string What;   // as the report says it: "put ESC[10C in place of the 10 blanks at 1:5 to 1:14"
  int Page = 0;       // where it is in the template's drawing, counting from 0
  CellPosition Cell;
  // The shift it undoes was pending from this offset on: another change
  // after it and before this one may undo it first, and make this one wrong.
  std::uint64_t Since = UINT64_MAX;
};

// Makes the changes in bytes, in the order of their offsets: those before
// the template's first 0x1A (what follows it, such as a SAUCE record, stays
// as it is), clear of every change before them, and with none made between
// their Since and them. Returns the changes made; the others wait for the
// next check.
std::vector<TemplateEdit> ApplyEdits(std::vector<std::uint8_t>& bytes, std::vector<TemplateEdit> edits);

// A control sequence of the template: ESC [ parameters final.
struct ControlSequence {
  std::uint64_t Start = 0;  // its ESC
  std::uint64_t End = 0;    // just past its final byte
  std::string_view Parameters;
  char Final = 0;
};

// The control sequence that starts at offset, or the one that ends just
// before end (at most 64 bytes long), when the template holds one there.
std::optional<ControlSequence> SequenceAt(std::span<const std::uint8_t> bytes, std::uint64_t offset);
std::optional<ControlSequence> SequenceEndingAt(std::span<const std::uint8_t> bytes, std::uint64_t end);

// Bytes as the report shows them: ESC by name, the rest as CP437 characters in UTF-8.
std::string ShowBytes(std::span<const std::uint8_t> bytes);
std::string ShowBytes(std::string_view bytes);

// ESC[nnX, a cursor move of count (1 to 99) columns or rows in five bytes.
std::string FiveByteMove(int count, char final);

// The relative move written so that its letter is among its first five
// bytes, moving as it does on an 80-column screen: ESC[010C as ESC[10C,
// ESC[1;5C as ESC[01C, ESC[120C as ESC[79C, ESC[150B as ESC[99BESC[51B.
// Nothing when its parameters hold more than digits and ";".
std::optional<std::string> MoveInFiveBytes(const ControlSequence& move);

// A colour sequence or an erase (final m, K or J) shorter than five bytes,
// with zeros before its first parameter up to five: ESC[0m as ESC[00m,
// ESC[K as ESC[00K. Nothing for other sequences.
std::optional<std::string> PaddedToFiveBytes(const ControlSequence& sequence);

// Two moves that bring the cursor back to column (counting from 0), the
// first of which undoes a shift that is pending: ESC[01CESC[01D, or at
// column 80, where a move right goes nowhere, ESC[01DESC[01C.
std::string MoveThereAndBack(int column);

// The colour sequence that sets colours from anything: ESC[0;1;37;44m.
std::string ColourSequence(const Attributes& colours);

// "light grey", "blue": a PC colour's name.
std::string ColourName(int colour);

}  // namespace zantobel
