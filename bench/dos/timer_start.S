// The timer's INT 16h hook (its start-up and DOS exec are tests/dos/com_start.S). A .COM
// program: CS = DS = ES = SS.
// The hook runs on the caller's stack with the caller's DS: what it touches lives in the code
// segment.
        .code16
        .section .text.hooks, "ax"
        .globl timer_old16, timer_keys, timer_key_count, timer_stamps, timer_stamp_count
timer_old16:       .long 0
timer_key_count:   .word 0
timer_next_key:    .word 0
timer_stamp_count: .word 0
timer_keys:        .space 2 * 64
timer_stamps:      .space 6 * 80

        // The time now into the next stamp: the BIOS tick count (a dword at 0040:006Ch) and
        // the count of PIT channel 0 within the tick, which runs down from 65536 at 1193182 Hz.
        // A tick whose interrupt is still pending is counted in. Every register is kept.
        .globl timer_stamp
timer_stamp:
        pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %ds
        pushfw
        cli
        movb    $0x00, %al              // latch channel 0
        outb    %al, $0x43
        inb     $0x40, %al
        movb    %al, %cl
        inb     $0x40, %al
        movb    %al, %ch
        movb    $0x0A, %al              // the PIC's interrupt requests
        outb    %al, $0x20
        inb     $0x20, %al
        movb    %al, %bl
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    0x6C, %ax
        movw    0x6E, %dx
        testb   $0x01, %bl
        jz      1f
        cmpw    $0x8000, %cx            // the count wrapped, its tick not yet counted
        jb      1f
        addw    $1, %ax
        adcw    $0, %dx
1:      movw    %cs:timer_stamp_count, %bx
        cmpw    $80, %bx
        jae     2f
        incw    %cs:timer_stamp_count
        imulw   $6, %bx, %bx
        movw    %ax, %cs:timer_stamps(%bx)
        movw    %dx, %cs:timer_stamps+2(%bx)
        movw    %cx, %cs:timer_stamps+4(%bx)
2:      popfw
        popw    %ds
        popw    %dx
        popw    %cx
        popw    %bx
        popw    %ax
        retl

        // INT 16h: a read that would wait is a stamp (the last key is done with), and the
        // script's next key goes into the BIOS buffer for it.
        .globl timer_hook16
timer_hook16:
        cmpb    $0x00, %ah
        je      1f
        cmpb    $0x10, %ah
        je      1f
        ljmpw   *%cs:timer_old16
1:      pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %ds
        movw    $0x40, %bx
        movw    %bx, %ds
        movw    0x1A, %bx               // the buffer's head and tail: a key is waiting already
        cmpw    0x1C, %bx
        jne     2f
        calll   timer_stamp
        movw    %cs:timer_next_key, %bx
        cmpw    %cs:timer_key_count, %bx
        jae     2f
        incw    %cs:timer_next_key
        shlw    $1, %bx
        movw    %cs:timer_keys(%bx), %cx
        movw    $0x0500, %ax
        pushfw
        lcallw  *%cs:timer_old16
2:      popw    %ds
        popw    %cx
        popw    %bx
        popw    %ax
        ljmpw   *%cs:timer_old16

