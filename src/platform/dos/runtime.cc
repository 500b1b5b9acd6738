// The DOS program's run-time library (see runtime.h). There is no C
// library: the compiler's calls to the memory functions end here, and so
// do the standard library headers' calls for memory and for failures,
// which cannot be thrown without exceptions.
#include "platform/dos/runtime.h"

#include <cstdint>
#include <new>

#include "platform/dos/calls.h"
#include "platform/error.h"
#include "platform/process.h"

// From the linker script: the first byte past the program's data.
extern "C" std::uint8_t __heap_start[];

namespace zantobel {
namespace {

// The heap grows from the end of the data towards the stack. Each block
// has its size in front; freeing the last block gives its room back, which
// is how the program's short-lived strings use it. Other blocks stay until
// the run ends.
struct Heap {
  std::uint8_t* Top = nullptr;
  std::uint8_t* Limit = nullptr;
  std::uint8_t* Peak = nullptr;
};
Heap heap;
std::new_handler new_handler = nullptr;

[[noreturn]] void OutOfMemory() {
  if (new_handler != nullptr) new_handler();
  ExitAtOnce(kDosHeapOverflow);
}

std::uint8_t* StackPointer() {
  std::uint8_t* sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return sp;
}

void* Allocate(std::size_t size) {
  constexpr std::size_t kHeader = sizeof(std::size_t);
  const std::size_t rounded = (size + 3) & ~std::size_t{3};
  const auto room = static_cast<std::size_t>(heap.Limit - heap.Top);
  if (rounded < size || room < kHeader || rounded > room - kHeader) OutOfMemory();
  *reinterpret_cast<std::size_t*>(heap.Top) = rounded;
  std::uint8_t* block = heap.Top + kHeader;
  heap.Top = block + rounded;
  if (heap.Top > heap.Peak) heap.Peak = heap.Top;
  return block;
}

void Free(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<std::uint8_t*>(pointer);
  const std::size_t size = *reinterpret_cast<std::size_t*>(block - sizeof(std::size_t));
  if (block + size == heap.Top) heap.Top = block - sizeof(std::size_t);
}

#if defined(ZANTOBEL_DOS_MEASURE)
constexpr std::uint8_t kPaint = 0xA5;

void WriteNumber(const char* label, std::uintptr_t value) {
  char text[40];
  std::size_t length = 0;
  for (const char* c = label; *c != '\0'; ++c) text[length++] = *c;
  char digits[12];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) text[length++] = digits[--count];
  text[length++] = '\r';
  text[length++] = '\n';
  DosRegisters registers;
  registers.AX = 0x4000;
  registers.BX = 1;
  registers.CX = static_cast<std::uint16_t>(length);
  registers.DsDx = text;
  Int21(registers);
}
#endif

}  // namespace

void StartHeap() {
  heap.Top = heap.Peak = __heap_start;
  heap.Limit = StackPointer() - kStackReserve;
#if defined(ZANTOBEL_DOS_MEASURE)
  // The stack's deepest point is where the paint stops.
  for (std::uint8_t* p = heap.Top; p < StackPointer() - 64; ++p) *p = kPaint;
#endif
}

void FinishHeap() {
#if defined(ZANTOBEL_DOS_MEASURE)
  std::uint8_t* deepest = heap.Peak;
  while (*deepest == kPaint) ++deepest;
  WriteNumber("image and data bytes: ", reinterpret_cast<std::uintptr_t>(__heap_start) - 0x100);
  WriteNumber("heap peak bytes: ", static_cast<std::uintptr_t>(heap.Peak - __heap_start));
  WriteNumber("heap bytes at the end: ", static_cast<std::uintptr_t>(heap.Top - __heap_start));
  WriteNumber("stack peak bytes: ", 0x10000 - reinterpret_cast<std::uintptr_t>(deepest));
  WriteNumber("segment peak bytes: ",
              0x10000 - reinterpret_cast<std::uintptr_t>(deepest) + reinterpret_cast<std::uintptr_t>(heap.Peak));
#endif
}

}  // namespace zantobel

void* operator new(std::size_t size) { return zantobel::Allocate(size); }
void* operator new[](std::size_t size) { return zantobel::Allocate(size); }
void operator delete(void* pointer) noexcept { zantobel::Free(pointer); }
void operator delete[](void* pointer) noexcept { zantobel::Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { zantobel::Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { zantobel::Free(pointer); }

namespace std {

new_handler set_new_handler(new_handler handler) noexcept {
  const new_handler previous = zantobel::new_handler;
  zantobel::new_handler = handler;
  return previous;
}

// What the headers call instead of throwing: a length beyond any that fits
// is memory that has run out, too.
void __throw_bad_alloc() { zantobel::OutOfMemory(); }
void __throw_bad_array_new_length() { zantobel::OutOfMemory(); }
void __throw_length_error(const char*) { zantobel::OutOfMemory(); }
void __throw_logic_error(const char*) { zantobel::OutOfMemory(); }
void __throw_out_of_range(const char*) { zantobel::OutOfMemory(); }
void __throw_out_of_range_fmt(const char*, ...) { zantobel::OutOfMemory(); }
void __throw_invalid_argument(const char*) { zantobel::OutOfMemory(); }

}  // namespace std

extern "C" {

void abort() { zantobel::OutOfMemory(); }

// Static objects' destructors would run at exit, which never comes: the
// program ends through DOS.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

void* memcpy(void* destination, const void* source, std::size_t size) {
  void* d = destination;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(size) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) {
  auto* d = static_cast<std::uint8_t*>(destination);
  const auto* s = static_cast<const std::uint8_t*>(source);
  if (d <= s || d >= s + size) return memcpy(destination, source, size);
  while (size-- > 0) d[size] = s[size];
  return destination;
}

void* memset(void* destination, int value, std::size_t size) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(value) : "memory");
  return destination;
}

int memcmp(const void* a, const void* b, std::size_t size) {
  const auto* x = static_cast<const std::uint8_t*>(a);
  const auto* y = static_cast<const std::uint8_t*>(b);
  for (std::size_t i = 0; i < size; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* data, int value, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] == static_cast<std::uint8_t>(value)) return const_cast<std::uint8_t*>(p + i);
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

int abs(int value) { return value < 0 ? -value : value; }

}  // extern "C"
