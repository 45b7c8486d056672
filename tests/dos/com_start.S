// The start-up of the small .COM programs beside the DOS programs (the test harness, the
// benchmark's timer): CS = DS = ES = SS, a stack at the segment's top, the uninitialised data
// cleared, then com_main, which ends the program itself.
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
