// The test harness's interrupt hooks (its start-up and DOS exec are com_start.S). A .COM
// program: CS = DS = ES = SS. The hooks run on the caller's stack with the caller's DS; they switch to the
// harness's own before calling its compiled code.
        .code16
        .section .text.hooks, "ax"
        .globl harness_old16, harness_old15, harness_old17, harness_old21, harness_printer_status, saved_ax, saved_ss
harness_old16:  .long 0
harness_old15:  .long 0
harness_old17:  .long 0
harness_old21:  .long 0
harness_printer_status: .byte 0
        .byte 0
saved_ss:       .word 0
saved_sp:       .word 0
saved_ax:       .word 0

// Switches to the harness's stack and segments, calls the function in %bx's place, and back.
.macro CALL_HARNESS function
        pushw   %ds
        pushw   %es
        pushal
        movw    %ss, %cs:saved_ss
        movw    %sp, %cs:saved_sp
        movw    %cs, %ax
        movw    %ax, %ss
        movl    $harness_stack_top, %esp
        movw    %ax, %ds
        movw    %ax, %es
        calll   \function
        cli
        movw    %cs:saved_ss, %ss
        movw    %cs:saved_sp, %sp
        sti
        popal
        popw    %es
        popw    %ds
.endm

        // INT 16h: before a read that would wait, the harness records the screen and puts the
        // script's next key into the BIOS buffer.
        .globl harness_hook16
harness_hook16:
        cmpb    $0x00, %ah
        je      1f
        cmpb    $0x10, %ah
        je      1f
        ljmpw   *%cs:harness_old16
1:
        movw    %ax, %cs:saved_ax
        CALL_HARNESS harness_on_read
        ljmpw   *%cs:harness_old16

        // INT 15h function 86h, the wait: the screen is recorded as the wait begins.
        .globl harness_hook15
harness_hook15:
        cmpb    $0x86, %ah
        je      1f
        ljmpw   *%cs:harness_old15
1:
        CALL_HARNESS harness_on_wait
        ljmpw   *%cs:harness_old15

        // INT 21h function 40h, a write to a file (a handle past the five standard ones): the
        // harness may type a key of the script meanwhile.
        .globl harness_hook21
harness_hook21:
        cmpb    $0x40, %ah
        jne     1f
        cmpw    $5, %bx
        jb      1f
        CALL_HARNESS harness_on_write
1:
        ljmpw   *%cs:harness_old21

        // INT 17h function 2, the printer status: the one the harness was given.
        .globl harness_hook17
harness_hook17:
        cmpb    $0x02, %ah
        je      1f
        ljmpw   *%cs:harness_old17
1:
        movb    %cs:harness_printer_status, %ah
        iret

        // The BIOS keyboard without the hook: AX in, AX and ZF out (harness_bios_ax, _flags).
        .globl harness_bios16
harness_bios16:
        pushal
        movw    harness_bios_ax, %ax
        movw    harness_bios_cx, %cx
        pushfw
        lcallw  *%cs:harness_old16
        pushfw
        popw    harness_bios_flags
        movw    %ax, harness_bios_ax
        popal
        retl


        .section .bss.stack, "aw", @nobits
        .space  2048
harness_stack_top:
