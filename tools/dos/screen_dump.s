# SCRDUMP FILE: writes what the PC text screen shows to FILE, for the tests
# that run the DOS program in DOSBox: the 80x25 cells of page 0 from video
# memory at B800:0000 (character, then attribute), then four bytes from the
# BIOS data area: the cursor's column and row on page 0, the video mode and
# the active page. Exit code 0 when all 4004 bytes are written, else 1.
        .code16
        .text
        .globl start
start:
        # The command tail at PSP:80h: its length, then the text after the
        # program's name, ended by a CR. FILE is its first word.
        mov $0x81, %si
        xor %cx, %cx
        movb 0x80, %cl
skip_blanks:
        jcxz fail
        cmpb $0x20, (%si)
        ja name_found
        inc %si
        loop skip_blanks
        jmp fail
name_found:
        mov %si, %dx
name_end:
        cmpb $0x20, (%si)
        jbe terminate
        inc %si
        loop name_end
terminate:
        movb $0, (%si)

        # The BIOS data area's cursor, mode and page, read before anything else is done.
        push %ds
        mov $0x40, %ax
        mov %ax, %ds
        mov 0x50, %bx           # page 0's cursor: column, row
        movb 0x49, %cl          # video mode
        movb 0x62, %ch          # active page
        pop %ds
        mov %bx, trailer
        mov %cx, trailer + 2

        mov $0x3c, %ah          # create or truncate FILE
        xor %cx, %cx
        int $0x21
        jc fail
        mov %ax, %bx

        push %ds
        mov $0xb800, %ax
        mov %ax, %ds
        xor %dx, %dx
        mov $4000, %cx
        mov $0x40, %ah
        int $0x21
        pop %ds
        jc fail
        cmp $4000, %ax
        jne fail

        mov $trailer, %dx
        mov $4, %cx
        mov $0x40, %ah
        int $0x21
        jc fail
        cmp $4, %ax
        jne fail

        mov $0x3e, %ah
        int $0x21
        jc fail
        mov $0x4c00, %ax
        int $0x21
fail:
        mov $0x4c01, %ax
        int $0x21

trailer:
        .byte 0, 0, 0, 0
