// TemplateConverter: turns the SysOp's template into the finished screen.
//
// The template is copied byte for byte; every "@" and the character after
// it are replaced by that code's Replacement. A replacement is seldom two
// columns wide, so ColumnShift keeps the difference, and at the next
// cursor-movement sequence a compensating cursor move is written first.
#pragma once

#include "platform/buffered_writer.h"
#include "template/replacements.h"
#include "template/template_reader.h"

namespace zantobel {

struct ConversionSwitches {
  bool NoAbortSwitch = false;  // "@!" in front: Telegard will not let the caller abort the screen
  bool PauseSwitch = false;    // CR LF "@9" CR LF after it: Telegard pauses
};

// Converts everything reader holds into writer, with codes giving every
// code's replacement, and flushes writer. Returns 0, kDosDiskReadError when
// the template could not be read, or kDosDiskWriteError when the screen
// could not be written.
int ConvertStream(TemplateReader& reader, BufferedWriter& writer, const ReplacementTable& codes,
                  ConversionSwitches switches);

}  // namespace zantobel
