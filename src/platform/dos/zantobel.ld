/* ZANTOBEL.COM: one image loaded at offset 100h of its segment. Code and
   read-only data come first and are covered by the integrity self-check;
   the writable data begins at __readonly_end with the integrity stamp. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  __image_start = .;
  .text : { KEEP(*(.text.entry)) *(.text .text.*) }
  /* The most aligned read-only data first: no padding between the pieces. */
  .rodata : { *(SORT_BY_ALIGNMENT(.rodata*)) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  . = ALIGN(16);
  __readonly_end = .;
  .data : { KEEP(*(.data._ZN8zantobel15kIntegrityStampE)) *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  . = ALIGN(16);
  __heap_start = .;
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) }
}
ASSERT(_ZN8zantobel15kIntegrityStampE == __readonly_end, "the integrity stamp must open the writable data")
/* The stack keeps 16 KB (runtime.h); the heap needs about 5 KB. */
ASSERT(__heap_start < 0xA000, "the program leaves too little of its segment for heap and stack")
