// The whole program against the cost of only moving its bytes: runs each
// command several times in a generated BBS and prints the medians.
//   whole_program_bench ZANTOBEL ATOMIC_COPY WORK_DIRECTORY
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
#include "main/integrity.h"

namespace zantobel::bench {
namespace {

struct Measure {
  double seconds;
  long max_resident_kib;
};

// Runs argv in directory with standard output sent to stdout_path.
Measure RunOnce(const std::string& directory, const std::vector<std::string>& argv, const std::string& stdout_path) {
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return Measure{elapsed.count(), usage.ru_maxrss};
}

// The median of runs, after one warm-up run.
Measure Median(const std::string& directory, const std::vector<std::string>& argv, const std::string& stdout_path,
               int runs) {
  RunOnce(directory, argv, stdout_path);
  std::vector<double> times;
  long resident = 0;
  for (int i = 0; i < runs; ++i) {
    const Measure m = RunOnce(directory, argv, stdout_path);
    times.push_back(m.seconds);
    resident = std::max(resident, m.max_resident_kib);
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return Measure{times[static_cast<std::size_t>(runs / 2)], resident};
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
  if (pwrite(fd, caller.bytes.data(), caller.bytes.size(), kUserRecordSize) != kUserRecordSize) std::abort();
  close(fd);
}

void Row(const char* figure, double value, const char* unit, const char* target, bool holds) {
  const char* verdict = *target == '\0' ? "" : holds ? "holds" : "MISS";
  std::printf("| %-52s | %10.3f %-4s | %-12s | %-5s |\n", figure, value, unit, target, verdict);
}

}  // namespace
}  // namespace zantobel::bench

int main(int argc, char** argv) {
  using namespace zantobel;
  using namespace zantobel::bench;
  if (argc != 4) {
    std::fprintf(stderr, "usage: whole_program_bench ZANTOBEL ATOMIC_COPY WORK_DIRECTORY\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string atomic_copy = argv[2];
  const std::string dir = argv[3];
  for (const char* sub : {"", "/DATA", "/BIGDATA", "/AFILES"}) mkdir((dir + sub).c_str(), 0755);
  WriteFileBytes(dir + "/status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  WriteUsers(dir + "/DATA/USER.LST", 2);
  const std::string small = PlainArt(4096);
  WriteFileBytes(dir + "/small.ans", ToBytes(small));
  WriteLarge(dir + "/big.ans", PlainArt(1 << 20), 64 << 20);
  WriteLarge(dir + "/huge.ans", PlainArt(1 << 20), 256 << 20);
  const std::string null = "/dev/null";

  std::printf("Runs in %s; medians of repeated runs.\n\n", dir.c_str());
  std::printf("| %-52s | %15s | %-12s | %-5s |\n", "figure", "measured", "target", "");
  std::printf("|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(17, '-').c_str(),
              std::string(14, '-').c_str(), std::string(7, '-').c_str());

  const Measure whole = Median(dir, {program, "1", "big.ans", "out.ans"}, null, 7);
  const Measure copy = Median(dir, {atomic_copy, "big.ans", "AFILES/copy.ans"}, null, 7);
  const Measure cat = Median(dir, {"cat", "big.ans"}, dir + "/AFILES/cat.ans", 7);
  Row("64 MiB plain: whole program", whole.seconds * 1000, "ms", "", true);
  Row("64 MiB plain: whole program / minimal atomic copy", whole.seconds / copy.seconds, "x", "<= 1.1",
      whole.seconds <= 1.1 * copy.seconds);
  Row("64 MiB plain: whole program / cat", whole.seconds / cat.seconds, "x", "", true);

  const Measure small_run = Median(dir, {program, "1", "small.ans", "out.ans"}, null, 301);
  const Measure small_cat = Median(dir, {"cat", "small.ans"}, dir + "/AFILES/cat.ans", 301);
  Row("4 KB screen: whole program", small_run.seconds * 1e6, "us", "", true);
  Row("4 KB screen: whole program / cat", small_run.seconds / small_cat.seconds, "x", "<= 1.5",
      small_run.seconds <= 1.5 * small_cat.seconds);

  std::vector<double> checks;
  for (int i = 0; i < 301; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!ProgramFileIsIntact(program)) return 1;
    checks.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(checks.begin(), checks.begin() + 150, checks.end());
  Row("4 KB screen: the self-check's share of the run", 100 * checks[150] / small_run.seconds, "%", "", true);

  WriteFileBytes(dir + "/status.dat", StatusFileBytes("BIGDATA\\", "AFILES\\"));
  WriteUsers(dir + "/BIGDATA/USER.LST", 100000);
  const Measure many_users = Median(dir, {program, "1", "small.ans", "out.ans"}, null, 301);
  WriteFileBytes(dir + "/status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  const Measure one_user = Median(dir, {program, "1", "small.ans", "out.ans"}, null, 301);
  Row("user.lst of 100,000 records / of 1", many_users.seconds / one_user.seconds, "x", "<= 1.1",
      many_users.seconds <= 1.1 * one_user.seconds);

  const Measure huge = Median(dir, {program, "1", "huge.ans", "out.ans"}, null, 3);
  Row("peak memory, 4 KB template", static_cast<double>(small_run.max_resident_kib) / 1024, "MiB", "< 4",
      small_run.max_resident_kib < 4096);
  Row("peak memory, 256 MiB template", static_cast<double>(huge.max_resident_kib) / 1024, "MiB", "< 4",
      huge.max_resident_kib < 4096);
  return 0;
}
