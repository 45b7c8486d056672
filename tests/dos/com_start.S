// The start-up of the small .COM programs beside the DOS programs (the test harness, the
// benchmark's timer): CS = DS = ES = SS, a stack at the segment's top, the uninitialised data
// cleared, then com_main, which ends the program itself; and their DOS exec of DOC.EXE.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cli
        movw    $0xFFF0, %sp
        movzwl  %sp, %esp
        sti
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   com_main
        movw    $0x4C01, %ax
        int     $0x21

        .section .text.exec, "ax"
        .globl com_exec_block, com_exec_flags, com_exec_ax
com_exec_name:  .asciz "DOC.EXE"
        .balign 2
com_exec_block: .space 2 * 7
com_exec_flags: .word 0
com_exec_ax:    .word 0
com_exec_sp:    .word 0

        // DOS exec of DOC.EXE with the parameter block com_exec_block; DOS may lose every
        // register, the stack included. The call's flags and AX are kept.
        .globl com_exec
com_exec:
        pushal
        movw    %sp, %cs:com_exec_sp
        movw    $0x4B00, %ax
        movw    $com_exec_name, %dx
        movw    $com_exec_block, %bx
        int     $0x21
        cli
        movw    %cs, %bx
        movw    %bx, %ss
        movw    %cs:com_exec_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        pushfw
        popw    com_exec_flags
        movw    %ax, com_exec_ax
        popal
        retl
