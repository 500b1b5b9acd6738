# LAUNCH D PROGRAM [TAIL] and LAUNCH P PARAGRAPHS PROGRAM [TAIL]: runs
# PROGRAM (a .COM, with TAIL as its command tail) as DOS would after other
# programs, for the tests that run the DOS program in DOSBox, which starts
# every program on clean memory and registers.
#
#   D  every byte of the free memory, which the program is then loaded
#      into, is 0xA5 first, and so is the top half of every 32-bit
#      register as the program starts (real DOS leaves what was there);
#   P  the program's memory block is exactly PARAGRAPHS (hexadecimal)
#      paragraphs of 16 bytes, its PSP included.
#
# The exit code is the program's, or 255 when LAUNCH itself fails.
        .code16
        .text
        .globl start
start:
        # Our own stack, in the memory we keep; the rest is given back.
        mov $stack_top, %sp
        mov $stack_top + 15, %bx
        shr $4, %bx
        mov $0x4a, %ah          # resize our block (ES is our PSP)
        int $0x21
        jc fail

        # The command tail at PSP:80h: the mode, the paragraphs for P, the
        # program's name, then its own tail up to the CR.
        mov $0x81, %si
        call skip_blanks
        lodsb
        or $0x20, %al
        mov %al, mode
        call skip_blanks
        cmpb $'p', mode
        jne name
        call read_hex
        mov %ax, paragraphs
        call skip_blanks
name:
        mov $program_name, %di
name_character:
        lodsb
        cmp $0x20, %al
        jbe name_end
        stosb
        jmp name_character
name_end:
        movb $0, (%di)
        dec %si                 # the blank or CR after the name starts the tail
        mov $child_tail + 1, %di
        xor %cx, %cx
tail_character:
        lodsb
        cmp $0x0d, %al
        je tail_end
        stosb
        inc %cx
        jmp tail_character
tail_end:
        movb $0x0d, (%di)
        mov %cl, child_tail

        cmpb $'d', mode
        je dirty
        cmpb $'p', mode
        je exact
        jmp fail

dirty:
        # The largest free block, where DOS will load the program: filled
        # with 0xA5 and given back.
        mov $0x48, %ah
        mov $0xffff, %bx
        int $0x21               # fails, and says how large the largest block is
        mov $0x48, %ah
        int $0x21
        jc fail
        mov %ax, %es
        mov %ax, %dx
fill:
        mov %bx, %cx
        cmp $0x800, %cx
        jbe fill_part
        mov $0x800, %cx
fill_part:
        sub %cx, %bx
        shl $4, %cx
        xor %di, %di
        mov $0xa5, %al
        rep stosb
        mov %es, %ax
        add $0x800, %ax
        mov %ax, %es
        test %bx, %bx
        jnz fill
        mov %dx, %es
        mov $0x49, %ah
        int $0x21
        jc fail
        movb $1, dirty_registers
        jmp run

exact:
        # Blocks in a row, each cut from the largest free block: a hole for
        # the copy of the environment that DOS makes for the program, a
        # paragraph kept between, the program's block, and all the rest
        # kept. The hole and the program's block are then given back, and
        # the program's is the largest free block. (First fit would put a
        # small block in any gap further down.)
        mov $0x80, %dx
        call take_largest
        mov %ax, hole
        mov $1, %dx
        call take_largest
        mov paragraphs, %dx
        call take_largest
        mov %ax, program_block
        mov $0xffff, %dx
        call take_largest
        mov program_block, %es
        mov $0x49, %ah
        int $0x21
        jc fail
        mov hole, %es
        mov $0x49, %ah
        int $0x21
        jc fail

run:
        push %cs
        pop %es
        mov %cs, %ax
        mov %ax, tail_segment
        mov %ax, fcb1_segment
        mov %ax, fcb2_segment
        mov %sp, saved_sp
        mov %ss, saved_ss
        cmpb $0, dirty_registers
        je execute
        orl $0xa5a50000, %eax
        orl $0xa5a50000, %ebx
        orl $0xa5a50000, %ecx
        orl $0xa5a50000, %edx
        orl $0xa5a50000, %esi
        orl $0xa5a50000, %edi
        orl $0xa5a50000, %ebp
        orl $0xa5a50000, %esp
execute:
        mov $program_name, %dx
        mov $parameter_block, %bx
        mov $0x4b00, %ax
        int $0x21
        # DOS 2 keeps nothing but CS:IP across the call.
        cli
        mov %cs:saved_ss, %ss
        mov %cs:saved_sp, %sp
        sti
        movzwl %sp, %esp
        push %cs
        pop %ds
        push %cs
        pop %es
        jc fail
        mov $0x4d, %ah          # the program's exit code, in AL
        int $0x21
        mov $0x4c, %ah
        int $0x21
fail:
        push %cs
        pop %ds
        mov $failed, %dx
        mov $0x09, %ah
        int $0x21
        mov $0x4cff, %ax
        int $0x21

# The largest free block, cut to DX paragraphs (or left whole when it is
# smaller): its segment in AX. Fails the launch when there is none.
take_largest:
        mov $0x48, %ah
        mov $0xffff, %bx
        int $0x21               # fails, and says how large the largest block is
        test %bx, %bx
        jz fail
        mov $0x48, %ah
        int $0x21
        jc fail
        cmp %dx, %bx
        jbe taken
        mov %ax, %es
        mov %dx, %bx
        mov $0x4a, %ah
        int $0x21
        jc fail
        mov %es, %ax
taken:
        ret

# Past blanks and tabs at DS:SI.
skip_blanks:
        lodsb
        cmp $0x20, %al
        je skip_blanks
        cmp $0x09, %al
        je skip_blanks
        dec %si
        ret

# The hexadecimal number at DS:SI, in AX.
read_hex:
        xor %dx, %dx
hex_digit:
        lodsb
        cmp $'0', %al
        jb hex_end
        cmp $'9', %al
        jbe decimal_digit
        or $0x20, %al
        cmp $'a', %al
        jb hex_end
        cmp $'f', %al
        ja hex_end
        sub $'a' - 10, %al
        jmp add_digit
decimal_digit:
        sub $'0', %al
add_digit:
        shl $4, %dx
        or %al, %dl
        jmp hex_digit
hex_end:
        dec %si
        mov %dx, %ax
        ret

failed:
        .ascii "LAUNCH failed.\r\n$"
mode:
        .byte 0
dirty_registers:
        .byte 0
paragraphs:
        .word 0
hole:
        .word 0
program_block:
        .word 0
saved_sp:
        .word 0
saved_ss:
        .word 0
# EXEC's parameter block: a copy of our environment, the tail, and the
# PSP's two FCBs.
parameter_block:
        .word 0
        .word child_tail
tail_segment:
        .word 0
        .word 0x5c
fcb1_segment:
        .word 0
        .word 0x6c
fcb2_segment:
        .word 0
program_name:
        .space 80
child_tail:
        .space 130
        .space 512
stack_top:
