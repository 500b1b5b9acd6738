// TemplateConverter: turns the SysOp's template into the finished screen.
//
// The template is copied byte for byte; every "@" and the character after
// it are replaced by that code's Replacement. A replacement is seldom two
// columns wide, so ColumnShift keeps the difference, and at the next
// cursor-movement sequence a compensating cursor move is written first.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/buffered_writer.h"
#include "platform/dos_error.h"
#include "template/replacements.h"
#include "template/template_reader.h"

namespace zantobel {

struct ConversionSwitches {
  bool NoAbortSwitch = false;  // "@!" in front: Telegard will not let the caller abort the screen
  bool PauseSwitch = false;    // CR LF "@9" CR LF after it: Telegard pauses
};

// The converter's state while it runs; SubstituteCode reads and updates it.
struct Conversion {
  TemplateReader& reader;
  BufferedWriter& writer;
  const ReplacementTable& codes;
  std::int16_t ColumnShift = 0;
};

// Reads the code character after a "@", writes its Replacement and adds its
// width less the code's two columns to ColumnShift (wrapping in 16 bits).
void SubstituteCode(Conversion& conversion);

// Converts everything reader holds into writer. The caller checks
// reader.failed and writer.failed afterwards.
void ConvertStream(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                   ConversionSwitches switches);

// Converts the template named input_name into the screen named
// output_name (the afiles path and the output name joined), replacing any
// previous screen of that name only once the new one is complete.
IoError ConvertTemplate(std::string_view input_name, std::string_view output_name, ConversionSwitches switches,
                        const ReplacementTable& codes);

}  // namespace zantobel
