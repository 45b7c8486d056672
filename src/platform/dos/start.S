// The program's first instructions and its interrupt handlers. DOS starts an MZ program of the
// small model with CS at the code, SS:SP at the top of the data segment (the header says so)
// and DS = ES = the program segment prefix.
        .code16

        .section .text.start, "ax"
        .globl _start
_start:
        // The compiled code needs a 386. On an 8086 bits 12-15 of FLAGS stay set, on a 286 in
        // real mode they stay clear; only a 386 or later keeps what is written there.
        pushfw                          // the flags as DOS left them, for after the test
        pushfw
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lno386
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        testw   $0x7000, %ax
        jz      .Lno386
        popfw

        cli
        movw    %ds, %bx                // the program segment prefix
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
        // The compiled code addresses its stack through ESP: the upper half must be 0.
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        sti
        cld
        // Zero the uninitialised data; the stack above it is left alone.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    %bx, textshow_dos_psp
        // The free stack filled with a pattern, so that how deep it went can be read afterwards.
        movw    $__bss_end, %di
        movw    %sp, %cx
        subw    $16, %cx
        subw    %di, %cx
        movb    $0xA5, %al
        rep stosb

        // The constructors of static objects.
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        movl    (%si), %eax
        pushw   %si
        calll   *%eax
        popw    %si
        addw    $4, %si
        jmp     1b
2:
        calll   textshow_dos_main
        // Not reached: the program ends through DOS.
        movw    $0x4CFF, %ax
        int     $0x21

.Lno386:
        pushw   %cs
        popw    %ds
        movw    $.Lno386message, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
.Lno386message:
        .ascii  "This program needs a 386 or later.\r\n$"

// Interrupt handlers. They run with any DS, so what they set lives in the code segment.
        .section .text.handlers, "ax"
        .globl textshow_dos_break_flag
textshow_dos_break_flag:
        .byte   0
        .byte   0

        // INT 1Bh, the BIOS break interrupt: only a flag, read at the next key or console write.
        .globl textshow_dos_break_handler
textshow_dos_break_handler:
        movb    $1, %cs:textshow_dos_break_flag
        iret

        // INT 23h, DOS's Ctrl-C exit: DOS goes on with the call, so that the program always
        // ends through its own way out, with its vectors given back.
        .globl textshow_dos_ctrl_c_handler
textshow_dos_ctrl_c_handler:
        iret

        // INT 0, a division that overflowed: DOS's own handler would end the program without
        // giving the vectors back. The program's code runs with SS at its data, BIOS calls
        // included, so that is where DS goes.
        .globl textshow_dos_divide_handler
textshow_dos_divide_handler:
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
        calll   textshow_dos_divide_error

        // INT 24h, DOS's critical error: the call fails, and the program reports it on row 25
        // instead of DOS asking "Abort, Retry, Fail" over the screen.
        .globl textshow_dos_critical_handler
textshow_dos_critical_handler:
        movb    $3, %al
        iret
