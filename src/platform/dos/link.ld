/* The DOS program of the small model: the code in its own segment from offset 0, and the data,
   the uninitialised data and the stack in a second one (DS = SS), also from offset 0. The image
   holds the code, then the data from the next paragraph; the uninitialised data and the stack
   are not stored, DOS gives the memory. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

SECTIONS
{
  .text 0 : AT(0) {
    *(.text.start)
    *(.text .text.*)
  }
  __code_bytes = SIZEOF(.text);
  __data_image = ALIGN(__code_bytes, 16);

  .data 0 : AT(__data_image) {
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(.init_array .init_array.*))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(2);
  }
  __data_bytes = SIZEOF(.data);

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }

  /DISCARD/ : {
    *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) *(.debug*) *(.fini_array*)
  }

  ASSERT(__code_bytes <= 0xFFF0, "the code does not fit its 64 KB segment")
  ASSERT(__bss_end <= 0xC000, "the data leave less than 16 KB of the segment for the stack")
}
