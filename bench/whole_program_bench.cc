// The whole program against the cost of only moving its bytes: runs each
// command several times in generated BBSes and prints the medians; with
// ZANTOBEL_CHECK, also the template checker's time and memory on large input.
// With ZANTOBEL_BENCH_BASELINE naming another build of zantobel (the
// previous release's, say) in the environment, that build takes its turns
// beside this one on the same files.
//   whole_program_bench ZANTOBEL ATOMIC_COPY WORK_DIRECTORY [ZANTOBEL_CHECK]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_templates.h"
#include "check/screen_model.h"
#include "main/integrity.h"
#include "platform/posix/elf_segments.h"

namespace zantobel::bench {
namespace {

struct Measure {
  double Seconds;
  double CpuSeconds;  // user and system time
  long MaxResidentKib;
};

double SecondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec);
}

// Runs argv in directory with standard output sent to stdout_path. What
// earlier runs left unwritten is flushed first: a run that syncs its file
// would otherwise pay for writing it out too, as the file system commits
// its journal (a run that leaves more pending would make the next one slower).
Measure Spawn(const std::string& directory, const std::vector<std::string>& argv, const std::string& stdout_path) {
  sync();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // zantobel-check exits with 1 when it reports problems; no run of zantobel ends so.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return Measure{-1, 0, 0};
  return Measure{elapsed.count(), SecondsOf(usage.ru_utime) + SecondsOf(usage.ru_stime), usage.ru_maxrss};
}

// A run's peak memory (ru_maxrss) also counts the process it was forked
// from, up to its exec. So runs are started by a launcher that is forked
// before the benchmark generates anything and stays small; it takes each
// command over a pipe (fields ended by NUL, the command by an empty field)
// and answers with the Measure.
struct Launcher {
  int Requests = -1;
  int Answers = -1;
};
Launcher launcher;

void ServeLaunches(int requests, int answers) {
  std::string request;
  char block[4096];
  for (;;) {
    const ssize_t got = read(requests, block, sizeof block);
    if (got <= 0) _exit(0);
    request.append(block, static_cast<std::size_t>(got));
    const std::size_t end = request.find(std::string(1, '\0') + '\0');
    if (end == std::string::npos) continue;
    std::vector<std::string> fields;
    for (std::size_t start = 0; start <= end; start = request.find('\0', start) + 1) {
      fields.push_back(request.substr(start, request.find('\0', start) - start));
    }
    request.erase(0, end + 2);
    const std::vector<std::string> argv(fields.begin() + 2, fields.end());
    const Measure measure = Spawn(fields[0], argv, fields[1]);
    if (write(answers, &measure, sizeof measure) != sizeof measure) _exit(1);
  }
}

void StartLauncher() {
  int to_launcher[2], from_launcher[2];
  if (pipe(to_launcher) != 0 || pipe(from_launcher) != 0) std::abort();
  if (fork() == 0) {
    close(to_launcher[1]);
    close(from_launcher[0]);
    ServeLaunches(to_launcher[0], from_launcher[1]);
  }
  close(to_launcher[0]);
  close(from_launcher[1]);
  launcher = {to_launcher[1], from_launcher[0]};
}

Measure RunOnce(const std::string& directory, const std::vector<std::string>& argv, const std::string& stdout_path) {
  std::string request = directory + '\0' + stdout_path + '\0';
  for (const std::string& arg : argv) request += arg + '\0';
  request += '\0';
  Measure measure{};
  if (write(launcher.Requests, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
      read(launcher.Answers, &measure, sizeof measure) != sizeof measure || measure.Seconds < 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return measure;
}

struct Command {
  std::vector<std::string> Argv;
  std::string StdoutPath;
  std::string Directory;  // the BBS directory when not the benchmark's own
};

// The median of runs of each command: of its time, its CPU time and its
// peak memory, after one warm-up run of each. The commands take turns, so
// that each meets the same state of the machine. The kernel counts a
// process's pages per processor and sums them only now and then, so the
// peaks of identical runs spread over some 200 KiB: their median is the
// steady figure.
std::vector<Measure> Medians(const std::string& directory, const std::vector<Command>& commands, int runs) {
  const auto run = [&](const Command& command) {
    return RunOnce(command.Directory.empty() ? directory : command.Directory, command.Argv, command.StdoutPath);
  };
  for (const Command& command : commands) run(command);
  std::vector<std::vector<double>> times(commands.size()), cpu_times(commands.size()), peaks(commands.size());
  std::vector<Measure> medians(commands.size(), Measure{0, 0, 0});
  for (int i = 0; i < runs; ++i) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      const Measure m = run(commands[c]);
      times[c].push_back(m.Seconds);
      cpu_times[c].push_back(m.CpuSeconds);
      peaks[c].push_back(static_cast<double>(m.MaxResidentKib));
    }
  }
  const auto median = [runs](std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + runs / 2, values.end());
    return values[static_cast<std::size_t>(runs / 2)];
  };
  for (std::size_t c = 0; c < commands.size(); ++c) {
    medians[c].Seconds = median(times[c]);
    medians[c].CpuSeconds = median(cpu_times[c]);
    medians[c].MaxResidentKib = static_cast<long>(median(peaks[c]));
  }
  return medians;
}

Measure Median(const std::string& directory, const Command& command, int runs) {
  return Medians(directory, {command}, runs)[0];
}

void WriteLarge(const std::string& path, const std::string& block, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  for (std::size_t done = 0; file && done < size; done += block.size()) {
    if (std::fwrite(block.data(), 1, std::min(block.size(), size - done), file) == 0) std::abort();
  }
  if (file == nullptr || std::fclose(file) != 0) std::abort();
}

void WriteUsers(const std::string& path, std::size_t count) {
  WriteFileBytes(path, {});
  if (truncate(path.c_str(), static_cast<off_t>(count * kUserRecordSize)) != 0) std::abort();
  const int fd = open(path.c_str(), O_WRONLY);
  const UserRecord caller = BenchCaller();
  if (pwrite(fd, caller.Bytes.data(), caller.Bytes.size(), kUserRecordSize) != kUserRecordSize) std::abort();
  close(fd);
}

// The figures over their targets, named again after the tables.
std::vector<std::string> misses;

void Row(const std::string& figure, double value, const char* unit, const char* target, bool holds) {
  const char* verdict = *target == '\0' ? "" : holds ? "holds" : "MISS";
  if (*target != '\0' && !holds) misses.push_back(figure + " (" + target + ")");
  std::printf("| %-58s | %10.3f %-4s | %-12s | %-5s |\n", figure.c_str(), value, unit, target, verdict);
}

// The template checker: --show and --fix against the same check without
// them, a template of 16 MiB of codes (in pages as tall as the check
// follows, every row full of them), and a user file of 2 GiB (sparse: 32,767
// callers are checked, the most a board has).
void CheckerFigures(const std::string& checker, const std::string& dir) {
  for (const char* sub : {"/CHECK", "/CHECK/DATA", "/CHECK/HUGEDATA", "/CHECK/HUGE"}) mkdir((dir + sub).c_str(), 0755);
  const std::string bbs = dir + "/CHECK";
  WriteFileBytes(bbs + "/status.dat", StatusFileBytes("DATA\\", "DATA\\"));
  WriteUsers(bbs + "/DATA/USER.LST", 2);
  WriteFileBytes(bbs + "/pages.ans", ToBytes(PagedBoxes(600 * 1024)));
  WriteLarge(bbs + "/codes.ans", "\x1b[2J" + Repeated("@N", std::size_t{80} * kMaxScreenRows), 16 << 20);
  WriteFileBytes(bbs + "/small.ans", ToBytes(PlainArt(4096)));
  WriteFileBytes(bbs + "/HUGE/status.dat", StatusFileBytes("..\\HUGEDATA\\", "..\\DATA\\"));
  WriteUsers(bbs + "/HUGEDATA/USER.LST", (std::size_t{2} << 30) / kUserRecordSize);
  const std::string null = "/dev/null";

  const std::vector<Measure> show = Medians(bbs,
                                            {{{checker, "pages.ans", "1"}, null, ""},
                                             {{checker, "--show", "1", "pages.ans"}, null, ""},
                                             {{checker, "--fix", "fixed.ans", "pages.ans", "1"}, null, ""}},
                                            7);
  Row("check, 600 KB of pages, caller 1", show[0].Seconds * 1000, "ms", "", true);
  Row("check, 600 KB of pages: peak memory", static_cast<double>(show[0].MaxResidentKib) / 1024, "MiB", "", true);
  Row("check --show, 600 KB of pages / the same check", show[1].Seconds / show[0].Seconds, "x", "<= 2",
      show[1].Seconds <= 2 * show[0].Seconds);
  Row("check --fix, 600 KB of pages / the same check", show[2].Seconds / show[0].Seconds, "x", "", true);
  const Measure codes = Median(bbs, {{checker, "codes.ans"}, null, ""}, 3);
  Row("check, 16 MiB of @N, every caller", codes.Seconds, "s", "", true);
  Row("check, 16 MiB of @N: peak memory", static_cast<double>(codes.MaxResidentKib) / 1024, "MiB", "< 64",
      codes.MaxResidentKib < 64 * 1024);
  const Measure users = Median(bbs + "/HUGE", {{checker, "..\\small.ans"}, null, ""}, 3);
  Row("check, 4 KB template, 2 GiB user.lst", users.Seconds, "s", "", true);
  Row("check, 2 GiB user.lst: peak memory", static_cast<double>(users.MaxResidentKib) / 1024, "MiB", "< 256",
      users.MaxResidentKib < 256 * 1024);
  // Callers that all differ, so that each is checked: the cost of one check.
  Bytes callers;
  for (int number = 0; number <= INT16_MAX; ++number) {
    UserRecord record = BenchCaller();
    PutShortString(record.Bytes, kUserFieldN, "Caller " + std::to_string(number));
    callers.insert(callers.end(), record.Bytes.begin(), record.Bytes.end());
  }
  WriteFileBytes(bbs + "/HUGEDATA/USER.LST", callers);
  WriteFileBytes(bbs + "/boxes.ans", ToBytes(PagedBoxes(4096)));
  const Measure each = Median(bbs + "/HUGE", {{checker, "..\\boxes.ans"}, null, ""}, 3);
  Row("check, 4 KB of boxes, 32,767 callers that differ", each.Seconds, "s", "", true);
}

}  // namespace
}  // namespace zantobel::bench

int main(int argc, char** argv) {
  using namespace zantobel;
  using namespace zantobel::bench;
  StartLauncher();
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: whole_program_bench ZANTOBEL ATOMIC_COPY WORK_DIRECTORY [ZANTOBEL_CHECK]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string atomic_copy = argv[2];
  const std::string dir = argv[3];
  for (const char* sub :
       {"", "/DATA", "/BIGDATA", "/AFILES", "/MANY", "/CROWD", "/CROWD/AFILES", "/QUIET", "/QUIET/AFILES"}) {
    mkdir((dir + sub).c_str(), 0755);
  }
  WriteFileBytes(dir + "/status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  WriteUsers(dir + "/DATA/USER.LST", 2);
  const std::string small = PlainArt(4096);
  WriteFileBytes(dir + "/small.ans", ToBytes(small));
  WriteLarge(dir + "/big.ans", PlainArt(1 << 20), 64 << 20);
  WriteLarge(dir + "/huge.ans", PlainArt(1 << 20), 256 << 20);
  const std::string null = "/dev/null";

  std::printf("Runs in %s; medians of repeated runs.\n\n", dir.c_str());
  std::printf("| %-58s | %15s | %-12s | %-5s |\n", "figure", "measured", "target", "");
  std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(17, '-').c_str(),
              std::string(14, '-').c_str(), std::string(7, '-').c_str());

  // Each whole-program figure: the program and the minimal atomic copy of
  // the same template into the same afiles directory (and the baseline
  // build, when given) take turns.
  const char* const baseline = std::getenv("ZANTOBEL_BENCH_BASELINE");
  const auto whole_program = [&](const std::string& name, const std::string& directory, const std::string& from,
                                 int runs, double scale, const char* unit) {
    std::vector<Command> commands = {{{program, "1", from, "out.ans"}, null, directory},
                                     {{atomic_copy, from, "AFILES/copy.ans"}, null, directory}};
    if (baseline != nullptr) commands.push_back({{baseline, "1", from, "baseline.ans"}, null, directory});
    const std::vector<Measure> runs_of = Medians(dir, commands, runs);
    const Measure &run = runs_of[0], &copy = runs_of[1];
    Row(name + ": whole program", run.Seconds * scale, unit, "", true);
    Row(name + ": whole program / minimal atomic copy", run.Seconds / copy.Seconds, "x", "<= 1.05",
        run.Seconds <= 1.05 * copy.Seconds);
    if (baseline != nullptr) {
      const Measure& before = runs_of[2];
      Row(name + ": baseline / minimal atomic copy", before.Seconds / copy.Seconds, "x", "", true);
      Row(name + ": whole program / baseline", run.Seconds / before.Seconds, "x", "", true);
      Row(name + ": whole program / baseline, CPU time", run.CpuSeconds / before.CpuSeconds, "x", "", true);
    }
    return run;
  };

  const Measure whole = whole_program("64 MiB plain", dir, "big.ans", 51, 1000, "ms");
  const Measure cat = Median(dir, {{"cat", "big.ans"}, dir + "/AFILES/cat.ans", ""}, 51);
  Row("64 MiB plain: whole program / cat", whole.Seconds / cat.Seconds, "x", "", true);

  const Measure small_run = whole_program("4 KB screen", dir, "small.ans", 301, 1e6, "us");
  const Measure small_cat = Median(dir, {{"cat", "small.ans"}, dir + "/AFILES/cat.ans", ""}, 301);
  Row("4 KB screen: whole program / cat", small_run.Seconds / small_cat.Seconds, "x", "", true);

  // A board as it came from DOS: every name in upper case, and status.dat
  // naming C:\TG\DATA\ and C:\TG\AFILES\, which are found by the drive's
  // root: the parent of the BBS directory TG, the nearest that holds TG.
  const std::string dos_board = dir + "/dosc/TG";
  for (const char* sub : {"/dosc", "/dosc/TG", "/dosc/TG/DATA", "/dosc/TG/AFILES"}) mkdir((dir + sub).c_str(), 0755);
  WriteFileBytes(dos_board + "/STATUS.DAT", StatusFileBytes("C:\\TG\\DATA\\", "C:\\TG\\AFILES\\"));
  WriteUsers(dos_board + "/DATA/USER.LST", 2);
  WriteFileBytes(dos_board + "/SMALL.ANS", ToBytes(small));
  whole_program("DOS-style board, 4 KB screen", dos_board, "SMALL.ANS", 301, 1e6, "us");

  // The self-check's work: the checksum over the program's read-only
  // segments, here taken from its file in memory, as a run takes them from its own.
  const Bytes program_file = ReadFileBytes(program);
  const std::optional<ProgramSegments> segments = ReadOnlySegmentsOfFile(program_file);
  if (!segments) return 1;
  std::vector<double> checks;
  volatile std::uint64_t sink = 0;
  for (int i = 0; i < 301; ++i) {
    const auto start = std::chrono::steady_clock::now();
    sink = sink + ProgramChecksum(*segments);
    checks.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(checks.begin(), checks.begin() + 150, checks.end());
  Row("4 KB screen: the self-check's share of the run", 100 * checks[150] / small_run.Seconds, "%", "", true);

  // The same board seen from MANY, whose status.dat names the big user file.
  WriteFileBytes(dir + "/MANY/status.dat", StatusFileBytes("..\\BIGDATA\\", "..\\AFILES\\"));
  WriteUsers(dir + "/BIGDATA/USER.LST", 100000);
  const std::vector<Measure> users = Medians(dir,
                                             {{{program, "1", "..\\small.ans", "out.ans"}, null, dir + "/MANY"},
                                              {{program, "1", "small.ans", "out.ans"}, null, ""}},
                                             301);
  const Measure &many_users = users[0], &one_user = users[1];
  Row("user.lst of 100,000 records / of 1", many_users.Seconds / one_user.Seconds, "x", "<= 1.1",
      many_users.Seconds <= 1.1 * one_user.Seconds);

  // The same board with an afiles directory of 10,000 other screens, and with an empty one.
  for (const char* board : {"/CROWD", "/QUIET"}) {
    WriteFileBytes(dir + board + "/status.dat", StatusFileBytes("..\\DATA\\", "AFILES\\"));
  }
  const Bytes other_screen = ToBytes(PlainArt(1024));
  for (int n = 0; n < 10000; ++n)
    WriteFileBytes(dir + "/CROWD/AFILES/SCREEN" + std::to_string(n) + ".ANS", other_screen);
  const std::vector<Measure> afiles = Medians(dir,
                                              {{{program, "1", "..\\small.ans", "out.ans"}, null, dir + "/CROWD"},
                                               {{program, "1", "..\\small.ans", "out.ans"}, null, dir + "/QUIET"}},
                                              301);
  const Measure &crowded = afiles[0], &quiet = afiles[1];
  Row("afiles of 10,000 screens / of none", crowded.Seconds / quiet.Seconds, "x", "<= 1.05",
      crowded.Seconds <= 1.05 * quiet.Seconds);

  const Measure huge = Median(dir, {{program, "1", "huge.ans", "out.ans"}, null, ""}, 7);
  Row("peak memory, 4 KB template", static_cast<double>(small_run.MaxResidentKib) / 1024, "MiB", "< 2",
      small_run.MaxResidentKib < 2048);
  Row("peak memory, 256 MiB template", static_cast<double>(huge.MaxResidentKib) / 1024, "MiB", "< 2",
      huge.MaxResidentKib < 2048);
  if (baseline != nullptr) {
    const Measure huge_before = Median(dir, {{baseline, "1", "huge.ans", "baseline.ans"}, null, ""}, 7);
    Row("peak memory, 256 MiB template, baseline", static_cast<double>(huge_before.MaxResidentKib) / 1024, "MiB", "",
        true);
  }
  if (argc == 5) CheckerFigures(argv[4], dir);
  // Named again, so that a log shows them: the run itself does not fail.
  if (misses.empty()) {
    std::printf("\nEvery figure is within its target.\n");
  } else {
    std::printf("\nOver their targets:\n");
    for (const std::string& miss : misses) std::printf("  %s\n", miss.c_str());
  }
  return 0;
}
