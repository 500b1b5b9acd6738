#include "check/report.h"

#include <algorithm>
#include <iterator>

#include "base/cp437.h"
#include "bbs/record_fields.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

// The report lists at most this many problems, the first in the template.
constexpr std::size_t kMostLines = 1000;
// And notes on this many damaged records; the rest are counted.
constexpr std::size_t kMostDamagedRecords = 20;

// One caller's problems into the report, moved out of problems. Problems of
// a caller that shows the same values as the one checked before it are that
// caller's, and only counted (problems stays as it is): a line for them is
// there already, or was left out.
void AddProblems(Report& report, std::vector<Problem>& problems, bool only_count) {
  const std::size_t index = report.Callers + report.MadeUp.size();
  for (Problem& problem : problems) {
    if (!only_count && problem.Fix) {
      const TemplateEdit& fix = *problem.Fix;
      report.Edits.try_emplace(EditKey{fix.Offset, fix.Length, fix.Bytes}, fix);
    }
    ProblemKey key{problem.Kind, problem.Note, problem.Origin, 0};
    auto entry = report.Problems.find(key);
    while (entry != report.Problems.end() && entry->second.Caller == index) {
      ++std::get<3>(key);
      entry = report.Problems.find(key);
    }
    if (entry == report.Problems.end()) {
      if (only_count || report.Problems.size() >= kMostLines) {
        report.MoreProblems = true;
        if (only_count || key > report.Problems.rbegin()->first) continue;
        report.Problems.erase(std::prev(report.Problems.end()));
      }
      report.Problems.emplace(key, Reported{std::move(problem), index, 0});
      continue;
    }
    entry->second.Caller = index;
    ++entry->second.OtherCallers;
    if (problem.Severity > entry->second.First.Severity && !only_count) entry->second.First = std::move(problem);
  }
}

// What the template shows of a caller: the replacement of every code it holds.
std::string ValuesShown(const Report& report, const CheckedCaller& caller) {
  std::string values;
  for (std::size_t code = 0; code < caller.Codes.size(); ++code) {
    if (!report.CodesUsed[code]) continue;
    const Replacement& replacement = caller.Codes[code];
    values += static_cast<char>(replacement.Length);
    values.append(replacement.Text.begin(), replacement.Text.begin() + replacement.Length);
  }
  return values;
}

// The text fields the template shows whose length byte says more than the
// field holds: the program takes the bytes after it, so the value is not
// the caller's. "@N's field (offset 0) has length byte 200, more than the
// 35 characters it holds".
std::string DamagedFields(const UserRecord& record, const Report& report) {
  std::string fields;
  for (const CodeEntry& entry : CodeTable()) {
    if (entry.ShownAs != Rendering::kText) continue;
    const auto code = static_cast<std::uint8_t>(entry.Code);
    const auto lower = static_cast<std::uint8_t>(entry.Code >= 'A' && entry.Code <= 'Z' ? entry.Code + 32 : entry.Code);
    if (!report.CodesUsed[code] && !report.CodesUsed[lower]) continue;
    const std::size_t holds = FieldRoom(entry.Source) - 1;
    const std::uint8_t length = record.Bytes[entry.Source.Offset];
    if (length <= holds) continue;
    fields += std::string(fields.empty() ? "" : "; ") + "@" + entry.Code + "'s field (offset " +
              std::to_string(entry.Source.Offset) + ") has length byte " + std::to_string(length) + ", more than the " +
              std::to_string(holds) + " characters it holds";
  }
  return fields;
}

// "caller 3 (Night Owl)", the name as UTF-8; "caller 3 (Night Owl; damaged
// record)" when a field the template shows is damaged.
std::string CallerName(std::uint64_t number, const UserRecord& record, bool damaged) {
  std::string name = "caller " + std::to_string(number) + " (";
  for (char c : ReadShortString(record.Bytes, 0, kReplacementCapacity)) {
    AppendUtf8(name, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return name + (damaged ? "; damaged record)" : ")");
}

// "aligned for 100 callers and the widest and narrowest made-up callers"
std::string AlignedFor(const Report& report) {
  if (report.Shown && report.Callers == 1) return "aligned for " + report.ShownName;
  std::vector<std::string> parts;
  if (report.Callers > 0) {
    parts.push_back(std::to_string(report.Callers) + (report.Callers == 1 ? " caller" : " callers"));
  }
  if (report.MadeUp.size() == 2 && report.MadeUp[0] == "the widest caller" &&
      report.MadeUp[1] == "the narrowest caller") {
    parts.push_back("the widest and narrowest made-up callers");
  } else {
    for (const std::string& name : report.MadeUp) parts.push_back(name.substr(0, name.size() - 6) + "made-up caller");
  }
  std::string text = "aligned for ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text;
}

}  // namespace

Report StartReport(LoadedTemplate& loaded, CheckOptions options) {
  Report report;
  report.Art = &loaded;
  report.Options = options;
  for (std::size_t i = 0; i + 1 < loaded.Bytes.size(); ++i) {
    if (loaded.Bytes[i] == '@') report.CodesUsed[loaded.Bytes[i + 1]] = true;
  }
  report.CodesUsed[0x1A] = true;  // a "@" at the very end takes the 0x1A the reader gives there
  return report;
}

void CheckCaller(Report& report, const CheckedCaller& caller, bool made_up) {
  if (report.TooTallAt >= 0) return;  // the check cannot be made, whoever the caller
  if (made_up) {
    report.MadeUp.push_back(caller.Name);
  } else {
    ++report.Callers;
  }
  // Runs of callers alike (records never filled in, say) are checked once.
  std::string values = ValuesShown(report, caller);
  if (!report.Options.KeepScreen && report.LastChecked && values == report.LastValues) {
    AddProblems(report, report.LastProblems, true);  // only counted: they are left as they are
    return;
  }
  CallerCheck check = CheckTemplate(*report.Art, caller, report.Options);
  if (check.TooTallAt >= 0) {
    report.TooTallAt = check.TooTallAt;
    return;
  }
  if (report.Options.KeepScreen) {
    report.ShownName = caller.Name;
    for (const Problem& problem : check.Problems) {
      std::vector<CellPosition>& marked = problem.Note ? report.MarkedNotes : report.MarkedProblems;
      marked.insert(marked.end(), problem.ScreenCells.begin(), problem.ScreenCells.end());
    }
  }
  report.MoreProblems |= check.MoreProblems;
  report.LastChecked = true;
  report.LastValues = std::move(values);
  report.LastProblems = check.Problems;
  AddProblems(report, check.Problems, false);
  if (report.Options.KeepScreen) report.Shown = std::move(check);
}

void CheckRecord(void* context, std::uint64_t number, const UserRecord& record) {
  Report& report = *static_cast<Report*>(context);
  const std::string damaged = DamagedFields(record, report);
  const std::string name = CallerName(number, record, !damaged.empty());
  if (!damaged.empty()) {
    if (report.DamagedRecords.size() < kMostDamagedRecords) {
      report.DamagedRecords.push_back(name + ": the record is damaged: " + damaged +
                                      "; zantobel shows that caller what this check shows");
    } else {
      ++report.MoreDamagedRecords;
    }
  }
  CheckCaller(report, {name, RenderCodes(record)}, false);
}

std::vector<std::string> ReportLines(const Report& report, const std::string& name, bool& faults) {
  std::vector<std::string> lines;
  for (const std::string& note : report.DamagedRecords) lines.push_back("note: " + note);
  if (report.MoreDamagedRecords > 0) {
    lines.push_back("note: and " + std::to_string(report.MoreDamagedRecords) + " more damaged records");
  }
  std::vector<const Reported*> problems;
  for (const auto& [key, entry] : report.Problems) problems.push_back(&entry);
  std::stable_sort(problems.begin(), problems.end(), [](const Reported* a, const Reported* b) {
    return std::tie(a->First.Page, a->First.Cell.Row, a->First.Cell.Column) <
           std::tie(b->First.Page, b->First.Cell.Row, b->First.Cell.Column);
  });
  faults = false;
  for (const Reported* entry : problems) {
    const Problem& problem = entry->First;
    faults |= !problem.Note;
    std::string line = std::string(problem.Note ? "note: " : "") + name + ":" + std::to_string(problem.Cell.Row + 1) +
                       ":" + std::to_string(problem.Cell.Column + 1) + ": " +
                       (problem.Page > 0 ? "page " + std::to_string(problem.Page + 1) + ": " : "") + problem.Message;
    if (entry->OtherCallers > 0) {
      line += " (and for " + std::to_string(entry->OtherCallers) + " other caller" +
              (entry->OtherCallers == 1 ? ")" : "s)");
    }
    if (problem.Fix) line += "; fix: " + problem.Fix->What;
    lines.push_back(std::move(line));
  }
  if (report.MoreProblems) {
    lines.push_back(name + ": more problems than these, not listed: mend these first");
    faults = true;
  }
  if (!faults) lines.push_back(name + ": " + AlignedFor(report));
  return lines;
}

}  // namespace zantobel
