// The template conversion on arbitrary template bytes, record bytes and
// switches. Input: a switch byte, 2089 record bytes (short input is padded
// with zeros), then the template.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "template/code_table.h"
#include "template/template_converter.h"

namespace {

using namespace zantobel;

int MemoryFile(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = write(fd, data + done, size - done);
    if (written <= 0) std::abort();
    done += static_cast<std::size_t>(written);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string Convert(const std::uint8_t* data, std::size_t size, const ReplacementTable& codes,
                    ConversionSwitches switches, std::size_t buffer) {
  const int in = MemoryFile(data, size);
  const int out = memfd_create("fuzz-out", MFD_CLOEXEC);
  TemplateReader reader = MakeReader(FileHandle{in}, buffer);
  reader.Unread = size;  // the template's size as it is opened
  BufferedWriter writer = MakeWriter(FileHandle{out}, buffer);
  if (ConvertStream(reader, writer, codes, switches) != 0) std::abort();
  std::string screen(static_cast<std::size_t>(lseek(out, 0, SEEK_END)), '\0');
  if (pread(out, screen.data(), screen.size(), 0) != static_cast<ssize_t>(screen.size())) std::abort();
  close(in);
  close(out);
  return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ConversionSwitches switches{(data[0] & 1) != 0, (data[0] & 2) != 0};
  UserRecord record;
  const std::size_t record_bytes = std::min(size - 1, kUserRecordSize);
  std::memcpy(record.Bytes.data(), data + 1, record_bytes);
  const std::uint8_t* art = data + 1 + record_bytes;
  const std::size_t art_size = size - 1 - record_bytes;
  const ReplacementTable codes = RenderCodes(record);

  // The same input always gives the same output, whatever the buffer sizes.
  const std::string screen = Convert(art, art_size, codes, switches, kReadBufferSize);
  if (Convert(art, art_size, codes, switches, 3) != screen) std::abort();

  // The template checker's traced conversion writes the same screen, and its
  // pieces account for every byte of it in order.
  std::vector<std::uint8_t> traced;
  TemplateReader reader = MakeMemoryReader({art, art_size});
  BufferedWriter writer = MakeMemoryWriter(traced);
  ConversionTrace trace;
  if (ConvertStreamTraced(reader, writer, codes, switches, trace) != 0) std::abort();
  if (std::string(traced.begin(), traced.end()) != screen) std::abort();
  std::size_t covered = 0;
  for (const ScreenPiece& piece : trace.Pieces) covered += piece.Length;
  if (covered != screen.size()) std::abort();

  // Nothing but the template's bytes, the replacements (40 at most, with a
  // compensating move of 5 at most each), the 0x1A bytes read past the end
  // (4 at most) and the switches' codes.
  const auto codes_in_art = static_cast<std::size_t>(std::count(art, art + art_size, '@'));
  if (screen.size() > 2 + art_size + 45 * codes_in_art + 4 + 6) std::abort();

  // A template with no "@" and no 0x1A comes out as it went in.
  if (codes_in_art == 0 && std::find(art, art + art_size, 0x1A) == art + art_size) {
    std::string expected = switches.NoAbortSwitch ? "@!" : "";
    expected += art_size == 0 ? std::string("\x1a") : std::string(art, art + art_size);
    if (switches.PauseSwitch) expected += "\r\n@9\r\n";
    if (screen != expected) std::abort();
  }
  return 0;
}
