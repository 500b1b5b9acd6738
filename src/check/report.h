// The report of zantobel-check: the problems of every caller checked, each
// problem once, for the caller it hits hardest, with how many other callers
// have it; the fixes they offer; and the notes on damaged user records.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bbs/user_record.h"
#include "check/template_check.h"
#include "check/template_edits.h"

namespace zantobel {

struct Reported {
  Problem First;
  std::size_t Caller = 0;  // the caller it was last seen for
  int OtherCallers = 0;
};

// Kind, note, origin, and which of one caller's problems with those it is.
using ProblemKey = std::tuple<ProblemKind, bool, std::uint64_t, int>;

// The same change offered by several problems or callers is one change.
using EditKey = std::tuple<std::uint64_t, std::uint64_t, std::string>;

struct Report {
  LoadedTemplate* Art = nullptr;
  CheckOptions Options;
  std::map<ProblemKey, Reported> Problems;
  bool MoreProblems = false;
  std::size_t Callers = 0;  // callers of the user file checked
  std::vector<std::string> MadeUp;
  std::optional<CallerCheck> Shown;
  std::string ShownName;
  std::vector<CellPosition> MarkedProblems;  // the shown caller's cells of problems
  std::vector<CellPosition> MarkedNotes;     // and of notes
  std::bitset<256> CodesUsed;                // every character that follows a "@" in the template
  std::map<EditKey, TemplateEdit> Edits;     // every fix the problems of every caller offer
  std::vector<std::string> DamagedRecords;   // what the notes on them say, the first few
  std::size_t MoreDamagedRecords = 0;
  // The caller checked last: what the template shows of it, and its problems.
  bool LastChecked = false;
  std::string LastValues;
  std::vector<Problem> LastProblems;
  int TooTallAt = -1;  // the template's drawing reaches this row, past those the check holds
};

// A report of the template loaded: the codes it holds are known.
Report StartReport(LoadedTemplate& loaded, CheckOptions options);

// Checks one caller into the report. Callers that show the same values as
// the one before them are counted, not checked again.
void CheckCaller(Report& report, const CheckedCaller& caller, bool made_up);

// Checks the caller of a user-file record, numbered number, into the report
// given as context; for ForEachCallerRecord.
void CheckRecord(void* context, std::uint64_t number, const UserRecord& record);

// The report's lines, each without its line end, for the template named
// name: the notes on damaged records, the problems in the order of the
// template's drawing, and the line that says the template is aligned when
// no problem is left. faults is set when there are problems.
std::vector<std::string> ReportLines(const Report& report, const std::string& name, bool& faults);

}  // namespace zantobel
