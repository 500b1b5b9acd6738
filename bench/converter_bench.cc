// The converter's throughput on three generated 64 MiB templates, read
// from memory-backed files and written to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "bench_templates.h"
#include "template/code_table.h"
#include "template/template_converter.h"

namespace zantobel::bench {
namespace {

// The generators cut their text at exactly 67,108,864 bytes, so a template may end in the middle
// of a line or an escape sequence.
constexpr std::size_t kTemplateSize = 64 << 20;

// Writes everything in one call and leaves the file offset at the end, so a reader has to seek
// back first.
int MemoryFile(const std::string& bytes) {
  const int fd = memfd_create("bench-template", MFD_CLOEXEC);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  return fd;
}

// Templates and codes are made before the timed loop; each iteration pays only for the rewind, a
// new reader and writer, and the conversion.
void Convert(benchmark::State& state, const std::string& art) {
  const int in = MemoryFile(art);
  const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const ReplacementTable codes = RenderCodes(BenchCaller());
  for (auto _ : state) {
    lseek(in, 0, SEEK_SET);
    TemplateReader reader = MakeReader(FileHandle{in});
    reader.Unread = art.size();
    BufferedWriter writer = MakeWriter(FileHandle{out});
    // A failed conversion would otherwise be timed as a fast one.
    if (ConvertStream(reader, writer, codes, {}) != 0) std::abort();
  }
  // Counts template bytes read; the screen written can differ in length where codes are replaced.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(art.size()));
  close(in);
  close(out);
}

void PlainAnsiArt(benchmark::State& state) { Convert(state, PlainArt(kTemplateSize)); }
void CodeDense(benchmark::State& state) { Convert(state, CodeDenseText(kTemplateSize)); }
void EscapeDenseShifted(benchmark::State& state) { Convert(state, EscapeDenseArt(kTemplateSize)); }

BENCHMARK(PlainAnsiArt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(CodeDense)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(EscapeDenseShifted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zantobel::bench

BENCHMARK_MAIN();
