/* A .COM program: one segment for code, data and stack, loaded at offset 100h. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS
{
  .text 0x100 : {
    *(.text.start)
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.fini_array*) }
  ASSERT(__bss_end <= 0xE000, "the harness outgrows its segment")
}
