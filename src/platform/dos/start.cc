// The start of the DOS program, ZANTOBEL.COM. DOS loads a .COM at offset
// 100h of one 64 KB segment that holds code, data and stack (CS = DS = ES =
// SS), with the program segment prefix (PSP) below it, and jumps to its
// first byte. The code the compiler makes uses 32-bit registers, so the
// processor is checked first, in instructions that an 8086 runs too.
#include <cstddef>
#include <cstdint>

#include "platform/dos/runtime.h"

extern "C" {
// The PSP's command tail, copied from offset 80h before anything can use
// that room as the disk transfer area: a length byte, then the characters.
std::uint8_t ZantobelCommandTail[128];
int ZantobelStart();
}

int main(int argc, char** argv);

asm(R"(
        .section .text.entry,"ax",@progbits
        .code16
        .globl _start
_start:
        # An 8086 keeps FLAGS bits 12-15 set, a 286 in real mode keeps them
        # clear; a 386 lets them be changed.
        pushf
        popw %ax
        movw %ax, %cx
        andw $0x0fff, %ax
        pushw %ax
        popf
        pushf
        popw %ax
        andw $0xf000, %ax
        cmpw $0xf000, %ax
        je not_a_386
        movw %cx, %ax
        orw $0xf000, %ax
        pushw %ax
        popf
        pushf
        popw %ax
        testw $0xf000, %ax
        jz not_a_386
        pushw %cx
        popf
        # The segment must be whole: PSP offset 2 holds the first segment
        # past the memory DOS gave the program.
        movw 2, %ax
        movw %cs, %bx
        subw %bx, %ax
        cmpw $0x1000, %ax
        jb too_little_memory
        # The top half of ESP is not zero at start.
        movzwl %sp, %esp
        cld
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        movw $0x80, %si
        movw $ZantobelCommandTail, %di
        movw $128, %cx
        rep movsb
        # Static constructors.
        movw $__init_array_start, %bx
next_constructor:
        cmpw $__init_array_end, %bx
        jae constructed
        calll *(%bx)
        addw $4, %bx
        jmp next_constructor
constructed:
        calll ZantobelStart
        movb $0x4c, %ah
        int $0x21
not_a_386:
        movw $needs_a_386, %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4c00, %ax
        int $0x21
too_little_memory:
        movw $out_of_memory, %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4ccb, %ax
        int $0x21
needs_a_386:
        .ascii "ZANTOBEL needs a 386 or later processor.\r\n$"
out_of_memory:
        .ascii "Runtime error 203 at Startup.\r\n$"

        # int 23h: Ctrl-C and Ctrl-Break are ignored.
        .globl ZantobelIgnoreBreak
ZantobelIgnoreBreak:
        iret
        # int 24h: a critical error fails the call that met it.
        .globl ZantobelFailCriticalError
ZantobelFailCriticalError:
        movb $3, %al
        iret
        .code16gcc
        .text
)");

int ZantobelStart() {
  zantobel::StartHeap();
  // The tail as one argument, which the program splits at every character
  // of code 0x20 or below; a NUL, which would end the text, is such a
  // character anyway.
  static char tail[sizeof ZantobelCommandTail];
  const std::size_t length = ZantobelCommandTail[0] < sizeof tail ? ZantobelCommandTail[0] : sizeof tail - 1;
  for (std::size_t i = 0; i < length; ++i) {
    tail[i] = ZantobelCommandTail[i + 1] == 0 ? ' ' : static_cast<char>(ZantobelCommandTail[i + 1]);
  }
  tail[length] = '\0';
  static char program[] = "ZANTOBEL.COM";
  char* argv[] = {program, tail, nullptr};
  const int status = main(2, argv);
  zantobel::FinishHeap();
  return status;
}
